#pragma once

#include "data/DatabaseLocator.h"

#include "reports/ReportChart.h"
#include "reports/ReportsRepository.h"
#include "widgets/PageActions.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QWidget>

// These types appear below only as pointers, so naming them is enough. Code that uses their
// members needs the full headers.
class DatabaseSession;
class PageConnection;
class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// The Reports page: a year and a report kind, the weekly chart with hover tooltips and the weekly
// table, on its own connection to the session's trips.db.
inline const QString kNoYearsWithoutFileText =
    QStringLiteral("No report years found. ") + DatabaseLocator::kOpenTripsFirstText;
inline const QString kNoYearsInOpenFileText =
    QStringLiteral("No report years found. Save a trip with a payweek (MM/dd/yyyy) on the Trips page and its "
                   "weeks appear here.");

class ReportsPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    static const QString kConnectionName;

    explicit ReportsPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~ReportsPage() override;

    QLabel* statusLabel() const { return m_statusLabel; }
    PageConnection* connection() const { return m_connection; }

    void reloadYears();
    void refreshReport();
    void renderChart(const ReportData& report);
    void fillReportTable(const ReportData& report);
    void addHoverTarget(const QRectF& area, const QString& text);

    static QString metricDescription(const QString& seriesName);
    static QString pointTooltip(const ReportData& report, const QString& seriesName, int index, double value);

    const ReportData& currentReport() const { return m_currentReport; }
    const QList<ReportChart::HoverTarget>& hoverTargets() const { return m_hoverTargets; }
    QString hoverText() const { return m_hoverText; }
    QRectF hoverArea() const { return m_hoverArea; }
    QRect tooltipRect() const { return m_tooltipRect; }
    QTimer* tooltipTimer() const { return m_tooltipTimer; }
    QGraphicsView* chartView() const { return m_chartView; }
    QGraphicsScene* chartScene() const { return m_scene; }
    // the chart shown now, painted again on white paper at twice its size; null when none is shown
    QImage paperChart() const;

    // By Qt's rule, returning true stops the event before the watched object gets it, and
    // returning false lets it through.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void statusMessage(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

public Q_SLOTS:
    void refresh();

private Q_SLOTS:
    void showHoverTooltip();

private:
    PageActions m_actions{this};
    QString currentKind() const;
    PageConnection* m_connection = nullptr;
    void setStatus(const QString& text);
    void clearHover();
    void showTableMessage(const QString& text);
    // an empty chart, with the text in the table and the status line
    void showEmptyReport(const QString& tableText, const QString& status);

    QComboBox* m_yearSelector = nullptr;
    QComboBox* m_reportSelector = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsView* m_chartView = nullptr;
    QTableWidget* m_detailsTable = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTimer* m_tooltipTimer = nullptr;

    ReportData m_currentReport;
    // what the scene shows now, so a refresh that finds the same figures keeps the painted chart
    bool m_chartPainted = false;
    ReportData m_paintedReport;
    QString m_paintedKind;
    QSize m_paintedViewport;
    QFont m_paintedFont;
    QPalette m_paintedPalette;
    QList<ReportChart::HoverTarget> m_hoverTargets;
    QString m_hoverText;
    QRectF m_hoverArea;
    QPoint m_tooltipPos;
    QRect m_tooltipRect;
};
