/*
 * Lets the user pick a settlement PDF, scan it for Fuel/DEF rows, correct those rows and write
 * them to trips.db. The shared state is m_review: a scan replaces it, the editor and the row
 * buttons change it, and the import calls read it. The grid shows the rows of m_review, so a
 * change goes into m_review first and refreshReviewGrid() then brings it on screen. Grid and
 * review are matched by row id, not by position. Applying passes a dry run, a confirmation and a
 * backup, in that order, before the write.
 */
#include "pdfimport/ImportPdfPage.h"

#include "data/DatabaseSession.h"

#include "widgets/PageLayout.h"
#include "widgets/BackupGuard.h"
#include "widgets/UserPrompts.h"
#include "statements/ExtractionProgress.h"
#include "pdfimport/ImportRepository.h"
#include "common/Money.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// Builds the page from top to bottom, then connects the signals, then sets the starting state. The
// widgets get a parent as they are made, so Qt deletes them together with the page.
ImportPdfPage::ImportPdfPage(QWidget* parent) : QWidget(parent)
{
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 10, PageLayout::Frame::Framed);
    QWidget* content = page.content;
    QVBoxLayout* layout = page.layout;

    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Import PDF - Fuel/DEF Scan Only"), 5, content));

    auto* intro = new QLabel(
        QStringLiteral("Fuel/DEF-only import mode. This page extracts settlement PDF text, detects the payweek, "
                       "parses only Truck Fuel, Reefer Fuel, and DEF rows, lets you review/edit fuel rows, previews "
                       "what would be written, then writes only approved fuel detail rows with duplicate "
                       "protection."),
        content);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // PDF Controls
    auto* controls = new QGroupBox(QStringLiteral("PDF Controls"), content);
    auto* controlsLayout = new QVBoxLayout(controls);
    auto* controlButtons = new QHBoxLayout;
    QPushButton* chooseButton = PageLayout::button(
        QStringLiteral("Choose PDF"), QStringLiteral("choosePdfButton"), controls, controlButtons);
    QPushButton* scanButton = PageLayout::button(QStringLiteral("Scan Fuel/DEF Only"),
                                                 QStringLiteral("scanButton"), controls, controlButtons);
    QPushButton* clearButton =
        PageLayout::button(QStringLiteral("Clear"), QStringLiteral("clearButton"), controls, controlButtons);
    controlButtons->addStretch();
    // The button row was created without a parent; adding it here hands it to the group's layout,
    // which owns it from now on.
    controlsLayout->addLayout(controlButtons);
    m_pathLabel = new QLabel(controls);
    // Object names let findChild() and style sheets reach the widgets, so renaming one can break a
    // lookup that the compiler does not check.
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathLabel->setWordWrap(true);
    m_summaryLabel = new QLabel(controls);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_statusLabel = new QLabel(controls);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    controlsLayout->addWidget(m_pathLabel);
    controlsLayout->addWidget(m_summaryLabel);
    controlsLayout->addWidget(m_statusLabel);
    layout->addWidget(controls);

    // Extraction Preview
    auto* preview = new QGroupBox(QStringLiteral("Extraction Preview"), content);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(new QLabel(QStringLiteral("Page-by-page preview:"), preview));
    m_pagesTable = new QTableWidget(0, 2, preview);
    m_pagesTable->setObjectName(QStringLiteral("pagesTable"));
    m_pagesTable->setHorizontalHeaderLabels({QStringLiteral("Page"), QStringLiteral("Text Preview")});
    m_pagesTable->horizontalHeader()->setStretchLastSection(true);
    m_pagesTable->setMinimumHeight(140);
    // The table is a view of m_review.pages with no way back, so typing into a cell would change
    // nothing but the display.
    m_pagesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewLayout->addWidget(m_pagesTable);
    previewLayout->addWidget(new QLabel(QStringLiteral("Full extracted text:"), preview));
    m_fullTextView = new QTextEdit(preview);
    m_fullTextView->setObjectName(QStringLiteral("fullTextView"));
    m_fullTextView->setReadOnly(true);
    m_fullTextView->setMinimumHeight(160);
    previewLayout->addWidget(m_fullTextView);
    previewLayout->addWidget(new QLabel(QStringLiteral("Pipeline log:"), preview));
    m_logView = new QTextEdit(preview);
    m_logView->setObjectName(QStringLiteral("logView"));
    m_logView->setReadOnly(true);
    m_logView->setMinimumHeight(100);
    previewLayout->addWidget(m_logView);
    layout->addWidget(preview);

    // Review / Edit
    auto* review = new QGroupBox(QStringLiteral("Review / Edit Fuel/DEF Rows"), content);
    auto* reviewLayout = new QVBoxLayout(review);
    auto* reviewButtons = new QHBoxLayout;
    const auto reviewButton = [review, reviewButtons](const QString& text, const QString& name) {
        return PageLayout::button(text, name, review, reviewButtons);
    };
    QPushButton* refreshButton =
        reviewButton(QStringLiteral("Refresh Review Grid"), QStringLiteral("refreshGridButton"));
    QPushButton* addButton =
        reviewButton(QStringLiteral("Add Missing Fuel/DEF Row"), QStringLiteral("addRowButton"));
    QPushButton* deleteButton =
        reviewButton(QStringLiteral("Delete Selected Row"), QStringLiteral("deleteRowButton"));
    QPushButton* dryRunButton =
        reviewButton(QStringLiteral("Dry-Run Preview"), QStringLiteral("dryRunButton"));
    QPushButton* applyButton =
        reviewButton(QStringLiteral("Apply Fuel/DEF Import"), QStringLiteral("applyButton"));
    reviewButtons->addStretch();
    reviewLayout->addLayout(reviewButtons);
    using Row = ReviewRow;
    using Column = RecordTableModel<ReviewRow>::Column;
    // Builds a column for a double field. The pointer to member lets one lambda serve Amount,
    // Cost, Discount and Gallons, and the column gets both the formatted text and the unrounded
    // value. Both inner lambdas capture the field by value, because they outlive this constructor.
    const auto number = [](const QString& header, double Row::*field, int decimals) {
        return Column{header, [field, decimals](const Row& r) { return formatFixed(r.*field, decimals); },
                      [field](const Row& r) { return QVariant(r.*field); }};
    };
    // Text columns leave the third part of the column empty, as there is no separate raw value to
    // supply.
    const auto text = [](const QString& header, QString Row::*field) {
        return Column{header, [field](const Row& r) { return r.*field; }, {}};
    };
    m_reviewModel = new RecordTableModel<ReviewRow>(
        {Column{QStringLiteral("Use"),
                [](const Row& r) { return r.enabled ? QStringLiteral("Yes") : QStringLiteral("No"); },
                {}},
         text(QStringLiteral("Dataset"), &Row::dataset), text(QStringLiteral("Trip #"), &Row::trip_no),
         text(QStringLiteral("Description"), &Row::description), text(QStringLiteral("Route"), &Row::route),
         number(QStringLiteral("Amount"), &Row::amount, 2), number(QStringLiteral("Cost"), &Row::cost, 2),
         number(QStringLiteral("Discount"), &Row::discount, 2),
         number(QStringLiteral("Gallons"), &Row::gallons, 3),
         text(QStringLiteral("Source Line"), &Row::source_line)},
        [](const Row& r) { return QVariant(r.id); }, this);
    // a row to look at before applying: tinted, with the reason on every cell
    m_reviewModel->setRowData([](const Row& r, int role) -> QVariant {
        // An empty QVariant leaves the cell with its default look, so a row without a reason gets
        // neither tint nor tooltip.
        if (r.suspectReason.isEmpty())
            return QVariant();
        if (role == Qt::BackgroundRole)
            return QColor(255, 236, 179);
        if (role == Qt::ToolTipRole)
            return QString(QStringLiteral("Check this row: ") + r.suspectReason);
        // The tooltip puts "Check this row: " in front, while this role hands out the bare reason
        // for code that wants to read it.
        if (role == kSuspectReasonRole)
            return r.suspectReason;
        return QVariant();
    });
    m_reviewGrid = new QTableView(review);
    m_reviewGrid->setObjectName(QStringLiteral("reviewGrid"));
    m_reviewGrid->setModel(m_reviewModel);
    // rows are changed in the editor below, where every change reaches the review
    m_reviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows and one at a time: selectedReviewIndex() takes the first entry of selectedRows(),
    // which lists just those rows that are selected across their full width.
    m_reviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_reviewGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_reviewGrid->horizontalHeader()->setStretchLastSection(true);
    m_reviewGrid->setMinimumHeight(220);
    reviewLayout->addWidget(m_reviewGrid);
    layout->addWidget(review);

    // Selected Row Editor
    auto* editor = new QGroupBox(QStringLiteral("Selected Row Editor"), content);
    auto* editorLayout = new QVBoxLayout(editor);
    auto* row1 = new QHBoxLayout;
    m_useCheck = new QCheckBox(QStringLiteral("Use this row"), editor);
    m_useCheck->setObjectName(QStringLiteral("useCheck"));
    m_datasetCombo = new QComboBox(editor);
    m_datasetCombo->setObjectName(QStringLiteral("datasetCombo"));
    // loadEditor() looks these texts up exactly and with case, and addManualRow() writes "Manual
    // Fuel" itself, so a renamed entry has to be renamed there too. The first entry is also what
    // clearEditor() falls back to.
    m_datasetCombo->addItems({QStringLiteral("Deduction Fuel"), QStringLiteral("Manual Fuel")});
    m_routeCombo = new QComboBox(editor);
    m_routeCombo->setObjectName(QStringLiteral("routeCombo"));
    // The combo offers a single route, and saveEditorToSelectedRow() stores that same constant
    // without reading the combo. A second route would need changes in loadEditor() and in the save
    // as well.
    m_routeCombo->addItem(QStringLiteral("fuel_detail"));
    row1->addWidget(m_useCheck);
    row1->addWidget(new QLabel(QStringLiteral("Dataset:"), editor));
    row1->addWidget(m_datasetCombo);
    row1->addWidget(new QLabel(QStringLiteral("Route:"), editor));
    row1->addWidget(m_routeCombo);
    row1->addStretch();
    editorLayout->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    m_tripEdit = PageLayout::lineEdit(QStringLiteral("tripEdit"), editor);
    m_descriptionEdit = PageLayout::lineEdit(QStringLiteral("descriptionEdit"), editor);
    row2->addWidget(new QLabel(QStringLiteral("Trip #:"), editor));
    row2->addWidget(m_tripEdit);
    row2->addWidget(new QLabel(QStringLiteral("Description:"), editor));
    row2->addWidget(m_descriptionEdit, 1);
    editorLayout->addLayout(row2);
    auto* row3 = new QHBoxLayout;
    m_amountEdit = PageLayout::lineEdit(QStringLiteral("amountEdit"), editor);
    m_costEdit = PageLayout::lineEdit(QStringLiteral("costEdit"), editor);
    m_discountEdit = PageLayout::lineEdit(QStringLiteral("discountEdit"), editor);
    m_gallonsEdit = PageLayout::lineEdit(QStringLiteral("gallonsEdit"), editor);
    row3->addWidget(new QLabel(QStringLiteral("Amount:"), editor));
    row3->addWidget(m_amountEdit);
    row3->addWidget(new QLabel(QStringLiteral("Cost:"), editor));
    row3->addWidget(m_costEdit);
    row3->addWidget(new QLabel(QStringLiteral("Discount:"), editor));
    row3->addWidget(m_discountEdit);
    row3->addWidget(new QLabel(QStringLiteral("Gallons:"), editor));
    row3->addWidget(m_gallonsEdit);
    editorLayout->addLayout(row3);
    editorLayout->addWidget(new QLabel(QStringLiteral("Source / Notes:"), editor));
    m_notesEdit = new QPlainTextEdit(editor);
    m_notesEdit->setObjectName(QStringLiteral("notesEdit"));
    m_notesEdit->setMinimumHeight(70);
    editorLayout->addWidget(m_notesEdit);
    QPushButton* saveButton = PageLayout::button(QStringLiteral("Save Editor Changes to Selected Row"),
                                                 QStringLiteral("saveEditorButton"), editor, editorLayout);
    layout->addWidget(editor);
    layout->addStretch();

    connect(chooseButton, &QPushButton::clicked, this, &ImportPdfPage::choosePdf);
    connect(scanButton, &QPushButton::clicked, this, &ImportPdfPage::runScan);
    connect(clearButton, &QPushButton::clicked, this, &ImportPdfPage::clearAll);
    connect(refreshButton, &QPushButton::clicked, this, &ImportPdfPage::refreshReviewGrid);
    connect(addButton, &QPushButton::clicked, this, &ImportPdfPage::addManualRow);
    connect(deleteButton, &QPushButton::clicked, this, &ImportPdfPage::deleteSelectedRow);
    connect(dryRunButton, &QPushButton::clicked, this, &ImportPdfPage::previewImport);
    connect(applyButton, &QPushButton::clicked, this, &ImportPdfPage::applyImport);
    // This has to come after setModel(), because the view creates a new selection model there.
    // Setting another model later would leave this connection on the old one, and the editor would
    // stop following the grid.
    connect(m_reviewGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImportPdfPage::onReviewSelectionChanged);
    connect(saveButton, &QPushButton::clicked, this, &ImportPdfPage::saveEditorToSelectedRow);

    // Comes last because it touches the labels, the tables, the review model and the editor
    // fields, which must exist by now. It also supplies the first texts of the labels.
    clearAll();
}

