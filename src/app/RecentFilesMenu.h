#pragma once

#include <QString>

#include <functional>

class QMenu;

// File > Open Recent: the trips.db files opened last, newest first; one that is no longer there is shown
// greyed; "Clear Recent" empties the list. Filled anew each time it opens.
namespace RecentFilesMenu {

QMenu* add(QMenu* file, const std::function<void(const QString& path)>& open);
void fill(QMenu* menu, const std::function<void(const QString& path)>& open);

} // namespace RecentFilesMenu
