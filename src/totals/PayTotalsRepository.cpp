/*
 * Reads the trips and settlement_non_trip_items tables and turns them into totals for a year or a
 * payweek, week-by-week series and a plain text breakdown. A metric key leads through the metrics
 * table to one of three sources, and the source decides which read runs and which function picks
 * the figure out of the result. The scope functions (yearTotals, payweekTotals and their non-trip
 * counterparts) differ just in the WHERE text they hand to a shared reader. Series start from the
 * payweeks that trips hold for the year, get a zero point for each, and are then filled from
 * grouped or split reads. A failed read is reported as error text, either through a bool result or
 * inside the returned record, so callers must check it before they trust a zero.
 */
#include "totals/PayTotalsRepository.h"

#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "settlements/SettlementCategories.h"

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace PayTotalsRepository {
namespace {

// Names the read that yields a metric, not its subject: settlement_revenue and settlement_expenses
// belong to Trips because PayTotals carries the settlement sums next to the trip sums.
enum class Source { Trips, NonTrip, Fuel };

// SUM of a stored figure, NULL read as 0
QString sumOf(const QSqlDatabase& db, const char* column)
{
    // The column name goes into the SQL as it stands, so it has to be a fixed name from the code
    // and not input.
    return QStringLiteral("SUM(") + SqlDialect::of(db).number(QLatin1String(column)) + QStringLiteral(")");
}

// SUM of the amounts of one kind of settlement line; a row of another kind adds NULL, which SUM skips
QString sumOfKind(const QSqlDatabase& db, const char* kind)
{
    // The stored kind is trimmed and lower-cased before the comparison, so the argument must be
    // lower case itself. With the lines "revenue" 200, " Revenue " 30 and "expense" 50, the sum
    // for "revenue" is 230.
    return QStringLiteral("SUM(CASE WHEN LOWER(TRIM(COALESCE(kind,''))) = '%1' THEN %2 END)")
        .arg(QLatin1String(kind), SqlDialect::of(db).number(QStringLiteral("amount")));
}

// Ties the key and label that callers see to the read behind them.
struct Metric
{
    MetricDefinition definition;
    Source source;
};

// The one list of known metrics; its order is also the order metricDefinitions hands out. A new
// key needs an entry here and a branch in the value function of its source, because without the
// branch the series would show 0 for each week and report no error.
const QList<Metric>& metrics()
{
    // Keys are written in lower case because lookups compare them with a trimmed, lower-cased key.
    static const QList<Metric> table{
        {{QStringLiteral("trip_count"), QStringLiteral("Trip Count")}, Source::Trips},
        {{QStringLiteral("trip_revenue"), QStringLiteral("Trip Revenue")}, Source::Trips},
        {{QStringLiteral("settlement_revenue"), QStringLiteral("Settlement Revenue")}, Source::Trips},
        {{QStringLiteral("total_non_trip_revenue"), QStringLiteral("Total Non-Trip Revenue")},
         Source::NonTrip},
        {{QStringLiteral("total_revenue"), QStringLiteral("Total Revenue")}, Source::Trips},
        {{QStringLiteral("trip_expenses"), QStringLiteral("Trip Expenses")}, Source::Trips},
        {{QStringLiteral("settlement_expenses"), QStringLiteral("Settlement Expenses")}, Source::Trips},
        {{QStringLiteral("total_non_trip_expenses"), QStringLiteral("Total Non-Trip Expenses")},
         Source::NonTrip},
        {{QStringLiteral("total_expenses"), QStringLiteral("Total Expenses")}, Source::Trips},
        {{QStringLiteral("net_revenue"), QStringLiteral("Net Revenue")}, Source::Trips},
        {{QStringLiteral("net_non_trip_settlement_impact"), QStringLiteral("Net Non-Trip Settlement Impact")},
         Source::NonTrip},
        {{QStringLiteral("emergency_fund_net"), QStringLiteral("Emergency Fund Net Impact")},
         Source::NonTrip},
        {{QStringLiteral("tire_fund_net"), QStringLiteral("Tire Fund Net Impact")}, Source::NonTrip},
        {{QStringLiteral("performance_bond_net"), QStringLiteral("Performance Bond Net Impact")},
         Source::NonTrip},
        {{QStringLiteral("other_non_trip_revenue"), QStringLiteral("Other Non-Trip Revenue")},
         Source::NonTrip},
        {{QStringLiteral("other_non_trip_expense"), QStringLiteral("Other Non-Trip Expense")},
         Source::NonTrip},
        {{QStringLiteral("total_miles"), QStringLiteral("Total Miles")}, Source::Trips},
        {{QStringLiteral("cpm_total_revenue"), QStringLiteral("CPM (Total Revenue / Total Miles)")},
         Source::Trips},
        {{QStringLiteral("cpm_net_revenue"), QStringLiteral("CPM (Net Revenue / Total Miles)")},
         Source::Trips},
        {{QStringLiteral("all_fuel_net"), QStringLiteral("All Fuel / DEF Net Cost")}, Source::Fuel},
        {{QStringLiteral("truck_fuel_net"), QStringLiteral("Truck Fuel Net Cost")}, Source::Fuel},
        {{QStringLiteral("reefer_fuel_net"), QStringLiteral("Reefer Fuel Net Cost")}, Source::Fuel},
        {{QStringLiteral("def_net"), QStringLiteral("DEF Net Cost")}, Source::Fuel},
        {{QStringLiteral("fuel_discount"), QStringLiteral("Fuel Discounts")}, Source::Fuel},
        {{QStringLiteral("fuel_gallons"), QStringLiteral("Fuel Gallons")}, Source::Fuel},
        {{QStringLiteral("fuel_avg_net_ppg"), QStringLiteral("Fuel Avg Net $/Gal")}, Source::Fuel},
    };
    return table;
}

// Expects a key that is already trimmed and lower-cased. The pointer leads into the static table,
// so it stays valid after the call; an unknown key gives nullptr.
const Metric* findMetric(const QString& normalizedKey)
{
    for (const Metric& metric : metrics())
        if (metric.definition.key == normalizedKey)
            return &metric;
    return nullptr;
}

// The figures of a scope that one table gives, in one statement over the same rows in the same order as
// the single statements. A figure that cannot be computed (a missing column) fails them all: a total
// with one part read as 0 would be a wrong total.
bool scopeFigures(QSqlDatabase& db, const QStringList& expressions, const QString& fromWhere,
                  const QVariantList& binds, QVariantList& values, QString& errorText)
{
    // Emptied first, so a failure cannot leave the values of an earlier call behind.
    values.clear();
    QSqlQuery query(db);
    // The result is read once from front to back, which lets the driver skip caching rows.
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(query,
                               QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", ")) + fromWhere,
                               binds, errorText))
        return false;
    // Aggregates without GROUP BY return one row even when no record matches, so a missing row
    // here means that the read failed and not that the scope is empty.
    if (!query.next())
        return SqlHelpers::fail(query, errorText);
    // The values keep the order of the expressions; callers pick them by position.
    for (int column = 0; column < expressions.size(); ++column)
        values.append(query.value(column));
    return true;
}

