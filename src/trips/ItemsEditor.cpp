/*
 * Shows a two-column table of named amounts for one trip and moves them between the screen and
 * storage; an ItemsEditorTexts value makes it the pay or the cost editor by giving its wording and
 * SQL table name. Rows enter through loadItems or the append methods, and a typed change goes
 * through onItemChanged, which tidies the cell and refreshes the totals. Totals and saving both
 * read the cell text back, so what is shown is what is stored. Database work goes through the
 * trip, which needs to be open with a positive id before rows are loaded or saved. Code that fills
 * cells blocks the table's signals, so only user edits mark the trip changed through itemChanged.
 */
#include "trips/ItemsEditor.h"

#include "common/TableRoles.h"
#include "common/TextLimits.h"
#include "trips/TripEditor.h"

#include "trips/EditableHistoryComboDelegate.h"
#include "trips/TripEditorTable.h"
#include "trips/TripFigures.h"
#include "trips/TripsRepository.h"
#include "widgets/FigureLabel.h"
#include "widgets/PageLayout.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Compared with the trimmed name in collectItems, so this limit takes effect when rows are
// collected for saving. QString::size counts UTF-16 units, so a character outside the basic plane
// counts as two.
constexpr int kMaxItemNameLength = TextLimits::kItemName;
} // namespace

// Besides wording, the set carries two working values: objectPrefix, from which the widgets'
// object names are built ("payItems" gives "payItemsTable"), and sqlTable, which selects the
// storage that is read and written.
ItemsEditorTexts ItemsEditorTexts::payItems()
{
    ItemsEditorTexts t;
    t.objectPrefix = QStringLiteral("payItems");
    t.groupTitle = QStringLiteral("Pay Items");
    t.addButton = QStringLiteral("Add Pay Item Row");
    t.removeButton = QStringLiteral("Remove Selected Pay Item");
    t.saveButton = QStringLiteral("Save Pay Items");
    t.initialSummary = QStringLiteral("Pay totals: no rows");
    // refreshItemsSummary fills %1 with the row count and %2 with the formatted total, so a
    // changed wording must keep both markers in these roles.
    t.summaryFormat = QStringLiteral("Pay totals: Rows %1 | Total Pay %2");
    t.sqlTable = QStringLiteral("trip_pay_items");
    t.loadFailedTitle = QStringLiteral("Load Pay Items Failed");
    t.saveFailedTitle = QStringLiteral("Save Pay Items Failed");
    t.missingNameTitle = QStringLiteral("Pay Item Missing Name");
    t.missingNameText =
        QStringLiteral("A pay item row has an amount but no name. Add a name or remove the row.");
    t.nameQueryErrorTitle = QStringLiteral("Pay Item Name Query Error");
    t.addedStatus = QStringLiteral("Added pay item row.");
    t.removedStatus = QStringLiteral("Removed selected pay item row.");
    t.noSelectionTitle = QStringLiteral("Remove Pay Item");
    t.noSelectionText = QStringLiteral("Select a pay item row first.");
    t.saveWithoutTripTitle = QStringLiteral("Save Pay Items");
    t.saveWithoutTripText = QStringLiteral("Load or save a trip before saving pay items.");
    t.savedStatus = QStringLiteral("Saved pay items for current trip.");
    return t;
}

// Fills the same fields as payItems. A field added to one set needs a value here too, because the
// editor code has no branch of its own for pay or cost.
ItemsEditorTexts ItemsEditorTexts::costItems()
{
    ItemsEditorTexts t;
    t.objectPrefix = QStringLiteral("costItems");
    t.groupTitle = QStringLiteral("Cost Items");
    t.addButton = QStringLiteral("Add Cost Item Row");
    t.removeButton = QStringLiteral("Remove Selected Cost Item");
    t.saveButton = QStringLiteral("Save Cost Items");
    t.initialSummary = QStringLiteral("Cost totals: no rows");
    t.summaryFormat = QStringLiteral("Cost totals: Rows %1 | Total Cost %2");
    t.sqlTable = QStringLiteral("trip_cost_items");
    t.loadFailedTitle = QStringLiteral("Load Cost Items Failed");
    t.saveFailedTitle = QStringLiteral("Save Cost Items Failed");
    t.missingNameTitle = QStringLiteral("Cost Item Missing Name");
    t.missingNameText =
        QStringLiteral("A cost item row has an amount but no name. Add a name or remove the row.");
    t.nameQueryErrorTitle = QStringLiteral("Cost Item Name Query Error");
    t.addedStatus = QStringLiteral("Added cost item row.");
    t.removedStatus = QStringLiteral("Removed selected cost item row.");
    t.noSelectionTitle = QStringLiteral("Remove Cost Item");
    t.noSelectionText = QStringLiteral("Select a cost item row first.");
    t.saveWithoutTripTitle = QStringLiteral("Save Cost Items");
    t.saveWithoutTripText = QStringLiteral("Load or save a trip before saving cost items.");
    t.savedStatus = QStringLiteral("Saved cost items for current trip.");
    return t;
}

