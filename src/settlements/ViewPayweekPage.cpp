/*
 * Shows one payweek from trips.db as nine key figures, a long text summary and two sortable
 * tables. A newly opened file, the Refresh button, a change in the selector and showPayweek all
 * lead to loadSelectedPayweek. That method blanks the page, announces the week through
 * payweekShown, runs its queries in a fixed order and fills the page only when all of them have
 * succeeded. PayweekSummaryFigures carries the results from the queries to summaryText and
 * showKeyFigures. A click on a trip number leaves the page as openTripRequested.
 */
#include "settlements/ViewPayweekPage.h"

#include "common/Money.h"
#include "common/PayweekDate.h"
#include "common/ThemeColors.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "settlements/SettlementTables.h"
#include "widgets/FittedTableView.h"
#include "widgets/PageConnection.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextEdit>

namespace {

const QString kConnectionName = QStringLiteral("view_payweek_trips_connection");

QString number2(double value)
{
    return formatGrouped(value, 2);
}

QString money(double value)
{
    return formatSignedMoney(value);
}

// Each entry ends its own line, so a caller adds one more newline where it wants a blank line
// between sections.
QString line(const QString& label, const QString& value)
{
    return label + value + QLatin1Char('\n');
}

// Builds one fund's block: heading, rule lines, then four amounts with the fund's name worked into
// the labels. The name "Tire Fund" gives "  Tire Fund Added this payweek: " and "  Net Tire Fund
// Change this payweek: ". The block ends with a blank line, so blocks can be appended one after
// another.
QString fundSection(const QString& heading, const QStringList& rules, const QString& name,
                    const FundActivity& fund)
{
    QString text = heading + QLatin1Char('\n');
    for (const QString& rule : rules)
        text += rule + QLatin1Char('\n');
    text += line(QStringLiteral("  ") + name + QStringLiteral(" Added this payweek: "), money(fund.added));
    text += line(QStringLiteral("  ") + name + QStringLiteral(" Withdrawn this payweek: "),
                 money(fund.withdrawn));
    text += line(QStringLiteral("  Net ") + name + QStringLiteral(" Change this payweek: "),
                 money(fund.netChange));
    text += line(QStringLiteral("  ") + name + QStringLiteral(" Balance through selected payweek: "),
                 money(fund.balanceThrough));
    return text + QLatin1Char('\n');
}

} // namespace

