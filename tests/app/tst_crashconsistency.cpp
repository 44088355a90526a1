/*
 * Runs the program's database writes in a separate process, kills that process partway and judges
 * what is left on disk. Each test first lets one operation run to its end, which proves that it
 * works and, for the transfers and the backup, measures how long it takes. A loop then kills one
 * run per round and reads the surviving files through fresh connections. The transfer and save
 * tests put a known state back before each kill, while the backup test carries its folder on from
 * one simulated day to the next. The test closes its own connections before a child starts, so the
 * child does not compete with it for the files.
 */
#include "data/DatabaseBackups.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "support/FaultChild.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

// The import, the export and "Save Trip / Changes" run in a child process that is killed at random
// moments; after every kill the target must be the old file or the new one, sound, and usable.
namespace {

// The transfer test runs once per data row, so this count applies to the import and to the export
// separately.
constexpr int kKillsPerOperation = 40;
// One kill per simulated day: counted from 6 January 2020, the last of the 200 rounds is dated 23
// July 2020.
constexpr int kBackupKills = 200;

// What a database file shows after a kill. The defaults also describe a file that could not be
// opened: integrity stays empty, so comparing it with "ok" fails.
struct Look
{
    QString integrity;
    QString firstTrip;
    int crashTrips = 0;
    int crashPayItems = 0;
};

// Reads the file under one fixed connection name, so each call has to release that name before the
// next one can use it.
Look look(const QString& path)
{
    Look result;
    const QString name = QStringLiteral("crash_probe");
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
    if (db.isOpen()) {
        result.integrity = Fixture::scalar(db, QStringLiteral("PRAGMA integrity_check")).toString();
        // The trip with the lowest id tells whose data the file holds, because fill() numbers its
        // trips from 0: OLD0, NEW0 or KEEP0.
        result.firstTrip =
            Fixture::scalar(db, QStringLiteral("SELECT trip_no FROM trips ORDER BY id LIMIT 1")).toString();
        result.crashTrips =
            Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips WHERE trip_no = 'CRASH'")).toInt();
        // Items are found through their trip, so this count is 0 whenever the CRASH trip itself is
        // absent.
        result.crashPayItems =
            Fixture::scalar(
                db, QStringLiteral("SELECT COUNT(*) FROM trip_pay_items WHERE trip_id IN (SELECT id FROM "
                                   "trips WHERE trip_no = 'CRASH')"))
                .toInt();
    }
    // Done after a failed open as well, otherwise the name would still be taken at the next call.
    DatabaseLocator::removeShortLivedConnection(db, name);
    return result;
}

// Inserts all the rows in one transaction. Without it SQLite would commit every insert by itself,
// which is very slow for 6000 trips.
void fill(QSqlDatabase& db, const QString& prefix, int trips)
{
    Fixture::exec(db, QStringLiteral("BEGIN"));
    // The 400 characters of padding make the file large: 6000 trips carry at least 2.4 million
    // characters, which lengthens the copying that a kill has to hit.
    for (int i = 0; i < trips; ++i)
        Fixture::insertTrip(db, prefix + QString::number(i), QStringLiteral("01/05/2024"),
                            {{QStringLiteral("created_at"), QString(400, QLatin1Char('x'))}});
    Fixture::exec(db, QStringLiteral("COMMIT"));
}

// Deletes files directly in the folder only, without entering subfolders. Hidden files are
// included so that a pattern can also reach names that begin with a dot.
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
    // A child that fails gives -1, which the callers refuse before they start killing.
    if (child.finish() != 0)
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("done (\\d+)")).match(child.output());
    // A run that succeeds without reporting its time counts as 50 ms.
    return match.hasMatch() ? match.captured(1).toInt() : 50;
}

// kills the child a random number of microseconds after it said it starts the operation
void killAfterStart(const QStringList& arguments, int maxDelayMs)
{
    FaultChild child(arguments);
    // Waiting for this line keeps the start-up of the process out of the random delay, so the
    // delay is measured against the operation itself.
    QVERIFY2(child.waitForLine(QStringLiteral("start")), qPrintable(child.output()));
    // The upper bound of bounded() is exclusive, hence the 1 added: a limit of 85 ms gives a delay
    // from 0 to 85000 microseconds, both included.
    QThread::usleep(QRandomGenerator::global()->bounded(quint32(maxDelayMs) * 1000u + 1u));
    child.kill();
}

} // namespace

