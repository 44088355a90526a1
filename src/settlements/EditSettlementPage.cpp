/*
 * Edits the non-trip settlement lines and the APR of one payweek at a time. A payweek picked or
 * typed goes through payweekChosen or typedPayweekEntered to showSelectedPayweek, which reloads
 * names, APR and list; a picked row goes through lineChosen into the editor; saveItem and
 * deleteSelectedItem write and then read the list again. The id label decides whether a save
 * inserts or updates, m_lineChanged marks typed work that must not be left unasked, m_shownPayweek
 * remembers what the page shows while the selector's text moves, and m_quietSelection silences
 * selections made from code.
 */
#include "settlements/EditSettlementPage.h"

#include "common/Money.h"
#include "common/PayweekDate.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "settlements/SettlementRepository.h"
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
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>

namespace {

const QString kConnectionName = QStringLiteral("settlement_trips_connection");
// These two are state as well as text: selectedItemId reads either of them in the id label as 0,
// no stored line.
const QString kNoItemSelected = QStringLiteral("(no item selected)");
const QString kNewItem = QStringLiteral("(new item)");
const QString kEmptyListText = QStringLiteral("No non-trip settlement items found for this payweek.");
// a shown amount as the driver edits it: the number without "$" and digit grouping
QString editableAmount(const QString& text)
{
    bool ok = false;
    const double amount = parseTypedNumber(text, &ok);
    return ok ? formatFixed(amount, 2) : text.trimmed();
}

// the record shown in a row of the sorted view
const SettlementItem* recordAtRow(const QTableView* table, const RecordTableModel<SettlementItem>* model,
                                  int row)
{
    // In a sorted view row 0 can be any record, so the row is mapped through the proxy before the
    // model is asked. The cast is unchecked: the table's model must be a QSortFilterProxyModel.
    const auto* proxy = static_cast<const QSortFilterProxyModel*>(table->model());
    return model->recordAt(proxy->mapToSource(proxy->index(row, 0)).row());
}

} // namespace

