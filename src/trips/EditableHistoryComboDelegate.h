#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Edits a name cell with an editable combo box that offers the names used before.
class EditableHistoryComboDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit EditableHistoryComboDelegate(const QStringList& history, QObject* parent = nullptr);
    ~EditableHistoryComboDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    const QStringList& history() const { return m_history; }

private:
    QStringList m_history;
};

class QComboBox;
// The combo box the name cells and the delegate share: editable, typed text not added as an item.
QComboBox* makeHistoryComboBox(const QStringList& history, QWidget* parent);
// Selects the item that matches ignoring case, or shows the text as typed.
void setHistoryComboText(QComboBox* combo, const QString& text);
