/*
 * Provides a table whose open cell edit can be committed or dropped on demand, and a combo box
 * delegate for columns with fixed choices. The delegate fills the combo from the cell and writes
 * the choice back through the model, both when picked and when the edit is committed.
 */
#include "trips/TripEditorTable.h"

#include <QComboBox>
#include <QItemSelectionModel>

TripEditorTable::TripEditorTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
}

void TripEditorTable::prepareRefill()
{
    // Rows are dropped only to get rid of an open editor; otherwise they stay and can be refilled
    // in place.
    if (state() == QAbstractItemView::EditingState)
        setRowCount(0);
    // Clearing the selection model resets the current index as well as the selection.
    if (QItemSelectionModel* selection = selectionModel())
        selection->clear();
    scrollToTop();
}

void TripEditorTable::commitOpenEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return;
    // The text must be committed before the editor closes, since closing alone does not write it.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TripEditorTable::setColumnChoices(int column, const QStringList& choices)
{
    QAbstractItemDelegate* before = itemDelegateForColumn(column);
    setItemDelegateForColumn(column, new ChoiceComboDelegate(choices, this));
    // The view does not own column delegates, so the replaced one is deleted here, but only if
    // this table is its parent.
    if (before && before->parent() == this)
        before->deleteLater();
}

ChoiceComboDelegate::ChoiceComboDelegate(const QStringList& choices, QObject* parent)
    : QStyledItemDelegate(parent), m_choices(choices)
{
}

QWidget* ChoiceComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->addItems(m_choices);
    // the cell follows the choice without waiting for the edit to end: totals and prices are shown at once
    connect(combo, &QComboBox::activated, this,
            [this, combo] { emit const_cast<ChoiceComboDelegate*>(this)->commitData(combo); });
    return combo;
}

void ChoiceComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    // The match ignores case, so "shipper" finds "Shipper"; unknown text selects the first choice.
    const int at = combo->findText(index.data(Qt::EditRole).toString().trimmed(), Qt::MatchFixedString);
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

void ChoiceComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
}
