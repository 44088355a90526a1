/*
 * Saves the two databases as dated sets of copies, and lists, thins out and restores those sets.
 * backupAtStart decides whether a copy is due and hands over to backupNow, which copies each file
 * through copyOne, checks the result and then prunes. The folders on disk are the only record:
 * listBackups rebuilds the sets from folder names and contents on each call, and pruning, the
 * start text and the decision at start rely on its newest-first order. The replaceable copy
 * function is the one piece of state kept in memory.
 */
#include "data/DatabaseBackups.h"

#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace DatabaseBackups {
namespace {

// Writes the folder names and reads them back. Fixed width with the largest unit first makes names
// sort as text in time order; with another pattern listBackups would no longer recognise the sets
// already on disk.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HHmmss");

// Returned by reference so that setCopyFunction can assign to the one shared instance. It starts
// empty, and copyOne takes an empty function to mean sqliteCopy.
CopyFunction& copyFunction()
{
    static CopyFunction copy;
    return copy;
}

bool copyOne(const QString& source, const QString& target, QString& errorText)
{
    return copyFunction() ? copyFunction()(source, target, errorText) : sqliteCopy(source, target, errorText);
}

// True only when the first row of the check reads "ok". Otherwise reason holds the row's text, the
// query's error, or what the failed opening reported, so the caller can show it as it is.
bool passesQuickCheck(const QString& path, QString& reason)
{
    const QString name = QStringLiteral("database_backup_check_connection");
    QString result;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, reason);
    if (db.isOpen()) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA quick_check")) && query.next())
            result = query.value(0).toString();
        else
            reason = query.lastError().text();
    }
    // The query has gone out of scope by now; Qt wants no query left on a connection that is being
    // removed.
    DatabaseLocator::removeShortLivedConnection(db, name);
    if (!result.isEmpty() && result.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        reason = result;
    return result.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

int countTrips(const QString& path)
{
    const QString name = QStringLiteral("database_backup_count_connection");
    QString error;
    // Stays -1 when the file does not open or has no trips table, which keeps "unknown" apart from
    // a real count of 0.
    int count = -1;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
    if (db.isOpen()) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM trips")) && query.next())
            count = query.value(0).toInt();
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return count;
}

// the newest change of a database, counting committed pages still in its -wal file
QDateTime lastChange(const QString& path)
{
    // In WAL mode a commit can reach only the -wal file and leave the main file's time as it was,
    // so the later of the two times counts. An empty -wal holds no pages and is ignored.
    QDateTime newest = QFileInfo(path).lastModified();
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0 && wal.lastModified() > newest)
        newest = wal.lastModified();
    return newest;
}

// only a database SQLite can read is copied; a file of another kind under the name has nothing to save
bool existingFile(const QString& path)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    // The length is given because the 16-byte header ends in a zero byte, which a plain C string
    // comparison would drop. A shorter file yields fewer bytes and so does not match.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

// VACUUM INTO writes a consistent, compacted copy from within one read of the source, including
// committed pages in its -wal file. SQLite refuses a target that already has content. On failure
// whatever stands at target is deleted, so the caller must pass a name that holds nothing worth
// keeping.
bool sqliteCopy(const QString& source, const QString& target, QString& errorText)
{
    errorText.clear();
    const QString name = QStringLiteral("database_backup_copy_connection");
    bool ok = false;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, source, errorText);
    if (db.isOpen()) {
        QSqlQuery query(db);
        // a file another program holds locked fails soon: the start of the window must not wait on it
        query.exec(QStringLiteral("PRAGMA busy_timeout = 1000"));
        ok = query.prepare(QStringLiteral("VACUUM INTO ?"));
        // The path is bound as a value, so quotes or spaces in it need no escaping.
        query.addBindValue(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()));
        ok = ok && query.exec();
        if (!ok)
            errorText = query.lastError().text();
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    if (!ok && QFileInfo::exists(target))
        QFile::remove(target);
    return ok;
}

void setCopyFunction(CopyFunction copy)
{
    copyFunction() = std::move(copy);
}

// Trips.db decides the place when both files exist, even if they lie in different folders.
// backupNow and lastBackupText both ask here, so they look at the same folder as long as they get
// the same paths.
QString backupFolderFor(const QString& tripsPath, const QString& locationsPath)
{
    const QString data =
        existingFile(tripsPath) ? tripsPath : (existingFile(locationsPath) ? locationsPath : QString());
    if (data.isEmpty())
        return QString();
    return QDir(QFileInfo(data).absolutePath()).filePath(kFolderName);
}

