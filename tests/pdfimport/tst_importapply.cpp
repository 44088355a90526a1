/*
 * Applies a parsed fuel statement to stored trips and checks everything that has to change with
 * it. A short statement text goes through the real parser, and the result is handed to
 * ImportRepository. The first test follows the fuel from the import into the trip's cost items,
 * its stored totals and the payweek totals, then saves the trip from the page to show that both
 * paths agree. The second runs the same statement with no matching trip, with one, and once more,
 * and that order matters because each step depends on what the log and the trips hold by then.
 */
#include "pdfimport/ImportRepository.h"
#include "statements/SettlementParser.h"
#include "support/TestStorage.h"
#include "totals/PayTotalsRepository.h"
#include "trips/TripsPageFixture.h"

#include <QtTest>

using namespace Fixture;

namespace {

const QString kPayweek = QStringLiteral("07/04/2025");

// Builds one fuel line of each sort, all for trip 1234567. The truck fuel line carries a discount,
// 586.80 - 12.30 = 574.50, and it is the net 574.50 that the test expects as cost. The other two
// lines have a single amount.
SettlementParseResult statement()
{
    const QString text =
        QStringLiteral("TRUCK NO: 4821\nSETTLEMENT DATE: 07/04/2025\n"
                       "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50\n"
                       "07/01 REEFER FUEL 1234567 40.0 GAL 150.00\n07/01 DEF 1234567 10 GAL 35.00\n");
    return SettlementParser::parseFuelDefOnly(QStringLiteral("/statements/week27.pdf"), text, {text});
}

// The expected list in the test is compared by position, so the order of these columns has to
// match it.
const char* const kTripColumns =
    "SELECT total_miles, total_revenue, total_cost, net_revenue, cpm, trip_hours, "
    "net_per_hour FROM trips WHERE id = ?";
// Ordering by id shows the order of insertion, which reveals which cost items were kept and which
// were written anew.
const char* const kCostItems = "SELECT name, amount FROM trip_cost_items WHERE trip_id = ? ORDER BY id";

} // namespace

