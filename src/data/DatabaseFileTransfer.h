#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Copies whole database files: a copy for export, and a replacement with a timestamped safety backup
// for import. Every new copy is made by SQLite itself (never a byte copy of a live file), written to a
// temporary file beside the target, checked, flushed to disk and renamed over the target in one step,
// so that a kill, a full disk or a locked source leaves the old target as it was.
// On failure the error text is set; on success it is left as the caller had it.
namespace DatabaseFileTransfer {

// How long a copy waits for another program's write lock on the source before it gives up.
inline constexpr int kBusyTimeoutMs = 5000;

// The one safe way to write a database copy: VACUUM INTO a temporary file in target's folder (waiting
// up to busyTimeoutMs for a writer), PRAGMA quick_check of the result, fsync of the file, one rename
// over target, fsync of the folder. Until that rename target is untouched; a failure removes the
// temporary file. errorText gets the cause alone ("database or disk is full", "database is locked").
bool copyDatabaseSafely(const QString& source, const QString& target, QString& errorText,
                        int busyTimeoutMs = kBusyTimeoutMs);

// Tests only: called with the temporary copy's path between the copy and its check (to damage it, as
// a failing disk would); an empty function removes the hook.
void setBeforeCheckHook(std::function<void(const QString& temporaryCopy)> hook);

bool copyDatabaseFile(const QString& source, const QString& target, QString& error);
// Puts source (checked once, and its tables) in place of target through copyDatabaseSafely. The current
// target stays under backupPathFor as a second name for its bytes (copied only where the disk cannot give
// a file two names); a target another program is writing is refused.
bool replaceDatabaseFile(const QString& source, const QString& target, QString& error);
// The same replacement with the backup stamp taken from now (tests pin the clock with it).
bool replaceDatabaseFileAt(const QString& source, const QString& target, const QDateTime& now,
                           QString& error);

QString backupPathFor(const QString& target, const QDateTime& now);

// Whether fileName is a hidden temporary copy as copyDatabaseSafely names them beside a trips.db, a
// locations.db or one of their safety backups (".trips.db.copy-AbCdEf"), or a side file of one.
bool isLeftoverCopyName(const QString& fileName);
// Removes the regular files so named in folder (never a link, a folder or a file of another name),
// which only a killed copy leaves behind; returns the paths removed.
QStringList removeLeftoverCopies(const QString& folder);

// True when the file starts with the SQLite header, opens, and passes a quick integrity check.
bool isSqliteDatabase(const QString& path, QString* reason = nullptr);

// Whether a file can serve as trips.db (trips true) or locations.db: the reason it cannot in errorText.
bool isProgramDatabase(const QString& path, bool trips, QString& errorText);

enum class FileHealth { Good, Missing, Empty, Damaged };
// Missing: no file; Empty: 0 bytes or none of the program's tables; Damaged: fails quick_check or is
// no SQLite file. detail (when given) says what was found.
FileHealth checkDatabaseFile(const QString& path, bool trips, QString* detail = nullptr);

// The copies of target that could bring its data back, newest first: its safety backups beside it
// (target + ".pre_import_backup_...") and the versioned copies in backups/<date_time>/ beside it.
QStringList restoreCandidates(const QString& target);
// The newest candidate that passes isProgramDatabase, or empty.
QString newestGoodCopy(const QString& target, bool trips);

} // namespace DatabaseFileTransfer
