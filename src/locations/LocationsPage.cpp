/*
 * Lists locations in a table and lets the driver view, edit, add and delete them in a form below.
 * Choosing a row leads through rowChosen to loadRow, which reads the location afresh and shows it
 * read-only. m_currentCode names the location in the form and is empty for a new one; m_editing
 * and m_creatingNew decide whether it can be saved, m_formChanged whether typed text could be
 * lost. An edited location is saved with the fingerprint taken when it was loaded, so a change
 * made elsewhere meanwhile is noticed.
 */
#include "locations/LocationsPage.h"

#include "common/TableRoles.h"
#include "common/TextLimits.h"
#include "data/DatabaseLocator.h"
#include "locations/LocationsRepository.h"
#include "widgets/FittedTableView.h"
#include "widgets/PageConnection.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"
#include "widgets/TableScaling.h"
#include "widgets/UserPrompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kConnectionName = QStringLiteral("locations_connection");
// Cells show the start of a long value (a note may be a megabyte); the whole value stays in the
// item for the form, so a save writes it back unchanged.
constexpr int kShownCellLength = 200;
// Past this length a note is shown unwrapped: laying out one wrapped megabyte line takes minutes.
constexpr int kWrappedNoteLength = 20000;
constexpr int kMaxCodeLength = TextLimits::kLocationCode;

// A value of 200 characters goes in as it is; one of 201 shows its first 200 and an ellipsis, with
// the whole kept under StoredValueRole. The caller hands the new item to the table, which then
// owns it.
QTableWidgetItem* cellItem(const QString& value)
{
    if (value.size() <= kShownCellLength)
        return new QTableWidgetItem(value);
    auto* item = new QTableWidgetItem(value.left(kShownCellLength) + QChar(0x2026));
    item->setData(TableRoles::StoredValueRole, value);
    return item;
}

// Cells are to be read through this: item->text() alone would give the cut text of a long value.
// The stored role is set only on cut cells, so without it the text is complete; a missing item
// counts as empty.
QString cellValue(const QTableWidgetItem* item)
{
    if (!item)
        return QString();
    const QVariant whole = item->data(TableRoles::StoredValueRole);
    return whole.isValid() ? whole.toString() : item->text();
}
} // namespace

