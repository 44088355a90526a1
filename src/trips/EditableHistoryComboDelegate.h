#pragma once

#include <QPointer>
#include <QStringList>
#include <QStringListModel>
#include <QStyledItemDelegate>

// Edits a name cell with an editable combo box that offers the names used before (or the location codes
// known). The names live in one list model that the editor of whichever cell is edited shows.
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

    QStringList history() const { return m_history ? m_history->stringList() : QStringList(); }

private:
    QPointer<QStringListModel> m_history;
};

class QComboBox;
// The delegate's combo box: editable, typed text not added as an item, its items the shared history
// model.
QComboBox* makeHistoryComboBox(QAbstractItemModel* history, QWidget* parent);
// Selects the item that matches ignoring case, or shows the text as typed.
void setHistoryComboText(QComboBox* combo, const QString& text);
