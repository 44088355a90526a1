#pragma once

#include "totals/ChartPoint.h"

#include <QList>
#include <QPointF>
#include <QWidget>

// A small self-painted line chart of one labelled series, in the palette's colours, with its margins
// scaled to the UI scale and the nearest point's label and value as a tooltip.
class SharedLineChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SharedLineChartWidget(const QList<ChartPoint>& series, QWidget* parent = nullptr);
    ~SharedLineChartWidget() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct HitPoint
    {
        QPointF position;
        QString label;
        double value = 0.0;
    };

    // a size at this scale, never below its 100 % value
    int scaled(int base) const;

    QList<ChartPoint> m_series;
    QList<HitPoint> m_hitPoints;
    int m_scalePercent = 100;
};
