/*
 * Turns a trip's figures and lists into positional SQL binds and runs the statements that store
 * them. updateTrip and insertTrip share the value list tripRowValues builds, so its order and the
 * column order of both statements must change together. The replace functions delete a trip's old
 * rows and insert the given list anew, so a failure between the two steps leaves the old rows gone
 * unless the caller's transaction rolls back. A new trip's row has to be inserted before its
 * lists, because their rows carry the id insertTrip hands back.
 */
#include "trips/TripWrites.h"

#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"

#include <QSqlQuery>

namespace TripWrites {
namespace {

// empty text is stored as '', never as NULL
QString storedText(const QString& text)
{
    // isEmpty would be true for both kinds of empty text; only isNull tells the one that would be
    // bound as NULL.
    return text.isNull() ? QStringLiteral("") : text;
}

// The statement must hold exactly one placeholder, the trip id. A trip that has no rows yet
// deletes nothing, which SQL counts as success, so a first save takes the same path as a later
// one.
bool deleteRows(QSqlDatabase& db, const QString& sql, int tripId, QString& errorText)
{
    return SqlHelpers::execBound(db, sql, {tripId}, errorText);
}

// one prepared insert run once per row; a row that fails stops the rest
template <typename Row, typename Bind>
bool insertRows(QSqlDatabase& db, const QString& sql, const QList<Row>& rows, Bind bind, QString& errorText)
{
    // An empty list is a valid new state: the replace functions have deleted the old rows by now,
    // so nothing is left to do.
    if (rows.isEmpty())
        return true;
    QSqlQuery insert(db);
    if (!insert.prepare(sql))
        return SqlHelpers::fail(insert, errorText);
    for (const Row& row : rows) {
        const QVariantList values = bind(row);
        // Binding by position overwrites the values of the row before, so bind must return one
        // value per placeholder, in the statement's order. For an item these are 0 trip_id, 1 name
        // and 2 amount.
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values.at(i));
        if (!insert.exec())
            return SqlHelpers::fail(insert, errorText);
    }
    insert.finish();
    return true;
}

} // namespace

// Mixes what was typed with what was computed from it, in column order: the total of the miles
// comes fifth, straight after the two mileages. insertTrip uses the 15 values as they are and
// takes created_at from the statement text; updateTrip needs a sixteenth.
QVariantList tripRowValues(const QString& tripNumber, const QString& payweek, double emptyMiles,
                           double loadedMiles, double linehaul, double fusu, double carrierPct,
                           const TripFigures& figures, const TripHours& hours)
{
    return {tripNumber,
            payweek,
            emptyMiles,
            loadedMiles,
            figures.totalMiles,
            linehaul,
            fusu,
            carrierPct,
            figures.carrierMake,
            figures.totalRevenue,
            figures.totalCost,
            figures.netRevenue,
            figures.cpm,
            hours.hours,
            hours.netPerHour};
}

bool updateTrip(QSqlDatabase& db, int tripId, const QVariantList& values, QString& errorText)
{
    // The id goes last because WHERE id = ? is the statement's last placeholder.
    QVariantList binds = values;
    binds << tripId;
    QSqlQuery query(db);
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral("UPDATE trips SET trip_no = ?, payweek = ?, empty_miles = ?, loaded_miles = ?, "
                           "total_miles = ?, linehaul = ?, fusu = ?, carrier_pct = ?, carrier_make = ?, "
                           "total_revenue = ?, total_cost = ?, net_revenue = ?, cpm = ?, trip_hours = ?, "
                           "net_per_hour = ? WHERE id = ?"),
            binds, errorText))
        return false;
    // An UPDATE whose WHERE meets no row still succeeds, so the row count has to be looked at
    // separately.
    if (query.numRowsAffected() == 0) {
        // saving onto a trip another window deleted must not report an update that stored nothing
        errorText = QStringLiteral("Trip ID %1 no longer exists in trips.db.").arg(tripId);
        return false;
    }
    return true;
}

