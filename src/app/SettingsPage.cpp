#include "app/SettingsPage.h"

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {}
