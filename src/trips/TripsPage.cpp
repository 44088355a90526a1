/*
 * Runs a page with a searchable trip list above and, below it, a form and editor tabs for the one
 * loaded trip. Picking a row goes through loadTripFromRow, which settles unsaved edits, reads the
 * row again and fills the form, editors and figures from it. Saving goes the other way: all input
 * is checked before TripEditor writes, then the row is read back into the list. These paths share
 * m_trip, with the loaded id, values and changed mark. Refills and reselections made by the code
 * block the selection model's signals, because a selection signal loads a trip into the form.
 */
#include "trips/TripsPage.h"

#include "common/AppSettings.h"
#include "common/PayweekDate.h"
#include "common/TextLimits.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "data/TransactionScope.h"
#include "trips/FuelEditor.h"
#include "trips/ItemsEditor.h"
#include "trips/StopsEditor.h"
#include "trips/TripListModel.h"
#include "trips/TripWrites.h"
#include "trips/TripsRepository.h"
#include "widgets/FigureLabel.h"
#include "widgets/PageConnection.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

const QString TripsPage::kConnectionName = QStringLiteral("trips_connection");

namespace {

const QString kNewTrip = QStringLiteral("(new trip)");
// More than a caption: refreshTrips passes the combo's text on as the filter and listedInFilter
// compares with this constant, so a new wording has to suit both.
const QString kAllPayweeks = QStringLiteral("All Payweeks");
const QString kTitlePrefix = QStringLiteral("Quillmere Trip Organizer - ");
// a trip number read from the file may be a megabyte long; the title shows its start
constexpr int kShownTitleLength = 60;
const QString kSplitterSetting = QStringLiteral("tripsSplitter");

// The reads of one trip see one state of the file and take its lock once, not once per statement. A
// schema upgrade a read needed is kept: the snapshot ends with a commit.
class ReadSnapshot
{
public:
    // Snapshots nest: showTrip opens one and then reaches loadTripFromSourceRow, which asks for
    // another. The shared flag lets only the outermost begin a transaction; an inner one finds it
    // set and does nothing.
    ReadSnapshot(QSqlDatabase& db, bool& active) : m_flag(active)
    {
        if (m_flag || !db.isValid() || !db.isOpen())
            return;
        m_scope.emplace(db);
        // The flag follows what really began. When the transaction could not start, the reads go
        // on without one and a later snapshot may try again.
        m_flag = m_scope->isActive();
    }
    ~ReadSnapshot()
    {
        // An inner snapshot has no scope and must leave the flag alone. Were it to clear the flag,
        // the next read inside the outer snapshot would try to begin a second transaction.
        if (!m_scope || !m_scope->isActive())
            return;
        QString ignored; // a read that cannot commit is rolled back; nothing it read is lost
        m_scope->commit(ignored);
        m_flag = false;
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    bool& m_flag;
    std::optional<TransactionScope> m_scope;
};

} // namespace

const QStringList& TripsPage::tripListHeaders()
{
    return TripListModel::headers();
}

TripsPage::TripsPage(DatabaseSession* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("tripsPage"));
    m_connection = new PageConnection(session, PageConnection::File::Trips, kConnectionName, this);
    // These callbacks reach for editors and tables that do not exist yet at this point, so nothing
    // may open the file before the constructor is through.
    m_connection->prepare = [this](const QString& path) { prepareOpenedFile(path); };
    m_connection->reload = [this] { reloadAll(); };
    m_connection->opened = [this](const QString& path) {
        report(QStringLiteral("Opened trips DB: ") + path);
    };
    m_connection->status = [this](const QString& text) { report(text); };
    // Made after the connection, whose database it is given, and before the editors, which are all
    // handed m_trip.
    m_trip = new TripEditor(m_connection->db(), this);
    if (session) {
        // the stop codes follow the Locations page's file and its saves
        connect(session, &DatabaseSession::locationsFileOpened, this, [this] {
            // Without an open trips file there is nothing to do yet: prepareOpenedFile opens the
            // stop codes itself when a file comes.
            if (m_connection->isOpen())
                m_stops->openStopCodeDatabase();
        });
        connect(session, &DatabaseSession::locationsDataChanged, this,
                [this] { m_stops->reloadLocationCodes(); });
    }
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 8, 6, PageLayout::Frame::Flush);
    page.scroll->setObjectName(QStringLiteral("tripsScrollArea"));
    buildButtonRow(page.content, page.layout);

    // the list above, the loaded trip below; the driver moves the divider and it stays where it was left
    m_splitter = new QSplitter(Qt::Vertical, page.content);
    m_splitter->setObjectName(QStringLiteral("tripsSplitter"));
    m_splitter->setChildrenCollapsible(false);
    page.layout->addWidget(m_splitter, 1);
    QWidget* listPane = buildListPane();

    m_tripPane = new QWidget(m_splitter);
    m_tripPane->setObjectName(QStringLiteral("tripPane"));
    m_tripPaneLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_tripPane);
    m_tripPaneLayout->setContentsMargins(0, 0, 0, 0);
    m_tripPaneLayout->setSpacing(8);
    buildForm();
    buildEditorTabs();
    buildDetailsTab();

    // Both panes are children of the splitter already; adding them here fixes their order. The
    // stretch factors below and the size list in fitSplitter count on index 0 being the list and
    // index 1 the trip.
    m_splitter->addWidget(listPane);
    m_splitter->addWidget(m_tripPane);
    // a taller window gives its extra height to the list
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    const QByteArray savedSizes = AppSettings::loadWindowValue(kSplitterSetting);
    // A saved state counts as the driver's choice only when it could also be restored; otherwise
    // fitSplitter goes on choosing the sizes.
    m_splitterUserSized = !savedSizes.isEmpty() && m_splitter->restoreState(savedSizes);
    // splitterMoved comes from moving the handle and not from setSizes, so the sizes fitSplitter
    // sets are not taken for the driver's own and saved.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        m_splitterUserSized = true;
        AppSettings::saveWindowValue(kSplitterSetting, m_splitter->saveState());
    });
    // Has to wait until the form and the tabs are both built, because it ends in arrangeTripPane,
    // which weighs the width of one against the other.
    fitFormFields();
    m_tripPane->installEventFilter(this);
    m_splitter->installEventFilter(this);
    connectListSignals();
    connectTripEditor();
}

