#pragma once

#include <QByteArray>
#include <QString>

// The program's saved preferences: the UI scale and the window's size, place and splitters. Every call opens
// the settings store anew, so a dialog opened after a change sees the new value.
namespace AppSettings {

inline constexpr int kMinUiScalePercent = 75;
inline constexpr int kMaxUiScalePercent = 175;
inline constexpr int kDefaultUiScalePercent = 100;

int clampUiScalePercent(int percent);
int loadUiScalePercent();
void saveUiScalePercent(int percent);
// The UI's point size at this scale: 100% is the desktop's own font size.
int uiFontPointSize(int percent);
int uiFontPointSize(int percent, double desktopPointSize);

// Saved window states under "window/" + key; empty when none was saved.
QByteArray loadWindowValue(const QString& key);
void saveWindowValue(const QString& key, const QByteArray& value);

} // namespace AppSettings
