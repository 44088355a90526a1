// The indexed, grouped statements against the plain forms they replaced: the same figures, to the last
// bit, on demo files and on every odd stored form, with and without the read indexes in the file.

#include "common/Money.h"
#include "data/DatabaseSchema.h"
#include "demo/DemoData.h"
#include "settlements/PayweekRepository.h"
#include "settlements/SettlementCategories.h"
#include "settlements/SettlementRepository.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "totals/PayTotalsRepository.h"
#include "totals/TotalsRows.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using FundPredicate = bool (*)(const QString&, const QString&);

// Ties a fund's name, used in failure messages, to its loader and to the two tests that sort
// settlement lines into money put in and money taken out, so one loop can check the three funds
// alike.
struct Fund
{
    const char* name;
    bool (*load)(QSqlDatabase&, const QString&, FundActivity&, QString&);
    FundPredicate isAddition;
    FundPredicate isWithdrawal;
};

// The order is a rule: the tests use the index here for the results of loadPayweekFunds too, which
// fill slot 0 with the emergency fund, 1 with the tire fund and 2 with the performance bond. A
// reordered list would compare one fund with another.
const QList<Fund>& funds()
{
    static const QList<Fund> list{
        {"Emergency Fund", &PayweekRepository::loadEmergencyFund,
         &SettlementCategories::isEmergencyFundAddition, &SettlementCategories::isEmergencyFundWithdrawal},
        {"Tire Fund", &PayweekRepository::loadTireFund, &SettlementCategories::isTireFundAddition,
         &SettlementCategories::isTireFundWithdrawal},
        {"Performance Bond", &PayweekRepository::loadPerformanceBond,
         &SettlementCategories::isPerformanceBondAddition,
         &SettlementCategories::isPerformanceBondWithdrawal},
    };
    return list;
}

// Exact on purpose, with no tolerance, because a sum taken in another order may differ in its last
// bit and that must show. Two NaN values count as equal, which plain == would deny.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Seventeen significant digits tell any two doubles apart, so a mismatch in the last bit is
// visible in the failure message instead of printing the same number twice.
QString text(double value)
{
    return QString::number(value, 'g', 17);
}

// The figures are QVariant so that a caller can store a number, a text or NULL in the same column.
// The net revenue is a fixed filler that no comparison here reads.
void addTrip(QSqlDatabase& db, const QString& tripNo, const QVariant& payweek, const QVariant& revenue,
             const QVariant& cost, const QVariant& miles)
{
    Fixture::insertRow(db, QStringLiteral("trips"),
                       {{QStringLiteral("trip_no"), tripNo},
                        {QStringLiteral("payweek"), payweek},
                        {QStringLiteral("total_revenue"), revenue},
                        {QStringLiteral("total_cost"), cost},
                        {QStringLiteral("net_revenue"), 0.5},
                        {QStringLiteral("total_miles"), miles}});
}

// Date and amount may be of any stored type, but kind is a string here; rows whose kind is bytes
// or a number have to go through Fixture::insertRow directly.
void addItem(QSqlDatabase& db, const QVariant& date, const QString& kind, const QString& name,
             const QVariant& amount)
{
    Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                       {{QStringLiteral("settlement_date"), date},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("amount"), amount}});
}

void addApr(QSqlDatabase& db, const QVariant& date, const QVariant& apr)
{
    Fixture::insertRow(db, QStringLiteral("settlement_meta"),
                       {{QStringLiteral("settlement_date"), date}, {QStringLiteral("apr"), apr}});
}

