#include "data/DatabaseFileTransfer.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SchemaAudit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DatabaseFileTransfer {
namespace {

// The explicit length keeps the closing zero byte, which belongs to the header.
const QByteArray kSqliteHeader("SQLite format 3\0", 16);
// files SQLite keeps beside a database; a stale one would be applied to whatever file takes the name
const QStringList kSideFileSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                    QStringLiteral("-shm")};
// Shared by the name of a temporary copy, the removal of leftovers and the filter in
// restoreCandidates; all three must agree, or unfinished copies would pile up or be offered for a
// restore.
const QString kTempInfix = QStringLiteral(".copy-");

bool hasSqliteHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(kSqliteHeader.size()) == kSqliteHeader;
}

QString absolutePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// A target reached through a linked folder is still the source: removing it first would
// delete the very file that was to be copied.
bool samePath(const QString& a, const QString& b)
{
    // Upper and lower case are treated as equal, so /data/Trips.db and /data/trips.db count as one
    // file. In doubt the copy is refused.
    if (absolutePath(a).compare(absolutePath(b), Qt::CaseInsensitive) == 0)
        return true;
    // The canonical path resolves links but is empty for a file that does not exist. Without the
    // test for empty, two missing files would pass as the same one.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() &&
           canonicalA.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
}

bool ensureTargetFolder(const QString& target, QString& error)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (QDir(folder).exists())
        return true;
    if (QDir().mkpath(folder))
        return true;
    error = QStringLiteral("Could not create target folder:\n") + QDir(folder).absolutePath();
    return false;
}

// a file without any write permission counts as protected even where rename would still replace it
bool isWriteProtected(const QString& path)
{
    const QFileInfo info(path);
    const QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Both tests are needed: for a privileged user isWritable can be true although the file's mode
    // is 0444, and then only the missing write bits show the protection.
    return !info.isWritable() || !(info.permissions() & writeBits);
}

// SQLite's own sentence ("database or disk is full") rather than Qt's "Unable to execute statement".
QString causeOf(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.text().trimmed() : database;
}

// Must be called right after the failed system call, since a later call may overwrite errno.
QString systemCause()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool syncPath(const QString& path, bool folder, QString& errorText)
{
    // A folder can be opened only for reading, yet fsync works on that descriptor and makes a
    // changed directory entry durable.
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDWR);
    if (fd < 0) {
        errorText = systemCause();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    // The cause is read before close, which could set errno itself.
    if (!ok)
        errorText = systemCause();
    ::close(fd);
    return ok;
}

// Opening read-only keeps a check or copy from changing the file under examination, and from
// creating an empty database where none exists. The timeout is how long SQLite retries on a lock
// before it gives up.
QString readOnlyOptions(int busyTimeoutMs = kBusyTimeoutMs)
{
    return QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
}

// The start screen only looks: a file another program holds is not waited for.
constexpr int kLookBusyTimeoutMs = 300;

// The connection helper hands back failures as text, so a lock is recognised by its wording, as in
// "database is locked". Callers use this to avoid calling a file damaged that is merely in use.
bool isLockCause(const QString& cause)
{
    return cause.contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
           cause.contains(QLatin1String("busy"), Qt::CaseInsensitive);
}

QString quickCheck(const QString& path, const QString& connectionName, QString& openError,
                   int busyTimeoutMs = kBusyTimeoutMs)
{
    QString result;
    // the workers (the start screen's check, the day's backup) check too: a name per thread keeps them apart
    const QString name = connectionName + QStringLiteral("_%1").arg(quintptr(QThread::currentThreadId()));
    QSqlDatabase db =
        DatabaseLocator::openShortLivedConnection(name, path, readOnlyOptions(busyTimeoutMs), openError);
    if (db.isOpen()) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA quick_check")) && query.next())
            result = query.value(0).toString();
        else
            openError = causeOf(query.lastError());
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return result;
}

