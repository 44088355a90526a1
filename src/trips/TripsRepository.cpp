#include "trips/TripsRepository.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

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

const QString kStopColumns =
    QStringLiteral("SELECT trip_id, stop_type, appt, COALESCE(has_appointment_window, 0), "
                   "COALESCE(appt_latest, ''), stop_order, "
                   "id FROM trip_stops");

// A stop's place in its trip as SQLite orders "stop_order ASC, id ASC": NULL first, then numbers, then texts.
struct StopPlace
{
    int kind = 0;
    double number = 0.0;
    QString text;
    qint64 id = 0;

    static StopPlace of(const QVariant& order, const QVariant& id)
    {
        StopPlace place;
        place.id = id.toLongLong();
        if (order.isNull())
            return place;
        switch (order.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            place.kind = 1;
            place.number = order.toDouble();
            break;
        default:
            place.kind = 2;
            place.text = order.toString();
        }
        return place;
    }
    bool operator<(const StopPlace& other) const
    {
        if (kind != other.kind)
            return kind < other.kind;
        if (kind == 1 && number != other.number)
            return number < other.number;
        if (kind == 2 && text != other.text)
            return text < other.text;
        return id < other.id;
    }
};

void fillRow(const QSqlQuery& query, TripListRow& row)
{
    const QVariant id = query.value(0);
    bool ok = false;
    const qlonglong wide = id.toLongLong(&ok);
    // an id beyond int cannot be loaded into the form; it lists without hours like an unreadable one
    row.id = ok && wide > 0 && wide <= std::numeric_limits<int>::max() ? int(wide) : 0;
    row.tripNo = databaseValueText(query.value(1));
    row.payweek = databaseValueText(query.value(2));
    for (int column = TripListRow::EmptyMiles; column < TripListRow::ColumnCount; ++column)
        row.figure(column) = StoredNumber::fromValue(query.value(column));
    row.hours = TripHours();
    row.hoursFromStops = false;
}

qlonglong stopTripId(const QSqlQuery& stops)
{
    bool ok = false;
    const qlonglong id = stops.value(0).toLongLong(&ok);
    return ok ? id : std::numeric_limits<qlonglong>::max();
}

template <typename Stops> void setHours(TripListRow& row, const Stops& timings)
{
    // the list shows the net of the stored figures, as read back from the cell it shows
    const StoredNumber& net = row.figure(TripListRow::NetRevenue);
    const double netRevenue =
        net.kind == StoredNumber::Kind::Text ? parseDisplayNumber(net.text) : net.number;
    row.hours = computeTripHours(timings, netRevenue, kTripBufferHours);
    row.hoursFromStops = true;
}

const QString kTripStopsOrdered = QStringLiteral(
    "SELECT stop_type, appt, COALESCE(has_appointment_window, 0), COALESCE(appt_latest, '') FROM "
    "trip_stops WHERE trip_id = ? ORDER BY stop_order ASC, id ASC");

// the stops of one trip in their order, read as the list refresh reads them
QList<StopMoment> listStopMoments(QSqlDatabase& db, int tripId, PreparedRead& read)
{
    QList<StopMoment> moments;
    if (!read.exec(db, {tripId}))
        return moments;
    QSqlQuery& query = read.query();
    AppointmentReader reader;
    while (query.next())
        moments << reader.moment(query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toInt() != 0, query.value(3).toString());
    query.finish();
    return moments;
}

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

bool readTrips(QSqlDatabase& db, const QString& payweekFilter,
               const std::function<void(const TripListRow&)>& sink, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString filter = payweekFilter.trimmed();
    const bool all = filter.isEmpty() || filter == QLatin1String("All Payweeks");
    QSqlQuery trips(db);
    trips.setForwardOnly(true);
    QSqlQuery stops(db);
    stops.setForwardOnly(true);
    bool ok = false;
    if (all) {
        ok = trips.exec(kTripColumns + QStringLiteral(" ORDER BY id DESC"));
        // stops in the trips' order, so one pass beside the trips finds each trip's stops
        // grouped by trip only: the few stops of a trip are put in order here, cheaper than a sort in SQLite
        ok = ok && stops.exec(kStopColumns + QStringLiteral(" ORDER BY trip_id DESC"));
    } else {
        ok = trips.prepare(kTripColumns +
                           QStringLiteral(" WHERE TRIM(COALESCE(payweek,'')) = ? ORDER BY id DESC"));
        if (ok) {
            trips.addBindValue(filter);
            ok = trips.exec();
        }
        ok =
            ok && stops.prepare(kStopColumns + QStringLiteral(" WHERE trip_id IN (SELECT id FROM trips WHERE "
                                                              "TRIM(COALESCE(payweek,'')) = ?) ORDER BY "
                                                              "trip_id DESC"));
        if (ok) {
            stops.addBindValue(filter);
            ok = stops.exec();
        }
    }
    if (!ok) {
        errorText = trips.lastError().isValid() ? trips.lastError().text() : stops.lastError().text();
        return false;
    }
    bool haveStop = stops.next();
    TripListRow row;
    AppointmentReader reader;
    QList<StopMoment> timings;
    QList<QPair<StopPlace, StopMoment>> placed;
    while (trips.next()) {
        fillRow(trips, row);
        timings.clear();
        placed.clear();
        if (row.id > 0) {
            // stops of ids above this one (or of no readable id) belong to no listed trip
            while (haveStop && stopTripId(stops) > row.id)
                haveStop = stops.next();
            while (haveStop && stopTripId(stops) == row.id) {
                placed.append({StopPlace::of(stops.value(5), stops.value(6)),
                               reader.moment(stops.value(1).toString(), stops.value(2).toString(),
                                             stops.value(3).toInt() != 0, stops.value(4).toString())});
                haveStop = stops.next();
            }
            std::sort(placed.begin(), placed.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& stop : placed)
                timings << stop.second;
            setHours(row, timings);
        }
        sink(row);
    }
    if (trips.lastError().isValid()) {
        errorText = trips.lastError().text();
        return false;
    }
    return true;
}

bool listTrips(QSqlDatabase& db, const QString& payweekFilter, QList<TripListRow>& rows, QString& errorText)
{
    rows.clear();
    const bool ok = readTrips(
        db, payweekFilter, [&rows](const TripListRow& row) { rows << row; }, errorText);
    if (!ok)
        rows.clear();
    return ok;
}

TripReads::TripReads() : trip(kTripColumns + QStringLiteral(" WHERE id = ?")), stops(kTripStopsOrdered) {}

bool readTrip(QSqlDatabase& db, int tripId, TripListRow& row, bool& found, QString& errorText)
{
    TripReads reads;
    return readTrip(db, tripId, row, found, errorText, reads);
}

bool readTrip(QSqlDatabase& db, int tripId, TripListRow& row, bool& found, QString& errorText,
              TripReads& reads)
{
    row = TripListRow();
    found = false;
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (!reads.trip.exec(db, {tripId})) {
        errorText = reads.trip.errorText();
        return false;
    }
    QSqlQuery& query = reads.trip.query();
    if (!query.next()) {
        query.finish();
        return true;
    }
    fillRow(query, row);
    query.finish();
    found = true;
    if (row.id > 0)
        setHours(row, listStopMoments(db, row.id, reads.stops));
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

} // namespace TripsRepository
