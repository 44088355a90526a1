#pragma once

#include <QTableView>

// Column widths from the widest texts. A cell's width hint is its text's width and the same margins for
// every cell of a column, so only the texts within a pixel of the widest go through the delegate; a large
// model is never laid out cell by cell.
namespace FittedColumns {

// The width column needs for its widest cell, as the view's own fit would find it; -1 where the view
// reads only part of its rows (more rows than its header's resize precision), which it then measures
// itself.
int widestTextWidth(const QTableView& view, int column);

} // namespace FittedColumns

// Fits every shown column of table to its widest text and its header title; a stretched last column
// still takes the width left over.
void fitColumnsToWidestTexts(QTableView* table);

// A table view whose own fit (a column double-clicked on the header edge, a header in ResizeToContents
// mode) measures the same way.
class FittedTableView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    int sizeHintForColumn(int column) const override;
};
