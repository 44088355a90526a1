/*
 * Drives the trips page as a user would, by typing into its fields, clicking its buttons and
 * answering its prompts, and then compares the form, the trip list, the status texts and the rows
 * in the trips file. Qt Test runs each private slot once, or once per row when a slot with the
 * same name plus _data fills a table for it. Tests share no state: a slot builds its own
 * TripsPageFixture, or a bare list model for the payweek dates, so a failure in one leaves nothing
 * behind for the next. The usual order is to insert rows through f.db(), open the page on the
 * file, act, and check. Prompt answers are queued before the click that will ask for them, because
 * the click does not return until the page has finished with the prompts.
 */
#include "TripsPageFixture.h"
#include "data/DatabaseLocator.h"

#include "common/PayweekDate.h"
#include "trips/FuelEditor.h"
#include "trips/ItemsEditor.h"
#include "trips/StopsEditor.h"
#include "trips/StoredTripFigures.h"

#include <QDebug>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>

using namespace Fixture;
using UserPrompts::Kind;

namespace {

// Inserts one stop directly into the file, bypassing the stops editor. Times are ISO text such as
// 2026-04-18T08:00:00, unlike the MM/dd/yyyy HH:mm text that tests type into the table. The
// defaults describe a stop with a single appointment time; a window takes both window = 1 and a
// latest time, so a caller that needs a range of hours must pass the two together.
void addStop(QSqlDatabase& db, qint64 trip, const QString& type, const QString& appt, int order,
             int window = 0, const QString& latest = QStringLiteral(""))
{
    insertRow(db, QStringLiteral("trip_stops"),
              {{QStringLiteral("trip_id"), trip},
               {QStringLiteral("stop_type"), type},
               {QStringLiteral("location_code"), QStringLiteral("AAA")},
               {QStringLiteral("appt"), appt},
               {QStringLiteral("stop_order"), order},
               {QStringLiteral("has_appointment_window"), window},
               {QStringLiteral("appt_latest"), latest}});
}

// Counts the rows that belong to one trip in the given table. The trips table is matched on its
// own id and the others on trip_id, so one loop over kChildTables can check the trip and its
// children alike.
int count(QSqlDatabase& db, const QString& table, qint64 trip)
{
    const QString key = table == QLatin1String("trips") ? QStringLiteral("id") : QStringLiteral("trip_id");
    // Detail rows are counted for the fuel group alone. The delete test adds a misc row to the
    // same trip and still expects 1 here before a delete and 0 after it; that misc row is checked
    // by a query of its own.
    const QString onlyFuel =
        table == QLatin1String("trip_detail_items") ? QStringLiteral(" AND group_name = 'fuel'") : QString();
    // SQL cannot bind a table or column name, so those are joined into the text while the trip id
    // stays a bound value. The fuel condition is a literal, which keeps the statement at one
    // placeholder for every table.
    return scalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + key +
                      QStringLiteral(" = ?") + onlyFuel,
                  {trip})
        .toInt();
}

// a trip with one row in every child table
qint64 tripWithChildren(QSqlDatabase& db, const QString& number)
{
    // The payweek is the same for each trip made here, so two of them fall under one entry of the
    // payweek filter. Tests that count children rely on exactly one row per child table; a second
    // row added here would break the comparisons with 1.
    const qint64 id = insertTrip(db, number, QStringLiteral("01/05/2024"));
    addStop(db, id, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 0);
    insertRow(db, QStringLiteral("trip_pay_items"),
              {{QStringLiteral("trip_id"), id},
               {QStringLiteral("name"), QStringLiteral("Bonus")},
               {QStringLiteral("amount"), 10.0}});
    insertRow(db, QStringLiteral("trip_cost_items"),
              {{QStringLiteral("trip_id"), id},
               {QStringLiteral("name"), QStringLiteral("Tolls")},
               {QStringLiteral("amount"), 5.0}});
    insertRow(db, QStringLiteral("trip_trailers"), {{QStringLiteral("trip_id"), id}});
    // The group name has to be fuel, since count() looks for that group in this table. The cost of
    // 100 with no discount gives the trip a fuel row that a save can turn into a cost item.
    insertRow(db, QStringLiteral("trip_detail_items"),
              {{QStringLiteral("trip_id"), id},
               {QStringLiteral("group_name"), QStringLiteral("fuel")},
               {QStringLiteral("item_type"), QStringLiteral("Truck Fuel")},
               {QStringLiteral("cost"), 100.0},
               {QStringLiteral("discount"), 0.0},
               {QStringLiteral("gallons"), 25.0}});
    return id;
}

// every row the trip save may touch, in storage order
QList<QList<QVariantList>> storedTrips(QSqlDatabase& db)
{
    // The result holds one list of rows per table, in the order of the names below, so two
    // snapshots can be compared with a single QCOMPARE. Trailers are left out of the snapshot.
    QList<QList<QVariantList>> tables;
    // SELECT * brings the key columns along with the values, so a row that was deleted and written
    // again under another id counts as a difference. Sorting by rowid makes the order independent
    // of how SQLite chooses to read the table.
    for (const char* table :
         {"trips", "trip_stops", "trip_pay_items", "trip_cost_items", "trip_detail_items"})
        tables << rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
    return tables;
}

// Despite the name, the trips table itself is in the list, at the end. Loops over it therefore
// check the parent row too, which is why count() has its special key for trips.
const QStringList kChildTables{QStringLiteral("trip_stops"),        QStringLiteral("trip_pay_items"),
                               QStringLiteral("trip_cost_items"),   QStringLiteral("trip_trailers"),
                               QStringLiteral("trip_detail_items"), QStringLiteral("trips")};

} // namespace

