/*
 * Shows the pay figures of one year or one payweek from an opened trips database, and opens
 * dialogs that break them down. The year list is filled first, then the payweek list that depends
 * on it, and then refreshTotals reads three sets of figures and fills the three tables only if
 * none of them reports an error. The non-trip and fuel records of the last refresh stay in
 * members, and the detail dialogs are built from these without another read. The weekly breakdowns
 * query the database again instead, for the whole selected year. Errors met while filling the
 * lists are stored and shown by the refresh that follows.
 */
#include "totals/PayTotalsPage.h"

#include "common/AppSettings.h"
#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "totals/BreakdownDialog.h"
#include "totals/SharedLineChartWidget.h"
#include "widgets/FittedTableView.h"
#include "widgets/PageConnection.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace PayTotalsRepository;

namespace {

// Qt keeps database connections by name for the whole program, so this name must stay different
// from those of other connections.
const QString kConnectionName = QStringLiteral("pay_totals_trips_connection");
// selectedPayweek recognises this entry by its opening words when an item has no data, so a new
// wording must still begin with "All Payweeks".
const QString kAllPayweeks = QStringLiteral("All Payweeks (Year Total)");
const QString kEmDash = QStringLiteral(" \u2014 ");

// The view gets the model directly, with no sorting or filtering proxy between them. The row of a
// clicked index is therefore the model's own row, and the click handlers rely on that when they
// look up a record. The view does not own the model; the page does.
void configureView(QTableView* table, QAbstractItemModel* model)
{
    table->setModel(model);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// The item-based counterpart of configureView, used for the tables inside the dialogs, which hold
// plain cells and no records.
void configureTable(QTableWidget* table, const QStringList& headers)
{
    // The columns must exist before the labels are set, because labels beyond the column count are
    // dropped.
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// The row must already have been inserted, since setItem does nothing useful for a row out of
// range. The table takes ownership of each new item. Cells are placed from column 0 onwards, so
// their order must match the headers given to configureTable.
void setRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

// A zero price means that no average could be formed, so zero and negative prices read "n/a"
// instead of a misleading price. Only the text changes: the fuel model still hands out the number
// itself beside it.
QString perGallonText(double price)
{
    return price > 0 ? formatPricePerGallon(price) + QStringLiteral("/gal") : QStringLiteral("n/a");
}

// Builds the explanation label at the head of a group. The object name identifies it, and word
// wrap lets the long texts set by the show methods grow downwards instead of widening the page.
QLabel* infoLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // the full text, never squeezed by the tables below it
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// The key of a core row's weekly breakdown: the metric whose label the row carries, if any.
QString metricKeyOf(const QString& label)
{
    // The comparison is exact, including case and spaces. A label that matches no definition gives
    // an empty key, and openWeeklyBreakdown then returns without opening anything.
    for (const MetricDefinition& metric : metricDefinitions())
        if (metric.label == label)
            return metric.key;
    return QString();
}

// A column that has only a text; its numeric slot stays empty. Callers must name the record type,
// as in textColumn<CoreRow>, because the compiler cannot deduce it from a lambda passed as a
// std::function.
template <typename Record>
typename RecordTableModel<Record>::Column textColumn(const QString& header,
                                                     std::function<QString(const Record&)> text)
{
    return {header, std::move(text), {}};
}

// A column that shows a formatted text and also gives the plain number behind it, so a money cell
// keeps its double value and nobody has to parse the text back.
template <typename Record>
typename RecordTableModel<Record>::Column numberColumn(const QString& header,
                                                       std::function<QString(const Record&)> text,
                                                       std::function<double(const Record&)> number)
{
    // The number function is captured by value because the column outlives this call; a reference
    // to the parameter would dangle.
    return {header, std::move(text), [number](const Record& record) { return QVariant(number(record)); }};
}

} // namespace

// Builds the page from top to bottom, then connects the signals. No file is opened here, so the
// labels start with placeholder texts and the tables start empty. Widgets and models get a parent,
// so Qt's object tree deletes them with the page.
PayTotalsPage::PayTotalsPage(DatabaseSession* session, QWidget* parent) : QWidget(parent)
{
    m_connection = new PageConnection(session, PageConnection::File::Trips, kConnectionName, this);
    // Both callbacks are only stored at this point. They use labels and combo boxes that are
    // created further down, so they must not run before the constructor has finished.
    m_connection->prepare = [this](const QString& path) {
        m_databaseLabel->setText(QStringLiteral("Database: ") + path);
        setStatus(QStringLiteral("Pay Totals opened trips DB: ") + path);
    };
    // The order matters: reloadPayweeks reads the year combo, and refreshTotals reads both combos
    // along with the errors that the two reloads left behind.
    m_connection->reload = [this] {
        reloadYears();
        reloadPayweeks();
        refreshTotals();
    };
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 10, PageLayout::Frame::Flush);
    page.scroll->setObjectName(QStringLiteral("payTotalsScrollArea"));
    QWidget* container = page.content;
    QVBoxLayout* layout = page.layout;

    m_titleLabel = new QLabel(QStringLiteral("Pay Totals"), container);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    layout->addWidget(m_titleLabel);

    auto* controls = new QHBoxLayout();
    QPushButton* openButton = PageLayout::button(QStringLiteral("Open trips.db"),
                                                 QStringLiteral("openTripsButton"), container, controls);
    QPushButton* refreshButton =
        PageLayout::button(QStringLiteral("Refresh"), QStringLiteral("refreshButton"), container, controls);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(QStringLiteral("Year:"), container));
    m_yearCombo = new QComboBox(container);
    m_yearCombo->setObjectName(QStringLiteral("yearCombo"));
    m_yearCombo->setMinimumWidth(110);
    controls->addWidget(m_yearCombo);
    controls->addWidget(new QLabel(QStringLiteral("Payweek:"), container));
    m_payweekCombo = new QComboBox(container);
    m_payweekCombo->setObjectName(QStringLiteral("payweekCombo"));
    m_payweekCombo->setMinimumWidth(150);
    m_payweekCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    controls->addWidget(m_payweekCombo);
    controls->addStretch();
    layout->addLayout(controls);

