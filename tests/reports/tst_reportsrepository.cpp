/*
 * Runs the yearly report queries against small trips databases built inside each test, so no data
 * row sees another's trips. Trips go in through the fixtures, listReportYears or weeklyReport
 * reads them back, and the result is compared with figures worked out by hand. A weeklyReport
 * result is checked as a whole: title, payweek list, one value per week in each named series, and
 * for the CPM kind the sums behind a weighted average. Reads that fail, blank or padded text, NULL
 * figures, weeks without miles and unknown report kinds are covered beside the plain cases.
 */
#include "reports/ReportsRepository.h"
#include "totals/PayTotalsRepository.h"

#include "ReportFixtures.h"
#include "support/TestStorage.h"

#include <QTest>

namespace {
const QString kTripsConnection = QStringLiteral("trips_connection");
}

class TestReportsRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A read that fails says why; the page shows the reason instead of an empty report.
    void failedReadsAreReported_data()
    {
        // The fault word picks both the connection that is read and the damage done to it in
        // failedReadsAreReported. The reason is a fragment searched for inside the error, so the
        // words around it may change without breaking a row.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("closed connection") << "closed"
                                           << "Trips database is not open.";
        QTest::newRow("a file without the trips table") << "locations"
                                                        << "no such table";
        QTest::newRow("trips table replaced by a broken view") << "broken"
                                                               << "no such table";
        QTest::newRow("file held by another program") << "locked"
                                                      << "locked";
    }
    void failedReadsAreReported()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        TestDatabases fx;
        Fixture::insertTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("03/07/2025"));
        // The locations database is sound but has no trips table, so choosing it is the whole
        // fault. The other rows need a reader that is not fx.trips(), because SQLite does not shut
        // a connection out with a lock that connection holds itself.
        QSqlDatabase& reader = fault == QLatin1String("locations") ? fx.locations() : fx.shortWaitTrips();
        QString error;
        QStringList years;
        ReportData report;
        // A good read first shows that the later failure comes from the fault and not from the
        // fixture. It also leaves 2025 in years, which gives the isEmpty check after the failed
        // read something to catch. The locations database cannot pass this step, so it is left
        // out.
        if (fault != QLatin1String("locations")) {
            QVERIFY2(ReportsRepository::listReportYears(reader, years, error), qPrintable(error));
            QCOMPARE(years, QStringList{QStringLiteral("2025")});
        }
        // The damage comes after the good read and before the failing ones. BEGIN EXCLUSIVE keeps
        // the file held by fx.trips() until the ROLLBACK at the end; the locations row matches no
        // branch here.
        if (fault == QLatin1String("closed"))
            fx.closeConnections();
        else if (fault == QLatin1String("broken"))
            QVERIFY(Fixture::breakTable(fx.trips(), QStringLiteral("trips")));
        else if (fault == QLatin1String("locked"))
            QVERIFY(Fixture::exec(fx.trips(), QStringLiteral("BEGIN EXCLUSIVE")));

        QVERIFY(!ReportsRepository::listReportYears(reader, years, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(years.isEmpty());
        // Without this the next check could pass on the text left by listReportYears, even if
        // weeklyReport failed without giving a reason.
        error.clear();
        QVERIFY(!ReportsRepository::weeklyReport(reader, QStringLiteral("2025"), QStringLiteral("cpms"),
                                                 report, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // A failed read gives the neutral title and not "Compare CPMs", although the kind asked
        // for was cpms. A page can thus not mistake it for a CPM report that happens to be empty.
        QCOMPARE(report.title, QStringLiteral("Reports"));
        QVERIFY(report.payweeks.isEmpty());
        QVERIFY(report.series.isEmpty());
        if (fault == QLatin1String("locked"))
            QVERIFY(Fixture::exec(fx.trips(), QStringLiteral("ROLLBACK")));
    }

    void yearsAreTheLastFourCharacters_data() { StorageRows::bothStorages(); }
    void yearsAreTheLastFourCharacters()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        QString reportError;
        TestStorage fx(kind);
        QVERIFY(fx.isValid());
        QSqlDatabase& db = fx.trips();
        // The padded date must be trimmed before its last four characters are taken: " 1/10/2025 "
        // would otherwise give "025 ". The two blank payweeks must give no year, and the two dates
        // of 2024 must give one entry.
        for (const QString& payweek :
             {QStringLiteral("01/03/2025"), QStringLiteral(" 1/10/2025 "), QStringLiteral("12/27/2024"),
              QStringLiteral(""), QStringLiteral("   "), QStringLiteral("12/28/2024")})
            Fixture::insertTrip(db, QStringLiteral("T"), payweek);
        QStringList years;
        QVERIFY2(ReportsRepository::listReportYears(db, years, reportError), qPrintable(reportError));
        QCOMPARE(years, (QStringList{QStringLiteral("2024"), QStringLiteral("2025")}));
        ReportData report;
        // The year is padded on purpose and still has to match. The weeks come back trimmed but
        // otherwise as they were typed, so "1/10/2025" keeps its one-digit month.
        QVERIFY2(ReportsRepository::weeklyReport(db, QStringLiteral(" 2025 "), QStringLiteral("miles"),
                                                 report, reportError),
                 qPrintable(reportError));
        QCOMPARE(report.payweeks, (QStringList{QStringLiteral("01/03/2025"), QStringLiteral("1/10/2025")}));
        // A value belongs to the week at the same index, so a series shorter or longer than the
        // week list would put figures under the wrong week.
        for (const QList<double>& values : report.series)
            QCOMPARE(values.size(), report.payweeks.size());
    }

    void costPerMileWeeks_data() { StorageRows::bothStorages(); }
    void costPerMileWeeks()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        QString reportError;
        TestStorage fx(kind);
        QVERIFY(fx.isValid());
        QSqlDatabase& db = fx.trips();
        // week 1: two trips, 800 miles, 1900 trip revenue of which 400 are pay items, net 700; the week's
        // settlement lines add 100 revenue and 40 expense
        addReportTrip(db, QStringLiteral("A"), QStringLiteral("01/03/2025"), 500, 1000,
                      {{QStringLiteral("linehaul"), 700.0},
                       {QStringLiteral("fusu"), 100.0},
                       {QStringLiteral("total_cost"), 600.0},
                       {QStringLiteral("net_revenue"), 400.0}});
        addReportTrip(db, QStringLiteral("B"), QStringLiteral("01/03/2025"), 300, 900,
                      {{QStringLiteral("linehaul"), 600.0},
                       {QStringLiteral("fusu"), 100.0},
                       {QStringLiteral("total_cost"), 600.0},
                       {QStringLiteral("net_revenue"), 300.0}});
        addSettlementLine(db, QStringLiteral("01/03/2025"), QStringLiteral("revenue"), 100.0);
        addSettlementLine(db, QStringLiteral("01/03/2025"), QStringLiteral("expense"), 40.0);
        // week 2: no total stored, loaded 400 + empty 50 stand in
        addReportTrip(db, QStringLiteral("C"), QStringLiteral("01/10/2025"), 0, 900,
                      {{QStringLiteral("loaded_miles"), 400.0},
                       {QStringLiteral("empty_miles"), 50.0},
                       {QStringLiteral("total_cost"), 450.0},
                       {QStringLiteral("net_revenue"), 450.0}});
        // week 3: no miles at all
        addReportTrip(db, QStringLiteral("D"), QStringLiteral("01/17/2025"), 0, 250,
                      {{QStringLiteral("total_cost"), 150.0}, {QStringLiteral("net_revenue"), 100.0}});

        ReportData cpm;
        QVERIFY2(ReportsRepository::weeklyReport(db, QStringLiteral("2025"), QStringLiteral("cpms"), cpm,
                                                 reportError),
                 qPrintable(reportError));
        // The week without miles keeps its place in the list. In the first series week 1 is 1900 /
        // 800 = 2.375 and week 2 is 900 / 450 = 2.0.
        QCOMPARE(cpm.payweeks.size(), 3);
        // trip revenue counts the pay items, as Totals' Trip Revenue does; total and net add the
        // settlement lines, as Totals' and View Payweek's CPMs do
        QCOMPARE(cpm.series.value(QStringLiteral("Trip Revenue CPM")), (QList<double>{2.375, 2.0, 0.0}));
        // Week 1 is (1900 + 100) / 800 = 2.5. Week 3 earned 250 but has no miles to divide by, so
        // it shows 0.0.
        QCOMPARE(cpm.series.value(QStringLiteral("Total Revenue CPM")), (QList<double>{2.5, 2.0, 0.0}));
        // Week 1 is (700 + 100 - 40) / 800 = 760 / 800 = 0.95, and week 2 is 450 / 450 = 1.0.
        QCOMPARE(cpm.series.value(QStringLiteral("Net Revenue CPM")), (QList<double>{0.95, 1.0, 0.0}));
        const PayTotalsRepository::PayTotals week1 =
            PayTotalsRepository::payweekTotals(db, QStringLiteral("01/03/2025"));
        // Both repositories work out the same week from the same rows, so a change to the rule in
        // one of them alone shows up here.
        QCOMPARE(cpm.series.value(QStringLiteral("Total Revenue CPM")).first(), week1.cpmTotalRevenue);
        QCOMPARE(cpm.series.value(QStringLiteral("Net Revenue CPM")).first(), week1.cpmNetRevenue);
        // the week without miles adds nothing to the weighted sums
        QCOMPARE(cpm.weightedNumerators.value(QStringLiteral("Total Revenue CPM")), 2900.0);
        // 1900 + 900. The 250 of week 3 stays out because that week has no miles to put in the
        // denominator either.
        QCOMPARE(cpm.weightedNumerators.value(QStringLiteral("Trip Revenue CPM")), 2800.0);
        // 760 + 450, so the settlement lines of week 1 are part of the net here too.
        QCOMPARE(cpm.weightedNumerators.value(QStringLiteral("Net Revenue CPM")), 1210.0);
        // 800 + 450 miles, the same for all three series. Dividing the sums gives a
        // mileage-weighted figure, for example 2900 / 1250 = 2.32 total revenue per mile, where
        // the plain mean of 2.5, 2.0 and 0.0 would be 1.5.
        for (const QString& name : cpm.series.keys())
            QCOMPARE(cpm.weightedDenominators.value(name), 1250.0);

        ReportData miles;
        QVERIFY2(ReportsRepository::weeklyReport(db, QStringLiteral("2025"), QStringLiteral("miles"), miles,
                                                 reportError),
                 qPrintable(reportError));
        QCOMPARE(miles.series.value(QStringLiteral("Total Miles")), (QList<double>{800.0, 450.0, 0.0}));
        // Week 1 stored only a total of 800, which is not split up, so its loaded miles are 0.
        // Week 2 shows the reverse: its total of 450 is made from the loaded and empty figures.
        QCOMPARE(miles.series.value(QStringLiteral("Loaded Miles")), (QList<double>{0.0, 400.0, 0.0}));
        // Miles are sums and not ratios, so there is nothing to weight.
        QVERIFY(miles.weightedNumerators.isEmpty());

        ReportData money;
        QVERIFY2(ReportsRepository::weeklyReport(db, QStringLiteral("2025"), QStringLiteral("other"), money,
                                                 reportError),
                 qPrintable(reportError));
        // the stored net is reported as it is, not recomputed from revenue and cost
        QCOMPARE(money.series.value(QStringLiteral("Net Revenue")), (QList<double>{700.0, 450.0, 100.0}));
        // The money report leaves the settlement lines out: week 1 shows 1900 and not the 2000
        // behind its total revenue CPM, and the net above is 700 and not 760.
        QCOMPARE(money.series.value(QStringLiteral("Total Revenue")), (QList<double>{1900.0, 900.0, 250.0}));
    }

    // A trip saved without a fuel surcharge (or without a linehaul) keeps the other in its week's trip
    // revenue: a NULL figure counts as 0, it does not take the trip out of the sum.
    void tripRevenueCountsAMissingFigureAsZero_data()
    {
        // The figures travel as QVariant because a double column could not carry a NULL; an empty
        // QVariant can.
        QTest::addColumn<QVariant>("linehaul");
        QTest::addColumn<QVariant>("fusu");
        QTest::addColumn<bool>("besideAFullTrip"); // a trip of 600 + 400 over 500 miles in the same week
        QTest::addColumn<double>("tripCpm");
        QTest::newRow("fusu NULL, alone in its week") << QVariant(1000.0) << QVariant() << false << 2.0;
        // In SQL 1000 + NULL is NULL, and SUM skips it. The trip's revenue would then vanish while
        // its miles stayed, giving 1000 / 1000 = 1.0 in place of 2000 / 1000 = 2.0.
        QTest::newRow("fusu NULL, beside a full trip") << QVariant(1000.0) << QVariant() << true << 2.0;
        QTest::newRow("linehaul NULL, alone in its week") << QVariant() << QVariant(1000.0) << false << 2.0;
    }
    void tripRevenueCountsAMissingFigureAsZero()
    {
        QFETCH(QVariant, linehaul);
        QFETCH(QVariant, fusu);
        QFETCH(bool, besideAFullTrip);
        QFETCH(double, tripCpm);
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("01/03/2025"), 500, 1000,
                      {{QStringLiteral("linehaul"), linehaul}, {QStringLiteral("fusu"), fusu}});
        // Makes sure the missing figure reached the table as NULL. Had it been stored as 0, the
        // test would pass without touching the case it is about.
        QVERIFY(
            Fixture::scalar(fx.trips(), QStringLiteral("SELECT COUNT(*) FROM trips WHERE linehaul IS NULL "
                                                       "OR fusu IS NULL"))
                .toInt() == 1);
        if (besideAFullTrip)
            addReportTrip(fx.trips(), QStringLiteral("B"), QStringLiteral("01/03/2025"), 500, 1000,
                          {{QStringLiteral("linehaul"), 600.0}, {QStringLiteral("fusu"), 400.0}});
        // Declared after fx so that it is destroyed first, while the fixture whose file it was
        // given still exists.
        BorrowedConnection borrowed(kTripsConnection, fx.tripsPath());
        ReportData cpm;
        QString error;
        QVERIFY2(ReportsRepository::weeklyReport(borrowed.db(), QStringLiteral("2025"),
                                                 QStringLiteral("cpms"), cpm, error),
                 qPrintable(error));
        QCOMPARE(cpm.payweeks, QStringList{QStringLiteral("01/03/2025")});
        QCOMPARE(cpm.series.value(QStringLiteral("Trip Revenue CPM")), QList<double>{tripCpm});
        // The expected CPM is 2.0 in every row, so the ratio alone could hide a trip missing from
        // both sides. The sum tells them apart: 1000 for one trip, 2000 for two.
        QCOMPARE(cpm.weightedNumerators.value(QStringLiteral("Trip Revenue CPM")),
                 besideAFullTrip ? 2000.0 : 1000.0);
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        // The names are listed alphabetically, the order in which series.keys() is expected to
        // return them.
        QTest::addColumn<QStringList>("series");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<bool>("miles");
        const QString cpms = QStringLiteral("Compare CPMs");
        const QStringList cpmSeries{"Net Revenue CPM", "Total Revenue CPM", "Trip Revenue CPM"};
        const QString milesTitle = QStringLiteral("Miles (Loaded / Empty / Total)");
        const QStringList milesSeries{"Empty Miles", "Loaded Miles", "Total Miles"};
        const QString rvm = QStringLiteral("Revenue vs Miles");
        const QStringList rvmSeries{"Total Miles", "Total Revenue"};
        const QString rcn = QStringLiteral("Revenue vs Cost vs Net");
        const QStringList rcnSeries{"Net Revenue", "Total Cost", "Total Revenue"};
        QTest::newRow("cpms") << "cpms" << cpms << cpmSeries << true << false;
        QTest::newRow("cpm") << "cpm" << cpms << cpmSeries << true << false;
        // The kind is matched after trimming and without regard to letter case, and cpm is
        // accepted beside cpms.
        QTest::newRow("padded capitals") << "  CPMS " << cpms << cpmSeries << true << false;
        QTest::newRow("miles") << "miles" << milesTitle << milesSeries << false << true;
        // This report puts dollars and miles side by side, so neither unit flag may be set for the
        // report as a whole.
        QTest::newRow("revenue_vs_miles in capitals")
            << "REVENUE_VS_MILES" << rvm << rvmSeries << false << false;
        QTest::newRow("revenue miles") << "Revenue Miles" << rvm << rvmSeries << false << false;
        QTest::newRow("rev_cost_net") << "rev_cost_net" << rcn << rcnSeries << true << false;
        // A kind that is not recognised, blank included, is no error: it falls back to the
        // revenue, cost and net report.
        QTest::newRow("unknown kind") << "fuel" << rcn << rcnSeries << true << false;
        QTest::newRow("blank kind") << "" << rcn << rcnSeries << true << false;
    }
    void kinds()
    {
        QString reportError;
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, series);
        QFETCH(bool, currency);
        QFETCH(bool, miles);
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("02/07/2025"), 100, 300);
        BorrowedConnection borrowed(kTripsConnection, fx.tripsPath());
        ReportData report;
        QVERIFY2(
            ReportsRepository::weeklyReport(borrowed.db(), QStringLiteral("2025"), kind, report, reportError),
            qPrintable(reportError));
        QCOMPARE(report.title, title);
        QCOMPARE(report.series.keys(), series);
        QCOMPARE(report.isCurrency, currency);
        QCOMPARE(report.isMiles, miles);
        QCOMPARE(report.payweeks, QStringList{QStringLiteral("02/07/2025")});
    }

    void noData_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("title");
        // A blank year is answered with success and the neutral title, so the kind does not show
        // in the result at all. A year that merely has no trips still gets the title of its kind.
        QTest::newRow("blank year") << "   "
                                    << "Reports";
        QTest::newRow("year without trips keeps the kind's title") << "2031"
                                                                   << "Compare CPMs";
    }
    void noData()
    {
        QString reportError;
        QFETCH(QString, year);
        QFETCH(QString, title);
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("02/07/2025"), 100, 300);
        BorrowedConnection borrowed(kTripsConnection, fx.tripsPath());
        ReportData report;
        QVERIFY2(
            ReportsRepository::weeklyReport(borrowed.db(), year, QStringLiteral("cpms"), report, reportError),
            qPrintable(reportError));
        QCOMPARE(report.title, title);
        QVERIFY(report.payweeks.isEmpty());
        // Accepts a report with no series as well as one whose named series are empty; what must
        // not appear is a value without a week.
        for (const QList<double>& values : report.series)
            QVERIFY(values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReportsRepository)
#include "tst_reportsrepository.moc"