LocationsPage::LocationsPage(DatabaseSession* session, QWidget* parent) : QWidget(parent)
{
    m_connection = new PageConnection(session, PageConnection::File::Locations, kConnectionName, this);
    // Reads the list again and puts the form back on the same location. With no code, or one that
    // is gone from the list, selectCode does nothing and the form stays as it was.
    m_connection->reload = [this] {
        const QString code = m_currentCode;
        refreshTable();
        selectCode(code);
    };
    m_connection->opened = [this](const QString& path) {
        status(QStringLiteral("Opened locations DB: ") + path);
    };
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 8, PageLayout::Frame::Flush);
    QWidget* content = page.content;
    QVBoxLayout* layout = page.layout;

    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Locations"), 4, content));

    auto* topRow = new QHBoxLayout();
    QPushButton* openButton = PageLayout::button(QStringLiteral("Open locations.db"),
                                                 QStringLiteral("openButton"), content, topRow);
    QPushButton* refreshButton =
        PageLayout::button(QStringLiteral("Refresh"), QStringLiteral("refreshButton"), content, topRow);
    QPushButton* newButton =
        PageLayout::button(QStringLiteral("New / Clear"), QStringLiteral("newButton"), content, topRow);
    topRow->addStretch();
    layout->addLayout(topRow);

    m_table = new QTableWidget(content);
    m_table->setObjectName(QStringLiteral("locationsTable"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMinimumHeight(360);
    m_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_table->verticalHeader()->setDefaultSectionSize(32);
    m_table->verticalHeader()->setMinimumSectionSize(28);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    auto* details = new QGroupBox(QStringLiteral("Location Details"), content);
    auto* form = new QFormLayout(details);
    m_code = PageLayout::lineEdit(QStringLiteral("codeEdit"), details);
    m_name = PageLayout::lineEdit(QStringLiteral("nameEdit"), details);
    m_street = PageLayout::lineEdit(QStringLiteral("streetEdit"), details);
    m_city = PageLayout::lineEdit(QStringLiteral("cityEdit"), details);
    m_state = PageLayout::lineEdit(QStringLiteral("stateEdit"), details);
    m_zip = PageLayout::lineEdit(QStringLiteral("zipEdit"), details);
    m_lat = PageLayout::lineEdit(QStringLiteral("latEdit"), details);
    m_lon = PageLayout::lineEdit(QStringLiteral("lonEdit"), details);
    m_notes = new QPlainTextEdit(details);
    m_notes->setObjectName(QStringLiteral("notesEdit"));
    m_notes->setMaximumHeight(90);
    form->addRow(QStringLiteral("Code:"), m_code);
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Street:"), m_street);
    form->addRow(QStringLiteral("City:"), m_city);
    form->addRow(QStringLiteral("State:"), m_state);
    form->addRow(QStringLiteral("Zip:"), m_zip);
    form->addRow(QStringLiteral("Latitude:"), m_lat);
    form->addRow(QStringLiteral("Longitude:"), m_lon);
    form->addRow(QStringLiteral("Notes:"), m_notes);
    layout->addWidget(details);

    auto* actionRow = new QHBoxLayout();
    m_editButton =
        PageLayout::button(QStringLiteral("Edit Location"), QStringLiteral("editButton"), content, actionRow);
    m_saveButton =
        PageLayout::button(QStringLiteral("Save Location"), QStringLiteral("saveButton"), content, actionRow);
    m_deleteButton = PageLayout::button(QStringLiteral("Delete Location"), QStringLiteral("deleteButton"),
                                        content, actionRow);
    actionRow->addStretch();
    layout->addLayout(actionRow);
    layout->addStretch(1);

    connect(openButton, &QPushButton::clicked, this, &LocationsPage::browseForDatabase);
    connect(refreshButton, &QPushButton::clicked, this, &LocationsPage::refreshTable);
    connect(newButton, &QPushButton::clicked, this, &LocationsPage::newChosen);
    connect(m_editButton, &QPushButton::clicked, this, &LocationsPage::beginEdit);
    connect(m_saveButton, &QPushButton::clicked, this, &LocationsPage::saveLocation);
    connect(m_deleteButton, &QPushButton::clicked, this, &LocationsPage::deleteLocation);
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::OpenFile, openButton);
    m_actions.addForButton(PageAction::Refresh, refreshButton);
    m_actions.addForButton(PageAction::New, newButton);
    m_actions.addForButton(PageAction::Save, m_saveButton);
    m_actions.addForButton(PageAction::Delete, m_deleteButton);
    m_actions.deleteFromList(m_table);
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Locations"),
                                  [this](const QString& text) { emit statusMessage(text); });
    // a click that picked another row and was refused leaves the list on the location being typed
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row == m_table->currentRow())
            rowChosen(row);
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> selected = m_table->selectedItems();
        if (!selected.isEmpty())
            rowChosen(selected.first()->row());
        else if (m_table->currentRow() >= 0)
            rowChosen(m_table->currentRow());
    });
    // while the form is typed into, the selection that follows the current cell asks once, not both
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row >= 0 && !m_formChanged)
            rowChosen(row);
    });
    // what the driver types, not what a load puts into the form
    for (QLineEdit* edit : {m_code, m_name, m_street, m_city, m_state, m_zip, m_lat, m_lon})
        connect(edit, &QLineEdit::textEdited, this, [this] { setFormChanged(true); });
    // QPlainTextEdit has no signal for typing alone, so read-only stands for a load. A load into a
    // form that is still editable does set the flag, which is why loadRow and newLocation clear it
    // after they have filled the fields.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_notes->isReadOnly())
            setFormChanged(true);
    });

    // with nothing chosen the form takes a new location at once: typing and Save is enough
    m_creatingNew = true;
    setFormEditable(true);
    updateButtons();
}

