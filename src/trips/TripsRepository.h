#pragma once

#include "trips/TripFigures.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One trip of the trip list: id, trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, fusu,
// carrier_pct, total_revenue, total_cost, net_revenue, cpm, trip_hours, net_per_hour, as driver text.
struct TripListRow
{
    enum Column {
        Id, TripNo, Payweek, EmptyMiles, LoadedMiles, TotalMiles, Linehaul, Fusu, CarrierPct, TotalRevenue,
        TotalCost, NetRevenue, Cpm, TripHours, NetPerHour, ColumnCount
    };
    QStringList values;

    QString value(int column) const { return values.value(column); }
};

// The read queries of the Trips page that more than one place uses. Nothing here shows a message box.
namespace TripsRepository {

// The same column check and upgrade the schema uses; one implementation.
bool columnExists(QSqlDatabase& db, const QString& table, const QString& column, QString& errorText);
bool ensureColumn(QSqlDatabase& db, const QString& table, const QString& column, const QString& definition,
                  QString& errorText);

bool listPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText);
bool listTrips(QSqlDatabase& db, const QString& payweekFilter, QList<TripListRow>& rows, QString& errorText);
// table must be "trip_pay_items" or "trip_cost_items"
bool listItemNames(QSqlDatabase& db, const QString& table, QStringList& names, QString& errorText);
QList<StopTiming> listStopTimings(QSqlDatabase& db, int tripId);
// The stops of many trips in one query, keyed by trip id; the same timings listStopTimings gives each.
QHash<int, QList<StopTiming>> listStopTimingsOfTrips(QSqlDatabase& db, const QList<int>& tripIds);

} // namespace TripsRepository
