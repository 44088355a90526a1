/*
 * Builds a submenu of recently used files and hands the chosen path to the caller's callback. The
 * stored list is read afresh on each fill: once when the menu is added, again whenever it is about
 * to show, and after clearing.
 */
#include "app/RecentFilesMenu.h"

#include "common/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace RecentFilesMenu {

QMenu* add(QMenu* file, const std::function<void(const QString& path)>& open)
{
    QMenu* menu = file->addMenu(QStringLiteral("Open &Recent"));
    menu->setObjectName(QStringLiteral("recentFilesMenu"));
    // a file that came or went since the last look is shown as it is now
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, open] { fill(menu, open); });
    fill(menu, open);
    return menu;
}

void fill(QMenu* menu, const std::function<void(const QString& path)>& open)
{
    // Deletes the old actions and their connections with them, so repeated fills don't pile up
    // entries.
    menu->clear();
    const QStringList files = AppSettings::recentTripsFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        QAction* action =
            menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        // Names count from 0 but labels from 1: the first file is recentFileAction0, labelled with
        // 1.
        action->setObjectName(QStringLiteral("recentFileAction%1").arg(i));
        action->setData(path);
        // A missing file, or a folder at that path, stays listed but can't be chosen.
        action->setEnabled(QFileInfo(path).isFile());
        if (!action->isEnabled())
            action->setToolTip(QStringLiteral("No longer there: ") + QDir::toNativeSeparators(path));
        // Captures a copy of path, since the list it refers to ends with this call.
        QObject::connect(action, &QAction::triggered, menu, [open, path] { open(path); });
    }
    if (files.isEmpty())
        menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("&Clear Recent"));
    clear->setObjectName(QStringLiteral("clearRecentAction"));
    clear->setEnabled(!files.isEmpty());
    QObject::connect(clear, &QAction::triggered, menu, [menu, open] {
        AppSettings::clearRecentTripsFiles();
        // not inside the triggered signal of an action the refill deletes
        QMetaObject::invokeMethod(
            menu, [menu, open] { fill(menu, open); }, Qt::QueuedConnection);
    });
}

} // namespace RecentFilesMenu