ViewPayweekPage::ViewPayweekPage(DatabaseSession* session, QWidget* parent) : QWidget(parent)
{
    // The two callbacks below use the info label and the selector, which are created further down,
    // so no file may be opened through this connection until the constructor has built them.
    m_connection = new PageConnection(session, PageConnection::File::Trips, kConnectionName, this);
    m_connection->prepare = [this](const QString& path) {
        m_infoLabel->setText(QStringLiteral("Opened: ") + path);
        reportStatus(QStringLiteral("Opened View Payweek DB: ") + path);
    };
    // reloadPayweeks keeps the selector's signals blocked, so filling the list loads no week by
    // itself and the load has to be called for here.
    m_connection->reload = [this] {
        reloadPayweeks();
        loadSelectedPayweek();
    };
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 10, PageLayout::Frame::Framed);
    QWidget* inner = page.content;
    QVBoxLayout* layout = page.layout;

    layout->addWidget(PageLayout::titleLabel(QStringLiteral("View Payweek"), 4, inner));

    auto* topRow = new QHBoxLayout();
    QPushButton* openButton =
        PageLayout::button(QStringLiteral("Open trips.db"), QStringLiteral("openTripsButton"), inner, topRow);
    topRow->addWidget(new QLabel(QStringLiteral("Payweek:"), inner));
    m_payweekSelector = new QComboBox(inner);
    m_payweekSelector->setObjectName(QStringLiteral("payweekSelector"));
    // Without editing, currentText is either a listed payweek or empty, and those are the two
    // cases loadSelectedPayweek handles.
    m_payweekSelector->setEditable(false);
    m_payweekSelector->setMinimumWidth(160);
    topRow->addWidget(m_payweekSelector);
    QPushButton* refreshButton =
        PageLayout::button(QStringLiteral("Refresh"), QStringLiteral("refreshButton"), inner, topRow);
    topRow->addStretch();
    layout->addLayout(topRow);

    m_infoLabel = new QLabel(QStringLiteral("Open trips.db and choose a payweek."), inner);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setWordWrap(true);
    layout->addWidget(m_infoLabel);

    // the figures a driver looks for first, above the long summary
    m_keyFigures = new QGroupBox(QStringLiteral("This Week at a Glance"), inner);
    m_keyFigures->setObjectName(QStringLiteral("keyFiguresGroup"));
    auto* keyGrid = new QGridLayout(m_keyFigures);
    keyGrid->setHorizontalSpacing(16);
    keyGrid->setVerticalSpacing(6);
    // The order here must match the list of values in showKeyFigures: label and value are paired
    // by position alone, through m_keyValues. A figure added, removed or moved in one place needs
    // the same change in the other.
    const struct
    {
        const char* caption;
        const char* objectName;
    } keyFigures[] = {{"Trip net:", "keyTripNet"},
                      {"Non-trip net:", "keyNonTripNet"},
                      {"Settlement after interest:", "keySettlement"},
                      {"Week's result after carryover:", "keyWeekResult"},
                      {"Emergency Fund balance:", "keyEmergencyFund"},
                      {"Tire Fund balance:", "keyTireFund"},
                      {"Performance Bond balance:", "keyPerformanceBond"},
                      {"Carryover from earlier weeks:", "keyCarryoverIn"},
                      {"Carryover forward:", "keyCarryoverForward"}};
    int index = 0;
    for (const auto& figure : keyFigures) {
        auto* caption = new QLabel(QString::fromLatin1(figure.caption), m_keyFigures);
        // The dash stands for "no figure" until a week is loaded; showKeyFigures(nullptr) puts it
        // back.
        auto* value = new QLabel(QString::fromUtf8("\u2014"), m_keyFigures);
        value->setObjectName(QString::fromLatin1(figure.objectName));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        // the week's result leads the second column pair; the balances and carryover follow in order
        const int row = index < 4 ? index : index - 4;
        // Indexes 0 to 3 fill rows 0 to 3 of columns 0 and 1, and the rest start again at the top
        // of columns 2 and 3. Index 4, the Emergency Fund balance, lands in row 0, column 2, and
        // index 8, the carryover forward, in row 4, column 2.
        const int column = index < 4 ? 0 : 2;
        keyGrid->addWidget(caption, row, column);
        keyGrid->addWidget(value, row, column + 1);
        m_keyValues << value;
        ++index;
    }
    keyGrid->setColumnMinimumWidth(2, 0);
    // Column 4 holds nothing; it takes the spare width so that the captions and values stay
    // together on the left.
    keyGrid->setColumnStretch(4, 1);
    layout->addWidget(m_keyFigures);

    m_summary = new QTextEdit(inner);
    m_summary->setObjectName(QStringLiteral("summaryText"));
    m_summary->setReadOnly(true);
    m_summary->setMinimumHeight(170);
    // a tall window gives its room to the long summary rather than to empty space below the tables
    layout->addWidget(m_summary, 1);

    layout->addWidget(new QLabel(QStringLiteral("Trips in Selected Payweek"), inner));
    // The page keeps the source model, because records are set on it directly; the table itself
    // only knows the sorting proxy above it.
    m_tripModel = new PayweekTripModel(this);
    m_tripsTable = SettlementTables::newSortedView(m_tripModel, QStringLiteral("tripsTable"), inner);
    m_tripsTable->setMinimumHeight(260);
    layout->addWidget(m_tripsTable);

    layout->addWidget(new QLabel(QStringLiteral("Non-Trip Settlement Items"), inner));
    m_itemModel = SettlementTables::newPayweekItemModel(this);
    m_itemsTable = SettlementTables::newSortedView(m_itemModel, QStringLiteral("itemsTable"), inner);
    m_itemsTable->setMinimumHeight(220);
    layout->addWidget(m_itemsTable);
    layout->addStretch();

    connect(openButton, &QPushButton::clicked, this,
            [this] { m_connection->chooseFile(QStringLiteral("Open trips.db")); });
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        reloadPayweeks();
        loadSelectedPayweek();
    });
    // Meant for a choice made by the user. reloadPayweeks and showPayweek block this signal while
    // they set the index, and the load then follows as an explicit call, so each change loads
    // once.
    connect(m_payweekSelector, &QComboBox::currentTextChanged, this, [this] { loadSelectedPayweek(); });
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::OpenFile, openButton);
    m_actions.addForButton(PageAction::Refresh, refreshButton);
    TableExport::addExportCommand(m_actions, this, QStringLiteral("View Payweek"),
                                  [this](const QString& text) { emit statusMessage(text); });
    // Print and Save as PDF are run by the window, which puts the Totals tables beside the Reports chart
    m_actions.add(PageAction::Print, QStringLiteral("Print..."));
    m_actions.add(PageAction::SavePdf, QStringLiteral("Save as PDF..."));
    // The signal comes for a click on any cell; onTripClicked picks out the trip number column.
    connect(m_tripsTable, &QTableView::clicked, this,
            [this](const QModelIndex& cell) { onTripClicked(cell); });
}