void TripsPage::buildButtonRow(QWidget* content, QBoxLayout* layout)
{
    m_title = new QLabel(QStringLiteral("Trips"), content);
    m_title->setObjectName(QStringLiteral("tripsTitleLabel"));
    setTitleFont(font());

    // the title shares the button row: every line of height left goes to the list and the trip
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_title);
    buttons->addSpacing(12);
    auto button = [content, buttons](const QString& text, const QString& name) {
        return PageLayout::button(text, name, content, buttons);
    };
    m_openButton = button(QStringLiteral("Open trips.db"), QStringLiteral("openTripsButton"));
    m_refreshButton = button(QStringLiteral("Refresh"), QStringLiteral("refreshTripsButton"));
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QStringLiteral("Payweek:"), content));
    m_payweekFilter = new QComboBox(content);
    m_payweekFilter->setObjectName(QStringLiteral("payweekFilterCombo"));
    m_payweekFilter->setMinimumWidth(150);
    // This entry has to stay at index 0: reloadPayweekFilter falls back to that index and showTrip
    // selects it to list every payweek.
    m_payweekFilter->addItem(kAllPayweeks);
    buttons->addWidget(m_payweekFilter);
    buttons->addSpacing(12);
    m_newButton = button(QStringLiteral("New Trip"), QStringLiteral("newTripButton"));
    m_saveButton = button(QStringLiteral("Save Trip / Changes"), QStringLiteral("saveTripButton"));
    m_deleteButton = button(QStringLiteral("Delete Trip"), QStringLiteral("deleteTripButton"));
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QStringLiteral("Find:"), content));
    m_search = PageLayout::lineEdit(QStringLiteral("tripSearchEdit"), content);
    m_search->setPlaceholderText(QStringLiteral("Trip #, payweek or any figure"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(120);
    buttons->addWidget(m_search);
    buttons->addStretch(1);
    layout->addLayout(buttons, 0);

    // typing waits for a short pause, so a fleet's list is filtered once per word, not per key
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
}

QWidget* TripsPage::buildListPane()
{
    auto* listPane = new QWidget(m_splitter);
    listPane->setObjectName(QStringLiteral("tripListPane"));
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_tripModel = new TripListModel(this);
    // The proxy sits between model and table, so a row number of the table is not a row number of
    // the model. sourceRow and viewRowOfTrip convert between them; mixing the two picks the wrong
    // trip as soon as the list is sorted or searched.
    m_tripProxy = new TripListProxyModel(m_tripModel, this);
    m_tripsTable = new QTableView(listPane);
    m_tripsTable->setObjectName(QStringLiteral("tripsTable"));
    m_tripsTable->setModel(m_tripProxy);
    m_tripsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tripsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tripsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tripsTable->setMinimumHeight(110);
    m_tripsTable->horizontalHeader()->setSectionsClickable(true);
    // before any header click the list shows the newest trip first
    m_tripsTable->horizontalHeader()->setSortIndicator(TripListRow::Id, Qt::DescendingOrder);
    // Turning sorting on sorts at once by the header's current indicator, so the indicator has to
    // be set before this.
    m_tripsTable->setSortingEnabled(true);
    // the header keeps the sort; the marks are the labels' own, as on every table
    m_tripsTable->horizontalHeader()->setSortIndicatorShown(false);
    // The id column is hidden, not removed: it remains the default sort key.
    m_tripsTable->hideColumn(TripListRow::Id);
    listLayout->addWidget(m_tripsTable, 1);
    updateHeaderArrows();
    return listPane;
}

void TripsPage::buildForm()
{
    auto* form = new QGroupBox(QStringLiteral("Trip Form"), m_tripPane);
    form->setObjectName(QStringLiteral("tripFormGroup"));
    m_form = form;
    auto* formLayout = new QGridLayout(form);
    formLayout->setContentsMargins(8, 6, 8, 6);
    formLayout->setHorizontalSpacing(8);
    formLayout->setVerticalSpacing(4);
    m_loadedTripId = new FigureLabel(kNewTrip, form);
    m_loadedTripId->setObjectName(QStringLiteral("loadedTripIdLabel"));
    m_tripNumber = PageLayout::lineEdit(QStringLiteral("tripNumberEdit"), form);
    m_payweek = PageLayout::lineEdit(QStringLiteral("payweekEdit"), form);
    m_emptyMiles = PageLayout::lineEdit(QStringLiteral("emptyMilesEdit"), form);
    m_loadedMiles = PageLayout::lineEdit(QStringLiteral("loadedMilesEdit"), form);
    m_linehaul = PageLayout::lineEdit(QStringLiteral("linehaulEdit"), form);
    m_fusu = PageLayout::lineEdit(QStringLiteral("fusuEdit"), form);
    m_carrierPct = PageLayout::lineEdit(QStringLiteral("carrierPctEdit"), form);
    m_tripHours = new FigureLabel(QStringLiteral("0.00"), form);
    m_tripHours->setObjectName(QStringLiteral("tripHoursLabel"));
    m_netPerHour = new FigureLabel(QStringLiteral("$0.00"), form);
    m_netPerHour->setObjectName(QStringLiteral("netPerHourLabel"));
    m_formGrid = formLayout;
    // label-and-field pairs in the order the driver reads a settlement line; placed by placeFormFields
    const QList<QPair<QString, QWidget*>> fields{{QStringLiteral("Loaded Trip ID:"), m_loadedTripId},
                                                 {QStringLiteral("Trip #:"), m_tripNumber},
                                                 {QStringLiteral("Payweek:"), m_payweek},
                                                 {QStringLiteral("Carrier %:"), m_carrierPct},
                                                 {QStringLiteral("Empty Miles:"), m_emptyMiles},
                                                 {QStringLiteral("Loaded Miles:"), m_loadedMiles},
                                                 {QStringLiteral("Linehaul:"), m_linehaul},
                                                 {QStringLiteral("FUSU:"), m_fusu},
                                                 {QStringLiteral("Trip Hours:"), m_tripHours},
                                                 {QStringLiteral("Net / Hour:"), m_netPerHour}};
    for (const auto& field : fields) {
        auto* caption = new QLabel(field.first, form);
        caption->setBuddy(field.second);
        m_formFields.append({caption, field.second});
    }
    // Two pairs a row are only a start; arrangeTripPane settles the number once the pane has a
    // width.
    placeFormFields(2);
    m_tripPaneLayout->addWidget(form, 0);
}

void TripsPage::buildEditorTabs()
{
    m_editorTabs = new QTabWidget(m_tripPane);
    m_editorTabs->setObjectName(QStringLiteral("tripEditorTabs"));
    m_editorTabs->setDocumentMode(true);
    m_tripPaneLayout->addWidget(m_editorTabs, 1);

    m_stops = new StopsEditor(m_trip, m_session, m_editorTabs);
    m_payItems = new ItemsEditor(ItemsEditorTexts::payItems(), m_trip, m_editorTabs);
    m_costItems = new ItemsEditor(ItemsEditorTexts::costItems(), m_trip, m_editorTabs);
    // The fuel editor is given the cost items because fuel is carried over into them before a
    // save, so m_costItems has to be made first.
    m_fuel = new FuelEditor(m_trip, m_costItems, m_editorTabs);
    // The title must be read for the tab before it is cleared on the editor.
    for (QGroupBox* editor : std::initializer_list<QGroupBox*>{m_stops, m_payItems, m_costItems, m_fuel}) {
        // the tab carries the editor's title; a second one inside would only cost a line
        m_editorTabs->addTab(editor, editor->title());
        editor->setTitle(QString());
        editor->setFlat(true);
        editor->layout()->setContentsMargins(4, 6, 4, 2);
        // the help line and the totals wrap on a narrow window or a large scale
        PageLayout::keepRoomForWrappedText(editor);
    }

    // a header and three rows: an editor's table scrolls, the list above keeps its room
    for (QTableWidget* table : {m_stops->table(), m_payItems->table(), m_costItems->table(), m_fuel->table()})
        table->setMinimumHeight(74);
}

void TripsPage::buildDetailsTab()
{
    // the figures grow with their text; their tab scrolls instead of stretching the trip
    auto* detailsScroll = new QScrollArea(m_editorTabs);
    detailsScroll->setObjectName(QStringLiteral("tripDetailsScroll"));
    detailsScroll->setWidgetResizable(true);
    detailsScroll->setFrameShape(QFrame::NoFrame);
    m_details = new QTextEdit(detailsScroll);
    m_details->setObjectName(QStringLiteral("tripDetailsText"));
    m_details->setReadOnly(true);
    m_details->setMinimumHeight(120);
    m_details->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The text edit never scrolls by itself. applyDetails makes it as tall as its text, and the
    // scroll area around it does the scrolling.
    m_details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailsScroll->setWidget(m_details);
    // The filter waits for the Show event, which is when figures held back in m_pendingDetails are
    // laid out.
    m_details->installEventFilter(this);
    m_editorTabs->addTab(detailsScroll, QStringLiteral("Trip Figures"));
}

void TripsPage::connectListSignals()
{
    connect(m_openButton, &QPushButton::clicked, this, &TripsPage::openTripsFileChosen);
    // The payweeks are read first because refreshTrips filters by whatever the combo shows, and a
    // payweek that is gone has fallen back to the first entry by then.
    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        reloadPayweekFilter();
        refreshTrips();
    });
    // Code that rebuilds or resets the combo blocks this signal, since each change of its text
    // would otherwise reload the whole list.
    connect(m_payweekFilter, &QComboBox::currentTextChanged, this, [this] { refreshTrips(); });
    connect(m_newButton, &QPushButton::clicked, this, [this] {
        // Zero matches no stored trip, so the rule for picking the loaded trip again does not
        // apply and unsaved changes are asked about.
        if (mayLeaveTripFor(0))
            newTrip();
    });
    // Ctrl+S and the menu come through the button: a cell still being typed in is saved as typed
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        commitOpenEdits();
        saveTrip();
    });
    connect(m_deleteButton, &QPushButton::clicked, this, &TripsPage::deleteTrip);
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::OpenFile, m_openButton);
    m_actions.addForButton(PageAction::Refresh, m_refreshButton);
    m_actions.addForButton(PageAction::New, m_newButton);
    m_actions.addForButton(PageAction::Save, m_saveButton);
    m_actions.addForButton(PageAction::Delete, m_deleteButton);
    m_actions.deleteFromList(m_tripsTable);
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Trips"),
                                  [this](const QString& text) { emit statusMessage(text); });
    connect(m_actions.add(PageAction::Find, QStringLiteral("Find Trip")), &QAction::triggered, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    // The signal also comes when a selection is cleared. The current index outlives that, so the
    // row is loaded only if it is really selected.
    connect(m_tripsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex current = m_tripsTable->currentIndex();
        if (current.isValid() && m_tripsTable->selectionModel()->isRowSelected(current.row(), QModelIndex()))
            loadTripFromRow(current.row());
    });
    connect(m_tripsTable, &QTableView::clicked, this, &TripsPage::tripCellClicked);
    connect(m_tripsTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { updateHeaderArrows(); });
    // Starting a running timer begins its interval anew, which is how a further key puts the
    // search off.
    connect(m_search, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_searchTimer, &QTimer::timeout, this, &TripsPage::applySearch);
}

