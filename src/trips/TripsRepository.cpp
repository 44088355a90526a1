/*
 * Reads trips, with their stops, items and fuel rows, from the trips database, and holds the
 * compact storage of one list row's figures. For the list, readTrips runs a trips select and a
 * stops select, keeps the stops that can count in memory, sorts them by trip, and hands over one
 * finished row at a time with its hours computed. readTrip builds the same row for a single id
 * through the same fillRow and setHours, so a refreshed row matches the list. The remaining
 * functions serve the editors, delete a trip or add a location code. Results come back through
 * reference arguments, with false and an error text on failure.
 */
#include "trips/TripsRepository.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

// Place of a column's text in m_texts, which holds only the figures that are texts, in column
// order: the set bits below the column's own are counted. With texts at bits 0 and 3, bit 3 masks
// with 0b111, counts one and gets index 1. There is no range check here, so callers test the
// column first.
int TripListRow::textIndex(int column) const
{
    const int bit = column - EmptyMiles;
    return qPopulationCount(quint32(m_textMask) & ((1u << bit) - 1));
}

// A column outside the figures and a null figure both give a default StoredNumber. The null bit is
// tested before the text bit, so a stale value in m_numbers does not show.
StoredNumber TripListRow::figure(int column) const
{
    const int bit = column - EmptyMiles;
    StoredNumber figure;
    if (bit < 0 || bit >= kFigureCount || (m_nullMask >> bit & 1))
        return figure;
    if (m_textMask >> bit & 1) {
        figure.kind = StoredNumber::Kind::Text;
        figure.text = m_texts.value(textIndex(column));
        return figure;
    }
    figure.kind = StoredNumber::Kind::Number;
    figure.number = m_numbers[bit];
    return figure;
}

// Keeps the two masks, m_numbers and m_texts in step. A column outside the figures is ignored.
void TripListRow::setFigure(int column, const StoredNumber& figure)
{
    const int bit = column - EmptyMiles;
    if (bit < 0 || bit >= kFigureCount)
        return;
    // The old text goes first, while the mask still describes m_texts; clearing the bit without
    // removing the text would shift the index of each later text by one.
    if (m_textMask >> bit & 1) {
        m_texts.removeAt(textIndex(column));
        m_textMask &= quint16(~(1u << bit));
    }
    m_numbers[bit] = figure.number;
    m_nullMask = figure.kind == StoredNumber::Kind::Null ? quint16(m_nullMask | 1u << bit)
                                                         : quint16(m_nullMask & ~(1u << bit));
    // textIndex counts only lower bits, so the place is right before the column's own bit is set.
    // With texts at bits 1 and 4, a new text at bit 2 gets index 1 and lands between them.
    if (figure.kind == StoredNumber::Kind::Text) {
        m_texts.insert(textIndex(column), figure.text);
        m_textMask |= quint16(1u << bit);
    }
}

// Marks each figure null by setting the low kFigureCount bits; four figures would give 0b1111. The
// old values stay in m_numbers, hidden by the null bits until a setter writes over them.
void TripListRow::clearFigures()
{
    m_nullMask = quint16((1u << kFigureCount) - 1);
    m_textMask = 0;
    if (!m_texts.isEmpty())
        m_texts.clear();
}

// The short way for a plain number: one store and one cleared null bit.
void TripListRow::setNumber(int column, double number)
{
    const int bit = column - EmptyMiles;
    if (bit < 0 || bit >= kFigureCount)
        return;
    // A figure that was a text takes the long way, because its entry in m_texts has to be removed
    // along with its bit.
    if (m_textMask >> bit & 1) {
        setFigure(column, StoredNumber::of(number));
        return;
    }
    m_numbers[bit] = number;
    m_nullMask &= quint16(~(1u << bit));
}

