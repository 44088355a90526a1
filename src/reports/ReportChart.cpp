/*
 * Paints a report as an image with title, axes, series, dates and legend, and collects the hover
 * areas with their tooltips along the way. paintChart passes one Frame through the painting steps;
 * placePlot has to fill it first, because the later steps read its ranges, plot rectangle and bar
 * widths. Two kinds are drawn as bars and the others as lines, and the range, the horizontal
 * positions and the date positions all follow that choice. Series are walked in the map's key
 * order everywhere, which keeps colours, axes and legend in step. The last functions reduce a
 * series to one summary figure, weighted or plain.
 */
#include "reports/ReportChart.h"

#include "common/Money.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ReportChart {
namespace {

// The left margin holds the value labels: they are drawn into 78 pixels starting at 2, and
// axisFontThatFits aims for 76 at most. The top margin has to clear the title, which ends at 44.
constexpr double kPlotLeft = 86.0;
constexpr double kPlotTop = 54.0;

// A QFont is sized in points or in pixels, and the unused one reads as -1, so both cases are
// needed for the change to take effect.
QFont resized(QFont font, double delta)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + delta);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() + int(delta)));
    return font;
}

// Grows a small area evenly about its centre so that it can be hit with the mouse: 10 by 4 gains 7
// on each side and 10 above and below, giving 24 by 24.
QRectF atLeast24(QRectF area)
{
    if (area.width() < 24) {
        const double grow = (24 - area.width()) / 2.0;
        area.adjust(-grow, 0, grow, 0);
    }
    if (area.height() < 24) {
        const double grow = (24 - area.height()) / 2.0;
        area.adjust(0, -grow, 0, grow);
    }
    return area;
}

} // namespace

QString valueText(const ReportData& report, double value)
{
    if (report.isMiles)
        return formatCount(static_cast<qint64>(roundTo(value, 0)));
    if (report.isPerMile)
        return formatPerMile(value);
    if (report.isCurrency)
        return formatMoney(value);
    return formatGrouped(value, 2);
}

