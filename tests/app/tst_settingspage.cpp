/*
 * Drives the settings page through its own buttons, boxes and labels, found by object name, and
 * compares what it shows, saves, emits and writes to disk. The export and import tests put
 * databases in a folder, make that folder the working directory, queue the answers the page's
 * dialogs will get, and then click. Afterwards they read the recorded prompts, the copied files
 * and the activity rows kept in trips.db. The UI scale is a stored setting shared by the tests, so
 * it is put back to 100 before each run.
 */
#include "app/SettingsPage.h"
#include "common/AppSettings.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// Reads one value from a database file over a connection that lives for this call alone. The
// result is turned into text before the connection is removed, and the removal lets the next call
// use the same fixed name again.
QString markerOf(const QString& path, const QString& sql)
{
    const QString name = QStringLiteral("settings_test_probe");
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
    const QString value = Fixture::scalar(db, sql).toString();
    DatabaseLocator::removeShortLivedConnection(db, name);
    return value;
}

// The trip numbers joined by commas in one string, so a single comparison shows both that the
// expected trip is there and that no other came with it: a file with E1 and E2 would not compare
// equal to "E1".
QString tripNumbers(const QString& path)
{
    return markerOf(path, QStringLiteral("SELECT GROUP_CONCAT(trip_no) FROM trips"));
}

QList<QVariantList> activityRows(TestDatabases& files)
{
    return Fixture::rows(files.trips(), QStringLiteral("SELECT import_mode, truck_number, pdf_name FROM "
                                                       "settlement_import_log WHERE source_hash = "
                                                       "'database_activity' ORDER BY id"));
}