// Copies that a killed copy left behind; a single-user program never runs two copies to one target.
void removeLeftoverTemporaries(const QString& target)
{
    const QFileInfo info(target);
    QDir folder = info.absoluteDir();
    // a link of that name points somewhere else: only the copy's own file is removed
    const QStringList leftovers =
        folder.entryList({QLatin1Char('.') + info.fileName() + kTempInfix + QLatin1Char('*')},
                         QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : leftovers)
        folder.remove(name);
}

// Removes the side files of path; returns the first one that would not go, or an empty text.
QString removeSideFiles(const QString& path)
{
    for (const QString& suffix : kSideFileSuffixes) {
        const QString side = path + suffix;
        if (QFileInfo::exists(side) && !QFile::remove(side))
            return side;
    }
    return QString();
}

// Keeps the bytes of a file under the backup name, together with its side files, without copying a byte:
// a second name for the same file (the only way for a file SQLite cannot copy, damaged or no database).
bool keepUnderBackupName(const QString& target, const QString& backup)
{
    auto keep = [](const QString& from, const QString& to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    if (!keep(target, backup))
        return false;
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")})
        if (QFileInfo::exists(target + suffix))
            keep(target + suffix, backup + suffix);
    return true;
}

std::function<void(const QString&)>& beforeCheckHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void setBeforeCheckHook(std::function<void(const QString& temporaryCopy)> hook)
{
    beforeCheckHook() = std::move(hook);
}

bool copyDatabaseSafely(const QString& source, const QString& target, QString& errorText, int busyTimeoutMs)
{
    errorText.clear();
    const QFileInfo targetInfo(target);
    removeLeftoverTemporaries(target);

    QTemporaryFile reserved(targetInfo.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                            targetInfo.fileName() + kTempInfix + QStringLiteral("XXXXXX"));
    reserved.setAutoRemove(false);
    if (!reserved.open()) {
        errorText = reserved.errorString();
        return false;
    }
    const QString temp = reserved.fileName();
    reserved.close(); // VACUUM INTO accepts an empty file; the name is ours now
    auto fail = [&](const QString& cause) {
        QFile::remove(temp);
        for (const QString& suffix : kSideFileSuffixes)
            QFile::remove(temp + suffix);
        errorText = cause;
        return false;
    };

    {
        const QString name =
            QStringLiteral("database_transfer_copy_connection_%1").arg(quintptr(QThread::currentThreadId()));
        QString openError;
        QString cause = QStringLiteral("The database could not be read.");
        bool copied = false;
        QSqlDatabase db = DatabaseLocator::openShortLivedConnection(
            name, source, readOnlyOptions(busyTimeoutMs), openError);
        if (!db.isOpen()) {
            cause = openError;
        } else {
            QSqlQuery query(db);
            if (!query.prepare(QStringLiteral("VACUUM INTO ?"))) {
                cause = causeOf(query.lastError());
            } else {
                query.addBindValue(QDir::toNativeSeparators(temp));
                copied = query.exec();
                if (!copied)
                    cause = causeOf(query.lastError());
            }
        }
        DatabaseLocator::removeShortLivedConnection(db, name);
        if (!copied)
            return fail(cause.isEmpty() ? QStringLiteral("The database could not be read.") : cause);
    }

    if (beforeCheckHook())
        beforeCheckHook()(temp);
    QString checkError;
    const QString check = quickCheck(temp, QStringLiteral("database_transfer_check_connection"), checkError);
    if (check.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("The copy failed its integrity check: ") +
                    (check.isEmpty() ? checkError : check));

    QString syncError;
    if (!syncPath(temp, false, syncError))
        return fail(QStringLiteral("The copy could not be written to disk: ") + syncError);
    const QString leftover = removeSideFiles(target);
    if (!leftover.isEmpty())
        return fail(QStringLiteral("Could not remove leftover database file:\n") + leftover);
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(targetInfo.absoluteFilePath()).constData()) != 0)
        return fail(systemCause());
    // the rename itself must survive a power cut, or the folder could still name the old file
    syncPath(targetInfo.absolutePath(), true, syncError);
    return true;
}

