#include "data/DatabaseBackups.h"

#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/SqlHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

bool passesQuickCheck(const QString& path, QString& reason)
{
    // the day's backup checks in its worker thread: a name per thread keeps the connections apart
    const QString name =
        QStringLiteral("database_backup_check_connection_%1").arg(quintptr(QThread::currentThreadId()));
    QString result;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(
        name, path, QStringLiteral("QSQLITE_OPEN_READONLY"), reason);
    if (db.isOpen()) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA quick_check")) && query.next())
            result = query.value(0).toString();
        else
            reason = query.lastError().text();
    }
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

const QRegularExpression& setNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{6})(_\\d+)?$"));
    return pattern;
}

// the moment a set's folder name stands for; invalid for any other name
QDateTime stampOf(const QString& name)
{
    const QRegularExpressionMatch match = setNamePattern().match(name);
    return match.hasMatch() ? QDateTime::fromString(match.captured(1), kStampFormat) : QDateTime();
}

// the only names a set holds: the two databases and the files SQLite keeps beside them
const QStringList& setFileNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const QString& base : {DatabaseLocator::kTripsFileName, DatabaseLocator::kLocationsFileName})
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                list << base + QLatin1String(suffix);
        list << kReasonFileName;
        return list;
    }();
    return names;
}

// The first line of a set's reason.txt, read only from a regular file and only so far.
QString reasonOf(const QString& folder)
{
    const QFileInfo info(QDir(folder).filePath(kReasonFileName));
    if (info.isSymLink() || !info.isFile())
        return QString();
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(400)).section(QLatin1Char('\n'), 0, 0).trimmed().left(200);
}

// a broken link does not exist to QFileInfo, yet holds its name
bool takenName(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Empties a set's folder by name (the databases, their side files, a killed copy's temporaries) and
// removes it with rmdir: never recursively, never through a link. False when the folder stays.
bool emptySetFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return false;
    QDir dir(folder);
    for (const QString& name : setFileNames()) {
        const QFileInfo file(dir.filePath(name));
        if (file.isSymLink() || file.isFile())
            dir.remove(name); // a link goes as a name; what it points to is not touched
    }
    DatabaseFileTransfer::removeLeftoverCopies(folder);
    return QDir().rmdir(folder);
}

// Prunes one set: first renamed to a hidden name in one step, so that a kill halfway never leaves a
// listed set with one file gone; then emptied by name. A set holding anything else stays, said in why.
bool removeSetFolder(const QString& folder, QString& why)
{
    const QFileInfo info(folder);
    const QString name = info.fileName();
    if (info.isSymLink() || !info.isDir()) {
        why = name + QStringLiteral(" is a link.");
        return false;
    }
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile() || !setFileNames().contains(entry.fileName())) {
            why = name + QStringLiteral(" holds other files and was kept.");
            return false;
        }
    }
    const QString root = info.absolutePath();
    QString hidden = QDir(root).filePath(kRemovingPrefix + name);
    for (int n = 2; takenName(hidden); ++n)
        hidden = QDir(root).filePath(kRemovingPrefix + name + QStringLiteral("_%1").arg(n));
    if (std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(hidden).constData()) != 0)
        return false;
    return emptySetFolder(hidden);
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// the last failed backup of each backups folder in this run, until one succeeds there
QHash<QString, QString>& failures()
{
    static QHash<QString, QString> texts;
    return texts;
}

// the day's backup writes failures() from its worker thread while the start screen reads them
QMutex& failuresLock()
{
    static QMutex lock;
    return lock;
}

// set folders chosen and not yet in place, under failuresLock
QSet<QString>& heldNames()
{
    static QSet<QString> names;
    return names;
}

class NameHold
{
public:
    NameHold() = default;
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;
    ~NameHold()
    {
        if (m_name.isEmpty())
            return;
        const QMutexLocker locker(&failuresLock());
        heldNames().remove(m_name);
    }
    // called with failuresLock held
    void take(const QString& name) const
    {
        m_name = name;
        heldNames().insert(name);
    }

private:
    mutable QString m_name;
};

QString failureKey(const QString& root)
{
    return QDir::cleanPath(QFileInfo(root).absoluteFilePath());
}

