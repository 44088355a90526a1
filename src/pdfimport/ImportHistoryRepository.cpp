#include "pdfimport/ImportHistoryRepository.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ImportHistoryRepository {
namespace {

bool openTrips(QSqlDatabase& db, const QString& connectionName, QString& error, const QString& tripsPath)
{
    const QString path =
        tripsPath.isEmpty() ? DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName) : tripsPath;
    if (path.isEmpty()) {
        error = QStringLiteral("trips.db was not found near the application.");
        return false;
    }
    db = DatabaseLocator::openShortLivedConnection(connectionName, path, error);
    return db.isOpen();
}

QString text(const QSqlQuery& query, int column)
{
    const QVariant value = query.value(column);
    return value.isNull() ? QString() : value.toString();
}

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
    entry.isActivity = entry.source_hash.compare(kActivityHash, Qt::CaseInsensitive) == 0;
    entry.actionLabel = entry.import_mode.trimmed();
    if (entry.actionLabel.isEmpty())
        entry.actionLabel =
            entry.isActivity ? QStringLiteral("Database Activity") : QStringLiteral("PDF Import");
    entry.databaseLabel = entry.isActivity ? entry.truck_number.trimmed() : QStringLiteral("PDF Import");
    entry.detailsLabel = entry.pdf_name.trimmed();
    return entry;
}

} // namespace

bool ensureHistoryTable(QString& error, const QString& tripsPath)
{
    error.clear();
    const QString name = QStringLiteral("import_history_ensure_connection");
    QSqlDatabase db;
    bool ok = openTrips(db, name, error, tripsPath);
    if (ok) {
        QSqlQuery query(db);
        ok = query.exec(DatabaseSchema::forStorage(db, DatabaseSchema::importLogTableStatement()));
        if (!ok) {
            error = query.lastError().text();
        } else {
            // the indexes only speed up lookups; the log works without them
            for (const QString& statement : DatabaseSchema::importLogIndexStatements(false))
                query.exec(statement);
        }
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return ok;
}

QList<ImportHistoryEntry> loadHistory(QString& error, const QString& tripsPath)
{
    error.clear();
    QList<ImportHistoryEntry> entries;
    if (!ensureHistoryTable(error, tripsPath))
        return entries;
    const QString name = QStringLiteral("import_history_load_connection");
    QSqlDatabase db;
    if (openTrips(db, name, error, tripsPath)) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT id, created_at, payweek, truck_number, pdf_name, import_mode, "
                                      "counts_json, payload_json, source_hash FROM settlement_import_log "
                                      "ORDER BY id DESC"))) {
            while (query.next())
                entries << entryFrom(query);
        } else {
            error = query.lastError().text();
        }
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return entries;
}

bool logActivity(const QString& action, const QString& databaseName, const QString& filePath, QString& error,
                 const QString& tripsPath)
{
    error.clear();
    if (!ensureHistoryTable(error, tripsPath))
        return false;
    const QString name = QStringLiteral("database_activity_log_connection");
    QSqlDatabase db;
    bool ok = openTrips(db, name, error, tripsPath);
    if (ok) {
        QSqlQuery query(db);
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
    DatabaseLocator::removeShortLivedConnection(db, name);
    return ok;
}

bool deleteHistoryRow(int id, QString& error, const QString& tripsPath)
{
    error.clear();
    if (id < 1) {
        error = QStringLiteral("Invalid import history row id.");
        return false;
    }
    if (!ensureHistoryTable(error, tripsPath))
        return false;
    const QString name = QStringLiteral("import_history_delete_connection");
    QSqlDatabase db;
    bool ok = openTrips(db, name, error, tripsPath);
    if (ok) {
        QSqlQuery query(db);
        ok = query.prepare(QStringLiteral("DELETE FROM settlement_import_log WHERE id = ?"));
        query.addBindValue(id);
        ok = ok && query.exec();
        if (!ok)
            error = query.lastError().text();
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return ok;
}

} // namespace ImportHistoryRepository
