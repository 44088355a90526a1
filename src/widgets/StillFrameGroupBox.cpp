#include "widgets/StillFrameGroupBox.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>

StillFrameGroupBox::StillFrameGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void StillFrameGroupBox::paintEvent(QPaintEvent* event)
{
    // a box the driver can tick or that shows hover and focus draws itself as any group box does
    if (isCheckable()) {
        m_frame = QPixmap();
        QGroupBox::paintEvent(event);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // a title, flatness or alignment set since needs the frame drawn again (they send no event)
    const QString look = title() + QLatin1Char('\n') + QString::number(int(alignment())) +
                         (isFlat() ? QStringLiteral(" flat") : QString());
    if (m_frame.isNull() || m_frameLook != look || m_frame.devicePixelRatio() != ratio) {
        m_frameLook = look;
        m_frame = QPixmap(size() * ratio);
        m_frame.setDevicePixelRatio(ratio);
        m_frame.fill(Qt::transparent);
        QPainter painter(&m_frame);
        // as a painter on the box itself starts
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.setBrush(palette().brush(backgroundRole()));
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
    QPainter painter(this);
    for (const QRect& rect : event->region())
        painter.drawPixmap(rect, m_frame,
                           QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
}

void StillFrameGroupBox::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
        m_frame = QPixmap();
        break;
    default:
        break;
    }
    QGroupBox::changeEvent(event);
}

void StillFrameGroupBox::resizeEvent(QResizeEvent* event)
{
    m_frame = QPixmap();
    QGroupBox::resizeEvent(event);
}
