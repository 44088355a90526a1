/*
 * Turns a report's title, summary, tables and chart into HTML, loads that into a QTextDocument and
 * can print it to a PDF file. writePdf calls fillDocument, which calls toHtml, which calls
 * tableHtml for each table. The chart travels apart from the HTML: the markup holds only an
 * address, and fillDocument registers the image under it. Table models are read through plain
 * pointers while the HTML is built, so they must stay alive for that call.
 */
#include "common/PrintableReport.h"

#include "common/CsvWriter.h"
#include "common/ThemeColors.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>

namespace PrintableReport {
namespace {

// Used both in the img tag and in addResource; the picture is found only while the two are the
// same.
const QString kChartResource = QStringLiteral("quillmere://chart");

// Decides alignment from the shown text alone: "$1,234.50" becomes "1234.50" and converts, while a
// date such as 12/18/2026 does not.
bool looksLikeFigure(const QString& text)
{
    bool ok = false;
    CsvWriter::plainFigure(text).toDouble(&ok);
    return ok;
}

QString tableHtml(const Table& table)
{
    QString html;
    if (!table.title.isEmpty())
        html += QStringLiteral("<h3>") + table.title.toHtmlEscaped() + QStringLiteral("</h3>");
    const QAbstractItemModel* model = table.model;
    // A missing model and an empty one print the same note, and the title stays above it.
    if (!model || model->rowCount() == 0) {
        html += QStringLiteral("<p><i>No rows.</i></p>");
        return html;
    }
    const QPalette paper = ThemeColors::paperPalette();
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" "
                           "style=\"border-collapse: collapse; border-color: %1; font-size: 7.5pt;\"><tr>")
                .arg(paper.color(QPalette::Mid).name());
    for (int c = 0; c < model->columnCount(); ++c)
        html +=
            QStringLiteral("<th bgcolor=\"%1\" align=\"left\">").arg(paper.color(QPalette::Button).name()) +
            CsvWriter::headerText(model->headerData(c, Qt::Horizontal).toString()).toHtmlEscaped() +
            QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int r = 0; r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString text = model->data(model->index(r, c)).toString();
            const bool figure = looksLikeFigure(text);
            // figures, dates and trip numbers never break across lines; names may wrap
            const bool shortWord = text.size() <= 12 && !text.contains(QLatin1Char(' '));
            html += (figure ? QStringLiteral("<td align=\"right\" nowrap>")
                            : (shortWord ? QStringLiteral("<td nowrap>") : QStringLiteral("<td>"))) +
                    text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                    QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

QString toHtml(const Content& content)
{
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 9pt;\">");
    html += QStringLiteral("<h2>") + content.title.toHtmlEscaped() + QStringLiteral("</h2>");
    if (!content.subtitle.isEmpty())
        html += QStringLiteral("<p style=\"color: %1;\">")
                    .arg(ThemeColors::paperPalette().color(QPalette::Dark).name()) +
                content.subtitle.toHtmlEscaped() + QStringLiteral("</p>");
    // Trimming only decides whether there is anything to print; the summary goes out with its own
    // blanks, and pre-wrap keeps its lines while letting long ones wrap.
    if (!content.summary.trimmed().isEmpty())
        html +=
            QStringLiteral("<pre style=\"font-family: monospace; font-size: 8pt; white-space: pre-wrap;\">") +
            content.summary.toHtmlEscaped() + QStringLiteral("</pre>");
    for (const Table& table : content.tables)
        html += tableHtml(table);
    if (!content.chart.isNull()) {
        // the heading shares the picture's paragraph, so a page break cannot part them
        html += QStringLiteral("<p><b>") + content.chartTitle.toHtmlEscaped() +
                QStringLiteral("</b><br><img src=\"") + kChartResource +
                QStringLiteral("\" width=\"640\"></p>");
    }
    return html + QStringLiteral("</body></html>");
}

// HTML from toHtml alone has no picture data, so a caller that wants the chart has to go through
// here. The image is registered first, so it is there when the document looks up the address.
void fillDocument(QTextDocument& doc, const Content& content)
{
    if (!content.chart.isNull())
        doc.addResource(QTextDocument::ImageResource, QUrl(kChartResource), content.chart);
    doc.setHtml(toHtml(content));
}

bool writePdf(const Content& content, const QString& path, QString& errorText)
{
    // Cleared at the start, so a text left from an earlier call does not outlive a success.
    errorText.clear();
    const QFileInfo info(path);
    // Tested on its own so the user reads that the folder is missing instead of a general error
    // from opening the temporary file.
    if (!QDir(info.absolutePath()).exists()) {
        errorText = QStringLiteral("Could not write the file:\n") + path +
                    QStringLiteral("\n\nThe folder does not exist.");
        return false;
    }
    // written beside the target and renamed over it only when complete
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        errorText = QStringLiteral("Could not write the file:\n") + path + QStringLiteral("\n\n") +
                    temp.errorString();
        return false;
    }
    {
        QPdfWriter writer(&temp);
        writer.setTitle(content.title);
        writer.setCreator(QStringLiteral("Quillmere Trip Organizer"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QTextDocument doc;
        fillDocument(doc, content);
        doc.print(&writer);
    }
    temp.flush();
    // An empty file is the sign that printing produced nothing.
    if (temp.size() == 0) {
        errorText = QStringLiteral("Could not write the file:\n") + path;
        return false;
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        errorText = QStringLiteral("Could not replace existing file:\n") + path;
        return false;
    }
    if (!temp.rename(path)) {
        errorText = QStringLiteral("Could not write the file:\n") + path + QStringLiteral("\n\n") +
                    temp.errorString();
        return false;
    }
    // Until here every early return lets temp delete its file. After the rename temp stands for
    // the finished PDF, so leaving auto-removal on would delete the report when the function
    // returns.
    temp.setAutoRemove(false);
    // QTemporaryFile creates its file for the owner alone; this lets other accounts read the
    // report. The result is not checked, so a refusal here does not fail the write.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

} // namespace PrintableReport
