/*
 * Fills a SQLite storage and a PostgreSQL storage with the same rows and requires the payweek
 * figures read from both to agree to the last bit. Each data row of the main test picks its
 * content through fill(); then every listed payweek goes through readPayweek(), which runs the
 * repository's loads in the order they depend on each other and flattens the results into one list
 * of doubles and one of texts. Two such readings can be compared position by position. A second
 * test stays on the server and compares two ways of summing the earlier carry-overs.
 */
#include "settlements/PayweekRepository.h"

#include "SettlementFixtures.h"
#include "demo/DemoData.h"
#include "support/TestStorage.h"

#include <QTest>

#include <cstring>

using namespace PayweekRepository;
using namespace SettlementFixtures;

namespace {

// Every figure the View Payweek page shows for one payweek, in one list, read through the same chain of
// loads as the page; texts are the rows' stored texts.
struct PayweekReading
{
    // The position identifies the figure, and failure messages quote it: 0-4 trips, 5-7 items,
    // 8-19 the three funds, 20-28 fuel, 29-32 basics, 33-44 carry-over. A figure added in the
    // middle shifts all those after it.
    QList<double> figures;
    QStringList texts;
    // Not empty when a load failed; figures and texts are then still empty, because readPayweek()
    // returns before it fills them.
    QString error;
};

// Texts go in row by row with the ids, so the same rows in another order, or under other ids, make
// two readings differ.
void addRowTexts(QStringList& texts, const QList<PayweekTripRow>& trips, const QList<PayweekItemRow>& items)
{
    for (const PayweekTripRow& row : trips)
        texts << QString::number(row.id) << row.tripNo << row.payweek << row.miles.storedText()
              << row.revenue.storedText() << row.cost.storedText() << row.net.storedText()
              << row.cpm.storedText() << row.hours.storedText() << row.netPerHour.storedText();
    for (const PayweekItemRow& row : items)
        texts << QString::number(row.id) << row.payweek << row.kind << row.name << row.amount.storedText();
}

void addFund(QList<double>& figures, const FundActivity& fund)
{
    figures << fund.added << fund.withdrawn << fund.netChange << fund.balanceThrough;
}

PayweekReading readPayweek(QSqlDatabase& db, const QString& payweek)
{
    PayweekReading reading;
    QList<PayweekTripRow> tripRows;
    QList<PayweekItemRow> itemRows;
    PayweekTripTotals trips;
    PayweekItemTotals items;
    YearFundLines lines;
    FundActivity emergency, tire, bond;
    PayweekFuelSummary fuel;
    CarryoverInterest carry;
    QString& error = reading.error;
    // The order matters: loadPayweekFunds() takes the year's lines read just before it. The first
    // failing load ends the chain, so no later load can replace its message.
    if (!loadPayweekTrips(db, payweek, tripRows, trips, error) ||
        !loadPayweekItems(db, payweek, itemRows, items, error) ||
        !loadYearFundLines(db, settlementYearOf(payweek), lines, error) ||
        !loadPayweekFunds(db, payweek, lines, emergency, tire, bond, error) ||
        !loadPayweekFuel(db, payweek, fuel, error))
        return reading;
    const PayweekBasics basics = computePayweekBasics(trips, items);
    // The carry-over needs the finished basics and the emergency and bond activity. The tire fund
    // is not passed in.
    if (!computeCarryoverInterest(db, payweek, lines, basics, emergency, bond, carry, error))
        return reading;
    QList<double>& f = reading.figures;
    // Counts and the year go into the same list as doubles, which hold whole numbers of this size
    // exactly.
    f << trips.totalMiles << trips.tripRevenue << trips.tripCost << trips.tripNet << trips.tripCount
      << items.revenueTotal << items.expenseTotal << items.itemCount;
    addFund(f, emergency);
    addFund(f, tire);
    addFund(f, bond);
    f << fuel.truckFuelNet << fuel.reeferFuelNet << fuel.defNet << fuel.costTotal << fuel.discountTotal
      << fuel.netTotal << fuel.gallonsTotal << fuel.netPerGallon << fuel.detailRows;
    f << basics.totalRevenue << basics.totalExpense << basics.net << basics.netCpm;
    f << carry.settlementYear << carry.previousCarryover << carry.previousFundBalance << carry.fundChange
      << carry.interestBase << carry.apr << carry.interest << carry.totalBeforeInterest
      << carry.totalAfterInterest << carry.adjustedNet << carry.carryoverForward << carry.fundBalance;
    addRowTexts(reading.texts, tripRows, itemRows);
    return reading;
}

// The same rows on either storage: odd dates, padded names, APR-only weeks, fuel, a year end.
void writeOddWeeks(QSqlDatabase& db)
{
    const QString expense = QStringLiteral("expense");
    const QString revenue = QStringLiteral("revenue");
    addItem(db, QStringLiteral("01/05/2025"), expense, QStringLiteral("Emergency Fund"), 100.1);
    // The same day as the next line, but padded and without the leading zero, so matching by raw
    // text would separate the two.
    addItem(db, QStringLiteral(" 1/12/2025 "), expense, QStringLiteral("Emergency Fund"), 33.3);
    addItem(db, QStringLiteral("01/12/2025"), revenue, QStringLiteral("performance bond withdrawal"), 0.7);
    addItem(db, QStringLiteral("2025-01-19"), expense, QStringLiteral("Performance Bond"), 200.2);
    // Differs from the line above in date format, padding and capitals, yet both name the
    // performance bond on 19 January 2025.
    addItem(db, QStringLiteral("01/19/2025"), expense, QStringLiteral("  PERFORMANCE BOND "), 10.01);
    addItem(db, QStringLiteral("01/19/2025"), expense, QStringLiteral("Tire Fund"), 25.25);
    addItem(db, QStringLiteral("01/26/2025"), revenue, QStringLiteral("Emergency Fund"), 500.5);
    addItem(db, QStringLiteral("12/26/2024"), expense, QStringLiteral("Emergency Fund"), 999.9);
    addItem(db, QStringLiteral("01/05/2025"), expense, QStringLiteral("Performance Bond"), 0.3);
    // As a double 0.1 + 0.2 is 0.30000000000000004 and not 0.3, so a storage that keeps only 15
    // digits shows up in the comparison.
    addItem(db, QStringLiteral("01/12/2025"), QStringLiteral("Revenue"), QStringLiteral("Fuel rebate"),
            0.1 + 0.2);
    // No trip or item is dated 01/08/2025, so this week exists through its APR alone.
    addApr(db, QStringLiteral("01/08/2025"), 11.1);
    // Together with the next line this gives one day two APR rows under two spellings; both
    // storages must resolve them alike.
    addApr(db, QStringLiteral("01/12/2025"), 7.7);
    addApr(db, QStringLiteral("1/12/2025"), 3.3);
    // The net is derived from the arguments, so the first trip stores 120.37 - 400.11, a loss of
    // about 279.74. The 17-digit cpm is compared as text later, where a lost digit would show.
    const auto trip = [&db](const QString& payweek, double revenueTotal, double cost, double miles) {
        return Fixture::insertTrip(db, QStringLiteral("T-%1").arg(payweek), payweek,
                                   {{QStringLiteral("total_revenue"), revenueTotal},
                                    {QStringLiteral("total_cost"), cost},
                                    {QStringLiteral("net_revenue"), revenueTotal - cost},
                                    {QStringLiteral("total_miles"), miles},
                                    {QStringLiteral("cpm"), 1234.5678901234567}});
    };
    const qint64 first = trip(QStringLiteral("01/12/2025"), 120.37, 400.11, 333.3);
    // The only trip on this day has 0 miles, so the net per mile is asked for with nothing to
    // divide by.
    trip(QStringLiteral("2025-01-19"), 80.5, 1.25, 0.0);
    trip(QStringLiteral("02/02/2025"), 10, 0, 17);
    addFuel(db, first, QStringLiteral("truck"), 401.17, 12.03, 97.301);
    addFuel(db, first, QStringLiteral("reefer"), 88.8, 0.0, 20.25);
    addFuel(db, first, QStringLiteral("DEF"), 19.99, 0.5, 5.0, QStringLiteral(" fuel "));
}

// Zero demoYears selects the odd weeks and ignores copies; other values generate demo data. Both
// storages are filled with the same arguments, so the comparison relies on equal options producing
// equal rows.
bool fill(QSqlDatabase& db, int demoYears, int copies, QString& error)
{
    if (demoYears == 0) {
        writeOddWeeks(db);
        return true;
    }
    DemoData::Options options;
    options.years = demoYears;
    options.copies = copies;
    DemoData::Counts counts;
    return DemoData::fillTrips(db, options, counts, error);
}

// Compares the bytes, because QCOMPARE on doubles accepts a small relative difference and would
// hide a changed last digit. It is stricter than == as well: 0.0 and -0.0 count as different.
bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// The View Payweek figures of every payweek, read from the SQLite files and from the server with the same
// rows in both: equal double for double, the same lists in the same order.
class TestPayweekStorages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figuresAreEqualOnBothStorages_data()
    {
        QTest::addColumn<int>("demoYears");
        QTest::addColumn<int>("copies");
        QTest::newRow("odd dates, padded names, APR-only weeks") << 0 << 1;
        QTest::newRow("demo data, 1 year") << 1 << 1;
        QTest::newRow("demo data, 2 years") << 2 << 1;
        QTest::newRow("demo data of a fleet, 3 copies") << 1 << 3;
    }
    void figuresAreEqualOnBothStorages()
    {
        QFETCH(int, demoYears);
        QFETCH(int, copies);
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage files(TestStorage::Kind::Sqlite);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(files.isValid() && server.isValid());
        QString error;
        QVERIFY2(fill(files.trips(), demoYears, copies, error), qPrintable(error));
        QVERIFY2(fill(server.trips(), demoYears, copies, error), qPrintable(error));

        QStringList filePayweeks;
        QStringList serverPayweeks;
        QVERIFY2(listPayweeksNewestFirst(files.trips(), filePayweeks, error), qPrintable(error));
        QVERIFY2(listPayweeksNewestFirst(server.trips(), serverPayweeks, error), qPrintable(error));
        // Order counts here too. The loop below walks the file list for both storages, so the
        // lists have to be equal first.
        QCOMPARE(serverPayweeks, filePayweeks);
        // Guards against a test that passes because there was next to nothing to compare.
        QVERIFY(filePayweeks.size() >= 5);
        QList<int> years;
        for (const QString& payweek : std::as_const(filePayweeks)) {
            if (!years.contains(settlementYearOf(payweek)))
                years << settlementYearOf(payweek);
            const PayweekReading fromFiles = readPayweek(files.trips(), payweek);
            const PayweekReading fromServer = readPayweek(server.trips(), payweek);
            // Both errors are checked before the lists, since two failed readings are both empty
            // and would compare equal.
            QVERIFY2(fromFiles.error.isEmpty(), qPrintable(fromFiles.error));
            QVERIFY2(fromServer.error.isEmpty(),
                     qPrintable(payweek + QStringLiteral(": ") + fromServer.error));
            QCOMPARE(fromServer.texts, fromFiles.texts);
            QCOMPARE(fromServer.figures.size(), fromFiles.figures.size());
            // The message prints 17 significant digits, enough to tell apart any two different
            // doubles.
            for (qsizetype i = 0; i < fromFiles.figures.size(); ++i)
                QVERIFY2(sameDouble(fromServer.figures.at(i), fromFiles.figures.at(i)),
                         qPrintable(QStringLiteral("%1, figure %2: %3 on the server, %4 in the file")
                                        .arg(payweek)
                                        .arg(i)
                                        .arg(fromServer.figures.at(i), 0, 'g', 17)
                                        .arg(fromFiles.figures.at(i), 0, 'g', 17)));
        }
        // the year's payweeks read along the indexes and from the year's lines give the same lists
        for (const int year : std::as_const(years)) {
            // The file's list is the reference. The server answers twice: once from the year
            // number and once through the overload that takes lines already loaded.
            QStringList fileYear, serverYear, serverFromLines;
            YearFundLines lines;
            QVERIFY2(listYearCandidates(files.trips(), year, fileYear, error), qPrintable(error));
            QVERIFY2(listYearCandidates(server.trips(), year, serverYear, error), qPrintable(error));
            QVERIFY2(loadYearFundLines(server.trips(), year, lines, error), qPrintable(error));
            QVERIFY2(listYearCandidates(server.trips(), lines, serverFromLines, error), qPrintable(error));
            QCOMPARE(serverYear, fileYear);
            QCOMPARE(serverFromLines, fileYear);
        }
        // the next trip saved after the demo's own ids gets the same new id on both
        QCOMPARE(Fixture::insertTrip(server.trips(), QStringLiteral("new"), QStringLiteral("01/02/2027")),
                 Fixture::insertTrip(files.trips(), QStringLiteral("new"), QStringLiteral("01/02/2027")));
    }

    // The carry-over of the earlier weeks, one by one and grouped, on the server as in the files.
    void groupedCarryoverMatchesOneByOneOnTheServer()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        QSqlDatabase& db = server.trips();
        writeOddWeeks(db);
        // The last two entries are one day in two spellings, and 01/08/2025 has nothing but an
        // APR. Both functions have to treat these cases alike.
        QStringList earlier{QStringLiteral("01/05/2025"), QStringLiteral("01/08/2025"),
                            QStringLiteral("01/12/2025"), QStringLiteral("2025-01-19"),
                            QStringLiteral("01/19/2025")};
        double oneByOne = 0.0;
        double grouped = 0.0;
        QString error;
        QVERIFY2(previousCarryoverOneByOne(db, earlier, oneByOne, error), qPrintable(error));
        QVERIFY2(previousCarryoverGrouped(db, earlier, 2025, grouped, error), qPrintable(error));
        // Without this, two functions that both returned zero would count as agreeing.
        QVERIFY(oneByOne != 0.0);
        QVERIFY(sameDouble(oneByOne, grouped));
    }
};

// Needs no display: this main creates a QCoreApplication, and the tests use no widgets.
QTEST_GUILESS_MAIN(TestPayweekStorages)
#include "tst_payweekstorages.moc"
