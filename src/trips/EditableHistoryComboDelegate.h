#pragma once

#include <QPointer>
#include <QStringList>
#include <QStringListModel>
#include <QStyledItemDelegate>

// Edits a name cell with an editable combo box that offers the names used before. The names live in
// one list model shared by the delegate and every name box of a table: thousands of rows must not
// each hold their own copy of thousands of names.
class EditableHistoryComboDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit EditableHistoryComboDelegate(QStringListModel* history, QObject* parent = nullptr);
    ~EditableHistoryComboDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // the name boxes of rows that go are kept by their table for the next rows
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    QStringList history() const { return m_history ? m_history->stringList() : QStringList(); }

private:
    QPointer<QStringListModel> m_history;
};

class QComboBox;
// The combo box the name cells and the delegate share: editable, typed text not added as an item,
// its items the shared history model.
QComboBox* makeHistoryComboBox(QAbstractItemModel* history, QWidget* parent);
// Selects the item that matches ignoring case, or shows the text as typed.
void setHistoryComboText(QComboBox* combo, const QString& text);
// The same with the row already looked up (-1: none), for many rows at once.
void setHistoryComboText(QComboBox* combo, const QString& text, int historyRow);
