#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the View Payweek page is built.
class ViewPayweekPage : public QWidget
{
    Q_OBJECT
public:
    explicit ViewPayweekPage(QWidget* parent = nullptr);
    bool openTripsDatabase(const QString& path);
    void showPayweek(const QString& payweek);
    // the selector's current text, untrimmed
    QString currentPayweekText() const;

    StatusCallback statusCallback;
    OpenTripCallback openTripCallback;
    PayweekShownCallback payweekShownCallback;
};
