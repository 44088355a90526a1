#include "common/CsvReader.h"

#include <QFile>

namespace CsvReader {

bool parse(const QString& text, QList<QStringList>& rows, QString& errorText)
{
    errorText.clear();
    rows.clear();
    QList<QStringList> out;
    QStringList record;
    QString field;
    bool quoted = false;       // inside a quoted field
    bool afterQuote = false;   // a quoted field just closed; only a comma or a line end may follow
    bool fieldStarted = false; // the record has at least one field begun
    int line = 1;
    int quoteLine = 1;
    const int n = int(text.size());
    int i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    auto endRecord = [&] {
        record << field;
        out << record;
        record.clear();
        field.clear();
        fieldStarted = false;
        afterQuote = false;
    };
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
            afterQuote = false;
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
        } else if (afterQuote) {
            errorText = QStringLiteral("Line %1: text follows the closing quote of a field.").arg(line);
            return false;
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        errorText = QStringLiteral("Line %1: a quoted field is never closed.").arg(quoteLine);
        return false;
    }
    if (fieldStarted || !field.isEmpty() || afterQuote)
        endRecord();
    rows = out;
    return true;
}

bool parseUtf8(const QByteArray& bytes, QList<QStringList>& rows, QString& errorText)
{
    return parse(QString::fromUtf8(bytes), rows, errorText);
}

bool readFile(const QString& path, QList<QStringList>& rows, QString& errorText)
{
    errorText.clear();
    rows.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText =
            QStringLiteral("Could not read the file:\n") + path + QStringLiteral("\n\n") + file.errorString();
        return false;
    }
    return parseUtf8(file.readAll(), rows, errorText);
}

} // namespace CsvReader