void TripsPage::connectTripEditor()
{
    connect(m_trip, &TripEditor::statusMessage, this, &TripsPage::report);
    // the list row, Trip Hours, Net / Hour and the figures' tab follow what the editor stored
    connect(m_trip, &TripEditor::rowsStored, this, &TripsPage::showStoredFiguresOf);
    connect(m_trip, &TripEditor::dataChanged, m_connection, [this] { m_connection->notifyDataChanged(); });
    connect(m_trip, &TripEditor::itemNameHistoriesChanged, this, &TripsPage::reloadItemNameHistories);
    // the fuel scan asks for the trip number the form shows, saved or not
    connect(m_tripNumber, &QLineEdit::textChanged, m_trip, &TripEditor::setTripNumber);
    // textEdited comes from typing only, not from setText, so filling the form marks nothing as
    // changed. The tables' itemChanged below makes no such difference, which is why loading a trip
    // and starting a new one both end by clearing the mark.
    for (QLineEdit* edit :
         {m_tripNumber, m_payweek, m_emptyMiles, m_loadedMiles, m_linehaul, m_fusu, m_carrierPct})
        connect(edit, &QLineEdit::textEdited, m_trip, &TripEditor::markChanged);
    for (QTableWidget* table : {m_stops->table(), m_payItems->table(), m_costItems->table(), m_fuel->table()})
        connect(table, &QTableWidget::itemChanged, m_trip, &TripEditor::markChanged);
}

void TripsPage::fitFormFields()
{
    // wide enough for a payweek, a trip number or a five-digit amount with cents, no wider
    const QFontMetrics metrics(m_tripNumber->font());
    // The sample text is a full date, with room for the edit's own frame and margins. With digits
    // 7 pixels wide, slashes 4 and an average character 6, this gives 64 + 12 + 8 = 84.
    const int width =
        metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + 2 * metrics.averageCharWidth() + 8;
    for (QLineEdit* edit :
         {m_tripNumber, m_payweek, m_emptyMiles, m_loadedMiles, m_linehaul, m_fusu, m_carrierPct})
        edit->setFixedWidth(width);
    // New field widths change what formWidth returns, so the choice between beside and above is
    // made again.
    arrangeTripPane();
}

void TripsPage::placeFormFields(int pairsPerRow)
{
    pairsPerRow = std::clamp(pairsPerRow, 1, int(m_formFields.size()));
    // Every resize of the pane comes through here, so an unchanged count must not take the grid
    // apart.
    if (pairsPerRow == m_formPairsPerRow)
        return;
    m_formPairsPerRow = pairsPerRow;
    // This takes the widgets out of the grid only; they stay children of the form and are placed
    // again below.
    for (const auto& pair : std::as_const(m_formFields)) {
        m_formGrid->removeWidget(pair.first);
        m_formGrid->removeWidget(pair.second);
    }
    // The stretch of the old empty column has to go. Going from 2 to 3 pairs, column 4 held the
    // stretch and now takes the third caption, which would otherwise swallow the spare width.
    for (int column = 0; column < m_formGrid->columnCount(); ++column)
        m_formGrid->setColumnStretch(column, 0);
    // Each pair takes two grid columns. With 2 pairs a row, field 5 lands in row 5 / 2 = 2 and
    // column (5 % 2) * 2 = 2, its caption in column 2 and the field itself in column 3.
    for (int i = 0; i < m_formFields.size(); ++i) {
        const int row = i / pairsPerRow;
        const int column = (i % pairsPerRow) * 2;
        m_formGrid->addWidget(m_formFields.at(i).first, row, column);
        m_formGrid->addWidget(m_formFields.at(i).second, row, column + 1);
    }
    // the fields keep their width; what the row has left over goes to an empty last column
    m_formGrid->setColumnStretch(pairsPerRow * 2, 1);
}

// Works the width out from size hints without moving anything, so arrangeTripPane can try several
// counts before it settles on one. The placing rule must stay the same as in placeFormFields, or
// the widths belong to another layout.
int TripsPage::formWidth(int pairsPerRow) const
{
    // what the grid needs for this many pairs a row: the widest caption and field of each column
    pairsPerRow = std::clamp(pairsPerRow, 1, int(m_formFields.size()));
    QList<int> columns(pairsPerRow * 2, 0);
    for (int i = 0; i < m_formFields.size(); ++i) {
        const int column = (i % pairsPerRow) * 2;
        const QWidget* caption = m_formFields.at(i).first;
        const QWidget* field = m_formFields.at(i).second;
        columns[column] = std::max(columns[column], caption->sizeHint().width());
        // A line edit with a fixed width has equal minimum and maximum, so the clamp yields that
        // width whatever its hint says.
        const int fieldWidth =
            std::clamp(field->sizeHint().width(), field->minimumWidth(), field->maximumWidth());
        columns[column + 1] = std::max(columns[column + 1], fieldWidth);
    }
    const QMargins margins = m_form->contentsMargins() + m_formGrid->contentsMargins();
    // There is one gap fewer than there are columns: 2 pairs make 4 columns and 3 gaps, 24 pixels
    // at a spacing of 8.
    int width =
        margins.left() + margins.right() + (int(columns.size()) - 1) * m_formGrid->horizontalSpacing();
    for (const int column : columns)
        width += column;
    return width;
}

void TripsPage::arrangeTripPane()
{
    // the form beside the editors when both fit, above them (in longer rows) on a narrow window or a
    // large scale
    const int width = m_tripPane->width();
    // Both sides are compared by what they need at least, with the form at its narrow two pairs a
    // row.
    if (width >= formWidth(2) + m_tripPaneLayout->spacing() + m_editorTabs->minimumSizeHint().width()) {
        m_tripPaneLayout->setDirection(QBoxLayout::LeftToRight);
        placeFormFields(2);
    } else {
        m_tripPaneLayout->setDirection(QBoxLayout::TopToBottom);
        int pairs = int(m_formFields.size());
        // Counting down from all pairs in one row finds the layout with the fewest rows that still
        // fits. One pair is the floor and is taken even when it is too wide.
        while (pairs > 1 && formWidth(pairs) > width)
            --pairs;
        placeFormFields(pairs);
    }
    // not from inside the splitter's own resizing of this pane, which would lay out the old sizes again
    if (!m_fitSplitterQueued) {
        // Several resizes before the event loop runs again share one queued call. The flag is
        // cleared before fitSplitter runs, so a resize caused by that call can queue the next one.
        m_fitSplitterQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fitSplitterQueued = false;
                fitSplitter();
            },
            Qt::QueuedConnection);
    }
}

void TripsPage::fitSplitter()
{
    // until the driver moves the divider, the trip below gets what it needs and the list the rest
    if (m_splitterUserSized)
        return;
    // Before the first layout the splitter may have no height to share out.
    const int total = m_splitter->height() - m_splitter->handleWidth();
    if (total <= 0)
        return;
    // The trip gets its minimum height, but never so much that the list falls below its own. With
    // 600 to share, a list minimum of 110 and a trip that wants 520, the trip gets 490 and the
    // list 110.
    const int trip = std::clamp(m_tripPane->minimumSizeHint().height(), 0,
                                std::max(0, total - m_tripsTable->minimumHeight()));
    const QList<int> sizes{total - trip, trip};
    // Setting sizes resizes the trip pane, which leads back here through arrangeTripPane. Leaving
    // equal sizes alone is what ends that circle.
    if (m_splitter->sizes() != sizes)
        m_splitter->setSizes(sizes);
}

bool TripsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The text is taken out of the member before the call, because applyDetails resets
    // m_pendingDetails while it still reads its argument. Passing the member's own string would
    // destroy it too early.
    if (event->type() == QEvent::Show && watched == m_details && m_pendingDetails)
        applyDetails(*std::exchange(m_pendingDetails, std::nullopt));
    else if (event->type() == QEvent::Resize && watched == m_tripPane)
        arrangeTripPane();
    else if (event->type() == QEvent::Resize && watched == m_splitter)
        fitSplitter();
    return QWidget::eventFilter(watched, event);
}

