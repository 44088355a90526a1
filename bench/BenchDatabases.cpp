#include "BenchDatabases.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "demo/DemoData.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace BenchDatabases {
namespace {

QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

bool exec(QSqlDatabase& db, const QString& sql, QString& error)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    error = query.lastError().text() + QStringLiteral(" in ") + sql;
    return false;
}

// Copies every trip with its children and every settlement line copies - 1 more times: a fleet whose
// drivers ran the same weeks. Trip ids move by the largest id, trip numbers get a copy prefix.
bool copyRows(QSqlDatabase& db, int copies, QString& error)
{
    QSqlQuery maxId(db);
    if (!maxId.exec(QStringLiteral("SELECT MAX(id) FROM trips")) || !maxId.next()) {
        error = maxId.lastError().text();
        return false;
    }
    const qint64 step = maxId.value(0).toLongLong();
    maxId.finish();
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    const QString tripColumns = QStringLiteral(
        "payweek, empty_miles, loaded_miles, total_miles, linehaul, fusu, carrier_pct, carrier_make, "
        "total_revenue, total_cost, net_revenue, cpm, trip_hours, net_per_hour, created_at");
    const QList<QPair<QString, QString>> children{
        {QStringLiteral("trip_stops"), QStringLiteral("stop_type, location_code, appt, stop_order, "
                                                      "has_appointment_window, appt_latest")},
        {QStringLiteral("trip_pay_items"), QStringLiteral("name, amount")},
        {QStringLiteral("trip_cost_items"), QStringLiteral("name, amount")},
        {QStringLiteral("trip_detail_items"),
         QStringLiteral("group_name, item_type, cost, discount, gallons, created_at")}};
    bool ok = true;
    for (int copy = 1; ok && copy < copies; ++copy) {
        const QString offset = QString::number(step * copy);
        ok = exec(db,
                  QStringLiteral("INSERT INTO trips (id, trip_no, ") + tripColumns +
                      QStringLiteral(") SELECT id + ") + offset + QStringLiteral(", '") +
                      QStringLiteral("%1").arg(copy, 2, 10, QLatin1Char('0')) +
                      QStringLiteral("' || trip_no, ") + tripColumns +
                      QStringLiteral(" FROM trips WHERE id <= ") + QString::number(step),
                  error);
        for (const auto& [table, columns] : children) {
            ok = ok &&
                 exec(db,
                      QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (trip_id, ") + columns +
                          QStringLiteral(") SELECT trip_id + ") + offset + QStringLiteral(", ") + columns +
                          QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE trip_id <= ") +
                          QString::number(step) + QStringLiteral(" ORDER BY id"),
                      error);
        }
    }
    // each copy adds the first driver's settlement lines once more
    QSqlQuery lines(db);
    const qint64 itemCount =
        lines.exec(QStringLiteral("SELECT MAX(id) FROM settlement_non_trip_items")) && lines.next()
            ? lines.value(0).toLongLong()
            : 0;
    lines.finish();
    for (int copy = 1; ok && copy < copies; ++copy)
        ok =
            exec(db,
                 QStringLiteral("INSERT INTO settlement_non_trip_items (settlement_date, kind, name, amount) "
                                "SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items "
                                "WHERE id <= ") +
                     QString::number(itemCount) + QStringLiteral(" ORDER BY id"),
                 error);
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

QString sizeName(int size)
{
    static const QStringList names{QStringLiteral("demo 20 years"), QStringLiteral("40 years x5"),
                                   QStringLiteral("40 years x24")};
    return names.value(size);
}

QString folderForSize(int size)
{
    static QMap<int, QString> made;
    if (made.contains(size))
        return made.value(size);
    if (size == 0) {
        made.insert(size, folderFor(20));
        return made.value(size);
    }
    const int copies = size == 1 ? 5 : 24;
    const QString base = folderFor(40);
    const QString folder = QDir(root().path()).filePath(QStringLiteral("fleet_%1").arg(copies));
    QDir().mkpath(folder);
    QString error;
    bool ok = true;
    for (const QString& file : {QStringLiteral("trips.db"), QStringLiteral("locations.db")})
        ok = ok && QFile::copy(QDir(base).filePath(file), QDir(folder).filePath(file));
    if (ok) {
        QSqlDatabase db;
        const QString name = QStringLiteral("bench_copy");
        ok = DatabaseLocator::openNamedConnection(db, name, QDir(folder).filePath(QStringLiteral("trips.db")),
                                                  error) &&
             copyRows(db, copies, error);
        QSqlQuery count(db);
        if (ok && count.exec(QStringLiteral("SELECT COUNT(*) FROM trips")) && count.next())
            std::fprintf(stderr, "fleet file, 40 years x%d: %lld trips\n", copies,
                         count.value(0).toLongLong());
        count.finish();
        DatabaseLocator::closeNamedConnection(db, name);
    } else {
        error = QStringLiteral("could not copy the 40-year demo files");
    }
    if (!ok) {
        std::fprintf(stderr, "could not build the fleet files: %s\n", qPrintable(error));
        std::exit(1);
    }
    made.insert(size, folder);
    return folder;
}

QString folderFor(int years)
{
    return folderFor(years, 1);
}

QString folderFor(int years, int copies)
{
    static QMap<QPair<int, int>, QString> made;
    const QPair<int, int> key(years, copies);
    if (made.contains(key))
        return made.value(key);
    const QString folder =
        QDir(root().path()).filePath(QStringLiteral("years_%1_copies_%2").arg(years).arg(copies));
    QDir().mkpath(folder);
    QString error;
    const QString trips = QDir(folder).filePath(QStringLiteral("trips.db"));
    const QString locations = QDir(folder).filePath(QStringLiteral("locations.db"));
    bool ok = DatabaseSchema::createDatabaseFileIfMissing(trips, true, nullptr, error) &&
              DatabaseSchema::createDatabaseFileIfMissing(locations, false, nullptr, error);
    if (ok) {
        QSqlDatabase db;
        DemoData::Counts counts;
        DemoData::Options options;
        options.years = years;
        options.copies = copies;
        ok = DatabaseLocator::openNamedConnection(db, QStringLiteral("bench_fill"), trips, error) &&
             DemoData::fillTrips(db, options, counts, error) &&
             DatabaseLocator::openNamedConnection(db, QStringLiteral("bench_fill"), locations, error) &&
             DemoData::fillLocations(db, counts, error);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("bench_fill"));
        std::fprintf(stderr, "demo data, %d year(s) x %d: %d trips, %d stops, %d fuel rows\n", years, copies,
                     counts.trips, counts.stops, counts.fuelRows);
    }
    if (!ok) {
        std::fprintf(stderr, "could not build the %d-year demo files: %s\n", years, qPrintable(error));
        std::exit(1);
    }
    made.insert(key, folder);
    return folder;
}

} // namespace BenchDatabases