ItemsEditor::ItemsEditor(const ItemsEditorTexts& texts, TripEditor* trip, QWidget* parent)
    : QGroupBox(texts.groupTitle, parent), m_texts(texts), m_trip(trip)
{
    setObjectName(texts.objectPrefix + QStringLiteral("Group"));
    // Created before the table because setNameHistory, called at the end of the constructor, fills
    // this model and hands it to the name column's delegate.
    m_historyModel = new QStringListModel(this);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    QPushButton* add =
        PageLayout::button(texts.addButton, texts.objectPrefix + QStringLiteral("AddButton"), this, buttons);
    QPushButton* remove = PageLayout::button(
        texts.removeButton, texts.objectPrefix + QStringLiteral("RemoveButton"), this, buttons);
    QPushButton* save = PageLayout::button(texts.saveButton,
                                           texts.objectPrefix + QStringLiteral("SaveButton"), this, buttons);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_table = new TripEditorTable(0, 2, this);
    m_table->setObjectName(texts.objectPrefix + QStringLiteral("Table"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Amount")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setMinimumHeight(90);
    layout->addWidget(m_table);

    // The initial text stays until the first refreshItemsSummary call replaces it with real
    // figures.
    m_summary = new FigureLabel(texts.initialSummary, this);
    m_summary->setObjectName(texts.objectPrefix + QStringLiteral("SummaryLabel"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    connect(add, &QPushButton::clicked, this, &ItemsEditor::addItemRow);
    connect(remove, &QPushButton::clicked, this, &ItemsEditor::removeSelectedItem);
    connect(save, &QPushButton::clicked, this, &ItemsEditor::saveItemsClicked);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        onItemChanged(item->row(), item->column());
        m_trip->markChanged(); // fills run with the table's signals blocked: this is the driver's edit
    });
    // An empty history still installs the name column's delegate, so names can be edited before
    // any history is read. It must follow the creation of the table.
    setNameHistory({});
}

// Normalizes an edited amount cell, then refreshes the totals. A name edit only reaches the
// refresh, which leaves the name as typed.
void ItemsEditor::onItemChanged(int row, int column)
{
    if (column == AmountColumn) {
        // The writes below would emit itemChanged again and re-enter this handler. Blocking the
        // widget leaves its model's signals alone, so the view still repaints.
        const QSignalBlocker blocker(m_table);
        if (QTableWidgetItem* item = m_table->item(row, column)) {
            bool number = false;
            double amount = parseTypedNumber(item->text(), &number, DollarSign | Parentheses);
            // a text that is no number stays as typed: the save refuses it, naming the text
            if (!number && !item->text().trimmed().isEmpty()) {
                item->setData(Qt::UserRole, QVariant());
                refreshItemsSummary();
                return;
            }
            // An amount too large to store is replaced by zero after the warning. The message has
            // to be built before setText below, while the cell still holds the typed text.
            if (!isStorableFigure(amount)) {
                UserPrompts::warning(this, QStringLiteral("Figure Too Large"),
                                     figureTooLargeText(QStringLiteral("Amount"), item->text()));
                amount = 0.0;
            }
            item->setText(formatMoney(amount));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setData(TableRoles::StoredValueRole, amount);
        }
    }
    refreshItemsSummary();
}

// Matching ignores case and surrounding spaces: with "Tolls" in the history, " tolls " becomes
// "Tolls". The save reads this cell, so the history's spelling is also the one stored. setText
// would emit itemChanged, so the callers here block the table's signals first.
void ItemsEditor::setNameCell(int row, const QString& name)
{
    // a name of the history shows as the history writes it, any other as typed
    const int historyRow = historyRowOf(name.trimmed());
    const QString shown = historyRow >= 0 ? m_historyModel->index(historyRow).data().toString() : name;
    if (QTableWidgetItem* item = m_table->item(row, NameColumn))
        item->setText(shown);
    else
        m_table->setItem(row, NameColumn, new QTableWidgetItem(shown));
}

// Gives the row in the history model, or -1 for an unknown name. Keys are case-folded when the map
// is built, so the lookup folds too; trimming is left to the caller.
int ItemsEditor::historyRowOf(const QString& name) const
{
    return m_historyRows.value(name.toCaseFolded(), -1);
}

QStringList ItemsEditor::nameHistory() const
{
    return m_historyModel->stringList();
}

void ItemsEditor::appendItem(const QString& name, double amount)
{
    appendItems({{name, amount}});
}

// Adds rows below the existing ones: with 3 rows and 2 items the table grows to 5 and rows 3 and 4
// are filled. Neither the summary nor the trip's changed mark is touched; addItemRow does both
// itself.
void ItemsEditor::appendItems(const QList<QPair<QString, double>>& items)
{
    const QSignalBlocker blocker(m_table);
    const int first = m_table->rowCount();
    m_table->setRowCount(first + int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        fillRow(first + i, items.at(i).first, items.at(i).second);
}

// Replaces the whole content, unlike appendItems. The summary is left to the caller, as loadItems
// does.
void ItemsEditor::showItems(const QList<QPair<QString, double>>& items)
{
    m_table->prepareRefill();
    const QSignalBlocker blocker(m_table);
    // the items of the rows shown before are refilled, not made anew: only surplus rows go
    m_table->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row)
        fillRow(row, items.at(row).first, items.at(row).second);
}

// Works for fresh and reused rows alike: a cell item is created only where none exists, and
// setItem passes its ownership to the table.
void ItemsEditor::fillRow(int row, const QString& name, double amount)
{
    setNameCell(row, name);
    QTableWidgetItem* amountItem = m_table->item(row, AmountColumn);
    if (!amountItem) {
        amountItem = new QTableWidgetItem();
        m_table->setItem(row, AmountColumn, amountItem);
    }
    amountItem->setText(formatMoney(amount));
    amountItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps the unformatted number beside the text. Totals and saving parse the text instead, so
    // text and role have to be set together.
    amountItem->setData(TableRoles::StoredValueRole, amount);
}

QString ItemsEditor::rowName(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, NameColumn);
    return item ? item->text().trimmed() : QString();
}

double ItemsEditor::rowAmount(int row, bool* ok) const
{
    const QTableWidgetItem* item = m_table->item(row, AmountColumn);
    return parseTypedNumber(item ? item->text() : QString(), ok);
}

int ItemsEditor::rowCount() const
{
    return m_table->rowCount();
}

// Only drops the row; the changed mark and the summary are up to the caller, as in
// removeSelectedItem.
void ItemsEditor::removeItemRow(int row)
{
    const QSignalBlocker blocker(m_table);
    m_table->removeRow(row);
}

// A row whose amount does not parse adds nothing, yet refreshItemsSummary still counts it: amounts
// of 100, 50 and an unreadable text show 3 rows and a total of 150.
double ItemsEditor::itemsTotal() const
{
    double total = 0.0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        bool ok = false;
        const double amount = rowAmount(row, &ok);
        if (ok)
            total += amount;
    }
    return total;
}

