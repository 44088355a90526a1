#include "trips/TripsPage.h"

#include "common/AppSettings.h"
#include "common/PayweekDate.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "data/SqlHelpers.h"
#include "data/TransactionScope.h"
#include "trips/FuelEditor.h"
#include "trips/ItemsEditor.h"
#include "trips/StopsEditor.h"
#include "trips/TripWrites.h"
#include "trips/TripsRepository.h"
#include "trips/TripsTableItem.h"
#include "widgets/PageConnection.h"
#include "widgets/PageLayout.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

const QString TripsPage::kConnectionName = QStringLiteral("trips_connection");

namespace {

const QString kNewTrip = QStringLiteral("(new trip)");
const QString kAllPayweeks = QStringLiteral("All Payweeks");
const QString kTitlePrefix = QStringLiteral("Quillmere Trip Organizer - ");

bool isMoneyColumn(int column)
{
    return column == TripListRow::Linehaul || column == TripListRow::Fusu || column == TripListRow::TotalRevenue ||
           column == TripListRow::TotalCost || column == TripListRow::NetRevenue ||
           column == TripListRow::NetPerHour;
}

} // namespace

const QStringList& TripsPage::tripListHeaders()
{
    static const QStringList headers{
        QStringLiteral("ID"),          QStringLiteral("Trip #"),        QStringLiteral("Payweek"),
        QStringLiteral("Empty"),       QStringLiteral("Loaded"),        QStringLiteral("Total Miles"),
        QStringLiteral("Linehaul"),    QStringLiteral("FUSU"),          QStringLiteral("Carrier %"),
        QStringLiteral("Total Revenue"), QStringLiteral("Total Cost"),  QStringLiteral("Net Revenue"),
        QStringLiteral("CPM"),         QStringLiteral("Trip Hours"),    QStringLiteral("Net/Hour")};
    return headers;
}