    m_databaseLabel = new QLabel(QStringLiteral("Database: not opened"), container);
    m_databaseLabel->setObjectName(QStringLiteral("databaseLabel"));
    layout->addWidget(m_databaseLabel);
    m_scopeLabel = new QLabel(QStringLiteral("Scope: none selected"), container);
    m_scopeLabel->setObjectName(QStringLiteral("scopeLabel"));
    layout->addWidget(m_scopeLabel);

    auto* coreGroup = new QGroupBox(QStringLiteral("Core Totals"), container);
    coreGroup->setObjectName(QStringLiteral("coreGroup"));
    auto* coreLayout = new QVBoxLayout(coreGroup);
    m_coreInfoLabel = infoLabel(QStringLiteral("Open trips.db to calculate Pay Totals."),
                                QStringLiteral("coreInfoLabel"), coreGroup);
    coreLayout->addWidget(m_coreInfoLabel);
    // The record's metricKey is handed over as the row's key. The model belongs to the page and
    // not to the view, because a Qt view does not take ownership of its model.
    m_coreModel = new RecordTableModel<CoreRow>(
        {textColumn<CoreRow>(QStringLiteral("Metric"), [](const CoreRow& r) { return r.label; }),
         numberColumn<CoreRow>(
             QStringLiteral("Value"), [](const CoreRow& r) { return r.valueText; },
             [](const CoreRow& r) { return r.value; })},
        [](const CoreRow& r) { return QVariant(r.metricKey); }, this);
    // the CPM rows say what goes into them, as the CPM columns of the other pages do
    m_coreModel->setRowData([](const CoreRow& r, int role) {
        // For roles other than the tooltip, and for rows without a special explanation, an invalid
        // QVariant says that this function has nothing to add.
        if (role != Qt::ToolTipRole)
            return QVariant();
        if (r.metricKey == QLatin1String("cpm_net_revenue"))
            return QVariant(cpmDefinition());
        if (r.metricKey == QLatin1String("cpm_total_revenue"))
            return QVariant(totalRevenueCpmDefinition());
        return QVariant();
    });
    m_coreTable = new QTableView(coreGroup);
    m_coreTable->setObjectName(QStringLiteral("coreTable"));
    configureView(m_coreTable, m_coreModel);
    coreLayout->addWidget(m_coreTable, 1);
    layout->addWidget(coreGroup, 2);

    auto* nonTripGroup = new QGroupBox(QStringLiteral("Non-Trip Settlement Totals"), container);
    nonTripGroup->setObjectName(QStringLiteral("nonTripGroup"));
    auto* nonTripLayout = new QVBoxLayout(nonTripGroup);
    m_nonTripInfoLabel = infoLabel(
        QStringLiteral("Non-trip settlement totals will appear after opening trips.db and selecting a "
                       "scope."),
        QStringLiteral("nonTripInfoLabel"), nonTripGroup);
    nonTripLayout->addWidget(m_nonTripInfoLabel);
    auto* nonTripButtons = new QHBoxLayout();
    QPushButton* nonTripButton =
        PageLayout::button(QStringLiteral("Open Non-Trip Settlement Breakdown"),
                           QStringLiteral("openNonTripBreakdownButton"), nonTripGroup, nonTripButtons);
    nonTripButtons->addStretch();
    nonTripLayout->addLayout(nonTripButtons);
    using Group = NonTripGroup;
    // The key function is left empty because a group has no single metric key. A click identifies
    // its group by category, kind and item name instead, in openNonTripBreakdown.
    m_nonTripModel = new RecordTableModel<Group>(
        {textColumn<Group>(QStringLiteral("Category"), [](const Group& g) { return g.category; }),
         textColumn<Group>(QStringLiteral("Kind"), [](const Group& g) { return g.kind; }),
         textColumn<Group>(QStringLiteral("Item Name"),
                           [](const Group& g) { return g.itemName.isEmpty() ? kBlankItemName : g.itemName; }),
         numberColumn<Group>(
             QStringLiteral("Rows"), [](const Group& g) { return QString::number(g.rowCount); },
             [](const Group& g) { return double(g.rowCount); }),
         numberColumn<Group>(
             QStringLiteral("Total"), [](const Group& g) { return formatMoney(g.total); },
             [](const Group& g) { return g.total; }),
         numberColumn<Group>(
             QStringLiteral("Net Impact"), [](const Group& g) { return formatMoney(g.netImpact); },
             [](const Group& g) { return g.netImpact; })},
        {}, this);
    m_nonTripTable = new QTableView(nonTripGroup);
    m_nonTripTable->setObjectName(QStringLiteral("nonTripTable"));
    configureView(m_nonTripTable, m_nonTripModel);
    nonTripLayout->addWidget(m_nonTripTable, 1);
    layout->addWidget(nonTripGroup, 2);