// Payweeks and amounts as other programs and older versions left them: blanks, tabs, no-break spaces,
// short and ISO dates, NULL, text amounts (numbers and not), several APR rows of one week.
void fillOddForms(QSqlDatabase& db)
{
    const QVariant null;
    // Trips 1 and 2 are one week once the spaces are trimmed: revenue 1200.11 + 99.99, cost 400.07
    // + 12.5, the last read from text by the CAST.
    addTrip(db, QStringLiteral("1"), QStringLiteral("01/05/2024"), 1200.11, 400.07, 800);
    addTrip(db, QStringLiteral("2"), QStringLiteral(" 01/05/2024 "), 99.99, QStringLiteral("12.5"), 50);
    // SQLite's TRIM removes spaces but not tabs, while QString::trimmed removes both. Here
    // characters 7 to 10 are "/202", so by its text this trip belongs to no real year; in the next
    // one the tab is at the end and they are still "2024".
    addTrip(db, QStringLiteral("3"), QStringLiteral("\t01/12/2024"), 300, 100, 10);
    addTrip(db, QStringLiteral("4"), QStringLiteral("01/12/2024\t"), QStringLiteral("45.5 dollars"), 1000.3,
            null);
    // A one-digit month shifts the text: characters 7 to 10 of "1/19/2024" are "024", and those of
    // the ISO date in the next trip are "1-26". Neither is counted under "2024" by a substring
    // match.
    addTrip(db, QStringLiteral("5"), QStringLiteral("1/19/2024"), 10, 20, 30);
    addTrip(db, QStringLiteral("6"), QStringLiteral("2024-01-26"), 700.7, 0.1, 70);
    addTrip(db, QStringLiteral("7"), QString(), 5, 5, 5);
    addTrip(db, QStringLiteral("8"), null, 6, 6, 6);
    // Figures that are no numbers: the NULL revenue becomes 0 through COALESCE and "abc" becomes 0
    // through CAST, yet the trip still adds one to the count and 1.5 to the miles.
    addTrip(db, QStringLiteral("9"), QStringLiteral("01/19/2024"), null, QStringLiteral("abc"), 1.5);
    addTrip(db, QStringLiteral("10"), QStringLiteral("\u00A001/19/2024"), 17.17, 3.03, 3);
    addTrip(db, QStringLiteral("11"), QStringLiteral("02/02/2024"), 0.1, 0.2, 0.3);
    // Cost exceeds revenue by 299.75 in the last week of 2024, followed by a trip in the first
    // week of 2025, so the pair shows whether a shortfall crosses the year's end.
    addTrip(db, QStringLiteral("12"), QStringLiteral("12/27/2024"), 2500.5, 2800.25, 900);
    addTrip(db, QStringLiteral("13"), QStringLiteral("01/03/2025"), 100, 50, 10);

    const QString expense = QStringLiteral("expense");
    const QString revenue = QStringLiteral("revenue");
    addItem(db, QStringLiteral("01/05/2024"), expense, QStringLiteral("Emergency Fund"), 100.1);
    // Kind and name vary in case and padding; trimmed and lowered they are "expense" and
    // "emergency fund", the same as in the line before.
    addItem(db, QStringLiteral(" 01/05/2024"), QStringLiteral("Expense "), QStringLiteral("emergency fund"),
            QStringLiteral("33.3"));
    addItem(db, QStringLiteral("\t01/12/2024"), expense, QStringLiteral("Performance Bond"), 200.2);
    addItem(db, QStringLiteral("01/12/2024"), revenue, QStringLiteral("Performance Bond Withdrawal"),
            QStringLiteral("7 and change"));
    addItem(db, QStringLiteral("01/12/2024"), QStringLiteral("REVENUE"), QStringLiteral("Emergency Fund"),
            0.7);
    addItem(db, QStringLiteral("1/19/2024"), expense, QStringLiteral("Emergency Fund"), 55.55);
    addItem(db, QStringLiteral("2024-01-19"), expense, QStringLiteral("Tire Fund"), 12.12);
    addItem(db, QStringLiteral("01/19/2024"), expense, QStringLiteral("Tire Fund"), null);
    addItem(db, QStringLiteral("01/19/2024"), revenue, QStringLiteral("Tire Fund Withdrawal"), 2.5);
    addItem(db, QStringLiteral("01/19/2024"), expense, QStringLiteral("  PERFORMANCE BOND "), 10.01);
    addItem(db, QStringLiteral("01/26/2024"), revenue, QStringLiteral("Fuel Rebate"), 40.4);
    addItem(db, QStringLiteral("01/26/2024"), QStringLiteral("refund"), QStringLiteral("Escrow"), 9.9);
    addItem(db, QStringLiteral("01/26/2024"), expense, QString(), 1.1);
    // Lines with a blank or NULL date belong to no week. Their large amounts make a sum that lets
    // them in differ plainly.
    addItem(db, QString(), expense, QStringLiteral("Emergency Fund"), 500);
    addItem(db, null, expense, QStringLiteral("Emergency Fund"), 600);
    // Month 13 is no date, so SQLite's date() gives NULL and the balance skips the line, while a
    // match on the year's text still finds "2024" and counts the 70 as an expense of that year.
    addItem(db, QStringLiteral("13/45/2024"), expense, QStringLiteral("Emergency Fund"), 70);
    addItem(db, QStringLiteral("02/02/2024"), revenue, QStringLiteral("Emergency Fund Withdrawal"), 300.3);
    addItem(db, QStringLiteral("12/27/2024"), expense, QStringLiteral("Emergency Fund"), 999.9);
    addItem(db, QStringLiteral("12/27/2024\t"), expense, QStringLiteral("Insurance"), 321.09);
    addItem(db, QStringLiteral("01/03/2025"), expense, QStringLiteral("Emergency Fund"), 25);
    // a week whose revenue sums to 108.67 in stored order and to 108.68 in the order of kind, then id
    const QString lines = QStringLiteral("02/09/2024");
    // The three amounts add up to 108.675, halfway between two cents, so the last bit left by the
    // order of addition decides the rounding. The kinds differ in case and padding to make an
    // order by kind differ from the stored order.
    addItem(db, lines, revenue, QStringLiteral("Detention"), 48.513);
    addItem(db, lines, QStringLiteral("Revenue"), QStringLiteral("Layover"), 45.461);
    addItem(db, lines, QStringLiteral(" revenue"), QStringLiteral("Lumper"), 14.701);
    // A kind stored as bytes sorts apart from text in SQLite. The amount is zero, so the week's
    // revenue stays the same whether or not a statement counts the line.
    Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                       {{QStringLiteral("settlement_date"), lines},
                        {QStringLiteral("kind"), QByteArray("revenue")},
                        {QStringLiteral("name"), QStringLiteral("Stored as bytes")},
                        {QStringLiteral("amount"), 0.0}});
    Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                       {{QStringLiteral("settlement_date"), lines},
                        {QStringLiteral("kind"), 7},
                        {QStringLiteral("name"), QStringLiteral("Emergency Fund")},
                        {QStringLiteral("amount"), 3}});
    addItem(db, lines, QString(), QStringLiteral("No kind"), 4);
    addItem(db, lines, expense, QStringLiteral("Insurance"), 500);
    // Characters 7 to 10 are just "24", which as a number is not 2024, and "24-02-09" is no date
    // to SQLite, so the scan leaves this line out of the 2024 balances.
    addItem(db, QStringLiteral("02/09/24"), expense, QStringLiteral("Emergency Fund"), 5); // short year

    addApr(db, QStringLiteral("01/05/2024"), 5.2);
    addApr(db, QStringLiteral("01/05/2024"), 9.9); // a second row of the week: the first one counts
    addApr(db, QStringLiteral(" 01/12/2024 "), QStringLiteral("7.7"));
    // This week appears in the list built from all three tables but not in the lists built from
    // trips and items alone, which is how the payweek test tells them apart.
    addApr(db, QStringLiteral("01/08/2024"), 11.1); // a week with an APR and nothing else
    addApr(db, QStringLiteral("1/19/2024"), 3.3);
    addApr(db, null, 4.4);
}

