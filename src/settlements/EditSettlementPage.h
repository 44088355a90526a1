#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the Edit Settlement page is built.
class EditSettlementPage : public QWidget
{
    Q_OBJECT
public:
    explicit EditSettlementPage(QWidget* parent = nullptr);
    bool openTripsDatabase(const QString& path);

    StatusCallback statusCallback;
};
