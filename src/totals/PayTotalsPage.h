#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the Pay Totals page is built.
class PayTotalsPage : public QWidget
{
    Q_OBJECT
public:
    explicit PayTotalsPage(QWidget* parent = nullptr);
    bool openTripsDatabase(const QString& path);
    void applyUiScale(int percent);

    StatusCallback statusCallback;
};