// Takes the index names from the schema's own statements, so an index added there is dropped here
// too, as long as its statement keeps the "IF NOT EXISTS name ON" wording the pattern looks for.
void dropReadIndexes(QSqlDatabase& db)
{
    static const QRegularExpression name(QStringLiteral("IF NOT EXISTS (\\w+) ON"));
    for (const QString& statement : DatabaseSchema::readIndexStatements())
        QVERIFY(
            Fixture::exec(db, QStringLiteral("DROP INDEX IF EXISTS ") + name.match(statement).captured(1)));
}

// The balance statement as it read every year's lines, the year compared as a number.
double balanceByScan(QSqlDatabase& db, const QString& payweek, const Fund& fund)
{
    const QString key = payweek.trimmed();
    // A year of zero or less switches the year condition off in the statement below, so lines of
    // earlier years are let in.
    const int year = PayweekRepository::settlementYearOf(key);
    QSqlQuery balance(db);
    // Both dates are rebuilt from month/day/year into the form date() reads: "01/19/2024" gives
    // 2024, 01 and 19, hence 2024-01-19. From "1/19/2024" the pieces are "024", "1/" and "9/",
    // date() returns NULL and the comparison fails. A selected payweek in such a form, or
    // "someday", therefore matches no line and the balance is 0.
    balance.prepare(QStringLiteral(
        "SELECT kind, name, amount FROM settlement_non_trip_items WHERE TRIM(COALESCE(settlement_date,'')) "
        "<> '' "
        "  AND (? <= 0 OR CAST(substr(TRIM(settlement_date),7,4) AS INTEGER) = ?)   AND "
        "date(substr(TRIM(settlement_date),7,4) || '-' || substr(TRIM(settlement_date),1,2) || '-' || "
        "substr(TRIM(settlement_date),4,2))       <= date(substr(?,7,4) || '-' || substr(?,1,2) || '-' || "
        "substr(?,4,2))"));
    // Bound by position: the year twice for its condition, then the payweek once for each of its
    // three date pieces.
    for (const QVariant& value : QVariantList{year, year, key, key, key})
        balance.addBindValue(value);
    if (!balance.exec())
        return std::nan("");
    double sum = 0.0;
    while (balance.next()) {
        // Trimmed and lowered before the fund's tests see them, so " revenue" and "REVENUE" are
        // one kind. QString also strips tabs, which SQLite's TRIM leaves in place.
        const QString kind = balance.value(0).toString().trimmed().toLower();
        const QString name = balance.value(1).toString().trimmed().toLower();
        const double amount = storedNumber(balance.value(2));
        if (fund.isAddition(kind, name))
            sum += amount;
        else if (fund.isWithdrawal(kind, name))
            sum -= amount;
    }
    return sum;
}

