/*
 * Shows one year's weekly figures as a painted chart above a table. Control starts at the year
 * list: reloadYears fills the selector and ends in refreshReport, which reads the figures over the
 * page's connection and passes them to renderChart and fillReportTable; a failed read or an empty
 * year list goes to showEmptyReport instead. renderChart records the inputs of the last painting,
 * so it can skip an equal repaint and paperChart can paint the same chart again. The hover targets
 * gathered while painting feed eventFilter, which picks the tooltip, and a timer asks for it
 * again. The widgets and the timer must exist before the first reload, because setStatus and
 * clearHover use them without a null check.
 */
#include "reports/ReportsPage.h"

#include "widgets/PageConnection.h"

#include "widgets/FittedTableView.h"
#include "widgets/InfoIcon.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Decides for renderChart whether the painted chart can stay. The figures are compared exactly, so
// the smallest change in one week repaints. A new report field that affects the picture must be
// added here, or the old chart would stay on screen.
bool sameReport(const ReportData& a, const ReportData& b)
{
    return a.title == b.title && a.payweeks == b.payweeks && a.series == b.series &&
           a.weightedNumerators == b.weightedNumerators && a.weightedDenominators == b.weightedDenominators &&
           a.isCurrency == b.isCurrency && a.isMiles == b.isMiles && a.isPerMile == b.isPerMile;
}

