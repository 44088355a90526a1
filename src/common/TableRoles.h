#pragma once

#include <Qt>

// The roles every model and table item of the program uses beside Qt's own, one meaning each.
namespace TableRoles {
enum : int {
    KeyRole = Qt::UserRole,              // the id or key the row stands for (a trip id, a metric key, ...)
    SortRole = Qt::UserRole + 1,         // the number or date the column sorts by
    PayweekRole = Qt::UserRole + 2,      // the payweek the row belongs to
    StoredValueRole = Qt::UserRole + 3,  // the value as stored, under an edited cell's shown text
    SuspectReasonRole = Qt::UserRole + 4 // why a read row wants a look
};
// What a CSV export reads in place of a cell's shown text, where the model offers it; a model that
// does not leaves the export reading the shown text.
enum : int {
    // the cell as an export writes it: a figure plain, made from its stored value
    ExportTextRole = Qt::UserRole + 5,
    // the unit the shown figure carries ("$", "$/mi"), "" for a figure or text without one
    ExportUnitRole = Qt::UserRole + 6
};
} // namespace TableRoles
