#include "widgets/BackupGuard.h"

#include "data/DatabaseBackups.h"
#include "widgets/UserPrompts.h"

#include <QFileInfo>

namespace BackupGuard {

bool backupBefore(QWidget* parent, const QString& action, const QString& tripsPath,
                  const QString& locationsPath)
{
    if (!QFileInfo(tripsPath).isFile() && !QFileInfo(locationsPath).isFile())
        return true; // nothing there that could be lost
    QString error;
    // the restore list says why the set was made: "Before the PDF import"
    const QString reason = QStringLiteral("Before ") + action;
    if (DatabaseBackups::backupNow(tripsPath, locationsPath, QDateTime::currentDateTime(), error, nullptr,
                                   nullptr, reason))
        return true;
    return UserPrompts::question(parent, QStringLiteral("Backup Failed"),
                                 QStringLiteral("A backup of the databases could not be made before ") +
                                     action + QStringLiteral(":\n\n") + error +
                                     QStringLiteral("\n\nContinue without a backup?")) == QMessageBox::Yes;
}

} // namespace BackupGuard