// "What failed: the driver's reason." as one sentence
QString failureText(const QString& what, const QString& reason)
{
    // The reason is trimmed first so that a trailing line break can't hide its full stop: "disk
    // error.\n" keeps its one stop, and "disk error" gains one.
    const QString text = what + reason.trimmed();
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// The tooltip is asked for again at this interval. A resting mouse sends no move events, so
// without the timer a tooltip that ran out after kTooltipShowMs would not come back.
constexpr int kTooltipRefreshMs = 1200;
constexpr int kTooltipShowMs = 3000;
// Margins in scene units around a target. The keep margin is wider than the search margin so that
// the tooltip doesn't flicker at the edge: a bar from x = 100 to 120 is found between 86 and 134,
// but once found it holds between 72 and 148 unless another target is nearer.
constexpr double kHoverSearchMargin = 14.0;
constexpr double kHoverKeepMargin = 28.0;

// The caller passes the item to setItem, which gives the table ownership; until then nothing else
// deletes it.
QTableWidgetItem* tableItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

const QString ReportsPage::kConnectionName = QStringLiteral("reports_trips_connection");

ReportsPage::ReportsPage(DatabaseSession* session, QWidget* parent) : QWidget(parent)
{
    m_connection = new PageConnection(session, PageConnection::File::Trips, kConnectionName, this);
    // Reloading the years also reloads the report, so this one hook brings the whole page up to
    // date.
    m_connection->reload = [this] { reloadYears(); };
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 10, PageLayout::Frame::Flush);
    page.scroll->setObjectName(QStringLiteral("reportsScrollArea"));
    QWidget* container = page.content;
    QVBoxLayout* layout = page.layout;

    auto* title = new QLabel(QStringLiteral("Reports"), container);
    title->setObjectName(QStringLiteral("reportsTitleLabel"));
    QFont titleFont = title->font();
    // pointSizeF() is -1 for a font sized in pixels; adding 5 would then give a tiny 4 point
    // title, so such a font keeps its size and only turns bold.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() + 5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* controls = new QHBoxLayout();
    controls->addWidget(new QLabel(QStringLiteral("Year:"), container));
    m_yearSelector = new QComboBox(container);
    m_yearSelector->setObjectName(QStringLiteral("reportYearCombo"));
    m_yearSelector->setMinimumWidth(110);
    controls->addWidget(m_yearSelector);
    controls->addWidget(new QLabel(QStringLiteral("Report:"), container));
    m_reportSelector = new QComboBox(container);
    m_reportSelector->setObjectName(QStringLiteral("reportKindCombo"));
    m_reportSelector->setMinimumWidth(260);
    // The second argument is the kind that currentKind returns and that the repository and the
    // chart receive. The visible text can be reworded freely, but a changed kind must be changed
    // there too.
    m_reportSelector->addItem(QStringLiteral("Compare CPMs"), QStringLiteral("cpms"));
    m_reportSelector->addItem(QStringLiteral("Revenue vs Cost vs Net"), QStringLiteral("rev_cost_net"));
    m_reportSelector->addItem(QStringLiteral("Miles (Loaded / Empty / Total)"), QStringLiteral("miles"));
    m_reportSelector->addItem(QStringLiteral("Revenue vs Miles"), QStringLiteral("revenue_vs_miles"));
    m_reportSelector->setCurrentIndex(0);
    controls->addWidget(m_reportSelector);
    m_refreshButton = PageLayout::button(QStringLiteral("Refresh Report"),
                                         QStringLiteral("refreshReportButton"), container, controls);
    controls->addStretch(1);
    layout->addLayout(controls);

    auto* splitter = new QSplitter(Qt::Vertical, container);
    splitter->setObjectName(QStringLiteral("reportsSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* chartBox = new QGroupBox(QStringLiteral("Chart"), splitter);
    auto* chartLayout = new QVBoxLayout(chartBox);
    m_scene = new QGraphicsScene(this);
    m_chartView = new QGraphicsView(m_scene, chartBox);
    m_chartView->setObjectName(QStringLiteral("reportChartView"));
    m_chartView->setMinimumHeight(620);
    // without a frame the smallest chart image fits the smallest view, with no scroll bar
    m_chartView->setFrameShape(QFrame::NoFrame);
    m_chartView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_chartView->setRenderHint(QPainter::Antialiasing, true);
    m_chartView->setMouseTracking(true);
    // Mouse events of a scroll area arrive at its viewport. Without tracking there, moves would
    // come only while a button is held, and the filter installed next would see no plain hovering.
    m_chartView->viewport()->setMouseTracking(true);
    m_chartView->viewport()->installEventFilter(this);
    chartLayout->addWidget(m_chartView);

    auto* detailsBox = new QGroupBox(QStringLiteral("Details"), splitter);
    auto* detailsLayout = new QVBoxLayout(detailsBox);
    m_detailsTable = new QTableWidget(detailsBox);
    m_detailsTable->setObjectName(QStringLiteral("reportDetailsTable"));
    m_detailsTable->setMinimumHeight(220);
    m_detailsTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_detailsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_detailsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_detailsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_detailsTable->setAlternatingRowColors(true);
    m_detailsTable->verticalHeader()->setVisible(false);
    m_detailsTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_detailsTable->horizontalHeader()->setStretchLastSection(false);
    detailsLayout->addWidget(m_detailsTable);

    splitter->addWidget(chartBox);
    splitter->addWidget(detailsBox);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // The starting heights lie above the minimum heights of 620 and 220, which leaves 60 and 40
    // pixels for the titles and margins of the group boxes.
    splitter->setSizes({680, 260});
    layout->addWidget(splitter, 1);

    m_statusLabel = new QLabel(QStringLiteral("Ready."), container);
    m_statusLabel->setObjectName(QStringLiteral("reportsStatusLabel"));
    layout->addWidget(m_statusLabel);

    m_tooltipTimer = new QTimer(this);
    m_tooltipTimer->setInterval(kTooltipRefreshMs);
    m_tooltipTimer->setSingleShot(false);
    connect(m_tooltipTimer, &QTimer::timeout, this, &ReportsPage::showHoverTooltip);

    connect(m_refreshButton, &QPushButton::clicked, this, &ReportsPage::refreshReport);
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::Refresh, m_refreshButton);
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Reports"),
                                  [this](const QString& text) { emit statusMessage(text); });
    // Print and Save as PDF are run by the window, which puts the Totals tables beside the Reports chart
    m_actions.add(PageAction::Print, QStringLiteral("Print..."));
    m_actions.add(PageAction::SavePdf, QStringLiteral("Save as PDF..."));
    // Connected only after the kinds were added and the first was selected, so building the
    // selectors starts no refresh; the reloadYears call at the end does the first one.
    connect(m_yearSelector, &QComboBox::currentTextChanged, this, &ReportsPage::refreshReport);
    connect(m_reportSelector, &QComboBox::currentIndexChanged, this, &ReportsPage::refreshReport);

    reloadYears();
}