// A record of zeros that says why it holds no figures.
template <typename Totals> Totals failedTotals(const QString& errorText)
{
    // Starting from a fresh record drops any sums collected before the failure, so partial figures
    // cannot pass for totals.
    Totals totals;
    totals.errorText = errorText;
    return totals;
}

// Derives the combined figures once the trip and settlement sums are in place. The order matters:
// net revenue uses the two rounded totals, and the per-mile figures use those results. Trip
// revenue 5000 with settlement revenue 250 gives 5250, trip expenses 1200 with settlement expenses
// 300 give 1500, so net revenue is 3750.
void finishTotals(PayTotals& totals)
{
    totals.totalRevenue = roundCents(totals.tripRevenue + totals.settlementRevenue);
    totals.totalExpenses = roundCents(totals.settlementExpenses + totals.tripExpenses);
    totals.netRevenue = roundCents(totals.totalRevenue - totals.totalExpenses);
    totals.cpmTotalRevenue = perMile(totals.totalRevenue, totals.totalMiles, PerMileUnit::Dollars);
    totals.cpmNetRevenue = perMile(totals.netRevenue, totals.totalMiles, PerMileUnit::Dollars);
}

// Shared by the year and the payweek scope. Both WHERE texts must hold exactly one placeholder,
// because the same trimmed value is bound to the trips statement and to the settlement statement.
PayTotals scopedTotals(QSqlDatabase& db, const QString& value, const QString& tripWhere,
                       const QString& settlementWhere)
{
    PayTotals totals;
    const QString trimmed = value.trimmed();
    // The connection is checked before the value, so a closed database is reported even for a
    // blank scope. A blank scope on an open database returns zeros without an error.
    if (!DatabaseLocator::requireOpen(db, totals.errorText) || trimmed.isEmpty())
        return totals;
    const QVariantList binds{trimmed};
    QString error;
    QVariantList trips;
    if (!scopeFigures(db,
                      {QStringLiteral("COUNT(*)"), sumOf(db, "total_revenue"), sumOf(db, "total_cost"),
                       sumOf(db, "total_miles")},
                      QStringLiteral(" FROM trips WHERE ") + tripWhere, binds, trips, error))
        return failedTotals<PayTotals>(error);
    // The positions follow the expression list above. COUNT gives 0 for a scope without trips
    // while SUM gives NULL, which is why the sums go through storedNumber.
    totals.tripCount = trips.at(0).toInt();
    totals.tripRevenue = storedNumber(trips.at(1));
    totals.tripExpenses = storedNumber(trips.at(2));
    totals.totalMiles = storedNumber(trips.at(3));
    // A database without the settlement table is a valid case: the settlement figures stay 0 and
    // the trip figures still count. Failing to find out whether the table exists is an error.
    bool hasItems = false;
    if (!readTableExists(db, QStringLiteral("settlement_non_trip_items"), hasItems, error))
        return failedTotals<PayTotals>(error);
    if (hasItems) {
        // a row of another kind adds NULL, which SUM skips, as the single sums filtered by kind do
        QVariantList items;
        if (!scopeFigures(db, {sumOfKind(db, "revenue"), sumOfKind(db, "expense")},
                          QStringLiteral(" FROM settlement_non_trip_items WHERE ") + settlementWhere, binds,
                          items, error))
            return failedTotals<PayTotals>(error);
        totals.settlementRevenue = storedNumber(items.at(0));
        totals.settlementExpenses = storedNumber(items.at(1));
    }
    // Has to come after both reads, since the totals combine trip and settlement sums.
    finishTotals(totals);
    return totals;
}

