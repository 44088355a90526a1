#pragma once

#include <QString>

class DatabaseSession;
class QWidget;

// A fresh backup set before an action replaces or rewrites a database. When the backup fails the
// driver is asked whether to go on without one; false means stop.
namespace BackupGuard {

bool backupBefore(QWidget* parent, const QString& action, const QString& tripsPath,
                  const QString& locationsPath);
// The same for the session's storage: on the office database a pg_dump set (ServerBackups) in
// serverBackupFolder, else a set of the files.
bool backupBefore(QWidget* parent, const QString& action, const DatabaseSession* session,
                  const QString& tripsPath, const QString& locationsPath);
// backups/ beside the data folder, where the office database's sets are kept
QString serverBackupFolder(const DatabaseSession& session);

} // namespace BackupGuard