ReportsPage::~ReportsPage()
{
    // The child widgets outlive this class's members, since the QWidget base deletes them later.
    // Stopping the timer and removing the filter first keeps late events away from members that
    // are already gone.
    m_tooltipTimer->stop();
    m_chartView->viewport()->removeEventFilter(this);
}

void ReportsPage::refresh()
{
    // reloading the years already ends with a report refresh; a second one would show the same
    reloadYears();
}

// Keeps the chosen year if it is still listed and otherwise takes the last entry. With 2022, 2023
// and 2024 listed and 2021 remembered, findText gives -1 and index 2 is selected.
void ReportsPage::reloadYears()
{
    const QString remembered = m_yearSelector->currentText();
    QStringList years;
    QString error;
    // a page without its file shows that it has no years; a file that cannot be read says why
    if (m_connection->isOpen() && !ReportsRepository::listReportYears(m_connection->db(), years, error)) {
        // Clearing the selector changes its text, which would run refreshReport and report missing
        // years just before the real failure is shown. The earlier blocking state is put back, not
        // simply switched off.
        const bool blocked = m_yearSelector->blockSignals(true);
        m_yearSelector->clear();
        m_yearSelector->blockSignals(blocked);
        m_currentReport = ReportData();
        const QString text = failureText(QStringLiteral("The report years could not be read: "), error);
        showEmptyReport(text, text);
        return;
    }

    // Clearing, filling and selecting would each be able to start a refresh; with the signals
    // blocked there is exactly one, the explicit call at the end.
    const bool blocked = m_yearSelector->blockSignals(true);
    m_yearSelector->clear();
    m_yearSelector->addItems(years);
    int index = remembered.isEmpty()
                    ? -1
                    : m_yearSelector->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = int(years.size()) - 1;
    // With no years the index is 0 - 1 = -1, which leaves the selector's text empty; refreshReport
    // takes that as having nothing to read.
    m_yearSelector->setCurrentIndex(index);
    m_yearSelector->blockSignals(blocked);

    setStatus(QStringLiteral("Loaded %1 report year(s).").arg(years.size()));
    refreshReport();
}

// Reads the selected year and kind anew each time, and is the common end of the button, both
// selectors and reloadYears.
void ReportsPage::refreshReport()
{
    const QString year = m_yearSelector->currentText().trimmed();
    if (year.isEmpty()) {
        // an open file without dated trips needs trips, not opening
        const bool open = m_connection->isOpen();
        showEmptyReport(open ? kNoYearsInOpenFileText : kNoYearsWithoutFileText,
                        QStringLiteral("No report years found."));
        return;
    }
    QString error;
    // Filled as a local first, so a read that fails halfway can't leave partial figures in
    // m_currentReport.
    ReportData report;
    if (!ReportsRepository::weeklyReport(m_connection->db(), m_yearSelector->currentText(), currentKind(),
                                         report, error)) {
        m_currentReport = ReportData();
        const QString text = failureText(QStringLiteral("The report could not be read: "), error);
        showEmptyReport(text, text);
        return;
    }
    // The local is emptied by the move, so the steps below must use the member. A report without
    // weeks still goes through both calls: the chart is painted from it and the table says there
    // is no data.
    m_currentReport = std::move(report);
    renderChart(m_currentReport);
    fillReportTable(m_currentReport);
    setStatus(QStringLiteral("Report refreshed: %1 | %2 week(s)")
                  .arg(m_currentReport.title)
                  .arg(m_currentReport.payweeks.size()));
}

// Gives the kind stored with the selected entry, not its visible text; the fixed kind applies only
// while the selector doesn't exist.
QString ReportsPage::currentKind() const
{
    return m_reportSelector ? m_reportSelector->currentData().toString() : QStringLiteral("rev_cost_net");
}

// The label and the signal carry the same text, so listeners outside the page can follow its
// status.
void ReportsPage::setStatus(const QString& text)
{
    m_statusLabel->setText(text);
    emit statusMessage(text);
}