// A year's trip and settlement sums as the single statements gave them, one figure each.
QList<double> yearSumsOneByOne(QSqlDatabase& db, const QString& year)
{
    // The year is compared as text, not as a number, so keys such as "/202" or "1-26" find the
    // rows whose shifted dates hold those characters.
    const QString tripWhere =
        QStringLiteral(" FROM trips WHERE SUBSTR(TRIM(COALESCE(payweek,'')), 7, 4) = ?");
    // Ends in an open comparison; the quoted kind is appended to it below, and the year stays the
    // one bound value.
    const QString itemWhere = QStringLiteral(
        " FROM settlement_non_trip_items WHERE SUBSTR(TRIM(COALESCE(settlement_date,'')), 7, 4) = ?   AND "
        "LOWER(TRIM(COALESCE(kind,''))) = ");
    const QStringList statements{
        QStringLiteral("SELECT COUNT(*)") + tripWhere,
        QStringLiteral("SELECT SUM(CAST(COALESCE(total_revenue,0) AS REAL))") + tripWhere,
        QStringLiteral("SELECT SUM(CAST(COALESCE(total_cost,0) AS REAL))") + tripWhere,
        QStringLiteral("SELECT SUM(CAST(COALESCE(total_miles,0) AS REAL))") + tripWhere,
        QStringLiteral("SELECT SUM(CAST(COALESCE(amount,0) AS REAL))") + itemWhere +
            QStringLiteral("'revenue'"),
        QStringLiteral("SELECT SUM(CAST(COALESCE(amount,0) AS REAL))") + itemWhere +
            QStringLiteral("'expense'"),
    };
    QList<double> sums;
    // SUM over no rows is NULL, as for a year without trips, so each result goes through
    // storedNumber to become a plain double.
    for (const QString& statement : statements)
        sums << storedNumber(Fixture::scalar(db, statement, {year}));
    return sums;
}

