#include "trips/TripsRepository.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace TripsRepository {
namespace {

StopTiming timingFrom(const QSqlQuery& query, int first)
{
    return stopTimingFromTexts(query.value(first).toString(), query.value(first + 1).toString(),
                               query.value(first + 2).toInt() != 0, query.value(first + 3).toString());
}

const QString kTripColumns = QStringLiteral(
    "SELECT id, trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, fusu, carrier_pct, "
    "total_revenue, total_cost, net_revenue, cpm, trip_hours, net_per_hour FROM trips");

} // namespace

bool columnExists(QSqlDatabase& db, const QString& table, const QString& column, QString& errorText)
{
    return DatabaseSchema::columnExists(db, table, column, errorText);
}

bool ensureColumn(QSqlDatabase& db, const QString& table, const QString& column, const QString& definition,
                  QString& errorText)
{
    return DatabaseSchema::ensureColumn(db, table, column, definition, errorText);
}

bool listPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText)
{
    payweeks.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT DISTINCT TRIM(COALESCE(payweek,'')) AS pw FROM trips WHERE "
                                   "TRIM(COALESCE(payweek,'')) <> '' ORDER BY pw DESC"))) {
        errorText = query.lastError().text();
        return false;
    }
    while (query.next()) {
        const QString payweek = query.value(0).toString().trimmed();
        if (!payweek.isEmpty())
            payweeks << payweek;
    }
    return true;
}

bool listTrips(QSqlDatabase& db, const QString& payweekFilter, QList<TripListRow>& rows, QString& errorText)
{
    rows.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString filter = payweekFilter.trimmed();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = false;
    if (filter.isEmpty() || filter == QLatin1String("All Payweeks")) {
        ok = query.exec(kTripColumns + QStringLiteral(" ORDER BY id DESC"));
    } else {
        ok = query.prepare(kTripColumns + QStringLiteral(" WHERE TRIM(COALESCE(payweek,'')) = ? ORDER BY id DESC"));
        if (ok) {
            query.addBindValue(filter);
            ok = query.exec();
        }
    }
    if (!ok) {
        errorText = query.lastError().text();
        return false;
    }
    while (query.next()) {
        TripListRow row;
        row.values.reserve(TripListRow::ColumnCount);
        for (int column = 0; column < TripListRow::ColumnCount; ++column)
            row.values << databaseValueText(query.value(column));
        rows << row;
    }
    return true;
}

bool listItemNames(QSqlDatabase& db, const QString& table, QStringList& names, QString& errorText)
{
    names.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    // the table name is spliced into the statement, so only the two known literals may pass
    if (table != QLatin1String("trip_pay_items") && table != QLatin1String("trip_cost_items")) {
        errorText = QStringLiteral("Unsupported item history table.");
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT DISTINCT TRIM(COALESCE(name,'')) AS item_name FROM ") + table +
                    QStringLiteral(" WHERE TRIM(COALESCE(name,'')) <> '' ORDER BY item_name COLLATE NOCASE ASC"))) {
        errorText = query.lastError().text();
        return false;
    }
    while (query.next()) {
        const QString name = query.value(0).toString().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return true;
}

QList<StopTiming> listStopTimings(QSqlDatabase& db, int tripId)
{
    QList<StopTiming> timings;
    if (!DatabaseLocator::isOpenConnection(db) || tripId <= 0)
        return timings;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT stop_type, appt, COALESCE(has_appointment_window, 0), "
                                      "COALESCE(appt_latest, '') FROM trip_stops WHERE trip_id = ? ORDER BY "
                                      "stop_order ASC, id ASC")))
        return timings;
    query.addBindValue(tripId);
    if (!query.exec())
        return timings;
    while (query.next())
        timings << timingFrom(query, 0);
    return timings;
}

QHash<int, QList<StopTiming>> listStopTimingsOfTrips(QSqlDatabase& db, const QList<int>& tripIds)
{
    QHash<int, QList<StopTiming>> byTrip;
    if (!DatabaseLocator::isOpenConnection(db) || tripIds.isEmpty())
        return byTrip;
    // ids are integers we hold, so they can stand in the statement; chunks keep it within SQLite's limits
    constexpr int kChunk = 500;
    for (int start = 0; start < tripIds.size(); start += kChunk) {
        QStringList ids;
        for (int i = start; i < tripIds.size() && i < start + kChunk; ++i)
            if (tripIds.at(i) > 0)
                ids << QString::number(tripIds.at(i));
        if (ids.isEmpty())
            continue;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT trip_id, stop_type, appt, COALESCE(has_appointment_window, 0), "
                                       "COALESCE(appt_latest, '') FROM trip_stops WHERE trip_id IN (") +
                        ids.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY trip_id, stop_order ASC, id ASC")))
            return {};
        while (query.next())
            byTrip[query.value(0).toInt()] << timingFrom(query, 1);
    }
    return byTrip;
}

} // namespace TripsRepository