// Paints only when the report, kind, viewport size, font or palette differs from the last
// painting. Otherwise the scene and its hover targets stay, and only the hover state, the
// transform and, for a report with data, the scroll position are reset.
void ReportsPage::renderChart(const ReportData& report)
{
    clearHover();
    // At scale 1 a chart image painted for the viewport's size is shown pixel for pixel.
    m_chartView->resetTransform();
    const QWidget* viewport = m_chartView->viewport();
    const QSize viewportSize = viewport ? viewport->size() : ReportChart::kFallbackViewport;
    const QString kind = currentKind();
    const QFont font = QGuiApplication::font(); // the chart's texts follow the UI scale
    const QPalette palette = this->palette();   // and its colours the theme
    // painting is most of a refresh on a small file; the same figures in the same view paint the same
    if (!m_chartPainted || !sameReport(report, m_paintedReport) || kind != m_paintedKind ||
        viewportSize != m_paintedViewport || font != m_paintedFont || palette != m_paintedPalette) {
        // The targets are positions in the old image, so they go together with it. The painted
        // flag stays down until the new image is in the scene and its inputs are about to be
        // recorded.
        m_scene->clear();
        m_hoverTargets.clear();
        m_chartPainted = false;
        const ReportChart::Chart chart =
            ReportChart::paintChart(report, kind, viewportSize, ThemeColors::chartColours(palette));
        for (const ReportChart::HoverTarget& target : chart.targets)
            addHoverTarget(target.area, target.text);

        m_scene->addPixmap(QPixmap::fromImage(chart.image));
        // The image sits at the origin with one scene unit per pixel, so the targets' coordinates
        // match it. The rectangle is set explicitly because a scene's automatic one grows but
        // doesn't shrink, and a smaller chart would keep the old scroll range.
        const QRectF sceneRect(0, 0, chart.image.width(), chart.image.height());
        m_scene->setSceneRect(sceneRect);
        m_chartView->setSceneRect(sceneRect);
        m_chartPainted = true;
        // These must cover each input compared above. paperChart also paints from the report, kind
        // and viewport size.
        m_paintedReport = report;
        m_paintedKind = kind;
        m_paintedViewport = viewportSize;
        m_paintedFont = font;
        m_paintedPalette = palette;
    }
    if (report.payweeks.isEmpty() || report.series.isEmpty())
        return;
    // Done even when the painted chart was kept, so a refresh brings the view back to its top left
    // corner.
    m_chartView->horizontalScrollBar()->setValue(0);
    m_chartView->verticalScrollBar()->setValue(0);
}

// m_chartPainted starts false, so a palette change that arrives before the first chart does
// nothing here.
void ReportsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // a desktop switched to a dark theme (or back) while the page is open: the chart and the header
    // marks take the new colours at once
    if (event->type() == QEvent::PaletteChange && m_chartPainted && !m_currentReport.payweeks.isEmpty() &&
        !m_currentReport.series.isEmpty()) {
        // The new palette differs from the recorded one, so this does repaint. The table is
        // refilled because its header icons are made from the header's palette.
        renderChart(m_currentReport);
        fillReportTable(m_currentReport);
    }
}

// Uses the recorded inputs rather than the selectors, so the paper shows the same figures and
// layout as the screen. The ratio 2.0 adds pixels without changing the viewport size that the
// layout starts from.
QImage ReportsPage::paperChart() const
{
    if (!m_chartPainted || m_paintedReport.payweeks.isEmpty() || m_paintedReport.series.isEmpty())
        return QImage();
    return ReportChart::paintChart(m_paintedReport, m_paintedKind, m_paintedViewport,
                                   ThemeColors::chartColours(ThemeColors::paperPalette()), 2.0)
        .image;
}