TripsPage::TripsPage(DatabaseSession* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("tripsPage"));
    m_connection = new PageConnection(session, PageConnection::File::Trips, kConnectionName, this);
    m_connection->prepare = [this](const QString& path) { prepareOpenedFile(path); };
    m_connection->reload = [this] { reloadAll(); };
    m_connection->opened = [this](const QString& path) {
        report(QStringLiteral("Opened trips DB: ") + path);
    };
    m_connection->status = [this](const QString& text) { report(text); };
    if (session) {
        // the stop codes follow the Locations page's file and its saves
        connect(session, &DatabaseSession::locationsFileOpened, this, [this] {
            if (m_connection->isOpen())
                m_stops->openStopCodeDatabase();
        });
        connect(session, &DatabaseSession::locationsDataChanged, this,
                [this] { m_stops->reloadLocationCodes(); });
    }
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 8, PageLayout::Frame::Flush);
    page.scroll->setObjectName(QStringLiteral("tripsScrollArea"));
    QWidget* content = page.content;
    QVBoxLayout* layout = page.layout;

    m_title = new QLabel(QStringLiteral("Trips"), content);
    m_title->setObjectName(QStringLiteral("tripsTitleLabel"));
    setTitleFont(font());
    layout->addWidget(m_title, 0);

    auto* buttons = new QHBoxLayout();
    auto button = [content, buttons](const QString& text, const QString& name) {
        return PageLayout::button(text, name, content, buttons);
    };
    QPushButton* open = button(QStringLiteral("Open trips.db"), QStringLiteral("openTripsButton"));
    QPushButton* refresh = button(QStringLiteral("Refresh"), QStringLiteral("refreshTripsButton"));
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QStringLiteral("Payweek:"), content));
    m_payweekFilter = new QComboBox(content);
    m_payweekFilter->setObjectName(QStringLiteral("payweekFilterCombo"));
    m_payweekFilter->setMinimumWidth(150);
    m_payweekFilter->addItem(kAllPayweeks);
    buttons->addWidget(m_payweekFilter);
    buttons->addSpacing(12);
    QPushButton* newButton = button(QStringLiteral("New Trip"), QStringLiteral("newTripButton"));
    QPushButton* save = button(QStringLiteral("Save Trip / Changes"), QStringLiteral("saveTripButton"));
    QPushButton* remove = button(QStringLiteral("Delete Trip"), QStringLiteral("deleteTripButton"));
    buttons->addStretch(1);
    layout->addLayout(buttons, 0);

    m_tripsTable = new QTableWidget(0, TripListRow::ColumnCount, content);
    m_tripsTable->setObjectName(QStringLiteral("tripsTable"));
    m_tripsTable->setHorizontalHeaderLabels(tripListHeaders());
    m_tripsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tripsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tripsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tripsTable->setMinimumHeight(110);
    m_tripsTable->horizontalHeader()->setSectionsClickable(true);
    m_tripsTable->horizontalHeader()->setSortIndicatorShown(true);
    // before any header click the list shows the newest trip first
    m_tripsTable->horizontalHeader()->setSortIndicator(TripListRow::Id, Qt::DescendingOrder);
    m_tripsTable->setSortingEnabled(true);
    m_tripsTable->hideColumn(TripListRow::Id);
    layout->addWidget(m_tripsTable, 2);
    updateHeaderArrows();

    auto* form = new QGroupBox(QStringLiteral("Trip Form"), content);
    form->setObjectName(QStringLiteral("tripFormGroup"));
    auto* formLayout = new QFormLayout(form);
    m_loadedTripId = new QLabel(kNewTrip, form);
    m_loadedTripId->setObjectName(QStringLiteral("loadedTripIdLabel"));
    m_tripNumber = PageLayout::lineEdit(QStringLiteral("tripNumberEdit"), form);
    m_payweek = PageLayout::lineEdit(QStringLiteral("payweekEdit"), form);
    m_emptyMiles = PageLayout::lineEdit(QStringLiteral("emptyMilesEdit"), form);
    m_loadedMiles = PageLayout::lineEdit(QStringLiteral("loadedMilesEdit"), form);
    m_linehaul = PageLayout::lineEdit(QStringLiteral("linehaulEdit"), form);
    m_fusu = PageLayout::lineEdit(QStringLiteral("fusuEdit"), form);
    m_carrierPct = PageLayout::lineEdit(QStringLiteral("carrierPctEdit"), form);
    m_tripHours = new QLabel(QStringLiteral("0.00"), form);
    m_tripHours->setObjectName(QStringLiteral("tripHoursLabel"));
    m_netPerHour = new QLabel(QStringLiteral("$0.00"), form);
    m_netPerHour->setObjectName(QStringLiteral("netPerHourLabel"));
    formLayout->addRow(QStringLiteral("Loaded Trip ID:"), m_loadedTripId);
    formLayout->addRow(QStringLiteral("Trip #:"), m_tripNumber);
    formLayout->addRow(QStringLiteral("Payweek:"), m_payweek);
    formLayout->addRow(QStringLiteral("Empty Miles:"), m_emptyMiles);
    formLayout->addRow(QStringLiteral("Loaded Miles:"), m_loadedMiles);
    formLayout->addRow(QStringLiteral("Linehaul:"), m_linehaul);
    formLayout->addRow(QStringLiteral("FUSU:"), m_fusu);
    formLayout->addRow(QStringLiteral("Carrier %:"), m_carrierPct);
    formLayout->addRow(QStringLiteral("Trip Hours:"), m_tripHours);
    formLayout->addRow(QStringLiteral("Net / Hour:"), m_netPerHour);
    layout->addWidget(form, 1);

    const TripEditorContext context = editorContext();
    m_stops = new StopsEditor(context, content);
    layout->addWidget(m_stops, 2);
    m_payItems = new ItemsEditor(ItemsEditorTexts::payItems(), context, content);
    layout->addWidget(m_payItems, 2);
    m_costItems = new ItemsEditor(ItemsEditorTexts::costItems(), context, content);
    layout->addWidget(m_costItems, 2);
    m_fuel = new FuelEditor(context, m_costItems, content);
    layout->addWidget(m_fuel, 2);

    m_details = new QTextEdit(content);
    m_details->setObjectName(QStringLiteral("tripDetailsText"));
    m_details->setReadOnly(true);
    m_details->setMinimumHeight(120);
    m_details->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_details, 0);

    connect(open, &QPushButton::clicked, this, &TripsPage::openTripsFileChosen);
    connect(refresh, &QPushButton::clicked, this, [this] {
        reloadPayweekFilter();
        refreshTrips();
    });
    connect(m_payweekFilter, &QComboBox::currentTextChanged, this, [this] { refreshTrips(); });
    connect(newButton, &QPushButton::clicked, this, &TripsPage::newTrip);
    connect(save, &QPushButton::clicked, this, &TripsPage::saveTrip);
    connect(remove, &QPushButton::clicked, this, &TripsPage::deleteTrip);
    connect(m_tripsTable, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = m_tripsTable->currentRow();
        if (row >= 0)
            loadTripFromRow(row);
    });
    connect(m_tripsTable, &QTableWidget::cellClicked, this, &TripsPage::tripCellClicked);
    connect(m_tripsTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { updateHeaderArrows(); });
}

