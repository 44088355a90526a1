#pragma once

#include <QTableWidget>

// The table of the stops, items and fuel editors: it shows another trip in the rows it already has.
class TripEditorTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

    // Readies the rows to be refilled: no current row, no selection and the top in view, as in a table
    // emptied and filled anew. A cell being typed in goes with every row, as it did when the rows were
    // made anew.
    void prepareRefill();
};