// Builds the text shown in the message boxes and in the final confirmation. The title is
// underlined with as many dashes as it has characters, so "Dry-Run Preview" gets 15; a blank title
// drops the heading altogether. The details part appears when the result has lines.
QString ImportPdfPage::reportText(const ImportResult& result, const QString& title)
{
    QString text;
    if (!title.trimmed().isEmpty())
        text += title + QStringLiteral("\n") + QString(title.size(), QLatin1Char('-')) + QStringLiteral("\n\n");
    text += result.message + QStringLiteral("\n\n");
    text += QStringLiteral("Fuel/DEF detail rows: ") + QString::number(result.fuelDetailRows) + QStringLiteral("\n");
    text += QStringLiteral("Skipped rows: ") + QString::number(result.skippedRows) + QStringLiteral("\n");
    if (!result.lines.isEmpty())
        text += QStringLiteral("\nDetails:\n") + result.lines.join(QLatin1Char('\n'));
    return text;
}

void ImportPdfPage::setStatus(const QString& text)
{
    m_statusLabel->setText(text);
}

// Just remembers the path. Rows from an earlier scan stay in the review until runScan() or
// clearAll() replaces them, and cancelling the dialog changes nothing.
void ImportPdfPage::choosePdf()
{
    const QString path = UserPrompts::openFileName(this, QStringLiteral("Choose Settlement PDF for Fuel/DEF Scan"),
                                                   QString(), QStringLiteral("PDF Files (*.pdf);;All Files (*.*)"));
    if (path.isEmpty())
        return;
    m_selectedPdf = path;
    m_pathLabel->setText(path);
    setStatus(QStringLiteral("Selected PDF: ") + QFileInfo(path).fileName());
}

