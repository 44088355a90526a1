#pragma once

#include <QDate>
#include <QString>

#include <functional>

class PageActions;
class QAction;
class QAbstractItemView;
class QWidget;

// Export of any table the driver reads to a CSV file, through the one core exporter. A cell with a
// TableRoles::StoredValueRole leaves with that value in place of its shown text.
namespace TableExport {

// Hears the line a finished export leaves for the status bar.
using DoneText = std::function<void(const QString& text)>;

// The rows and columns the view shows, in the order shown, header first.
bool writeViewCsv(const QAbstractItemView& view, const QString& path, QString& errorText);
// Asks for a file and writes the view to it; false when cancelled or failed (a failure is shown).
bool exportView(QWidget* parent, QAbstractItemView* view, const QString& suggestedName,
                const DoneText& done = DoneText());
// An "Export CSV..." entry on the view's context menu.
void addExportAction(QAbstractItemView* view, const QString& suggestedName,
                     const DoneText& done = DoneText());
// Every table inside root gets the entry, named after the table.
void addExportActions(QWidget* root, const QString& namePrefix, const DoneText& done = DoneText());
// The table File > Export means on this page: the one holding the focus, else the first visible one.
QAbstractItemView* tableToExport(QWidget* page);
// The page's own Export CSV command: the table tableToExport finds, in a file named after namePrefix.
QAction* addExportCommand(PageActions& actions, QWidget* page, const QString& namePrefix,
                          const DoneText& done);
// The page's and the table's words, each once, and the day: "trips 2027-01-02.csv".
QString suggestedFileName(const QString& prefix, const QAbstractItemView& view,
                          const QDate& day = QDate::currentDate());

} // namespace TableExport