    auto* fuelGroup = new QGroupBox(QStringLiteral("Fuel / DEF Analytics"), container);
    fuelGroup->setObjectName(QStringLiteral("fuelGroup"));
    auto* fuelLayout = new QVBoxLayout(fuelGroup);
    m_fuelInfoLabel =
        infoLabel(QStringLiteral("Fuel analytics will appear after opening trips.db and selecting a scope."),
                  QStringLiteral("fuelInfoLabel"), fuelGroup);
    fuelLayout->addWidget(m_fuelInfoLabel);
    auto* fuelButtons = new QHBoxLayout();
    QPushButton* fuelButton =
        PageLayout::button(QStringLiteral("Open Fuel Breakdown"), QStringLiteral("openFuelBreakdownButton"),
                           fuelGroup, fuelButtons);
    QPushButton* truckButton = PageLayout::button(QStringLiteral("Truck Fuel"),
                                                  QStringLiteral("truckFuelButton"), fuelGroup, fuelButtons);
    QPushButton* reeferButton = PageLayout::button(
        QStringLiteral("Reefer Fuel"), QStringLiteral("reeferFuelButton"), fuelGroup, fuelButtons);
    QPushButton* defButton =
        PageLayout::button(QStringLiteral("DEF"), QStringLiteral("defButton"), fuelGroup, fuelButtons);
    fuelButtons->addStretch();
    fuelLayout->addLayout(fuelButtons);
    // The seven columns read the same FuelTypeTotals that the fuel label quotes for all fuel, so
    // the label and the first row agree. The key is the metric chosen in showFuelAnalytics.
    m_fuelModel = new RecordTableModel<FuelRow>(
        {textColumn<FuelRow>(QStringLiteral("Type"), [](const FuelRow& f) { return f.totals.label; }),
         numberColumn<FuelRow>(
             QStringLiteral("Rows"), [](const FuelRow& f) { return QString::number(f.totals.rowCount); },
             [](const FuelRow& f) { return double(f.totals.rowCount); }),
         numberColumn<FuelRow>(
             QStringLiteral("Cost"), [](const FuelRow& f) { return formatMoney(f.totals.cost); },
             [](const FuelRow& f) { return f.totals.cost; }),
         numberColumn<FuelRow>(
             QStringLiteral("Discount"), [](const FuelRow& f) { return formatMoney(f.totals.discount); },
             [](const FuelRow& f) { return f.totals.discount; }),
         numberColumn<FuelRow>(
             QStringLiteral("Net Cost"), [](const FuelRow& f) { return formatMoney(f.totals.netCost); },
             [](const FuelRow& f) { return f.totals.netCost; }),
         numberColumn<FuelRow>(
             QStringLiteral("Gallons"), [](const FuelRow& f) { return formatGrouped(f.totals.gallons, 3); },
             [](const FuelRow& f) { return f.totals.gallons; }),
         numberColumn<FuelRow>(
             QStringLiteral("Avg Net $/Gal"),
             [](const FuelRow& f) { return perGallonText(f.totals.avgNetPerGallon); },
             [](const FuelRow& f) { return f.totals.avgNetPerGallon; })},
        [](const FuelRow& f) { return QVariant(f.metricKey); }, this);
    m_fuelTable = new QTableView(fuelGroup);
    m_fuelTable->setObjectName(QStringLiteral("fuelTable"));
    configureView(m_fuelTable, m_fuelModel);
    fuelLayout->addWidget(m_fuelTable, 1);
    layout->addWidget(fuelGroup, 2);

    // Needs all three tables to exist, so it comes after the last group is built.
    fitTableHeights();

    connect(openButton, &QPushButton::clicked, this,
            [this] { m_connection->chooseFile(QStringLiteral("Open trips.db")); });
    // Does the same three steps as the connection's reload callback, in the same order, on the
    // file that is already open.
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        // a year or payweek saved since the last refresh appears in the lists
        reloadYears();
        reloadPayweeks();
        refreshTotals();
    });
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::OpenFile, openButton);
    m_actions.addForButton(PageAction::Refresh, refreshButton);
    // The export reports its outcome as text, which is passed on through the page's own status
    // signal.
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Totals"),
                                  [this](const QString& text) { emit statusMessage(text); });
    // Print and Save as PDF are run by the window, which puts the Totals tables beside the Reports chart
    m_actions.add(PageAction::Print, QStringLiteral("Print..."));
    m_actions.add(PageAction::SavePdf, QStringLiteral("Save as PDF..."));
    // The clicked signal passes the whole cell index, but only the row is used, so a click on any
    // column of a row opens the same breakdown.
    connect(m_coreTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { openCoreBreakdown(index.row()); });
    connect(m_nonTripTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { openNonTripBreakdown(index.row()); });
    connect(m_fuelTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { openFuelWeeklyBreakdown(index.row()); });
    // Row -1 stands for no particular group, so the dialog lists the non-trip rows of the whole
    // scope.
    connect(nonTripButton, &QPushButton::clicked, this, [this] { openNonTripBreakdown(-1); });
    connect(fuelButton, &QPushButton::clicked, this, [this] { openFuelBreakdown(QString()); });
    // The button's text is itself the filter and is compared with the itemType of each fuel row.
    // Rewording a button, for instance "DEF" to "DEF fluid", would make its dialog find no rows.
    for (QPushButton* typeButton : {truckButton, reeferButton, defButton})
        connect(typeButton, &QPushButton::clicked, this,
                [this, typeButton] { openFuelBreakdown(typeButton->text()); });
    // reloadPayweeks blocks the payweek combo's signals while it refills the list. Without that,
    // the handler below would refresh during the refill, before the final selection is made, and
    // again here.
    connect(m_yearCombo, &QComboBox::currentTextChanged, this, [this] {
        reloadPayweeks();
        refreshTotals();
    });
    connect(m_payweekCombo, &QComboBox::currentTextChanged, this, [this] { refreshTotals(); });
}

