#include "app/DataFolderMenu.h"

#include "common/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

DataFolderBar::DataFolderBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dataFolderBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("dataFolderLabel"));
    // one line: a long path is cut at a narrow window instead of widening it (the tooltip holds it whole)
    m_label->setMinimumWidth(1);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_button = new QPushButton(QStringLiteral("Use Another Folder..."), this);
    m_button->setObjectName(QStringLiteral("useAnotherFolderButton"));
    // the button beside the folder it replaces, not at the far edge of a wide window
    layout->addWidget(m_label);
    layout->addWidget(m_button);
    layout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, &DataFolderBar::otherFolderRequested);
}

void DataFolderBar::showFolder(const QString& folder)
{
    m_label->setText(QStringLiteral("Your data is kept in: ") + QDir::toNativeSeparators(folder));
    m_label->setToolTip(QDir::toNativeSeparators(folder));
}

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
    menu->clear();
    const QStringList files = AppSettings::recentTripsFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        QAction* action =
            menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        action->setObjectName(QStringLiteral("recentFileAction%1").arg(i));
        action->setData(path);
        action->setEnabled(QFileInfo(path).isFile());
        if (!action->isEnabled())
            action->setToolTip(QStringLiteral("No longer there: ") + QDir::toNativeSeparators(path));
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
