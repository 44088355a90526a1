/*
 * Draws one labelled series as a line chart and answers mouse moves with a tooltip for the nearest
 * point. A paint builds a ChartScale from the plot rectangle and the series, maps values to pixels
 * through it, then draws the grid, the line with its dots and the slanted labels, in that order.
 * The same paint refills m_hitPoints, which mouseMoveEvent searches, so the tooltip follows the
 * points as last painted. The series is taken at construction and does not change afterwards.
 */
#include "totals/SharedLineChartWidget.h"

#include "common/AppSettings.h"
#include "common/Money.h"
#include "common/ThemeColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// The UI scale is read once here, so a later change of the setting does not reach a chart that
// already exists.
SharedLineChartWidget::SharedLineChartWidget(const QList<ChartPoint>& series, QWidget* parent)
    : QWidget(parent), m_series(series),
      m_scalePercent(AppSettings::clampUiScalePercent(AppSettings::loadUiScalePercent()))
{
    setMinimumHeight(scaled(260));
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // no tooltip.
    setMouseTracking(true);
}

SharedLineChartWidget::~SharedLineChartWidget() = default;

int SharedLineChartWidget::scaled(int base) const
{
    // Integer arithmetic: 260 at 125 % gives 325, while at 80 % it gives 208 and the base of 260
    // is kept.
    return std::max(base, m_scalePercent * base / 100);
}

void SharedLineChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int radius = scaled(10);
    // Distances are compared squared, which needs no square root. Starting at the squared radius
    // means a point farther away than the radius never becomes the candidate.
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
        QToolTip::showText(event->globalPosition().toPoint(),
                           candidate->label + QStringLiteral("\n") + formatMoney(candidate->value), this);
    else
        QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