PayTotalsPage::~PayTotalsPage() = default;

bool PayTotalsPage::isOpen() const
{
    return m_connection->isOpen();
}

void PayTotalsPage::setStatus(const QString& text)
{
    emit statusMessage(text);
}

// Shows a dialog with exec unless a dialogRunner has been set, which then takes the dialog
// instead. The callers keep their dialogs on the stack, so a runner must be done with the dialog
// when it returns and must not keep a reference to it.
void PayTotalsPage::runDialog(QDialog& dialog)
{
    if (dialogRunner)
        dialogRunner(dialog);
    else
        dialog.exec();
}

// Returns the connection's own result. The lists and figures are not touched here; refilling them
// is the task of the reload callback set in the constructor.
bool PayTotalsPage::openTripsDatabase(const QString& path)
{
    return m_connection->openFile(path);
}

// Refills the year list and keeps the chosen year if it is still listed. With no open file, or
// after a failed read, the list stays empty; in the second case m_yearsError holds the reason
// until refreshTotals shows it. The caller must run reloadPayweeks and refreshTotals afterwards,
// because the blocked signals will not do so.
void PayTotalsPage::reloadYears()
{
    // refilled in silence: the reload and refresh that follow run once, not per item
    const QSignalBlocker yearBlocker(m_yearCombo);
    // Must be read before the clear, which empties the current text.
    const QString remembered = m_yearCombo->currentText();
    m_yearCombo->clear();
    m_yearsError.clear();
    if (!isOpen())
        return;
    QStringList years;
    if (!listYears(m_connection->db(), years, m_yearsError))
        return;
    m_yearCombo->addItems(years);
    const int index = remembered.isEmpty() ? -1 : m_yearCombo->findText(remembered, Qt::MatchExactly);
    // With three years listed and the second one remembered, index is 1 and that year stays
    // selected. With nothing remembered, or a year that is gone, index is -1 and the last entry, 3
    // - 1 = 2, is selected. An empty list gives -1, which means no selection.
    m_yearCombo->setCurrentIndex(index >= 0 ? index : m_yearCombo->count() - 1);
}

// Refills the payweek list for the year now selected, so the year combo must be up to date first.
// Without an open file or a year the list stays empty, without even the entry for all payweeks. A
// failed read leaves its reason in m_payweeksError for refreshTotals.
void PayTotalsPage::reloadPayweeks()
{
    const QSignalBlocker blocker(m_payweekCombo);
    // the same payweek stays chosen when the year still lists it
    const QVariant remembered = m_payweekCombo->currentData();
    m_payweekCombo->clear();
    m_payweeksError.clear();
    const QString year = m_yearCombo->currentText().trimmed();
    if (!isOpen() || year.isEmpty())
        return;
    QStringList payweeks;
    if (!listYearPayweeks(m_connection->db(), year, payweeks, m_payweeksError))
        return;
    // The entry for the whole year carries an empty string as its data. That is a valid QVariant,
    // which lets selectedPayweek tell this entry from a combo with no selection, whose data is
    // invalid.
    m_payweekCombo->addItem(kAllPayweeks, QString());
    for (const QString& payweek : std::as_const(payweeks))
        m_payweekCombo->addItem(payweek, payweek);
    // A combo that was empty has no valid data and starts at entry 0, the whole year. A remembered
    // payweek that the new year does not list gives -1 from findData and also falls back to 0.
    const int index = remembered.isValid() ? m_payweekCombo->findData(remembered) : 0;
    m_payweekCombo->setCurrentIndex(index >= 0 ? index : 0);
}

// An empty result means the whole year, and the callers test for exactly that. The item data
// decides when there is any, so the visible wording of the first entry does not matter; the text
// is only used for an item without data or for an empty combo.
QString PayTotalsPage::selectedPayweek() const
{
    const QVariant itemData = m_payweekCombo->currentData();
    if (itemData.isValid())
        return itemData.toString().trimmed();
    const QString text = m_payweekCombo->currentText().trimmed();
    return text.startsWith(QLatin1String("All Payweeks"), Qt::CaseInsensitive) ? QString() : text;
}

// The payweek wins over the year, in step with the choice of queries in refreshTotals. With year
// 2024 and all payweeks selected the text is "Year 2024"; with a single payweek selected, the year
// is not mentioned.
QString PayTotalsPage::scopeText() const
{
    const QString payweek = selectedPayweek();
    if (!payweek.isEmpty())
        return QStringLiteral("Payweek ") + payweek;
    const QString year = m_yearCombo->currentText().trimmed();
    if (!year.isEmpty())
        return QStringLiteral("Year ") + year;
    return QStringLiteral("No scope selected");
}

// Empties the kept records together with the tables, so that after a failure or a closed file the
// detail dialogs cannot show rows of an earlier scope. The labels are left alone; each caller sets
// texts that fit its case.
void PayTotalsPage::clearFigures()
{
    m_coreModel->clear();
    m_nonTripModel->clear();
    m_fuelModel->clear();
    m_nonTripTotals = NonTripTotals();
    m_fuelAnalytics = FuelAnalytics();
}

