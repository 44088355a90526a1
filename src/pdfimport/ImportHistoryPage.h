#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the Database Activity History page is built.
class ImportHistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit ImportHistoryPage(QWidget* parent = nullptr);

    StatusCallback statusCallback;

public Q_SLOTS:
    void refreshHistory() {}
};
