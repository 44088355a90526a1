/*
 * Each test first lets the child finish once, which proves that the operation works and leaves the
 * expected new state. It then repeats a round: reset to the old state, start the child, kill it
 * after a random wait, and examine the database from this process. The rounds are independent
 * because reset undoes whatever the last one left. The checks accept any of the allowed states;
 * how often each occurred is only printed, since it depends on timing.
 */
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "support/FaultChild.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

// The import, the export and "Save Trip / Changes" run in a child process that is killed at random
// moments; after every kill the target must be the old file or the new one, sound, and usable.
namespace {

// Each kill costs a reset and a new child process, so the run time grows in step with this number,
// as does the chance of hitting a short critical moment.
constexpr int kKillsPerOperation = 40;

// What look() read from a database. If the file could not be opened the defaults stay, and the
// empty integrity text then fails the comparison with "ok".
struct Look
{
    QString integrity;
    QString firstTrip;
    int crashTrips = 0;
    int crashPayItems = 0;
};

// Reads the file through SQLite instead of comparing bytes, so a journal left by the killed child
// is handled as on any other open and the result is what a user of the file would get.
Look look(const QString& path)
{
    Look result;
    const QString name = QStringLiteral("crash_probe");
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
    if (db.isOpen()) {
        // SQLite answers "ok" for a sound file and describes the problems otherwise.
        result.integrity = Fixture::scalar(db, QStringLiteral("PRAGMA integrity_check")).toString();
        result.firstTrip =
            Fixture::scalar(db, QStringLiteral("SELECT trip_no FROM trips ORDER BY id LIMIT 1")).toString();
        result.crashTrips =
            Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips WHERE trip_no = 'CRASH'")).toInt();
        // Items are found through their trip row, so items whose trip is missing are not in this
        // count.
        result.crashPayItems =
            Fixture::scalar(
                db, QStringLiteral("SELECT COUNT(*) FROM trip_pay_items WHERE trip_id IN (SELECT id FROM "
                                   "trips WHERE trip_no = 'CRASH')"))
                .toInt();
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return result;
}

// A single transaction keeps the inserts fast, as SQLite would otherwise commit each row by
// itself. The 400 filler characters make the file larger and its copying longer: 6000 trips carry
// about 2.4 million of them. Numbering starts at 0, so the first row of prefix "OLD" is "OLD0",
// which look() reports as firstTrip.
void fill(QSqlDatabase& db, const QString& prefix, int trips)
{
    Fixture::exec(db, QStringLiteral("BEGIN"));
    for (int i = 0; i < trips; ++i)
        Fixture::insertTrip(db, prefix + QString::number(i), QStringLiteral("01/05/2024"),
                            {{QStringLiteral("created_at"), QString(400, QLatin1Char('x'))}});
    Fixture::exec(db, QStringLiteral("COMMIT"));
}

void removeMatching(const QString& folder, const QString& pattern)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// the child's own duration of one operation, from its "done <ms>" line
int runOnce(const QStringList& arguments)
{
    FaultChild child(arguments);
    // A failed child gives -1, which the caller can tell from a duration of 0 ms.
    if (child.finish() != 0)
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("done (\\d+)")).match(child.output());
    // A run that succeeds without a readable duration counts as 50 ms.
    return match.hasMatch() ? match.captured(1).toInt() : 50;
}

// kills the child a random number of microseconds after it said it starts the operation
void killAfterStart(const QStringList& arguments, int maxDelayMs)
{
    FaultChild child(arguments);
    // Waiting for this line keeps the child's start-up time out of the delay, so the kill is timed
    // from the operation itself.
    QVERIFY2(child.waitForLine(QStringLiteral("start")), qPrintable(child.output()));
    // bounded() excludes its upper limit, so the + 1 makes the full delay possible: 85 ms gives 0
    // to 85000 microseconds.
    QThread::usleep(QRandomGenerator::global()->bounded(quint32(maxDelayMs) * 1000u + 1u));
    child.kill();
}

} // namespace

