/*
 * Builds a popup that shows one series three ways: as a chart, as a two-column table and beside a
 * ready-made text report. Everything is created and filled in the constructor, and the table is a
 * copy that does not follow later changes to the series. The window size comes from a shared
 * helper that applies the saved UI scale.
 */
#include "totals/BreakdownDialog.h"

#include "common/AppSettings.h"
#include "common/Money.h"
#include "totals/SharedLineChartWidget.h"
#include "widgets/FittedTableView.h"
#include "widgets/TableExport.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// A null window is ignored. The percentage is clamped before use, and the product is formed before
// the division so that whole-number arithmetic loses little: 900 x 680 at 125 percent gives 1125 x
// 850.
void resizeForUiScale(QWidget* window, int width, int height, int percent)
{
    if (!window)
        return;
    const int clamped = AppSettings::clampUiScalePercent(percent);
    window->resize(std::max(320, width * clamped / 100), std::max(240, height * clamped / 100));
}

BreakdownDialog::BreakdownDialog(const QString& title, const QList<ChartPoint>& series, const QString& text,
                                 QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    resizeForUiScale(this, 900, 680, AppSettings::loadUiScalePercent());

    auto* layout = new QVBoxLayout(this);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("breakdownTitleLabel"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSize(titleFont.pointSize() + 3);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);

    auto* chart = new SharedLineChartWidget(series, this);
    chart->setObjectName(QStringLiteral("breakdownChart"));

    auto* table = new QTableWidget(int(series.size()), 2, this);
    table->setObjectName(QStringLiteral("breakdownTable"));
    // The suggested file name is built from the window title, so the title has to be set before
    // this call.
    TableExport::addExportAction(table, TableExport::suggestedFileName(windowTitle(), *table));
    table->setHorizontalHeaderLabels({QStringLiteral("Payweek"), QStringLiteral("Value")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows follow the order of the series. The table takes ownership of each item passed to
    // setItem, so none is deleted here.
    for (int row = 0; row < series.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(series.at(row).label));
        table->setItem(row, 1, new QTableWidgetItem(formatFixed(series.at(row).value, 4)));
    }
    // Runs after the rows are filled, because the widths depend on the texts in the cells.
    fitColumnsToWidestTexts(table);
    table->horizontalHeader()->setStretchLastSection(true);

    auto* report = new QTextEdit(this);
    report->setObjectName(QStringLiteral("breakdownText"));
    report->setReadOnly(true);
    report->setPlainText(text);
    report->setMinimumHeight(120);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("breakdownButtons"));
    // Close has the reject role in a button box, so a click arrives as rejected; without this
    // connection the button would not close the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addWidget(titleLabel);
    layout->addWidget(chart);
    // The stretch factor gives extra window height to the table first.
    layout->addWidget(table, 1);
    layout->addWidget(report);
    layout->addWidget(buttons);
}
