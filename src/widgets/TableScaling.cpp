/*
 * Derives fonts, row heights and field sizes from a UI scale percentage, and gives table headers
 * click-to-sort with arrow marks in their texts. The functions that take a percentage clamp it
 * through AppSettings, then hold sizes above fixed minimums so a small scale stays readable. For
 * sorting, installSortableHeaders connects header clicks to sortByHeaderClick, which records
 * column and direction on the table, sorts, and calls refreshSortArrows. That function rebuilds
 * each header text from stored base labels plus a mark, so it can run again at any time.
 */
#include "widgets/TableScaling.h"

#include "common/AppSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include <cmath>

namespace TableScaling {
namespace {

// Names of the dynamic properties that hold the sort state. Kept on the table, the state ends with
// it, and both installSortableHeaders overloads share it.
const char* const kBaseHeaders = "uiScaleHelperBaseHeaders";
const char* const kSortColumn = "uiScaleHelperSortColumn";
const char* const kHasSortColumn = "uiScaleHelperHasSortColumn";
const char* const kSortAscending = "uiScaleHelperSortAscending";
const char* const kConnected = "uiScaleHelperSortArrowConnected";

// Rounds to the nearest pixel where the integer divisions elsewhere cut off: 125 percent of 50 is
// 62.5 and gives 63, not 62.
int scaledRounded(int percent, int base)
{
    return static_cast<int>(std::round(percent * base / 100.0));
}

// a first click sorts ascending, a click on the column sorted ascending sorts it descending
void sortByHeaderClick(QTableView* table, int column)
{
    // Read before the properties below are overwritten. Repeated clicks on one column alternate:
    // ascending, descending, ascending; another column starts ascending again.
    const bool again = table->property(kHasSortColumn).toBool() &&
                       table->property(kSortColumn).toInt() == column &&
                       table->property(kSortAscending).toBool();
    table->setProperty(kHasSortColumn, true);
    table->setProperty(kSortColumn, column);
    table->setProperty(kSortAscending, !again);
    const Qt::SortOrder order = again ? Qt::DescendingOrder : Qt::AscendingOrder;
    // A plain view relies on its model to implement sort(); the base QAbstractItemModel::sort does
    // nothing.
    if (auto* widget = qobject_cast<QTableWidget*>(table))
        widget->sortItems(column, order);
    else if (table->model())
        table->model()->sort(column, order);
    refreshSortArrows(table);
}

} // namespace

// Integer division cuts off the fraction: a clamped 125 gives 30 pixels, and a result under 22 is
// raised to 22.
int rowHeight(int percent)
{
    return std::max(22, AppSettings::clampUiScalePercent(percent) * 24 / 100);
}

int headerMinimumHeight(int percent)
{
    return std::max(24, AppSettings::clampUiScalePercent(percent) * 26 / 100);
}

QFont scaledFont(const QWidget* widget, int percent, int basePointSize)
{
    percent = AppSettings::clampUiScalePercent(percent);
    QFont font = widget ? widget->font() : QApplication::font();
    int base = basePointSize;
    // A base below 1 means "use the font's own size". A font set in pixels reports a point size of
    // -1, so 10 stands in. Callers that rescale a widget whose font is already scaled should pass
    // a fixed base, or the scale is applied on top of itself.
    if (base < 1)
        base = font.pointSize() >= 1 ? font.pointSize() : 10;
    // Base 10 at 125 percent gives 12, as 12.5 is cut off; the result is at least 8 points.
    font.setPointSize(std::max(8, base * percent / 100));
    return font;
}

void scaleTable(QTableView* table, const QFont& font, int percent)
{
    if (!table)
        return;
    percent = AppSettings::clampUiScalePercent(percent);
    const int height = rowHeight(percent);
    table->setFont(font);
    table->verticalHeader()->setFont(font);
    table->horizontalHeader()->setFont(font);
    table->verticalHeader()->setDefaultSectionSize(height);
    table->horizontalHeader()->setMinimumHeight(headerMinimumHeight(percent));
    auto* widget = qobject_cast<QTableWidget*>(table);
    if (!widget)
        return; // a model's rows take the default height and the view's font
    // An item's own font wins over the table's, so existing items are set one by one; item() is
    // null for a cell that was never filled. Row heights changed by hand are reset as well.
    for (int row = 0; row < widget->rowCount(); ++row) {
        widget->setRowHeight(row, height);
        for (int column = 0; column < widget->columnCount(); ++column)
            if (QTableWidgetItem* item = widget->item(row, column))
                item->setFont(font);
    }
}

void scaleChildWidgets(QWidget* root, const QFont& font, int percent, const QString& highlight)
{
    if (!root)
        return;
    percent = AppSettings::clampUiScalePercent(percent);
    // The search goes through all levels below root but leaves out root itself. Widgets of types
    // not tested below are not set directly.
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (auto* group = qobject_cast<QGroupBox*>(child)) {
            group->setFont(font);
        } else if (auto* label = qobject_cast<QLabel*>(child)) {
            // Emptiness is tested first because contains() with an empty string is true for every
            // label. A match is bold and larger: a 12 point font at 100 percent becomes 12 + 4 =
            // 16.
            if (!highlight.isEmpty() && label->text().contains(highlight)) {
                QFont bold = font;
                bold.setPointSize(std::max(10, font.pointSize() + percent / 25));
                bold.setBold(true);
                label->setFont(bold);
            } else {
                label->setFont(font);
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            edit->setFont(font);
            // A minimum only, so a layout may still make the field taller. At 125 percent this is
            // 37 pixels, and 40 for the buttons and combo boxes below.
            edit->setMinimumHeight(std::max(26, percent * 30 / 100));
        } else if (qobject_cast<QPushButton*>(child) || qobject_cast<QComboBox*>(child)) {
            child->setFont(font);
            child->setMinimumHeight(std::max(28, percent * 32 / 100));
        } else if (auto* text = qobject_cast<QTextEdit*>(child)) {
            text->setFont(font);
        }
    }
}

void applyColumnWidths(QTableWidget* table, const QList<int>& widths, int percent)
{
    if (!table)
        return;
    percent = AppSettings::clampUiScalePercent(percent);
    QHeaderView* header = table->horizontalHeader();
    // A stretched last section would take the leftover space instead of the width set below.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(std::max(60, scaledRounded(percent, 48)));
    for (int column = 0; column < table->columnCount(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        // Columns beyond the end of widths keep their current width but can still be dragged.
        if (column < widths.size())
            table->setColumnWidth(column, std::max(60, scaledRounded(percent, widths.at(column))));
    }
}

void installSortableHeaders(QTableWidget* table, const QStringList& labels)
{
    if (!table)
        return;
    // Qt's own sorting stays off: it would move rows while cells are being filled in, and would
    // compete with the click handler below.
    table->setSortingEnabled(false);
    table->setProperty(kBaseHeaders, labels);
    table->setHorizontalHeaderLabels(labels);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // The flag keeps repeated calls from connecting twice; two connections would turn one click
    // into an ascending sort followed at once by a descending one.
    if (!table->property(kConnected).toBool()) {
        QObject::connect(header, &QHeaderView::sectionClicked, table,
                         [table](int column) { sortByHeaderClick(table, column); });
        table->setProperty(kConnected, true);
    }
    refreshSortArrows(table);
}

void installSortableHeaders(QTableView* view)
{
    // The model must be set before this call, since the base header texts come from it.
    if (!view || !view->model())
        return;
    view->setSortingEnabled(false);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    if (!view->property(kConnected).toBool()) {
        QObject::connect(header, &QHeaderView::sectionClicked, view,
                         [view](int column) { sortByHeaderClick(view, column); });
        view->setProperty(kConnected, true);
    }
    refreshSortArrows(view);
}

void refreshSortArrows(QTableView* view)
{
    if (!view)
        return;
    auto* table = qobject_cast<QTableWidget*>(view);
    QAbstractItemModel* model = view->model();
    if (!table && !model)
        return;
    const int columns = table ? table->columnCount() : model->columnCount();
    QStringList base = view->property(kBaseHeaders).toStringList();
    // The unmarked texts are read once, before a mark is added; reading them back later would pile
    // mark upon mark. A missing header item adds an empty text, so list positions still match
    // columns.
    if (base.isEmpty()) {
        for (int column = 0; column < columns; ++column) {
            if (table) {
                const QTableWidgetItem* item = table->horizontalHeaderItem(column);
                base << (item ? item->text() : QString());
            } else {
                base << model->headerData(column, Qt::Horizontal).toString();
            }
        }
        view->setProperty(kBaseHeaders, base);
    }
    // Without this flag an unsorted table would look sorted by column 0, because an unset property
    // reads as 0.
    const bool sorted = view->property(kHasSortColumn).toBool();
    const int sortColumn = view->property(kSortColumn).toInt();
    const bool ascending = view->property(kSortAscending).toBool();
    // Columns added after the base texts were stored have no entry there and are left alone.
    for (int column = 0; column < columns && column < base.size(); ++column) {
        QString mark = kArrowUnsorted;
        if (sorted && column == sortColumn)
            mark = ascending ? kArrowAscending : kArrowDescending;
        const QString text = base.at(column).trimmed() + mark;
        if (!table) {
            // Needs a model that accepts setHeaderData; the base QAbstractItemModel refuses it.
            model->setHeaderData(column, Qt::Horizontal, text);
            continue;
        }
        QTableWidgetItem* item = table->horizontalHeaderItem(column);
        if (!item) {
            item = new QTableWidgetItem();
            table->setHorizontalHeaderItem(column, item);
        }
        item->setText(text);
    }
}

} // namespace TableScaling