LocationsPage::~LocationsPage() = default;

void LocationsPage::status(const QString& text)
{
    emit statusMessage(text);
}

bool LocationsPage::databaseOpen()
{
    if (m_connection->isOpen())
        return true;
    UserPrompts::warning(this, QStringLiteral("No Database"), QStringLiteral("Open locations.db first."));
    return false;
}

bool LocationsPage::openLocationsDatabase(const QString& path)
{
    return m_connection->openFile(path);
}

void LocationsPage::browseForDatabase()
{
    if (!UnsavedChanges::mayLeave(this, *this))
        return;
    m_connection->chooseFile(QStringLiteral("Open locations.db"));
}

// Reads the rows before touching the table, so a failed query leaves the old list standing. The
// form is not changed, but the selection is lost with the old rows; callers that need it back use
// selectCode afterwards.
void LocationsPage::refreshTable()
{
    if (!databaseOpen())
        return;
    QList<LocationRow> rows;
    QString error;
    if (!LocationsRepository::listLocations(m_connection->db(), rows, error)) {
        UserPrompts::critical(this, QStringLiteral("Query Error"), error);
        return;
    }
    {
        // filling the table must not load rows into the form on the way
        const QSignalBlocker blocker(m_table);
        // clear() removes the headers along with the cells, so they are set again below. Their
        // order has to match the column order of LocationRow, and loadRow relies on the same
        // numbers, from 0 for the code to 8 for the notes.
        m_table->clear();
        m_table->setColumnCount(9);
        TableScaling::installSortableHeaders(
            m_table, {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Street"),
                      QStringLiteral("City"), QStringLiteral("State"), QStringLiteral("Zip"),
                      QStringLiteral("Lat"), QStringLiteral("Lon"), QStringLiteral("Notes")});
        m_table->setRowCount(0);
        for (const LocationRow& location : rows) {
            const int row = m_table->rowCount();
            m_table->insertRow(row);
            for (int column = 0; column < LocationRow::ColumnCount; ++column)
                m_table->setItem(row, column, cellItem(location.text(column)));
        }
    }
    fitColumnsToWidestTexts(m_table);
    status(QStringLiteral("Loaded %1 locations").arg(m_table->rowCount()));
}

// Looks the location up again by its code, because the list may be older than the database, and
// takes m_loadedRevision from the same read. If the location is not found or cannot be read, the
// form falls back on the cells of the list. It replaces the form's text without asking, so
// rowChosen settles unsaved text first.
void LocationsPage::loadRow(int row)
{
    if (row < 0 || row >= m_table->rowCount())
        return;
    // the form shows the location as stored now, the one whose fingerprint a save compares with
    const QString listedCode = cellValue(m_table->item(row, 0)).trimmed();
    LocationRow stored;
    bool found = false;
    QString error;
    if (!LocationsRepository::readLocation(m_connection->db(), listedCode, stored, found, m_loadedRevision,
                                           error))
        status(QStringLiteral("Could not read location as stored: ") + error);
    auto cell = [this, row, &stored, found](int column) {
        return found ? stored.text(column) : cellValue(m_table->item(row, column));
    };
    m_currentCode = cell(0).trimmed();
    m_editing = false;
    m_creatingNew = false;
    m_code->setText(m_currentCode);
    m_name->setText(cell(1));
    m_street->setText(cell(2));
    m_city->setText(cell(3));
    m_state->setText(cell(4));
    m_zip->setText(cell(5));
    m_lat->setText(cell(6));
    m_lon->setText(cell(7));
    const QString notes = cell(8);
    // Set before the text goes in, so that a long note is not laid out wrapped first. A note of
    // 20,000 characters still wraps, one of 20,001 does not.
    m_notes->setLineWrapMode(notes.size() > kWrappedNoteLength ? QPlainTextEdit::NoWrap
                                                               : QPlainTextEdit::WidgetWidth);
    m_notes->setPlainText(notes);
    setFormEditable(false);
    setFormChanged(false);
    updateButtons();
}

