/*
 * Drives the real main window through the ways in which it comes to work on a particular trips.db:
 * the recent list, a file named at start, a restore, newly created files and another folder. Each
 * test lays out temporary folders, makes one of them the working folder and builds the window on
 * top. Answers to prompts are queued before the action that asks for them, and an empty queue
 * afterwards shows that the questions really came. The results are then checked twice, in the
 * window's session and in the files on disk.
 */
#include "app/QuillmereDesk.h"

#include "app/DailyBackup.h"
#include "app/DataFolderBar.h"
#include "app/RecentFilesMenu.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "data/DataFolder.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseSession.h"
#include "support/ScratchSettings.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "trips/TripsPage.h"
#include "trips/TripsPageFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

// The entries are filled in when the menu is about to show, so the signal is sent by hand here.
// Gives null if the window has no such menu.
QMenu* recentMenu(QuillmereDesk& window)
{
    auto* menu = window.findChild<QMenu*>(QStringLiteral("recentFilesMenu"));
    if (menu)
        emit menu->aboutToShow(); // filled as when the driver opens it
    return menu;
}

// Entries for files carry their path as data, which sets them apart from the others, such as the
// one that clears the list. The menu must not be null.
QList<QAction*> fileActions(QMenu* menu)
{
    QList<QAction*> files;
    for (QAction* action : menu->actions())
        if (action->data().isValid())
            files << action;
    return files;
}