// Extracts the text, parses it into a fresh review and then updates the views. A successful scan
// replaces the former review as a whole, including rows added or edited by hand.
void ImportPdfPage::runScan()
{
    if (m_selectedPdf.trimmed().isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("No PDF"), QStringLiteral("Choose a PDF first."));
        return;
    }
    setStatus(QStringLiteral("Extracting PDF text..."));
    // The result carries both outcomes: ok chooses the branch below, and the log is kept either
    // way so that the log view can show what happened.
    const PdfExtractionResult extraction = extractWithProgress(this, m_selectedPdf);
    if (extraction.ok) {
        setStatus(QStringLiteral("Parsing Fuel/DEF rows only..."));
        m_review = SettlementParser::parseFuelDefOnly(m_selectedPdf, extraction.text, extraction.pages,
                                                      extraction.unsureWords);
        // Parsing has just replaced m_review along with its log, so the extraction lines are put
        // in front here. Joining them before the parse would lose them.
        m_review.log = extraction.log + m_review.log;
    } else {
        // A failed extraction must not leave the rows of the previous PDF behind, where they could
        // still be applied under the new selection. The path and the log are filled in after the
        // clear so that they survive it.
        m_review.clear();
        m_review.pdfPath = m_selectedPdf;
        m_review.log = extraction.log;
        if (!extraction.errorText.isEmpty())
            m_review.log << extraction.errorText;
    }
    // The views are updated after success and failure alike, so the screen matches m_review even
    // when it has just been emptied.
    updateSummary();
    updatePagesTable();
    updateLogView();
    refreshReviewGrid();
    updateFullText();
    if (extraction.ok) {
        // Counts the rows the grid tints, using the same test as the row colouring. With 12 rows
        // of which 3 have a reason, the status reports 12 parsed rows and adds that 3 tinted rows
        // need a look; with none, the second sentence is left out.
        const auto toCheck = std::count_if(m_review.rows.cbegin(), m_review.rows.cend(),
                                           [](const ReviewRow& row) { return !row.suspectReason.isEmpty(); });
        QString status =
            QStringLiteral("Parsed %1 Fuel/DEF review row(s). Review carefully before applying import.")
                .arg(m_review.rows.size());
        if (toCheck > 0)
            status +=
                QStringLiteral(" %1 tinted row(s) need a look; hover over a row to see why.").arg(toCheck);
        setStatus(status);
    } else {
        UserPrompts::warning(this, QStringLiteral("Extraction Failed"), extraction.errorText);
    }
}

