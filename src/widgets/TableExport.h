#pragma once

#include "widgets/PageCallbacks.h"

#include <QString>

class QAbstractItemView;
class QWidget;

// Export of any table the driver reads to a CSV file, through the one core exporter. A cell with a
// TableRoles::StoredValueRole leaves with that value in place of its shown text.
namespace TableExport {

// The rows and columns the view shows, in the order shown, header first.
bool writeViewCsv(const QAbstractItemView& view, const QString& path, QString& errorText);
// Asks for a file and writes the view to it; false when cancelled or failed (a failure is shown).
bool exportView(QWidget* parent, QAbstractItemView* view, const QString& suggestedName,
                const StatusCallback& status = StatusCallback());
// An "Export CSV..." entry on the view's context menu.
void addExportAction(QAbstractItemView* view, const QString& suggestedName,
                     const StatusCallback& status = StatusCallback());
// Every table inside root gets the entry, named after the table.
void addExportActions(QWidget* root, const QString& namePrefix,
                      const StatusCallback& status = StatusCallback());
// The table File > Export means on this page: the one holding the focus, else the first visible one.
QAbstractItemView* tableToExport(QWidget* page);
QString suggestedFileName(const QString& prefix, const QAbstractItemView& view);

} // namespace TableExport
