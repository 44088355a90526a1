/*
 * Keeps the activity rows of settlement_import_log: it makes the table, lists its rows, adds
 * activity rows and deletes single ones. The calls that take a StoreLocation open a connection
 * under a fixed name of their own and close it before returning, on failure too. The loadHistory
 * overload that takes a connection leaves it open for its caller. Listing, logging and deleting
 * first make sure that the table exists, so a new database gives an empty list and not an error.
 * Failures come back through the error text, which each public call clears first.
 */
#include "pdfimport/ImportHistoryRepository.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ImportHistoryRepository {
namespace {

bool openTrips(QSqlDatabase& db, const QString& connectionName, QString& error, const StoreLocation& trips)
{
    return trips.open(db, connectionName, DatabaseLocator::kTripsFileName, error);
}

QString text(const QSqlQuery& query, int column)
{
    const QVariant value = query.value(column);
    return value.isNull() ? QString() : value.toString();
}

// The column numbers follow the SELECT in loadHistory, 0 for id up to 8 for source_hash, so the
// two must be changed together. The labels at the end are worked out here and not stored.
ImportHistoryEntry entryFrom(const QSqlQuery& query)
{
    ImportHistoryEntry entry;
    entry.id = query.value(0).toInt();
    entry.created_at = text(query, 1);
    entry.payweek = text(query, 2);
    entry.truck_number = text(query, 3);
    entry.pdf_name = text(query, 4);
    entry.import_mode = text(query, 5);
    entry.counts_json = text(query, 6);
    entry.payload_json = text(query, 7);
    entry.source_hash = text(query, 8);
    // Only a row whose hash is the activity marker counts as activity, in any letter case. Its
    // truck_number then holds a database name, which is why databaseLabel takes it from there.
    entry.isActivity = entry.source_hash.compare(kActivityHash, Qt::CaseInsensitive) == 0;
    entry.actionLabel = entry.import_mode.trimmed();
    if (entry.actionLabel.isEmpty())
        entry.actionLabel =
            entry.isActivity ? QStringLiteral("Database Activity") : QStringLiteral("PDF Import");
    entry.databaseLabel = entry.isActivity ? entry.truck_number.trimmed() : QStringLiteral("PDF Import");
    entry.detailsLabel = entry.pdf_name.trimmed();
    return entry;
}

bool ensureHistoryTableOn(QSqlDatabase& db, QString& error)
{
    QStringList statements{DatabaseSchema::importLogTableStatement()};
    statements << DatabaseSchema::importLogIndexStatements(false);
    // on the server only what is missing is made: its logins may not create tables
    QStringList toRun;
    if (!DatabaseSchema::statementsToRun(db, statements, toRun, error))
        return false;
    for (const QString& statement : std::as_const(toRun)) {
        // A failed CREATE TABLE ends the loop with an error, while a failed index statement is
        // passed over and the next one runs.
        QSqlQuery query(db);
        // the indexes only speed up lookups; the log works without them
        if (!query.exec(statement) && statement.contains(QLatin1String("CREATE TABLE"))) {
            error = query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

bool ensureHistoryTable(QString& error, const StoreLocation& trips)
{
    error.clear();
    const QString name = QStringLiteral("import_history_ensure_connection");
    QSqlDatabase db;
    // The table is tried only when the open succeeded, so error keeps the reason of the first step
    // that failed.
    const bool ok = openTrips(db, name, error, trips) && ensureHistoryTableOn(db, error);
    StoreLocation::closeConnection(db, name);
    return ok;
}

QList<ImportHistoryEntry> loadHistory(QString& error, const StoreLocation& trips)
{
    error.clear();
    QList<ImportHistoryEntry> entries;
    const QString name = QStringLiteral("import_history_load_connection");
    QSqlDatabase db;
    if (openTrips(db, name, error, trips))
        entries = loadHistory(db, error);
    StoreLocation::closeConnection(db, name);
    return entries;
}

QList<ImportHistoryEntry> loadHistory(QSqlDatabase& db, QString& error)
{
    error.clear();
    QList<ImportHistoryEntry> entries;
    if (!ensureHistoryTableOn(db, error))
        return entries;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT id, created_at, payweek, truck_number, pdf_name, import_mode, "
                                  "counts_json, payload_json, source_hash FROM settlement_import_log "
                                  "ORDER BY id DESC"))) {
        while (query.next())
            entries << entryFrom(query);
    } else {
        error = query.lastError().text();
    }
    return entries;
}

bool logActivity(const QString& action, const QString& databaseName, const QString& filePath, QString& error,
                 const StoreLocation& trips)
{
    error.clear();
    if (!ensureHistoryTable(error, trips))
        return false;
    const QString name = QStringLiteral("database_activity_log_connection");
    QSqlDatabase db;
    bool ok = openTrips(db, name, error, trips);
    if (ok) {
        QSqlQuery query(db);
        // The four placeholders are bound by position: the database name goes to truck_number, the
        // path to pdf_name, the action to import_mode, and the path again to payload_json. The
        // time comes from the database's own expression.
        ok = query.prepare(
            QStringLiteral("INSERT INTO settlement_import_log (truck_number, payweek, pdf_name, source_hash, "
                           "created_at, import_mode, counts_json, payload_json) VALUES (?, '', ?, "
                           "'database_activity', ") +
            SqlDialect::of(db).currentTimestamp() + QStringLiteral(", ?, '', ?)"));
        query.addBindValue(databaseName.trimmed());
        query.addBindValue(filePath.trimmed());
        query.addBindValue(action.trimmed());
        query.addBindValue(filePath.trimmed());
        ok = ok && query.exec();
        if (!ok)
            error = query.lastError().text();
    }
    StoreLocation::closeConnection(db, name);
    return ok;
}

bool deleteHistoryRow(int id, QString& error, const StoreLocation& trips)
{
    error.clear();
    // Ids below 1 are refused before a connection is opened; 0 is what an entry that was never
    // filled holds.
    if (id < 1) {
        error = QStringLiteral("Invalid import history row id.");
        return false;
    }
    if (!ensureHistoryTable(error, trips))
        return false;
    const QString name = QStringLiteral("import_history_delete_connection");
    QSqlDatabase db;
    bool ok = openTrips(db, name, error, trips);
    if (ok) {
        // The query lives inside this block, so it is gone before closeConnection runs. An id that
        // matches no row is no SQL error, so the call still returns true.
        QSqlQuery query(db);
        ok = query.prepare(QStringLiteral("DELETE FROM settlement_import_log WHERE id = ?"));
        query.addBindValue(id);
        ok = ok && query.exec();
        if (!ok)
            error = query.lastError().text();
    }
    StoreLocation::closeConnection(db, name);
    return ok;
}

} // namespace ImportHistoryRepository