// Puts the same message in all three groups and the status line, then in a message box. The
// figures are cleared first, so no old numbers stand behind the message.
void PayTotalsPage::showReadFailure(QString reason)
{
    // a copy: the reason may be the error of a record that the clearing resets
    clearFigures();
    // The text ends with exactly one full stop if the reason has one or none: "no such table"
    // gains one, and "Disk full." stays as it is. The message box gets the reason without the
    // prefix.
    QString text = QStringLiteral("Pay Totals could not be read: ") + reason.trimmed();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    for (QLabel* label : {m_coreInfoLabel, m_nonTripInfoLabel, m_fuelInfoLabel})
        label->setText(text);
    setStatus(text);
    UserPrompts::critical(this, QStringLiteral("Pay Totals Query Error"), reason);
}

// Reads all figures of the current scope and shows them. It does not refill the lists, so after a
// change in the file the reload methods must run first. All three readings are checked before
// anything is shown, so one failure clears the page and never leaves new figures beside old ones.
void PayTotalsPage::refreshTotals()
{
    if (!isOpen()) {
        m_scopeLabel->setText(QStringLiteral("Scope: none selected"));
        clearFigures();
        m_coreInfoLabel->setText(QStringLiteral("Open trips.db to calculate Pay Totals."));
        m_nonTripInfoLabel->setText(QStringLiteral("Open trips.db to calculate non-trip settlement totals."));
        m_fuelInfoLabel->setText(QStringLiteral("Open trips.db to calculate fuel analytics."));
        return;
    }
    const QString year = m_yearCombo->currentText().trimmed();
    const QString payweek = selectedPayweek();
    const QString scope = scopeText();
    m_scopeLabel->setText(QStringLiteral("Scope: ") + scope);
    // The reload methods only store their errors, and this is where they are shown. A year error
    // goes first, because without a year list the payweeks were not read at all.
    if (!m_yearsError.isEmpty() || !m_payweeksError.isEmpty()) {
        showReadFailure(m_yearsError.isEmpty() ? m_payweeksError : m_yearsError);
        return;
    }
    QSqlDatabase& db = m_connection->db();
    const bool byPayweek = !payweek.isEmpty();
    // the core table and the non-trip group show the same non-trip figures: read them once
    m_nonTripTotals = byPayweek ? payweekNonTripTotals(db, payweek) : yearNonTripTotals(db, year);
    // A payweek is looked up by itself, without the year; the year is only used when all payweeks
    // are selected.
    const PayTotals totals = byPayweek ? payweekTotals(db, payweek) : yearTotals(db, year);
    m_fuelAnalytics = byPayweek ? payweekFuelAnalytics(db, payweek) : yearFuelAnalytics(db, year);
    // Pointers avoid copying the three texts. The order decides which reason is shown when several
    // readings fail: core totals first, then non-trip, then fuel.
    for (const QString* error : std::initializer_list<const QString*>{
             &totals.errorText, &m_nonTripTotals.errorText, &m_fuelAnalytics.errorText}) {
        if (!error->isEmpty()) {
            showReadFailure(*error);
            return;
        }
    }
    showCoreTotals(totals, scope);
    showNonTripTotals(scope);
    showFuelAnalytics(scope);
    setStatus(QStringLiteral("Pay Totals refreshed: ") + scope);
}

// Takes the core totals as a parameter but the non-trip figures from m_nonTripTotals, which
// refreshTotals must have filled for the same scope beforehand.
void PayTotalsPage::showCoreTotals(const PayTotals& totals, const QString& scope)
{
    const NonTripTotals& nonTrip = m_nonTripTotals;
    m_coreInfoLabel->setText(
        QStringLiteral(
            "Every trip and settlement line of the scope is counted. Click a row to see it week by "
            "week.\n\nCurrent scope: ") +
        scope);

    const auto row = [](const QString& label, const QString& text, double value) {
        // the row carries its metric's key, so a click opens that metric whatever the row shows
        return CoreRow{metricKeyOf(label), label, text, value};
    };
    // Each label is also the search text for the row's metric key, so it must equal the label in
    // metricDefinitions letter for letter, or the row loses its click and a CPM row its tooltip.
    // Settlement revenue and settlement expenses each appear under two labels, and each label
    // looks up its own key. The number of rows here is repeated in fitTableHeights.
    const QList<CoreRow> rows{
        row(QStringLiteral("Trip Count"), formatCount(totals.tripCount), double(totals.tripCount)),
        row(QStringLiteral("Trip Revenue"), formatMoney(totals.tripRevenue), double(totals.tripRevenue)),
        row(QStringLiteral("Settlement Revenue"), formatMoney(totals.settlementRevenue),
            double(totals.settlementRevenue)),
        row(QStringLiteral("Total Non-Trip Revenue"), formatMoney(totals.settlementRevenue),
            double(totals.settlementRevenue)),
        row(QStringLiteral("Total Revenue"), formatMoney(totals.totalRevenue), double(totals.totalRevenue)),
        row(QStringLiteral("Trip Expenses"), formatMoney(totals.tripExpenses), double(totals.tripExpenses)),
        row(QStringLiteral("Settlement Expenses"), formatMoney(totals.settlementExpenses),
            double(totals.settlementExpenses)),
        row(QStringLiteral("Total Non-Trip Expenses"), formatMoney(totals.settlementExpenses),
            double(totals.settlementExpenses)),
        row(QStringLiteral("Total Expenses"), formatMoney(totals.totalExpenses),
            double(totals.totalExpenses)),
        row(QStringLiteral("Net Revenue"), formatMoney(totals.netRevenue), double(totals.netRevenue)),
        row(QStringLiteral("Net Non-Trip Settlement Impact"), formatMoney(nonTrip.netImpact),
            double(nonTrip.netImpact)),
        row(QStringLiteral("Emergency Fund Net Impact"), formatMoney(nonTrip.emergencyFundNet),
            double(nonTrip.emergencyFundNet)),
        row(QStringLiteral("Tire Fund Net Impact"), formatMoney(nonTrip.tireFundNet),
            double(nonTrip.tireFundNet)),
        row(QStringLiteral("Performance Bond Net Impact"), formatMoney(nonTrip.performanceBondNet),
            double(nonTrip.performanceBondNet)),
        row(QStringLiteral("Other Non-Trip Revenue"), formatMoney(nonTrip.otherRevenue),
            double(nonTrip.otherRevenue)),
        row(QStringLiteral("Other Non-Trip Expense"), formatMoney(nonTrip.otherExpense),
            double(nonTrip.otherExpense)),
        row(QStringLiteral("Total Miles"), formatGrouped(totals.totalMiles, 2), double(totals.totalMiles)),
        row(QStringLiteral("CPM (Total Revenue / Total Miles)"), formatPerMile(totals.cpmTotalRevenue),
            double(totals.cpmTotalRevenue)),
        row(QStringLiteral("CPM (Net Revenue / Total Miles)"), formatPerMile(totals.cpmNetRevenue),
            double(totals.cpmNetRevenue)),
    };
    // The columns are fitted after the records are set, since the widths depend on the new texts.
    m_coreModel->setRecords(rows);
    fitColumnsToWidestTexts(m_coreTable);
}

