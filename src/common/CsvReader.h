#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An RFC 4180 reader: comma-separated fields, CRLF (or LF) record ends, quoted fields with "" for a
// quote and line breaks inside, an optional last line break and a UTF-8 byte order mark.
namespace CsvReader {

// False with the line of the fault when a quoted field is never closed or text follows its closing
// quote; rows is then left empty.
bool parse(const QString& text, QList<QStringList>& rows, QString& errorText);
// The same with another field separator (";" or a tab for files from spreadsheets set to other locales).
bool parse(const QString& text, QChar delimiter, QList<QStringList>& rows, QString& errorText);
bool parseUtf8(const QByteArray& bytes, QList<QStringList>& rows, QString& errorText);
bool readFile(const QString& path, QList<QStringList>& rows, QString& errorText);

enum class TextEncoding { Utf8, Windows1252 };

// The text of a file's bytes: UTF-8 (a byte order mark dropped) when the bytes are valid UTF-8,
// otherwise Windows-1252, the code page of spreadsheets saved as "CSV" on Windows. detected (when
// given) receives which one was used.
QString decodeText(const QByteArray& bytes, TextEncoding* detected = nullptr);
QString decodeText(const QByteArray& bytes, TextEncoding encoding);
QString decodeWindows1252(const QByteArray& bytes);

// The separator of a delimited text: the one of ",", ";" and tab that splits the first lines
// (outside quotes) into the most fields the same way on every line; "," when none does.
QChar detectDelimiter(const QString& text);

} // namespace CsvReader
