#include "trips/TripEditorTable.h"

#include <QItemSelectionModel>

void TripEditorTable::prepareRefill()
{
    if (state() == QAbstractItemView::EditingState)
        setRowCount(0);
    if (QItemSelectionModel* selection = selectionModel())
        selection->clear();
    scrollToTop();
}
