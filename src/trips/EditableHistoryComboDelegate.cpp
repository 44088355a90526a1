/*
 * Supplies the combo box editor for name cells and moves text between cell and editor, trimmed
 * both ways. The two free functions below build and fill the combo, so other widgets can use the
 * same behaviour without the delegate.
 */
#include "trips/EditableHistoryComboDelegate.h"

#include <QComboBox>
#include <QLineEdit>

EditableHistoryComboDelegate::EditableHistoryComboDelegate(QStringListModel* history, QObject* parent)
    : QStyledItemDelegate(parent), m_history(history)
{
}

EditableHistoryComboDelegate::~EditableHistoryComboDelegate() = default;

QWidget* EditableHistoryComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                    const QModelIndex&) const
{
    // m_history becomes null if the list model is destroyed first; the combo then keeps its own
    // empty model and still takes typed text.
    return makeHistoryComboBox(m_history, parent);
}

void EditableHistoryComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        setHistoryComboText(combo, index.data(Qt::EditRole).toString().trimmed());
}

void EditableHistoryComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText().trimmed(), Qt::EditRole);
}

QComboBox* makeHistoryComboBox(QAbstractItemModel* history, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // The model is shared, so an inserted text would turn up in every other editor showing it.
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (history)
        combo->setModel(history);
    // as wide as its cell, however long the names offered
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

void setHistoryComboText(QComboBox* combo, const QString& text)
{
    // A match takes the list's spelling: "chicago" shows as "Chicago" if that is the stored item.
    const int historyRow = combo->findText(text, Qt::MatchFixedString); // MatchFixedString ignores case
    if (historyRow >= 0 && historyRow < combo->count()) {
        combo->setCurrentIndex(historyRow);
    } else {
        // Deselecting also clears the edit field, so the typed text has to be set after it.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}
