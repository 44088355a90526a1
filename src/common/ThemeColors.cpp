#include "common/ThemeColors.h"

#include <algorithm>

namespace ThemeColors {

QColor tintOf(const QPalette& palette, const QColor& hue)
{
    const QColor base = palette.color(QPalette::Base);
    const double share = 0.35;
    return QColor::fromRgbF(float(base.redF() * (1 - share) + hue.redF() * share),
                            float(base.greenF() * (1 - share) + hue.greenF() * share),
                            float(base.blueF() * (1 - share) + hue.blueF() * share));
}

QColor warningColor(const QPalette& palette)
{
    const int lightness = std::clamp(palette.color(QPalette::WindowText).lightness(), 70, 190);
    return QColor::fromHsl(0, 200, lightness);
}

} // namespace ThemeColors
