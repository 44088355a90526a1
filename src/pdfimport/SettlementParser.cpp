/*
 * Gives review rows their ids as they are appended to a result; the parse functions only copy the
 * path, text and pages across or return empty values.
 */
#include "pdfimport/SettlementParser.h"

// Placeholder until the parser is built.

void SettlementParseResult::addRow(ReviewRow row)
{
    // With nextRowId at 4, a row with id 9 keeps it and the next row without one gets 10.
    if (row.id <= 0)
        row.id = nextRowId++;
    else if (row.id >= nextRowId)
        nextRowId = row.id + 1;
    rows.append(row);
}

void SettlementParseResult::clear()
{
    *this = SettlementParseResult();
}

namespace SettlementParser {

SettlementParseResult parseFuelDefOnly(const QString& pdfPath, const QString& text, const QStringList& pages)
{
    SettlementParseResult result;
    result.pdfPath = pdfPath;
    result.rawText = text;
    result.pages = pages;
    return result;
}

QList<ReviewRow> scanTripFuel(const QString&, const QString&) { return {}; }
QString findTruckNumber(const QString&) { return QString(); }
QString findSettlementDate(const QString&) { return QString(); }
QList<ReviewRow> parseFuelDefRows(const QString&) { return {}; }

} // namespace SettlementParser