void SharedLineChartWidget::leaveEvent(QEvent* event)
{
    // No more move events arrive once the pointer has left, so the tooltip has to be taken down
    // here.
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

namespace {

// The value range of the series (zero always on it) and where a point falls in the plot.
struct ChartScale
{
    QRectF plot;
    double minValue = 0.0;
    double maxValue = 0.0;
    double range = 0.0;
    int n = 0;

    // Points run from edge to edge of the plot: with 5 points on a width of 400 they stand 100
    // apart, and index 2 falls at left + 200. A single point goes to the centre, which also avoids
    // dividing by zero.
    double xAt(int i) const { return n > 1 ? plot.left() + i * plot.width() / (n - 1) : plot.center().x(); }
    double yAt(double value) const
    {
        // Screen y grows downwards, so the value's share of the range is subtracted from the
        // bottom. With a range of -50 to 150 and a height of 200, zero lies 50 above the bottom,
        // at top + 150. The range must not be zero.
        return plot.top() + plot.height() - ((value - minValue) / range) * plot.height();
    }
};

// The series must not be empty, because first() is read at once; paintEvent returns before this
// call when there are no points.
ChartScale scaleFor(const QRectF& plot, const QList<ChartPoint>& series)
{
    ChartScale scale;
    scale.plot = plot;
    double minValue = series.first().value;
    double maxValue = minValue;
    for (const ChartPoint& point : series) {
        minValue = std::min(minValue, point.value);
        maxValue = std::max(maxValue, point.value);
    }
    // zero is always on the chart
    minValue = std::min(minValue, 0.0);
    maxValue = std::max(maxValue, 0.0);
    // With zero already included, both ends are equal only when every value is 0. The range of -1
    // to 1 then puts the line at half height and keeps yAt from dividing by zero.
    if (minValue == maxValue) {
        minValue = -1.0;
        maxValue = 1.0;
    }
    scale.minValue = minValue;
    scale.maxValue = maxValue;
    scale.range = maxValue - minValue;
    scale.n = int(series.size());
    return scale;
}

// The quarter lines, the zero line when zero lies inside, and the top and bottom values.
void paintGrid(QPainter& painter, const ChartScale& scale, const ThemeColors::LineChartColours& colours)
{
    const double left = scale.plot.left();
    const double top = scale.plot.top();
    const double width = scale.plot.width();
    const double height = scale.plot.height();
    painter.setPen(QPen(colours.frame, 1, Qt::DashLine));
    // These lines split the height, not the values, so they seldom stand at round amounts.
    for (int i = 1; i <= 3; ++i) {
        const double y = top + i * height * 0.25;
        painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    }

    // When zero is the lowest or highest value, it coincides with the frame and needs no line of
    // its own.
    if (scale.minValue < 0 && scale.maxValue > 0) {
        painter.setPen(QPen(colours.text, 1, Qt::DashLine));
        const double y0 = scale.yAt(0.0);
        painter.drawLine(QPointF(left, y0), QPointF(left + width, y0));
    }

    painter.setPen(QPen(colours.text, 1, Qt::SolidLine));
    // The box is 20 high and starts 8 above the plot, so the text is centred 2 pixels below the
    // top edge; the lower box mirrors this at the bottom.
    painter.drawText(QRectF(8, top - 8, 82, 20), Qt::AlignRight | Qt::AlignVCenter,
                     formatMoney(scale.maxValue));
    painter.drawText(QRectF(8, top + height - 12, 82, 20), Qt::AlignRight | Qt::AlignVCenter,
                     formatMoney(scale.minValue));
}

void paintSeriesLine(QPainter& painter, const QList<QPointF>& positions, const QColor& highlight)
{
    painter.setPen(QPen(highlight, 2, Qt::SolidLine));
    // A single point has no segment and shows only as its dot.
    for (int i = 0; i + 1 < positions.size(); ++i)
        painter.drawLine(positions.at(i), positions.at(i + 1));
    painter.setBrush(highlight);
    for (const QPointF& position : positions)
        painter.drawEllipse(position, 3.5, 3.5);
}

// the label sizes at the UI scale
struct LabelSizes
{
    int slot = 0;
    int width = 0;
    int height = 0;
    int drop = 0;
};

// As many point labels as fit, slanted below the plot and kept inside the widget.
void paintPointLabels(QPainter& painter, const ChartScale& scale, const QList<ChartPoint>& series,
                      const QList<QPointF>& positions, const QRect& area, const LabelSizes& sizes)
{
    QFont labelFont = painter.font();
    if (labelFont.pointSizeF() > 0) // a pixel-sized font has no point size to shrink
        labelFont.setPointSizeF(labelFont.pointSizeF() * 0.95);
    painter.setFont(labelFont);

    const int n = scale.n;
    // On a plot 920 wide with slots of 92, 10 labels fit; 52 points then give a step of 6 (5.2
    // rounded up), so indexes 0, 6, 12 and so on are labelled. A plot narrower than one slot gives
    // 0 here, which the next line raises to 1, leaving just the first label.
    const int maxLabels = std::max(1, int(scale.plot.width())) / sizes.slot;
    const int step = std::max(1, int(std::ceil(double(n) / std::max(1, maxLabels))));
    const double widgetLeft = area.left();
    const double widgetRight = area.left() + area.width() - 1;
    for (int i = 0; i < n; i += step) {
        // Text turned by 45 degrees covers about 0.71 of its width horizontally, hence the factor
        // on the right-hand limit. In a widget too narrow for both limits the left one wins.
        const double anchorX =
            std::max(widgetLeft + 8, std::min(positions.at(i).x() - 8, widgetRight - 0.72 * sizes.width - 8));
        const double anchorY = scale.plot.top() + scale.plot.height() + sizes.drop;
        // Saving and restoring around each label keeps its shift and turn from adding to those of
        // the next.
        painter.save();
        painter.translate(anchorX, anchorY);
        painter.rotate(-45);
        painter.drawText(QRectF(0, 0, sizes.width, sizes.height), Qt::AlignLeft, series.at(i).label);
        painter.restore();
    }
}

} // namespace

void SharedLineChartWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect area = rect();
    const ThemeColors::LineChartColours colours = ThemeColors::lineChartColours(palette());
    painter.fillRect(area, colours.background);

    const QRectF plot = QRectF(area.adjusted(scaled(86), scaled(22), -scaled(74), -scaled(88)));
    painter.setPen(QPen(colours.frame, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    if (m_series.isEmpty()) {
        // Hit points of an earlier paint must not go on offering tooltips over an empty chart.
        m_hitPoints.clear();
        painter.setPen(QPen(colours.text, 1, Qt::SolidLine));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No chart data"));
        return;
    }

    const ChartScale scale = scaleFor(plot, m_series);
    const int n = scale.n;
    m_hitPoints.clear();
    if (scale.range != 0.0)
        for (int i = 0; i < n; ++i)
            m_hitPoints.append(HitPoint{QPointF(scale.xAt(i), scale.yAt(m_series.at(i).value)),
                                        m_series.at(i).label, m_series.at(i).value});

    paintGrid(painter, scale, colours);

    QList<QPointF> positions;
    positions.reserve(n);
    for (int i = 0; i < n; ++i)
        positions.append(QPointF(scale.xAt(i), scale.yAt(m_series.at(i).value)));
    paintSeriesLine(painter, positions, colours.line);

    // paintSeriesLine leaves the highlight pen and brush set, so the text colour has to be chosen
    // again before the labels.
    painter.setPen(QPen(colours.text, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    paintPointLabels(painter, scale, m_series, positions, area,
                     LabelSizes{scaled(92), scaled(96), scaled(20), scaled(46)});
}