// The widget may be a tab page itself or anything inside one. When no page holds it, the current
// tab stays.
void TripsPage::showEditorOf(const QWidget* widget)
{
    for (int i = 0; i < m_editorTabs->count(); ++i) {
        QWidget* page = m_editorTabs->widget(i);
        if (page == widget || page->isAncestorOf(widget)) {
            m_editorTabs->setCurrentIndex(i);
            return;
        }
    }
}

TripsPage::~TripsPage() = default;

QSqlDatabase& TripsPage::tripsDatabase()
{
    return m_connection->db();
}

void TripsPage::report(const QString& text)
{
    emit statusMessage(text);
}

bool TripsPage::tripsOpen() const
{
    return m_connection->isOpen();
}

int TripsPage::currentTripId() const
{
    return m_trip->tripId();
}

// Changes which stored trip the form belongs to and leaves the fields as they are. With 0 the
// typed text stays, but the next save inserts a new trip instead of updating one.
void TripsPage::setLoadedTrip(int tripId)
{
    TripEditor::Values values = m_trip->values();
    values.tripNumber = m_tripNumber->text().trimmed();
    m_trip->setLoaded(tripId, values);
    m_loadedTripId->setText(m_trip->tripId() > 0 ? QString::number(m_trip->tripId()) : kNewTrip);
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
    if (!UnsavedChanges::mayLeave(this, *this))
        return;
    m_connection->chooseFile(QStringLiteral("Open trips.db"));
}

// Text in an open cell editor is not in the table yet. Committing it raises itemChanged, which
// marks the trip as changed, so this has to run before anything asks whether there are unsaved
// changes.
void TripsPage::commitOpenEdits()
{
    for (TripEditorTable* table :
         {m_stops->table(), m_payItems->table(), m_costItems->table(), m_fuel->table()})
        table->commitOpenEdit();
}

// An empty answer means nothing is unsaved. Otherwise the text names what would be lost: the new
// trip, the trip by the number typed, or by its id when the number field is empty.
QString TripsPage::unsavedChanges() const
{
    if (!m_trip->isChanged())
        return QString();
    if (currentTripId() <= 0)
        return QStringLiteral("the new trip");
    const QString number = m_tripNumber->text().trimmed();
    return number.isEmpty() ? QStringLiteral("changes to trip ID %1").arg(currentTripId())
                            : QStringLiteral("changes to trip ") + number.left(kShownTitleLength);
}

bool TripsPage::saveChanges()
{
    saveTrip();
    // a save that stored the trip leaves nothing changed; a refused or failed one said why
    return !m_trip->isChanged();
}

// Clears only the mark. The fields keep what was typed until the caller loads or clears something.
void TripsPage::discardChanges()
{
    m_trip->setChanged(false);
}

// Called before the form takes another trip. On false the caller must leave the form as it is, and
// loadTripFromRow also puts the list's selection back.
bool TripsPage::mayLeaveTripFor(int tripId)
{
    commitOpenEdits();
    // the trip being typed is picked again: it stays as typed
    if (tripId > 0 && tripId == currentTripId() && m_trip->isChanged())
        return false;
    return UnsavedChanges::mayLeave(this, *this);
}

bool TripsPage::openTripsDatabase(const QString& path)
{
    return m_connection->openFile(path);
}

void TripsPage::prepareOpenedFile(const QString& path)
{
    // the loaded id belongs to the previous file: saving it here would overwrite whichever trip has that id
    const QString openedFile = QFileInfo(path).canonicalFilePath();
    // With trip 7 of one file in the form and another file opened, the id becomes 0, so a save
    // adds a trip there and leaves that file's own trip 7 alone. Canonical paths are compared, so
    // the same file reached by another path keeps its loaded trip.
    if (currentTripId() > 0 && openedFile != m_tripsFile)
        setLoadedTrip(0);
    m_tripsFile = openedFile;
    m_stops->openStopCodeDatabase();
    QString error;
    // Each setup step that fails is shown by itself and does not stop the next one; the file stays
    // open.
    if (!DatabaseSchema::ensureTripDetailItems(m_connection->db(), error))
        UserPrompts::critical(this, QStringLiteral("Trip Detail Setup Error"), error);
    if (!DatabaseSchema::upgradeTripStops(m_connection->db(), error))
        UserPrompts::critical(this, QStringLiteral("Trip Stop Setup Error"), error);
}

// Runs when the connection has a file to show. It fills the histories, the payweek filter and the
// list, but leaves the form alone, so a trip being edited survives it.
void TripsPage::reloadAll()
{
    m_stops->openStopCodeDatabase();
    reloadItemNameHistories();
    reloadPayweekFilter();
    TripListRow announced;
    bool found = false;
    QString error;
    // the first load on the way to one trip: that trip shows at once, the whole list follows
    if (m_tripToOpen > 0 && m_tripModel->rowCount() == 0 && tripsOpen() &&
        readListedTrip(m_tripToOpen, announced, found, error) && found && listedInFilter(announced)) {
        {
            const QSignalBlocker blocker(m_tripsTable->selectionModel());
            m_tripModel->upsertRow(announced);
        }
        if (!m_listFillQueued) {
            m_listFillQueued = true;
            // A zero timer fires only when control is back in the event loop, which gives
            // openTripById the chance to show its trip from the single row added above before the
            // long load begins.
            QTimer::singleShot(0, this, [this] { fillListAfterOpen(); });
        }
    } else {
        refreshTrips();
    }
    // the form keeps the trip being edited; the list shows it selected again where it is still listed
    selectListedTrip(currentTripId());
}

void TripsPage::fillListAfterOpen()
{
    m_listFillQueued = false;
    // The file may have been closed between queueing and now.
    if (!tripsOpen())
        return;
    const int tripId = currentTripId();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    refreshTrips();
    QApplication::restoreOverrideCursor();
    // the trip stays in the form and selected in the list, in view, as when the list was there first
    const int row = viewRowOfTrip(tripId);
    // No row means the form holds a new trip, or one that the payweek or the search keeps out of
    // the list.
    if (row < 0)
        return;
    {
        const QSignalBlocker blocker(m_tripsTable->selectionModel());
        m_tripsTable->setCurrentIndex(m_tripProxy->index(row, TripListRow::TripNo));
        m_tripsTable->selectRow(row);
    }
    m_tripsTable->scrollTo(m_tripProxy->index(row, TripListRow::TripNo));
    // refreshTrips has just reported a count, so the sentence about the opened trip is given again
    // to stay the last one read.
    report(QStringLiteral("Opened trip ") +
           m_tripModel->displayText(m_tripModel->rowOfTrip(tripId), TripListRow::TripNo) +
           QStringLiteral(" from View Payweek"));
}

// Marks the row and nothing more. With the signals blocked the trip is not loaded again, which
// would replace what is typed in the form.
void TripsPage::selectListedTrip(int tripId)
{
    if (tripId <= 0)
        return;
    const int row = viewRowOfTrip(tripId);
    if (row < 0)
        return;
    const QSignalBlocker blocker(m_tripsTable->selectionModel());
    m_tripsTable->selectRow(row);
}

void TripsPage::reloadItemNameHistories()
{
    m_payItems->reloadNameHistory();
    m_costItems->reloadNameHistory();
}

void TripsPage::reloadPayweekFilter()
{
    // Clearing and refilling changes the current text several times, and each change would reload
    // the list.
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
    // A payweek no longer in the file falls back to the first entry. Since the signal is blocked,
    // the list does not follow by itself: a caller has to reload it, as refreshAfterWrite does
    // after comparing the text before and after.
    const int index = m_payweekFilter->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_payweekFilter->setCurrentIndex(index >= 0 ? index : 0);
}

// Reloads every row for the chosen payweek and keeps the sort and the search. The selection is
// dropped and the form left alone, so a caller that wants its trip marked has to select it again.
void TripsPage::refreshTrips()
{
    if (!tripsOpen()) {
        UserPrompts::warning(this, QStringLiteral("No Database"), DatabaseLocator::kOpenTripsFirstText);
        return;
    }
    QHeaderView* header = m_tripsTable->horizontalHeader();
    int section = header->sortIndicatorSection();
    Qt::SortOrder order = header->sortIndicatorOrder();
    // The header answers -1 when no section is sorted; the list then goes back to its starting
    // order, highest id first.
    if (section < 0 || section >= TripListRow::ColumnCount) {
        section = TripListRow::Id;
        order = Qt::DescendingOrder;
    }
    QString error;
    {
        // refilling is not a selection by the user: it must not load a trip into the form
        const QSignalBlocker blocker(m_tripsTable->selectionModel());
        if (!m_tripModel->load(m_connection->db(), m_payweekFilter->currentText().trimmed(), error)) {
            UserPrompts::critical(this, QStringLiteral("Query Error"), error);
            return;
        }
        // After the load the same row number can stand for another trip, so the old selection
        // means nothing.
        m_tripsTable->clearSelection();
        m_tripsTable->sortByColumn(section, order);
    }
    header->setSortIndicator(section, order);
    updateHeaderArrows();
    // The widths come from texts the model noted while it read the rows, so this has to follow the
    // load.
    fitListColumns();
    if (m_tripProxy->searchText().isEmpty())
        report(QStringLiteral("Loaded %1 trips").arg(m_tripModel->rowCount()));
    else
        reportShownCount();
}

