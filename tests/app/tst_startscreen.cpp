/*
 * Tests the start screen on its own and inside the main window: its summary and guide texts, the
 * background check for damaged files, and the backups made at start and at quit. A session looks
 * for the databases in the working directory and the screen reads through that session, so the
 * folder is set first, then the files are located, then the screen is built. Where a worker thread
 * takes part, semaphores hold it at a known point while the test acts. The hooks for checks and
 * copies are shared by the whole process and must be taken back before the next test.
 */
#include "app/DailyBackup.h"
#include "app/QuillmereDesk.h"
#include "app/StartScreen.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseChecks.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/TransactionScope.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

class TestStartScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutDatabases()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        DatabaseSession screenSession;
        // Looks in the working directory, which is why the folder is set before it.
        screenSession.locateFiles();
        StartScreen screen{&screenSession};
        QCOMPARE(screen.databaseValue()->text(), QStringLiteral("No database open"));
        // A missing trips.db reads as not available, while a missing locations.db reads as a count
        // of 0.
        QCOMPARE(screen.tripsValue()->text(), QStringLiteral("Not available"));
        QCOMPARE(screen.locationsValue()->text(), QStringLiteral("0"));
        QCOMPARE(screen.payweekValue()->text(), QStringLiteral("None"));
        QCOMPARE(screen.backupValue()->text(), QStringLiteral("Not Available"));
        QCOMPARE(screen.activityValue()->text(), QStringLiteral("No recent activity available."));
        // The screen is not shown in this test, so isVisible would be false for any label.
        // isHidden reports whether the label itself was hidden.
        QVERIFY(!screen.missingFilesHint()->isHidden());
        QVERIFY(screen.missingFilesHint()->text().startsWith(
            QStringLiteral("trips.db and locations.db could not")));
        // The screen removes the connections it opened for its summary, also when it found no
        // files.
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    void summaryOfAFilledDatabase()
    {
        TestDatabases files;
        for (const char* code : {"ABC", "XYZ", "QRS"})
            Fixture::insertRow(files.locations(), QStringLiteral("locations"),
                               {{QStringLiteral("code"), code}});
        // date order, not text order: 01/05/2024 is newer than 12/30/2023
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        // Added after T1 but with an older date: the newest payweek comes from T1, while T2 is the
        // latest trip because it was entered last.
        Fixture::insertTrip(files.trips(), QStringLiteral("T2"), QStringLiteral("12/30/2023"));
        // A blank trip still counts, so the total is 3, but it gives neither a payweek nor a
        // latest trip.
        Fixture::insertTrip(files.trips(), QStringLiteral("  "), QStringLiteral("  "));
        // The fixture's connections are closed so that the check of connection names at the end
        // sees the screen's alone.
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        DatabaseSession screenSession;
        screenSession.locateFiles();
        StartScreen screen{&screenSession};
        QCOMPARE(screen.databaseValue()->text(), QStringLiteral("trips.db"));
        QCOMPARE(screen.tripsValue()->text(), QStringLiteral("3"));
        QCOMPARE(screen.locationsValue()->text(), QStringLiteral("3"));
        QCOMPARE(screen.payweekValue()->text(), QStringLiteral("01/05/2024"));
        // no import_history table: only the latest trip with a number
        QCOMPARE(screen.activityValue()->text(), QStringLiteral("\u2022 Latest trip: T2"));
        QVERIFY(screen.missingFilesHint()->isHidden());
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    void firstStartTexts_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("welcome");
        QTest::addColumn<QStringList>("guideSays");
        // The unwanted texts keep the three states apart. "holds no trips", for example, belongs
        // to the empty file and must be missing both without a file and with trips in it.
        QTest::addColumn<QStringList>("guideNeverSays");
        QTest::newRow("no trips file") << "none"
                                       << "Welcome to Quillmere Trip Organizer."
                                       << QStringList{"trips.db", "locations.db", "working folder",
                                                      "Trips page", "Import Settlement PDF"}
                                       << QStringList{"Welcome back", "holds no trips"};
        QTest::newRow("empty trips file")
            << "empty"
            << "Welcome to Quillmere Trip Organizer."
            << QStringList{"holds no trips yet", "New Trip", "Save Trip / Changes", "Import Settlement PDF",
                           "Edit Settlement"}
            << QStringList{"Welcome back", "found no trips.db"};
        QTest::newRow("trips file with trips")
            << "data"
            << "Welcome back." << QStringList{"View Payweek", "Settings"}
            << QStringList{"holds no trips", "found no trips.db", "New Trip"};
    }
    void firstStartTexts()
    {
        QFETCH(QString, state);
        QFETCH(QString, welcome);
        QFETCH(QStringList, guideSays);
        QFETCH(QStringList, guideNeverSays);
        // Without databases for "none"; the other two states have the files, and "data" gets one
        // trip.
        TestDatabases files(state != QLatin1String("none"));
        if (state == QLatin1String("data"))
            Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        DatabaseSession screenSession;
        screenSession.locateFiles();
        StartScreen screen{&screenSession};
        QCOMPARE(screen.welcomeLabel()->text(), welcome);
        // the path may carry invisible break points; the words around it are what the driver reads
        const QString guide = screen.guideLabel()->text().remove(QChar(0x200B));
        for (const QString& text : guideSays)
            QVERIFY2(guide.contains(text), qPrintable(text + QStringLiteral(" missing from: ") + guide));
        for (const QString& text : guideNeverSays)
            QVERIFY2(!guide.contains(text), qPrintable(text + QStringLiteral(" wrongly in: ") + guide));
        // The guide names the file in use with its full path, written with the platform's own
        // separators.
        if (state != QLatin1String("none"))
            QVERIFY(guide.contains(QDir::toNativeSeparators(files.tripsPath())));
    }

    void importHistoryTableIsCounted()
    {
        TestDatabases files;
        // The table is not part of the fixture's databases, so the test adds it. Its two records
        // then give a line of their own ahead of the latest trip.
        Fixture::exec(files.trips(),
                      QStringLiteral("CREATE TABLE import_history (id INTEGER PRIMARY KEY, note TEXT)"));
        Fixture::exec(files.trips(), QStringLiteral("INSERT INTO import_history (note) VALUES ('a'), ('b')"));
        Fixture::insertTrip(files.trips(), QStringLiteral("9001"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        DatabaseSession session;
        session.locateFiles();
        const StartScreen screen(&session);
        // These are the bare lines; the bullets come in where the label's text is put together.
        QCOMPARE(screen.recentActivityLines(),
                 (QStringList{QStringLiteral("Import history contains 2 records"),
                              QStringLiteral("Latest trip: 9001")}));
    }

    // the damage check runs in a worker: a refresh says nothing of a changed file until it is read, then
    // the damage and the restore offer are said as before
    void damageFoundByTheWorkerIsOfferedForRestore()
    {
        TestDatabases files;
        // 400 trips with 300 characters each make at least 120,000 bytes, so the middle of the
        // file lies among the trips' pages, far from the header at its start.
        for (int i = 0; i < 400; ++i)
            Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i), QStringLiteral("01/05/2024"),
                                {{QStringLiteral("created_at"), QString(300, QLatin1Char('c'))}});
        files.closeConnections();
        // A whole copy made before the damage, under the name an import gives its backup, so that
        // there is something to restore from.
        QVERIFY(QFile::copy(files.tripsPath(),
                            files.tripsPath() + QStringLiteral(".pre_import_backup_20270101_000000")));
        WorkingDirectory cwd(files.dir());
        DatabaseSession screenSession;
        screenSession.locateFiles();
        StartScreen screen{&screenSession};
        // From here on a refresh leaves reading the files to the worker.
        screen.deferHealthChecks();
        QVERIFY(screen.recoveryHint()->isHidden());
        {
            // The block closes the file, so the damage is written out before the screen looks
            // again.
            QFile file(files.tripsPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The header stays whole, so the file still looks like a SQLite database and the
            // damage shows only when its pages are read.
            file.seek(file.size() / 2);
            file.write(QByteArray(4096, '\xff'));
        }
        screen.refreshStartScreen();
        QVERIFY(screen.recoveryHint()->isHidden()); // not read yet, and the refresh did not wait to read it
        // Connected before the check starts, so that its end cannot be missed.
        QSignalSpy checked(&screen, &StartScreen::filesChecked);
        screen.checkFilesInBackground();
        // The check has only been started: the call returns while the worker still reads.
        QVERIFY(screen.checkingFiles());
        QVERIFY(checked.wait(20000));
        QVERIFY(!screen.checkingFiles());
        QVERIFY2(screen.recoveryHint()->text().startsWith(QStringLiteral("trips.db is damaged")),
                 qPrintable(screen.recoveryHint()->text()));
        QVERIFY(!screen.recoveryHint()->isHidden());
        // The restore is offered because the copy made above is there to take.
        QVERIFY(!screen.restoreButton()->isHidden());
        // an unchanged file is not read again at the next visit
        screen.refreshStartScreen();
        // The refresh started no new check, and the damage already found is still shown.
        QVERIFY(!screen.checkingFiles());
        QVERIFY(!screen.recoveryHint()->isHidden());
    }

    // a save that comes while the worker still checks its file waits for the check: it writes into a clean
    // file, and into a damaged one it writes nothing and says why
    void saveDuringTheCheckWaitsForIt_data()
    {
        // Both rows go through the same wait; they differ in what the check finds and so in what
        // becomes of the save.
        QTest::addColumn<bool>("damaged");
        QTest::newRow("clean file: the save waits, then writes") << false;
        QTest::newRow("damaged file: the save waits, then is refused") << true;
    }
    void saveDuringTheCheckWaitsForIt()
    {
        QFETCH(bool, damaged);
        TestDatabases files;
        // Enough bulk that overwriting the middle hits the trips and leaves the small table the
        // save writes to untouched.
        for (int i = 0; i < 400; ++i)
            Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i), QStringLiteral("01/05/2024"),
                                {{QStringLiteral("created_at"), QString(300, QLatin1Char('c'))}});
        files.closeConnections();
        QVERIFY(QFile::copy(files.tripsPath(),
                            files.tripsPath() + QStringLiteral(".pre_import_backup_20270101_000000")));
        WorkingDirectory cwd(files.dir());
        DatabaseSession session;
        session.locateFiles();
        StartScreen screen{&session};
        screen.deferHealthChecks();
        {
            // changed since the screen first read it: the worker reads it again
            QFile file(files.tripsPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // In the row with a clean file the contents stay as they are, and only the new time
            // below makes it count as changed.
            if (damaged) {
                // the trips' pages, far from the small table the save writes
                file.seek(file.size() / 2);
                file.write(QByteArray(4096, '\xff'));
            }
            // One minute back, so that the time surely differs from the one the screen saw.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        }

        // the check of trips.db is held until the save has said that it waits
        QSemaphore entered;
        // The two semaphores work in opposite directions: entered tells the test that the check
        // has begun, held keeps the check from going on until the save has said that it waits.
        QSemaphore held;
        const QString trips = session.tripsPath();
        // Runs in the thread that does the check. The paths are compared as files, so a different
        // spelling of the same path still matches, and a check of locations.db passes without
        // stopping.
        DatabaseChecks::setBeforeCheckHook([&](const QString& path) {
            if (QFileInfo(path) == QFileInfo(trips)) {
                entered.release();
                held.tryAcquire(1, 20000); // bounded: a save that does not wait fails the test, not hangs it
            }
        });
        QStringList notes;
        // The note comes when the save starts to wait. Releasing the check from here proves the
        // order: had the save not waited, there would be no note and the check would stay held
        // until its time ran out.
        DatabaseChecks::setWaitNote([&](const QString& text) {
            notes << text;
            held.release();
        });
        // The hooks refer to local variables of this test. The guard takes them back also when a
        // QVERIFY returns early, and it runs before the semaphores are destroyed because it was
        // declared after them.
        const auto cleanUp = qScopeGuard([] {
            DatabaseChecks::setBeforeCheckHook({});
            DatabaseChecks::setWaitNote({});
        });
        screen.checkFilesInBackground();
        // From here the worker is inside the check of trips.db, so the save below is sure to meet
        // it.
        QVERIFY(entered.tryAcquire(1, 20000));

        QSqlDatabase db;
        QString error;
        QVERIFY2(DatabaseLocator::openNamedConnection(db, QStringLiteral("save_during_check"), trips, error),
                 qPrintable(error));
        bool written = false;
        {
            TransactionScope transaction(db);
            // The transaction opens and the insert succeeds even with a damaged file; it is the
            // commit that refuses.
            QVERIFY(transaction.isActive());
            QVERIFY(Fixture::exec(db, QStringLiteral("INSERT INTO settlement_meta (settlement_date, apr) "
                                                     "VALUES ('01/05/2024', 1.5)")));
            written = transaction.commit(error);
        }
        // Said once, however many steps of the save had to do with the file.
        QCOMPARE(notes, QStringList{QStringLiteral("Checking trips.db\u2026")});
        QVERIFY(!screen.checkingFiles()); // the save went on only once the check was done
        QCOMPARE(written, !damaged);
        // Counted after the scope has ended. With a damaged file 0 rows show that the insert was
        // undone and not just reported as failed.
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM settlement_meta")).toInt(),
                 damaged ? 0 : 1);
        if (damaged) {
            QVERIFY2(error.startsWith(QStringLiteral("trips.db is damaged (")), qPrintable(error));
            // The error has to tell the user what became of the entry, not just that the file is
            // damaged.
            QVERIFY2(error.contains(QStringLiteral("nothing was saved")), qPrintable(error));
            // The finished check has updated the screen by itself; no refresh is called here.
            QVERIFY(!screen.restoreButton()->isHidden());
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(screen.recoveryHint()->isHidden());
        }
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("save_during_check"));
    }

    // the window's start reads no file's health before it is shown: its worker finds a damaged trips.db
    // afterwards, and the start screen offers the restore
    void windowStartLeavesTheDamageCheckToTheWorker()
    {
        TestDatabases files;
        for (int i = 0; i < 400; ++i)
            Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i), QStringLiteral("01/05/2024"),
                                {{QStringLiteral("created_at"), QString(300, QLatin1Char('c'))}});
        files.closeConnections();
        QVERIFY(QFile::copy(files.tripsPath(),
                            files.tripsPath() + QStringLiteral(".pre_import_backup_20270101_000000")));
        {
            // Damaged before the window exists, so its very first reading of the file meets the
            // damage.
            QFile file(files.tripsPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() / 2);
            file.write(QByteArray(4096, '\xff'));
        }
        WorkingDirectory cwd(files.dir());
        // Takes the place of real dialogs, which would stop the test to wait for an answer.
        ScriptedPrompts prompts;
        QuillmereDesk window;
        StartScreen* screen = window.startScreen();
        // Building the window starts no check; showing it does.
        QVERIFY(!screen->checkingFiles());
        QVERIFY(screen->recoveryHint()->isHidden()); // not read yet: the window did not wait for it
        // Connected before the window is shown, since the check may be over soon after.
        QSignalSpy checked(screen, &StartScreen::filesChecked);
        window.show();
        QVERIFY(checked.wait(20000));
        QVERIFY2(screen->recoveryHint()->text().startsWith(QStringLiteral("trips.db is damaged")),
                 qPrintable(screen->recoveryHint()->text()));
        QVERIFY(!screen->restoreButton()->isHidden());
    }

    // in the window: a new location saved while locations.db is still checked says so in the status bar,
    // waits for the check and is then stored
    void windowSaveDuringTheCheckSaysItWaits()
    {
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QSemaphore entered;
        QSemaphore held;
        const QString locations = files.locationsPath();
        // Set before the window is shown, because that is what starts the check to be held.
        DatabaseChecks::setBeforeCheckHook([&](const QString& path) {
            if (QFileInfo(path) == QFileInfo(locations)) {
                entered.release();
                held.tryAcquire(1, 20000); // bounded: a save that does not wait fails the test, not hangs it
            }
        });
        const auto cleanUp = qScopeGuard([] { DatabaseChecks::setBeforeCheckHook({}); });
        QStringList messages;
        // The message that the save waits is itself what lets the check go on. The messages are
        // collected because a later one replaces it in the status bar.
        connect(window.statusBar(), &QStatusBar::messageChanged, this, [&](const QString& message) {
            messages << message;
            if (message == QStringLiteral("Checking locations.db\u2026"))
                held.release();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The check has reached locations.db and is held there, so the save cannot slip in ahead
        // of it.
        QVERIFY(entered.tryAcquire(1, 20000));
        QVERIFY(window.startScreen()->checkingFiles());

        // Row 2 is the page for locations. The stack has switched to it when currentWidget is
        // asked for in the next line.
        window.navigationList()->setCurrentRow(2);
        QWidget* page = window.pageStack()->currentWidget();
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("newButton")), Qt::LeftButton);
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("codeEdit")), QStringLiteral("ABC"));
        // The click returns when the save is done, its wait for the check included, so the results
        // can be compared right away.
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);

        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // Had the save gone on without waiting, the check would still be running here.
        QVERIFY(!window.startScreen()->checkingFiles());
        QVERIFY2(messages.contains(QStringLiteral("Checking locations.db\u2026")),
                 qPrintable(messages.join('|')));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Saved location: ABC"));
        // Read over the fixture's connection, so the row is in the file and not just on the page.
        QCOMPARE(Fixture::scalar(files.locations(),
                                 QStringLiteral("SELECT COUNT(*) FROM locations WHERE code = 'ABC'"))
                     .toInt(),
                 1);
    }

    void tripsDatabaseWithoutTripsTable()
    {
        TestDatabases files(false);
        // A file of zero bytes is a valid, empty SQLite database. It opens without an error but
        // has no tables.
        QVERIFY(Fixture::writeTextFile(files.tripsPath(), QByteArray()));
        WorkingDirectory cwd(files.dir());
        DatabaseSession screenSession;
        screenSession.locateFiles();
        StartScreen screen{&screenSession};
        // The file counts as open and is named, although nothing in it can be counted.
        QCOMPARE(screen.databaseValue()->text(), QStringLiteral("trips.db"));
        QCOMPARE(screen.tripsValue()->text(), QStringLiteral("Not available"));
        QCOMPARE(screen.payweekValue()->text(), QStringLiteral("None"));
        QCOMPARE(screen.activityValue()->text(), QStringLiteral("No recent activity available."));
        // -1 stands for a count that could not be made, to keep it apart from a table with 0 rows.
        QCOMPARE(screen.countTableRows(QStringLiteral("trips")), -1);
    }

    void describesTheTripsFileOpenedElsewhere()
    {
        TestDatabases nearby;
        Fixture::insertTrip(nearby.trips(), QStringLiteral("NEAR"), QStringLiteral("01/05/2024"));
        nearby.closeConnections();
        TestDatabases other;
        Fixture::insertTrip(other.trips(), QStringLiteral("FAR1"), QStringLiteral("02/02/2024"));
        Fixture::insertTrip(other.trips(), QStringLiteral("FAR2"), QStringLiteral("02/09/2024"));
        other.closeConnections();
        WorkingDirectory cwd(nearby.dir());
        DatabaseSession screenSession;
        // Finds the databases nearby, so the screen starts with their one trip.
        screenSession.locateFiles();
        StartScreen screen{&screenSession};
        QCOMPARE(screen.tripsValue()->text(), QStringLiteral("1"));

        // as a page's file dialog does
        screenSession.setTripsPath(other.tripsPath());
        // The new path is taken up at a refresh. The count going from 1 to 2 shows that the screen
        // reads the file set in the session and not the one in the working directory.
        screen.refreshStartScreen();
        QCOMPARE(screen.tripsValue()->text(), QStringLiteral("2"));
        QCOMPARE(screen.payweekValue()->text(), QStringLiteral("02/09/2024"));
        QCOMPARE(screen.activityValue()->text(), QStringLiteral("\u2022 Latest trip: FAR2"));
    }

    void tripsFileLockedByAnotherWriter()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        // another program in the middle of writing holds the file exclusively
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("BEGIN EXCLUSIVE")));
        // Written inside the open transaction, so it becomes visible to others only with the
        // COMMIT further down.
        Fixture::insertTrip(files.trips(), QStringLiteral("T2"), QStringLiteral("01/12/2024"));
        WorkingDirectory cwd(files.dir());
        // The clock covers both locating the files and building the screen, since either could
        // stop at the lock.
        QElapsedTimer clock;
        clock.start();
        DatabaseSession screenSession;
        screenSession.locateFiles();
        StartScreen screen{&screenSession};
        // Qt's SQLite driver waits 5000 ms for a lock by default, so even one wait of that length
        // would go over the limit.
        QVERIFY2(clock.elapsed() < 5000,
                 qPrintable(QStringLiteral("window held for %1 ms").arg(clock.elapsed())));
        // A locked file gives the same texts as one without trips data; the screen shows no
        // half-read numbers.
        QCOMPARE(screen.tripsValue()->text(), QStringLiteral("Not available"));
        QCOMPARE(screen.payweekValue()->text(), QStringLiteral("None"));
        QCOMPARE(screen.activityValue()->text(), QStringLiteral("No recent activity available."));
        // The fixture's own connection is the one left, so the screen removed its connections also
        // after failing to read.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList{files.trips().connectionName()});

        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("COMMIT")));
        screen.refreshStartScreen();
        // T1 and the T2 committed just before: the screen recovers with a plain refresh.
        QCOMPARE(screen.tripsValue()->text(), QStringLiteral("2"));
        QCOMPARE(screen.payweekValue()->text(), QStringLiteral("01/12/2024"));
    }

    void failedBackupIsSaidUnderLastBackup()
    {
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        DatabaseSession screenSession;
        screenSession.locateFiles();
        int copies = 0;
        // The function is called once for each file to copy. The first copy is really made and the
        // second fails, so the backup breaks off with a set half done.
        DatabaseBackups::setCopyFunction(
            [&copies](const QString& source, const QString& target, QString& error) {
                if (++copies == 2) {
                    error = QStringLiteral("database or disk is full");
                    return false;
                }
                return DatabaseBackups::sqliteCopy(source, target, error);
            });
        bool made = false;
        QString error;
        // A fixed time, so that the texts on the screen can be compared word for word.
        const QDateTime morning(QDate(2027, 1, 3), QTime(8, 12));
        const bool ok = DatabaseBackups::backupAtStart(screenSession.tripsPath(),
                                                       screenSession.locationsPath(), morning, made, error);
        // An empty function brings back the normal copying. This comes before the first check that
        // could leave the test, because the function refers to the local counter.
        DatabaseBackups::setCopyFunction({});
        QVERIFY(!ok);

        // Built after the failure and still aware of it, so the failure is kept outside the
        // screen.
        StartScreen screen{&screenSession};
        // The set that was half done does not count as a last backup.
        QCOMPARE(screen.backupValue()->text(), QStringLiteral("Not Available"));
        QVERIFY(!screen.backupFailureValue()->isHidden());
        QCOMPARE(screen.backupFailureValue()->text(),
                 QStringLiteral("The backup of 01/03/2027 08:12 failed: database or disk is full."));

        // a backup that succeeds later takes the line away
        QVERIFY2(DatabaseBackups::backupAtStart(screenSession.tripsPath(), screenSession.locationsPath(),
                                                morning.addSecs(3600), made, error),
                 qPrintable(error));
        screen.refreshStartScreen();
        // The second try is stamped 3600 seconds after 08:12, hence 09:12.
        QCOMPARE(screen.backupValue()->text(), QStringLiteral("01/03/2027 09:12"));
        QVERIFY(screen.backupFailureValue()->isHidden());
    }

    void programStartClearsLeftoversBeforeTheDaysBackup()
    {
        TestDatabases files;
        files.closeConnections();
        const QString root = files.filePath(DatabaseBackups::kFolderName);
        // what killed runs left: a copy beside trips.db, and this morning's unfinished set
        const QString copy =
            Fixture::writeFileIn(files.dir(), QStringLiteral(".trips.db.copy-AbCdEf"), "part");
        // Named with the present time, so it looks like a set begun just now; the start must clear
        // it all the same and not take it for the day's backup.
        const QString unfinished =
            root + QStringLiteral("/.incomplete-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")) +
            QStringLiteral("-Abcdef");
        // Makes the backups folder on the way, which the link below needs too.
        QVERIFY(QDir().mkpath(unfinished));
        Fixture::writeFileIn(unfinished, QStringLiteral("trips.db"), "part");
        // and a link named like a set, to a folder that must stay as it is
        QTemporaryDir elsewhere;
        Fixture::writeFileIn(elsewhere.path(), QStringLiteral("notes.txt"), "keep me");
        // The name has the form of a real set, so cleaning up or listing by name alone would
        // follow the link into the other folder.
        QVERIFY(QFile::link(elsewhere.path(), root + QStringLiteral("/2023-06-01_120000")));

        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // The leftovers are gone as soon as the window is built, before it is shown and the day's
        // backup begins.
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!QFileInfo::exists(unfinished));
        // the day's set is made once the window is up, the status bar saying so meanwhile
        QSignalSpy backedUp(window.dailyBackup(), &DailyBackup::finished);
        window.show();
        // Lets the window handle the events of being shown, which is where the backup starts.
        QCoreApplication::processEvents();
        QCOMPARE(window.statusBar()->currentMessage(), DailyBackup::runningText());
        QVERIFY(backedUp.wait(20000));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // One set: the link is not counted, and the unfinished folder was not turned into a set.
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 1);
        // The backup's time depends on the clock, so the text is compared with the stamp of the
        // set in the list.
        QCOMPARE(
            window.startScreen()->backupValue()->text(),
            DatabaseBackups::listBackups(root).first().stamp.toString(QStringLiteral("MM/dd/yyyy HH:mm")));
        QVERIFY(window.startScreen()->backupFailureValue()->isHidden());
        // the link is said once, in the status bar
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Left alone in the backups folder: 2023-06-01_120000 is a link."));
        // Neither the clearing nor the backup reached through the link.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    }

    // quitting while the day's backup copies: the set it was making is removed, and the set left is whole
    // and checked
    void quitDuringTheDaysBackupLeavesAWholeSetOrNone_data()
    {
        // The set has two files, copied one after the other. Quitting during the first leaves
        // nothing finished, quitting during the second leaves one finished file, and neither may
        // remain.
        QTest::addColumn<QString>("during");
        QTest::newRow("quit while trips.db is copied") << QStringLiteral("trips.db");
        QTest::newRow("quit while locations.db is copied") << QStringLiteral("locations.db");
    }
    void quitDuringTheDaysBackupLeavesAWholeSetOrNone()
    {
        QFETCH(QString, during);
        TestDatabases files;
        for (int i = 0; i < 50; ++i)
            Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i), QStringLiteral("01/05/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        // Held by pointer, so that the window can be destroyed within the test and the folder
        // looked at after it is gone.
        auto window = std::make_unique<QuillmereDesk>();
        const DailyBackup* backup = window->dailyBackup();
        QSemaphore copying;
        // Called in the thread that copies, while the test goes on in the window's thread.
        DatabaseBackups::setCopyFunction(
            [&, backup](const QString& source, const QString& target, QString& error) {
                if (QFileInfo(target).fileName() == during) {
                    // Tells the test that the chosen file is now being copied, so that the quit
                    // falls into the middle of it.
                    copying.release();
                    // the copy goes on once quit asked it to stop, as a long copy would still be running
                    QDeadlineTimer deadline(20000);
                    while (!backup->stopRequested() && !deadline.hasExpired())
                        QThread::yieldCurrentThread();
                }
                return DatabaseBackups::sqliteCopy(source, target, error);
            });
        // The copy function uses the local semaphore and the window's backup, so it has to be
        // taken back also when a check fails early.
        const auto cleanUp = qScopeGuard([] { DatabaseBackups::setCopyFunction({}); });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(copying.tryAcquire(1, 20000));
        QVERIFY(window->dailyBackup()->running());
        // The close has to be accepted, and it returns only after the running backup has stopped.
        QVERIFY(window->close());
        QVERIFY(!window->dailyBackup()->running());
        window.reset();
        DatabaseBackups::setCopyFunction({});

        const QString root = files.filePath(DatabaseBackups::kFolderName);
        // Unfinished sets have names that begin with a dot, which is why hidden entries are
        // listed. An empty list means that none was left behind.
        QCOMPARE(QDir(root).entryList({QStringLiteral(".*")},
                                      QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // the stopped set is gone; the quit's own set holds both files, each sound
        const QList<DatabaseBackups::BackupSet> sets = DatabaseBackups::listBackups(root, true);
        // Two sets here would mean that the stopped one had been kept.
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().reason, DatabaseBackups::kAtQuitReason);
        // The full 50 trips, so the quit's set was not cut short by the stop.
        QCOMPARE(sets.first().tripCount, 50);
        // The flag passed with the path is true for the trips file and false for the locations
        // file.
        for (const QString& copy : {sets.first().tripsPath, sets.first().locationsPath})
            QCOMPARE(DatabaseFileTransfer::checkDatabaseFile(copy, copy == sets.first().tripsPath),
                     DatabaseFileTransfer::FileHealth::Good);
    }

    // the set made at quit is copied while the window goes on answering (and painting), saying so; the
    // quit returns with the set whole and checked
    void quitBackupKeepsTheWindowAnsweringAndMakesAWholeSet()
    {
        TestDatabases files;
        for (int i = 0; i < 20; ++i)
            Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i), QStringLiteral("01/05/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        // This window is closed without having been shown, so no backup of the day is under way
        // and the set found at the end is the one made at quit.
        auto window = std::make_unique<QuillmereDesk>();
        QSemaphore answered;
        QString saidMeanwhile;
        QuillmereDesk* target = window.get();
        DatabaseBackups::setCopyFunction(
            [&, target](const QString& source, const QString& copy, QString& error) {
                // One file is enough to prove the point; locations.db is copied without a stop.
                if (QFileInfo(copy).fileName() == QLatin1String("trips.db")) {
                    // a window blocked by the copy would never run this: the wait is bounded, the test fails
                    QMetaObject::invokeMethod(
                        target,
                        [&, target] {
                            // Queued to the window's thread, so it runs only if that thread
                            // handles events during the copy. It notes what the status bar says at
                            // that moment.
                            saidMeanwhile = target->statusBar()->currentMessage();
                            answered.release();
                        },
                        Qt::QueuedConnection);
                    answered.tryAcquire(1, 10000);
                    // Gives back the permit just taken, so that the test can count it after the
                    // close.
                    answered.release();
                }
                return DatabaseBackups::sqliteCopy(source, copy, error);
            });
        const auto cleanUp = qScopeGuard([] { DatabaseBackups::setCopyFunction({}); });
        QVERIFY(window->close());
        // With an answer in time the count goes to 1, 0 and back to 1. If the wait runs out it is
        // already 1 and a late answer makes it 2; with no answer at all the noted text stays empty
        // and the next comparison fails.
        QCOMPARE(answered.available(), 1);
        QCOMPARE(saidMeanwhile, DailyBackup::quitText());
        window.reset();

        const QList<DatabaseBackups::BackupSet> sets =
            DatabaseBackups::listBackups(files.filePath(DatabaseBackups::kFolderName), true);
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().reason, DatabaseBackups::kAtQuitReason);
        // The number of trips put in above, so the copy is complete although the window was busy
        // with events meanwhile.
        QCOMPARE(sets.first().tripCount, 20);
        QCOMPARE(DatabaseFileTransfer::checkDatabaseFile(sets.first().tripsPath, true),
                 DatabaseFileTransfer::FileHealth::Good);
    }

    // A table name cannot be bound as a query value, so it is reduced to harmless characters
    // before it goes into the SQL.
    void sanitizeTableName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The underscore has to stay, as names such as trip_stops need it.
        QTest::newRow("plain") << "trip_stops"
                               << "trip_stops";
        // Spaces, the semicolon and the dashes are dropped and not replaced, so the words run
        // together into one name that matches no table.
        QTest::newRow("injection") << "trips; DROP TABLE trips --"
                                   << "tripsDROPTABLEtrips";
        // Nothing may be left at all, a case that countTableRows has to handle.
        QTest::newRow("only punctuation") << "'; --"
                                          << "";
    }
    void sanitizeTableName()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(StartScreen::sanitizeTableName(input), expected);
    }

    void unknownOrEmptyTableCountsAsUnavailable()
    {
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        DatabaseSession session;
        session.locateFiles();
        const StartScreen screen(&session);
        QCOMPARE(screen.countTableRows(QStringLiteral("no_such_table")), -1);
        // The name is empty once the punctuation is removed, and it gives the same -1 as an
        // unknown table.
        QCOMPARE(screen.countTableRows(QStringLiteral("';")), -1);
        // The table exists and has no rows, which is a true 0.
        QCOMPARE(screen.countTableRows(QStringLiteral("trip_stops")), 0);
        // The two failed counts left no connection behind either.
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }
};

QTEST_MAIN(TestStartScreen)
#include "tst_startscreen.moc"
