/*
 * Tests the totals, weekly series and breakdown text that are read from a trips database for one
 * year or one payweek. The database tests each fill a fresh fixture with trips, settlement lines
 * or fuel rows and then compare what the reads return with fixed figures; the last one compares
 * two ways of building the same series with each other. Several tests first drop or break a table,
 * remove a column, lock the file or close the connection, and expect either zeros or an error text
 * that gives the cause. Rows go in before the damage is done, so a zero or an empty list cannot be
 * mistaken for an empty database.
 */
#include "totals/PayTotalsRepository.h"

#include "demo/DemoData.h"
#include "support/TestDatabases.h"
#include "totals/TotalsRows.h"

#include <QTest>

#include <functional>

using namespace PayTotalsRepository;
using namespace TotalsRows;

namespace {
// Drops the labels so that a whole series can be compared with a plain list in one QCOMPARE; the
// order of the points is kept, so a wrong week order fails too.
QList<double> values(const QList<ChartPoint>& series)
{
    QList<double> result;
    for (const ChartPoint& point : series)
        result.append(point.value);
    return result;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot named without that ending. No state is kept in members, so the tests do not depend
// on their order.
class TestPayTotalsRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void yearsAndPayweeks()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // The last three arguments are revenue, cost and miles. They are 0 here because this test
        // looks only at which dates are listed and how many trips are counted.
        addTrip(db, QStringLiteral("A"), QStringLiteral("01/10/2025"), 0, 0, 0);
        addTrip(db, QStringLiteral("B"), QStringLiteral("12/27/2024"), 0, 0, 0);
        addTrip(db, QStringLiteral("C"), QStringLiteral("01/03/2025 "), 0, 0, 0);
        addTrip(db, QStringLiteral("D"), QStringLiteral("1/5/2023"), 0, 0, 0);
        addTrip(db, QStringLiteral("E"), QStringLiteral("01/10/2025"), 0, 0, 0);
        // Years come back ascending and without duplicates. The date 1/5/2023 has no leading zeros
        // and adds no year.
        QCOMPARE(TotalsRows::yearsOf(db), (QStringList{QStringLiteral("2024"), QStringLiteral("2025")}));
        // The requested year is trimmed, and so is the stored "01/03/2025 ". A and E share a date,
        // which is listed once.
        QCOMPARE(TotalsRows::payweeksOf(db, QStringLiteral(" 2025 ")),
                 (QStringList{QStringLiteral("01/03/2025"), QStringLiteral("01/10/2025")}));
        QVERIFY(TotalsRows::payweeksOf(db, QStringLiteral("  ")).isEmpty());
        // A, C and E make 3: the trailing blank on C's date does not keep it out of the year, nor
        // out of its payweek in the next check.
        QCOMPARE(yearTotals(db, QStringLiteral("2025")).tripCount, 3);
        QCOMPARE(payweekTotals(db, QStringLiteral("01/03/2025")).tripCount, 1);
        // a short payweek is in no year
        QCOMPARE(yearTotals(db, QStringLiteral("2023")).tripCount, 0);

        // With no trips table at all, both lists are expected to be empty.
        QVERIFY(Fixture::exec(db, QStringLiteral("DROP TABLE trips")));
        QVERIFY(TotalsRows::yearsOf(db).isEmpty());
        QVERIFY(TotalsRows::payweeksOf(db, QStringLiteral("2025")).isEmpty());
    }

    void scopeTotals()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // The extra 0.004 is there to tell raw sums from rounded ones: it survives in tripRevenue
        // and is gone from totalRevenue.
        addTrip(db, QStringLiteral("A"), QStringLiteral("01/03/2025"), 1000.004, 300, 400);
        addTrip(db, QStringLiteral("B"), QStringLiteral("01/10/2025"), 500, 200.5, 100);
        // Same day and month as B but another year, with a large revenue, so a year filter that
        // let it through would show at once.
        addTrip(db, QStringLiteral("C"), QStringLiteral("01/10/2024"), 9999, 0, 1);
        // The capital and the trailing blank in the kind check that kinds are normalized: the line
        // must count as revenue and come back as "revenue".
        addItem(db, QStringLiteral("01/03/2025"), QStringLiteral("Revenue "), QStringLiteral("Fuel Rebate"),
                20);
        addItem(db, QStringLiteral("01/10/2025"), QStringLiteral("expense"), QStringLiteral("Tire Fund"), 50);
        addItem(db, QStringLiteral("01/10/2025"), QStringLiteral("deduction"), QStringLiteral("Odd"), 7);

