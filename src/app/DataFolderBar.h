#pragma once

#include <QString>
#include <QWidget>

class QLabel;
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
