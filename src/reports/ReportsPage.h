#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

class QLabel;

// Placeholder until the Reports page is built.
class ReportsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsPage(QWidget* parent = nullptr);
    QLabel* statusLabel() const { return m_statusLabel; }

    StatusCallback statusCallback;

public Q_SLOTS:
    void refresh() {}

private:
    QLabel* m_statusLabel = nullptr;
};