namespace TripsRepository {
namespace {

// Reads four neighbouring columns starting at first: stop type, appointment, window flag, latest
// time. The select has to list them in that order.
StopTiming timingFrom(const QSqlQuery& query, int first)
{
    return stopTimingFromTexts(query.value(first).toString(), query.value(first + 1).toString(),
                               query.value(first + 2).toInt() != 0, query.value(first + 3).toString());
}

// fillRow reads these by position, so the order is part of the contract: the figures start at
// place 3, matching TripListRow::EmptyMiles, and run on in the order of the row's columns. Callers
// append their own WHERE and ORDER BY.
const QString kTripColumns = QStringLiteral(
    "SELECT id, trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, fusu, carrier_pct, "
    "total_revenue, total_cost, net_revenue, cpm, trip_hours, net_per_hour FROM trips");

// In the order the rows were written: the stops are put in their trips' order here, cheaper than a sort
// in SQLite, and the id breaks a tie in stop_order because the sort below keeps the read order.
// The two stop types the program writes come as the numbers 1 and 2, any other as its text (a TEXT
// column holds no numbers); the latest time only where a window can be.
QString stopColumns(const SqlDialect& dialect)
{
    // readListedStops takes the columns by position: trip 0, order 1, type 2, appointment 3,
    // window flag 4, latest time 5. A flag of NULL or 0 makes column 5 NULL, so no text is fetched
    // for a stop without a window.
    const QString window = QStringLiteral("has_appointment_window");
    return QStringLiteral("SELECT trip_id, stop_order, ") +
           dialect.codedText(QStringLiteral("stop_type"),
                             {QStringLiteral("shipper"), QStringLiteral("receiver")}) +
           QStringLiteral(
               ", appt, COALESCE(has_appointment_window, 0), CASE WHEN has_appointment_window IS NULL "
               "OR ") +
           dialect.isSameAs(window, QStringLiteral("0")) +
           QStringLiteral(" THEN NULL ELSE COALESCE(appt_latest, '') END FROM trip_stops");
}

// Undoes the coding of stopColumns: an integer 1 is a shipper and another integer a receiver,
// while a text is left to roleOf. The variant's type decides, so a stored text "1" is not taken
// for the code.
StopMoment::Role stopRole(const QVariant& type)
{
    switch (type.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return type.toInt() == 1 ? StopMoment::Shipper : StopMoment::Receiver;
    default:
        return StopMoment::roleOf(type.toString());
    }
}

// A stop that can give a trip its hours (a shipper or receiver with a readable time), with its place in
// its trip as SQLite orders "stop_order ASC, id ASC": NULL first, then numbers, then texts, then by id.
struct ListedStop
{
    qlonglong tripId = 0;
    double orderNumber = 0.0;
    qint32 orderText = -1; // index into the texts of the read
    // 0 for NULL, 1 for a number, 2 for a text; comparing the kinds gives SQLite's order between
    // them.
    quint8 orderKind = 0;
    StopMoment moment;
};

// Fills the sort key of a stop. A NULL order leaves kind 0, which sorts first. A text is appended
// to orderTexts and only its index kept in the stop, so that list has to live until the sort is
// done.
void placeStop(const QVariant& order, ListedStop& stop, QStringList& orderTexts)
{
    if (order.isNull())
        return;
    switch (order.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        stop.orderKind = 1;
        stop.orderNumber = order.toDouble();
        break;
    default:
        stop.orderKind = 2;
        stop.orderText = qint32(orderTexts.size());
        orderTexts << order.toString();
    }
}

// Fills a row from the current record of a kTripColumns select. The row may be one used before, so
// each part is set anew, including the hours, which setHours adds later only for a usable id.
void fillRow(const QSqlQuery& query, TripListRow& row)
{
    row.clearFigures(); // the sink may have taken the row before: its texts went with it
    const QVariant id = query.value(0);
    bool ok = false;
    const qlonglong wide = id.toLongLong(&ok);
    // an id beyond int cannot be loaded into the form; it lists without hours like an unreadable one
    row.id = ok && wide > 0 && wide <= std::numeric_limits<int>::max() ? int(wide) : 0;
    row.tripNo = databaseValueText(query.value(1));
    row.payweek = databaseValueText(query.value(2));
    // The column number serves both as the figure's place in the row and as its position in the
    // select.
    for (int column = TripListRow::EmptyMiles; column < TripListRow::ColumnCount; ++column) {
        const QVariant value = query.value(column);
        // most figures are finite reals: set in place, without a fresh StoredNumber per cell
        if (value.typeId() == QMetaType::Double && !value.isNull()) {
            // Reads the double straight out of the variant's storage, which is valid only because
            // the type was tested just above.
            const double number = *static_cast<const double*>(value.constData());
            if (std::isfinite(number)) {
                row.setNumber(column, number);
                continue;
            }
        }
        // Nulls, integers, texts and reals that are not finite arrive here.
        row.setFigure(column, StoredNumber::fromValue(value));
    }
    row.hours = TripHours();
    row.hoursFromStops = false;
}

// An unreadable trip id becomes the largest qlonglong. Such a stop sorts to the end of the list,
// where readTrips skips it, since a row id is at most the largest int.
qlonglong stopTripId(const QSqlQuery& stops)
{
    bool ok = false;
    const qlonglong id = stops.value(0).toLongLong(&ok);
    return ok ? id : std::numeric_limits<qlonglong>::max();
}

// Needs the figures filled first, as the net per hour comes from the row's own net revenue. The
// stops must be in their trip's order.
template <typename Stops> void setHours(TripListRow& row, const Stops& timings)
{
    // the list shows the net of the stored figures, as read back from the cell it shows
    const StoredNumber net = row.figure(TripListRow::NetRevenue);
    // A net stored as text is parsed to a number here; otherwise the number is used as it is.
    const double netRevenue =
        net.kind == StoredNumber::Kind::Text ? parseDisplayNumber(net.text) : net.number;
    row.hours = computeTripHours(timings, netRevenue, kTripBufferHours);
    row.hoursFromStops = true;
}

// The same order that readListedStops builds in memory, with id breaking a tie in stop_order. If
// the two differed, a row read again alone could show other hours than in the full list.
const QString kTripStopsOrdered = QStringLiteral(
    "SELECT stop_type, appt, COALESCE(has_appointment_window, 0), COALESCE(appt_latest, '') FROM "
    "trip_stops WHERE trip_id = ? ORDER BY stop_order ASC, id ASC");

// the stops of one trip in their order, read as the list refresh reads them
bool listStopMoments(QSqlDatabase& db, int tripId, QList<StopMoment>& moments, QString& errorText)
{
    moments.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(query, kTripStopsOrdered, {tripId}, errorText))
        return false;
    AppointmentReader reader;
    while (query.next())
        moments << reader.moment(query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toInt() != 0, query.value(3).toString());
    // next() returns false both at the end and on a failure, so only the error tells them apart.
    // Stops read before a failure are dropped, as half a trip would give wrong hours.
    if (query.lastError().isValid()) {
        errorText = query.lastError().text();
        moments.clear();
        query.finish();
        return false;
    }
    query.finish();
    return true;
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

// The distinct payweeks in use, trimmed, for a filter. They sort as texts in descending order, so
// "9" comes before "10".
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
        // SQL TRIM strips spaces only, while trimmed() also strips tabs and line breaks, so a
        // value that passed the WHERE can still turn out blank here.
        if (!payweek.isEmpty())
            payweeks << payweek;
    }
    return true;
}