EditSettlementPage::EditSettlementPage(DatabaseSession* session, QWidget* parent) : QWidget(parent)
{
    m_connection = new PageConnection(session, PageConnection::File::Trips, kConnectionName, this);
    // the opening text comes before the statuses of the first load
    m_connection->prepare = [this](const QString& path) {
        reportStatus(QStringLiteral("Opened settlement/trips DB: ") + path);
    };
    // Payweeks come first, because refreshItems reads the lines of whatever payweek the selector
    // holds afterwards.
    m_connection->reload = [this] {
        reloadPayweeks();
        refreshItems();
    };
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 10, PageLayout::Frame::Framed);
    QWidget* inner = page.content;
    QVBoxLayout* layout = page.layout;

    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Edit Settlement"), 4, inner));

    auto* topRow = new QHBoxLayout();
    QPushButton* openButton =
        PageLayout::button(QStringLiteral("Open trips.db"), QStringLiteral("openTripsButton"), inner, topRow);
    topRow->addWidget(new QLabel(QStringLiteral("Payweek:"), inner));
    m_payweekSelector = new QComboBox(inner);
    m_payweekSelector->setObjectName(QStringLiteral("payweekSelector"));
    // typed into for a payweek that has no line yet
    m_payweekSelector->setEditable(true);
    // Without NoInsert, Enter would add the typed text to the list, and findText would then take
    // an unchecked text for a listed payweek.
    m_payweekSelector->setInsertPolicy(QComboBox::NoInsert);
    m_payweekSelector->lineEdit()->setPlaceholderText(QStringLiteral("MM/dd/yyyy"));
    m_payweekSelector->setToolTip(
        QStringLiteral("Choose a payweek, or type a new settlement date (MM/dd/yyyy) and press Enter."));
    m_payweekSelector->setMinimumWidth(160);
    topRow->addWidget(m_payweekSelector);
    topRow->addWidget(new QLabel(QStringLiteral("APR:"), inner));
    m_aprBox = new QDoubleSpinBox(inner);
    m_aprBox->setObjectName(QStringLiteral("aprBox"));
    m_aprBox->setDecimals(2);
    m_aprBox->setRange(0.0, 100.0);
    m_aprBox->setSingleStep(0.25);
    m_aprBox->setSuffix(QStringLiteral(" %"));
    // "5.25" whatever the desktop's locale, as every other figure is typed and shown
    m_aprBox->setLocale(QLocale::c());
    m_aprBox->setMinimumWidth(110);
    topRow->addWidget(m_aprBox);
    QPushButton* saveAprButton =
        PageLayout::button(QStringLiteral("Save APR"), QStringLiteral("saveAprButton"), inner, topRow);
    QPushButton* refreshButton =
        PageLayout::button(QStringLiteral("Refresh"), QStringLiteral("refreshButton"), inner, topRow);
    QPushButton* clearButton = PageLayout::button(QStringLiteral("Clear Editor"),
                                                  QStringLiteral("clearEditorButton"), inner, topRow);
    topRow->addStretch();
    layout->addLayout(topRow);

    m_summaryLabel = new QLabel(QStringLiteral("Summary: open trips.db and choose a payweek."), inner);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setWordWrap(true);
    layout->addWidget(m_summaryLabel);

    // Stays hidden until a read has succeeded with no rows, so a missing database or a failed
    // query is not described as an empty payweek.
    m_emptyListLabel = new QLabel(kEmptyListText, inner);
    m_emptyListLabel->setObjectName(QStringLiteral("emptyListLabel"));
    m_emptyListLabel->setWordWrap(true);
    m_emptyListLabel->hide();
    layout->addWidget(m_emptyListLabel);

    m_itemModel = SettlementTables::newSettlementItemModel(this);
    m_itemsTable = SettlementTables::newSortedView(m_itemModel, QStringLiteral("itemsTable"), inner);
    m_itemsTable->setMinimumHeight(260);
    layout->addWidget(m_itemsTable);

    auto* editorGroup = new QGroupBox(QStringLiteral("Settlement Item Editor"), inner);
    auto* form = new QFormLayout(editorGroup);
    // short fields read better than boxes stretched across a wide window
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_selectedIdLabel = new QLabel(kNoItemSelected, editorGroup);
    m_selectedIdLabel->setObjectName(QStringLiteral("selectedIdLabel"));
    form->addRow(QStringLiteral("Selected ID:"), m_selectedIdLabel);
    m_kindBox = new QComboBox(editorGroup);
    m_kindBox->setObjectName(QStringLiteral("kindBox"));
    m_kindBox->setEditable(false);
    m_kindBox->setMinimumWidth(160);
    // The entries are the very words that are stored: loading looks a line's kind up among them
    // and saving accepts just these two. Index 0, revenue, is what clearEditor falls back to.
    m_kindBox->addItems({QStringLiteral("revenue"), QStringLiteral("expense")});
    form->addRow(QStringLiteral("Kind:"), m_kindBox);
    m_nameBox = new QComboBox(editorGroup);
    m_nameBox->setObjectName(QStringLiteral("nameBox"));
    m_nameBox->setEditable(true);
    m_nameBox->setInsertPolicy(QComboBox::NoInsert);
    m_nameBox->setMinimumWidth(220);
    form->addRow(QStringLiteral("Name:"), m_nameBox);
    m_amountField = PageLayout::lineEdit(QStringLiteral("amountField"), editorGroup);
    m_amountField->setMinimumWidth(160);
    form->addRow(QStringLiteral("Amount:"), m_amountField);
    layout->addWidget(editorGroup);

    auto* editorButtons = new QHBoxLayout();
    QPushButton* newButton =
        PageLayout::button(QStringLiteral("New Item"), QStringLiteral("newItemButton"), inner, editorButtons);
    QPushButton* saveButton = PageLayout::button(QStringLiteral("Save Item"),
                                                 QStringLiteral("saveItemButton"), inner, editorButtons);
    QPushButton* deleteButton = PageLayout::button(
        QStringLiteral("Delete Selected"), QStringLiteral("deleteSelectedButton"), inner, editorButtons);
    editorButtons->addStretch();
    layout->addLayout(editorButtons);
    layout->addStretch();

    connect(openButton, &QPushButton::clicked, this, [this] {
        if (UnsavedChanges::mayLeave(this, *this))
            m_connection->chooseFile(QStringLiteral("Open trips.db"));
    });
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        reloadPayweeks();
        refreshItems();
    });
    connect(clearButton, &QPushButton::clicked, this, [this] { newLineChosen(); });
    connect(newButton, &QPushButton::clicked, this, [this] { newLineChosen(); });
    connect(saveAprButton, &QPushButton::clicked, this, [this] { saveApr(); });
    // a chosen payweek shows at once; a typed one when the typing is done, not at every keystroke
    connect(m_payweekSelector, &QComboBox::currentIndexChanged, this, [this] { payweekChosen(); });
    // the listed payweek picked again after typing another one: the index did not change, the text did
    connect(m_payweekSelector, &QComboBox::activated, this, [this] {
        if (selectedPayweek() != m_shownPayweek)
            payweekChosen();
    });
    connect(m_payweekSelector->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { typedPayweekEntered(); });
    // a click that picked another line and was refused leaves the list on the line being typed
    connect(m_itemsTable, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A click on the row already selected changes no selection, so this handler is what loads
        // it again. After a refusal the current row differs from the clicked one, and the question
        // is not asked twice.
        if (index.row() == m_itemsTable->currentIndex().row())
            lineChosen(index.row());
    });
    // Connected after the view has its model, since setModel gives a view a new selection model
    // and a connection to the old one would go silent.
    connect(m_itemsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_quietSelection && m_itemsTable->currentIndex().row() >= 0)
            lineChosen(m_itemsTable->currentIndex().row());
    });
    // what the driver types or picks in the editor, not what a load puts there
    connect(m_kindBox, &QComboBox::activated, this, [this] { setLineChanged(true); });
    // Qt sends activated and textEdited for user input alone; currentIndexChanged and textChanged
    // would also fire when loadItemIntoEditor fills the fields, and mark an untouched line as
    // changed.
    connect(m_nameBox, &QComboBox::activated, this, [this] { setLineChanged(true); });
    connect(m_nameBox->lineEdit(), &QLineEdit::textEdited, this, [this] { setLineChanged(true); });
    connect(m_amountField, &QLineEdit::textEdited, this, [this] { setLineChanged(true); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveItem(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteSelectedItem(); });
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::OpenFile, openButton);
    m_actions.addForButton(PageAction::Refresh, refreshButton);
    m_actions.addForButton(PageAction::New, newButton);
    m_actions.addForButton(PageAction::Save, saveButton);
    m_actions.addForButton(PageAction::Delete, deleteButton);
    m_actions.deleteFromList(m_itemsTable);
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Edit Settlement"),
                                  [this](const QString& text) { emit statusMessage(text); });
}

