#pragma once

#include "statements/StatementTableReader.h"

#include <QStringList>

// Statements that give each purchase as a block of "label: value" lines (one field per line).
namespace StatementRecordReader {

// The field a line labels and its value ("Unit #:: 4406" -> Truck, "4406"); None when the line has no
// known label. OCR's doubled, misread or lost colon is tolerated.
StatementField fieldOfLine(const QString& line, QString* value);
// Every block of the lines (page: the 1-based page of each line, or empty) that names a fuel or DEF
// purchase; a block ends where a field it already holds comes again.
StatementReading read(const QStringList& lines, const QList<int>& pages = {});

} // namespace StatementRecordReader
