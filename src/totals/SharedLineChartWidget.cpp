#include "totals/SharedLineChartWidget.h"

#include "common/AppSettings.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

SharedLineChartWidget::SharedLineChartWidget(const QList<ChartPoint>& series, QWidget* parent)
    : QWidget(parent), m_series(series),
      m_scalePercent(AppSettings::clampUiScalePercent(AppSettings::loadUiScalePercent()))
{
    setMinimumHeight(scaled(260));
    setMouseTracking(true);
}

SharedLineChartWidget::~SharedLineChartWidget() = default;

int SharedLineChartWidget::scaled(int base) const
{
    return std::max(base, m_scalePercent * base / 100);
}

void SharedLineChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int radius = scaled(10);
    double best = double(radius) * double(radius);
    const HitPoint* candidate = nullptr;
    const QPointF mouse = event->position();
    for (const HitPoint& hit : m_hitPoints) {
        const double dx = mouse.x() - hit.position.x();
        const double dy = mouse.y() - hit.position.y();
        const double d2 = dx * dx + dy * dy;
        // <= so that of two points at the same distance the later one wins
        if (d2 <= best) {
            candidate = &hit;
            best = d2;
        }
    }
    if (candidate)
        QToolTip::showText(
            event->globalPosition().toPoint(),
            candidate->label + QStringLiteral("\n") + QLocale().toCurrencyString(candidate->value), this);
    else
        QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

void SharedLineChartWidget::leaveEvent(QEvent* event)
{
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

void SharedLineChartWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect area = rect();
    painter.fillRect(area, palette().base());

    const QRectF plot = QRectF(area.adjusted(scaled(86), scaled(22), -scaled(74), -scaled(88)));
    const double left = plot.left();
    const double top = plot.top();
    const double width = plot.width();
    const double height = plot.height();

    painter.setPen(QPen(palette().mid().color(), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    if (m_series.isEmpty()) {
        m_hitPoints.clear();
        painter.setPen(QPen(palette().text().color(), 1, Qt::SolidLine));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No chart data"));
        return;
    }

    double minValue = m_series.first().value;
    double maxValue = minValue;
    for (const ChartPoint& point : m_series) {
        minValue = std::min(minValue, point.value);
        maxValue = std::max(maxValue, point.value);
    }
    // zero is always on the chart
    minValue = std::min(minValue, 0.0);
    maxValue = std::max(maxValue, 0.0);
    if (minValue == maxValue) {
        minValue = -1.0;
        maxValue = 1.0;
    }
    const double range = maxValue - minValue;
    const int n = int(m_series.size());

    const auto xAt = [&](int i) { return n > 1 ? left + i * width / (n - 1) : plot.center().x(); };
    const auto yAt = [&](double value) { return top + height - ((value - minValue) / range) * height; };

    m_hitPoints.clear();
    if (range != 0.0)
        for (int i = 0; i < n; ++i)
            m_hitPoints.append(HitPoint{QPointF(xAt(i), yAt(m_series.at(i).value)), m_series.at(i).label,
                                        m_series.at(i).value});

    painter.setPen(QPen(palette().mid().color(), 1, Qt::DashLine));
    for (int i = 1; i <= 3; ++i) {
        const double y = top + i * height * 0.25;
        painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    }

    if (minValue < 0 && maxValue > 0) {
        painter.setPen(QPen(palette().text().color(), 1, Qt::DashLine));
        const double y0 = yAt(0.0);
        painter.drawLine(QPointF(left, y0), QPointF(left + width, y0));
    }

    painter.setPen(QPen(palette().text().color(), 1, Qt::SolidLine));
    painter.drawText(QRectF(8, top - 8, 82, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(maxValue, 'f', 2));
    painter.drawText(QRectF(8, top + height - 12, 82, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(minValue, 'f', 2));

    QList<QPointF> positions;
    positions.reserve(n);
    for (int i = 0; i < n; ++i)
        positions.append(QPointF(xAt(i), yAt(m_series.at(i).value)));

    const QColor highlight = palette().highlight().color();
    painter.setPen(QPen(highlight, 2, Qt::SolidLine));
    for (int i = 0; i + 1 < n; ++i)
        painter.drawLine(positions.at(i), positions.at(i + 1));
    painter.setBrush(highlight);
    for (const QPointF& position : positions)
        painter.drawEllipse(position, 3.5, 3.5);

    painter.setPen(QPen(palette().text().color(), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    QFont labelFont = painter.font();
    if (labelFont.pointSizeF() > 0) // a pixel-sized font has no point size to shrink
        labelFont.setPointSizeF(labelFont.pointSizeF() * 0.95);
    painter.setFont(labelFont);

    const int slot = scaled(92);
    const int maxLabels = std::max(1, int(width)) / slot;
    const int step = std::max(1, int(std::ceil(double(n) / std::max(1, maxLabels))));
    const int labelWidth = scaled(96);
    const int labelHeight = scaled(20);
    const int drop = scaled(46);
    const double widgetLeft = area.left();
    const double widgetRight = area.left() + area.width() - 1;
    for (int i = 0; i < n; i += step) {
        const double anchorX =
            std::max(widgetLeft + 8, std::min(positions.at(i).x() - 8, widgetRight - 0.72 * labelWidth - 8));
        const double anchorY = top + height + drop;
        painter.save();
        painter.translate(anchorX, anchorY);
        painter.rotate(-45);
        painter.drawText(QRectF(0, 0, labelWidth, labelHeight), Qt::AlignLeft, m_series.at(i).label);
        painter.restore();
    }
}
