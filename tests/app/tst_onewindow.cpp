// One window writes a trips.db: a second copy of the program is asked, brings the first forward or only
// reads the file, and a lock left by a program that crashed is taken over.
#include "app/OpenElsewhere.h"
#include "app/QuillmereDesk.h"
#include "data/DatabaseFileLock.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/TransactionScope.h"
#include "support/FaultChild.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A write through the connection every page would open on path; the driver's error, or empty.
QString writeThroughPageConnection(const QString& path)
{
    const QString name = QStringLiteral("one_window_page");
    QString error;
    QString writeError;
    {
        QSqlDatabase db;
        if (!DatabaseLocator::openAuditedConnection(db, name, path, error))
            return error;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("INSERT INTO trips (trip_no, payweek) VALUES ('W-1', '01/08/2027')")))
            writeError = query.lastError().text();
        query.finish();
        DatabaseLocator::closeNamedConnection(db, name);
    }
    return writeError;
}

// Reads through the test's own connection, so the count does not depend on the page connection
// whose write may have been refused.
int tripCount(TestDatabases& files)
{
    return Fixture::scalar(files.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt();
}

} // namespace

// The other window is a separate process: a FaultChild in "window" mode that prints owned,
// read-only or summoned. Waiting for these lines keeps the two processes in step. The child must
// have printed owned before this process opens the file, or this process could take the lock
// first.
class TestOneWindow : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyIsAsked_data();
    void secondCopyIsAsked();
    void sessionOpeningAHeldFileOnlyReadsIt();
    void lockOfACrashedProgramIsTakenOver();
    void windowOnAHeldFileRefusesToReplaceIt();
};

// Answers and outcomes travel as int, and the test casts the answer back to a button. summoned is
// true for Yes alone: the first window is called forward then and left in peace in the other two
// cases.
void TestOneWindow::secondCopyIsAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("summoned");
    QTest::newRow("bring forward") << int(QMessageBox::Yes) << int(OpenElsewhere::Outcome::BroughtForward)
                                   << true;
    QTest::newRow("read-only") << int(QMessageBox::No) << int(OpenElsewhere::Outcome::ReadOnly) << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << int(OpenElsewhere::Outcome::Cancelled) << false;
}

void TestOneWindow::secondCopyIsAsked()
{
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QFETCH(bool, summoned);
    TestDatabases files;
    FaultChild first({QStringLiteral("window"), files.tripsPath()});
    QVERIFY2(first.waitForLine(QStringLiteral("owned")), qPrintable(first.output()));
    // The prompt is held to the same process id further down, so the driver is told of the window
    // that really has the lock.
    QVERIFY(DatabaseFileLock::holderOf(files.tripsPath())
                .contains(QStringLiteral("process %1").arg(first.processId())));

    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::StandardButton(answer));
    const OpenElsewhere::Outcome got = OpenElsewhere::askAtStart(files.tripsPath(), files.locationsPath());
    QCOMPARE(int(got), outcome);
    QCOMPARE(prompts.prompts().size(), 1);
    QVERIFY(prompts.last().text.contains(QStringLiteral("open in another window")));
    QVERIFY(prompts.last().text.contains(QStringLiteral("process %1").arg(first.processId())));
    // A summons that is expected may take up to 10000, for a loaded machine. One that must not
    // come costs the full 300, because its absence shows only by waiting the time out.
    QCOMPARE(first.waitForLine(QStringLiteral("summoned"), summoned ? 10000 : 300), summoned);

    // read-only chosen: the window that opens next writes neither file
    DatabaseSession session;
    session.locateFiles(); // the working folder holds no files: nothing is adopted
    session.setTripsPath(files.tripsPath());
    session.setLocationsPath(files.locationsPath());
    const int before = tripCount(files);
    const QString error = writeThroughPageConnection(files.tripsPath());
    // The driver's error text must contain "readonly", and the rows are counted as well, so a
    // write that reported an error but still stored its row would be caught.
    if (got == OpenElsewhere::Outcome::ReadOnly) {
        QVERIFY(!session.readOnlyReason().isEmpty());
        QVERIFY2(error.contains(QStringLiteral("readonly"), Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(tripCount(files), before);
    }
}

void TestOneWindow::sessionOpeningAHeldFileOnlyReadsIt()
{
    TestDatabases held;
    TestDatabases free;
    FaultChild first({QStringLiteral("window"), held.tripsPath()});
    QVERIFY2(first.waitForLine(QStringLiteral("owned")), qPrintable(first.output()));

    DatabaseSession session;
    // The spy has to exist before setTripsPath: the signal comes during the two calls below, with
    // no event loop between them and the check.
    QSignalSpy readOnly(&session, &DatabaseSession::tripsOpenedReadOnly);
    session.setTripsPath(held.tripsPath());
    session.setLocationsPath(held.locationsPath());
    QCOMPARE(readOnly.size(), 1);
    QVERIFY(readOnly.first().at(1).toString().contains(QString::number(first.processId())));
    QVERIFY(!writeThroughPageConnection(held.tripsPath()).isEmpty());
    QCOMPARE(tripCount(held), 0);
    {
        // every save of a page begins with a transaction: it says why in words
        QSqlDatabase db;
        QString error;
        // Opening succeeds on a held file, as reading is allowed; the refusal comes with the
        // transaction, which stays inactive and carries the reason.
        QVERIFY(DatabaseLocator::openAuditedConnection(db, QStringLiteral("one_window_save"),
                                                       held.tripsPath(), error));
        {
            TransactionScope save(db);
            QVERIFY(!save.isActive());
            QVERIFY2(save.errorText().contains(QStringLiteral("open in another window")) &&
                         save.errorText().contains(QStringLiteral("only reads it")),
                     qPrintable(save.errorText()));
        }
        // The scope above has ended by now, so no transaction object still refers to db when the
        // connection is taken away.
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("one_window_save"));
    }

    // the next file, free, is written again; the held one is still the other window's
    session.setTripsPath(free.tripsPath());
    session.setLocationsPath(free.locationsPath());
    // The reason is empty again, so being read-only belongs to the file in use and does not stick
    // to the session.
    QVERIFY(session.readOnlyReason().isEmpty());
    QCOMPARE(writeThroughPageConnection(free.tripsPath()), QString());
    QCOMPARE(tripCount(free), 1);
    QVERIFY(!DatabaseFileLock::holderOf(held.tripsPath()).isEmpty());

    // and a second session of this same process shares this window's lock
    DatabaseSession sameWindow;
    sameWindow.setTripsPath(free.tripsPath());
    QVERIFY(sameWindow.readOnlyReason().isEmpty());
}

