#include "locations/LocationsPage.h"

LocationsPage::LocationsPage(QWidget* parent) : QWidget(parent) {}

bool LocationsPage::openLocationsDatabase(const QString&) { return false; }
