/*
 * Drives a trip editor straight against temporary SQLite databases, with no page or window in
 * between. The fixtures build one trip's values and lists, an editor's save writes them, and the
 * tests then compare three things: the figures handed back, the stored rows, and the editor's own
 * state (id, lists, changed flag). Failures are injected in SQL, by a trigger or by a table made
 * unreadable, and the rows stored before and after must match. An id of 0 means that no stored
 * trip is loaded, so the next save inserts one.
 */
#include "support/TestDatabases.h"
#include "trips/TripEditor.h"

#include <QSignalSpy>
#include <QTest>

using namespace Fixture;

namespace {

TripEditor::Values tripValues(const QString& number)
{
    // The fields not set here keep their defaults. The number is the one value that varies, so two
    // trips built by this helper differ in their stored figures only through their lists.
    TripEditor::Values values;
    values.tripNumber = number;
    values.payweek = QStringLiteral("04/24/2026");
    values.emptyMiles = 50;
    values.loadedMiles = 450;
    values.linehaul = 1200;
    values.fusu = 80;
    values.carrierPct = 10;
    return values;
}

TripWrites::StopRow stop(const QString& type, const QString& iso, int order)
{
    // Sets no latest time and no window, so a stop contributes its earliest time alone. The order
    // is passed in because callers place the stops themselves, as with the late third stop at
    // order 2.
    TripWrites::StopRow row;
    row.stopType = type;
    row.locationCode = QStringLiteral("AAA");
    row.earliestIso = iso;
    row.order = order;
    return row;
}

// a trip with a row in each list: 2 stops 10 hours apart, pay 75.25, costs 12.40 and fuel 300.10
TripEditor::Lists tripLists()
{
    // The costs add up to 12.40 + 300.10 = 312.50, the total the first save is checked against.
    // The Truck Fuel cost item equals the fuel row's cost less its discount of 0.0, so the two
    // lists agree from the start.
    TripEditor::Lists lists;
    lists.stops = {stop(QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 0),
                   stop(QStringLiteral("receiver"), QStringLiteral("2026-04-18T18:00:00"), 1)};
    lists.payItems = {{QStringLiteral("Detention"), 75.25}};
    lists.costItems = {{QStringLiteral("Tolls"), 12.40}, {QStringLiteral("Truck Fuel"), 300.10}};
    lists.fuelRows = {{QStringLiteral("Truck Fuel"), 300.10, 0.0, 80.0}};
    return lists;
}

// Results are read by position: 3 is the total cost, 4 the net revenue and 6 the trip hours. A
// column added in the middle would shift the indexes used in the tests.
const QString kFiguresSql =
    QStringLiteral("SELECT total_miles, carrier_make, total_revenue, total_cost, "
                   "net_revenue, cpm, trip_hours, net_per_hour FROM trips WHERE id = ?");

// every row a trip's writes touch, in storage order; an unreadable table left out
QList<QList<QVariantList>> storedRows(QSqlDatabase& db, const QString& unreadable = QString())
{
    QList<QList<QVariantList>> tables;
    // A query on a missing table would fail, so the broken one is skipped. Both snapshots of a
    // comparison must name the same unreadable table, or they would hold different numbers of
    // tables.
    for (const char* table :
         {"trips", "trip_stops", "trip_pay_items", "trip_cost_items", "trip_detail_items"})
        if (unreadable != QLatin1String(table))
            tables << rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
    return tables;
}

} // namespace

class TestTripEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveInsertsOnceThenUpdatesAndReadsBackItsLists()
    {
        TestDatabases dbs;
        TripEditor editor(dbs.trips());
        // Id 0 with empty values puts the editor in the state of a new trip, which makes the save
        // below an insert.
        editor.setLoaded(0, TripEditor::Values());
        TripEditor::StoredFigures stored;
        QString error;
        QVERIFY2(editor.save(tripValues(QStringLiteral("T1")), tripLists(), stored, error) ==
                     TripEditor::SaveResult::Saved,
                 qPrintable(error));
        const int id = editor.tripId();
        QVERIFY(id > 0);
        // The stops lie 10 hours apart, yet the trip counts 13 hours: the hours figure is more
        // than the plain gap between the appointments.
        QCOMPARE(stored.hours.hours, 13.0);
        QCOMPARE(stored.figures.totalCost, 312.5);
        const QVariantList figures = rows(dbs.trips(), kFiguresSql, {id}).value(0);
        QCOMPARE(figures.value(3).toDouble(), stored.figures.totalCost);
        QCOMPARE(figures.value(6).toDouble(), 13.0);

        // a second save of the same trip writes its row again, never a second trip
        TripEditor::Lists fewer = tripLists();
        fewer.payItems.clear();
        QVERIFY2(editor.save(tripValues(QStringLiteral("T1b")), fewer, stored, error) ==
                     TripEditor::SaveResult::Saved,
                 qPrintable(error));
        QCOMPARE(editor.tripId(), id);
        QCOMPARE(scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
        QCOMPARE(scalar(dbs.trips(), QStringLiteral("SELECT trip_no FROM trips")).toString(),
                 QStringLiteral("T1b"));

        // opened again, the trip's lists read back as they were stored and give the stored figures
        TripEditor reopened(dbs.trips());
        // A second editor starts without the first one's lists, so whatever it holds after the
        // four reads came from the file. The reads have to precede storedFigures, which works from
        // the editor's own lists.
        reopened.setLoaded(id, tripValues(QStringLiteral("T1b")));
        QList<TripsRepository::StoredStop> stops;
        QList<TripWrites::ItemRow> pay, costs;
        QList<TripsRepository::StoredFuelRow> fuel;
        QVERIFY(reopened.readStops(stops, error));
        QVERIFY(reopened.readItems(QStringLiteral("trip_pay_items"), pay, error));
        QVERIFY(reopened.readItems(QStringLiteral("trip_cost_items"), costs, error));
        QVERIFY(reopened.readFuelRows(fuel, error));
        QCOMPARE(stops.size(), 2);
        QVERIFY(pay.isEmpty());
        QCOMPARE(costs.size(), 2);
        QCOMPARE(fuel.size(), 1);
        // The gallons went in as the number 80.0 and come back as text without a decimal part.
        QCOMPARE(fuel.first().gallonsText, QStringLiteral("80"));
        const TripEditor::StoredFigures again =
            TripEditor::storedFigures(reopened.values(), reopened.lists());
        QCOMPARE(again.figures.netRevenue, rows(dbs.trips(), kFiguresSql, {id}).value(0).value(4).toDouble());
        QCOMPARE(again.hours.hours, stored.hours.hours);
    }

    void changedStateFollowsTheDriverAndTheSaves()
    {
        TestDatabases dbs;
        TripEditor editor(dbs.trips());
        QSignalSpy changes(&editor, &TripEditor::changedStateChanged);
        editor.markChanged();
        editor.markChanged();
        QCOMPARE(changes.size(), 1); // told once, not per key
        QVERIFY(editor.isChanged());
        // Loading a trip drops the unsaved mark, even though the two marks above were not saved.
        editor.setLoaded(0, TripEditor::Values());
        QVERIFY(!editor.isChanged());

        editor.markChanged();
        // The trigger refuses stop rows alone. The empty trips table checked below therefore shows
        // that the trip's own row is not kept when its stops fail.
        QVERIFY(exec(dbs.trips(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON trip_stops BEGIN "
                                                 "SELECT RAISE(ABORT,'injected'); END")));
        TripEditor::StoredFigures stored;
        QString error;
        QVERIFY(editor.save(tripValues(QStringLiteral("T2")), tripLists(), stored, error) !=
                TripEditor::SaveResult::Saved);
        QVERIFY2(error.contains(QStringLiteral("injected")), qPrintable(error));
        // a refused save leaves the edits unsaved, and the trip still new
        QVERIFY(editor.isChanged());
        QCOMPARE(editor.tripId(), 0);
        QCOMPARE(scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);

        // With the trigger gone the same save goes through on the same editor, so the refusal left
        // nothing behind that blocks a retry.
        QVERIFY(exec(dbs.trips(), QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY2(editor.save(tripValues(QStringLiteral("T2")), tripLists(), stored, error) ==
                     TripEditor::SaveResult::Saved,
                 qPrintable(error));
        QVERIFY(!editor.isChanged());
    }

    // A list save refreshes the stored totals from the file; a read that fails there gives its reason
    // and takes the list's rows back with it, so no stored figure changes.
    void aFailedReadOfTheRefreshStoresNothing_data()
    {
        // The broken table is never the one being saved: the list's own write can succeed, and the
        // failure comes from reading another list for the totals.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("brokenTable");
        QTest::newRow("stops saved, pay items unreadable") << "stops"
                                                           << "trip_pay_items";
        QTest::newRow("pay items saved, cost items unreadable") << "pay"
                                                                << "trip_cost_items";
        QTest::newRow("fuel saved, pay items unreadable") << "fuel"
                                                          << "trip_pay_items";
    }
    void aFailedReadOfTheRefreshStoresNothing()
    {
        QFETCH(QString, list);
        QFETCH(QString, brokenTable);
        TestDatabases dbs;
        TripEditor editor(dbs.trips());
        TripEditor::StoredFigures stored;
        QString error;
        QVERIFY2(editor.save(tripValues(QStringLiteral("T3")), tripLists(), stored, error) ==
                     TripEditor::SaveResult::Saved,
                 qPrintable(error));
        // Must come after the first save, which needs the tables whole, and before the snapshot,
        // which leaves the broken table out.
        QVERIFY(breakTable(dbs.trips(), brokenTable));
        const QList<QList<QVariantList>> before = storedRows(dbs.trips(), brokenTable);
        const TripEditor::Lists known = editor.lists();

        // Two days after the stored receiver, so the trip's hours would change if this stop were
        // kept.
        const TripWrites::StopRow late =
            stop(QStringLiteral("receiver"), QStringLiteral("2026-04-20T18:00:00"), 2);
        bool saved = false;
        if (list == QLatin1String("stops"))
            saved = editor.saveStops(known.stops + QList<TripWrites::StopRow>{late}, error);
        else if (list == QLatin1String("pay"))
            saved =
                editor.saveItems(QStringLiteral("trip_pay_items"), {{QStringLiteral("Bonus"), 500.0}}, error);
        else
            saved = editor.saveFuelRows({}, {}, error);
        QVERIFY(!saved);
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
        // The snapshot includes the trips table, so this covers the totals as well as the list
        // rows.
        QCOMPARE(storedRows(dbs.trips(), brokenTable), before);
        // The lists in memory must not run ahead of the file. Had the refused saves been taken
        // over, there would be 3 stops instead of 2, or 0 fuel rows instead of 1.
        QCOMPARE(editor.lists().stops.size(), known.stops.size());
        QCOMPARE(editor.lists().payItems.size(), known.payItems.size());
        QCOMPARE(editor.lists().fuelRows.size(), known.fuelRows.size());
    }

    void removeTakesTheTripsRowsAndLeavesNoTripLoaded()
    {
        TestDatabases dbs;
        TripEditor other(dbs.trips());
        TripEditor editor(dbs.trips());
        TripEditor::StoredFigures stored;
        QString error;
        QVERIFY(other.save(tripValues(QStringLiteral("KEEP")), tripLists(), stored, error) ==
                TripEditor::SaveResult::Saved);
        QVERIFY(editor.save(tripValues(QStringLiteral("GONE")), tripLists(), stored, error) ==
                TripEditor::SaveResult::Saved);
        // Taken before the removal, because remove sets the editor's id back to 0 and the checks
        // still need the old one.
        const int removed = editor.tripId();
        // Reads the other trip's rows before the removal. The same four queries run again
        // afterwards, so a delete that missed its trip condition would show as a difference.
        const QList<QList<QVariantList>> kept = [&] {
            QList<QList<QVariantList>> tables;
            for (const char* table : {"trip_stops", "trip_pay_items", "trip_cost_items", "trip_detail_items"})
                tables << rows(dbs.trips(),
                               QStringLiteral("SELECT * FROM %1 WHERE trip_id = ? ORDER BY rowid")
                                   .arg(QLatin1String(table)),
                               {other.tripId()});
            return tables;
        }();

        QVERIFY2(editor.remove(error), qPrintable(error));
        QCOMPARE(editor.tripId(), 0);
        QCOMPARE(
            scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM trips WHERE id = ?"), {removed}).toInt(),
            0);
        for (const char* table : {"trip_stops", "trip_pay_items", "trip_cost_items", "trip_detail_items"})
            QCOMPARE(
                scalar(dbs.trips(),
                       QStringLiteral("SELECT COUNT(*) FROM %1 WHERE trip_id = ?").arg(QLatin1String(table)),
                       {removed})
                    .toInt(),
                0);
        QList<QList<QVariantList>> still;
        for (const char* table : {"trip_stops", "trip_pay_items", "trip_cost_items", "trip_detail_items"})
            still << rows(
                dbs.trips(),
                QStringLiteral("SELECT * FROM %1 WHERE trip_id = ? ORDER BY rowid").arg(QLatin1String(table)),
                {other.tripId()});
        QCOMPARE(still, kept);

        // the form's next save is a new trip, not an update of the deleted id
        QVERIFY2(editor.save(tripValues(QStringLiteral("AGAIN")), tripLists(), stored, error) ==
                     TripEditor::SaveResult::Saved,
                 qPrintable(error));
        QVERIFY(editor.tripId() > 0);
        // KEEP and AGAIN remain. An update aimed at the deleted id would have left 1 trip.
        QCOMPARE(scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 2);
    }
};

// Runs without a GUI application, which suffices because nothing here creates a widget. The moc
// include below is needed since the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTripEditor)
#include "tst_tripeditor.moc"