void TripsPage::applySearch()
{
    // showTrip clears the search field and calls this directly. The clearing has started the
    // timer, and without the stop the same search would run a second time.
    m_searchTimer->stop();
    m_tripProxy->setSearchText(m_search->text());
    reportShownCount();
}

void TripsPage::reportShownCount()
{
    const int shown = m_tripProxy->rowCount();
    const int all = m_tripModel->rowCount();
    // The search text goes in last because arg() fills the lowest marker left in the text: a
    // search for "%2" put in first would itself be replaced by a count.
    if (m_tripProxy->searchText().isEmpty())
        report(QStringLiteral("Showing all %1 trips").arg(all));
    else
        report(QStringLiteral("Showing %1 of %2 trips matching \"%3\"")
                   .arg(shown)
                   .arg(all)
                   .arg(m_tripProxy->searchText()));
}

// The header's own indicator is switched off, so the marks are part of the header texts the model
// returns and have to be renewed whenever section or order changes.
void TripsPage::updateHeaderArrows()
{
    const QHeaderView* header = m_tripsTable->horizontalHeader();
    m_tripModel->setSortMarks(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void TripsPage::fitListColumns()
{
    // Measuring every cell is what resizeColumnsToContents would do (and at a fleet's size it only samples
    // rows): the model names the widest texts instead, digits drawn as the font's widest digit.
    QHeaderView* header = m_tripsTable->horizontalHeader();
    const QFontMetrics metrics(m_tripsTable->font());
    // In many fonts the digits differ in width, so the widest is looked up and stands in for every
    // digit below.
    QChar widestDigit = QLatin1Char('0');
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QChar(digit);
    const bool anyRow = m_tripProxy->rowCount() > 0;
    for (int column = 0; column < TripListRow::ColumnCount; ++column) {
        if (column == TripListRow::Id)
            continue;
        // With no rows the content stays 0 and the header's own size hint decides the width.
        int content = 0;
        if (anyRow) {
            // the delegate's padding around the text, taken from a cell of the column; the delegate rounds
            // a text's width up, and so does textWidth, so padding and widest text are measured alike
            const QFontMetricsF exact(m_tripsTable->font());
            const auto textWidth = [&exact](const QString& text) {
                return int(std::ceil(exact.horizontalAdvance(text)));
            };
            // The padding is what a real cell asks for beyond its text. If the first cell wants 58
            // pixels for a text of 50, the padding is 8, and a widest text of 72 then needs 80.
            const QModelIndex cell = m_tripProxy->index(0, column);
            const int padding = m_tripsTable->sizeHintForIndex(cell).width() -
                                textWidth(cell.data(Qt::DisplayRole).toString());
            for (QString text : m_tripModel->widestTexts(column)) {
                // If 8 is the widest digit, "1,204.50" is measured as "8,888.88", so any number of
                // the same shape fits as well. The loop works on its own copy of the text.
                for (QChar& c : text)
                    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        c = widestDigit;
                content = std::max(content, textWidth(text) + padding);
            }
            // The grid line takes one pixel of the section.
            if (m_tripsTable->showGrid())
                ++content;
        }
        header->resizeSection(column, std::max(content, header->sectionSizeHint(column)));
    }
    m_tripsTable->hideColumn(TripListRow::Id);
}

// For a row the proxy does not have, both indexes are invalid and the result is -1.
int TripsPage::sourceRow(int viewRow) const
{
    return m_tripProxy->mapToSource(m_tripProxy->index(viewRow, 0)).row();
}

void TripsPage::loadTripFromRow(int row)
{
    if (row < 0 || row >= m_tripProxy->rowCount())
        return;
    // The trip is remembered by id, not by row, because the question below can end in a save that
    // moves rows or takes one out of the list.
    const int wanted = m_tripModel->tripIdAt(sourceRow(row));
    if (!mayLeaveTripFor(wanted)) {
        // the list shows the trip the form keeps
        const QSignalBlocker blocker(m_tripsTable->selectionModel());
        const int kept = viewRowOfTrip(currentTripId());
        if (kept >= 0) {
            m_tripsTable->selectRow(kept);
        } else {
            // The form's trip is new or not listed, so no row may look picked. The current index
            // goes too, because tripCellClicked compares the clicked row with it.
            m_tripsTable->clearSelection();
            m_tripsTable->setCurrentIndex(QModelIndex());
        }
        return;
    }
    // a save on the way may have moved the row the driver picked
    const int source = m_tripModel->rowOfTrip(wanted);
    // The trip may have left the list in the meantime, and then there is nothing to load.
    if (source < 0)
        return;
    if (const int shown = viewRowOfTrip(wanted); shown != m_tripsTable->currentIndex().row()) {
        const QSignalBlocker blocker(m_tripsTable->selectionModel());
        m_tripsTable->selectRow(shown);
    }
    loadTripFromSourceRow(source);
}

void TripsPage::loadTripFromSourceRow(int source)
{
    if (source < 0 || source >= m_tripModel->rowCount())
        return;
    // One snapshot covers the row, its revision and the editors' lists, so all of them come from
    // the same state of the file. Called from showTrip, it joins the one already open.
    const ReadSnapshot snapshot(m_connection->db(), m_readingTrip);
    // the form shows the row as stored now, the one whose fingerprint a save compares with
    refreshListedRow(m_tripModel->tripIdAt(source));
    // Both lambdas read the model by row number, which holds because refreshing a listed trip puts
    // its row in place.
    const auto text = [this, source](int column) { return m_tripModel->displayText(source, column); };
    const auto number = [this, source](int column) { return m_tripModel->shownNumber(source, column); };
    m_tripNumber->setText(text(TripListRow::TripNo));
    // The number field is filled before this because the values read it back. The editors load
    // through m_trip without being given an id, so the new trip has to be set before their loads
    // below.
    m_trip->setLoaded(m_tripModel->tripIdAt(source),
                      {m_tripNumber->text().trimmed(), text(TripListRow::Payweek).trimmed(),
                       number(TripListRow::EmptyMiles), number(TripListRow::LoadedMiles),
                       number(TripListRow::Linehaul), number(TripListRow::Fusu),
                       number(TripListRow::CarrierPct)});
    m_loadedTripId->setText(m_trip->tripId() > 0 ? QString::number(m_trip->tripId()) : kNewTrip);
    m_payweek->setText(text(TripListRow::Payweek));
    m_emptyMiles->setText(text(TripListRow::EmptyMiles));
    m_loadedMiles->setText(text(TripListRow::LoadedMiles));
    m_linehaul->setText(text(TripListRow::Linehaul));
    m_fusu->setText(text(TripListRow::Fusu));
    m_carrierPct->setText(text(TripListRow::CarrierPct));

    // The revision is read in the same snapshot as the values shown; a later one could already
    // include a change the form does not show. A failure is reported and the rest of the trip
    // still loads.
    QString revisionError;
    if (!m_trip->readRevision(revisionError))
        report(QStringLiteral("Unable to read trip %1 as stored: ").arg(m_trip->tripId()) + revisionError);
    m_stops->loadStops();
    m_payItems->loadItems();
    m_costItems->loadItems();
    m_fuel->loadFuelRows();
    m_trip->setChanged(false); // filling the tables is no change by the driver

    // The figures are computed from the rows now in the pay and cost tables, not taken from the
    // stored totals, so they agree with what the editors show. That is why the loads come first.
    const TripFigures figures = computeTripFigures(
        number(TripListRow::EmptyMiles), number(TripListRow::LoadedMiles), number(TripListRow::Linehaul),
        number(TripListRow::Fusu), number(TripListRow::CarrierPct), m_payItems->itemsTotal(),
        m_costItems->itemsTotal());
    // Net per hour needs the net revenue, so the hours follow the figures.
    const TripHours hours =
        computeTripHours(m_stops->stopMomentsFromTable(), figures.netRevenue, kTripBufferHours);
    showHours(hours);
    showDetails(figures, hours, source);
    setTripTitle(m_tripNumber->text());
}

void TripsPage::showStoredFiguresOf(int tripId)
{
    // The list row is renewed for any stored trip, loaded or not. It comes first because
    // showDetails takes some of its texts from that row.
    updateListRow(tripId);
    if (tripId <= 0 || tripId != m_trip->tripId())
        return;
    // what the editor's save stored: the trip's values as loaded or saved, with its lists as they are now;
    // figures typed into the form and not yet saved are not part of them
    const TripEditor::StoredFigures stored = TripEditor::storedFigures(m_trip->values(), m_trip->lists());
    showHours(stored.hours);
    // The row is looked up after the update, which may have added it or taken it out.
    const int source = m_tripModel->rowOfTrip(tripId);
    if (source >= 0)
        showDetails(stored.figures, stored.hours, source);
}

// Builds one line per list column. What can be computed comes from the figures and hours passed
// in, the rest from the listed row, so sourceRow must be a valid row of the model and not of the
// table.
void TripsPage::showDetails(const TripFigures& figures, const TripHours& hours, int sourceRow)
{
    const auto listText = [this, sourceRow](int column) {
        return m_tripModel->displayText(sourceRow, column);
    };
    const QStringList& labels = tripListHeaders();
    QString text;
    // The carrier percent is left out of its own place and written after the net revenue, beside
    // the two other carrier lines.
    for (int column = 0; column < TripListRow::ColumnCount; ++column) {
        if (column == TripListRow::CarrierPct)
            continue;
        QString value;
        switch (column) {
        case TripListRow::TotalMiles:
            value = formatNumber2(figures.totalMiles);
            break;
        case TripListRow::Linehaul:
        case TripListRow::Fusu:
            value = formatMoney(m_tripModel->shownNumber(sourceRow, column));
            break;
        case TripListRow::TotalRevenue:
            value = formatMoney(figures.totalRevenue);
            break;
        case TripListRow::TotalCost:
            value = formatMoney(figures.totalCost);
            break;
        case TripListRow::NetRevenue:
            value = formatMoney(figures.netRevenue);
            break;
        case TripListRow::Cpm:
            value = formatPerMile(dollarsPerMile(figures.cpm));
            break;
        case TripListRow::TripHours:
            value = formatHoursText(hours);
            break;
        case TripListRow::NetPerHour:
            value = formatNetPerHourText(hours);
            break;
        default:
            value = listText(column);
            break;
        }
        text += labels.at(column) + QStringLiteral(": ") + value + QLatin1Char('\n');
        if (column == TripListRow::NetRevenue) {
            text += QStringLiteral("Carrier %: %1\n").arg(listText(TripListRow::CarrierPct));
            text += QStringLiteral("Carrier Make: %1\n").arg(formatMoney(figures.carrierMake));
            // A carrier make of 300 against a net of 1200 reads as 300 / 1200 * 100 = 25 percent.
            // At zero the division has no result and below zero a share says nothing, so both show
            // N/A.
            if (figures.netRevenue > 0)
                text += QStringLiteral("Carrier earns ") +
                        formatNumber2(roundCents(figures.carrierMake / figures.netRevenue * 100.0)) +
                        QStringLiteral("% of driver net\n");
            else
                text += QStringLiteral("Carrier earns N/A of driver net\n");
        }
    }
    // the figures' tab lays its text out when it is brought forward: going down a week's trips on the
    // Stops tab measures no text that nobody sees
    if (!m_details->isVisible()) {
        // Only the latest text is kept: a trip picked later replaces it, and the tab's Show event
        // lays out whatever is there then.
        m_pendingDetails = text;
        return;
    }
    applyDetails(text);
}

void TripsPage::applyDetails(const QString& text)
{
    // Text shown now replaces any that was still waiting, which must not appear over it later.
    m_pendingDetails.reset();
    // the same figures again (the trip opened once more) keep the text and the height they have
    QTextDocument* document = m_details->document();
    const int width = m_details->viewport()->width();
    // The width is part of the test because the same text wraps into another number of lines in a
    // wider or narrower view, and so needs another height.
    if (m_detailsShown && width == m_detailsWidth && text == m_detailsText)
        return;
    m_details->setPlainText(text);
    m_detailsText = text;
    m_detailsWidth = width;
    m_detailsShown = true;
    // The document has to be wrapped at the view's width before its height is asked for, or the
    // height belongs to other line breaks.
    if (document->textWidth() != width)
        document->setTextWidth(width);
    // With a frame of 1 pixel and a document height of 410.4 this gives 2 + 411 + 16 = 429. The
    // minimum set below never falls under 120.
    const int height = 2 * m_details->frameWidth() + int(std::ceil(document->size().height())) + 16;
    m_details->setMinimumHeight(std::max(120, height));
    m_details->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TripsPage::resetDetailsHeight()
{
    // newTrip has emptied the text edit, so the next figures must be laid out even if they equal
    // the last ones.
    m_detailsShown = false;
    m_details->setMinimumHeight(120);
    m_details->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TripsPage::setTitleFont(const QFont& pageFont)
{
    // Starts from the page's font, not from the title's own, so repeated scaling does not add four
    // points each time. A font sized in pixels has a point size of -1 and only turns bold.
    QFont titleFont = pageFont;
    if (titleFont.pointSize() > 0)
        titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
}

void TripsPage::setTripTitle(const QString& tripNumber)
{
    QString trimmed = tripNumber.trimmed();
    if (trimmed.size() > kShownTitleLength)
        trimmed = trimmed.left(kShownTitleLength) + QChar(0x2026);
    emit windowTitleRequested(trimmed.isEmpty() ? kTitlePrefix + QStringLiteral("Trips")
                                                : kTitlePrefix + trimmed);
}

// Asks nothing about unsaved changes; that is up to the caller, as the New Trip button does.
// deleteTrip calls it without asking, because the trip the changes belonged to is gone.
void TripsPage::newTrip()
{
    // The id goes first, since the fuel editor's load further down works on whatever trip m_trip
    // holds.
    setLoadedTrip(0);
    for (QLineEdit* edit :
         {m_tripNumber, m_payweek, m_emptyMiles, m_loadedMiles, m_linehaul, m_fusu, m_carrierPct})
        edit->clear();
    m_tripHours->setText(QStringLiteral("0.00"));
    m_netPerHour->setText(QStringLiteral("$0.00"));
    m_details->clear();
    // Figures of the trip before may still be waiting for their tab and would appear there under
    // the new trip.
    m_pendingDetails.reset();
    m_stops->clearStops();
    m_payItems->clearItems();
    m_costItems->clearItems();
    m_fuel->loadFuelRows(); // empty, and no stored fuel rows behind the new trip
    resetDetailsHeight();
    m_tripNumber->setFocus();
    setTripTitle(QString());
    // Emptying the tables can raise the changed mark, so it is cleared after them.
    m_trip->setChanged(false);
    report(QStringLiteral("New Trip mode."));
}

bool TripsPage::readForm(TripEditor::Values& values)
{
    const std::optional<TripEditor::Problem> problem = TripEditor::checkValues(
        {m_tripNumber->text(), m_payweek->text(), m_emptyMiles->text(), m_loadedMiles->text(),
         m_linehaul->text(), m_fusu->text(), m_carrierPct->text()},
        values);
    // a payweek that reads as one shows in its stored form, whatever else is refused
    if (!values.payweek.isEmpty())
        m_payweek->setText(values.payweek);
    if (problem) {
        UserPrompts::warning(this, problem->title, problem->text);
        return false;
    }
    return true;
}

bool TripsPage::collectLists(TripEditor::Lists& lists)
{
    // The checks stop at the first editor that refuses, so lists is complete only when the answer
    // is true. Stops and fuel are prepared before any list is collected.
    if (!m_stops->prepareStopsTable() || !m_fuel->prepareFuelTable())
        return false;
    return m_stops->collectStops(lists.stops) && m_payItems->collectItems(lists.payItems) &&
           m_costItems->collectItems(lists.costItems) && m_fuel->collectFuelRows(lists.fuelRows);
}

void TripsPage::showHours(const TripHours& hours)
{
    m_tripHours->setText(formatHoursText(hours));
    m_netPerHour->setText(formatNetPerHourText(hours));
}

void TripsPage::saveTrip()
{
    if (!tripsOpen()) {
        UserPrompts::warning(this, QStringLiteral("No Database"), DatabaseLocator::kOpenTripsFirstText);
        return;
    }
    TripEditor::Values values;
    // The weekday question can replace values.payweek, so it has to come before the values are
    // used or saved.
    if (!readForm(values) || !confirmPayweekWeekday(values))
        return;
    // Fuel has to be in the cost items before their total is taken, or the net revenue and net per
    // hour below would leave it out.
    m_fuel->syncFuelIntoCostItems();
    // the hours of the rows as they stand, also when a row below is refused
    const TripFigures shown =
        computeTripFigures(values.emptyMiles, values.loadedMiles, values.linehaul, values.fusu,
                           values.carrierPct, m_payItems->itemsTotal(), m_costItems->itemsTotal());
    showHours(computeTripHours(m_stops->stopMomentsFromTable(), shown.netRevenue, kTripBufferHours));

    // every list is checked before anything is written, so a refused row leaves the file untouched
    TripEditor::Lists lists;
    if (!collectLists(lists))
        return;
    // Remembered now because a successful save gives a new trip its id, after which it could no
    // longer be told from an updated one.
    const bool inserting = currentTripId() <= 0;
    TripEditor::StoredFigures stored;
    QString error;
    TripEditor::SaveResult result = m_trip->save(values, lists, stored, error);
    if (result == TripEditor::SaveResult::ChangedElsewhere) {
        // someone else's change is never overwritten unasked
        const QMessageBox::StandardButton answer = askChangedElsewhere();
        if (answer == QMessageBox::Yes) {
            reloadStoredTrip(m_trip->tripId());
            return;
        }
        // Cancel leaves the form as typed and the trip still marked as changed, so saveChanges
        // answers false and whoever asked for the save does not go on.
        if (answer != QMessageBox::Save)
            return;
        result = m_trip->save(values, lists, stored, error, TripEditor::WhenChanged::Overwrite);
    }
    // Catches the first attempt and the overwriting one alike; the form keeps its content, so the
    // driver can try again.
    if (result != TripEditor::SaveResult::Saved) {
        UserPrompts::critical(
            this, inserting ? QStringLiteral("Insert Trip Failed") : QStringLiteral("Update Trip Failed"),
            error);
        return;
    }
    showSavedTrip(lists, stored.hours, inserting);
    // the save's own sentence is the last status the driver reads
    report((inserting ? QStringLiteral("Inserted new trip: ") : QStringLiteral("Updated trip: ")) +
           values.tripNumber);
}

bool TripsPage::confirmPayweekWeekday(TripEditor::Values& values)
{
    // a payweek the trip already had was the driver's choice before
    if (currentTripId() > 0 && values.payweek == m_trip->values().payweek)
        return true;
    QDate usual;
    QString error;
    if (!m_trip->usualPayweekDate(values.payweek, usual, error)) {
        UserPrompts::critical(this, QStringLiteral("Query Error"), error);
        return false;
    }
    // No valid date means there is nothing to suggest, and the payweek is taken as typed.
    if (!usual.isValid())
        return true;
    const QString day = weekdayName(usual.dayOfWeek());
    const QString text =
        QStringLiteral("Your payweeks fall on %1; %2 is a %3. Use %4 %5?")
            .arg(weekdayName(usual.dayOfWeek(), true), values.payweek,
                 weekdayName(parsePayweekDate(values.payweek).dayOfWeek()), day, payweekText(usual));
    const QMessageBox::StandardButton answer =
        UserPrompts::choose(this, QStringLiteral("Payweek Weekday"), text,
                            {{QMessageBox::Yes, QStringLiteral("Use ") + day},
                             {QMessageBox::No, QStringLiteral("Keep ") + values.payweek},
                             {QMessageBox::Cancel, QStringLiteral("Cancel")}},
                            QMessageBox::Yes);
    // If the usual day is a Friday and the typed date a Saturday, Yes puts the Friday held in
    // usual into the values and the field, No goes on with the Saturday, and Cancel returns false,
    // which ends the save before anything is written.
    if (answer == QMessageBox::Yes) {
        values.payweek = payweekText(usual);
        m_payweek->setText(values.payweek);
        return true;
    }
    return answer == QMessageBox::No;
}

QMessageBox::StandardButton TripsPage::askChangedElsewhere()
{
    const QString number = m_trip->values().tripNumber;
    const QString trip = number.isEmpty() ? QStringLiteral("Trip ID %1").arg(m_trip->tripId())
                                          : QStringLiteral("Trip ") + number;
    return UserPrompts::choose(
        this, QStringLiteral("Trip Changed Elsewhere"),
        trip +
            QStringLiteral(" was changed elsewhere since you opened it.\n\nReload shows the trip as stored "
                           "and drops what you typed; Keep Mine saves your trip over it."),
        {{QMessageBox::Yes, QStringLiteral("Reload")},
         {QMessageBox::Save, QStringLiteral("Keep Mine")},
         {QMessageBox::Cancel, QStringLiteral("Cancel")}},
        QMessageBox::Cancel);
}

void TripsPage::reloadStoredTrip(int tripId)
{
    if (!showTrip(tripId))
        return;
    report(QStringLiteral("Reloaded trip ") + m_trip->tripNumber() + QStringLiteral(" as stored."));
}

// Brings the page in line with a save that has succeeded. The editors are told first, then the
// changed mark is cleared, so that nothing they do to their tables leaves the trip marked as
// changed.
void TripsPage::showSavedTrip(const TripEditor::Lists& lists, const TripHours& hours, bool inserted)
{
    if (inserted)
        m_loadedTripId->setText(QString::number(m_trip->tripId()));
    m_stops->refreshStopsSummary();
    m_payItems->itemsSaved();
    m_costItems->itemsSaved();
    m_fuel->fuelRowsStored(lists.fuelRows);
    m_fuel->refreshFuelSummary();
    showHours(hours);
    m_trip->setChanged(false);
    // Reads the row back from the file, so the list shows what was stored and not what was typed.
    // It can also remove the row when the new payweek lies outside the filter, which is why the
    // row is looked up only afterwards.
    refreshAfterWrite(m_trip->tripId());
    // the figures' tab shows what was stored, as after an editor's own save
    const int source = m_tripModel->rowOfTrip(m_trip->tripId());
    if (source >= 0)
        showDetails(TripEditor::storedFigures(m_trip->values(), lists).figures, hours, source);
    m_connection->notifyDataChanged();
}

void TripsPage::deleteTrip()
{
    if (!tripsOpen()) {
        UserPrompts::warning(this, QStringLiteral("No Database"), DatabaseLocator::kOpenTripsFirstText);
        return;
    }
    // The id and the label are taken now because newTrip clears the form before the last two steps
    // need them.
    const int id = currentTripId();
    if (id <= 0) {
        UserPrompts::information(this, QStringLiteral("Delete Trip"),
                                 QStringLiteral("Load an existing trip before deleting."));
        return;
    }
    const QString tripNumber = m_tripNumber->text().trimmed();
    const QString label = tripNumber.isEmpty()
                              ? QStringLiteral("Trip ID %1").arg(id)
                              : QStringLiteral("Trip %1 (ID %2)").arg(tripNumber, QString::number(id));
    if (UserPrompts::question(
            this, QStringLiteral("Confirm Delete Trip"),
            QStringLiteral("Delete ") + label +
                QStringLiteral("?\n\nThis will also delete related stops, pay items, cost items, "
                               "fuel/detail rows, and trailers.\n\nContinue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (UserPrompts::question(
            this, QStringLiteral("Final Delete Confirmation"),
            QStringLiteral("Final check:\n\nDelete ") + label +
                QStringLiteral(" permanently?\n\nThis cannot be undone from inside the app."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    QString error;
    // A failed delete changes nothing on the page: the trip stays loaded and listed.
    if (!m_trip->remove(error)) {
        UserPrompts::critical(this, QStringLiteral("Delete Trip Failed"), error);
        return;
    }
    m_connection->notifyDataChanged();
    // The form lets go of the deleted id before the list is renewed, so a later save cannot aim at
    // a row that is gone.
    newTrip();
    // The read back finds no such trip, and updateListRow then takes the row out. If it was the
    // last trip of the chosen payweek, the whole list is loaded again instead.
    refreshAfterWrite(id);
    report(QStringLiteral("Deleted ") + label + QStringLiteral("."));
}

void TripsPage::tripCellClicked(const QModelIndex& index)
{
    // the click that picked another trip was refused: the form kept its trip and the list shows it
    if (!index.isValid() || index.row() != m_tripsTable->currentIndex().row())
        return;
    // A click that changes the selection has loaded the trip already. This call matters for a
    // click on the row already selected, for which no selection signal comes.
    loadTripFromRow(index.row());
    if (index.column() != TripListRow::Payweek)
        return;
    // The payweek as stored is preferred; the shown text steps in only when the stored one is
    // empty.
    QString payweek = index.data(TableRoles::PayweekRole).toString().trimmed();
    if (payweek.isEmpty())
        payweek = index.data(Qt::DisplayRole).toString().trimmed();
    if (!payweek.isEmpty())
        emit openPayweekRequested(payweek);
}

// The answer is -1 both for a trip the model does not hold and for one the search hides, since a
// hidden row maps to an invalid index. showTrip uses that to decide whether the search must give
// way.
int TripsPage::viewRowOfTrip(int tripId) const
{
    const int source = m_tripModel->rowOfTrip(tripId);
    if (source < 0)
        return -1;
    return m_tripProxy->mapFromSource(m_tripModel->index(source, 0)).row();
}

bool TripsPage::listedInFilter(const TripListRow& row) const
{
    // Decides for a single row what a full load leaves to its query. Both sides are trimmed, as
    // refreshTrips trims the filter it passes on.
    const QString filter = m_payweekFilter->currentText().trimmed();
    return filter.isEmpty() || filter == kAllPayweeks || row.payweek.trimmed() == filter;
}

// A write can add or remove a payweek, so the combo is rebuilt first. Deleting the only trip of
// the chosen payweek sends it back to the first entry, and the changed text is the sign that one
// row is not enough.
void TripsPage::refreshAfterWrite(int tripId)
{
    const QString filter = m_payweekFilter->currentText();
    reloadPayweekFilter();
    // the chosen payweek is gone from the file: the list shows every payweek again, as the filter does
    if (m_payweekFilter->currentText() != filter)
        refreshTrips();
    else
        updateListRow(tripId);
}

// Reads first and upgrades the stops table only when that fails, then tries once more. True with
// found false means the read worked and there is no such trip, which callers treat differently
// from an error.
bool TripsPage::readListedTrip(int tripId, TripListRow& row, bool& found, QString& errorText)
{
    if (TripsRepository::readTrip(m_connection->db(), tripId, row, found, errorText))
        return true;
    // the read's own reason is the one shown, whatever the upgrade met
    const QString readError = errorText;
    if (DatabaseSchema::upgradeTripStops(m_connection->db(), errorText) &&
        TripsRepository::readTrip(m_connection->db(), tripId, row, found, errorText))
        return true;
    errorText = readError;
    return false;
}

// Brings one row in line with the file without loading the whole list. A trip that was deleted, or
// whose payweek no longer fits the filter, is taken out; any other is replaced or added.
void TripsPage::updateListRow(int tripId)
{
    if (tripId <= 0 || !tripsOpen())
        return;
    TripListRow row;
    bool found = false;
    QString error;
    if (!readListedTrip(tripId, row, found, error)) {
        UserPrompts::critical(this, QStringLiteral("Query Error"), error);
        return;
    }
    {
        // the list follows the file; the form keeps the trip, as after a full refresh
        const QSignalBlocker blocker(m_tripsTable->selectionModel());
        if (found && listedInFilter(row))
            m_tripModel->upsertRow(row);
        else
            m_tripModel->removeTrip(tripId);
        m_tripsTable->clearSelection();
    }
    if (m_tripProxy->searchText().isEmpty())
        report(QStringLiteral("Loaded %1 trips").arg(m_tripModel->rowCount()));
    else
        reportShownCount();
}

void TripsPage::openTripById(int tripId)
{
    m_tripToOpen = 0;
    if (tripId <= 0)
        return;
    if (!tripsOpen()) {
        // reloadAll runs while the file is being opened and looks at this id to show that one trip
        // before the full list. It is reset right after, so that later reloads read everything at
        // once.
        m_tripToOpen = tripId;
        autoOpenDatabases();
        m_tripToOpen = 0;
    }
    if (!tripsOpen()) {
        report(QStringLiteral("Unable to open trip %1 because trips.db is not open").arg(tripId));
        return;
    }
    if (!showTrip(tripId))
        return;
    report(QStringLiteral("Opened trip ") +
           m_tripModel->displayText(m_tripModel->rowOfTrip(tripId), TripListRow::TripNo) +
           QStringLiteral(" from View Payweek"));
}

void TripsPage::refreshListedRow(int tripId)
{
    TripListRow row;
    bool found = false;
    QString error;
    // a row that cannot be read again stays as listed; a save still compares with the file
    if (tripId <= 0 || !readListedTrip(tripId, row, found, error) || !found)
        return;
    const QSignalBlocker blocker(m_tripsTable->selectionModel());
    m_tripModel->upsertRow(row);
}

bool TripsPage::showTrip(int tripId)
{
    // Opened here so that the read below and everything loadTripFromRow reads come from one state
    // of the file.
    const ReadSnapshot snapshot(m_connection->db(), m_readingTrip);
    TripListRow trip;
    bool found = false;
    QString error;
    if (!readListedTrip(tripId, trip, found, error)) {
        UserPrompts::critical(this, QStringLiteral("Query Error"), error);
        return false;
    }
    if (!found) {
        report(QStringLiteral("Trip ID %1 was not found in the Trips table").arg(tripId));
        return false;
    }
    if (!listedInFilter(trip)) {
        // the trip lies outside the chosen payweek: show every payweek (which reloads the list)
        const QSignalBlocker blocker(m_payweekFilter);
        // With the signal blocked the change reloads nothing by itself, so the list is loaded
        // once, by the call below.
        m_payweekFilter->setCurrentIndex(0);
        refreshTrips();
    } else {
        const QSignalBlocker blocker(m_tripsTable->selectionModel());
        m_tripModel->upsertRow(trip);
    }
    if (viewRowOfTrip(tripId) < 0 && !m_tripProxy->searchText().isEmpty()) {
        // the search hid it: the driver asked for this trip, so the search gives way
        m_search->clear();
        applySearch();
    }
    const int row = viewRowOfTrip(tripId);
    // The trip can still be missing, for example when the reload above failed and left the old
    // rows in place.
    if (row < 0) {
        report(QStringLiteral("Trip ID %1 was not found in the Trips table").arg(tripId));
        return false;
    }
    {
        // Selecting the row would load the trip through the selection signal; blocked, it leaves
        // that to the one explicit call below.
        const QSignalBlocker blocker(m_tripsTable->selectionModel());
        m_tripsTable->setCurrentIndex(m_tripProxy->index(row, TripListRow::TripNo));
        m_tripsTable->selectRow(row);
    }
    m_tripsTable->scrollTo(m_tripProxy->index(row, TripListRow::TripNo));
    loadTripFromRow(row);
    return true;
}

// The order matters: the page font comes first, then the children, then whatever is measured in
// the new font, and the arrangement of the pane last.
void TripsPage::applyUiScale(int percent)
{
    m_uiPercent = AppSettings::clampUiScalePercent(percent);
    m_detailsShown = false; // the figures are measured again in the new font
    QFont font = this->font();
    font.setPointSize(AppSettings::uiFontPointSize(m_uiPercent)); // the desktop's own size at 100%
    setFont(font);
    TableScaling::scaleChildWidgets(this, font, m_uiPercent);
    // The title is one of the page's children, so its larger bold font is set again after they are
    // scaled.
    setTitleFont(font);
    fitFormFields();
    TableScaling::scaleTable(m_tripsTable, font, m_uiPercent);
    for (QTableWidget* table :
         {m_stops->table(), m_payItems->table(), m_costItems->table(), m_fuel->table()}) {
        TableScaling::scaleTable(table, font, m_uiPercent);
    }
    // Each editor has to know the new percent before its column widths are applied.
    m_stops->setUiPercent(m_uiPercent);
    m_payItems->setUiPercent(m_uiPercent);
    m_costItems->setUiPercent(m_uiPercent);
    m_fuel->setUiPercent(m_uiPercent);
    m_stops->applyColumnWidths();
    m_payItems->applyColumnWidths();
    m_costItems->applyColumnWidths();
    m_fuel->applyColumnWidths();
    // Measures in the table's own font, so it has to follow the scaling of that table.
    fitListColumns();
    // a hidden tab keeps the sizes its layouts measured at the old scale until told to measure again
    for (QLayout* inner : m_tripPane->findChildren<QLayout*>())
        inner->invalidate();
    m_editorTabs->updateGeometry();
    // fitFormFields has arranged the pane once already, but from sizes measured before the layouts
    // were told to forget them, so the choice is made again with current ones.
    arrangeTripPane();
}
