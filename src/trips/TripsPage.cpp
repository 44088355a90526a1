#include "trips/TripsPage.h"

TripsPage::TripsPage(QWidget* parent) : QWidget(parent) {}

bool TripsPage::openTripsDatabase(const QString&) { return false; }
void TripsPage::openTripById(int) {}
void TripsPage::applyUiScale(int) {}