namespace {

// The trips of the list (highest id first) and their stops (by id) as two statements side by side.
bool selectTripsAndStops(QSqlQuery& trips, QSqlQuery& stops, const QString& payweekFilter, QString& errorText)
{
    // An empty filter and the text "All Payweeks" both mean the whole list; another text must
    // equal the trimmed payweek.
    const QString filter = payweekFilter.trimmed();
    const bool all = filter.isEmpty() || filter == QLatin1String("All Payweeks");
    // the trips are read beside the stops: where the driver streams only one result at a time, the trips
    // are fetched whole first
    trips.setForwardOnly(SqlDialect::of(trips).interleavesReads());
    stops.setForwardOnly(true);
    bool ok = false;
    const QString stopsSelect = stopColumns(SqlDialect::of(stops));
    if (all) {
        // Descending ids are required by readTrips, which walks the sorted stops from their end.
        ok = trips.exec(kTripColumns + QStringLiteral(" ORDER BY id DESC"));
        // The id order matters although the stops are sorted again later: the stable sort keeps it
        // for stops with equal stop_order.
        ok = ok && stops.exec(stopsSelect + QStringLiteral(" ORDER BY id"));
    } else {
        ok = trips.prepare(kTripColumns +
                           QStringLiteral(" WHERE TRIM(COALESCE(payweek,'')) = ? ORDER BY id DESC"));
        if (ok) {
            trips.addBindValue(filter);
            ok = trips.exec();
        }
        // Repeats the payweek condition of the trips select with the same bound filter, so only
        // stops of listed trips are read.
        ok = ok && stops.prepare(stopsSelect + QStringLiteral(" WHERE trip_id IN (SELECT id FROM trips WHERE "
                                                              "TRIM(COALESCE(payweek,'')) = ?) ORDER BY id"));
        if (ok) {
            stops.addBindValue(filter);
            ok = stops.exec();
        }
    }
    // The stops statement runs only after the trips statement worked, so an error on trips is the
    // first one and is reported ahead of the other.
    if (!ok)
        errorText = trips.lastError().isValid() ? trips.lastError().text() : stops.lastError().text();
    return ok;
}

// Only the stops that can count are kept: the first readable shipper and the last readable receiver of
// a trip are all its hours need. Sorted by trip, then in stop order.
bool readListedStops(QSqlQuery& stops, QList<ListedStop>& listed, QString& errorText)
{
    // Reads the stops to their end before the caller steps through the trips. Stops of another
    // role are skipped before their times are parsed, and those without a valid moment before
    // their place is stored.
    AppointmentReader reader;
    QStringList orderTexts;
    while (stops.next()) {
        const StopMoment::Role role = stopRole(stops.value(2));
        if (role == StopMoment::OtherStop)
            continue;
        ListedStop stop;
        const bool window = stops.value(4).toInt() != 0;
        stop.moment = reader.moment(role, stops.value(3).toString(), window,
                                    window ? stops.value(5).toString() : QString());
        if (!stop.moment.valid)
            continue;
        stop.tripId = stopTripId(stops);
        placeStop(stops.value(1), stop, orderTexts);
        listed.append(stop);
    }
    if (stops.lastError().isValid()) {
        errorText = stops.lastError().text();
        return false;
    }
    stops.finish();
    // Orders by trip, then kind, then value. Within one trip the orders "x", 10, NULL and 2 become
    // NULL, 2, 10, "x": numbers compare as numbers, whereas the texts "10" and "2" would stay in
    // that order. Equal keys must compare false so that the stable sort leaves them by id.
    std::stable_sort(listed.begin(), listed.end(), [&orderTexts](const ListedStop& a, const ListedStop& b) {
        if (a.tripId != b.tripId)
            return a.tripId < b.tripId;
        if (a.orderKind != b.orderKind)
            return a.orderKind < b.orderKind;
        if (a.orderKind == 1)
            return a.orderNumber < b.orderNumber;
        if (a.orderKind == 2)
            return orderTexts.at(a.orderText) < orderTexts.at(b.orderText);
        return false;
    });
    return true;
}

} // namespace

