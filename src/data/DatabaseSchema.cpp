#include "data/DatabaseSchema.h"

#include "data/DatabaseLocator.h"
#include "data/SqlHelpers.h"
#include "data/TransactionScope.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace DatabaseSchema {
namespace {
} // namespace

QStringList expectedTripsTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS trips (id INTEGER PRIMARY KEY AUTOINCREMENT, trip_no TEXT, "
                       "payweek TEXT, empty_miles REAL, loaded_miles REAL, total_miles REAL, linehaul REAL, "
                       "fusu REAL, carrier_pct REAL, carrier_make REAL, total_revenue REAL, total_cost REAL, "
                       "net_revenue REAL, cpm REAL, trip_hours REAL, net_per_hour REAL, created_at TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_stops (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, stop_type TEXT, location_code TEXT, appt TEXT, stop_order INTEGER, "
                       "has_appointment_window INTEGER NOT NULL DEFAULT 0, "
                       "appt_latest TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_pay_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, name TEXT, amount REAL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_cost_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, name TEXT, amount REAL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_trailers (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, trailer_no TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS settlement_non_trip_items (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, settlement_date TEXT, kind TEXT, name TEXT, amount REAL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS settlement_meta (settlement_date TEXT, apr REAL)"),
    };
}

QStringList setupTripsIndexStatements()
{
    // The expression indexes match the trimmed keys the queries compare, so SQLite can use them.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_trips_payweek_key ON trips(TRIM(COALESCE(payweek,'')))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_trip_stops_trip ON trip_stops(trip_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_trip_pay_items_trip ON trip_pay_items(trip_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_trip_cost_items_trip ON trip_cost_items(trip_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_trip_trailers_trip ON trip_trailers(trip_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_items_date_key ON "
                       "settlement_non_trip_items(TRIM(COALESCE(settlement_date,'')))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_meta_date_key ON "
                       "settlement_meta(TRIM(COALESCE(settlement_date,'')))"),
    };
}

QStringList expectedLocationsTableStatements()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS locations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "code TEXT NOT NULL UNIQUE, name TEXT, street TEXT, city TEXT, state TEXT, zip TEXT, "
                           "lat REAL, lon REAL, notes TEXT)")};
}

QString tripDetailItemsStatement()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS trip_detail_items (id INTEGER PRIMARY KEY AUTOINCREMENT, trip_id INTEGER NOT "
        "NULL, group_name TEXT NOT NULL DEFAULT '', item_type TEXT NOT NULL DEFAULT '', cost REAL NOT NULL "
        "DEFAULT 0, discount REAL NOT NULL DEFAULT 0, gallons REAL NOT NULL DEFAULT 0, created_at TEXT NOT NULL "
        "DEFAULT '', FOREIGN KEY(trip_id) REFERENCES trips(id))");
}

QStringList importTripDetailItemsStatements()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS trip_detail_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "trip_id INTEGER NOT NULL, group_name TEXT NOT NULL DEFAULT '', item_type TEXT NOT "
                           "NULL DEFAULT '', cost REAL NOT NULL DEFAULT 0, discount REAL NOT NULL DEFAULT 0, "
                           "gallons REAL NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS ix_trip_detail_items_trip_group ON "
                           "trip_detail_items(trip_id, group_name)")};
}

QString importLogTableStatement()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS settlement_import_log (id INTEGER PRIMARY KEY AUTOINCREMENT, truck_number "
        "TEXT NOT NULL DEFAULT '', payweek TEXT NOT NULL DEFAULT '', pdf_name TEXT NOT NULL DEFAULT '', "
        "source_hash TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL DEFAULT '', import_mode TEXT NOT NULL "
        "DEFAULT '', counts_json TEXT NOT NULL DEFAULT '', payload_json TEXT NOT NULL DEFAULT '')");
}

QStringList importLogIndexStatements(bool withPdfPayweekIndex)
{
    QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_import_log_truck_payweek ON "
                       "settlement_import_log(truck_number, payweek)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_import_log_source_hash ON "
                       "settlement_import_log(source_hash)")};
    if (withPdfPayweekIndex)
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_import_log_pdf_payweek ON "
                                     "settlement_import_log(payweek, pdf_name)");
    return statements;
}

bool columnExists(QSqlDatabase& db, const QString& table, const QString& column, QString& errorText)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"))) {
        errorText = query.lastError().text();
        return false;
    }
    while (query.next()) {
        if (query.value(1).toString().compare(column, Qt::CaseInsensitive) == 0) {
            errorText.clear();
            return true;
        }
    }
    errorText.clear();
    return false;
}

bool ensureColumn(QSqlDatabase& db, const QString& table, const QString& column, const QString& definition,
                  QString& errorText)
{
    if (columnExists(db, table, column, errorText))
        return true;
    if (!errorText.isEmpty())
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column +
                    QStringLiteral(" ") + definition)) {
        errorText = query.lastError().text();
        return false;
    }
    errorText.clear();
    return true;
}

bool ensureTripDetailItems(QSqlDatabase& db, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.exec(tripDetailItemsStatement())) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

bool upgradeTripStops(QSqlDatabase& db, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString table = QStringLiteral("trip_stops");
    if (!ensureColumn(db, table, QStringLiteral("has_appointment_window"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"),
                      errorText))
        return false;
    return ensureColumn(db, table, QStringLiteral("appt_latest"), QStringLiteral("TEXT NOT NULL DEFAULT ''"),
                        errorText);
}

bool execAll(QSqlDatabase& db, const QStringList& statements, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText, QStringLiteral("Database is not open.")))
        return false;
    TransactionScope transaction(db);
    if (!transaction.isActive()) {
        errorText = transaction.errorText();
        return false;
    }
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return SqlHelpers::fail(query, errorText);
    }
    return transaction.commit(errorText);
}

bool createTripsSchema(QSqlDatabase& db, QString& errorText)
{
    QStringList statements = expectedTripsTableStatements();
    statements << tripDetailItemsStatement() << importTripDetailItemsStatements().at(1)
               << importLogTableStatement() << importLogIndexStatements(true) << setupTripsIndexStatements();
    return execAll(db, statements, errorText);
}

bool createLocationsSchema(QSqlDatabase& db, QString& errorText)
{
    return execAll(db, expectedLocationsTableStatements(), errorText);
}

bool createDatabaseFileIfMissing(const QString& path, bool trips, bool* created, QString& errorText)
{
    errorText.clear();
    if (created)
        *created = false;
    const QFileInfo info(path);
    if (info.exists())
        return true;
    if (!QDir().mkpath(info.absolutePath())) {
        errorText = QStringLiteral("Could not create folder:\n") + info.absolutePath();
        return false;
    }
    const QString name = QStringLiteral("schema_setup_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db;
        ok = DatabaseLocator::openNamedConnection(db, name, info.absoluteFilePath(), errorText) &&
             (trips ? createTripsSchema(db, errorText) : createLocationsSchema(db, errorText));
        DatabaseLocator::closeNamedConnection(db, name);
    }
    if (!ok) {
        // a half-made file would be found and trusted at the next start
        QFile::remove(info.absoluteFilePath());
        return false;
    }
    if (created)
        *created = true;
    return true;
}

} // namespace DatabaseSchema
