#pragma once

#include <QList>
#include <QString>

// One labelled value of a chart series; a series is ordered, one point per payweek or settlement date.
struct ChartPoint
{
    QString label;
    double value = 0.0;
};

using ChartSeries = QList<ChartPoint>;
