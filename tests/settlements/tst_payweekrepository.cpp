/*
 * Checks the settlement figures of a payweek against small trip databases with known numbers, from
 * trip, item, fund and fuel totals up to the shortfall carried between weeks. Helpers insert
 * trips, and carryoverOf chains the loaders in the order the carry-over needs: trips and items
 * give the basics, the emergency fund and performance bond follow, and the carry-over takes these
 * results. Later tests hold the faster ways of reading equal to the plain ones, down to the last
 * bit. Others check that a failed read reports its reason and leaves a zero figure, and that
 * sorting keeps dated and undated payweeks apart.
 */
#include "settlements/PayweekRepository.h"

#include "SettlementFixtures.h"
#include "demo/DemoData.h"
#include "support/TestDatabases.h"
#include "trips/FuelCostItems.h"
#include "trips/TripFigures.h"

#include <QTest>

#include <array>

using namespace PayweekRepository;
using namespace SettlementFixtures;

namespace {

// a trip whose net (revenue minus cost) is the given figure
qint64 addTrip(QSqlDatabase& db, const QString& payweek, double revenue, double cost, double miles = 0.0)
{
    // The trip number is built from the payweek, so two trips added for one week share it; tell
    // them apart by the returned row id, which addFuel also takes. Net is stored as its own column
    // beside revenue and cost, so a test that writes the columns by hand must keep the three in
    // step.
    return Fixture::insertTrip(db, QStringLiteral("T-%1").arg(payweek), payweek,
                               {{QStringLiteral("total_revenue"), revenue},
                                {QStringLiteral("total_cost"), cost},
                                {QStringLiteral("net_revenue"), revenue - cost},
                                {QStringLiteral("total_miles"), miles}});
}

// a trip row's fields as texts, in the table's order after the id
QStringList rowTexts(const PayweekTripRow& row)
{
    // storedText gives the figure in the form the row holds it, so a NULL column shows up as an
    // empty text and not as 0, and a comparison of the whole list notices the difference.
    return {QString::number(row.id),
            row.tripNo,
            row.payweek,
            row.miles.storedText(),
            row.revenue.storedText(),
            row.cost.storedText(),
            row.net.storedText(),
            row.cpm.storedText(),
            row.hours.storedText(),
            row.netPerHour.storedText()};
}

// the whole chain the View Payweek page runs for one payweek
CarryoverInterest carryoverOf(QSqlDatabase& db, const QString& payweek)
{
    // The row lists are needed only because the loaders fill them; the carry-over uses the totals.
    QList<PayweekTripRow> rows;
    QList<PayweekItemRow> itemRows;
    PayweekTripTotals trips;
    PayweekItemTotals items;
    FundActivity emergency;
    FundActivity bond;
    QString error;
    CarryoverInterest result;
    // The && chain stops at the first loader that fails, so error still holds that loader's
    // reason. It also fixes the order: computePayweekBasics is evaluated in the last operand, when
    // trips and items are already filled.
    const bool ok = loadPayweekTrips(db, payweek, rows, trips, error) &&
                    loadPayweekItems(db, payweek, itemRows, items, error) &&
                    loadEmergencyFund(db, payweek, emergency, error) &&
                    loadPerformanceBond(db, payweek, bond, error) &&
                    computeCarryoverInterest(db, payweek, computePayweekBasics(trips, items), emergency, bond,
                                             result, error);
    // A failure is only printed here, because QVERIFY returns without a value and cannot stand in
    // a function that returns one. The calling test then stops at its own comparison of the
    // figures, with this warning above it in the log.
    if (!ok)
        qWarning("carry-over of %s failed: %s", qPrintable(payweek), qPrintable(error));
    return result;
}

// Weeks in odd forms (untrimmed, other date forms, APR-only weeks), lines out of date order.
void fillOddWeeks(QSqlDatabase& db)
{
    // The amounts are fractions that binary doubles cannot hold exactly, so a sum depends on its
    // order: 0.1 + 0.2 + 0.7 gives 1, while 0.7 + 0.2 + 0.1 gives 0.9999999999999999. Two ways of
    // reading that add in different orders would therefore differ in an exact comparison. Rounder
    // amounts would hide this.
    const QString expense = QStringLiteral("expense");
    const QString revenue = QStringLiteral("revenue");
    addItem(db, QStringLiteral("01/05/2025"), expense, QStringLiteral("Emergency Fund"), 100.1);
    // The same calendar day appears as " 1/12/2025 " and "01/12/2025", here and in the APR rows
    // below. The tests that use these weeks ask only that the two ways of reading treat such
    // spellings alike.
    addItem(db, QStringLiteral(" 1/12/2025 "), expense, QStringLiteral("Emergency Fund"), 33.3);
    addItem(db, QStringLiteral("01/12/2025"), revenue, QStringLiteral("performance bond withdrawal"), 0.7);
    addItem(db, QStringLiteral("2025-01-19"), expense, QStringLiteral("Performance Bond"), 200.2);
    addItem(db, QStringLiteral("01/19/2025"), expense, QStringLiteral("  PERFORMANCE BOND "), 10.01);
    addItem(db, QStringLiteral("01/26/2025"), revenue, QStringLiteral("Emergency Fund"), 500.5);
    // This line is dated in 2024, so it lies outside the settlement year of the other weeks. It is
    // large enough to stand out if it leaked into a 2025 balance.
    addItem(db, QStringLiteral("12/26/2024"), expense, QStringLiteral("Emergency Fund"), 999.9);
    // a late line of an early week: the year's lines are out of date order
    addItem(db, QStringLiteral("01/05/2025"), expense, QStringLiteral("Performance Bond"), 0.3);
    // several groups of one fund in a week, in kinds and names of different case
    addItem(db, QStringLiteral("01/26/2025"), expense, QStringLiteral("Emergency Fund"), 0.1);
    addItem(db, QStringLiteral("01/26/2025"), QStringLiteral("Expense"), QStringLiteral("emergency fund"),
            0.2);
    addItem(db, QStringLiteral("01/26/2025"), expense, QStringLiteral("EMERGENCY FUND "), 0.7);
    addItem(db, QStringLiteral("01/26/2025"), expense, QStringLiteral("Tire Fund"), 12.34);
    // No trip or item is dated 01/08/2025, so this week exists through its APR row alone.
    addApr(db, QStringLiteral("01/08/2025"), 11.1);
    addApr(db, QStringLiteral("01/12/2025"), 7.7);
    addApr(db, QStringLiteral("1/12/2025"), 3.3);
    addApr(db, QStringLiteral("01/26/2025"), 4.4);
    // A week with a loss: 120.37 - 400.11 is -279.74, a shortfall for the later weeks of 2025 to
    // carry.
    addTrip(db, QStringLiteral("01/12/2025"), 120.37, 400.11);
    addTrip(db, QStringLiteral("2025-01-19"), 80.5, 1.25);
    addTrip(db, QStringLiteral("02/02/2025"), 10, 0);
}

// every figure of a fund, to be compared exactly
QList<double> fundFigures(const FundActivity& fund)
{
    // The lists built here and in carryoverFigures are compared with ==, which is exact. A figure
    // added to either struct must be added to its list too, or the shared reads could differ in it
    // unnoticed.
    return {fund.added, fund.withdrawn, fund.netChange, fund.balanceThrough};
}

QList<double> carryoverFigures(const CarryoverInterest& c)
{
    // The year is turned into a double so that it fits in one list with the amounts; a year is
    // small enough to be held exactly.
    return {double(c.settlementYear),
            c.previousCarryover,
            c.previousFundBalance,
            c.fundChange,
            c.interestBase,
            c.apr,
            c.interest,
            c.totalBeforeInterest,
            c.totalAfterInterest,
            c.adjustedNet,
            c.carryoverForward,
            c.fundBalance};
}

bool near(double a, double b)
{
    // An absolute tolerance, for interest figures that carry rounding from the division. It also
    // works around an expected 0, where QCOMPARE on doubles, being relative, accepts nothing but 0
    // itself.
    return std::fabs(a - b) < 1e-9;
}

} // namespace