// For trips.db at 14:30:05 on 2 July 2026 this gives trips.db.pre_import_backup_20260702_143005.
// restoreCandidates searches for the same middle part, so both must change together.
QString backupPathFor(const QString& target, const QDateTime& now)
{
    return target + QStringLiteral(".pre_import_backup_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool isLeftoverCopyName(const QString& fileName)
{
    // QTemporaryFile fills the six X of the name with letters; digits are allowed for other builds
    static const QRegularExpression name(
        QStringLiteral("^\\.(trips|locations)\\.db(\\.pre_import_backup_\\d{8}_\\d{6})?\\.copy-[A-Za-z0-9]{6}"
                       "(-journal|-wal|-shm)?$"));
    return name.match(fileName).hasMatch();
}

QStringList removeLeftoverCopies(const QString& folder)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !isLeftoverCopyName(entry.fileName()))
            continue;
        if (dir.remove(entry.fileName()))
            removed << entry.absoluteFilePath();
    }
    return removed;
}

// The header is tested first because SQLite accepts a zero-byte file as a valid empty database,
// which would pass quick_check. reason is optional and is written only when the answer is false.
bool isSqliteDatabase(const QString& path, QString* reason)
{
    if (!hasSqliteHeader(path)) {
        if (reason)
            *reason = QStringLiteral("missing SQLite header");
        return false;
    }
    QString openError;
    const QString result = quickCheck(path, QStringLiteral("database_transfer_check_connection"), openError);
    const bool ok = result.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
    if (!ok && reason)
        *reason = result.isEmpty() ? openError : result;
    return ok;
}

namespace {

// false with errorText when the tables cannot be read
bool readMissingTables(const QString& path, bool trips, int busyTimeoutMs, QStringList& missing,
                       QString& errorText, QStringList* foreign = nullptr)
{
    // the start screen's check reads the tables in a worker thread: a name per thread keeps them apart
    const QString name =
        QStringLiteral("database_transfer_tables_connection_%1").arg(quintptr(QThread::currentThreadId()));
    bool ok = false;
    QSqlDatabase db =
        DatabaseLocator::openShortLivedConnection(name, path, readOnlyOptions(busyTimeoutMs), errorText);
    if (db.isOpen())
        ok = DatabaseSchema::missingRequiredTables(db, trips, missing, errorText) &&
             (!foreign || SchemaAudit::findProblems(db, trips, *foreign, errorText));
    DatabaseLocator::removeShortLivedConnection(db, name);
    return ok;
}

} // namespace

