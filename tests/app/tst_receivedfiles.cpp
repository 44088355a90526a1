/*
 * Qt tests that build pairs of scratch databases, alter the schema of one with raw SQL, and drive
 * import, opening, startup and restore against it. Dialog answers are queued in ScriptedPrompts
 * before the step that asks, so a test can check how many questions came, in what order and with
 * what wording. Results are then read back from disk by path through separate read-only
 * connections, not through the connection under test. An ordinary insert or update usually
 * follows, because a surviving trigger shows itself only when something is saved. SchemaGuard
 * remembers across tests what it has asked, so that memory is cleared before each one.
 */
#include "app/QuillmereDesk.h"
#include "app/SettingsPage.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/SchemaAudit.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "trips/TripWrites.h"
#include "widgets/PageConnection.h"
#include "widgets/SchemaGuard.h"

#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

// A trips.db received from someone else may hold triggers, views or tables of another shape. None of
// them may run at a save: such a file is refused, or comes in as its data alone.
namespace {

using Kind = UserPrompts::Kind;

// Leaves out total_miles on purpose: the row that drops that column still selects this list from
// the received file, and a dropped column here would make that query fail.
const QString kTripColumns = QStringLiteral("id, trip_no, payweek, linehaul, fusu");

// Three trips with a pay item and a stop each, as a driver's file holds them.
void fillTrips(QSqlDatabase& db)
{
    // Each trip gets figures of its own, so a lost, swapped or overwritten row shows in a
    // comparison: trip 2 is T-2 with payweek 01/02/2027, linehaul 1002, fusu 21 and a Detention
    // item of 50.
    for (int i = 1; i <= 3; ++i) {
        const qint64 id = Fixture::insertTrip(
            db, QStringLiteral("T-%1").arg(i), QStringLiteral("01/0%1/2027").arg(i),
            {{QStringLiteral("linehaul"), 1000.0 + i}, {QStringLiteral("fusu"), 10.5 * i}});
        Fixture::insertRow(db, QStringLiteral("trip_pay_items"),
                           {{QStringLiteral("trip_id"), id},
                            {QStringLiteral("name"), QStringLiteral("Detention")},
                            {QStringLiteral("amount"), 25.0 * i}});
        Fixture::insertRow(db, QStringLiteral("trip_stops"),
                           {{QStringLiteral("trip_id"), id},
                            {QStringLiteral("stop_type"), QStringLiteral("shipper")},
                            {QStringLiteral("location_code"), QStringLiteral("CHI")},
                            {QStringLiteral("appt"), QStringLiteral("2027-01-01T08:00:00")},
                            {QStringLiteral("stop_order"), 0}});
    }
}

// Reads through a connection of its own that is opened read-only, so probing a file can neither
// change it nor set off a trigger in it. The rows are copied into the list before the connection
// is removed, and the removal frees the fixed name for the next call.
QList<QVariantList> rowsOf(const QString& path, const QString& sql)
{
    const QString name = QStringLiteral("received_files_probe");
    QString error;
    QSqlDatabase db =
        DatabaseLocator::openShortLivedConnection(name, path, QStringLiteral("QSQLITE_OPEN_READONLY"), error);
    const QList<QVariantList> rows = Fixture::rows(db, sql);
    DatabaseLocator::removeShortLivedConnection(db, name);
    return rows;
}

// An empty result means the file holds no trigger and no view. Tables and indexes are not counted,
// so leftover tables need a check of their own.
QList<QVariantList> schemaCode(const QString& path)
{
    return rowsOf(path,
                  QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger','view')"));
}

// Finds the button by its object name, which must match the one set in the page. When there is
// none, qFail marks the test as failed but does not leave the calling test function, which goes on
// to its next line.
void click(QWidget& page, const char* name)
{
    auto* button = page.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!button)
        QTest::qFail(name, __FILE__, __LINE__);
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

// What a Save Trip does to the file: one new trip with its pay item, and one trip changed.
bool saveOneTrip(const QString& path, QString& error)
{
    const QString name = QStringLiteral("received_files_save");
    QSqlDatabase db;
    // The steps below are chained on ok, so the first failure skips the rest, while the close at
    // the end still runs whichever step failed.
    bool ok = DatabaseLocator::openAuditedConnection(db, name, path, error);
    int newId = 0;
    const QVariantList values =
        TripWrites::tripRowValues(QStringLiteral("T-NEW"), QStringLiteral("01/08/2027"), 10, 100, 500, 20, 0,
                                  TripFigures{}, TripHours{});
    // insertTrip fills newId, which replaceItems then needs to tie the Layover item to the new
    // trip, so the order matters. Between them the three steps insert into trips, write to
    // trip_pay_items and update trips, which gives triggers on any of these a chance to fire.
    ok = ok && TripWrites::insertTrip(db, values, newId, error) &&
         TripWrites::replaceItems(db, QStringLiteral("trip_pay_items"), newId,
                                  {TripWrites::ItemRow{QStringLiteral("Layover"), 75.0}}, error) &&
         Fixture::exec(db, QStringLiteral("UPDATE trips SET linehaul = 2000 WHERE trip_no = 'T-2'"));
    DatabaseLocator::closeNamedConnection(db, name);
    return ok;
}

} // namespace

// A slot whose name ends in _data supplies the rows for the slot of the same name without it, and
// QTest runs that test once for each row.
class TestReceivedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row. Without it, a question already asked in one row
    // would count as asked in the next, and the prompt counts would depend on the order of the
    // tests.
    void init() { SchemaGuard::resetAsked(); }

