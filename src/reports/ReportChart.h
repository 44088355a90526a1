#pragma once

#include "common/ThemeColors.h"
#include "reports/ReportsRepository.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

// Paints a weekly report into an image (bars or lines with markers) and computes the texts the
// chart, its tooltips and the weekly table share, in the colours of a palette (the screen's, or paper's).
namespace ReportChart {

struct ValueRange
{
    double min = 0.0;
    double max = 1.0;
};

struct HoverTarget
{
    QRectF area; // scene coordinates
    QString text;
};

struct Chart
{
    QImage image;
    QRectF plot;
    bool hasData = false;
    bool bars = false;
    ValueRange range;
    // every bar and marker, before the page's own filtering of empty areas or texts
    QList<HoverTarget> targets;
};

// the viewport size assumed when there is no view to measure
inline constexpr QSize kFallbackViewport(980, 320);

QString valueText(const ReportData& report, double value);
QString metricDescription(const QString& seriesName);
QString pointTooltip(const ReportData& report, const QString& seriesName, int index, double value);

// bars for "rev_cost_net" and "miles", lines for every other kind
bool drawsBars(const QString& kind);
ValueRange valueRange(const ReportData& report, bool bars);
QRectF plotRect(const QSize& imageSize);
QSize imageSize(const QSize& viewport);

// pixelRatio > 1 paints the same chart with more pixels (sharper on paper)
Chart paintChart(const ReportData& report, const QString& kind, const QSize& viewport,
                 const ThemeColors::ChartColours& colours, qreal pixelRatio = 1.0);

// cost-per-mile reports sum dollars over miles in their summary row instead of averaging the weeks
bool isWeighted(const ReportData& report, const QString& kind);
double summaryValue(const ReportData& report, const QString& seriesName, bool weighted);

} // namespace ReportChart
