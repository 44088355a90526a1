#pragma once

// The program's one saved preference, the UI scale. Every call opens the settings store anew,
// so a dialog opened after a change sees the new value.
namespace AppSettings {

inline constexpr int kMinUiScalePercent = 75;
inline constexpr int kMaxUiScalePercent = 175;
inline constexpr int kDefaultUiScalePercent = 100;

int clampUiScalePercent(int percent);
int loadUiScalePercent();
void saveUiScalePercent(int percent);
int uiFontPointSize(int percent);

} // namespace AppSettings