TripsPage::~TripsPage() = default;

QSqlDatabase& TripsPage::tripsDatabase()
{
    return m_connection->db();
}

TripEditorContext TripsPage::editorContext()
{
    TripEditorContext context;
    context.tripsDb = &m_connection->db();
    context.session = m_session;
    context.dataChanged = [this] { m_connection->notifyDataChanged(); };
    context.currentTripId = [this] { return currentTripId(); };
    context.currentTripNumber = [this] { return m_tripNumber->text().trimmed(); };
    context.status = [this](const QString& text) { report(text); };
    context.refreshTrips = [this] { refreshTrips(); };
    context.reloadItemNameHistories = [this] { reloadItemNameHistories(); };
    return context;
}

void TripsPage::report(const QString& text) const
{
    if (statusCallback)
        statusCallback(text);
}

bool TripsPage::tripsOpen() const
{
    return m_connection->isOpen();
}

int TripsPage::currentTripId() const
{
    const QString text = m_loadedTripId->text().trimmed();
    if (text.isEmpty() || text == kNewTrip)
        return 0;
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok ? id : 0;
}

void TripsPage::autoOpenDatabases()
{
    if (m_session && !m_session->hasTrips())
        m_session->locateFiles();
    m_stops->openStopCodeDatabase();
    m_connection->ensureOpen();
}

void TripsPage::openTripsFileChosen()
{
    m_connection->chooseFile(QStringLiteral("Open trips.db"));
}

bool TripsPage::openTripsDatabase(const QString& path)
{
    return m_connection->openFile(path);
}

void TripsPage::prepareOpenedFile(const QString& path)
{
    // the loaded id belongs to the previous file: saving it here would overwrite whichever trip has that id
    const QString openedFile = QFileInfo(path).canonicalFilePath();
    if (currentTripId() > 0 && openedFile != m_tripsFile)
        m_loadedTripId->setText(kNewTrip);
    m_tripsFile = openedFile;
    m_stops->openStopCodeDatabase();
    QString error;
    if (!DatabaseSchema::ensureTripDetailItems(m_connection->db(), error))
        UserPrompts::critical(this, QStringLiteral("Trip Detail Setup Error"), error);
    if (!DatabaseSchema::upgradeTripStops(m_connection->db(), error))
        UserPrompts::critical(this, QStringLiteral("Trip Stop Setup Error"), error);
}

void TripsPage::reloadAll()
{
    m_stops->openStopCodeDatabase();
    reloadItemNameHistories();
    reloadPayweekFilter();
    refreshTrips();
    // the form keeps the trip being edited; the list shows it selected again where it is still listed
    selectListedTrip(currentTripId());
}

void TripsPage::selectListedTrip(int tripId)
{
    if (tripId <= 0)
        return;
    const int row = findTripRow(tripId);
    if (row < 0)
        return;
    const QSignalBlocker blocker(m_tripsTable);
    m_tripsTable->setCurrentCell(row, TripListRow::TripNo);
    m_tripsTable->selectRow(row);
}

