#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Settlement PDFs made on the spot, and tools folders holding the real programs or small stand-ins.
namespace PdfTestSupport {

// The statement every PDF test reads: truck 4821, payweek 07/04/2025, fuel, reefer and DEF lines of
// trips 1234567 and 2345678, and a linehaul line that is no fuel row.
QStringList statementLines();

// A PDF with real text, one page per list of lines.
bool writeTextPdf(const QString& path, const QList<QStringList>& pages);
// A PDF whose only content is a picture of the lines: no text for pdftotext, readable by OCR.
bool writeImagePdf(const QString& path, const QStringList& lines);

// How a statement is laid out on the page. Lines are written as on a monospace page; with a proportional
// font each cell (text between runs of two or more blanks) starts where it would on the monospace page,
// so the columns stay a wide-spaced table.
struct StatementStyle
{
    QString family = QStringLiteral("DejaVu Sans Mono");
    bool image = false;    // a picture of the page (a scan) instead of text
    double rotation = 0.0; // degrees, clockwise: a page fed slightly askew
    int speckles = 0;      // dark dots scattered over the scan
};
bool writeStatementPdf(const QString& path, const QList<QStringList>& pages, const StatementStyle& style);

// A PDF whose pages have the given sizes in points, each a picture of the lines near its top left (so
// only OCR reads it) at a size that stays readable when a large page is rendered at a low resolution.
bool writeSizedImagePdf(const QString& path, const QList<QSizeF>& pagePoints, const QStringList& lines);

QString realTool(const QString& name);
// The folder of the installed English trained data, or empty.
QString realTessdataFolder();

// A temporary folder with the tools/ layout the extractor looks for; while it lives the extractor looks
// for its tools there instead of beside the test program.
class ToolsFolder
{
public:
    ToolsFolder();
    ~ToolsFolder();
    ToolsFolder(const ToolsFolder&) = delete;
    ToolsFolder& operator=(const ToolsFolder&) = delete;
    QString path() const { return m_dir.path(); }
    // links pdftotext, pdftoppm, pdfinfo, tesseract and eng.traineddata to the installed ones
    bool linkRealTools();
    bool linkRealTool(const QString& relativeFolder, const QString& name);
    // an executable shell script at tools/<relativeFolder>/<name>
    bool writeScript(const QString& relativeFolder, const QString& name, const QByteArray& body);
    // an empty eng.traineddata, enough for the tool check when tesseract is a stand-in
    bool addStandInTessdata();
    QString toolPath(const QString& relativeFolder, const QString& name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace PdfTestSupport