        const PayTotals year = yearTotals(db, QStringLiteral("2025"));
        QCOMPARE(year.tripCount, 2);
        QCOMPARE(year.tripRevenue, 1500.004);
        QCOMPARE(year.settlementRevenue, 20.0);
        // 1500.004 + 20 = 1520.004, which is expected as 1520.00. QCOMPARE on doubles allows only
        // a tiny relative difference, so an unrounded sum would fail.
        QCOMPARE(year.totalRevenue, 1520.0);
        QCOMPARE(year.tripExpenses, 500.5);
        QCOMPARE(year.settlementExpenses, 50.0);
        QCOMPARE(year.totalExpenses, 550.5);
        // 1520 - 550.5 = 969.5, where the expenses are 300 + 200.5 from the trips and 50 from the
        // settlement line. The deduction of 7 is in neither side.
        QCOMPARE(year.netRevenue, 969.5);
        QCOMPARE(year.totalMiles, 500.0);
        QCOMPARE(year.cpmTotalRevenue, 1520.0 / 500.0);
        // 969.5 / 500 = 1.939, so the per-mile figures are not rounded to cents.
        QCOMPARE(year.cpmNetRevenue, 969.5 / 500.0);

        const PayTotals week = payweekTotals(db, QStringLiteral(" 01/10/2025 "));
        QCOMPARE(week.tripCount, 1);
        QCOMPARE(week.settlementRevenue, 0.0);
        // 500 - 200.5 - 50 = 249.5; the rebate belongs to the other payweek. The scope string is
        // passed with blanks around it and still has to match.
        QCOMPARE(week.netRevenue, 249.5);