ViewPayweekPage::~ViewPayweekPage() = default;

void ViewPayweekPage::reportStatus(const QString& text)
{
    emit statusMessage(text);
}

bool ViewPayweekPage::hasConnection() const
{
    return m_connection->isOpen();
}

QString ViewPayweekPage::currentPayweekText() const
{
    return m_payweekSelector->currentText();
}

double ViewPayweekPage::parseDisplayNumber(const QString& text, bool* ok)
{
    return parseShownNumber(text, ok);
}

bool ViewPayweekPage::openTripsDatabase(const QString& path)
{
    return m_connection->openFile(path);
}

void ViewPayweekPage::reloadPayweeks()
{
    if (!hasConnection())
        return;
    // Taken before the list is rebuilt, so a refresh can return to the week that was on show.
    const QString remembered = m_payweekSelector->currentText().trimmed();
    QStringList payweeks;
    QString error;
    // On failure the selector keeps its present entries, since it is cleared only after a
    // successful read.
    if (!PayweekRepository::listPayweeksNewestFirst(m_connection->db(), payweeks, error)) {
        UserPrompts::critical(this, QStringLiteral("Payweek Load Error"), error);
        return;
    }
    {
        // Clearing and refilling would otherwise emit currentTextChanged along the way, and each
        // emission would run all the queries of a load.
        const QSignalBlocker blocker(m_payweekSelector);
        m_payweekSelector->clear();
        m_payweekSelector->addItems(payweeks);
        // The list is newest first, so index 0 is the latest week. It is chosen when nothing was
        // selected before and also when the remembered week is no longer listed, where findText
        // gives -1.
        int index = remembered.isEmpty()
                        ? 0
                        : m_payweekSelector->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            index = 0;
        if (m_payweekSelector->count() > 0)
            m_payweekSelector->setCurrentIndex(index);
    }
    reportStatus(QStringLiteral("Loaded %1 payweeks for View Payweek").arg(payweeks.size()));
}

// Blanks the tables, the summary and the key figures. The cast relies on both tables coming from
// newSortedView, which gives its view a FigureSortProxy.
void ViewPayweekPage::clearTables()
{
    // no week shown: the tables show no columns either
    for (QTableView* table : {m_tripsTable, m_itemsTable})
        static_cast<FigureSortProxy*>(table->model())->setColumnsShown(false);
    // The models are cleared after the flags are set, because the proxies take up a new flag only
    // when their source resets. In the other order the old columns would stay in view.
    m_tripModel->clear();
    m_itemModel->clear();
    m_summary->clear();
    showKeyFigures(nullptr);
}

