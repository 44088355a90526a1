#include "widgets/TableExport.h"

#include "common/CsvWriter.h"
#include "common/TableRoles.h"
#include "widgets/PageActions.h"
#include "widgets/UserPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>

#include <algorithm>

namespace TableExport {

namespace {
const char* kExportActionName = "exportCsvAction";

// the context-menu entry, told apart from the view's other actions by its class, not its name
class ExportCsvAction : public QAction
{
public:
    using QAction::QAction;
};

bool hasExportAction(const QAbstractItemView& view)
{
    const QList<QAction*> actions = view.actions();
    return std::any_of(actions.begin(), actions.end(),
                       [](QAction* action) { return dynamic_cast<ExportCsvAction*>(action) != nullptr; });
}

// "tripsTable" and "Pay Totals" become "trips-table" and "pay-totals"
QString words(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            if (c.isUpper() && !out.isEmpty() && !out.endsWith(QLatin1Char('-')))
                out += QLatin1Char('-');
            out += c.toLower();
        } else if (!out.isEmpty() && !out.endsWith(QLatin1Char('-'))) {
            out += QLatin1Char('-');
        }
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}
// The unit a shown figure carries: "$", "$/mi", "$/hr", "$/gal"; empty for any other text.
QString unitOf(const QString& shown)
{
    static const QRegularExpression money(
        QStringLiteral("^\\s*\\(?\\s*-?\\s*\\$\\s*\\(?-?[\\d,]+(?:\\.\\d+)?\\)?\\s*(/mi|/hr|/gal)?\\s*$"));
    const QRegularExpressionMatch match = money.match(shown);
    return match.hasMatch() ? QStringLiteral("$") + match.captured(1) : QString();
}

// An export writes figures plain, so a column whose figures all carry one unit says it in its header
// ("Linehaul ($)"); the marks a header shows for the driver's eye stay on the page.
void putUnitsInHeader(const QAbstractItemModel& model, const QList<int>& rows, const QList<int>& columns,
                      QStringList& header)
{
    for (int i = 0; i < columns.size() && i < header.size(); ++i) {
        QString& name = header[i];
        name = name.trimmed();
        if (name.contains(QLatin1String("($")))
            continue;
        QString unit;
        bool mixed = false;
        for (const int row : rows) {
            const QModelIndex index = model.index(row, columns.at(i));
            // a model that knows its cells' units saves making their shown text
            const QVariant known = model.data(index, TableRoles::ExportUnitRole);
            QString cellUnit;
            if (known.isValid()) {
                cellUnit = known.toString();
            } else {
                const QString shown = model.data(index, Qt::DisplayRole).toString();
                if (shown.isEmpty() || shown.contains(QLatin1String(" - ")))
                    continue; // a blank or a range says nothing against the column's unit
                cellUnit = unitOf(shown);
            }
            if (cellUnit.isEmpty() || (!unit.isEmpty() && cellUnit != unit)) {
                mixed = true;
                break;
            }
            unit = cellUnit;
        }
        if (!mixed && !unit.isEmpty())
            name += QStringLiteral(" (") + unit + QLatin1Char(')');
    }
}

} // namespace

bool writeViewCsv(const QAbstractItemView& view, const QString& path, QString& errorText)
{
    errorText.clear();
    const QAbstractItemModel* model = view.model();
    if (!model) {
        errorText = QStringLiteral("The table has nothing to export.");
        return false;
    }
    CsvWriter::ModelExport options;
    // a cell that shows less than it holds (a shortened note, a formatted figure) leaves as stored
    options.rawRole = TableRoles::StoredValueRole;
    const auto* table = qobject_cast<const QTableView*>(&view);
    // what the driver sees: the shown columns in their visual order, rows a filter hid left out
    if (table) {
        QList<int> columns;
        const QHeaderView* header = table->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!table->isColumnHidden(logical))
                columns << logical;
        }
        QList<int> rows;
        for (int row = 0; row < model->rowCount(); ++row)
            if (!table->isRowHidden(row))
                rows << row;
        options.columns = columns;
        options.rows = rows;
    }
    QList<int> allRows;
    QList<int> allColumns;
    if (!options.rows)
        for (int row = 0; row < model->rowCount(); ++row)
            allRows << row;
    if (!options.columns)
        for (int column = 0; column < model->columnCount(); ++column)
            allColumns << column;
    const QList<int>& columns = options.columns ? *options.columns : allColumns;
    QStringList header;
    for (const int column : columns)
        header << CsvWriter::headerText(
            model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    putUnitsInHeader(*model, options.rows ? *options.rows : allRows, columns, header);
    options.headerNames = header;
    // the rows leave in chunks straight from the model, never as one table of texts
    return CsvWriter::writeModel(path, *model, errorText, options);
}

