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
    // the hours from the stops, which the list shows in place of the stored two (a trip with an id)
    ::TripHours hours;
    bool hoursFromStops = false;

    // EmptyMiles .. NetPerHour as stored in trips (TripHours and NetPerHour too)
    StoredNumber figure(int column) const;
    void setFigure(int column, const StoredNumber& figure);
    // a finite real, as nearly every stored figure is
    void setNumber(int column, double number);
    // every figure NULL again
    void clearFigures();

private:
    static constexpr int kFigureCount = ColumnCount - EmptyMiles;
    // A fleet's list holds a row per trip: the numbers flat, and the rare NULL or text figure noted
    // beside them (texts in column order), rather than a StoredNumber of 40 bytes per cell.
    double m_numbers[kFigureCount] = {};
    quint16 m_nullMask = (1u << kFigureCount) - 1;
    quint16 m_textMask = 0;
    QStringList m_texts;
    int textIndex(int column) const;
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
// whole list twice. The sink may take the row (move from it): the next one is filled anew. The stops come
// from one ordered query beside the trips.
bool readTrips(QSqlDatabase& db, const QString& payweekFilter, const std::function<void(TripListRow&)>& sink,
               QString& errorText);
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
