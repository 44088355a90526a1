#pragma once

#include <QString>

// The one sort mark of every table: a text after the header's label (the header's own indicator is never
// shown). The sorted column shows the ascending or descending mark, every other the unsorted one.
namespace SortMarks {

inline const QString kAscending = QStringLiteral(" \u25B2");
inline const QString kDescending = QStringLiteral(" \u25BC");
inline const QString kUnsorted = QStringLiteral(" \u2195");

} // namespace SortMarks