// Calls the sink once per trip, highest id first, with the hours already set. The sink may move
// the row away. A failure midway returns false after some rows were delivered, so the caller has
// to discard those itself.
bool readTrips(QSqlDatabase& db, const QString& payweekFilter, const std::function<void(TripListRow&)>& sink,
               QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery trips(db);
    QSqlQuery stops(db);
    QList<ListedStop> listed;
    if (!selectTripsAndStops(trips, stops, payweekFilter, errorText) ||
        !readListedStops(stops, listed, errorText))
        return false;

    // the trips come highest id first: their stops are taken from the end of the sorted list
    qsizetype end = listed.size();
    TripListRow row;
    QList<StopMoment> timings;
    while (trips.next()) {
        fillRow(trips, row);
        // A row whose id was unusable has id 0: it is still listed, without hours, and leaves the
        // position in the stops alone.
        if (row.id > 0) {
            // Skips stops whose trip id is higher than this one and so belongs to no trip still to
            // come. With stops of trips 3, 3, 5, 9 and the trips 5 and 3, trip 5 moves end from 4
            // to 3 and takes index 2; trip 3 then takes indexes 0 and 1.
            while (end > 0 && listed.at(end - 1).tripId > row.id)
                --end;
            qsizetype begin = end;
            while (begin > 0 && listed.at(begin - 1).tripId == row.id)
                --begin;
            timings.clear();
            // The range was found backwards but is copied forwards, which keeps the stops in their
            // order.
            for (qsizetype i = begin; i < end; ++i)
                timings << listed.at(i).moment;
            // The next trip has a lower id, so its stops lie before this range. Each stop is
            // passed once over the whole read.
            end = begin;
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

// Collects readTrips into a list. Rows are moved out of the shared row, and a failed read leaves
// the list empty instead of partly filled.
bool listTrips(QSqlDatabase& db, const QString& payweekFilter, QList<TripListRow>& rows, QString& errorText)
{
    rows.clear();
    const bool ok = readTrips(
        db, payweekFilter, [&rows](TripListRow& row) { rows << std::move(row); }, errorText);
    if (!ok)
        rows.clear();
    return ok;
}

// Reads one list row again. The return value tells whether the read worked, found whether the trip
// exists: a deleted trip gives true with found false and an empty row.
bool readTrip(QSqlDatabase& db, int tripId, TripListRow& row, bool& found, QString& errorText)
{
    row = TripListRow();
    found = false;
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(query, kTripColumns + QStringLiteral(" WHERE id = ?"), {tripId}, errorText))
        return false;
    if (!query.next()) {
        query.finish();
        return true;
    }
    fillRow(query, row);
    // Ends the trip's statement before the stops are read over the same connection.
    query.finish();
    if (row.id > 0) {
        // hours from stops that could not be read would be a wrong figure, not a missing one
        QList<StopMoment> moments;
        if (!listStopMoments(db, row.id, moments, errorText)) {
            // The figures were already filled, so the row is emptied again and found stays false.
            row = TripListRow();
            return false;
        }
        setHours(row, moments);
    }
    found = true;
    return true;
}

// The distinct trimmed names used in one item table, sorted without regard to case. Another table
// name is refused with an error before a statement is built.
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
    const SqlDialect dialect = SqlDialect::of(db);
    // The sort expression refers to the alias item_name, so the two have to be renamed together.
    if (!query.exec(
            dialect.sortedRows(QStringLiteral("SELECT DISTINCT TRIM(COALESCE(name,'')) AS item_name FROM ") +
                                   table + QStringLiteral(" WHERE TRIM(COALESCE(name,'')) <> ''"),
                               dialect.orderNoCase(QStringLiteral("item_name")) + QStringLiteral(" ASC")))) {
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

// The stops of one trip as timings, in stop order. On a failed read the list comes back empty.
bool listStopTimings(QSqlDatabase& db, int tripId, QList<StopTiming>& timings, QString& errorText)
{
    timings.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    // An id of zero or less stands for no stored trip: success with an empty list, and no query is
    // run.
    if (tripId <= 0)
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(query,
                               QStringLiteral("SELECT stop_type, appt, COALESCE(has_appointment_window, 0), "
                                              "COALESCE(appt_latest, '') FROM trip_stops WHERE trip_id = ? "
                                              "ORDER BY stop_order ASC, id ASC"),
                               {tripId}, errorText))
        return false;
    while (query.next())
        timings << timingFrom(query, 0);
    if (query.lastError().isValid()) {
        timings.clear();
        return SqlHelpers::fail(query, errorText);
    }
    return true;
}

namespace {

// A table name cannot be bound like a value, so it is compared exactly, case included, before
// being spliced in. errorText is written only on refusal.
bool isItemTable(const QString& table, QString& errorText)
{
    // only these two literals are ever spliced into the statements
    if (table == QLatin1String("trip_pay_items") || table == QLatin1String("trip_cost_items"))
        return true;
    errorText = QStringLiteral("Unsupported item history table.");
    return false;
}

} // namespace

// Reads a trip's stops with two notions of order: order is the position in the sorted result,
// orderText what the file holds. Stored orders 5, 5, 9 give positions 0, 1, 2 and the texts "5",
// "5", "9".
bool readStops(QSqlDatabase& db, int tripId, QList<StoredStop>& stops, QString& errorText)
{
    stops.clear();
    errorText.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral("SELECT stop_type, location_code, appt, stop_order, "
                           "COALESCE(has_appointment_window, 0), COALESCE(appt_latest, '') FROM trip_stops "
                           "WHERE trip_id = ? ORDER BY stop_order ASC, id ASC"),
            {tripId}, errorText))
        return false;
    while (query.next()) {
        StoredStop stored;
        stored.stop.stopType = query.value(0).toString();
        stored.stop.locationCode = query.value(1).toString();
        stored.stop.earliestIso = query.value(2).toString();
        stored.stop.order = int(stops.size()); // the place the file's order gives it
        stored.stop.window = query.value(4).toInt() != 0;
        stored.stop.latestIso = query.value(5).toString();
        stored.orderText = query.value(3).toString();
        stops << stored;
    }
    if (query.lastError().isValid()) {
        stops.clear();
        return SqlHelpers::fail(query, errorText);
    }
    return true;
}

