/*
 * Turns delimited text into rows of fields, and helps callers decode the bytes and find the
 * separator first. The parse overloads, parseUtf8 and readFile all end in the one parser that
 * takes a delimiter, a single pass over the characters with a few state flags. On failure the rows
 * are empty and the error text says why. The decoding functions and detectDelimiter report no
 * errors; they fall back to Windows-1252 and to the comma.
 */
#include "common/CsvReader.h"

#include <QFile>
#include <QMap>
#include <QStringDecoder>

#include <algorithm>

namespace CsvReader {

bool parse(const QString& text, QList<QStringList>& rows, QString& errorText)
{
    return parse(text, QLatin1Char(','), rows, errorText);
}

bool parse(const QString& text, QChar delimiter, QList<QStringList>& rows, QString& errorText)
{
    errorText.clear();
    rows.clear();
    // Rows gather here and are handed over only at the end, so a text that fails halfway leaves
    // the caller none.
    QList<QStringList> out;
    QStringList record;
    QString field;
    bool quoted = false;       // inside a quoted field
    bool afterQuote = false;   // a quoted field just closed; only a comma or a line end may follow
    bool fieldStarted = false; // the record has at least one field begun
    int line = 1;
    int quoteLine = 1;
    const int n = int(text.size());
    // Skips a byte order mark, which would otherwise become part of the first field and keep a
    // quote there from opening it.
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
                // A doubled quote inside a quoted field stands for one: "a""b" reads as a"b. The
                // second is skipped so that it does not close the field.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // Line ends inside quotes belong to the field but still count, so that later
                // messages name the right line.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == delimiter) {
            record << field;
            field.clear();
            afterQuote = false;
            // A separator promises another field, so a text ending in "a," yields two fields, the
            // second empty.
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A carriage return with its line feed is one line end; otherwise each row would be
            // followed by an empty one.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            // A blank line becomes a row with one empty field; it is not skipped.
            endRecord();
            ++line;
        } else if (afterQuote) {
            errorText = QStringLiteral("Line %1: text follows the closing quote of a field.").arg(line);
            // A quote opens a quoted field only at its start. Later in a field, as in 5" pipe, it
            // is ordinary text.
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
    // Adds a last row that has no line end. After a final line end nothing is pending, so no extra
    // row appears.
    if (fieldStarted || !field.isEmpty() || afterQuote)
        endRecord();
    rows = out;
    return true;
}

bool parseUtf8(const QByteArray& bytes, QList<QStringList>& rows, QString& errorText)
{
    // Invalid bytes become replacement characters here rather than an error.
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

QString decodeWindows1252(const QByteArray& bytes)
{
    // 0x80..0x9F are printable in Windows-1252 (euro, curly quotes, dashes); the rest is Latin-1
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and spoil both
        // the comparison and the index.
        const auto code = static_cast<unsigned char>(byte);
        text += (code >= 0x80 && code <= 0x9F) ? QChar(high[code - 0x80]) : QChar(code);
    }
    return text;
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Windows1252)
        return decodeWindows1252(bytes);
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString decodeText(const QByteArray& bytes, TextEncoding* detected)
{
    // Stateless makes a sequence cut off at the end count as an error, instead of being held for a
    // further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Asked only after the conversion to QString above, which is what runs the decoder. Plain
    // ASCII has no errors and so counts as UTF-8.
    const TextEncoding encoding = decoder.hasError() ? TextEncoding::Windows1252 : TextEncoding::Utf8;
    if (detected)
        *detected = encoding;
    if (encoding == TextEncoding::Windows1252)
        return decodeWindows1252(bytes);
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

QChar detectDelimiter(const QString& text)
{
    const QChar candidates[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    // fields per line of the first lines, counted outside quotes
    QMap<QChar, QList<int>> counts;
    QMap<QChar, int> current;
    bool quoted = false;
    int lines = 0;
    for (int i = 0; i < text.size() && lines < 20; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            // A doubled quote flips this twice and leaves it as it was.
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            // A candidate absent from the line is entered as 0, so the lists stay equally long.
            for (const QChar d : candidates)
                counts[d] << current.value(d);
            current.clear();
            ++lines;
        } else if (!quoted) {
            for (const QChar d : candidates)
                if (c == d)
                    ++current[d];
        }
    }
    if (!current.isEmpty())
        for (const QChar d : candidates)
            counts[d] << current.value(d);
    QChar best = QLatin1Char(',');
    int bestScore = 0;
    for (const QChar d : candidates) {
        const QList<int> perLine = counts.value(d);
        // A candidate missing from the first line is out, however often it appears later. If all
        // are out, the comma remains.
        if (perLine.isEmpty() || perLine.first() == 0)
            continue;
        // a separator splits every line alike; one that appears only inside some values does not
        const int consistent = int(std::count(perLine.cbegin(), perLine.cend(), perLine.first()));
        // Agreement between lines outweighs the number of separators: 20 lines with 3 semicolons
        // each score 20003, while a comma found once in the first line and in one other scores
        // 2001. On a tie the earlier candidate stays.
        const int score = consistent * 1000 + perLine.first();
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

} // namespace CsvReader
