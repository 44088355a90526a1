/*
 * Turns rows of text or an item model into comma-separated UTF-8 records. A model cell goes
 * through cellText(), which picks between export text, raw value and shown text; appendRecord()
 * then quotes the fields and ends the record. rowsOf() and writeModel() share the helpers for
 * columns, header and rows, so both give the same cells for the same options. Files go through
 * ChunkedFile: open(), add() for each record, then finish(), which alone puts the result in place.
 */
#include "common/CsvWriter.h"

#include "common/Money.h"
#include "common/TableRoles.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <QSaveFile>

namespace CsvWriter {

// Spaces at either end also force quotes, since some readers trim bare fields. Inner quotes are
// doubled before the outer pair is added: 5" pipe becomes "5"" pipe".
QString quoteField(const QString& field)
{
    const bool needsQuotes = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                             field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) ||
                             (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needsQuotes)
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Reduces a formatted amount to a number a spreadsheet can add up: "($1,234.50)" gives "-1234.50"
// and "$2.45/mi" gives "2.45". Text that is not such a figure comes back unchanged, and
// fieldText() relies on that to tell the two cases apart.
QString plainFigure(const QString& shown)
{
    // sign before or after "$", or accounting parentheses; digits grouped by threes or not; a unit
    static const QRegularExpression figure(
        QStringLiteral(
            "^\\s*(\\()?\\s*(-)?\\s*(\\$)?\\s*(-)?\\s*(\\d{1,3}(?:,\\d{3})+|\\d+)(\\.\\d+)?\\s*(\\))?\\s*"
            "(?:/\\s*(?:mi|hr|gal)|%)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = figure.match(shown);
    if (!m.hasMatch())
        return shown;
    // Group 1 is the opening and group 7 the closing parenthesis; the pattern makes each optional
    // by itself, so "(5" matches and has to be turned away here.
    const bool parens = !m.captured(1).isEmpty();
    if (parens != !m.captured(7).isEmpty())
        return shown;
    const bool dollar = !m.captured(3).isEmpty();
    const bool grouped = m.captured(5).contains(QLatin1Char(','));
    const bool unit = shown.contains(QLatin1Char('/')) || shown.contains(QLatin1Char('%'));
    // a bare number such as a trip number "00123" stays exactly as typed
    if (!dollar && !grouped && !parens && !unit)
        return shown;
    // A minus before "$", a minus after it and parentheses each count as one sign. Two together,
    // as in "(-$5)", are ambiguous, so the text is left alone.
    const int signs = int(!m.captured(2).isEmpty()) + int(!m.captured(4).isEmpty()) + int(parens);
    if (signs > 1)
        return shown;
    QString digits = m.captured(5);
    digits.remove(QLatin1Char(','));
    // Built from the matched text, not from the double, so the decimals stay as shown: "$1,200.50"
    // keeps its last zero.
    const QString number = digits + m.captured(6);
    bool ok = false;
    // The double serves only to test for zero, so "-$0.00" leaves as "0.00" without a sign. Digits
    // too many for a double fail the conversion and the shown text is kept.
    const double value = number.toDouble(&ok);
    if (!ok)
        return shown;
    return (signs == 1 && value != 0.0 ? QStringLiteral("-") : QString()) + number;
}

// Spreadsheets may evaluate a cell that begins with one of these characters. A leading apostrophe
// makes it text, so "=A1" becomes "'=A1", while a real number such as "-12.5" passes unchanged.
QString neutralizeFormula(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-') &&
        first != QLatin1Char('@') && first != QLatin1Char('\t') && first != QLatin1Char('\r'))
        return text;
    bool number = false;
    text.toDouble(&number);
    return number ? text : QLatin1Char('\'') + text;
}

// Strips triangles, the up-down arrow and spaces from the end only, in any mix: "Miles ▲" becomes
// "Miles". A header made of nothing else ends up empty.
QString headerText(const QString& shown)
{
    QString text = shown;
    while (!text.isEmpty() && (text.back() == QChar(0x25B2) || text.back() == QChar(0x25BC) ||
                               text.back() == QChar(0x2195) || text.back().isSpace()))
        text.chop(1);
    return text;
}

// A converted figure has lost at least a "$", comma, parenthesis or unit, so equal strings mean
// nothing was converted. Only then can the text need the formula check.
QString fieldText(const QString& shown)
{
    const QString plain = plainFigure(shown);
    return plain == shown ? neutralizeFormula(shown) : plain;
}

namespace {

// the byte order mark lets spreadsheet programs read the file as UTF-8
const char kByteOrderMark[] = "\xEF\xBB\xBF";
// rows turned to text before they go to the file
constexpr int kChunkRows = 512;

// Records end in CR LF, the last one included. An empty row still writes its line end.
void appendRecord(QString& text, const QStringList& row)
{
    for (int i = 0; i < row.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += quoteField(row.at(i));
    }
    text += QStringLiteral("\r\n");
}

QString writeError(const QString& path, const QSaveFile& file)
{
    return QStringLiteral("Could not write the file:\n") + path + QStringLiteral("\n\n") + file.errorString();
}

// Opens a file beside path, written record by record and put in place by finish().
class ChunkedFile
{
public:
    // QSaveFile writes to a temporary file and replaces path only on commit(). An object destroyed
    // before finish() succeeds therefore discards what it wrote.
    explicit ChunkedFile(const QString& path) : m_path(path), m_file(path) {}

    bool open(QString& errorText)
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            errorText = writeError(m_path, m_file);
            return false;
        }
        return write(QByteArray(kByteOrderMark), errorText);
    }
    bool add(const QStringList& row, QString& errorText)
    {
        appendRecord(m_pending, row);
        // With 1000 records, the 512th triggers one write and finish() sends the other 488. A full
        // disk may thus be reported many rows after the record that met it.
        if (++m_pendingRows < kChunkRows)
            return true;
        return flush(errorText);
    }
    bool finish(QString& errorText)
    {
        if (!flush(errorText))
            return false;
        if (!m_file.commit()) {
            errorText = writeError(m_path, m_file);
            return false;
        }
        return true;
    }

private:
    bool flush(QString& errorText)
    {
        // Flushing happens only between records, so no character is split across two conversions
        // to UTF-8.
        const QByteArray bytes = m_pending.toUtf8();
        m_pending.clear();
        m_pendingRows = 0;
        return write(bytes, errorText);
    }
    bool write(const QByteArray& bytes, QString& errorText)
    {
        if (m_file.write(bytes) == bytes.size())
            return true;
        // The message is taken before cancelWriting(), while the file still holds the error that
        // caused the failure. After the cancel, a commit can no longer replace the target.
        errorText = writeError(m_path, m_file);
        m_file.cancelWriting();
        return false;
    }

    QString m_path;
    QSaveFile m_file;
    QString m_pending;
    int m_pendingRows = 0;
};

} // namespace