// Builds one row per week and a summary row below them, with the week in column 0 and the series
// after it. Three weeks and four series give 4 rows and 5 columns, with the summary in row 3.
void ReportsPage::fillReportTable(const ReportData& report)
{
    if (report.payweeks.isEmpty() || report.series.isEmpty()) {
        showTableMessage(
            QStringLiteral("%1 - Year %2: No data.").arg(report.title).arg(m_yearSelector->currentText()));
        return;
    }
    m_detailsTable->clear();
    // This list fixes the column order: column c shows names.at(c - 1) in the headers, the weeks
    // and the summary alike.
    const QStringList names = report.series.keys();
    QStringList headers{QStringLiteral("Payweek")};
    for (const QString& name : names)
        headers << name + (report.isPerMile ? QStringLiteral(" ($/mi)") : QString());

    const bool weighted = ReportChart::isWeighted(report, currentKind());
    // The counts come before the labels, because labels are applied only to columns that exist.
    // The labels in turn create the header items that the tooltips and icons below are set on.
    m_detailsTable->setColumnCount(int(headers.size()));
    m_detailsTable->setRowCount(int(report.payweeks.size()) + 1);
    m_detailsTable->setHorizontalHeaderLabels(headers);
    QHeaderView* header = m_detailsTable->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStretchLastSection(false);
    // the mark that says a header explains itself, at the size of the header's letters
    const QIcon info = InfoIcon::icon(header->palette(), std::max(10, header->fontMetrics().ascent()));
    for (int c = 1; c < headers.size(); ++c) {
        QTableWidgetItem* item = m_detailsTable->horizontalHeaderItem(c);
        item->setToolTip(metricDescription(names.at(c - 1)));
        item->setIcon(info);
    }

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (int i = 0; i < report.payweeks.size(); ++i) {
        m_detailsTable->setItem(i, 0, tableItem(report.payweeks.at(i), left));
        for (int c = 1; c < headers.size(); ++c) {
            const QList<double>& values = report.series[names.at(c - 1)];
            // A series shorter than the list of weeks is filled up with zeros: with four weeks and
            // three values, the last week shows 0.0 as formatted by valueText.
            const double value = i < values.size() ? values.at(i) : 0.0;
            m_detailsTable->setItem(i, c, tableItem(ReportChart::valueText(report, value), Qt::AlignCenter));
        }
    }

    // The weeks take rows 0 to size - 1, so their count is also the index of the summary row.
    const int last = int(report.payweeks.size());
    QTableWidgetItem* label =
        tableItem(weighted ? QStringLiteral("Weighted Avg") : QStringLiteral("Average"), left);
    if (weighted)
        label->setToolTip(
            QStringLiteral("Total dollars across displayed weeks \u00F7 Total miles across displayed weeks"));
    m_detailsTable->setItem(last, 0, label);
    for (int c = 1; c < headers.size(); ++c) {
        // Weighting matters when the miles differ: $100 over 50 miles and $300 over 300 miles are
        // 2.00 and 1.00 per mile, averaging 1.50, while $400 over 350 miles gives about 1.14.
        const double value = ReportChart::summaryValue(report, names.at(c - 1), weighted);
        m_detailsTable->setItem(last, c, tableItem(ReportChart::valueText(report, value), Qt::AlignCenter));
    }
    // Runs after the last row is filled, so the summary texts count towards the widths too.
    fitColumnsToWidestTexts(m_detailsTable);
    header->setStretchLastSection(false);
}

// Shared by failed reads and missing years; the table can give longer advice than the status line.
void ReportsPage::showEmptyReport(const QString& tableText, const QString& status)
{
    m_scene->clear();
    // Without this, a later refresh with the same figures would skip painting and leave the scene
    // blank, and paperChart would still return the removed chart.
    m_chartPainted = false;
    // the targets of the chart just removed must not keep showing its tooltips
    m_hoverTargets.clear();
    clearHover();
    showTableMessage(tableText);
    setStatus(status);
}

// Shrinks the table to one cell under one header. fillReportTable sets its own counts and headers
// again, so nothing has to be restored afterwards.
void ReportsPage::showTableMessage(const QString& text)
{
    m_detailsTable->clear();
    m_detailsTable->setColumnCount(1);
    m_detailsTable->setRowCount(1);
    m_detailsTable->setHorizontalHeaderLabels({QStringLiteral("Details")});
    m_detailsTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_detailsTable->setItem(0, 0, tableItem(text, Qt::AlignLeft | Qt::AlignVCenter));
    fitColumnsToWidestTexts(m_detailsTable);
}

// Leaves out targets that could not be pointed at or would show nothing. An empty text would also
// clash with eventFilter, where an empty m_hoverText means that no target is active.
void ReportsPage::addHoverTarget(const QRectF& area, const QString& text)
{
    if (area.width() > 0 && area.height() > 0 && !text.trimmed().isEmpty())
        m_hoverTargets.append({area, text});
}

