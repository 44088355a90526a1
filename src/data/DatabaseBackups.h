#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Versioned backups of trips.db and locations.db in a "backups" folder beside the data: one
// subfolder per moment, named by its local date and time ("2026-07-02_143005"), holding SQLite's
// own copy of each file. A set is written into a hidden ".incomplete-..." folder and renamed into
// place only when every copy passed PRAGMA quick_check, so a set is whole or absent. Only real
// folders holding real files count as sets: links are never followed, listed, or removed through.
namespace DatabaseBackups {

struct BackupSet
{
    QDateTime stamp;
    QString folder;        // the set's own folder
    QString tripsPath;     // empty when the set holds no trips.db
    QString locationsPath; // empty when the set holds no locations.db
    int tripCount = -1;    // -1 when the copy has no readable trips table
    QString reason;        // why it was made ("Start of the day", "Before the PDF import"); empty if unknown
};

// Why a set was made, as the restore list shows it; kept in the set's reason.txt.
inline const QString kReasonFileName = QStringLiteral("reason.txt");
// The first line of the set folder's reason.txt (a regular file only); empty when there is none.
QString reasonOf(const QString& folder);
inline const QString kStartOfDayReason = QStringLiteral("Start of the day");
inline const QString kAtQuitReason = QStringLiteral("At quit, with the day's changes");

inline const QString kFolderName = QStringLiteral("backups");
inline constexpr int kNewestKept = 10;
// hidden folders inside backups/: a set being written, and a set being pruned
inline const QString kIncompletePrefix = QStringLiteral(".incomplete-");
inline const QString kRemovingPrefix = QStringLiteral(".removing-");

// The copy itself: SQLite's online copy (never the bytes of a live file). Tests replace it.
using CopyFunction = std::function<bool(const QString& source, const QString& target, QString& errorText)>;
bool sqliteCopy(const QString& source, const QString& target, QString& errorText);
void setCopyFunction(CopyFunction copy); // an empty function restores sqliteCopy

// backups/ beside whichever of the two files exists (trips.db first); empty when neither does.
QString backupFolderFor(const QString& tripsPath, const QString& locationsPath);

// Copies both files now into a new set, checks each copy and prunes the folder. False, with no set
// left behind, when any file that exists could not be copied; a file that does not exist is skipped.
// made (when given) receives the new set; skipped (when given) what pruning left alone.
// reason says why (kept with the set).
bool backupNow(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
               QString& errorText, BackupSet* made = nullptr, QStringList* skipped = nullptr,
               const QString& reason = QString());
// At start: a copy at most once a day, and none when neither file changed since the newest set.
// made says whether a set was made; skipped (when given) receives what listing and pruning left alone.
// It may run in a thread of its own (the window is up meanwhile): once stop turns true it stops at its
// next step, removes what it had copied and returns true with kStoppedText, without a failure.
bool backupAtStart(const QString& tripsPath, const QString& locationsPath, const QDateTime& now, bool& made,
                   QString& errorText, QStringList* skipped = nullptr,
                   const std::atomic_bool* stop = nullptr);
// Whether backupAtStart would make a set now: only a listing of the backups folder, no copy.
bool backupDueAtStart(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
                      QStringList* skipped = nullptr);
inline const QString kStoppedText = QStringLiteral("The backup was stopped at quit.");

// At quit: a set when either file changed since the newest set, at most one such set a day, so that
// the day's typing is in a set before the next start.
bool backupAtQuit(const QString& tripsPath, const QString& locationsPath, const QDateTime& now, bool& made,
                  QString& errorText);

// What restoring set would take away, as counted now: the trips and settlement lines of the current
// files that the set does not hold (by id). False with errorText when either file cannot be read.
bool countLostByRestore(const BackupSet& set, const QString& tripsTarget, int& trips, int& settlementLines,
                        QString& errorText);

// Newest first; only real folders named like a set, directly in backupFolder, that hold at least one
// database and no link under a database's names. skipped (when given) receives one line for each
// entry named like a set that is no set ("2026-03-02_081500 is a link.").
QList<BackupSet> listBackups(const QString& backupFolder, bool withTripCounts = false,
                             QStringList* skipped = nullptr);
// Keeps the newest sets and the newest set of each month of the last year; returns what it removed.
// A set is removed file by file (only the database files and their side files, by name) and then as
// an empty folder; a set holding anything else is left alone and named in skipped.
QStringList pruneBackups(const QString& backupFolder, const QDateTime& now, QStringList* skipped = nullptr);

// At start, before the day's backup: removes what a killed run left behind: the unfinished and
// half-pruned set folders in backups/, and the temporary copies beside the two files and in backups/
// (only the program's own names, regular files only). Returns the paths removed.
QStringList removeLeftovers(const QString& tripsPath, const QString& locationsPath);

// After a failed backup of these files in this run of the program, until one succeeds:
// "The backup of 03/02/2026 08:15 failed: database or disk is full."; else empty.
QString lastFailureText(const QString& tripsPath, const QString& locationsPath);
// Which of the sets pruneBackups keeps, newest first.
QList<BackupSet> setsToKeep(const QList<BackupSet>& newestFirst, const QDateTime& now);

// The start screen's text for the newest good set: "MM/dd/yyyy HH:mm", or "Not Available".
QString lastBackupText(const QString& tripsPath, const QString& locationsPath);

// Puts the set's files in place of the two databases through the safe import (each replaced file
// keeps its timestamped safety copy). The caller closes the program's connections first.
bool restoreBackup(const BackupSet& set, const QString& tripsTarget, const QString& locationsTarget,
                   QString& errorText);

} // namespace DatabaseBackups