// Each test slot that touches a database builds its own TestDatabases, so rows from one test or
// data row never reach another and the slots do not depend on their order. A slot whose name ends
// in _data fills the table that the slot of the same name runs through, once per row.
class TestPayweekRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one shortfall through a year. Week one ends at -300, week two earns 100 and passes
    // on -200, and week three earns 500, ends at 300 and passes on 0. Without APR rows no interest
    // enters, so the figures are exact. The previousCarryover of 0 in the first week shows that
    // the 1000 lost in December 2023 does not cross the year.
    void carryoverSequences()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addTrip(db, QStringLiteral("12/29/2023"), 0, 1000); // a shortfall that must stay in its year
        addTrip(db, QStringLiteral("01/05/2024"), 0, 300);
        addTrip(db, QStringLiteral("01/12/2024"), 100, 0);
        addTrip(db, QStringLiteral("01/19/2024"), 500, 0);
        addTrip(db, QStringLiteral("01/26/2024"), 0, 100);

        const CarryoverInterest first = carryoverOf(db, QStringLiteral("01/05/2024"));
        QCOMPARE(first.settlementYear, 2024);
        QCOMPARE(first.previousCarryover, 0.0);
        QCOMPARE(first.adjustedNet, -300.0);
        QCOMPARE(first.carryoverForward, -300.0);

        const CarryoverInterest second = carryoverOf(db, QStringLiteral("01/12/2024"));
        QCOMPARE(second.previousCarryover, -300.0);
        QCOMPARE(second.totalBeforeInterest, 100.0);
        QCOMPARE(second.adjustedNet, -200.0);
        QCOMPARE(second.carryoverForward, -200.0);

        // The spaces around the selected payweek must not matter: the week is still found and
        // still follows the two before it.
        const CarryoverInterest third = carryoverOf(db, QStringLiteral(" 01/19/2024 "));
        QCOMPARE(third.previousCarryover, -200.0);
        QCOMPARE(third.adjustedNet, 300.0);
        QCOMPARE(third.carryoverForward, 0.0);

        // +300 of the week before is not carried: only shortfalls travel
        const CarryoverInterest fourth = carryoverOf(db, QStringLiteral("01/26/2024"));
        QCOMPARE(fourth.previousCarryover, 0.0);
        QCOMPARE(fourth.adjustedNet, -100.0);
        QCOMPARE(fourth.carryoverForward, -100.0);
    }

    // Here the surplus comes in the first week of the data, with no shortfall before it to offset.
    // The 400 is dropped and the second week stands at its own -100.
    void positiveResultIsNotCarried()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addTrip(db, QStringLiteral("03/01/2024"), 400, 0);
        addTrip(db, QStringLiteral("03/08/2024"), 0, 100);
        const CarryoverInterest second = carryoverOf(db, QStringLiteral("03/08/2024"));
        QCOMPARE(second.previousCarryover, 0.0);
        QCOMPARE(second.adjustedNet, -100.0);
    }

    // Fund lines count twice: as expenses or revenues of their week, and as additions to or
    // withdrawals from a fund whose balance earns interest. The expected figures keep the two
    // roles apart.
    void fundsAndInterest()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const QString expense = QStringLiteral("expense");
        const QString revenue = QStringLiteral("revenue");
        addItem(db, QStringLiteral("12/29/2023"), expense, QStringLiteral("Emergency Fund"),
                5000); // older year
        addItem(db, QStringLiteral("01/05/2024"), expense, QStringLiteral("Emergency Fund"), 1000);
        addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral("Performance Bond"), 300);
        addItem(db, QStringLiteral("01/19/2024"), expense, QStringLiteral("Emergency Fund"), 200);
        addItem(db, QStringLiteral("01/19/2024"), revenue, QStringLiteral("Emergency Fund Withdrawal"), 50);
        // The tire fund is an expense of the week, but its 500 stays out of the balance that earns
        // interest.
        addItem(db, QStringLiteral("01/19/2024"), expense, QStringLiteral("Tire Fund"), 500);
        addItem(db, QStringLiteral("01/26/2024"), expense, QStringLiteral("Emergency Fund"), 999); // later
        addApr(db, QStringLiteral("01/19/2024"), 5.2);

        QString error;
        FundActivity emergency;
        // In the selected week 200 is added and 50 withdrawn, a change of 150. With the 1000 of
        // 01/05 the balance is 1150; the 5000 of the year before and the 999 of the following week
        // are both left out.
        QVERIFY(loadEmergencyFund(db, QStringLiteral("01/19/2024"), emergency, error));
        QCOMPARE(emergency.added, 200.0);
        QCOMPARE(emergency.withdrawn, 50.0);
        QCOMPARE(emergency.netChange, 150.0);
        QCOMPARE(emergency.balanceThrough, 1150.0);
        FundActivity tire;
        QVERIFY(loadTireFund(db, QStringLiteral("01/19/2024"), tire, error));
        QCOMPARE(tire.added, 500.0);
        QCOMPARE(tire.balanceThrough, 500.0);

        const CarryoverInterest c = carryoverOf(db, QStringLiteral("01/19/2024"));
        QCOMPARE(c.apr, 5.2);
        QCOMPARE(c.fundChange, 150.0);
        // Emergency fund 1150 plus performance bond 300 gives 1450. Taking off this week's change
        // of 150 leaves 1300 as the balance before it.
        QCOMPARE(c.fundBalance, 1450.0);
        QCOMPARE(c.previousFundBalance, 1300.0);
        QCOMPARE(c.interestBase, 1450.0);
        // A yearly rate in percent, spread over 52 weeks: 1450 * 5.2 / 100 / 52 = 1.45.
        QVERIFY2(near(c.interest, 1.45), qPrintable(QString::number(c.interest, 'g', 17)));
        // the fund items are expenses of their weeks: -1000, then -300 more
        QCOMPARE(c.previousCarryover, -1300.0);
        // Revenue of 50 against expenses of 200 and 500 gives -650. Interest lifts it to -648.55,
        // and the carried -1300 brings it down to -1948.55. That is negative, so it is carried
        // forward in full.
        QCOMPARE(c.totalBeforeInterest, -650.0);
        QVERIFY(near(c.totalAfterInterest, -648.55));
        QVERIFY(near(c.adjustedNet, -1948.55));
        QVERIFY(near(c.carryoverForward, -1948.55));
    }

    void aprOnlyPayweekEarnsInterestAsEarlierWeek()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addItem(db, QStringLiteral("01/05/2024"), QStringLiteral("expense"), QStringLiteral("Emergency Fund"),
                1000);
        addApr(db, QStringLiteral("01/08/2024"), 52); // one percent a week on 1000
        // A trip of zeros changes no figure, but it makes 01/12 a listed payweek.
        addTrip(db, QStringLiteral("01/12/2024"), 0, 0);

        QStringList listed;
        QString error;
        QVERIFY(listPayweeksNewestFirst(db, listed, error));
        // The list of payweeks leaves out the week known only by its APR, while listAllPayweeks
        // includes it. A carry-over built on the shorter list would miss that week's interest.
        QCOMPARE(listed, (QStringList{QStringLiteral("01/12/2024"), QStringLiteral("01/05/2024")}));
        QStringList all;
        QVERIFY(listAllPayweeks(db, all, error));
        QVERIFY(all.contains(QStringLiteral("01/08/2024")));

        const CarryoverInterest c = carryoverOf(db, QStringLiteral("01/12/2024"));
        // The week of 01/05 ends at -1000 with no APR. The APR-only week then earns 1000 * 52 /
        // 100 / 52 = 10 on the fund balance, which lowers the shortfall to -990.
        QVERIFY2(near(c.previousCarryover, -990.0),
                 qPrintable(QString::number(c.previousCarryover, 'g', 17)));
    }

    void interestEdges_data()
    {
        QTest::addColumn<double>("added");
        QTest::addColumn<double>("withdrawn");
        QTest::addColumn<double>("apr");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("interest");
        // A negative balance is not cut off at zero: -300 * 5.2 / 100 / 52 is a charge of 0.3.
        QTest::newRow("more withdrawn than added") << 200.0 << 500.0 << 5.2 << -300.0 << -0.3;
        QTest::newRow("APR 0") << 1000.0 << 0.0 << 0.0 << 1000.0 << 0.0;
        QTest::newRow("no balance") << 0.0 << 0.0 << 5.2 << 0.0 << 0.0;
    }
    void interestEdges()
    {
        QFETCH(double, added);
        QFETCH(double, withdrawn);
        QFETCH(double, apr);
        QFETCH(double, base);
        QFETCH(double, interest);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const QString pw = QStringLiteral("02/02/2024");
        // A zero amount adds no line, so in the "no balance" row the week consists of its APR row
        // alone.
        if (added != 0)
            addItem(db, pw, QStringLiteral("expense"), QStringLiteral("Emergency Fund"), added);
        // The line bears the fund's plain name, without the word withdrawal; the revenue kind
        // alone makes it a withdrawal.
        if (withdrawn != 0)
            addItem(db, pw, QStringLiteral("revenue"), QStringLiteral("Emergency Fund"), withdrawn);
        addApr(db, pw, apr);
        const CarryoverInterest c = carryoverOf(db, pw);
        QCOMPARE(c.interestBase, base);
        QVERIFY2(near(c.interest, interest), qPrintable(QString::number(c.interest, 'g', 17)));
    }

    // Two spellings of one day, with and without leading zeros, are separate payweeks when a
    // week's lines are picked. Only the form with two-digit month and day takes part in the
    // balance, which adds up weeks by date.
    void positionalDatesInBalance()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addItem(db, QStringLiteral("01/05/2025"), QStringLiteral("expense"), QStringLiteral("Emergency Fund"),
                200);
        addItem(db, QStringLiteral("1/5/2025"), QStringLiteral("expense"), QStringLiteral("Emergency Fund"),
                100);
        QString error;
        FundActivity fund;
        QVERIFY(loadEmergencyFund(db, QStringLiteral("1/5/2025"), fund, error));
        // Selecting "1/5/2025" finds the 100 stored under that very text and not the 200 stored as
        // "01/05/2025".
        QCOMPARE(fund.added, 100.0);
        QCOMPARE(fund.balanceThrough, 0.0); // the selected payweek itself is no positional date
        QVERIFY(loadEmergencyFund(db, QStringLiteral("01/12/2025"), fund, error));
        QCOMPARE(fund.added, 0.0);
        // The balance through 01/12 takes the 200 and leaves out the 100 of the short form, though
        // both name the same earlier day.
        QCOMPARE(fund.balanceThrough, 200.0);
    }

    // A year with more kinds and names than the short list of classified lines holds: the later ones are
    // classified through the fallback, and their fund lines and items still count.
    void manyLineNamesInAYear()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const QString expense = QStringLiteral("expense");
        const QString revenue = QStringLiteral("revenue");
        // Forty distinct names come before the fund lines, so the funds are met late, after many
        // other names. Fewer names might all fit the short list and leave the fallback untried.
        for (int i = 0; i < 40; ++i)
            addItem(db, QStringLiteral("01/05/2024"), expense, QStringLiteral("Misc %1").arg(i), 1);
        addItem(db, QStringLiteral("01/05/2024"), expense, QStringLiteral("Emergency Fund"), 100);
        addItem(db, QStringLiteral("01/05/2024"), expense, QStringLiteral("Tire Fund"), 25);
        addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral("Misc 35"), 1);
        addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral("Emergency Fund"), 50);
        addItem(db, QStringLiteral("01/12/2024"), revenue, QStringLiteral("Emergency Fund Withdrawal"), 30);
        addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral("Misc 1"), 1);
        addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral("Tire Fund"), 25);
        // The odd case and spaces make this a different text from the plain fund name, yet it must
        // count for the same fund.
        addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral(" EMERGENCY FUND "), 5);

        QString error;
        FundActivity emergency;
        QVERIFY2(loadEmergencyFund(db, QStringLiteral("01/12/2024"), emergency, error), qPrintable(error));
        // The week adds 50 + 5 and withdraws 30. With the 100 of the first week the balance is 100
        // + 55 - 30 = 125.
        QCOMPARE(emergency.added, 55.0);
        QCOMPARE(emergency.withdrawn, 30.0);
        QCOMPARE(emergency.balanceThrough, 125.0);
        FundActivity tire;
        QVERIFY2(loadTireFund(db, QStringLiteral("01/12/2024"), tire, error), qPrintable(error));
        QCOMPARE(tire.balanceThrough, 50.0);
        // the first week's 40 small expenses and both fund additions are its loss, carried on
        QCOMPARE(carryoverOf(db, QStringLiteral("01/12/2024")).previousCarryover, -165.0);
    }

    // A fuel row's name counts as the same kind in the trip's fuel summary, in its mirrored cost items and
    // in the payweek's fuel figures: otherwise one week would show two different truck fuel costs.
    void fuelNamesCountAlikeEverywhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("costItem"); // empty: no fuel
        QTest::newRow("ULSD") << "ULSD"
                              << "Truck Fuel";
        QTest::newRow("glued underscores") << "truck_fuel_"
                                           << "Truck Fuel";
        QTest::newRow("RFR") << "RFR"
                             << "Reefer Fuel";
        QTest::newRow("BDEF") << "BDEF"
                              << "DEF";
        // Containing the word fuel is not enough: an advance must give no fuel figure and no cost
        // item in any of the three places.
        QTest::newRow("fuel advance is no fuel") << "Fuel Advance"
                                                 << "";
    }
    void fuelNamesCountAlikeEverywhere()
    {
        QFETCH(QString, name);
        QFETCH(QString, costItem);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const QString pw = QStringLiteral("04/05/2024");
        // Cost 100 less discount 10 gives the net of 90 expected below, over 20 gallons. The
        // gallons are not zero on purpose, since a reefer row without gallons adds nothing to the
        // reefer net.
        addFuel(db, addTrip(db, pw, 0, 0), name, 100, 10, 20);
        PayweekFuelSummary week;
        QString error;
        QVERIFY(loadPayweekFuel(db, pw, week, error));
        // The same figures are passed in memory to the trip side, so a difference from the week's
        // figures can only come from how the name is classified or the net is built.
        const QList<FuelRow> rows{{name, 100, 10, 20}};
        const FuelSummary trip = summarizeFuelRows(rows);
        const QList<FuelCostItems::CostTotal> costs = FuelCostItems::fuelCostTotals(rows);

        const double truck = costItem == QLatin1String("Truck Fuel") ? 90.0 : 0.0;
        const double reefer = costItem == QLatin1String("Reefer Fuel") ? 90.0 : 0.0;
        QCOMPARE(week.truckFuelNet, truck);
        QCOMPARE(trip.truckNet, truck);
        QCOMPARE(week.reeferFuelNet, reefer);
        QCOMPARE(trip.reeferNet, reefer);
        QCOMPARE(week.defNet, costItem == QLatin1String("DEF") ? 90.0 : 0.0);
        // One fuel row may give at most one cost item, so its cost cannot be counted under two
        // names.
        QCOMPARE(costs.size(), costItem.isEmpty() ? 0 : 1);
        if (!costItem.isEmpty()) {
            QCOMPARE(costs.first().name, costItem);
            QCOMPARE(costs.first().amount, 90.0);
        }
        // The yes-or-no check must agree with the classification, or an item could be treated as
        // fuel in one place and as an ordinary cost in another.
        QCOMPARE(FuelCostItems::isFuelItemType(name), !costItem.isEmpty());
    }

    void fuelSummary_data()
    {
        QTest::addColumn<bool>("extras");
        QTest::newRow("truck fuel and DEF") << false;
        QTest::newRow("with zero-gallon reefer, bare Fuel type and other groups") << true;
    }
    void fuelSummary()
    {
        QFETCH(bool, extras);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const QString pw = QStringLiteral("04/05/2024");
        const qint64 trip = addTrip(db, pw, 0, 0);
        // Truck fuel is 500 - 20 = 480 net and DEF is 30. Without the extras the cost is 530, the
        // net 510, and 510 over 110 gallons rounds to 4.6364.
        addFuel(db, trip, QStringLiteral("Truck Fuel"), 500, 20, 100);
        addFuel(db, trip, QStringLiteral("DEF"), 30, 0, 10);
        if (extras) {
            // The reefer row has no gallons, so it leaves the reefer net at 0, but its 50 still
            // counts in the cost and net totals and in the row count.
            addFuel(db, trip, QStringLiteral("Reefer Fuel"), 50, 0, 0);
            // The bare type "Fuel" is likewise counted in the totals, without being added to the
            // truck fuel net. With both rows the cost is 530 + 50 + 10 = 590 and the net 570, or
            // 5.1818 a gallon.
            addFuel(db, trip, QStringLiteral("Fuel"), 10, 0, 0);
            // Another group name keeps this row out of the fuel figures: neither its 999 nor its
            // 99 gallons appear in the sums below.
            addFuel(db, trip, QStringLiteral("Truck Fuel"), 999, 0, 99, QStringLiteral("cost"));
            const qint64 other = addTrip(db, QStringLiteral("04/12/2024"), 0, 0);
            // This fuel belongs to a trip of the next week, and so tests that fuel is picked by
            // the payweek of its trip.
            addFuel(db, other, QStringLiteral("Truck Fuel"), 777, 0, 77);
        }
        PayweekFuelSummary fuel;
        QString error;
        QVERIFY(loadPayweekFuel(db, pw, fuel, error));
        QCOMPARE(fuel.truckFuelNet, 480.0);
        QCOMPARE(fuel.reeferFuelNet, 0.0);
        QCOMPARE(fuel.defNet, 30.0);
        QCOMPARE(fuel.gallonsTotal, 110.0);
        QCOMPARE(fuel.detailRows, extras ? 4 : 2);
        QCOMPARE(fuel.costTotal, extras ? 590.0 : 530.0);
        QCOMPARE(fuel.discountTotal, 20.0);
        QCOMPARE(fuel.netTotal, extras ? 570.0 : 510.0);
        QCOMPARE(fuel.netPerGallon, extras ? 5.1818 : 4.6364);
    }

    void tripsAndItemsOfPayweek()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // The stored payweek has spaces on both sides. It must be found by its trimmed form, while
        // the row that is read keeps the text as stored.
        const qint64 id = Fixture::insertTrip(db, QStringLiteral("1001"), QStringLiteral(" 05/03/2024 "),
                                              {{QStringLiteral("total_miles"), 800.0},
                                               {QStringLiteral("total_revenue"), 2500.5},
                                               {QStringLiteral("total_cost"), 500.0},
                                               {QStringLiteral("net_revenue"), 2000.5},
                                               {QStringLiteral("cpm"), 200.05},
                                               {QStringLiteral("trip_hours"), QVariant()},
                                               {QStringLiteral("net_per_hour"), 31.2}});
        // The kind is matched after trimming and without regard to case, so "Revenue " still adds
        // to the revenue total.
        addItem(db, QStringLiteral(" 05/03/2024"), QStringLiteral("Revenue "), QStringLiteral("Bonus"), 100);
        addItem(db, QStringLiteral("05/03/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"), 20.25);
        // A kind that is neither revenue nor expense is listed and counted as an item but enters
        // neither sum; the amount is large so that a leak would be obvious.
        addItem(db, QStringLiteral("05/03/2024"), QStringLiteral("refund"), QStringLiteral("Odd"), 1000000);

        QList<PayweekTripRow> rows;
        PayweekTripTotals trips;
        QString error;
        QVERIFY(loadPayweekTrips(db, QStringLiteral("05/03/2024"), rows, trips, error));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).id, int(id));
        QCOMPARE(rows.at(0).cpm.value(), std::optional<double>(200.05));
        QVERIFY(!rows.at(0).hours.number); // a NULL is no figure
        QCOMPARE(rowTexts(rows.at(0)), (QStringList{QString::number(id), "1001", " 05/03/2024 ", "800",
                                                    "2500.5", "500", "2000.5", "200.05", "", "31.2"}));
        QCOMPARE(trips.tripCount, 1);
        QCOMPARE(trips.totalMiles, 800.0);
        QCOMPARE(trips.tripNet, 2000.5);

        PayweekItemTotals items;
        QList<PayweekItemRow> itemRows;
        QVERIFY(loadPayweekItems(db, QStringLiteral("05/03/2024"), itemRows, items, error));
        QCOMPARE(items.itemCount, 3); // the stored date is trimmed before it is compared
        QCOMPARE(items.revenueTotal, 100.0);
        QCOMPARE(items.expenseTotal, 20.25);
        QCOMPARE(itemRows.at(2).name, QStringLiteral("Odd"));
        QCOMPARE(itemRows.at(2).amount.storedText(),
                 QStringLiteral("1000000")); // a plain decimal, never 1e+06
        QCOMPARE(itemRows.at(2).amount.value(), std::optional<double>(1000000.0));

        const PayweekBasics basics = computePayweekBasics(trips, items);
        // Trips and items add up: revenue 2500.5 + 100, expense 500 + 20.25. The net of 2080.25
        // over 800 miles is 2.6003 a mile, shown in cents and rounded to 260.03.
        QCOMPARE(basics.totalRevenue, 2600.5);
        QCOMPARE(basics.totalExpense, 520.25);
        QCOMPARE(basics.net, 2080.25);
        QCOMPARE(basics.netCpm, 260.03);
    }

    void failures()
    {
        TestDatabases dbs;
        // A default-constructed QSqlDatabase has no driver and is not open, which is the case the
        // first checks need.
        QSqlDatabase closed;
        QString error;
        FundActivity fund;
        PayweekFuelSummary fuel;
        CarryoverInterest carry;
        QVERIFY(!loadEmergencyFund(closed, QStringLiteral("01/05/2024"), fund, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
        // The start value is one a successful or reset read would not leave, so the check for 0
        // below proves that a failed load clears the figure and does not leave the old one
        // standing.
        double apr = -1.0;
        QVERIFY(!loadPayweekApr(closed, QStringLiteral("01/05/2024"), apr, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
        QCOMPARE(apr, 0.0);
        QVERIFY(!loadTireFund(dbs.trips(), QStringLiteral("  "), fund, error));
        QCOMPARE(error, QStringLiteral("Payweek is blank."));
        QVERIFY(!loadPayweekFuel(dbs.trips(), QString(), fuel, error));
        QCOMPARE(error, QStringLiteral("Payweek is blank."));
        QVERIFY(!computeCarryoverInterest(dbs.trips(), QString(), PayweekBasics(), fund, fund, carry, error));
        QCOMPARE(error, QStringLiteral("Payweek is blank."));

        // From here on the database is open and the payweek is valid, so the error has to come
        // from the query itself, and its text must reach the caller.
        QVERIFY(Fixture::exec(dbs.trips(), QStringLiteral("DROP TABLE settlement_meta")));
        QVERIFY(!loadPayweekApr(dbs.trips(), QStringLiteral("01/05/2024"), apr, error));
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
        QCOMPARE(apr, 0.0);
        QVERIFY(!computeCarryoverInterest(dbs.trips(), QStringLiteral("01/05/2024"), PayweekBasics(), fund,
                                          fund, carry, error));
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
    }

    // An earlier week that cannot be read fails the carry-over with the reason; a carry counted without
    // that week's shortfall would be a wrong figure, not a missing one.
    void unreadableEarlierWeeksFailTheCarryover_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        // Every way of counting the earlier weeks meets both faults, so none of them can quietly
        // turn a failed read into a carry of zero.
        for (const char* path : {"one by one", "grouped by year", "grouped from the year's lines"}) {
            QTest::addRow("%s, trips table gone", path) << path << "trips gone"
                                                        << "no such table";
            QTest::addRow("%s, file held by another program", path) << path << "locked"
                                                                    << "locked";
        }
        QTest::newRow("grouped from the year's lines, an earlier APR overflows")
            << "grouped from the year's lines"
            << "APR overflows"
            << "integer overflow";
    }
    void unreadableEarlierWeeksFailTheCarryover()
    {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addTrip(db, QStringLiteral("01/05/2024"), 100, 500);
        addItem(db, QStringLiteral("01/05/2024"), QStringLiteral("expense"), QStringLiteral("Emergency Fund"),
                1000);
        addApr(db, QStringLiteral("01/05/2024"), 5.2);
        const QStringList earlier{QStringLiteral("01/05/2024")};
        // A second connection is needed because a lock does not hold back the connection that took
        // it. The reader sees what db has written and is the one that meets the fault.
        QSqlDatabase& reader = dbs.shortWaitTrips();
        QString error;
        YearFundLines lines;
        // The year's lines are read before the fault is set, so the path that uses them fails on
        // what it still has to read: the trips, the lock or the APR.
        QVERIFY2(loadYearFundLines(reader, 2024, lines, error), qPrintable(error));
        // Carry is a parameter, so the same call can run before and after the fault and the caller
        // sees what a failure leaves in it.
        const auto carryOf = [&](double& carry) {
            if (path == QLatin1String("one by one"))
                return previousCarryoverOneByOne(reader, earlier, carry, error);
            if (path == QLatin1String("grouped by year"))
                return previousCarryoverGrouped(reader, earlier, 2024, carry, error);
            return previousCarryoverGrouped(reader, earlier, lines, carry, error);
        };
        double carry = 0.0;
        // The call must work first, or a failure after the fault would prove nothing.
        QVERIFY2(carryOf(carry), qPrintable(error));
        // The trip alone loses 400 and the fund line adds 1000 of expense, so the week ends at
        // -1400, plus 1000 * 5.2 / 100 / 52 = 1 of interest. The limit of -400 is passed only if
        // the fund line is counted.
        QVERIFY(carry < -400.0); // the week's shortfall, with its interest
        if (fault == QLatin1String("trips gone")) {
            QVERIFY(Fixture::breakTable(db, QStringLiteral("trips")));
        } else if (fault == QLatin1String("APR overflows")) {
            // A view takes the table's name, so the statement still prepares and the fault shows
            // only as it runs. The inner expression is the lowest 64-bit integer, whose absolute
            // value does not fit, and SQLite's abs then reports an integer overflow.
            QVERIFY(Fixture::exec(
                db, QStringLiteral("ALTER TABLE settlement_meta RENAME TO settlement_meta_kept")));
            QVERIFY(Fixture::exec(
                db, QStringLiteral("CREATE VIEW settlement_meta AS SELECT settlement_date, "
                                   "abs(-9223372036854775807 - 1) AS apr FROM settlement_meta_kept")));
        } else {
            // The exclusive transaction stays open on db while the reader tries to read, until the
            // ROLLBACK at the end.
            QVERIFY(Fixture::exec(db, QStringLiteral("BEGIN EXCLUSIVE")));
        }

        QVERIFY(!carryOf(carry));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // The first call left a negative figure in carry, so 0 here shows that the failed call
        // cleared it.
        QCOMPARE(carry, 0.0);
        if (fault == QLatin1String("locked"))
            QVERIFY(Fixture::exec(db, QStringLiteral("ROLLBACK")));
    }

    void groupedCarryoverMatchesOneByOne_data()
    {
        QTest::addColumn<int>("demoYears");
        QTest::newRow("demo data, 1 year") << 1;
        QTest::newRow("demo data, 5 years") << 5;
        // Zero years stands for the hand-made odd weeks instead of demo data.
        QTest::newRow("odd dates and APR-only weeks") << 0;
    }
    void groupedCarryoverMatchesOneByOne()
    {
        QFETCH(int, demoYears);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        if (demoYears > 0) {
            DemoData::Options options;
            options.years = demoYears;
            DemoData::Counts counts;
            QString error;
            QVERIFY2(DemoData::fillTrips(db, options, counts, error), qPrintable(error));
        } else {
            fillOddWeeks(db);
        }
        QStringList all;
        QString error;
        QVERIFY(listAllPayweeks(db, all, error));
        sortPayweeksOldestFirst(all);
        int compared = 0;
        for (const QString& payweek : std::as_const(all)) {
            const int year = settlementYearOf(payweek);
            // on several years the last payweek of each year covers every earlier one of it
            if (year <= 0 || (demoYears > 1 && settlementYearOf(all.value(all.indexOf(payweek) + 1)) == year))
                continue;
            QStringList earlier;
            for (const QString& other : std::as_const(all))
                if (settlementYearOf(other) == year)
                    earlier << other;
            sortPayweeksOldestFirst(earlier);
            // Cut just before the payweek itself, since both functions expect the weeks that
            // precede it. The first week of a year gets an empty list.
            earlier = earlier.mid(0, earlier.indexOf(payweek));
            double oneByOne = 0.0;
            double grouped = 0.0;
            QVERIFY2(previousCarryoverOneByOne(db, earlier, oneByOne, error), qPrintable(error));
            QVERIFY2(previousCarryoverGrouped(db, earlier, year, grouped, error), qPrintable(error));
            // Compared with == on purpose: both ways must add in the same order and round at the
            // same points. The message prints 17 digits, enough to show a difference in the last
            // bit.
            QVERIFY2(oneByOne == grouped, qPrintable(QStringLiteral("%1: %2 one by one, %3 grouped")
                                                         .arg(payweek)
                                                         .arg(oneByOne, 0, 'g', 17)
                                                         .arg(grouped, 0, 'g', 17)));
            ++compared;
        }
        // Guards against a loop that skipped its weeks and so passed without comparing anything:
        // one week per year is expected on several years, at least five otherwise.
        QVERIFY(compared >= (demoYears > 1 ? demoYears : 5));
    }

    // The page reads the week's lines with their sums, dates the week with the year's lines and reads its
    // APR with the earlier weeks': every figure is the one the separate loads give, to the last bit.
    void sharedReadsMatchSeparateLoads_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("demo data, 1 year") << true;
        QTest::newRow("odd dates, several groups of a fund") << false;
    }
    void sharedReadsMatchSeparateLoads()
    {
        QFETCH(bool, demo);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        QString error;
        if (demo) {
            DemoData::Options options;
            options.years = 1;
            DemoData::Counts counts;
            QVERIFY2(DemoData::fillTrips(db, options, counts, error), qPrintable(error));
        } else {
            fillOddWeeks(db);
        }
        QStringList all;
        QVERIFY(listAllPayweeks(db, all, error));
        QVERIFY(!all.isEmpty());
        for (const QString& payweek : std::as_const(all)) {
            const QByteArray week = payweek.toUtf8();
            QList<PayweekTripRow> tripRows;
            PayweekTripTotals trips;
            QVERIFY2(loadPayweekTrips(db, payweek, tripRows, trips, error), qPrintable(error));
            QList<PayweekItemRow> rows;
            QList<PayweekItemRow> separateRows;
            PayweekItemTotals items;
            PayweekItemTotals separateItems;
            QList<PayweekItemGroup> groups;
            // This overload also returns the week's groups, which loadPayweekFunds uses below in
            // place of reading the week's fund lines again.
            QVERIFY2(loadPayweekItems(db, payweek, rows, items, groups, error), qPrintable(error));
            QVERIFY2(loadPayweekItems(db, payweek, separateRows, separateItems, error), qPrintable(error));
            QCOMPARE(rows.size(), separateRows.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // Both loads must give the rows in the same order, as they are compared by
                // position.
                QCOMPARE(rows.at(i).id, separateRows.at(i).id);
                QCOMPARE(rows.at(i).amount.storedText(), separateRows.at(i).amount.storedText());
            }
            QCOMPARE(QList<double>({items.revenueTotal, items.expenseTotal, double(items.itemCount)}),
                     QList<double>({separateItems.revenueTotal, separateItems.expenseTotal,
                                    double(separateItems.itemCount)}));

            YearFundLines lines;
            QVERIFY2(loadYearFundLines(db, settlementYearOf(payweek), lines, error, {payweek}),
                     qPrintable(error));
            // The order follows the parameters of loadPayweekFunds. Index 0 and 2 go on to the
            // carry-over as emergency fund and performance bond; index 1 is compared here but
            // earns no interest.
            std::array<FundActivity, 3> shared;
            std::array<FundActivity, 3> separate;
            QVERIFY2(loadPayweekFunds(db, payweek, lines, groups, shared[0], shared[1], shared[2], error),
                     qPrintable(error));
            QVERIFY2(loadPayweekFunds(db, payweek, separate[0], separate[1], separate[2], error),
                     qPrintable(error));
            for (size_t i = 0; i < shared.size(); ++i)
                QVERIFY2(fundFigures(shared[i]) == fundFigures(separate[i]), week.constData());

            const PayweekBasics basics = computePayweekBasics(trips, items);
            CarryoverInterest withLines;
            CarryoverInterest alone;
            // Each side gets the funds from its own way of reading, so a difference anywhere along
            // the chain ends up in these figures.
            QVERIFY2(
                computeCarryoverInterest(db, payweek, lines, basics, shared[0], shared[2], withLines, error),
                qPrintable(error));
            QVERIFY2(computeCarryoverInterest(db, payweek, basics, separate[0], separate[2], alone, error),
                     qPrintable(error));
            QVERIFY2(carryoverFigures(withLines) == carryoverFigures(alone), week.constData());
        }
    }

    void sortingKeepsDatesApart()
    {
        // The dates come in four written forms, and a plain text sort would put "2024/03/01" and
        // "1/5/2024" in the wrong places.
        QStringList newest{QStringLiteral("b"),        QStringLiteral("2024-02-01"),
                           QStringLiteral("a"),        QStringLiteral("01-15-2024"),
                           QStringLiteral("1/5/2024"), QStringLiteral("2024/03/01")};
        sortPayweeksNewestFirst(newest);
        QCOMPARE(newest, (QStringList{"2024/03/01", "2024-02-01", "01-15-2024", "1/5/2024", "b", "a"}));
        sortPayweeksOldestFirst(newest);
        // Not simply the reverse of the list above: texts that are no dates stay behind the dates
        // in both directions, and only their own order turns round, from b, a to a, b.
        QCOMPARE(newest, (QStringList{"1/5/2024", "01-15-2024", "2024-02-01", "2024/03/01", "a", "b"}));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include that follows
// has to stay, because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPayweekRepository)
#include "tst_payweekrepository.moc"
