/*
 * Tests DatabaseBackups against real SQLite files in a fresh temporary fixture per test: making a
 * backup set, the daily backup at program start, listing, pruning and restoring. The time is
 * passed in by the tests, so folder names, days and months are predictable. CopyOverride swaps the
 * function that copies a file, which lets tests provoke a damaged or failed copy. Results are
 * judged by the returned flag, the error text and what is then found on disk.
 */
#include "data/DatabaseBackups.h"
#include "data/DatabaseLocator.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// As a folder name this moment reads 2026-03-02_081500, and as the text of the last backup
// 03/02/2026 08:15.
const QDateTime kMonday(QDate(2026, 3, 2), QTime(8, 15, 0));

// Counts over a separate connection, so the fixture's own may be open or closed. A file that
// cannot be opened gives -1, which no expected count equals.
int tripCount(const QString& path)
{
    const QString name = QStringLiteral("backup_test_probe");
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
    const int count =
        db.isOpen() ? Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt() : -1;
    DatabaseLocator::removeShortLivedConnection(db, name);
    return count;
}

// An empty set folder named like the program names them, with a tiny database file in it.
void makeSetFolder(const QString& root, const QDateTime& stamp)
{
    // The name is the only place the stamp is stored and it resolves to one second, so two stamps
    // within a second would share a folder.
    const QString folder = QDir(root).filePath(stamp.toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
    // A failing QVERIFY leaves this helper only; the calling test is marked as failed but runs on.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(Fixture::writeTextFile(QDir(folder).filePath(QStringLiteral("trips.db")), "x"));
}

// files older than a given moment, so that "changed since the newest backup" can be told apart
void ageFile(const QString& path, const QDateTime& when)
{
    // ReadWrite opens the file without emptying it, which WriteOnly alone would do, and
    // setFileTime needs an open file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Replaces the copy function for the length of a scope. The function is shared by the whole
// process, so the destructor resets it even when a failed check returns early; otherwise the
// following tests would run with the fault still in place.
struct CopyOverride
{
    explicit CopyOverride(DatabaseBackups::CopyFunction copy)
    {
        DatabaseBackups::setCopyFunction(std::move(copy));
    }
    ~CopyOverride() { DatabaseBackups::setCopyFunction({}); }
};

} // namespace

class TestDatabaseBackups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backupCopiesBothFilesAndPassesCheck()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        Fixture::insertTrip(files.trips(), QStringLiteral("T2"), QStringLiteral("01/05/2024"));
        // the fixture's connection stays open: the copy is taken from a live file
        DatabaseBackups::BackupSet set;
        // Starts with text in it, so the later isEmpty check shows that a successful backup clears
        // an old error.
        QString error = QStringLiteral("stale");
        QVERIFY2(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &set),
                 qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(set.folder, QDir(files.dir()).filePath(QStringLiteral("backups/2026-03-02_081500")));
        QCOMPARE(tripCount(set.tripsPath), 2);
        QVERIFY(QFileInfo(set.locationsPath).isFile());

        // The second argument asks for the trip count of each set, which is compared below.
        const QList<DatabaseBackups::BackupSet> sets =
            DatabaseBackups::listBackups(QDir(files.dir()).filePath(QStringLiteral("backups")), true);
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().tripCount, 2);
        QCOMPARE(sets.first().stamp, kMonday);
        QCOMPARE(DatabaseBackups::lastBackupText(files.tripsPath(), files.locationsPath()),
                 QStringLiteral("03/02/2026 08:15"));
    }

    void noFilesNoBackupAndNotAvailable()
    {
        // Passing false gives a fixture folder without database files.
        TestDatabases empty(false);
        const QString trips = QDir(empty.dir()).filePath(QStringLiteral("trips.db"));
        QString error;
        QVERIFY(!DatabaseBackups::backupNow(trips, QString(), kMonday, error));
        QCOMPARE(error, QStringLiteral("There is no database to back up."));
        QCOMPARE(DatabaseBackups::lastBackupText(trips, QString()), QStringLiteral("Not Available"));
        // Finding nothing to back up is an error for backupNow but not for backupAtStart, which
        // returns true and reports through made that no set was written. It starts as true to
        // prove that it is written.
        bool made = true;
        QVERIFY(DatabaseBackups::backupAtStart(trips, QString(), kMonday, made, error));
        QVERIFY(!made);
    }

    void startMakesOneCopyPerChangedDay()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        // Both files are dated Sunday 08:15, a day before the first backup. Their real
        // modification times come from the machine's clock and could lie after the made-up Monday,
        // which would count as a change.
        ageFile(files.tripsPath(), kMonday.addDays(-1));
        ageFile(files.locationsPath(), kMonday.addDays(-1));
        const QString root = QDir(files.dir()).filePath(QStringLiteral("backups"));
        QString error;
        bool made = false;

        QVERIFY2(
            DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday, made, error),
            qPrintable(error));
        QVERIFY(made);
        // a second start the same day, even after a change, makes none
        QVERIFY(DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(),
                                               kMonday.addSecs(3600), made, error));
        // The first call left made true, so this also shows that a call without a backup resets
        // it.
        QVERIFY(!made);
        // the next day with nothing changed since the copy: none
        QVERIFY(DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday.addDays(1),
                                               made, error));
        QVERIFY(!made);
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 1);

        // a trip added on Tuesday: Wednesday's start makes the second set
        ageFile(files.tripsPath(), kMonday.addDays(1));
        // The trips file is now dated Tuesday 08:15, later than Monday's set, and Wednesday has no
        // set yet, so both conditions for a new one hold.
        QVERIFY(DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday.addDays(2),
                                               made, error));
        QVERIFY(made);
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 2);
        // The list runs from newest to oldest, so the first entry is Wednesday's.
        QCOMPARE(DatabaseBackups::listBackups(root).first().stamp, kMonday.addDays(2));
    }

    void corruptCopyIsDiscarded()
    {
        TestDatabases files;
        files.closeConnections();
        // a copy of the trips file whose pages are garbage passes no integrity check
        CopyOverride corrupt([](const QString& source, const QString& target, QString& error) {
            // A real copy is made first, so the copying itself succeeds and only the content is
            // bad.
            if (!DatabaseBackups::sqliteCopy(source, target, error))
                return false;
            // The function is called for both databases; the locations file passes through
            // unharmed so the test can see that one bad copy does not cost the other.
            if (QFileInfo(source).fileName() != QStringLiteral("trips.db"))
                return true;
            QFile file(target);
            if (!file.open(QIODevice::ReadWrite))
                return false;
            // Overwriting starts at byte 100, just behind SQLite's file header. The file still
            // presents itself as a database, and the damage lies in its pages.
            QByteArray bytes = file.readAll();
            for (qsizetype i = 100; i < bytes.size(); ++i)
                bytes[i] = char(0xA5);
            // Reading moved the position to the end of the file, where the write would otherwise
            // append.
            file.seek(0);
            file.write(bytes);
            return true;
        });
        DatabaseBackups::BackupSet set;
        QString error;
        // One bad file is enough for false, yet the set is still filled in: its folder is named,
        // the trips path is empty and the locations path points to the good copy.
        QVERIFY(!DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &set));
        QVERIFY2(error.contains(QStringLiteral("failed its integrity check and was deleted")),
                 qPrintable(error));
        QVERIFY(set.tripsPath.isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(set.folder).filePath(QStringLiteral("trips.db"))));
        QVERIFY(QFileInfo(set.locationsPath).isFile()); // the good copy of the other file stays
    }

    void failedCopyOfEveryFileLeavesNoSet()
    {
        TestDatabases files;
        files.closeConnections();
        // Neither database gets a copy, so no set may be listed afterwards and the last backup
        // stays unavailable, though a folder might have been started.
        CopyOverride failing([](const QString&, const QString&, QString& error) {
            error = QStringLiteral("disk full");
            return false;
        });
        QString error;
        bool made = true;
        QVERIFY(
            !DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday, made, error));
        QVERIFY(!made);
        // The copy function's own message has to survive into the final error text.
        QVERIFY(error.contains(QStringLiteral("disk full")));
        QCOMPARE(DatabaseBackups::listBackups(QDir(files.dir()).filePath(QStringLiteral("backups"))).size(),
                 0);
        QCOMPARE(DatabaseBackups::lastBackupText(files.tripsPath(), files.locationsPath()),
                 QStringLiteral("Not Available"));
    }

    void lockedFileFailsSoonAndSaysSo()
    {
        TestDatabases files;
        // another writer in the middle of a transaction holds the trips file
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("BEGIN EXCLUSIVE")));
        // Times the whole backup call. Qt's SQLite driver by default waits 5000 ms for a lock, so
        // a single wait of that length would already break the limit of 4500 ms below.
        QElapsedTimer timer;
        timer.start();
        DatabaseBackups::BackupSet set;
        QString error;
        QVERIFY(!DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &set));
        QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
        QVERIFY2(timer.elapsed() < 4500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(set.tripsPath.isEmpty());
        QVERIFY(QFileInfo(set.locationsPath).isFile());
        // The lock belongs to the fixture's own connection, so the test ends the transaction
        // itself.
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("ROLLBACK")));
    }

    // Each row gives the sets on disk and those expected to remain, both newest first because the
    // test compares them as ordered lists. The cases cover three rules: the ten newest stay, older
    // months keep their newest set, and sets beyond those ten go once they are more than a year
    // old.
    void pruningKeepsIntendedSet_data()
    {
        QTest::addColumn<QList<QDateTime>>("stamps");
        QTest::addColumn<QList<QDateTime>>("kept");
        const QDateTime now(QDate(2026, 6, 15), QTime(9, 0));
        // Counts back from June 15, so day(0) to day(9) are June 15 to June 6.
        auto day = [&](int daysBack) { return now.addDays(-daysBack); };

        QList<QDateTime> ten;
        for (int i = 0; i < 10; ++i)
            ten << day(i);
        QTest::newRow("ten daily sets all kept") << ten << ten;

        QList<QDateTime> twelve = ten;
        twelve << day(10) << day(11);
        // days 10 and 11 fall in June like the newest ten, whose newest stands for the month
        QTest::newRow("eleventh and twelfth of one month dropped") << twelve << ten;

        QList<QDateTime> months = ten;
        const QDateTime may(QDate(2026, 5, 20), QTime(7, 0));
        // Shares its month with the set of May 20, which is newer, so this one is dropped while
        // April's single set stays.
        const QDateTime mayEarly(QDate(2026, 5, 2), QTime(7, 0));
        const QDateTime april(QDate(2026, 4, 3), QTime(7, 0));
        months << may << mayEarly << april;
        QTest::newRow("newest of each older month kept") << months << (QList<QDateTime>(ten) << may << april);

        QList<QDateTime> old = ten;
        // A year before June 15, 2026 is June 15, 2025: July 1 lies inside that span and June 10
        // outside it.
        const QDateTime lastJuly(QDate(2025, 7, 1), QTime(7, 0));
        const QDateTime lastJune(QDate(2025, 6, 10), QTime(7, 0)); // more than a year back
        old << lastJuly << lastJune;
        QTest::newRow("older than a year dropped") << old << (QList<QDateTime>(ten) << lastJuly);

        // The last set dates from May 11, 2025, more than a year back, but with three sets in all
        // it is among the ten newest and stays.
        QList<QDateTime> sparse{day(0), day(40), day(400)};
        QTest::newRow("few sets all kept though one is old") << sparse << sparse;
    }

    void pruningKeepsIntendedSet()
    {
        QFETCH(QList<QDateTime>, stamps);
        QFETCH(QList<QDateTime>, kept);
        // Has to be the same moment as in the data function, since the expected lists were worked
        // out from it.
        const QDateTime now(QDate(2026, 6, 15), QTime(9, 0));
        TestDatabases files(false);
        const QString root = QDir(files.dir()).filePath(QStringLiteral("backups"));
        for (const QDateTime& stamp : stamps)
            makeSetFolder(root, stamp);
        // A name that does not parse as a stamp marks a folder that is not a set; pruning has to
        // leave it alone.
        QVERIFY(QDir().mkpath(QDir(root).filePath(QStringLiteral("not a backup"))));

        DatabaseBackups::pruneBackups(root, now);
        QList<QDateTime> left;
        for (const DatabaseBackups::BackupSet& set : DatabaseBackups::listBackups(root))
            left << set.stamp;
        QCOMPARE(left, kept);
        QVERIFY(
            QFileInfo::exists(QDir(root).filePath(QStringLiteral("not a backup")))); // only sets are pruned
    }

    void restoreBringsBackChosenSetAndKeepsSafetyCopy()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        QString error;
        DatabaseBackups::BackupSet oneTrip;
        QVERIFY2(
            DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &oneTrip),
            qPrintable(error));
        Fixture::insertTrip(files.trips(), QStringLiteral("T2"), QStringLiteral("01/12/2024"));
        DatabaseBackups::BackupSet twoTrips;
        // A minute later, so this set gets its own folder ending in 081600 instead of meeting the
        // first one.
        QVERIFY(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday.addSecs(60),
                                           error, &twoTrips));
        Fixture::insertTrip(files.trips(), QStringLiteral("T3"), QStringLiteral("01/19/2024"));
        // The third trip exists in the live file only, in neither set. The connection is closed
        // before the restore replaces the file under it.
        files.closeConnections();

        QVERIFY2(DatabaseBackups::restoreBackup(oneTrip, files.tripsPath(), files.locationsPath(), error),
                 qPrintable(error));
        QCOMPARE(tripCount(files.tripsPath()), 1);
        // restoreBackup takes no time argument, so the stamp in the safety copy's name is unknown
        // here and a wildcard finds it.
        const QStringList safety =
            QDir(files.dir()).entryList({QStringLiteral("trips.db.pre_import_backup_*")});
        QCOMPARE(safety.size(), 1);
        // Three trips prove that the safety copy holds the state just before the restore, not that
        // of a backup set.
        QCOMPARE(tripCount(QDir(files.dir()).filePath(safety.first())), 3);
        // the chosen set itself is still there for another restore
        QCOMPARE(DatabaseBackups::listBackups(QDir(files.dir()).filePath(QStringLiteral("backups"))).size(),
                 2);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseBackups)
#include "tst_databasebackups.moc"