// Returns false also when one file was saved and the other failed; made is filled in even then,
// and errorText says what went wrong. When nothing was saved, made is left untouched.
bool backupNow(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
               QString& errorText, BackupSet* made)
{
    errorText.clear();
    const QString root = backupFolderFor(tripsPath, locationsPath);
    if (root.isEmpty()) {
        errorText = QStringLiteral("There is no database to back up.");
        return false;
    }
    QString setName = now.toString(kStampFormat);
    // two sets within one second keep apart
    for (int n = 2; QFileInfo::exists(QDir(root).filePath(setName)); ++n)
        setName = now.toString(kStampFormat) + QStringLiteral("_%1").arg(n);
    const QString folder = QDir(root).filePath(setName);
    if (!QDir().mkpath(folder)) {
        errorText = QStringLiteral("Could not create the backup folder:\n") + folder;
        return false;
    }

    BackupSet set;
    set.stamp = now;
    set.folder = folder;
    QStringList failures;
    // The two files are handled independently: a failure is noted and the loop goes on, so a
    // damaged trips.db does not keep locations.db from being saved.
    for (const bool trips : {true, false}) {
        const QString source = trips ? tripsPath : locationsPath;
        if (!existingFile(source))
            continue;
        const QString target = QDir(folder).filePath(trips ? DatabaseLocator::kTripsFileName
                                                           : DatabaseLocator::kLocationsFileName);
        QString reason;
        if (!copyOne(source, target, reason)) {
            failures << QStringLiteral("Could not back up ") + source + QStringLiteral(":\n") + reason;
            QFile::remove(target);
            continue;
        }
        if (!passesQuickCheck(target, reason)) {
            // a copy that fails its check is no backup; keeping it would only hide that fact
            QFile::remove(target);
            failures << QStringLiteral("The backup copy of ") + source +
                            QStringLiteral(" failed its integrity check and was deleted:\n") + reason;
            continue;
        }
        (trips ? set.tripsPath : set.locationsPath) = target;
    }
    // A set without a single checked copy is removed whole, leaving no empty folder behind.
    if (set.tripsPath.isEmpty() && set.locationsPath.isEmpty()) {
        QDir(folder).removeRecursively();
        errorText = failures.join(QStringLiteral("\n\n"));
        return false;
    }
    errorText = failures.join(QStringLiteral("\n\n")); // one file saved, the other not: still say why
    if (made)
        *made = set;
    // Old sets are thinned out only after this one holds at least one checked copy, so a failed
    // backup does not cost an earlier one.
    pruneBackups(root, now);
    return failures.isEmpty();
}

// Returns true when there is nothing to do: no database, a set already made today, or no change
// since the newest set. False means that a backup was tried and at least one file failed.
bool backupAtStart(const QString& tripsPath, const QString& locationsPath, const QDateTime& now, bool& made,
                   QString& errorText)
{
    errorText.clear();
    made = false;
    const QString root = backupFolderFor(tripsPath, locationsPath);
    if (root.isEmpty())
        return true;
    const QList<BackupSet> sets = listBackups(root);
    if (!sets.isEmpty()) {
        const BackupSet& newest = sets.first();
        if (newest.stamp.date() == now.date())
            return true;
        // Becomes the latest change of either existing file; the invalid start value lets the
        // first one in without a comparison.
        QDateTime changed;
        for (const QString& path : {tripsPath, locationsPath})
            if (existingFile(path) && (!changed.isValid() || lastChange(path) > changed))
                changed = lastChange(path);
        // a file missing from the newest set is a change too
        const bool sameFiles = existingFile(tripsPath) == !newest.tripsPath.isEmpty() &&
                               existingFile(locationsPath) == !newest.locationsPath.isEmpty();
        // Stamps read from folder names have whole seconds. A file changed at 14:30:05.400 is
        // later than the stamp 14:30:05, so in doubt another copy is made.
        if (sameFiles && changed.isValid() && changed <= newest.stamp)
            return true;
    }
    BackupSet set;
    const bool ok = backupNow(tripsPath, locationsPath, now, errorText, &set);
    // Taken from the set rather than from ok, because backupNow can save one file and still return
    // false.
    made = !set.folder.isEmpty();
    return ok;
}

