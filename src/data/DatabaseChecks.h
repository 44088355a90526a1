#pragma once

#include <QString>

#include <functional>

// The damage checks (PRAGMA quick_check) that run in a worker thread on their own connections, and the
// writes that must not go into a file before its check has passed. The worker's owner says when a check
// of a file starts and what it found; a transaction that wrote waits for a running check of its file
// before it commits, and is refused when the check found the file damaged.
namespace DatabaseChecks {

// The worker's side, in the thread that owns the worker.
void checkStarted(const QString& path);
// damage: "is damaged (...)" as DatabaseFileTransfer::checkDatabaseFile says it, or empty when the file
// passed or could not be read for another reason. mark: DatabaseLocator::fileMarkOf before the check; a
// damage found is kept only while the file stays as it was then.
void checkFinished(const QString& path, const QString& damage, const QString& mark);
bool checkRunning(const QString& path);
// The damage the worker found on path as it is now, or empty.
QString damageFound(const QString& path);

// Before a write into path: waits while its check runs (telling the wait note first), then empty when
// the write may go ahead, or the sentence that says why it may not.
QString refusalBeforeWrite(const QString& path);
// The program's status line while a write waits ("Checking trips.db…"); an empty function says nothing.
void setWaitNote(std::function<void(const QString& text)> note);

// Tests only: runs in the worker before it reads path (to hold a check); an empty function removes it.
void setBeforeCheckHook(std::function<void(const QString& path)> hook);
void beforeCheck(const QString& path);

} // namespace DatabaseChecks
