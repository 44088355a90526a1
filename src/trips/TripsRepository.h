#pragma once

#include "common/StoredNumber.h"
#include "trips/PreparedRead.h"
#include "trips/TripFigures.h"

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
// The two statements readTrip runs, kept prepared by a caller that reads one trip at a time often.
struct TripReads
{
    TripReads();
    PreparedRead trip;
    PreparedRead stops;
};
// readTrip through the caller's kept statements.
bool readTrip(QSqlDatabase& db, int tripId, TripListRow& row, bool& found, QString& errorText,
              TripReads& reads);
// table must be "trip_pay_items" or "trip_cost_items"
bool listItemNames(QSqlDatabase& db, const QString& table, QStringList& names, QString& errorText);
// The stops of one trip in their order; an empty list (and true) for a trip without stops or id.
bool listStopTimings(QSqlDatabase& db, int tripId, QList<StopTiming>& timings, QString& errorText);

} // namespace TripsRepository