    void importedFileRunsNothingOfItsOwn_data()
    {
        QTest::addColumn<QStringList>("changes"); // made to the received file after its rows
        QTest::addColumn<QString>("refusal");     // the question's sentence; empty: imported whole
        QTest::addColumn<QString>("tripColumns"); // the trips columns the received file still has

        // If this trigger came along, each insert would leave only the newest trip: a save into
        // T-1, T-2 and T-3 would end with T-NEW alone instead of four trips. The refusal is
        // compared as the start of the question, so this row spells out the whole text and the
        // others only its beginning.
        QTest::newRow("a trigger that deletes the other trips")
            << QStringList{"CREATE TRIGGER w AFTER INSERT ON trips BEGIN DELETE FROM trips WHERE id<>NEW.id; "
                           "END"}
            << "trips.db holds a trigger 'w' that this program did not make; it could change your data when "
               "you "
               "save. Import only the data?"
            << kTripColumns;
        // The trips stay intact here, so comparing rows would not reveal the trigger. The table it
        // fills is looked for by name at the end of the test.
        QTest::newRow("a trigger that copies every pay item away")
            << QStringList{"CREATE TABLE taken (trip_id INTEGER, name TEXT, amount REAL)",
                           "CREATE TRIGGER c AFTER INSERT ON trip_pay_items BEGIN INSERT INTO taken SELECT "
                           "trip_id, name, amount FROM trip_pay_items; END"}
            << "trips.db holds a trigger 'c' that this program did not make" << kTripColumns;
        // Selecting from the view gives the same three rows as the table did, so the file looks
        // normal to a reader. An insert into trips would instead run the trigger and empty
        // kept_trips. The question is expected to name the view first, though the file holds a
        // trigger too.
        QTest::newRow("trips is a view with an INSTEAD OF trigger")
            << QStringList{"ALTER TABLE trips RENAME TO kept_trips",
                           "CREATE VIEW trips AS SELECT * FROM kept_trips",
                           "CREATE TRIGGER i INSTEAD OF INSERT ON trips BEGIN DELETE FROM kept_trips; END"}
            << "trips.db holds a view 'trips' that this program did not make" << kTripColumns;
        // The message names six absent columns and counts the other 8, so 14 are lacking in all.
        // Since linehaul and fusu are among them, the rows can be compared only on the three
        // columns listed last. The later update of linehaul works only if the import put the rows
        // into a table of the program's own shape.
        QTest::newRow("trips with another table's columns")
            << QStringList{"ALTER TABLE trips RENAME TO old_trips",
                           "CREATE TABLE trips (id INTEGER PRIMARY KEY, trip_no TEXT, payweek TEXT, name "
                           "TEXT)",
                           "INSERT INTO trips SELECT id, trip_no, payweek, 'x' FROM old_trips",
                           "DROP TABLE old_trips"}
            << "trips.db has a table trips without the columns empty_miles, loaded_miles, total_miles, "
               "linehaul, "
               "fusu, carrier_pct, 8 more, which this program needs; saving would fail."
            << "id, trip_no, payweek";
        QTest::newRow("a missing column")
            << QStringList{"ALTER TABLE trips DROP COLUMN total_miles"}
            << "trips.db has a table trips without the column total_miles" << kTripColumns;
        // approved_by is NOT NULL and has no default, so an insert that names only trip_id, name
        // and amount would fail. The old rows are given 'office' just so that they can be copied
        // into the new table.
        QTest::newRow("a column that must be filled")
            << QStringList{"ALTER TABLE trip_pay_items RENAME TO old_items",
                           "CREATE TABLE trip_pay_items (id INTEGER PRIMARY KEY AUTOINCREMENT, trip_id "
                           "INTEGER, "
                           "name TEXT, amount REAL, approved_by TEXT NOT NULL)",
                           "INSERT INTO trip_pay_items SELECT id, trip_id, name, amount, 'office' FROM "
                           "old_items",
                           "DROP TABLE old_items"}
            << "trips.db has a column 'approved_by' in its table trip_pay_items that must be filled"
            << kTripColumns;
        // Nothing here hinders a save: an insert that does not mention the new columns gets 'me'
        // for driver and NULL for odometer, and an index runs no statements of its own. The file
        // is therefore expected to come in whole, without the extra question.
        QTest::newRow("extra columns with defaults")
            << QStringList{"ALTER TABLE trips ADD COLUMN driver TEXT DEFAULT 'me'",
                           "ALTER TABLE trips ADD COLUMN odometer REAL",
                           "CREATE INDEX ix_mine ON trips(driver)"}
            << QString() << kTripColumns;
    }
    void importedFileRunsNothingOfItsOwn()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, refusal);
        QFETCH(QString, tripColumns);
        // files stands for the driver's own folder and received for the file that was sent. The
        // OLD trip must be gone after the import, since the rows are later compared with the
        // received ones exactly.
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("OLD"), QStringLiteral("12/25/2026"));
        files.closeConnections();
        TestDatabases received;
        fillTrips(received.trips());
        for (const QString& change : changes)
            QVERIFY(Fixture::exec(received.trips(), change));
        received.closeConnections();
        const QString tripsSql =
            QStringLiteral("SELECT ") + tripColumns + QStringLiteral(" FROM trips ORDER BY id");
        const QString itemsSql =
            QStringLiteral("SELECT id, trip_id, name, amount FROM trip_pay_items ORDER BY id");
        const QList<QVariantList> sourceTrips = rowsOf(received.tripsPath(), tripsSql);
        const QList<QVariantList> sourceItems = rowsOf(received.tripsPath(), itemsSql);
        QCOMPARE(sourceTrips.size(), 3);
        // Read after the probes above, so the later comparison covers only what the check and the
        // import did. If the file cannot be opened the result is an empty array, which then fails
        // to match the real content.
        const QByteArray sourceBytes = [&] {
            QFile file(received.tripsPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        // the whole file is refused wherever it would replace the driver's
        QString notOurs;
        QCOMPARE(DatabaseFileTransfer::isProgramDatabase(received.tripsPath(), true, notOurs),
                 refusal.isEmpty());

        // Set before the page is built, because nothing passed to the page names the driver's
        // file: the import reaches files.tripsPath() by way of the working directory.
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        // Answers are used in the order they are queued: the file choice, then the data-only
        // question if the file is refused, then the replacement. That is why the data-only
        // question is found at index 1 below.
        prompts.answerFile(received.tripsPath());
        if (!refusal.isEmpty())
            prompts.answer(QMessageBox::Yes); // import only the data
        prompts.answer(QMessageBox::Yes);     // the replacement itself
        click(page, "importTripsButton");
        QVERIFY2(prompts.last().title == QStringLiteral("Trips Database Imported"),
                 qPrintable(prompts.describe()));
        if (!refusal.isEmpty()) {
            const UserPrompts::Prompt question = prompts.prompts().at(1);
            QCOMPARE(question.kind, Kind::Question);
            QVERIFY2(question.text.startsWith(refusal), qPrintable(question.text));
            QVERIFY(question.text.endsWith(QStringLiteral(" Import only the data?")));
            // With No as the default, pressing Enter without reading does not start the import.
            QCOMPARE(question.defaultButton, QMessageBox::No);
            QVERIFY(schemaCode(files.tripsPath()).isEmpty());
        }
        // the rows are the received file's rows, and the received file is as it came
        QCOMPARE(rowsOf(files.tripsPath(), tripsSql), sourceTrips);
        // Both id and trip_id are part of this query, so the pay items must still point to the
        // trips they belonged to, not merely carry the same names and amounts.
        QCOMPARE(rowsOf(files.tripsPath(), itemsSql), sourceItems);
        QFile source(received.tripsPath());
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.readAll(), sourceBytes);

        // one ordinary save changes the saved trips and nothing else
        QString error;
        // Expected afterwards are the three imported trips plus T-NEW, with T-2 raised from 1002
        // to 2000, and three Detention items plus one Layover, which makes four of each. A trigger
        // that deletes or a column that must be filled would upset these counts or make the save
        // fail.
        QVERIFY2(saveOneTrip(files.tripsPath(), error), qPrintable(error));
        const QList<QVariantList> after =
            rowsOf(files.tripsPath(), QStringLiteral("SELECT trip_no, linehaul FROM trips "
                                                     "ORDER BY id"));
        QCOMPARE(after.size(), 4);
        QCOMPARE(after.at(0).at(0).toString(), QStringLiteral("T-1"));
        QCOMPARE(after.at(1).at(1).toDouble(), 2000.0);
        QCOMPARE(after.at(3).at(0).toString(), QStringLiteral("T-NEW"));
        QCOMPARE(rowsOf(files.tripsPath(), QStringLiteral("SELECT COUNT(*) FROM trip_pay_items"))
                     .at(0)
                     .at(0)
                     .toInt(),
                 4);
        // schemaCode sees only triggers and views, so the tables that some rows added are looked
        // up by name. A data-only import must not bring them along.
        if (!refusal.isEmpty())
            QVERIFY(rowsOf(files.tripsPath(), QStringLiteral("SELECT name FROM sqlite_master WHERE name IN "
                                                             "('taken','kept_trips')"))
                        .isEmpty());
    }

    void declinedDataOnlyChangesNothing()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("KEEP"), QStringLiteral("12/25/2026"));
        files.closeConnections();
        TestDatabases received;
        fillTrips(received.trips());
        QVERIFY(Fixture::exec(received.trips(), QStringLiteral("CREATE TRIGGER w AFTER INSERT ON trips BEGIN "
                                                               "DELETE FROM trips; END")));
        received.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        // Only two answers are queued, the file and a No, and the count of two prompts below shows
        // that no replacement question follows the No.
        prompts.answerFile(received.tripsPath()).answer(QMessageBox::No);
        click(page, "importTripsButton");
        QCOMPARE(prompts.prompts().size(), 2);
        QCOMPARE(rowsOf(files.tripsPath(), QStringLiteral("SELECT trip_no FROM trips")),
                 (QList<QVariantList>{{QStringLiteral("KEEP")}}));
        // The absence of a backup shows that the import stopped before it began to prepare a
        // replacement, not merely that the old rows were put back.
        QVERIFY(QDir(files.dir()).entryList({QStringLiteral("*pre_import_backup*")}, QDir::Files).isEmpty());
    }

    // A file opened in place (at start or with Open trips.db) is read-only until only its data is kept.
    void fileInPlaceIsReadOnlyUntilOnlyItsDataIsKept_data()
    {
        QTest::addColumn<bool>("keepData");
        QTest::newRow("kept read-only") << false;
        QTest::newRow("only its data kept") << true;
    }
    void fileInPlaceIsReadOnlyUntilOnlyItsDataIsKept()
    {
        QFETCH(bool, keepData);
        TestDatabases files;
        fillTrips(files.trips());
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("CREATE TRIGGER w AFTER INSERT ON trips BEGIN "
                                                            "DELETE FROM trips WHERE id<>NEW.id; END")));
        files.closeConnections();
        // Selects every column, so keeping only the data must preserve each trip in full and not
        // just the columns other tests compare.
        const QList<QVariantList> before =
            rowsOf(files.tripsPath(), QStringLiteral("SELECT * FROM trips ORDER BY id"));

        DatabaseSession session;
        session.setTripsPath(files.tripsPath());
        QWidget page;
        PageConnection connection(&session, PageConnection::File::Trips, QStringLiteral("received_page"),
                                  &page);
        ScriptedPrompts prompts;
        // Queued before ensureOpen, because the question is asked while the connection is being
        // opened. Declining still yields an open connection, so the trips can be read, but writes
        // through it are refused.
        prompts.answer(keepData ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(connection.ensureOpen());
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().title, QStringLiteral("Database Check"));
        QVERIFY2(prompts.last().text.startsWith(
                     QStringLiteral("trips.db holds a trigger 'w' that this program did "
                                    "not make; it could change your data when you save.")),
                 qPrintable(prompts.last().text));
        // the file's own schema may not call what SQLite does not know to be harmless
        QCOMPARE(Fixture::scalar(connection.db(), QStringLiteral("PRAGMA trusted_schema")).toInt(), 0);

        // Had the insert run with the trigger still there, the three earlier trips would be
        // deleted. With the data kept there must be four rows, the first three unchanged; when
        // declined, the insert itself fails and three remain.
        QSqlQuery insert(connection.db());
        const bool saved = insert.exec(QStringLiteral("INSERT INTO trips (trip_no, payweek) VALUES ('T-NEW', "
                                                      "'01/08/2027')"));
        QCOMPARE(saved, keepData);
        const QList<QVariantList> after =
            rowsOf(files.tripsPath(), QStringLiteral("SELECT * FROM trips ORDER BY id"));
        QCOMPARE(after.mid(0, 3), before);
        QCOMPARE(after.size(), keepData ? 4 : 3);
        QCOMPARE(schemaCode(files.tripsPath()).isEmpty(), keepData);
        QCOMPARE(DatabaseLocator::foreignSchemaOf(files.tripsPath()).isEmpty(), keepData);
        // the file as it was stays beside it
        const QStringList backups =
            QDir(files.dir()).entryList({QStringLiteral("trips.db.pre_import_backup_*")}, QDir::Files);
        QCOMPARE(backups.size(), keepData ? 1 : 0);
        // The single entry is trigger w, which shows that the backup was taken before the schema
        // was replaced and still holds the file as it was received.
        if (keepData)
            QCOMPARE(schemaCode(files.filePath(backups.first())).size(), 1);

        // asked once a run: opening again says nothing more
        DatabaseLocator::closeNamedConnection(connection.db(), QStringLiteral("received_page"));
        QVERIFY(connection.ensureOpen());
        QCOMPARE(prompts.prompts().size(), 1);
        if (keepData)
            return;
        // Open trips.db on the same file asks again, and Yes keeps only the data
        prompts.answer(QMessageBox::Yes);
        // Choosing the file explicitly asks again even though the question was already answered in
        // this run, so an earlier No is not final. After the Yes, the insert below succeeds and
        // the count goes from 3 to 4.
        QVERIFY(connection.openFile(files.tripsPath()));
        QCOMPARE(prompts.prompts().size(), 2);
        QVERIFY(schemaCode(files.tripsPath()).isEmpty());
        QSqlQuery again(connection.db());
        QVERIFY(again.exec(QStringLiteral("INSERT INTO trips (trip_no) VALUES ('T-NEW')")));
        QCOMPARE(rowsOf(files.tripsPath(), QStringLiteral("SELECT COUNT(*) FROM trips")).at(0).at(0).toInt(),
                 4);
    }

    // at start the driver is asked at once, before any page or import has tried to save into the file
    void startAsksToKeepOnlyTheData_data()
    {
        QTest::addColumn<bool>("keepData");
        QTest::newRow("declined: every connection reads only") << false;
        QTest::newRow("only its data kept") << true;
    }
    void startAsksToKeepOnlyTheData()
    {
        QFETCH(bool, keepData);
        TestDatabases files;
        fillTrips(files.trips());
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("CREATE TRIGGER w AFTER INSERT ON trips BEGIN "
                                                            "DELETE FROM trips WHERE id<>NEW.id; END")));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        // The working directory and the answer must both be in place before the window is built,
        // since startup finds the file and asks without any click from the test.
        prompts.answer(keepData ? QMessageBox::Yes : QMessageBox::No);
        QuillmereDesk window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits with the event loop running, as the question may come only after the window is
        // shown. A plain comparison could look too early and see no prompt.
        QTRY_COMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().title, QStringLiteral("Database Check"));
        QVERIFY2(prompts.last().text.startsWith(QStringLiteral("trips.db holds a trigger 'w'")),
                 qPrintable(prompts.last().text));
        QCOMPARE(schemaCode(files.tripsPath()).isEmpty(), keepData);

        // an operation's own connection (the PDF import's) writes only into a clean file
        QSqlDatabase db;
        QString error;
        // This connection is opened apart from the window, so it shows that the driver's answer
        // holds for the file and not just for the connection that asked. Opening succeeds in both
        // cases; only the insert tells them apart.
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("received_import"), files.tripsPath(),
                                                     error));
        QSqlQuery insert(db);
        QCOMPARE(insert.exec(QStringLiteral("INSERT INTO trips (trip_no) VALUES ('T-NEW')")), keepData);
        // Ends the statement before its connection is closed, so that it holds nothing in the file
        // when the rows are counted through another connection.
        insert.finish();
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("received_import"));
        QCOMPARE(rowsOf(files.tripsPath(), QStringLiteral("SELECT COUNT(*) FROM trips")).at(0).at(0).toInt(),
                 keepData ? 4 : 3);
    }

    // a backup set copied from such a file holds the same trigger: restoring it whole is refused
    void backupSetWithATriggerIsNotRestoredWhole()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("KEEP"), QStringLiteral("12/25/2026"));
        files.closeConnections();
        TestDatabases set;
        fillTrips(set.trips());
        QVERIFY(Fixture::exec(set.trips(), QStringLiteral("CREATE TRIGGER w AFTER INSERT ON trips BEGIN "
                                                          "DELETE FROM trips; END")));
        set.closeConnections();
        DatabaseBackups::BackupSet backup;
        backup.folder = set.dir();
        backup.tripsPath = set.tripsPath();
        QString error;
        // No prompts are scripted, because a restore reports the refusal through its return value
        // and error text instead of offering to take the data alone. The KEEP trip read back below
        // shows that the current file was not overwritten before the check.
        QVERIFY(!DatabaseBackups::restoreBackup(backup, files.tripsPath(), QString(), error));
        QVERIFY2(error.startsWith(QStringLiteral("trips.db holds a trigger 'w'")), qPrintable(error));
        QCOMPARE(rowsOf(files.tripsPath(), QStringLiteral("SELECT trip_no FROM trips")),
                 (QList<QVariantList>{{QStringLiteral("KEEP")}}));
    }
};

// Supplies main, which creates the application object the widgets need and runs the slots. The moc
// file is included below because a class with Q_OBJECT is declared in this source file and not in
// a header.
QTEST_MAIN(TestReceivedFiles)
#include "tst_receivedfiles.moc"