void TripsPage::reloadItemNameHistories()
{
    m_payItems->reloadNameHistory();
    m_costItems->reloadNameHistory();
}

void TripsPage::reloadPayweekFilter()
{
    const QSignalBlocker blocker(m_payweekFilter);
    const QString remembered = m_payweekFilter->currentText();
    m_payweekFilter->clear();
    m_payweekFilter->addItem(kAllPayweeks);
    if (tripsOpen()) {
        QStringList payweeks;
        QString error;
        if (TripsRepository::listPayweeks(m_connection->db(), payweeks, error))
            m_payweekFilter->addItems(payweeks);
        else
            UserPrompts::critical(this, QStringLiteral("Payweek Query Error"), error);
    }
    const int index = m_payweekFilter->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_payweekFilter->setCurrentIndex(index >= 0 ? index : 0);
}

void TripsPage::refreshTrips()
{
    if (!tripsOpen()) {
        UserPrompts::warning(this, QStringLiteral("No Database"), QStringLiteral("Open trips.db first."));
        return;
    }
    QList<TripListRow> rows;
    QString error;
    if (!TripsRepository::listTrips(m_connection->db(), m_payweekFilter->currentText().trimmed(), rows,
                                    error)) {
        UserPrompts::critical(this, QStringLiteral("Query Error"), error);
        return;
    }
    QHeaderView* header = m_tripsTable->horizontalHeader();
    int section = header->sortIndicatorSection();
    Qt::SortOrder order = header->sortIndicatorOrder();
    if (section < 0 || section >= TripListRow::ColumnCount) {
        section = TripListRow::Id;
        order = Qt::DescendingOrder;
    }

    QList<int> ids;
    ids.reserve(rows.size());
    for (const TripListRow& row : rows) {
        const int id = row.value(TripListRow::Id).toInt();
        if (id > 0)
            ids << id;
    }
    const QHash<int, QList<StopTiming>> stops =
        TripsRepository::listStopTimingsOfTrips(m_connection->db(), ids);

    {
        // refilling is not a selection by the user: it must not load a trip into the form
        const QSignalBlocker blocker(m_tripsTable);
        m_tripsTable->setSortingEnabled(false);
        m_tripsTable->clear();
        m_tripsTable->setColumnCount(TripListRow::ColumnCount);
        m_tripsTable->setHorizontalHeaderLabels(tripListHeaders());
        m_tripsTable->hideColumn(TripListRow::Id);
        m_tripsTable->setRowCount(0);
        m_tripsTable->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            QStringList values = rows.at(r).values;
            bool ok = false;
            const int id = values.value(TripListRow::Id).toInt(&ok);
            if (ok && id > 0) {
                const TripHours hours = computeTripHours(
                    stops.value(id), parseDisplayNumber(values.value(TripListRow::NetRevenue)), kTripBufferHours);
                values[TripListRow::TripHours] = formatHoursText(hours);
                values[TripListRow::NetPerHour] = formatNetPerHourText(hours);
            }
            for (int column = 0; column < TripListRow::ColumnCount; ++column) {
                const QString text = values.value(column);
                QTableWidgetItem* item = nullptr;
                if (column == TripListRow::Payweek) {
                    item = TripsTableItem::payweekItem(text);
                } else if (isMoneyColumn(column)) {
                    const QString shown =
                        text.contains(QStringLiteral(" - ")) ? text : formatMoney(parseDisplayNumber(text));
                    item = TripsTableItem::numberItem(shown, text);
                } else {
                    item = TripsTableItem::numberItem(text, text);
                }
                m_tripsTable->setItem(r, column, item);
            }
        }
        m_tripsTable->setSortingEnabled(true);
        m_tripsTable->sortItems(section, order);
    }
    header->setSortIndicator(section, order);
    updateHeaderArrows();
    m_tripsTable->resizeColumnsToContents();
    m_tripsTable->hideColumn(TripListRow::Id);
    report(QStringLiteral("Loaded %1 trips").arg(m_tripsTable->rowCount()));
}

