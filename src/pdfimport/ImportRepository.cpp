/*
 * Turns a reviewed settlement into fuel detail rows of stored trips and keeps a log that later
 * imports are checked against. dryRun and apply share checkBeforeWrite, which validates the
 * payweek and rows, opens the connection, prepares the tables and looks for duplicates. dryRun
 * then just counts, while apply opens a transaction, locks the payweek, checks for duplicates
 * again, inserts the rows, refreshes the trips and writes the log row last. That log row holds the
 * hashes and the enabled rows as JSON, and findDuplicate and findStoredRows read them back, so the
 * format written and the format searched must change together.
 */
#include "pdfimport/ImportRepository.h"

#include "common/PayweekDate.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/TransactionScope.h"
#include "trips/StoredTripFigures.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace ImportRepository {
namespace {

// The result is 64 lowercase hex digits. Hashes are stored in the log and compared as text, so a
// change of encoding or algorithm would stop new imports from matching old log rows.
QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Drops the folder, so /a/week1.pdf and /b/week1.pdf both give week1.pdf and count as the same
// name in the duplicate check.
QString pdfNameOf(const SettlementParseResult& result)
{
    return QFileInfo(result.pdfPath).fileName();
}

// Counts the ticked rows whatever their route or trip, so the number can be higher than the count
// of rows that are written.
int enabledCount(const SettlementParseResult& result)
{
    return int(std::count_if(result.rows.cbegin(), result.rows.cend(),
                             [](const ReviewRow& row) { return row.enabled; }));
}

// Takes the result by value and keeps what it has gathered so far: hashes, counters and earlier
// lines stay, and the message is added as the last line.
ImportResult blocked(ImportResult result, const QString& message)
{
    result.ok = false;
    result.message = message;
    result.lines << message;
    return result;
}

// Opens the operation's own connection; closes and removes it again when the operation ends.
class OperationConnection
{
public:
    // Nothing is opened here. The name identifies the connection within Qt, and opening a second
    // one under the same name while the first is in use would replace it, so operations sharing a
    // name must not overlap.
    explicit OperationConnection(const QString& name) : m_name(name) {}
    // Runs on every way out of an operation, also after an open that failed. Queries on this
    // connection have to be gone by then, which holds here because they are local to the helper
    // functions.
    ~OperationConnection() { DatabaseLocator::closeNamedConnection(m_db, m_name); }
    // A copy would close and remove the same named connection a second time, possibly while the
    // other object still uses it.
    OperationConnection(const OperationConnection&) = delete;
    OperationConnection& operator=(const OperationConnection&) = delete;