// Pay or cost items of a trip in id order. The table is checked before its name reaches the
// statement, and a failed read empties the list.
bool readItems(QSqlDatabase& db, const QString& table, int tripId, QList<TripWrites::ItemRow>& items,
               QString& errorText)
{
    items.clear();
    errorText.clear();
    if (!isItemTable(table, errorText))
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(query,
                               QStringLiteral("SELECT name, amount FROM ") + table +
                                   QStringLiteral(" WHERE trip_id = ? ORDER BY id ASC"),
                               {tripId}, errorText))
        return false;
    while (query.next())
        items << TripWrites::ItemRow{query.value(0).toString(), storedNumber(query.value(1))};
    if (query.lastError().isValid()) {
        items.clear();
        return SqlHelpers::fail(query, errorText);
    }
    return true;
}

// Only detail rows whose group is "fuel" in any letter case are read; a NULL group counts as empty
// and is left out. deleteTrip uses the same condition, so both deal with the same rows.
bool readFuelRows(QSqlDatabase& db, int tripId, QList<StoredFuelRow>& rows, QString& errorText)
{
    rows.clear();
    errorText.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral("SELECT item_type, cost, discount, gallons FROM trip_detail_items WHERE trip_id = "
                           "? AND LOWER(COALESCE(group_name,'')) = 'fuel' ORDER BY id ASC"),
            {tripId}, errorText))
        return false;
    while (query.next()) {
        StoredFuelRow row;
        row.fuel.itemType = query.value(0).toString();
        row.fuel.cost = storedNumber(query.value(1));
        row.fuel.discount = storedNumber(query.value(2));
        row.fuel.gallons = storedNumber(query.value(3));
        // The gallons are kept twice, as a number to calculate with and as the text of the stored
        // value.
        row.gallonsText = databaseValueText(query.value(3));
        rows << row;
    }
    if (query.lastError().isValid()) {
        rows.clear();
        return SqlHelpers::fail(query, errorText);
    }
    return true;
}