// Counting trips opens a database connection for each set, so it happens only on request;
// otherwise tripCount stays -1.
QList<BackupSet> listBackups(const QString& backupFolder, bool withTripCounts)
{
    QList<BackupSet> sets;
    if (backupFolder.isEmpty())
        return sets;
    const QDir dir(backupFolder);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // Only the first 17 characters are parsed, so 2026-07-02_143005_2 gets the same stamp as
        // the set without a suffix. Folders with other names are skipped and thus are not pruned
        // either.
        QDateTime stamp = QDateTime::fromString(name.left(kStampFormat.size()), kStampFormat);
        if (!stamp.isValid())
            continue;
        BackupSet set;
        set.stamp = stamp;
        set.folder = dir.filePath(name);
        const QString trips = QDir(set.folder).filePath(DatabaseLocator::kTripsFileName);
        const QString locations = QDir(set.folder).filePath(DatabaseLocator::kLocationsFileName);
        if (QFileInfo(trips).isFile())
            set.tripsPath = trips;
        if (QFileInfo(locations).isFile())
            set.locationsPath = locations;
        if (set.tripsPath.isEmpty() && set.locationsPath.isEmpty())
            continue;
        if (withTripCounts && !set.tripsPath.isEmpty())
            set.tripCount = countTrips(set.tripsPath);
        sets << set;
    }
    // folder names sort by time; a same-second suffix sorts after its first set
    std::stable_sort(sets.begin(), sets.end(), [](const BackupSet& a, const BackupSet& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.folder > b.folder;
    });
    return sets;
}

// Needs its input newest first: both the index test and the choice of a month's set depend on that
// order. A set stays when it passes either test.
QList<BackupSet> setsToKeep(const QList<BackupSet>& newestFirst, const QDateTime& now)
{
    QList<BackupSet> kept;
    QSet<int> months;
    const QDateTime yearAgo = now.addYears(-1);
    for (int i = 0; i < newestFirst.size(); ++i) {
        const BackupSet& set = newestFirst.at(i);
        // Numbers months across years: December 2025 gives 2025 * 12 + 12 = 24312 and January 2026
        // gives 24313, so the same month of two years stays apart.
        const int month = set.stamp.date().year() * 12 + set.stamp.date().month();
        const bool newest = i < kNewestKept;
        // the first set met of a month is its newest
        const bool monthly = set.stamp > yearAgo && !months.contains(month);
        // The month is marked even if its set is kept as one of the newest. With ten sets from
        // July, an eleventh from July is dropped, while the first one from June still stays.
        if (set.stamp > yearAgo)
            months.insert(month);
        if (newest || monthly)
            kept << set;
    }
    return kept;
}

QStringList pruneBackups(const QString& backupFolder, const QDateTime& now)
{
    const QList<BackupSet> sets = listBackups(backupFolder);
    QSet<QString> keep;
    for (const BackupSet& set : setsToKeep(sets, now))
        keep.insert(set.folder);
    QStringList removed;
    // Folder texts can be compared directly because setsToKeep returns entries of this same list.
    // A folder that cannot be fully removed is not reported.
    for (const BackupSet& set : sets) {
        if (keep.contains(set.folder))
            continue;
        if (QDir(set.folder).removeRecursively())
            removed << set.folder;
    }
    return removed;
}

QString lastBackupText(const QString& tripsPath, const QString& locationsPath)
{
    const QList<BackupSet> sets = listBackups(backupFolderFor(tripsPath, locationsPath));
    if (sets.isEmpty())
        return QStringLiteral("Not Available");
    return sets.first().stamp.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
}

bool restoreBackup(const BackupSet& set, const QString& tripsTarget, const QString& locationsTarget,
                   QString& errorText)
{
    errorText.clear();
    if (set.tripsPath.isEmpty() && set.locationsPath.isEmpty()) {
        errorText = QStringLiteral("The backup holds no database.");
        return false;
    }
    // Trips.db goes first and the first failure ends the restore. If locations.db then fails, the
    // trips file is already the restored one. A file absent from the set, or given no target,
    // leaves the current database as it is.
    for (const bool trips : {true, false}) {
        const QString source = trips ? set.tripsPath : set.locationsPath;
        const QString target = trips ? tripsTarget : locationsTarget;
        if (source.isEmpty() || target.trimmed().isEmpty())
            continue;
        QString error;
        if (!DatabaseFileTransfer::replaceDatabaseFile(source, target, error)) {
            errorText = error;
            return false;
        }
    }
    return true;
}

} // namespace DatabaseBackups
