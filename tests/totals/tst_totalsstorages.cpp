/*
 * Fills a SQLite and a Postgres storage with the same demo data and checks that the totals code
 * reads identical results from both. readYear() calls the totals, fuel and chart functions for one
 * year and its payweeks and flattens the results into a Reading. The test then compares the two
 * Readings of each year position by position, so the order of the add() calls is what gives each
 * figure its meaning.
 */
#include "demo/DemoData.h"
#include "support/TestStorage.h"
#include "totals/FuelAnalytics.h"
#include "totals/PayTotalsRepository.h"

#include <QTest>

#include <cstring>

using namespace PayTotalsRepository;

namespace {

// Every figure and text of one reading, flat, so two readings compare double for double.
struct Reading
{
    // Holds no names for the figures; an index means the same thing in two readings only while
    // both were filled in the same order.
    QList<double> figures;
    QStringList texts;

    void add(const PayTotals& t)
    {
        // The error text is kept like any other text, so a query failing on one storage alone
        // shows up as a difference.
        texts << t.errorText;
        figures << t.tripCount << t.tripRevenue << t.settlementRevenue << t.totalRevenue << t.tripExpenses
                << t.settlementExpenses << t.totalExpenses << t.netRevenue << t.totalMiles
                << t.cpmTotalRevenue << t.cpmNetRevenue;
    }
    void add(const NonTripTotals& t)
    {
        texts << t.errorText;
        figures << t.settlementRevenue << t.settlementExpenses << t.netImpact << t.emergencyFundNet
                << t.tireFundNet << t.performanceBondNet << t.otherRevenue << t.otherExpense;
        for (const NonTripGroup& g : t.groups) {
            // Groups and rows go in as they were returned, so a different sort order on one
            // storage fails the comparison too.
            texts << g.category << g.kind << g.itemName;
            figures << g.rowCount << g.total << g.netImpact;
        }
        for (const NonTripRow& r : t.rows) {
            texts << r.settlementDate << r.category << r.kind << r.itemName;
            figures << r.amount << r.netImpact;
        }
    }
    void add(const FuelTypeTotals& b)
    {
        texts << b.label;
        figures << b.rowCount << b.cost << b.discount << b.netCost << b.gallons << b.avgNetPerGallon;
    }
    void add(const FuelAnalytics& f)
    {
        texts << f.errorText;
        // Pointers spare a copy of the four blocks; the call picks the FuelTypeTotals overload.
        for (const FuelTypeTotals* block : {&f.allFuel, &f.truckFuel, &f.reeferFuel, &f.def})
            add(*block);
        for (const FuelDetailRow& r : f.rows) {
            texts << r.payweek << r.tripNo << r.itemType;
            figures << r.cost << r.discount << r.netCost << r.gallons << r.netPerGallon;
        }
    }
    void add(const QList<ChartPoint>& series)
    {
        for (const ChartPoint& point : series) {
            texts << point.label;
            figures << point.value;
        }
    }
};

Reading readYear(QSqlDatabase& db, const QString& year, QString& error)
{
    Reading reading;
    reading.add(yearTotals(db, year));
    reading.add(yearNonTripTotals(db, year));
    reading.add(yearFuelAnalytics(db, year));
    QStringList payweeks;
    // On failure the reading so far is returned, so the caller has to look at error before it
    // compares anything.
    if (!listYearPayweeks(db, year, payweeks, error))
        return reading;
    // Recording the payweeks themselves also compares which weeks each storage lists, and in what
    // order.
    reading.texts << payweeks;
    for (const QString& payweek : std::as_const(payweeks)) {
        reading.add(payweekTotals(db, payweek));
        reading.add(payweekNonTripTotals(db, payweek));
        reading.add(payweekFuelAnalytics(db, payweek));
    }
    for (const MetricDefinition& metric : metricDefinitions()) {
        QList<ChartPoint> series;
        if (!weeklySeries(db, year, metric.key, series, error))
            return reading;
        reading.add(series);
    }
    return reading;
}

} // namespace

// The Pay Totals page's figures of every year and payweek of the demo data, read from the SQLite files
// and from the server: equal double for double.
class TestTotalsStorages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void totalsAreEqualOnBothStorages()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage files(TestStorage::Kind::Sqlite);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(files.isValid() && server.isValid());
        // Both storages are filled from this one options object; the comparison rests on equal
        // options giving equal data.
        DemoData::Options options;
        options.years = 2;
        DemoData::Counts counts;
        QString error;
        QVERIFY2(DemoData::fillTrips(files.trips(), options, counts, error), qPrintable(error));
        QVERIFY2(DemoData::fillTrips(server.trips(), options, counts, error), qPrintable(error));
        QStringList fileYears;
        QStringList serverYears;
        QVERIFY2(listYears(files.trips(), fileYears, error), qPrintable(error));
        QVERIFY2(listYears(server.trips(), serverYears, error), qPrintable(error));
        // With equal year lists, looping over the years of the files covers the server's as well.
        QCOMPARE(serverYears, fileYears);
        QCOMPARE(fileYears.size(), 2);
        for (const QString& year : std::as_const(fileYears)) {
            const Reading fromFiles = readYear(files.trips(), year, error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const Reading fromServer = readYear(server.trips(), year, error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(fromFiles.figures.size() > 1000); // every week of the year, not an empty reading
            // Texts come first, as a differing label or a missing row is easier to read there than
            // as a shifted figure. The size check after it keeps at(i) in range for both lists.
            QCOMPARE(fromServer.texts, fromFiles.texts);
            QCOMPARE(fromServer.figures.size(), fromFiles.figures.size());
            for (qsizetype i = 0; i < fromFiles.figures.size(); ++i) {
                const double a = fromServer.figures.at(i);
                const double b = fromFiles.figures.at(i);
                // Compares the bits, since QCOMPARE on doubles allows a small relative difference.
                // Sums added up in another order can differ in the last bit, as 0.1 + 0.2 does
                // from 0.3, and that must fail here. It also tells 0.0 from -0.0. The message
                // prints 17 significant digits, enough to tell any two unequal doubles apart.
                QVERIFY2(std::memcmp(&a, &b, sizeof a) == 0,
                         qPrintable(QStringLiteral("%1, figure %2: %3 on the server, %4 in the file")
                                        .arg(year)
                                        .arg(i)
                                        .arg(a, 0, 'g', 17)
                                        .arg(b, 0, 'g', 17)));
            }
        }
    }
};

// No widgets are used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestTotalsStorages)
#include "tst_totalsstorages.moc"
