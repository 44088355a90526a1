#include "settlements/ViewPayweekPage.h"

ViewPayweekPage::ViewPayweekPage(QWidget* parent) : QWidget(parent) {}

bool ViewPayweekPage::openTripsDatabase(const QString&) { return false; }
void ViewPayweekPage::showPayweek(const QString&) {}
QString ViewPayweekPage::currentPayweekText() const { return QString(); }
