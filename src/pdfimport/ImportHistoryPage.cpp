/*
 * Shows the database activity and import history as a table with a read-only details text below,
 * and deletes single history rows on request. loadHistory reads the entries into m_entries and
 * builds the table in the same order, so table row n stands for entry n; the details and the
 * deletion rely on that match. Entries come through the repository, either from the session's
 * trips store or over a server connection that the page keeps open between loads. Session signals
 * reload the list only while the page is visible, and messages go to the page's own label and,
 * through statusMessage, to the listener outside.
 */
#include "pdfimport/ImportHistoryPage.h"

#include "data/DatabaseSession.h"

#include "widgets/FittedTableView.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"
#include "widgets/UserPrompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Text of spaces only counts as blank; other text comes back untrimmed.
QString orBlank(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("(blank)") : text;
}

// The new item has no owner until setItem hands it to the table, which then deletes it.
QTableWidgetItem* plainItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// Builds the widgets and wires the signals but reads no history. Without a session the page still
// works as a widget; it just gets no reload signals.
ImportHistoryPage::ImportHistoryPage(DatabaseSession* session, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    // a small window scrolls the page instead of squeezing its rows on top of each other
    QVBoxLayout* layout = PageLayout::scrollPage(this, 12, 8, PageLayout::Frame::Flush).layout;

    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Database Activity History"), 4, this));

    auto* intro =
        new QLabel(QStringLiteral("Review database import/export activity and other import audit rows. "
                                  "Deleting a history row removes only the activity/log entry; it does "
                                  "not delete trips, settlement rows, locations, or imported data."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* buttons = new QHBoxLayout();
    QPushButton* refreshButton =
        PageLayout::button(QStringLiteral("Refresh"), QStringLiteral("refreshButton"), this, buttons);
    QPushButton* deleteButton = PageLayout::button(QStringLiteral("Delete Selected Activity Row"),
                                                   QStringLiteral("deleteButton"), this, buttons);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Created"),
                                        QStringLiteral("Action"), QStringLiteral("Database"),
                                        QStringLiteral("Details")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Spare height is shared 3 to 2 between the table and the details, and the details keep at
    // least 220 pixels.
    layout->addWidget(m_table, 3);

    layout->addWidget(new QLabel(QStringLiteral("Selected Activity Details"), this));
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("detailsView"));
    m_details->setReadOnly(true);
    m_details->setMinimumHeight(220);
    layout->addWidget(m_details, 2);

    m_status = new QLabel(QStringLiteral("Ready"), this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    layout->addWidget(m_status);

    connect(refreshButton, &QPushButton::clicked, this, &ImportHistoryPage::refreshHistory);
    connect(deleteButton, &QPushButton::clicked, this, &ImportHistoryPage::deleteSelectedHistoryRow);
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::Refresh, refreshButton);
    m_actions.addForButton(PageAction::Delete, deleteButton);
    m_actions.deleteFromList(m_table);
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Database Activity History"),
                                  [this](const QString& text) { emit statusMessage(text); });
    // The clicked row and column are ignored; the details follow the table's selection, as the
    // deletion does.
    connect(m_table, &QTableWidget::cellClicked, this, [this] { showSelectedHistoryDetails(); });
    // loaded when the main window shows the page, so a missing trips.db raises no box at start; a file
    // restored or imported while the page is in front is read again at once, without taking the status
    // bar from the command that changed it
    if (m_session) {
        // Uses loadHistory rather than refreshHistory, since refreshHistory would also emit
        // statusMessage after a successful load.
        const auto reloadWhileShown = [this] {
            if (isVisible())
                loadHistory();
        };
        // The connection is closed even while the page is hidden, and before the reload, so that
        // readHistory opens a new one to the storage now in use.
        connect(m_session, &DatabaseSession::tripsFileOpened, this, [this, reloadWhileShown] {
            // the kept connection belongs to the storage that was open
            DatabaseSession::closeConnection(m_serverDb, serverConnectionName());
            reloadWhileShown();
        });
        // Only the rows changed here, not the storage, so the kept connection stays in use.
        connect(m_session, &DatabaseSession::tripsDataChanged, this, reloadWhileShown);
    }
}

// Qt keeps named connections in a list for the whole process, so the page closes its own instead
// of relying on the widget's end.
ImportHistoryPage::~ImportHistoryPage()
{
    DatabaseSession::closeConnection(m_serverDb, serverConnectionName());
}

