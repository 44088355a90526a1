/*
 * Runs a backup ahead of a risky database action and reduces the outcome to one yes or no for the
 * caller. Both backupBefore overloads return true as soon as a backup succeeds; on failure they
 * pass the error text to askToGoOn, whose answer becomes the result. The overload that takes a
 * session chooses between a server backup and the file backup.
 */
#include "widgets/BackupGuard.h"

#include "data/DatabaseBackups.h"
#include "data/DatabaseSession.h"
#include "data/ServerBackups.h"
#include "widgets/UserPrompts.h"

#include <QDir>
#include <QFileInfo>

namespace BackupGuard {

namespace {

bool askToGoOn(QWidget* parent, const QString& action, const QString& error)
{
    // Any answer other than Yes comes back as false, so the action stops.
    return UserPrompts::question(parent, QStringLiteral("Backup Failed"),
                                 QStringLiteral("A backup of the databases could not be made before ") +
                                     action + QStringLiteral(":\n\n") + error +
                                     QStringLiteral("\n\nContinue without a backup?")) == QMessageBox::Yes;
}

} // namespace

bool backupBefore(QWidget* parent, const QString& action, const QString& tripsPath,
                  const QString& locationsPath)
{
    // One existing file is enough to require a backup; the step is skipped when neither path names
    // a file.
    if (!QFileInfo(tripsPath).isFile() && !QFileInfo(locationsPath).isFile())
        return true; // nothing there that could be lost
    QString error;
    // the restore list says why the set was made: "Before the PDF import"
    const QString reason = QStringLiteral("Before ") + action;
    if (DatabaseBackups::backupNow(tripsPath, locationsPath, QDateTime::currentDateTime(), error, nullptr,
                                   nullptr, reason))
        return true;
    return askToGoOn(parent, action, error);
}

bool backupBefore(QWidget* parent, const QString& action, const DatabaseSession* session,
                  const QString& tripsPath, const QString& locationsPath)
{
    // The null test comes first, so a missing session counts as file storage. Past this point the
    // two paths are not used.
    if (!session || !session->usesServer())
        return backupBefore(parent, action, tripsPath, locationsPath);
    QString error;
    if (ServerBackups::backupNow(session->serverConnectionString(), session->serverPassword(),
                                 serverBackupFolder(*session), QDateTime::currentDateTime(), error, nullptr,
                                 QStringLiteral("Before ") + action))
        return true;
    return askToGoOn(parent, action, error);
}

QString serverBackupFolder(const DatabaseSession& session)
{
    return QDir(session.dataFolder()).filePath(DatabaseBackups::kFolderName);
}

} // namespace BackupGuard
