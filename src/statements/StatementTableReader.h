#pragma once

#include "statements/SettlementParser.h"
#include "statements/StatementWords.h"

#include <QHash>
#include <QList>
#include <QString>

// The figures of a row as the statement printed them, so a misread decimal point can be tried elsewhere.
struct StatementFigureTexts
{
    QString gallons;
    QString price;
    QString cost;
    QString discount;
    QString net;
    // what the reader had to take for the row's kind, said beside any other reason it is tinted
    QString productNote;
};

// What a reader found: the rows, the figures as printed, and the statement's own sums with the rows each
// one sums (row indexes [sumFirst, sumEnd)).
struct StatementReading
{
    QList<ReviewRow> rows;
    QList<StatementFigureTexts> figures;
    QList<StatementSum> sums;
    QList<int> sumFirst;
    QList<int> sumEnd;
    // rows of other products (oil, a scale ticket): never imported, but a total that covers them counts
    // them (leftOut indexes [sumLeftFirst, sumLeftEnd))
    QList<ReviewRow> leftOut;
    QList<int> sumLeftFirst;
    QList<int> sumLeftEnd;
    // the truck every row names in a truck column of its own; empty when the rows name none or several
    QString truck;
    int firstPage = 0; // 1-based; 0 when the reader read no page
    int lastPage = 0;
    QString headerText;

    // A sum of the rows [first, end) and the left-out rows [leftFirst, leftEnd); end -1: every row read.
    void addSum(const StatementSum& sum, int first, int end, int leftFirst = 0, int leftEnd = -1);
};

struct StatementColumn
{
    StatementField field = StatementField::None;
    QString header;
    double left = 0;
    double right = 0;
    // where the column's cells end, as the rows under the header show it; negative: not known
    double end = -1;
};

namespace StatementWords {
// "Trip #" -> "trip no", "City, State" -> "city state": the form header words are compared in
QString normalizedHeader(const QString& text);
// Two header words alike but for OCR's slips ("vo1" and "vol", "arnount" and "amount")
bool sameHeaderWord(const QString& read, const QString& known);
// The usual height of a line's letters, and the usual distance from one line to the next
double letterHeight(const StatementLine& line);
double linePitch(const QList<StatementLine>& lines);
// The words of each cell of a line
QList<QList<StatementWord>> cellWordsOf(const StatementLine& line);
} // namespace StatementWords

namespace StatementTableReader {

// The fuel kind a product cell or a line names ("Truck Fuel", "Reefer Fuel", "Def"), or empty for any
// other product (oil, scale, wash, a cash advance) and for fuel surcharge pay.
QString productKind(const QString& text);
// The fuel kind of a line as the line reader tells it (fuel surcharge aside); empty when it is none.
QString lineKind(const QString& lower);
// The kind a subtotal's label names; empty for one that sums every row ("Total Fuel", "Grand Total").
QString sumKind(const QString& label);
// True for a subtotal or total label.
bool isSumLabel(const QString& text);
// Adds a sum line the statement states: a subtotal (or a sum of one fuel kind) covers the rows since the
// sum before it of the same kind and field, a total every row read.
void addStatedSum(StatementReading& reading, const StatementSum& sum, bool subtotal);
// A trip number standing on a line: five to nine digits on their own, never a ZIP code right after a
// two-letter state ("GARY, IN 46406"); start (when given) gets its place, -1 when there is none.
QString tripOnLine(const QString& line, int* start = nullptr);
// A figure cell: an amount as carriers write it, gallons with or without a unit, a price with "/gal".
double figureOf(const QString& text, bool* ok);

// The date a cell gives, canonical, even among OCR's stray marks; empty when it holds none.
QString dateOfCell(const QString& text);

// The columns a header line names, or empty when the line is no header of a fuel table.
QList<StatementColumn> headerColumns(const StatementLine& line);
// The fuel table of the statement, found by its header words and followed across pages.
StatementReading read(const QList<StatementLine>& lines);
// The table under the header line a taught layout names.
StatementReading readWithLayout(const QList<StatementLine>& lines, const StatementLayout& layout);

// A row from the cells of one purchase; kindless (description empty) when it is no fuel or DEF row,
// and without figures too when it is no purchase at all.
ReviewRow rowFromCells(const QHash<StatementField, QString>& cells, const QString& sourceLine,
                       bool hasProductCell, StatementFigureTexts* figures);

// The sums of the rows each sum covers.
void sumRows(StatementReading& reading);

} // namespace StatementTableReader
