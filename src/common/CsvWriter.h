#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemModel;

// The one CSV exporter: RFC 4180 quoting, UTF-8, CRLF record ends. Figures leave as plain decimals
// with "." (1234.50), never as the shown "$1,234.50"; other texts, dates included, leave as shown.
namespace CsvWriter {

struct ModelExport
{
    // A role whose value, when the model offers one, is the cell's raw figure or text; -1 reads
    // only the display text.
    int rawRole = -1;
    // Rows and columns of the model to write, in order; none given means all.
    std::optional<QList<int>> rows;
    std::optional<QList<int>> columns;
    bool header = true;
    // The header's names in place of the model's, one per column written.
    std::optional<QStringList> headerNames;
};

// One field, quoted when it holds a comma, a quote, a line break or blanks at its ends.
QString quoteField(const QString& field);
// A shown figure ("$1,234.50", "-$12.50", "$-12.50", "(12.30)", "$0.45/mi") as a plain decimal
// ("1234.50"); any other text unchanged.
QString plainFigure(const QString& shown);
// Text that a spreadsheet would run as a formula gets a leading apostrophe (a trip name read from
// a statement must not become a formula in the driver's spreadsheet).
QString neutralizeFormula(const QString& text);

// A shown cell as a field: a figure plain, any other text through the formula guard.
QString fieldText(const QString& shown);

// A column header without the sort mark a sortable table shows after it (" \u25B2", " \u25BC", " \u2195").
QString headerText(const QString& shown);

QByteArray toCsv(const QList<QStringList>& rows);
QList<QStringList> rowsOf(const QAbstractItemModel& model, const ModelExport& options = ModelExport());

// Both write to a file beside path, put in its place once whole: a failed write leaves any earlier
// file of that name as it was.
bool writeRows(const QString& path, const QList<QStringList>& rows, QString& errorText);
// The model's rows are read and written a few hundred at a time: the memory used stays the same
// whatever the table's size.
bool writeModel(const QString& path, const QAbstractItemModel& model, QString& errorText,
                const ModelExport& options = ModelExport());

} // namespace CsvWriter