// The five numbers a trip's figures start from. They are written only when the trip is found;
// otherwise the caller's variables keep their old content, so found has to be checked even after a
// true return.
bool readTripValues(QSqlDatabase& db, int tripId, double& emptyMiles, double& loadedMiles, double& linehaul,
                    double& fusu, double& carrierPct, bool& found, QString& errorText)
{
    found = false;
    errorText.clear();
    const SqlDialect dialect = SqlDialect::of(db);
    QSqlQuery trip(db);
    if (!SqlHelpers::execBound(trip,
                               QStringLiteral("SELECT ") + dialect.number(QStringLiteral("empty_miles")) +
                                   QStringLiteral(", ") + dialect.number(QStringLiteral("loaded_miles")) +
                                   QStringLiteral(", ") + dialect.number(QStringLiteral("linehaul")) +
                                   QStringLiteral(", ") + dialect.number(QStringLiteral("fusu")) +
                                   QStringLiteral(", ") + dialect.number(QStringLiteral("carrier_pct")) +
                                   QStringLiteral(" FROM trips WHERE id = ?"),
                               {tripId}, errorText))
        return false;
    if (!trip.next())
        return true;
    emptyMiles = trip.value(0).toDouble();
    loadedMiles = trip.value(1).toDouble();
    linehaul = trip.value(2).toDouble();
    fusu = trip.value(3).toDouble();
    carrierPct = trip.value(4).toDouble();
    found = true;
    return true;
}

