/*
 * Draws settlement statements into PDFs through QPdfWriter, and fills a temporary tools folder
 * with links to installed programs or with shell scripts. Text pages are painted straight onto the
 * writer, while scan-like pages are first painted into a QImage that is then placed on the page,
 * leaving no text to extract. A ToolsFolder has to exist before the extractor looks for its tools,
 * because its constructor points the extractor at the folder and its destructor clears that
 * setting again. Failures are reported through bool results or empty strings, so callers have to
 * check them.
 */
#include "support/PdfTestSupport.h"

#include "statements/PdfTextExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

namespace PdfTestSupport {

// The amounts agree with each other: 586.80 less 12.30 is 574.50, and 480.00 less 9.60 is 470.40.
// Words are separated by single blanks, so paintStatementPage sees a whole line as one cell when
// the font is proportional.
QStringList statementLines()
{
    return {QStringLiteral("QUILLMERE FREIGHT LINES - DRIVER SETTLEMENT"),
            QStringLiteral("TRUCK NO: 4821"),
            QStringLiteral("SETTLEMENT DATE: 07/04/2025"),
            QStringLiteral("06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50"),
            QStringLiteral("07/01 REEFER FUEL 1234567 40.0 GAL 150.00"),
            QStringLiteral("07/01 DEF 1234567 10 GAL 35.00"),
            QStringLiteral("07/02 TRUCK FUEL 2345678 120.0 GALS 480.00 (9.60) 470.40"),
            QStringLiteral("07/02 DEF 2345678 8 GAL 28.00"),
            QStringLiteral("LINEHAUL 1234567 1500.00")};
}

// Lines are neither wrapped nor carried over to another page, so the caller splits the text into
// pages that fit.
bool writeTextPdf(const QString& path, const QList<QStringList>& pages)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(11);
    painter.setFont(font);
    // The metrics come from the painter after its font is set, so they are in the writer's 300 dpi
    // units: 11 points is about 46 units, and half a line height is added as spacing.
    const int lineHeight = painter.fontMetrics().height() * 3 / 2;
    // The writer starts on its first page, so newPage is called only from the second one on; an
    // empty list still gives one blank page.
    for (int page = 0; page < pages.size(); ++page) {
        if (page > 0)
            writer.newPage();
        int y = lineHeight * 2;
        for (const QString& line : pages.at(page)) {
            painter.drawText(150, y, line);
            y += lineHeight;
        }
    }
    return painter.end();
}