        // the odd kind counts in the net impact only
        const NonTripTotals nonTrip = yearNonTripTotals(db, QStringLiteral("2025"));
        QCOMPARE(nonTrip.settlementRevenue, 20.0);
        QCOMPARE(nonTrip.settlementExpenses, 50.0);
        // 20 - 50 + 7 = -23: a kind that is neither revenue nor expense enters with its own sign,
        // not negated like an expense.
        QCOMPARE(nonTrip.netImpact, -23.0);
        QCOMPARE(nonTrip.rows.size(), 3);
        QCOMPARE(nonTrip.rows.at(0).kind, QStringLiteral("revenue"));
        // An item name that matches none of the named funds falls into the catch-all category of
        // its kind.
        QCOMPARE(nonTrip.rows.at(0).category, QStringLiteral("Other Non-Trip Revenue"));
    }

    void zeroMilesAndBlankScope()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addTrip(db, QStringLiteral("A"), QStringLiteral("03/07/2025"), 1000, 400, 0);
        const PayTotals totals = payweekTotals(db, QStringLiteral("03/07/2025"));
        QCOMPARE(totals.netRevenue, 600.0);
        // With 0 miles the per-mile figures are 0 instead of the result of a division by zero. A
        // comparison with 0.0 has no tolerance, so infinity, NaN or a small remainder would fail.
        QCOMPARE(totals.cpmTotalRevenue, 0.0);
        QCOMPARE(totals.cpmNetRevenue, 0.0);
        // A blank year must select nothing. Trip A is stored, so a blank treated as "no filter"
        // would count 1.
        QCOMPARE(yearTotals(db, QStringLiteral(" ")).tripCount, 0);
        QVERIFY(payweekNonTripTotals(db, QString()).rows.isEmpty());
    }

    void missingSettlementTableGivesZeros()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addTrip(db, QStringLiteral("A"), QStringLiteral("03/07/2025"), 1000, 400, 100);
        // A dropped settlement table counts as having no settlement lines: the trip figures still
        // come through, and the settlement figures are 0.
        QVERIFY(Fixture::exec(db, QStringLiteral("DROP TABLE settlement_non_trip_items")));
        const PayTotals totals = yearTotals(db, QStringLiteral("2025"));
        QCOMPARE(totals.tripCount, 1);
        QCOMPARE(totals.settlementRevenue, 0.0);
        QCOMPARE(totals.settlementExpenses, 0.0);
        QCOMPARE(totals.netRevenue, 600.0);
        const NonTripTotals nonTrip = yearNonTripTotals(db, QStringLiteral("2025"));
        QCOMPARE(nonTrip.netImpact, 0.0);
        QVERIFY(nonTrip.rows.isEmpty());
        QVERIFY(nonTrip.groups.isEmpty());
        QCOMPARE(values(TotalsRows::seriesOf(db, QStringLiteral("2025"), QStringLiteral("net_revenue"))),
                 QList<double>{600});
        // The week still gets its point, with value 0, because the trip supplies the week even
        // when there is nothing to add up for it.
        QCOMPARE(values(TotalsRows::seriesOf(db, QStringLiteral("2025"), QStringLiteral("tire_fund_net"))),
                 QList<double>{0});
    }

    void nonTripCategoriesAndGroups()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const QString date = QStringLiteral("05/02/2025");
        addItem(db, date, QStringLiteral("expense"), QStringLiteral("Tire Fund"), 50);
        addItem(db, date, QStringLiteral("expense"), QStringLiteral("Lumper"), 2.125);
        // A null name is stored twice and the literal text "(blank)" once, to see whether the
        // groups below keep the two apart.
        addItem(db, date, QStringLiteral("expense"), QString(), 10);
        addItem(db, date, QStringLiteral("expense"), QStringLiteral("(blank)"), 5);
        addItem(db, date, QStringLiteral("expense"), QString(), 1);
        addItem(db, date, QStringLiteral("revenue"), QStringLiteral("Emergency Fund Withdrawal"), 30);
        // Written in lower case on purpose: the category is still found, while the group keeps the
        // item name as stored.
        addItem(db, date, QStringLiteral("expense"), QStringLiteral("performance bond"), 25);
        // Lies in another payweek, so it must appear neither in the rows nor in otherRevenue. No
        // trip is stored here at all, so the payweek's settlement lines are found without one.
        addItem(db, QStringLiteral("05/09/2025"), QStringLiteral("revenue"), QStringLiteral("Fuel Rebate"),
                12.5);

        const NonTripTotals t = payweekNonTripTotals(db, date);
        QCOMPARE(t.tireFundNet, -50.0);
        QCOMPARE(t.emergencyFundNet, 30.0);
        QCOMPARE(t.performanceBondNet, -25.0);
        // 2.125 + 10 + 5 + 1 = 18.125. The expense sums keep the half cent, unlike netImpact,
        // where the same line counts as 2.13.
        QCOMPARE(t.otherExpense, 18.125);
        QCOMPARE(t.otherRevenue, 0.0);
        QCOMPARE(t.settlementExpenses, 93.125);
        QCOMPARE(t.settlementRevenue, 30.0);
        // -2.125 is rounded per row, half away from zero
        QCOMPARE(t.netImpact, 30.0 - 50 - 2.13 - 10 - 5 - 1 - 25);
        QCOMPARE(t.rows.size(), 7);

        QStringList groups;
        // Each group is flattened to one string, so a mismatch shows all its fields at once and
        // the sums are compared as text with two decimals.
        for (const NonTripGroup& g : t.groups)
            groups << g.category + QLatin1Char('|') + g.kind + QLatin1Char('|') + g.itemName +
                          QLatin1Char('|') + QString::number(g.rowCount) + QLatin1Char('|') +
                          QString::number(g.netImpact, 'f', 2);
        // The order of the groups is part of the check. The two null names show as "(blank)" with
        // 10 + 1 = 11, yet stay apart from the item really named "(blank)" with 5.
        const QStringList expected{
            QStringLiteral("Emergency Fund|revenue|Emergency Fund Withdrawal|1|30.00"),
            QStringLiteral("Other Non-Trip Expense|expense|(blank)|2|-11.00"),
            QStringLiteral("Other Non-Trip Expense|expense|(blank)|1|-5.00"),
            QStringLiteral("Other Non-Trip Expense|expense|Lumper|1|-2.13"),
            QStringLiteral("Performance Bond|expense|performance bond|1|-25.00"),
            QStringLiteral("Tire Fund|expense|Tire Fund|1|-50.00"),
        };
        QCOMPARE(groups, expected);
    }

    void metricLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        // Keys are matched without regard to case or surrounding blanks.
        QTest::newRow("capitals and spaces") << "  Total_Miles "
                                             << "Total Miles";
        QTest::newRow("first") << "trip_count"
                               << "Trip Count";
        QTest::newRow("cpm") << "cpm_net_revenue"
                             << "CPM (Net Revenue / Total Miles)";
        QTest::newRow("fuel") << "FUEL_AVG_NET_PPG"
                              << "Fuel Avg Net $/Gal";
        // An unknown key is returned exactly as given, blanks included, so a caller always has
        // some text to show.
        QTest::newRow("unknown comes back unchanged") << " No_Such "
                                                      << " No_Such ";
    }
    void metricLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(metricLabel(key), label);
    }

    void weeklySeriesAndText()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addTrip(db, QStringLiteral("A"), QStringLiteral("01/03/2025"), 100, 0, 1200.5);
        // A second trip in the same week with no miles: it raises the trip count to 2 and the
        // revenue to 200 but leaves the miles at 1200.5.
        addTrip(db, QStringLiteral("B"), QStringLiteral("01/03/2025"), 100, 0, 0);
        addTrip(db, QStringLiteral("C"), QStringLiteral("01/10/2025"), 100, 0, 10);
        addTrip(db, QStringLiteral("D"), QStringLiteral("01/10/2024"), 100, 0, 10);
        addItem(db, QStringLiteral("01/10/2025"), QStringLiteral("expense"), QStringLiteral("Tire Fund"), 40);

        const QList<ChartPoint> miles =
            TotalsRows::seriesOf(db, QStringLiteral("2025"), QStringLiteral("Total_Miles"));
        QCOMPARE(miles.size(), 2);
        QCOMPARE(miles.at(0).label, QStringLiteral("01/03/2025"));
        QCOMPARE(values(miles), (QList<double>{1200.5, 10}));
        QCOMPARE(values(TotalsRows::seriesOf(db, QStringLiteral("2025"), QStringLiteral("trip_count"))),
                 (QList<double>{2, 1}));
        // First week 100 + 100 = 200; second week 100 - 40 = 60, so the settlement expense is
        // charged to its own week.
        QCOMPARE(values(TotalsRows::seriesOf(db, QStringLiteral("2025"), QStringLiteral("net_revenue"))),
                 (QList<double>{200, 60}));
        QCOMPARE(values(TotalsRows::seriesOf(db, QStringLiteral("2025"), QStringLiteral("tire_fund_net"))),
                 (QList<double>{0, -40}));
        // An unknown metric gives a 0 for each payweek of the year, whereas a year without
        // payweeks, as in the next check, gives no points.
        QCOMPARE(values(TotalsRows::seriesOf(db, QStringLiteral("2025"), QStringLiteral("no_such_metric"))),
                 (QList<double>{0, 0}));
        QVERIFY(TotalsRows::seriesOf(db, QStringLiteral("2030"), QStringLiteral("trip_count")).isEmpty());

        // The heading uses the metric's label and the trimmed year, and values are printed with
        // four decimals. The total is 1200.5 + 10 = 1210.5.
        QCOMPARE(TotalsRows::breakdownOf(db, QStringLiteral(" 2025 "), QStringLiteral("total_miles")),
                 QStringLiteral("Total Miles weekly breakdown\nYear: 2025\n\n01/03/2025  \u2014  1200.5000\n"
                                "01/10/2025  \u2014  10.0000\n\nTotal: 1210.5000\n"));
        QCOMPARE(TotalsRows::breakdownOf(db, QStringLiteral("2030"), QStringLiteral("trip_count")),
                 QStringLiteral("Trip Count weekly breakdown\nYear: 2030\n\n(no data)\n"));
        // From here on the same connection is closed. This has to come last, since the reads above
        // need it open.
        db.close();
        QString text;
        QString error;
        QVERIFY(!weeklyBreakdownText(db, QStringLiteral("2025"), QStringLiteral("trip_count"), text, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
        QVERIFY(text.isEmpty());
        // The totals have no success flag: the reason is in errorText, and the figures stay 0.
        const PayTotals closed = yearTotals(db, QStringLiteral("2025"));
        QCOMPARE(closed.tripCount, 0);
        QCOMPARE(closed.errorText, QStringLiteral("Trips database is not open."));
    }

    // A figure that cannot be read fails its scope with the reason, also in the grouped weekly series: a
    // total with one part read as 0 would look like a real total.
    void failingColumnFailsTheWholeScope()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        addTrip(db, QStringLiteral("A"), QStringLiteral("01/03/2025"), 100, 30, 50);
        addTrip(db, QStringLiteral("B"), QStringLiteral("01/10/2025"), 80, 20, 40);
        // Removes the cost column only; revenue and miles are still readable, and the totals must
        // fail all the same.
        QVERIFY(Fixture::exec(db, QStringLiteral("ALTER TABLE trips DROP COLUMN total_cost")));
        const PayTotals totals = yearTotals(db, QStringLiteral("2025"));
        QVERIFY2(totals.errorText.contains(QStringLiteral("no such column")), qPrintable(totals.errorText));
        QCOMPARE(totals.tripCount, 0);
        QCOMPARE(totals.netRevenue, 0.0);
        // Both keys have to fail, so a revenue series is not given out either when the cost cannot
        // be read.
        for (const char* key : {"trip_revenue", "trip_expenses"}) {
            // The list starts with a leftover point, so finding it empty afterwards proves that a
            // failed read clears what the caller passed in.
            QList<ChartPoint> series{ChartPoint{QStringLiteral("stale"), 1.0}};
            QString error;
            QVERIFY(!weeklySeries(db, QStringLiteral("2025"), QLatin1String(key), series, error));
            QVERIFY2(error.contains(QStringLiteral("no such column")), qPrintable(error));
            QVERIFY(series.isEmpty());
            QVERIFY(!weeklySeriesByPayweek(db, QStringLiteral("2025"), QLatin1String(key), series, error));
            QVERIFY2(error.contains(QStringLiteral("no such column")), qPrintable(error));
            QVERIFY(series.isEmpty());
        }
    }

    // Each read that meets an unreadable table or a file held by another program says why; the reads
    // that do not touch it still give their figures.
    void unreadableFilesAreReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("failing");
        // These names must match those in the reads list of the test below, because each read is
        // looked up here by its name.
        const QStringList all{"years", "payweeks",    "year totals",     "payweek totals", "non-trip totals",
                              "fuel",  "trip series", "non-trip series", "fuel series"};
        // Only the non-trip totals survive, as they need settlement lines alone. The non-trip
        // series fails because its weeks come from the trips.
        QTest::newRow("trips table broken")
            << "trips" << QStringList{"years", "payweeks",    "year totals",     "payweek totals",
                                      "fuel",  "trip series", "non-trip series", "fuel series"};
        // The year and payweek totals and the trip series fail too, since their revenue includes
        // settlement lines. The lists of years and payweeks and the fuel figures do not use them.
        QTest::newRow("settlement lines broken")
            << "settlement_non_trip_items"
            << QStringList{"year totals", "payweek totals", "non-trip totals", "trip series",
                           "non-trip series"};
        // Fuel rows feed the fuel figures alone; the ordinary totals take their costs from the
        // trips table.
        QTest::newRow("fuel rows broken") << "trip_detail_items" << QStringList{"fuel", "fuel series"};
        QTest::newRow("file held by another program") << "locked" << all;
    }
    void unreadableFilesAreReported()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, failing);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const qint64 trip = addTrip(db, QStringLiteral("A"), QStringLiteral("01/03/2025"), 100, 30, 50);
        addFuel(db, trip, QStringLiteral("Truck Fuel"), 40, 0, 10);
        addItem(db, QStringLiteral("01/03/2025"), QStringLiteral("expense"), QStringLiteral("Tire Fund"), 5);
        // The reads go through a second connection to the same data. SQLite does not lock a
        // connection out of its own transaction, so reading through db would never meet the lock.
        QSqlDatabase& reader = dbs.shortWaitTrips();
        // BEGIN EXCLUSIVE stays open during all the reads below, standing in for another program
        // that holds the file.
        QVERIFY(fault == QLatin1String("locked") ? Fixture::exec(db, QStringLiteral("BEGIN EXCLUSIVE"))
                                                 : Fixture::breakTable(db, fault));
        const QString reason =
            fault == QLatin1String("locked") ? QStringLiteral("locked") : QStringLiteral("no such table");
        const QString year = QStringLiteral("2025");
        const QString week = QStringLiteral("01/03/2025");
        // Only success and the error text matter here, so the points are thrown away.
        const auto series = [&](const char* key, QString& error) {
            QList<ChartPoint> points;
            return weeklySeries(reader, year, QLatin1String(key), points, error);
        };
        // Brings reads of different shapes to one form: return true on success, otherwise false
        // with the reason in the argument. For the functions that return a struct, an empty
        // errorText counts as success. The lambdas capture locals by reference and are valid only
        // inside this test.
        const QList<std::pair<QString, std::function<bool(QString&)>>> reads{
            {"years",
             [&](QString& e) {
                 QStringList l;
                 return listYears(reader, l, e);
             }},
            {"payweeks",
             [&](QString& e) {
                 QStringList l;
                 return listYearPayweeks(reader, year, l, e);
             }},
            {"year totals",
             [&](QString& e) {
                 e = yearTotals(reader, year).errorText;
                 return e.isEmpty();
             }},
            {"payweek totals",
             [&](QString& e) {
                 e = payweekTotals(reader, week).errorText;
                 return e.isEmpty();
             }},
            {"non-trip totals",
             [&](QString& e) {
                 e = yearNonTripTotals(reader, year).errorText;
                 return e.isEmpty();
             }},
            {"fuel",
             [&](QString& e) {
                 e = yearFuelAnalytics(reader, year).errorText;
                 return e.isEmpty();
             }},
            {"trip series", [&](QString& e) { return series("total_revenue", e); }},
            {"non-trip series", [&](QString& e) { return series("tire_fund_net", e); }},
            {"fuel series", [&](QString& e) { return series("all_fuel_net", e); }},
        };
        for (const auto& [name, read] : reads) {
            QString error;
            const bool ok = read(error);
            if (failing.contains(name)) {
                // Failing is not enough: the text must name the cause of this row, "locked" or "no
                // such table".
                QVERIFY2(!ok && error.contains(reason), qPrintable(name + QStringLiteral(": ") + error));
            } else {
                // A read that succeeds must also leave the error text empty.
                QVERIFY2(ok && error.isEmpty(), qPrintable(name + QStringLiteral(": ") + error));
            }
        }
        // Ends the open transaction and so releases the lock before the fixture goes out of scope.
        if (fault == QLatin1String("locked"))
            QVERIFY(Fixture::exec(db, QStringLiteral("ROLLBACK")));
    }

    void groupedSeriesMatchesWeekByWeek()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        DemoData::Options options;
        options.years = 2;
        DemoData::Counts counts;
        QString error;
        QVERIFY2(DemoData::fillTrips(db, options, counts, error), qPrintable(error));
        const QStringList years = TotalsRows::yearsOf(db);
        QCOMPARE(years.size(), 2);

        // files written by other programs: blanks around stored payweeks, in a demo week and in a week
        // whose trips all carry a blank, with settlement lines and fuel under the clean date
        const QString blankYear = years.last();
        const QString demoWeek = TotalsRows::payweeksOf(db, blankYear).first();
        const QString blankWeek = QStringLiteral("12/31/") + blankYear;
        // The week must be new to the demo data; otherwise clean demo trips would mix with the one
        // trip stored with a line break.
        QVERIFY(!TotalsRows::payweeksOf(db, blankYear).contains(blankWeek));
        const QChar nbsp(0x00A0);
        // Tab, line feed and no-break space are all blanks that SQLite's plain trim() leaves in
        // place, as it strips ordinary spaces only.
        addTrip(db, QStringLiteral("TAB"), demoWeek + QLatin1Char('\t'), 400, 40, 100);
        addTrip(db, QStringLiteral("LF"), demoWeek + QLatin1Char('\n'), 300, 30, 50);
        addTrip(db, QStringLiteral("NBSP"), demoWeek + nbsp, 200, 20, 25);
        const qint64 crTrip =
            addTrip(db, QStringLiteral("CR"), blankWeek + QStringLiteral("\r\n"), 500, 50, 80);
        addFuel(db, crTrip, QStringLiteral("Truck Fuel"), 90, 5, 30);
        addItem(db, blankWeek, QStringLiteral("revenue"), QStringLiteral("Bonus"), 30);
        addItem(db, blankWeek, QStringLiteral("expense"), QStringLiteral("Insurance"), 187.5);
        addItem(db, demoWeek + QLatin1Char('\t'), QStringLiteral("expense"), QStringLiteral("Tire Fund"), 12);
        addItem(db, QString(nbsp) + demoWeek, QStringLiteral("revenue"), QStringLiteral("Bonus"), 7);

        const QStringList weeks = TotalsRows::payweeksOf(db, blankYear);
        // The stored variants of a date fold into a single listed payweek, and the new week is
        // listed under its clean date although its only trip has a line break after it.
        QCOMPARE(weeks.count(demoWeek), 1);
        QCOMPARE(weeks.count(blankWeek), 1);
        const int blankAt = int(weeks.indexOf(blankWeek));
        const QStringList blankKeys{"settlement_revenue", "settlement_expenses", "total_revenue",
                                    "total_expenses", "net_revenue"};
        // These are the settlement figures alone: 30 - 187.5 = -157.5. The trip's revenue of 500
        // and cost of 50 are not in the totals expected for this week, and both ways of building
        // the series must agree on that.
        const QList<double> blankValues{30, 187.5, 30, 187.5, -157.5};
        for (int i = 0; i < blankKeys.size(); ++i) {
            // value() returns a default point when the index is past the end, so a series that is
            // too short fails the comparison instead of stopping the program.
            QCOMPARE(TotalsRows::seriesOf(db, blankYear, blankKeys.at(i)).value(blankAt).value,
                     blankValues.at(i));
            QCOMPARE(TotalsRows::seriesByPayweekOf(db, blankYear, blankKeys.at(i)).value(blankAt).value,
                     blankValues.at(i));
        }
        int nonZero = 0;
        for (const QString& year : years) {
            // Going through the definitions means that a newly added metric is compared here
            // without a change to the test.
            for (const MetricDefinition& metric : metricDefinitions()) {
                const QList<ChartPoint> grouped = TotalsRows::seriesOf(db, year, metric.key);
                const QList<ChartPoint> reference = TotalsRows::seriesByPayweekOf(db, year, metric.key);
                // Two empty series would match each other, so at least one week is required first.
                QVERIFY(!grouped.isEmpty());
                QCOMPARE(grouped.size(), reference.size());
                for (int i = 0; i < grouped.size(); ++i) {
                    QCOMPARE(grouped.at(i).label, reference.at(i).label);
                    // Compared with == because QCOMPARE tolerates small differences between
                    // doubles, and here both ways must give the same number. The message prints 17
                    // significant digits, enough to tell any two doubles apart.
                    QVERIFY2(grouped.at(i).value == reference.at(i).value,
                             qPrintable(metric.key + QLatin1Char(' ') + grouped.at(i).label +
                                        QLatin1Char(' ') + QString::number(grouped.at(i).value, 'g', 17) +
                                        QStringLiteral(" vs ") +
                                        QString::number(reference.at(i).value, 'g', 17)));
                    if (grouped.at(i).value != 0)
                        ++nonZero;
                }
            }
        }
        // Guards against a match that means nothing, such as both ways returning 0 nearly
        // everywhere.
        QVERIFY(nonZero > 1000);
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file has to be
// included after the class because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPayTotalsRepository)
#include "tst_paytotalsrepository.moc"