// A null pointer means no week is shown: the value list stays empty and every label falls back to
// the dash.
void ViewPayweekPage::showKeyFigures(const PayweekSummaryFigures* figures)
{
    QList<double> values;
    // Same order as the captions in the constructor. The non-trip net is worked out here as
    // revenue minus expense, by the same sum as in summaryText, so the two places agree.
    if (figures) {
        values = {figures->trips.tripNet,
                  figures->items.revenueTotal - figures->items.expenseTotal,
                  figures->carryover.totalAfterInterest,
                  figures->carryover.adjustedNet,
                  figures->emergencyFund.balanceThrough,
                  figures->tireFund.balanceThrough,
                  figures->performanceBond.balanceThrough,
                  figures->carryover.previousCarryover,
                  figures->carryover.carryoverForward};
    }
    for (int i = 0; i < m_keyValues.size(); ++i)
        m_keyValues.at(i)->setText(i < values.size() ? money(values.at(i)) : QString::fromUtf8("\u2014"));
    // Kept so that a change of theme can colour the figures again without another query.
    m_keyFiguresShown = values;
    colourKeyFigures();
}

void ViewPayweekPage::colourKeyFigures()
{
    // the page's own palette: on a change of theme the children hear of it after the page
    const QColor shortfall = ThemeColors::warningColor(palette());
    // Each label gets a fresh palette on every pass, which also takes the warning colour off a
    // figure that is no longer negative. Zero and the dash keep the normal text colour.
    for (int i = 0; i < m_keyValues.size(); ++i) {
        // a shortfall reads at a glance; only its text colour is the label's own
        QPalette own;
        if (i < m_keyFiguresShown.size() && m_keyFiguresShown.at(i) < 0)
            own.setColor(QPalette::WindowText, shortfall);
        m_keyValues.at(i)->setPalette(own);
    }
}

void ViewPayweekPage::changeEvent(QEvent* event)
{
    // The base class handles the event first. Colouring sets palettes on the labels only, not on
    // the page, so it does not bring this handler back for the page itself.
    QWidget::changeEvent(event);
    // the shortfall's red is made for the theme: a new theme makes it anew
    if (event->type() == QEvent::PaletteChange && m_keyFigures)
        colourKeyFigures();
}