// Holds the page's test slots and keeps no fields, so the slots can run alone or in any order.
// Where a _data slot exists, its column names and types must match the QFETCH lines of its test,
// because Qt Test looks them up by name at run time and not at compile time.
class TestTripsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closedDatabaseAsksToOpenFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Refresh") << "refreshTripsButton";
        QTest::newRow("Save Trip / Changes") << "saveTripButton";
        QTest::newRow("Delete Trip") << "deleteTripButton";
    }
    // The fixture is built but open() is not called, so the page has no trips file when the button
    // is clicked. Each of the three buttons must end in the same warning, with the text taken from
    // DatabaseLocator so that the wording is kept in one place.
    void closedDatabaseAsksToOpenFirst()
    {
        QFETCH(QString, button);
        TripsPageFixture f;
        // A trip number is typed but no payweek. As the last prompt is the one compared, a save
        // that went on to complain about the payweek after the database warning would fail here.
        f.edit("tripNumberEdit")->setText(QStringLiteral("1"));
        f.click(button.toLatin1().constData());
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("No Database"));
        QCOMPARE(f.prompts.last().text, DatabaseLocator::kOpenTripsFirstText);
    }

    // Opening has four visible results that are checked together: the list rows, the hidden id
    // column, the status texts and the payweek filter. The last check demands that a normal open
    // raises no prompt.
    void openingListsTripsAndReportsThePath()
    {
        TripsPageFixture f;
        insertTrip(f.db(), QStringLiteral("100"), QStringLiteral("01/05/2024"));
        insertTrip(f.db(), QStringLiteral("200"), QStringLiteral("01/12/2024"));
        QVERIFY(f.open());
        QCOMPARE(f.listRows(), 2);
        // Column 0 carries the trip id and stays hidden, so the first column a user sees is 1, the
        // trip number. The plain column numbers in the tests below count the hidden one.
        QVERIFY(f.tripList()->isColumnHidden(0));
        QCOMPARE(f.column("tripsTable", 1), (QStringList{"200", "100"})); // newest first
        QCOMPARE(f.statuses.last(), QStringLiteral("Opened trips DB: ") + f.dbs.tripsPath());
        // contains() is used because the loaded count is not the final status; the path sentence
        // compared just above must come last.
        QVERIFY(f.statuses.contains(QStringLiteral("Loaded 2 trips")));
        auto* filter = f.child<QComboBox>("payweekFilterCombo");
        // Three entries are the All Payweeks entry plus one for each of the two different payweeks
        // inserted above.
        QCOMPARE(filter->count(), 3);
        QCOMPARE(filter->itemText(0), QStringLiteral("All Payweeks"));
        QVERIFY(f.prompts.prompts().isEmpty());
    }

    // The answer to the file dialog is queued first, then the button is clicked, and the recorded
    // dialog is inspected afterwards. value(0) returns an empty prompt when no dialog was shown,
    // so a missing dialog fails the title comparison instead of reading past the end of the list.
    void openFileDialogOpensTheChosenFile()
    {
        TripsPageFixture f;
        insertTrip(f.db(), QStringLiteral("100"), QStringLiteral("01/05/2024"));
        f.prompts.answerFile(f.dbs.tripsPath());
        f.click("openTripsButton");
        const UserPrompts::Prompt dialog = f.prompts.promptsOfKind(Kind::OpenFile).value(0);
        QCOMPARE(dialog.title, QStringLiteral("Open trips.db"));
        QCOMPARE(dialog.filter, QStringLiteral("SQLite Database (*.db);;All Files (*.*)"));
        QCOMPARE(f.listRows(), 1);

        // a file that is not a database: the open works, its list query fails with the driver text
        const QString bogus = f.dbs.filePath(QStringLiteral("notes.db"));
        // SQLite opens a file without reading its header and reports a file that is no database at
        // the first statement. That is why openTripsDatabase() is expected to return true for this
        // text file while the list query raises a Query Error.
        QVERIFY(writeTextFile(bogus, "this is not a database at all, just text......"));
        f.prompts.clear();
        QVERIFY(f.page.openTripsDatabase(bogus));
        QVERIFY(f.titles(Kind::Critical).contains(QStringLiteral("Query Error")));
    }

    void anotherFileKeepsTheFormButNotTheTripId_data()
    {
        QTest::addColumn<bool>("sameFile");
        QTest::newRow("another trips file") << false;
        QTest::newRow("the same file again") << true;
    }
    // Loads a trip, opens a trips file while it is in the form, and saves. With another file the
    // form must lose its trip id, because the id belongs to the file it was read from; with the
    // same file opened again the id stays valid and the save updates the row.
    void anotherFileKeepsTheFormButNotTheTripId()
    {
        QFETCH(bool, sameFile);
        TripsPageFixture f;
        const qint64 mine = tripWithChildren(f.db(), QStringLiteral("8080"));
        // A second set of databases with its own trips file. Both files are fresh and get one trip
        // each, so the two trips end up with equal ids, which the comparison below confirms before
        // the test goes on. Without equal ids a save under the wrong id would hit no row and the
        // test would prove nothing.
        TestDatabases other;
        const qint64 theirs = tripWithChildren(other.trips(), QStringLiteral("OTHER"));
        QCOMPARE(theirs, mine); // the same id names a different trip in the other file
        QVERIFY(f.open());
        f.load(mine);
        QVERIFY(f.page.openTripsDatabase(sameFile ? f.dbs.tripsPath() : other.tripsPath()));
        // The typed and loaded content survives the switch in both cases; the id label is what
        // tells them apart.
        QCOMPARE(f.edit("tripNumberEdit")->text(), QStringLiteral("8080"));
        QCOMPARE(f.table("payItemsTable")->rowCount(), 1);
        QCOMPARE(f.figure("loadedTripIdLabel")->text(),
                 sameFile ? QString::number(mine) : QStringLiteral("(new trip)"));
        f.click("saveTripButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        // the other file's trip of that id keeps its number and every child row
        QCOMPARE(scalar(other.trips(), QStringLiteral("SELECT trip_no FROM trips WHERE id = ?"), {theirs})
                     .toString(),
                 QStringLiteral("OTHER"));
        // One row in each table shows that the save neither replaced the other trip's children nor
        // added its own to them.
        for (const QString& table : kChildTables)
            QCOMPARE(count(other.trips(), table, theirs), 1);
        // With another file open, the save inserts a second trip there, giving 2. With the same
        // file opened again, the other file is never opened by the page and keeps its 1.
        QCOMPARE(scalar(other.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(),
                 sameFile ? 1 : 2);
        // The first file holds one trip either way: it is left alone when the other file is open,
        // and updated in place when it was opened again.
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
    }

    void savingNewTripTwiceInsertsOnceThenUpdates_data() { StorageRows::bothStorages(); }
    // Runs once per storage kind, and QM_REQUIRE_STORAGE comes before the fixture so that nothing
    // is built for a storage that is not there. The first click must insert and put the new id
    // into the form; the second must find that id and update, otherwise the table would hold two
    // trips.
    void savingNewTripTwiceInsertsOnceThenUpdates()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TripsPageFixture f;
        QVERIFY(f.openOn(kind));
        f.click("newTripButton");
        QCOMPARE(f.statuses.last(), QStringLiteral("New Trip mode."));
        // The blanks around the number are typed on purpose. The status text and the stored
        // trip_no are both expected without them.
        f.edit("tripNumberEdit")->setText(QStringLiteral(" 5150 "));
        f.edit("payweekEdit")->setText(QStringLiteral("01/05/2024"));
        f.edit("linehaulEdit")->setText(QStringLiteral("1000"));
        f.click("saveTripButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
        // The query has no WHERE because the line above has just confirmed that the table holds a
        // single trip.
        const qint64 id = scalar(f.db(), QStringLiteral("SELECT id FROM trips")).toLongLong();
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(id));
        QVERIFY(f.statuses.contains(QStringLiteral("Inserted new trip: 5150")));
        QVERIFY(!scalar(f.db(), QStringLiteral("SELECT created_at FROM trips")).toString().isEmpty());

        f.edit("linehaulEdit")->setText(QStringLiteral("1500"));
        f.click("saveTripButton");
        // Still one trip after the second save, now with the new linehaul of 1500. The trip number
        // was not touched in between and must be unchanged.
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT linehaul FROM trips")).toDouble(), 1500.0);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT trip_no FROM trips")).toString(),
                 QStringLiteral("5150"));
        QVERIFY(f.statuses.contains(QStringLiteral("Updated trip: 5150")));
        QCOMPARE(f.listRows(), 1);
        // The filter holds All Payweeks and the one payweek saved. A second save of the same
        // payweek must not add the entry again.
        QCOMPARE(f.child<QComboBox>("payweekFilterCombo")->count(), 2);
    }

    // Four tables times two modes give eight rows in which a trigger refuses the insert, and two
    // more rows put a view in place of the table. The two kinds fail at different points: a
    // trigger fails while the statement runs, a view already when it is prepared.
    void aFailingListLeavesTheWholeTripAsItWas_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("newTrip");
        QTest::addColumn<bool>("asView"); // the list's table is a view: its statements do not even prepare
        for (const char* table : {"trip_stops", "trip_pay_items", "trip_cost_items", "trip_detail_items"}) {
            QTest::addRow("update, %s refuses", table) << QString::fromLatin1(table) << false << false;
            QTest::addRow("insert, %s refuses", table) << QString::fromLatin1(table) << true << false;
        }
        QTest::addRow("update, trip_pay_items is a view") << "trip_pay_items" << false << true;
        QTest::addRow("insert, trip_detail_items is a view") << "trip_detail_items" << true << true;
    }
    // A save writes the trip and its lists as one unit. The test makes one list's table refuse,
    // expects a single error prompt and an unchanged file, then lifts the obstacle and saves again
    // from the same form. The second save shows that the failed one did not damage the form's
    // content or its idea of whether the trip is new.
    void aFailingListLeavesTheWholeTripAsItWas()
    {
        QFETCH(QString, table);
        QFETCH(bool, newTrip);
        QFETCH(bool, asView);
        TripsPageFixture f;
        const qint64 trip = tripWithChildren(f.db(), QStringLiteral("500"));
        QVERIFY(f.open());
        // For a new trip each of the four lists needs at least one row. A list left empty would
        // insert nothing, the obstacle on its table would not be met, and the save would succeed
        // where a failure is expected.
        if (newTrip) {
            f.click("newTripButton");
            f.edit("tripNumberEdit")->setText(QStringLiteral("501"));
            f.edit("payweekEdit")->setText(QStringLiteral("01/12/2024"));
            f.click("addStopButton");
            f.setCell("stopsTable", 0, StopsEditor::EarliestColumn, QStringLiteral("04/18/2026 08:00"));
            for (const char* prefix : {"payItems", "costItems"}) {
                f.click(QByteArray(QByteArray(prefix) + "AddButton").constData());
                const QByteArray tableName = QByteArray(prefix) + "Table";
                f.setComboText(tableName.constData(), 0, 0, QStringLiteral("Extra"));
                f.setCell(tableName.constData(), 0, 1, QStringLiteral("12"));
            }
            // The fuel table is opened for editing first; the row is added after that.
            f.click("editFuelButton");
            f.click("addFuelRowButton");
        } else {
            // An existing trip already has a row in each list from tripWithChildren(). Only the
            // number and the linehaul are changed, so a lost rollback would show in the trips row
            // as 500-changed or 999.
            f.load(trip);
            f.edit("tripNumberEdit")->setText(QStringLiteral("500-changed"));
            f.edit("linehaulEdit")->setText(QStringLiteral("999"));
        }
        // The snapshot is taken before the obstacle is put in place, while the four lists are
        // still plain tables under their own names.
        const QList<QList<QVariantList>> before = storedTrips(f.db());
        if (asView) {
            // The rows move to stored_rows and a view takes the old name, so reading the list
            // still works but writing does not: SQLite refuses to prepare an INSERT or DELETE on a
            // view that has no INSTEAD OF trigger.
            QVERIFY(exec(f.db(), QStringLiteral("ALTER TABLE %1 RENAME TO stored_rows").arg(table)));
            QVERIFY(exec(f.db(), QStringLiteral("CREATE VIEW %1 AS SELECT * FROM stored_rows").arg(table)));
        } else {
            // RAISE(ABORT) undoes the one failing statement and leaves an open transaction open.
            // Whatever the save wrote before this point is therefore still pending, and the page
            // itself has to roll it back.
            QVERIFY(exec(f.db(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT "
                                                "RAISE(ABORT,'injected'); END")
                                     .arg(table)));
        }
        // Clearing the texts here keeps sentences from the opening and loading out of the check
        // for a false success message below.
        f.statuses.clear();
        f.click("saveTripButton");

        const QList<UserPrompts::Prompt> critical = f.prompts.promptsOfKind(Kind::Critical);
        // One failure gives one error prompt. The later comparison of the whole prompt list with 1
        // also rules out a warning or a question beside it.
        QCOMPARE(critical.size(), 1);
        QCOMPARE(critical.first().title,
                 newTrip ? QStringLiteral("Insert Trip Failed") : QStringLiteral("Update Trip Failed"));
        // the driver's reason, never Qt's "Parameter count mismatch"
        QVERIFY2(critical.first().text.contains(asView ? QStringLiteral("view") : QStringLiteral("injected")),
                 qPrintable(critical.first().text));
        QCOMPARE(f.prompts.prompts().size(), 1);
        if (asView) {
            // The view has to go before the table can take its name back. Both steps must come
            // before the snapshot is compared, which reads the tables by their original names.
            QVERIFY(exec(f.db(), QStringLiteral("DROP VIEW %1").arg(table)));
            QVERIFY(exec(f.db(), QStringLiteral("ALTER TABLE stored_rows RENAME TO %1").arg(table)));
        } else {
            QVERIFY(exec(f.db(), QStringLiteral("DROP TRIGGER refuse")));
        }
        // The comparison covers the trips row as well as the lists, so a save that rolled back a
        // list but kept the new linehaul fails here.
        QCOMPARE(storedTrips(f.db()), before);
        for (const QString& text : std::as_const(f.statuses))
            QVERIFY2(!text.startsWith(QStringLiteral("Updated trip")) &&
                         !text.startsWith(QStringLiteral("Inserted new trip")) && !text.startsWith("Saved"),
                     qPrintable(text));
        // After a failed insert the form must still say it holds a new trip. If it kept the id of
        // the undone row, the next save would try to update a trip that does not exist.
        QCOMPARE(f.figure("loadedTripIdLabel")->text(),
                 newTrip ? QStringLiteral("(new trip)") : QString::number(trip));

        // the form still holds the edits: once the file accepts them, one click stores everything
        f.click("saveTripButton");
        // The prompt list is not cleared between the saves, so a size of 1 means the second save
        // added no prompt to the earlier error.
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.statuses.last(), newTrip ? QStringLiteral("Inserted new trip: 501")
                                            : QStringLiteral("Updated trip: 500-changed"));
        const qint64 saved = f.figure("loadedTripIdLabel")->text().toLongLong();
        // At least one row is asked for, not exactly one, because a save with a fuel row can also
        // write a cost item for the fuel, next to the one typed or stored.
        for (const char* child : {"trip_stops", "trip_pay_items", "trip_cost_items", "trip_detail_items"})
            QVERIFY2(count(f.db(), QLatin1String(child), saved) >= 1, child);
    }

    void missingTripNumberOrPayweekWritesNothing_data()
    {
        QTest::addColumn<QString>("tripNumber");
        QTest::addColumn<QString>("payweek");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("trip # of spaces") << "   "
                                          << "01/05/2024"
                                          << "Missing Trip #"
                                          << "Trip # is required.";
        QTest::newRow("empty payweek") << "77"
                                       << ""
                                       << "Missing Payweek"
                                       << "Payweek is required.";
        QTest::newRow("payweek of spaces") << "77"
                                           << "  "
                                           << "Missing Payweek"
                                           << "Payweek is required.";
    }
    // Each row breaks one rule and leaves the other field valid, so the expected title shows which
    // check answered. Text made of blanks counts as missing, the same as an empty field.
    void missingTripNumberOrPayweekWritesNothing()
    {
        QFETCH(QString, tripNumber);
        QFETCH(QString, payweek);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TripsPageFixture f;
        QVERIFY(f.open());
        f.edit("tripNumberEdit")->setText(tripNumber);
        f.edit("payweekEdit")->setText(payweek);
        // A stop row is added so that the form is not empty apart from its fields; the save must
        // still stop before it writes the trip.
        f.click("addStopButton");
        f.click("saveTripButton");
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, title);
        QCOMPARE(f.prompts.last().text, text);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QStringLiteral("(new trip)"));
    }

    // values that would overflow a figure or do not fit an identifier are refused before anything is written
    void oversizedValuesWriteNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString large = QStringLiteral("Figure Too Large");
        const QString rest =
            QStringLiteral("\" is too large to store. Amounts, miles and percentages must stay "
                           "below 1,000,000,000,000.");
        QTest::newRow("1e308 as linehaul") << "linehaulEdit"
                                           << "1e308" << large << "Linehaul \"1e308" + rest;
        QTest::newRow("negative 1e300 as FUSU") << "fusuEdit"
                                                << "-1e300" << large << "FUSU \"-1e300" + rest;
        // 1e13 is ten times the limit of 1,000,000,000,000 named in the message. The two rows
        // above lie near the top of the range of a double, where adding a few such values would
        // give infinity.
        QTest::newRow("1e13 loaded miles") << "loadedMilesEdit"
                                           << "1e13" << large << "Loaded Miles \"1e13" + rest;
        // One character over the limit of 40. The test itself does not cover a number of exactly
        // 40.
        QTest::newRow("41-character trip #")
            << "tripNumberEdit" << QString(41, QLatin1Char('9')) << "Trip # Too Long"
            << "Trip # may have at most 40 characters.";
    }
    void oversizedValuesWriteNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TripsPageFixture f;
        QVERIFY(f.open());
        // Both required fields get valid values first and the field under test is filled last. In
        // the trip number row the 41 nines therefore replace the 77, and in the others the
        // oversized figure is the one thing wrong with the form.
        f.edit("tripNumberEdit")->setText(QStringLiteral("77"));
        f.edit("payweekEdit")->setText(QStringLiteral("01/05/2024"));
        f.edit(qPrintable(field))->setText(typed);
        f.click("saveTripButton");
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, title);
        QCOMPARE(f.prompts.last().text, text);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
    }

    // the year totals and reports cut the payweek by position: a date in any form a driver writes is
    // stored as MM/dd/yyyy, and a text that is no date is refused before anything is written
    void typedPayweekIsStoredCanonical_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("M/d/yy") << "12/18/26"
                                << "12/18/2026";
        QTest::newRow("blank after") << "12/18/2026 "
                                     << "12/18/2026";
        QTest::newRow("ISO") << "2026-12-18"
                             << "12/18/2026";
        QTest::newRow("M/d/yyyy") << "1/5/2026"
                                  << "01/05/2026";
        QTest::newRow("canonical") << "01/05/2026"
                                   << "01/05/2026";
        QTest::newRow("day first") << "18/12/2026"
                                   << "";
        QTest::newRow("words") << "next friday"
                               << "";
        QTest::newRow("no year") << "12/18"
                                 << "";
        QTest::newRow("no such day") << "02/30/2026"
                                     << "";
    }
    // The test splits on the stored column: refused texts return early after the prompt checks,
    // accepted ones go on to compare the file, the field and the filter. For 1/5/2026 all three
    // must show 01/05/2026, so the field is rewritten by the save too.
    void typedPayweekIsStoredCanonical()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TripsPageFixture f;
        QVERIFY(f.open());
        f.edit("tripNumberEdit")->setText(QStringLiteral("77"));
        f.edit("payweekEdit")->setText(typed);
        f.click("saveTripButton");
        if (stored.isEmpty()) {
            QCOMPARE(f.prompts.prompts().size(), 1);
            QCOMPARE(f.prompts.last().kind, Kind::Warning);
            QCOMPARE(f.prompts.last().title, QStringLiteral("Invalid Payweek"));
            // The message quotes the typed text without surrounding blanks. The field itself keeps
            // what was typed, which the last check of this branch compares untrimmed.
            QCOMPARE(f.prompts.last().text,
                     QStringLiteral("\"") + typed.trimmed() +
                         QStringLiteral("\" is not a date. Type the payweek (the settlement "
                                        "date) as MM/dd/yyyy, for example 12/18/2026; "
                                        "12/18/26 and 2026-12-18 are also read."));
            QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
            QCOMPARE(f.edit("payweekEdit")->text(), typed); // left for the driver to correct
            return;
        }
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT payweek FROM trips")).toString(), stored);
        QCOMPARE(f.edit("payweekEdit")->text(), stored);
        // findText() gives -1 for no match, and index 0 is the All Payweeks entry, so a stored
        // payweek has to be found at 1 or later.
        QVERIFY(f.child<QComboBox>("payweekFilterCombo")->findText(stored) > 0);
    }

    void storedFiguresFollowTheFormAndEditors_data() { StorageRows::bothStorages(); }
    // Enters a whole trip through the form and the editors, saves it, and checks the same figures
    // in the file, in the labels and in the list. The figures depend on each other, so the inputs
    // are round numbers whose results can be worked out by hand.
    void storedFiguresFollowTheFormAndEditors()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TripsPageFixture f;
        QVERIFY(f.openOn(kind));
        f.edit("tripNumberEdit")->setText(QStringLiteral("900"));
        f.edit("payweekEdit")->setText(QStringLiteral("04/24/2026"));
        f.edit("emptyMilesEdit")->setText(QStringLiteral("100"));
        f.edit("loadedMilesEdit")->setText(QStringLiteral("400"));
        // Money is typed the way the page displays it, with a dollar sign and a thousands comma,
        // and must be read as 1000.
        f.edit("linehaulEdit")->setText(QStringLiteral("$1,000.00"));
        f.edit("fusuEdit")->setText(QStringLiteral("200"));
        f.edit("carrierPctEdit")->setText(QStringLiteral("25"));
        f.click("payItemsAddButton");
        f.setComboText("payItemsTable", 0, 0, QStringLiteral("Detention"));
        f.setCell("payItemsTable", 0, 1, QStringLiteral("50"));
        f.click("costItemsAddButton");
        f.setComboText("costItemsTable", 0, 0, QStringLiteral("Tolls"));
        f.setCell("costItemsTable", 0, 1, QStringLiteral("300"));
        f.click("addStopButton");
        f.setCell("stopsTable", 0, 3, QStringLiteral("04/18/2026 08:00"));
        f.click("addStopButton");
        f.setComboText("stopsTable", 1, 0, QStringLiteral("receiver"));
        // The receiver gets an appointment window from 06:00 to 10:00, which turns the trip's
        // hours and its net per hour from single figures into ranges.
        f.tick("stopsTable", 1, StopsEditor::WindowColumn);
        f.setCell("stopsTable", 1, 3, QStringLiteral("04/19/2026 06:00"));
        f.setCell("stopsTable", 1, 4, QStringLiteral("04/19/2026 10:00"));
        f.click("saveTripButton");
        QVERIFY2(f.titles(Kind::Warning).isEmpty() && f.titles(Kind::Critical).isEmpty(),
                 qPrintable(f.prompts.describe()));

        const QList<QVariantList> stored =
            rows(f.db(), QStringLiteral(
                             "SELECT total_miles, carrier_make, total_revenue, total_cost, net_revenue, cpm, "
                             "trip_hours, net_per_hour, linehaul FROM trips"));
        QCOMPARE(stored.size(), 1);
        // Miles are 100 + 400 = 500 and the carrier makes 25% of the linehaul, 250. Revenue is
        // 1000 + 200 + 50 = 1250, less costs of 300 leaves 950 net. 950 over 500 miles is 1.90,
        // stored in cents as 190. With a window the file keeps the longer time of 29 hours, and
        // 950 / 29 = 32.7586 is stored as 32.76.
        const QList<double> expected{500, 250, 1250, 300, 950, 190, 29, 32.76, 1000};
        // QCOMPARE on doubles allows only a tiny relative error, so the net per hour has to be
        // rounded to two decimals before it is stored; 32.7586 would not pass as 32.76.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(stored[0][i].toDouble(), expected[i]);
        // From 08:00 to 06:00 the next day is 22 hours and to 10:00 it is 26; the figures shown
        // are three hours more, 25 and 29. The net per hour runs the other way: 950 / 29 gives the
        // low end of $32.76 and 950 / 25 the high end of $38.00.
        QCOMPARE(f.figure("tripHoursLabel")->text(), QStringLiteral("25.00 - 29.00"));
        QCOMPARE(f.figure("netPerHourLabel")->text(), QStringLiteral("$32.76 - $38.00"));
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trip_stops")).toInt(), 2);

        // the list recomputes hours from the stored stops
        const int row = f.listRowOf(stored.isEmpty() ? 0 : 1);
        QCOMPARE(f.listCell(row, 13), QStringLiteral("25.00 - 29.00"));
        QCOMPARE(f.listCell(row, 14), QStringLiteral("$32.76 - $38.00"));
        QCOMPARE(f.listCell(row, 6), QStringLiteral("$1,000.00"));
    }

    // A save and a later refresh from the file (a list save, the PDF import) store the same figures:
    // the hours count the stops in the order the file gives them back, whatever the table's rows show.
    void savedFiguresEqualARefreshFromTheFile_data()
    {
        StorageRows::addKindColumn();
        QTest::addColumn<QStringList>("orders"); // Order cells of: shipper 10:00, shipper 08:00, receiver
        QTest::addColumn<QString>("hours");
        StorageRows::add("stops numbered as the table shows them", [](QTestData& row) {
            row << QStringList{"0", "1", "2"} << QStringLiteral("11.00");
        });
        StorageRows::add("stops numbered against the table's rows", [](QTestData& row) {
            row << QStringList{"3", "1", "2"} << QStringLiteral("13.00");
        });
    }
    // Saves a trip, keeps the stored totals, and lets StoredTripFigures work them out again from
    // the file in two ways. The stored rows are compared as they are, without tolerance for
    // rounding, so the save and both refreshes have to agree on order, sums and rounding.
    void savedFiguresEqualARefreshFromTheFile()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QStringList, orders);
        QFETCH(QString, hours);
        QM_REQUIRE_STORAGE(kind);
        TripsPageFixture f;
        QVERIFY(f.openOn(kind));
        f.edit("tripNumberEdit")->setText(QStringLiteral("910"));
        f.edit("payweekEdit")->setText(QStringLiteral("04/24/2026"));
        f.edit("loadedMilesEdit")->setText(QStringLiteral("400"));
        f.edit("linehaulEdit")->setText(QStringLiteral("1000"));
        f.edit("carrierPctEdit")->setText(QStringLiteral("10"));
        const QList<std::pair<QString, QString>> stops{
            {QStringLiteral("shipper"), QStringLiteral("04/18/2026 10:00")},
            {QStringLiteral("shipper"), QStringLiteral("04/18/2026 08:00")},
            {QStringLiteral("receiver"), QStringLiteral("04/18/2026 18:00")}};
        // The row index is the position in the table and orders.at(row) is the number typed into
        // it. In the second case the two disagree, which separates a save that counts by table row
        // from one that counts by stored order.
        for (int row = 0; row < stops.size(); ++row) {
            f.click("addStopButton");
            f.setComboText("stopsTable", row, StopsEditor::TypeColumn, stops.at(row).first);
            f.setCell("stopsTable", row, StopsEditor::EarliestColumn, stops.at(row).second);
            f.setCell("stopsTable", row, StopsEditor::OrderColumn, orders.at(row));
        }
        f.click("payItemsAddButton");
        // The amounts carry cents, 75.25 and 12.40 here and 300.10 for the fuel below. With whole
        // numbers a difference in rounding between the save and a refresh could stay hidden.
        f.setComboText("payItemsTable", 0, 0, QStringLiteral("Detention"));
        f.setCell("payItemsTable", 0, 1, QStringLiteral("75.25"));
        f.click("costItemsAddButton");
        f.setComboText("costItemsTable", 0, 0, QStringLiteral("Tolls"));
        f.setCell("costItemsTable", 0, 1, QStringLiteral("12.40"));
        f.click("editFuelButton");
        f.click("addFuelRowButton");
        f.setCell("fuelTable", 0, 1, QStringLiteral("300.10"));
        f.setCell("fuelTable", 0, 3, QStringLiteral("80"));
        f.click("saveTripButton");
        QVERIFY2(f.titles(Kind::Warning).isEmpty() && f.titles(Kind::Critical).isEmpty(),
                 qPrintable(f.prompts.describe()));
        const int trip = f.figure("loadedTripIdLabel")->text().toInt();
        // The label reads (new trip) when the save failed, and toInt() turns that into 0, so this
        // line stops the test before a refresh is run on a trip that does not exist.
        QVERIFY(trip > 0);

        const QString figuresSql =
            QStringLiteral("SELECT total_miles, carrier_make, total_revenue, total_cost, "
                           "net_revenue, cpm, trip_hours, net_per_hour FROM trips");
        const QList<QVariantList> saved = rows(f.db(), figuresSql);
        QCOMPARE(saved.size(), 1);
        // Index 6 is trip_hours in the SELECT above; the order of the columns in that text must be
        // kept for this line to mean anything.
        QCOMPARE(saved[0][6].toDouble(), hours.toDouble());
        QCOMPARE(f.figure("tripHoursLabel")->text(), hours);
        QCOMPARE(f.listCell(f.listRowOf(trip), TripListRow::TripHours), hours);
        QString error;
        QVERIFY2(StoredTripFigures::refreshStoredTotals(f.db(), trip, error), qPrintable(error));
        // The refresh writes its result to the file, so the rows are read again and not taken from
        // the earlier list.
        QCOMPARE(rows(f.db(), figuresSql), saved);
        // the import's refresh also rebuilds the fuel cost items from the fuel rows: the same figures
        QVERIFY2(StoredTripFigures::refreshStoredTrip(f.db(), trip, error), qPrintable(error));
        QCOMPARE(rows(f.db(), figuresSql), saved);
    }

    // What the driver does to a loaded trip is a change until the trip is saved or another one opens;
    // filling the form and the tables is none.
    void driverEditsMarkTheTripChanged_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("typing a figure") << "figure";
        QTest::newRow("adding a stop row") << "addStop";
        QTest::newRow("ticking a stop's window") << "window";
        QTest::newRow("removing a pay item") << "removePay";
        QTest::newRow("typing a cost amount") << "costAmount";
    }
    // Follows the changed mark through its whole life: clear after loading, set by an edit, clear
    // after a save, set again by another edit, and clear once a different trip is loaded and the
    // edits are discarded.
    void driverEditsMarkTheTripChanged()
    {
        QFETCH(QString, edit);
        TripsPageFixture f;
        const qint64 trip = tripWithChildren(f.db(), QStringLiteral("600"));
        const qint64 other = tripWithChildren(f.db(), QStringLiteral("601"));
        QVERIFY(f.open());
        // The pointer is fetched once and used to the end, so the checks count on the page keeping
        // the same editor while trips change in it.
        const TripEditor* editor = f.page.tripEditor();
        const auto change = [&] {
            if (edit == QLatin1String("figure")) {
                // Keys are sent instead of calling setText(), because QLineEdit emits textEdited
                // for key presses and not for text set by the program. That difference is what
                // lets a page tell typing from filling the form.
                QTest::keyClicks(f.edit("linehaulEdit"), QStringLiteral("5"));
            } else if (edit == QLatin1String("addStop")) {
                f.click("addStopButton");
            } else if (edit == QLatin1String("window")) {
                f.reveal(f.table("stopsTable"));
                f.tick("stopsTable", 0, StopsEditor::WindowColumn);
            } else if (edit == QLatin1String("removePay")) {
                // A cell of the row is made current first, so that the remove button has a row to
                // act on.
                f.table("payItemsTable")->setCurrentCell(0, 1);
                f.click("payItemsRemoveButton");
            } else {
                f.setCell("costItemsTable", 0, 1, QStringLiteral("7"));
            }
        };
        f.load(trip);
        // This is the half of the rule about filling: loading has just put text into the fields
        // and rows into the tables, and the mark must still be clear.
        QVERIFY(!editor->isChanged());
        change();
        QVERIFY(editor->isChanged());
        f.click("saveTripButton");
        QVERIFY2(f.titles(Kind::Warning).isEmpty() && f.titles(Kind::Critical).isEmpty(),
                 qPrintable(f.prompts.describe()));
        QVERIFY(!editor->isChanged());

        QTest::keyClicks(f.edit("fusuEdit"), QStringLiteral("1"));
        QVERIFY(editor->isChanged());
        f.prompts.answer(QMessageBox::Discard); // leaving the changed trip asks first
        f.load(other);                          // the edits of the first trip are not the second one's
        // No answer left in the queue means that the question was really asked. Without this line
        // a page that dropped the edits silently would pass.
        QCOMPARE(f.prompts.pendingAnswers(), 0);
        QVERIFY(!editor->isChanged());
        QCOMPARE(editor->tripId(), int(other));
    }

    // What is typed into a cell whose editor is still open is what is stored, whichever way the driver
    // goes on from it.
    void typedCellIsStoredOnEveryWayOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("save command (Ctrl+S, the menu)") << "command";
        QTest::newRow("Save Trip button") << "button";
        QTest::newRow("another trip, answered Save") << "another";
        QTest::newRow("New Trip, answered Save") << "new";
    }
    // Leaves the amount cell in edit mode with 40 typed and then goes on in one of four ways. An
    // open cell editor has not yet handed its text to the table, so each way has to commit it
    // before the save reads the rows.
    void typedCellIsStoredOnEveryWayOut()
    {
        QFETCH(QString, way);
        TripsPageFixture f;
        const qint64 trip = tripWithChildren(f.db(), QStringLiteral("600"));
        const qint64 other = tripWithChildren(f.db(), QStringLiteral("601"));
        QVERIFY(f.open());
        f.load(trip);
        QVERIFY(typeCostItemLeavingAmountOpen(f.page, QStringLiteral("Truck Wash"), QStringLiteral("40")));
        // The command is triggered directly, which moves no keyboard focus. A mouse click on a
        // button can close the cell editor by taking the focus; this way gets no such help.
        if (way == QLatin1String("command")) {
            f.page.action(PageAction::Save)->trigger();
        } else if (way == QLatin1String("button")) {
            f.click("saveTripButton");
        } else {
            f.prompts.answer(QMessageBox::Save);
            // Column 1 is clicked and not the payweek in column 2, since a click there would also
            // ask to open that payweek.
            if (way == QLatin1String("another"))
                f.clickCell(f.tripList(), f.listRowOf(other), 1);
            else
                f.click("newTripButton");
        }
        QVERIFY2(f.titles(Kind::Warning).isEmpty() && f.titles(Kind::Critical).isEmpty(),
                 qPrintable(f.prompts.describe()));
        QCOMPARE(f.prompts.pendingAnswers(), 0);
        const QList<QVariantList> stored = rows(
            f.db(), QStringLiteral("SELECT name, amount FROM trip_cost_items WHERE trip_id = ? ORDER BY id"),
            {trip});
        // contains() is used because the trip has the Tolls item from the start and may have one
        // for its fuel. The amount is compared together with the name, so a row saved without its
        // amount does not pass.
        QVERIFY2(stored.contains(QVariantList{QStringLiteral("Truck Wash"), 40.0}),
                 qPrintable(QDebug::toString(stored)));
        QVERIFY(!f.page.tripEditor()->isChanged());
    }

    // Leaving a changed trip asks first: Save stores it and goes on, Discard goes on without it, Cancel
    // stays with everything typed. An unchanged trip is left without a word.
    void leavingAChangedTripAsks_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("newTrip");
        // NoButton: nothing is typed, and nothing may ask
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        const QList<QPair<QString, QString>> ways{{QStringLiteral("another trip"), QStringLiteral("another")},
                                                  {QStringLiteral("New Trip"), QStringLiteral("new")},
                                                  {QStringLiteral("Open trips.db"), QStringLiteral("open")}};
        const QList<QPair<QString, QMessageBox::StandardButton>> answers{
            {QStringLiteral("Save"), QMessageBox::Save},
            {QStringLiteral("Discard"), QMessageBox::Discard},
            {QStringLiteral("Cancel"), QMessageBox::Cancel},
            {QStringLiteral("nothing typed"), QMessageBox::NoButton}};
        for (const auto& way : ways)
            for (const auto& answer : answers)
                QTest::newRow(qPrintable(way.first + QStringLiteral(", ") + answer.first))
                    << way.second << false << answer.second;
        QTest::newRow("new trip, another trip, Save") << "another" << true << QMessageBox::Save;
        QTest::newRow("new trip, another trip, Discard") << "another" << true << QMessageBox::Discard;
        QTest::newRow("new trip, New Trip, Cancel") << "new" << true << QMessageBox::Cancel;
    }
    // Plays one way of leaving against one answer. The first half sets up the form and leaves;
    // then come the question, the file and, depending on whether the page went on, the form it
    // should show.
    void leavingAChangedTripAsks()
    {
        QFETCH(QString, way);
        QFETCH(bool, newTrip);
        QFETCH(QMessageBox::StandardButton, answer);
        TripsPageFixture f;
        const qint64 trip = tripWithChildren(f.db(), QStringLiteral("600"));
        const qint64 other = tripWithChildren(f.db(), QStringLiteral("601"));
        QVERIFY(f.open());
        const bool typed = answer != QMessageBox::NoButton;
        // The linehaul as it stands before any typing is kept, so that Discard and Cancel can be
        // checked against the stored value instead of a number assumed here.
        const QString storedLinehaul =
            scalar(f.db(), QStringLiteral("SELECT linehaul FROM trips WHERE id = ?"), {trip}).toString();
        if (newTrip) {
            f.click("newTripButton");
            // A number and a payweek are both typed because the Save answer runs a real save,
            // which refuses a trip that lacks either of them.
            QTest::keyClicks(f.edit("tripNumberEdit"), QStringLiteral("700"));
            QTest::keyClicks(f.edit("payweekEdit"), QStringLiteral("01/05/2024"));
        } else {
            f.load(trip);
            if (typed) {
                // clear() empties the field from the program and the keys that follow are what
                // counts as an edit. Without clearing, 1234.5 would be added to the text already
                // loaded.
                f.edit("linehaulEdit")->clear();
                QTest::keyClicks(f.edit("linehaulEdit"), QStringLiteral("1234.5"));
            }
        }
        // Any prompts from the setup are dropped so that the counts below belong to the leaving
        // alone. The answer is queued after this line, not before it.
        f.prompts.clear();
        if (typed)
            f.prompts.answer(answer);
        const bool goesOn = answer != QMessageBox::Cancel;
        // The file dialog appears only when the page goes on, so the empty file name is queued
        // only then. Queued for Cancel as well, it would stay in the queue and fail the check for
        // pending answers.
        if (way == QLatin1String("open") && goesOn)
            f.prompts.answerFile(QString()); // the file dialog, cancelled

        if (way == QLatin1String("another"))
            f.clickCell(f.tripList(), f.listRowOf(other), 1);
        else if (way == QLatin1String("new"))
            f.click("newTripButton");
        else
            f.click("openTripsButton");

        const QList<UserPrompts::Prompt> questions = f.prompts.promptsOfKind(Kind::Question);
        // Exactly one question when something was typed and none otherwise. The wording depends on
        // whether the trip has been stored yet: a stored trip is named by its number.
        QCOMPARE(questions.size(), typed ? 1 : 0);
        if (typed) {
            QCOMPARE(questions.first().text, newTrip ? QStringLiteral("Save the new trip?")
                                                     : QStringLiteral("Save changes to trip 600?"));
            QCOMPARE(questions.first().buttons,
                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        }
        // An empty queue shows that the question and, where expected, the file dialog each used up
        // their answer.
        QCOMPARE(f.prompts.pendingAnswers(), 0);
        QCOMPARE(f.prompts.promptsOfKind(Kind::OpenFile).size(),
                 way == QLatin1String("open") && goesOn ? 1 : 0);
        const bool saved = answer == QMessageBox::Save;
        // A new trip is looked for by its number, because it has no id until it is stored. For an
        // existing trip the linehaul tells the outcomes apart: 1234.5 after Save, the earlier
        // value in the other cases.
        if (newTrip)
            QCOMPARE(
                scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips WHERE trip_no = '700'")).toInt(),
                saved ? 1 : 0);
        else
            QCOMPARE(
                scalar(f.db(), QStringLiteral("SELECT linehaul FROM trips WHERE id = ?"), {trip}).toString(),
                saved ? QStringLiteral("1234.5") : storedLinehaul);

        if (!goesOn) {
            // A trip that is not stored has the id 0, which is what the page reports for a new
            // trip after Cancel.
            QCOMPARE(f.page.currentTripId(), newTrip ? 0 : int(trip));
            QCOMPARE(f.edit("tripNumberEdit")->text(),
                     newTrip ? QStringLiteral("700") : QStringLiteral("600"));
            if (!newTrip)
                QCOMPARE(f.edit("linehaulEdit")->text(), QStringLiteral("1234.5"));
            QVERIFY(f.page.tripEditor()->isChanged());
            // The click has already been made on another row of the list, so after Cancel the
            // current row and the selection must be back on the trip in the form. For a new trip
            // that means no current row and nothing selected.
            QCOMPARE(f.listCurrentRow(), newTrip ? -1 : f.listRowOf(trip));
            QCOMPARE(f.tripList()->selectionModel()->selectedRows().size(), newTrip ? 0 : 1);
            return;
        }
        QVERIFY(!f.page.tripEditor()->isChanged());
        if (way == QLatin1String("another")) {
            QCOMPARE(f.page.currentTripId(), int(other));
            QCOMPARE(f.edit("tripNumberEdit")->text(), QStringLiteral("601"));
        } else if (way == QLatin1String("new")) {
            QCOMPARE(f.page.currentTripId(), 0);
            QCOMPARE(f.edit("tripNumberEdit")->text(), QString());
        }
    }

    void typedNumbersAreReadLeniently_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("asMoney");
        QTest::addColumn<double>("asMiles");
        QTest::newRow("1,234.5") << "1,234.5" << 1234.5 << 1234.5;
        QTest::newRow("$1,000") << "$1,000" << 1000.0 << 1000.0;
        QTest::newRow("(12.30)") << "(12.30)" << -12.3 << -12.3;
        QTest::newRow("empty") << "" << 0.0 << 0.0;
    }
    // Types one text into two money fields, a mileage field and the percentage, and reads back the
    // numbers stored. Parentheses are the bookkeeping form of a negative, so (12.30) becomes
    // -12.3, and an empty field is stored as 0.
    void typedNumbersAreReadLeniently()
    {
        QFETCH(QString, typed);
        QFETCH(double, asMoney);
        QFETCH(double, asMiles);
        TripsPageFixture f;
        QVERIFY(f.open());
        f.edit("tripNumberEdit")->setText(QStringLiteral("1"));
        f.edit("payweekEdit")->setText(QStringLiteral("01/05/2024"));
        f.edit("linehaulEdit")->setText(typed);
        f.edit("fusuEdit")->setText(typed);
        f.edit("emptyMilesEdit")->setText(typed);
        f.edit("carrierPctEdit")->setText(typed);
        f.click("saveTripButton");
        const QList<QVariantList> stored =
            rows(f.db(), QStringLiteral("SELECT linehaul, fusu, empty_miles, carrier_pct FROM trips"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toDouble(), asMoney);
        QCOMPARE(stored[0][1].toDouble(), asMoney);
        QCOMPARE(stored[0][2].toDouble(), asMiles);
        QCOMPARE(stored[0][3].toDouble(), asMiles);
    }

    // The expected orders are chosen so that sorting as text gives something else where it
    // matters. As text, 12/30/2023 would come after both dates of January 2024; as a date it comes
    // first. The trip number abc reads as 0 and so stands ahead of 3 and 20.
    void listSortsByKindOfColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascendingTripNumbers");
        // trips: "20" 01/12/2024 window 25-29h; "3" 12/30/2023 10h; "abc" 01/05/2024 no stops
        QTest::newRow("Trip # numerically, text as 0") << 1 << QStringList{"abc", "3", "20"};
        QTest::newRow("payweek by date, not text") << 2 << QStringList{"3", "abc", "20"};
        QTest::newRow("trip hours range by its lower value") << 13 << QStringList{"abc", "3", "20"};
    }
    // Clicks one header twice and checks both directions and the arrows. The list opens sorted by
    // id, newest first, and a first click on another column starts with ascending.
    void listSortsByKindOfColumn()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascendingTripNumbers);
        TripsPageFixture f;
        const qint64 a = insertTrip(f.db(), QStringLiteral("20"), QStringLiteral("01/12/2024"));
        addStop(f.db(), a, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 0);
        addStop(f.db(), a, QStringLiteral("receiver"), QStringLiteral("2026-04-19T06:00:00"), 1, 1,
                QStringLiteral("2026-04-19T10:00:00"));
        const qint64 b = insertTrip(f.db(), QStringLiteral("3"), QStringLiteral("12/30/2023"));
        addStop(f.db(), b, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 0);
        // 08:00 to 15:00 is 7 hours, for which the list shows 10. The trip with the window runs
        // from 25 to 29, and the trip without stops has no hours and sorts first.
        addStop(f.db(), b, QStringLiteral("receiver"), QStringLiteral("2026-04-18T15:00:00"), 1);
        insertTrip(f.db(), QStringLiteral("abc"), QStringLiteral("01/05/2024"));
        QVERIFY(f.open());
        QTableView* list = f.tripList();
        QCOMPARE(f.listHeader(0), QStringLiteral("ID \u25BC"));
        // The sorted column carries an arrow pointing down or up and the others a double arrow.
        // right(2) takes the blank and the arrow, whatever the header's own text is.
        QCOMPARE(f.listHeader(column).right(2), QStringLiteral(" \u2195"));

        f.clickHeader(list, column);
        QCOMPARE(f.column("tripsTable", 1), ascendingTripNumbers);
        QVERIFY(f.listHeader(column).endsWith(QStringLiteral(" \u25B2")));
        // Sorting by a new column must also take the arrow off the old one, otherwise two columns
        // would look sorted.
        QCOMPARE(f.listHeader(0), QStringLiteral("ID \u2195"));
        f.clickHeader(list, column);
        QStringList descending = ascendingTripNumbers;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(f.column("tripsTable", 1), descending);
        QVERIFY(f.listHeader(column).endsWith(QStringLiteral(" \u25BC")));

        // a refresh keeps the chosen order
        f.click("refreshTripsButton");
        QCOMPARE(f.column("tripsTable", 1), descending);
    }

    void payweekSortDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("MM/dd/yyyy") << " 01/05/2024 " << QDate(2024, 1, 5);
        QTest::newRow("M/d/yyyy") << "1/5/2024" << QDate(2024, 1, 5);
        QTest::newRow("ISO") << "2024-01-05" << QDate(2024, 1, 5);
        QTest::newRow("yyyy/MM/dd") << "2024/01/05" << QDate(2024, 1, 5);
        QTest::newRow("MM-dd-yyyy") << "01-05-2024" << QDate(2024, 1, 5);
        QTest::newRow("day first does not read") << "18/04/2026" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    // Tests the date parser alone and then the list model that sorts with it. No page or file is
    // needed, so this is the one test that builds the model by hand.
    void payweekSortDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(parsePayweekDate(text), date);
        // an unreadable payweek sorts before every readable one
        TripListModel model;
        TripListRow unreadable;
        unreadable.id = 1;
        unreadable.payweek = QStringLiteral("soon");
        TripListRow row;
        row.id = 2;
        row.payweek = text;
        model.upsertRow(unreadable);
        model.upsertRow(row);
        // Positions are looked up after both rows are in, because adding the second row may move
        // the first.
        const int u = model.rowOfTrip(1);
        const int r = model.rowOfTrip(2);
        QCOMPARE(model.index(r, TripListRow::Payweek).data(TableRoles::SortRole).toDate(), date);
        // The sort value is the parsed date, but the payweek role hands out the text untouched,
        // including the blanks around it in the first row.
        QCOMPARE(model.index(r, TripListRow::Payweek).data(TableRoles::PayweekRole).toString(), text);
        // A readable date comes after the unreadable one, so the result equals date.isValid().
        // When neither can be read, both comparisons are false, which marks the two as equal; a
        // sort needs that, since two rows cannot each come before the other.
        QCOMPARE(model.lessThan(u, r, TripListRow::Payweek), date.isValid());
        QVERIFY(!model.lessThan(r, u, TripListRow::Payweek));
    }

    // Loads a trip with known figures and checks the form, the window title and the details text,
    // then starts a new trip and checks that they are emptied again.
    void loadingARowFillsFormDetailsAndTitle()
    {
        TripsPageFixture f;
        // The stored net revenue of 1 is wrong for these figures on purpose. It would show up in
        // the details if the page copied the stored total instead of working it out.
        const qint64 id = insertTrip(f.db(), QStringLiteral("4711"), QStringLiteral("01/05/2024"),
                                     {{QStringLiteral("empty_miles"), 100.0},
                                      {QStringLiteral("loaded_miles"), 400.0},
                                      {QStringLiteral("linehaul"), 1000.0},
                                      {QStringLiteral("fusu"), 200.0},
                                      {QStringLiteral("carrier_pct"), 25.0},
                                      {QStringLiteral("net_revenue"), 1.0}});
        insertRow(f.db(), QStringLiteral("trip_cost_items"),
                  {{QStringLiteral("trip_id"), id},
                   {QStringLiteral("name"), QStringLiteral("Tolls")},
                   {QStringLiteral("amount"), 300.0}});
        insertRow(f.db(), QStringLiteral("trip_pay_items"),
                  {{QStringLiteral("trip_id"), id},
                   {QStringLiteral("name"), QStringLiteral("Bonus")},
                   {QStringLiteral("amount"), 50.0}});
        QVERIFY(f.open());
        f.load(id);
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(id));
        QCOMPARE(f.edit("tripNumberEdit")->text(), QStringLiteral("4711"));
        QCOMPARE(f.edit("linehaulEdit")->text(), QStringLiteral("$1,000.00"));
        QCOMPARE(f.edit("carrierPctEdit")->text(), QStringLiteral("25"));
        QCOMPARE(f.page.window()->windowTitle(), QStringLiteral("Quillmere Trip Organizer - 4711"));
        auto* detailsText = f.child<QTextEdit>("tripDetailsText");
        // The details text is filled when its tab is in front, so the tab has to be brought
        // forward before the text is read.
        f.reveal(detailsText);
        const QString details = detailsText->toPlainText();
        // figures come from the loaded editors, not from the stored net
        QVERIFY2(
            details.contains(QStringLiteral("Total Revenue: $1,250.00\nTotal Cost: $300.00\nNet Revenue: "
                                            "$950.00\nCarrier %: 25\nCarrier Make: $250.00\nCarrier earns "
                                            "26.32% of driver net\nCPM ($/mi): $1.90/mi\n")),
            qPrintable(details));
        QVERIFY(details.startsWith(QStringLiteral("ID: ") + QString::number(id) +
                                   QStringLiteral("\nTrip #: 4711\n")));
        QVERIFY(
            details.contains(QStringLiteral("Total Miles: 500.00\nLinehaul: $1,000.00\nFUSU: $200.00\n")));

        f.click("newTripButton");
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QStringLiteral("(new trip)"));
        QVERIFY(f.edit("tripNumberEdit")->text().isEmpty());
        QCOMPARE(f.table("payItemsTable")->rowCount(), 0);
        QCOMPARE(f.page.window()->windowTitle(), QStringLiteral("Quillmere Trip Organizer - Trips"));
    }

    // Switches between the stops tab and the details tab while trips are opened. The text may be
    // left stale as long as its tab is hidden, but it must be right as soon as the tab is in
    // front.
    void figuresTabShowsTheTripOpenedWhileItWasHidden()
    {
        // the figures' text waits for its tab: it must then be the last trip opened, and follow every
        // trip opened while the tab is in front
        TripsPageFixture f;
        const qint64 first = insertTrip(f.db(), QStringLiteral("A1"), QStringLiteral("01/05/2024"));
        const qint64 second = insertTrip(f.db(), QStringLiteral("B2"), QStringLiteral("01/12/2024"));
        QVERIFY(f.open());
        auto* details = f.child<QTextEdit>("tripDetailsText");
        // The line break on both sides of the number makes the match cover a whole line, so a
        // number that merely begins with A1 would not count.
        const auto shows = [details](const QString& number) {
            return details->toPlainText().contains(QStringLiteral("\nTrip #: ") + number + QLatin1Char('\n'));
        };
        f.reveal(details);
        f.page.openTripById(int(first));
        QVERIFY(shows(QStringLiteral("A1")));
        f.reveal(f.table("stopsTable"));
        // Second, first, second: the last of three opened while hidden must win. A page that
        // remembered only the first waiting trip would show A1 here.
        f.page.openTripById(int(second));
        f.page.openTripById(int(first));
        f.page.openTripById(int(second));
        f.reveal(details);
        QVERIFY2(shows(QStringLiteral("B2")), qPrintable(details->toPlainText()));
        // The box has to be at least as tall as its document, so that text filled in late is not
        // cut off or left to an inner scroll bar.
        QVERIFY(details->height() >= details->document()->size().height());
        f.page.openTripById(int(first));
        QVERIFY(shows(QStringLiteral("A1")));
        // a new trip is no figures at all, even when the tab comes forward later
        f.reveal(f.table("stopsTable"));
        f.page.openTripById(int(second));
        f.click("newTripButton");
        f.reveal(details);
        QVERIFY2(details->toPlainText().isEmpty(), qPrintable(details->toPlainText()));
    }

    // On a laptop screen the trip pane gets no more than it needs, and inside a tab the help line and
    // the totals wrap: nothing in an editor may then lie over the table beside it.
    void editorsKeepRoomForTheirWrappedText_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("100%") << 100;
        QTest::newRow("150%") << 150;
    }

    // Opens a trip in a window of fixed size at two text scales, brings each editor's tab forward
    // and checks its parts for overlap. A failure names the table and the two parts that lie over
    // each other.
    void editorsKeepRoomForTheirWrappedText()
    {
        QFETCH(int, percent);
        TripsPageFixture f;
        const qint64 id = tripWithChildren(f.db(), QStringLiteral("A1"));
        QVERIFY(f.open());
        f.page.applyUiScale(percent);
        f.page.resize(1140, 640);
        f.load(id);
        for (const char* name : {"stopsTable", "payItemsTable", "costItemsTable", "fuelTable"}) {
            QTableWidget* table = f.table(name);
            f.reveal(table);
            // Qt posts layout changes as events, and one pass can cause the next, as when a label
            // wraps and then needs more height. Several rounds let the geometry settle before it
            // is measured.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            QWidget* editor = table->parentWidget();
            // geometry() is relative to the parent widget, so rectangles can be compared only
            // between children of the same parent. Limiting the search to direct children keeps to
            // that.
            const QList<QWidget*> parts =
                editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            for (const QWidget* a : parts)
                for (const QWidget* b : parts)
                    if (a != b && a->isVisible() && b->isVisible())
                        QVERIFY2(!a->geometry().intersects(b->geometry()),
                                 qPrintable(QStringLiteral("%1: %2 %3 over %4 %5")
                                                .arg(QLatin1String(name), a->metaObject()->className(),
                                                     a->objectName(), b->metaObject()->className(),
                                                     b->objectName())));
        }
    }

    // Opens both trips once so that the figures have taken the width they need, records where the
    // parts sit, and opens the other trip again. The two trips differ in linehaul, stops and pay,
    // so their texts differ in length.
    void openingAnotherTripMovesNothingAroundIt()
    {
        // going down a week's trips, the fields stay where they are while the figures change
        TripsPageFixture f;
        const qint64 first = tripWithChildren(f.db(), QStringLiteral("A1"));
        const qint64 second = insertTrip(f.db(), QStringLiteral("B2"), QStringLiteral("01/05/2024"),
                                         {{QStringLiteral("linehaul"), 2500.0}});
        addStop(f.db(), second, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 0);
        addStop(f.db(), second, QStringLiteral("receiver"), QStringLiteral("2026-04-19T17:30:00"), 1);
        insertRow(f.db(), QStringLiteral("trip_pay_items"),
                  {{QStringLiteral("trip_id"), second},
                   {QStringLiteral("name"), QStringLiteral("Detention")},
                   {QStringLiteral("amount"), 75.5}});
        QVERIFY(f.open());
        // once each figure had the room its widest text needs
        for (const qint64 id : {second, first}) {
            f.page.openTripById(id);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
        // where the figures, buttons and tables sit once each figure had its widest text
        const auto places = [&f] {
            // Positions are converted to the page's coordinates, so a part is also seen to move
            // when one of its parents does. Comparing the lists also compares their length, which
            // would differ if a button or label were added or removed between the two calls.
            QList<QRect> rects;
            for (QWidget* part : f.page.findChildren<QWidget*>())
                if (qobject_cast<FigureLabel*>(part) || qobject_cast<QPushButton*>(part) ||
                    qobject_cast<QTableWidget*>(part))
                    rects << QRect(part->mapTo(&f.page, QPoint(0, 0)), part->size());
            return rects;
        };
        const QList<QRect> before = places();
        f.page.openTripById(second);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(places(), before);
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(second));
        // From 08:00 to 17:30 the next day is 33.5 hours, shown as 36.50. These two lines also
        // make sure that the second trip's figures really arrived; unchanged places would prove
        // little if the text had not changed.
        QCOMPARE(f.figure("stopsSummaryLabel")->text(), QStringLiteral("Stops: Rows 2 | Total Hours 36.50"));
        QCOMPARE(f.figure("payItemsSummaryLabel")->text(),
                 QStringLiteral("Pay totals: Rows 1 | Total Pay $75.50"));
    }

    // A click on the payweek column loads the trip and also sends openPayweekRequested; a click on
    // another column only loads. The payweek is stored with a leading blank and has to be sent
    // without it.
    void payweekCellOpensThatPayweek()
    {
        TripsPageFixture f;
        insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        const qint64 id = insertTrip(f.db(), QStringLiteral("2"), QStringLiteral(" 01/12/2024"));
        QStringList asked;
        QObject::connect(&f.page, &TripsPage::openPayweekRequested, &f.page,
                         [&asked](const QString& payweek) { asked << payweek; });
        QVERIFY(f.open());
        const int row = f.listRowOf(id);
        f.clickCell(f.tripList(), row, 1);
        QVERIFY(asked.isEmpty()); // another column only loads the trip
        f.clickCell(f.tripList(), row, 2);
        QCOMPARE(asked, QStringList{QStringLiteral("01/12/2024")});
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(id));
    }

    // Filters the list to one payweek and then opens a trip from the other. The filter must go
    // back to All Payweeks, as the trip would otherwise be in the form without a row to select. An
    // id that is not in the file ends in a status text.
    void openTripByIdResetsTheFilter()
    {
        TripsPageFixture f;
        const qint64 first = insertTrip(f.db(), QStringLiteral("A1"), QStringLiteral("01/05/2024"));
        insertTrip(f.db(), QStringLiteral("B2"), QStringLiteral("01/12/2024"));
        QVERIFY(f.open());
        auto* filter = f.child<QComboBox>("payweekFilterCombo");
        filter->setCurrentText(QStringLiteral("01/12/2024"));
        QCOMPARE(f.listRows(), 1);

        f.page.openTripById(int(first));
        QCOMPARE(filter->currentText(), QStringLiteral("All Payweeks"));
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(first));
        QCOMPARE(f.edit("tripNumberEdit")->text(), QStringLiteral("A1"));
        QCOMPARE(f.listCurrentRow(), f.listRowOf(first));
        QCOMPARE(f.statuses.last(), QStringLiteral("Opened trip A1 from View Payweek"));

        f.page.openTripById(9999);
        QCOMPARE(f.statuses.last(), QStringLiteral("Trip ID 9999 was not found in the Trips table"));
    }

    // The trips file is removed and open() is not called, so there is nothing to read the trip
    // from. The failure is told in the status text alone, without a prompt.
    void openTripByIdWithoutTripsFile()
    {
        TripsPageFixture f;
        QFile::remove(f.dbs.tripsPath());
        f.page.openTripById(3);
        QCOMPARE(f.statuses.last(), QStringLiteral("Unable to open trip 3 because trips.db is not open"));
        QVERIFY(f.prompts.prompts().isEmpty());
    }

    // SQLite columns accept a value of another type, so a figure may hold text, NULL or infinity.
    // 1e999 is beyond the range of a double and SQLite reads it as infinity. Miles are shown much
    // as they are stored, while a money column shows $0.00 for what holds no usable number.
    void listShowsOddStoredValuesAsBefore_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // an SQL literal
        QTest::addColumn<int>("listColumn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("real miles") << "empty_miles"
                                    << "1234.5" << 3 << "1234.5";
        QTest::newRow("NULL miles") << "empty_miles"
                                    << "NULL" << 3 << "";
        QTest::newRow("text miles") << "empty_miles"
                                    << "'about 40'" << 3 << "about 40";
        QTest::newRow("money as money") << "linehaul"
                                        << "1000.456" << 6 << "$1,000.46";
        QTest::newRow("NULL money") << "linehaul"
                                    << "NULL" << 6 << "$0.00";
        QTest::newRow("text money reads its number") << "fusu"
                                                     << "'$1,200.50'" << 7 << "$1,200.50";
        QTest::newRow("word money is no number") << "total_cost"
                                                 << "'n/a'" << 10 << "$0.00";
        QTest::newRow("infinite money is no number") << "net_revenue"
                                                     << "1e999" << 11 << "$0.00";
        QTest::newRow("infinite miles as stored") << "total_miles"
                                                  << "-1e999" << 5 << "-inf";
        QTest::newRow("a range text stays") << "total_revenue"
                                            << "'$1.00 - $2.00'" << 9 << "$1.00 - $2.00";
    }
    // Puts one odd value into one column and reads it from the list, next to a plain trip. The
    // plain row makes sure that the odd one does not change how its neighbours are shown.
    void listShowsOddStoredValuesAsBefore()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(int, listColumn);
        QFETCH(QString, shown);
        TripsPageFixture f;
        const qint64 odd = insertTrip(f.db(), QStringLiteral("ODD"), QStringLiteral("01/05/2024"));
        const qint64 plain =
            insertTrip(f.db(), QStringLiteral("PLAIN"), QStringLiteral("01/05/2024"),
                       {{QStringLiteral("empty_miles"), 10.0}, {QStringLiteral("linehaul"), 5.0}});
        // The value is joined into the statement as SQL text, because a bound string would arrive
        // as text and could stand for neither NULL nor a number such as 1e999.
        QVERIFY(exec(f.db(),
                     QStringLiteral("UPDATE trips SET %1 = %2 WHERE id = %3").arg(column, stored).arg(odd)));
        QVERIFY(f.open());
        QCOMPARE(f.listCell(f.listRowOf(odd), listColumn), shown);
        QCOMPARE(f.listCell(f.listRowOf(odd), 1), QStringLiteral("ODD"));
        QCOMPARE(f.listCell(f.listRowOf(plain), 3), QStringLiteral("10"));
        QCOMPARE(f.listCell(f.listRowOf(plain), 6), QStringLiteral("$5.00"));
        // the form gets the shown text, and a save in place keeps the row readable
        f.load(odd);
        QCOMPARE(f.edit("tripNumberEdit")->text(), QStringLiteral("ODD"));
        f.click("saveTripButton");
        QVERIFY2(f.titles(Kind::Critical).isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(f.listCell(f.listRowOf(odd), 1), QStringLiteral("ODD"));
        QCOMPARE(f.listRows(), 2);
    }

    // The cases are the ones where the widest text is not the one of the largest number: 123.75
    // has more characters than 99999, and 0.1 + 0.2 in binary is not exactly 0.3. The amount
    // 9999.995 rounds up to $10,000.00 and so gains a digit and needs more room than $9,999.00.
    void listColumnsFitEveryText_data()
    {
        QTest::addColumn<QString>("tripNo");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // an SQL literal
        // beside each case a plain trip of larger whole numbers, so the widest text is not the largest number
        QTest::newRow("decimals outgrow a larger whole number") << "1"
                                                                << "empty_miles"
                                                                << "123.75";
        QTest::newRow("a figure that is no cents value") << "2"
                                                         << "cpm"
                                                         << "0.1 + 0.2";
        QTest::newRow("a negative amount") << "3"
                                           << "linehaul"
                                           << "-1234.5";
        QTest::newRow("a short negative figure beside a long one") << "41"
                                                                   << "empty_miles"
                                                                   << "-5";
        QTest::newRow("a short negative amount beside a long one") << "42"
                                                                   << "linehaul"
                                                                   << "-5";
        QTest::newRow("an amount rounding up a digit") << "4"
                                                       << "fusu"
                                                       << "9999.995";
        QTest::newRow("a huge stored figure") << "5"
                                              << "total_miles"
                                              << "1e20";
        QTest::newRow("a text figure") << "6"
                                       << "carrier_pct"
                                       << "'about forty'";
        QTest::newRow("a NULL figure") << "7"
                                       << "total_cost"
                                       << "NULL";
        QTest::newRow("a trip number with letters") << "WWW-1"
                                                    << "empty_miles"
                                                    << "1";
        QTest::newRow("a long trip number") << "123456789012345678901234"
                                            << "empty_miles"
                                            << "1";
        QTest::newRow("an unreadable payweek") << "8"
                                               << "payweek"
                                               << "'sometime in May'";
    }
    // Compares the column widths the list chose by itself with the widths Qt finds by measuring
    // the cells. The list may get its widths by a shorter way, but the result has to fit each
    // text.
    void listColumnsFitEveryText()
    {
        QFETCH(QString, tripNo);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        TripsPageFixture f;
        const qint64 plain = insertTrip(f.db(), QStringLiteral("99999"), QStringLiteral("01/05/2024"),
                                        {{QStringLiteral("empty_miles"), 99999.0},
                                         {QStringLiteral("cpm"), 99.0},
                                         {QStringLiteral("linehaul"), 9999.0},
                                         {QStringLiteral("fusu"), 9999.0},
                                         {QStringLiteral("total_miles"), 9999.0},
                                         {QStringLiteral("carrier_pct"), 88.0},
                                         {QStringLiteral("total_cost"), 12.0},
                                         {QStringLiteral("net_revenue"), -2500.0}});
        addStop(f.db(), plain, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 0);
        addStop(f.db(), plain, QStringLiteral("receiver"), QStringLiteral("2026-04-19T06:00:00"), 1);
        const qint64 odd = insertTrip(f.db(), tripNo, QStringLiteral("01/12/2024"),
                                      {{QStringLiteral("net_revenue"), 98765432.0}});
        // ranges of hours and of net per hour wider than their headers
        addStop(f.db(), odd, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 0, 1,
                QStringLiteral("2026-04-18T09:30:00"));
        // The receiver's date is more than a year after the shipper's, which gives over 8,800
        // hours. Hours with four digits at both ends of a range make the text wider than the
        // column's title.
        addStop(f.db(), odd, QStringLiteral("receiver"), QStringLiteral("2027-04-22T06:00:00"), 1, 1,
                QStringLiteral("2027-04-22T10:00:00"));
        QVERIFY(exec(f.db(),
                     QStringLiteral("UPDATE trips SET %1 = %2 WHERE id = %3").arg(column, stored).arg(odd)));
        QVERIFY(f.open());
        QTableView* list = f.tripList();
        QHeaderView* header = list->horizontalHeader();
        QList<int> shown;
        // The widths are copied before resizeColumnsToContents() below, which overwrites them with
        // Qt's own.
        for (int c = 0; c < TripListRow::ColumnCount; ++c)
            shown << header->sectionSize(c);
        QVERIFY(header->isSectionHidden(TripListRow::Id));

        // what Qt measures cell by cell over every row
        const QFontMetrics metrics(list->font());
        // A width worked out from the number of digits is exact only if the digits 0 to 9 are
        // equally wide in the font. Where they are not, the columns may be wider than needed, and
        // the test for an exact fit is left out.
        bool digitsAlike = true;
        for (char digit = '1'; digit <= '9'; ++digit)
            digitsAlike = digitsAlike && metrics.horizontalAdvance(QLatin1Char(digit)) ==
                                             metrics.horizontalAdvance(QLatin1Char('0'));
        // By default Qt measures a limited number of rows when it fits a column; -1 makes it look
        // at every row, so the result is the width that is really needed.
        header->setResizeContentsPrecision(-1);
        list->resizeColumnsToContents();
        // Starts at the trip number, since the id column before it is hidden.
        for (int c = TripListRow::TripNo; c < TripListRow::ColumnCount; ++c) {
            const QString what = QStringLiteral("column %1: %2 shown, %3 needed")
                                     .arg(f.listHeader(c))
                                     .arg(shown.at(c))
                                     .arg(header->sectionSize(c));
            // wide enough for every text and the header; no wider than that when the digits are alike
            QVERIFY2(shown.at(c) >= header->sectionSize(c), qPrintable(what));
            if (digitsAlike)
                QVERIFY2(shown.at(c) == header->sectionSize(c), qPrintable(what));
        }
    }

    void searchFiltersTheList_data()
    {
        QTest::addColumn<QString>("payweek");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("status");
        // trips: 3100101 01/05/2024 $1,000.00; A-77 01/12/2024 $2,345.50; 3100155 12/29/2023 $875.25
        const QString all = QStringLiteral("All Payweeks");
        QTest::newRow("part of a trip number") << all << "31001" << QStringList{"3100155", "3100101"}
                                               << "Showing 2 of 3 trips matching \"31001\"";
        QTest::newRow("letters in any case")
            << all << "a-7" << QStringList{"A-77"} << "Showing 1 of 3 trips matching \"a-7\"";
        QTest::newRow("a payweek") << all << "12/29" << QStringList{"3100155"}
                                   << "Showing 1 of 3 trips matching \"12/29\"";
        QTest::newRow("money as the list shows it")
            << all << "$2,345.50" << QStringList{"A-77"} << "Showing 1 of 3 trips matching \"$2,345.50\"";
        QTest::newRow("blanks around the words")
            << all << "  875.25 " << QStringList{"3100155"} << "Showing 1 of 3 trips matching \"875.25\"";
        QTest::newRow("together with the payweek filter")
            << "01/05/2024"
            << "31001" << QStringList{"3100101"} << "Showing 1 of 1 trips matching \"31001\"";
        QTest::newRow("nothing matches")
            << all << "zzz" << QStringList{} << "Showing 0 of 3 trips matching \"zzz\"";
        QTest::newRow("only blanks show every trip")
            << all << "   " << QStringList{"3100155", "A-77", "3100101"} << "Showing all 3 trips";
    }
    // Sets the payweek filter first and then types the search, so the counts in the status refer
    // to the trips the filter has left: 1 of 1 in the row that uses both. The search text is taken
    // without the blanks around it, and blanks alone count as no search.
    void searchFiltersTheList()
    {
        QFETCH(QString, payweek);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QFETCH(QString, status);
        TripsPageFixture f;
        insertTrip(f.db(), QStringLiteral("3100101"), QStringLiteral("01/05/2024"),
                   {{QStringLiteral("linehaul"), 1000.0}});
        insertTrip(f.db(), QStringLiteral("A-77"), QStringLiteral("01/12/2024"),
                   {{QStringLiteral("linehaul"), 2345.5}});
        insertTrip(f.db(), QStringLiteral("3100155"), QStringLiteral("12/29/2023"),
                   {{QStringLiteral("linehaul"), 875.25}});
        QVERIFY(f.open());
        f.child<QComboBox>("payweekFilterCombo")->setCurrentText(payweek);
        QTest::keyClicks(f.edit("tripSearchEdit"), search);
        // QTRY_COMPARE keeps the event loop running until the status matches or a time limit is
        // reached, so the page is free to apply the search a moment after the last key. The rows
        // are compared after it, once the search has surely run.
        QTRY_COMPARE(f.statuses.last(), status);
        QCOMPARE(f.column("tripsTable", 1), shown);

        // a refresh keeps the search; clearing it shows the loaded list again
        f.click("refreshTripsButton");
        QCOMPARE(f.column("tripsTable", 1), shown);
        f.edit("tripSearchEdit")->clear();
        QTRY_COMPARE(
            f.statuses.last(),
            QStringLiteral("Showing all %1 trips").arg(payweek == QLatin1String("All Payweeks") ? 3 : 1));
    }

    // the search text a row is found by is the one of the row as it stands now, not as it was read
    void searchFollowsARowPutInPlace()
    {
        TripsPageFixture f;
        const qint64 changed = insertTrip(f.db(), QStringLiteral("3100101"), QStringLiteral("01/05/2024"));
        insertTrip(f.db(), QStringLiteral("3100155"), QStringLiteral("01/12/2024"));
        QVERIFY(f.open());
        f.edit("tripSearchEdit")->setText(QStringLiteral("31001"));
        QTRY_COMPARE(f.statuses.last(), QStringLiteral("Showing 2 of 2 trips matching \"31001\""));

        TripListModel* model = f.page.tripListModel();
        // This is a copy, so changing it has no effect on the list until it is handed back by
        // upsertRow().
        TripListRow row = model->rowAt(model->rowOfTrip(int(changed)));
        row.tripNo =
            QStringLiteral("\u00C9t\u00E9-42"); // accented letters fold as any case-insensitive match
        model->upsertRow(row);
        // Compared at once and without waiting: putting the row in place must itself take it out
        // of the list, since its new number no longer contains 31001.
        QCOMPARE(f.column("tripsTable", 1), QStringList{"3100155"});

        f.edit("tripSearchEdit")->setText(QStringLiteral("\u00C9T\u00C9-4"));
        QTRY_COMPARE(f.column("tripsTable", 1), QStringList{row.tripNo});
        // no match across two cells: the trip number's end and the payweek's start
        f.edit("tripSearchEdit")->setText(QStringLiteral("42 01/05"));
        QTRY_COMPARE(f.listRows(), 0);
        // Searching for 42 alone brings the row back between the two searches that must find
        // nothing. Otherwise the second wait for 0 rows would be met at once by the empty list of
        // the first.
        f.edit("tripSearchEdit")->setText(QStringLiteral("42"));
        QTRY_COMPARE(f.listRows(), 1);
        f.edit("tripSearchEdit")->setText(QStringLiteral("4201/05"));
        QTRY_COMPARE(f.listRows(), 0);
    }

    // a search that keeps the chosen trip in the list keeps it chosen, wherever its row moves to
    void searchKeepsTheChosenRow()
    {
        TripsPageFixture f;
        insertTrip(f.db(), QStringLiteral("31-9"), QStringLiteral("01/05/2024"));
        insertTrip(f.db(), QStringLiteral("77"), QStringLiteral("01/05/2024"));
        insertTrip(f.db(), QStringLiteral("31-10"), QStringLiteral("01/12/2024"));
        QVERIFY(f.open());
        f.clickCell(f.tripList(), 2, 1);
        QCOMPARE(f.listCell(f.listCurrentRow(), 1), QStringLiteral("31-9"));
        f.edit("tripSearchEdit")->setText(QStringLiteral("31-"));
        QTRY_COMPARE(f.listRows(), 2);
        QCOMPARE(f.listCell(f.listCurrentRow(), 1), QStringLiteral("31-9"));
        f.edit("tripSearchEdit")->clear();
        QTRY_COMPARE(f.listRows(), 3);
        QCOMPARE(f.listCell(f.listCurrentRow(), 1), QStringLiteral("31-9"));
    }

    // Checks that clicks and sorting in a searched list go by the rows that are visible. With two
    // rows left and sorted by payweek, row 1 is 31-10, which is also the trip that must be loaded.
    void searchedRowsStillLoadAndSort()
    {
        TripsPageFixture f;
        insertTrip(f.db(), QStringLiteral("31-9"), QStringLiteral("01/05/2024"));
        const qint64 wanted = insertTrip(f.db(), QStringLiteral("31-10"), QStringLiteral("01/12/2024"));
        insertTrip(f.db(), QStringLiteral("77"), QStringLiteral("01/12/2024"));
        QVERIFY(f.open());
        f.edit("tripSearchEdit")->setText(QStringLiteral("31-"));
        QTRY_COMPARE(f.listRows(), 2);
        f.clickHeader(f.tripList(), 2); // payweek ascending
        QCOMPARE(f.column("tripsTable", 1), (QStringList{"31-9", "31-10"}));
        f.clickCell(f.tripList(), 1, 1);
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(wanted));
        QCOMPARE(f.edit("tripNumberEdit")->text(), QStringLiteral("31-10"));

        // a trip opened from View Payweek that the search hides: the search gives way
        const qint64 hidden = insertTrip(f.db(), QStringLiteral("88"), QStringLiteral("01/05/2024"));
        f.page.openTripById(int(hidden));
        QCOMPARE(f.edit("tripSearchEdit")->text(), QString());
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(hidden));
        QCOMPARE(f.listCell(f.listCurrentRow(), 1), QStringLiteral("88"));
    }

    // Follows one open list through a save, an insert, a move to another payweek and a delete,
    // with no refresh in between. After each step the list must match the file and keep its sort
    // order.
    void writesUpdateTheirRowInPlace()
    {
        TripsPageFixture f;
        const qint64 kept = insertTrip(f.db(), QStringLiteral("KEEP"), QStringLiteral("01/05/2024"));
        const qint64 edited = insertTrip(f.db(), QStringLiteral("EDIT"), QStringLiteral("01/05/2024"),
                                         {{QStringLiteral("linehaul"), 100.0}});
        QVERIFY(f.open());
        // The list is sorted by a figure that the save changes, so the saved row has to be placed
        // again by its new value. At $50 it still belongs behind the $0 of KEEP.
        f.clickHeader(f.tripList(), 6); // linehaul ascending: EDIT ($100) after KEEP ($0)
        QCOMPARE(f.column("tripsTable", 1), (QStringList{"KEEP", "EDIT"}));

        f.load(edited);
        f.edit("linehaulEdit")->setText(QStringLiteral("$50"));
        f.edit("tripNumberEdit")->setText(QStringLiteral("EDITED"));
        f.click("saveTripButton");
        QVERIFY2(f.titles(Kind::Critical).isEmpty(), qPrintable(f.prompts.describe()));
        // the row shows the stored figures at its sorted place, the other row is as it was
        QCOMPARE(f.column("tripsTable", 1), (QStringList{"KEEP", "EDITED"}));
        QCOMPARE(f.listCell(f.listRowOf(edited), 6), QStringLiteral("$50.00"));
        // Column 9 is the total revenue. It was not typed, so $50.00 here shows that the row was
        // filled with the figures the save worked out.
        QCOMPARE(f.listCell(f.listRowOf(edited), 9), QStringLiteral("$50.00"));
        QCOMPARE(f.listCell(f.listRowOf(kept), 1), QStringLiteral("KEEP"));
        // the save's own sentence is the last status
        QCOMPARE(f.statuses.last(), QStringLiteral("Updated trip: EDITED"));

        // a new trip joins the list, sorted where it belongs
        f.click("newTripButton");
        f.edit("tripNumberEdit")->setText(QStringLiteral("NEW"));
        f.edit("payweekEdit")->setText(QStringLiteral("01/05/2024"));
        f.edit("linehaulEdit")->setText(QStringLiteral("75"));
        f.click("saveTripButton");
        // With 75 for the linehaul the new trip sorts behind the 50 of EDITED. Its row number 2 is
        // checked below by its id.
        QCOMPARE(f.column("tripsTable", 1), (QStringList{"KEEP", "EDITED", "NEW"}));
        const int newId = f.figure("loadedTripIdLabel")->text().toInt();
        QVERIFY(newId > int(edited));
        QCOMPARE(f.listRowOf(newId), 2);

        // moved to another payweek while the list shows one payweek: it leaves the list
        f.child<QComboBox>("payweekFilterCombo")->setCurrentText(QStringLiteral("01/05/2024"));
        f.load(edited);
        f.edit("payweekEdit")->setText(QStringLiteral("01/12/2024"));
        f.click("saveTripButton");
        QCOMPARE(f.column("tripsTable", 1), (QStringList{"KEEP", "NEW"}));
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(edited)); // the form keeps it

        // a delete takes out the one row
        f.load(kept);
        // Two answers are queued because a delete asks twice; see
        // deleteAsksTwiceAndRemovesEveryChildRow().
        f.prompts.answer(QMessageBox::Yes).answer(QMessageBox::Yes);
        f.click("deleteTripButton");
        QCOMPARE(f.column("tripsTable", 1), QStringList{"NEW"});
        QCOMPARE(f.listRowOf(kept), -1);
    }

    // An editor's own save changes the trip's stored totals: Trip Hours, Net / Hour, the figures' tab and
    // the list row show them at once, as opening the trip again would, not the figures from before.
    void editorSavesShowTheStoredFigures_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("changedLine"); // a line of the figures' tab that the save changes
        QTest::newRow("Save Pay Items") << "payItemsTable" << 0 << int(ItemsEditor::AmountColumn) << "150"
                                        << "payItemsSaveButton"
                                        << "Total Revenue: $1,350.00";
        QTest::newRow("Save Cost Items") << "costItemsTable" << 0 << int(ItemsEditor::AmountColumn) << "40"
                                         << "costItemsSaveButton"
                                         << "Total Cost: $140.00";
        QTest::newRow("Save Fuel Rows") << "fuelTable" << 0 << int(FuelEditor::CostColumn) << "300"
                                        << "saveFuelButton"
                                        << "Total Cost: $312.00";
        QTest::newRow("Save Trip") << "form" << 0 << 0 << "1100"
                                   << "saveTripButton"
                                   << "Total Revenue: $1,350.00";
        QTest::newRow("Save Stops") << "stopsTable" << 1 << int(StopsEditor::EarliestColumn)
                                    << "01/06/2024 20:00"
                                    << "saveStopsButton"
                                    << "Trip Hours: 39.00";
    }
    // Changes one value, saves it with the button of its own editor, and collects what the page
    // shows. Then the trip is loaded again from the file and the same places are compared, so the
    // page may not show anything a fresh load would not.
    void editorSavesShowTheStoredFigures()
    {
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, changedLine);
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("T-1"), QStringLiteral("01/05/2024"),
                                       {{QStringLiteral("empty_miles"), 50.0},
                                        {QStringLiteral("loaded_miles"), 500.0},
                                        {QStringLiteral("linehaul"), 1000.0},
                                        {QStringLiteral("fusu"), 200.0},
                                        {QStringLiteral("carrier_pct"), 10.0}});
        insertRow(f.db(), QStringLiteral("trip_pay_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("name"), QStringLiteral("Detention")},
                   {QStringLiteral("amount"), 50.0}});
        insertRow(f.db(), QStringLiteral("trip_cost_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("name"), QStringLiteral("Tolls")},
                   {QStringLiteral("amount"), 12.0}});
        insertRow(f.db(), QStringLiteral("trip_detail_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("group_name"), QStringLiteral("fuel")},
                   {QStringLiteral("item_type"), QStringLiteral("Truck Fuel")},
                   {QStringLiteral("cost"), 100.0},
                   {QStringLiteral("discount"), 0.0},
                   {QStringLiteral("gallons"), 25.0}});
        addStop(f.db(), trip, QStringLiteral("shipper"), QStringLiteral("2024-01-05T08:00:00"), 0);
        addStop(f.db(), trip, QStringLiteral("receiver"), QStringLiteral("2024-01-06T08:00:00"), 1);
        QVERIFY(f.open());
        f.load(trip);
        // The rows were inserted directly, so the trip has no cost item for its fuel and no totals
        // yet. This save creates them; without it the later totals would change for more than the
        // one typed value.
        f.click(
            "saveTripButton"); // the fuel row's cost item and the stored totals as a full save leaves them
        f.load(trip);
        auto* details = f.child<QTextEdit>("tripDetailsText");
        f.reveal(details);
        const QString before = details->toPlainText();
        // The line to be checked later must be missing now, or finding it after the save would say
        // nothing about the save.
        QVERIFY2(!before.contains(changedLine), qPrintable(before));

        if (button == QLatin1String("saveFuelButton"))
            f.click("editFuelButton");
        // For the form the row and column of the data table have no meaning, and the value goes
        // into the linehaul field instead of a cell.
        if (table == QLatin1String("form")) {
            f.edit("linehaulEdit")->setText(typed);
        } else {
            f.reveal(f.table(table.toLatin1().constData()));
            f.setCell(table.toLatin1().constData(), row, column, typed);
        }
        f.click(button.toLatin1().constData());
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        // The labels and the list row are read before the details tab is brought forward, so they
        // must be up to date without any help from that switch.
        const QString hours = f.figure("tripHoursLabel")->text();
        const QString perHour = f.figure("netPerHourLabel")->text();
        const int listed = f.listRowOf(trip);
        QVERIFY(listed >= 0);
        QStringList listRow;
        for (int c = 0; c < TripListRow::ColumnCount; ++c)
            listRow << f.listCell(listed, c);
        f.reveal(details);
        const QString after = details->toPlainText();
        QVERIFY2(after.contains(changedLine + QLatin1Char('\n')), qPrintable(after));

        // opening the trip again reads the file: it shows the same figures
        f.load(trip);
        // The details tab is in front again before its text is read a second time, so both
        // readings are taken under the same conditions.
        f.reveal(details);
        QCOMPARE(after, details->toPlainText());
        QCOMPARE(hours, f.figure("tripHoursLabel")->text());
        QCOMPARE(perHour, f.figure("netPerHourLabel")->text());
        QStringList reloaded;
        for (int c = 0; c < TripListRow::ColumnCount; ++c)
            reloaded << f.listCell(f.listRowOf(trip), c);
        QCOMPARE(listRow, reloaded);
    }

    // The answers are plain ints because a QList<int> needs no type registered for the test table;
    // the test casts them back to buttons. A No to the first question is a list of one, which also
    // says that the second question must not appear.
    void deleteAsksTwiceAndRemovesEveryChildRow_data()
    {
        StorageRows::addKindColumn();
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("deleted");
        const auto row = [](const char* name, const QList<int>& answers, bool deleted) {
            StorageRows::add(name, [&](QTestData& data) { data << answers << deleted; });
        };
        row("Yes, Yes deletes", {QMessageBox::Yes, QMessageBox::Yes}, true);
        row("No at the first question", {QMessageBox::No}, false);
        row("No at the final check", {QMessageBox::Yes, QMessageBox::No}, false);
    }
    // Creates two trips with full sets of children and deletes the first. The second trip keeps
    // one row in each table in every case, which would fail if a delete forgot its condition on
    // the trip.
    void deleteAsksTwiceAndRemovesEveryChildRow()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QList<int>, answers);
        QFETCH(bool, deleted);
        QM_REQUIRE_STORAGE(kind);
        TripsPageFixture f;
        // The storage is chosen before any row is inserted, so the trips go into the file of the
        // kind under test.
        QVERIFY(f.useStorage(kind));
        const qint64 id = tripWithChildren(f.db(), QStringLiteral("8080"));
        const qint64 other = tripWithChildren(f.db(), QStringLiteral("9090"));
        insertRow(f.db(), QStringLiteral("trip_detail_items"),
                  {{QStringLiteral("trip_id"), id}, {QStringLiteral("group_name"), QStringLiteral("misc")}});
        QVERIFY(f.open());
        f.load(id);
        for (int answer : answers)
            f.prompts.answer(QMessageBox::StandardButton(answer));
        f.click("deleteTripButton");
        const QList<UserPrompts::Prompt> questions = f.prompts.promptsOfKind(Kind::Question);
        // The number of questions equals the number of answers queued, so a refusal at the first
        // question must end the matter.
        QCOMPARE(questions.size(), answers.size());
        QCOMPARE(questions[0].title, QStringLiteral("Confirm Delete Trip"));
        QCOMPARE(questions[0].text,
                 QStringLiteral("Delete Trip 8080 (ID %1)?\n\nThis will also delete related "
                                "stops, pay items, cost items, fuel/detail rows, and trailers."
                                "\n\nContinue?")
                     .arg(id));
        QCOMPARE(questions[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default button at both questions, so pressing Enter twice by mistake deletes
        // nothing.
        QCOMPARE(questions[0].defaultButton, QMessageBox::No);
        if (questions.size() > 1) {
            QCOMPARE(questions[1].title, QStringLiteral("Final Delete Confirmation"));
            QCOMPARE(questions[1].text,
                     QStringLiteral("Final check:\n\nDelete Trip 8080 (ID %1) permanently?\n\nThis "
                                    "cannot be undone from inside the app.")
                         .arg(id));
            QCOMPARE(questions[1].defaultButton, QMessageBox::No);
        }
        for (const QString& table : kChildTables) {
            QCOMPARE(count(f.db(), table, id), deleted ? 0 : 1);
            QCOMPARE(count(f.db(), table, other), 1);
        }
        // detail rows of other groups stay
        QCOMPARE(
            scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trip_detail_items WHERE group_name='misc'"))
                .toInt(),
            1);
        if (deleted) {
            QCOMPARE(f.statuses.last(), QStringLiteral("Deleted Trip 8080 (ID %1).").arg(id));
            QCOMPARE(f.figure("loadedTripIdLabel")->text(), QStringLiteral("(new trip)"));
            QCOMPARE(f.listRows(), 1);
        } else {
            QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(id));
        }
    }

    void deleteNamesTheTripAsTyped_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("placeholder") << QStringLiteral("A%1");
        QTest::newRow("two placeholders") << QStringLiteral("%2-%1");
        QTest::newRow("quotes") << QStringLiteral("O'Neil \"7\"");
        QTest::newRow("unicode and spaces") << QStringLiteral("Zürich 北 7");
    }
    // The trip number is free text and may contain %1. If it were put into a message first and the
    // id filled in by a later arg() call, the id would land inside the number: A%1 with id 1 would
    // read A1.
    void deleteNamesTheTripAsTyped()
    {
        QFETCH(QString, number);
        TripsPageFixture f;
        const qint64 id = tripWithChildren(f.db(), number);
        QVERIFY(f.open());
        f.load(id);
        QCOMPARE(f.edit("tripNumberEdit")->text(), number);
        f.prompts.answer(QMessageBox::Yes).answer(QMessageBox::Yes);
        f.click("deleteTripButton");
        // The expected text is joined with + instead of arg(), so the test does not depend on the
        // very replacement it is checking.
        const QString label = QStringLiteral("Trip ") + number + QStringLiteral(" (ID ") +
                              QString::number(id) + QStringLiteral(")");
        const QList<UserPrompts::Prompt> questions = f.prompts.promptsOfKind(Kind::Question);
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions[0].text.startsWith(QStringLiteral("Delete ") + label + QStringLiteral("?\n")),
                 qPrintable(questions[0].text));
        QVERIFY2(questions[1].text.contains(label + QStringLiteral(" permanently?")),
                 qPrintable(questions[1].text));
        QCOMPARE(f.statuses.last(), QStringLiteral("Deleted ") + label + QStringLiteral("."));
        QCOMPARE(count(f.db(), QStringLiteral("trips"), id), 0);
    }

    // A missing trip_trailers table makes one of the delete statements fail. The rows of the other
    // tables, including those deleted before that point, must be back afterwards, and the trip
    // stays in the form.
    void deleteWithoutTrailersTableRollsBack()
    {
        TripsPageFixture f;
        const qint64 id = tripWithChildren(f.db(), QStringLiteral("8080"));
        QVERIFY(exec(f.db(), QStringLiteral("DROP TABLE trip_trailers")));
        QVERIFY(f.open());
        f.load(id);
        f.edit("tripNumberEdit")->clear(); // the label then names the id alone
        f.prompts.answer(QMessageBox::Yes).answer(QMessageBox::Yes);
        f.click("deleteTripButton");
        QVERIFY(f.prompts.promptsOfKind(Kind::Question)
                    .value(0)
                    .text.startsWith(QStringLiteral("Delete Trip ID ") + QString::number(id) +
                                     QStringLiteral("?\n")));
        const UserPrompts::Prompt failure = f.prompts.last();
        QCOMPARE(failure.kind, Kind::Critical);
        QCOMPARE(failure.title, QStringLiteral("Delete Trip Failed"));
        QVERIFY2(failure.text.startsWith(QStringLiteral("Could not delete trailers:\n")),
                 qPrintable(failure.text));
        QVERIFY(failure.text.contains(QStringLiteral("trip_trailers")));
        // The table that was dropped cannot be counted, so the loop passes over it.
        for (const QString& table : kChildTables)
            if (table != QLatin1String("trip_trailers"))
                QCOMPARE(count(f.db(), table, id), 1);
        QCOMPARE(f.figure("loadedTripIdLabel")->text(), QString::number(id));
    }

    // With no trip loaded the button gives an information prompt and asks nothing, so no answers
    // are queued here.
    void deleteWithoutLoadedTrip()
    {
        TripsPageFixture f;
        QVERIFY(f.open());
        f.click("deleteTripButton");
        QCOMPARE(f.prompts.last().kind, Kind::Information);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Delete Trip"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Load an existing trip before deleting."));
    }
};

// Supplies main() with an application object, which widgets need before they can be created. The
// class is declared in a .cpp and uses Q_OBJECT, so the moc file has to be included after it;
// without that the slots could not be found by name.
QTEST_MAIN(TestTripsPage)
#include "tst_tripspage.moc"