bool insertTrip(QSqlDatabase& db, const QVariantList& values, int& tripId, QString& errorText)
{
    const SqlDialect dialect = SqlDialect::of(db);
    QSqlQuery query(db);
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral(
                "INSERT INTO trips (trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, "
                "fusu, carrier_pct, carrier_make, total_revenue, total_cost, net_revenue, cpm, "
                "trip_hours, net_per_hour, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ") +
                dialect.currentTimestamp() + QStringLiteral(")") + dialect.returningId(),
            values, errorText))
        return false;
    // The id is taken through the query that ran the insert, so this has to happen before that
    // query is used again or destroyed. On a failed insert tripId keeps the value it came with.
    tripId = dialect.newId(query).toInt();
    return true;
}

// Leaves the trip number, payweek, both mileages, linehaul, fusu and carrier percent as stored, so
// a save of one list cannot write form fields that were typed but not saved.
bool updateStoredTotals(QSqlDatabase& db, int tripId, const TripFigures& figures, const TripHours& hours,
                        QString& errorText)
{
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

// The sequence of the stops is kept in stop_order, taken from each stop's own order field and not
// from its place in the list.
bool replaceStops(QSqlDatabase& db, int tripId, const QList<StopRow>& stops, QString& errorText)
{
    if (!deleteRows(db, QStringLiteral("DELETE FROM trip_stops WHERE trip_id = ?"), tripId, errorText))
        return false;
    return insertRows(
        db,
        QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type, location_code, appt, stop_order, "
                       "has_appointment_window, appt_latest) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        stops,
        [tripId](const StopRow& stop) {
            return QVariantList{tripId,
                                storedText(stop.stopType),
                                storedText(stop.locationCode),
                                storedText(stop.earliestIso),
                                stop.order,
                                stop.window ? 1 : 0,
                                storedText(stop.latestIso)};
        },
        errorText);
}

bool replaceItems(QSqlDatabase& db, const QString& table, int tripId, const QList<ItemRow>& items,
                  QString& errorText)
{
    // only these two literals are ever spliced into the statements
    if (table != QLatin1String("trip_pay_items") && table != QLatin1String("trip_cost_items")) {
        errorText = QStringLiteral("Unsupported item history table.");
        return false;
    }
    // A table name cannot be bound as a value, so it is joined into the text, and the check above
    // has to come before both statements.
    if (!deleteRows(db, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE trip_id = ?"), tripId,
                    errorText))
        return false;
    return insertRows(
        db,
        QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (trip_id, name, amount) VALUES (?, ?, ?)"),
        items,
        [tripId](const ItemRow& item) {
            return QVariantList{tripId, item.name, item.amount};
        },
        errorText);
}

// trip_detail_items can hold other groups too, so only rows whose group reads fuel in any letter
// case are replaced: 'Fuel' goes, 'Other' stays, and a NULL group compares as '' and stays. The
// new rows get the group 'fuel' from the statement itself.
bool replaceFuelRows(QSqlDatabase& db, int tripId, const QList<FuelRow>& rows, QString& errorText)
{
    if (!deleteRows(db,
                    QStringLiteral("DELETE FROM trip_detail_items WHERE trip_id = ? AND "
                                   "LOWER(COALESCE(group_name,'')) = 'fuel'"),
                    tripId, errorText))
        return false;
    return insertRows(
        db,
        QStringLiteral(
            "INSERT INTO trip_detail_items (trip_id, group_name, item_type, cost, discount, gallons, "
            "created_at) VALUES (?, 'fuel', ?, ?, ?, ?, ") +
            SqlDialect::of(db).currentTimestamp() + QStringLiteral(")"),
        rows,
        [tripId](const FuelRow& row) {
            return QVariantList{tripId, row.itemType, row.cost, row.discount, row.gallons};
        },
        errorText);
}

} // namespace TripWrites