void ViewPayweekPage::loadSelectedPayweek()
{
    // Blanking comes first so that an early return or a failed query never leaves the figures of
    // the previous week under the newly selected one.
    clearTables();
    if (!hasConnection()) {
        // An empty payweek tells listeners that no week is on show.
        emit payweekShown(QString());
        m_summary->setPlainText(DatabaseLocator::kOpenTripsFirstText);
        return;
    }
    const QString payweek = m_payweekSelector->currentText().trimmed();
    // Sent before the queries run, so listeners learn of the selected week even if loading it
    // fails. With nothing selected the text is empty, as in the case above.
    emit payweekShown(payweek);
    if (payweek.isEmpty()) {
        m_summary->setPlainText(QStringLiteral("No payweek selected."));
        return;
    }

    // Everything is gathered in locals and reaches the widgets only after the last query has
    // succeeded, so the page does not show half a week.
    PayweekSummaryFigures figures;
    QList<PayweekTripRow> tripRows;
    QList<PayweekItemRow> itemRows;
    QString error;
    QString failedTitle;
    YearFundLines yearLines;
    QList<PayweekItemGroup> itemGroups;
    // The chain stops at the first call that fails, and its title goes with that call's error
    // text. The order matters: loadPayweekItems fills the itemGroups that loadPayweekFunds takes,
    // and loadYearFundLines fills the yearLines used by the funds here and by the carryover below.
    if (!PayweekRepository::loadPayweekTrips(m_connection->db(), payweek, tripRows, figures.trips, error))
        failedTitle = QStringLiteral("Trip Query Error");
    else if (!PayweekRepository::loadPayweekItems(m_connection->db(), payweek, itemRows, figures.items,
                                                  itemGroups, error))
        failedTitle = QStringLiteral("Settlement Query Error");
    // the funds' balances and the carry-over take in the same lines of the year, so they are read once;
    // the Emergency Fund's statements fail first
    else if (!PayweekRepository::loadYearFundLines(m_connection->db(),
                                                   PayweekRepository::settlementYearOf(payweek), yearLines,
                                                   error, {payweek}) ||
             !PayweekRepository::loadPayweekFunds(m_connection->db(), payweek, yearLines, itemGroups,
                                                  figures.emergencyFund, figures.tireFund,
                                                  figures.performanceBond, error))
        failedTitle = QStringLiteral("E-Fund Query Error");
    else if (!PayweekRepository::loadPayweekFuel(m_connection->db(), payweek, figures.fuel, error))
        failedTitle = QStringLiteral("Fuel Analytics Query Error");
    // The carryover comes last because it takes the basics, which are computed from the trip and
    // item totals, as well as the Emergency Fund and Performance Bond figures loaded above.
    if (failedTitle.isEmpty()) {
        figures.basics = PayweekRepository::computePayweekBasics(figures.trips, figures.items);
        if (!PayweekRepository::computeCarryoverInterest(m_connection->db(), payweek, yearLines,
                                                         figures.basics, figures.emergencyFund,
                                                         figures.performanceBond, figures.carryover, error))
            failedTitle = QStringLiteral("Carryover / Interest Query Error");
    }
    // An empty title means success. After a failure the page stays blank, as clearTables left it,
    // with the error in a prompt.
    if (!failedTitle.isEmpty()) {
        UserPrompts::critical(this, failedTitle, error);
        return;
    }

    // The columns have to be switched on before setRecords, for the same reason as in clearTables:
    // the flag counts from the next reset of the source.
    for (QTableView* table : {m_tripsTable, m_itemsTable})
        static_cast<FigureSortProxy*>(table->model())->setColumnsShown(true);
    // The rows are moved, not copied, so tripRows and itemRows must not be read below; the summary
    // needs only the figures.
    m_tripModel->setRecords(std::move(tripRows));
    m_itemModel->setRecords(std::move(itemRows));
    // Runs after the records are in, because the widths are fitted to the texts now in the table.
    // The columns were gone while the table was blank, so this is done anew at each load.
    for (QTableView* table : {m_tripsTable, m_itemsTable}) {
        TableScaling::refreshSortArrows(table);
        fitColumnsToWidestTexts(table);
        table->horizontalHeader()->setStretchLastSection(true);
    }

    m_summary->setPlainText(summaryText(payweek, figures));
    showKeyFigures(&figures);
    reportStatus(QStringLiteral("Loaded View Payweek summary for ") + payweek);
}