void click(SettingsPage& page, const char* name)
{
    auto* button = page.findChild<QPushButton*>(QString::fromLatin1(name));
    // A missing button is reported under its object name. qFail records the failure but does not
    // leave the calling test, so the test's next lines still run.
    if (!button)
        QTest::qFail(name, __FILE__, __LINE__);
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test and every data row. Without it the 175 saved by one test
    // would be the starting scale of the next.
    void init() { AppSettings::saveUiScalePercent(100); }

    // The spin box can hold a scale the preset list does not have. 130 shows 90% although the
    // preset 125% is nearer, so the list falls back to one fixed entry and does not look for the
    // closest.
    void opensOnTheSavedScale_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<QString>("preset");
        QTest::newRow("130 has no preset") << 130 << "90%";
        QTest::newRow("125 is a preset") << 125 << "125%";
        QTest::newRow("75 has no preset") << 75 << "90%";
    }
    void opensOnTheSavedScale()
    {
        QFETCH(int, saved);
        QFETCH(QString, preset);
        // Saved before the page is built, because the page takes the stored scale when it is
        // constructed.
        AppSettings::saveUiScalePercent(saved);
        SettingsPage page(nullptr);
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("presetCombo"))->currentText(), preset);
        QCOMPARE(page.findChild<QSpinBox*>(QStringLiteral("customSpin"))->value(), saved);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("currentScaleLabel"))->text(),
                 QStringLiteral("Current selected scale: %1%").arg(saved));
        // The expected size comes from AppSettings, so this checks that the preview follows the
        // scale, not which point size belongs to it.
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("previewLabel"))->font().pointSize(),
                 AppSettings::uiFontPointSize(saved));
    }

    // Choosing a preset carries through to the spin box and the preview font, but it must neither
    // store the scale nor tell the application until it is applied.
    void presetPreviewsWithoutSaving()
    {
        SettingsPage page(nullptr);
        QSignalSpy changed(&page, &SettingsPage::uiScaleChanged);
        auto* combo = page.findChild<QComboBox*>(QStringLiteral("presetCombo"));
        // Chosen by text, so the presets may change their order. If the entry were gone, findText
        // would give -1 and the spin box would not reach 150.
        combo->setCurrentIndex(combo->findText(QStringLiteral("150%")));
        QCOMPARE(page.findChild<QSpinBox*>(QStringLiteral("customSpin"))->value(), 150);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("previewLabel"))->font().pointSize(),
                 AppSettings::uiFontPointSize(150));
        // Still the 100 that init stored.
        QCOMPARE(AppSettings::loadUiScalePercent(), 100);
        QCOMPARE(changed.count(), 0);
    }

    void applyAndResetSaveAndEmit()
    {
        SettingsPage page(nullptr);
        QSignalSpy changed(&page, &SettingsPage::uiScaleChanged);
        auto* spin = page.findChild<QSpinBox*>(QStringLiteral("customSpin"));
        spin->setValue(74); // below the range: the box keeps 75
        QCOMPARE(spin->value(), 75);
        spin->setValue(175);
        click(page, "applyButton");
        QCOMPARE(AppSettings::loadUiScalePercent(), 175);
        // One signal in all, so the two setValue calls before the click emitted none.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 175);

        AppSettings::saveUiScalePercent(100);
        click(page, "resetButton");
        QCOMPARE(AppSettings::loadUiScalePercent(), 100);
        // The reset emits although 100 was already stored at this point, and it brings the spin
        // box and the preset list back from 175.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toInt(), 100);
        QCOMPARE(spin->value(), 100);
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("presetCombo"))->currentText(),
                 QStringLiteral("100%"));
    }

    void exportWritesACopyAndLogsIt_data()
    {
        QTest::addColumn<bool>("trips");
        QTest::newRow("trips") << true;
        QTest::newRow("locations") << false;
    }
    // Both databases get a row of their own, E1 in trips and ABC in locations, so a button that
    // copied the wrong file would be caught by the contents of the copy.
    void exportWritesACopyAndLogsIt()
    {
        QFETCH(bool, trips);
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("E1"), QStringLiteral("01/05/2024"));
        Fixture::insertRow(files.locations(), QStringLiteral("locations"), {{QStringLiteral("code"), "ABC"}});
        // The page gets no session and no path here, so the folder of the databases has to be the
        // working directory before the page is built.
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        // The exports folder is not made by this test, so the export has to cope with a target
        // folder that may not be there yet.
        const QString target = files.filePath(QStringLiteral("exports/copy.db"));
        prompts.answerFile(target);
        click(page, trips ? "exportTripsButton" : "exportLocationsButton");

        const QString word = trips ? QStringLiteral("Trips") : QStringLiteral("Locations");
        // The save dialog and the closing message. The target does not exist, so no overwrite
        // question comes between them.
        QCOMPARE(prompts.prompts().size(), 2);
        const UserPrompts::Prompt dialog = prompts.prompts().first();
        QCOMPARE(dialog.kind, UserPrompts::Kind::SaveFile);
        QCOMPARE(dialog.title, QStringLiteral("Export ") + word + QStringLiteral(" Database"));
        // For a file dialog the recorded text is the suggested file name.
        QCOMPARE(dialog.text,
                 trips ? QStringLiteral("trips_backup.db") : QStringLiteral("locations_backup.db"));
        QCOMPARE(dialog.filter, QStringLiteral("SQLite Database (*.db);;All Files (*)"));
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
        QCOMPARE(prompts.last().title, word + QStringLiteral(" Database Exported"));
        QCOMPARE(prompts.last().text, word + QStringLiteral(" database exported successfully.\n\n") + target);
        if (trips)
            QCOMPARE(tripNumbers(target), QStringLiteral("E1"));
        else
            QCOMPARE(markerOf(target, QStringLiteral("SELECT code FROM locations")), QStringLiteral("ABC"));
        // The row names the database that was copied, not the name given to the copy; the chosen
        // target stands in the last column.
        QCOMPARE(activityRows(files),
                 (QList<QVariantList>{{"Export", trips ? "trips.db" : "locations.db", target}}));
    }

    void exportOntoAnExistingFileAsksFirst()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        const QString target = files.filePath(QStringLiteral("old_backup.db"));
        // Plain text instead of a database, so that any writing to the file would show in its
        // bytes.
        QVERIFY(Fixture::writeTextFile(target, "older backup"));
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        // The answers are queued in the order the page asks: first the file dialog, then the
        // overwrite question.
        prompts.answerFile(target).answer(QMessageBox::No);
        click(page, "exportTripsButton");
        QCOMPARE(prompts.prompts().size(), 2);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Question);
        QCOMPARE(prompts.last().title, QStringLiteral("Confirm Overwrite"));
        QCOMPARE(prompts.last().text, QStringLiteral("This file already exists:\n\n") + target +
                                          QStringLiteral("\n\nOverwrite it?"));
        // No is the default, so pressing Enter without reading keeps the older file.
        QCOMPARE(prompts.last().defaultButton, QMessageBox::No);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("older backup"));
        // An export that was turned down leaves no row in the log.
        QVERIFY(activityRows(files).isEmpty());

        // cancelling the dialog stops silently
        prompts.clear();
        // An empty path is what a cancelled file dialog returns. The dialog itself is then the one
        // prompt recorded, with no message after it.
        prompts.answerFile(QString());
        click(page, "exportTripsButton");
        QCOMPARE(prompts.prompts().size(), 1);
    }

    void exportWithoutDatabaseFails()
    {
        // With false the folder is made without trips.db and locations.db.
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        prompts.answerFile(empty.filePath(QStringLiteral("copy.db")));
        click(page, "exportLocationsButton");
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Export Locations Database Failed"));
        QCOMPARE(prompts.last().text, QStringLiteral("locations.db is not open or could not be found."));
        // An empty copy left behind could be taken for a backup.
        QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("copy.db"))));
    }

    // the file copies have no files to copy on the office database: the page says so and offers none, and
    // gives them back once the files are open again
    void fileCopiesAreForFilesOnly()
    {
        TestDatabases files;
        DatabaseSession session;
        session.setTripsPath(files.tripsPath());
        session.setLocationsPath(files.locationsPath());
        SettingsPage page(&session);
        // isVisible is true only for a widget whose window is shown, so without this the note
        // would count as invisible in both states.
        page.show();
        const char* const buttons[] = {"exportTripsButton", "importTripsButton", "exportLocationsButton",
                                       "importLocationsButton"};
        auto* note = page.findChild<QLabel*>(QStringLiteral("filesOnlyLabel"));
        QVERIFY(note);
        QVERIFY(!note->isVisible());
        QString error;
        // The host is a made-up name, so switching to a server must succeed without a connection
        // being made.
        QVERIFY2(
            session.useServer(QStringLiteral("host=office.example dbname=fleet user=anna"), QString(), error),
            qPrintable(error));
        QVERIFY(note->isVisible());
        for (const char* name : buttons)
            QVERIFY2(!page.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled(), name);
        // Setting the trips path alone ends the server state, and the two locations buttons come
        // back with it.
        session.setTripsPath(files.tripsPath());
        QVERIFY(!note->isVisible());
        for (const char* name : buttons)
            QVERIFY2(page.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled(), name);
    }

    void importReplacesWithABackupAndLogsIt()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("OLD"), QStringLiteral("01/05/2024"));
        TestDatabases incoming;
        Fixture::insertTrip(incoming.trips(), QStringLiteral("NEW"), QStringLiteral("01/12/2024"));
        // Closed first, so that the file to be imported is completely written and not held open by
        // the test.
        incoming.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        prompts.answerFile(incoming.tripsPath()).answer(QMessageBox::Yes);
        click(page, "importTripsButton");

        // The file dialog, the confirmation and the closing message.
        QCOMPARE(prompts.prompts().size(), 3);
        const UserPrompts::Prompt confirm = prompts.prompts().at(1);
        QCOMPARE(confirm.title, QStringLiteral("Confirm Trips Database Import"));
        QCOMPARE(confirm.text,
                 QStringLiteral("Importing this file will replace the current trips.db used by the "
                                "application.\n\nA safety backup of the existing database will be "
                                "created before replacement.\n\nSource:\n") +
                     incoming.tripsPath() + QStringLiteral("\n\nContinue?"));
        QCOMPARE(confirm.kind, UserPrompts::Kind::Warning);
        QCOMPARE(confirm.buttons, QMessageBox::Yes | QMessageBox::No);
        // As with overwriting, the default answer is the one that changes nothing.
        QCOMPARE(confirm.defaultButton, QMessageBox::No);
        QCOMPARE(prompts.last().title, QStringLiteral("Trips Database Imported"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("Trips database imported successfully. Restart the application "
                                "before continuing work."));
        QCOMPARE(tripNumbers(files.tripsPath()), QStringLiteral("NEW"));
        // The part of the name after the prefix varies, so the backup is found by pattern.
        const QStringList backups =
            QDir(files.dir()).entryList({QStringLiteral("trips.db.pre_import_backup_*")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The backup holds OLD and the file in use NEW, which proves that the copy was taken
        // before the replacement.
        QCOMPARE(tripNumbers(files.filePath(backups.first())), QStringLiteral("OLD"));
        // For an import the last column holds the source, where an export has the target.
        QCOMPARE(activityRows(files), (QList<QVariantList>{{"Import", "trips.db", incoming.tripsPath()}}));
    }

    void importRefusals_data()
    {
        // The paths are known only when the test runs, so the source column carries a keyword and
        // %1 in the message is filled in later.
        QTest::addColumn<QString>("source"); // "self": the file in use; "text": a file that is no database
        QTest::addColumn<QString>("expected");
        QTest::newRow("the file in use") << "self"
                                         << "Source and target database are the same file:\n%1";
        QTest::newRow("not a database") << "text"
                                        << "The selected file is not a valid SQLite database:\n%1";
    }
    void importRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("KEEP"), QStringLiteral("01/05/2024"));
        QSqlDatabase inUse;
        QString error;
        // Opened under a fixed name, as a part of the program still using trips.db would hold it,
        // to see what the import does with such a connection.
        QVERIFY(DatabaseLocator::openNamedConnection(inUse, QStringLiteral("trips_connection"),
                                                     files.tripsPath(), error));
        QString sourcePath = files.tripsPath();
        if (source == QLatin1String("text")) {
            // The name ends in .db, so the refusal has to come from the contents and not from the
            // extension.
            sourcePath = files.filePath(QStringLiteral("notes.db"));
            QVERIFY(Fixture::writeTextFile(sourcePath, "not a database"));
        }
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        prompts.answerFile(sourcePath).answer(QMessageBox::Yes);
        click(page, "importTripsButton");
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Import Trips Database Failed"));
        QCOMPARE(prompts.last().text, expected.arg(sourcePath));
        // the connections were closed before the attempt; a restart is still needed
        QVERIFY(!inUse.isOpen());
        // Closed but still registered under its name; the test removes it itself at the end.
        QVERIFY(QSqlDatabase::contains(QStringLiteral("trips_connection")));
        QCOMPARE(tripNumbers(files.tripsPath()), QStringLiteral("KEEP"));
        // An import that replaced nothing leaves neither a backup nor a log row.
        QVERIFY(QDir(files.dir()).entryList({QStringLiteral("*pre_import_backup*")}, QDir::Files).isEmpty());
        QVERIFY(activityRows(files).isEmpty());
        DatabaseLocator::closeNamedConnection(inUse, QStringLiteral("trips_connection"));
    }

    // another application's SQLite file is refused before the confirmation, with a warning
    void importRefusesAnotherApplicationsDatabase()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("KEEP"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        const QString foreign = files.filePath(QStringLiteral("recipes.db"));
        {
            // Opening the path creates the file and the table makes it a real SQLite database, so
            // the check for a valid file passes and the missing trips table has to give it away.
            QString error;
            QSqlDatabase db =
                DatabaseLocator::openShortLivedConnection(QStringLiteral("foreign"), foreign, error);
            QVERIFY(Fixture::exec(db, QStringLiteral("CREATE TABLE recipes (id INTEGER PRIMARY KEY)")));
            DatabaseLocator::removeShortLivedConnection(db, QStringLiteral("foreign"));
        }
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        // No Yes is queued, since the confirmation must not be reached.
        prompts.answerFile(foreign);
        click(page, "importTripsButton");
        QCOMPARE(prompts.prompts().size(), 2);
        // A warning, where the refusals after the confirmation are critical messages.
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Warning);
        QCOMPARE(prompts.last().title, QStringLiteral("Import Trips Database Failed"));
        // The message goes on after the comma, so only its beginning is compared.
        QVERIFY2(prompts.last().text.startsWith(
                     QStringLiteral("The file is not a trips.db of this program: it has "
                                    "no table trips,")),
                 qPrintable(prompts.last().text));
        QCOMPARE(tripNumbers(files.tripsPath()), QStringLiteral("KEEP"));
        QVERIFY(QDir(files.dir()).entryList({QStringLiteral("*pre_import_backup*")}, QDir::Files).isEmpty());
        QVERIFY(activityRows(files).isEmpty());
    }

    void declinedImportChangesNothing()
    {
        TestDatabases files;
        TestDatabases incoming;
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        SettingsPage page(nullptr);
        prompts.answerFile(incoming.locationsPath()).answer(QMessageBox::No);
        click(page, "importLocationsButton");
        // The file dialog and the confirmation; after a No there is no closing message.
        QCOMPARE(prompts.prompts().size(), 2);
        QCOMPARE(prompts.last().title, QStringLiteral("Confirm Locations Database Import"));
        QVERIFY(prompts.last().text.startsWith(QStringLiteral(
            "Importing this file will replace the current locations.db used by the application.")));
        // Declining must leave the databases open, unlike an import that is confirmed and then
        // fails, which has closed the connections by then.
        QVERIFY(files.trips().isOpen());
        QVERIFY(QDir(files.dir()).entryList({QStringLiteral("*pre_import_backup*")}, QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
