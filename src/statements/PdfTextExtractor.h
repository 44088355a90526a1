#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Turns a settlement PDF into text with pdftotext, falling back to OCR (pdftoppm + tesseract).
struct PdfExtractionResult
{
    bool ok = false;
    QString errorText;
    QString text;
    QStringList pages;
    QStringList log;
    // numbers the OCR read with low confidence, as they stand in text; empty for a text PDF
    QStringList unsureWords;
};

// Lets a caller follow a running extraction and stop it. Both members are optional.
struct ExtractionObserver
{
    // step: what runs now; page and pageCount are 0 when the step is not per page or the count unknown
    std::function<void(const QString& step, int page, int pageCount)> progress;
    // asked several times a second while a tool runs; true kills the tool and ends the extraction
    std::function<bool()> cancelRequested;
};

// How long each tool may run before it is killed, in milliseconds. Rendering and OCR are limited per
// page, so a long scan gets the time it needs and one stuck page still ends the wait.
struct ToolTimeouts
{
    int pdftotextMs = 60000;
    int pdftoppmMsPerPage = 120000;
    int tesseractMsPerPage = 120000;
};

namespace PdfTextExtractor {

inline const QString kCancelledText = QStringLiteral("PDF text extraction was cancelled.");

PdfExtractionResult extract(const QString& pdfPath, const ExtractionObserver* observer = nullptr);

QString executableName(const QString& base);
QStringList toolSearchFolders(const QString& relative);
// An installed program (<prefix>/bin beside <prefix>/share/quillmere-trip-organizer) also finds the
// tools its package depends on, after the tools folder: in its own prefix, then in /usr. Empty for a
// program that is not installed.
QStringList installedToolPrefixes(const QString& applicationDir);
QString findLocalTool(const QString& relativeFolder, const QString& exeName, QStringList* triedPaths = nullptr);
QString findTessdataFolder(QStringList* triedPaths = nullptr);
QString findPdftotext(QStringList* triedPaths, bool* usedLocal);
bool runTool(const QString& program, const QStringList& arguments, const QString& workingFolder, int timeoutMs,
             QString* stdoutText = nullptr, QString* errorText = nullptr, int* exitCode = nullptr);
int pageNumberOf(const QString& fileName);
QStringList collectPageImages(const QString& folder);

// OCR text with misread digits mended inside tokens that are otherwise numbers: "2250l0l" -> "2250101",
// "(12.3O)" -> "(12.30)"; words such as "OIL" or "I" stay as they are.
QString normalizeOcrDigits(const QString& text);
// Why a PDF tool failed, from what it printed: "The PDF is password-protected (Incorrect password)."; empty
// when its output names no known cause.
QString pdfFailureCause(const QString& toolErrorText);
// True when a tool at this path cannot have been put there by another user: the file and every folder
// above it belong to the user or root and nobody else may write to them (a sticky folder such as /tmp
// only protects what belongs to the user). why (when given) names the folder at fault.
bool isTrustedToolPath(const QString& path, QString* why = nullptr);

// The time-outs in force; tests shorten them, the program keeps the defaults.
ToolTimeouts toolTimeouts();
void setToolTimeouts(const ToolTimeouts& timeouts);
// How many tools run at once during OCR; 0 (the default) means one per processor core.
int ocrProcessCount();
void setOcrProcessCount(int count);
// The folder whose tools/ the search looks in; empty (the default) is the program's own folder. Tests
// point it at a temporary folder of their own.
QString toolFolderBase();
void setToolFolderBase(const QString& folder);

} // namespace PdfTextExtractor