// Binds one trimmed value to a filter with one placeholder. A blank value returns an empty record
// before the database is touched.
NonTripTotals scopedNonTrip(QSqlDatabase& db, const QString& value, const QString& filterSql)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return NonTripTotals();
    return nonTripTotals(db, filterSql, QVariantList{trimmed});
}

// Adds a row's figures to the totals (everything but the groups and the row list).
void addNonTripRow(NonTripTotals& totals, const NonTripRow& row)
{
    // A row of any other kind enters neither sum, but still counts in the net impact below.
    if (row.kind == QLatin1String("revenue"))
        totals.settlementRevenue += row.amount;
    else if (row.kind == QLatin1String("expense"))
        totals.settlementExpenses += row.amount;
    // The net impact is already signed by the caller. An expense of 40 in "Emergency Fund" adds 40
    // to the settlement expenses and takes 40 off both the net impact and the emergency fund net.
    totals.netImpact += row.netImpact;
    // The texts must match the categories assigned to the row exactly. The three funds sum the
    // signed impact, while the two "Other" categories sum the amount as stored, so an ordinary
    // other expense shows as a positive figure.
    if (row.category == QLatin1String("Emergency Fund"))
        totals.emergencyFundNet += row.netImpact;
    else if (row.category == QLatin1String("Tire Fund"))
        totals.tireFundNet += row.netImpact;
    else if (row.category == QLatin1String("Performance Bond"))
        totals.performanceBondNet += row.netImpact;
    else if (row.category == QLatin1String("Other Non-Trip Revenue"))
        totals.otherRevenue += row.amount;
    else if (row.category == QLatin1String("Other Non-Trip Expense"))
        totals.otherExpense += row.amount;
}

// Maps a normalized key to a field. The totals and per-mile keys need a record that went through
// finishTotals; without it those fields would still hold their starting values. A key that is not
// listed gives 0.
double tripsMetricValue(const QString& key, const PayTotals& t)
{
    if (key == QLatin1String("trip_count"))
        return double(t.tripCount);
    if (key == QLatin1String("trip_revenue"))
        return t.tripRevenue;
    if (key == QLatin1String("settlement_revenue"))
        return t.settlementRevenue;
    if (key == QLatin1String("total_revenue"))
        return t.totalRevenue;
    if (key == QLatin1String("trip_expenses"))
        return t.tripExpenses;
    if (key == QLatin1String("settlement_expenses"))
        return t.settlementExpenses;
    if (key == QLatin1String("total_expenses"))
        return t.totalExpenses;
    if (key == QLatin1String("net_revenue"))
        return t.netRevenue;
    if (key == QLatin1String("total_miles"))
        return t.totalMiles;
    if (key == QLatin1String("cpm_total_revenue"))
        return t.cpmTotalRevenue;
    if (key == QLatin1String("cpm_net_revenue"))
        return t.cpmNetRevenue;
    return 0.0;
}

// The counterpart for keys of the NonTrip source. It does not look at the error text, so callers
// check that first.
double nonTripMetricValue(const QString& key, const NonTripTotals& t)
{
    if (key == QLatin1String("total_non_trip_revenue"))
        return t.settlementRevenue;
    if (key == QLatin1String("total_non_trip_expenses"))
        return t.settlementExpenses;
    if (key == QLatin1String("net_non_trip_settlement_impact"))
        return t.netImpact;
    if (key == QLatin1String("emergency_fund_net"))
        return t.emergencyFundNet;
    if (key == QLatin1String("tire_fund_net"))
        return t.tireFundNet;
    if (key == QLatin1String("performance_bond_net"))
        return t.performanceBondNet;
    if (key == QLatin1String("other_non_trip_revenue"))
        return t.otherRevenue;
    if (key == QLatin1String("other_non_trip_expense"))
        return t.otherExpense;
    return 0.0;
}

