#pragma once

#include "data/StoreLocation.h"
#include "statements/SettlementParser.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The outcome of a dry run or an apply of reviewed Fuel/DEF rows.
struct ImportResult
{
    bool ok = false;
    int fuelDetailRows = 0;
    int skippedRows = 0;
    int historyId = 0;
    QString message;
    QStringList lines;
    // the fingerprints, for the activity record; never shown in a box
    QString sourceHash;
    QString reviewSignature;
    // the trip numbers that get (or would get) rows, in the order of the review
    QStringList tripNumbers;
};

// The review rows that an earlier import of the same truck and payweek already stored in the trips, and
// the latest of those imports.
struct StoredRows
{
    QList<int> rowIds;
    int writableRows = 0; // enabled rows whose trip is stored: the rows an apply would write
    int historyId = 0;
    QString createdAt;
    QString pdfName;
};

// Writes reviewed Fuel/DEF rows into trip_detail_items with duplicate protection and an audit row.
namespace ImportRepository {

inline const QString kPreviewConnection = QStringLiteral("import_repository_preview_connection");
inline const QString kApplyConnection = QStringLiteral("import_repository_connection");

// The nine fields of a row that the fingerprints are built from, joined with "|".
QString rowLine(const ReviewRow& row);
QString reviewSignature(const SettlementParseResult& result);
QString sourceHash(const SettlementParseResult& result);

// trips: the file (or the office database) to import into; an empty path means the trips.db found near
// the application.
ImportResult dryRun(const SettlementParseResult& result, const StoreLocation& trips = {});
ImportResult apply(const SettlementParseResult& result, const StoreLocation& trips = {});

bool ensureImportTables(QSqlDatabase& db, QString& errorText);
int tripIdForTripNumber(QSqlDatabase& db, const QString& tripNo);
// The enabled rows (trip, kind, gallons, amount to the cent) that an earlier import of the same truck
// and payweek lists and that still stand in their trips. When they are all the rows an apply would
// write, the statement is refused as a duplicate.
StoredRows findStoredRows(QSqlDatabase& db, const SettlementParseResult& result);
// The same through the import's own connection on the trips file; no rows when it cannot be read.
StoredRows alreadyStored(const SettlementParseResult& result, const StoreLocation& trips = {});
// true when an earlier import blocks this one; message says which rule and which history row
bool findDuplicate(QSqlDatabase& db, const SettlementParseResult& result, const QString& sourceHash,
                   const QString& reviewSignature, QString& message);

// The compact JSON texts that apply stores in counts_json and payload_json.
QByteArray countsJson(int fuelDetailRows, int skippedRows);
QByteArray payloadJson(const SettlementParseResult& result, const QString& sourceHash,
                       const QString& reviewSignature);

} // namespace ImportRepository
