#include "app/StartScreen.h"

StartScreen::StartScreen(QWidget* parent) : QWidget(parent) {}
