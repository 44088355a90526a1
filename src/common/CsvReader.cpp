#include "common/CsvReader.h"

#include "common/Money.h"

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
    return parse(text, delimiter, ReadLimits(), rows, errorText);
}

bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

namespace {

bool isBlank(const QString& field)
{
    return std::all_of(field.cbegin(), field.cend(), [](QChar c) { return c.isSpace(); });
}

// one read of a text: the rows so far, the record and cell being read, and where the read stands
struct CsvScan
{
    const QString& text;
    const QChar delimiter;
    const ReadLimits& limits;
    QString& errorText;
    QList<QStringList> out;
    QStringList record;
    QString field;
    qsizetype fieldLength = 0; // of the field, past the bound too
    qsizetype filled = 0;      // cells of the record up to its last non-blank one
    bool quoted = false;       // inside a quoted field
    bool afterQuote = false;   // a quoted field just closed; only a comma or a line end may follow
    bool fieldStarted = false; // the record has at least one field begun
    int line = 1;
    int recordLine = 1;
    int quoteLine = 1;

    CsvScan(const QString& input, QChar separator, const ReadLimits& bounds, QString& error)
        : text(input), delimiter(separator), limits(bounds), errorText(error)
    {
    }

    bool fail(const QString& message)
    {
        errorText = message;
        return false;
    }

    // false at once on a control character: a binary file chosen by mistake is refused at its start
    bool append(QChar c)
    {
        if (limits.refuseControls && isControlCharacter(c))
            return fail(
                QStringLiteral("Line %1, column %2 holds a control character (U+%3); remove it and "
                               "read the file again.")
                    .arg(recordLine)
                    .arg(record.size() + 1)
                    .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        ++fieldLength;
        if (limits.maxCellLength == 0 || fieldLength <= limits.maxCellLength)
            field += c;
        return true;
    }

    // a cell ends: false when it passes a bound
    bool endField()
    {
        const qsizetype column = record.size() + 1;
        if (limits.maxCellLength > 0 && fieldLength > limits.maxCellLength)
            return fail(QStringLiteral("Line %1, column %2: the cell has %3 characters; a cell may have at "
                                       "most %4.")
                            .arg(recordLine)
                            .arg(column)
                            .arg(formatCount(fieldLength), formatCount(limits.maxCellLength)));
        if (limits.maxColumns > 0 && column > limits.maxColumns)
            return fail(QStringLiteral("Line %1 has more than %2 columns; a file may have at most %2.")
                            .arg(recordLine)
                            .arg(formatCount(limits.maxColumns)));
        if (!isBlank(field))
            filled = column;
        // a copy of its own size: the cell grew a character at a time, with room to spare, and a file's
        // millions of cells are kept; field keeps its room for the next cell
        record << QString(field.constData(), field.size());
        field.truncate(0);
        fieldLength = 0;
        return true;
    }

    bool endRecord()
    {
        if (!endField())
            return false;
        if (limits.maxFilledCells > 0 && filled > limits.maxFilledCells)
            return fail(QStringLiteral("Line %1 has %2 filled cells; a row may have at most %3.")
                            .arg(recordLine)
                            .arg(formatCount(filled), formatCount(limits.maxFilledCells)));
        out << QStringList(record.cbegin(), record.cend()); // as long as the record, no longer
        record.clear();
        filled = 0;
        fieldStarted = false;
        afterQuote = false;
        return true;
    }

    // a character inside quotes; a doubled quote is one quote and moves i past its second half
    bool readQuoted(QChar c, qsizetype& i)
    {
        if (c == QLatin1Char('"')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                if (!append(QLatin1Char('"')))
                    return false;
                ++i;
            } else {
                quoted = false;
                afterQuote = true;
            }
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\n'))
                ++line;
            ++fieldLength; // a line break of a quoted cell is no control character
            if (limits.maxCellLength == 0 || fieldLength <= limits.maxCellLength)
                field += c;
        } else if (!append(c)) {
            return false;
        }
        return true;
    }

    // a character outside quotes; a CR LF line end moves i past its LF
    bool readPlain(QChar c, qsizetype& i)
    {
        if (c == delimiter) {
            if (!endField())
                return false;
            afterQuote = false;
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (!endRecord())
                return false;
            ++line;
            recordLine = line;
        } else if (afterQuote) {
            return fail(QStringLiteral("Line %1: text follows the closing quote of a field.").arg(line));
        } else if (c == QLatin1Char('"') && fieldLength == 0) {
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
        } else {
            if (!append(c))
                return false;
            fieldStarted = true;
        }
        return true;
    }

    // the text has ended: a quote still open is an error, a record begun is kept
    bool finish()
    {
        if (quoted)
            return fail(QStringLiteral("Line %1: a quoted field is never closed.").arg(quoteLine));
        return !(fieldStarted || fieldLength > 0 || afterQuote) || endRecord();
    }
};

// every 64 Ki characters: false when the caller asked to cancel; the progress is told otherwise
bool keepReading(const ReadLimits& limits, qsizetype i, qsizetype n, QString& errorText, bool* cancelled)
{
    if (limits.cancel && limits.cancel->load()) {
        if (cancelled)
            *cancelled = true;
        errorText = QStringLiteral("The read was cancelled.");
        return false;
    }
    if (limits.progress)
        limits.progress(i, n);
    return true;
}

} // namespace

bool parse(const QString& text, QChar delimiter, const ReadLimits& limits, QList<QStringList>& rows,
           QString& errorText, bool* cancelled)
{
    errorText.clear();
    rows.clear();
    if (cancelled)
        *cancelled = false;
    CsvScan scan{text, delimiter, limits, errorText};
    const qsizetype n = text.size();
    const bool watched = limits.cancel || limits.progress;
    for (qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0; i < n; ++i) {
        if (watched && (i & 0xFFFF) == 0 && !keepReading(limits, i, n, errorText, cancelled))
            return false;
        const QChar c = text.at(i);
        if (!(scan.quoted ? scan.readQuoted(c, i) : scan.readPlain(c, i)))
            return false;
    }
    if (!scan.finish())
        return false;
    rows = std::move(scan.out);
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

qsizetype firstInvalidUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = data[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t code = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, code = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, code = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, code = b & 0x07, least = 0x10000;
        } else {
            return i;
        }
        if (i + extra >= n)
            return i;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = data[i + k];
            if ((next & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return -1;
}

int lineOfOffset(const QByteArray& bytes, qsizetype offset)
{
    return 1 + int(std::count(bytes.cbegin(), bytes.cbegin() + std::min(offset, bytes.size()), '\n'));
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
    const qsizetype end = std::min<qsizetype>(text.size(), 1 << 20); // a line that never ends stops here
    for (qsizetype i = 0; i < end && lines < 20; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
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
        if (perLine.isEmpty() || perLine.first() == 0)
            continue;
        // a separator splits every line alike; one that appears only inside some values does not
        const int consistent = int(std::count(perLine.cbegin(), perLine.cend(), perLine.first()));
        const int score = consistent * 1000 + perLine.first();
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

} // namespace CsvReader