QString ReportsPage::metricDescription(const QString& seriesName)
{
    return ReportChart::metricDescription(seriesName);
}

QString ReportsPage::pointTooltip(const ReportData& report, const QString& seriesName, int index,
                                  double value)
{
    return ReportChart::pointTooltip(report, seriesName, index, value);
}

// The text is emptied and the timer stopped along with hiding the tooltip, so no later tick brings
// it back. The list of targets stays, because the chart may still be shown.
void ReportsPage::clearHover()
{
    m_hoverText.clear();
    m_hoverArea = QRectF();
    m_tooltipRect = QRect();
    m_tooltipTimer->stop();
    QToolTip::hideText();
}

// Watches the chart's viewport and picks the tooltip on each mouse move. It returns false or
// defers to the base class, so the view still gets its events.
bool ReportsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_chartView->viewport())
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint viewportPos = mouse->position().toPoint();
        // The targets are in scene coordinates; the mapping accounts for scrolling and for a view
        // larger than its scene.
        const QPointF scenePos = m_chartView->mapToScene(viewportPos);

        // Points into m_hoverTargets, which nothing in this branch changes, so it stays valid
        // until the return.
        const ReportChart::HoverTarget* nearest = nullptr;
        double nearestDistance = std::numeric_limits<double>::max();
        for (const ReportChart::HoverTarget& target : m_hoverTargets) {
            const QRectF search = target.area.adjusted(-kHoverSearchMargin, -kHoverSearchMargin,
                                                       kHoverSearchMargin, kHoverSearchMargin);
            if (!search.contains(scenePos))
                continue;
            const QPointF d = target.area.center() - scenePos;
            // Squared distance is enough for comparing and saves a square root: an offset of (3,
            // 4) gives 25 and beats (0, 6) with 36. On a tie the earlier target wins.
            const double distance = d.x() * d.x() + d.y() * d.y();
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = &target;
            }
        }

        const auto followMouse = [&] {
            m_tooltipPos = mouse->globalPosition().toPoint();
            // The rectangle in viewport coordinates where Qt lets the tooltip stay, 72 by 56
            // around the mouse. At (100, 100) it starts at (64, 72). It has to move along, or the
            // tooltip would be tied to where the mouse first stopped.
            m_tooltipRect = QRect(viewportPos - QPoint(36, 28), QSize(72, 56));
            // A running timer isn't restarted, since steady mouse movement would otherwise keep
            // pushing the next tick away.
            if (!m_tooltipTimer->isActive())
                m_tooltipTimer->start();
        };

        if (nearest) {
            // Compared before the text is overwritten. Moving within one target then only updates
            // the position for the timer and doesn't open the tooltip anew on each move.
            const bool changed = nearest->text != m_hoverText;
            m_hoverText = nearest->text;
            m_hoverArea = nearest->area.adjusted(-kHoverKeepMargin, -kHoverKeepMargin, kHoverKeepMargin,
                                                 kHoverKeepMargin);
            followMouse();
            if (changed)
                QToolTip::showText(m_tooltipPos, m_hoverText, m_chartView->viewport(), m_tooltipRect,
                                   kTooltipShowMs);
            return false;
        }
        // No target lies within the search margin, but the mouse is still in the wider area of the
        // last one, so its tooltip is kept.
        if (!m_hoverText.isEmpty() && m_hoverArea.contains(scenePos)) {
            followMouse();
            return false;
        }
        // Reached outside both margins. The check spares hiding a tooltip on each move over empty
        // parts of the chart.
        if (!m_hoverText.isEmpty())
            clearHover();
        return QWidget::eventFilter(watched, event);
    }
    // Once the mouse has left the viewport no more moves arrive to end the hover, so it is ended
    // here.
    if (event->type() == QEvent::Leave)
        clearHover();
    return QWidget::eventFilter(watched, event);
}

// Runs on each timer tick with the position and rectangle of the latest mouse move, which may be
// newer than those the tooltip was first shown with.
void ReportsPage::showHoverTooltip()
{
    if (!m_hoverText.isEmpty() && m_chartView->viewport())
        QToolTip::showText(m_tooltipPos, m_hoverText, m_chartView->viewport(), m_tooltipRect, kTooltipShowMs);
}
