/*
 * Turns a table model, or rows that are already text, into a CSV file. rowsOf picks the cells and
 * has cellText settle each one as a plain figure or a harmless text, toCsv quotes and joins the
 * fields, and writeRows puts the bytes on disk. Quoting comes last, so it sees the final text,
 * apostrophe included. Rows handed directly to toCsv or writeRows are quoted but get no figure or
 * formula handling.
 */
#include "common/CsvWriter.h"

#include "common/Money.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <QSaveFile>

namespace CsvWriter {

QString quoteField(const QString& field)
{
    // The isEmpty test guards front and back, which need at least one character; an empty field is
    // written with no quotes.
    const bool needsQuotes = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                             field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) ||
                             (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needsQuotes)
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer pair is added, so the outer pair stays single: 5"
    // hose becomes "5"" hose".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Matches the whole text, then rebuilds the number from its captured parts. "($1,234.50)" gives
// "(" in group 1, "$" in 3, "1,234" in 5, ".50" in 6 and ")" in 7, and comes out as "-1234.50". A
// text that fails a check is returned untouched, which cellText relies on to tell figures from
// other texts.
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
    const bool parens = !m.captured(1).isEmpty();
    // Parentheses count only as a pair, so "(12.30" stays text.
    if (parens != !m.captured(7).isEmpty())
        return shown;
    const bool dollar = !m.captured(3).isEmpty();
    const bool grouped = m.captured(5).contains(QLatin1Char(','));
    const bool unit = shown.contains(QLatin1Char('/')) || shown.contains(QLatin1Char('%'));
    // a bare number such as a trip number "00123" stays exactly as typed
    if (!dollar && !grouped && !parens && !unit)
        return shown;
    // Parentheses are a minus sign too, so "(-$5)" carries two signs and is left as it is.
    const int signs = int(!m.captured(2).isEmpty()) + int(!m.captured(4).isEmpty()) + int(parens);
    if (signs > 1)
        return shown;
    QString digits = m.captured(5);
    digits.remove(QLatin1Char(','));
    const QString number = digits + m.captured(6);
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return shown;
    // The captured digits are passed on rather than the double, so "$1,234.50" keeps its last
    // zero. The double serves to drop the sign of a zero: "-$0.00" becomes "0.00".
    return (signs == 1 && value != 0.0 ? QStringLiteral("-") : QString()) + number;
}

QString neutralizeFormula(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-') &&
        first != QLatin1Char('@') && first != QLatin1Char('\t') && first != QLatin1Char('\r'))
        return text;
    // A leading sign is fine on a real number: "-5" stays numeric, while "-5+A1" and "=A1" get the
    // apostrophe.
    bool number = false;
    text.toDouble(&number);
    return number ? text : QLatin1Char('\'') + text;
}

QString headerText(const QString& shown)
{
    QString text = shown;
    // Works from the end until another character is met, so a mark and the blank before it both
    // go; marks inside the header stay.
    while (!text.isEmpty() && (text.back() == QChar(0x25B2) || text.back() == QChar(0x25BC) ||
                               text.back() == QChar(0x2195) || text.back().isSpace()))
        text.chop(1);
    return text;
}

QByteArray toCsv(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& field : row)
            fields << quoteField(field);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // the byte order mark lets spreadsheet programs read the file as UTF-8
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

namespace {

// Prefers the raw value, which is free of display rounding and currency signs, and falls back to
// the shown text when the role is off, the value is null or its type is not a number or string.
QString cellText(const QAbstractItemModel& model, const QModelIndex& index, int rawRole)
{
    if (rawRole >= 0) {
        const QVariant raw = model.data(index, rawRole);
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
                return neutralizeFormula(raw.toString());
            default:
                break; // dates and the like: the shown text
            }
        }
    }
    const QString shown = model.data(index, Qt::DisplayRole).toString();
    const QString plain = plainFigure(shown);
    // A converted figure skips the formula check, which would otherwise have to judge its minus
    // sign; an unchanged text goes through it.
    return plain == shown ? neutralizeFormula(shown) : plain;
}

} // namespace

// A given list is followed as it stands, order and repeats included, and an empty list selects
// nothing, unlike an absent one. The indexes have no parent, so only top-level rows are read.
QList<QStringList> rowsOf(const QAbstractItemModel& model, const ModelExport& options)
{
    QList<int> columns;
    if (options.columns)
        columns = *options.columns;
    else
        for (int c = 0; c < model.columnCount(); ++c)
            columns << c;
    QList<int> rows;
    if (options.rows)
        rows = *options.rows;
    else
        for (int r = 0; r < model.rowCount(); ++r)
            rows << r;

    QList<QStringList> out;
    if (options.header) {
        QStringList header;
        for (int c : columns)
            header << headerText(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        out << header;
    }
    for (int r : rows) {
        QStringList fields;
        for (int c : columns)
            fields << cellText(model, model.index(r, c), options.rawRole);
        out << fields;
    }
    return out;
}

bool writeRows(const QString& path, const QList<QStringList>& rows, QString& errorText)
{
    errorText.clear();
    // a failed write leaves any earlier file of that name as it was
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        errorText = QStringLiteral("Could not write the file:\n") + path + QStringLiteral("\n\n") +
                    file.errorString();
        return false;
    }
    const QByteArray bytes = toCsv(rows);
    // A short write skips the commit. The error text is read before cancelWriting, while it still
    // describes the failure.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        errorText = QStringLiteral("Could not write the file:\n") + path + QStringLiteral("\n\n") +
                    file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool writeModel(const QString& path, const QAbstractItemModel& model, QString& errorText,
                const ModelExport& options)
{
    // The model is read completely into text before the target file is opened.
    return writeRows(path, rowsOf(model, options), errorText);
}

} // namespace CsvWriter