// The discount, gallons and average keys describe all fuel rows together, including DEF. The
// separate blocks for truck fuel, reefer fuel and DEF are read for their net cost alone.
double fuelMetricValue(const QString& key, const FuelAnalytics& f)
{
    if (key == QLatin1String("all_fuel_net"))
        return f.allFuel.netCost;
    if (key == QLatin1String("truck_fuel_net"))
        return f.truckFuel.netCost;
    if (key == QLatin1String("reefer_fuel_net"))
        return f.reeferFuel.netCost;
    if (key == QLatin1String("def_net"))
        return f.def.netCost;
    if (key == QLatin1String("fuel_discount"))
        return f.allFuel.discount;
    if (key == QLatin1String("fuel_gallons"))
        return f.allFuel.gallons;
    if (key == QLatin1String("fuel_avg_net_ppg"))
        return f.allFuel.avgNetPerGallon;
    return 0.0;
}

// One point per payweek in list order, labelled with the payweek text. The fill functions look
// weeks up by that label, so a week without rows keeps its place on the chart with the value 0.
QList<ChartPoint> zeroSeries(const QStringList& payweeks)
{
    QList<ChartPoint> series;
    series.reserve(payweeks.size());
    for (const QString& payweek : payweeks)
        series.append(ChartPoint{payweek, 0.0});
    return series;
}

// The year filters are exactly the indexed year expressions, so a year reads only its own rows.
QString yearWhere(const char* column)
{
    // Leaves one placeholder, to be bound to the year as text.
    return DatabaseSchema::payweekYearSql(QLatin1String(column)) + QStringLiteral(" = ?");
}

// "?,?,?" for n bound values. The series compare trimmed keys against the year's payweek list, which
// selects the same rows as the year filter but lets SQLite use the trimmed-key indexes.
QString placeholders(qsizetype count)
{
    // Three values need 5 characters of the 6 reserved. A count of 0 gives empty text and so an
    // empty IN list; groupedPayweekTotals and weeklySeries return early on an empty payweek list
    // and do not get that far.
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return text;
}

// Pairs with placeholders: both must be built from the same list, so that the number of bound
// values equals the number of question marks.
QVariantList bindList(const QStringList& values)
{
    QVariantList binds;
    binds.reserve(values.size());
    for (const QString& value : values)
        binds.append(value);
    return binds;
}

// The trip sums of every payweek of a year in one grouped statement.
bool groupedTripTotals(QSqlDatabase& db, const QStringList& payweeks, QHash<QString, PayTotals>& weeks,
                       QString& errorText)
{
    // Starts from an empty hash, so the settlement sums have to be added after this call and not
    // before it.
    weeks.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral("SELECT TRIM(COALESCE(payweek,'')) AS payweek_value, COUNT(*), ") +
                sumOf(db, "total_revenue") + QStringLiteral(", ") + sumOf(db, "total_cost") +
                QStringLiteral(", ") + sumOf(db, "total_miles") +
                QStringLiteral(" FROM trips WHERE TRIM(COALESCE(payweek,'')) IN (") +
                placeholders(payweeks.size()) + QStringLiteral(") GROUP BY payweek_value"),
            bindList(payweeks), errorText))
        return false;
    // Weeks without trips get no entry. Combined totals are not set here; that is left to
    // finishTotals after the settlement sums are added.
    while (query.next()) {
        PayTotals& week = weeks[query.value(0).toString()];
        week.tripCount = query.value(1).toInt();
        week.tripRevenue = storedNumber(query.value(2));
        week.tripExpenses = storedNumber(query.value(3));
        week.totalMiles = storedNumber(query.value(4));
    }
    // next() returns false at the end of the rows and on a read error alike, so the error has to
    // be checked after the loop. Weeks read up to then are dropped, because the missing ones would
    // look like weeks without trips.
    if (query.lastError().isValid()) {
        weeks.clear();
        return SqlHelpers::fail(query, errorText);
    }
    return true;
}