class TestImportApply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The import leaves the trip as "Save Trip / Changes" would: fuel mirrored into the cost items, the
    // stored totals counting it, and the payweek's totals with it.
    void appliedFuelCountsInTheTripAndThePayweek()
    {
        TripsPageFixture f;
        // The totals start out consistent with the old costs: 1500 + 200 + 75 = 1775 of revenue,
        // 999 + 12.50 = 1011.50 of cost, and 763.50 net. An import that failed to recompute them
        // would leave these numbers behind.
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1234567"), kPayweek,
                                       {{QStringLiteral("empty_miles"), 50.0},
                                        {QStringLiteral("loaded_miles"), 450.0},
                                        {QStringLiteral("total_miles"), 500.0},
                                        {QStringLiteral("linehaul"), 1500.0},
                                        {QStringLiteral("fusu"), 200.0},
                                        {QStringLiteral("total_revenue"), 1775.0},
                                        {QStringLiteral("total_cost"), 1011.5},
                                        {QStringLiteral("net_revenue"), 763.5}});
        const auto stop = [&](const QString& type, const QString& appt, int order) {
            insertRow(f.db(), QStringLiteral("trip_stops"),
                      {{QStringLiteral("trip_id"), trip},
                       {QStringLiteral("stop_type"), type},
                       {QStringLiteral("location_code"), QStringLiteral("X")},
                       {QStringLiteral("appt"), appt},
                       {QStringLiteral("stop_order"), order},
                       {QStringLiteral("has_appointment_window"), 0},
                       {QStringLiteral("appt_latest"), QStringLiteral("")}});
        };
        // From 08:00 on the first day to 01:00 on the next is 17 hours, the first part of the 20
        // trip hours expected below.
        stop(QStringLiteral("Shipper"), QStringLiteral("07/01/2025 08:00"), 1);
        stop(QStringLiteral("Receiver"), QStringLiteral("07/02/2025 01:00"), 2);
        insertRow(f.db(), QStringLiteral("trip_pay_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("name"), QStringLiteral("Detention")},
                   {QStringLiteral("amount"), 75.0}});
        // a stale fuel mirror from an earlier save, and a cost that is no fuel
        for (const auto& [name, amount] : {std::pair{"Truck Fuel", 999.0}, std::pair{"Tolls", 12.5}})
            insertRow(f.db(), QStringLiteral("trip_cost_items"),
                      {{QStringLiteral("trip_id"), trip},
                       {QStringLiteral("name"), QString::fromLatin1(name)},
                       {QStringLiteral("amount"), amount}});

        const ImportResult result = ImportRepository::apply(statement());
        QVERIFY2(result.ok, qPrintable(result.lines.join('\n')));
        QVERIFY(
            result.lines.contains(QStringLiteral("Trips whose fuel cost items and totals were updated: 1")));

        // Tolls keeps its place as the older row, while the stale 999.00 of truck fuel is replaced
        // and not added to. The three fuel items follow it because they were inserted later.
        const QList<QVariantList> costs = rows(f.db(), QString::fromLatin1(kCostItems), {trip});
        QCOMPARE(costs, QList<QVariantList>(
                            {{"Tolls", 12.5}, {"DEF", 35.0}, {"Reefer Fuel", 150.0}, {"Truck Fuel", 574.5}}));
        // 12.50 + 35 + 150 + 574.50 = 772 of cost; 1775 - 772 = 1003 net over 500 miles and 17 + 3 hours
        const QList<QVariantList> stored = rows(f.db(), QString::fromLatin1(kTripColumns), {trip});
        // The fifth value is in cents per mile: 1003 / 500 = 2.006 dollars, or 200.6 cents. The
        // last is net pay per hour, 1003 / 20 = 50.15.
        QCOMPARE(stored.value(0), QVariantList({500.0, 1775.0, 772.0, 1003.0, 200.6, 20.0, 50.15}));

        // This trip is the only one in the payweek, so the week's expenses and net must equal the
        // trip's own.
        const PayTotalsRepository::PayTotals week = PayTotalsRepository::payweekTotals(f.db(), kPayweek);
        QCOMPARE(week.tripExpenses, 772.0);
        QCOMPARE(week.netRevenue, 1003.0);

        // saving the trip on the Trips page changes nothing more
        QVERIFY(f.open());
        f.load(trip);
        QCOMPARE(f.table("fuelTable")->rowCount(), 3);
        // The price per gallon comes from the discounted amount: 574.50 / 150.5 = 3.81728, shown
        // to four places. The undiscounted 586.80 would give 3.8990.
        QCOMPARE(f.table("fuelTable")->item(0, 4)->text(), QStringLiteral("$3.8173"));
        f.click("saveTripButton");
        QCOMPARE(rows(f.db(), QString::fromLatin1(kTripColumns), {trip}), stored);
        QCOMPARE(rows(f.db(), QString::fromLatin1(kCostItems), {trip}), costs);
    }

    // An import that would write nothing says so, records nothing, and so blocks no later import; on the
    // files and on the office database alike.
    void emptyImportRecordsNothing_data() { StorageRows::bothStorages(); }
    void emptyImportRecordsNothing()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QVERIFY(storage.isValid());
        DatabaseSession session;
        QVERIFY(storage.attach(session));
        const StoreLocation trips = session.tripsStore();
        const SettlementParseResult parsed = statement();
        const ImportResult preview = ImportRepository::dryRun(parsed, trips);
        QVERIFY(!preview.ok);
        QCOMPARE(preview.message,
                 QStringLiteral("Dry-run blocked: the import would write nothing, because no enabled "
                                "row belongs to a stored trip. Save the trips first (Trips page), "
                                "then scan the PDF again."));
        // A real apply is refused for the same reason as the dry run. The count of 0 log rows
        // matters because a logged statement is refused the next time, which would shut out the
        // import that follows.
        const ImportResult empty = ImportRepository::apply(parsed, trips);
        QVERIFY(!empty.ok);
        QVERIFY(empty.message.startsWith(QStringLiteral("Import blocked: the import would write nothing")));
        QCOMPARE(
            scalar(storage.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_import_log")).toInt(), 0);

        // The trip number matches the one in the statement's rows, so the unchanged parse result
        // now has somewhere to go and all three fuel rows are written.
        insertTrip(storage.trips(), QStringLiteral("1234567"), kPayweek);
        const ImportResult real = ImportRepository::apply(parsed, trips);
        QVERIFY2(real.ok, qPrintable(real.message));
        QCOMPARE(real.fuelDetailRows, 3);

        // Repeating the statement is refused even though the trip is still there. The message must
        // name the history ID of the first import, since deleting that entry is the way to import
        // the statement again.
        const ImportResult again = ImportRepository::apply(parsed, trips);
        QVERIFY(!again.ok);
        QVERIFY2(again.message.endsWith(
                     QStringLiteral("If the fuel rows of that import are no longer in the trips, "
                                    "delete history ID %1 on the Database Activity History page, "
                                    "then scan and apply again.")
                         .arg(real.historyId)),
                 qPrintable(again.message));
    }
};

// The Trips page consists of widgets, which need the application object that QTEST_MAIN creates.
QTEST_MAIN(TestImportApply)
#include "tst_importapply.moc"