// Returns the page to its starting state, both the data and the widgets. It touches nothing in the
// database.
void ImportPdfPage::clearAll()
{
    m_selectedPdf.clear();
    m_review.clear();
    m_pathLabel->setText(QStringLiteral("No PDF selected."));
    m_fullTextView->clear();
    m_logView->clear();
    m_pagesTable->setRowCount(0);
    m_reviewModel->clear();
    // Written out here instead of calling updateSummary(), which would say "(not found)" for an
    // empty truck or payweek. That wording is meant for a scan that found none, not for a page
    // where nothing is loaded.
    m_summaryLabel->setText(QStringLiteral("Truck: (not loaded) | Payweek: (not loaded) | Fuel/DEF Rows: 0"));
    clearEditor();
    setStatus(QStringLiteral("Ready"));
}

// Also called from refreshReviewGrid(), so the row count follows added and deleted rows. The count
// covers disabled rows too.
void ImportPdfPage::updateSummary()
{
    const QString notFound = QStringLiteral("(not found)");
    // The call with two strings fills %1 and %2 in one pass, and the count then goes to %3, the
    // lowest marker left.
    m_summaryLabel->setText(QStringLiteral("Truck: %1 | Payweek: %2 | Fuel/DEF Rows: %3")
                                .arg(m_review.truckNumber.isEmpty() ? notFound : m_review.truckNumber,
                                     m_review.payweek.isEmpty() ? notFound : m_review.payweek)
                                .arg(m_review.rows.size()));
}

