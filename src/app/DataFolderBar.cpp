#include "app/DataFolderBar.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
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
