/*
 * Derives colours from a palette by measuring contrast and mixing until it suffices. readableOn
 * moves a foreground colour away from its backgrounds, while tintOf does the reverse and weakens a
 * background until the palette's text reads on it. The row, warning, link and chart colours rest
 * on these two and on plain mixing. paperPalette stands apart: it builds a palette of fixed
 * colours that the other functions take like a screen's.
 */
#include "common/ThemeColors.h"

#include <algorithm>
#include <cmath>

namespace ThemeColors {
namespace {

// Undoes the sRGB gamma of one channel in 0 to 1, since the luminance weights hold for linear
// light: 0.5 becomes about 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// A share of 0 gives from and 1 gives to; the result is opaque whatever alpha the two have.
QColor mixed(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(float(from.redF() * (1 - share) + to.redF() * share),
                            float(from.greenF() * (1 - share) + to.greenF() * share),
                            float(from.blueF() * (1 - share) + to.blueF() * share));
}

double leastContrast(const QColor& colour, std::initializer_list<QColor> backgrounds)
{
    // 21 is the ratio of black to white, so an empty list counts as full contrast.
    double least = 21.0;
    for (const QColor& background : backgrounds)
        least = std::min(least, contrastRatio(colour, background));
    return least;
}

// The switch lies near a luminance of 0.179, where white and black both reach about 4.58, so on a
// single background one of them passes kReadableContrast.
bool isDark(const QColor& background)
{
    // the side with more room: white reads better than black on this background
    return contrastRatio(Qt::white, background) > contrastRatio(Qt::black, background);
}

} // namespace

double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor& hue, std::initializer_list<QColor> backgrounds)
{
    if (backgrounds.size() == 0 || leastContrast(hue, backgrounds) >= kReadableContrast)
        return hue.toRgb();
    // towards white on dark backgrounds, towards black on light ones, keeping the hue
    const bool lighten = isDark(*backgrounds.begin());
    // The first background alone decides the direction, so the order of the list matters when
    // light and dark ones are mixed.
    const QColor target = lighten ? QColor(Qt::white) : QColor(Qt::black);
    // Steps of 2.5 percent, returning the first mix that passes and so the one nearest the hue;
    // step 40 is the target itself.
    for (int step = 1; step <= 40; ++step) {
        const QColor candidate = mixed(hue.toRgb(), target, step / 40.0);
        if (leastContrast(candidate, backgrounds) >= kReadableContrast)
            return candidate;
    }
    return target;
}

QColor tintOf(const QPalette& palette, const QColor& hue)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // a strong hue on a mid-grey base would swallow the text: less of the hue until the text reads
    for (double share = 0.35; share > 0.0; share -= 0.05) {
        // The shares run 35, 30, 25 percent and so on; if none leaves the text readable, the plain
        // base is returned.
        const QColor tint = mixed(base, hue, share);
        if (contrastRatio(text, tint) >= kReadableContrast)
            return tint;
    }
    return base;
}

QColor rowTint(const QPalette& palette, RowMark mark)
{
    switch (mark) {
    case RowMark::NeedsLook:
        return tintOf(palette, QColor(255, 190, 0));
    case RowMark::Mended:
        return tintOf(palette, QColor(80, 150, 255));
    case RowMark::AlreadyStored:
        return tintOf(palette, palette.color(QPalette::Mid));
    case RowMark::Refused:
        return tintOf(palette, QColor(0xE0, 0x40, 0x50));
    case RowMark::Duplicate:
        return tintOf(palette, QColor(0xF0, 0xC0, 0x30));
    case RowMark::ChooseTrip:
        return tintOf(palette, QColor(0x40, 0x80, 0xE0));
    // Accepted takes the green after the switch, as would a value outside the enum.
    case RowMark::Accepted:
        break;
    }
    return tintOf(palette, QColor(0x40, 0xB0, 0x60));
}

QColor warningColor(const QPalette& palette)
{
    return readableOn(QColor(200, 0, 30), {palette.color(QPalette::Window), palette.color(QPalette::Base),
                                           palette.color(QPalette::AlternateBase)});
}

QColor linkColor(const QPalette& palette)
{
    return readableOn(palette.color(QPalette::Link),
                      {palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)});
}

QColor ChartColours::seriesColour(int index) const
{
    if (series.isEmpty())
        return text;
    const int count = int(series.size());
    // The second modulo handles negative indexes: with five series, 7 gives 2 and -1 gives 4.
    return series.at(((index % count) + count) % count);
}

QColor ChartColours::seriesFill(int index) const
{
    return mixed(seriesColour(index), plot, 0.3);
}

ChartColours chartColours(const QPalette& palette)
{
    ChartColours colours;
    colours.background = palette.color(QPalette::Base);
    // the plot a shade off the background, towards the text
    colours.plot = mixed(colours.background, palette.color(QPalette::Text), 0.02);
    const std::initializer_list<QColor> behind{colours.background, colours.plot};
    colours.text = readableOn(palette.color(QPalette::Text), behind);
    colours.frame = colours.text;
    // Grid and zero line are mixed from the plot and the adjusted text, so both must be set before
    // this.
    colours.grid = mixed(colours.plot, colours.text, 0.14);
    colours.zeroLine = mixed(colours.plot, colours.text, 0.5);
    // seriesColour hands the hues out in this order, so moving one recolours the series of a
    // chart.
    for (const QColor& hue : {QColor(30, 90, 180), QColor(190, 70, 40), QColor(30, 150, 80),
                              QColor(130, 80, 180), QColor(210, 150, 20)})
        colours.series << readableOn(hue, behind);
    return colours;
}

LineChartColours lineChartColours(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    return {base, palette.color(QPalette::Mid), readableOn(palette.color(QPalette::Text), {base}),
            readableOn(palette.color(QPalette::Highlight), {base})};
}

QPalette paperPalette()
{
    QPalette paper(QColor(Qt::white));
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase})
        paper.setColor(role, Qt::white);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        paper.setColor(role, Qt::black);
    paper.setColor(QPalette::Button, QColor(0xe8, 0xe8, 0xe8));
    paper.setColor(QPalette::Mid, QColor(0x99, 0x99, 0x99));
    paper.setColor(QPalette::Dark, QColor(0x55, 0x55, 0x55));
    paper.setColor(QPalette::Link, QColor(0, 0x55, 0xaa));
    return paper;
}

} // namespace ThemeColors
