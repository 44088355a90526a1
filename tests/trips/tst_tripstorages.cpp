/*
 * Runs the trip reads and writes of TripsRepository and TripWrites against a test database, with
 * each case driven once per kind of storage by its _data function. Two helpers carry the larger
 * cases: one builds a complete trip in memory, the other writes it in a single transaction and
 * gives back its id. The tests then read the tables through the repository or count rows directly,
 * so a write is judged by what the database holds afterwards. Each test builds its own TestStorage
 * and shares no data with the others.
 */
#include "data/TransactionScope.h"
#include "support/TestStorage.h"
#include "trips/TripWrites.h"
#include "trips/TripsRepository.h"

#include <QTest>

namespace {

// The parent table is keyed by id and the child tables by trip_id, so the column is picked from
// the table name. The table name is joined into the SQL text because a placeholder can stand for a
// value only; the trip id is bound to the question mark.
int countOf(QSqlDatabase& db, const QString& table, qint64 tripId)
{
    return Fixture::scalar(
               db,
               QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") +
                   (table == QLatin1String("trips") ? QStringLiteral("id") : QStringLiteral("trip_id")) +
                   QStringLiteral(" = ?"),
               {tripId})
        .toInt();
}

// The delete test walks this list and expects the other trip to have at least one row in each
// table. A table added here therefore needs a row from sampleTrip too, or that check fails.
const QStringList kTripTables{"trips", "trip_stops", "trip_pay_items", "trip_cost_items",
                              "trip_detail_items"};

// A trip as the Trips page saves it: the row, its stops, both item lists and its fuel, in one transaction.
struct SavedTrip
{
    // Positional: the read-back test looks figures up by index, for example 5 for the linehaul, so
    // the order has to stay that of tripRowValues.
    QVariantList values;
    QList<TripWrites::StopRow> stops;
    QList<TripWrites::ItemRow> pay;
    QList<TripWrites::ItemRow> costs;
    QList<FuelRow> fuel;
};

// Builds the trip in memory only; nothing is written until saveTrip. The item lists are filled
// first because the totals are summed from them, and the figures come before the row values that
// contain them. The long fractions, such as 312.0000000001, are there to show any rounding on the
// way through a column.
SavedTrip sampleTrip(const QString& tripNo)
{
    SavedTrip trip;
    // The first stop is a fixed time with no closing time; the second is a window from 06:00 to
    // 10:00. The window is what makes the list show a range of hours instead of one number.
    trip.stops = {{QStringLiteral("shipper"), QStringLiteral("DAL1"), QStringLiteral("2026-04-18T08:00:00"),
                   1, false, QString()},
                  {QStringLiteral("receiver"), QStringLiteral("hou2"), QStringLiteral("2026-04-19T06:00:00"),
                   2, true, QStringLiteral("2026-04-19T10:00:00")}};
    trip.pay = {{QStringLiteral("Detention"), 75.25}, {QStringLiteral("Bonus"), 0.1 + 0.2}};
    trip.costs = {
        {QStringLiteral("Tolls"), 18.4}, {QStringLiteral("Scale"), 12.0}, {QStringLiteral("Lumper"), 150.0}};
    trip.fuel = {{QStringLiteral("Truck Fuel"), 401.17, 12.03, 97.301},
                 {QStringLiteral("DEF"), 19.99, 0.5, 5.0}};
    const double payTotal = trip.pay[0].amount + trip.pay[1].amount;
    // 18.4 + 12.0 + 150.0 gives 180.4. The fuel rows are not part of this sum and are saved only
    // as rows of their own.
    const double costTotal = trip.costs[0].amount + trip.costs[1].amount + trip.costs[2].amount;
    const TripFigures figures =
        computeTripFigures(55.5, 1234.7, 2890.123456789, 312.0000000001, 0.88, payTotal, costTotal);
    TripHours hours;
    // Put in by hand, not worked out from the stops: 08:00 to 06:00 the next day is 22 h, and 3 h
    // more makes 25, the lower end of the range the read-back test expects. The hourly net below
    // divides by the same number.
    hours.hours = 25.0;
    hours.netPerHour = figures.netRevenue / 25.0;
    trip.values = TripWrites::tripRowValues(tripNo, QStringLiteral("04/24/2026"), 55.5, 1234.7,
                                            2890.123456789, 312.0000000001, 0.88, figures, hours);
    return trip;
}

// tripId 0: a new trip, whose id is given back
bool saveTrip(QSqlDatabase& db, const SavedTrip& trip, int& tripId, QString& error)
{
    // Nothing is kept unless commit is reached. Each early return or failed step leaves the scope
    // uncommitted, and that is what undoes the steps already done.
    TransactionScope transaction(db);
    if (!transaction.isActive()) {
        error = transaction.errorText();
        return false;
    }
    // The && chain stops at the first failure, so error holds the message of the step that failed.
    // It also fixes the order: insertTrip has to set tripId before the stops, items and fuel rows
    // are written under it. On failure tripId is not set back here, so a caller should not rely on
    // it after false.
    const bool written =
        (tripId == 0 ? TripWrites::insertTrip(db, trip.values, tripId, error)
                     : TripWrites::updateTrip(db, tripId, trip.values, error)) &&
        TripWrites::replaceStops(db, tripId, trip.stops, error) &&
        TripWrites::replaceItems(db, QStringLiteral("trip_pay_items"), tripId, trip.pay, error) &&
        TripWrites::replaceItems(db, QStringLiteral("trip_cost_items"), tripId, trip.costs, error) &&
        TripWrites::replaceFuelRows(db, tripId, trip.fuel, error);
    return written && transaction.commit(error);
}

} // namespace