void ItemsEditor::refreshItemsSummary()
{
    m_summary->setText(m_texts.summaryFormat.arg(m_table->rowCount()).arg(formatMoney(itemsTotal())));
}

void ItemsEditor::clearItems()
{
    m_table->setRowCount(0);
    refreshItemsSummary();
}

// The row is appended with signals blocked, so the change must be marked here explicitly. If it is
// left with no name and a zero amount, collectItems skips it.
void ItemsEditor::addItemRow()
{
    appendItem(QString(), 0.0);
    m_trip->markChanged();
    m_trip->reportStatus(m_texts.addedStatus);
    refreshItemsSummary();
}

void ItemsEditor::removeSelectedItem()
{
    // currentRow is -1 when no cell is current, for example in an empty table.
    const int current = m_table->currentRow();
    if (current < 0) {
        UserPrompts::information(this, m_texts.noSelectionTitle, m_texts.noSelectionText);
        return;
    }
    removeItemRow(current);
    m_trip->markChanged();
    m_trip->reportStatus(m_texts.removedStatus);
    refreshItemsSummary();
}

// Shows the stored rows of the open trip. A trip without a positive id, or one that is not open,
// gets an empty table and no message.
void ItemsEditor::loadItems()
{
    if (!m_trip->isOpen() || m_trip->tripId() <= 0) {
        clearItems();
        return;
    }
    QList<TripWrites::ItemRow> stored;
    QString error;
    if (!m_trip->readItems(m_texts.sqlTable, stored, error)) {
        // Cleared before the message so that rows of the previously shown trip do not remain under
        // this one.
        clearItems();
        // a failed preparation shows its own reason, not "Parameter count mismatch"
        UserPrompts::critical(this, m_texts.loadFailedTitle, error);
        return;
    }
    QList<QPair<QString, double>> items;
    items.reserve(stored.size());
    for (const TripWrites::ItemRow& item : std::as_const(stored))
        items.append({item.name, item.amount});
    showItems(items);
    applyColumnWidths();
    refreshItemsSummary();
}