    bool open(const StoreLocation& trips, QString& errorText)
    {
        // A server location opens itself, while a file is opened by its path through
        // DatabaseLocator. Both fill the same handle, so the callers need not know which kind they
        // work on.
        if (trips.isServer())
            return trips.open(m_db, m_name, DatabaseLocator::kTripsFileName, errorText);
        return DatabaseLocator::openNamedConnection(m_db, m_name, trips.path(), errorText);
    }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

QString rowLine(const ReviewRow& row)
{
    // Text is trimmed and put in one letter case, and numbers get fixed decimals, so differences
    // that mean nothing do not change the signature. An amount of 350 and one of 350.001 both give
    // 350.00, and gallons of 100.5 give 100.500. The field order and the formats are part of the
    // stored signatures, so changing them makes older imports unrecognisable.
    return QStringList{row.enabled ? QStringLiteral("1") : QStringLiteral("0"),
                       row.dataset.trimmed().toLower(),
                       row.trip_no.trimmed().toUpper(),
                       row.description.trimmed().toLower(),
                       row.route.trimmed().toLower(),
                       QString::number(row.amount, 'f', 2),
                       QString::number(row.cost, 'f', 2),
                       QString::number(row.discount, 'f', 2),
                       QString::number(row.gallons, 'f', 3)}
        .join(QLatin1Char('|'));
}

// Identifies what would be imported rather than how it was read: the enabled rows with payweek and
// truck, without the raw text or the file name.
QString reviewSignature(const SettlementParseResult& result)
{
    QStringList lines;
    for (const ReviewRow& row : result.rows) {
        // Disabled rows are left out, so unticking a row gives the same signature as deleting it.
        if (row.enabled)
            lines << rowLine(row);
    }
    // Sorting makes the signature independent of the order in the grid: rows A, B and rows B, A
    // give the same hash.
    std::sort(lines.begin(), lines.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    return sha256Hex(result.payweek.trimmed() + QLatin1Char('\n') + result.truckNumber.trimmed() +
                     QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

QString sourceHash(const SettlementParseResult& result)
{
    // Includes the raw text as well as the review, so the same PDF with one edited row gets
    // another hash. The marker lines keep neighbouring parts apart; without them payweek and truck
    // could run together and different pairs give the same text.
    return sha256Hex(result.payweek.trimmed() + QStringLiteral("\n---TRUCK---\n") +
                     result.truckNumber.trimmed() + QStringLiteral("\n---RAW---\n") +
                     result.rawText.trimmed() + QStringLiteral("\n---REVIEW---\n") + reviewSignature(result));
}

// Works through the statements in order and stops at the first that fails, with the reason in
// errorText. The log table comes before its indexes, which cannot be created without it.
bool ensureImportTables(QSqlDatabase& db, QString& errorText)
{
    errorText.clear();
    const QStringList details = DatabaseSchema::importTripDetailItemsStatements();
    QStringList statements{details.value(0), DatabaseSchema::importLogTableStatement()};
    statements << DatabaseSchema::importLogIndexStatements(true) << details.value(1);
    // Only the statements that statementsToRun puts in this list are executed; when the list stays
    // empty nothing is changed and the result is still true.
    QStringList toRun;
    if (!DatabaseSchema::statementsToRun(db, statements, toRun, errorText))
        return false;
    for (const QString& statement : std::as_const(toRun)) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            errorText = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Returns 0 both for an unknown trip and for a failed query, so callers treat anything not above 0
// as no trip. When several trips share the number, the lowest id wins, which makes the preview and
// the import pick the same one.
int tripIdForTripNumber(QSqlDatabase& db, const QString& tripNo)
{
    QSqlQuery query(db);
    // exactly the indexed trip-number expression, so each row is one index look-up, not a scan
    if (!query.prepare(QStringLiteral("SELECT id FROM trips WHERE ") +
                       DatabaseSchema::tripNumberKeySql(QStringLiteral("trip_no")) +
                       QStringLiteral(" = ? ORDER BY id ASC LIMIT 1")))
        return 0;
    query.addBindValue(tripNo.trimmed());
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

namespace {

// how to get past a duplicate block when the earlier import is gone from the trips
QString withWayOut(const QString& message, const QString& historyId)
{
    // The arg() call belongs to the added sentence alone, so a PDF name in the message that
    // happens to contain a percent sign and a digit is not altered.
    return message +
           QStringLiteral(" If the fuel rows of that import are no longer in the trips, delete history ID "
                          "%1 on the Database Activity History page, then scan and apply again.")
               .arg(historyId);
}

} // namespace

namespace {

// what makes two fuel rows the same purchase, whatever file, producer or OCR they were read from
QString purchaseKey(const QString& trip, const QString& kind, double gallons, double amount)
{
    // Rows of the log and rows of the review must both pass through here to be comparable. Fixed
    // decimals remove the noise of doubles: trip 1234, kind Fuel, 100.5 gallons and 350 give
    // 1234|fuel|100.500|350.00. The trip number keeps its letter case.
    return trip.trimmed() + QLatin1Char('|') + kind.trimmed().toLower() + QLatin1Char('|') +
           QString::number(gallons, 'f', 3) + QLatin1Char('|') + QString::number(amount, 'f', 2);
}

// fuel items of the trip with this kind, gallons and cost: rows of the trip itself, not of the log
int storedItems(QSqlDatabase& db, int tripId, const ReviewRow& row)
{
    QSqlQuery query(db);
    // The tolerances are half of the last decimal used in purchaseKey: 0.0005 for three decimals
    // of gallons, 0.005 for cents. Equality on doubles could miss a row that differs only in its
    // binary rounding. A failed query counts as nothing stored.
    if (!query.prepare(
            QStringLiteral("SELECT COUNT(*) FROM trip_detail_items WHERE trip_id = ? AND group_name = "
                           "'fuel' AND LOWER(TRIM(item_type)) = ? AND ABS(gallons - ?) < 0.0005 AND "
                           "ABS(cost - ABS(COALESCE(discount, 0)) - ?) < 0.005")))
        return 0;
    query.addBindValue(tripId);
    query.addBindValue(row.description.trimmed().toLower());
    query.addBindValue(row.gallons);
    // A stored cost of 500.00 with a discount of 20.00 gives 480.00, and so does a cost of 480.00
    // without a discount; both match an amount of 480.00. ABS makes the sign of the stored
    // discount irrelevant.
    query.addBindValue(row.amount); // what was charged: a scan may read cost and discount apart or not
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

} // namespace

// Matches one to one, so two equal purchases in a statement need two stored ones. First it
// collects what the log lists, then it walks the enabled review rows and uses up the matches. A
// query that fails gives the result as collected so far, which is no stored rows.
StoredRows findStoredRows(QSqlDatabase& db, const SettlementParseResult& result)
{
    StoredRows stored;
    struct Earlier
    {
        int id = 0;
        QString createdAt;
        QString pdfName;
    };
    // each purchase an earlier import of this truck and payweek listed, as often as it listed it
    QHash<QString, QList<Earlier>> listed;
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("SELECT id, created_at, pdf_name, payload_json FROM settlement_import_log "
                           "WHERE payweek = ? AND truck_number = ? ORDER BY id")))
        return stored;
    // Payweek and truck are brought into the form in which writeImportLog stores them; any other
    // form would find no earlier import.
    query.addBindValue(canonicalPayweek(result.payweek));
    query.addBindValue(result.truckNumber.trimmed());
    if (!query.exec())
        return stored;
    while (query.next()) {
        const Earlier earlier{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()};
        // Text that is not valid JSON becomes an empty object, so such a log row adds no purchases
        // and the loop goes on.
        const QJsonObject payload = QJsonDocument::fromJson(query.value(3).toString().toUtf8()).object();
        // The payload lists the enabled rows of that import, including those skipped for lack of a
        // trip. Being listed is therefore no proof of being stored, and storedItems has to confirm
        // it below.
        for (const QJsonValue& value : payload.value(QStringLiteral("enabled_rows")).toArray()) {
            const QJsonObject item = value.toObject();
            listed[purchaseKey(item.value(QStringLiteral("trip_no")).toString(),
                               item.value(QStringLiteral("description")).toString(),
                               item.value(QStringLiteral("gallons")).toDouble(),
                               item.value(QStringLiteral("amount")).toDouble())]
                << earlier;
        }
    }
    // a purchase counts as stored as often as both the log lists it and its trip still holds it
    QHash<QString, int> available;
    for (const ReviewRow& row : result.rows) {
        if (!row.enabled)
            continue;
        // A row without a stored trip cannot be written, so it is neither stored nor counted in
        // writableRows. Otherwise one missing trip would keep a repeated statement from being
        // recognised as complete.
        const int tripId = tripIdForTripNumber(db, row.trip_no);
        if (tripId <= 0)
            continue;
        ++stored.writableRows;
        const QString key = purchaseKey(row.trip_no, row.description, row.gallons, row.amount);
        if (!listed.contains(key))
            continue;
        // Worked out once for each key, at its first row. With two listed and one still in the
        // trip, the smaller number 1 applies, so of two equal review rows the first is marked as
        // stored and the second is not.
        if (!available.contains(key))
            available.insert(key, std::min(int(listed.value(key).size()), storedItems(db, tripId, row)));
        // A reference into the hash, so the decrement below carries over to the next row with the
        // same key.
        int& left = available[key];
        if (left <= 0)
            continue;
        // The list runs from the oldest import to the newest, and this index uses its last
        // entries. With history IDs 5 and 9 listed and one left, the index is 2 - 1 = 1, which is
        // ID 9; with two left it starts at 0, which is ID 5.
        const Earlier& earlier = listed.value(key).at(listed.value(key).size() - left);
        --left;
        stored.rowIds << row.id;
        // The rows may come from several imports; the newest of them is kept as the one to name in
        // the message.
        if (earlier.id > stored.historyId) {
            stored.historyId = earlier.id;
            stored.createdAt = earlier.createdAt;
            stored.pdfName = earlier.pdfName;
        }
    }
    return stored;
}

// Tries four tests and stops at the first hit: same source hash, same PDF name in the payweek,
// same review signature, and finally every writable row already stored. The message is filled
// exactly when the result is true, and checkBeforeWrite relies on that. A query that cannot be
// prepared or run counts as no hit and the next test follows.
bool findDuplicate(QSqlDatabase& db, const SettlementParseResult& result, const QString& sourceHashText,
                   const QString& reviewSignatureText, QString& message)
{
    message.clear();
    const QString payweek = canonicalPayweek(result.payweek);
    const QString truck = result.truckNumber.trimmed();
    const QString pdfName = pdfNameOf(result);
    {
        QSqlQuery query(db);
        // No filter on payweek or truck is needed, as both are part of the hash. The second
        // condition keeps log rows with a blank hash from ever matching.
        if (query.prepare(
                QStringLiteral("SELECT id, created_at, payweek, pdf_name FROM settlement_import_log WHERE "
                               "source_hash = ? AND TRIM(COALESCE(source_hash,'')) <> '' LIMIT 1"))) {
            query.addBindValue(sourceHashText);
            if (query.exec() && query.next()) {
                message = withWayOut(QStringLiteral("Duplicate blocked: matching source content was already "
                                                    "imported as history ID %1 on %2 (payweek %3, PDF %4).")
                                         .arg(query.value(0).toString(), query.value(1).toString(),
                                              query.value(2).toString(), query.value(3).toString()),
                                     query.value(0).toString());
                return true;
            }
        }
    }
    {
        QSqlQuery query(db);
        // The name alone decides within a payweek, whatever the truck or content: a second
        // settlement.pdf for the same payweek is blocked even if its rows differ.
        if (query.prepare(QStringLiteral("SELECT id, created_at FROM settlement_import_log WHERE payweek = ? "
                                         "AND pdf_name = ? LIMIT 1"))) {
            query.addBindValue(payweek);
            query.addBindValue(pdfName);
            if (query.exec() && query.next()) {
                message = withWayOut(
                    QStringLiteral("Duplicate blocked: PDF name '%1' was already imported for "
                                   "payweek %2 as history ID %3 on %4.")
                        .arg(pdfName, payweek, query.value(0).toString(), query.value(1).toString()),
                    query.value(0).toString());
                return true;
            }
        }
    }
    {
        QSqlQuery query(db);
        // Catches the same rows read from a file with another name or other raw text, where both
        // tests above miss.
        if (query.prepare(
                QStringLiteral("SELECT id, created_at, pdf_name FROM settlement_import_log WHERE payweek = "
                               "? AND truck_number = ? AND ") +
                SqlDialect::of(db).likeNoCase(QStringLiteral("payload_json"), QStringLiteral("?")) +
                QStringLiteral(" LIMIT 1"))) {
            query.addBindValue(payweek);
            query.addBindValue(truck);
            // Searches the JSON as text, so this pattern has to fit the output of payloadJson to
            // the character: key and value in quotes with no space around the colon. The signature
            // is hex digits, so it brings no wildcards of its own.
            query.addBindValue(QString(QStringLiteral("%\"review_signature\":\"") + reviewSignatureText +
                                       QStringLiteral("\"%")));
            if (query.exec() && query.next()) {
                message = withWayOut(
                    QStringLiteral("Duplicate blocked: matching review rows were already imported "
                                   "for truck %1 / payweek %2 as history ID %3 on %4 (PDF %5).")
                        .arg(truck.isEmpty() ? QStringLiteral("(blank)") : truck, payweek,
                             query.value(0).toString(), query.value(1).toString(), query.value(2).toString()),
                    query.value(0).toString());
                return true;
            }
        }
    }
    // the same statement as a scan, a renamed copy or a re-made PDF: every row already stands in the trips
    const StoredRows stored = findStoredRows(db, result);
    // The first condition matters when no enabled row has a stored trip: both counts are then 0
    // and would compare as equal. With three of four writable rows stored, the counts differ and
    // the statement is not treated as a duplicate.
    if (!stored.rowIds.isEmpty() && stored.rowIds.size() == stored.writableRows) {
        // the rows stand in their trips, so no deleted history makes a second import right
        message =
            QStringLiteral("Duplicate blocked: every fuel row of this statement is already stored for truck "
                           "%1 / payweek %2, imported as history ID %3 on %4 (PDF %5). Applying it again "
                           "would count the fuel twice.")
                .arg(truck.isEmpty() ? QStringLiteral("(blank)") : truck, payweek)
                .arg(stored.historyId)
                .arg(stored.createdAt, stored.pdfName);
        return true;
    }
    return false;
}

// Gives an empty result when the database is missing or cannot be opened, so a caller cannot tell
// that from a statement with no stored rows. It shares its connection name with dryRun, so the two
// must run one after the other.
StoredRows alreadyStored(const SettlementParseResult& result, const StoreLocation& trips)
{
    const QString path = trips.isServer() || !trips.path().isEmpty()
                             ? trips.path()
                             : DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName);
    // Checked before opening, because opening an SQLite file that does not exist can create an
    // empty one.
    if (!trips.isServer() && (path.isEmpty() || !QFileInfo::exists(path)))
        return {};
    OperationConnection connection(kPreviewConnection);
    QString errorText;
    // a file that never had an import has no log to find rows in: nothing is created for asking
    if (!connection.open(trips.isServer() ? trips : StoreLocation(path), errorText))
        return {};
    return findStoredRows(connection.db(), result);
}

QByteArray countsJson(int fuelDetailRows, int skippedRows)
{
    // Four written and one skipped row give {"fuel_detail":4,"skipped":1}.
    QJsonObject counts;
    counts.insert(QStringLiteral("fuel_detail"), fuelDetailRows);
    counts.insert(QStringLiteral("skipped"), skippedRows);
    // QJsonObject keeps its keys sorted, so the text lists them in ascending order
    return QJsonDocument(counts).toJson(QJsonDocument::Compact);
}

QByteArray payloadJson(const SettlementParseResult& result, const QString& sourceHashText,
                       const QString& reviewSignatureText)
{
    // The values go in as they stand in the review, untrimmed; purchaseKey evens them out when
    // findStoredRows reads them back. The key names used here are the ones it looks up.
    QJsonArray enabledRows;
    for (const ReviewRow& row : result.rows) {
        if (!row.enabled)
            continue;
        QJsonObject item;
        item.insert(QStringLiteral("dataset"), row.dataset);
        item.insert(QStringLiteral("trip_no"), row.trip_no);
        item.insert(QStringLiteral("description"), row.description);
        item.insert(QStringLiteral("route"), row.route);
        item.insert(QStringLiteral("amount"), row.amount);
        item.insert(QStringLiteral("cost"), row.cost);
        item.insert(QStringLiteral("discount"), row.discount);
        item.insert(QStringLiteral("gallons"), row.gallons);
        enabledRows.append(item);
    }
    QJsonObject payload;
    payload.insert(QStringLiteral("pdf_path"), result.pdfPath);
    payload.insert(QStringLiteral("pdf_name"), pdfNameOf(result));
    payload.insert(QStringLiteral("truck_number"), result.truckNumber);
    // The payweek as it was parsed; the canonical form that the queries compare is in the log's
    // own payweek column.
    payload.insert(QStringLiteral("payweek"), result.payweek);
    payload.insert(QStringLiteral("review_row_count"), int(result.rows.size()));
    payload.insert(QStringLiteral("enabled_row_count"), enabledCount(result));
    payload.insert(QStringLiteral("source_hash"), sourceHashText);
    payload.insert(QStringLiteral("review_signature"), reviewSignatureText);
    payload.insert(QStringLiteral("import_scope"), QStringLiteral("fuel_def_only"));
    payload.insert(QStringLiteral("enabled_rows"), enabledRows);
    // Compact output is required, not just shorter: indented JSON puts a space after the colon,
    // and the signature search in findDuplicate would no longer match.
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

namespace {

// An empty blockedText means that all checks passed. Hash and signature are filled only once the
// tables are ready, so a block before that leaves them empty.
struct Prepared
{
    QString blockedText;
    QString path;
    QString hash;
    QString signature;
};

// The checks that the preview and the import both make before anything is written; prefix names the caller.
Prepared checkBeforeWrite(const SettlementParseResult& parsed, const QString& prefix,
                          OperationConnection& connection, const StoreLocation& trips)
{
    // Runs from cheap to costly: the parsed data first, then locating and opening the database,
    // then the tables, and duplicates last because that search needs the log table. The connection
    // belongs to the caller and stays open for it after a pass.
    Prepared prepared;
    if (parsed.payweek.trimmed().isEmpty()) {
        prepared.blockedText = prefix + QStringLiteral("parsed payweek is blank.");
        return prepared;
    }
    // the payweek is stored in the log and read by position: a text that is no date is refused
    if (canonicalPayweek(parsed.payweek).isEmpty()) {
        prepared.blockedText =
            prefix + QStringLiteral("parsed payweek '%1' is not a date.").arg(parsed.payweek.trimmed());
        return prepared;
    }
    if (enabledCount(parsed) == 0) {
        prepared.blockedText = prefix + QStringLiteral("no enabled review rows.");
        return prepared;
    }
    // Serves two purposes: it is the text of the preview's Database line and, for a file, also the
    // path opened below. A location without a path falls back to the search near the application.
    prepared.path = trips.isServer() || !trips.path().isEmpty()
                        ? trips.displayName()
                        : DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName);
    if (prepared.path.isEmpty()) {
        prepared.blockedText = prefix + QStringLiteral("trips.db was not found near the application.");
        return prepared;
    }
    QString errorText;
    if (!connection.open(trips.isServer() ? trips : StoreLocation(prepared.path), errorText)) {
        prepared.blockedText = prefix + QStringLiteral("could not open trips.db: ") + errorText;
        return prepared;
    }
    // This happens for the preview too, so a dry run can create missing tables and indexes
    // although it inserts no rows.
    if (!ensureImportTables(connection.db(), errorText)) {
        prepared.blockedText = prefix + QStringLiteral("could not ensure import tables: ") + errorText;
        return prepared;
    }
    // the trip-number lookup of every row needs the trimmed trip-number index; without it rows still match
    QString indexError;
    DatabaseSchema::ensureReadIndexes(connection.db(), indexError);
    prepared.hash = sourceHash(parsed);
    prepared.signature = reviewSignature(parsed);
    // The returned bool is not needed: findDuplicate clears its message and fills it only for a
    // duplicate, so blockedText ends up right in both cases.
    findDuplicate(connection.db(), parsed, prepared.hash, prepared.signature, prepared.blockedText);
    return prepared;
}

} // namespace

// Goes through the rows with the same tests as writeFuelRow, route first and then trip. The two
// must be kept in step, or the preview announces numbers that the import does not reach.
ImportResult dryRun(const SettlementParseResult& parsed, const StoreLocation& trips)
{
    ImportResult result;
    OperationConnection connection(kPreviewConnection);
    const Prepared prepared =
        checkBeforeWrite(parsed, QStringLiteral("Dry-run blocked: "), connection, trips);
    if (!prepared.blockedText.isEmpty())
        return blocked(result, prepared.blockedText);
    QSqlDatabase& db = connection.db();
    const QString& path = prepared.path;
    const QString& hash = prepared.hash;
    const QString& signature = prepared.signature;
    const QString payweek = canonicalPayweek(parsed.payweek);
    result.sourceHash = hash;
    result.reviewSignature = signature;
    const int enabled = enabledCount(parsed);

    QStringList missingTrips;
    QStringList unsupportedRoutes;
    // Of five rows with one disabled, one of another route and one without a stored trip, two are
    // counted as fuel rows and three as skipped, while the message names four enabled rows.
    for (const ReviewRow& row : parsed.rows) {
        if (!row.enabled) {
            ++result.skippedRows;
            continue;
        }
        const QString route = row.route.trimmed();
        // The comparison respects letter case, so a route written Fuel_Detail is listed as
        // unsupported.
        if (route != QLatin1String("fuel_detail")) {
            ++result.skippedRows;
            unsupportedRoutes << route;
        } else if (tripIdForTripNumber(db, row.trip_no) > 0) {
            ++result.fuelDetailRows;
            if (!result.tripNumbers.contains(row.trip_no.trimmed()))
                result.tripNumbers << row.trip_no.trimmed();
        } else {
            ++result.skippedRows;
            const QString description = row.description.trimmed();
            missingTrips << QStringLiteral("Missing trip '%1': %2")
                                .arg(row.trip_no.trimmed(),
                                     description.isEmpty() ? QStringLiteral("Imported Item") : description);
        }
    }

    // a preview that would write nothing must not pass: its apply would only block the real import later
    result.ok = result.fuelDetailRows > 0;
    result.message =
        result.ok ? QStringLiteral(
                        "Fuel/DEF dry-run preview passed. No database rows were written. Enabled rows: %1.")
                        .arg(enabled)
                  : QStringLiteral(
                        "Dry-run blocked: the import would write nothing, because no enabled row belongs to "
                        "a stored trip. Save the trips first (Trips page), then scan the PDF again.");
    const QString truck = parsed.truckNumber.trimmed();
    result.lines << result.message << QStringLiteral("Database: %1").arg(path)
                 << QStringLiteral("Payweek: %1").arg(payweek)
                 << QStringLiteral("Truck: %1").arg(truck.isEmpty() ? QStringLiteral("(blank)") : truck)
                 << QStringLiteral("Only fuel and DEF rows are written: pay, expenses and the other lines of "
                                   "the statement are left alone.")
                 << QStringLiteral("Would insert Fuel/DEF detail rows: %1").arg(result.fuelDetailRows)
                 << QStringLiteral("Would skip rows: %1").arg(result.skippedRows);
    if (!missingTrips.isEmpty())
        result.lines << QString()
                     << QStringLiteral("Rows that would be skipped because trip numbers were not found:")
                     << missingTrips;
    if (!unsupportedRoutes.isEmpty())
        result.lines << QString() << QStringLiteral("Unsupported routes that would be skipped:")
                     << unsupportedRoutes;
    return result;
}

namespace {

// Writes one enabled review row as a fuel detail row of its trip, or counts it skipped with the reason
// in the result's lines. False (with failure) only when the insert itself fails.
bool writeFuelRow(QSqlDatabase& db, const ReviewRow& row, ImportResult& result, QList<int>& touchedTrips,
                  QString& failure)
{
    // A skipped row returns true, because it is a normal outcome and the import goes on; false
    // makes the caller roll everything back.
    const QString route = row.route.trimmed();
    const QString description = row.description.trimmed();
    const QString itemType = description.isEmpty() ? QStringLiteral("Fuel/DEF Item") : description;
    if (route != QLatin1String("fuel_detail")) {
        ++result.skippedRows;
        result.lines << QStringLiteral("Skipped non-fuel route in Fuel/DEF-only mode: ") + route;
        return true;
    }
    const int tripId = tripIdForTripNumber(db, row.trip_no);
    if (tripId <= 0) {
        ++result.skippedRows;
        result.lines << QStringLiteral("Skipped row for missing trip '%1': %2").arg(row.trip_no, itemType);
        return true;
    }
    QSqlQuery insert(db);
    // a table of an older file may lack a column: its reason is in the prepare error, not in exec's
    if (!insert.prepare(QStringLiteral("INSERT INTO trip_detail_items (trip_id, group_name, item_type, cost, "
                                       "discount, gallons, created_at) VALUES (?, 'fuel', ?, ?, ?, ?, ") +
                        SqlDialect::of(db).currentTimestamp() + QStringLiteral(")"))) {
        failure = QStringLiteral("Import failed inserting fuel detail: ") + insert.lastError().text();
        return false;
    }
    insert.addBindValue(tripId);
    insert.addBindValue(itemType);
    // The amount has no column of its own. storedItems works it out again as cost less discount,
    // so both have to be stored as they stand in the review row.
    insert.addBindValue(row.cost);
    insert.addBindValue(row.discount);
    insert.addBindValue(row.gallons);
    if (!insert.exec()) {
        failure = QStringLiteral("Import failed inserting fuel detail: ") + insert.lastError().text();
        return false;
    }
    ++result.fuelDetailRows;
    if (!result.tripNumbers.contains(row.trip_no.trimmed()))
        result.tripNumbers << row.trip_no.trimmed();
    // Kept by id and without repeats, so a trip with several new fuel rows is refreshed once.
    if (!touchedTrips.contains(tripId))
        touchedTrips << tripId;
    return true;
}

// Stops at the first insert that fails and leaves the rows written before it to the caller, whose
// rollback removes them.
bool writeFuelRows(QSqlDatabase& db, const SettlementParseResult& parsed, ImportResult& result,
                   QList<int>& touchedTrips, QString& failure)
{
    for (const ReviewRow& row : parsed.rows) {
        if (!row.enabled) {
            ++result.skippedRows;
            continue;
        }
        if (!writeFuelRow(db, row, result, touchedTrips, failure))
            return false;
    }
    return true;
}

// each touched trip counts its new fuel at once, as "Save Trip / Changes" would have it
bool refreshTouchedTrips(QSqlDatabase& db, const QList<int>& touchedTrips, QString& failure)
{
    // Has to run after all inserts, so that each trip is worked out with its full set of new rows,
    // and within the same transaction, so that totals and rows are kept or dropped together.
    for (const int tripId : touchedTrips) {
        QString errorText;
        if (!StoredTripFigures::refreshStoredTrip(db, tripId, errorText)) {
            failure =
                QStringLiteral("Import failed updating the fuel cost items and totals of trip ID %1: %2")
                    .arg(tripId)
                    .arg(errorText);
            return false;
        }
    }
    return true;
}

// The import's history row; its id goes into the result.
bool writeImportLog(QSqlDatabase& db, const SettlementParseResult& parsed, const Prepared& prepared,
                    ImportResult& result, QString& failure)
{
    // Comes after the fuel rows because the counts it stores must be final. The returningId() text
    // at the end of the statement and the newId() call after exec belong together for getting the
    // new id.
    QSqlQuery log(db);
    if (!log.prepare(QStringLiteral("INSERT INTO settlement_import_log (truck_number, payweek, pdf_name, "
                                    "source_hash, created_at, import_mode, counts_json, payload_json) VALUES "
                                    "(?, ?, ?, ?, ") +
                     SqlDialect::of(db).currentTimestamp() + QStringLiteral(", 'fuel_def_only', ?, ?)") +
                     SqlDialect::of(db).returningId())) {
        failure = QStringLiteral("Import failed writing import log: ") + log.lastError().text();
        return false;
    }
    log.addBindValue(parsed.truckNumber.trimmed());
    // Stored in canonical form because the lookups bind the canonical payweek; the raw text could
    // make the same week look like another one.
    log.addBindValue(canonicalPayweek(parsed.payweek));
    log.addBindValue(pdfNameOf(parsed));
    log.addBindValue(prepared.hash);
    log.addBindValue(QString::fromUtf8(countsJson(result.fuelDetailRows, result.skippedRows)));
    log.addBindValue(QString::fromUtf8(payloadJson(parsed, prepared.hash, prepared.signature)));
    if (!log.exec()) {
        failure = QStringLiteral("Import failed writing import log: ") + log.lastError().text();
        return false;
    }
    result.historyId = SqlDialect::of(db).newId(log).toInt();
    return true;
}

} // namespace

ImportResult apply(const SettlementParseResult& parsed, const StoreLocation& trips)
{
    ImportResult result;
    // Declared before the transaction, so it is destroyed after it and the connection is still
    // open when the transaction ends.
    OperationConnection connection(kApplyConnection);
    const Prepared prepared = checkBeforeWrite(parsed, QStringLiteral("Import blocked: "), connection, trips);
    if (!prepared.blockedText.isEmpty())
        return blocked(result, prepared.blockedText);
    QSqlDatabase& db = connection.db();
    result.sourceHash = prepared.hash;
    result.reviewSignature = prepared.signature;

    // every fuel row and the log row are one change: a failure anywhere leaves the file as it was
    TransactionScope transaction(db);
    if (!transaction.isActive())
        return blocked(result, QStringLiteral("Import blocked: could not start database transaction: ") +
                                   transaction.errorText());
    // Rolls back before the result is built, so each caller can return it directly. Use it only
    // once the transaction is active.
    const auto fail = [&](const QString& message) {
        transaction.rollback();
        return blocked(result, message);
    };

    // checked again with the statement's payweek locked: of two people applying it at the same moment,
    // the second finds the first one's rows
    QString failure;
    // The lock text contains the canonical payweek, so two spellings of one date ask for the same
    // lock, while imports of other payweeks ask for different ones.
    if (!SqlDialect::of(db).lockUntilCommit(
            db, QStringLiteral("pdf import ") + canonicalPayweek(parsed.payweek), failure))
        return fail(QStringLiteral("Import blocked: could not lock the payweek: ") + failure);
    QString duplicate;
    // The hash and signature from the first check still hold, as parsed is not changed in between;
    // only the database may have changed.
    if (findDuplicate(db, parsed, prepared.hash, prepared.signature, duplicate))
        return fail(duplicate);

    QList<int> touchedTrips;
    if (!writeFuelRows(db, parsed, result, touchedTrips, failure))
        return fail(failure);
    if (result.fuelDetailRows == 0) {
        // nothing to record: a log row would only block the real import once the trips exist
        db.rollback();
        return blocked(result,
                       QStringLiteral("Import blocked: the import would write nothing, because no enabled "
                                      "row belongs to a stored trip. Nothing was recorded. Save the trips "
                                      "first (Trips page), then scan the PDF again."));
    }
    // If the refresh fails, the log row is not attempted, and failure holds the reason of
    // whichever step went wrong.
    if (!refreshTouchedTrips(db, touchedTrips, failure) ||
        !writeImportLog(db, parsed, prepared, result, failure))
        return fail(failure);
    QString commitError;
    if (!transaction.commit(commitError)) {
        // writeImportLog has already put the new id into the result, but without the commit that
        // log row does not exist.
        result.historyId = 0;
        return fail(QStringLiteral("Import failed committing transaction: ") + commitError);
    }

    // Set only after the commit, so a result that says ok stands for rows that are really stored.
    result.ok = true;
    result.message = QStringLiteral("Fuel/DEF import applied safely. History ID: %1").arg(result.historyId);
    result.lines
        << result.message
        << QStringLiteral("Only fuel and DEF rows were written: pay, expenses and the other lines of the "
                          "statement were left alone.")
        << QStringLiteral("Fuel/DEF detail rows: %1").arg(result.fuelDetailRows)
        << QStringLiteral("Skipped rows: %1").arg(result.skippedRows)
        << QStringLiteral("Trips whose fuel cost items and totals were updated: %1").arg(touchedTrips.size());
    return result;
}

} // namespace ImportRepository
