/*
 * Draws a ring, a dot and a stem into pixmaps and bundles them as a QIcon. The colours are fixed
 * when the icon is built, so a changed palette needs a new call to icon.
 */
#include "widgets/InfoIcon.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace InfoIcon {
namespace {

QPixmap painted(const QColor& colour, int size, qreal ratio)
{
    // Size 16 at ratio 2 allocates 32 by 32 pixels, while the drawing below keeps to coordinates
    // from 0 to 16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal stroke = std::max<qreal>(1.0, s / 12.0);
    painter.setPen(QPen(colour, stroke));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so the ring is inset by half a stroke: size 24 has stroke
    // 2 and a ring 22 wide starting at 1.
    painter.drawEllipse(QRectF(stroke / 2, stroke / 2, s - stroke, s - stroke));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal dot = s * 0.14;
    painter.drawEllipse(QPointF(s / 2, s * 0.29), dot / 2 + stroke / 4, dot / 2 + stroke / 4);
    const qreal stem = std::max<qreal>(stroke * 1.2, s * 0.12);
    painter.drawRoundedRect(QRectF(s / 2 - stem / 2, s * 0.42, stem, s * 0.36), stem / 3, stem / 3);
    return pixmap;
}

} // namespace

QIcon icon(const QPalette& palette, int size)
{
    QIcon icon;
    const QColor text = palette.color(QPalette::ButtonText);
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(painted(text, size, ratio));
    icon.addPixmap(painted(palette.color(QPalette::Disabled, QPalette::ButtonText), size, 1.0),
                   QIcon::Disabled);
    return icon;
}

} // namespace InfoIcon