void ImportPdfPage::updatePagesTable()
{
    // Going through zero rows drops the old items first, so nothing from a longer document
    // remains. The table owns the items set below and deletes them here.
    m_pagesTable->setRowCount(0);
    m_pagesTable->setRowCount(int(m_review.pages.size()));
    for (int i = 0; i < m_review.pages.size(); ++i) {
        m_pagesTable->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        // The cut to 500 characters comes before simplified(), which turns runs of spaces and line
        // breaks into single spaces. The preview can therefore be shorter than 500 characters even
        // for a long page.
        m_pagesTable->setItem(i, 1, new QTableWidgetItem(m_review.pages.at(i).left(500).simplified()));
    }
    m_pagesTable->resizeColumnsToContents();
}

void ImportPdfPage::updateLogView()
{
    m_logView->setPlainText(m_review.log.join(QLatin1Char('\n')));
}

void ImportPdfPage::updateFullText()
{
    m_fullTextView->setPlainText(m_review.rawText);
}

// Brings the grid in line with m_review.rows; to be called after each change to those rows.
void ImportPdfPage::refreshReviewGrid()
{
    // dropping the old rows drops the selection too, and the editor follows it
    const bool hadSelection = m_reviewGrid->selectionModel()->hasSelection();
    m_reviewModel->setRecords(m_review.rows);
    // The slot is called by hand so that the editor does not depend on a signal from the replaced
    // rows. If the selection is gone, it clears the editor and drops unsaved input. Without an
    // earlier selection the editor is left alone.
    if (hadSelection)
        onReviewSelectionChanged();
    m_reviewGrid->resizeColumnsToContents();
    updateSummary();
}

