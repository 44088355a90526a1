#pragma once

#include <QColor>
#include <QList>
#include <QPalette>

#include <initializer_list>

// Every colour the program sets, taken from the palette it is drawn with, so that a light and a dark
// desktop theme both read; and the palette of paper, which stays white whatever the screen shows.
namespace ThemeColors {

// WCAG 2 relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21) of two colours.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& first, const QColor& second);
// the least contrast a text colour keeps against the background it is drawn on
inline constexpr double kReadableContrast = 4.5;

// The hue made as light or as dark as it must be to read on every one of the backgrounds.
QColor readableOn(const QColor& hue, std::initializer_list<QColor> backgrounds);

// A hue mixed into the palette's own base colour, for a row or cell that needs a look; the palette's
// text stays readable on it.
QColor tintOf(const QPalette& palette, const QColor& hue);

// What a tinted row tells.
enum class RowMark {
    NeedsLook,     // read from a statement, to check before it is applied
    Mended,        // put right by the program when read
    AlreadyStored, // written by an earlier import
    Refused,       // a row an import cannot take
    Duplicate,     // a row the file already holds
    ChooseTrip,    // a row waiting for the driver's choice
    Accepted,      // a row an import takes as it is
};
inline constexpr RowMark kRowMarks[] = {RowMark::NeedsLook, RowMark::Mended,    RowMark::AlreadyStored,
                                        RowMark::Refused,   RowMark::Duplicate, RowMark::ChooseTrip,
                                        RowMark::Accepted};
QColor rowTint(const QPalette& palette, RowMark mark);

// Red for a shortfall or a warning, readable on the window and on a table's rows.
QColor warningColor(const QPalette& palette);
// The palette's link colour, readable on a table's rows.
QColor linkColor(const QPalette& palette);

// The colours of a chart drawn on this palette: a dark palette gives a dark chart with light lines.
struct ChartColours
{
    QColor background; // around the plot, behind the title, the dates and the legend
    QColor plot;       // inside the plot frame
    QColor grid;
    QColor zeroLine;
    QColor frame;
    QColor text;
    QList<QColor> series; // lines, bars and the texts of their own axis

    QColor seriesColour(int index) const;
    // a bar's fill and a marker's inside: the series colour part way to the plot's
    QColor seriesFill(int index) const;
};
ChartColours chartColours(const QPalette& palette);

// The small line chart of Totals: the palette's base, its mid for the frame and the quarter lines, its
// text and its highlight (the line), both made readable on the base.
struct LineChartColours
{
    QColor background;
    QColor frame;
    QColor text;
    QColor line;
};
LineChartColours lineChartColours(const QPalette& palette);

// White paper with black text, for print and PDF whatever the screen's palette: Base and Window white,
// Text black, Button the table headers, Mid the table rules, Dark the quieter lines.
QPalette paperPalette();

} // namespace ThemeColors