bool writeImagePdf(const QString& path, const QStringList& lines)
{
    // the statement as a 200 dpi letter-size picture
    QImage image(1700, 2200, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the background has to be filled before drawing.
    image.fill(Qt::white);
    {
        // The inner block ends this painter before the finished picture is drawn into the PDF.
        QPainter imagePainter(&image);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(36);
        imagePainter.setFont(font);
        imagePainter.setPen(Qt::black);
        int y = 150;
        for (const QString& line : lines) {
            imagePainter.drawText(100, y, line);
            y += 70;
        }
    }
    QPdfWriter writer(path);
    writer.setResolution(200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // With no margins, a letter page at 200 dpi is 1700 by 2200 units, so the picture maps to it
    // pixel for pixel.
    painter.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    return painter.end();
}

namespace {

// draws one page of lines at 200 dpi: 20 px per monospace character, 56 px per line
void paintStatementPage(QPainter& painter, const QStringList& lines, const StatementStyle& style)
{
    QFont font(style.family);
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    static const QRegularExpression cellBreak(QStringLiteral("\\s{2,}"));
    int y = 160;
    for (const QString& line : lines) {
        // The choice goes by the family name alone: a name without "Mono" is drawn cell by cell,
        // even if the font is monospace.
        if (style.family.contains(QLatin1String("Mono"))) {
            painter.drawText(90, y, line);
        } else {
            qsizetype offset = 0;
            while (offset < line.size()) {
                while (offset < line.size() && line.at(offset) == QLatin1Char(' '))
                    ++offset;
                if (offset >= line.size())
                    break;
                // A cell ends at the next run of two or more blanks, or at the line's end. For "AB
                // CD", "AB" is drawn at x 90; the offset then moves from 2 to 4, and "CD" is drawn
                // at 90 + 4 * 20 = 170.
                const QRegularExpressionMatch gap = cellBreak.match(line, offset);
                const qsizetype end = gap.hasMatch() ? gap.capturedStart() : line.size();
                painter.drawText(90 + int(offset) * 20, y, line.mid(offset, end - offset));
                offset = end;
            }
        }
        y += 56;
    }
}

} // namespace

bool writeStatementPdf(const QString& path, const QList<QStringList>& pages, const StatementStyle& style)
{
    QPdfWriter writer(path);
    writer.setResolution(200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // The fixed seed repeats the same number sequence on each call, and one generator serves all
    // the pages, so the speckles differ from page to page.
    QRandomGenerator random(4821);
    for (int page = 0; page < pages.size(); ++page) {
        if (page > 0)
            writer.newPage();
        if (!style.image) {
            // Rotation adds to the painter's current transform, so without save and restore a tilt
            // of 2 degrees would become 4 on the second page.
            painter.save();
            painter.rotate(style.rotation);
            paintStatementPage(painter, pages.at(page), style);
            painter.restore();
            continue;
        }
        // scanned at 300 dpi, as carriers' scanners do
        QImage image(2550, 3300, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter imagePainter(&image);
            imagePainter.setRenderHint(QPainter::Antialiasing);
            // The layout is measured for 200 dpi; scaling by 1.5 fits it to the 300 dpi picture,
            // so 1700 units across become 2550 pixels.
            imagePainter.scale(1.5, 1.5);
            imagePainter.rotate(style.rotation);
            paintStatementPage(imagePainter, pages.at(page), style);
            // Speckle positions are raw image pixels. With the scale still in force, an x of 2000
            // would land at 3000, outside the picture.
            imagePainter.resetTransform();
            imagePainter.setPen(Qt::NoPen);
            imagePainter.setBrush(QColor(60, 60, 60));
            for (int i = 0; i < style.speckles; ++i)
                imagePainter.drawEllipse(QPointF(random.bounded(2550), random.bounded(3300)), 2.0, 2.0);
        }
        painter.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    }
    return painter.end();
}

bool writeSizedImagePdf(const QString& path, const QList<QSizeF>& pagePoints, const QStringList& lines)
{
    if (pagePoints.isEmpty())
        return false;
    // The height follows the line count: nine lines give 1020 pixels, with baselines from 120 to
    // 920 and room below the last one.
    QImage image(1600, 120 + 100 * int(lines.size()), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter imagePainter(&image);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(64);
        imagePainter.setFont(font);
        imagePainter.setPen(Qt::black);
        int y = 120;
        for (const QString& line : lines) {
            imagePainter.drawText(40, y, line);
            y += 100;
        }
    }
    QPdfWriter writer(path);
    // At 72 dpi one painter unit is one point, so the page sizes can be used directly as drawing
    // coordinates.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(pagePoints.first(), QPageSize::Point));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (qsizetype page = 0; page < pagePoints.size(); ++page) {
        if (page > 0) {
            // A new size applies to pages started afterwards, so it is set before newPage.
            writer.setPageSize(QPageSize(pagePoints.at(page), QPageSize::Point));
            writer.newPage();
        }
        // the picture spans most of the page's width, whatever its size
        const double width = pagePoints.at(page).width() * 0.8;
        // On a page 612 points wide, the picture is 489.6 wide and starts 30.6 from the left and
        // top; nine lines make it 312.12 high, keeping its proportions.
        painter.drawImage(QRectF(width / 16, width / 16, width, width * image.height() / image.width()),
                          image);
    }
    return painter.end();
}

// Searches the PATH and returns an empty string when the program is not installed.
QString realTool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// The first candidate holding eng.traineddata wins. TESSDATA_PREFIX comes first, taken both as the
// data folder itself and as its parent, then the versioned folders in reverse name order ("5"
// before "4.00"), then the fixed locations.
QString realTessdataFolder()
{
    QStringList candidates;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        candidates << prefix << QDir(prefix).filePath(QStringLiteral("tessdata"));
    const QDir share(QStringLiteral("/usr/share/tesseract-ocr"));
    const QStringList versions =
        share.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& version : versions)
        candidates << share.filePath(version + QStringLiteral("/tessdata"));
    candidates << QStringLiteral("/usr/share/tessdata") << QStringLiteral("/usr/local/share/tessdata");
    for (const QString& candidate : candidates) {
        if (QFileInfo(QDir(candidate).filePath(QStringLiteral("eng.traineddata"))).isFile())
            return candidate;
    }
    return QString();
}

// The base folder is a static setting of the extractor, shared by the whole test process, so only
// one ToolsFolder should be alive at a time.
ToolsFolder::ToolsFolder()
{
    PdfTextExtractor::setToolFolderBase(m_dir.path());
}

// This runs before m_dir is destroyed, so the extractor stops using the folder before it is
// removed. An earlier base is not restored.
ToolsFolder::~ToolsFolder()
{
    PdfTextExtractor::setToolFolderBase(QString());
}

// Only builds the path, such as tools/poppler/pdftotext under the temporary folder; the callers
// create the folders.
QString ToolsFolder::toolPath(const QString& relativeFolder, const QString& name) const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("tools/") + relativeFolder + QLatin1Char('/') + name);
}

// QFile::link does not overwrite, so linking the same name twice in one folder returns false.
bool ToolsFolder::linkRealTool(const QString& relativeFolder, const QString& name)
{
    const QString target = realTool(name);
    const QString link = toolPath(relativeFolder, name);
    return !target.isEmpty() && QDir().mkpath(QFileInfo(link).absolutePath()) && QFile::link(target, link);
}

// Stops at the first step that fails and leaves the links already made in place, so false can mean
// a partly filled folder.
bool ToolsFolder::linkRealTools()
{
    const QString tessdata = realTessdataFolder();
    const QString model = toolPath(QStringLiteral("tesseract/tessdata"), QStringLiteral("eng.traineddata"));
    return linkRealTool(QStringLiteral("poppler"), QStringLiteral("pdftotext")) &&
           linkRealTool(QStringLiteral("poppler"), QStringLiteral("pdftoppm")) &&
           linkRealTool(QStringLiteral("poppler"), QStringLiteral("pdfinfo")) &&
           linkRealTool(QStringLiteral("tesseract"), QStringLiteral("tesseract")) && !tessdata.isEmpty() &&
           QDir().mkpath(QFileInfo(model).absolutePath()) &&
           QFile::link(QDir(tessdata).filePath(QStringLiteral("eng.traineddata")), model);
}

bool ToolsFolder::writeScript(const QString& relativeFolder, const QString& name, const QByteArray& body)
{
    const QString path = toolPath(relativeFolder, name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body + "\n");
    // Closing flushes the script to disk and releases the write handle, which could otherwise make
    // the system refuse to run it.
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool ToolsFolder::addStandInTessdata()
{
    const QString model = toolPath(QStringLiteral("tesseract/tessdata"), QStringLiteral("eng.traineddata"));
    if (!QDir().mkpath(QFileInfo(model).absolutePath()))
        return false;
    QFile file(model);
    // Opening for writing is enough to create the file; the QFile destructor closes it with
    // nothing written.
    return file.open(QIODevice::WriteOnly);
}

} // namespace PdfTestSupport
