#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the start screen is built.
class StartScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StartScreen(QWidget* parent = nullptr);
    void refreshStartScreen() {}
};
