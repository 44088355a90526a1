// The office database's server killed in the middle of a trip save and of an import: afterwards the
// action is whole or absent, the window says the connection was lost, and the next action after the
// server is back works. The test runs a cluster of its own, so killing it leaves the shared one alone.
#include "csvimport/CsvImportRepository.h"
#include "data/ChangeNotices.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "trips/ItemsEditor.h"
#include "trips/TripsPage.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

const QString kPgBin = QStringLiteral(QUILLMERE_PG_BIN);
// Many child rows for one trip, so a save cut off partway would show up as a trip with fewer
// items.
constexpr int kItems = 200;
constexpr int kImportRows = 300;

// a command as the cluster's user (nobody when the tests run as root); its exit code
int asClusterUser(const QStringList& command)
{
    QStringList arguments = command;
    // The first entry is the program and the rest its arguments, so the list must not be empty.
    QString program = arguments.takeFirst();
    // PostgreSQL's server programs refuse to run as root. As root, {pg_ctl, -D, x} becomes runuser
    // -u nobody -- pg_ctl -D x, where the -- keeps runuser from reading pg_ctl's options as its
    // own.
    if (::getuid() == 0) {
        arguments =
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} +
            arguments;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started, so -1 covers both that and the timeout.
    // The limit is longer than the 60 seconds startServer gives pg_ctl.
    if (!process.waitForFinished(90000))
        return -1;
    return process.exitCode();
}

} // namespace

class TestServerFaults : public QObject
{
    Q_OBJECT

    QString m_folder;
    // Set once the cluster script has succeeded; cleanupTestCase stops nothing while it is false.
    bool m_started = false;

    QString dataFolder() const { return m_folder + QStringLiteral("/data"); }

    // Immediate mode ends the server without a clean shutdown, so open transactions are lost and
    // the next start recovers from the write-ahead log. With -w the call returns after the server
    // is down.
    bool killServer()
    {
        return asClusterUser({kPgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder(),
                              QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                              QStringLiteral("stop")}) == 0;
    }