// Where a kill lands is random, so the tests print how the outcomes were spread and assert only
// that each outcome is a permitted one.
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
        // The two rows share the whole test and differ in the target file and in the clean-up that
        // follows an import.
        QFETCH(bool, import);
        TestDatabases current;
        TestDatabases incoming;
        fill(current.trips(), QStringLiteral("OLD"), 200);
        fill(incoming.trips(), QStringLiteral("NEW"), 6000);
        current.closeConnections();
        incoming.closeConnections();
        const QString target =
            import ? current.tripsPath() : current.filePath(QStringLiteral("exports/trips_backup.db"));
        // An import overwrites the current trips.db, so the old state is kept in a third file from
        // which every round can be reset.
        const QString pristine = current.filePath(QStringLiteral("pristine.db"));
        QString error;
        QVERIFY2(DatabaseFileTransfer::copyDatabaseSafely(current.tripsPath(), pristine, error),
                 qPrintable(error));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Brings back the state before the operation: backups made ahead of an import are removed
        // so they do not pile up over the rounds, and the target becomes the 200 OLD trips again.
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
        QCOMPARE(look(target).firstTrip, QStringLiteral("NEW0"));

        int oldCount = 0;
        int newCount = 0;
        int leftovers = 0;
        for (int kill = 0; kill < kKillsPerOperation; ++kill) {
            reset();
            // The limit lies about a third beyond the measured time, so that kills can also land
            // after the work is done: 90 ms gives 90 + 30 + 5 = 125 ms.
            killAfterStart(arguments, duration + duration / 3 + 5);
            const Look seen = look(target);
            QCOMPARE(seen.integrity, QStringLiteral("ok"));
            QVERIFY2(seen.firstTrip == QLatin1String("OLD0") || seen.firstTrip == QLatin1String("NEW0"),
                     qPrintable(seen.firstTrip));
            // the next start finds a sound file of the program
            QCOMPARE(DatabaseFileTransfer::checkDatabaseFile(target, true),
                     DatabaseFileTransfer::FileHealth::Good);
            (seen.firstTrip == QLatin1String("OLD0") ? oldCount : newCount)++;
            // the next start removes the temporary copy a kill left beside trips.db
            if (import) {
                // Only the import writes beside the live trips.db. After the clean-up no hidden
                // file with its name may remain in the folder.
                leftovers += int(DatabaseBackups::removeLeftovers(target, QString()).size());
                QCOMPARE(
                    QDir(current.dir()).entryList({QStringLiteral(".trips.db*")}, QDir::Files | QDir::Hidden),
                    QStringList());
            }
        }
        qInfo("%s: %d kills, %d left the old file, %d the new one (operation takes %d ms)%s",
              import ? "import" : "export", kKillsPerOperation, oldCount, newCount, duration,
              import ? qPrintable(
                           QStringLiteral("; %1 temporary copies removed at the next start").arg(leftovers))
                     : "");
    }

    void killedBackupLeavesWholeSetsOnly()
    {
        TestDatabases files;
        fill(files.trips(), QStringLiteral("KEEP"), 800);
        Fixture::insertRow(files.locations(), QStringLiteral("locations"), {{QStringLiteral("code"), "ABC"}});
        files.closeConnections();
        // Has to equal the number of trips filled in above, since every listed set is checked
        // against it.
        const int trips = 800;
        const QString root = files.filePath(DatabaseBackups::kFolderName);
        // one start a day from a day long past: every start finds the files changed since the newest set
        const QDateTime first(QDate(2020, 1, 6), QTime(7, 30));
        auto arguments = [&](const QDateTime& day) {
            return QStringList{QStringLiteral("backup"), files.tripsPath(), files.locationsPath(),
                               day.toString(Qt::ISODate)};
        };
        // The measuring run is dated 5 January, the day before the first kill, so its set cannot
        // be taken for the one of round 0.
        const int duration = runOnce(arguments(first.addDays(-1)));
        QVERIFY(duration >= 0);
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 1);

        int leftSet = 0;
        int leftUnfinished = 0;
        int leftHalfPruned = 0;
        int setsChecked = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        // Nothing is reset here: each round starts from the sets that the rounds before it left.
        for (int kill = 0; kill < kBackupKills; ++kill) {
            const QDateTime day = first.addDays(kill);
            killAfterStart(arguments(day), duration + duration / 3 + 5);

            // what the next start finds: only whole sets, each a sound copy of both files
            const QList<DatabaseBackups::BackupSet> sets = DatabaseBackups::listBackups(root, true);
            for (const DatabaseBackups::BackupSet& set : sets) {
                QVERIFY2(!QFileInfo(set.folder).fileName().startsWith(QLatin1Char('.')),
                         qPrintable(set.folder));
                QVERIFY2(!set.tripsPath.isEmpty() && !set.locationsPath.isEmpty(), qPrintable(set.folder));
                QCOMPARE(set.tripCount, trips);
                QCOMPARE(look(set.tripsPath).integrity, QStringLiteral("ok"));
                QCOMPARE(DatabaseFileTransfer::checkDatabaseFile(set.locationsPath, false),
                         DatabaseFileTransfer::FileHealth::Good);
                ++setsChecked;
            }
            // The newest set comes first in the list. If it bears this day's stamp, the kill came
            // after the set was complete.
            const bool madeBeforeKill = !sets.isEmpty() && sets.first().stamp == day;
            leftSet += madeBeforeKill ? 1 : 0;
            // This lists the visible set folders too; the prefixes below pick out the unfinished
            // and the half-removed ones.
            const QStringList hidden = QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& name : hidden) {
                leftUnfinished += name.startsWith(DatabaseBackups::kIncompletePrefix) ? 1 : 0;
                leftHalfPruned += name.startsWith(DatabaseBackups::kRemovingPrefix) ? 1 : 0;
            }

            // the next start clears what the kill left and makes the day's set if the kill stopped it
            DatabaseBackups::removeLeftovers(files.tripsPath(), files.locationsPath());
            QCOMPARE(QDir(root).entryList({QStringLiteral(".*")},
                                          QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
            bool made = false;
            QString error;
            QVERIFY2(
                DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), day, made, error),
                qPrintable(error));
            // A set is made exactly when the kill prevented it. If round 3, dated 9 January,
            // leaves no set of that day, made must be true; if the set was already there, a second
            // one must not be made.
            QCOMPARE(made, !madeBeforeKill);
            QCOMPARE(DatabaseBackups::listBackups(root).first().stamp, day);
        }

        // the newest set brings the data back
        const DatabaseBackups::BackupSet newest = DatabaseBackups::listBackups(root).first();
        // Restoring over the live files shows that a set which survived all the kills can be used,
        // not just listed.
        QString error;
        QVERIFY2(DatabaseBackups::restoreBackup(newest, files.tripsPath(), files.locationsPath(), error),
                 qPrintable(error));
        QCOMPARE(look(files.tripsPath()).integrity, QStringLiteral("ok"));
        QCOMPARE(look(files.tripsPath()).firstTrip, QStringLiteral("KEEP0"));
        qInfo("backup: %d kills in %lld ms, %d left a whole listed set, %d an unfinished folder, %d a "
              "half-pruned "
              "folder; %d listed sets checked, all whole (a backup takes %d ms)",
              kBackupKills, static_cast<long long>(elapsed.elapsed()), leftSet, leftUnfinished,
              leftHalfPruned, setsChecked, duration);
    }

    void killedTripSaveLeavesNoHalfRows()
    {
        TestDatabases files;
        fill(files.trips(), QStringLiteral("KEEP"), 50);
        files.closeConnections();
        const int items = 2000;
        const QStringList arguments{QStringLiteral("save"), files.dir(), QString::number(items)};
        // The items go before their trip, because they are found through the trip's row; in the
        // reverse order they would stay behind without an owner. The connection is closed again so
        // that the child finds the file free.
        auto reset = [&] {
            QSqlDatabase& db = files.trips();
            Fixture::exec(db,
                          QStringLiteral("DELETE FROM trip_pay_items WHERE trip_id IN (SELECT id FROM trips "
                                         "WHERE trip_no = 'CRASH')"));
            Fixture::exec(db, QStringLiteral("DELETE FROM trips WHERE trip_no = 'CRASH'"));
            files.closeConnections();
        };
        {
            // A complete save comes first, so that the item count expected after a kill is known
            // to be reachable. The first reset removes its trip again.
            FaultChild child(arguments);
            QCOMPARE(child.finish(), 0);
        }
        QCOMPARE(look(files.tripsPath()).crashPayItems, items);
        // the rows are written within the first tens of milliseconds; the rest is reloading the page
        const int duration = 60;

        // With the fixed 60 ms the kills fall between 0 and 60 + 20 + 5 = 85 ms after the start.
        int oldCount = 0;
        int newCount = 0;
        int tripWithoutItems = 0;
        for (int kill = 0; kill < kKillsPerOperation; ++kill) {
            reset();
            killAfterStart(arguments, duration + duration / 3 + 5);
            const Look seen = look(files.tripsPath());
            QCOMPARE(seen.integrity, QStringLiteral("ok"));
            QCOMPARE(seen.firstTrip, QStringLiteral("KEEP0"));
            // A second CRASH trip would mean that one save had inserted its row twice.
            QVERIFY(seen.crashTrips <= 1);
            // the items of a trip are replaced all or nothing
            QVERIFY2(seen.crashPayItems == 0 || seen.crashPayItems == items,
                     qPrintable(QString::number(seen.crashPayItems)));
            // Three outcomes are accepted: no trip, the trip with all 2000 items, and the trip row
            // with none. Something between, such as 700 items, has already failed above.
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

// This process needs no display, because it only starts children and reads files.
QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
