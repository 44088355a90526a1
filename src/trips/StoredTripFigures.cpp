/*
 * Recomputes the derived parts of a stored trip directly in the database, without the editor's
 * tables. refreshStoredTrip first rebuilds the cost items that mirror fuel from the stored fuel
 * rows, then hands over to refreshStoredTotals, which reads the trip's values, lists and stops and
 * writes the resulting figures. That order matters, because the totals are computed from the cost
 * items as they stand at that moment. No transaction is opened here, so a failure part way leaves
 * earlier statements for the caller to roll back.
 */
#include "trips/StoredTripFigures.h"

#include "data/DatabaseLocator.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "trips/FuelCostItems.h"
#include "trips/TripEditor.h"
#include "trips/TripFigures.h"
#include "trips/TripsRepository.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace StoredTripFigures {

namespace {

// a trip another program deleted is an error before anything is written
bool readTripValues(QSqlDatabase& db, int tripId, TripEditor::Values& values, QString& errorText)
{
    // Separates a query that failed, which brings its own error text, from one that ran but
    // matched no trip, which gets its text below.
    bool found = false;
    if (!TripsRepository::readTripValues(db, tripId, values.emptyMiles, values.loadedMiles, values.linehaul,
                                         values.fusu, values.carrierPct, found, errorText))
        return false;
    if (!found) {
        errorText = QStringLiteral("Trip %1 was not found.").arg(tripId);
        return false;
    }
    return true;
}

// the amounts as the totals read them: NULL and text that is no figure count as 0
bool readAmounts(QSqlDatabase& db, const QString& table, int tripId, QList<TripWrites::ItemRow>& items,
                 QString& errorText)
{
    QSqlQuery sum(db);
    // A placeholder cannot stand for a table name, so the name is joined into the statement; the
    // callers pass fixed literals. The trip id is bound.
    if (!SqlHelpers::execBound(
            sum,
            QStringLiteral("SELECT ") + SqlDialect::of(db).number(QStringLiteral("amount")) +
                QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE trip_id = ? ORDER BY id ASC"),
            {tripId}, errorText))
        return false;
    // The name stays empty because only the amount is selected.
    while (sum.next())
        items << TripWrites::ItemRow{QString(), sum.value(0).toDouble()};
    return true;
}

} // namespace

// Everything is read before the single update at the end, so a failed read leaves the stored
// totals as they were.
bool refreshStoredTotals(QSqlDatabase& db, int tripId, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    TripEditor::Values values;
    if (!readTripValues(db, tripId, values, errorText))
        return false;
    // the lists as the file holds them, through the computation a save uses
    TripEditor::Lists lists;
    // The second list is not read when the first fails, so the error text stays that of the first
    // failure.
    if (!readAmounts(db, QStringLiteral("trip_pay_items"), tripId, lists.payItems, errorText) ||
        !readAmounts(db, QStringLiteral("trip_cost_items"), tripId, lists.costItems, errorText))
        return false;
    QList<TripsRepository::StoredStop> stops;
    if (!TripsRepository::readStops(db, tripId, stops, errorText))
        return false;
    for (const TripsRepository::StoredStop& stored : std::as_const(stops))
        lists.stops << stored.stop;
    const TripEditor::StoredFigures stored = TripEditor::storedFigures(values, lists);
    return TripWrites::updateStoredTotals(db, tripId, stored.figures, stored.hours, errorText);
}

bool refreshStoredTrip(QSqlDatabase& db, int tripId, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    {
        // The values are read only to learn that the trip exists and are then dropped;
        // refreshStoredTotals reads them again. Without this check, cost items could be written
        // for a missing trip before the error appeared.
        TripEditor::Values values;
        if (!readTripValues(db, tripId, values, errorText))
            return false;
    }

    // the fuel rows as the fuel editor shows them: a type it does not know is shown and saved as Truck Fuel
    QList<FuelRow> fuel;
    const SqlDialect dialect = SqlDialect::of(db);
    {
        // The block ends this query's life before the cost items are changed.
        QSqlQuery rows(db);
        // The group name is matched in any letter case, so "Fuel" and "FUEL" both count, while a
        // NULL group becomes an empty string and is left out.
        if (!SqlHelpers::execBound(
                rows,
                QStringLiteral("SELECT item_type, ") + dialect.number(QStringLiteral("cost")) +
                    QStringLiteral(", ") + dialect.number(QStringLiteral("discount")) + QStringLiteral(", ") +
                    dialect.number(QStringLiteral("gallons")) +
                    QStringLiteral(" FROM trip_detail_items WHERE trip_id = ? AND "
                                   "LOWER(COALESCE(group_name,'')) = 'fuel' ORDER BY id ASC"),
                {tripId}, errorText))
            return false;
        while (rows.next()) {
            const QString type = FuelCostItems::normalizeFuelItemType(rows.value(0).toString());
            // Cost, discount and gallons are taken by position, so the SELECT order and the order
            // of the FuelRow fields must stay in step.
            fuel.append({FuelCostItems::isFuelItemType(type) ? type : QStringLiteral("Truck Fuel"),
                         rows.value(1).toDouble(), rows.value(2).toDouble(), rows.value(3).toDouble()});
        }
    }

    // the cost items that mirror fuel are replaced by the sums of the fuel rows, appended after the others
    {
        // The ids are collected first because the name test is C++ code and cannot be part of the
        // DELETE.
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
        // Ends the read on trip_cost_items before rows of that same table are deleted.
        items.finish();
        for (const qint64 id : mirrored) {
            QSqlQuery remove(db);
            if (!SqlHelpers::execBound(remove, QStringLiteral("DELETE FROM trip_cost_items WHERE id = ?"),
                                       {id}, errorText))
                return false;
        }
        // The names inserted here must be ones isMirroredCostItem recognises; otherwise the next
        // run would not remove them and would add a second set.
        for (const FuelCostItems::CostTotal& total : FuelCostItems::fuelCostTotals(fuel)) {
            QSqlQuery insert(db);
            if (!SqlHelpers::execBound(
                    insert,
                    QStringLiteral("INSERT INTO trip_cost_items (trip_id, name, amount) VALUES (?, ?, ?)"),
                    {tripId, total.name, total.amount}, errorText))
                return false;
        }
    }

    // Has to be last: run before the inserts, it would store totals based on the old fuel costs.
    return refreshStoredTotals(db, tripId, errorText);
}

} // namespace StoredTripFigures