// Adds the settlement revenue and expense sums of every settlement date of the year.
bool addGroupedSettlementSums(QSqlDatabase& db, const QStringList& payweeks, QHash<QString, PayTotals>& weeks,
                              QString& errorText)
{
    bool hasItems = false;
    // Without the table there is nothing to add, and the weeks keep their trip sums with zero
    // settlement figures.
    if (!readTableExists(db, QStringLiteral("settlement_non_trip_items"), hasItems, errorText))
        return false;
    if (!hasItems)
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral("SELECT TRIM(COALESCE(settlement_date,'')) AS date_value, ") +
                sumOfKind(db, "revenue") + QStringLiteral(", ") + sumOfKind(db, "expense") +
                QStringLiteral(
                    " FROM settlement_non_trip_items WHERE TRIM(COALESCE(settlement_date,'')) IN (") +
                placeholders(payweeks.size()) + QStringLiteral(") GROUP BY date_value"),
            bindList(payweeks), errorText))
        return false;
    while (query.next()) {
        // a week whose trips are stored under another text of its payweek still has its settlement lines
        PayTotals& week = weeks[query.value(0).toString()];
        week.settlementRevenue = storedNumber(query.value(1));
        week.settlementExpenses = storedNumber(query.value(2));
    }
    // On failure some weeks may already carry settlement sums. The hash is not cleared here, so a
    // caller must discard it.
    return query.lastError().isValid() ? SqlHelpers::fail(query, errorText) : true;
}

} // namespace

// Lists the distinct years found in trips.payweek in ascending order. A database without a trips
// table has no years, which counts as success with an empty list.
bool listYears(QSqlDatabase& db, QStringList& years, QString& errorText)
{
    years.clear();
    errorText.clear();
    bool hasTrips = false;
    if (!readTableExists(db, QStringLiteral("trips"), hasTrips, errorText))
        return false;
    if (!hasTrips)
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Takes four characters from position 7 of the trimmed payweek: "12/18/2026" gives "2026". The
    // length and digit conditions in the statement keep shorter or differently written payweeks
    // from turning up as years.
    const QString yearValue = QStringLiteral("SUBSTR(TRIM(COALESCE(payweek,'')), 7, 4)");
    if (!query.exec(
            QStringLiteral("SELECT DISTINCT ") + yearValue +
            QStringLiteral(" AS year_value FROM trips WHERE LENGTH(TRIM(COALESCE(payweek,''))) >= 10 AND ") +
            SqlDialect::of(db).isFourDigits(yearValue) + QStringLiteral(" ORDER BY year_value")))
        return SqlHelpers::fail(query, errorText);
    while (query.next()) {
        const QString year = query.value(0).toString().trimmed();
        if (!year.isEmpty())
            years.append(year);
    }
    // Clears the years read so far, so a failure is not mistaken for a shorter list.
    if (query.lastError().isValid()) {
        years.clear();
        return SqlHelpers::fail(query, errorText);
    }
    return true;
}

// Gives the payweeks of one year in text order, which for month/day/year texts of the same year is
// date order: "03/06/2026" comes before "12/18/2026". The weeks come from trips alone, so a
// settlement date that no trip has as its payweek gets no entry.
bool listYearPayweeks(QSqlDatabase& db, const QString& year, QStringList& payweeks, QString& errorText)
{
    payweeks.clear();
    errorText.clear();
    const QString trimmed = year.trimmed();
    bool hasTrips = false;
    if (!readTableExists(db, QStringLiteral("trips"), hasTrips, errorText))
        return false;
    // A blank year or a missing trips table gives an empty list and no error.
    if (!hasTrips || trimmed.isEmpty())
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral("SELECT DISTINCT TRIM(COALESCE(payweek,'')) AS payweek_value FROM trips WHERE ") +
                yearWhere("payweek") +
                QStringLiteral("   AND TRIM(COALESCE(payweek,'')) <> '' ORDER BY payweek_value"),
            {trimmed}, errorText))
        return false;
    while (query.next()) {
        // Qt's trimmed() also strips tabs and line breaks, which SQL TRIM leaves in place, so
        // texts that were distinct in the statement can become equal here. The duplicates are
        // removed after the loop, and the first of each stays where it was.
        const QString payweek = query.value(0).toString().trimmed();
        if (!payweek.isEmpty())
            payweeks.append(payweek);
    }
    if (query.lastError().isValid()) {
        payweeks.clear();
        return SqlHelpers::fail(query, errorText);
    }
    // "12/18/2026" and "12/18/2026<tab>" are one week, not two weeks counted twice
    payweeks.removeDuplicates();
    return true;
}

// The same year is matched against the payweek for trips and against the settlement date for
// settlement lines.
PayTotals yearTotals(QSqlDatabase& db, const QString& year)
{
    return scopedTotals(db, year, yearWhere("payweek"), yearWhere("settlement_date"));
}

// Gives finished totals for many payweeks from grouped statements instead of separate reads per
// week. Weeks with neither trips nor settlement lines are absent from the hash, so a caller has to
// treat a missing key as zeros.
bool groupedPayweekTotals(QSqlDatabase& db, const QStringList& payweeks, QHash<QString, PayTotals>& weeks,
                          QString& errorText)
{
    weeks.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (payweeks.isEmpty())
        return true;
    // Trip sums go first because that step empties the hash. If either step fails the hash is
    // cleared, so it holds complete weeks or nothing.
    if (!groupedTripTotals(db, payweeks, weeks, errorText) ||
        !addGroupedSettlementSums(db, payweeks, weeks, errorText)) {
        weeks.clear();
        return false;
    }
    // Iterates by reference to finish the stored records in place; a copy would lose the results.
    for (PayTotals& week : weeks)
        finishTotals(week);
    return true;
}

