#pragma once

#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>

// The table of the stops, items and fuel editors: every cell holds its value as an item; a cell being
// edited gets its editor from the column's delegate, and gives it back when the edit ends.
class TripEditorTable : public QTableWidget
{
    Q_OBJECT
public:
    TripEditorTable(int rows, int columns, QWidget* parent = nullptr);

    // Readies the rows to be refilled: no current row, no selection and the top in view, as in a table
    // emptied and filled anew. A cell being typed in goes with every row, as it did when the rows were
    // made anew.
    void prepareRefill();

    // Ends the cell edit still open, its editor's text written into the cell, as leaving the cell does: a
    // save or a switch to another trip then sees what the driver typed.
    void commitOpenEdit();

    // The column's cells are edited with a combo box offering these choices.
    void setColumnChoices(int column, const QStringList& choices);
};

// Edits a cell whose value is one of a few fixed choices (a stop's type, a fuel row's item type) with a
// combo box of them; a choice picked is the cell's value at once.
class ChoiceComboDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ChoiceComboDelegate(const QStringList& choices, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_choices;
};
