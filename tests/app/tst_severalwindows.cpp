// Several people on one office database at once: another program's save shows on this window's page
// without a Refresh, two saves of one trip never overwrite each other silently, and two applies of one
// import write it once.
#include "common/TableRoles.h"
#include "data/ChangeNotices.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/TransactionScope.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "trips/TripsPage.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// Another person's program (quillmere-officechild) on the same database, told "go" through its input.
class OfficeChild
{
public:
    explicit OfficeChild(const QStringList& arguments)
    {
        // The child's error output goes straight to the test's own, while its standard output
        // stays apart to be read by nextLine.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUILLMERE_OFFICECHILD), arguments);
        // A child that could not be started shows up later, when nextLine finds no running process
        // and returns an empty line.
        m_process.waitForStarted(30000);
    }
    ~OfficeChild()
    {
        // End of input lets a child that is still waiting for "go" finish by itself.
        m_process.closeWriteChannel();
        // A child that hangs is killed after 30 seconds. The wait after that collects it, so that
        // the QProcess is not destroyed while its process runs.
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The bytes may stay in the buffer until the event loop runs or one of the process waits is
    // called, so a test that goes on to wait must do it in a way that lets them out.
    void go() { m_process.write("go\n"); }
    // the first line the child prints after the ones read so far, or empty when it ended or waited long
    QString nextLine(int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            // Complete lines are looked for before the state of the process, so lines printed just
            // before the child ended are still handed out one at a time.
            if (m_process.canReadLine())
                return QString::fromLocal8Bit(m_process.readLine()).trimmed();
            if (m_process.state() == QProcess::NotRunning)
                return QString::fromLocal8Bit(m_process.readAll()).trimmed();
            // Short waits, so that the end of the child and the deadline are noticed soon.
            m_process.waitForReadyRead(50);
        }
        return QString();
    }

private:
    QProcess m_process;
};

// Waits until count statements of the database wait for a lock another transaction holds.
bool waitForLockWaiters(QSqlDatabase& db, int count)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // Asked over a connection that is not in the transaction holding the lock: PostgreSQL
        // keeps its activity snapshot until a transaction ends, so inside one the count would not
        // move.
        const QVariant waiting = Fixture::scalar(
            db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND wait_event_type = 'Lock'"));
        if (waiting.toInt() >= count)
            return true;
        // qWait also runs the event loop, which sends out a "go" that is still buffered.
        QTest::qWait(20);
    }
    return false;
}

// Which of two children comes first is open, so their answers are compared in a fixed order.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

class TestSeveralWindows : public QObject
{
    Q_OBJECT

private slots:
    void aSaveElsewhereShowsWithinASecondKeepingWhatIsTyped()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage storage(TestStorage::Kind::Postgres);
        QVERIFY(storage.isValid());
        const qint64 tripId =
            Fixture::insertTrip(storage.trips(), QStringLiteral("OURS"), QStringLiteral("01/05/2024"));
        ScriptedPrompts prompts;
        DatabaseSession session;
        QVERIFY(storage.attach(session));
        TripsPage page{&session};
        page.show();
        page.openTripById(int(tripId));
        auto* table = page.findChild<QTableView*>(QStringLiteral("tripsTable"));
        QTRY_COMPARE(table->model()->rowCount(), 1);
        // The child may save only once this window listens, or the notice could pass unheard.
        QTRY_VERIFY(session.changeNotices()->isListening());
        auto* linehaul = page.findChild<QLineEdit*>(QStringLiteral("linehaulEdit"));
        linehaul->setText(QStringLiteral("555")); // typed, not saved

