#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QAbstractItemModel;
class QTextDocument;

// A clean printable page of what a page shows: a title, a plain-text summary, tables and a chart.
// The same document goes to a printer or, through QPdfWriter, to a PDF without any printer.
namespace PrintableReport {

struct Table
{
    QString title;
    const QAbstractItemModel* model = nullptr;
};

struct Content
{
    QString title;
    QString subtitle;
    QString summary; // kept line for line, in a fixed-width font
    QList<Table> tables;
    QString chartTitle;
    QImage chart;
};

QString toHtml(const Content& content);
// Fills doc with the content (the chart becomes a resource of doc).
void fillDocument(QTextDocument& doc, const Content& content);
// Writes a Letter-size PDF; a failed write leaves an earlier file of that name as it was.
bool writePdf(const Content& content, const QString& path, QString& errorText);

} // namespace PrintableReport
