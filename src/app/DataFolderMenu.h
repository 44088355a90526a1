#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;

// The start screen's line that says where the data is kept, with "Use Another Folder..." to keep it
// elsewhere (a folder a sync service keeps, say).
class DataFolderBar : public QWidget
{
    Q_OBJECT
public:
    explicit DataFolderBar(QWidget* parent = nullptr);
    void showFolder(const QString& folder);
    QLabel* folderLabel() const { return m_label; }
    QPushButton* otherFolderButton() const { return m_button; }

signals:
    void otherFolderRequested();

private:
    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
};

// File > Open Recent: the trips.db files opened last, newest first; one that is no longer there is shown
// greyed; "Clear Recent" empties the list. Filled anew each time it opens.
namespace RecentFilesMenu {

QMenu* add(QMenu* file, const std::function<void(const QString& path)>& open);
void fill(QMenu* menu, const std::function<void(const QString& path)>& open);

} // namespace RecentFilesMenu