    // The empty listen_addresses turns TCP off: the server is reached through a socket in
    // m_folder, and 5432 is just part of that socket's name, so another server on the same port
    // number does not clash. With fsync off, written data still reaches the operating system,
    // which outlives a killed server process.
    bool startServer()
    {
        const QString options =
            QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -p 5432 "
                           "-c fsync=off -c max_connections=100")
                .arg(m_folder);
        return asClusterUser({kPgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder(),
                              QStringLiteral("-o"), options, QStringLiteral("-l"),
                              m_folder + QStringLiteral("/server.log"), QStringLiteral("-w"),
                              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")}) == 0;
    }

    // kills the server after delayMs while action runs, then starts it again
    template <typename Action> void killDuring(int delayMs, Action action)
    {
        // The kill runs on its own thread because the action blocks the test's thread while it
        // works.
        std::thread killer([this, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            killServer();
        });
        action();
        // The action may return before the delay is over. Waiting here means the server is already
        // stopped when the caller goes on to startServer, so the stop and the start cannot
        // overlap.
        killer.join();
    }

    static void killDelays()
    {
        QTest::addColumn<int>("delayMs");
        // Different delays aim at different moments of the action. A late kill may come after the
        // work is committed, which the cases accept as the whole outcome.
        for (const int delay : {0, 5, 15, 40, 100})
            QTest::newRow(qPrintable(QStringLiteral("killed after %1 ms").arg(delay))) << delay;
    }

private slots:
    void initTestCase()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        // The process id keeps two runs at once apart, and the short path fits the length limit of
        // a Unix socket's name.
        m_folder = QStringLiteral("/tmp/quillmere-pg-faults-%1").arg(QCoreApplication::applicationPid());
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(QUILLMERE_CLUSTER_SCRIPT), QStringLiteral("start"), m_folder});
        QVERIFY(script.waitForFinished(120000));
        QCOMPARE(script.exitCode(), 0);
        // Set before the restart below, so the cluster is still stopped at the end if that restart
        // fails.
        m_started = true;
        // again with every commit written before it is acknowledged: a server killed later keeps it
        QVERIFY(killServer());
        QVERIFY(startServer());
        // every fixture of this test makes its database on this cluster
        qputenv("QUILLMERE_TEST_PG",
                QStringLiteral("host=%1 port=5432 dbname=postgres user=quillmere").arg(m_folder).toUtf8());
    }

    void cleanupTestCase()
    {
        if (!m_started)
            return;
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(QUILLMERE_CLUSTER_SCRIPT), QStringLiteral("stop"), m_folder});
        script.waitForFinished(60000);
    }

    // pg_ctl status exits with 0 when a server runs on the data folder, and with another code when
    // none does.
    void init()
    {
        // a case that failed halfway may have left the server stopped
        if (asClusterUser({kPgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder(),
                           QStringLiteral("status")}) != 0)
            QVERIFY(startServer());
    }

    void aTripSaveKilledMidwayIsWholeOrAbsent_data() { killDelays(); }
    // Saves one trip with 200 pay items while the server is killed, saves again once it is back,
    // then reads the tables over a separate connection. The first save may have been stored or
    // not; what may not exist is a trip with part of its items.
    void aTripSaveKilledMidwayIsWholeOrAbsent()
    {
        QFETCH(int, delayMs);
        TestStorage storage(TestStorage::Kind::Postgres);
        QVERIFY(storage.isValid());
        ScriptedPrompts prompts;
        DatabaseSession session;
        QSignalSpy lost(&session, &DatabaseSession::connectionLost);
        QSignalSpy restored(&session, &DatabaseSession::connectionRestored);
        QVERIFY(storage.attach(session));
        TripsPage page{&session};
        page.show();
        QTRY_VERIFY(page.tripsDatabase().isOpen());
        // The kill must not come before the session is connected and listening, since the case
        // goes on to wait for the loss of that connection.
        QTRY_VERIFY(session.changeNotices()->isListening());
        page.findChild<QLineEdit*>(QStringLiteral("tripNumberEdit"))->setText(QStringLiteral("KILLED"));
        page.findChild<QLineEdit*>(QStringLiteral("payweekEdit"))->setText(QStringLiteral("01/05/2024"));
        auto* pay = page.findChild<ItemsEditor*>(QStringLiteral("payItemsGroup"));
        for (int i = 0; i < kItems; ++i)
            pay->appendItem(QStringLiteral("Item %1").arg(i), 1.0);
        auto* save = page.findChild<QPushButton*>(QStringLiteral("saveTripButton"));

        killDuring(delayMs, [save] { save->click(); });
        // wait() sees only signals that arrive while it runs. If the loss was already reported
        // during the click, it times out and the count decides.
        QVERIFY(lost.wait(5000) || lost.count() > 0);
        QVERIFY(startServer());

        // the next save after the server is back connects again and stores the trip
        prompts.clear();
        save->click();
        // The prompts of the failed save were cleared above, so any question or warning found here
        // comes from the second save.
        for (const UserPrompts::Prompt& prompt : prompts.prompts())
            QVERIFY2(prompt.kind == UserPrompts::Kind::Information, qPrintable(prompts.describe()));
        QSqlDatabase db;
        QString error;
        QVERIFY2(session.openTrips(db, QStringLiteral("fault_check"), error), qPrintable(error));
        const QList<QVariantList> trips = Fixture::rows(
            db, QStringLiteral("SELECT t.id, (SELECT count(*) FROM trip_pay_items p WHERE p.trip_id = t.id) "
                               "FROM trips t WHERE t.trip_no = 'KILLED'"));
        QVERIFY(!trips.isEmpty());
        // Each row is a trip's id and its item count. More than one trip with this number is
        // accepted, as long as each has all 200 items.
        for (const QVariantList& trip : trips)
            QCOMPARE(trip.at(1).toInt(), kItems);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("fault_check"));
        // and the window hears the others again
        QVERIFY(restored.wait(5000) || restored.count() > 0);
    }

    void anImportKilledMidwayIsWholeOrAbsent_data() { killDelays(); }
    // Applies the same 300 rows twice, with the kill during the first run, and learns from the
    // second run's counts what the first one left behind.
    void anImportKilledMidwayIsWholeOrAbsent()
    {
        QFETCH(int, delayMs);
        TestStorage storage(TestStorage::Kind::Postgres);
        QVERIFY(storage.isValid());
        DatabaseSession session;
        QSignalSpy lost(&session, &DatabaseSession::connectionLost);
        QVERIFY(storage.attach(session));
        QSqlDatabase db;
        QString error;
        QVERIFY2(session.openTrips(db, QStringLiteral("killed_import"), error), qPrintable(error));
        QTRY_VERIFY(session.changeNotices()->isListening());
        QList<CsvImportRepository::ImportRow> rows;
        for (int i = 0; i < kImportRows; ++i) {
            CsvImportRepository::ImportRow row;
            row.line = i + 1;
            row.tripNo = QStringLiteral("IMP-%1").arg(i);
            row.payweek = QStringLiteral("01/05/2024");
            row.linehaul = 100;
            rows << row;
        }
        CsvImportRepository::ApplyOptions options;
        options.safetyCopy = false;
        CsvImportRepository::ApplyResult result;
        bool applied = false;
        killDuring(delayMs, [&] {
            applied =
                CsvImportRepository::apply(db, CsvImportFields::Kind::Trips, rows, options, result, error);
        });
        QVERIFY(lost.wait(5000) || lost.count() > 0);
        QVERIFY(startServer());

        // the next apply after the server is back connects again; what the first one wrote, it skips
        CsvImportRepository::ApplyResult again;
        QVERIFY2(CsvImportRepository::apply(db, CsvImportFields::Kind::Trips, rows, options, again, error),
                 qPrintable(error));
        QCOMPARE(again.added + again.duplicatesSkipped, kImportRows);
        // All or nothing: had the first run left 120 rows, the second would add 180 and fail here,
        // although 180 + 120 passes the sum above.
        QVERIFY(again.added == 0 || again.added == kImportRows);
        // A reported success must have stored everything. The reverse is not asked: a commit can
        // succeed while its answer is lost with the connection, so a reported failure may also end
        // with 0 added.
        if (applied)
            QCOMPARE(again.added, 0);
        // Counted in the table itself, so the result does not rest on the repository's own figures
        // alone.
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT count(*) FROM trips")).toInt(), kImportRows);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("killed_import"));
    }
};

QTEST_MAIN(TestServerFaults)
#include "tst_serverfaults.moc"