// Only quoting is applied to these rows; figures and leading "=" signs stay as the caller gave
// them.
QByteArray toCsv(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows)
        appendRecord(text, row);
    return QByteArray(kByteOrderMark) + text.toUtf8();
}

namespace {

// Tries three sources in order: the model's export text, the value under rawRole, then the shown
// text. Export text is taken as it is, without figure or formula handling. A negative rawRole
// skips the second source.
QString cellText(const QAbstractItemModel& model, const QModelIndex& index, int rawRole)
{
    // a model that knows how its cells leave saves making and reading back their shown text
    const QVariant exported = model.data(index, TableRoles::ExportTextRole);
    if (exported.isValid())
        return exported.toString();
    if (rawRole >= 0) {
        const QVariant raw = model.data(index, rawRole);
        // A missing or null raw value falls through to the shown text, so a placeholder the model
        // displays is what gets exported.
        if (raw.isValid() && !raw.isNull()) {
            switch (raw.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                return databaseValueText(raw);
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                return raw.toString();
            case QMetaType::QString:
                // Raw text skips plainFigure(), so a note reading "$5" stays "$5"; the same words
                // from the display role would become "5".
                return neutralizeFormula(raw.toString());
            default:
                break; // dates and the like: the shown text
            }
        }
    }
    return fieldText(model.data(index, Qt::DisplayRole).toString());
}

QList<int> columnsOf(const QAbstractItemModel& model, const ModelExport& options)
{
    QList<int> columns;
    // The caller's list sets the order as well as the choice: 4, 0 writes column 4 first.
    if (options.columns)
        columns = *options.columns;
    else
        for (int c = 0; c < model.columnCount(); ++c)
            columns << c;
    return columns;
}

int rowCountOf(const QAbstractItemModel& model, const ModelExport& options)
{
    return options.rows ? int(options.rows->size()) : model.rowCount();
}

QStringList headerOf(const QAbstractItemModel& model, const QList<int>& columns, const ModelExport& options)
{
    // Given names are used untouched and are not matched against the number of columns, so the
    // caller keeps the two in step.
    if (options.headerNames)
        return *options.headerNames;
    QStringList header;
    for (int c : columns)
        header << headerText(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return header;
}

// the i-th row written, as fields
QStringList recordOf(const QAbstractItemModel& model, int i, const QList<int>& columns,
                     const ModelExport& options)
{
    // i counts written rows, r is the model's row: with rows 7, 3 chosen, i = 1 reads model row 3.
    const int r = options.rows ? options.rows->at(i) : i;
    QStringList fields;
    fields.reserve(columns.size());
    for (int c : columns)
        fields << cellText(model, model.index(r, c), options.rawRole);
    return fields;
}

} // namespace

// Holds the whole table in memory, unlike writeModel().
QList<QStringList> rowsOf(const QAbstractItemModel& model, const ModelExport& options)
{
    const QList<int> columns = columnsOf(model, options);
    QList<QStringList> out;
    if (options.header)
        out << headerOf(model, columns, options);
    const int count = rowCountOf(model, options);
    for (int i = 0; i < count; ++i)
        out << recordOf(model, i, columns, options);
    return out;
}

bool writeRows(const QString& path, const QList<QStringList>& rows, QString& errorText)
{
    errorText.clear();
    // a failed write leaves any earlier file of that name as it was
    ChunkedFile file(path);
    if (!file.open(errorText))
        return false;
    for (const QStringList& row : rows)
        if (!file.add(row, errorText))
            return false;
    return file.finish(errorText);
}

bool writeModel(const QString& path, const QAbstractItemModel& model, QString& errorText,
                const ModelExport& options)
{
    errorText.clear();
    // a table of any size leaves a chunk of rows at a time, never whole in memory
    ChunkedFile file(path);
    if (!file.open(errorText))
        return false;
    // Columns are settled once, so the header and each record line up.
    const QList<int> columns = columnsOf(model, options);
    if (options.header && !file.add(headerOf(model, columns, options), errorText))
        return false;
    const int count = rowCountOf(model, options);
    // Leaving early drops the unfinished file, and errorText already holds the reason from add().
    for (int i = 0; i < count; ++i)
        if (!file.add(recordOf(model, i, columns, options), errorText))
            return false;
    return file.finish(errorText);
}

} // namespace CsvWriter
