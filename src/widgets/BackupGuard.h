#pragma once

#include <QString>

class QWidget;

// A fresh backup set before an action replaces or rewrites a database. When the backup fails the
// driver is asked whether to go on without one; false means stop.
namespace BackupGuard {

bool backupBefore(QWidget* parent, const QString& action, const QString& tripsPath,
                  const QString& locationsPath);

} // namespace BackupGuard