// Both sides compare trimmed text for equality, so the payweek must be given as it is stored, in
// the same date format.
PayTotals payweekTotals(QSqlDatabase& db, const QString& payweek)
{
    return scopedTotals(db, payweek, QStringLiteral("TRIM(COALESCE(payweek,'')) = ?"),
                        QStringLiteral("TRIM(COALESCE(settlement_date,'')) = ?"));
}

NonTripTotals yearNonTripTotals(QSqlDatabase& db, const QString& year)
{
    return scopedNonTrip(db, year, QStringLiteral("AND ") + yearWhere("settlement_date"));
}

NonTripTotals payweekNonTripTotals(QSqlDatabase& db, const QString& payweek)
{
    return scopedNonTrip(db, payweek, QStringLiteral("AND TRIM(COALESCE(settlement_date,'')) = ?"));
}

// Reads the matching settlement lines one by one and builds the row list, the category sums and
// the groups in a single pass. filterSql is appended after WHERE 1=1, so it must be empty or begin
// with AND, and bindValues must follow the order of its placeholders. A missing table gives an
// empty record without an error.
NonTripTotals nonTripTotals(QSqlDatabase& db, const QString& filterSql, const QVariantList& bindValues)
{
    NonTripTotals totals;
    bool hasItems = false;
    if (!readTableExists(db, QStringLiteral("settlement_non_trip_items"), hasItems, totals.errorText) ||
        !hasItems)
        return totals;
    // The id as last sort key fixes the order of otherwise equal lines, so rows are listed and
    // added up in the same order on each read.
    const QString sql =
        QStringLiteral("SELECT   TRIM(COALESCE(settlement_date,'')) AS settlement_date,   "
                       "LOWER(TRIM(COALESCE(kind,''))) AS kind,   TRIM(COALESCE(name,'')) AS name,   ") +
        SqlDialect::of(db).number(QStringLiteral("amount")) +
        QStringLiteral(" AS amount FROM settlement_non_trip_items WHERE 1=1 ") + filterSql +
        QStringLiteral(" ORDER BY settlement_date ASC, kind ASC, name ASC, id ASC");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Nothing has been summed yet, so the record goes back with zeros and the reason that
    // execBound put into it.
    if (!SqlHelpers::execBound(query, sql, bindValues, totals.errorText))
        return totals;

    // Columns are looked up by alias once before the loop, so the aliases in the statement and
    // these names have to stay in step.
    const QSqlRecord record = query.record();
    const int dateColumn = record.indexOf(QStringLiteral("settlement_date"));
    const int kindColumn = record.indexOf(QStringLiteral("kind"));
    const int nameColumn = record.indexOf(QStringLiteral("name"));
    const int amountColumn = record.indexOf(QStringLiteral("amount"));

    // QMap orders the keys as UTF-16 text, case-sensitively: category, kind, then the raw name
    QMap<QString, NonTripGroup> groups;
    // The groups are keyed by category, kind and name, joined with tabs. The name keeps its case,
    // so "Wash" and "wash" form two groups.
    while (query.next()) {
        NonTripRow row;
        row.settlementDate = query.value(dateColumn).toString().trimmed();
        row.kind = query.value(kindColumn).toString().trimmed().toLower();
        row.itemName = query.value(nameColumn).toString().trimmed();
        row.amount = storedNumber(query.value(amountColumn));
        // Uses the normalized kind and name, so the kind has to be set before this call.
        row.category = SettlementCategories::classifyNonTripItem(row.kind, row.itemName);
        row.netImpact =
            row.kind == QLatin1String("expense") ? roundCents(-row.amount) : roundCents(row.amount);
        // Needs the category and net impact set above. An expense of 35.50 has an impact of
        // -35.50, and an expense stored as -20 has an impact of +20.
        addNonTripRow(totals, row);
        totals.rows.append(row);

        const QString key = row.category + QLatin1Char('\t') + row.kind + QLatin1Char('\t') + row.itemName;
        // The first row of a key creates its group, and later rows just add to it. A blank name
        // stays blank in the key and is replaced by kBlankItemName in the group alone.
        auto it = groups.find(key);
        if (it == groups.end()) {
            NonTripGroup group;
            group.category = row.category;
            group.kind = row.kind;
            group.itemName = row.itemName.isEmpty() ? kBlankItemName : row.itemName;
            it = groups.insert(key, group);
        }
        it->rowCount += 1;
        it->total += row.amount;
        it->netImpact += row.netImpact;
    }
    // A read that breaks off midway returns a fresh record with the reason, not the rows and sums
    // gathered so far.
    if (query.lastError().isValid()) {
        QString error;
        SqlHelpers::fail(query, error);
        return failedTotals<NonTripTotals>(error);
    }
    // values() follows the key order of the map, so the groups come out sorted by category, kind
    // and name.
    totals.groups = groups.values();
    return totals;
}

