#include "reports/ReportsPage.h"

#include <QLabel>
#include <QVBoxLayout>

ReportsPage::ReportsPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_statusLabel = new QLabel(QStringLiteral("Ready."), this);
    layout->addWidget(m_statusLabel);
    layout->addStretch(1);
}
