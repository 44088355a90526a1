#pragma once

#include <QPalette>
#include <QString>

// The two desktop themes the colour tests read on: Qt's own light palette, and a dark one as a dark
// desktop theme gives it (Fusion with dark window, base and buttons, light text, a bright highlight).
namespace ThemePalettes {

QPalette light();
QPalette dark();
// "light" or "dark"
QPalette named(const QString& name);

// The application's palette for one test, put back when it ends.
// (the widgets hear of the change only once the event loop runs: construct them inside the scope)
class AppPaletteScope
{
public:
    explicit AppPaletteScope(const QPalette& palette);
    ~AppPaletteScope();
    AppPaletteScope(const AppPaletteScope&) = delete;
    AppPaletteScope& operator=(const AppPaletteScope&) = delete;

private:
    QPalette m_previous;
};

} // namespace ThemePalettes
