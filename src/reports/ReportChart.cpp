#include "reports/ReportChart.h"

#include "common/Money.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ReportChart {
namespace {

const QColor kPlotBackground(250, 250, 250);
const QColor kGrid(220, 220, 220);
const QColor kZeroLine(120, 120, 120);

constexpr double kPlotLeft = 86.0;
constexpr double kPlotTop = 54.0;

QFont resized(QFont font, double delta)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + delta);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() + int(delta)));
    return font;
}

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
        return QString::number(static_cast<qint64>(roundTo(value, 0)));
    if (report.isCurrency)
        return formatMoney(value);
    return formatNumber2(value);
}

QString metricDescription(const QString& seriesName)
{
    static const QList<QPair<QString, QString>> descriptions{
        {QStringLiteral("Net Revenue CPM"), QStringLiteral("Net Revenue \u00F7 Total Miles")},
        {QStringLiteral("Total Revenue CPM"), QStringLiteral("Total Revenue \u00F7 Total Miles")},
        {QStringLiteral("Trip Revenue CPM"), QStringLiteral("Trip Revenue \u00F7 Total Miles")},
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

ValueRange valueRange(const ReportData& report, bool bars)
{
    bool any = false;
    double low = 0.0;
    double high = 1.0;
    for (const QList<double>& values : report.series) {
        for (double v : values) {
            if (!any) {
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
        const double pad = std::max(0.12 * (high - low), 0.05 * std::fabs(high));
        low -= pad;
        high += pad;
    }
    // a range too narrow to divide (all values equal, or all zero) gets a visible span around its top
    if (std::min(std::fabs(high), std::fabs(low)) >= std::fabs(high - low) * 1e12) {
        const double pad = std::max(0.1 * std::fabs(high), 1.0);
        low = high - pad;
        high = high + pad;
        if (bars && low > 0)
            low = 0.0;
    }
    return {low, high};
}

QColor seriesColour(int index)
{
    static const QColor colours[] = {QColor(30, 90, 180), QColor(190, 70, 40), QColor(30, 150, 80),
                                     QColor(130, 80, 180), QColor(210, 150, 20)};
    return colours[((index % 5) + 5) % 5];
}

QSize imageSize(const QSize& viewport)
{
    return QSize(std::max(viewport.width() - 8, 760), std::max(viewport.height() - 8, 620));
}

QRectF plotRect(const QSize& size)
{
    return QRectF(kPlotLeft, kPlotTop, size.width() - 122, size.height() - 204);
}

Chart paintChart(const ReportData& report, const QString& kind, const QSize& viewport)
{
    Chart chart;
    const QSize size = imageSize(viewport);
    const int w = size.width();
    const int h = size.height();
    chart.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    chart.image.fill(Qt::white);

    QPainter painter(&chart.image);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QFont titleFont = resized(painter.font(), 2);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 14, w, 30), Qt::AlignCenter, report.title);

    QFont bodyFont = titleFont;
    bodyFont.setBold(false);
    if (titleFont.pointSizeF() > 0)
        bodyFont.setPointSizeF(std::max(titleFont.pointSizeF() - 1, 8.0));
    painter.setFont(bodyFont);

    if (report.payweeks.isEmpty() || report.series.isEmpty()) {
        painter.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QStringLiteral("No data"));
        return chart;
    }

    chart.hasData = true;
    chart.bars = drawsBars(kind);
    chart.range = valueRange(report, chart.bars);
    const QRectF plot = plotRect(size);
    chart.plot = plot;
    const double low = chart.range.min;
    const double high = chart.range.max;
    const double span = high - low;
    const auto yOf = [&](double v) { return plot.top() + plot.height() - plot.height() * (v - low) / span; };

    painter.fillRect(plot, kPlotBackground);

    for (int i = 0; i <= 5; ++i) {
        const double y = plot.top() + plot.height() * i / 5.0;
        painter.setPen(QPen(kGrid, 1, Qt::SolidLine));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.left() + plot.width(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(4, y - 9, 74, 18), Qt::AlignRight | Qt::AlignVCenter,
                         valueText(report, high - i * span / 5.0));
    }

    if (low < 0 && high > 0) {
        painter.setPen(QPen(kZeroLine, 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.left() + plot.width(), yOf(0)));
    }

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    const int n = int(report.payweeks.size());
    const int seriesCount = int(report.series.size());
    const double slot = plot.width() / std::max(1, n);
    const double group = std::min(52.0, std::max(14.0, 0.76 * slot));
    const double barStep = std::max(3.0, group / std::max(1, seriesCount));
    const auto lineX = [&](int i) {
        return n > 1 ? plot.left() + i * plot.width() / (n - 1) : plot.left() + plot.width() * 0.5;
    };

    int s = 0;
    for (auto it = report.series.cbegin(); it != report.series.cend(); ++it, ++s) {
        const QColor colour = seriesColour(s);
        const QPen pen(colour, 2, Qt::SolidLine);
        const QBrush lighter(colour.lighter(135));
        painter.setPen(pen);
        painter.setBrush(lighter);
        const QList<double>& values = it.value();
        if (chart.bars) {
            const double zeroY = yOf(0);
            for (int i = 0; i < values.size(); ++i) {
                const double top = yOf(values.at(i));
                const double x = plot.left() + (i + 0.5) * slot - group / 2.0 + s * barStep;
                const QRectF bar(x, std::min(top, zeroY), barStep - 1, std::max(std::fabs(zeroY - top), 1.0));
                painter.drawRect(bar);
                chart.targets << HoverTarget{atLeast24(bar.normalized().adjusted(-8, -8, 8, 8)),
                                             pointTooltip(report, it.key(), i, values.at(i))};
            }
        } else {
            const int count = std::min(int(values.size()), n);
            QList<QPointF> points;
            for (int i = 0; i < count; ++i)
                points << QPointF(lineX(i), yOf(values.at(i)));
            if (!points.isEmpty()) {
                QPainterPath path;
                path.moveTo(points.first());
                for (int i = 1; i < points.size(); ++i)
                    path.lineTo(points.at(i));
                // an open path with a brush would fill back to its start and hide earlier series
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
            painter.setBrush(Qt::white);
            for (int i = 0; i < points.size(); ++i) {
                painter.drawEllipse(points.at(i), 4, 4);
                chart.targets << HoverTarget{QRectF(points.at(i).x() - 14, points.at(i).y() - 14, 28, 28),
                                             pointTooltip(report, it.key(), i, values.at(i))};
            }
            painter.setBrush(lighter);
        }
    }

    painter.setPen(Qt::black);
    painter.setFont(bodyFont);
    const int fit = int(plot.width() / 70);
    const int step = std::max(1, int(std::ceil(double(n) / std::max(1, fit))));
    for (int i = 0; i < n; ++i) {
        if (i % step != 0 && i != n - 1)
            continue;
        const double x = chart.bars ? plot.left() + slot * (i + 0.5) : lineX(i);
        const QString label = report.payweeks.at(i).left(5).replace(QLatin1Char('/'), QLatin1Char('-'));
        painter.save();
        painter.translate(x - 10, plot.top() + plot.height() + 46);
        painter.rotate(-45);
        painter.drawText(QPointF(0, 0), label);
        painter.restore();
    }

    int x = int(kPlotLeft);
    const int advance = std::max(145, w / std::max(2, seriesCount + 1));
    s = 0;
    for (auto it = report.series.cbegin(); it != report.series.cend(); ++it, ++s) {
        const QColor colour = seriesColour(s);
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawRect(QRectF(x, h - 52, 12, 8));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x + 16, h - 42), it.key());
        x += advance;
    }
    painter.end();
    return chart;
}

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