// The Trips page's reads and writes on the SQLite files and on the server, the same cases on both.
class TestTripStorages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void payweeksAreTrimmedDistinctAndTextSorted_data() { StorageRows::bothStorages(); }
    void payweeksAreTrimmedDistinctAndTextSorted()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        // The two spellings of 01/05/2024 fold into one entry and the blank ones drop out. The row
        // added after the loop has no payweek given at all and must not show up either.
        for (const char* payweek : {" 01/05/2024", "01/05/2024", "", "   ", "12/30/2023"})
            Fixture::insertTrip(db, QStringLiteral("1"), QString::fromLatin1(payweek));
        Fixture::insertRow(db, QStringLiteral("trips"), {{QStringLiteral("trip_no"), QStringLiteral("6")}});
        QStringList payweeks;
        QString error;
        QVERIFY2(TripsRepository::listPayweeks(db, payweeks, error), qPrintable(error));
        // The order is descending by text, not by date: "12/30/2023" comes first because '1' sorts
        // after '0', although 01/05/2024 is the later day.
        QCOMPARE(payweeks, (QStringList{QStringLiteral("12/30/2023"), QStringLiteral("01/05/2024")}));
    }

    void tripsFilter_data()
    {
        StorageRows::addKindColumn();
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("tripNumbers");
        // Streams the filter and then the numbers, in the order the two columns were added after
        // the kind column. The inner lambda captures by reference, so it is valid only while this
        // call to row is running.
        const auto row = [](const char* name, const char* filter, const QStringList& numbers) {
            StorageRows::add(name, [&](QTestData& data) { data << QString::fromLatin1(filter) << numbers; });
        };
        // The trips go in as A, B, C, so newest first means the last one inserted, not the latest
        // payweek: B has the latest payweek and still stands in the middle.
        row("All Payweeks lists every trip, newest first", "All Payweeks", {"C", "B", "A"});
        row("blank filter lists every trip", "   ", {"C", "B", "A"});
        // The "All Payweeks" entry is matched with its letter case. Any other text is compared
        // with the payweeks, and no trip has this one, so the list is empty without an error.
        row("lower-case all payweeks is a payweek text", "all payweeks", {});
        // Both sides are trimmed: A is stored without spaces and C with them, and the padded
        // filter finds both.
        row("payweek matches trimmed", " 01/05/2024 ", {"C", "A"});
        row("other payweek", "01/12/2024", {"B"});
    }
    void tripsFilter()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QString, filter);
        QFETCH(QStringList, tripNumbers);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        Fixture::insertTrip(db, QStringLiteral("A"), QStringLiteral("01/05/2024"));
        Fixture::insertTrip(db, QStringLiteral("B"), QStringLiteral("01/12/2024"));
        Fixture::insertTrip(db, QStringLiteral("C"), QStringLiteral(" 01/05/2024 "));
        QList<TripListRow> rows;
        QString error;
        QVERIFY2(TripsRepository::listTrips(db, filter, rows, error), qPrintable(error));
        QStringList numbers;
        for (const TripListRow& row : rows)
            numbers << row.tripNo;
        QCOMPARE(numbers, tripNumbers);
    }

    // The names offered in the item editors: trimmed, distinct by exact text, sorted ignoring case.
    void itemNamesIgnoreCaseInTheirOrder_data() { StorageRows::bothStorages(); }
    void itemNamesIgnoreCaseInTheirOrder()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        // Seven rows reduce to four names: the blanks go, "Bonus " folds into "Bonus", and "bonus"
        // stays apart because its text differs.
        for (const char* name : {" Detention ", "bonus", "Bonus", "Bonus ", "", "  ", "advance"})
            Fixture::insertRow(db, QStringLiteral("trip_pay_items"),
                               {{QStringLiteral("trip_id"), 1},
                                {QStringLiteral("name"), QString::fromLatin1(name)},
                                {QStringLiteral("amount"), 5.0}});
        QStringList names;
        QString error;
        QVERIFY2(TripsRepository::listItemNames(db, QStringLiteral("trip_pay_items"), names, error),
                 qPrintable(error));
        // Checked before the iterator arithmetic below, which needs at least two names.
        QCOMPARE(names.size(), 4);
        QCOMPARE(names.first(), QStringLiteral("advance"));
        // "bonus" and "Bonus" are equal when case is ignored, so their order between themselves is
        // left open and the middle two are compared as a set.
        QCOMPARE(QSet<QString>(names.begin() + 1, names.end() - 1), (QSet<QString>{"bonus", "Bonus"}));
        QCOMPARE(names.last(), QStringLiteral("Detention"));
    }

    // A saved trip reads back exactly as it was typed and computed; a second save replaces its lists; the
    // delete takes everything that hangs on it and nothing of another trip.
    void saveReadBackAndDelete_data() { StorageRows::bothStorages(); }
    void saveReadBackAndDelete()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QString error;
        int other = 0;
        // Saved first as the bystander: its rows must survive the delete of trip 901 further down.
        QVERIFY2(saveTrip(db, sampleTrip(QStringLiteral("900")), other, error), qPrintable(error));
        SavedTrip trip = sampleTrip(QStringLiteral("901"));
        int tripId = 0;
        QVERIFY2(saveTrip(db, trip, tripId, error), qPrintable(error));
        // Ids count up by one, so the second trip follows the first directly.
        QCOMPARE(tripId, other + 1);

        TripListRow row;
        bool found = false;
        QVERIFY2(TripsRepository::readTrip(db, tripId, row, found, error), qPrintable(error));
        QVERIFY(found);
        QCOMPARE(row.tripNo, QStringLiteral("901"));
        // the list's columns and where tripRowValues has them (carrier_make is not in the list)
        const QList<QPair<int, int>> columns{{TripListRow::EmptyMiles, 2},   {TripListRow::LoadedMiles, 3},
                                             {TripListRow::TotalMiles, 4},   {TripListRow::Linehaul, 5},
                                             {TripListRow::Fusu, 6},         {TripListRow::CarrierPct, 7},
                                             {TripListRow::TotalRevenue, 9}, {TripListRow::TotalCost, 10},
                                             {TripListRow::NetRevenue, 11},  {TripListRow::Cpm, 12}};
        // Compared with == because QCOMPARE lets doubles differ by a tiny relative amount: 312
        // would pass there for 312.0000000001, and a rounded column would go unnoticed.
        for (const auto& [column, value] : columns)
            QVERIFY2(row.figure(column).number == trip.values.at(value).toDouble(),
                     qPrintable(QString::number(column)));
        // the list's hours come from the stored stops: 22 h to the receiver's window opening, 26 h to its
        // close, each with the 3 h buffer
        QVERIFY(row.hoursFromStops);
        QCOMPARE(formatHoursText(row.hours), QStringLiteral("25.00 - 29.00"));

        QList<TripsRepository::StoredStop> stops;
        QVERIFY2(TripsRepository::readStops(db, tripId, stops, error), qPrintable(error));
        QCOMPARE(stops.size(), 2);
        QCOMPARE(stops[1].stop.locationCode, QStringLiteral("hou2"));
        QVERIFY(stops[1].stop.window);
        QCOMPARE(stops[1].stop.latestIso, QStringLiteral("2026-04-19T10:00:00"));
        QList<TripWrites::ItemRow> items;
        QVERIFY2(TripsRepository::readItems(db, QStringLiteral("trip_cost_items"), tripId, items, error),
                 qPrintable(error));
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[2].name, QStringLiteral("Lumper")); // the order they were written in
        // The same list is passed again, so readItems has to replace its contents. If it appended,
        // items[1] would still be the Scale cost of 12.0.
        QVERIFY2(TripsRepository::readItems(db, QStringLiteral("trip_pay_items"), tripId, items, error),
                 qPrintable(error));
        QCOMPARE(items[1].amount, 0.1 + 0.2);
        QList<TripsRepository::StoredFuelRow> fuel;
        QVERIFY2(TripsRepository::readFuelRows(db, tripId, fuel, error), qPrintable(error));
        QCOMPARE(fuel.size(), 2);
        QCOMPARE(fuel[0].fuel.gallons, 97.301);
        // The difference also ties each number to its field: 401.17 - 12.03 is 389.14, and swapped
        // fields would give the negative.
        QCOMPARE(fuel[0].fuel.cost - fuel[0].fuel.discount, 401.17 - 12.03);

        // a second save of the same trip: fewer items, no fuel
        trip.costs.removeLast();
        trip.fuel.clear();
        // tripId is no longer 0, so this save takes the update path. The single trips row counted
        // below shows that no second trip was inserted.
        QVERIFY2(saveTrip(db, trip, tripId, error), qPrintable(error));
        QCOMPARE(countOf(db, QStringLiteral("trip_cost_items"), tripId), 2);
        QCOMPARE(countOf(db, QStringLiteral("trip_detail_items"), tripId), 0);
        QCOMPARE(countOf(db, QStringLiteral("trips"), tripId), 1);

        {
            // deleteTrip runs inside a transaction that its caller opens and commits. The block
            // ends the scope before the counts are taken.
            TransactionScope transaction(db);
            QVERIFY2(TripsRepository::deleteTrip(db, tripId, error), qPrintable(error));
            QVERIFY2(transaction.commit(error), qPrintable(error));
        }
        for (const QString& table : kTripTables) {
            QCOMPARE(countOf(db, table, tripId), 0);
            QVERIFY2(countOf(db, table, other) > 0, qPrintable(table));
        }
        // A missing trip is not an error: the read returns true and reports it through found,
        // which was still true from the earlier read.
        QVERIFY(TripsRepository::readTrip(db, tripId, row, found, error));
        QVERIFY(!found);
    }

    // A write that fails part way leaves the trip as it was: no half-saved trip, no half-deleted one.
    void aFailedWriteLeavesNothingHalfDone_data() { StorageRows::bothStorages(); }
    void aFailedWriteLeavesNothingHalfDone()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.trips();
        QString error;
        int tripId = 0;
        QVERIFY2(saveTrip(db, sampleTrip(QStringLiteral("77")), tripId, error), qPrintable(error));
        // the fuel rows' table gone: the save's last step and the delete's fifth fail
        QVERIFY(Fixture::exec(db, QStringLiteral("DROP TABLE trip_detail_items")));
        SavedTrip changed = sampleTrip(QStringLiteral("78"));
        // Makes the failed save recognisable: had any of it stayed, the trip would be number 78
        // with no pay items, instead of 77 with two.
        changed.pay.clear();
        // A copy, so that tripId keeps the stored id for the checks below. The copy sends the save
        // down the update path, and fresh, being 0, down the insert path.
        int same = tripId;
        QVERIFY(!saveTrip(db, changed, same, error));
        QVERIFY(!error.isEmpty());
        int fresh = 0;
        QVERIFY(!saveTrip(db, changed, fresh, error));
        {
            // Left uncommitted on purpose, and closed before the next query: PostgreSQL refuses
            // further statements after a failed one until the transaction is rolled back.
            TransactionScope transaction(db);
            QVERIFY(!TripsRepository::deleteTrip(db, tripId, error));
            QVERIFY2(error.startsWith(QStringLiteral("Could not delete fuel/detail rows:\n")),
                     qPrintable(error));
        }
        // One row means the failed insert left no trip behind and the failed delete did not remove
        // the first one.
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT trip_no FROM trips")).toString(),
                 QStringLiteral("77"));
        QCOMPARE(countOf(db, QStringLiteral("trip_pay_items"), tripId), 2);
        QCOMPARE(countOf(db, QStringLiteral("trip_stops"), tripId), 2);
        // and the connection goes on working after the failed transactions
        QStringList payweeks;
        QVERIFY2(TripsRepository::listPayweeks(db, payweeks, error), qPrintable(error));
        QCOMPARE(payweeks, QStringList{QStringLiteral("04/24/2026")});
    }

    // A stop typed with a code locations.db does not know yet adds the bare code once, letter case kept.
    void newStopCodesAreAddedOnce_data() { StorageRows::bothStorages(); }
    void newStopCodesAreAddedOnce()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.locations();
        QString error;
        // Adding a known code again succeeds and changes nothing. "dal1" differs from "DAL1" by
        // case and becomes a row of its own.
        for (const char* code : {"DAL1", "DAL1", "dal1"})
            QVERIFY2(TripsRepository::addLocationCode(db, QString::fromLatin1(code), error),
                     qPrintable(error));
        QCOMPARE(Fixture::rows(db, QStringLiteral("SELECT code FROM locations ORDER BY code")),
                 (QList<QVariantList>{{QStringLiteral("DAL1")}, {QStringLiteral("dal1")}}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTripStorages)
#include "tst_tripstorages.moc"