class TestCrashConsistency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedTransferLeavesOldOrNew_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("import over trips.db") << true;
        QTest::newRow("export over an earlier export") << false;
    }
    void killedTransferLeavesOldOrNew()
    {
        QFETCH(bool, import);
        TestDatabases current;
        TestDatabases incoming;
        // The prefixes tell the two files apart by their first trip; the incoming one is thirty
        // times as long so that replacing the target takes time.
        fill(current.trips(), QStringLiteral("OLD"), 200);
        fill(incoming.trips(), QStringLiteral("NEW"), 6000);
        current.closeConnections();
        incoming.closeConnections();
        const QString target =
            import ? current.tripsPath() : current.filePath(QStringLiteral("exports/trips_backup.db"));
        // Taken before any child runs. Both kinds of transfer start each round from this copy,
        // which no child is given.
        const QString pristine = current.filePath(QStringLiteral("pristine.db"));
        QString error;
        QVERIFY2(DatabaseFileTransfer::copyDatabaseSafely(current.tripsPath(), pristine, error),
                 qPrintable(error));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Import backups are removed as well, so they do not pile up over the rounds.
        auto reset = [&] {
            removeMatching(current.dir(), QStringLiteral("*pre_import_backup*"));
            QString resetError;
            QVERIFY2(DatabaseFileTransfer::copyDatabaseSafely(pristine, target, resetError),
                     qPrintable(resetError));
        };
        reset();
        const QStringList arguments{import ? QStringLiteral("import") : QStringLiteral("export"),
                                    incoming.tripsPath(), target};
        const int duration = runOnce(arguments);
        QVERIFY(duration >= 0);
        // Without this check a transfer that never replaced anything would pass every round below
        // as "old".
        QCOMPARE(look(target).firstTrip, QStringLiteral("NEW0"));

        int oldCount = 0;
        int newCount = 0;
        for (int kill = 0; kill < kKillsPerOperation; ++kill) {
            reset();
            // The range reaches past the measured time so that late moments are covered too: 60 ms
            // gives 60 + 20 + 5 = 85 ms.
            killAfterStart(arguments, duration + duration / 3 + 5);
            const Look seen = look(target);
            QCOMPARE(seen.integrity, QStringLiteral("ok"));
            QVERIFY2(seen.firstTrip == QLatin1String("OLD0") || seen.firstTrip == QLatin1String("NEW0"),
                     qPrintable(seen.firstTrip));
            // the next start finds a sound file of the program
            QCOMPARE(DatabaseFileTransfer::checkDatabaseFile(target, true),
                     DatabaseFileTransfer::FileHealth::Good);
            (seen.firstTrip == QLatin1String("OLD0") ? oldCount : newCount)++;
        }
        qInfo("%s: %d kills, %d left the old file, %d the new one (operation takes %d ms)",
              import ? "import" : "export", kKillsPerOperation, oldCount, newCount, duration);
    }

    void killedTripSaveLeavesNoHalfRows()
    {
        TestDatabases files;
        fill(files.trips(), QStringLiteral("KEEP"), 50);
        files.closeConnections();
        const int items = 2000;
        const QStringList arguments{QStringLiteral("save"), files.dir(), QString::number(items)};
        // Items go before trips because the item query finds them through the trip row; in the
        // other order they would be left behind.
        auto reset = [&] {
            QSqlDatabase& db = files.trips();
            Fixture::exec(db,
                          QStringLiteral("DELETE FROM trip_pay_items WHERE trip_id IN (SELECT id FROM trips "
                                         "WHERE trip_no = 'CRASH')"));
            Fixture::exec(db, QStringLiteral("DELETE FROM trips WHERE trip_no = 'CRASH'"));
            files.closeConnections();
        };
        {
            FaultChild child(arguments);
            QCOMPARE(child.finish(), 0);
        }
        QCOMPARE(look(files.tripsPath()).crashPayItems, items);
        // the rows are written within the first tens of milliseconds; the rest is reloading the page
        const int duration = 60;

        int oldCount = 0;
        int newCount = 0;
        int tripWithoutItems = 0;
        for (int kill = 0; kill < kKillsPerOperation; ++kill) {
            reset();
            killAfterStart(arguments, duration + duration / 3 + 5);
            const Look seen = look(files.tripsPath());
            QCOMPARE(seen.integrity, QStringLiteral("ok"));
            QCOMPARE(seen.firstTrip, QStringLiteral("KEEP0"));
            // Reset removed the trip of the round before, so a second one could only come from
            // this save.
            QVERIFY(seen.crashTrips <= 1);
            // the items of a trip are replaced all or nothing
            QVERIFY2(seen.crashPayItems == 0 || seen.crashPayItems == items,
                     qPrintable(QString::number(seen.crashPayItems)));
            // The check above allows no items or all of them, so the last branch means a trip row
            // with no items. That state is accepted and counted separately.
            if (seen.crashTrips == 0)
                ++oldCount;
            else if (seen.crashPayItems == items)
                ++newCount;
            else
                ++tripWithoutItems;
            QCOMPARE(DatabaseFileTransfer::checkDatabaseFile(files.tripsPath(), true),
                     DatabaseFileTransfer::FileHealth::Good);
        }
        qInfo("save: %d kills, %d without the trip, %d with the whole trip, %d with the trip row before its "
              "items "
              "(kills within %d ms)",
              kKillsPerOperation, oldCount, newCount, tripWithoutItems, duration);
    }
};

// No widgets are used in this process, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
