#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTableWidget>

class QAbstractItemDelegate;

// The table of the stops, items and fuel editors: it shows another trip in the rows it already has.
class TripEditorTable : public QTableWidget
{
    Q_OBJECT
public:
    TripEditorTable(int rows, int columns, QWidget* parent = nullptr);

    // Readies the rows to be refilled: no current row, no selection and the top in view, as in a table
    // emptied and filled anew. A cell being typed in goes with every row, as it did when the rows were
    // made anew.
    void prepareRefill();

    // Puts a box into a cell; when its row goes, the box is kept hidden for the next row of this column
    // that needs one (making a combo box costs more than reading a trip's rows). Only the editors' own
    // boxes are kept, never an editor a delegate made for typing.
    void placeCellWidget(int row, int column, QWidget* widget);
    // A box kept from a row that went, or nullptr; the caller fills it and places it again.
    QWidget* takeKeptCellWidget(int column);
    // Called by the delegates when the view lets go of a cell's widget: true when it was kept.
    bool keepReleasedCellWidget(QWidget* widget);
    // For a delegate's destroyEditor: keeps the widget when its table keeps boxes, else false.
    static bool keepReleased(const QAbstractItemDelegate* delegate, QWidget* widget);

private:
    QHash<int, QList<QPointer<QWidget>>> m_kept;
};