// Translates the selected grid row into an index of m_review.rows by comparing ids. If the first
// grid row shows id 7 and the review holds the ids 5 and 7, the result is 1. It returns -1 when
// nothing is selected or the id is no longer in the review. The index holds until rows are added
// or removed.
int ImportPdfPage::selectedReviewIndex() const
{
    const QModelIndexList selected = m_reviewGrid->selectionModel()->selectedRows();
    const ReviewRow* shown = selected.isEmpty() ? nullptr : m_reviewModel->recordAt(selected.first().row());
    if (!shown)
        return -1;
    for (int i = 0; i < m_review.rows.size(); ++i) {
        if (m_review.rows.at(i).id == shown->id)
            return i;
    }
    return -1;
}

// Works on the records the grid shows now, so refreshReviewGrid() has to run first or a new row is
// not found. An unknown id leaves the selection as it is.
void ImportPdfPage::selectGridRowWithId(int id)
{
    const QList<ReviewRow>& rows = m_reviewModel->records();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id == id) {
            // Clearing first makes selectRow() a real change of selection, so selectionChanged
            // fires and the editor is loaded with this row.
            m_reviewGrid->clearSelection();
            m_reviewGrid->selectRow(row);
            return;
        }
    }
}

// Fills the editor from m_review, not from the grid's record, so it shows the data that a save
// will change.
void ImportPdfPage::onReviewSelectionChanged()
{
    const int index = selectedReviewIndex();
    if (index >= 0)
        loadEditor(m_review.rows.at(index));
    else
        clearEditor();
}