// Label and table come from the same m_nonTripTotals record: the label quotes its sums and the
// table lists its groups. The detail dialog later uses that record's single rows, so all three
// describe one scope.
void PayTotalsPage::showNonTripTotals(const QString& scope)
{
    const NonTripTotals& t = m_nonTripTotals;
    m_nonTripInfoLabel->setText(
        QStringLiteral("Non-trip settlement totals for ") + scope +
        QStringLiteral("\n\nTotal Non-Trip Revenue: ") + formatMoney(t.settlementRevenue) +
        QStringLiteral("\nTotal Non-Trip Expenses: ") + formatMoney(t.settlementExpenses) +
        QStringLiteral("\nNet Non-Trip Settlement Impact: ") + formatMoney(t.netImpact) +
        QStringLiteral("\n\nEmergency Fund net: ") + formatMoney(t.emergencyFundNet) +
        QStringLiteral("\nTire Fund net: ") + formatMoney(t.tireFundNet) +
        QStringLiteral("\nPerformance Bond net: ") + formatMoney(t.performanceBondNet) +
        QStringLiteral("\nOther non-trip revenue: ") + formatMoney(t.otherRevenue) +
        QStringLiteral("\nOther non-trip expense: ") + formatMoney(t.otherExpense));

    m_nonTripModel->setRecords(t.groups);
    fitColumnsToWidestTexts(m_nonTripTable);
}

// The summary quotes the allFuel block, which is also the first table row. The price per gallon is
// the block's own average and reads "n/a" when it is zero.
void PayTotalsPage::showFuelAnalytics(const QString& scope)
{
    const FuelAnalytics& f = m_fuelAnalytics;
    m_fuelInfoLabel->setText(QStringLiteral("Fuel analytics for ") + scope +
                             QStringLiteral("\n\nNet fuel / DEF cost: ") + formatMoney(f.allFuel.netCost) +
                             QStringLiteral("\nTotal gallons: ") + formatGrouped(f.allFuel.gallons, 3) +
                             QStringLiteral("\nTotal discounts: ") + formatMoney(f.allFuel.discount) +
                             QStringLiteral("\nWeighted avg net $/gal: ") +
                             perGallonText(f.allFuel.avgNetPerGallon));

    // each row keeps the key of its type's weekly net cost, whichever column is clicked; a row without
    // a type (a file without readable payweeks) opens nothing
    const auto fuelRow = [](const char* key, const FuelTypeTotals& totals) {
        return FuelRow{totals.label.trimmed().isEmpty() ? QString() : QString::fromLatin1(key), totals};
    };
    // The four rows come in a fixed order and are present even when a type has no fuel rows.
    // fitTableHeights counts on these four.
    m_fuelModel->setRecords({fuelRow("all_fuel_net", f.allFuel), fuelRow("truck_fuel_net", f.truckFuel),
                             fuelRow("reefer_fuel_net", f.reeferFuel), fuelRow("def_net", f.def)});
    fitColumnsToWidestTexts(m_fuelTable);
}

// Without a record for the row, the key and label are empty, and openWeeklyBreakdown returns at
// its check of the key.
void PayTotalsPage::openCoreBreakdown(int row)
{
    const CoreRow* record = m_coreModel->recordAt(row);
    openWeeklyBreakdown(record ? record->metricKey : QString(), record ? record->label.trimmed() : QString(),
                        QStringLiteral("Pay Totals Breakdown"), QStringLiteral("No weekly data found for "));
}

