/*
 * Fills a trips database with repeatable weeks of truck trips and settlement lines, and a
 * locations database with the places the trips stop at. fillTrips opens one transaction, in which
 * a single seeded generator passes through the draw functions week by week. Each trip is drawn
 * whole in memory, then its figures are worked out and its rows written through prepared inserts.
 * Further copies are made in SQL from the finished rows, not drawn again. The order of draws
 * decides the data: adding, dropping or moving one changes what follows for the same seed.
 */
#include "demo/DemoData.h"

#include "data/SqlDialect.h"
#include "data/TransactionScope.h"

#include "trips/TripFigures.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>

namespace DemoData {
namespace {

// splitmix64: small, fast and the same everywhere (the standard distributions are not)
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    // Steps the state by a fixed constant, then mixes a copy of it. The arithmetic must stay
    // unsigned, as it is meant to wrap at 64 bits.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: between(2, 4) takes the remainder by 3, which is 0, 1 or 2, and adds
    // 2. high must not be below low; with high = low - 1 the divisor would be zero.
    int between(int low, int high) { return low + static_cast<int>(next() % quint64(high - low + 1)); }
    double real(double low, double high)
    {
        // The top 53 bits fit a double exactly, so the fraction runs from 0 up to but not
        // including 1.
        return low + (high - low) * (double(next() >> 11) / double(1ULL << 53));
    }
    // Takes one number from the generator whether the answer is yes or no. chance(25) is true for
    // 1 to 25 out of 1 to 100.
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    quint64 m_state;
};

struct DemoLocation
{
    const char* code;
    const char* name;
    const char* street;
    const char* city;
    const char* state;
    const char* zip;
    double lat;
    double lon;
};

// drawStops picks from this table with the indexes 0 to 15 written out, so a change in its size
// needs a change there too. With the same seed, a moved entry puts other codes on the stops.
const std::array<DemoLocation, 16> kLocations = {{
    {"ABC", "Acme Bakery Co", "1200 Mill Rd", "Joliet", "IL", "60432", 41.525, -88.082},
    {"BRV", "Brookview Farms DC", "88 Orchard Ln", "Fresno", "CA", "93725", 36.737, -119.787},
    {"CLD", "Coldline Storage", "4410 Freezer Way", "Dallas", "TX", "75212", 32.776, -96.797},
    {"DMW", "Des Moines Warehouse", "301 Grand Ave", "Des Moines", "IA", "50309", 41.586, -93.625},
    {"ELP", "El Paso Produce", "9 Border Hwy", "El Paso", "TX", "79901", 31.761, -106.485},
    {"FRG", "Fargo Grain Terminal", "17 Elevator St", "Fargo", "ND", "58102", 46.877, -96.789},
    {"GLB", "Great Lakes Beverage", "550 Harbor Dr", "Milwaukee", "WI", "53202", 43.038, -87.906},
    {"HRT", "Heartland Meats", "2 Packer Ct", "Omaha", "NE", "68107", 41.256, -95.934},
    {"IND", "Indy Cross Dock", "7700 Beltway", "Indianapolis", "IN", "46241", 39.768, -86.158},
    {"JAX", "Jax Port Foods", "1 Wharf Blvd", "Jacksonville", "FL", "32206", 30.332, -81.655},
    {"KCY", "Kansas City Dairy", "640 Creamery Rd", "Kansas City", "MO", "64120", 39.099, -94.578},
    {"LRD", "Laredo Fresh", "3100 Trade Ctr", "Laredo", "TX", "78045", 27.530, -99.480},
    {"MEM", "Memphis Distribution", "12 Delta Pkwy", "Memphis", "TN", "38118", 35.149, -90.048},
    {"NSH", "Nashville Grocers", "845 Music Row", "Nashville", "TN", "37203", 36.162, -86.781},
    {"PHX", "Phoenix Cold Chain", "19 Desert Loop", "Phoenix", "AZ", "85043", 33.448, -112.074},
    {"SLC", "Salt Lake Foods", "5 Wasatch Blvd", "Salt Lake City", "UT", "84104", 40.760, -111.891},
}};

// Binds by position, so values must follow the order of the question marks in the statement, one
// value for each. The query stays prepared and can run again with the next row; errorText is
// written only on failure.
bool execPrepared(QSqlQuery& query, const QVariantList& values, QString& errorText)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

QString isoText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

bool prepare(QSqlQuery& query, const QString& sql, QString& errorText)
{
    if (!query.prepare(sql)) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

// The prepared inserts every demo week writes through.
struct Inserts
{
    explicit Inserts(QSqlDatabase& db)
        : trip(db), stop(db), pay(db), cost(db), fuel(db), item(db), apr(db), dialect(SqlDialect::of(db))
    {
    }
    QSqlQuery trip, stop, pay, cost, fuel, item, apr;
    const SqlDialect dialect;
};

// The columns here stand in the order in which writeTripRow, writeTrip and writeSettlementLines
// list their values. The creation time and the 'fuel' group are part of the SQL and take no bound
// value: the trips insert names 16 columns but has 15 question marks.
bool prepareInserts(Inserts& q, QString& errorText)
{
    return prepare(
               q.trip,
               QStringLiteral("INSERT INTO trips (trip_no, payweek, empty_miles, loaded_miles, total_miles, "
                              "linehaul, fusu, carrier_pct, carrier_make, total_revenue, total_cost, "
                              "net_revenue, cpm, trip_hours, net_per_hour, created_at) VALUES "
                              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") +
                   q.dialect.currentTimestamp() + QStringLiteral(")") + q.dialect.returningId(),
               errorText) &&
           prepare(
               q.stop,
               QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type, location_code, appt, stop_order, "
                              "has_appointment_window, appt_latest) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               errorText) &&
           prepare(q.pay,
                   QStringLiteral("INSERT INTO trip_pay_items (trip_id, name, amount) VALUES (?, ?, ?)"),
                   errorText) &&
           prepare(q.cost,
                   QStringLiteral("INSERT INTO trip_cost_items (trip_id, name, amount) VALUES (?, ?, ?)"),
                   errorText) &&
           prepare(q.fuel,
                   QStringLiteral(
                       "INSERT INTO trip_detail_items (trip_id, group_name, item_type, cost, discount, "
                       "gallons, created_at) VALUES (?, 'fuel', ?, ?, ?, ?, ") +
                       q.dialect.currentTimestamp() + QStringLiteral(")"),
                   errorText) &&
           prepare(
               q.item,
               QStringLiteral("INSERT INTO settlement_non_trip_items (settlement_date, kind, name, amount) "
                              "VALUES (?, ?, ?, ?)"),
               errorText) &&
           prepare(q.apr, QStringLiteral("INSERT INTO settlement_meta (settlement_date, apr) VALUES (?, ?)"),
                   errorText);
}

struct Item
{
    QString name;
    double amount;
};

// latest holds a time only when window is true; otherwise it is an invalid QDateTime, and the
// writers use appt or an empty text in its place.
struct StopData
{
    QString type;
    QString code;
    QDateTime appt;
    bool window;
    QDateTime latest;
};

// One drawn trip, before its figures are worked out. The draws below keep the order of the random
// numbers, so the same seed gives the same data.
struct DemoTrip
{
    int tripNumber = 0;
    double emptyMiles = 0;
    double loadedMiles = 0;
    double linehaul = 0;
    double fusu = 0;
    double carrierPct = 25.0;
    QList<Item> payItems, costItems;
    QList<FuelRow> fuelRows;
    QList<StopData> stops;
};

// Returns at least one row, the truck fuel; reefer fuel and DEF come by chance and carry no
// discount. cost is the price before the discount, which drawCostItems takes off.
QList<FuelRow> drawFuelRows(Random& random, double loadedMiles, double emptyMiles)
{
    QList<FuelRow> fuelRows;
    // The cast comes before the division, so whole miles are divided and the rest is dropped:
    // 1,250 loaded and 150 empty miles give 1 + 1400 / 700 = 3 fills, while 699 miles give 1.
    const int truckFills = 1 + int(loadedMiles + emptyMiles) / 700;
    for (int f = 0; f < truckFills; ++f) {
        const double gallons = roundTo(random.real(70, 160), 3);
        const double price = random.real(3.45, 4.35);
        fuelRows.append({QStringLiteral("Truck Fuel"), roundCents(gallons * price),
                         roundCents(gallons * random.real(0.05, 0.25)), gallons});
    }
    if (random.chance(45)) {
        const double gallons = roundTo(random.real(15, 45), 3);
        fuelRows.append(
            {QStringLiteral("Reefer Fuel"), roundCents(gallons * random.real(3.5, 4.4)), 0.0, gallons});
    }
    if (random.chance(30)) {
        const double gallons = roundTo(random.real(4, 12), 3);
        fuelRows.append({QStringLiteral("Def"), roundCents(gallons * random.real(3.2, 4.6)), 0.0, gallons});
    }
    return fuelRows;
}

// The fuel as cost items (one per kind, net of discounts), then the trip's other costs.
QList<Item> drawCostItems(Random& random, const QList<FuelRow>& fuelRows)
{
    // Several truck fills end up in one cost item: fills of 400.00 less 10.00 and 300.00 less 5.00
    // give 685.00. What is neither truck nor reefer fuel counts as DEF, whose rows are spelled
    // Def.
    double truckNet = 0, reeferNet = 0, defNet = 0;
    for (const FuelRow& row : fuelRows) {
        const double net = row.cost - row.discount;
        if (row.itemType == QLatin1String("Truck Fuel"))
            truckNet += net;
        else if (row.itemType == QLatin1String("Reefer Fuel"))
            reeferNet += net;
        else
            defNet += net;
    }
    QList<Item> costItems;
    costItems.append({QStringLiteral("Truck Fuel"), roundCents(truckNet)});
    if (reeferNet > 0)
        costItems.append({QStringLiteral("Reefer Fuel"), roundCents(reeferNet)});
    if (defNet > 0)
        costItems.append({QStringLiteral("DEF"), roundCents(defNet)});
    if (random.chance(40))
        costItems.append({QStringLiteral("Tolls"), roundCents(random.real(8, 95))});
    if (random.chance(15))
        costItems.append({QStringLiteral("Scale Ticket"), 13.75});
    if (random.chance(10))
        costItems.append({QStringLiteral("Lumper"), double(random.between(4, 12) * 25)});
    return costItems;
}

// One shipper, one or two receivers, some with appointment windows; the clock moves past the last stop.
QList<StopData> drawStops(Random& random, double loadedMiles, QDateTime& clock)
{
    QList<StopData> stops;
    const QDateTime pickup = clock.addSecs(random.between(0, 6) * 3600);
    const bool pickupWindow = random.chance(20);
    stops.append({QStringLiteral("shipper"), QString::fromLatin1(kLocations[random.between(0, 15)].code),
                  pickup, pickupWindow, pickupWindow ? pickup.addSecs(2 * 3600) : QDateTime()});
    const int receivers = random.chance(25) ? 2 : 1;
    QDateTime at = pickup;
    for (int r = 0; r < receivers; ++r) {
        // Each leg gets an equal share of the loaded miles at 50 miles an hour, plus 1 to 5 hours:
        // 1,000 miles to two receivers is 10 hours a leg and that margin. at carries over, so the
        // second receiver comes after the first.
        at = at.addSecs(qint64(loadedMiles / receivers / 50.0 * 3600) + random.between(1, 5) * 3600);
        const bool window = random.chance(35);
        // The braces fix the order of the draws from left to right: the place first, then the
        // window's length of 2 to 4 hours, which is drawn only when there is a window.
        stops.append({QStringLiteral("receiver"), QString::fromLatin1(kLocations[random.between(0, 15)].code),
                      at, window, window ? at.addSecs(random.between(2, 4) * 3600) : QDateTime()});
    }
    // clock is the caller's, so the next trip of the week starts 8 to 20 hours after this one's
    // last appointment, plus the up to 6 hours its own pickup may add.
    clock = at.addSecs(random.between(8, 20) * 3600);
    return stops;
}

// Moves tripNumber and clock on for the next call. The number grows by at least 1, so no two drawn
// trips share one. Fuel must be drawn before the costs, which are summed from it.
DemoTrip drawTrip(Random& random, int& tripNumber, QDateTime& clock)
{
    DemoTrip trip;
    tripNumber += random.between(1, 40);
    trip.tripNumber = tripNumber;
    trip.emptyMiles = random.between(15, 220);
    trip.loadedMiles = random.between(280, 1450);
    trip.linehaul = roundCents(trip.loadedMiles * random.real(1.85, 2.75));
    trip.fusu = roundCents(trip.loadedMiles * random.real(0.38, 0.55));
    if (random.chance(25))
        trip.payItems.append({QStringLiteral("Detention"), double(random.between(2, 6) * 25)});
    if (random.chance(10))
        trip.payItems.append({QStringLiteral("Layover"), 150.0});
    if (random.chance(20))
        trip.payItems.append({QStringLiteral("Stop Pay"), 35.0});
    trip.fuelRows = drawFuelRows(random, trip.loadedMiles, trip.emptyMiles);
    trip.costItems = drawCostItems(random, trip.fuelRows);
    trip.stops = drawStops(random, trip.loadedMiles, clock);
    return trip;
}

// Adds up the items and works out the figures before writing, so the stored totals come from the
// same items that writeTrip adds afterwards. The hours come second because they need the net
// revenue from the figures.
bool writeTripRow(Inserts& q, const DemoTrip& trip, const QString& payweek, QString& errorText)
{
    double payTotal = 0, costTotal = 0;
    for (const Item& i : trip.payItems)
        payTotal += i.amount;
    for (const Item& i : trip.costItems)
        costTotal += i.amount;
    QList<StopTiming> timings;
    // A stop without a window gets its appointment as its latest time too, so its window has no
    // length.
    for (const StopData& s : trip.stops)
        timings.append({s.type, s.appt, s.window, s.window ? s.latest : s.appt});
    const TripFigures figures = computeTripFigures(trip.emptyMiles, trip.loadedMiles, trip.linehaul,
                                                   trip.fusu, trip.carrierPct, payTotal, costTotal);
    const TripHours hours = computeTripHours(timings, figures.netRevenue, kTripBufferHours);
    return execPrepared(q.trip,
                        {QString::number(trip.tripNumber), payweek, trip.emptyMiles, trip.loadedMiles,
                         figures.totalMiles, trip.linehaul, trip.fusu, trip.carrierPct, figures.carrierMake,
                         figures.totalRevenue, figures.totalCost, figures.netRevenue, figures.cpm,
                         hours.hours, hours.netPerHour},
                        errorText);
}

// The trip row, then its stops, pay items, cost items and fuel rows under the new id.
bool writeTrip(Inserts& q, const DemoTrip& trip, const QString& payweek, Counts& counts, QString& errorText)
{
    if (!writeTripRow(q, trip, payweek, errorText))
        return false;
    // Taken right after the insert, while q.trip still holds that row's result; the next trip runs
    // the same query again.
    const QVariant tripId = q.dialect.newId(q.trip);
    ++counts.trips;
    for (int s = 0; s < trip.stops.size(); ++s) {
        const StopData& data = trip.stops.at(s);
        if (!execPrepared(q.stop,
                          {tripId, data.type, data.code, isoText(data.appt), s, data.window ? 1 : 0,
                           data.window ? isoText(data.latest) : QStringLiteral("")},
                          errorText))
            return false;
        // Rows are counted only after their insert went through. The totals hold only if fillTrips
        // returns true, as a failure takes the rows back.
        ++counts.stops;
    }
    for (const Item& i : trip.payItems) {
        if (!execPrepared(q.pay, {tripId, i.name, i.amount}, errorText))
            return false;
        ++counts.payItems;
    }
    for (const Item& i : trip.costItems) {
        if (!execPrepared(q.cost, {tripId, i.name, i.amount}, errorText))
            return false;
        ++counts.costItems;
    }
    for (const FuelRow& row : trip.fuelRows) {
        if (!execPrepared(q.fuel, {tripId, row.itemType, row.cost, row.discount, row.gallons}, errorText))
            return false;
        ++counts.fuelRows;
    }
    return true;
}

// The settlement's own lines: fund additions, an occasional withdrawal, other items; then its APR.
bool writeSettlementLines(Inserts& q, Random& random, const QString& payweek, double& bondBalance,
                          Counts& counts, QString& errorText)
{
    struct Line
    {
        const char* kind;
        const char* name;
        double amount;
    };
    QList<Line> lines{{"expense", "Emergency Fund", 50.0},
                      {"expense", "Tire Fund", 25.0},
                      {"expense", "Insurance", 265.0},
                      {"expense", "ELD Fee", 14.95}};
    // The bond is paid off at 100.00 a week: from 0 the balance reaches 2,500.00 after 25
    // settlements, and the line no longer appears. The balance belongs to fillTripsInTransaction
    // and runs on across the years.
    if (bondBalance < 2500.0) {
        lines.append({"expense", "Performance Bond", 100.0});
        bondBalance += 100.0;
    }
    if (random.chance(6))
        lines.append({"revenue", "Tire Fund Withdrawal", double(random.between(2, 8) * 50)});
    if (random.chance(4))
        lines.append({"revenue", "Emergency Fund", double(random.between(1, 4) * 100)});
    if (random.chance(20))
        lines.append({"revenue", "Fuel Rebate", roundCents(random.real(10, 60))});
    if (random.chance(10))
        lines.append({"expense", "Cash Advance", double(random.between(1, 5) * 100)});
    for (const Line& line : lines) {
        if (!execPrepared(
                q.item,
                {payweek, QString::fromLatin1(line.kind), QString::fromLatin1(line.name), line.amount},
                errorText))
            return false;
        ++counts.nonTripItems;
    }
    if (!execPrepared(q.apr, {payweek, roundTo(random.real(3.0, 5.5), 2)}, errorText))
        return false;
    ++counts.aprRows;
    return true;
}

// Runs between the begin and the commit in fillTrips and does neither itself. The prepared queries
// live in this function, so they are gone before the commit runs.
bool fillTripsInTransaction(QSqlDatabase& db, const Options& options, Counts& counts, QString& errorText)
{
    Random random(options.seed);
    Inserts inserts(db);
    if (!prepareInserts(inserts, errorText))
        return false;

    int tripNumber = 3100000 + random.between(0, 9999);
    double bondBalance = 0.0;
    // Both ends count: 2 years up to 2026 are 2025 and 2026. With years at 0 the first year is
    // 2027, the loop does not run and no rows are written.
    const int firstYear = options.lastYear - options.years + 1;
    for (int year = firstYear; year <= options.lastYear; ++year) {
        // Payweeks are Fridays: 2026 begins on a Thursday, so its first is January 2. The inner
        // loop stops once a step of seven days lands in the next year.
        QDate friday(year, 1, 1);
        while (friday.dayOfWeek() != Qt::Friday)
            friday = friday.addDays(1);
        for (; friday.year() == year; friday = friday.addDays(7)) {
            const QString payweek = friday.toString(QStringLiteral("MM/dd/yyyy"));
            const int tripsThisWeek = random.between(2, 4);
            // Nine days before the Friday is a Wednesday, so the first week of a year starts in
            // the December before: for January 2, 2026 the clock starts on December 24, between
            // 05:00 and 09:00.
            QDateTime clock(friday.addDays(-9), QTime(random.between(5, 9), 0));
            for (int t = 0; t < tripsThisWeek; ++t) {
                const DemoTrip trip = drawTrip(random, tripNumber, clock);
                if (!writeTrip(inserts, trip, payweek, counts, errorText))
                    return false;
            }
            if (!writeSettlementLines(inserts, random, payweek, bondBalance, counts, errorText))
                return false;
        }
    }
    return true;
}

} // namespace

namespace {

bool execWithValues(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString& errorText)
{
    QSqlQuery query(db);
    return prepare(query, sql, errorText) && execPrepared(query, values, errorText);
}

// Copies every trip (and what hangs on it) and every settlement line present now; copy k shifts the
// trip ids past the last one and the trip numbers by k x 10,000,000, so both stay unique.
bool copyDriver(QSqlDatabase& db, int copies, Counts& counts, QString& errorText)
{
    QSqlQuery last(db);
    // COALESCE turns the NULL that MAX gives on an empty table into 0, so an empty table is no
    // error; with no trips the copies then select nothing.
    if (!last.exec(QStringLiteral("SELECT COALESCE(MAX(id),0) FROM trips")) || !last.next()) {
        errorText = last.lastError().text();
        return false;
    }
    const qint64 lastTrip = last.value(0).toLongLong();
    if (!last.exec(QStringLiteral("SELECT COALESCE(MAX(id),0) FROM settlement_non_trip_items")) ||
        !last.next()) {
        errorText = last.lastError().text();
        return false;
    }
    const qint64 lastItem = last.value(0).toLongLong();
    last.finish();
    // trip_no is kept as text, so it is turned into a number for the addition and back again:
    // 3104512 in copy 2 becomes 23104512.
    const QString trips = QStringLiteral(
        "INSERT INTO trips (id, trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, fusu, "
        "carrier_pct, carrier_make, total_revenue, total_cost, net_revenue, cpm, trip_hours, net_per_hour, "
        "created_at) SELECT id + ?, CAST(CAST(trip_no AS INTEGER) + ? AS TEXT), payweek, empty_miles, "
        "loaded_miles, total_miles, linehaul, fusu, carrier_pct, carrier_make, total_revenue, total_cost, "
        "net_revenue, cpm, trip_hours, net_per_hour, created_at FROM trips WHERE id <= ? ORDER BY id");
    // Each statement takes the shift and then the last original trip id. The rows' own ids are
    // left to the database; only trip_id moves along with the trip, which has to be copied first.
    const QStringList children{
        QStringLiteral(
            "INSERT INTO trip_stops (trip_id, stop_type, location_code, appt, stop_order, "
            "has_appointment_window, appt_latest) SELECT trip_id + ?, stop_type, location_code, appt, "
            "stop_order, has_appointment_window, appt_latest FROM trip_stops WHERE trip_id <= ? "
            "ORDER BY id"),
        QStringLiteral(
            "INSERT INTO trip_pay_items (trip_id, name, amount) SELECT trip_id + ?, name, amount FROM "
            "trip_pay_items WHERE trip_id <= ? ORDER BY id"),
        QStringLiteral("INSERT INTO trip_cost_items (trip_id, name, amount) SELECT trip_id + ?, name, amount "
                       "FROM trip_cost_items WHERE trip_id <= ? ORDER BY id"),
        QStringLiteral("INSERT INTO trip_trailers (trip_id, trailer_no) SELECT trip_id + ?, trailer_no FROM "
                       "trip_trailers WHERE trip_id <= ? ORDER BY id"),
        QStringLiteral(
            "INSERT INTO trip_detail_items (trip_id, group_name, item_type, cost, discount, gallons, "
            "created_at) SELECT trip_id + ?, group_name, item_type, cost, discount, gallons, created_at "
            "FROM trip_detail_items WHERE trip_id <= ? ORDER BY id")};
    // The rows already there are the first copy, so 3 copies mean two rounds. With trip ids 1 to
    // 150, round 1 gives 151 to 300 and round 2 gives 301 to 450. The limit of lastTrip keeps each
    // round to the first rows; without it round 2 would copy round 1 as well.
    for (int k = 1; k < copies; ++k) {
        const qint64 shift = k * lastTrip;
        if (!execWithValues(db, trips, {shift, qint64(k) * 10000000, lastTrip}, errorText))
            return false;
        for (const QString& child : children)
            if (!execWithValues(db, child, {shift, lastTrip}, errorText))
                return false;
        if (!execWithValues(
                db,
                QStringLiteral("INSERT INTO settlement_non_trip_items (settlement_date, kind, name, "
                               "amount) SELECT settlement_date, kind, name, amount FROM "
                               "settlement_non_trip_items WHERE id <= ? ORDER BY id"),
                {lastItem}, errorText))
            return false;
    }
    // the copies' trip ids were given, not drawn: the next trip saved must not draw one of them
    QSqlQuery sequence(db);
    const QString follow = SqlDialect::of(db).identityAfterExplicitIds(QStringLiteral("trips"));
    if (!follow.isEmpty() && !sequence.exec(follow)) {
        errorText = sequence.lastError().text();
        return false;
    }
    // Multiplied rather than counted, which is right as long as the caller passes counts that
    // started at zero. aprRows stays as it is, since settlement_meta is not copied.
    counts.trips *= copies;
    counts.stops *= copies;
    counts.payItems *= copies;
    counts.costItems *= copies;
    counts.fuelRows *= copies;
    counts.nonTripItems *= copies;
    return true;
}

} // namespace

// Checks the number of copies before a transaction is opened. A return before the commit leaves
// the undoing to the scope's destructor. One copy skips copyDriver, whose loop would have nothing
// to do.
bool fillTrips(QSqlDatabase& db, const Options& options, Counts& counts, QString& errorText)
{
    if (options.copies < 1 || options.copies > kMaxCopies) {
        errorText = QStringLiteral("The number of copies must be from 1 to %1.").arg(kMaxCopies);
        return false;
    }
    errorText.clear();
    TransactionScope transaction(db);
    if (!transaction.isActive()) {
        errorText = transaction.errorText();
        return false;
    }
    if (!fillTripsInTransaction(db, options, counts, errorText) ||
        (options.copies > 1 && !copyDriver(db, options.copies, counts, errorText)))
        return false;
    return transaction.commit(errorText);
}

// Opens no transaction of its own: a caller that needs all 16 places or none has to wrap the call.
// The places are the ones drawStops picks from, so each demo stop's code has its row here.
bool fillLocations(QSqlDatabase& db, Counts& counts, QString& errorText)
{
    errorText.clear();
    QSqlQuery query(db);
    if (!prepare(
            query,
            QStringLiteral("INSERT INTO locations (code, name, street, city, state, zip, lat, lon, notes) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            errorText))
        return false;
    for (const DemoLocation& l : kLocations) {
        if (!execPrepared(query,
                          {QString::fromLatin1(l.code), QString::fromLatin1(l.name),
                           QString::fromLatin1(l.street), QString::fromLatin1(l.city),
                           QString::fromLatin1(l.state), QString::fromLatin1(l.zip), l.lat, l.lon,
                           QStringLiteral("")},
                          errorText))
            return false;
        ++counts.locations;
    }
    return true;
}

} // namespace DemoData
