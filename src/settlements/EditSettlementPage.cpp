#include "settlements/EditSettlementPage.h"

EditSettlementPage::EditSettlementPage(QWidget* parent) : QWidget(parent) {}

bool EditSettlementPage::openTripsDatabase(const QString&) { return false; }