namespace {

// isProgramDatabase after the file passed its integrity check
bool holdsProgramTables(const QString& path, bool trips, QString& errorText)
{
    QStringList missing;
    QStringList foreign;
    if (!readMissingTables(path, trips, kBusyTimeoutMs, missing, errorText, &foreign))
        return false;
    // what the file would run or refuse at a save comes first: its data can still come in on its own
    if (!foreign.isEmpty()) {
        errorText = SchemaAudit::refusalText(trips, foreign);
        return false;
    }
    if (!missing.isEmpty()) {
        errorText = QStringLiteral("The file is not a %1 of this program: it has no table %2.")
                        .arg(trips ? DatabaseLocator::kTripsFileName : DatabaseLocator::kLocationsFileName,
                             missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

// The lock another program's write holds keeps even readers out: a look at the schema waits for it, as
// long as a copy would, without reading the whole file. Empty when the file may be read now.
QString writerLockOn(const QString& path)
{
    const QString name =
        QStringLiteral("database_transfer_lock_look_%1").arg(quintptr(QThread::currentThreadId()));
    QString cause;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, readOnlyOptions(), cause);
    if (db.isOpen()) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")))
            cause = causeOf(query.lastError());
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return isLockCause(cause) ? cause : QString();
}

} // namespace

bool isProgramDatabase(const QString& path, bool trips, QString& errorText)
{
    errorText.clear();
    QString reason;
    if (!isSqliteDatabase(path, &reason)) {
        errorText = QStringLiteral("The file is not a valid SQLite database (%1).").arg(reason);
        return false;
    }
    return holdsProgramTables(path, trips, errorText);
}

FileHealth checkDatabaseFile(const QString& path, bool trips, QString* detail)
{
    auto answer = [detail](FileHealth health, const QString& text) {
        if (detail)
            *detail = text;
        return health;
    };
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.exists())
        return answer(FileHealth::Missing, QStringLiteral("is missing"));
    if (info.size() == 0)
        return answer(FileHealth::Empty, QStringLiteral("is empty"));
    if (!hasSqliteHeader(path))
        return answer(FileHealth::Damaged, QStringLiteral("is damaged (missing SQLite header)"));
    QString openError;
    const QString check =
        quickCheck(path, QStringLiteral("database_health_check_connection"), openError, kLookBusyTimeoutMs);
    // a file in use by another program is not damaged; it is looked at again next time
    if (check.isEmpty() && isLockCause(openError))
        return answer(FileHealth::Good, QStringLiteral("is in use by another program"));
    if (check.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        return answer(FileHealth::Damaged,
                      QStringLiteral("is damaged (%1)").arg(check.isEmpty() ? openError : check));
    QStringList missing;
    QStringList foreign;
    if (!readMissingTables(path, trips, kLookBusyTimeoutMs, missing, openError, &foreign))
        return answer(FileHealth::Good, QStringLiteral("is in use by another program"));
    // read-only until only its data is kept: a trigger of its own would run at the first save
    if (!foreign.isEmpty())
        return answer(FileHealth::Damaged, foreign.first());
    if (!missing.isEmpty())
        return answer(
            FileHealth::Empty,
            QStringLiteral("lacks the program's tables (%1)").arg(missing.join(QStringLiteral(", "))));
    return answer(FileHealth::Good, QString());
}

QStringList restoreCandidates(const QString& target)
{
    const QFileInfo info(target);
    QFileInfoList found = info.absoluteDir().entryInfoList(
        {info.fileName() + QStringLiteral(".pre_import_backup_*")}, QDir::Files);
    // the versioned backups: backups/<date_time>/trips.db
    const QDir backups(info.absoluteDir().filePath(QStringLiteral("backups")));
    if (backups.exists()) {
        // hidden folders are unfinished or half-removed sets; a link may lead out of the folder
        for (const QString& set : backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            const QFileInfo copy(backups.filePath(set + QLatin1Char('/') + info.fileName()));
            if (copy.isFile() && !copy.isSymLink())
                found << copy;
        }
    }
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const QFileInfo& file) {
                                   const QString name = file.fileName();
                                   return name.endsWith(QLatin1String("-journal")) ||
                                          name.endsWith(QLatin1String("-wal")) ||
                                          name.endsWith(QLatin1String("-shm")) || name.contains(kTempInfix);
                               }),
                found.end());
    // newest first; copies made within one second by their time-stamped names
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        if (a.lastModified() != b.lastModified())
            return a.lastModified() > b.lastModified();
        return a.fileName() > b.fileName();
    });
    QStringList paths;
    for (const QFileInfo& file : found)
        paths << file.absoluteFilePath();
    return paths;
}

// Each candidate gets the full integrity and table check, and the search ends at the first that
// passes, so an older good copy wins over a newer damaged one. Empty when none passes.
QString newestGoodCopy(const QString& target, bool trips)
{
    QString error;
    for (const QString& candidate : restoreCandidates(target))
        if (isProgramDatabase(candidate, trips, error))
            return candidate;
    return QString();
}

