#pragma once

#include "totals/ChartPoint.h"

#include <QDialog>
#include <QList>
#include <QString>

class QWidget;

// The week-by-week popup of one metric: title, line chart, table of the values and the text report.
class BreakdownDialog : public QDialog
{
    Q_OBJECT
public:
    BreakdownDialog(const QString& title, const QList<ChartPoint>& series, const QString& text,
                    QWidget* parent = nullptr);
};

// The sizing rule of the breakdown popups: the base size times the UI scale, at least 320 x 240.
void resizeForUiScale(QWidget* window, int width, int height, int percent);