void ImportPdfPage::loadEditor(const ReviewRow& row)
{
    m_useCheck->setChecked(row.enabled);
    const int dataset = m_datasetCombo->findText(row.dataset, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (dataset >= 0)
        m_datasetCombo->setCurrentIndex(dataset);
    m_tripEdit->setText(row.trip_no);
    m_descriptionEdit->setText(row.description);
    m_routeCombo->setCurrentIndex(m_routeCombo->findText(QStringLiteral("fuel_detail")));
    // The same decimals as in the grid, two for money and three for gallons. A later save reads
    // these texts back, so the stored value becomes what the field shows, not the figure with more
    // digits it may have had before.
    m_amountEdit->setText(formatFixed(row.amount, 2));
    m_costEdit->setText(formatFixed(row.cost, 2));
    m_discountEdit->setText(formatFixed(row.discount, 2));
    m_gallonsEdit->setText(formatFixed(row.gallons, 3));
    m_notesEdit->setPlainText(row.source_line);
}

// Also sets what the editor shows when no row is selected: the row in use and the first dataset,
// "Deduction Fuel". The review itself is not changed.
void ImportPdfPage::clearEditor()
{
    m_useCheck->setChecked(true);
    m_datasetCombo->setCurrentIndex(0);
    m_routeCombo->setCurrentIndex(0);
    for (QLineEdit* edit : {m_tripEdit, m_descriptionEdit, m_amountEdit, m_costEdit, m_discountEdit, m_gallonsEdit})
        edit->clear();
    m_notesEdit->clear();
}

// Adds a row with preset texts and selects it, so the user can complete it in the editor at once.
// Amount, cost, discount and gallons keep the defaults of ReviewRow.
void ImportPdfPage::addManualRow()
{
    ReviewRow row;
    row.enabled = true;
    row.dataset = QStringLiteral("Manual Fuel");
    row.route = QStringLiteral("fuel_detail");
    row.description = QStringLiteral("Truck Fuel");
    row.source_line = QStringLiteral("Added manually in Fuel/DEF review grid.");
    m_review.addRow(row);
    // The id is taken from the stored row, not from the local one, which relies on addRow()
    // appending at the end.
    const int id = m_review.rows.last().id;
    refreshReviewGrid();
    selectGridRowWithId(id);
    setStatus(QStringLiteral("Added manual Fuel/DEF review row."));
}

// Removes the row from the review in memory; trips.db is not involved. Scanning the PDF again is
// the way to get a parsed row back.
void ImportPdfPage::deleteSelectedRow()
{
    const int index = selectedReviewIndex();
    if (index < 0) {
        UserPrompts::information(this, QStringLiteral("Delete Row"), QStringLiteral("Select a review row first."));
        return;
    }
    m_review.rows.removeAt(index);
    refreshReviewGrid();
    clearEditor();
    setStatus(QStringLiteral("Deleted selected review row."));
}

// Writes the editor fields into the selected row of m_review. The suspect reason is not touched,
// so a tinted row stays tinted after it has been corrected.
void ImportPdfPage::saveEditorToSelectedRow()
{
    const int index = selectedReviewIndex();
    if (index < 0) {
        UserPrompts::information(this, QStringLiteral("Save Row"), QStringLiteral("Select a review row first."));
        return;
    }
    // A reference into the list, so the assignments below change the review itself. It stays valid
    // here because no row is added or removed before the method ends.
    ReviewRow& row = m_review.rows[index];
    row.enabled = m_useCheck->isChecked();
    const QString dataset = m_datasetCombo->currentText().trimmed();
    row.dataset = dataset.isEmpty() ? QStringLiteral("Deduction Fuel") : dataset;
    row.trip_no = m_tripEdit->text().trimmed();
    row.description = m_descriptionEdit->text().trimmed();
    row.source_line = m_notesEdit->toPlainText().trimmed();
    row.route = QStringLiteral("fuel_detail");
    row.amount = parseMoneyField(m_amountEdit->text());
    row.cost = parseMoneyField(m_costEdit->text());
    row.discount = parseMoneyField(m_discountEdit->text());
    row.gallons = parseMoneyField(m_gallonsEdit->text());
    // Refreshing can drop the selection, so the id is kept to select the same row again, which
    // also reloads the editor with the values as stored.
    const int id = row.id;
    refreshReviewGrid();
    selectGridRowWithId(id);
    setStatus(QStringLiteral("Saved editor changes to selected review row."));
}

// Adds a blank line, the heading and the lines to the log of the review, not just to the view. The
// entries therefore last until the next scan or clearAll() replaces that log.
void ImportPdfPage::appendLog(const QStringList& heading, const QStringList& lines)
{
    m_review.log << QString() << heading << lines;
    updateLogView();
}

// Runs the import check on the review as it stands, including edits that were saved but not those
// still in the editor fields. The log is written before the message box opens, whatever the
// outcome.
void ImportPdfPage::previewImport()
{
    setStatus(QStringLiteral("Running dry-run import preview..."));
    const ImportResult result = ImportRepository::dryRun(m_review, tripsPath());
    appendLog({QStringLiteral("IMPORT DRY-RUN PREVIEW"), QStringLiteral("----------------------")}, result.lines);
    if (result.ok) {
        UserPrompts::information(this, QStringLiteral("Dry-Run Preview"),
                                 reportText(result, QStringLiteral("Dry-Run Preview")));
        setStatus(QStringLiteral("Dry-run preview completed. No database rows were written."));
    } else {
        UserPrompts::warning(this, QStringLiteral("Dry-Run Blocked"),
                             reportText(result, QStringLiteral("Dry-Run Blocked")));
        setStatus(QStringLiteral("Dry-run preview blocked. See pipeline log."));
    }
}

// Passes several gates before the write, and each of them returns early with its own status text:
// the dry run, the user's answer and the backup. ImportRepository::apply() is reached when they
// have all agreed.
void ImportPdfPage::applyImport()
{
    setStatus(QStringLiteral("Running final dry-run before import..."));
    // The check is repeated even if the user has just pressed the Dry-Run button, since rows may
    // have been changed in between. Its report also becomes the first part of the question below.
    const ImportResult preview = ImportRepository::dryRun(m_review, tripsPath());
    if (!preview.ok) {
        appendLog({QStringLiteral("FINAL IMPORT PREVIEW BLOCKED"), QStringLiteral("----------------------------")},
                  preview.lines);
        UserPrompts::warning(this, QStringLiteral("Import Blocked"),
                             reportText(preview, QStringLiteral("Import Blocked Before Write")));
        setStatus(QStringLiteral("Import blocked before write. No database rows were written."));
        return;
    }
    // The text makes promises about ImportRepository, such as a single transaction and the refusal
    // of repeated statements, so a change of those rules has to be carried over to this wording.
    const QString question =
        reportText(preview, QStringLiteral("Final Import Confirmation")) +
        QStringLiteral(
            "\n\nApply these enabled review rows to trips.db ?\n\nSafety rules:\n- A dry-run "
            "preview just passed.\n- The actual write will use one database transaction.\n- Repeat imports "
            "of the same statement are refused: it is recognised by its contents, by its PDF and payweek, "
            "and by the "
            "reviewed rows.\n- Missing-trip rows "
            "are skipped instead of creating surprise trips.\n- Existing payweek data is NOT deleted or "
            "replaced.\n- An import history/audit row will be written.\n\nContinue with the database "
            "write?");
    // No is the default button, so pressing Enter by habit does not start the write. Closing the
    // box without Yes counts as a refusal too.
    if (UserPrompts::question(this, QStringLiteral("Final Import Confirmation"), question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        setStatus(QStringLiteral("Import cancelled after dry-run preview. No database rows were written."));
        return;
    }
    // Comes after the confirmation, so a declined import makes no backup, and before the write, so
    // the copy holds the state without the new rows.
    if (!BackupGuard::backupBefore(this, QStringLiteral("the import"))) {
        setStatus(QStringLiteral("Import cancelled: no backup could be made. No database rows were written."));
        return;
    }
    setStatus(QStringLiteral("Applying Fuel/DEF import..."));
    const ImportResult result = ImportRepository::apply(m_review, tripsPath());
    // An empty result adds no heading to the log, unlike the dry run, which logs its heading in
    // any case.
    if (!result.lines.isEmpty())
        appendLog({QStringLiteral("IMPORT APPLY RESULT"), QStringLiteral("-------------------")}, result.lines);
    if (result.ok) {
        UserPrompts::information(this, QStringLiteral("Import Applied"),
                                 reportText(result, QStringLiteral("Import Applied")));
        setStatus(QStringLiteral("Fuel/DEF import applied safely. Import History refreshed."));
        // Sent on success alone and after the message box has been closed, so listeners do their
        // work once the new rows are in the database.
        emit importAppliedSuccessfully();
    } else {
        UserPrompts::warning(this, QStringLiteral("Import Blocked / Failed"),
                             reportText(result, QStringLiteral("Import Blocked / Failed")));
        // The result does not tell a refusal from a database error, so the wording covers both and
        // points to the log for the reason.
        setStatus(QStringLiteral("Import was blocked or failed. See pipeline log."));
    }
}

// Asked anew for each dry run and each write, so a session set later is picked up. Without a
// session the empty string is passed on to ImportRepository.
QString ImportPdfPage::tripsPath() const
{
    return m_session ? m_session->tripsPath() : QString();
}