// Matches the whole name without regard to case; a series not in the list gets a general sentence
// with its name.
QString metricDescription(const QString& seriesName)
{
    static const QList<QPair<QString, QString>> descriptions{
        {QStringLiteral("Net Revenue CPM"), cpmDefinition()},
        {QStringLiteral("Total Revenue CPM"), totalRevenueCpmDefinition()},
        {QStringLiteral("Trip Revenue CPM"),
         QStringLiteral("Dollars per mile: trip revenue (linehaul + fuel surcharge + pay items) \u00F7 total "
                        "miles")},
        {QStringLiteral("Total Revenue"), QStringLiteral("Trip revenue + non-trip settlement revenue")},
        {QStringLiteral("Total Cost"), QStringLiteral("Trip costs + non-trip settlement expenses")},
        {QStringLiteral("Net Revenue"), QStringLiteral("Total Revenue - Total Cost")},
        {QStringLiteral("Loaded Miles"), QStringLiteral("Total loaded miles for displayed payweeks")},
        {QStringLiteral("Empty Miles"), QStringLiteral("Total empty miles for displayed payweeks")},
        {QStringLiteral("Total Miles"), QStringLiteral("Loaded miles + empty miles")},
        {QStringLiteral("Trip Revenue"), QStringLiteral("Revenue attached directly to trips")},
        {QStringLiteral("Non-Trip Revenue"), QStringLiteral("Settlement revenue not attached to a trip")},
        {QStringLiteral("Non-Trip Expenses"), QStringLiteral("Settlement expenses not attached to a trip")},
    };
    for (const auto& entry : descriptions) {
        if (entry.first.compare(seriesName, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QStringLiteral("Reported value for %1").arg(seriesName);
}

// An index outside the payweeks leaves the date blank instead of reading past the list, which can
// happen when a series has more values than there are payweeks.
QString pointTooltip(const ReportData& report, const QString& seriesName, int index, double value)
{
    const QString payweek =
        index >= 0 && index < report.payweeks.size() ? report.payweeks.at(index) : QString();
    return QStringLiteral("%1\nPayweek: %2\nValue: %3")
        .arg(seriesName)
        .arg(payweek)
        .arg(valueText(report, value));
}

bool drawsBars(const QString& kind)
{
    return kind == QLatin1String("rev_cost_net") || kind == QLatin1String("miles");
}

// Gives the span that yIn divides by, so the ends must differ. Bars take zero into the range
// because they grow from the zero line; lines get padding instead. A report without values starts
// from 0 to 1.
ValueRange valueRange(const ReportData& report, bool bars)
{
    bool any = false;
    double low = 0.0;
    double high = 1.0;
    for (const QList<double>& values : report.series) {
        for (double v : values) {
            if (!any) {
                // Starting from the first value, not from the defaults, keeps a series of 300 to
                // 400 from being stretched down to 0.
                low = high = v;
                any = true;
            } else {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    if (bars) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    } else if (high - low > 0) {
        // Values from 100 to 200 give a pad of 12, the larger of 12 and 10, and so a range of 88
        // to 212.
        const double pad = std::max(0.12 * (high - low), 0.05 * std::fabs(high));
        low -= pad;
        high += pad;
    }
    // a range too narrow to divide (all values equal, or all zero) gets a visible span around its top
    if (std::min(std::fabs(high), std::fabs(low)) >= std::fabs(high - low) * 1e12) {
        // A line whose values are all 50 gets 45 to 55; all zeros give -1 to 1.
        const double pad = std::max(0.1 * std::fabs(high), 1.0);
        low = high - pad;
        high = high + pad;
        if (bars && low > 0)
            low = 0.0;
    }
    return {low, high};
}

// Fits the viewport less 8 pixels but never goes below 760 by 620, so the plot keeps at least 638
// by 416 and a smaller viewport gets an image larger than itself.
QSize imageSize(const QSize& viewport)
{
    return QSize(std::max(viewport.width() - 8, 760), std::max(viewport.height() - 8, 620));
}

// The 122 is the left margin of 86 plus 36 on the right; the 204 is the top margin of 54 plus 150
// below for the slanted dates and the legend.
QRectF plotRect(const QSize& size)
{
    return QRectF(kPlotLeft, kPlotTop, size.width() - 122, size.height() - 204);
}

namespace {

// What every step of painting one chart shares: the report, the plot's place and its value ranges.
struct Frame
{
    // Keeps references only, so the report, the chart and the colours must outlive the frame. What
    // the steps write to chart goes straight into the result of paintChart.
    Frame(const ReportData& r, Chart& c, const ThemeColors::ChartColours& k) : report(r), chart(c), colours(k)
    {
    }
    const ReportData& report;
    Chart& chart;
    const ThemeColors::ChartColours& colours;
    int w = 0;
    int h = 0;
    QFont bodyFont;
    // dollars and miles differ a hundredfold: each gets its own axis, miles on the left, dollars on the right
    bool twoAxes = false;
    // Filled only with two axes, one range per series in map order; otherwise chart.range serves
    // every series.
    QList<ValueRange> ranges;
    QRectF plot;
    int n = 0;
    int seriesCount = 0;
    // slot is the width given to one payweek, group the part of it that its bars take up, and
    // barStep the distance from one bar's left edge to the next.
    double slot = 0;
    double group = 0;
    double barStep = 0;

    QString seriesText(const QString& name, double value) const
    {
        // With two axes the report's flags cannot suit both series, so the name decides: one
        // containing "Miles" is a count, the other is money.
        if (!twoAxes)
            return valueText(report, value);
        return name.contains(QLatin1String("Miles"), Qt::CaseInsensitive)
                   ? formatCount(static_cast<qint64>(roundTo(value, 0)))
                   : formatMoney(value);
    }
    double yIn(const ValueRange& range, double v) const
    {
        // Screen y grows downwards, so range.max lands on the top edge and range.min on the
        // bottom. With a plot from 54, 416 high, and a range of 0 to 200, the value 50 lies at
        // 366.
        return plot.top() + plot.height() - plot.height() * (v - range.min) / (range.max - range.min);
    }
    double yOf(double v) const { return yIn(chart.range, v); }
    double lineX(int i) const
    {
        // Points run from edge to edge, so 5 payweeks on 638 pixels stand 159.5 apart. A single
        // point goes in the middle, which also avoids dividing by zero.
        return n > 1 ? plot.left() + i * plot.width() / (n - 1) : plot.left() + plot.width() * 0.5;
    }
};

// The title in bold, a size up; gives the body font (a size below the title, not bold).
QFont paintTitle(QPainter& painter, const QString& title, int w, const QColor& text)
{
    QFont titleFont = resized(painter.font(), 2);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(text);
    painter.drawText(QRectF(0, 14, w, 30), Qt::AlignCenter, title);

    // Derived from the title font: a painter font of 9 points gives a title of 11 and a body of
    // 10, with 8 as the lower limit. A font sized in pixels keeps the title's size.
    QFont bodyFont = titleFont;
    bodyFont.setBold(false);
    if (titleFont.pointSizeF() > 0)
        bodyFont.setPointSizeF(std::max(titleFont.pointSizeF() - 1, 8.0));
    return bodyFont;
}

// The value ranges (one per axis), the plot rectangle and the widths of the bar slots.
void placePlot(Frame& f, const QString& kind, const QSize& size)
{
    f.chart.hasData = true;
    f.chart.bars = drawsBars(kind);
    // Needs exactly two series, since the painting takes the first for the left axis and the last
    // for the right; with another number the chart falls back to one axis.
    f.twoAxes = !f.chart.bars && kind == QLatin1String("revenue_vs_miles") && f.report.series.size() == 2;
    if (f.twoAxes) {
        for (auto it = f.report.series.cbegin(); it != f.report.series.cend(); ++it) {
            // A report holding just this series gives it a range of its own, so dollars do not
            // flatten the miles.
            ReportData one;
            one.series.insert(it.key(), it.value());
            f.ranges << valueRange(one, false);
        }
        f.chart.range = f.ranges.first();
    } else {
        f.chart.range = valueRange(f.report, f.chart.bars);
    }
    // The second axis takes 70 more pixels on the right for its labels.
    f.plot = f.twoAxes ? plotRect(size).adjusted(0, 0, -70, 0) : plotRect(size);
    f.chart.plot = f.plot;
    f.n = int(f.report.payweeks.size());
    f.seriesCount = int(f.report.series.size());
    f.slot = f.plot.width() / std::max(1, f.n);
    // Bars fill 76 percent of the slot, held between 14 and 52 pixels. For 10 payweeks and 3
    // series on 638 pixels, the slot is 63.8, the group about 48.5 and the step about 16.2.
    f.group = std::min(52.0, std::max(14.0, 0.76 * f.slot));
    f.barStep = std::max(3.0, f.group / std::max(1, f.seriesCount));
}

// axis labels shrink rather than run past the chart's edge at a large UI scale
QFont axisFontThatFits(const Frame& f, const QString& leftName, const QString& rightName)
{
    QFont axisFont = f.bodyFont;
    // Measures the six labels that paintAxes will draw for this range. axisFont is captured by
    // reference, so each round of the loop below measures the font as already reduced.
    const auto widestLabel = [&](const ValueRange& range, const QString& name) {
        const QFontMetrics metrics(axisFont);
        int widest = 0;
        for (int i = 0; i <= 5; ++i)
            widest = std::max(widest, metrics.horizontalAdvance(
                                          f.seriesText(name, range.max - i * (range.max - range.min) / 5.0)));
        return widest;
    };
    // Half a point goes at a time until both axes fit or the size is down to 7. A font sized in
    // pixels reports -1 points and stays unchanged.
    while (axisFont.pointSizeF() > 7 &&
           std::max(widestLabel(f.chart.range, leftName),
                    f.twoAxes ? widestLabel(f.ranges.last(), rightName) : 0) > int(kPlotLeft) - 10)
        axisFont.setPointSizeF(axisFont.pointSizeF() - 0.5);
    return axisFont;
}

// The plot's background, its grid with the values beside it, the zero line and the frame.
void paintAxes(QPainter& painter, const Frame& f)
{
    const QRectF& plot = f.plot;
    const double low = f.chart.range.min;
    const double high = f.chart.range.max;
    const double span = high - low;
    painter.fillRect(plot, f.colours.plot);

    const QString leftName = f.twoAxes ? f.report.series.firstKey() : QString();
    const QString rightName = f.twoAxes ? f.report.series.lastKey() : QString();
    painter.setFont(axisFontThatFits(f, leftName, rightName));
    // Six lines make five equal steps, labelled from the top down: a range of 88 to 212 reads 212,
    // 187.2 and so on to 88.
    for (int i = 0; i <= 5; ++i) {
        const double y = plot.top() + plot.height() * i / 5.0;
        painter.setPen(QPen(f.colours.grid, 1, Qt::SolidLine));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.left() + plot.width(), y));
        painter.setPen(f.twoAxes ? f.colours.seriesColour(0) : f.colours.text);
        painter.drawText(QRectF(2, y - 9, kPlotLeft - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
                         f.seriesText(leftName, high - i * span / 5.0));
        if (f.twoAxes) {
            const ValueRange& right = f.ranges.last();
            painter.setPen(f.colours.seriesColour(1));
            painter.drawText(QRectF(plot.right() + 6, y - 9, f.w - plot.right() - 8, 18),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             f.seriesText(rightName, right.max - i * (right.max - right.min) / 5.0));
        }
    }
    // The units are tied to the sides, so the miles series has to come first in key order.
    if (f.twoAxes) {
        painter.setPen(f.colours.seriesColour(0));
        painter.drawText(QRectF(2, plot.top() - 22, plot.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                         leftName + QStringLiteral(" (miles)"));
        painter.setPen(f.colours.seriesColour(1));
        painter.drawText(QRectF(plot.left(), plot.top() - 22, f.w - plot.left() - 4, 18),
                         Qt::AlignRight | Qt::AlignVCenter, rightName + QStringLiteral(" ($)"));
    }
    // The grid labels may have used a reduced font; the steps that follow expect the body font.
    painter.setFont(f.bodyFont);

    // Drawn only when zero lies strictly inside the range; at either end it would fall on the
    // frame.
    if (low < 0 && high > 0) {
        painter.setPen(QPen(f.colours.zeroLine, 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), f.yOf(0)), QPointF(plot.left() + plot.width(), f.yOf(0)));
    }

    painter.setPen(QPen(f.colours.frame, 1));
    // The frame is drawn over the finished grid, which a filled rectangle would cover.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

// Each bar spans from the zero line to its value, so negative ones hang below it. yOf(0) lies
// within the plot because valueRange includes zero for bars.
void paintBars(QPainter& painter, Frame& f, const QString& name, const QList<double>& values, int s)
{
    const double zeroY = f.yOf(0);
    for (int i = 0; i < values.size(); ++i) {
        const double top = f.yOf(values.at(i));
        // Centres the group in its slot: with a slot of 50 and two series 19 apart, the first
        // payweek's bars start 6 and 25 pixels from the plot's left edge.
        const double x = f.plot.left() + (i + 0.5) * f.slot - f.group / 2.0 + s * f.barStep;
        // Taking the smaller y and the absolute height works for both signs, and the minimum
        // height of 1 keeps a zero value visible. One pixel off the width separates neighbours.
        const QRectF bar(x, std::min(top, zeroY), f.barStep - 1, std::max(std::fabs(zeroY - top), 1.0));
        painter.drawRect(bar);
        f.chart.targets << HoverTarget{atLeast24(bar.normalized().adjusted(-8, -8, 8, 8)),
                                       pointTooltip(f.report, name, i, values.at(i))};
    }
}

// Values beyond the last payweek are not drawn, as lineX would place them outside the plot. With
// two axes, s picks the series' own range, so the caller must count in map order.
void paintLine(QPainter& painter, Frame& f, const QString& name, const QList<double>& values, int s)
{
    const int count = std::min(int(values.size()), f.n);
    const ValueRange& range = f.twoAxes ? f.ranges.at(s) : f.chart.range;
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points << QPointF(f.lineX(i), f.yIn(range, values.at(i)));
    if (!points.isEmpty()) {
        QPainterPath path;
        path.moveTo(points.first());
        for (int i = 1; i < points.size(); ++i)
            path.lineTo(points.at(i));
        // an open path with a brush would fill back to its start and hide earlier series
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    // Filling the markers with the plot colour hides the line beneath, so they appear as rings.
    painter.setBrush(f.colours.plot);
    for (int i = 0; i < points.size(); ++i) {
        painter.drawEllipse(points.at(i), 4, 4);
        const QString payweek = i < f.report.payweeks.size() ? f.report.payweeks.at(i) : QString();
        // pointTooltip formats by the report's flags, which would give both series the same unit;
        // with two axes the text has to follow the series name.
        const QString tooltip = f.twoAxes ? QStringLiteral("%1\nPayweek: %2\nValue: %3")
                                                .arg(name, payweek, f.seriesText(name, values.at(i)))
                                          : pointTooltip(f.report, name, i, values.at(i));
        f.chart.targets << HoverTarget{QRectF(points.at(i).x() - 14, points.at(i).y() - 14, 28, 28), tooltip};
    }
}

// s counts in map order and selects the colour; paintAxes relies on this when it colours the left
// axis as series 0 and the right as series 1.
void paintSeries(QPainter& painter, Frame& f)
{
    int s = 0;
    for (auto it = f.report.series.cbegin(); it != f.report.series.cend(); ++it, ++s) {
        const QPen pen(f.colours.seriesColour(s), 2, Qt::SolidLine);
        const QBrush lighter(f.colours.seriesFill(s));
        painter.setPen(pen);
        painter.setBrush(lighter);
        if (f.chart.bars) {
            paintBars(painter, f, it.key(), it.value(), s);
        } else {
            paintLine(painter, f, it.key(), it.value(), s);
            painter.setBrush(lighter);
        }
    }
}

// as many dates as fit at this font, the last one always, never two on top of each other
void paintDates(QPainter& painter, const Frame& f)
{
    painter.setPen(f.colours.text);
    painter.setFont(f.bodyFont);
    const int n = f.n;
    // A label gets four text heights of room, at least 70 pixels. On 638 pixels 9 labels fit, so
    // 20 payweeks are shown in steps of 3: 0, 3 and so on to 18.
    const double labelRoom = std::max(70.0, QFontMetricsF(f.bodyFont).height() * 4.0);
    const int fit = int(f.plot.width() / labelRoom);
    const int step = std::max(1, int(std::ceil(double(n) / std::max(1, fit))));
    QList<int> shown;
    for (int i = 0; i < n; i += step)
        shown << i;
    // The last payweek must be shown, and a regular label closer than one step gives way to it:
    // with 20 payweeks, 18 is replaced by 19. A lone first label stays. There is at least one
    // payweek here, because paintChart stops earlier without any.
    if (shown.last() != n - 1) {
        if (shown.size() > 1 && n - 1 - shown.last() < step)
            shown.removeLast();
        shown << n - 1;
    }
    for (const int i : std::as_const(shown)) {
        // Must match where the data was drawn: the middle of the slot for bars, the point itself
        // for lines.
        const double x = f.chart.bars ? f.plot.left() + f.slot * (i + 0.5) : f.lineX(i);
        // Keeps the first five characters, so a payweek written 03/14/2025 appears as 03-14.
        const QString label = f.report.payweeks.at(i).left(5).replace(QLatin1Char('/'), QLatin1Char('-'));
        // Saving and restoring the painter keeps each shift and rotation from adding to the next
        // label's.
        painter.save();
        painter.translate(x - 10, f.plot.top() + f.plot.height() + 54);
        painter.rotate(-45);
        painter.drawText(QPointF(0, 0), label);
        painter.restore();
    }
}

void paintLegend(QPainter& painter, const Frame& f)
{
    int x = int(kPlotLeft);
    const QFontMetrics legendMetrics(f.bodyFont);
    // Spreads the entries over the width, at least 145 pixels apart: 3 series on 760 pixels start
    // 190 apart.
    const int advance = std::max(145, f.w / std::max(2, f.seriesCount + 1));
    int s = 0;
    for (auto it = f.report.series.cbegin(); it != f.report.series.cend(); ++it, ++s) {
        const QColor colour = f.colours.seriesColour(s);
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawRect(QRectF(x, f.h - 52, 12, 8));
        painter.setPen(f.colours.text);
        painter.drawText(QPointF(x + 16, f.h - 42), it.key());
        // a long name at a large scale pushes the next entry along instead of running under it
        x += std::max(advance, 16 + legendMetrics.horizontalAdvance(it.key()) + 24);
    }
}

} // namespace

// Draws in layers, with grid and background before the series so that the data stays on top. The
// hover areas use the same logical pixels as the drawing, whatever the pixel ratio.
Chart paintChart(const ReportData& report, const QString& kind, const QSize& viewport,
                 const ThemeColors::ChartColours& colours, qreal pixelRatio)
{
    Chart chart;
    const QSize size = imageSize(viewport);
    // The image holds size times pixelRatio real pixels; setting the ratio before the painter
    // opens lets all later coordinates stay in logical pixels.
    chart.image = QImage(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    chart.image.setDevicePixelRatio(pixelRatio);
    chart.image.fill(colours.background);

    QPainter painter(&chart.image);
    painter.setRenderHint(QPainter::Antialiasing, true);

    Frame frame(report, chart, colours);
    frame.w = size.width();
    frame.h = size.height();
    frame.bodyFont = paintTitle(painter, report.title, frame.w, colours.text);
    painter.setFont(frame.bodyFont);

    // Stops before placePlot sets hasData, leaving the title and a notice. The steps below count
    // on this: they take the first series and the last date without checking.
    if (report.payweeks.isEmpty() || report.series.isEmpty()) {
        painter.drawText(QRectF(0, 0, frame.w, frame.h), Qt::AlignCenter, QStringLiteral("No data"));
        return chart;
    }

    placePlot(frame, kind, size);
    paintAxes(painter, frame);
    paintSeries(painter, frame);
    paintDates(painter, frame);
    paintLegend(painter, frame);
    painter.end();
    return chart;
}

// One answer for the whole report: the kind, the title or a single series name containing CPM is
// enough, in any case of letters for the last two.
bool isWeighted(const ReportData& report, const QString& kind)
{
    if (kind == QLatin1String("cpms") || report.title.contains(QLatin1String("CPM"), Qt::CaseInsensitive))
        return true;
    for (auto it = report.series.cbegin(); it != report.series.cend(); ++it) {
        if (it.key().contains(QLatin1String("CPM"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Weighted divides the stored totals, because an average of rates would count short and long weeks
// alike: $1000 over 500 miles and $3000 over 2500 give 1.33 per mile, not the mean of 2.00 and
// 1.20. A missing series or a denominator not above zero gives 0, as does an empty series in the
// plain mean.
double summaryValue(const ReportData& report, const QString& seriesName, bool weighted)
{
    if (weighted) {
        const double numerator = report.weightedNumerators.value(seriesName, 0.0);
        const double denominator = report.weightedDenominators.value(seriesName, 0.0);
        return denominator > 0 ? numerator / denominator : 0.0;
    }
    const QList<double> values = report.series.value(seriesName);
    if (values.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / values.size();
}

} // namespace ReportChart
