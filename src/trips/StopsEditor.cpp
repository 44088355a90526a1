/*
 * Shows the loaded trip's stops in an editable table, totals their hours and writes them back
 * through the trip editor. Stored stops arrive through loadStops, which fills the cells; a save
 * goes the other way, from the cells through collectStops to the trip. An edit by the driver
 * raises itemChanged, which refreshes the summary and marks the trip changed, so code that fills
 * cells blocks the table's signals first. Location codes come over a separate named connection and
 * are held twice, in m_locationCodes for matching and in m_codesModel for the cell editor;
 * setLocationCodes keeps the two in step.
 */
#include "trips/StopsEditor.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "locations/LocationsRepository.h"
#include "trips/EditableHistoryComboDelegate.h"
#include "trips/TripEditor.h"
#include "trips/TripEditorTable.h"
#include "widgets/FigureLabel.h"
#include "widgets/PageLayout.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

const QString StopsEditor::kConnectionName = QStringLiteral("trips_page_locations_connection");

namespace {

// The form in which collectStops hands times on for storage: 04/18/2026 21:56 becomes
// 2026-04-18T21:56:00.
const QString kIsoFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
// Begins with a space because collectStops puts "Earliest" or "Latest" directly in front of it.
const QString kAppointmentHelpTail = QStringLiteral(
    " appointment must be in MM/DD/YYYY HH:MM format.\n\nExample: 04/18/2026 21:56\n\nExisting ISO "
    "values such as 2026-04-18T21:56:00 are also accepted.");

// Turns a stored time into the form the driver types, so 2026-04-18T21:56:00 shows as 04/18/2026
// 21:56. Text that does not parse is shown trimmed instead of blank, so the driver can still see
// and correct it.
QString shownAppointment(const QString& stored)
{
    const QDateTime parsed = parseAppointment(stored);
    return parsed.isValid() ? parsed.toString(QStringLiteral("MM/dd/yyyy HH:mm")) : stored.trimmed();
}

// Codes that differ only in case compare as equal here, and std::sort promises no particular order
// among them.
void sortCodes(QStringList& codes)
{
    std::sort(codes.begin(), codes.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

// The signal connections come last on purpose: the itemChanged handler reaches m_summary through
// refreshStopsSummary, so that label has to exist before the handler can run.
StopsEditor::StopsEditor(TripEditor* trip, DatabaseSession* session, QWidget* parent)
    : QGroupBox(QStringLiteral("Stops"), parent), m_trip(trip), m_session(session)
{
    setObjectName(QStringLiteral("stopsGroup"));
    auto* layout = new QVBoxLayout(this);

    auto* buttons = new QHBoxLayout();
    QPushButton* add =
        PageLayout::button(QStringLiteral("Add Stop Row"), QStringLiteral("addStopButton"), this, buttons);
    QPushButton* remove = PageLayout::button(QStringLiteral("Remove Selected Stop"),
                                             QStringLiteral("removeStopButton"), this, buttons);
    QPushButton* save =
        PageLayout::button(QStringLiteral("Save Stops"), QStringLiteral("saveStopsButton"), this, buttons);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* help =
        new QLabel(QStringLiteral("Appointment format: MM/DD/YYYY HH:MM  (example: 04/18/2026 21:56). Use "
                                  "Window when the stop has earliest/latest appointment times."),
                   this);
    help->setWordWrap(true);
    layout->addWidget(help);

    m_table = new TripEditorTable(0, 6, this);
    m_table->setObjectName(QStringLiteral("stopsTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("Location Code"),
                                        QStringLiteral("Window"), QStringLiteral("Earliest Appointment"),
                                        QStringLiteral("Latest Appointment"), QStringLiteral("Order")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setMinimumHeight(90);
    m_table->setColumnChoices(TypeColumn, {QStringLiteral("shipper"), QStringLiteral("receiver")});
    m_codesModel = new QStringListModel(this);
    // The delegate is given the model itself, so setLocationCodes can change the offered codes
    // later without installing a new delegate.
    m_table->setItemDelegateForColumn(CodeColumn, new EditableHistoryComboDelegate(m_codesModel, m_table));
    layout->addWidget(m_table);

    m_summary = new FigureLabel(QStringLiteral("Stops: no rows"), this);
    m_summary->setObjectName(QStringLiteral("stopsSummaryLabel"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    connect(add, &QPushButton::clicked, this, &StopsEditor::addStopRow);
    connect(remove, &QPushButton::clicked, this, &StopsEditor::removeSelectedStop);
    connect(save, &QPushButton::clicked, this, &StopsEditor::saveStopsClicked);
    // The window column is handled before the summary because unticking a window clears the latest
    // time, and the hours must be computed from the cleared cell.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == WindowColumn)
            windowToggled(item->row());
        refreshStopsSummary();
        m_trip->markChanged(); // fills run with the table's signals blocked: this is the driver's edit
    });
}

// Qt registers named connections for the whole application, so this one would stay registered
// after the widget is gone if it were not closed here.
StopsEditor::~StopsEditor()
{
    DatabaseLocator::closeNamedConnection(m_locationsDb, kConnectionName);
}

// Brings the stop-code connection in line with the session, then reads the codes. A connection
// that already fits is reused, but its codes are still read again, so calling this repeatedly also
// picks up codes added elsewhere. With a server session the file path is not looked at.
void StopsEditor::openStopCodeDatabase()
{
    if (m_session && m_session->usesServer()) {
        QString error;
        // Being open is not enough: the handle may still belong to a local file from before, so
        // the driver name must be the PostgreSQL one as well.
        const bool open = m_locationsDb.isValid() && m_locationsDb.isOpen() &&
                          m_locationsDb.driverName() == QLatin1String("QPSQL");
        if (open || m_session->openLocations(m_locationsDb, kConnectionName, error))
            reloadLocationCodes();
        else
            m_trip->reportStatus(QStringLiteral("Could not open locations DB for stop code dropdown: ") +
                                 error);
        return;
    }
    const QString path = m_session ? m_session->locationsPath() : QString();
    // The open file is recognised by its path, so a session that moved to another locations file
    // falls through and opens that one.
    if (m_locationsDb.isValid() && m_locationsDb.isOpen() && m_locationsDb.databaseName() == path) {
        reloadLocationCodes();
        return;
    }
    // Without a path there is nothing to offer: the old connection is closed and the codes
    // emptied, so codes of the previous file do not linger.
    if (path.isEmpty()) {
        DatabaseLocator::closeNamedConnection(m_locationsDb, kConnectionName);
        setLocationCodes({});
        return;
    }
    QString error;
    if (DatabaseLocator::openAuditedConnection(m_locationsDb, kConnectionName, path, error)) {
        reloadLocationCodes();
    } else {
        setLocationCodes({});
        m_trip->reportStatus(QStringLiteral("Could not open locations DB for stop code dropdown: ") + error);
    }
}

// Replaces the offered codes with those in the open database. With no open connection, or after a
// failed read, the list becomes empty; a partly filled result is not kept.
void StopsEditor::reloadLocationCodes()
{
    if (!m_locationsDb.isValid() || !m_locationsDb.isOpen()) {
        setLocationCodes({});
        return;
    }
    QStringList codes;
    QString error;
    if (!LocationsRepository::listLocationCodes(m_locationsDb, codes, error)) {
        codes.clear();
        m_trip->reportStatus(QStringLiteral("Could not load location codes: ") + error);
    }
    setLocationCodes(codes);
}

// Makes sure a typed code is stored in the locations database and offered in the list. A blank
// code counts as success, since a stop may have times but no code. False means the driver has
// already been shown a message, so callers simply stop.
bool StopsEditor::ensureLocationCode(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return true;
    openStopCodeDatabase();
    if (!m_locationsDb.isValid() || !m_locationsDb.isOpen()) {
        UserPrompts::warning(
            this, QStringLiteral("Locations Database Not Open"),
            QStringLiteral("The stop location code could not be added because locations.db is "
                           "not open:\n\n") +
                trimmed);
        return false;
    }
    QString error;
    if (!TripsRepository::addLocationCode(m_locationsDb, trimmed, error)) {
        UserPrompts::critical(this, QStringLiteral("Save Location Code Failed"), error);
        return false;
    }
    // The list was read before the code was added, so a new code is put in by hand instead of
    // reading everything again. The match ignores case: with "dal1" listed, "DAL1" adds no second
    // entry.
    const bool known =
        std::any_of(m_locationCodes.cbegin(), m_locationCodes.cend(), [&](const QString& existing) {
            return existing.compare(trimmed, Qt::CaseInsensitive) == 0;
        });
    if (!known) {
        QStringList codes = m_locationCodes;
        codes << trimmed;
        sortCodes(codes);
        setLocationCodes(codes);
    }
    return true;
}

// Works on the trip's own database, not on the locations connection. Both loadStops, after a
// failed read, and saveStops, before writing, rely on it.
bool StopsEditor::prepareStopsTable()
{
    QString error;
    if (DatabaseSchema::upgradeTripStops(m_trip->database(), error))
        return true;
    UserPrompts::critical(this, QStringLiteral("Trip Stop Setup Error"), error);
    return false;
}

// Dropping rows raises no itemChanged, so the summary is refreshed here directly and the trip is
// not marked as changed.
void StopsEditor::clearStops()
{
    m_table->setRowCount(0);
    refreshStopsSummary();
}

// Refills the table from storage. Without an open database and a positive trip id the table is
// emptied instead, so stops of an earlier trip do not stay on screen.
void StopsEditor::loadStops()
{
    if (!m_trip->isOpen() || m_trip->tripId() <= 0) {
        clearStops();
        return;
    }
    // the file was upgraded when it was opened; only a file that lost the window columns since then
    // needs the upgrade (and its message) before the stops can be read
    QList<TripsRepository::StoredStop> stops;
    QString error;
    // A failed first read is not reported yet: the table is emptied, the upgrade is tried, and the
    // read is repeated once. Only a second failure shows its error.
    if (!m_trip->readStops(stops, error)) {
        clearStops();
        if (!prepareStopsTable())
            return;
        if (!m_trip->readStops(stops, error)) {
            UserPrompts::critical(this, QStringLiteral("Load Stops Failed"), error);
            return;
        }
    }
    m_table->prepareRefill();
    {
        // Each cell written would otherwise recompute the hours and mark a freshly loaded trip as
        // changed. Blocking the table widget leaves its model's signals alone, so the view still
        // updates.
        const QSignalBlocker blocker(m_table);
        // Rows are inserted only where the table is too short. With five rows shown and three
        // stops to load, rows 0 to 2 are refilled and the setRowCount below drops the other two.
        for (int row = 0; row < stops.size(); ++row) {
            const TripsRepository::StoredStop& stored = stops.at(row);
            if (row >= m_table->rowCount())
                m_table->insertRow(row);
            fillRow(row, stored.stop.stopType, stored.stop.locationCode, stored.stop.window,
                    shownAppointment(stored.stop.earliestIso), shownAppointment(stored.stop.latestIso),
                    stored.orderText);
        }
        // the items of the rows shown before are refilled, not made anew: only surplus rows go
        m_table->setRowCount(int(stops.size()));
    }
    applyColumnWidths();
    // Keeps the type column at least 120 pixels wide after a load, whatever width
    // applyColumnWidths gave it.
    if (m_table->columnWidth(TypeColumn) < 120)
        m_table->setColumnWidth(TypeColumn, 120);
    refreshStopsSummary();
}

// Adds a row at the end with signals blocked, so the caller has to refresh the summary and mark
// the trip changed itself, as addStopRow does.
void StopsEditor::appendRow(const QString& type, const QString& code, bool window, const QString& earliest,
                            const QString& latest, const QString& order)
{
    const QSignalBlocker blocker(m_table);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    fillRow(row, type, code, window, earliest, latest, order);
}

void StopsEditor::setLocationCodes(const QStringList& codes)
{
    // An unchanged list leaves the model and an open cell editor alone. The comparison is exact,
    // so a different order or letter case counts as a change.
    if (codes == m_locationCodes)
        return;
    m_locationCodes = codes;
    // a code cell being typed in keeps its text: the list read anew would put its first code there
    m_table->commitOpenEdit();
    m_codesModel->setStringList(codes);
}

// The row must already exist, and callers block the table's signals around this. Cell items are
// reused, so whatever an earlier stop left in them, such as the latest cell's editable flag, has
// to be set again here.
void StopsEditor::fillRow(int row, const QString& type, const QString& code, bool window,
                          const QString& earliest, const QString& latest, const QString& order)
{
    // A newly inserted row has no items yet, hence the null check; changing the text of an
    // existing item keeps its flags.
    const auto setText = [this, row](int column, const QString& text) {
        if (QTableWidgetItem* item = m_table->item(row, column))
            item->setText(text);
        else
            m_table->setItem(row, column, new QTableWidgetItem(text));
    };
    // a stop is a shipper or a receiver; any other stored type shows as the first
    setText(TypeColumn, type.trimmed().compare(QStringLiteral("receiver"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("receiver")
                            : QStringLiteral("shipper"));
    // a known code shows as the directory writes it, any other as stored
    const QString trimmedCode = code.trimmed();
    // With "DAL1" in the list, a stored " dal1 " shows as "DAL1". An unknown code keeps its spaces
    // here, and collectStops trims it on saving.
    const auto known = std::find_if(m_locationCodes.cbegin(), m_locationCodes.cend(), [&](const QString& c) {
        return c.compare(trimmedCode, Qt::CaseInsensitive) == 0;
    });
    setText(CodeColumn, known != m_locationCodes.cend() ? *known : code);

    // The flags leave out ItemIsEditable, so this cell can be ticked but not typed in. They are
    // set once, when the item is made.
    QTableWidgetItem* windowItem = m_table->item(row, WindowColumn);
    if (!windowItem) {
        windowItem = new QTableWidgetItem();
        windowItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        windowItem->setToolTip(QStringLiteral("Check when this stop has an appointment window."));
        m_table->setItem(row, WindowColumn, windowItem);
    }
    windowItem->setCheckState(window ? Qt::Checked : Qt::Unchecked);

    setText(EarliestColumn, earliest);
    setText(LatestColumn, latest);
    setText(OrderColumn, order);
    // Has to come after the latest cell is filled, because setLatestEditable does nothing when the
    // item is missing.
    setLatestEditable(row, window);
}

void StopsEditor::windowToggled(int row)
{
    // a stop without a window has no latest time
    const bool checked = windowChecked(row);
    // Changing an item's text or flags raises itemChanged too, which would run the constructor's
    // handler again from inside itself.
    const QSignalBlocker block(m_table);
    if (!checked)
        if (QTableWidgetItem* latest = m_table->item(row, LatestColumn))
            latest->setText(QString());
    setLatestEditable(row, checked);
}

// Changes just the editable bit, so a locked latest cell can still be selected with its row.
void StopsEditor::setLatestEditable(int row, bool editable)
{
    QTableWidgetItem* item = m_table->item(row, LatestColumn);
    if (!item)
        return;
    Qt::ItemFlags flags = item->flags();
    flags.setFlag(Qt::ItemIsEditable, editable);
    item->setFlags(flags);
}

// A row without a window item counts as having no window.
bool StopsEditor::windowChecked(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, WindowColumn);
    return item && item->checkState() == Qt::Checked;
}

QString StopsEditor::cellText(int row, int column) const
{
    const QTableWidgetItem* item = m_table->item(row, column);
    return item ? item->text() : QString();
}

// The order starts at 0, so a third row gets order 2. The new row has no code and no times, and
// collectStops skips it until one of them is entered.
void StopsEditor::addStopRow()
{
    const int row = m_table->rowCount();
    appendRow(QStringLiteral("shipper"), QString(), false, QString(), QString(), QString::number(row));
    refreshStopsSummary();
    m_trip->markChanged();
    m_trip->reportStatus(QStringLiteral("Added stop row."));
}

void StopsEditor::removeSelectedStop()
{
    const int current = m_table->currentRow();
    if (current < 0) {
        UserPrompts::information(this, QStringLiteral("Remove Stop"),
                                 QStringLiteral("Select a stop row first."));
        return;
    }
    {
        // Orders are renumbered from 0 by table position, replacing typed values: 10, 20, 30
        // without the middle row becomes 0, 1. Signals stay blocked so the removal marks the trip
        // changed once, below.
        const QSignalBlocker blocker(m_table);
        m_table->removeRow(current);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            if (QTableWidgetItem* item = m_table->item(row, OrderColumn))
                item->setText(QString::number(row));
            else
                m_table->setItem(row, OrderColumn, new QTableWidgetItem(QString::number(row)));
        }
    }
    refreshStopsSummary();
    m_trip->markChanged();
    m_trip->reportStatus(QStringLiteral("Removed selected stop row."));
}

// Takes the rows in table order, not by the order column, and includes blank ones. Cell text goes
// to the reader as typed, without the validation collectStops does.
QList<StopMoment> StopsEditor::stopMomentsFromTable() const
{
    QList<StopMoment> moments;
    moments.reserve(m_table->rowCount());
    AppointmentReader reader;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString type = cellText(row, TypeColumn);
        moments << reader.moment(type, cellText(row, EarliestColumn), windowChecked(row),
                                 cellText(row, LatestColumn));
    }
    return moments;
}

// Computed from the cells, not from stored stops, so edits not yet saved already count.
void StopsEditor::refreshStopsSummary()
{
    if (m_table->rowCount() == 0) {
        m_summary->setText(QStringLiteral("Stops: no rows"));
        return;
    }
    const TripHours hours = computeTripHours(stopMomentsFromTable(), 0.0, kTripBufferHours);
    m_summary->setText(QStringLiteral("Stops: Rows %1 | Total Hours %2")
                           .arg(m_table->rowCount())
                           .arg(formatHoursText(hours)));
}

void StopsEditor::saveStopsClicked()
{
    // saveStops refuses a missing trip without a message, so the explanation for the button is
    // given here.
    if (m_trip->tripId() <= 0) {
        UserPrompts::information(this, QStringLiteral("Save Stops"),
                                 QStringLiteral("Load or save a trip before saving stops."));
        return;
    }
    // a refused or failed save keeps its own message; no success is reported for it
    if (!saveStops())
        return;
    // the list row shows the stored hours and totals
    m_trip->listSaved(QStringLiteral("Saved stops for current trip."));
}

// Checks and converts the rows first and touches the locations database afterwards. When it
// returns false the list may already hold earlier rows, so the caller must not store it.
bool StopsEditor::collectStops(QList<TripWrites::StopRow>& stops)
{
    stops.clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QString type = cellText(row, TypeColumn).trimmed();
        if (type.isEmpty())
            type = QStringLiteral("shipper");
        const QString code = cellText(row, CodeColumn).trimmed();
        const QString earliest = cellText(row, EarliestColumn).trimmed();
        const QString latest = cellText(row, LatestColumn).trimmed();
        const bool window = windowChecked(row);
        // An empty or non-numeric order falls back to the row's position, so a blank order in the
        // third row is stored as 2.
        bool isInteger = false;
        int order = cellText(row, OrderColumn).trimmed().toInt(&isInteger);
        if (!isInteger)
            order = row;

        // Type, window and order alone do not make a stop. Skipped rows still count for the
        // fallback order: a blank first row leaves the second at 1.
        if (code.isEmpty() && earliest.isEmpty() && latest.isEmpty())
            continue;

        TripWrites::StopRow stop;
        stop.stopType = type;
        stop.locationCode = code;
        stop.order = order;
        stop.window = window;
        if (!earliest.isEmpty()) {
            const QDateTime parsed = parseAppointment(earliest);
            if (!parsed.isValid()) {
                UserPrompts::warning(this, QStringLiteral("Invalid Appointment"),
                                     QStringLiteral("Earliest") + kAppointmentHelpTail);
                return false;
            }
            stop.earliestIso = parsed.toString(kIsoFormat);
        }
        // Without a window the latest text is neither checked nor stored, so a leftover value in
        // that locked cell cannot block a save.
        if (window && !latest.isEmpty()) {
            const QDateTime parsed = parseAppointment(latest);
            if (!parsed.isValid()) {
                UserPrompts::warning(this, QStringLiteral("Invalid Appointment"),
                                     QStringLiteral("Latest") + kAppointmentHelpTail);
                return false;
            }
            stop.latestIso = parsed.toString(kIsoFormat);
        }
        stops << stop;
    }
    // only once every row is valid: a refused save adds no bare code to locations.db
    for (const TripWrites::StopRow& stop : stops)
        if (!stop.locationCode.isEmpty() && !ensureLocationCode(stop.locationCode))
            return false;
    return true;
}

// The upgrade runs before the rows are collected, so a table that cannot take the stops ends the
// save before any location code is added. The on-screen table is not reloaded afterwards, which
// leaves skipped blank rows visible.
bool StopsEditor::saveStops()
{
    if (!m_trip->isOpen() || m_trip->tripId() <= 0)
        return false;
    if (!prepareStopsTable())
        return false;
    QList<TripWrites::StopRow> stops;
    if (!collectStops(stops))
        return false;
    QString error;
    if (!m_trip->saveStops(stops, error)) {
        UserPrompts::critical(this, QStringLiteral("Save Stops Failed"), error);
        return false;
    }
    refreshStopsSummary();
    return true;
}

void StopsEditor::applyColumnWidths()
{
    // The widths follow the order of the Column enum, so a new or moved column needs its width
    // changed here too.
    TableScaling::applyColumnWidths(m_table, {120, 180, 90, 220, 220, 80}, m_uiPercent);
}