// Copies the public part of the metrics table on the first call and leaves the source out. Later
// calls return the same list, so the reference can be kept.
const QList<MetricDefinition>& metricDefinitions()
{
    static const QList<MetricDefinition> definitions = [] {
        QList<MetricDefinition> list;
        for (const Metric& metric : metrics())
            list.append(metric.definition);
        return list;
    }();
    return definitions;
}

// Ignores case and surrounding spaces: " Trip_Count " gives "Trip Count". An unknown key comes
// back unchanged and serves as its own label.
QString metricLabel(const QString& key)
{
    const Metric* metric = findMetric(key.trimmed().toLower());
    return metric ? metric->definition.label : key;
}

// Builds the series by running the payweek reads separately for each week, so its cost grows with
// the number of weeks; weeklySeries reads the year in grouped form instead. An unknown key gives 0
// for each week.
bool weeklySeriesByPayweek(QSqlDatabase& db, const QString& year, const QString& metricKey,
                           QList<ChartPoint>& series, QString& errorText)
{
    series.clear();
    errorText.clear();
    const QString trimmedYear = year.trimmed();
    const QString key = metricKey.trimmed().toLower();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (trimmedYear.isEmpty() || key.isEmpty())
        return true;
    QStringList payweeks;
    if (!listYearPayweeks(db, trimmedYear, payweeks, errorText))
        return false;
    const Metric* metric = findMetric(key);
    for (const QString& payweek : std::as_const(payweeks)) {
        double value = 0.0;
        QString weekError;
        if (metric) {
            switch (metric->source) {
            case Source::Trips: {
                const PayTotals week = payweekTotals(db, payweek);
                value = tripsMetricValue(key, week);
                weekError = week.errorText;
                break;
            }
            case Source::NonTrip: {
                const NonTripTotals week = payweekNonTripTotals(db, payweek);
                value = nonTripMetricValue(key, week);
                weekError = week.errorText;
                break;
            }
            case Source::Fuel: {
                const FuelAnalytics week = payweekFuelAnalytics(db, payweek);
                value = fuelMetricValue(key, week);
                weekError = week.errorText;
                break;
            }
            }
        }
        // One failing week voids the whole series, because a gap or a zero in its place would read
        // as a real figure.
        if (!weekError.isEmpty()) {
            series.clear();
            errorText = weekError;
            return false;
        }
        series.append(ChartPoint{payweek, value});
    }
    return true;
}

namespace {

// Each week's trip totals with its settlement sums, in one grouped read for the year.
bool fillTripsSeries(QSqlDatabase& db, const QStringList& payweeks, const QString& key,
                     QList<ChartPoint>& series, QString& errorText)
{
    // Relies on the series already holding one labelled point per payweek; this function sets the
    // values and adds no points.
    QHash<QString, PayTotals> weeks;
    if (!groupedTripTotals(db, payweeks, weeks, errorText) ||
        !addGroupedSettlementSums(db, payweeks, weeks, errorText))
        return false;
    for (ChartPoint& point : series) {
        // value() returns a copy, or a zero record for a week without rows, and does not insert
        // anything into the hash.
        PayTotals week = weeks.value(point.label);
        finishTotals(week);
        point.value = tripsMetricValue(key, week);
    }
    return true;
}

// Reads the lines of all listed weeks once through nonTripTotals and sums them again per
// settlement date with addNonTripRow, so the category rules are the same as for a single scope.
bool fillNonTripSeries(QSqlDatabase& db, const QStringList& payweeks, const QString& key,
                       QList<ChartPoint>& series, QString& errorText)
{
    // the year's rows in query order, split by date: each week sums its rows in the same order
    QHash<QString, NonTripTotals> weeks;
    const NonTripTotals yearItems =
        nonTripTotals(db,
                      QStringLiteral("AND TRIM(COALESCE(settlement_date,'')) IN (") +
                          placeholders(payweeks.size()) + QStringLiteral(")"),
                      bindList(payweeks));
    // Checked before the rows are used, since a failed read has none and would leave each week at
    // 0.
    if (!yearItems.errorText.isEmpty()) {
        errorText = yearItems.errorText;
        return false;
    }
    // The [] operator creates a week's record at its first row.
    for (const NonTripRow& row : yearItems.rows)
        addNonTripRow(weeks[row.settlementDate], row);
    for (ChartPoint& point : series)
        point.value = nonTripMetricValue(key, weeks.value(point.label));
    return true;
}

// Reads the fuel rows of all listed weeks once and splits them by payweek. The filter names the
// payweek through the alias t, so it depends on fuelAnalytics using that alias in its statement.
bool fillFuelSeries(QSqlDatabase& db, const QStringList& payweeks, const QString& key,
                    QList<ChartPoint>& series, QString& errorText)
{
    QHash<QString, FuelAnalytics> weeks;
    const FuelAnalytics yearFuel = fuelAnalytics(db,
                                                 QStringLiteral("AND TRIM(COALESCE(t.payweek,'')) IN (") +
                                                     placeholders(payweeks.size()) + QStringLiteral(")"),
                                                 bindList(payweeks));
    if (!yearFuel.errorText.isEmpty()) {
        errorText = yearFuel.errorText;
        return false;
    }
    for (const FuelDetailRow& row : yearFuel.rows) {
        FuelAnalytics& week = weeks[row.payweek];
        // Each row counts in the all-fuel block whatever its type; a row of a type not listed
        // below counts there and nowhere else.
        addFuelRow(week.allFuel, row);
        if (row.itemType == QLatin1String("Truck Fuel"))
            addFuelRow(week.truckFuel, row);
        else if (row.itemType == QLatin1String("Reefer Fuel"))
            addFuelRow(week.reeferFuel, row);
        else if (row.itemType == QLatin1String("DEF"))
            addFuelRow(week.def, row);
    }
    for (ChartPoint& point : series) {
        FuelAnalytics week = weeks.value(point.label);
        // Runs after all rows of the week have been added, on the copy taken for this point. The
        // all-fuel block is the one finished here because fuelMetricValue takes the average per
        // gallon from it.
        finishFuelBlock(week.allFuel);
        point.value = fuelMetricValue(key, week);
    }
    return true;
}

} // namespace

