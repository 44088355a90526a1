#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The words of a statement with their places on the page, as pdftotext -bbox-layout gives them for a
// text PDF and tesseract's TSV for a scan. The readers find tables and label/value blocks in them.

struct StatementWord
{
    QString text;
    QRectF box;              // in points from the page's top left (a scan's pixels are scaled to points)
    double confidence = 100; // tesseract's 0..100 for a scan; 100 for a text PDF
};

struct StatementPage
{
    QSizeF size; // in points
    QList<StatementWord> words;
};

// What a column of a statement's fuel table holds.
enum class StatementField {
    None,
    Date,
    Location,
    Product,
    Gallons,
    Price,
    Amount, // the cost before any discount
    Discount,
    Net, // what the statement charged
    Trip,
    Truck
};

// A layout the driver taught: which line is the header and what each of its columns holds. It is
// remembered under the statement's distinguishing words and used first when they come again.
struct StatementLayout
{
    QString name;                     // what the driver sees: the carrier's name or the header's words
    QStringList markerWords;          // lower-case words that tell this layout's statements apart
    QStringList headerCells;          // the header line's cells in order, as read
    QList<StatementField> cellFields; // the field of each header cell (None: not read)
    QString taughtAt;                 // "yyyy-MM-dd HH:mm", local time
};

// A subtotal or total line of the statement: never a row, read as the statement's own sum and set
// beside the sum of the rows read for it.
struct StatementSum
{
    QString label; // as the statement writes it: "Total Fuel", "Subtotal ULSD"
    QString kind;  // empty for all rows; else the fuel kind it sums ("Truck Fuel", "Reefer Fuel", "Def")
    StatementField field = StatementField::Net; // Net, Amount, Discount or Gallons
    double stated = 0.0;
    double read = 0.0; // the rows read for it, summed the same way
    bool matches() const;
};

// A line of words, as they stand side by side on one page.
struct StatementLine
{
    int page = 0; // 0-based
    QRectF box;
    QList<StatementWord> words; // left to right
    QString text() const;       // the words joined by single spaces
};

namespace StatementWords {

// The lines of every page, top to bottom, page after page.
QList<StatementLine> linesOf(const QList<StatementPage>& pages);
// A line's cells: runs of words with no wider gap between them than a column gap.
QStringList cellsOf(const StatementLine& line);
// The field a header cell's words name ("Tran Date", "Gals", "Net Amount"), or None.
StatementField fieldOfHeader(const QString& cellText);
QString fieldName(StatementField field); // "Date", "Gallons", ... for the chooser; "(not read)" for None

} // namespace StatementWords

// Taught layouts, kept in the program's settings so they survive a restart.
namespace StatementLayouts {

QList<StatementLayout> load();
// Replaces a layout of the same name.
bool save(const StatementLayout& layout);
bool forget(const QString& name);
// The taught layout whose marker words all stand in the statement, the one with the most markers first;
// -1 when none fits.
int findFor(const QList<StatementLayout>& layouts, const QList<StatementPage>& pages);

} // namespace StatementLayouts
