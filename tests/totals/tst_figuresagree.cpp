/*
 * Fills temporary databases, asks the payweek, settlement, totals and reports repositories about
 * the same weeks and compares their answers. weeksOf supplies the yardstick: it reads the stored
 * rows with plain SELECTs and adds them up by payweek without calling the repositories under test.
 * Two tests store a few awkward rows by hand and expect literal numbers, and one checks only how
 * money is written. The demo test walks a whole year against weeksOf in calendar order, which it
 * needs because the fund balances and the carry-over build on the weeks before.
 */
#include "demo/DemoData.h"
#include "reports/ReportsRepository.h"
#include "settlements/PayweekRepository.h"
#include "settlements/SettlementRepository.h"
#include "totals/FuelAnalytics.h"
#include "totals/PayTotalsRepository.h"
#include "trips/TripFigures.h"

#include "../reports/ReportFixtures.h"
#include "TotalsRows.h"
#include "support/TestDatabases.h"

#include <QDate>
#include <QLocale>
#include <QMap>
#include <QTest>

#include <cmath>

// The same money reaches the driver through View Payweek, Totals and Reports; here every page's figures
// are checked against plain sums over the stored rows, and against each other.
namespace {

// Starts at zero throughout because weeksOf creates entries with QMap's operator[] and then adds
// to them. The sums stay unrounded, so a test can round them at exactly the stage it wants to
// check.
struct Week
{
    int trips = 0;
    // net adds up the stored net_revenue of the trips and leaves settlement lines out. It is held
    // against Reports' Net Revenue; the net of View Payweek is worked out in the test from the
    // other sums instead.
    double revenue = 0, cost = 0, miles = 0, net = 0;
    // Fund lines count here as well as in their fund: an Emergency Fund expense of 20 adds 20 to
    // itemExpense and 20 to emergency.
    double itemRevenue = 0, itemExpense = 0;
    double emergency = 0, tire = 0, bond = 0; // signed fund movement of the week
    // A yearly rate in percent; the demo test divides it by 100 and by 52 to get one week's
    // interest.
    double apr = 0;
};

double half(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Adding the same doubles in another order may change the last digits, which 1e-6 absorbs, while
// an error of one cent is ten thousand times larger and still fails. A NaN on either side compares
// false and fails too.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

// Needs a QString named context in the calling scope, which names the year or payweek in the
// message. QFAIL returns from the enclosing function, so the macro belongs directly in a test
// function that returns void. Both arguments are copied first and therefore evaluated once.
#define CHECK_NEAR(actual, expected)                                                                         \
    do {                                                                                                     \
        const double a_ = (actual), e_ = (expected);                                                         \
        if (!near(a_, e_))                                                                                   \
            QFAIL(qPrintable(QStringLiteral("%1 is %2, expected %3 (%4)")                                    \
                                 .arg(QStringLiteral(#actual), QString::number(a_, 'f', 6),                  \
                                      QString::number(e_, 'f', 6), context)));                               \
    } while (false)

// Plain sums over the stored rows of one year written MM/dd/yyyy.
QMap<QString, Week> weeksOf(QSqlDatabase& db, int year)
{
    // Within one year, zero-padded MM/dd/yyyy texts sort in calendar order, so the sorted keys of
    // this map can be compared directly with the payweek lists of the repositories.
    QMap<QString, Week> weeks;
    // Blanks around the date are dropped before parsing. Text that does not parse as a date gives
    // an invalid QDate, and its row is left out of the sums.
    const auto inYear = [year](const QString& payweek) {
        const QDate date = QDate::fromString(payweek.trimmed(), QStringLiteral("MM/dd/yyyy"));
        return date.isValid() && date.year() == year;
    };
    // Values are taken by position, so r[0] to r[4] depend on the column order of this SELECT.
    for (const QVariantList& r : Fixture::rows(
             db, QStringLiteral(
                     "SELECT payweek, total_revenue, total_cost, total_miles, net_revenue FROM trips"))) {
        if (!inYear(r[0].toString()))
            continue;
        // The trimmed key brings " 01/03/2025 " and "01/03/2025" into one entry; without it the
        // week would be split in two.
        Week& w = weeks[r[0].toString().trimmed()];
        ++w.trips;
        w.revenue += r[1].toDouble();
        w.cost += r[2].toDouble();
        w.miles += r[3].toDouble();
        w.net += r[4].toDouble();
    }
    for (const QVariantList& r : Fixture::rows(
             db,
             QStringLiteral("SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items"))) {
        if (!inYear(r[0].toString()))
            continue;
        Week& w = weeks[r[0].toString().trimmed()];
        // A kind other than revenue is added to itemExpense, whatever its text.
        const QString kind = r[1].toString().trimmed().toLower();
        const QString name = r[2].toString().trimmed().toLower();
        const double amount = r[3].toDouble();
        (kind == QLatin1String("revenue") ? w.itemRevenue : w.itemExpense) += amount;
        // Seen from the fund, an expense line pays in and other kinds take out: an expense of 20
        // moves the balance by +20, a revenue line of 5 by -5.
        const double sign = kind == QLatin1String("expense") ? 1.0 : -1.0;
        if (name == QLatin1String("emergency fund"))
            w.emergency += sign * amount;
        else if (name == QLatin1String("tire fund") || name == QLatin1String("tire fund withdrawal"))
            w.tire += sign * amount;
        else if (name == QLatin1String("performance bond"))
            w.bond += sign * amount;
    }
    for (const QVariantList& r :
         Fixture::rows(db, QStringLiteral("SELECT settlement_date, apr FROM settlement_meta"))) {
        // Assigned, not added: if a week has several settlement_meta rows, the last one read wins.
        // A week known only from this table still gets an entry, and would then show up among the
        // keys.
        if (inYear(r[0].toString()))
            weeks[r[0].toString().trimmed()].apr = r[1].toDouble();
    }
    return weeks;
}

} // namespace

// The tests that need stored rows build their own TestDatabases, so nothing written by one is
// expected by another and each can be run alone.
class TestFiguresAgree : public QObject
{
    Q_OBJECT

private slots:
    // stored amounts just under or at a half cent: every money text shows what roundCents makes of them
    void moneyTextsRoundHalvesAway_data()
    {
        // Qt Test looks the values up by column name and type, so these must match the QFETCH
        // lines of the test function.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("signedText");
        QTest::newRow("2.675") << 2.675 << "$2.68"
                               << "$2.68";
        QTest::newRow("-2.675") << -2.675 << "-$2.68"
                                << "-$2.68";
        QTest::newRow("1.115") << 1.115 << "$1.12"
                               << "$1.12";
        QTest::newRow("0.045") << 0.045 << "$0.05"
                               << "$0.05";
        QTest::newRow("0.015") << 0.015 << "$0.02"
                               << "$0.02";
        // 10.125 has an exact binary form, so this is a true tie and shows the direction: up to
        // 10.13, away from zero.
        QTest::newRow("exact 10.125") << 10.125 << "$10.13"
                                      << "$10.13";
        QTest::newRow("1.005 stays under") << 1.005 << "$1.00"
                                           << "$1.00";
        QTest::newRow("1234.565") << 1234.565 << "$1,234.57"
                                  << "$1,234.57";
        // Rounding this amount leaves a zero that can still carry a minus sign in floating point;
        // the text must not show it.
        QTest::newRow("-0.004 is no loss") << -0.004 << "$0.00"
                                           << "$0.00";
    }

    void moneyTextsRoundHalvesAway()
    {
        QFETCH(double, amount);
        QFETCH(QString, plain);
        QFETCH(QString, signedText);
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault replaces it. The US locale is set because the expected texts have a dollar
        // sign, a comma for thousands and a decimal point.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(formatMoney(amount), plain);
        // Formatting the raw amount and formatting the rounded one must give the same text;
        // otherwise a page that rounds first would differ by a cent from one that does not.
        QCOMPARE(formatMoney(amount), formatMoney(roundCents(amount)));
        QCOMPARE(formatSignedMoney(amount), signedText);
        QLocale::setDefault(previous);
    }

    // payweeks with blanks around them count everywhere; 1/10/2025 only where dates are read by their last
    // four characters; NULL and non-number amounts read as nothing, on every page alike
    void oddStoredFormsCountTheSameOnEveryPage()
    {
        QString reportError;
        TestDatabases files;
        BorrowedConnection borrowed(QStringLiteral("trips_connection"), files.tripsPath());
        QSqlDatabase& db = borrowed.db();
        using namespace TotalsRows;
        // T1 and T2 belong to one week under two spellings, together 150 revenue and 15 cost. T3
        // has a month without its leading zero and must stay out of that week.
        addTrip(db, QStringLiteral("T1"), QStringLiteral(" 01/03/2025 "), 100, 10, 200);
        addTrip(db, QStringLiteral("T2"), QStringLiteral("01/03/2025"), 50, 5, 100);
        addTrip(db, QStringLiteral("T3"), QStringLiteral("1/10/2025"), 30, 3, 60);
        addItem(db, QStringLiteral(" 01/03/2025"), QStringLiteral("expense"),
                QStringLiteral("Emergency Fund"), 20);
        addItem(db, QStringLiteral("1/10/2025"), QStringLiteral("expense"), QStringLiteral("Emergency Fund"),
                40);
        // A null QVariant of type double is bound as SQL NULL, the case of a line without an
        // amount.
        Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                           {{QStringLiteral("settlement_date"), QStringLiteral("01/03/2025")},
                            {QStringLiteral("kind"), QStringLiteral("expense")},
                            {QStringLiteral("name"), QStringLiteral("Insurance")},
                            {QStringLiteral("amount"), QVariant(QMetaType(QMetaType::Double))}});
        addItem(db, QStringLiteral("01/03/2025"), QStringLiteral("expense"),
                QStringLiteral("Performance Bond"), 0);
        // The line is first added with the number 0 and then overwritten, which leaves text in an
        // amount column.
        QVERIFY(Fixture::exec(db, QStringLiteral("UPDATE settlement_non_trip_items SET amount = 'abc' WHERE "
                                                 "name = 'Performance Bond'")));

        const QString year = QStringLiteral("2025");
        // The Totals list leaves 1/10/2025 out, while the report further down lists it as a week
        // of its own.
        QCOMPARE(TotalsRows::payweeksOf(db, year), QStringList{"01/03/2025"});
        const PayTotalsRepository::PayTotals totals = PayTotalsRepository::yearTotals(db, year);
        QCOMPARE(totals.tripCount, 2);
        QCOMPARE(totals.tripRevenue, 150.0);
        // 20 from the Emergency Fund line, nothing from NULL and nothing from 'abc'; the 40 of
        // 1/10/2025 is not in the year.
        QCOMPARE(totals.settlementExpenses, 20.0);
        const PayTotalsRepository::PayTotals week =
            PayTotalsRepository::payweekTotals(db, QStringLiteral("01/03/2025"));
        QCOMPARE(week.netRevenue, 150.0 - 15.0 - 20.0);

        QString error;
        QList<PayweekTripRow> rows;
        QList<PayweekItemRow> itemLines;
        PayweekTripTotals trips;
        PayweekItemTotals items;
        QVERIFY(PayweekRepository::loadPayweekTrips(db, QStringLiteral("01/03/2025"), rows, trips, error));
        QVERIFY(
            PayweekRepository::loadPayweekItems(db, QStringLiteral("01/03/2025"), itemLines, items, error));
        // Unreadable amounts add nothing to the sums, but their lines are still counted: fund,
        // insurance and bond make 3.
        QCOMPARE(items.itemCount, 3);
        const PayweekBasics basics = PayweekRepository::computePayweekBasics(trips, items);
        QCOMPARE(basics.net, week.netRevenue);
        FundActivity ef, pb;
        QVERIFY(PayweekRepository::loadEmergencyFund(db, QStringLiteral("01/03/2025"), ef, error));
        QVERIFY(PayweekRepository::loadPerformanceBond(db, QStringLiteral("01/03/2025"), pb, error));
        QCOMPARE(ef.added, 20.0);
        QCOMPARE(ef.balanceThrough, 20.0);
        QCOMPARE(pb.added, 0.0);
        QCOMPARE(pb.balanceThrough, 0.0);
        // The week's own line is found by its text, so added is 40, but the balance through that
        // week is expected to be 0 rather than 40 or 60.
        QVERIFY(PayweekRepository::loadEmergencyFund(db, QStringLiteral("1/10/2025"), ef, error));
        QCOMPARE(ef.added, 40.0);
        QCOMPARE(ef.balanceThrough, 0.0);

        ReportData report;
        QVERIFY2(
            ReportsRepository::weeklyReport(db, year, QStringLiteral("rev_cost_net"), report, reportError),
            qPrintable(reportError));
        QCOMPARE(report.payweeks, (QStringList{"01/03/2025", "1/10/2025"}));
        // Trip money alone: 100 + 50 for the first week and 30 for the second, without the
        // settlement lines.
        QCOMPARE(report.series.value(QStringLiteral("Total Revenue")), (QList<double>{150, 30}));
        QCOMPARE(report.series.value(QStringLiteral("Total Cost")), (QList<double>{15, 3}));
    }

    // another program may leave "inf" or "nan" as text in an amount column: no page reads it as a number
    void storedNonNumbersReadAsZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("inf") << "inf";
        QTest::newRow("-inf") << "-inf";
        QTest::newRow("nan") << "nan";
        QTest::newRow("Infinity with blanks") << " Infinity ";
        QTest::newRow("NaN") << "NaN";
    }
    void storedNonNumbersReadAsZero()
    {
        QString reportError;
        QFETCH(QString, text);
        TestDatabases files;
        BorrowedConnection borrowed(QStringLiteral("trips_connection"), files.tripsPath());
        QSqlDatabase& db = borrowed.db();
        using namespace TotalsRows;
        const QString week = QStringLiteral("01/03/2025");
        // The readable trip supplies the numbers expected below. T2 lies in the same week, so a
        // text amount that leaked into a sum would spoil these figures.
        const qint64 good = Fixture::insertTrip(db, QStringLiteral("T1"), week,
                                                {{QStringLiteral("total_revenue"), 100},
                                                 {QStringLiteral("total_cost"), 10},
                                                 {QStringLiteral("net_revenue"), 90},
                                                 {QStringLiteral("total_miles"), 200}});
        const qint64 bad = Fixture::insertTrip(db, QStringLiteral("T2"), week);
        QVERIFY(Fixture::exec(
            db,
            QStringLiteral("UPDATE trips SET total_revenue = ?, total_cost = ?, net_revenue = ?, "
                           "total_miles = ? WHERE id = ?"),
            {text, text, text, text, bad}));
        addFuel(db, good, QStringLiteral("Truck Fuel"), 100, 10, 30);
        // Added with 10 gallons and zero money; cost and discount are then replaced by the text,
        // while the gallons stay a number.
        const qint64 badFuel = addFuel(db, bad, QStringLiteral("Truck Fuel"), 0, 0, 10);
        QVERIFY(Fixture::exec(
            db, QStringLiteral("UPDATE trip_detail_items SET cost = ?, discount = ? WHERE id = ?"),
            {text, text, badFuel}));
        addItem(db, week, QStringLiteral("revenue"), QStringLiteral("Bonus"), 30);
        addItem(db, week, QStringLiteral("expense"), QStringLiteral("Emergency Fund"), 20);
        // One bad line of each kind, so that money paid into the fund and money withdrawn from it
        // both meet an unreadable amount.
        for (const char* kind : {"revenue", "expense"}) {
            const qint64 id = addItem(db, week, QLatin1String(kind), QStringLiteral("Emergency Fund"), 0);
            QVERIFY(Fixture::exec(
                db, QStringLiteral("UPDATE settlement_non_trip_items SET amount = ? WHERE id = ?"),
                {text, id}));
        }
        QVERIFY(Fixture::exec(
            db, QStringLiteral("INSERT INTO settlement_meta (settlement_date, apr) VALUES (?, ?)"),
            {week, text}));

        // View Payweek
        QString error;
        QList<PayweekTripRow> rows;
        QList<PayweekItemRow> itemLines;
        PayweekTripTotals trips;
        PayweekItemTotals items;
        QVERIFY(PayweekRepository::loadPayweekTrips(db, week, rows, trips, error));
        QCOMPARE(trips.tripRevenue, 100.0);
        QCOMPARE(trips.tripCost, 10.0);
        QCOMPARE(trips.tripNet, 90.0);
        QCOMPARE(trips.totalMiles, 200.0);
        QVERIFY(PayweekRepository::loadPayweekItems(db, week, itemLines, items, error));
        QCOMPARE(items.revenueTotal, 30.0);
        QCOMPARE(items.expenseTotal, 20.0);
        FundActivity fund;
        QVERIFY(PayweekRepository::loadEmergencyFund(db, week, fund, error));
        QCOMPARE(fund.added, 20.0);
        QCOMPARE(fund.withdrawn, 0.0);
        QCOMPARE(fund.balanceThrough, 20.0);
        PayweekFuelSummary fuel;
        QVERIFY(PayweekRepository::loadPayweekFuel(db, week, fuel, error));
        QCOMPARE(fuel.costTotal, 100.0);
        QCOMPARE(fuel.netTotal, 90.0);
        // Starts at -1 so that the 0 compared below must have been written by the call and cannot
        // be left over from the declaration.
        double apr = -1.0;
        QVERIFY(PayweekRepository::loadPayweekApr(db, week, apr, error));
        QCOMPARE(apr, 0.0);

        // Edit Settlement
        QList<SettlementItem> itemRows;
        double revenue = -1, expense = -1;
        QVERIFY(SettlementRepository::listSettlementItems(db, week, itemRows, revenue, expense, error));
        QCOMPARE(revenue, 30.0);
        QCOMPARE(expense, 20.0);
        QStringList amounts;
        for (const SettlementItem& row : std::as_const(itemRows))
            amounts << formatFixed(row.amount, 2);
        // Sorted as text, so the comparison does not depend on the order in which the lines are
        // listed. The two zeros are the lines holding the text.
        amounts.sort();
        QCOMPARE(amounts, (QStringList{"0.00", "0.00", "20.00", "30.00"}));
        apr = -1;
        QVERIFY(SettlementRepository::loadSettlementApr(db, week, apr, error));
        QCOMPARE(apr, 0.0);

        // Totals and Reports
        const QString year = QStringLiteral("2025");
        const PayTotalsRepository::PayTotals totals = PayTotalsRepository::yearTotals(db, year);
        // 100 from the trip plus the Bonus of 30; the expenses are the trip cost of 10 plus the
        // fund payment of 20.
        QCOMPARE(totals.totalRevenue, 130.0);
        QCOMPARE(totals.totalExpenses, 30.0);
        QCOMPARE(totals.totalMiles, 200.0);
        for (const char* key : {"total_revenue", "net_revenue", "emergency_fund_net", "all_fuel_net"}) {
            const QList<ChartPoint> grouped = TotalsRows::seriesOf(db, year, QLatin1String(key));
            const QList<ChartPoint> reference = TotalsRows::seriesByPayweekOf(db, year, QLatin1String(key));
            QCOMPARE(grouped.size(), 1);
            // QCOMPARE takes two NaNs, or two infinities of the same sign, as equal, so the
            // comparison of the two series would pass if both had read the text as a number. This
            // check rules that out.
            QVERIFY2(std::isfinite(grouped.first().value), key);
            QCOMPARE(grouped.first().value, reference.first().value);
        }
        // 130 revenue minus 30 expenses. The fund impact is negative because 20 paid into the fund
        // leaves the driver's pay.
        QCOMPARE(TotalsRows::seriesOf(db, year, QStringLiteral("net_revenue")).first().value, 100.0);
        QCOMPARE(TotalsRows::seriesOf(db, year, QStringLiteral("emergency_fund_net")).first().value, -20.0);
        QCOMPARE(PayTotalsRepository::payweekNonTripTotals(db, week).settlementRevenue, 30.0);
        QCOMPARE(PayTotalsRepository::payweekFuelAnalytics(db, week).allFuel.netCost, 90.0);
        ReportData report;
        QVERIFY2(
            ReportsRepository::weeklyReport(db, year, QStringLiteral("rev_cost_net"), report, reportError),
            qPrintable(reportError));
        QCOMPARE(report.series.value(QStringLiteral("Total Revenue")), QList<double>{100});
        // This Net Revenue is the stored net of the trips, 90; the Totals series above gives 100
        // because it includes the settlement lines.
        QCOMPARE(report.series.value(QStringLiteral("Net Revenue")), QList<double>{90});
        ReportData miles;
        QVERIFY2(ReportsRepository::weeklyReport(db, year, QStringLiteral("cpms"), miles, reportError),
                 qPrintable(reportError));
        // the report's CPMs count the week as Totals does: settlement revenue in, so 130 over 200 miles
        QCOMPARE(miles.series.value(QStringLiteral("Total Revenue CPM")),
                 QList<double>{totals.cpmTotalRevenue});
        QCOMPARE(miles.series.value(QStringLiteral("Net Revenue CPM")), QList<double>{totals.cpmNetRevenue});
        QCOMPARE(totals.cpmTotalRevenue, 0.65);
    }

