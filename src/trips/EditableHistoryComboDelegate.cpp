#include "trips/EditableHistoryComboDelegate.h"

#include <QComboBox>

EditableHistoryComboDelegate::EditableHistoryComboDelegate(const QStringList& history, QObject* parent)
    : QStyledItemDelegate(parent), m_history(history)
{
}

EditableHistoryComboDelegate::~EditableHistoryComboDelegate() = default;

QWidget* EditableHistoryComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                    const QModelIndex&) const
{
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

QComboBox* makeHistoryComboBox(const QStringList& history, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(history);
    combo->setMinimumContentsLength(18);
    combo->setMinimumWidth(260);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

void setHistoryComboText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchFixedString);  // MatchFixedString ignores case
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setEditText(text);
}