// The item names of a year as they were found: every year's rows read, the year decided by the date reader.
QStringList itemNamesByScan(QSqlDatabase& db, int year)
{
    QStringList names;
    QSet<QString> seen;
    for (const QVariantList& row :
         Fixture::rows(db, QStringLiteral("SELECT DISTINCT TRIM(COALESCE(settlement_date,'')), "
                                          "TRIM(COALESCE(name,'')) FROM settlement_non_trip_items WHERE "
                                          "TRIM(COALESCE(name,'')) <> '' ORDER BY TRIM(COALESCE(name,'')) "
                                          "COLLATE NOCASE ASC"))) {
        const QString name = row.at(1).toString().trimmed();
        const QDate date = SettlementRepository::parseSettlementDate(row.at(0).toString());
        // The year test comes before the name is marked as seen; otherwise a line of another year
        // would hide the same name in the wanted year.
        if (name.isEmpty() || !date.isValid() || date.year() != year || seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        names << name.toLower();
    }
    return names;
}

// Zero demo years means the odd stored forms. The indexes are dropped after the rows are in, so
// both variants hold the same data and differ only in how it can be read.
void fill(QSqlDatabase& db, int demoYears, bool withIndexes)
{
    if (demoYears > 0) {
        DemoData::Options options;
        options.years = demoYears;
        DemoData::Counts counts;
        QString error;
        QVERIFY2(DemoData::fillTrips(db, options, counts, error), qPrintable(error));
    } else {
        fillOddForms(db);
    }
    if (!withIndexes)
        dropReadIndexes(db);
}

// The program's reads run on the storage of the row; the plain forms they are compared with are SQLite's
// own words, so on the office database they read a file filled with the same data.
class Filled
{
public:
    Filled(TestStorage::Kind kind, int demoYears, bool withIndexes) : m_storage(kind)
    {
        // An unusable storage is left unfilled, so a test must check isValid() before it reads
        // from either database.
        if (!m_storage.isValid())
            return;
        fill(m_storage.trips(), demoYears, withIndexes);
        // The second database is filled by the same call with the same arguments, since the
        // figures are compared exactly and a difference in data would look like a difference
        // between statements.
        if (kind == TestStorage::Kind::Postgres) {
            m_reference = std::make_unique<TestDatabases>();
            fill(m_reference->trips(), demoYears, withIndexes);
        }
    }
    bool isValid() const { return m_storage.isValid(); }
    QSqlDatabase& db() { return m_storage.trips(); }
    // The database for the plain statements: the SQLite copy if there is one, otherwise the very
    // database the program's reads use.
    QSqlDatabase& plain() { return m_reference ? m_reference->trips() : m_storage.trips(); }

private:
    TestStorage m_storage;
    // Stays null when the storage is SQLite itself; plain() relies on that to choose.
    std::unique_ptr<TestDatabases> m_reference;
};

} // namespace

