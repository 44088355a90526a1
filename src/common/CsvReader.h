#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// An RFC 4180 reader: comma-separated fields, CRLF (or LF) record ends, quoted fields with "" for a
// quote and line breaks inside, an optional last line break and a UTF-8 byte order mark.
namespace CsvReader {

// False with the line of the fault when a quoted field is never closed or text follows its closing
// quote; rows is then left empty.
bool parse(const QString& text, QList<QStringList>& rows, QString& errorText);
// The same with another field separator (";" or a tab for files from spreadsheets set to other locales).
bool parse(const QString& text, QChar delimiter, QList<QStringList>& rows, QString& errorText);
// Bounds for a file nobody vouched for; a zero leaves a bound off. A record's filled cells are those up to
// its last non-blank one (spreadsheets pad rows with empty cells); its columns count the blank ones too.
struct ReadLimits
{
    int maxCellLength = 0;
    int maxFilledCells = 0;
    int maxColumns = 0;
    bool refuseControls = false; // a control character in a cell; the line breaks of a quoted cell pass
    const std::atomic_bool* cancel = nullptr;
    std::function<void(qint64 done, qint64 total)> progress; // characters read, now and then
};
// False with the line (and column) of the fault when a bound is passed; a cancelled read is false with
// cancelled set. No message quotes the file's text.
bool parse(const QString& text, QChar delimiter, const ReadLimits& limits, QList<QStringList>& rows,
           QString& errorText, bool* cancelled = nullptr);
// A C0 or C1 control character (U+0000 to U+001F, U+007F to U+009F), the ones a bounded read refuses.
bool isControlCharacter(QChar c);
bool parseUtf8(const QByteArray& bytes, QList<QStringList>& rows, QString& errorText);
bool readFile(const QString& path, QList<QStringList>& rows, QString& errorText);

enum class TextEncoding { Utf8, Windows1252 };

// The text of a file's bytes: UTF-8 (a byte order mark dropped) when the bytes are valid UTF-8,
// otherwise Windows-1252, the code page of spreadsheets saved as "CSV" on Windows. detected (when
// given) receives which one was used.
QString decodeText(const QByteArray& bytes, TextEncoding* detected = nullptr);
QString decodeText(const QByteArray& bytes, TextEncoding encoding);
QString decodeWindows1252(const QByteArray& bytes);
// The offset of the first byte that is not part of valid UTF-8 (overlong forms and surrogates are not), or
// -1 when every byte is.
qsizetype firstInvalidUtf8(const QByteArray& bytes);
// The line, from 1, that holds the byte at offset.
int lineOfOffset(const QByteArray& bytes, qsizetype offset);

// The separator of a delimited text: the one of ",", ";" and tab that splits the first lines
// (outside quotes) into the most fields the same way on every line; "," when none does.
QChar detectDelimiter(const QString& text);

} // namespace CsvReader