// Turns figures already loaded into plain text and runs no query. Apart from the non-trip net, the
// amounts are only formatted here, not computed.
QString ViewPayweekPage::summaryText(const QString& payweek, const PayweekSummaryFigures& f)
{
    QString text;
    text += QStringLiteral("Payweek: ") + payweek + QStringLiteral("\n\n");

    text += QStringLiteral("Trips\n");
    text += line(QStringLiteral("  Trip count: "), formatCount(f.trips.tripCount));
    text += line(QStringLiteral("  Total miles: "), number2(f.trips.totalMiles));
    text += line(QStringLiteral("  Trip revenue: "), money(f.trips.tripRevenue));
    text += line(QStringLiteral("  Trip cost: "), money(f.trips.tripCost));
    text += line(QStringLiteral("  Trip net: "), money(f.trips.tripNet)) + QLatin1Char('\n');

    text += QStringLiteral("Settlement Non-Trip Items\n");
    text += line(QStringLiteral("  Item count: "), formatCount(f.items.itemCount));
    text += line(QStringLiteral("  Non-trip revenue: "), money(f.items.revenueTotal));
    text += line(QStringLiteral("  Non-trip expense: "), money(f.items.expenseTotal));
    // Revenue of 300 and expense of 450 give a net of -150, shown with its sign in front as
    // "-$150.00".
    text += line(QStringLiteral("  Non-trip net: "), money(f.items.revenueTotal - f.items.expenseTotal)) +
            QLatin1Char('\n');

    // Taken here, ahead of the carryover section, because the basic summary already shows the
    // interest and the totals before and after it. Both sections read the same fields and so
    // cannot differ.
    const CarryoverInterest& c = f.carryover;
    text += QStringLiteral("Current Basic Payweek Summary\n");
    text += line(QStringLiteral("  Total revenue: "), money(f.basics.totalRevenue));
    text += line(QStringLiteral("  Total expense: "), money(f.basics.totalExpense));
    text += line(QStringLiteral("  Settlement total before interest: "), money(c.totalBeforeInterest));
    text += line(QStringLiteral("  Interest applied this payweek: "), money(c.interest));
    text += line(QStringLiteral("  Settlement total after interest: "), money(c.totalAfterInterest));
    text +=
        line(QStringLiteral("  Net CPM before interest: "), formatPerMile(dollarsPerMile(f.basics.netCpm))) +
        QLatin1Char('\n');

    // The rule lines are fixed text and take no part in the sums. Which lines add to or withdraw
    // from a fund is settled where the figures are loaded, so a change there needs the wording
    // changed here too.
    text += fundSection(
        QStringLiteral("Emergency Fund Summary"),
        {QStringLiteral("  Rule: Expense + Emergency Fund adds; Revenue + Emergency Fund withdraws."),
         QStringLiteral("  Legacy revenue name also recognized: Emergency Fund Withdrawal.")},
        QStringLiteral("E-Fund"), f.emergencyFund);
    text += fundSection(
        QStringLiteral("Tire Fund Summary"),
        {QStringLiteral("  Rule: Expense + Tire Fund adds; Revenue + Tire Fund Withdrawal withdraws.")},
        QStringLiteral("Tire Fund"), f.tireFund);
    text += fundSection(QStringLiteral("Performance Bond Summary"),
                        {QStringLiteral("  Rule: Expense + Performance Bond adds; Revenue + Performance Bond "
                                        "Withdrawal withdraws.")},
                        QStringLiteral("Performance Bond"), f.performanceBond);

    text += QStringLiteral("Fuel / DEF Analytics\n");
    text += line(QStringLiteral("  Detail rows: "), QString::number(f.fuel.detailRows));
    text += line(QStringLiteral("  Truck Fuel net cost: "), money(f.fuel.truckFuelNet));
    text += line(QStringLiteral("  Reefer Fuel net cost: "), money(f.fuel.reeferFuelNet));
    text += line(QStringLiteral("  DEF net cost: "), money(f.fuel.defNet));
    text += line(QStringLiteral("  Total cost before discount: "), money(f.fuel.costTotal));
    text += line(QStringLiteral("  Total discounts: "), money(f.fuel.discountTotal));
    text += line(QStringLiteral("  Net fuel / DEF cost: "), money(f.fuel.netTotal));
    text += line(QStringLiteral("  Total gallons: "), number2(f.fuel.gallonsTotal));
    // Built without line() because the unit has to follow the amount and a blank line has to close
    // the section.
    text += QStringLiteral("  Avg net $/gallon: ") + money(f.fuel.netPerGallon) + QStringLiteral("/gal\n\n");

    text += QStringLiteral("Carryover / Interest Summary\n");
    // A year below 1 stands for a payweek whose settlement year is not known.
    text += line(QStringLiteral("  Settlement year used: "),
                 c.settlementYear < 1 ? QStringLiteral("Unknown") : QString::number(c.settlementYear));
    text += line(QStringLiteral("  Previous settlement carryover: "), money(c.previousCarryover));
    text += line(QStringLiteral("  Previous fund balance: "), money(c.previousFundBalance));
    text += line(QStringLiteral("  Previous fund additions/subtractions: "), money(c.fundChange));
    text += line(QStringLiteral("  Interest base balance: "), money(c.interestBase));
    // The APR is already a percentage, so only the sign is added and nothing is multiplied by 100.
    text += line(QStringLiteral("  APR: "), number2(c.apr) + QLatin1Char('%'));
    text += line(QStringLiteral("  Interest applied this payweek: "), money(c.interest));
    text += line(QStringLiteral("  Settlement total before interest: "), money(c.totalBeforeInterest));
    text += line(QStringLiteral("  Settlement total after interest: "), money(c.totalAfterInterest));
    text += line(QStringLiteral("  Adjusted net after carryover: "), money(c.adjustedNet));
    text += line(QStringLiteral("  Carryover forward: "), money(c.carryoverForward));
    text += line(QStringLiteral("  Current-year fund balance used for interest: "), money(c.fundBalance));
    text +=
        QStringLiteral("  Note: APR interest excludes prior-year legacy fund balances and obsolete Tire Fund "
                       "values.");
    return text;
}

