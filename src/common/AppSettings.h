#pragma once

#include <QByteArray>
#include <QString>

// The program's saved preferences: the UI scale, and where the user left movable dividers. Every call
// opens the settings store anew, so a dialog opened after a change sees the new value.
namespace AppSettings {

inline constexpr int kMinUiScalePercent = 75;
inline constexpr int kMaxUiScalePercent = 175;
inline constexpr int kDefaultUiScalePercent = 100;

int clampUiScalePercent(int percent);
int loadUiScalePercent();
void saveUiScalePercent(int percent);
int uiFontPointSize(int percent);

// a QSplitter::saveState() blob under a name such as "trips/splitter"; empty when never saved
QByteArray loadSplitterState(const QString& name);
void saveSplitterState(const QString& name, const QByteArray& state);

} // namespace AppSettings