// -1 when there is no such file
int tripCount(const QString& path)
{
    // Checked before opening, because SQLite creates a missing file when it is opened and the test
    // would then make the very file whose absence it is checking.
    if (!QFileInfo(path).isFile())
        return -1;
    const QString name = QStringLiteral("count_connection");
    // Stays -1 if the file exists but cannot be opened.
    int count = -1;
    {
        // The handle lives in a scope of its own, since Qt wants every copy of a connection gone
        // before the connection is removed by name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open())
            count = Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// Describes a start whose data location is a temporary folder, so a test does not reach the user's
// own data. The file argument is left unset, and tests that name a file add it themselves.
DataFolder::Inputs startFrom(const QString& workingDir, const QString& dataLocation)
{
    DataFolder::Inputs inputs;
    inputs.workingDir = workingDir;
    inputs.applicationDir = QCoreApplication::applicationDirPath();
    inputs.dataLocation = dataLocation;
    return inputs;
}

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so a scale left by one of them does
    // not carry over to the next.
    void init() { AppSettings::saveUiScalePercent(100); }

    // File > Open Recent: newest first, a file that is gone greyed, a choice opened as Ctrl+O opens it
    void recentFilesReopenAndClear()
    {
        ScratchSettings settings;
        TestDatabases first;
        TestDatabases second;
        Fixture::insertTrip(second.trips(), QStringLiteral("B1"), QStringLiteral("01/05/2024"));
        second.closeConnections();
        first.closeConnections();
        // The folder "old" is never made, so this path stands for a file that has disappeared.
        const QString gone = QDir(first.dir()).filePath(QStringLiteral("old/trips.db"));
        // Remembered from oldest to newest. Opening the first file at start then puts it on top,
        // which gives the order first, second, gone.
        AppSettings::rememberOpenedTrips(gone);
        AppSettings::rememberOpenedTrips(second.tripsPath());
        // The window below gets no inputs and finds its trips.db through the working folder, so
        // this has to be set before it is built.
        WorkingDirectory cwd(first.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        QCOMPARE(window.session()->tripsPath(), first.tripsPath());

        QMenu* menu = recentMenu(window);
        QVERIFY(menu);
        QList<QAction*> files = fileActions(menu);
        QCOMPARE(files.size(), 3);
        QCOMPARE(files.at(0)->data().toString(), first.tripsPath()); // opened at start: now the newest
        QCOMPARE(files.at(1)->data().toString(), second.tripsPath());
        QCOMPARE(files.at(2)->data().toString(), QDir::cleanPath(gone));
        QVERIFY(files.at(0)->isEnabled());
        QVERIFY(files.at(1)->isEnabled());
        QVERIFY(!files.at(2)->isEnabled());

        // the trip being typed is asked about first; Cancel stays on the file
        QVERIFY(typeCostItemLeavingAmountOpen(*window.tripsPage(), QStringLiteral("Truck Wash"),
                                              QStringLiteral("40")));
        // The answer has to be queued before the trigger, because the question is asked while the
        // action runs.
        prompts.answer(QMessageBox::Cancel);
        files.at(1)->trigger();
        QCOMPARE(prompts.promptsOfKind(UserPrompts::Kind::Question).size(), 1);
        QCOMPARE(window.session()->tripsPath(), first.tripsPath());

        prompts.answer(QMessageBox::Discard);
        // The menu is filled anew, so the actions are fetched again rather than kept from before.
        // The second file is still at index 1, because the cancelled choice changed nothing.
        files = fileActions(recentMenu(window));
        files.at(1)->trigger();
        QVERIFY2(prompts.pendingAnswers() == 0, qPrintable(prompts.describe()));
        QCOMPARE(window.session()->tripsPath(), second.tripsPath());
        QCOMPARE(window.pageStack()->currentWidget(), window.tripsPage());
        QCOMPARE(AppSettings::lastOpenedTrips(), second.tripsPath());
        // Opening a file moves it to the top, so the two existing files have now changed places.
        QCOMPARE(fileActions(recentMenu(window)).first()->data().toString(), second.tripsPath());

        QAction* clear = menu->findChild<QAction*>(QStringLiteral("clearRecentAction"));
        QVERIFY(clear && clear->isEnabled());
        clear->trigger();
        // Retried for a while, as the entries need not be gone the moment the action returns.
        QTRY_VERIFY(fileActions(menu).isEmpty());
        QVERIFY(AppSettings::recentTripsFiles().isEmpty());
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("clearRecentAction"))->isEnabled());
        // the file open now is still the one the next start opens
        QCOMPARE(AppSettings::lastOpenedTrips(), second.tripsPath());
    }

    // a trips.db named at start is the one every page, the start backup and Create Missing work on
    void aFileArgumentIsTheFileOfTheRun()
    {
        ScratchSettings settings;
        TestDatabases working;
        TestDatabases named;
        working.closeConnections();
        named.closeConnections();
        // Leaves the named trips.db without a locations.db beside it, so the window has to find
        // one elsewhere.
        QVERIFY(QFile::remove(named.locationsPath()));
        TestDatabases location(false);
        WorkingDirectory cwd(working.dir());
        // The working folder holds a trips.db too, so the test passes only if the named file takes
        // precedence over it.
        DataFolder::Inputs inputs = startFrom(working.dir(), location.dir());
        inputs.fileArgument = named.tripsPath();
        ScriptedPrompts prompts;
        QuillmereDesk window(inputs); // makes the day's first backup set once it is shown
        // Connected before the window is shown, because the backup starts then and its signal
        // could otherwise be missed.
        QSignalSpy backedUp(window.dailyBackup(), &DailyBackup::finished);
        window.show();
        QVERIFY(backedUp.wait(20000));
        QCOMPARE(window.session()->tripsPath(), named.tripsPath());
        // no locations.db beside it: the one of the working folder
        QCOMPARE(window.session()->locationsPath(), working.locationsPath());
        QVERIFY(QDir(named.dir()).exists(QStringLiteral("backups")));
        QVERIFY(!QDir(working.dir()).exists(QStringLiteral("backups")));
        QVERIFY(
            window.dataFolderBar()->folderLabel()->text().contains(QDir::toNativeSeparators(named.dir())));
        QCOMPARE(AppSettings::lastOpenedTrips(), named.tripsPath());
    }

    // a restore brings back the file the run works on, not one that happens to lie in the working folder
    void aRestoreReplacesTheFileOfTheRun()
    {
        ScratchSettings settings;
        TestDatabases working;
        // Both folders hold a trips.db with one trip, W1 or N1, so a restore into the wrong folder
        // would have a real file to overwrite.
        Fixture::insertTrip(working.trips(), QStringLiteral("W1"), QStringLiteral("01/05/2024"));
        working.closeConnections();
        TestDatabases named;
        Fixture::insertTrip(named.trips(), QStringLiteral("N1"), QStringLiteral("01/05/2024"));
        named.closeConnections();
        TestDatabases location(false);
        WorkingDirectory cwd(working.dir());
        DataFolder::Inputs inputs = startFrom(working.dir(), location.dir());
        inputs.fileArgument = named.tripsPath();
        ScriptedPrompts prompts;
        QuillmereDesk window(inputs); // makes the day's first backup set, of the named file, once shown
        QSignalSpy backedUp(window.dailyBackup(), &DailyBackup::finished);
        window.show();
        // The backup must be finished before N2 is added below, so that the set holds N1 alone.
        QVERIFY(backedUp.wait(20000));
        const QList<DatabaseBackups::BackupSet> sets =
            DatabaseBackups::listBackups(QDir(named.dir()).filePath(QStringLiteral("backups")));
        QCOMPARE(sets.size(), 1);
        Fixture::insertTrip(named.trips(), QStringLiteral("N2"), QStringLiteral("01/12/2024"));
        named.closeConnections();
        // Keeps the exact bytes of the file in the working folder. A trip count would not do,
        // since both files would hold one trip after a wrong restore too.
        const QByteArray workingBefore = [&] {
            QFile file(working.tripsPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        prompts.answer(QMessageBox::Yes);
        window.restoreChosenBackup(sets.first().folder);
        QVERIFY2(prompts.pendingAnswers() == 0, qPrintable(prompts.describe()));
        // The question has to name the file that is about to be replaced, so that the user can see
        // which one it is.
        QVERIFY(prompts.promptsOfKind(UserPrompts::Kind::Question).first().text.contains(named.tripsPath()));
        // The named file held N1 and N2 before the restore; a count of 1 shows that it went back
        // to the state of the set.
        QCOMPARE(tripCount(named.tripsPath()), 1);
        QCOMPARE(window.session()->tripsPath(), named.tripsPath());
        QFile file(working.tripsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), workingBefore);
    }

    // started with nothing near it, the program makes its files in its data location, never in the working
    // folder (the home folder, from the menu)
    void createMissingMakesTheFilesInTheDataFolder()
    {
        ScratchSettings settings;
        // Both folders start without databases, so the window has no trips until the action
        // creates them.
        TestDatabases home(false);
        TestDatabases location(false);
        WorkingDirectory cwd(home.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window(startFrom(home.dir(), location.dir()));
        QVERIFY(!window.session()->hasTrips());
        QVERIFY(
            window.dataFolderBar()->folderLabel()->text().endsWith(QDir::toNativeSeparators(location.dir())));
        window.findChild<QAction*>(QStringLiteral("createDatabasesAction"))->trigger();
        // Creating the files is expected to go through without a question or a message.
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QVERIFY(QFileInfo::exists(location.tripsPath()));
        QVERIFY(QFileInfo::exists(location.locationsPath()));
        // Hidden entries count as well, so even a lock file or a temporary file left in the home
        // folder would fail this.
        QVERIFY(QDir(home.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QCOMPARE(window.session()->tripsPath(), location.tripsPath());
        QCOMPARE(window.startScreen()->databaseValue()->text(), QStringLiteral("trips.db"));
    }

    // The expected number of trips tells where the folder's file came from: 1 is a copy of the
    // current data, 0 a new empty file, 2 the folder's own file, and -1 means that none was made.
    void useAnotherFolder_data()
    {
        QTest::addColumn<QString>("holds"); // what the chosen folder holds: nothing, files, a file
        QTest::addColumn<int>("answer");    // to the copy question; NoButton: none asked
        QTest::addColumn<bool>("moved");    // the pages work on the folder's files afterwards
        QTest::addColumn<int>("trips");     // trips in the folder's trips.db afterwards; -1: none
        QTest::newRow("copy my data there") << "nothing" << int(QMessageBox::Yes) << true << 1;
        QTest::newRow("start empty there") << "nothing" << int(QMessageBox::No) << true << 0;
        QTest::newRow("cancel leaves everything") << "nothing" << int(QMessageBox::Cancel) << false << -1;
        QTest::newRow("a folder with files opens them") << "files" << int(QMessageBox::NoButton) << true << 2;
        QTest::newRow("a file is no folder") << "a file" << int(QMessageBox::NoButton) << false << -1;
    }
    void useAnotherFolder()
    {
        QFETCH(QString, holds);
        QFETCH(int, answer);
        QFETCH(bool, moved);
        QFETCH(int, trips);
        ScratchSettings settings;
        TestDatabases current;
        Fixture::insertTrip(current.trips(), QStringLiteral("MINE"), QStringLiteral("01/05/2024"));
        current.closeConnections();
        // The second folder gets databases only in the row where it is meant to hold files
        // already.
        TestDatabases synced(holds == QLatin1String("files"));
        if (holds == QLatin1String("files")) {
            Fixture::insertTrip(synced.trips(), QStringLiteral("S1"), QStringLiteral("01/05/2024"));
            Fixture::insertTrip(synced.trips(), QStringLiteral("S2"), QStringLiteral("01/12/2024"));
            synced.closeConnections();
        }
        // In the row with a file, the picker is given the path of a text file inside the folder
        // instead of the folder itself.
        const QString chosen = holds == QLatin1String("a file")
                                   ? Fixture::writeFileIn(synced.dir(), QStringLiteral("notes.txt"), "notes")
                                   : synced.dir();
        WorkingDirectory cwd(current.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        prompts.answerFile(chosen);
        // The answer to the copy question is queued after the folder, in the order in which the
        // window asks. Rows that expect no question queue nothing, so an answer left over cannot
        // hide that one was missing.
        if (answer != QMessageBox::NoButton)
            prompts.answer(QMessageBox::StandardButton(answer));
        QTest::mouseClick(window.dataFolderBar()->otherFolderButton(), Qt::LeftButton);
        QVERIFY2(prompts.pendingAnswers() == 0, qPrintable(prompts.describe()));
        QCOMPARE(prompts.promptsOfKind(UserPrompts::Kind::OpenFolder).size(), 1);
        if (holds == QLatin1String("a file"))
            QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);

        // When the move is refused or cancelled, the session has to stay on the file it had.
        const QString expected = moved ? synced.tripsPath() : current.tripsPath();
        QCOMPARE(window.session()->tripsPath(), expected);
        // The folder is remembered for later starts only if the move took place; otherwise the
        // setting stays empty.
        QCOMPARE(AppSettings::chosenDataFolder(), moved ? QDir::cleanPath(synced.dir()) : QString());
        QCOMPARE(tripCount(synced.tripsPath()), trips);
        // Both files arrive together or not at all, so locations.db is there exactly when the move
        // happened.
        QCOMPARE(QFileInfo::exists(synced.locationsPath()), moved);
        // the files worked on before stay where they are, as they were
        QCOMPARE(tripCount(current.tripsPath()), 1);
        if (moved)
            QVERIFY(window.dataFolderBar()->folderLabel()->text().contains(
                QDir::toNativeSeparators(synced.dir())));
    }
};

// The tests show real widgets, so they need a full application object and a platform to draw on.
QTEST_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