// Reads the rows in table order and stops at the first refusal with a warning. On false the list
// may already hold earlier rows, so the caller must discard it, as saveItems does.
bool ItemsEditor::collectItems(QList<TripWrites::ItemRow>& items)
{
    items.clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString name = rowName(row);
        const QTableWidgetItem* cell = m_table->item(row, AmountColumn);
        double amount = 0.0;
        // Rows are numbered from 1 for the reader: index 2 of the cost editor is named "Cost Items
        // row 3 Amount". The figure is checked before the name, so a bad amount is reported even
        // in a nameless row.
        const std::optional<TripEditor::Problem> refused =
            TripEditor::readFigure(QStringLiteral("%1 row %2 Amount").arg(m_texts.groupTitle).arg(row + 1),
                                   cell ? cell->text() : QString(), amount);
        if (refused) {
            UserPrompts::warning(this, refused->title, refused->text);
            return false;
        }
        if (name.size() > kMaxItemNameLength) {
            UserPrompts::warning(
                this, QStringLiteral("Name Too Long"),
                QStringLiteral("An item name may have at most %1 characters.").arg(kMaxItemNameLength));
            return false;
        }
        if (name.isEmpty()) {
            // A nameless row with a zero amount counts as unused and is left out without a
            // message; with any other amount it stops the save, so no money is dropped unnoticed.
            if (amount == 0.0)
                continue;
            UserPrompts::warning(this, m_texts.missingNameTitle, m_texts.missingNameText);
            return false;
        }
        items << TripWrites::ItemRow{name, amount};
    }
    return true;
}

void ItemsEditor::itemsSaved()
{
    // both editors' histories follow a save of either (the fuel save writes cost items)
    m_trip->itemNamesStored();
    refreshItemsSummary();
}

// All rows are validated before anything is written, so a refused row leaves the stored items as
// they were. Returns false without a message when there is no open, stored trip.
bool ItemsEditor::saveItems()
{
    if (!m_trip->isOpen() || m_trip->tripId() <= 0)
        return false;
    QList<TripWrites::ItemRow> items;
    if (!collectItems(items))
        return false;
    QString error;
    if (!m_trip->saveItems(m_texts.sqlTable, items, error)) {
        UserPrompts::critical(this, m_texts.saveFailedTitle, error);
        return false;
    }
    itemsSaved();
    return true;
}

void ItemsEditor::saveItemsClicked()
{
    // Asked here because saveItems refuses a trip without an id silently, and a click on the
    // button needs an answer.
    if (m_trip->tripId() <= 0) {
        UserPrompts::information(this, m_texts.saveWithoutTripTitle, m_texts.saveWithoutTripText);
        return;
    }
    // a refused or failed save keeps its own message; no success is reported for it
    if (!saveItems())
        return;
    refreshItemsSummary();
    m_trip->listSaved(m_texts.savedStatus);
}

// A trip that is not open gives an empty history and still returns true; only a failed query
// returns false. The new history is applied in each case, so an old list never survives a failure.
bool ItemsEditor::reloadNameHistory()
{
    QStringList history;
    bool ok = true;
    if (m_trip->isOpen()) {
        QString error;
        ok = TripsRepository::listItemNames(m_trip->database(), m_texts.sqlTable, history, error);
        if (!ok) {
            history.clear();
            UserPrompts::critical(this, m_texts.nameQueryErrorTitle, error);
        }
    }
    setNameHistory(history);
    return ok;
}

// Swaps the suggestion list and rebuilds the lookup map with it; both must come from the same
// list, since the map's values are rows of the model.
void ItemsEditor::setNameHistory(const QStringList& history)
{
    // the names as shown before, each shown again as the new history writes it
    QStringList names;
    names.reserve(m_table->rowCount());
    for (int row = 0; row < m_table->rowCount(); ++row)
        names << rowName(row);
    m_historyModel->setStringList(history);
    m_historyRows.clear();
    m_historyRows.reserve(history.size());
    // For "Tolls", "TOLLS", "Scale" the map holds "tolls" at 0 and "scale" at 2, so a row named
    // "TOLLS" is then shown as "Tolls".
    for (int i = 0; i < history.size(); ++i) {
        const QString key = history.at(i).toCaseFolded();
        if (!m_historyRows.contains(key)) // names differing only in case select the first, as findText does
            m_historyRows.insert(key, i);
    }
    // Made once. Later histories reach the delegate through the shared model, whose string list is
    // replaced above.
    if (!m_delegate) {
        m_delegate = new EditableHistoryComboDelegate(m_historyModel, m_table);
        m_table->setItemDelegateForColumn(NameColumn, m_delegate);
    }
    // Respelling names after a history change is not a user edit; without the block, each
    // rewritten cell would mark the trip changed.
    const QSignalBlocker blocker(m_table);
    for (int row = 0; row < m_table->rowCount(); ++row)
        setNameCell(row, names.at(row));
}

void ItemsEditor::applyColumnWidths()
{
    // Base widths in column order, Name then Amount, handed over with the current UI percentage.
    TableScaling::applyColumnWidths(m_table, {260, 120}, m_uiPercent);
}
