/*
 * Tells the user that another window holds trips.db and carries out the choice made. At start the
 * answer becomes an Outcome for the caller, and the read-only choice is recorded with
 * DatabaseLocator so that it must be made before the files are opened. Once a window is up, the
 * only offer left is to bring the other one forward.
 */
#include "app/OpenElsewhere.h"

#include "data/DatabaseFileLock.h"
#include "data/DatabaseLocator.h"
#include "widgets/UserPrompts.h"

#include <QDir>

namespace OpenElsewhere {
namespace {

const QString kTitle = QStringLiteral("trips.db Is Open in Another Window");

QString heldText(const QString& tripsPath, const QString& holder)
{
    return QStringLiteral("trips.db is open in another window of Quillmere Trip Organizer (%1):\n%2\n\n"
                          "Two windows writing one file would overwrite each other's changes.")
        .arg(holder, QDir::toNativeSeparators(tripsPath));
}

// False means the holder did not respond, and the user has already been told so; callers need not
// show anything more.
bool bringForward(QWidget* parent, const QString& tripsPath)
{
    if (DatabaseFileLock::summonHolder(tripsPath))
        return true;
    UserPrompts::warning(parent, kTitle,
                         QStringLiteral("The other window did not answer; it may be busy with a long task. "
                                        "Switch to it from the task bar, or close it and start again."));
    return false;
}

} // namespace

Outcome askAtStart(const QString& tripsPath, const QString& locationsPath)
{
    const QString holder = DatabaseFileLock::holderOf(tripsPath);
    if (holder.isEmpty())
        return Outcome::NotHeld;
    const QMessageBox::StandardButton answer = UserPrompts::choose(
        nullptr, kTitle,
        heldText(tripsPath, holder) +
            QStringLiteral(" Bring that window forward, or open the file here read-only (you can look, "
                           "print and export, but not save)?"),
        {{QMessageBox::Yes, QStringLiteral("Bring Window Forward")},
         {QMessageBox::No, QStringLiteral("Open Read-Only")},
         {QMessageBox::Cancel, QStringLiteral("Cancel")}},
        QMessageBox::Yes);
    // A holder that does not answer counts as Cancelled, not as ReadOnly: the file is not opened
    // here without the user having chosen that.
    if (answer == QMessageBox::Yes)
        return bringForward(nullptr, tripsPath) ? Outcome::BroughtForward : Outcome::Cancelled;
    // Cancel and a box closed without a choice both land here, before anything is marked.
    if (answer != QMessageBox::No)
        return Outcome::Cancelled;
    const QString reason = QStringLiteral("trips.db is open in another window (%1).").arg(holder);
    DatabaseLocator::keepReadOnly(tripsPath, reason);
    // The locations path may be empty, and then only trips.db is marked.
    if (!locationsPath.isEmpty())
        DatabaseLocator::keepReadOnly(locationsPath, reason);
    return Outcome::ReadOnly;
}

void sayOpenedReadOnly(QWidget* parent, const QString& tripsPath, const QString& holder)
{
    const QMessageBox::StandardButton answer = UserPrompts::choose(
        parent, kTitle,
        heldText(tripsPath, holder) +
            QStringLiteral(" This window opened it read-only: you can look, print and export, but not "
                           "save. Bring the other window forward?"),
        {{QMessageBox::Yes, QStringLiteral("Bring Window Forward")},
         {QMessageBox::No, QStringLiteral("Stay Read-Only")}},
        QMessageBox::No);
    // The result is dropped because this window stays open read-only whether or not the other one
    // comes forward.
    if (answer == QMessageBox::Yes)
        bringForward(parent, tripsPath);
}

} // namespace OpenElsewhere
