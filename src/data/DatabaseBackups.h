#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Versioned backups of trips.db and locations.db in a "backups" folder beside the data: one
// subfolder per moment, named by its local date and time ("2026-07-02_143005"), holding SQLite's
// own copy of each file. Every copy passes PRAGMA quick_check or is deleted.
namespace DatabaseBackups {

struct BackupSet
{
    QDateTime stamp;
    QString folder;        // the set's own folder
    QString tripsPath;     // empty when the set holds no trips.db
    QString locationsPath; // empty when the set holds no locations.db
    int tripCount = -1;    // -1 when the copy has no readable trips table
};

inline const QString kFolderName = QStringLiteral("backups");
inline constexpr int kNewestKept = 10;

// The copy itself: SQLite's online copy (never the bytes of a live file). Tests replace it.
using CopyFunction = std::function<bool(const QString& source, const QString& target, QString& errorText)>;
bool sqliteCopy(const QString& source, const QString& target, QString& errorText);
void setCopyFunction(CopyFunction copy); // an empty function restores sqliteCopy

// backups/ beside whichever of the two files exists (trips.db first); empty when neither does.
QString backupFolderFor(const QString& tripsPath, const QString& locationsPath);

// Copies both files now into a new set, checks each copy and prunes the folder. False when no copy
// could be made; a file that does not exist is skipped. made (when given) receives the new set.
bool backupNow(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
               QString& errorText, BackupSet* made = nullptr);
// At start: a copy at most once a day, and none when neither file changed since the newest set.
// made says whether a set was made.
bool backupAtStart(const QString& tripsPath, const QString& locationsPath, const QDateTime& now, bool& made,
                   QString& errorText);

// Newest first; only folders named like a set that hold at least one database.
QList<BackupSet> listBackups(const QString& backupFolder, bool withTripCounts = false);
// Keeps the newest sets and the newest set of each month of the last year; returns what it removed.
QStringList pruneBackups(const QString& backupFolder, const QDateTime& now);
// Which of the sets pruneBackups keeps, newest first.
QList<BackupSet> setsToKeep(const QList<BackupSet>& newestFirst, const QDateTime& now);

// The start screen's text for the newest good set: "MM/dd/yyyy HH:mm", or "Not Available".
QString lastBackupText(const QString& tripsPath, const QString& locationsPath);

// Puts the set's files in place of the two databases through the safe import (each replaced file
// keeps its timestamped safety copy). The caller closes the program's connections first.
bool restoreBackup(const BackupSet& set, const QString& tripsTarget, const QString& locationsTarget,
                   QString& errorText);

} // namespace DatabaseBackups