// Makes no backup of an existing target and does not ask whether the source has the program's
// tables; replaceDatabaseFileAt does both. The refusals come first, before anything is written.
bool copyDatabaseFile(const QString& source, const QString& target, QString& error)
{
    if (!QFileInfo(source).isFile()) {
        error = QStringLiteral("Required source file does not exist:\n") + source;
        return false;
    }
    if (samePath(source, target)) {
        error = QStringLiteral("Source and target file are the same:\n") + source;
        return false;
    }
    if (!ensureTargetFolder(target, error))
        return false;
    if (QFileInfo::exists(target) && isWriteProtected(target)) {
        error = QStringLiteral("Could not replace existing file:\n") + target;
        return false;
    }
    QString cause;
    if (!copyDatabaseSafely(source, target, cause)) {
        error = QStringLiteral("Could not copy file from:\n") + source + QStringLiteral("\n\nto:\n") +
                target + QStringLiteral("\n\n") + cause;
        return false;
    }
    return true;
}

bool replaceDatabaseFile(const QString& source, const QString& target, QString& error)
{
    return replaceDatabaseFileAt(source, target, QDateTime::currentDateTime(), error);
}

bool replaceDatabaseFileAt(const QString& source, const QString& target, const QDateTime& now, QString& error)
{
    if (!QFileInfo(source).isFile()) {
        error = QStringLiteral("Source database file does not exist:\n") + source;
        return false;
    }
    if (samePath(source, target)) {
        error = QStringLiteral("Source and target database are the same file:\n") + source;
        return false;
    }
    // refused before anything changes: a file SQLite cannot use would leave the program without data
    QString unreadable;
    if (!isSqliteDatabase(source, &unreadable)) {
        if (isLockCause(unreadable))
            error = QStringLiteral("Could not copy database from:\n") + source + QStringLiteral("\n\nto:\n") +
                    target + QStringLiteral("\n\n") + unreadable;
        else
            error = QStringLiteral("The selected file is not a valid SQLite database:\n") + source;
        return false;
    }
    const bool trips =
        QFileInfo(target).fileName().compare(DatabaseLocator::kLocationsFileName, Qt::CaseInsensitive) != 0;
    // the source's one integrity check was the one above
    QString notOurs;
    if (!holdsProgramTables(source, trips, notOurs)) {
        error = notOurs + QStringLiteral("\n\n") + source;
        return false;
    }
    if (!ensureTargetFolder(target, error))
        return false;
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.size() > 0) {
        const QString backup = backupPathFor(target, now);
        if (QFileInfo::exists(backup)) {
            error = QStringLiteral("Could not create safety backup before replacing database:\n") + backup;
            return false;
        }
        const QString cantKeep =
            QStringLiteral("Could not create safety backup before replacing database:\n") + backup +
            QStringLiteral("\n\n");
        const QString locked = writerLockOn(target);
        if (!locked.isEmpty()) {
            // another program is writing the file in use: nothing may replace it now
            error = cantKeep + locked;
            return false;
        }
        // The current file is kept under the backup name as it is, a second name for its bytes: the new copy
        // is renamed over the old name and never writes into them. Only where the disk has no such names is
        // it copied (a damaged file cannot be).
        if (!keepUnderBackupName(target, backup)) {
            const QString noLink = systemCause();
            QString cause;
            QString targetUnreadable;
            if (!isSqliteDatabase(target, &targetUnreadable)) {
                error = cantKeep + noLink;
                return false;
            }
            if (!copyDatabaseSafely(target, backup, cause)) {
                error = cantKeep + cause;
                return false;
            }
        }
    }
    QString cause;
    if (!copyDatabaseSafely(source, target, cause)) {
        error = QStringLiteral("Could not copy database from:\n") + source + QStringLiteral("\n\nto:\n") +
                target + QStringLiteral("\n\n") + cause;
        return false;
    }
    return true;
}

} // namespace DatabaseFileTransfer