// Clears without asking about typed text: newChosen asks beforehand, and deleteLocation has
// already had its own confirmation. The empty m_currentCode is what later tells saveLocation that
// the form holds a new location.
void LocationsPage::newLocation()
{
    m_currentCode.clear();
    m_loadedRevision.clear();
    m_editing = false;
    m_creatingNew = true;
    {
        // Dropping the selection must not reach rowChosen, which could load a row into the form
        // being cleared.
        const QSignalBlocker blocker(m_table);
        m_table->clearSelection();
        m_table->setCurrentCell(-1, -1);
    }
    for (QLineEdit* edit : {m_code, m_name, m_street, m_city, m_state, m_zip, m_lat, m_lon})
        edit->clear();
    m_notes->clear();
    setFormEditable(true);
    setFormChanged(false);
    updateButtons();
    m_code->setFocus();
    status(QStringLiteral("Location form cleared for new location entry."));
}

// Emits only when the state really turns, so a listener hears one signal at the first typed letter
// and not one for each that follows.
void LocationsPage::setFormChanged(bool changed)
{
    if (m_formChanged == changed)
        return;
    m_formChanged = changed;
    emit changedStateChanged(changed);
}

// An empty text means nothing is unsaved. The location is named by m_currentCode, the stored code,
// even if another has been typed into the code field.
QString LocationsPage::unsavedChanges() const
{
    if (!m_formChanged)
        return QString();
    return m_currentCode.trimmed().isEmpty()
               ? QStringLiteral("the new location")
               : QStringLiteral("changes to location ") + m_currentCode.trimmed();
}

// saveLocation returns nothing, so the changed flag gives the result: a save that went through
// clears it by making the form read-only. It is also clear once Reload in storeEditedLocation has
// loaded the stored row, where the driver chose to drop the typed text.
bool LocationsPage::saveChanges()
{
    saveLocation();
    return !m_formChanged; // a refused or failed save said why and keeps the form as typed
}

// Drops the flag only; the typed text stays in the fields until a load or newLocation replaces it.
void LocationsPage::discardChanges()
{
    setFormChanged(false);
}

// Puts the list back on the location in the form, or on no row if that is new or not listed.
// Signals are blocked, as moving the selection would otherwise lead to rowChosen and a second
// question.
void LocationsPage::showCurrentInList()
{
    const QSignalBlocker blocker(m_table);
    const QString code = m_currentCode.trimmed();
    for (int row = 0; row < m_table->rowCount() && !code.isEmpty(); ++row) {
        if (cellValue(m_table->item(row, 0)).trimmed() == code) {
            m_table->setCurrentCell(row, 0);
            m_table->selectRow(row);
            return;
        }
    }
    m_table->clearSelection();
    m_table->setCurrentCell(-1, -1);
}

// With unsaved text the list first goes back to the location in the form, so it is right if the
// driver refuses. Typing in ABC and clicking DMW: the list returns to ABC, the question is asked,
// and only a yes selects and loads DMW. Without unsaved text the row loads at once.
void LocationsPage::rowChosen(int row)
{
    if (row < 0 || row >= m_table->rowCount())
        return;
    if (m_formChanged) {
        const QString wanted = cellValue(m_table->item(row, 0)).trimmed();
        showCurrentInList();
        // the location being typed, picked again, stays as typed
        if ((!m_creatingNew && wanted == m_currentCode.trimmed()) || !UnsavedChanges::mayLeave(this, *this))
            return;
        // a save on the way read the list again: the row is found by its code
        selectCode(wanted);
        return;
    }
    loadRow(row);
}