// Each test runs once per row of fixtureRows on freshly filled databases and compares exactly.
// Most set a repository read on db() against a plain form on plain(); the carry-over test instead
// compares the repository's own ways of reaching one figure. Counters at the end of several tests
// keep them from passing on empty or all-zero data.
class TestQueryForms : public QObject
{
    Q_OBJECT

private:
    // demo years (0: the odd stored forms), and whether the file keeps its read indexes
    void fixtureRows()
    {
        // Columns are filled in the order they are declared, so the storage kind comes first in
        // each row, then the demo years, then the index flag.
        StorageRows::addKindColumn();
        QTest::addColumn<int>("demoYears");
        QTest::addColumn<bool>("withIndexes");
        StorageRows::add("demo data, 2 years", [](QTestData& row) { row << 2 << true; });
        // the odd forms keep texts in figure columns, which a server column of one type cannot hold
        QTest::newRow("sqlite: odd stored forms") << TestStorage::Kind::Sqlite << 0 << true;
        QTest::newRow("sqlite: odd stored forms, older file without the indexes")
            << TestStorage::Kind::Sqlite << 0 << false;
    }

private Q_SLOTS:
    void fundBalancesMatchTheAllYearsScan_data() { fixtureRows(); }
    void fundBalancesMatchTheAllYearsScan()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(int, demoYears);
        QFETCH(bool, withIndexes);
        QM_REQUIRE_STORAGE(kind);
        Filled filled(kind, demoYears, withIndexes);
        QVERIFY(filled.isValid());
        QSqlDatabase& db = filled.db();
        QSqlDatabase& plain = filled.plain();
        QStringList payweeks;
        QString error;
        QVERIFY(PayweekRepository::listAllPayweeks(db, payweeks, error));
        // selected payweeks in forms the lines are not stored in, and one that is no date (all years)
        payweeks << QStringLiteral("1/19/2024") << QStringLiteral("2024-01-19") << QStringLiteral("someday");
        // Counts balances that are not zero, because 0 compared with 0 would pass even if both
        // sides found no lines.
        int nonZero = 0;
        for (const QString& payweek : std::as_const(payweeks)) {
            // the page's one read for all three funds gives each fund's own figures
            FundActivity together[3];
            QVERIFY2(PayweekRepository::loadPayweekFunds(db, payweek, together[0], together[1], together[2],
                                                         error),
                     qPrintable(error));
            // The lines are read for the payweek's own year and handed to the second form of
            // loadPayweekFunds, which must give the same four figures as the form that reads for
            // itself.
            YearFundLines lines;
            QVERIFY2(PayweekRepository::loadYearFundLines(db, PayweekRepository::settlementYearOf(payweek),
                                                          lines, error),
                     qPrintable(error));
            FundActivity shared[3];
            QVERIFY2(PayweekRepository::loadPayweekFunds(db, payweek, lines, shared[0], shared[1], shared[2],
                                                         error),
                     qPrintable(error));
            for (int i = 0; i < 3; ++i) {
                QVERIFY2(same(shared[i].added, together[i].added) &&
                             same(shared[i].withdrawn, together[i].withdrawn) &&
                             same(shared[i].netChange, together[i].netChange) &&
                             same(shared[i].balanceThrough, together[i].balanceThrough),
                         qPrintable(payweek + QStringLiteral(" with the year's lines: ") +
                                    QLatin1String(funds().at(i).name)));
                FundActivity alone;
                QVERIFY(funds().at(i).load(db, payweek, alone, error));
                QVERIFY2(same(alone.added, together[i].added) &&
                             same(alone.withdrawn, together[i].withdrawn) &&
                             same(alone.netChange, together[i].netChange) &&
                             same(alone.balanceThrough, together[i].balanceThrough),
                         qPrintable(payweek + QLatin1Char(' ') + QLatin1String(funds().at(i).name)));
            }
            // The balance is the one figure checked against the scan. The amounts added and
            // withdrawn and the net change are checked above, between the three ways of loading
            // them.
            for (const Fund& fund : funds()) {
                FundActivity activity;
                QVERIFY2(fund.load(db, payweek, activity, error), qPrintable(error));
                const double expected = balanceByScan(plain, payweek, fund);
                QVERIFY2(same(activity.balanceThrough, expected),
                         qPrintable(QStringLiteral("%1, %2: %3 indexed, %4 by scan")
                                        .arg(payweek, QLatin1String(fund.name), text(activity.balanceThrough),
                                             text(expected))));
                nonZero += activity.balanceThrough != 0.0 ? 1 : 0;
            }
        }
        QVERIFY(nonZero >= 5); // the fixture must exercise the balances at all
    }

    void yearTotalsMatchTheSingleStatements_data() { fixtureRows(); }
    void yearTotalsMatchTheSingleStatements()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(int, demoYears);
        QFETCH(bool, withIndexes);
        QM_REQUIRE_STORAGE(kind);
        Filled filled(kind, demoYears, withIndexes);
        QVERIFY(filled.isValid());
        QSqlDatabase& db = filled.db();
        QSqlDatabase& plain = filled.plain();
        // the years found, and year keys only odd forms have ("/202" of a tab-padded payweek, "24" of 1/5/24)
        QStringList years = TotalsRows::yearsOf(db);
        // In the odd forms "/202" comes from tab or no-break-space padding and "1-26" from the
        // trip dated 2024-01-26, while "2030" has no rows there and checks the empty sums.
        years << QStringLiteral("/202") << QStringLiteral("1-26") << QStringLiteral("2030");
        for (const QString& year : std::as_const(years)) {
            const PayTotalsRepository::PayTotals totals = PayTotalsRepository::yearTotals(db, year);
            const QList<double> expected = yearSumsOneByOne(plain, year);
            // Same order as the statements in yearSumsOneByOne. The count is turned into a double
            // so that it can sit in one list with the sums, which is exact for counts of this
            // size.
            const QList<double> actual{double(totals.tripCount), totals.tripRevenue,
                                       totals.tripExpenses,      totals.totalMiles,
                                       totals.settlementRevenue, totals.settlementExpenses};
            for (int i = 0; i < expected.size(); ++i)
                QVERIFY2(same(actual.at(i), expected.at(i)),
                         qPrintable(QStringLiteral("%1, figure %2: %3 combined, %4 single")
                                        .arg(year)
                                        .arg(i)
                                        .arg(text(actual.at(i)), text(expected.at(i)))));
        }
    }

    void itemNamesMatchTheAllYearsScan_data() { fixtureRows(); }
    void itemNamesMatchTheAllYearsScan()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(int, demoYears);
        QFETCH(bool, withIndexes);
        QM_REQUIRE_STORAGE(kind);
        Filled filled(kind, demoYears, withIndexes);
        QVERIFY(filled.isValid());
        QSqlDatabase& db = filled.db();
        QSqlDatabase& plain = filled.plain();
        int listed = 0;
        // The odd forms have full dates in 2024 and 2025, so the years around them also check that
        // a year without lines gives an empty list.
        for (int year = 2022; year <= 2027; ++year) {
            QStringList names;
            QString error;
            QVERIFY2(SettlementRepository::listSettlementItemNames(db, year, names, error),
                     qPrintable(error));
            // names that differ only in letter case may come in either case from the scan
            for (QString& name : names)
                name = name.toLower();
            // Compares order as well as content, so both sides must sort names regardless of case
            // and keep one entry per name.
            QCOMPARE(names, itemNamesByScan(plain, year));
            listed += int(names.size());
        }
        QVERIFY(listed > 0);
    }

    void payweekListsMatchTheDistinctScans_data() { fixtureRows(); }
    void payweekListsMatchTheDistinctScans()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(int, demoYears);
        QFETCH(bool, withIndexes);
        QM_REQUIRE_STORAGE(kind);
        Filled filled(kind, demoYears, withIndexes);
        QVERIFY(filled.isValid());
        QSqlDatabase& db = filled.db();
        QSqlDatabase& plain = filled.plain();
        // Builds one SELECT DISTINCT per table and joins them with UNION, which also removes texts
        // shared between tables. Trips keep the week in payweek, the other tables in
        // settlement_date.
        const auto distinct = [&plain](const QStringList& tables) {
            QStringList parts;
            for (const QString& table : tables) {
                const QString key = table == QLatin1String("trips")
                                        ? QStringLiteral("TRIM(COALESCE(payweek,''))")
                                        : QStringLiteral("TRIM(COALESCE(settlement_date,''))");
                parts << QStringLiteral("SELECT DISTINCT ") + key + QStringLiteral(" AS pw FROM ") + table +
                             QStringLiteral(" WHERE ") + key + QStringLiteral(" <> ''");
            }
            QStringList values;
            // The trim here comes after SQL has removed duplicates. "01/12/2024" and its
            // tab-padded form are two rows to SQLite and turn into two equal texts, so the result
            // can hold repeats.
            for (const QVariantList& row : Fixture::rows(plain, parts.join(QStringLiteral(" UNION ")) +
                                                                    QStringLiteral(" ORDER BY pw ASC")))
                values << row.at(0).toString().trimmed();
            // A text of nothing but tabs passes the SQL test for blanks and becomes empty after
            // the trim, so it is removed here.
            values.removeAll(QString());
            return values;
        };
        const QString trips = QStringLiteral("trips");
        const QString items = QStringLiteral("settlement_non_trip_items");
        QStringList all;
        QString error;
        QVERIFY2(PayweekRepository::listAllPayweeks(db, all, error), qPrintable(error));
        // Compared as it comes, without sorting again, so the order by text and any repeats left
        // by tab-padded forms must agree too.
        QCOMPARE(all, distinct({trips, items, QStringLiteral("settlement_meta")}));

        // texts of one date (01/26/2024, 2024-01-26) come in no particular order among themselves
        const auto newestFirst = [](QStringList list) {
            // Sorting by text first gives two lists with the same entries the same starting order,
            // so payweeks of equal date end up in the same places in both.
            std::sort(list.begin(), list.end());
            PayweekRepository::sortPayweeksNewestFirst(list);
            return list;
        };
        QStringList newest;
        QVERIFY2(PayweekRepository::listPayweeksNewestFirst(db, newest, error), qPrintable(error));
        // settlement_meta is left out: a week that has an APR and nothing else, such as
        // 01/08/2024, does not belong in this list or the next.
        QStringList expected = distinct({trips, items});
        QCOMPARE(newestFirst(newest), newestFirst(expected));

        QStringList editable;
        QVERIFY2(SettlementRepository::listSettlementPayweeks(db, editable, error), qPrintable(error));
        // Must stay after the comparison above, which expects the repeats; the list of settlement
        // payweeks holds each text once.
        expected.removeDuplicates(); // two stored forms may trim to one text
        QCOMPARE(newestFirst(editable), newestFirst(expected));
    }

    void carryoverMatchesOneByOne_data() { fixtureRows(); }
    void carryoverMatchesOneByOne()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(int, demoYears);
        QFETCH(bool, withIndexes);
        QM_REQUIRE_STORAGE(kind);
        Filled filled(kind, demoYears, withIndexes);
        QVERIFY(filled.isValid());
        QSqlDatabase& db = filled.db();
        QStringList all;
        QString error;
        QVERIFY(PayweekRepository::listAllPayweeks(db, all, error));
        // The earlier payweeks are taken below as those standing before the current one, which
        // holds only in a list sorted oldest first.
        PayweekRepository::sortPayweeksOldestFirst(all);
        int compared = 0;
        int carried = 0;
        for (const QString& payweek : std::as_const(all)) {
            const int year = PayweekRepository::settlementYearOf(payweek);
            // A payweek with no readable year has no year's list to carry anything over from.
            if (year <= 0)
                continue;
            // Keeps payweeks of the same year, then cuts before the first match of the current
            // one, so its repeats are left out too. The current payweek passes the year test
            // itself, so indexOf finds it. For 01/03/2025 in the odd forms the list is empty, and
            // nothing from December 2024 is carried.
            QStringList earlier;
            for (const QString& other : std::as_const(all))
                if (PayweekRepository::settlementYearOf(other) == year)
                    earlier << other;
            earlier = earlier.mid(0, earlier.indexOf(payweek));
            double oneByOne = 0.0;
            double grouped = 0.0;
            QVERIFY2(PayweekRepository::previousCarryoverOneByOne(db, earlier, oneByOne, error),
                     qPrintable(error));
            QVERIFY2(PayweekRepository::previousCarryoverGrouped(db, earlier, year, grouped, error),
                     qPrintable(error));
            QVERIFY2(same(oneByOne, grouped), qPrintable(QStringLiteral("%1: %2 one by one, %3 grouped")
                                                             .arg(payweek, text(oneByOne), text(grouped))));
            // the page's own call picks its earlier payweeks from the year's candidates only
            CarryoverInterest shown;
            // The basics and fund figures are passed empty because just the previous carry-over is
            // compared, and that comes from the earlier weeks.
            QVERIFY2(PayweekRepository::computeCarryoverInterest(db, payweek, PayweekBasics(), FundActivity(),
                                                                 FundActivity(), shown, error),
                     qPrintable(error));
            QVERIFY2(same(shown.previousCarryover, oneByOne),
                     qPrintable(QStringLiteral("%1: %2 shown, %3 one by one over the whole list")
                                    .arg(payweek, text(shown.previousCarryover), text(oneByOne))));
            // and with the year's lines read once for the funds and the carry-over, as the page reads them
            YearFundLines lines;
            QVERIFY2(PayweekRepository::loadYearFundLines(db, year, lines, error), qPrintable(error));
            // the year's candidates taken from those reads are the ones its indexes give, in their order,
            // trimmed duplicates of tab-padded forms included
            QStringList byIndex;
            QStringList fromReads;
            QVERIFY2(PayweekRepository::listYearCandidates(db, year, byIndex, error), qPrintable(error));
            QVERIFY2(PayweekRepository::listYearCandidates(db, lines, fromReads, error), qPrintable(error));
            QCOMPARE(fromReads, byIndex);
            // The candidates are the whole year's payweeks, the current one included, so picking
            // the earlier ones is left to the carry-over calculation.
            QVERIFY(byIndex.contains(payweek));
            CarryoverInterest shared;
            QVERIFY2(PayweekRepository::computeCarryoverInterest(
                         db, payweek, lines, PayweekBasics(), FundActivity(), FundActivity(), shared, error),
                     qPrintable(error));
            QVERIFY2(same(shared.previousCarryover, oneByOne),
                     qPrintable(QStringLiteral("%1: %2 with the year's lines, %3 one by one")
                                    .arg(payweek, text(shared.previousCarryover), text(oneByOne))));
            // Counts the payweeks that got this far, those with a year, and then those with a
            // carry-over other than zero; the checks after the loop need both.
            ++compared;
            carried += oneByOne != 0.0 ? 1 : 0;
        }
        QVERIFY(compared >= 5);
        // Demanded of the odd forms alone, whose figures are fixed above; for demo data a year
        // without any shortfall is accepted.
        if (demoYears == 0)
            QVERIFY(carried > 0); // some odd week must carry a shortfall
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestQueryForms)
#include "tst_queryforms.moc"
