/*
 * Reads the money, mileage, fuel and location figures of a database through the repositories, as
 * named entries in a FigureReading. read() takes either the locations or the trips side; the trips
 * side goes payweek by payweek, then year by year with each year's payweeks, then through the trip
 * list. An entry's name carries its scope, such as a payweek or a trip's id, so equal figures from
 * different places stay apart. A failed load stops the walk and passes its error up, while the
 * totals carry theirs as text in the reading.
 */
#include "app/OfficeFigures.h"

#include "data/DatabaseSchema.h"
#include "locations/LocationsRepository.h"
#include "settlements/PayweekRepository.h"
#include "totals/FuelAnalytics.h"
#include "totals/PayTotalsRepository.h"
#include "trips/TripsRepository.h"

namespace OfficeFigures {
namespace {

using OfficeTransfer::FigureReading;

void addStored(FigureReading& reading, const QString& name, const StoredNumber& figure)
{
    // a figure the page cannot read as a number shows nothing there; NaN marks it apart from any number
    const std::optional<double> value = figure.value();
    // The entry is added either way, so an unreadable figure still has its place in the reading.
    reading.add(name, value ? *value : std::numeric_limits<double>::quiet_NaN());
}

// Gives four entries, from Tire Fund added to Tire Fund balance, behind the payweek already in
// name.
void addFund(FigureReading& reading, const QString& name, const FundActivity& fund)
{
    reading.add(name + QStringLiteral(" added"), fund.added);
    reading.add(name + QStringLiteral(" withdrawn"), fund.withdrawn);
    reading.add(name + QStringLiteral(" net change"), fund.netChange);
    reading.add(name + QStringLiteral(" balance"), fund.balanceThrough);
}

// the year's fund lines, read once for all its payweeks (the page reads them once per payweek shown)
using YearLines = QHash<int, YearFundLines>;

bool readPayweek(QSqlDatabase& db, const QString& payweek, YearLines& years, FigureReading& r, QString& error)
{
    using namespace PayweekRepository;
    QList<PayweekTripRow> tripRows;
    QList<PayweekItemRow> itemRows;
    PayweekTripTotals trips;
    PayweekItemTotals items;
    FundActivity emergency, tire, bond;
    PayweekFuelSummary fuel;
    CarryoverInterest carry;
    const int year = settlementYearOf(payweek);
    // years[year] makes the entry that loadYearFundLines() fills. A failed load leaves it there,
    // but read() stops at once and drops the map, so no later payweek takes it for loaded.
    if (!years.contains(year) && !loadYearFundLines(db, year, years[year], error))
        return false;
    const YearFundLines& lines = years[year];
    // The funds need the year's lines, and the first load that fails ends the chain with its
    // error.
    if (!loadPayweekTrips(db, payweek, tripRows, trips, error) ||
        !loadPayweekItems(db, payweek, itemRows, items, error) ||
        !loadPayweekFunds(db, payweek, lines, emergency, tire, bond, error) ||
        !loadPayweekFuel(db, payweek, fuel, error))
        return false;
    // Works on the totals just loaded, and the interest below needs its result with the Emergency
    // Fund and the Performance Bond, so the order is fixed.
    const PayweekBasics basics = computePayweekBasics(trips, items);
    if (!computeCarryoverInterest(db, payweek, lines, basics, emergency, bond, carry, error))
        return false;
    const QString w = QStringLiteral("payweek %1: ").arg(payweek);
    // Counts such as trips and items go through the same call and are passed as double.
    const auto add = [&](const char* name, double value) { r.add(w + QLatin1String(name), value); };
    add("miles", trips.totalMiles);
    add("trip revenue", trips.tripRevenue);
    add("trip cost", trips.tripCost);
    add("trip net", trips.tripNet);
    add("trips", trips.tripCount);
    add("item revenue", items.revenueTotal);
    add("item expense", items.expenseTotal);
    add("items", items.itemCount);
    addFund(r, w + QStringLiteral("Emergency Fund"), emergency);
    addFund(r, w + QStringLiteral("Tire Fund"), tire);
    addFund(r, w + QStringLiteral("Performance Bond"), bond);
    add("truck fuel", fuel.truckFuelNet);
    add("reefer fuel", fuel.reeferFuelNet);
    add("DEF", fuel.defNet);
    add("fuel cost", fuel.costTotal);
    add("fuel discount", fuel.discountTotal);
    add("fuel net", fuel.netTotal);
    add("gallons", fuel.gallonsTotal);
    add("net per gallon", fuel.netPerGallon);
    add("fuel rows", fuel.detailRows);
    add("total revenue", basics.totalRevenue);
    add("total expense", basics.totalExpense);
    add("net", basics.net);
    add("net cpm", basics.netCpm);
    add("previous carry-over", carry.previousCarryover);
    add("previous fund balance", carry.previousFundBalance);
    add("interest base", carry.interestBase);
    add("APR", carry.apr);
    add("interest", carry.interest);
    add("adjusted net", carry.adjustedNet);
    add("carry-over forward", carry.carryoverForward);
    // The totals above can agree while single rows differ, as 100 and 200 against 150 and 150; the
    // rows are therefore read too, each named by its id.
    for (const PayweekTripRow& row : std::as_const(tripRows)) {
        const QString t = w + QStringLiteral("trip %1 ").arg(row.id);
        addStored(r, t + QStringLiteral("miles"), row.miles);
        addStored(r, t + QStringLiteral("revenue"), row.revenue);
        addStored(r, t + QStringLiteral("cost"), row.cost);
        addStored(r, t + QStringLiteral("net"), row.net);
    }
    for (const PayweekItemRow& row : std::as_const(itemRows))
        addStored(r, w + QStringLiteral("line %1 amount").arg(row.id), row.amount);
    return true;
}

void addTotals(FigureReading& r, const QString& scope, const PayTotalsRepository::PayTotals& t)
{
    const auto add = [&](const char* name, double value) { r.add(scope + QLatin1String(name), value); };
    add("trips", t.tripCount);
    add("trip revenue", t.tripRevenue);
    add("settlement revenue", t.settlementRevenue);
    add("total revenue", t.totalRevenue);
    add("trip expenses", t.tripExpenses);
    add("settlement expenses", t.settlementExpenses);
    add("total expenses", t.totalExpenses);
    add("net revenue", t.netRevenue);
    add("miles", t.totalMiles);
    add("revenue per mile", t.cpmTotalRevenue);
    add("net per mile", t.cpmNetRevenue);
    // The totals come with their error inside and no false to return, so the error goes into the
    // reading as text and the walk goes on.
    r.addText(scope + QStringLiteral("reading"), t.errorText);
}

void addNonTrip(FigureReading& r, const QString& scope, const PayTotalsRepository::NonTripTotals& t)
{
    r.add(scope + QStringLiteral("settlement revenue lines"), t.settlementRevenue);
    r.add(scope + QStringLiteral("settlement expense lines"), t.settlementExpenses);
    r.add(scope + QStringLiteral("net impact"), t.netImpact);
    r.add(scope + QStringLiteral("Emergency Fund net"), t.emergencyFundNet);
    r.add(scope + QStringLiteral("Tire Fund net"), t.tireFundNet);
    r.add(scope + QStringLiteral("Performance Bond net"), t.performanceBondNet);
    // Category, kind and item name together name the group's total, so the same item under two
    // kinds gives two entries.
    for (const PayTotalsRepository::NonTripGroup& g : t.groups)
        r.add(scope + g.category + QLatin1Char('/') + g.kind + QLatin1Char('/') + g.itemName, g.total);
    r.addText(scope + QStringLiteral("lines"), t.errorText);
}

void addFuel(FigureReading& r, const QString& scope, const PayTotalsRepository::FuelAnalytics& f)
{
    for (const PayTotalsRepository::FuelTypeTotals* block :
         {&f.allFuel, &f.truckFuel, &f.reeferFuel, &f.def}) {
        const QString b = scope + block->label + QLatin1Char(' ');
        r.add(b + QStringLiteral("rows"), block->rowCount);
        r.add(b + QStringLiteral("cost"), block->cost);
        r.add(b + QStringLiteral("discount"), block->discount);
        r.add(b + QStringLiteral("net"), block->netCost);
        r.add(b + QStringLiteral("gallons"), block->gallons);
        r.add(b + QStringLiteral("net per gallon"), block->avgNetPerGallon);
    }
    r.addText(scope + QStringLiteral("fuel"), f.errorText);
}

bool readTotals(QSqlDatabase& db, FigureReading& r, QString& error)
{
    using namespace PayTotalsRepository;
    QStringList years;
    if (!listYears(db, years, error))
        return false;
    // The list itself is an entry, so a year more or less shows even before its figures.
    r.addText(QStringLiteral("years"), years.join(QLatin1Char(',')));
    for (const QString& year : std::as_const(years)) {
        const QString y = QStringLiteral("%1 totals: ").arg(year);
        addTotals(r, y, yearTotals(db, year));
        addNonTrip(r, y, yearNonTripTotals(db, year));
        addFuel(r, y, yearFuelAnalytics(db, year));
        QStringList payweeks;
        if (!listYearPayweeks(db, year, payweeks, error))
            return false;
        r.addText(y + QStringLiteral("payweeks"), payweeks.join(QLatin1Char(',')));
        for (const QString& payweek : std::as_const(payweeks)) {
            // The payweeks read() has gone through come up again here, this time through the
            // totals queries; for year 2024 the names begin with 2024 totals: and the payweek.
            const QString w = y + payweek + QLatin1Char(' ');
            addTotals(r, w, payweekTotals(db, payweek));
            addNonTrip(r, w, payweekNonTripTotals(db, payweek));
            addFuel(r, w, payweekFuelAnalytics(db, payweek));
        }
    }
    return true;
}

// the trip list's figure columns, EmptyMiles to NetPerHour
const char* const kTripListFigures[] = {"empty miles", "loaded miles", "total miles", "linehaul",
                                        "fusu",        "carrier %",    "revenue",     "cost",
                                        "net",         "cpm",          "hours",       "net per hour"};
// Twelve names for twelve columns: a column added without a name stops the build. The order is not
// checked, so a moved column needs its name moved as well.
static_assert(std::size(kTripListFigures) == TripListRow::ColumnCount - TripListRow::EmptyMiles);

bool readTripList(QSqlDatabase& db, FigureReading& r, QString& error)
{
    QList<TripListRow> rows;
    if (!TripsRepository::listTrips(db, QString(), rows, error))
        return false;
    for (const TripListRow& row : std::as_const(rows)) {
        const QString t = QStringLiteral("trip list, trip %1 ").arg(row.id);
        // Trimmed, so blanks around the stored text make no difference in the reading.
        r.addText(t + QStringLiteral("number"), row.tripNo.trimmed());
        r.addText(t + QStringLiteral("payweek"), row.payweek.trimmed());
        // The names start at EmptyMiles, so that column takes index 0, the next one index 1.
        for (int column = TripListRow::EmptyMiles; column < TripListRow::ColumnCount; ++column)
            addStored(r, t + QLatin1String(kTripListFigures[column - TripListRow::EmptyMiles]),
                      row.figure(column));
    }
    return true;
}

bool readLocations(QSqlDatabase& db, FigureReading& r, QString& error)
{
    QList<LocationRow> rows;
    if (!LocationsRepository::listLocations(db, rows, error))
        return false;
    for (const LocationRow& row : std::as_const(rows)) {
        // One text entry for each row, all under the same name; the coordinates are named by the
        // code.
        r.addText(QStringLiteral("location"), row.code);
        addStored(r, row.code + QStringLiteral(" latitude"), row.lat);
        addStored(r, row.code + QStringLiteral(" longitude"), row.lon);
    }
    return true;
}

} // namespace

bool read(QSqlDatabase& db, bool trips, OfficeTransfer::FigureReading& reading, QString& errorText)
{
    // An error text left from an earlier call would otherwise stay beside a true result.
    errorText.clear();
    if (!trips)
        return readLocations(db, reading, errorText);
    QStringList payweeks;
    if (!PayweekRepository::listAllPayweeks(db, payweeks, errorText))
        return false;
    reading.addText(QStringLiteral("payweeks"), payweeks.join(QLatin1Char(',')));
    YearLines years;
    // A false return leaves the entries added so far in reading, so the caller must not take it as
    // complete.
    for (const QString& payweek : std::as_const(payweeks))
        if (!readPayweek(db, payweek, years, reading, errorText))
            return false;
    // The trip list is read only when the totals succeeded; the first error is the one returned.
    return readTotals(db, reading, errorText) && readTripList(db, reading, errorText);
}

} // namespace OfficeFigures
