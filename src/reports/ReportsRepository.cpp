/*
 * Builds weekly report data from the trips table: it lists the years that have payweeks and sums
 * one year's trips per payweek into named series. weeklyReport runs the grouped query, turns each
 * row into a WeekSums, replaces the revenue figures with those of PayTotalsRepository for the
 * cost-per-mile kind, and lets addWeek append one point per series. The payweeks and their sums
 * are filled side by side and matched by position, so both lists must keep the same length and
 * order. A failed read empties the output and returns false with the reason.
 */
#include "reports/ReportsRepository.h"

#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "totals/PayTotalsRepository.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ReportsRepository {
namespace {

enum class Kind { CostPerMile, Miles, RevenueVsMiles, RevenueCostNet };

// Case and outer spaces are ignored, so " CPM " and "cpms" both give CostPerMile. A text that
// matches nothing, an empty one included, is no error: it falls through to RevenueCostNet.
Kind kindOf(const QString& kind)
{
    const QString key = kind.trimmed().toLower();
    if (key == QLatin1String("cpms") || key == QLatin1String("cpm"))
        return Kind::CostPerMile;
    if (key == QLatin1String("miles"))
        return Kind::Miles;
    if (key == QLatin1String("revenue_vs_miles") || key == QLatin1String("revenue miles"))
        return Kind::RevenueVsMiles;
    return Kind::RevenueCostNet;
}

// These texts are the keys of the series map, so startReport and addWeek must share them; another
// spelling in addWeek would make operator[] add a second series.
const QString kNetCpm = QStringLiteral("Net Revenue CPM");
const QString kTotalCpm = QStringLiteral("Total Revenue CPM");
const QString kTripCpm = QStringLiteral("Trip Revenue CPM");
const QString kEmptyMiles = QStringLiteral("Empty Miles");
const QString kLoadedMiles = QStringLiteral("Loaded Miles");
const QString kTotalMiles = QStringLiteral("Total Miles");
const QString kTotalRevenue = QStringLiteral("Total Revenue");
const QString kTotalCost = QStringLiteral("Total Cost");
const QString kNetRevenue = QStringLiteral("Net Revenue");

} // namespace

bool listReportYears(QSqlDatabase& db, QStringList& years, QString& errorText)
{
    years.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT DISTINCT ") +
                    DatabaseSchema::payweekTailYearSql(SqlDialect::of(db), QStringLiteral("payweek")) +
                    QStringLiteral(" AS y FROM trips WHERE TRIM(COALESCE(payweek,'')) <> ''   AND "
                                   "LENGTH(TRIM(COALESCE(payweek,''))) >= 4 ORDER BY y")))
        return SqlHelpers::fail(query, errorText);
    while (query.next()) {
        const QString year = query.value(0).toString().trimmed();
        if (!year.isEmpty())
            years << year;
    }
    // next() returns false both at the end of the rows and on a driver error, and lastError tells
    // the two apart. The years read so far are dropped so that a partial list is not taken for a
    // whole one.
    if (query.lastError().isValid()) {
        years.clear();
        return SqlHelpers::fail(query, errorText);
    }
    years.removeDuplicates();
    return true;
}