void TripsPage::updateHeaderArrows()
{
    const QHeaderView* header = m_tripsTable->horizontalHeader();
    const int section = header->sortIndicatorSection();
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    const QStringList& labels = tripListHeaders();
    for (int column = 0; column < labels.size() && column < m_tripsTable->columnCount(); ++column) {
        QString mark = TableScaling::kArrowUnsorted;
        if (column == section)
            mark = ascending ? TableScaling::kArrowAscending : TableScaling::kArrowDescending;
        QTableWidgetItem* item = m_tripsTable->horizontalHeaderItem(column);
        if (!item) {
            item = new QTableWidgetItem();
            m_tripsTable->setHorizontalHeaderItem(column, item);
        }
        item->setText(labels.at(column) + mark);
    }
}

QString TripsPage::listText(int row, int column) const
{
    const QTableWidgetItem* item = m_tripsTable->item(row, column);
    return item ? item->text() : QString();
}

void TripsPage::loadTripFromRow(int row)
{
    if (row < 0 || row >= m_tripsTable->rowCount())
        return;
    m_loadedTripId->setText(listText(row, TripListRow::Id));
    m_tripNumber->setText(listText(row, TripListRow::TripNo));
    m_payweek->setText(listText(row, TripListRow::Payweek));
    m_emptyMiles->setText(listText(row, TripListRow::EmptyMiles));
    m_loadedMiles->setText(listText(row, TripListRow::LoadedMiles));
    m_linehaul->setText(listText(row, TripListRow::Linehaul));
    m_fusu->setText(listText(row, TripListRow::Fusu));
    m_carrierPct->setText(listText(row, TripListRow::CarrierPct));

    const int id = currentTripId();
    m_stops->loadStops(id);
    m_payItems->loadItems(id);
    m_costItems->loadItems(id);
    m_fuel->loadFuelRows(id);

    const auto number = [this, row](int column) { return parseDisplayNumber(listText(row, column)); };
    const TripFigures figures = computeTripFigures(
        number(TripListRow::EmptyMiles), number(TripListRow::LoadedMiles), number(TripListRow::Linehaul),
        number(TripListRow::Fusu), number(TripListRow::CarrierPct), m_payItems->itemsTotal(),
        m_costItems->itemsTotal());
    const TripHours hours = computeTripHours(m_stops->stopTimingsFromTable(), figures.netRevenue, kTripBufferHours);
    m_tripHours->setText(formatHoursText(hours));
    m_netPerHour->setText(formatNetPerHourText(hours));
    showDetails(figures, hours, row);
    setTripTitle(m_tripNumber->text());
}