void PayTotalsPage::openFuelWeeklyBreakdown(int row)
{
    // whichever column was clicked, the breakdown is of the type's net cost
    const FuelRow* record = m_fuelModel->recordAt(row);
    openWeeklyBreakdown(record ? record->metricKey : QString(),
                        record ? record->totals.label.trimmed() : QString(), QStringLiteral("Fuel Breakdown"),
                        QStringLiteral("No weekly fuel data found for "));
}

// Shared by the core and fuel tables. The key selects the metric, the label only appears in the
// title and messages, and boxTitle heads the message boxes. An empty key returns silently, because
// a row without a metric is no error, while a missing file or year is explained to the user.
void PayTotalsPage::openWeeklyBreakdown(const QString& key, const QString& label, const QString& boxTitle,
                                        const QString& emptyPrefix)
{
    if (!isOpen()) {
        UserPrompts::information(this, boxTitle, DatabaseLocator::kOpenTripsFirstText);
        return;
    }
    if (key.isEmpty())
        return;
    const QString year = m_yearCombo->currentText().trimmed();
    if (year.isEmpty()) {
        UserPrompts::information(this, boxTitle, QStringLiteral("Select a year first."));
        return;
    }
    // always the whole year, even when one payweek is the scope
    QList<ChartPoint> series;
    QString error;
    // A false result is a failed read and shows the error; a successful read with no points is
    // reported separately below as having no data.
    if (!weeklySeries(m_connection->db(), year, key, series, error)) {
        UserPrompts::critical(this, boxTitle, error);
        return;
    }
    if (series.isEmpty()) {
        UserPrompts::information(this, boxTitle, emptyPrefix + label + QStringLiteral("."));
        return;
    }
    // For the label "Net Revenue" and the year 2024 the title holds the label, then "Weekly
    // Breakdown", then 2024, parted by dashes. The dialog lives on the stack and is gone when this
    // method returns.
    BreakdownDialog dialog(label + QStringLiteral(" \u2014 Weekly Breakdown \u2014 ") + year, series,
                           weeklyBreakdownText(year, key, series), this);
    runDialog(dialog);
}

