#include "data/DatabaseFileTransfer.h"

#include "data/DatabaseLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace DatabaseFileTransfer {
namespace {

const QByteArray kSqliteHeader("SQLite format 3\0", 16);
// files SQLite keeps beside a database; a stale one would be applied to whatever file takes the name
const QStringList kSideFileSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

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
    if (absolutePath(a).compare(absolutePath(b), Qt::CaseInsensitive) == 0)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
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

// a file without any write permission counts as protected even where unlink would still succeed
bool isWriteProtected(const QString& path)
{
    const QFileInfo info(path);
    const QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & writeBits);
}

bool removeFile(const QString& path)
{
    if (isWriteProtected(path))
        return false;
    return QFile::remove(path);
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

// SQLite's own consistent copy: it includes committed pages that are still only in the -wal file.
bool snapshotThroughSqlite(const QString& source, const QString& target)
{
    const QString name = QStringLiteral("database_transfer_copy_connection");
    QString openError;
    bool ok = false;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, source, openError);
    if (db.isOpen()) {
        QSqlQuery query(db);
        ok = query.prepare(QStringLiteral("VACUUM INTO ?"));
        query.addBindValue(QDir::toNativeSeparators(absolutePath(target)));
        ok = ok && query.exec();
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    if (!ok && QFileInfo::exists(target))
        QFile::remove(target);  // a half-written copy must not pass for a good one
    return ok;
}

// The target must not exist. A file SQLite cannot read is copied byte for byte with its side files,
// so that nothing of it is lost.
bool copyFileSet(const QString& source, const QString& target)
{
    if (hasSqliteHeader(source) && snapshotThroughSqlite(source, target))
        return true;
    if (!QFile::copy(source, target))
        return false;
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(source + suffix) && !QFile::copy(source + suffix, target + suffix))
            return false;
    }
    return true;
}

} // namespace

QString backupPathFor(const QString& target, const QDateTime& now)
{
    return target + QStringLiteral(".pre_import_backup_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool isSqliteDatabase(const QString& path, QString* reason)
{
    if (!hasSqliteHeader(path)) {
        if (reason)
            *reason = QStringLiteral("missing SQLite header");
        return false;
    }
    const QString name = QStringLiteral("database_transfer_check_connection");
    QString openError;
    QString result;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, openError);
    if (db.isOpen()) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA quick_check")) && query.next())
            result = query.value(0).toString();
        else
            openError = query.lastError().text();
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    const bool ok = result.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
    if (!ok && reason)
        *reason = result.isEmpty() ? openError : result;
    return ok;
}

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
    if (QFileInfo::exists(target) && !removeFile(target)) {
        error = QStringLiteral("Could not replace existing file:\n") + target;
        return false;
    }
    const QString leftover = removeSideFiles(target);
    if (!leftover.isEmpty()) {
        error = QStringLiteral("Could not replace existing file:\n") + leftover;
        return false;
    }
    if (!copyFileSet(source, target)) {
        error = QStringLiteral("Could not copy file from:\n") + source + QStringLiteral("\n\nto:\n") + target;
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
    if (!isSqliteDatabase(source)) {
        error = QStringLiteral("The selected file is not a valid SQLite database:\n") + source;
        return false;
    }
    if (!ensureTargetFolder(target, error))
        return false;
    if (QFileInfo::exists(target)) {
        const QString backup = backupPathFor(target, now);
        if (QFileInfo::exists(backup) || !copyFileSet(target, backup)) {
            error = QStringLiteral("Could not create safety backup before replacing database:\n") + backup;
            return false;
        }
        if (!removeFile(target)) {
            error = QStringLiteral("Could not remove existing database after creating safety backup:\n") + target;
            return false;
        }
    }
    const QString leftover = removeSideFiles(target);
    if (!leftover.isEmpty()) {
        error = QStringLiteral("Could not remove leftover database file:\n") + leftover;
        return false;
    }
    if (!copyFileSet(source, target)) {
        error = QStringLiteral("Could not copy database from:\n") + source + QStringLiteral("\n\nto:\n") + target;
        return false;
    }
    return true;
}

} // namespace DatabaseFileTransfer