void LocationsPage::newChosen()
{
    if (UnsavedChanges::mayLeave(this, *this))
        newLocation();
}

// m_currentCode keeps the stored code while the code field can be changed, so a save can still
// find the old row when the code was retyped. Nothing is read again here: the fingerprint is still
// the one from loadRow.
void LocationsPage::beginEdit()
{
    const QString code = m_currentCode.trimmed();
    if (code.isEmpty()) {
        UserPrompts::information(this, QStringLiteral("Edit Location"),
                                 QStringLiteral("Select an existing location before editing."));
        return;
    }
    m_editing = true;
    setFormEditable(true);
    updateButtons();
    m_name->setFocus();
    status(QStringLiteral("Editing location: ") + code);
}

// Read-only rather than disabled, so the text can still be selected and copied. For the notes the
// setting also decides whether a text change counts as typing.
void LocationsPage::setFormEditable(bool on)
{
    for (QLineEdit* edit : {m_code, m_name, m_street, m_city, m_state, m_zip, m_lat, m_lon})
        edit->setReadOnly(!on);
    m_notes->setReadOnly(!on);
    // a form that only shows a stored location holds nothing typed
    if (!on)
        setFormChanged(false);
}

// To be called after a change to m_currentCode, m_editing or m_creatingNew. A loaded location has
// Edit on and Save off; while it is edited, or a new one is typed, it is the other way round.
void LocationsPage::updateButtons()
{
    m_editButton->setEnabled(!m_currentCode.trimmed().isEmpty() && !m_editing);
    m_saveButton->setEnabled(m_editing || m_creatingNew);
    // Stays on with nothing selected, because deleteLocation also takes a code typed into the form
    // and checks for an empty one itself.
    m_deleteButton->setEnabled(true);
}

// Which way a save goes depends on m_currentCode, not on the code field: empty means a new
// location, otherwise the loaded one is updated and the field may carry a new code for it. Only
// the code is trimmed; the other fields go on as typed.
void LocationsPage::saveLocation()
{
    if (!databaseOpen())
        return;
    const bool isNew = m_currentCode.trimmed().isEmpty();
    if (isNew && !m_creatingNew) {
        m_creatingNew = true;
        setFormEditable(true);
        updateButtons();
    }
    if (!isNew && !m_editing) {
        UserPrompts::information(this, QStringLiteral("Save Location"),
                                 QStringLiteral("Click Edit Location before changing and saving an existing "
                                                "location."));
        return;
    }
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("Missing Code"),
                             QStringLiteral("Location code is required."));
        return;
    }
    if (code.size() > kMaxCodeLength) {
        UserPrompts::warning(
            this, QStringLiteral("Code Too Long"),
            QStringLiteral("A location code may have at most %1 characters.").arg(kMaxCodeLength));
        return;
    }
    QString error;
    if (isNew) {
        if (!LocationsRepository::upsertLocation(
                m_connection->db(), code, m_name->text(), m_street->text(), m_city->text(), m_state->text(),
                m_zip->text(), m_lat->text(), m_lon->text(), m_notes->toPlainText(), error)) {
            UserPrompts::critical(this, QStringLiteral("Save Error"), error);
            return;
        }
    } else if (!storeEditedLocation(code)) {
        return;
    }
    // From here the save has gone through. The form is made read-only first, which clears the
    // changed flag; selectCode moves the selection, and rowChosen would otherwise still see
    // unsaved text.
    m_currentCode = code;
    m_editing = false;
    m_creatingNew = false;
    setFormEditable(false);
    updateButtons();
    refreshTable();
    selectCode(code);
    m_connection->notifyDataChanged();
    // the save's own sentence is the last status the driver reads
    status((isNew ? QStringLiteral("Saved location: ") : QStringLiteral("Updated location: ")) + code);
}