// Deletes the rows that refer to the trip first and the trip itself last, so no step leaves rows
// pointing to a trip already gone. No transaction is opened here: when a step fails, the earlier
// deletes stand unless the caller holds one and rolls it back. An id that matches nothing is no
// error.
bool deleteTrip(QSqlDatabase& db, int tripId, QString& errorText)
{
    errorText.clear();
    // Each statement takes the trip id as its single bound value, paired with the message for its
    // failure. Detail rows of groups other than fuel are left in place.
    static const QList<QPair<QString, QString>> steps{
        {QStringLiteral("DELETE FROM trip_stops WHERE trip_id = ?"),
         QStringLiteral("Could not delete stops")},
        {QStringLiteral("DELETE FROM trip_pay_items WHERE trip_id = ?"),
         QStringLiteral("Could not delete pay items")},
        {QStringLiteral("DELETE FROM trip_cost_items WHERE trip_id = ?"),
         QStringLiteral("Could not delete cost items")},
        {QStringLiteral("DELETE FROM trip_trailers WHERE trip_id = ?"),
         QStringLiteral("Could not delete trailers")},
        {QStringLiteral(
             "DELETE FROM trip_detail_items WHERE trip_id = ? AND LOWER(COALESCE(group_name,'')) = 'fuel'"),
         QStringLiteral("Could not delete fuel/detail rows")},
        {QStringLiteral("DELETE FROM trips WHERE id = ?"), QStringLiteral("Could not delete trip")}};
    for (const auto& step : steps) {
        QString error;
        if (!SqlHelpers::execBound(db, step.first, {tripId}, error)) {
            // Names the failed step above the database's message, as in "Could not delete stops:"
            // followed by the error on the next line.
            errorText = step.second + QStringLiteral(":\n") + error;
            return false;
        }
    }
    return true;
}

// Adds a location known only by its code. A row that clashes with a unique key is left as it is
// and counts as success, so details already entered are not overwritten. Latitude and longitude
// are NULL because 0, 0 would be a real position.
bool addLocationCode(QSqlDatabase& locationsDb, const QString& code, QString& errorText)
{
    errorText.clear();
    const SqlDialect dialect = SqlDialect::of(locationsDb);
    QSqlQuery query(locationsDb);
    // The dialect supplies both ends of the statement, since databases place the ignore clause
    // differently: SQLite after INSERT, PostgreSQL after the values.
    return SqlHelpers::execBound(
        query,
        dialect.insertOrIgnorePrefix() +
            QStringLiteral(
                " locations (code, name, street, city, state, zip, lat, lon, notes) VALUES (?, '', "
                "'', '', '', '', NULL, NULL, '')") +
            dialect.insertOrIgnoreSuffix(),
        {code}, errorText);
}

} // namespace TripsRepository