// Lists the single fuel rows kept from the last refresh, so it follows the selected payweek,
// unlike the weekly breakdown. An empty typeFilter shows all rows; otherwise the filter must equal
// a row's itemType exactly.
void PayTotalsPage::openFuelBreakdown(const QString& typeFilter)
{
    const QString boxTitle = QStringLiteral("Fuel Breakdown");
    if (m_fuelAnalytics.rows.isEmpty()) {
        UserPrompts::information(this, boxTitle,
                                 QStringLiteral("No fuel detail rows found for the current scope."));
        return;
    }
    // The table and the buttons are children of this stack dialog, so the early return below
    // deletes them without the dialog ever being shown.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fuelBreakdownDialog"));
    dialog.setWindowTitle(typeFilter.isEmpty() ? boxTitle : typeFilter + QStringLiteral(" Breakdown"));
    resizeForUiScale(&dialog, 900, 520, AppSettings::loadUiScalePercent());

    auto* table = new QTableWidget(&dialog);
    table->setObjectName(QStringLiteral("fuelBreakdownTable"));
    TableExport::addExportAction(table, TableExport::suggestedFileName(QStringLiteral("Totals"), *table));
    configureTable(table, {QStringLiteral("Payweek"), QStringLiteral("Trip #"), QStringLiteral("Type"),
                           QStringLiteral("Cost"), QStringLiteral("Discount"), QStringLiteral("Net Cost"),
                           QStringLiteral("Gallons"), QStringLiteral("Avg Net $/Gal")});
    // The last column shows the price of the single row, not the weighted average of its type that
    // the fuel table on the page shows.
    for (const FuelDetailRow& row : m_fuelAnalytics.rows) {
        if (!typeFilter.isEmpty() && row.itemType != typeFilter)
            continue;
        const int index = table->rowCount();
        table->insertRow(index);
        setRow(table, index,
               {row.payweek, row.tripNo, row.itemType, formatMoney(row.cost), formatMoney(row.discount),
                formatMoney(row.netCost), formatGrouped(row.gallons, 3), perGallonText(row.netPerGallon)});
    }
    // Reached only with a filter, since the rows are known not to be empty. If the scope holds
    // nothing but "Truck Fuel" rows, the DEF button ends here with a message instead of an empty
    // dialog.
    if (table->rowCount() == 0) {
        UserPrompts::information(this, boxTitle,
                                 QStringLiteral("No matching fuel detail rows found for ") + typeFilter +
                                     QStringLiteral("."));
        return;
    }
    fitColumnsToWidestTexts(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so the button box emits rejected, not accepted, when
    // it is pressed.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    runDialog(dialog);
}

// Lists the non-trip rows kept from the last refresh, with their sums and a chart by date. A row
// of the non-trip table limits the dialog to that group; a row number without a record, such as
// the -1 of the button, leaves it unfiltered.
void PayTotalsPage::openNonTripBreakdown(int row)
{
    const QString boxTitle = QStringLiteral("Non-Trip Settlement Breakdown");
    if (m_nonTripTotals.rows.isEmpty()) {
        UserPrompts::information(this, boxTitle,
                                 QStringLiteral("No non-trip settlement rows found for the current scope."));
        return;
    }
    bool filtered = false;
    QString category;
    QString kind;
    QString name;
    if (const NonTripGroup* group = m_nonTripModel->recordAt(row)) {
        filtered = true;
        category = group->category.trimmed();
        kind = group->kind.trimmed().toLower();
        // A blank item name is replaced by the same placeholder as in the rows below, so the group
        // of unnamed items finds its unnamed rows.
        name = (group->itemName.isEmpty() ? kBlankItemName : group->itemName).trimmed();
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("nonTripBreakdownDialog"));
    dialog.setWindowTitle(filtered ? category + kEmDash + name : boxTitle);
    resizeForUiScale(&dialog, 980, 560, AppSettings::loadUiScalePercent());

    auto* table = new QTableWidget(&dialog);
    table->setObjectName(QStringLiteral("nonTripBreakdownTable"));
    TableExport::addExportAction(table, TableExport::suggestedFileName(QStringLiteral("Totals"), *table));
    configureTable(table,
                   {QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Kind"),
                    QStringLiteral("Item Name"), QStringLiteral("Amount"), QStringLiteral("Net Impact")});
    QList<ChartPoint> series;
    // Both sums run over the listed rows only, so with a filter the summary line belongs to the
    // group and not to the whole scope.
    double amountSum = 0.0;
    double netSum = 0.0;
    for (const NonTripRow& item : m_nonTripTotals.rows) {
        const QString shownName = item.itemName.isEmpty() ? kBlankItemName : item.itemName;
        if (filtered && (item.category != category || item.kind != kind || shownName != name))
            continue;
        const int index = table->rowCount();
        table->insertRow(index);
        setRow(table, index,
               {item.settlementDate, item.category, item.kind, shownName, formatMoney(item.amount),
                formatMoney(item.netImpact)});
        amountSum += item.amount;
        netSum += item.netImpact;
        // one point per settlement date, in order of first appearance
        auto point = std::find_if(series.begin(), series.end(),
                                  [&item](const ChartPoint& p) { return p.label == item.settlementDate; });
        if (point != series.end())
            point->value += item.netImpact;
        else
            series.append(ChartPoint{item.settlementDate, item.netImpact});
    }
    if (table->rowCount() == 0) {
        UserPrompts::information(this, boxTitle,
                                 QStringLiteral("No matching non-trip settlement rows found."));
        return;
    }
    fitColumnsToWidestTexts(table);

    auto* summary = new QLabel(QStringLiteral("Rows: ") + QString::number(table->rowCount()) +
                                   QStringLiteral("    Total: ") + formatMoney(amountSum) +
                                   QStringLiteral("    Net impact: ") + formatMoney(netSum),
                               &dialog);
    summary->setObjectName(QStringLiteral("nonTripSummaryLabel"));
    auto* chartTitle = new QLabel(QStringLiteral("Net impact by settlement date"), &dialog);
    QFont boldFont = chartTitle->font();
    boldFont.setBold(true);
    chartTitle->setFont(boldFont);
    auto* chart = new SharedLineChartWidget(series, &dialog);
    chart->setObjectName(QStringLiteral("nonTripChart"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(summary);
    layout->addWidget(chartTitle);
    layout->addWidget(chart);
    // The stretch of 1 gives the table the spare height when the dialog is enlarged.
    layout->addWidget(table, 1);
    layout->addWidget(buttons);
    runDialog(dialog);
}

// Applies a new scale to the whole page. The percentage is clamped and stored first, because
// fitTableHeights reads it from the member. Fonts are set before columns and heights are measured,
// or the measurements would belong to the old scale.
void PayTotalsPage::applyUiScale(int percent)
{
    m_uiScalePercent = AppSettings::clampUiScalePercent(percent);
    QFont scaled = font();
    scaled.setPointSize(AppSettings::uiFontPointSize(m_uiScalePercent));
    setFont(scaled);
    TableScaling::scaleChildWidgets(this, scaled, m_uiScalePercent, QStringLiteral("Pay Totals"));
    // only the title takes the title font, not the explanations that mention the page by name
    for (QLabel* label : {m_coreInfoLabel, m_nonTripInfoLabel, m_fuelInfoLabel})
        label->setFont(scaled);
    for (QTableView* table : findChildren<QTableView*>()) {
        TableScaling::scaleTable(table, scaled, m_uiScalePercent);
        TableScaling::refreshSortArrows(table);
    }
    // the scale changed fonts and header labels: fit the columns and the table heights again
    for (QTableView* table : {m_coreTable, m_nonTripTable, m_fuelTable})
        fitColumnsToWidestTexts(table);
    fitTableHeights();
    updateGeometry();
    update();
}

// Sets minimum heights only, so the layout may still make a table taller. It uses the stored
// m_uiScalePercent and must run again after each change of scale.
void PayTotalsPage::fitTableHeights()
{
    // the page scrolls as a whole, so each table is tall enough for its usual rows
    const auto fit = [this](QTableView* table, int rows) {
        // Header, rows, the frame at top and bottom, and 4 spare pixels. With a header of 30, rows
        // of 24 and a frame of 1, the 19 core rows need 30 + 456 + 2 + 4 = 492 pixels.
        table->setMinimumHeight(TableScaling::headerMinimumHeight(m_uiScalePercent) +
                                rows * TableScaling::rowHeight(m_uiScalePercent) + 2 * table->frameWidth() +
                                4);
    };
    // The core and fuel counts match the fixed rows built in showCoreTotals and showFuelAnalytics,
    // so a row added there needs a higher number here. The non-trip table has as many rows as
    // there are groups; 6 is just its minimum room, and further rows scroll inside the table.
    fit(m_coreTable, 19);
    fit(m_nonTripTable, 6);
    fit(m_fuelTable, 4);
}
