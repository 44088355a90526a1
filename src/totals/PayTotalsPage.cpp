#include "totals/PayTotalsPage.h"

PayTotalsPage::PayTotalsPage(QWidget* parent) : QWidget(parent) {}

bool PayTotalsPage::openTripsDatabase(const QString&) { return false; }
void PayTotalsPage::applyUiScale(int) {}