void TestOneWindow::lockOfACrashedProgramIsTakenOver()
{
    TestDatabases files;
    {
        FaultChild crashed({QStringLiteral("window"), files.tripsPath()});
        QVERIFY2(crashed.waitForLine(QStringLiteral("owned")), qPrintable(crashed.output()));
        // A killed process cannot tidy up after itself. The check after the block makes sure a
        // lock file was really left, for without one there would be nothing to take over.
        crashed.kill();
    }
    QVERIFY(QFileInfo::exists(DatabaseFileLock::lockPathFor(files.tripsPath())));
    ScriptedPrompts prompts; // any question would fail the test
    QCOMPARE(OpenElsewhere::askAtStart(files.tripsPath(), files.locationsPath()),
             OpenElsewhere::Outcome::NotHeld);
    DatabaseSession session;
    session.setTripsPath(files.tripsPath());
    QVERIFY(session.readOnlyReason().isEmpty());
    QCOMPARE(writeThroughPageConnection(files.tripsPath()), QString());

    // this process holds it now: another copy is refused
    FaultChild second({QStringLiteral("window"), files.tripsPath()});
    QVERIFY2(second.waitForLine(QStringLiteral("read-only")), qPrintable(second.output()));
}

void TestOneWindow::windowOnAHeldFileRefusesToReplaceIt()
{
    TestDatabases files;
    FaultChild first({QStringLiteral("window"), files.tripsPath()});
    QVERIFY2(first.waitForLine(QStringLiteral("owned")), qPrintable(first.output()));
    // The folder and the queued answer must be ready before the window is built, because it looks
    // for its files in the working folder and asks about the lock at its start.
    WorkingDirectory cwd(files.dir());
    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::No); // stay read-only
    QuillmereDesk window;
    window.show();
    // Runs the event loop until the queued No has been used, since the question may come after
    // show() has returned.
    QTRY_COMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(prompts.describe().contains(QStringLiteral("open in another window")));
    QVERIFY2(window.windowTitle().contains(QStringLiteral("(read-only)")), qPrintable(window.windowTitle()));
    QAction* restore = nullptr;
    // Found by its menu text, ampersand included. If the wording changes, QVERIFY(restore) stops
    // the test before the null pointer is used.
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == QStringLiteral("&Restore from Backup..."))
            restore = action;
    QVERIFY(restore);
    // Forgets the question from the start, so the single prompt counted below is the refusal: no
    // chooser and no confirmation comes with it.
    prompts.clear();
    restore->trigger();
    QCOMPARE(prompts.prompts().size(), 1);
    QVERIFY2(prompts.last().text.contains(QStringLiteral("only reads it")), qPrintable(prompts.describe()));
}

QTEST_MAIN(TestOneWindow)
#include "tst_onewindow.moc"