// "database or disk is full" as the end of a sentence: one line, one closing period
QString sentence(const QString& cause)
{
    QString text = cause.section(QLatin1Char('\n'), 0, 0).simplified();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.isEmpty())
        text = QStringLiteral("the reason is unknown");
    return text + QLatin1Char('.');
}

} // namespace

bool sqliteCopy(const QString& source, const QString& target, QString& errorText)
{
    // a file another program holds locked fails soon: the start of the window must not wait on it
    return DatabaseFileTransfer::copyDatabaseSafely(source, target, errorText, 1000);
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

namespace {

struct CopyFailure
{
    QString text;
    QString cause;
    bool stopped = false; // quit asked the backup to stop
};

// Copies each of the two files that exists into the unfinished set (folder is where the set goes), checking
// a copy SQLite did not make itself. False with what failed; the caller empties the unfinished set.
bool copyFilesInto(const QString& tripsPath, const QString& locationsPath, const QString& incomplete,
                   const QString& folder, const std::atomic_bool* stop, BackupSet& set, CopyFailure& failure)
{
    for (const bool trips : {true, false}) {
        const QString source = trips ? tripsPath : locationsPath;
        if (!existingFile(source))
            continue;
        const QString fileName =
            trips ? DatabaseLocator::kTripsFileName : DatabaseLocator::kLocationsFileName;
        const QString target = QDir(incomplete).filePath(fileName);
        if (stop && stop->load()) {
            failure.stopped = true;
            return false;
        }
        QString cause;
        if (!copyOne(source, target, cause)) {
            failure = {QStringLiteral("Could not back up ") + source + QStringLiteral(":\n") + cause, cause};
            return false;
        }
        // SQLite's own copy checked itself before it was renamed into the set; another copy is checked here
        if (copyFunction() && !passesQuickCheck(target, cause)) {
            // a copy that fails its check is no backup, and a set without it is not whole
            failure = {QStringLiteral("The backup copy of ") + source +
                           QStringLiteral(" failed its integrity check; no backup was kept:\n") + cause,
                       QStringLiteral("the copy of ") + fileName +
                           QStringLiteral(" failed its integrity check (") + cause + QLatin1Char(')')};
            return false;
        }
        (trips ? set.tripsPath : set.locationsPath) = QDir(folder).filePath(fileName);
    }
    return true;
}

bool makeSet(const QString& tripsPath, const QString& locationsPath, const QDateTime& now, QString& errorText,
             BackupSet* made, QStringList* skipped, const QString& reason, const std::atomic_bool* stop)
{
    errorText.clear();
    const QString root = backupFolderFor(tripsPath, locationsPath);
    if (root.isEmpty()) {
        errorText = QStringLiteral("There is no database to back up.");
        return false;
    }
    auto fail = [&](const QString& text, const QString& cause) {
        errorText = text;
        const QMutexLocker locker(&failuresLock());
        failures().insert(failureKey(root), QStringLiteral("The backup of ") +
                                                now.toString(QStringLiteral("MM/dd/yyyy HH:mm")) +
                                                QStringLiteral(" failed: ") + sentence(cause));
        return false;
    };
    if (!QDir().mkpath(root))
        return fail(QStringLiteral("Could not create the backup folder:\n") + root,
                    QStringLiteral("the backup folder could not be created"));
    const QString stampName = now.toString(kStampFormat);
    QString setName = stampName;
    // two sets within one second keep apart, also two made at once (the day's set in its worker and an
    // import's): a name is held from its choice until its set is in place or gone
    const NameHold hold;
    {
        const QMutexLocker locker(&failuresLock());
        for (int n = 2;
             takenName(QDir(root).filePath(setName)) || heldNames().contains(QDir(root).filePath(setName));
             ++n)
            setName = stampName + QStringLiteral("_%1").arg(n);
        hold.take(QDir(root).filePath(setName));
    }

    // the set grows in a hidden folder; only a whole set is renamed into place, in one step
    QTemporaryDir work(QDir(root).filePath(kIncompletePrefix + setName + QStringLiteral("-XXXXXX")));
    work.setAutoRemove(false); // its own removal would be recursive; emptySetFolder removes by name
    if (!work.isValid())
        return fail(QStringLiteral("Could not create the backup folder:\n") + root + QStringLiteral("\n\n") +
                        work.errorString(),
                    work.errorString());
    const QString incomplete = work.path();
    const QString folder = QDir(root).filePath(setName);

    BackupSet set;
    set.stamp = now;
    set.folder = folder;
    CopyFailure failure;
    if (!copyFilesInto(tripsPath, locationsPath, incomplete, folder, stop, set, failure)) {
        emptySetFolder(incomplete);
        if (failure.stopped) {
            errorText = kStoppedText;
            return false; // no failure: the driver quit
        }
        return fail(failure.text, failure.cause);
    }
    if (!reason.isEmpty()) {
        // part of the set, so whole or absent with it; a set without it only says less
        QFile why(QDir(incomplete).filePath(kReasonFileName));
        if (why.open(QIODevice::WriteOnly | QIODevice::Truncate))
            why.write(reason.left(200).toUtf8() + '\n');
        set.reason = reason;
    }
    syncFolder(incomplete);
    if (stop && stop->load()) {
        emptySetFolder(incomplete);
        errorText = kStoppedText;
        return false;
    }
    if (std::rename(QFile::encodeName(incomplete).constData(), QFile::encodeName(folder).constData()) != 0) {
        const QString cause = QString::fromLocal8Bit(std::strerror(errno));
        emptySetFolder(incomplete);
        return fail(QStringLiteral("Could not put the backup in place:\n") + folder + QStringLiteral("\n\n") +
                        cause,
                    cause);
    }
    syncFolder(root);
    {
        const QMutexLocker locker(&failuresLock());
        failures().remove(failureKey(root));
    }
    if (made)
        *made = set;
    pruneBackups(root, now, skipped);
    return true;
}

} // namespace

bool backupNow(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
               QString& errorText, BackupSet* made, QStringList* skipped, const QString& reason)
{
    return makeSet(tripsPath, locationsPath, now, errorText, made, skipped, reason, nullptr);
}

bool backupDueAtStart(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
                      QStringList* skipped)
{
    const QString root = backupFolderFor(tripsPath, locationsPath);
    if (root.isEmpty())
        return false;
    QStringList skippedHere;
    const QList<BackupSet> sets = listBackups(root, false, &skippedHere);
    if (skipped)
        for (const QString& line : std::as_const(skippedHere))
            if (!skipped->contains(line))
                *skipped << line;
    if (sets.isEmpty())
        return true;
    const BackupSet& newest = sets.first();
    QDateTime changed;
    for (const QString& path : {tripsPath, locationsPath})
        if (existingFile(path) && (!changed.isValid() || lastChange(path) > changed))
            changed = lastChange(path);
    // a file missing from the newest set is a change too
    const bool sameFiles = existingFile(tripsPath) == !newest.tripsPath.isEmpty() &&
                           existingFile(locationsPath) == !newest.locationsPath.isEmpty();
    return newest.stamp.date() != now.date() && !(sameFiles && changed.isValid() && changed <= newest.stamp);
}

bool backupAtStart(const QString& tripsPath, const QString& locationsPath, const QDateTime& now, bool& made,
                   QString& errorText, QStringList* skipped, const std::atomic_bool* stop)
{
    errorText.clear();
    made = false;
    if (!backupDueAtStart(tripsPath, locationsPath, now, skipped))
        return true;
    QStringList skippedHere;
    made = makeSet(tripsPath, locationsPath, now, errorText, nullptr, &skippedHere, kStartOfDayReason, stop);
    if (skipped)
        for (const QString& line : std::as_const(skippedHere))
            if (!skipped->contains(line))
                *skipped << line;
    return made || errorText == kStoppedText;
}

bool backupAtQuit(const QString& tripsPath, const QString& locationsPath, const QDateTime& now, bool& made,
                  QString& errorText)
{
    errorText.clear();
    made = false;
    const QString root = backupFolderFor(tripsPath, locationsPath);
    if (root.isEmpty())
        return true;
    const QList<BackupSet> sets = listBackups(root);
    if (!sets.isEmpty()) {
        QDateTime changed;
        for (const QString& path : {tripsPath, locationsPath})
            if (existingFile(path) && (!changed.isValid() || lastChange(path) > changed))
                changed = lastChange(path);
        if (changed.isValid() && changed <= sets.first().stamp)
            return true; // the newest set holds the files as they are
        for (const BackupSet& set : sets)
            if (set.reason == kAtQuitReason && set.stamp.date() == now.date())
                return true;
    }
    made = backupNow(tripsPath, locationsPath, now, errorText, nullptr, nullptr, kAtQuitReason);
    return made;
}

bool countLostByRestore(const BackupSet& set, const QString& tripsTarget, int& trips, int& settlementLines,
                        QString& errorText)
{
    trips = 0;
    settlementLines = 0;
    errorText.clear();
    if (set.tripsPath.isEmpty() || !existingFile(tripsTarget))
        return true;
    const QString name = QStringLiteral("restore_loss_count");
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(
        name, tripsTarget, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"),
        errorText);
    // the set is read through its URI: read-only, never rolled back or written
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(set.tripsPath).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=ro");
    bool ok = db.isOpen() &&
              SqlHelpers::execBound(db, QStringLiteral("ATTACH DATABASE ? AS kept"), {uri}, errorText);
    if (ok) {
        QSqlQuery query(db);
        const auto countMissing = [&](const QString& table, int& count) {
            ok = ok &&
                 query.exec(
                     QStringLiteral("SELECT COUNT(*) FROM main.%1 WHERE id NOT IN (SELECT id FROM kept.%1)")
                         .arg(table)) &&
                 query.next();
            if (ok)
                count = query.value(0).toInt();
        };
        countMissing(QStringLiteral("trips"), trips);
        countMissing(QStringLiteral("settlement_non_trip_items"), settlementLines);
        if (!ok)
            errorText = query.lastError().text();
        query.finish();
        query.exec(QStringLiteral("DETACH DATABASE kept"));
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return ok;
}

QList<BackupSet> listBackups(const QString& backupFolder, bool withTripCounts, QStringList* skipped)
{
    QList<BackupSet> sets;
    if (backupFolder.isEmpty())
        return sets;
    const QDir dir(backupFolder);
    // links and files are looked at too: a link named like a set is said, never followed
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QDateTime stamp = stampOf(name);
        if (!stamp.isValid())
            continue;
        QString why;
        if (entry.isSymLink())
            why = name + QStringLiteral(" is a link");
        else if (!entry.isDir())
            why = name + QStringLiteral(" is a file, not a folder");
        else
            for (const QString& file : setFileNames())
                if (QFileInfo(QDir(entry.absoluteFilePath()).filePath(file)).isSymLink())
                    why = name + QLatin1Char('/') + file + QStringLiteral(" is a link");
        if (!why.isEmpty()) {
            if (skipped && !skipped->contains(why + QLatin1Char('.')))
                *skipped << why + QLatin1Char('.');
            continue;
        }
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
        set.reason = reasonOf(set.folder);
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

QStringList pruneBackups(const QString& backupFolder, const QDateTime& now, QStringList* skipped)
{
    const QList<BackupSet> sets = listBackups(backupFolder, false, skipped);
    QSet<QString> keep;
    for (const BackupSet& set : setsToKeep(sets, now))
        keep.insert(set.folder);
    QStringList removed;
    for (const BackupSet& set : sets) {
        if (keep.contains(set.folder))
            continue;
        QString why;
        if (removeSetFolder(set.folder, why))
            removed << set.folder;
        else if (skipped && !why.isEmpty() && !skipped->contains(why))
            *skipped << why;
    }
    return removed;
}

QStringList removeLeftovers(const QString& tripsPath, const QString& locationsPath)
{
    QStringList folders;
    for (const QString& path : {tripsPath, locationsPath}) {
        if (path.trimmed().isEmpty())
            continue;
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    QStringList removed;
    for (const QString& folder : std::as_const(folders)) {
        removed << DatabaseFileTransfer::removeLeftoverCopies(folder);
        const QString root = QDir(folder).filePath(kFolderName);
        if (!QFileInfo(root).isDir())
            continue;
        removed << DatabaseFileTransfer::removeLeftoverCopies(root);
        const QFileInfoList entries =
            QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            if (entry.isSymLink() ||
                !(name.startsWith(kIncompletePrefix) || name.startsWith(kRemovingPrefix)))
                continue;
            if (emptySetFolder(entry.absoluteFilePath()))
                removed << entry.absoluteFilePath();
        }
    }
    return removed;
}

QString lastFailureText(const QString& tripsPath, const QString& locationsPath)
{
    const QString root = backupFolderFor(tripsPath, locationsPath);
    const QMutexLocker locker(&failuresLock());
    return root.isEmpty() ? QString() : failures().value(failureKey(root));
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
