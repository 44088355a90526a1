#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

class QLabel;

// Placeholder until the Trips page is built: the interface the main window relies on.
class TripsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TripsPage(QWidget* parent = nullptr);

    void autoOpenDatabases() {}
    bool openTripsDatabase(const QString& path);
    void openTripById(int tripId);
    void applyUiScale(int percent);

    StatusCallback statusCallback;
    OpenPayweekCallback openPayweekCallback;
};
