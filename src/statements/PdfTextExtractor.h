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
};

// Lets a caller follow a running extraction and stop it. Both members are optional.
struct ExtractionObserver
{
    // step: what runs now; page and pageCount are 0 when the step is not per page or the count unknown
    std::function<void(const QString& step, int page, int pageCount)> progress;
    // asked several times a second while a tool runs; true kills the tool and ends the extraction
    std::function<bool()> cancelRequested;
};

// How long each tool may run before it is killed, in milliseconds.
struct ToolTimeouts
{
    int pdftotextMs = 60000;
    int pdftoppmMs = 120000;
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

// The time-outs in force; tests shorten them, the program keeps the defaults.
ToolTimeouts toolTimeouts();
void setToolTimeouts(const ToolTimeouts& timeouts);

} // namespace PdfTextExtractor
