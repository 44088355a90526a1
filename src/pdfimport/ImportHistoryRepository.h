#pragma once

#include "data/StoreLocation.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// One row of settlement_import_log, as the Database Activity History page shows it.
struct ImportHistoryEntry
{
    int id = 0;
    QString created_at;
    QString payweek;
    QString truck_number;
    QString pdf_name;
    QString import_mode;
    QString counts_json;
    QString payload_json;
    QString source_hash;
    bool isActivity = false;
    QString actionLabel;
    QString databaseLabel;
    QString detailsLabel;
};

// The audit log of trips.db outside the import itself: whole-file export/import activity rows, the
// listing, and deleting single audit rows. Each call opens and removes its own connection.
namespace ImportHistoryRepository {

inline const QString kActivityHash = QStringLiteral("database_activity");

// trips: the file (or the office database) to work on; an empty path means the trips.db found near the
// application.
bool ensureHistoryTable(QString& error, const StoreLocation& trips = {});
QList<ImportHistoryEntry> loadHistory(QString& error, const StoreLocation& trips = {});
// The same on a connection the caller keeps open (the page's own on the office database).
QList<ImportHistoryEntry> loadHistory(QSqlDatabase& db, QString& error);
bool logActivity(const QString& action, const QString& databaseName, const QString& filePath, QString& error,
                 const StoreLocation& trips = {});
bool deleteHistoryRow(int id, QString& error, const StoreLocation& trips = {});

} // namespace ImportHistoryRepository