// The object's address makes the name differ between pages alive at the same time, and it stays
// the same for this page's whole life. Opening and closing must use this same name.
QString ImportHistoryPage::serverConnectionName() const
{
    return QStringLiteral("import_history_page_%1").arg(quintptr(this));
}

// Without a session or a server, the repository gets the trips store and no connection is kept
// here. With a server, m_serverDb is reused while it is open. When opening fails, the list is
// empty and error holds the reason.
QList<ImportHistoryEntry> ImportHistoryPage::readHistory(QString& error)
{
    if (!m_session || !m_session->usesServer())
        return ImportHistoryRepository::loadHistory(error, tripsStore());
    error.clear();
    // a connection the server dropped reads as closed, and is opened again
    if (!m_serverDb.isOpen() && !m_session->openTrips(m_serverDb, serverConnectionName(), error))
        return {};
    return ImportHistoryRepository::loadHistory(m_serverDb, error);
}

// Writes the label and tells the listener outside. Code that should change only the label sets
// m_status directly.
void ImportHistoryPage::setStatus(const QString& text)
{
    m_status->setText(text);
    emit statusMessage(text);
}

// Builds the plain text for one entry. An activity entry ends after the general lines; a statement
// import goes on with its import details, the written row counts and the raw record. The lines of
// dashes are as long as the headings above them, for example 29 for the first, so a changed
// heading needs a changed number.
QString ImportHistoryPage::detailsText(const ImportHistoryEntry& entry)
{
    QString text;
    auto line = [&text](const QString& content) { text += content + QLatin1Char('\n'); };
    line(QStringLiteral("Database Activity History Row"));
    line(QString(29, QLatin1Char('-')));
    line(QStringLiteral("ID: ") + QString::number(entry.id));
    line(QStringLiteral("Created: ") + entry.created_at);
    line(QStringLiteral("Action: ") + entry.actionLabel);
    line(QStringLiteral("Database: ") + entry.databaseLabel);
    line(QStringLiteral("Details: ") + orBlank(entry.detailsLabel));
    if (entry.isActivity)
        return text;
    line(QString());
    line(QStringLiteral("Statement Import Details"));
    line(QString(24, QLatin1Char('-')));
    line(QStringLiteral("Payweek: ") + entry.payweek);
    line(QStringLiteral("Truck: ") + entry.truck_number);
    line(QStringLiteral("PDF: ") + entry.pdf_name);
    // One stored mode is put into words; others appear as stored, and an empty one as "(blank)".
    line(QStringLiteral("Imported: ") + (entry.import_mode == QLatin1String("fuel_def_only")
                                             ? QStringLiteral("fuel and DEF rows only")
                                             : orBlank(entry.import_mode)));
    // the fingerprint itself means nothing to a driver; what it does for them does
    if (!entry.source_hash.trimmed().isEmpty())
        line(
            QStringLiteral("The statement's contents are on record, so the same statement cannot be imported "
                           "twice."));
    line(QString());
    line(QStringLiteral("Rows Written"));
    line(QString(12, QLatin1Char('-')));
    // Text that is not a JSON object, such as "[1]" or broken JSON, gives an empty object here.
    // The raw text is then shown instead, so the content is not lost.
    const QJsonObject counts = QJsonDocument::fromJson(entry.counts_json.toUtf8()).object();
    if (counts.isEmpty()) {
        line(orBlank(entry.counts_json));
    } else {
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            // Example: the key "fuel_rows" with the value 12 becomes "Fuel rows: 12". Values that
            // are not numbers are shown through their variant text.
            QString name = it.key();
            name.replace(QLatin1Char('_'), QLatin1Char(' '));
            // An empty key is legal in JSON, and reading its first character would go out of
            // range.
            if (!name.isEmpty())
                name[0] = name.at(0).toUpper();
            line(name + QStringLiteral(": ") +
                 (it.value().isDouble() ? QString::number(it.value().toDouble())
                                        : it.value().toVariant().toString()));
        }
    }
    line(QString());
    line(QStringLiteral("Import Record (for support)"));
    line(QString(27, QLatin1Char('-')));
    line(orBlank(entry.payload_json));
    return text;
}

// The reload for the button and for a finished deletion: it loads, then passes the label's text
// on, because a successful loadHistory changes only the label.
void ImportHistoryPage::refreshHistory()
{
    loadHistory();
    emit statusMessage(m_status->text());
}

