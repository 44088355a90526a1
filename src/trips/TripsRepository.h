#pragma once

#include "common/StoredNumber.h"
#include "trips/TripFigures.h"
#include "trips/TripWrites.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// One trip of the trip list with its typed figures, and the hours computed from its stored stops.
struct TripListRow
{
    enum Column {
        Id,
        TripNo,
        Payweek,
        EmptyMiles,
        LoadedMiles,
        TotalMiles,
        Linehaul,
        Fusu,
        CarrierPct,
        TotalRevenue,
        TotalCost,
        NetRevenue,
        Cpm,
        TripHours,
        NetPerHour,
        ColumnCount
    };
    int id = 0;
    QString tripNo;
    QString payweek;
    // EmptyMiles .. NetPerHour in column order; TripHours and NetPerHour as stored in trips
    StoredNumber figures[ColumnCount - EmptyMiles];
    // the hours from the stops, which the list shows in place of the stored two (a trip with an id)
    ::TripHours hours;
    bool hoursFromStops = false;

    StoredNumber& figure(int column) { return figures[column - EmptyMiles]; }
    const StoredNumber& figure(int column) const { return figures[column - EmptyMiles]; }
};
// The read queries of the Trips page that more than one place uses. Nothing here shows a message box.
namespace TripsRepository {

// The same column check and upgrade the schema uses; one implementation.
bool columnExists(QSqlDatabase& db, const QString& table, const QString& column, QString& errorText);
bool ensureColumn(QSqlDatabase& db, const QString& table, const QString& column, const QString& definition,
                  QString& errorText);

bool listPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText);
// The trip list, newest id first; each row carries the hours of its stored stops.
bool listTrips(QSqlDatabase& db, const QString& payweekFilter, QList<TripListRow>& rows, QString& errorText);
// The same rows handed one by one to the sink, so a caller that keeps them its own way never holds the
// whole list twice. The stops come from one ordered query beside the trips.
bool readTrips(QSqlDatabase& db, const QString& payweekFilter,
               const std::function<void(const TripListRow&)>& sink, QString& errorText);
// The list row of one trip; found is false (and the result true) when the file has no such trip.
bool readTrip(QSqlDatabase& db, int tripId, TripListRow& row, bool& found, QString& errorText);
// table must be "trip_pay_items" or "trip_cost_items"
bool listItemNames(QSqlDatabase& db, const QString& table, QStringList& names, QString& errorText);
// The stops of one trip in their order; an empty list (and true) for a trip without stops or id.
bool listStopTimings(QSqlDatabase& db, int tripId, QList<StopTiming>& timings, QString& errorText);

// A stop as the stops editor shows it: the stored texts, and its order as the file holds it.
struct StoredStop
{
    TripWrites::StopRow stop; // earliestIso and latestIso hold the stored texts, unread
    QString orderText;
};
// A fuel row as the fuel editor shows it: the stored type unchanged, the gallons as their stored text.
struct StoredFuelRow
{
    FuelRow fuel;
    QString gallonsText;
};
// The trip's stops in their stored order (stop_order, then id).
bool readStops(QSqlDatabase& db, int tripId, QList<StoredStop>& stops, QString& errorText);
// table must be "trip_pay_items" or "trip_cost_items"; the rows in the order they were written
bool readItems(QSqlDatabase& db, const QString& table, int tripId, QList<TripWrites::ItemRow>& items,
               QString& errorText);
bool readFuelRows(QSqlDatabase& db, int tripId, QList<StoredFuelRow>& rows, QString& errorText);
// The typed figures of the stored trip row; found is false (and the result true) without such a trip.
bool readTripValues(QSqlDatabase& db, int tripId, double& emptyMiles, double& loadedMiles, double& linehaul,
                    double& fusu, double& carrierPct, bool& found, QString& errorText);
// The trip and everything stored under it. Runs on the caller's connection (inside its transaction); the
// error names the rows that could not be deleted.
bool deleteTrip(QSqlDatabase& db, int tripId, QString& errorText);
// A bare location code in locations.db, for a stop typed with a code the file does not know yet.
bool addLocationCode(QSqlDatabase& locationsDb, const QString& code, QString& errorText);

} // namespace TripsRepository
