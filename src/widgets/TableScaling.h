#pragma once

#include "common/SortMarks.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QTableView;
class QTableWidget;
class QWidget;

// Makes tables and form widgets follow the UI scale, and turns any table header into a
// click-to-sort header with arrow marks. The sort state lives on the table as dynamic properties.
namespace TableScaling {

inline const QString& kArrowAscending = SortMarks::kAscending;
inline const QString& kArrowDescending = SortMarks::kDescending;
inline const QString& kArrowUnsorted = SortMarks::kUnsorted;

QFont scaledFont(const QWidget* widget, int percent, int basePointSize);
// a view over a model takes the font and the default row height; a table widget also its items
void scaleTable(QTableView* table, const QFont& font, int percent);
void scaleChildWidgets(QWidget* root, const QFont& font, int percent, const QString& highlight = QString());
void applyColumnWidths(QTableWidget* table, const QList<int>& widths, int percent);
void installSortableHeaders(QTableWidget* table, const QStringList& labels);
// A view over a model that sorts (a sort proxy): the model's own headers take the arrow marks, and a
// sort stays while the rows change.
void installSortableHeaders(QTableView* view);
// a table widget's header items, or a view's model header texts (through setHeaderData)
void refreshSortArrows(QTableView* table);

// the row height and header height scaleTable uses
int rowHeight(int percent);
int headerMinimumHeight(int percent);

} // namespace TableScaling
