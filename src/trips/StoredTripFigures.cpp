#include "trips/StoredTripFigures.h"

#include "data/DatabaseLocator.h"
#include "data/SqlHelpers.h"
#include "trips/FuelCostItems.h"
#include "trips/TripFigures.h"
#include "trips/TripsRepository.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace StoredTripFigures {

namespace {

bool readTripMiles(QSqlDatabase& db, int tripId, double& emptyMiles, double& loadedMiles, double& linehaul,
                   double& fusu, double& carrierPct, QString& errorText)
{
    QSqlQuery trip(db);
    if (!SqlHelpers::execBound(
            trip,
            QStringLiteral(
                "SELECT CAST(COALESCE(empty_miles,0) AS REAL), CAST(COALESCE(loaded_miles,0) AS REAL), "
                "CAST(COALESCE(linehaul,0) AS REAL), CAST(COALESCE(fusu,0) AS REAL), "
                "CAST(COALESCE(carrier_pct,0) AS REAL) FROM trips WHERE id = ?"),
            {tripId}, errorText))
        return false;
    if (!trip.next()) {
        errorText = QStringLiteral("Trip %1 was not found.").arg(tripId);
        return false;
    }
    emptyMiles = trip.value(0).toDouble();
    loadedMiles = trip.value(1).toDouble();
    linehaul = trip.value(2).toDouble();
    fusu = trip.value(3).toDouble();
    carrierPct = trip.value(4).toDouble();
    return true;
}

} // namespace

bool refreshStoredTotals(QSqlDatabase& db, int tripId, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    double emptyMiles = 0, loadedMiles = 0, linehaul = 0, fusu = 0, carrierPct = 0;
    if (!readTripMiles(db, tripId, emptyMiles, loadedMiles, linehaul, fusu, carrierPct, errorText))
        return false;
    double payTotal = 0, costTotal = 0;
    for (const auto& [table, total] :
         {std::pair<QString, double*>{QStringLiteral("trip_pay_items"), &payTotal},
          std::pair<QString, double*>{QStringLiteral("trip_cost_items"), &costTotal}}) {
        QSqlQuery sum(db);
        if (!SqlHelpers::execBound(sum,
                                   QStringLiteral("SELECT CAST(COALESCE(amount,0) AS REAL) FROM ") + table +
                                       QStringLiteral(" WHERE trip_id = ? ORDER BY id ASC"),
                                   {tripId}, errorText))
            return false;
        while (sum.next())
            *total += sum.value(0).toDouble();
    }

    const TripFigures figures =
        computeTripFigures(emptyMiles, loadedMiles, linehaul, fusu, carrierPct, payTotal, costTotal);
    QList<StopTiming> timings;
    if (!TripsRepository::listStopTimings(db, tripId, timings, errorText))
        return false;
    const TripHours hours = computeTripHours(timings, figures.netRevenue, kTripBufferHours);
    QSqlQuery update(db);
    return SqlHelpers::execBound(
        update,
        QStringLiteral(
            "UPDATE trips SET total_miles = ?, carrier_make = ?, total_revenue = ?, total_cost = ?, "
            "net_revenue = ?, cpm = ?, trip_hours = ?, net_per_hour = ? WHERE id = ?"),
        {figures.totalMiles, figures.carrierMake, figures.totalRevenue, figures.totalCost, figures.netRevenue,
         figures.cpm, hours.hours, hours.netPerHour, tripId},
        errorText);
}

bool refreshStoredTrip(QSqlDatabase& db, int tripId, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    {
        // a trip another program deleted is an error before anything is written
        double emptyMiles = 0, loadedMiles = 0, linehaul = 0, fusu = 0, carrierPct = 0;
        if (!readTripMiles(db, tripId, emptyMiles, loadedMiles, linehaul, fusu, carrierPct, errorText))
            return false;
    }

    // the fuel rows as the fuel editor shows them: a type it does not know is shown and saved as Truck Fuel
    QList<FuelRow> fuel;
    {
        QSqlQuery rows(db);
        if (!SqlHelpers::execBound(
                rows,
                QStringLiteral(
                    "SELECT item_type, CAST(COALESCE(cost,0) AS REAL), CAST(COALESCE(discount,0) AS REAL), "
                    "CAST(COALESCE(gallons,0) AS REAL) FROM trip_detail_items WHERE trip_id = ? AND "
                    "LOWER(COALESCE(group_name,'')) = 'fuel' ORDER BY id ASC"),
                {tripId}, errorText))
            return false;
        while (rows.next()) {
            const QString type = FuelCostItems::normalizeFuelItemType(rows.value(0).toString());
            fuel.append({FuelCostItems::isFuelItemType(type) ? type : QStringLiteral("Truck Fuel"),
                         rows.value(1).toDouble(), rows.value(2).toDouble(), rows.value(3).toDouble()});
        }
    }

    // the cost items that mirror fuel are replaced by the sums of the fuel rows, appended after the others
    {
        QList<qint64> mirrored;
        QSqlQuery items(db);
        if (!SqlHelpers::execBound(
                items,
                QStringLiteral("SELECT id, name FROM trip_cost_items WHERE trip_id = ? ORDER BY id ASC"),
                {tripId}, errorText))
            return false;
        while (items.next())
            if (FuelCostItems::isMirroredCostItem(items.value(1).toString()))
                mirrored << items.value(0).toLongLong();
        items.finish();
        for (const qint64 id : mirrored) {
            QSqlQuery remove(db);
            if (!SqlHelpers::execBound(remove, QStringLiteral("DELETE FROM trip_cost_items WHERE id = ?"),
                                       {id}, errorText))
                return false;
        }
        for (const FuelCostItems::CostTotal& total : FuelCostItems::fuelCostTotals(fuel)) {
            QSqlQuery insert(db);
            if (!SqlHelpers::execBound(
                    insert,
                    QStringLiteral("INSERT INTO trip_cost_items (trip_id, name, amount) VALUES (?, ?, ?)"),
                    {tripId, total.name, total.amount}, errorText))
                return false;
        }
    }

    return refreshStoredTotals(db, tripId, errorText);
}

} // namespace StoredTripFigures
