#pragma once

#include <QColor>
#include <QPalette>

// Colours that read in light and dark themes alike: they take their lightness from the palette.
namespace ThemeColors {

// A hue mixed into the palette's own base colour, for a row or cell that needs a look.
QColor tintOf(const QPalette& palette, const QColor& hue);
// Red as light or as dark as the palette's text, so a warning stays legible on either background.
QColor warningColor(const QPalette& palette);

} // namespace ThemeColors
