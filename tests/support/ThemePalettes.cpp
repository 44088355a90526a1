/*
 * Builds the light and dark palettes for the colour tests and can make one the application's
 * palette for the length of a scope. named() turns a name, such as one from a test's data row,
 * into one of the two; the result can go to a single widget or to an AppPaletteScope.
 */
#include "support/ThemePalettes.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace ThemePalettes {

QPalette light()
{
    // The caller owns the style that create() returns, and gets null when there is no such style;
    // the default palette then stands in.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette standard = fusion ? fusion->standardPalette() : QPalette();
    // every role set, so that the palette given to one widget replaces its inherited one
    QPalette palette;
    // NoRole has a number inside this range but stands for no colour, so it is left out.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole)
                palette.setColor(group, QPalette::ColorRole(role),
                                 standard.color(group, QPalette::ColorRole(role)));
    return palette;
}

QPalette dark()
{
    QPalette palette;
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    // Active and Inactive get the same colours, so a window that loses focus looks unchanged. The
    // greys keep the bevel roles in order from light to dark: Light 80, Midlight 66, Button 53,
    // Mid 40, Dark 25, Shadow 0.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, QColor(45, 45, 45));
        palette.setColor(group, QPalette::ToolTipBase, QColor(25, 25, 25));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(150, 150, 150));
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::red);
        palette.setColor(group, QPalette::Light, QColor(80, 80, 80));
        palette.setColor(group, QPalette::Midlight, QColor(66, 66, 66));
        palette.setColor(group, QPalette::Mid, QColor(40, 40, 40));
        palette.setColor(group, QPalette::Dark, QColor(25, 25, 25));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, QColor(42, 130, 218));
        palette.setColor(group, QPalette::LinkVisited, QColor(130, 80, 200));
    }
    // Disabled sets five roles only. Its text at 127 lies between the normal text at 230 and the
    // window at 53, so it reads as dimmed.
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return palette;
}

QPalette named(const QString& name)
{
    // The match is exact: "Dark" or an empty name gives the light palette.
    return name == QLatin1String("dark") ? dark() : light();
}

// The old palette is saved in the initializer, before the body replaces it. Nested scopes end in
// reverse order, so the outermost one restores the first palette.
AppPaletteScope::AppPaletteScope(const QPalette& palette) : m_previous(QApplication::palette())
{
    QApplication::setPalette(palette);
}

AppPaletteScope::~AppPaletteScope()
{
    QApplication::setPalette(m_previous);
}

} // namespace ThemePalettes
