#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the Locations page is built.
class LocationsPage : public QWidget
{
    Q_OBJECT
public:
    explicit LocationsPage(QWidget* parent = nullptr);
    bool openLocationsDatabase(const QString& path);

    StatusCallback statusCallback;
};