        // Trip number 0 makes the child save a new trip, which is why the table goes from one row
        // to two; 1234 is the value it saves.
        OfficeChild other({QStringLiteral("save"), storage.connectionString(), QStringLiteral("0"),
                           QStringLiteral("1234")});
        // The child has loaded and now waits for "go", so its save surely comes after the text was
        // typed.
        QVERIFY(other.nextLine().startsWith(QStringLiteral("loaded")));
        other.go();
        QCOMPARE(other.nextLine(), QStringLiteral("saved"));
        // The limit of 1000 ms is the promise being tested, not just a guard against hanging.
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 2, 1000);
        QCOMPARE(linehaul->text(), QStringLiteral("555"));
        // The reload may move rows, so the selection is checked by the trip's id and not by its
        // row number.
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(table->model()->data(selected.first(), TableRoles::KeyRole).toLongLong(), tripId);
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    void aWindowsOwnCommitTellsOnlyTheOthers()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage storage(TestStorage::Kind::Postgres);
        QVERIFY(storage.isValid());
        DatabaseSession mine;
        DatabaseSession other;
        QVERIFY(storage.attach(mine));
        QVERIFY(storage.attach(other));
        QSignalSpy mineChanged(&mine, &DatabaseSession::tripsDataChanged);
        QSignalSpy otherChanged(&other, &DatabaseSession::tripsDataChanged);
        QSignalSpy otherLocations(&other, &DatabaseSession::locationsDataChanged);
        QTRY_VERIFY(other.changeNotices()->isListening());
        QSqlDatabase db;
        QString error;
        // Opened through the first session, so the commit counts as that window's own.
        QVERIFY2(mine.openTrips(db, QStringLiteral("own_commit"), error), qPrintable(error));
        {
            // The block ends the first transaction before the next begins on the same connection.
            TransactionScope transaction(db);
            QVERIFY(transaction.isActive());
            QVERIFY(Fixture::exec(db, QStringLiteral("INSERT INTO trips (trip_no, payweek) VALUES ('X', "
                                                     "'01/05/2024')")));
            QVERIFY(transaction.commit(error));
        }
        // a transaction that only read tells nobody
        {
            TransactionScope transaction(db);
            QVERIFY(Fixture::exec(db, QStringLiteral("SELECT count(*) FROM trips")));
            QVERIFY(transaction.commit(error));
        }
        QTRY_COMPARE_WITH_TIMEOUT(otherChanged.count(), 1, 1000);
        // The wanted notice has arrived; the extra 300 ms give a second one, from the transaction
        // that only read, time to show up.
        QTest::qWait(300);
        QCOMPARE(otherChanged.count(), 1);
        QCOMPARE(otherLocations.count(), 0);
        QCOMPARE(mineChanged.count(), 0);
        // Frees the name, which is used again for the locations connection.
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("own_commit"));

        // a location saved reloads the pages on locations, not those on trips
        QVERIFY2(mine.openLocations(db, QStringLiteral("own_commit"), error), qPrintable(error));
        {
            TransactionScope transaction(db);
            QVERIFY(Fixture::exec(db, QStringLiteral("INSERT INTO locations (code) VALUES ('L1')")));
            QVERIFY(transaction.commit(error));
        }
        QTRY_COMPARE_WITH_TIMEOUT(otherLocations.count(), 1, 1000);
        QCOMPARE(otherChanged.count(), 1);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("own_commit"));
    }

    void twoSavesOfOneTripAtOnceAskTheSecond()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage storage(TestStorage::Kind::Postgres);
        QVERIFY(storage.isValid());
        const qint64 tripId =
            Fixture::insertTrip(storage.trips(), QStringLiteral("SHARED"), QStringLiteral("01/05/2024"));
        // The last argument is the linehaul each child tries to save, different for the two so
        // that the stored value tells whose save won.
        OfficeChild anna({QStringLiteral("save"), storage.connectionString(), QString::number(tripId),
                          QStringLiteral("2000")});
        OfficeChild ben({QStringLiteral("save"), storage.connectionString(), QString::number(tripId),
                         QStringLiteral("3000")});
        // Both have read the same state of the trip before either may save.
        QVERIFY(anna.nextLine().startsWith(QStringLiteral("loaded")));
        QVERIFY(ben.nextLine().startsWith(QStringLiteral("loaded")));
        // both saves reach the trip while a reader holds it, so they go on at the same moment
        QSqlDatabase& db = storage.trips();
        QVERIFY(db.transaction());
        // A shared row lock lets others read the trip but holds back an update, so both saves
        // queue behind it.
        QVERIFY(Fixture::exec(db, QStringLiteral("SELECT id FROM trips WHERE id = ? FOR SHARE"), {tripId}));
        anna.go();
        ben.go();
        // Counted over the locations connection, because the trips connection is inside the
        // transaction that holds the lock.
        QVERIFY(waitForLockWaiters(storage.locations(), 2));
        QVERIFY(db.commit());
        const QString annaSaid = anna.nextLine();
        const QString benSaid = ben.nextLine();
        QCOMPARE(sorted({annaSaid, benSaid}),
                 QStringList({QStringLiteral("asked"), QStringLiteral("saved")}));
        const double stored =
            Fixture::scalar(db, QStringLiteral("SELECT linehaul FROM trips WHERE id = ?"), {tripId})
                .toDouble();
        // The child that was asked must have written nothing: if Anna said "saved" the value is
        // 2000, otherwise 3000.
        QCOMPARE(stored, annaSaid == QLatin1String("saved") ? 2000.0 : 3000.0);
    }

    void twoAppliesOfOneImportAtOnceWriteItOnce()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage storage(TestStorage::Kind::Postgres);
        QVERIFY(storage.isValid());
        OfficeChild anna({QStringLiteral("apply"), storage.connectionString()});
        OfficeChild ben({QStringLiteral("apply"), storage.connectionString()});
        QCOMPARE(anna.nextLine(), QStringLiteral("ready"));
        QCOMPARE(ben.nextLine(), QStringLiteral("ready"));
        // both have checked for duplicates before either can write, unless the check itself waits
        QSqlDatabase& db = storage.trips();
        QVERIFY(db.transaction());
        // SHARE mode lets reads through and holds back inserts, so both children can look for
        // duplicates while neither can write.
        QVERIFY(Fixture::exec(db, QStringLiteral("LOCK TABLE trips IN SHARE MODE")));
        anna.go();
        ben.go();
        QVERIFY(waitForLockWaiters(storage.locations(), 2));
        QVERIFY(db.commit());
        // One child writes both trips and the other finds both already there, in either order. The
        // table then holds two trips; two blind applies would have left four.
        QCOMPARE(sorted({anna.nextLine(), ben.nextLine()}),
                 QStringList({QStringLiteral("applied 0 2"), QStringLiteral("applied 2 0")}));
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT count(*) FROM trips")).toInt(), 2);
    }
};

QTEST_MAIN(TestSeveralWindows)
#include "tst_severalwindows.moc"
