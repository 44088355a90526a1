#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the Settings page is built.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

Q_SIGNALS:
    void uiScaleChanged(int percent);
};
