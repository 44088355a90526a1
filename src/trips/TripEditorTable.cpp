#include "trips/TripEditorTable.h"

#include <QFont>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

namespace {

const char* const kKeptColumnProperty = "quillmereKeptCellColumn";
// more boxes than a trip's rows ever need are not worth holding
constexpr int kMaxKeptPerColumn = 200;

// The table's default delegate, which hands the cell boxes of rows that go back to the table.
class KeepingItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (!TripEditorTable::keepReleased(this, editor))
            QStyledItemDelegate::destroyEditor(editor, index);
    }
};

} // namespace

TripEditorTable::TripEditorTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    setItemDelegate(new KeepingItemDelegate(this));
}

void TripEditorTable::prepareRefill()
{
    if (state() == QAbstractItemView::EditingState)
        setRowCount(0);
    if (QItemSelectionModel* selection = selectionModel())
        selection->clear();
    scrollToTop();
}

void TripEditorTable::placeCellWidget(int row, int column, QWidget* widget)
{
    if (widget->property(kKeptColumnProperty).toInt() != column + 1)
        widget->setProperty(kKeptColumnProperty, column + 1);
    setCellWidget(row, column, widget);
}

QWidget* TripEditorTable::takeKeptCellWidget(int column)
{
    auto found = m_kept.find(column);
    if (found == m_kept.end())
        return nullptr;
    while (!found->isEmpty()) {
        QWidget* widget = found->takeLast().data();
        if (!widget)
            continue;
        // as a new box: the table's font and no minimum height of its own (the page's scaling gives
        // both to every box it finds, kept ones too)
        if (widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(QFont());
        if (widget->minimumHeight() != 0)
            widget->setMinimumHeight(0);
        return widget;
    }
    return nullptr;
}

bool TripEditorTable::keepReleasedCellWidget(QWidget* widget)
{
    const int column = widget ? widget->property(kKeptColumnProperty).toInt() - 1 : -1;
    if (column < 0 || widget->parentWidget() != viewport())
        return false;
    QList<QPointer<QWidget>>& kept = m_kept[column];
    if (kept.size() >= kMaxKeptPerColumn)
        return false;
    widget->hide();
    kept.append(widget);
    return true;
}

bool TripEditorTable::keepReleased(const QAbstractItemDelegate* delegate, QWidget* widget)
{
    auto* table = qobject_cast<TripEditorTable*>(delegate ? delegate->parent() : nullptr);
    return table && table->keepReleasedCellWidget(widget);
}