// Builds one point per payweek of the year for a metric. A blank year or key succeeds with an
// empty series, while a closed database fails, so an empty series alone does not tell a caller
// that something went wrong.
bool weeklySeries(QSqlDatabase& db, const QString& year, const QString& metricKey, QList<ChartPoint>& series,
                  QString& errorText)
{
    series.clear();
    errorText.clear();
    const QString trimmedYear = year.trimmed();
    const QString key = metricKey.trimmed().toLower();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (trimmedYear.isEmpty() || key.isEmpty())
        return true;
    QStringList payweeks;
    if (!listYearPayweeks(db, trimmedYear, payweeks, errorText))
        return false;
    // The zero points are placed before the metric is looked up, so an unknown key still gives the
    // full list of weeks. An empty payweek list also stops here, before an empty IN list could be
    // built.
    series = zeroSeries(payweeks);
    const Metric* metric = findMetric(key);
    if (!metric || payweeks.isEmpty())
        return true;

    bool ok = true;
    switch (metric->source) {
    case Source::Trips:
        ok = fillTripsSeries(db, payweeks, key, series, errorText);
        break;
    case Source::NonTrip:
        ok = fillNonTripSeries(db, payweeks, key, series, errorText);
        break;
    case Source::Fuel:
        ok = fillFuelSeries(db, payweeks, key, series, errorText);
        break;
    }
    // The zero points are still in the series when a read fails; clearing them keeps them from
    // being shown as real figures.
    if (!ok)
        series.clear();
    return ok;
}

// Reads the series and hands it to the overload that formats it. On failure the text stays empty
// and errorText holds the reason.
bool weeklyBreakdownText(QSqlDatabase& db, const QString& year, const QString& metricKey, QString& text,
                         QString& errorText)
{
    text.clear();
    QList<ChartPoint> series;
    if (!weeklySeries(db, year, metricKey, series, errorText))
        return false;
    text = weeklyBreakdownText(year, metricKey, series);
    return true;
}

// Formats a series that was already read, without touching the database, so a caller can show a
// chart and its text from the same points.
QString weeklyBreakdownText(const QString& year, const QString& metricKey, const QList<ChartPoint>& series)
{
    QString text = metricLabel(metricKey) + QStringLiteral(" weekly breakdown\n") + QStringLiteral("Year: ") +
                   year.trimmed() + QStringLiteral("\n\n");
    // An empty series gets a note and no total line, which sets it apart from weeks that add up to
    // 0.
    if (series.isEmpty())
        return text + QStringLiteral("(no data)\n");
    double total = 0.0;
    for (const ChartPoint& point : series) {
        text +=
            point.label + QStringLiteral("  \u2014  ") + formatFixed(point.value, 4) + QStringLiteral("\n");
        // Adds the values as they are and formats the sum afterwards, so rounding in the printed
        // lines does not build up: weeks of 1500 and 1250.5 give a total of 2750.5.
        total += point.value;
    }
    return text + QStringLiteral("\nTotal: ") + formatFixed(total, 4) + QStringLiteral("\n");
}

} // namespace PayTotalsRepository
