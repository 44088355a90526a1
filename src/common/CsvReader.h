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
bool parseUtf8(const QByteArray& bytes, QList<QStringList>& rows, QString& errorText);
bool readFile(const QString& path, QList<QStringList>& rows, QString& errorText);

} // namespace CsvReader
