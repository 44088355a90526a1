/*
 * Shows a trip's fuel rows in an editable table, checks them and stores them together with the
 * cost items that mirror them. Loading fills the table with its signals blocked, while a driver's
 * edit runs through onItemChanged, which tidies the cell and recomputes the row's price and the
 * summary. Saving first brings the cost items editor in line with the fuel rows, then collects
 * both tables and writes them in one call. m_hadStoredFuelRows remembers whether the stored trip
 * had fuel amounts, which decides if an emptied table still clears the mirrored cost items.
 */
#include "trips/FuelEditor.h"

#include "common/TableRoles.h"
#include "trips/TripEditor.h"
#include "trips/TripWrites.h"

#include "data/DatabaseSchema.h"
#include "trips/FuelCostItems.h"
#include "trips/ItemsEditor.h"
#include "trips/TripEditorTable.h"
#include "trips/TripFuelScan.h"
#include "widgets/FigureLabel.h"
#include "widgets/PageLayout.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const QStringList& FuelEditor::fuelItemTypes()
{
    return FuelCostItems::fuelItemTypes();
}

QString FuelEditor::normalizeFuelItemType(const QString& text)
{
    return FuelCostItems::normalizeFuelItemType(text);
}

QString FuelEditor::costItemNameForFuelType(const QString& text)
{
    return FuelCostItems::costItemNameForFuelType(text);
}

bool FuelEditor::isFuelItemType(const QString& type)
{
    return FuelCostItems::isFuelItemType(type);
}

