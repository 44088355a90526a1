#include "data/DatabaseBackups.h"
#include "data/DatabaseLocator.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The base moment for the sets. Other times are offsets from it, and its set folder is named
// 2026-03-02_081500.
const QDateTime kMonday(QDate(2026, 3, 2), QTime(8, 15, 0));

// Returns -1 when the file can't be opened, which keeps that apart from a database with no trips.
int tripCount(const QString& path)
{
    const QString name = QStringLiteral("backup_test_probe");
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
    const int count =
        db.isOpen() ? Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt() : -1;
    // The connection name is the same in each call, so it has to be released here before the next
    // probe can use it.
    DatabaseLocator::removeShortLivedConnection(db, name);
    return count;
}

// An empty set folder named like the program names them, with a tiny database file in it.
void makeSetFolder(const QString& root, const QDateTime& stamp)
{
    // The name must follow the program's pattern exactly, since the tests read the set's moment
    // back through listBackups. Keep it in step with stampName.
    const QString folder = QDir(root).filePath(stamp.toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
    QVERIFY(QDir().mkpath(folder));
    // One byte is no SQLite database: such a set can be listed and pruned, but not counted or
    // restored. A failing QVERIFY in a helper returns from the helper alone and the calling test
    // goes on.
    QVERIFY(Fixture::writeTextFile(QDir(folder).filePath(QStringLiteral("trips.db")), "x"));
}

// files older than a given moment, so that "changed since the newest backup" can be told apart
void ageFile(const QString& path, const QDateTime& when)
{
    // setFileTime needs an open file, and ReadWrite opens it without truncating, so the contents
    // stay as they are. Close database connections first, or a later write would change the time
    // again.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

QString backupsOf(const TestDatabases& files)
{
    // The folder the program puts beside trips.db; several tests inspect it directly instead of
    // going through listBackups.
    return QDir(files.dir()).filePath(QStringLiteral("backups"));
}

// every name in a folder, hidden ones and links included
QStringList entriesIn(const QString& folder)
{
    // QDir::System is what makes links that lead nowhere appear in the list. Sorting by name lets
    // callers compare against a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// every file below a folder, by its path inside it; links are not followed
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    // Folders are listed as well as files, so a subfolder that vanished would be noticed too. The
    // result is sorted because the iterator promises no order.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

QString stampName(const QDateTime& stamp)
{
    return stamp.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

// a real backup of the fixture's files at the moment given
void backUp(const TestDatabases& files, const QDateTime& when)
{
    QString error;
    QVERIFY2(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), when, error),
             qPrintable(error));
}

// Swaps the copy function for the length of a scope. A failing QVERIFY returns from the test
// early, and without the destructor the replacement would leak into the tests that follow. The
// destructor puts back the default and not the previous function, so don't nest two of these.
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
        // Starts with old text in it, so the check below proves that a successful backup clears
        // the message.
        QString error = QStringLiteral("stale");
        QVERIFY2(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &set),
                 qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(set.folder, QDir(files.dir()).filePath(QStringLiteral("backups/2026-03-02_081500")));
        QCOMPARE(tripCount(set.tripsPath), 2);
        QVERIFY(QFileInfo(set.locationsPath).isFile());

        // The second argument asks for the trips in each set to be counted, which the tripCount
        // check below depends on.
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
        // Built with false, the fixture leaves no database files in its folder, which is the case
        // under test.
        TestDatabases empty(false);
        const QString trips = QDir(empty.dir()).filePath(QStringLiteral("trips.db"));
        QString error;
        QVERIFY(!DatabaseBackups::backupNow(trips, QString(), kMonday, error));
        QCOMPARE(error, QStringLiteral("There is no database to back up."));
        QCOMPARE(DatabaseBackups::lastBackupText(trips, QString()), QStringLiteral("Not Available"));
        // Starts true so that the call has to set it to false. Having nothing to copy is an error
        // for backupNow but a plain success for backupAtStart, as a first start of the program
        // must not look like a failure.
        bool made = true;
        QVERIFY(DatabaseBackups::backupAtStart(trips, QString(), kMonday, made, error));
        QVERIFY(!made);
    }

    void startMakesOneCopyPerChangedDay()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        // Both files are dated Sunday, before the first set, so that after Monday's backup neither
        // counts as changed.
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
        QVERIFY(!made);
        // the next day with nothing changed since the copy: none
        QVERIFY(DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday.addDays(1),
                                               made, error));
        QVERIFY(!made);
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 1);

        // a trip added on Tuesday: Wednesday's start makes the second set
        ageFile(files.tripsPath(), kMonday.addDays(1));
        // The trips file now dates from Tuesday 08:15, a day after the only set. One changed file
        // is enough, since locations.db still has its Sunday time.
        QVERIFY(DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday.addDays(2),
                                               made, error));
        QVERIFY(made);
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 2);
        // The list runs from newest to oldest, so first() is the set just made.
        QCOMPARE(DatabaseBackups::listBackups(root).first().stamp, kMonday.addDays(2));
    }

    void corruptCopyIsDiscarded()
    {
        TestDatabases files;
        files.closeConnections();
        // a copy of the trips file whose pages are garbage passes no integrity check
        CopyOverride corrupt([](const QString& source, const QString& target, QString& error) {
            // Makes a genuine copy first and damages it afterwards, so the file has the right size
            // and place and only its contents are wrong.
            if (!DatabaseBackups::sqliteCopy(source, target, error))
                return false;
            // The copy of locations.db stays good, which sets up the check below that it is thrown
            // away along with the bad one.
            if (QFileInfo(source).fileName() != QStringLiteral("trips.db"))
                return true;
            QFile file(target);
            if (!file.open(QIODevice::ReadWrite))
                return false;
            QByteArray bytes = file.readAll();
            // An SQLite file begins with a 100-byte header. Leaving it alone keeps the file
            // recognisable as a database, so it is the pages behind it that fail the check.
            for (qsizetype i = 100; i < bytes.size(); ++i)
                bytes[i] = char(0xA5);
            // readAll left the position at the end; without going back, the garbage would be
            // appended behind the good pages.
            file.seek(0);
            file.write(bytes);
            // Reports success on purpose: the damage must be found by the integrity check and not
            // through the copy's return value.
            return true;
        });
        DatabaseBackups::BackupSet set;
        QString error;
        QVERIFY(!DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &set));
        QVERIFY2(error.contains(QStringLiteral("failed its integrity check; no backup was kept")),
                 qPrintable(error));
        // The caller's set stays empty on failure, so its folder can be used to tell whether there
        // is a backup.
        QVERIFY(set.folder.isEmpty());
        // a set without its trips.db is no backup of the day: the good copy of locations.db goes too
        QCOMPARE(entriesIn(backupsOf(files)), QStringList());
        // The reason can still be asked for after the call, by the paths of the two databases.
        QVERIFY2(DatabaseBackups::lastFailureText(files.tripsPath(), files.locationsPath())
                     .contains(QStringLiteral("failed: the copy of trips.db failed its integrity check")),
                 qPrintable(DatabaseBackups::lastFailureText(files.tripsPath(), files.locationsPath())));
    }

    void failedCopyOfEveryFileLeavesNoSet()
    {
        TestDatabases files;
        files.closeConnections();
        // Fails before writing a target, so not one file of the set gets copied.
        CopyOverride failing([](const QString&, const QString&, QString& error) {
            error = QStringLiteral("disk full");
            return false;
        });
        QString error;
        bool made = true;
        QVERIFY(
            !DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday, made, error));
        QVERIFY(!made);
        QVERIFY(error.contains(QStringLiteral("disk full")));
        QCOMPARE(DatabaseBackups::listBackups(QDir(files.dir()).filePath(QStringLiteral("backups"))).size(),
                 0);
        QCOMPARE(DatabaseBackups::lastBackupText(files.tripsPath(), files.locationsPath()),
                 QStringLiteral("Not Available"));
    }

    // A backup must not hang behind another writer; it has to give up quickly, name the lock and
    // leave nothing in the backups folder.
    void lockedFileFailsSoonAndSaysSo()
    {
        TestDatabases files;
        // another writer in the middle of a transaction holds the trips file
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("BEGIN EXCLUSIVE")));
        QElapsedTimer timer;
        timer.start();
        DatabaseBackups::BackupSet set;
        QString error;
        QVERIFY(!DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &set));
        QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
        // Qt's SQLite driver waits up to 5 seconds for a lock by default. Staying under 4500 ms
        // shows that the backup does not sit out that wait.
        QVERIFY2(timer.elapsed() < 4500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(set.folder.isEmpty());
        QCOMPARE(entriesIn(backupsOf(files)), QStringList());
        // Ends the transaction so that the fixture can close its files without a lock still held.
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("ROLLBACK")));
    }

    // The rows spell out the pruning rule: the ten newest sets stay, and beyond them the newest
    // set of each month, going back one year. Both lists run from newest to oldest, because the
    // test compares them in the order of listBackups.
    void pruningKeepsIntendedSet_data()
    {
        QTest::addColumn<QList<QDateTime>>("stamps");
        QTest::addColumn<QList<QDateTime>>("kept");
        const QDateTime now(QDate(2026, 6, 15), QTime(9, 0));
        // Counts backwards: day(0) is 15 June and day(9) is 6 June, so the ten daily sets lie
        // within one month.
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
        const QDateTime mayEarly(QDate(2026, 5, 2), QTime(7, 0));
        const QDateTime april(QDate(2026, 4, 3), QTime(7, 0));
        // May has two sets, of which the one of the 20th stays and the one of the 2nd goes.
        // April's single set stands for its month.
        months << may << mayEarly << april;
        QTest::newRow("newest of each older month kept") << months << (QList<QDateTime>(ten) << may << april);

        QList<QDateTime> old = ten;
        const QDateTime lastJuly(QDate(2025, 7, 1), QTime(7, 0));
        const QDateTime lastJune(QDate(2025, 6, 10), QTime(7, 0)); // more than a year back
        // Seen from 15 June 2026, 1 July 2025 is inside the year, while 10 June 2025 is 370 days
        // back and outside it.
        old << lastJuly << lastJune;
        QTest::newRow("older than a year dropped") << old << (QList<QDateTime>(ten) << lastJuly);

        // The set from 400 days ago would fall to the year limit, but with three sets in all it is
        // among the ten newest and stays.
        QList<QDateTime> sparse{day(0), day(40), day(400)};
        QTest::newRow("few sets all kept though one is old") << sparse << sparse;
    }

    void pruningKeepsIntendedSet()
    {
        QFETCH(QList<QDateTime>, stamps);
        QFETCH(QList<QDateTime>, kept);
        // Must be the same moment as in the data function, since the stamps there are counted back
        // from it.
        const QDateTime now(QDate(2026, 6, 15), QTime(9, 0));
        TestDatabases files(false);
        const QString root = QDir(files.dir()).filePath(QStringLiteral("backups"));
        for (const QDateTime& stamp : stamps)
            makeSetFolder(root, stamp);
        // A folder whose name is no date and time, to show that pruning leaves it where it is.
        QVERIFY(QDir().mkpath(QDir(root).filePath(QStringLiteral("not a backup"))));

        DatabaseBackups::pruneBackups(root, now);
        QList<QDateTime> left;
        for (const DatabaseBackups::BackupSet& set : DatabaseBackups::listBackups(root))
            left << set.stamp;
        // Compares the order as well as the contents, so this also checks that the list is sorted
        // newest first.
        QCOMPARE(left, kept);
        QVERIFY(
            QFileInfo::exists(QDir(root).filePath(QStringLiteral("not a backup")))); // only sets are pruned
    }

    // Each row names an odd entry to build and the exact line pruning must give for skipping it.
    // All of them carry the same 2023 date, old enough that a proper set of that name would be
    // removed.
    void pruningStaysInsideBackupsFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("old set is a link to a folder outside") << "linked set"
                                                               << "2023-06-01_120000 is a link.";
        QTest::newRow("old set is a link that leads nowhere") << "broken link"
                                                              << "2023-06-01_120000 is a link.";
        QTest::newRow("old set's trips.db is a link to a file outside")
            << "linked file"
            << "2023-06-01_120000/trips.db is a link.";
        QTest::newRow("old set's trips.db-wal is a link") << "linked wal"
                                                          << "2023-06-01_120000/trips.db-wal is a link.";
        QTest::newRow("old set is a file") << "file"
                                           << "2023-06-01_120000 is a file, not a folder.";
        QTest::newRow("old set holds a file of its own")
            << "other file"
            << "2023-06-01_120000 holds other files and was kept.";
    }

    void pruningStaysInsideBackupsFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QDateTime now(QDate(2026, 6, 15), QTime(9, 0));
        TestDatabases files(false);
        const QString root = backupsOf(files);
        // eleven newer sets: the old one, were it a set, would go, and so does the eleventh
        for (int day = 0; day <= 10; ++day)
            makeSetFolder(root, now.addDays(-day));
        // somewhere else on the disk: files, a database and a subfolder that must all survive
        QTemporaryDir elsewhere;
        const QString canary = elsewhere.path();
        Fixture::writeFileIn(canary, QStringLiteral("notes.txt"), "keep me");
        Fixture::writeFileIn(canary, QStringLiteral("trips.db"), "a database of another folder");
        QVERIFY(QDir().mkpath(canary + QStringLiteral("/sub")));
        Fixture::writeFileIn(canary + QStringLiteral("/sub"), QStringLiteral("deep.txt"), "keep me too");
        // Taken before pruning and compared after each round, so a deletion that went through a
        // link would show as a missing name.
        const QStringList canaryBefore = filesBelow(canary);

        // More than a year old and older than the eleven sets above, so no pruning rule protects
        // it; what keeps it is its odd form.
        const QString odd = QDir(root).filePath(QStringLiteral("2023-06-01_120000"));
        if (kind == QLatin1String("linked set")) {
            QVERIFY(QFile::link(canary, odd));
        } else if (kind == QLatin1String("broken link")) {
            // The target does not exist. Such a link can still be created, and it is a case where
            // a plain existence check would say there is nothing here.
            QVERIFY(QFile::link(canary + QStringLiteral("/gone"), odd));
        } else if (kind == QLatin1String("file")) {
            Fixture::writeFileIn(root, QFileInfo(odd).fileName(), "x");
        } else {
            QVERIFY(QDir().mkpath(odd));
            // An ordinary set file beside the odd one. If pruning deleted what it knows before
            // noticing the rest, this file would be missing from the comparison with oddBefore.
            Fixture::writeFileIn(odd, QStringLiteral("locations.db"), "x");
            if (kind == QLatin1String("linked file"))
                QVERIFY(QFile::link(canary + QStringLiteral("/trips.db"), odd + QStringLiteral("/trips.db")));
            else if (kind == QLatin1String("linked wal"))
                QVERIFY(QFile::link(canary + QStringLiteral("/notes.txt"),
                                    odd + QStringLiteral("/trips.db-wal")));
            else
                Fixture::writeFileIn(odd, QStringLiteral("mine.txt"), "the user's own note");
        }
        // A link is not looked into, because what lies behind it is already covered by the canary
        // listing. For the plain file the list is empty as well.
        const QStringList oddBefore = QFileInfo(odd).isSymLink() ? QStringList() : filesBelow(odd);

        // The first round removes the eleventh set, that of 5 June; June is already represented by
        // a newer one. The second finds nothing more to remove but must report the skipped entry
        // again.
        for (int prune = 0; prune < 2; ++prune) { // and again at the next start
            QStringList skipped;
            const QStringList removed = DatabaseBackups::pruneBackups(root, now, &skipped);
            QCOMPARE(filesBelow(canary), canaryBefore);
            QCOMPARE(removed, prune == 0 ? QStringList{QDir(root).filePath(stampName(now.addDays(-10)))}
                                         : QStringList());
            QCOMPARE(skipped, QStringList{said}); // one line, not one per look
        }
        // exists() follows links and is false for a broken one, so the link itself has to be asked
        // about first.
        QVERIFY(QFileInfo(odd).isSymLink() || QFileInfo::exists(odd));
        if (!oddBefore.isEmpty())
            QCOMPARE(filesBelow(odd), oddBefore);
        // a set holding a file of the user's is still a set to restore; a link or a file is none
        const bool stillListed = kind == QLatin1String("other file");
        // Ten sets normally. With the user's file the old folder still counts as a set, which
        // makes eleven.
        QCOMPARE(DatabaseBackups::listBackups(root).size(),
                 DatabaseBackups::kNewestKept + (stillListed ? 1 : 0));
        // The 2023 folder is the oldest, so if it is listed at all it comes last. Both sides are
        // booleans: the last entry is that folder exactly when it should still be listed.
        QCOMPARE(DatabaseBackups::listBackups(root).last().folder == odd, stillListed);
    }

    void fullDiskLeavesNoSetAndSaysSo()
    {
        TestDatabases files;
        files.closeConnections();
        int copies = 0;
        // Lets the first copy through and fails the second, which leaves a half-made set for the
        // program to clear away.
        CopyOverride full([&copies](const QString& source, const QString& target, QString& error) {
            if (++copies == 2) {
                error = QStringLiteral("database or disk is full");
                return false;
            }
            return DatabaseBackups::sqliteCopy(source, target, error);
        });
        QString error;
        bool made = true;
        QVERIFY(
            !DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday, made, error));
        QVERIFY(!made);
        QVERIFY2(error.contains(QStringLiteral("database or disk is full")), qPrintable(error));
        // trips.db was copied before the disk filled up; its copy goes with the unfinished set
        QCOMPARE(entriesIn(backupsOf(files)), QStringList());
        QCOMPARE(DatabaseBackups::lastBackupText(files.tripsPath(), files.locationsPath()),
                 QStringLiteral("Not Available"));
        // The message names the moment of the failed attempt, in the same month/day/year form as
        // lastBackupText.
        QCOMPARE(DatabaseBackups::lastFailureText(files.tripsPath(), files.locationsPath()),
                 QStringLiteral("The backup of 03/02/2026 08:15 failed: database or disk is full."));

        // room again: the same day's next start makes the day's set, and the failure is no longer said
        DatabaseBackups::setCopyFunction({});
        // Ten minutes after the failure, on the same day. That this makes a set shows that a
        // failed attempt does not use up the day's backup, and the success wipes the stored
        // failure text.
        QVERIFY2(DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(),
                                                kMonday.addSecs(600), made, error),
                 qPrintable(error));
        QVERIFY(made);
        QCOMPARE(DatabaseBackups::lastFailureText(files.tripsPath(), files.locationsPath()), QString());
        QCOMPARE(DatabaseBackups::lastBackupText(files.tripsPath(), files.locationsPath()),
                 QStringLiteral("03/02/2026 08:25"));
    }

    // Covers folders left by a run that was killed: they must not be taken for backups, must not
    // stop the day's backup, and must be cleared by removeLeftovers without touching what belongs
    // to the user.
    void unfinishedSetsNeverCountAndGoAtStart()
    {
        TestDatabases files;
        files.closeConnections();
        const QString root = backupsOf(files);
        // Sunday's set is the one complete backup at this point, and so the one that the list and
        // the text must report.
        backUp(files, kMonday.addDays(-1));
        ageFile(files.tripsPath(), kMonday.addSecs(-3600)); // changed since yesterday's set
        // a kill during this morning's backup: trips.db copied, locations.db's copy under way
        const QString unfinished = QDir(root).filePath(QStringLiteral(".incomplete-") + stampName(kMonday) +
                                                       QStringLiteral("-Qxlmnb"));
        QVERIFY(QDir().mkpath(unfinished));
        QVERIFY(QFile::copy(files.tripsPath(), unfinished + QStringLiteral("/trips.db")));
        Fixture::writeFileIn(unfinished, QStringLiteral(".locations.db.copy-AbCdEf"), "part of a copy");
        // a kill while an old set was pruned
        const QString halfPruned = QDir(root).filePath(QStringLiteral(".removing-2026-01-05_080000"));
        // The other kind of leftover, with a prefix of its own and again holding nothing but a
        // file that belongs in a set.
        QVERIFY(QDir().mkpath(halfPruned));
        Fixture::writeFileIn(halfPruned, QStringLiteral("locations.db"), "x");
        // names like ours that hold what is not ours, or lead elsewhere, stay as they are
        const QString withOwnFile = QDir(root).filePath(QStringLiteral(".incomplete-mine"));
        QVERIFY(QDir().mkpath(withOwnFile));
        Fixture::writeFileIn(withOwnFile, QStringLiteral("trips.db"), "x");
        Fixture::writeFileIn(withOwnFile, QStringLiteral("mine.txt"), "the user's own note");
        QTemporaryDir elsewhere;
        Fixture::writeFileIn(elsewhere.path(), QStringLiteral("trips.db"), "a database of another folder");
        const QString linked = QDir(root).filePath(QStringLiteral(".incomplete-linked"));
        QVERIFY(QFile::link(elsewhere.path(), linked));

        // Five entries lie in the backups folder by now, four of them with a hidden leftover name;
        // the count of one shows that these are passed over.
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 1);
        QCOMPARE(DatabaseBackups::lastBackupText(files.tripsPath(), files.locationsPath()),
                 QStringLiteral("03/01/2026 08:15"));
        // the unfinished folder is not the day's backup: the day's start makes one
        bool made = false;
        QString error;
        QVERIFY2(
            DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday, made, error),
            qPrintable(error));
        QVERIFY(made);
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 2);

        // The order of the returned paths is not relied on, so they are sorted before the
        // comparison; .incomplete- comes before .removing- by name.
        QStringList removed = DatabaseBackups::removeLeftovers(files.tripsPath(), files.locationsPath());
        removed.sort();
        QCOMPARE(removed, (QStringList{unfinished, halfPruned}));
        QCOMPARE(entriesIn(root),
                 (QStringList{QStringLiteral(".incomplete-linked"), QStringLiteral(".incomplete-mine"),
                              stampName(kMonday.addDays(-1)), stampName(kMonday)}));
        // Inside the mixed folder trips.db goes, as a file a set would hold, while the note stays
        // and keeps the folder in place. The folder is therefore not among the removed paths.
        QCOMPARE(entriesIn(withOwnFile), (QStringList{QStringLiteral("mine.txt")}));
        // The linked folder also holds a trips.db; that it is still there shows the link was not
        // followed.
        QCOMPARE(entriesIn(elsewhere.path()), QStringList{QStringLiteral("trips.db")});
    }

    // A leftover is known by its full name, its kind and its place together. The rows marked false
    // each break one of these: a link or a folder instead of a file, another database's name, no
    // leading dot, an extra ending, or a folder that is not searched.
    void leftoverCopiesRemovedAtStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("where"); // beside trips.db, beside locations.db (another folder), backups/
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("copy beside trips.db") << ".trips.db.copy-AbCdEf"
                                              << "trips"
                                              << "file" << true;
        // SQLite puts a journal beside the file it is writing, so an interrupted copy can leave
        // this second file behind.
        QTest::newRow("its journal") << ".trips.db.copy-AbCdEf-journal"
                                     << "trips"
                                     << "file" << true;
        QTest::newRow("copy beside locations.db in its own folder") << ".locations.db.copy-XyZwVu"
                                                                    << "locations"
                                                                    << "file" << true;
        // Safety copies, made before an import or a restore, are written under a temporary name
        // too, so the longer base name has to be recognised.
        QTest::newRow("copy of a safety backup") << ".trips.db.pre_import_backup_20260302_081500.copy-AbCdEf"
                                                 << "trips"
                                                 << "file" << true;
        QTest::newRow("copy in backups") << ".locations.db.copy-AbCdEf"
                                         << "backups"
                                         << "file" << true;
        QTest::newRow("link of that name") << ".trips.db.copy-AbCdEf"
                                           << "trips"
                                           << "link" << false;
        QTest::newRow("folder of that name") << ".trips.db.copy-AbCdEf"
                                             << "trips"
                                             << "folder" << false;
        QTest::newRow("another program's copy") << ".notes.db.copy-AbCdEf"
                                                << "trips"
                                                << "file" << false;
        QTest::newRow("not hidden") << "trips.db.copy-AbCdEf"
                                    << "trips"
                                    << "file" << false;
        QTest::newRow("longer name") << ".trips.db.copy-AbCdEf.keep"
                                     << "trips"
                                     << "file" << false;
        QTest::newRow("copy of a trips.db in another folder") << ".trips.db.copy-AbCdEf"
                                                              << "elsewhere"
                                                              << "file" << false;
    }

    void leftoverCopiesRemovedAtStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, where);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        TestDatabases files;
        files.closeConnections();
        QTemporaryDir locationsFolder;
        const QString locations = QDir(locationsFolder.path()).filePath(QStringLiteral("locations.db"));
        // Puts locations.db in a folder of its own, so the test can tell whether the search covers
        // the folders of both databases or just that of trips.db.
        QVERIFY(QFile::copy(files.locationsPath(), locations));
        QTemporaryDir elsewhere;
        // What the link row points to. It must outlive the cleanup, whichever row is running.
        const QString target =
            Fixture::writeFileIn(elsewhere.path(), QStringLiteral("target.txt"), "keep me");
        QVERIFY(QDir().mkpath(backupsOf(files)));
        const QString folder = where == QLatin1String("trips")       ? files.dir()
                               : where == QLatin1String("locations") ? locationsFolder.path()
                               : where == QLatin1String("backups")   ? backupsOf(files)
                                                                     : elsewhere.path();
        const QString path = QDir(folder).filePath(name);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            Fixture::writeFileIn(folder, name, QByteArray(4096, 'p')); // part of a copy

        const QStringList gone = DatabaseBackups::removeLeftovers(files.tripsPath(), locations);
        // The returned list must agree with the disk: the one path when it was removed, nothing
        // otherwise.
        QCOMPARE(gone, removed ? QStringList{path} : QStringList());
        // The link check comes first so that the entry itself is looked at and not what it points
        // to.
        QCOMPARE(QFileInfo(path).isSymLink() || QFileInfo::exists(path), !removed);
        QVERIFY(QFileInfo::exists(target));
        QVERIFY(QFileInfo(files.tripsPath()).isFile());
        QVERIFY(QFileInfo(locations).isFile());
    }

    // Three states exist side by side: a set with one trip, a set with two, and the live file with
    // three. The different counts show which of them ended up where.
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
        // A minute later, because the folder is named to the second and each set needs a name of
        // its own.
        QVERIFY(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday.addSecs(60),
                                           error, &twoTrips));
        Fixture::insertTrip(files.trips(), QStringLiteral("T3"), QStringLiteral("01/19/2024"));
        // Restoring replaces the files, so the fixture's connections must be closed before it.
        files.closeConnections();

        // Picks the older of the two sets, so a restore that simply took the newest would give two
        // trips and fail below.
        QVERIFY2(DatabaseBackups::restoreBackup(oneTrip, files.tripsPath(), files.locationsPath(), error),
                 qPrintable(error));
        QCOMPARE(tripCount(files.tripsPath()), 1);
        const QStringList safety =
            QDir(files.dir()).entryList({QStringLiteral("trips.db.pre_import_backup_*")});
        QCOMPARE(safety.size(), 1);
        // Three trips means that the safety copy was taken from the live file before the restore
        // replaced it, so T3 can still be got back.
        QCOMPARE(tripCount(QDir(files.dir()).filePath(safety.first())), 3);
        // the chosen set itself is still there for another restore
        QCOMPARE(DatabaseBackups::listBackups(QDir(files.dir()).filePath(QStringLiteral("backups"))).size(),
                 2);
    }

    // Each set says why it was made; a set from before, without the note, lists and prunes as ever.
    void setsSayWhyTheyWereMade()
    {
        TestDatabases files;
        files.closeConnections();
        const QString root = backupsOf(files);
        QString error;
        QVERIFY(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, nullptr,
                                           nullptr, QStringLiteral("Before the PDF import")));
        makeSetFolder(root, kMonday.addDays(-400)); // an old set, with no reason kept
        const QList<DatabaseBackups::BackupSet> sets = DatabaseBackups::listBackups(root);
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(0).reason, QStringLiteral("Before the PDF import"));
        QCOMPARE(sets.at(1).reason, QString());
        // pruning removes the note with the set, by name, and leaves no folder behind
        const QString first = sets.at(0).folder;
        // Makes eleven newer sets, 40 days apart. By the last one Monday's set is 440 days old, so
        // neither the ten newest nor the monthly rule covers it. No prune call is needed here,
        // since backupNow prunes by itself.
        for (int day = 1; day <= DatabaseBackups::kNewestKept + 1; ++day)
            QVERIFY(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(),
                                               kMonday.addDays(day * 40), error));
        QVERIFY(!QFileInfo::exists(first));
        // Looks through the hidden entries as well and does not follow links, so the folder's name
        // itself must be gone from the listing.
        QVERIFY2(!entriesIn(root).contains(stampName(kMonday)), qPrintable(entriesIn(root).join(' ')));
    }

    // At quit a set is made when the files changed since the newest set, once a day.
    void quitKeepsTheDaysChangesOnce()
    {
        TestDatabases files;
        files.closeConnections();
        // One minute before the start's backup, so that its set is newer than both files and the
        // first quit has nothing to save.
        ageFile(files.tripsPath(), kMonday.addSecs(-60));
        ageFile(files.locationsPath(), kMonday.addSecs(-60));
        const QString root = backupsOf(files);
        QString error;
        bool made = false;
        QVERIFY(
            DatabaseBackups::backupAtStart(files.tripsPath(), files.locationsPath(), kMonday, made, error));
        QVERIFY(made);
        // The reason tells a set made at start from one made at quit, although both lie in the
        // same folder under the same kind of name.
        QCOMPARE(DatabaseBackups::listBackups(root).first().reason, DatabaseBackups::kStartOfDayReason);
        // nothing typed since the start's set: none
        QVERIFY(DatabaseBackups::backupAtQuit(files.tripsPath(), files.locationsPath(), kMonday.addSecs(3600),
                                              made, error));
        QVERIFY(!made);
        // a trip typed in the afternoon: one set at quit, and no second one that day
        ageFile(files.tripsPath(), kMonday.addSecs(5 * 3600));
        // Changed at 13:15, quit at 14:15. The start's set from 08:15 is of the same day but does
        // not stand in the way.
        QVERIFY(DatabaseBackups::backupAtQuit(files.tripsPath(), files.locationsPath(),
                                              kMonday.addSecs(6 * 3600), made, error));
        QVERIFY(made);
        QCOMPARE(DatabaseBackups::listBackups(root).first().reason, DatabaseBackups::kAtQuitReason);
        ageFile(files.tripsPath(), kMonday.addSecs(7 * 3600));
        // The file changed again at 15:15, after the quit set, yet this quit at 16:15 makes no set
        // because the day already has one from quitting.
        QVERIFY(DatabaseBackups::backupAtQuit(files.tripsPath(), files.locationsPath(),
                                              kMonday.addSecs(8 * 3600), made, error));
        QVERIFY(!made);
        QCOMPARE(DatabaseBackups::listBackups(root).size(), 2);
    }

    // Before a restore the driver is told what goes: the trips and lines the set does not hold.
    void restoreLossIsCountedByRow()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        // A settlement line that is in the set as well as in the live file, so it must not be
        // counted as lost.
        Fixture::insertRow(files.trips(), QStringLiteral("settlement_non_trip_items"),
                           {{QStringLiteral("settlement_date"), QStringLiteral("01/05/2024")},
                            {QStringLiteral("name"), QStringLiteral("Insurance")},
                            {QStringLiteral("amount"), 50.0}});
        files.closeConnections();
        QString error;
        DatabaseBackups::BackupSet set;
        QVERIFY(DatabaseBackups::backupNow(files.tripsPath(), files.locationsPath(), kMonday, error, &set));
        Fixture::insertTrip(files.trips(), QStringLiteral("T2"), QStringLiteral("01/12/2024"));
        Fixture::insertTrip(files.trips(), QStringLiteral("T3"), QStringLiteral("01/12/2024"));
        Fixture::insertRow(files.trips(), QStringLiteral("settlement_non_trip_items"),
                           {{QStringLiteral("settlement_date"), QStringLiteral("01/12/2024")},
                            {QStringLiteral("name"), QStringLiteral("Escrow")},
                            {QStringLiteral("amount"), 25.0}});
        // an edit of a kept row is no lost row
        Fixture::exec(files.trips(), QStringLiteral("UPDATE trips SET linehaul = 999 WHERE trip_no = 'T1'"));
        files.closeConnections();
        // Both start at -1, a value no count can have, so a result that was left unset would be
        // noticed.
        int trips = -1;
        int lines = -1;
        QVERIFY2(DatabaseBackups::countLostByRestore(set, files.tripsPath(), trips, lines, error),
                 qPrintable(error));
        // T2 and T3 came after the set was made, and T1 is in both whatever its linehaul says. Of
        // the lines, Escrow is new and Insurance is kept.
        QCOMPARE(trips, 2);
        QCOMPARE(lines, 1);
        // the set is only read
        QCOMPARE(tripCount(set.tripsPath), 1);
    }
};

// Runs without a GUI application object, which is enough for tests that touch just files and
// databases.
QTEST_GUILESS_MAIN(TestDatabaseBackups)
#include "tst_databasebackups.moc"