// Replaces m_entries and rebuilds the whole table from it, then selects the first row. An earlier
// selection is not restored.
void ImportHistoryPage::loadHistory()
{
    QString error;
    m_entries = readHistory(error);
    if (!error.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("Import History"), error);
        setStatus(QStringLiteral("Could not load import history: ") + error);
    }
    m_table->clearContents();
    m_table->setRowCount(0);
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Created"),
                                        QStringLiteral("Action"), QStringLiteral("Database"),
                                        QStringLiteral("Details")});
    // Rows are appended in list order, which keeps the row number equal to the index in m_entries.
    // Sorting the table in the view would break that, and the details and the deletion would pick
    // the wrong entry. std::as_const keeps the loop from detaching the shared list.
    for (const ImportHistoryEntry& entry : std::as_const(m_entries)) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, plainItem(QString::number(entry.id)));
        m_table->setItem(row, 1, plainItem(entry.created_at));
        m_table->setItem(row, 2, plainItem(entry.actionLabel));
        m_table->setItem(row, 3, plainItem(entry.databaseLabel));
        m_table->setItem(row, 4, plainItem(entry.detailsLabel));
    }
    // The column widths depend on the texts, so this comes after the rows are filled.
    fitColumnsToWidestTexts(m_table);
    m_details->clear();
    if (m_table->rowCount() > 0) {
        // Selecting by code does not emit cellClicked, so the details are filled here directly.
        // With no rows they stay empty.
        m_table->selectRow(0);
        m_details->setPlainText(detailsText(m_entries.first()));
    }
    m_status->setText(QStringLiteral("Loaded %1 database activity rows.").arg(m_entries.size()));
}

// The table selects one whole row at a time, so the first selected item names the row; -1 means no
// selection.
int ImportHistoryPage::selectedRow() const
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->row();
}

void ImportHistoryPage::showSelectedHistoryDetails()
{
    const int row = selectedRow();
    // Covers -1 for no selection as well as a row beyond the entries; the details are emptied, so
    // no text of another row stays behind.
    if (row < 0 || row >= m_entries.size()) {
        m_details->clear();
        return;
    }
    m_details->setPlainText(detailsText(m_entries.at(row)));
}

// Asks first, deletes the history entry by its id and reloads the list. The row number only serves
// to find the entry.
void ImportHistoryPage::deleteSelectedHistoryRow()
{
    const int row = selectedRow();
    // An id below 1 is treated like no selection, so the repository is not asked to delete it.
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).id < 1) {
        UserPrompts::information(this, QStringLiteral("Database Activity History"),
                                 QStringLiteral("Select an activity row first."));
        return;
    }
    // A copy, not a reference: a reload while the question is open would replace m_entries, and
    // the row deleted must be the one the driver was asked about.
    const ImportHistoryEntry entry = m_entries.at(row);
    // The three labels go into one arg call, which fills %2 to %4 in a single pass. With chained
    // calls, a label containing "%4" would itself be filled in.
    const QString summary = QStringLiteral("ID %1\nAction: %2\nDatabase: %3\nDetails: %4")
                                .arg(entry.id)
                                .arg(entry.actionLabel, entry.databaseLabel, entry.detailsLabel);
    const QString question =
        QStringLiteral("Delete this activity history row?\n\n") + summary +
        QStringLiteral("\n\nThis removes only the audit/history entry.\nIt does NOT delete "
                       "trips, settlement rows, locations, or imported data.");
    // No is the default button, so pressing Enter keeps the row.
    if (UserPrompts::question(this, QStringLiteral("Delete Activity History Row"), question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (ImportHistoryRepository::deleteHistoryRow(entry.id, error, tripsStore())) {
        setStatus(QStringLiteral("Deleted activity history row ID %1.").arg(entry.id));
        // Reloads so that table and m_entries lose the deleted row together.
        refreshHistory();
    } else {
        UserPrompts::critical(this, QStringLiteral("Delete Failed"), error);
        setStatus(QStringLiteral("Delete failed: ") + error);
    }
}

// Empty when the page was built without a session.
QString ImportHistoryPage::tripsPath() const
{
    return m_session ? m_session->tripsPath() : QString();
}

// Without a session this is a default-constructed location, which the repository calls then
// receive.
StoreLocation ImportHistoryPage::tripsStore() const
{
    return m_session ? m_session->tripsStore() : StoreLocation();
}