// The trip is used without a null check, so one must be given. The cost items editor may be null:
// syncing then does nothing and a save stops before writing.
FuelEditor::FuelEditor(TripEditor* trip, ItemsEditor* costItems, QWidget* parent)
    : QGroupBox(QStringLiteral("Fuel / DEF Details"), parent), m_trip(trip), m_costItems(costItems)
{
    setObjectName(QStringLiteral("fuelGroup"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    auto button = [this, buttons](const QString& text, const QString& name) {
        return PageLayout::button(text, name, this, buttons);
    };
    m_editButton = button(QStringLiteral("Edit Fuel Rows"), QStringLiteral("editFuelButton"));
    m_addButton = button(QStringLiteral("Add Row"), QStringLiteral("addFuelRowButton"));
    m_deleteButton = button(QStringLiteral("Delete Selected Row"), QStringLiteral("deleteFuelRowButton"));
    m_saveButton = button(QStringLiteral("Save Fuel Rows"), QStringLiteral("saveFuelButton"));
    m_scanButton = button(QStringLiteral("Scan Fuel From Settlement PDF"), QStringLiteral("scanFuelButton"));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_table = new TripEditorTable(0, 5, this);
    m_table->setObjectName(QStringLiteral("fuelTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Item Type"), QStringLiteral("Cost"),
                                        QStringLiteral("Discount"), QStringLiteral("Gallons"),
                                        QStringLiteral("$/Gal")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setMinimumHeight(100);
    // fillRow matches against this same list, so a filled cell holds a type that its own editor
    // offers.
    m_table->setColumnChoices(TypeColumn, fuelItemTypes());
    layout->addWidget(m_table);

    m_summary = new FigureLabel(QStringLiteral("Fuel totals: no rows"), this);
    m_summary->setObjectName(QStringLiteral("fuelSummaryLabel"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    connect(m_editButton, &QPushButton::clicked, this, [this] { setFuelEditing(true); });
    connect(m_addButton, &QPushButton::clicked, this, &FuelEditor::addRowClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &FuelEditor::deleteSelectedRow);
    connect(m_saveButton, &QPushButton::clicked, this, &FuelEditor::saveFuelRowsClicked);
    connect(m_scanButton, &QPushButton::clicked, this, [this] { TripFuelScan::run(this, m_trip); });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // updateRowPricePerGallon writes the computed cell with signals on; without this test that
        // write would start another recalculation and mark the trip changed.
        if (m_writingPriceCell)
            return;
        onItemChanged(item->row(), item->column());
        m_trip->markChanged(); // fills run with the table's signals blocked: this is the driver's edit
    });
    // Comes last because it touches the table and all five buttons, which must exist by then. The
    // editor starts out read-only.
    setFuelEditing(false);
}

// Editing is gated twice: the table's edit triggers decide whether an editor can open, and each
// item's flag decides for which cells. New rows get their flags from m_editing through fillRow.
void FuelEditor::setFuelEditing(bool on)
{
    m_editing = on;
    m_table->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    {
        // Changing an item's flags emits itemChanged, which would count as the driver's edit and
        // mark the trip changed.
        const QSignalBlocker blocker(m_table);
        for (int row = 0; row < m_table->rowCount(); ++row)
            applyItemFlags(row);
    }
    m_editButton->setEnabled(!on);
    m_addButton->setEnabled(on);
    m_deleteButton->setEnabled(on);
    m_saveButton->setEnabled(on);
    m_scanButton->setEnabled(true);
}

void FuelEditor::applyItemFlags(int row)
{
    for (int column = 0; column < m_table->columnCount(); ++column) {
        QTableWidgetItem* item = m_table->item(row, column);
        if (!item)
            continue;
        Qt::ItemFlags flags = item->flags();
        // The price column is computed and stays read-only even while editing; the test relies on
        // it coming after the typed columns.
        flags.setFlag(Qt::ItemIsEditable, m_editing && column <= GallonsColumn);
        item->setFlags(flags);
    }
}

// Gives the normalised type, so a synonym typed or stored in the cell compares like the listed
// type; a missing cell gives an empty text.
QString FuelEditor::rowType(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, TypeColumn);
    return item ? normalizeFuelItemType(item->text()) : QString();
}

double FuelEditor::cellNumber(int row, int column) const
{
    const QTableWidgetItem* item = m_table->item(row, column);
    return parseTypedNumber(item ? item->text() : QString());
}

// Shows the figure as money and keeps the number itself under StoredValueRole. cellNumber reads
// the text back, not that role, so the calculations here use the figure as displayed. Setting the
// text emits itemChanged, so callers block the table's signals first.
void FuelEditor::setMoneyCell(int row, int column, double value)
{
    QTableWidgetItem* item = m_table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        m_table->setItem(row, column, item);
    }
    item->setText(formatMoney(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setData(TableRoles::StoredValueRole, value);
}

// Appends a row and computes its price, but neither refreshes the summary nor marks the trip
// changed; addRowClicked does both after the call.
void FuelEditor::addFuelRow(const QString& type, double cost, double discount, const QString& gallonsText)
{
    {
        const QSignalBlocker blocker(m_table);
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        fillRow(row, type, cost, discount, gallonsText);
    }
    updateRowPricePerGallon(m_table->rowCount() - 1);
}

// Works on new rows and on rows already shown, reusing the items it finds. The table's signals
// must be blocked by the caller, or each cell written here would be handled as a driver's edit.
void FuelEditor::fillRow(int row, const QString& type, double cost, double discount,
                         const QString& gallonsText)
{
    // one of the item types the cell offers, as the list writes it; any other shows as the first
    const QString normalized = normalizeFuelItemType(type);
    const QStringList& types = fuelItemTypes();
    const auto known = std::find_if(types.cbegin(), types.cend(), [&](const QString& t) {
        return t.compare(normalized, Qt::CaseInsensitive) == 0;
    });
    const QString shownType = known != types.cend() ? *known : types.value(0);
    QTableWidgetItem* typeItem = m_table->item(row, TypeColumn);
    if (!typeItem) {
        typeItem = new QTableWidgetItem();
        m_table->setItem(row, TypeColumn, typeItem);
    }
    typeItem->setText(shownType);
    setMoneyCell(row, CostColumn, cost);
    setMoneyCell(row, DiscountColumn, discount);
    if (QTableWidgetItem* gallons = m_table->item(row, GallonsColumn))
        gallons->setText(gallonsText);
    else
        m_table->setItem(row, GallonsColumn, new QTableWidgetItem(gallonsText));
    // Only the item and its alignment are set here. A reused row keeps its former price text until
    // updateRowPricePerGallon runs.
    QTableWidgetItem* price = m_table->item(row, PricePerGallonColumn);
    if (!price) {
        price = new QTableWidgetItem();
        m_table->setItem(row, PricePerGallonColumn, price);
    }
    price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    applyItemFlags(row);
}

int FuelEditor::rowCount() const
{
    return m_table->rowCount();
}

// The price is the net cost per gallon to 4 decimals: cost 500, discount 20 and 120 gallons give
// 480 / 120 = 4. Without gallons, or for a type not priced per gallon, the text is emptied, which
// also removes a price that no longer applies.
void FuelEditor::updateRowPricePerGallon(int row)
{
    QTableWidgetItem* item = m_table->item(row, PricePerGallonColumn);
    if (!item) {
        item = new QTableWidgetItem();
        const QSignalBlocker blocker(m_table);
        m_table->setItem(row, PricePerGallonColumn, item);
    }
    const QString type = rowType(row);
    const double gallons = cellNumber(row, GallonsColumn);
    QString text;
    if (isFuelPerGallonType(type) && gallons > 0) {
        const double price =
            roundTo((cellNumber(row, CostColumn) - cellNumber(row, DiscountColumn)) / gallons, 4);
        text = formatPricePerGallon(price);
    }
    // The text, alignment and flags can each emit itemChanged, so the flag has to cover all three
    // calls and be cleared after the last.
    m_writingPriceCell = true;
    item->setText(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    m_writingPriceCell = false;
}

// Returns one entry per table row, blank ones included, so indexes match the table;
// collectFuelRows does the filtering.
QList<FuelRow> FuelEditor::fuelRows() const
{
    QList<FuelRow> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        FuelRow fuel;
        fuel.itemType = rowType(row);
        fuel.cost = cellNumber(row, CostColumn);
        fuel.discount = cellNumber(row, DiscountColumn);
        fuel.gallons = cellNumber(row, GallonsColumn);
        rows << fuel;
    }
    return rows;
}

// Recomputes every row's price, then the totals line. The totals come from the cost, discount and
// gallons cells, so they do not depend on the price texts; an average without gallons reads "n/a".
void FuelEditor::refreshFuelSummary()
{
    for (int row = 0; row < m_table->rowCount(); ++row)
        updateRowPricePerGallon(row);
    const FuelSummary summary = summarizeFuelRows(fuelRows());
    const auto average = [](double gallons, double price) {
        return gallons > 0 ? formatPricePerGallon(price) + QStringLiteral("/gal") : QStringLiteral("n/a");
    };
    m_summary->setText(QStringLiteral("Fuel totals: Rows %1 | Cost %2 | Discount %3 | Net %4 | Gallons %5 | "
                                      "Truck avg %6 | Reefer avg %7")
                           .arg(summary.rowCount)
                           .arg(formatMoney(summary.totalCost), formatMoney(summary.totalDiscount),
                                formatMoney(summary.netCost), formatFixed(summary.totalGallons, 3),
                                average(summary.truckGallons, summary.truckPricePerGallon),
                                average(summary.reeferGallons, summary.reeferPricePerGallon)));
}

// Runs after a cell was edited. Cost, discount and gallons are parsed and checked, and cost and
// discount are rewritten as money; then the row's price and the summary follow from the new
// contents.
void FuelEditor::onItemChanged(int row, int column)
{
    if (column == CostColumn || column == DiscountColumn || column == GallonsColumn) {
        // Rewriting the edited cell below would otherwise call this method again for the same
        // cell.
        const QSignalBlocker blocker(m_table);
        QTableWidgetItem* item = m_table->item(row, column);
        bool number = false;
        const double typed =
            parseTypedNumber(item ? item->text() : QString(), &number, DollarSign | Parentheses);
        // a text that is no number stays as typed: the save refuses it, naming the text
        if (item && !number && !item->text().trimmed().isEmpty()) {
            // The price and totals must still reflect the changed cell. Returning leaves only this
            // method, so the caller goes on to mark the trip changed.
            updateRowPricePerGallon(row);
            refreshFuelSummary();
            return;
        }
        const bool tooLarge = item && !isStorableFigure(typed);
        // The message quotes the cell's text, so it has to be shown before the cell is reset to 0.
        if (tooLarge)
            UserPrompts::warning(this, QStringLiteral("Figure Too Large"),
                                 figureTooLargeText(m_table->horizontalHeaderItem(column)
                                                        ? m_table->horizontalHeaderItem(column)->text()
                                                        : QStringLiteral("Amount"),
                                                    item->text()));
        // Gallons keep the text as typed, with however many decimals, and are overwritten only
        // when too large.
        if (item && column != GallonsColumn)
            setMoneyCell(row, column, tooLarge ? 0.0 : typed);
        else if (tooLarge)
            item->setText(QStringLiteral("0"));
    }
    // A change of type matters here as well, since it decides whether the row has a price per
    // gallon at all.
    if (column <= GallonsColumn)
        updateRowPricePerGallon(row);
    refreshFuelSummary();
}

// Leaves m_hadStoredFuelRows alone and does not mark the trip changed. If the stored trip had fuel
// amounts, the next sync therefore still removes the cost items they mirrored.
void FuelEditor::clearFuelRows()
{
    m_table->setRowCount(0);
    refreshFuelSummary();
}

void FuelEditor::addRowClicked()
{
    addFuelRow(QStringLiteral("Truck Fuel"), 0.0, 0.0, QStringLiteral("0.000"));
    // addFuelRow fills the row with signals blocked, so the change handler never sees it and the
    // trip must be marked by hand.
    m_trip->markChanged();
    m_trip->reportStatus(QStringLiteral("Added fuel/detail row."));
    refreshFuelSummary();
}

void FuelEditor::deleteSelectedRow()
{
    const int current = m_table->currentRow();
    if (current < 0) {
        UserPrompts::information(this, QStringLiteral("Remove Fuel Detail"),
                                 QStringLiteral("Select a fuel/detail row first."));
        return;
    }
    {
        const QSignalBlocker blocker(m_table);
        m_table->removeRow(current);
    }
    // As with adding, the removal ran with signals blocked and has to be reported to the trip
    // here.
    m_trip->markChanged();
    m_trip->reportStatus(QStringLiteral("Removed selected fuel/detail row."));
    refreshFuelSummary();
}

// Replaces the table's contents with the stored rows of the open trip. A failed first read leads
// to one attempt at making the table and one more read; if that fails too, the editor is left
// empty.
void FuelEditor::loadFuelRows()
{
    // Reset before anything can return early: after a failed read or for an unsaved trip, an empty
    // table must not cause hand-typed fuel cost items to be removed.
    m_hadStoredFuelRows = false;
    if (!m_trip->isOpen() || m_trip->tripId() <= 0) {
        clearFuelRows();
        return;
    }
    // the table was made when the file was opened; only a file that lost it since then needs it made
    // (or its message) before the rows can be read
    QList<TripsRepository::StoredFuelRow> stored;
    QString error;
    if (!m_trip->readFuelRows(stored, error)) {
        // Cleared before the repair is tried, so no message or early return leaves the previous
        // trip's rows on screen.
        clearFuelRows();
        if (!DatabaseSchema::ensureTripDetailItems(m_trip->database(), error)) {
            UserPrompts::critical(this, QStringLiteral("Trip Detail Setup Error"), error);
            return;
        }
        if (!m_trip->readFuelRows(stored, error)) {
            UserPrompts::critical(this, QStringLiteral("Load Fuel Details Failed"), error);
            return;
        }
    }
    m_table->prepareRefill();
    {
        const QSignalBlocker blocker(m_table);
        // Rows are refilled in place: with 5 shown and 3 stored, rows 0 to 2 are overwritten and
        // the last two are cut off; with more stored than shown, the missing rows are inserted.
        for (int row = 0; row < stored.size(); ++row) {
            const TripsRepository::StoredFuelRow& fuel = stored.at(row);
            if (row >= m_table->rowCount())
                m_table->insertRow(row);
            fillRow(row, fuel.fuel.itemType, fuel.fuel.cost, fuel.fuel.discount, fuel.gallonsText);
        }
        // the items of the rows shown before are refilled, not made anew: only surplus rows go
        m_table->setRowCount(int(stored.size()));
    }
    // Read back from the table, so it must follow the fill. Stored rows whose figures are all zero
    // count as no fuel rows.
    m_hadStoredFuelRows = FuelCostItems::hasFuelAmounts(fuelRows());
    applyColumnWidths();
    refreshFuelSummary();
}

// Makes sure the detail table exists before a save writes to it, and tells the user when it cannot
// be made.
bool FuelEditor::prepareFuelTable()
{
    QString error;
    if (DatabaseSchema::ensureTripDetailItems(m_trip->database(), error))
        return true;
    UserPrompts::critical(this, QStringLiteral("Trip Detail Setup Error"), error);
    return false;
}

// Gathers the rows to store and stops at the first one refused, after telling the user why. On
// false the list may already hold the rows before it, so the caller must not use it.
bool FuelEditor::collectFuelRows(QList<FuelRow>& counted)
{
    counted.clear();
    // Comes first because fuelRows parses the cells without reporting a text that is no number.
    if (!checkTypedFigures())
        return false;
    const QList<FuelRow> rows = fuelRows();
    for (const FuelRow& row : rows) {
        // A type alone is enough to count, so a row just added with all figures at 0 is collected
        // too; only a row with neither type nor figures is skipped.
        const bool counts =
            !row.itemType.trimmed().isEmpty() || row.cost != 0.0 || row.discount != 0.0 || row.gallons != 0.0;
        if (!counts)
            continue;
        if (row.itemType.trimmed().isEmpty()) {
            UserPrompts::warning(
                this, QStringLiteral("Fuel Detail Missing Type"),
                QStringLiteral("A fuel/detail row has values but no item type. Add an item type or "
                               "remove the row."));
            return false;
        }
        if (!isFuelItemType(row.itemType)) {
            UserPrompts::warning(
                this, QStringLiteral("Fuel Detail Invalid Type"),
                QStringLiteral("Fuel/detail item type must be Truck Fuel, Reefer Fuel, or Def."));
            return false;
        }
        counted << row;
    }
    return true;
}

// Checks every typed figure by the trip's common rule and stops at the first refusal. Rows are
// named counting from 1, so the cost cell at index 1 is reported as "Fuel row 2 Cost".
bool FuelEditor::checkTypedFigures()
{
    for (int row = 0; row < m_table->rowCount(); ++row)
        for (const int column : {int(CostColumn), int(DiscountColumn), int(GallonsColumn)}) {
            const QTableWidgetItem* item = m_table->item(row, column);
            const QTableWidgetItem* header = m_table->horizontalHeaderItem(column);
            double value = 0.0;
            const std::optional<TripEditor::Problem> refused = TripEditor::readFigure(
                QStringLiteral("Fuel row %1 %2").arg(row + 1).arg(header ? header->text() : QString()),
                item ? item->text() : QString(), value);
            if (refused) {
                UserPrompts::warning(this, refused->title, refused->text);
                return false;
            }
        }
    return true;
}

// To be called with the rows just written, once the write has succeeded. From then on an emptied
// table clears the mirrored cost items if those rows carried any amounts.
void FuelEditor::fuelRowsStored(const QList<FuelRow>& rows)
{
    m_hadStoredFuelRows = FuelCostItems::hasFuelAmounts(rows);
}

// Applies the rule of FuelCostItems::mirrorFuelIntoCostItems directly to the cost items editor:
// the fuel items go, the others keep their order, and the new totals are appended. Running it
// again with the same fuel rows gives the same items.
void FuelEditor::syncFuelIntoCostItems()
{
    if (!m_costItems)
        return;
    // a hand-typed Truck Fuel of a trip without fuel rows is the driver's figure, not a stale mirror
    if (!FuelCostItems::fuelRowsReplaceCostItems(fuelRows(), m_hadStoredFuelRows))
        return;
    // Goes from the last row up, because removing a row shifts those below it and a forward loop
    // would skip the next one.
    for (int row = m_costItems->rowCount() - 1; row >= 0; --row)
        if (FuelCostItems::isMirroredCostItem(m_costItems->rowName(row)))
            m_costItems->removeItemRow(row);
    for (const FuelCostItems::CostTotal& total : FuelCostItems::fuelCostTotals(fuelRows()))
        m_costItems->appendItem(total.name, total.amount);
    m_costItems->applyColumnWidths();
    m_costItems->refreshItemsSummary();
}

// Stores the fuel rows on their own, without a save of the whole trip. It needs a trip that
// already has an id, since the rows are stored under it.
void FuelEditor::saveFuelRowsClicked()
{
    if (m_trip->tripId() <= 0) {
        UserPrompts::information(this, QStringLiteral("Save Fuel Rows"),
                                 QStringLiteral("Load or save a trip before saving fuel rows."));
        return;
    }
    for (int row = 0; row < m_table->rowCount(); ++row)
        updateRowPricePerGallon(row);
    // Must come before collectItems, so that the collected costs already contain the new fuel
    // totals.
    syncFuelIntoCostItems();
    if (!m_trip->isOpen() || !m_costItems || !prepareFuelTable())
        return;
    QList<TripWrites::ItemRow> costs;
    QList<FuelRow> rows;
    // Both tables have to pass their checks before anything is written; if either is refused, the
    // stored trip stays as it was.
    if (!m_costItems->collectItems(costs) || !collectFuelRows(rows))
        return;
    // the fuel rows and the cost items that mirror them are stored together or not at all
    QString error;
    if (!m_trip->saveFuelRows(costs, rows, error)) {
        UserPrompts::critical(this, QStringLiteral("Save Fuel Details Failed"), error);
        return;
    }
    // Reached only after a successful write. Until then the cost items stay unsaved, the record of
    // stored fuel rows is unchanged and editing stays open, so the driver can correct the rows and
    // try again.
    m_costItems->itemsSaved();
    fuelRowsStored(rows);
    refreshFuelSummary();
    setFuelEditing(false);
    // the list row shows the stored totals
    m_trip->listSaved(QStringLiteral("Saved fuel/detail rows."));
}

void FuelEditor::applyColumnWidths()
{
    // The widths are listed in column order, one for each of the five columns.
    TableScaling::applyColumnWidths(m_table, {150, 120, 120, 120, 120}, m_uiPercent);
}