namespace {

// One payweek's sums as the weekly report reads them.
struct WeekSums
{
    double tripRevenue = 0.0;
    double totalRevenue = 0.0;
    double totalCost = 0.0;
    double netRevenue = 0.0;
    double loadedMiles = 0.0;
    double emptyMiles = 0.0;
    double totalMiles = 0.0;
};

// weekSumsOf reads the columns by position, the payweek at 0 and the sums at 1 to 7, so a change
// to the SELECT order must be made there too. COALESCE on both linehaul and fusu matters: a null
// in one would make the addition null and lose the other amount. Grouping by the trimmed text
// joins payweeks that differ only in outer spaces.
bool selectWeeks(QSqlQuery& query, const QString& year, QString& errorText)
{
    query.setForwardOnly(true);
    return SqlHelpers::execBound(
        query,
        QStringLiteral(
            "SELECT TRIM(COALESCE(payweek,'')) AS pw, SUM(COALESCE(linehaul,0) + COALESCE(fusu,0)) AS "
            "trip_revenue, SUM(COALESCE(total_revenue,0)) AS total_revenue, SUM(COALESCE(total_cost,0)) "
            "AS "
            "total_cost, SUM(COALESCE(net_revenue,0)) AS net_revenue, SUM(COALESCE(loaded_miles,0)) AS "
            "loaded_miles, SUM(COALESCE(empty_miles,0)) AS empty_miles, SUM(COALESCE(total_miles,0)) AS "
            "total_miles FROM trips WHERE ") +
            DatabaseSchema::payweekTailYearSql(SqlDialect::of(query), QStringLiteral("payweek")) +
            QStringLiteral(" = ? GROUP BY TRIM(COALESCE(payweek,'')) ORDER BY pw"),
        {year}, errorText);
}

// The CPM report counts revenue and net as Totals does: the trips' total revenue (pay items in) plus
// the week's non-trip settlement lines, so a week's CPM here is the one Totals and View Payweek show.
bool countAsTotals(QSqlDatabase& db, const QStringList& payweeks, QList<WeekSums>& weeks, QString& errorText)
{
    QHash<QString, PayTotalsRepository::PayTotals> totals;
    if (!PayTotalsRepository::groupedPayweekTotals(db, payweeks, totals, errorText))
        return false;
    // Entry i of weeks and of payweeks is the same week. Cost and miles keep the values summed
    // from trips. A payweek absent from the hash yields a default-constructed PayTotals, whose
    // figures then replace the trip sums.
    for (int i = 0; i < weeks.size(); ++i) {
        const PayTotalsRepository::PayTotals week = totals.value(payweeks.at(i));
        weeks[i].tripRevenue = week.tripRevenue;
        weeks[i].totalRevenue = week.totalRevenue;
        weeks[i].netRevenue = week.netRevenue;
    }
    return true;
}

// The query must stand on a valid row. Loaded 400, empty 50 and total 0 give a total of 450; a
// stored total above 0 is kept even if the parts add up differently.
WeekSums weekSumsOf(const QSqlQuery& query)
{
    WeekSums week;
    week.tripRevenue = storedNumber(query.value(1));
    week.totalRevenue = storedNumber(query.value(2));
    week.totalCost = storedNumber(query.value(3));
    week.netRevenue = storedNumber(query.value(4));
    week.loadedMiles = storedNumber(query.value(5));
    week.emptyMiles = storedNumber(query.value(6));
    week.totalMiles = storedNumber(query.value(7));
    // trips saved without a total still have their loaded and empty miles
    if (week.totalMiles <= 0 && (week.loadedMiles > 0 || week.emptyMiles > 0))
        week.totalMiles = week.loadedMiles + week.emptyMiles;
    return week;
}

// The report's title, its kind of figures and its empty series; the names of the series.
QStringList startReport(Kind kind, ReportData& report)
{
    QStringList names;
    switch (kind) {
    case Kind::CostPerMile:
        report.title = QStringLiteral("Compare CPMs");
        report.isCurrency = true;
        report.isPerMile = true;
        names = {kNetCpm, kTotalCpm, kTripCpm};
        // Each series gets its entry at 0 now, so a year without miles still has the keys, with a
        // denominator of 0.
        for (const QString& name : names) {
            report.weightedNumerators.insert(name, 0.0);
            report.weightedDenominators.insert(name, 0.0);
        }
        break;
    case Kind::Miles:
        report.title = QStringLiteral("Miles (Loaded / Empty / Total)");
        report.isMiles = true;
        names = {kEmptyMiles, kLoadedMiles, kTotalMiles};
        break;
    case Kind::RevenueVsMiles:
        report.title = QStringLiteral("Revenue vs Miles");
        names = {kTotalMiles, kTotalRevenue};
        break;
    case Kind::RevenueCostNet:
        report.title = QStringLiteral("Revenue vs Cost vs Net");
        report.isCurrency = true;
        names = {kNetRevenue, kTotalCost, kTotalRevenue};
        break;
    }
    // Inserted empty so that a year without trips still has its named series.
    for (const QString& name : names)
        report.series.insert(name, QList<double>());
    return names;
}

// Appends one value to each series of the kind, even for a week without miles, so that value i
// belongs to payweek i.
void addWeek(Kind kind, const QStringList& names, const WeekSums& week, ReportData& report)
{
    switch (kind) {
    case Kind::CostPerMile:
        report.series[kTripCpm] << perMile(week.tripRevenue, week.totalMiles, PerMileUnit::Dollars);
        report.series[kTotalCpm] << perMile(week.totalRevenue, week.totalMiles, PerMileUnit::Dollars);
        report.series[kNetCpm] << perMile(week.netRevenue, week.totalMiles, PerMileUnit::Dollars);
        // A week without miles adds neither dollars nor miles to the weighted sums. With $1,000
        // over 500 miles and then $300 over 0 miles they stay 1000 and 500, which is $2.00 a mile
        // and not $2.60.
        if (week.totalMiles > 0) {
            report.weightedNumerators[kTripCpm] += week.tripRevenue;
            report.weightedNumerators[kTotalCpm] += week.totalRevenue;
            report.weightedNumerators[kNetCpm] += week.netRevenue;
            for (const QString& name : names)
                report.weightedDenominators[name] += week.totalMiles;
        }
        break;
    case Kind::Miles:
        report.series[kLoadedMiles] << week.loadedMiles;
        report.series[kEmptyMiles] << week.emptyMiles;
        report.series[kTotalMiles] << week.totalMiles;
        break;
    case Kind::RevenueVsMiles:
        report.series[kTotalRevenue] << week.totalRevenue;
        report.series[kTotalMiles] << week.totalMiles;
        break;
    case Kind::RevenueCostNet:
        report.series[kTotalRevenue] << week.totalRevenue;
        report.series[kTotalCost] << week.totalCost;
        report.series[kNetRevenue] << week.netRevenue;
        break;
    }
}

} // namespace

bool weeklyReport(QSqlDatabase& db, const QString& year, const QString& kind, ReportData& report,
                  QString& errorText)
{
    report = ReportData();
    errorText.clear();
    const QString wantedYear = year.trimmed();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (wantedYear.isEmpty())
        return true;

    QSqlQuery query(db);
    if (!selectWeeks(query, wantedYear, errorText))
        return false;
    const Kind reportKind = kindOf(kind);
    const QStringList names = startReport(reportKind, report);
    QList<WeekSums> weeks;
    while (query.next()) {
        const QString payweek = query.value(0).toString().trimmed();
        // Skipping the row before either list is touched keeps both equally long.
        if (payweek.isEmpty())
            continue;
        report.payweeks << payweek;
        weeks << weekSumsOf(query);
    }
    if (query.lastError().isValid()) {
        report = ReportData();
        return SqlHelpers::fail(query, errorText);
    }
    // Must run before the loop below copies the sums into the series. The other kinds keep the
    // plain trip sums.
    if (reportKind == Kind::CostPerMile && !countAsTotals(db, report.payweeks, weeks, errorText)) {
        report = ReportData();
        return false;
    }
    for (const WeekSums& week : std::as_const(weeks))
        addWeek(reportKind, names, week, report);
    return true;
}

} // namespace ReportsRepository