void TripsPage::showDetails(const TripFigures& figures, const TripHours& hours, int row)
{
    const QStringList& labels = tripListHeaders();
    QString text;
    for (int column = 0; column < TripListRow::ColumnCount; ++column) {
        if (column == TripListRow::CarrierPct)
            continue;
        QString value;
        switch (column) {
        case TripListRow::TotalMiles: value = formatNumber2(figures.totalMiles); break;
        case TripListRow::Linehaul:
        case TripListRow::Fusu: value = formatMoney(parseDisplayNumber(listText(row, column))); break;
        case TripListRow::TotalRevenue: value = formatMoney(figures.totalRevenue); break;
        case TripListRow::TotalCost: value = formatMoney(figures.totalCost); break;
        case TripListRow::NetRevenue: value = formatMoney(figures.netRevenue); break;
        case TripListRow::Cpm: value = formatNumber2(figures.cpm); break;
        case TripListRow::TripHours: value = formatHoursText(hours); break;
        case TripListRow::NetPerHour: value = formatNetPerHourText(hours); break;
        default: value = listText(row, column); break;
        }
        text += labels.at(column) + QStringLiteral(": ") + value + QLatin1Char('\n');
        if (column == TripListRow::NetRevenue) {
            text += QStringLiteral("Carrier %: %1\n").arg(listText(row, TripListRow::CarrierPct));
            text += QStringLiteral("Carrier Make: $%1\n").arg(formatNumber2(figures.carrierMake));
            if (figures.netRevenue > 0)
                text += QStringLiteral("Carrier earns ") +
                        formatNumber2(roundCents(figures.carrierMake / figures.netRevenue * 100.0)) +
                        QStringLiteral("% of driver net\n");
            else
                text += QStringLiteral("Carrier earns N/A of driver net\n");
        }
    }
    m_details->setPlainText(text);
    m_details->document()->setTextWidth(m_details->viewport()->width());
    const int height = 2 * m_details->frameWidth() + int(std::ceil(m_details->document()->size().height())) + 16;
    m_details->setMinimumHeight(std::max(120, height));
    m_details->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TripsPage::resetDetailsHeight()
{
    m_details->setMinimumHeight(120);
    m_details->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TripsPage::setTitleFont(const QFont& pageFont)
{
    QFont titleFont = pageFont;
    if (titleFont.pointSize() > 0)
        titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
}

void TripsPage::setTripTitle(const QString& tripNumber)
{
    const QString trimmed = tripNumber.trimmed();
    window()->setWindowTitle(trimmed.isEmpty() ? kTitlePrefix + QStringLiteral("Trips") : kTitlePrefix + trimmed);
}

void TripsPage::newTrip()
{
    m_loadedTripId->setText(kNewTrip);
    for (QLineEdit* edit : {m_tripNumber, m_payweek, m_emptyMiles, m_loadedMiles, m_linehaul, m_fusu, m_carrierPct})
        edit->clear();
    m_tripHours->setText(QStringLiteral("0.00"));
    m_netPerHour->setText(QStringLiteral("$0.00"));
    m_details->clear();
    m_stops->clearStops();
    m_payItems->clearItems();
    m_costItems->clearItems();
    m_fuel->loadFuelRows(0); // empty, and no stored fuel rows behind the new trip
    resetDetailsHeight();
    m_tripNumber->setFocus();
    setTripTitle(QString());
    report(QStringLiteral("New Trip mode."));
}

void TripsPage::saveTrip()
{
    if (!tripsOpen()) {
        UserPrompts::warning(this, QStringLiteral("No Database"), QStringLiteral("Open trips.db first."));
        return;
    }
    const QString tripNumber = m_tripNumber->text().trimmed();
    if (tripNumber.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("Missing Trip #"), QStringLiteral("Trip # is required."));
        return;
    }
    const QString typedPayweek = m_payweek->text().trimmed();
    if (typedPayweek.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("Missing Payweek"), QStringLiteral("Payweek is required."));
        return;
    }
    // the year totals and reports read the year by position, so only MM/dd/yyyy is stored
    const QString payweek = canonicalPayweek(typedPayweek);
    if (payweek.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("Invalid Payweek"), invalidPayweekText(typedPayweek));
        return;
    }
    m_payweek->setText(payweek);
    const double emptyMiles = parseNumberField(m_emptyMiles->text());
    const double loadedMiles = parseNumberField(m_loadedMiles->text());
    const double carrierPct = parseNumberField(m_carrierPct->text());
    const double linehaul = parseMoneyField(m_linehaul->text());
    const double fusu = parseMoneyField(m_fusu->text());
    int id = currentTripId();

    m_fuel->syncFuelIntoCostItems();
    const TripFigures figures = computeTripFigures(emptyMiles, loadedMiles, linehaul, fusu, carrierPct,
                                                   m_payItems->itemsTotal(), m_costItems->itemsTotal());
    const TripHours hours = computeTripHours(m_stops->stopTimingsFromTable(), figures.netRevenue, kTripBufferHours);
    m_tripHours->setText(formatHoursText(hours));
    m_netPerHour->setText(formatNetPerHourText(hours));

    // every list is checked before anything is written, so a refused row leaves the file untouched
    if (!m_stops->prepareStopsTable() || !m_fuel->prepareFuelTable())
        return;
    QList<TripWrites::StopRow> stops;
    QList<TripWrites::ItemRow> payItems;
    QList<TripWrites::ItemRow> costItems;
    QList<FuelRow> fuelRows;
    if (!m_stops->collectStops(stops) || !m_payItems->collectItems(payItems) ||
        !m_costItems->collectItems(costItems) || !m_fuel->collectFuelRows(fuelRows))
        return;

    const QVariantList values = TripWrites::tripRowValues(tripNumber, payweek, emptyMiles, loadedMiles,
                                                          linehaul, fusu, carrierPct, figures, hours);
    const bool inserting = id <= 0;
    const QString failureTitle =
        inserting ? QStringLiteral("Insert Trip Failed") : QStringLiteral("Update Trip Failed");
    QSqlDatabase& db = m_connection->db();
    QString error;
    {
        // the trip row and its four lists are one change: any failure leaves all of them as they were
        TransactionScope transaction(db);
        error = transaction.errorText();
        bool saved = transaction.isActive();
        if (saved)
            saved = inserting ? TripWrites::insertTrip(db, values, id, error)
                              : TripWrites::updateTrip(db, id, values, error);
        saved = saved && TripWrites::replaceStops(db, id, stops, error) &&
                TripWrites::replaceItems(db, m_payItems->texts().sqlTable, id, payItems, error) &&
                TripWrites::replaceItems(db, m_costItems->texts().sqlTable, id, costItems, error) &&
                TripWrites::replaceFuelRows(db, id, fuelRows, error) && transaction.commit(error);
        if (!saved) {
            transaction.rollback();
            UserPrompts::critical(this, failureTitle, error);
            return;
        }
    }
    if (inserting)
        m_loadedTripId->setText(QString::number(id));

    m_stops->refreshStopsSummary();
    m_payItems->itemsSaved();
    m_costItems->itemsSaved();
    m_fuel->fuelRowsStored(fuelRows);
    m_fuel->refreshFuelSummary();
    m_tripHours->setText(formatHoursText(hours));
    m_netPerHour->setText(formatNetPerHourText(hours));
    reloadPayweekFilter();
    refreshTrips();
    selectListedTrip(id);
    m_connection->notifyDataChanged();
    // the save's own sentence is the last status the driver reads
    report((inserting ? QStringLiteral("Inserted new trip: ") : QStringLiteral("Updated trip: ")) +
           tripNumber);
}

