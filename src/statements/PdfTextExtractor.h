#pragma once

#include "statements/StatementWords.h"

#include <QList>
#include <QSizeF>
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
    // each page's words with their boxes (pdftotext -bbox-layout, or tesseract's TSV for a scan)
    QList<StatementPage> words;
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
    int pdfinfoMs = 30000;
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
QString findLocalTool(const QString& relativeFolder, const QString& exeName,
                      QStringList* triedPaths = nullptr);
QString findTessdataFolder(QStringList* triedPaths = nullptr);
QString findPdftotext(QStringList* triedPaths, bool* usedLocal);
bool runTool(const QString& program, const QStringList& arguments, const QString& workingFolder,
             int timeoutMs, QString* stdoutText = nullptr, QString* errorText = nullptr,
             int* exitCode = nullptr);
int pageNumberOf(const QString& fileName);
QStringList collectPageImages(const QString& folder);

// OCR text with misread digits mended inside tokens that are otherwise numbers: "2250l0l" -> "2250101",
// "(12.3O)" -> "(12.30)"; words such as "OIL" or "I" stay as they are.
QString normalizeOcrDigits(const QString& text);
// The pages of what `pdftotext -bbox-layout` wrote, one per <page>, their words in reading order (lines top
// to bottom, words left to right, cells of one table row on one line). False with errorText when it is no
// such document.
bool wordsFromBboxLayout(const QByteArray& xhtml, QList<StatementPage>* pages, QString* errorText = nullptr);
// One page's words from tesseract's TSV (its level 5 rows) on an image rendered at dpi, in points and in
// reading order, their texts mended as normalizeOcrDigits mends the page's text. The page's size comes
// from the TSV's page row, else from knownSize.
StatementPage wordsFromTesseractTsv(const QString& tsv, int dpi, const QSizeF& knownSize = QSizeF());
// Why a PDF tool failed, from what it printed: "The PDF is password-protected (Incorrect password)."; empty
// when its output names no known cause.
QString pdfFailureCause(const QString& toolErrorText);
// True when a tool at this path cannot have been put there by another user: the file and every folder
// above it belong to the user or root and nobody else may write to them (a sticky folder such as /tmp
// only protects what belongs to the user). why (when given) names the folder at fault.
bool isTrustedToolPath(const QString& path, QString* why = nullptr);

// OCR resolution and the memory of the pages being rendered and read. A page image above kMaxOcrPixels is
// rendered at a lower resolution, so one hostile page cannot take gigabytes; tesseract refuses an image
// with a side longer than kMaxOcrSide pixels.
inline constexpr int kOcrDpi = 300;
inline constexpr qint64 kMaxOcrPixels = 50000000;
inline constexpr int kMaxOcrSide = 32767;
// The resolution at which a page of this size in points is read: kOcrDpi, or less where the image would
// pass kMaxOcrPixels or kMaxOcrSide; 0 when even 1 dpi is too large.
int ocrResolution(const QSizeF& points);
// What rendering and reading one page takes at its peak: tesseract holds about four bytes for each pixel
// of the gray image (pdftoppm about two).
qint64 ocrPageBytes(const QSizeF& points, int dpi);
// The page sizes in points (the media box, which pdftoppm renders) from what `pdfinfo -f 1 -l N -box`
// printed, page 1 first; pageCount (when given) gets its "Pages:" line, or the number of sizes.
QList<QSizeF> pageSizesFromPdfinfo(const QString& output, int* pageCount = nullptr);
// Whether one more page of pageBytes may be rendered while pages of bytesInFlight are rendered, waiting
// or read. The first page always may, so a page larger than the budget is still read, alone.
bool mayStartPage(qint64 bytesInFlight, qint64 pageBytes, qint64 budgetBytes);
// The memory the pages in flight may take together: a quarter of physical memory, at most 2 GiB, unless
// a test has set its own (0 restores the default).
qint64 ocrMemoryBudget();
void setOcrMemoryBudget(qint64 bytes);

// Every extraction works in a folder quillmere-pdf-XXXXXX of the system's temporary folder, marked with
// its process. At start the program removes those of this user whose process is gone (a run that was
// killed) and returns their paths; a running program's folders, links and others' folders stay.
QStringList removeLeftoverTempFolders();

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