EditSettlementPage::~EditSettlementPage() = default;

void EditSettlementPage::reportStatus(const QString& text)
{
    emit statusMessage(text);
}

bool EditSettlementPage::hasConnection() const
{
    return m_connection->isOpen();
}

// Reads the text and not the index, so a typed payweek without lines, whose index is -1, counts
// like a listed one.
QString EditSettlementPage::selectedPayweek() const
{
    return m_payweekSelector->currentText().trimmed();
}

// The shown payweek is recorded first, so that a later editingFinished with the same text finds
// nothing to do. refreshItems comes last because it settles the editor: a line not found in the
// new list gives way to an empty new one.
void EditSettlementPage::showSelectedPayweek()
{
    m_shownPayweek = selectedPayweek();
    reloadItemNames();
    loadApr();
    refreshItems();
}

// Runs on Enter and when the payweek field loses focus. A text equal to the shown payweek ends it
// at once; otherwise the text is checked, the selector is set to the listed or canonical form, and
// the page switches. An empty, invalid or refused change puts the shown payweek back.
void EditSettlementPage::typedPayweekEntered()
{
    const QString typed = selectedPayweek();
    if (m_checkingTypedPayweek || typed == m_shownPayweek)
        return;
    // A question or warning opened below takes the focus from the field, which can send
    // editingFinished again; the flag makes that nested call return.
    const QScopedValueRollback<bool> checking(m_checkingTypedPayweek, true);
    if (typed.isEmpty()) {
        const QSignalBlocker blocker(m_payweekSelector);
        m_payweekSelector->setEditText(m_shownPayweek);
        return;
    }
    // a stored line being changed belongs to the payweek shown: it is saved or let go before another shows
    if (selectedItemId() > 0 && m_lineChanged) {
        // The selector goes back to the shown payweek before the question, so a save made from it
        // runs against the line's own payweek; the typed text returns once leaving is allowed. A
        // new line skips this, because it moves along to the typed payweek.
        showPayweekInSelector(m_shownPayweek);
        if (!UnsavedChanges::mayLeave(this, *this))
            return;
        const QSignalBlocker blocker(m_payweekSelector);
        m_payweekSelector->setEditText(typed);
    }
    // a listed payweek is shown as stored, even one another program wrote in another form
    int index = m_payweekSelector->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QString payweek = typed;
    if (index < 0) {
        // The canonical form is looked up again, so another spelling of a listed date ends on its
        // list entry.
        payweek = canonicalPayweek(typed);
        if (payweek.isEmpty()) {
            {
                const QSignalBlocker blocker(m_payweekSelector);
                m_payweekSelector->setEditText(m_shownPayweek);
            }
            UserPrompts::warning(this, QStringLiteral("Invalid Payweek"), invalidPayweekText(typed));
            return;
        }
        index = m_payweekSelector->findText(payweek, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    {
        const QSignalBlocker blocker(m_payweekSelector);
        // For an unlisted payweek index is -1, and setCurrentIndex(-1) empties the field, so the
        // text is set after the index.
        m_payweekSelector->setCurrentIndex(index);
        m_payweekSelector->setEditText(payweek);
    }
    // typing ends when the driver clicks Save Item: the new line being written must survive the switch
    const bool newLine = selectedItemId() == 0;
    const int kind = m_kindBox->currentIndex();
    const QString name = m_nameBox->currentText();
    const QString amount = m_amountField->text();
    const bool typedLine = m_lineChanged;
    showSelectedPayweek();
    if (newLine) {
        m_kindBox->setCurrentIndex(kind);
        restoreName(name);
        m_amountField->setText(amount);
        // Set last, since clearEditor lowered the flag and filling the fields from code does not
        // raise it.
        setLineChanged(typedLine);
    }
}

// An empty result means the driver has already been warned, so the callers stop without a second
// message.
QString EditSettlementPage::payweekToStore(const QString& payweek)
{
    const QString canonical = canonicalPayweek(payweek);
    if (canonical.isEmpty())
        UserPrompts::warning(this, QStringLiteral("Invalid Payweek"), invalidPayweekText(payweek));
    return canonical;
}

bool EditSettlementPage::openTripsDatabase(const QString& path)
{
    return m_connection->openFile(path);
}

// Rebuilds the selector but holds on to its payweek by text, as positions may shift. If that text
// is neither listed nor a canonical date, the box stays on the first listed payweek, which Qt
// selects when an empty box is filled. The lines are not read here, so callers run refreshItems
// next. A failed read leaves the selector as it was.
void EditSettlementPage::reloadPayweeks()
{
    if (!hasConnection())
        return;
    const QString remembered = selectedPayweek();
    QStringList payweeks;
    QString error;
    if (!SettlementRepository::listSettlementPayweeks(m_connection->db(), payweeks, error)) {
        UserPrompts::critical(this, QStringLiteral("Settlement Payweek Error"), error);
        return;
    }
    {
        // Clearing and filling would fire currentIndexChanged and start payweekChosen halfway
        // through the rebuild; m_shownPayweek is set by hand below for that reason.
        const QSignalBlocker blocker(m_payweekSelector);
        m_payweekSelector->clear();
        m_payweekSelector->addItems(payweeks);
        if (!remembered.isEmpty()) {
            const int index =
                m_payweekSelector->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) {
                m_payweekSelector->setCurrentIndex(index);
            } else if (canonicalPayweek(remembered) == remembered) {
                // a payweek the driver typed keeps its place until it has lines of its own
                m_payweekSelector->setCurrentIndex(-1);
                m_payweekSelector->setEditText(remembered);
            }
        }
        m_shownPayweek = selectedPayweek();
    }
    reloadItemNames();
    loadApr();
    reportStatus(QStringLiteral("Loaded %1 settlement payweeks").arg(payweeks.size()));
}

// Returns 0 for no year. A text that is no date can still count by its last four characters: "Week
// 7 2024" gives 2024, while "Week 7" leaves "ek 7", which is no number, and gives 0.
int EditSettlementPage::selectedPayweekYear() const
{
    const QString text = selectedPayweek();
    if (text.isEmpty())
        return 0;
    const QDate date = SettlementRepository::parseSettlementDate(text);
    if (date.isValid())
        return date.year();
    bool ok = false;
    const int year = text.right(4).toInt(&ok);
    return ok ? year : 0;
}

// The label is the one record of which stored line is being edited. 0 stands for a new line or
// none, which makes saveItem insert and deleteSelectedItem refuse.
int EditSettlementPage::selectedItemId() const
{
    const QString text = m_selectedIdLabel->text().trimmed();
    if (text.isEmpty() || text == kNewItem || text == kNoItemSelected)
        return 0;
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok ? id : 0;
}

void EditSettlementPage::loadApr()
{
    const QSignalBlocker blocker(m_aprBox);
    // Set to 0 before the early return, so the last payweek's APR does not stay on screen for a
    // payweek whose APR cannot be read.
    m_aprBox->setValue(0.0);
    QString payweek = selectedPayweek();
    if (!hasConnection() || payweek.isEmpty())
        return;
    // the APR is saved under the canonical date
    if (const QString canonical = canonicalPayweek(payweek); !canonical.isEmpty())
        payweek = canonical;
    double apr = 0.0;
    QString error;
    if (SettlementRepository::loadSettlementApr(m_connection->db(), payweek, apr, error))
        m_aprBox->setValue(apr);
    else
        reportStatus(QStringLiteral("Could not load APR for payweek: ") + error);
}

// MatchFixedString ignores case, so "fuel" picks a listed "Fuel" and a save then stores the listed
// spelling. A name that is not listed stays as typed, without its outer spaces.
void EditSettlementPage::restoreName(const QString& name)
{
    const QString trimmed = name.trimmed();
    const int index = m_nameBox->findText(trimmed, Qt::MatchFixedString);
    if (index >= 0)
        m_nameBox->setCurrentIndex(index);
    else
        m_nameBox->setEditText(trimmed);
}

// Clearing the box also wipes the name being edited, so it is remembered and put back on each
// path, the failed read included. The names depend on the payweek's year, which is why a payweek
// switch comes through here.
void EditSettlementPage::reloadItemNames()
{
    const QString remembered = m_nameBox->currentText().trimmed();
    const QSignalBlocker blocker(m_nameBox);
    m_nameBox->clear();
    const int year = selectedPayweekYear();
    if (hasConnection() && year > 0) {
        QStringList names;
        QString error;
        if (SettlementRepository::listSettlementItemNames(m_connection->db(), year, names, error)) {
            m_nameBox->addItems(names);
            // A filled box selects its first entry by itself; with nothing to restore, the text is
            // emptied so that this entry does not pass for the driver's choice.
            if (!remembered.isEmpty())
                restoreName(remembered);
            else
                m_nameBox->setEditText(QString());
        } else {
            reportStatus(QStringLiteral("Could not load settlement item names: ") + error);
            if (!remembered.isEmpty())
                m_nameBox->setEditText(remembered);
        }
    } else if (!remembered.isEmpty()) {
        m_nameBox->setEditText(remembered);
    }
}

// Reads the payweek's lines again and settles the editor: the line that was in it is loaded afresh
// if still listed, otherwise the editor turns to a new line. Both ways drop the changed mark, so a
// caller that must keep typed fields copies them beforehand, as typedPayweekEntered does. A failed
// query leaves the list empty and the editor alone.
void EditSettlementPage::refreshItems()
{
    const int rememberedId = selectedItemId();
    {
        // Changing the model's rows can move the selection, and the handler could then load a line
        // or ask about unsaved changes in the middle of the refresh.
        const QScopedValueRollback<bool> quiet(m_quietSelection, true);
        m_itemModel->clear();
    }
    TableScaling::refreshSortArrows(m_itemsTable);

    if (!hasConnection()) {
        m_summaryLabel->setText(QStringLiteral("Summary: open trips.db first."));
        m_emptyListLabel->hide();
        clearEditor();
        return;
    }
    const QString payweek = selectedPayweek();
    if (payweek.isEmpty()) {
        m_summaryLabel->setText(QStringLiteral("Summary: no payweek selected."));
        m_emptyListLabel->hide();
        clearEditor();
        return;
    }
    QList<SettlementItem> rows;
    double revenueTotal = 0.0;
    double expenseTotal = 0.0;
    QString error;
    if (!SettlementRepository::listSettlementItems(m_connection->db(), payweek, rows, revenueTotal,
                                                   expenseTotal, error)) {
        m_emptyListLabel->hide();
        UserPrompts::critical(this, QStringLiteral("Settlement Query Error"), error);
        return;
    }

    // Counted before the move, after which rows must not be relied on.
    const qsizetype rowCount = rows.size();
    {
        const QScopedValueRollback<bool> quiet(m_quietSelection, true);
        m_itemModel->setRecords(std::move(rows));
    }
    fitColumnsToWidestTexts(m_itemsTable);

    // one pass of arg: a payweek text holding a "%" sign must not take a later figure's place
    m_summaryLabel->setText(QStringLiteral("Summary for %1: Revenue %2 | Expenses %3 | Net %4 | Rows %5")
                                .arg(payweek, formatMoney(revenueTotal), formatMoney(expenseTotal),
                                     formatMoney(revenueTotal - expenseTotal), QString::number(rowCount)));
    m_emptyListLabel->setText(kEmptyListText);
    m_emptyListLabel->setVisible(rowCount == 0);

    const int foundRow = rowOfItem(rememberedId);
    if (foundRow >= 0) {
        {
            const QScopedValueRollback<bool> quiet(m_quietSelection, true);
            m_itemsTable->selectRow(foundRow);
        }
        loadItemIntoEditor(foundRow);
    } else {
        clearEditor();
    }
    // Sent after the editor's own status so that the count is the later message. The payweek is
    // filled in last, so a "%1" in it is not taken for a placeholder.
    reportStatus(QStringLiteral("Loaded %1 settlement rows for %2").arg(rowCount).arg(payweek));
}

// Returns false for a row without a stored record and leaves the editor as it was. Otherwise the
// line is read from the database again, together with the revision that storeEditedItem later
// hands to the update.
bool EditSettlementPage::loadItemIntoEditor(int row)
{
    const SettlementItem* listed = recordAtRow(m_itemsTable, m_itemModel, row);
    if (!listed || listed->id <= 0)
        return false;
    // the editor shows the line as stored now, the one whose fingerprint the save compares with
    SettlementItem stored;
    bool found = false;
    QString error;
    if (!SettlementRepository::readSettlementItem(m_connection->db(), int(listed->id), stored, found,
                                                  m_loadedRevision, error))
        reportStatus(QStringLiteral("Could not read settlement item as stored: ") + error);
    // If the read failed or the line is gone, the listed copy is shown, so the editor still has
    // what the driver picked.
    const SettlementItem* item = found ? &stored : listed;
    m_loadedName = item->name.trimmed();
    m_selectedIdLabel->setText(QString::number(item->id));
    const int kindIndex = m_kindBox->findText(item->kind.trimmed().toLower(), Qt::MatchExactly);
    if (kindIndex >= 0)
        m_kindBox->setCurrentIndex(kindIndex);
    const QString name = item->name.trimmed();
    restoreName(name);
    m_amountField->setText(editableAmount(SettlementTables::settlementAmountText(item->amount)));
    m_loadedLineName = name;
    setLineChanged(false);
    reportStatus(QStringLiteral("Loaded settlement item into editor: ") + name);
    return true;
}

// Turns the editor to a new line: the label text makes the id 0, and the former line's revision is
// forgotten. A last saved kind that is not in the box gives -1, which max lifts to 0, revenue.
void EditSettlementPage::clearEditor()
{
    {
        // clearSelection fires selectionChanged while the current index still points at the old
        // row; unsilenced, the handler would load that line straight back.
        const QScopedValueRollback<bool> quiet(m_quietSelection, true);
        m_itemsTable->clearSelection();
        m_itemsTable->setCurrentIndex(QModelIndex());
    }
    m_selectedIdLabel->setText(kNewItem);
    m_loadedRevision.clear();
    m_loadedName.clear();
    // the kind of the last saved line stays: a second expense is not booked as revenue by accident
    m_kindBox->setCurrentIndex(std::max(0, m_kindBox->findText(m_lastSavedKind)));
    m_nameBox->setEditText(QString());
    m_nameBox->setFocus();
    m_amountField->clear();
    m_loadedLineName.clear();
    setLineChanged(false);
    reportStatus(QStringLiteral("New settlement item mode."));
}

// The one place that writes the flag. The signal goes out on a real change alone, so typing ten
// letters sends it once.
void EditSettlementPage::setLineChanged(bool changed)
{
    if (m_lineChanged == changed)
        return;
    m_lineChanged = changed;
    emit changedStateChanged(changed);
}

// An empty text means there is nothing unsaved. Otherwise it is a phrase that names the line, by
// its id if it was loaded without a name.
QString EditSettlementPage::unsavedChanges() const
{
    if (!m_lineChanged)
        return QString();
    if (selectedItemId() <= 0)
        return QStringLiteral("the new settlement line");
    return QStringLiteral("changes to settlement line ") +
           (m_loadedLineName.isEmpty() ? QString::number(selectedItemId()) : m_loadedLineName);
}

// saveItem returns no result, so the flag is read: reloading or clearing the editor after a save
// lowers it. Choosing Reload in storeEditedItem lowers it too, since the typed text is then gone,
// and counts as done here.
bool EditSettlementPage::saveChanges()
{
    saveItem();
    return !m_lineChanged; // a refused or failed save said why and keeps the line as typed
}

// Lowers the flag only; the typed text stays in the fields until a load or clearEditor replaces
// it.
void EditSettlementPage::discardChanges()
{
    setLineChanged(false);
}

// Searches the rows as sorted on screen, so the result suits selectRow but holds only until the
// next sort or refresh. A new line, id 0, has no row.
int EditSettlementPage::rowOfItem(int id) const
{
    if (id <= 0)
        return -1;
    const QAbstractItemModel* shown = m_itemsTable->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        if (shown->index(row, 0).data(TableRoles::KeyRole).toLongLong() == id)
            return row;
    return -1;
}

// Moves the highlight without touching the editor. For a new line or an id not in the list nothing
// stays selected.
void EditSettlementPage::showLineInList(int id)
{
    const QScopedValueRollback<bool> quiet(m_quietSelection, true);
    const int row = rowOfItem(id);
    if (row >= 0) {
        m_itemsTable->selectRow(row);
        return;
    }
    m_itemsTable->clearSelection();
    m_itemsTable->setCurrentIndex(QModelIndex());
}

// Changes what the selector shows without switching the page, as the blocker keeps payweekChosen
// from running. Index -1 can empty the field, so an unlisted payweek is written in afterwards.
void EditSettlementPage::showPayweekInSelector(const QString& payweek)
{
    const QSignalBlocker blocker(m_payweekSelector);
    const int index = m_payweekSelector->findText(payweek, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_payweekSelector->setCurrentIndex(index);
    if (index < 0)
        m_payweekSelector->setEditText(payweek);
}

void EditSettlementPage::lineChosen(int row)
{
    const SettlementItem* item = recordAtRow(m_itemsTable, m_itemModel, row);
    if (!item)
        return;
    // The id is kept instead of the row or the pointer, because a save made from the question
    // fills the list anew.
    const int wanted = item->id;
    if (m_lineChanged) {
        // the line being typed, picked again, stays as typed
        showLineInList(selectedItemId());
        if (wanted == selectedItemId() || !UnsavedChanges::mayLeave(this, *this))
            return;
        // a save on the way read the list again
        row = rowOfItem(wanted);
        if (row < 0)
            return;
        const QScopedValueRollback<bool> quiet(m_quietSelection, true);
        m_itemsTable->selectRow(row);
    }
    loadItemIntoEditor(row);
}

// The selector already shows the new payweek when this runs. With a changed line it is turned back
// for the question, since saveItem reads the payweek from the selector, and then set forward again
// by text, as a save may have rebuilt the list.
void EditSettlementPage::payweekChosen()
{
    if (m_lineChanged) {
        const QString wanted = selectedPayweek();
        // a new line is saved under the payweek it was typed for, not the one picked
        showPayweekInSelector(m_shownPayweek);
        if (!UnsavedChanges::mayLeave(this, *this))
            return;
        showPayweekInSelector(wanted);
    }
    showSelectedPayweek();
}

void EditSettlementPage::newLineChosen()
{
    if (UnsavedChanges::mayLeave(this, *this))
        clearEditor();
}

bool EditSettlementPage::requireConnection()
{
    if (hasConnection())
        return true;
    UserPrompts::warning(this, QStringLiteral("No Database"), DatabaseLocator::kOpenTripsFirstText);
    return false;
}

// The payweek is meant for use only when the result is true; on false the driver has been told
// why.
bool EditSettlementPage::requirePayweek(QString& payweek)
{
    if (!requireConnection())
        return false;
    payweek = selectedPayweek();
    if (!payweek.isEmpty())
        return true;
    UserPrompts::warning(this, QStringLiteral("Missing Payweek"),
                         QStringLiteral("Select a settlement / payweek first."));
    return false;
}

void EditSettlementPage::saveApr()
{
    QString payweek;
    if (!requirePayweek(payweek))
        return;
    // loadApr makes its payweek canonical too, so an APR stored under another spelling would not
    // be found again.
    payweek = payweekToStore(payweek);
    if (payweek.isEmpty())
        return;
    const double apr = m_aprBox->value();
    QString error;
    if (SettlementRepository::saveSettlementApr(m_connection->db(), payweek, apr, error)) {
        m_connection->notifyDataChanged();
        reportStatus(QStringLiteral("Saved APR %1% for %2").arg(formatFixed(apr, 2), payweek));
    } else
        UserPrompts::critical(this, QStringLiteral("Save APR Failed"), error);
}

// Checks the fields before it writes. An id above 0 updates that line and leaves its payweek
// alone; otherwise a line is inserted. Afterwards an updated line stays in the editor, while an
// insert empties it for the next one.
void EditSettlementPage::saveItem()
{
    QString payweek;
    if (!requirePayweek(payweek))
        return;
    const QString kind = m_kindBox->currentText().trimmed().toLower();
    const QString name = m_nameBox->currentText().trimmed();
    // Taken once, as the reloads below rewrite the label and the later steps still need to know
    // whether this was an update.
    const int id = selectedItemId();
    if (kind != QLatin1String("revenue") && kind != QLatin1String("expense")) {
        UserPrompts::warning(this, QStringLiteral("Invalid Kind"),
                             QStringLiteral("Kind must be revenue or expense."));
        return;
    }
    if (name.isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("Missing Name"),
                             QStringLiteral("Settlement item name is required."));
        return;
    }
    // blank is 0; a text that is no number (nan and inf included) is refused, nothing written
    double amount = 0.0;
    QString refused;
    if (!readTypedFigure(QStringLiteral("Amount"), m_amountField->text(), amount, refused)) {
        UserPrompts::warning(this, refusedFigureTitle(m_amountField->text()), refused);
        return;
    }
    QString error;
    // an update keeps its line's payweek; a new line is stored under the canonical date
    if (id <= 0) {
        payweek = payweekToStore(payweek);
        if (payweek.isEmpty())
            return;
        if (!SettlementRepository::insertSettlementItem(m_connection->db(), payweek, kind, name, amount,
                                                        error)) {
            UserPrompts::critical(this, QStringLiteral("Save Settlement Item Failed"), error);
            return;
        }
    } else if (!storeEditedItem(id, kind, name, amount)) {
        return;
    }
    // Set before the refresh, whose clearEditor preselects this kind for the next line.
    m_lastSavedKind = kind;
    reloadItemNames();
    if (id > 0) {
        m_selectedIdLabel->setText(QString::number(id));
        refreshItems();
    } else {
        // a typed payweek joins the list with its first line
        if (m_payweekSelector->findText(payweek, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0 ||
            selectedPayweek() != payweek) {
            {
                // reloadPayweeks remembers the selector's text, so the canonical date goes in
                // first. The new line is stored by now, which lets the list include its payweek.
                const QSignalBlocker blocker(m_payweekSelector);
                m_payweekSelector->setEditText(payweek);
            }
            reloadPayweeks();
        }
        refreshItems();
        // refreshItems returns early when its query fails. Clearing here takes the stored line out
        // of the editor even then, so another Save Item does not insert it twice.
        clearEditor();
    }
    m_connection->notifyDataChanged();
    // the save's own sentence is the last status the driver reads, not the list reload's
    reportStatus(
        (id > 0 ? QStringLiteral("Updated settlement item: ") : QStringLiteral("Added settlement item: ")) +
        name);
}

// Updates against the revision loaded with the line, so a change made elsewhere comes back as
// Changed and the driver decides. False makes saveItem stop: the driver chose not to save or has
// been shown the error.
bool EditSettlementPage::storeEditedItem(int id, const QString& kind, const QString& name, double amount)
{
    QString error;
    QByteArray revision;
    RowRevision::State state = SettlementRepository::updateLoadedSettlementItem(
        m_connection->db(), id, m_loadedRevision, kind, name, amount, revision, error);
    if (state == RowRevision::State::Changed) {
        // someone else's change is never overwritten unasked
        const QMessageBox::StandardButton answer = UserPrompts::choose(
            this, QStringLiteral("Settlement Line Changed Elsewhere"),
            QStringLiteral("Settlement line '") + m_loadedName +
                QStringLiteral("' was changed elsewhere since you opened it.\n\nReload shows the line as "
                               "stored and drops what you typed; Keep Mine saves your line over it."),
            {{QMessageBox::Yes, QStringLiteral("Reload")},
             {QMessageBox::Save, QStringLiteral("Keep Mine")},
             {QMessageBox::Cancel, QStringLiteral("Cancel")}},
            QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            // The label still holds the id, so the refresh loads the stored line over the typed
            // text and takes its current revision.
            refreshItems();
            reportStatus(QStringLiteral("Reloaded settlement item as stored: ") + m_loadedName);
            return false;
        }
        if (answer != QMessageBox::Save)
            return false;
        state = SettlementRepository::updateLoadedSettlementItem(m_connection->db(), id, QByteArray(), kind,
                                                                 name, amount, revision, error);
    }
    if (state != RowRevision::State::Same) {
        UserPrompts::critical(this, QStringLiteral("Save Settlement Item Failed"), error);
        return false;
    }
    // The next save must be compared with the row as this one left it; with the old revision the
    // page's own update would look like someone else's.
    m_loadedRevision = revision;
    m_loadedName = name;
    return true;
}

void EditSettlementPage::deleteSelectedItem()
{
    if (!requireConnection())
        return;
    const int id = selectedItemId();
    if (id == 0) {
        UserPrompts::warning(this, QStringLiteral("No Selection"),
                             QStringLiteral("Select a settlement item first."));
        return;
    }
    // Read before the deletion, because clearEditor empties the name box and the closing status
    // still needs the name.
    const QString name = m_nameBox->currentText().trimmed();
    const QString text = QStringLiteral("Delete selected settlement item?\n\nID: ") + QString::number(id) +
                         QStringLiteral("\nName: ") + name +
                         QStringLiteral("\n\nThis deletes only this one non-trip settlement row.");
    if (UserPrompts::question(this, QStringLiteral("Confirm Delete"), text) != QMessageBox::Yes)
        return;
    QString error;
    if (!SettlementRepository::deleteSettlementItem(m_connection->db(), id, error)) {
        UserPrompts::critical(this, QStringLiteral("Delete Settlement Item Failed"), error);
        return;
    }
    refreshItems();
    // Matters when the refresh could not read the list: the editor would otherwise keep the
    // deleted line's id, and a save would try to update it.
    clearEditor();
    m_connection->notifyDataChanged();
    reportStatus(QStringLiteral("Deleted settlement item: ") + name);
}