    void demoYearsAgreeAcrossPages_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("fridays");
        // 1 January 2027 is a Friday, so 2027 ends on its 53rd Friday, 31 December; 2026 begins
        // its Fridays on 2 January and fits 52.
        QTest::newRow("2026, 52 Fridays") << 2026 << 52;
        QTest::newRow("2027, 53 Fridays") << 2027 << 53;
    }

    void demoYearsAgreeAcrossPages()
    {
        QString reportError;
        QFETCH(int, year);
        QFETCH(int, fridays);
        TestDatabases files;
        BorrowedConnection borrowed(QStringLiteral("trips_connection"), files.tripsPath());
        QSqlDatabase& db = borrowed.db();
        DemoData::Counts counts;
        QString error;
        // The options are the same for both data rows, so each run fills the same demo years and
        // then looks at one of them.
        QVERIFY2(DemoData::fillTrips(db, DemoData::Options{2, 2027, 7}, counts, error), qPrintable(error));

        const QMap<QString, Week> weeks = weeksOf(db, year);
        const QString yearText = QString::number(year);
        const QStringList payweeks = TotalsRows::payweeksOf(db, yearText);
        // Has to hold before the loop below, which uses one index for this list, the chart series
        // and the report.
        QCOMPARE(payweeks, QStringList(weeks.keys()));
        QCOMPARE(payweeks.size(), fridays);

        // the Totals page's year against the plain sums of its weeks
        Week sum;
        for (const Week& w : weeks) {
            sum.trips += w.trips;
            sum.revenue += w.revenue;
            sum.cost += w.cost;
            sum.miles += w.miles;
            sum.itemRevenue += w.itemRevenue;
            sum.itemExpense += w.itemExpense;
        }
        QString context = yearText;
        const PayTotalsRepository::PayTotals totals = PayTotalsRepository::yearTotals(db, yearText);
        QCOMPARE(totals.tripCount, sum.trips);
        CHECK_NEAR(totals.tripRevenue, sum.revenue);
        CHECK_NEAR(totals.tripExpenses, sum.cost);
        CHECK_NEAR(totals.totalMiles, sum.miles);
        CHECK_NEAR(totals.settlementRevenue, sum.itemRevenue);
        CHECK_NEAR(totals.settlementExpenses, sum.itemExpense);
        CHECK_NEAR(totals.totalRevenue, half(sum.revenue + sum.itemRevenue));
        // Revenue and expenses are rounded before the subtraction and the difference once more.
        // The order shows: 10.004 minus 5.006 is 4.998 and would round to 5.00, while 10.00 minus
        // 5.01 gives 4.99.
        CHECK_NEAR(totals.netRevenue,
                   half(half(sum.revenue + sum.itemRevenue) - half(sum.itemExpense + sum.cost)));

        ReportData report;
        QVERIFY2(ReportsRepository::weeklyReport(db, yearText, QStringLiteral("rev_cost_net"), report,
                                                 reportError),
                 qPrintable(reportError));
        QCOMPARE(report.payweeks, payweeks);
        const QList<ChartPoint> revenueSeries =
            TotalsRows::seriesOf(db, yearText, QStringLiteral("total_revenue"));
        const QList<ChartPoint> efSeries =
            TotalsRows::seriesOf(db, yearText, QStringLiteral("emergency_fund_net"));
        QCOMPARE(revenueSeries.size(), payweeks.size());

        // Running sums that begin at zero for the tested year, although the database also holds
        // the other one: balances and carry-over are expected to start anew with the year.
        double emergency = 0, tire = 0, bond = 0, carry = 0;
        for (int i = 0; i < payweeks.size(); ++i) {
            const QString& payweek = payweeks.at(i);
            // value() returns a copy and adds no entry to the map; the const reference keeps that
            // copy alive for the loop body.
            const Week& w = weeks.value(payweek);
            context = payweek;

            // View Payweek against the plain sums
            QList<PayweekTripRow> rows;
            QList<PayweekItemRow> itemLines;
            PayweekTripTotals trips;
            PayweekItemTotals items;
            QVERIFY(PayweekRepository::loadPayweekTrips(db, payweek, rows, trips, error));
            QVERIFY(PayweekRepository::loadPayweekItems(db, payweek, itemLines, items, error));
            QCOMPARE(trips.tripCount, w.trips);
            CHECK_NEAR(trips.tripRevenue, w.revenue);
            CHECK_NEAR(items.expenseTotal, w.itemExpense);
            const PayweekBasics basics = PayweekRepository::computePayweekBasics(trips, items);
            const double net = half(half(w.revenue + w.itemRevenue) - half(w.cost + w.itemExpense));
            CHECK_NEAR(basics.net, net);

            // Totals' payweek scope and its weekly series say the same
            const PayTotalsRepository::PayTotals week = PayTotalsRepository::payweekTotals(db, payweek);
            CHECK_NEAR(week.netRevenue, basics.net);
            CHECK_NEAR(week.totalRevenue, basics.totalRevenue);
            CHECK_NEAR(revenueSeries.at(i).value, week.totalRevenue);
            // Opposite signs by design: w.emergency counts what the fund gains, the series counts
            // what the driver's pay gains.
            CHECK_NEAR(efSeries.at(i).value, -w.emergency);

            // Reports' weekly figures
            CHECK_NEAR(report.series.value(QStringLiteral("Total Revenue")).at(i), w.revenue);
            CHECK_NEAR(report.series.value(QStringLiteral("Total Cost")).at(i), w.cost);
            CHECK_NEAR(report.series.value(QStringLiteral("Net Revenue")).at(i), w.net);

            // funds through the year, and the carry-over chain
            emergency += w.emergency;
            tire += w.tire;
            bond += w.bond;
            // The sums must already include this week, because balanceThrough counts the week it
            // is asked for.
            FundActivity ef, tf, pb;
            QVERIFY(PayweekRepository::loadEmergencyFund(db, payweek, ef, error));
            QVERIFY(PayweekRepository::loadTireFund(db, payweek, tf, error));
            QVERIFY(PayweekRepository::loadPerformanceBond(db, payweek, pb, error));
            CHECK_NEAR(ef.balanceThrough, emergency);
            CHECK_NEAR(tf.balanceThrough, tire);
            CHECK_NEAR(pb.balanceThrough, bond);
            CarryoverInterest carryover;
            QVERIFY(
                PayweekRepository::computeCarryoverInterest(db, payweek, basics, ef, pb, carryover, error));
            CHECK_NEAR(carryover.previousCarryover, carry);
            // One week's share of the yearly rate on the emergency and bond balances; the tire
            // fund is left out. With 10 percent and balances of 520 together this is 0.10 * 520 /
            // 52 = 1.00.
            const double interest = w.apr / 100.0 * (emergency + bond) / 52.0;
            CHECK_NEAR(carryover.interest, interest);
            // Only a shortfall is carried on. From 0, a net of -50 with interest 1 leaves -49; a
            // next week of +100 would pass zero and is cut to 0. carry is updated after
            // previousCarryover was compared, since that check needs the value of the week before.
            carry = std::min(0.0, carry + net + interest);
            CHECK_NEAR(carryover.carryoverForward, carry);
        }
    }
};

// Runs with a QCoreApplication and so needs no display. The moc include below it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFiguresAgree)
#include "tst_figuresagree.moc"