// Saves with the loaded fingerprint first and asks only if the row has changed since. True means
// stored; on false the driver has seen the reason or made a choice, and saveLocation stops there.
// m_currentCode finds the row, while typed holds the code it is to have.
bool LocationsPage::storeEditedLocation(const QString& code)
{
    const LocationEdit typed{code,           m_name->text(),  m_street->text(),
                             m_city->text(), m_state->text(), m_zip->text(),
                             m_lat->text(),  m_lon->text(),   m_notes->toPlainText()};
    QString error;
    QByteArray revision;
    RowRevision::State state = LocationsRepository::updateLoadedLocation(
        m_connection->db(), m_loadedRevision, m_currentCode, typed, revision, error);
    if (state == RowRevision::State::Changed) {
        // someone else's change is never overwritten unasked
        const QMessageBox::StandardButton answer = UserPrompts::choose(
            this, QStringLiteral("Location Changed Elsewhere"),
            QStringLiteral("Location '") + m_currentCode +
                QStringLiteral("' was changed elsewhere since you opened it.\n\nReload shows the location as "
                               "stored and drops what you typed; Keep Mine saves your location over it."),
            {{QMessageBox::Yes, QStringLiteral("Reload")},
             {QMessageBox::Save, QStringLiteral("Keep Mine")},
             {QMessageBox::Cancel, QStringLiteral("Cancel")}},
            QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            // A copy, because loadRow sets m_currentCode again on the way.
            const QString loaded = m_currentCode;
            refreshTable();
            selectCode(loaded);
            status(QStringLiteral("Reloaded location as stored: ") + loaded);
            return false;
        }
        // Cancel keeps the typed text and the old fingerprint, so the next save compares again.
        if (answer != QMessageBox::Save)
            return false;
        // Keep Mine passes an empty fingerprint in place of the loaded one, so the change made
        // elsewhere no longer holds the save back.
        state = LocationsRepository::updateLoadedLocation(m_connection->db(), QByteArray(), m_currentCode,
                                                          typed, revision, error);
    }
    if (state != RowRevision::State::Same) {
        UserPrompts::critical(this, QStringLiteral("Save Error"), error);
        return false;
    }
    m_loadedRevision = revision;
    return true;
}

// Finds the row by its code, since row numbers shift when the list is read again or sorted. With
// ABC and then abc listed, abc picks the second and Abc the first. No match leaves both list and
// form alone.
void LocationsPage::selectCode(const QString& code)
{
    const QString wanted = code.trimmed();
    if (!m_table || wanted.isEmpty())
        return;
    // codes that differ only in case are separate locations: the exact one wins over the first look-alike
    int match = -1;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* item = m_table->item(row, 0);
        const QString text = cellValue(item).trimmed();
        if (text == wanted) {
            match = row;
            break;
        }
        if (match < 0 && text.compare(wanted, Qt::CaseInsensitive) == 0)
            match = row;
    }
    if (match < 0)
        return;
    m_table->setCurrentCell(match, 0);
    m_table->selectRow(match);
    // Needed even though the selection signals load rows: if the row was already current and
    // selected, no signal comes.
    loadRow(match);
}

// The loaded code wins over the field, so a location whose code is being retyped is deleted under
// its stored code. A typed code counts only when nothing is loaded.
void LocationsPage::deleteLocation()
{
    if (!databaseOpen())
        return;
    QString code = m_currentCode.trimmed();
    if (code.isEmpty())
        code = m_code->text().trimmed();
    if (code.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("Missing Code"),
                             QStringLiteral("Select or enter a location code first."));
        return;
    }
    if (UserPrompts::question(this, QStringLiteral("Confirm Delete"),
                              QStringLiteral("Delete location '") + code + QStringLiteral("'?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (!LocationsRepository::deleteLocation(m_connection->db(), code, error)) {
        UserPrompts::critical(this, QStringLiteral("Delete Error"), error);
        return;
    }
    m_connection->notifyDataChanged();
    status(QStringLiteral("Deleted location: ") + code);
    newLocation();
    refreshTable();
}