void TripsPage::deleteTrip()
{
    if (!tripsOpen()) {
        UserPrompts::warning(this, QStringLiteral("No Database"), QStringLiteral("Open trips.db first."));
        return;
    }
    const int id = currentTripId();
    if (id <= 0) {
        UserPrompts::information(this, QStringLiteral("Delete Trip"),
                                 QStringLiteral("Load an existing trip before deleting."));
        return;
    }
    const QString tripNumber = m_tripNumber->text().trimmed();
    const QString label = tripNumber.isEmpty() ? QStringLiteral("Trip ID %1").arg(id)
                                               : QStringLiteral("Trip %1 (ID %2)").arg(tripNumber, QString::number(id));
    if (UserPrompts::question(this, QStringLiteral("Confirm Delete Trip"),
                              QStringLiteral("Delete ") + label +
                                  QStringLiteral("?\n\nThis will also delete related stops, pay items, cost items, "
                                                 "fuel/detail rows, and trailers.\n\nContinue?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (UserPrompts::question(this, QStringLiteral("Final Delete Confirmation"),
                              QStringLiteral("Final check:\n\nDelete ") + label +
                                  QStringLiteral(" permanently?\n\nThis cannot be undone from inside the app."),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    const QString title = QStringLiteral("Delete Trip Failed");
    TransactionScope transaction(m_connection->db());
    if (!transaction.isActive()) {
        UserPrompts::critical(this, title, transaction.errorText());
        return;
    }
    static const QList<QPair<QString, QString>> steps{
        {QStringLiteral("DELETE FROM trip_stops WHERE trip_id = ?"), QStringLiteral("Could not delete stops")},
        {QStringLiteral("DELETE FROM trip_pay_items WHERE trip_id = ?"), QStringLiteral("Could not delete pay items")},
        {QStringLiteral("DELETE FROM trip_cost_items WHERE trip_id = ?"),
         QStringLiteral("Could not delete cost items")},
        {QStringLiteral("DELETE FROM trip_trailers WHERE trip_id = ?"), QStringLiteral("Could not delete trailers")},
        {QStringLiteral("DELETE FROM trip_detail_items WHERE trip_id = ? AND LOWER(COALESCE(group_name,'')) = 'fuel'"),
         QStringLiteral("Could not delete fuel/detail rows")},
        {QStringLiteral("DELETE FROM trips WHERE id = ?"), QStringLiteral("Could not delete trip")}};
    QString error;
    for (const auto& step : steps) {
        if (!SqlHelpers::execBound(m_connection->db(), step.first, {id}, error)) {
            transaction.rollback();
            UserPrompts::critical(this, title, step.second + QStringLiteral(":\n") + error);
            return;
        }
    }
    if (!transaction.commit(error)) {
        UserPrompts::critical(this, title, error);
        return;
    }
    m_connection->notifyDataChanged();
    newTrip();
    reloadPayweekFilter();
    refreshTrips();
    report(QStringLiteral("Deleted ") + label + QStringLiteral("."));
}

void TripsPage::tripCellClicked(int row, int column)
{
    loadTripFromRow(row);
    if (column != TripListRow::Payweek)
        return;
    const QTableWidgetItem* item = m_tripsTable->item(row, column);
    if (!item)
        return;
    QString payweek = item->data(Qt::UserRole).toString().trimmed();
    if (payweek.isEmpty())
        payweek = item->text().trimmed();
    if (!payweek.isEmpty() && openPayweekCallback)
        openPayweekCallback(payweek);
}

int TripsPage::findTripRow(int tripId) const
{
    const QString wanted = QString::number(tripId);
    for (int row = 0; row < m_tripsTable->rowCount(); ++row)
        if (listText(row, TripListRow::Id) == wanted)
            return row;
    return -1;
}

void TripsPage::openTripById(int tripId)
{
    if (tripId <= 0)
        return;
    if (!tripsOpen())
        autoOpenDatabases();
    if (!tripsOpen()) {
        report(QStringLiteral("Unable to open trip %1 because trips.db is not open").arg(tripId));
        return;
    }
    refreshTrips();
    int row = findTripRow(tripId);
    if (row < 0 && m_payweekFilter->currentIndex() != 0) {
        m_payweekFilter->setCurrentText(kAllPayweeks);
        refreshTrips();
        row = findTripRow(tripId);
    }
    if (row < 0) {
        report(QStringLiteral("Trip ID %1 was not found in the Trips table").arg(tripId));
        return;
    }
    m_tripsTable->setCurrentCell(row, TripListRow::TripNo);
    m_tripsTable->selectRow(row);
    loadTripFromRow(row);
    const QTableWidgetItem* number = m_tripsTable->item(row, TripListRow::TripNo);
    report(QStringLiteral("Opened trip ") + (number ? number->text() : QString::number(tripId)) +
           QStringLiteral(" from View Payweek"));
}

void TripsPage::applyUiScale(int percent)
{
    m_uiPercent = AppSettings::clampUiScalePercent(percent);
    const QFont font = TableScaling::scaledFont(this, m_uiPercent, 10);
    setFont(font);
    TableScaling::scaleChildWidgets(this, font, m_uiPercent);
    setTitleFont(font);
    for (QTableWidget* table : {m_tripsTable, m_stops->table(), m_payItems->table(), m_costItems->table(),
                                m_fuel->table()}) {
        TableScaling::scaleTable(table, font, m_uiPercent);
        // boxes inside table cells follow the row height, not the form's minimum heights
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column)
                if (QWidget* cell = table->cellWidget(row, column))
                    cell->setMinimumHeight(0);
    }
    m_stops->setUiPercent(m_uiPercent);
    m_payItems->setUiPercent(m_uiPercent);
    m_costItems->setUiPercent(m_uiPercent);
    m_fuel->setUiPercent(m_uiPercent);
    m_stops->applyColumnWidths();
    m_payItems->applyColumnWidths();
    m_costItems->applyColumnWidths();
    m_fuel->applyColumnWidths();
    m_tripsTable->resizeColumnsToContents();
    m_tripsTable->hideColumn(TripListRow::Id);
}