QString suggestedFileName(const QString& prefix, const QAbstractItemView& view, const QDate& day)
{
    // the page's words, then the table's that add to them: "Trips" and "tripsTable" make "trips"
    QStringList name = words(prefix).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (const QString& word : words(view.objectName()).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (word != QLatin1String("table") && word != QLatin1String("view") && !name.contains(word))
            name << word;
    }
    if (name.isEmpty())
        name << QStringLiteral("table");
    return name.join(QLatin1Char(' ')) + QLatin1Char(' ') + day.toString(Qt::ISODate) +
           QStringLiteral(".csv");
}

bool exportView(QWidget* parent, QAbstractItemView* view, const QString& suggestedName, const DoneText& done)
{
    const QString title = QStringLiteral("Export CSV");
    if (!view || !view->model()) {
        UserPrompts::information(parent, title, QStringLiteral("There is no table on this page to export."));
        return false;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString path = UserPrompts::saveFileName(parent, QStringLiteral("Export CSV..."),
                                             QDir(folder).filePath(suggestedName),
                                             QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    if (path.trimmed().isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    QString error;
    if (!writeViewCsv(*view, path, error)) {
        UserPrompts::critical(parent, QStringLiteral("Export CSV Failed"), error);
        return false;
    }
    if (done)
        done(QStringLiteral("Exported table to ") + QDir::toNativeSeparators(path) + QLatin1Char('.'));
    return true;
}

void addExportAction(QAbstractItemView* view, const QString& suggestedName, const DoneText& done)
{
    if (!view || hasExportAction(*view))
        return;
    // a table with a menu of its own keeps it; File > Export still reaches it
    if (view->contextMenuPolicy() != Qt::DefaultContextMenu &&
        view->contextMenuPolicy() != Qt::ActionsContextMenu)
        return;
    auto* action = new ExportCsvAction(QStringLiteral("Export CSV..."), view);
    action->setObjectName(QLatin1String(kExportActionName));
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addAction(action);
    QObject::connect(action, &QAction::triggered, view,
                     [view, suggestedName, done] { exportView(view->window(), view, suggestedName, done); });
}

void addExportActions(QWidget* root, const QString& namePrefix, const DoneText& done)
{
    if (!root)
        return;
    const QList<QTableView*> tables = root->findChildren<QTableView*>();
    for (QTableView* table : tables)
        addExportAction(table, suggestedFileName(namePrefix, *table), done);
}

QAbstractItemView* tableToExport(QWidget* page)
{
    if (!page)
        return nullptr;
    // The focus may be on a widget inside the table, such as a cell editor, so the search climbs
    // through the parents. A focused table outside the page does not count.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QTableView*>(w); view && page->isAncestorOf(view))
            return view;
    }
    // Without a focused table, one that has rows is preferred; an empty one is returned only when
    // no visible table has any. isVisibleTo leaves out tables on hidden tabs of the page.
    const QList<QTableView*> tables = page->findChildren<QTableView*>();
    for (QTableView* table : tables)
        if (table->isVisibleTo(page) && table->model() && table->model()->rowCount() > 0)
            return table;
    for (QTableView* table : tables)
        if (table->isVisibleTo(page))
            return table;
    return nullptr;
}

QAction* addExportCommand(PageActions& actions, QWidget* page, const QString& namePrefix,
                          const DoneText& done)
{
    QAction* command = actions.add(PageAction::ExportCsv, QStringLiteral("Export CSV..."));
    QObject::connect(command, &QAction::triggered, page, [page, namePrefix, done] {
        QAbstractItemView* view = tableToExport(page);
        exportView(page->window(), view, view ? suggestedFileName(namePrefix, *view) : QString(), done);
    });
    return command;
}

} // namespace TableExport