void ViewPayweekPage::onTripClicked(const QModelIndex& index)
{
    // The index belongs to the proxy, but its column can be compared with the model's enum because
    // the proxy shows either all columns or none.
    if (!index.isValid() || index.column() != PayweekTripModel::TripNoColumn)
        return;
    // Read through the proxy's index, so the id is that of the clicked row however the table is
    // sorted. A key that does not convert gives 0.
    const int tripId = index.data(TableRoles::KeyRole).toInt();
    const QString label = index.data(Qt::DisplayRole).toString().trimmed();
    // Either an id or a trip number is enough for the receiver to be asked; a row with neither
    // does nothing.
    if (tripId > 0 || !label.isEmpty())
        emit openTripRequested(tripId, label);
}

void ViewPayweekPage::showPayweek(const QString& payweek)
{
    const QString wanted = payweek.trimmed();
    if (wanted.isEmpty())
        return;
    // The page may be asked for a week before its list was ever filled. Without an open connection
    // reloadPayweeks returns at once, and the search below then ends in the "not found" message.
    if (m_payweekSelector->count() == 0)
        reloadPayweeks();
    const QDate wantedDate = parsePayweekDate(wanted);
    // The text is tried first, without regard to case. Only if that fails are dates compared, so a
    // week written in another date form is still found; the first entry with the same date wins.
    int index = m_payweekSelector->findText(wanted, Qt::MatchFixedString);
    if (index < 0 && wantedDate.isValid()) {
        for (int i = 0; i < m_payweekSelector->count(); ++i) {
            const QDate date = parsePayweekDate(m_payweekSelector->itemText(i).trimmed());
            if (date.isValid() && date == wantedDate) {
                index = i;
                break;
            }
        }
    }
    // The week already on show stays selected and loaded when the wanted one is not listed.
    if (index < 0) {
        reportStatus(QStringLiteral("Payweek not found in View Payweek selector: ") + wanted);
        return;
    }
    {
        // With the signal blocked, the call below is the only load. It also runs when the week was
        // already selected, a case in which the signal would not have come at all.
        const QSignalBlocker blocker(m_payweekSelector);
        m_payweekSelector->setCurrentIndex(index);
    }
    loadSelectedPayweek();
    // Sent after the load's own message, so this is the later of the two that listeners receive.
    reportStatus(QStringLiteral("Opened View Payweek for ") + m_payweekSelector->currentText().trimmed());
}
