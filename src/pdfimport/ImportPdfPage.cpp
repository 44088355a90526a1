/*
 * Takes a settlement PDF from scan through review and dry run to the database write. The parsed
 * statement in m_review is the centre: showReview installs it and redraws the views, the editor
 * changes its rows, and the dry run and the apply both read it. The grid shows those rows through
 * a model, and the two are matched by row id. The extracted words stay in m_extraction, so a
 * taught layout can read them again without the PDF. Such a layout waits in m_pendingLayout and is
 * saved only after a successful import. Choosing, scanning or clearing empties all of this first,
 * so two statements never mix.
 */
#include "pdfimport/ImportPdfPage.h"

#include "data/DatabaseSession.h"

#include "common/Money.h"
#include "common/TableRoles.h"
#include "common/ThemeColors.h"
#include "pdfimport/ImportRepository.h"
#include "statements/ExtractionProgress.h"
#include "widgets/BackupGuard.h"
#include "widgets/FittedTableView.h"
#include "widgets/PageLayout.h"
#include "widgets/TableExport.h"
#include "widgets/UserPrompts.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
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
#include <cmath>

namespace {

using ThemeColors::RowMark;
using ThemeColors::rowTint;
using ThemeColors::warningColor;

QString grouped(double value, int decimals)
{
    return formatGrouped(value, decimals);
}

// Gallons carry three decimals and the other fields two, as in the review grid and the row editor.
QString sumFigure(const StatementSum& sum, double value)
{
    return grouped(value, sum.field == StatementField::Gallons ? 3 : 2);
}

// "Total Fuel on the statement 2,345.67; rows read 2,301.10: 44.57 missing"
QString reconciliationLine(const StatementSum& sum)
{
    QString line = QStringLiteral("%1 on the statement %2; rows read %3")
                       .arg(sum.label.trimmed(), sumFigure(sum, sum.stated), sumFigure(sum, sum.read));
    // Whether a difference counts is left to matches(), so the label, its colour and the
    // confirmation text all judge a total by the same test.
    if (sum.matches())
        return line + QStringLiteral(" \u2713");
    // The sign picks the words and the absolute value goes into the text. Stated 100.00 and read
    // 120.00 give -20, shown as "20.00 more than the statement".
    const double difference = sum.stated - sum.read;
    return line +
           (difference > 0 ? QStringLiteral(": %1 missing") : QStringLiteral(": %1 more than the statement"))
               .arg(sumFigure(sum, std::abs(difference)));
}

// Picks the rows that the apply asks about. Unticked rows are left out because they are not going
// to be written, and mended rows because they were already put right when read.
bool needsALook(const ReviewRow& row)
{
    return row.enabled && !row.mended && !row.suspectReason.trimmed().isEmpty();
}

// the words above a header that name the carrier: no figures, no words every statement has
QStringList carrierWords(const QList<StatementLine>& lines, int header)
{
    static const QStringList common{
        QStringLiteral("settlement"), QStringLiteral("statement"), QStringLiteral("driver"),
        QStringLiteral("page"),       QStringLiteral("date"),      QStringLiteral("week"),
        QStringLiteral("period"),     QStringLiteral("truck"),     QStringLiteral("unit"),
        QStringLiteral("the"),        QStringLiteral("and"),       QStringLiteral("for"),
        QStringLiteral("inc"),        QStringLiteral("llc"),       QStringLiteral("fuel"),
        QStringLiteral("pay")};
    QStringList words;
    // Goes down from the first line and stops at three words, looking only at lines on the
    // header's own page. An index of 0 has no lines above it and gives an empty list.
    for (int i = 0; i < header && words.size() < 3; ++i) {
        if (lines.at(i).page != lines.at(header).page)
            continue;
        for (const StatementWord& word : lines.at(i).words) {
            const QString text = word.text.trimmed();
            // A word must be three or more letters and nothing else, so figures, dates and words
            // with punctuation drop out. "Weekly Driver Settlement 17" adds only "Weekly", as the
            // two words after it are in the common list.
            const bool letters = text.size() >= 3 && std::all_of(text.cbegin(), text.cend(),
                                                                 [](QChar c) { return c.isLetter(); });
            // The count is tested here as well as in the outer loop, since a single line can hold
            // more words than are still wanted.
            if (letters && !common.contains(text.toLower()) && words.size() < 3)
                words << text;
        }
    }
    return words;
}

} // namespace

// Builds the groups from top to bottom and connects them at the end. The model's callbacks run
// whenever the grid is painted, so they read m_alreadyStored and the palette as they are then and
// need no rebuild when those change.
ImportPdfPage::ImportPdfPage(DatabaseSession* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    const PageLayout::ScrollPage page = PageLayout::scrollPage(this, 12, 10, PageLayout::Frame::Framed);
    QWidget* content = page.content;
    QVBoxLayout* layout = page.layout;

    layout->addWidget(PageLayout::titleLabel(QStringLiteral("Import PDF - Fuel/DEF Scan Only"), 5, content));

    auto* intro = new QLabel(
        QStringLiteral(
            "Reads the truck fuel, reefer fuel and DEF purchases of a settlement statement. Choose the PDF "
            "and scan it, check the rows (tinted rows need a look), try a dry run, then apply to add the "
            "rows to their trips. Pay and other lines of the statement are left alone, and a statement "
            "that was imported before is refused."),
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
    controlsLayout->addLayout(controlButtons);
    m_pathLabel = new QLabel(controls);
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
    m_teachButton = reviewButton(QStringLiteral("Teach Layout..."), QStringLiteral("teachLayoutButton"));
    m_forgetButton = reviewButton(QStringLiteral("Forget Layout"), QStringLiteral("forgetLayoutButton"));
    reviewButtons->addStretch();
    reviewLayout->addLayout(reviewButtons);
    m_reconciliationLabel = new QLabel(review);
    m_reconciliationLabel->setObjectName(QStringLiteral("reconciliationLabel"));
    m_reconciliationLabel->setWordWrap(true);
    m_reconciliationLabel->setTextFormat(Qt::RichText);
    reviewLayout->addWidget(m_reconciliationLabel);
    using Row = ReviewRow;
    using Column = RecordTableModel<ReviewRow>::Column;
    // Builds a column from a pointer to a ReviewRow field: the first function gives the formatted
    // text, the second the bare number. The text columns below leave that second function empty.
    const auto number = [](const QString& header, double Row::*field, int decimals) {
        return Column{header, [field, decimals](const Row& r) { return formatFixed(r.*field, decimals); },
                      [field](const Row& r) { return QVariant(r.*field); }};
    };
    const auto text = [](const QString& header, QString Row::*field) {
        return Column{header, [field](const Row& r) { return r.*field; }, {}};
    };
    // The order of the columns matters, as two of them are hidden further down by position: Use is
    // 0, Dataset 1, Route 4 and Check 10. A column put in before Route moves those numbers.
    m_reviewModel = new RecordTableModel<ReviewRow>(
        {Column{QStringLiteral("Use"),
                [](const Row& r) { return r.enabled ? QStringLiteral("Yes") : QStringLiteral("No"); },
                {}},
         text(QStringLiteral("Dataset"), &Row::dataset), text(QStringLiteral("Trip #"), &Row::trip_no),
         text(QStringLiteral("Description"), &Row::description), text(QStringLiteral("Route"), &Row::route),
         number(QStringLiteral("Amount"), &Row::amount, 2), number(QStringLiteral("Cost"), &Row::cost, 2),
         number(QStringLiteral("Discount"), &Row::discount, 2),
         number(QStringLiteral("Gallons"), &Row::gallons, 3),
         text(QStringLiteral("Source Line"), &Row::source_line),
         Column{QStringLiteral("Check"),
                [this](const Row& r) {
                    // The stored mark wins over the suspect reason in this column, as there is
                    // room for one text; the tooltip gives both.
                    if (m_alreadyStored.contains(r.id))
                        return QStringLiteral("Already stored");
                    return r.suspectReason;
                },
                {}}},
        [](const Row& r) { return QVariant(r.id); }, this);
    // a row to look at before applying, one the program put right, or one already stored: tinted, with
    // the reason on every cell
    m_reviewModel->setRowData([this](const Row& r, int role) -> QVariant {
        const bool stored = m_alreadyStored.contains(r.id);
        // Plain rows answer no role here and keep the grid's normal look.
        if (r.suspectReason.isEmpty() && !stored)
            return QVariant();
        if (role == Qt::BackgroundRole) {
            const QPalette& palette = m_reviewGrid->palette();
            // A suspect or mended row keeps its own tint even when it is also stored, so the
            // stored tint marks only rows with nothing else to say about them.
            if (stored && r.suspectReason.isEmpty())
                return rowTint(palette, RowMark::AlreadyStored);
            return rowTint(palette, r.mended ? RowMark::Mended : RowMark::NeedsLook);
        }
        if (role == Qt::ToolTipRole) {
            QStringList tips;
            if (stored)
                tips << QStringLiteral(
                    "Already stored by an earlier import: tick Use this row to write it again.");
            if (!r.suspectReason.isEmpty())
                tips << (r.mended ? QStringLiteral("Put right when read: ")
                                  : QStringLiteral("Check this row: ")) +
                            r.suspectReason;
            return tips.join(QLatin1Char('\n'));
        }
        // Hands out the bare reason, without the words that the tooltip puts before it.
        if (role == TableRoles::SuspectReasonRole)
            return r.suspectReason;
        return QVariant();
    });
    m_reviewGrid = new QTableView(review);
    m_reviewGrid->setObjectName(QStringLiteral("reviewGrid"));
    m_reviewGrid->setModel(m_reviewModel);
    // rows are changed in the editor below, where every change reaches the review
    m_reviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time: selectedReviewIndex asks for selected rows and takes the first,
    // and the editor can hold just one.
    m_reviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_reviewGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_reviewGrid->horizontalHeader()->setStretchLastSection(true);
    m_reviewGrid->setMinimumHeight(220);
    // the dataset and route are the program's own codes: the row editor keeps them
    m_reviewGrid->setColumnHidden(1, true);
    m_reviewGrid->setColumnHidden(4, true);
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
    // The first entry is the one clearEditor falls back to, and addManualRow writes the second by
    // its exact text, so a changed wording must be changed there too.
    m_datasetCombo->addItems({QStringLiteral("Deduction Fuel"), QStringLiteral("Manual Fuel")});
    m_routeCombo = new QComboBox(editor);
    m_routeCombo->setObjectName(QStringLiteral("routeCombo"));
    // This is the one route the page writes: loadEditor looks it up by this text, and saving and
    // adding a row both set it.
    m_routeCombo->addItem(QStringLiteral("fuel_detail"));
    row1->addWidget(m_useCheck);
    // kept for the rows they describe, out of the driver's sight
    m_datasetCombo->hide();
    m_routeCombo->hide();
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
    // the window's menus and keys give their commands through these
    m_actions.addForButton(PageAction::Refresh, refreshButton);
    TableExport::addExportCommand(m_actions, this, QStringLiteral("Import Settlement PDF"),
                                  [this](const QString& line) { emit statusMessage(line); });
    connect(addButton, &QPushButton::clicked, this, &ImportPdfPage::addManualRow);
    connect(deleteButton, &QPushButton::clicked, this, &ImportPdfPage::deleteSelectedRow);
    connect(dryRunButton, &QPushButton::clicked, this, &ImportPdfPage::previewImport);
    connect(applyButton, &QPushButton::clicked, this, &ImportPdfPage::applyImport);
    // This must come after setModel, because the view gets a new selection model there and a
    // connection made earlier would stay with the old one.
    connect(m_reviewGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImportPdfPage::onReviewSelectionChanged);
    connect(saveButton, &QPushButton::clicked, this, &ImportPdfPage::saveEditorToSelectedRow);
    connect(m_teachButton, &QPushButton::clicked, this, &ImportPdfPage::teachLayout);
    connect(m_forgetButton, &QPushButton::clicked, this, &ImportPdfPage::forgetLayout);

    // Runs last since it touches nearly every widget made above; it also gives the labels their
    // first texts.
    clearAll();
}

// Puts a title, the message, the two counts and the remaining lines into one text for a message
// box. The title is underlined with as many dashes as it has characters, 15 for "Dry-Run Preview";
// a blank title leaves out both.
QString ImportPdfPage::reportText(const ImportResult& result, const QString& title)
{
    QString text;
    if (!title.trimmed().isEmpty())
        text +=
            title + QStringLiteral("\n") + QString(title.size(), QLatin1Char('-')) + QStringLiteral("\n\n");
    text += result.message + QStringLiteral("\n\n");
    text += QStringLiteral("Fuel/DEF detail rows: ") + QString::number(result.fuelDetailRows) +
            QStringLiteral("\n");
    text += QStringLiteral("Skipped rows: ") + QString::number(result.skippedRows) + QStringLiteral("\n");
    // the message and the counts stand above already: each sentence once
    QStringList details;
    for (const QString& line : result.lines) {
        // The message must match in full, while the others are known by how they begin, as numbers
        // follow. A rewording of those lines where they are made must be repeated here, or they
        // show up twice.
        if (line == result.message || line.startsWith(QLatin1String("Would insert ")) ||
            line.startsWith(QLatin1String("Would skip ")) ||
            line.startsWith(QLatin1String("Fuel/DEF detail rows: ")) ||
            line.startsWith(QLatin1String("Skipped rows: ")))
            continue;
        details << line;
    }
    // Taking lines out can leave blank ones at the top, which would open a gap under "Details:".
    // Blank lines between details stay as they are.
    while (!details.isEmpty() && details.first().isEmpty())
        details.removeFirst();
    if (!details.isEmpty())
        text += QStringLiteral("\nDetails:\n") + details.join(QLatin1Char('\n'));
    return text;
}

void ImportPdfPage::setStatus(const QString& text)
{
    m_statusLabel->setText(text);
}

void ImportPdfPage::choosePdf()
{
    const QString path =
        UserPrompts::openFileName(this, QStringLiteral("Choose Settlement PDF for Fuel/DEF Scan"), QString(),
                                  QStringLiteral("PDF Files (*.pdf);;All Files (*.*)"));
    // A cancelled dialog gives an empty path. Returning before the review is cleared keeps the
    // current statement and its edits.
    if (path.isEmpty())
        return;
    // the rows of the previous statement must never be tested or applied under the new one's name
    clearReview();
    m_selectedPdf = path;
    m_pathLabel->setText(path);
    setStatus(QStringLiteral("Selected PDF: ") + QFileInfo(path).fileName());
}

// Empties what belongs to one statement, including a taught layout not yet kept. The chosen path
// and its label stay, because runScan clears first and then reads that same PDF.
void ImportPdfPage::clearReview()
{
    // The data goes before the redraws: the summary, the reconciliation and the layout buttons are
    // all worked out from m_review and would otherwise show the old statement.
    m_review.clear();
    m_extraction = PdfExtractionResult();
    m_pendingLayout = StatementLayout();
    m_hasPendingLayout = false;
    m_alreadyStored.clear();
    m_fullTextView->clear();
    m_logView->clear();
    m_pagesTable->setRowCount(0);
    m_reviewModel->clear();
    clearEditor();
    updateSummary();
    updateReconciliation();
    updateLayoutButtons();
}

// Scans the chosen PDF in two steps, extraction and then parsing in readExtraction. A failed
// extraction skips the parsing but still passes its log on for display.
void ImportPdfPage::runScan()
{
    if (m_selectedPdf.trimmed().isEmpty()) {
        UserPrompts::warning(this, QStringLiteral("No PDF"), QStringLiteral("Choose a PDF first."));
        return;
    }
    // Cleared before the extraction starts, so a failure leaves no rows of an earlier scan that
    // could be applied.
    clearReview();
    setStatus(QStringLiteral("Extracting PDF text..."));
    const PdfExtractionResult extraction = extractWithProgress(this, m_selectedPdf);
    if (!extraction.ok) {
        SettlementParseResult failed;
        failed.pdfPath = m_selectedPdf;
        failed.log = extraction.log;
        // the extraction's log may end with its error already
        if (!extraction.errorText.isEmpty() &&
            (failed.log.isEmpty() || failed.log.last() != extraction.errorText))
            failed.log << extraction.errorText;
        // This review has a log but no text and no rows, so showReview fills the views and returns
        // before it writes a status; the status below is the one that stays.
        showReview(failed);
        setStatus(QStringLiteral("The PDF could not be read. No rows were loaded."));
        UserPrompts::warning(this, QStringLiteral("Extraction Failed"), extraction.errorText);
        return;
    }
    readExtraction(extraction);
}

// The common second half of a scan and of readExtractionForTest. All saved layouts are handed to
// the parser, which reports in readerUsed how the rows were read.
void ImportPdfPage::readExtraction(const PdfExtractionResult& extraction)
{
    setStatus(QStringLiteral("Reading the fuel and DEF rows..."));
    SettlementParseResult review =
        SettlementParser::parseStatement(m_selectedPdf, extraction, StatementLayouts::load());
    // The extraction's log goes in front, so the pipeline log reads in the order in which things
    // happened.
    review.log = extraction.log + review.log;
    // Kept whole for teachLayout, which parses these words again.
    m_extraction = extraction;
    showReview(review);
}

// Does what a scan does after a successful extraction, with the result handed in, so neither a
// file dialog nor a PDF reading is involved.
void ImportPdfPage::readExtractionForTest(const QString& pdfPath, const PdfExtractionResult& extraction)
{
    clearReview();
    m_selectedPdf = pdfPath;
    m_pathLabel->setText(pdfPath);
    readExtraction(extraction);
}

// Starts one step later than readExtractionForTest, with a review that is already parsed.
void ImportPdfPage::setReviewForTest(const SettlementParseResult& review)
{
    clearReview();
    m_selectedPdf = review.pdfPath;
    m_pathLabel->setText(review.pdfPath);
    // The extraction is rebuilt from the review's text, pages and words, so that teachLayout has
    // something to parse here as well.
    m_extraction.ok = true;
    m_extraction.text = review.rawText;
    m_extraction.pages = review.pages;
    m_extraction.words = review.words;
    showReview(review);
}

// Tells a taught layout from the general readers. "table", "records", "lines" and an empty name
// mean that no layout was used; anything else in readerUsed is the name of the layout, compared
// exactly.
QString ImportPdfPage::takenLayoutName() const
{
    const QString reader = m_review.readerUsed.trimmed();
    if (reader.isEmpty() || reader == QLatin1String("table") || reader == QLatin1String("records") ||
        reader == QLatin1String("lines"))
        return QString();
    return reader;
}

// Makes the given review the current one and redraws the whole page from it. Rows edited or added
// by hand in the previous review are replaced with it.
void ImportPdfPage::showReview(const SettlementParseResult& review)
{
    m_review = review;
    const QString layout = takenLayoutName();
    // The note is added only when the log does not mention the layout's name yet, so a reading
    // that already reported it, as teachLayout does, is not reported twice.
    if (!layout.isEmpty() && !m_review.log.join(QLatin1Char('\n')).contains(layout))
        m_review.log << QStringLiteral("Read with the layout taught for %1.").arg(layout);
    // Must come before the log view and the grid are filled: it can untick rows and add a line to
    // the log, and both have to be seen.
    markStoredRows();
    updateSummary();
    updatePagesTable();
    updateLogView();
    refreshReviewGrid();
    updateFullText();
    updateReconciliation();
    updateLayoutButtons();
    if (m_review.rawText.isEmpty() && m_review.rows.isEmpty())
        return;
    QString status =
        QStringLiteral("Parsed %1 Fuel/DEF review row(s). Review carefully before applying import.")
            .arg(m_review.rows.size());
    // Unlike needsALook this counts unticked rows too, since they are tinted in the grid all the
    // same. Mended rows are counted apart, so no row falls into both figures.
    const auto toCheck =
        std::count_if(m_review.rows.cbegin(), m_review.rows.cend(),
                      [](const ReviewRow& row) { return !row.mended && !row.suspectReason.isEmpty(); });
    const auto putRight = std::count_if(m_review.rows.cbegin(), m_review.rows.cend(),
                                        [](const ReviewRow& row) { return row.mended; });
    if (toCheck > 0)
        status += QStringLiteral(" %1 tinted row(s) need a look; hover over a row to see why.").arg(toCheck);
    if (putRight > 0)
        status +=
            QStringLiteral(" %1 row(s) were put right when read; the Check column says how.").arg(putRight);
    if (!m_alreadyStored.isEmpty())
        status += QStringLiteral(" %1 row(s) already stored are left out unless you tick them.")
                      .arg(m_alreadyStored.size());
    // The hint to teach a layout also appears when rows were found but only by the "lines" reader.
    // It needs words to teach on, and is left out when a taught layout was used already.
    const bool noTable = m_review.rows.isEmpty() || m_review.readerUsed == QLatin1String("lines");
    if (noTable && !m_review.words.isEmpty() && layout.isEmpty())
        status +=
            QStringLiteral(" No fuel table was recognised: Teach Layout... shows the program its columns.");
    setStatus(status);
}

// Unticks the rows that an earlier import wrote, so a statement imported in part can be completed.
// With 5 writable rows of which 2 are stored, those 2 are unticked; with none or all 5 stored,
// nothing is changed.
void ImportPdfPage::markStoredRows()
{
    m_alreadyStored.clear();
    // Without a payweek or without rows the database is not asked.
    if (m_review.payweek.trimmed().isEmpty() || m_review.rows.isEmpty())
        return;
    const StoredRows stored = ImportRepository::alreadyStored(m_review, tripsStore());
    // all of them stored: the apply refuses the statement and names the earlier import
    if (stored.rowIds.isEmpty() || stored.rowIds.size() == stored.writableRows)
        return;
    // The tick is changed in m_review itself, which the dry run and the apply work on. The id set
    // only drives the grid's mark and tint, so a row ticked again by hand keeps its "Already
    // stored" mark.
    for (ReviewRow& row : m_review.rows) {
        if (stored.rowIds.contains(row.id)) {
            row.enabled = false;
            m_alreadyStored.insert(row.id);
        }
    }
    m_review.log << QStringLiteral(
                        "%1 row(s) were already stored by the import of %2 (history ID %3); they are "
                        "left out unless you tick them.")
                        .arg(stored.rowIds.size())
                        .arg(stored.createdAt)
                        .arg(stored.historyId);
}

// Gives the sentences of the reconciliation label as plain text, without colour or markup; a
// statement without totals gives an empty list.
QStringList ImportPdfPage::reconciliationLines() const
{
    QStringList lines;
    for (const StatementSum& sum : m_review.sums)
        lines << reconciliationLine(sum);
    return lines;
}

void ImportPdfPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // the difference's red and the rows' tints are made for the theme: a new theme makes them anew
    if (event->type() == QEvent::PaletteChange && m_reconciliationLabel) {
        updateReconciliation();
        if (m_reviewGrid)
            m_reviewGrid->viewport()->update();
    }
}

// Has three outcomes: a line for each total, a sentence that there are no totals, or a hidden
// label when there is nothing to compare.
void ImportPdfPage::updateReconciliation()
{
    if (m_review.sums.isEmpty()) {
        // Both rows and words are needed before the page says that the statement gives no totals.
        // A row added by hand with no statement loaded does not bring the sentence up.
        const bool read = !m_review.rows.isEmpty() && !m_review.words.isEmpty();
        m_reconciliationLabel->setText(
            read ? QStringLiteral("The statement gives no totals to check the rows against.") : QString());
        m_reconciliationLabel->setVisible(read);
        return;
    }
    const QString red = warningColor(palette()).name();
    QStringList html;
    for (const StatementSum& sum : m_review.sums) {
        // The label shows rich text and the total's name comes from the PDF, so it is escaped
        // first; a "<" or "&" in it would otherwise be taken as markup.
        const QString line = reconciliationLine(sum).toHtmlEscaped();
        html << (sum.matches() ? line : QStringLiteral("<span style=\"color:%1\">%2</span>").arg(red, line));
    }
    m_reconciliationLabel->setText(html.join(QStringLiteral("<br>")));
    m_reconciliationLabel->setVisible(true);
}

// Teach needs words on which a header line can be picked. Forget needs the layout that read this
// statement to be among the saved ones, so a layout just taught under a new name leaves it off
// until applyImport has saved it.
void ImportPdfPage::updateLayoutButtons()
{
    m_teachButton->setEnabled(!m_review.words.isEmpty());
    const QString layout = takenLayoutName();
    bool saved = false;
    for (const StatementLayout& taught : StatementLayouts::load())
        saved = saved || (!layout.isEmpty() && taught.name == layout);
    m_forgetButton->setEnabled(saved);
}

// The texts are set after clearReview, because its updateSummary writes "(not found)", which is
// meant for a statement that was read; "(not loaded)" then replaces it.
void ImportPdfPage::clearAll()
{
    clearReview();
    m_selectedPdf.clear();
    m_pathLabel->setText(QStringLiteral("No PDF selected."));
    m_summaryLabel->setText(QStringLiteral("Truck: (not loaded) | Payweek: (not loaded) | Fuel/DEF Rows: 0"));
    setStatus(QStringLiteral("Ready"));
}

// The row figure counts all review rows, unticked ones too, so it can be higher than the number
// that an import writes.
void ImportPdfPage::updateSummary()
{
    const QString notFound = QStringLiteral("(not found)");
    m_summaryLabel->setText(QStringLiteral("Truck: %1 | Payweek: %2 | Fuel/DEF Rows: %3")
                                .arg(m_review.truckNumber.isEmpty() ? notFound : m_review.truckNumber,
                                     m_review.payweek.isEmpty() ? notFound : m_review.payweek)
                                .arg(m_review.rows.size()));
}

void ImportPdfPage::updatePagesTable()
{
    // Going to zero rows first drops the items of the previous statement before the new count is
    // set.
    m_pagesTable->setRowCount(0);
    m_pagesTable->setRowCount(int(m_review.pages.size()));
    for (int i = 0; i < m_review.pages.size(); ++i) {
        m_pagesTable->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        // The cut to 500 characters comes before the white space is collapsed, so a page with much
        // empty space shows a shorter preview. Page numbers start at 1, the list at 0.
        m_pagesTable->setItem(i, 1, new QTableWidgetItem(m_review.pages.at(i).left(500).simplified()));
    }
    fitColumnsToWidestTexts(m_pagesTable);
}

void ImportPdfPage::updateLogView()
{
    m_logView->setPlainText(m_review.log.join(QLatin1Char('\n')));
}

void ImportPdfPage::updateFullText()
{
    m_fullTextView->setPlainText(m_review.rawText);
}

// Hands the rows of m_review to the grid's model and must follow each change of them, as the model
// is not told of it otherwise. The selection is lost on the way, so callers that want a row
// selected choose it again by id.
void ImportPdfPage::refreshReviewGrid()
{
    // dropping the old rows drops the selection too, and the editor follows it
    const bool hadSelection = m_reviewGrid->selectionModel()->hasSelection();
    m_reviewModel->setRecords(m_review.rows);
    // Called directly so the editor follows even if the selection model sends no signal. When
    // nothing was selected before, the editor is left as it is.
    if (hadSelection)
        onReviewSelectionChanged();
    fitColumnsToWidestTexts(m_reviewGrid);
    updateSummary();
}

// Turns the selected grid row into an index in m_review.rows by its id, so the two lists need not
// have the same order: a row shown first with id 7 that stands fourth in the review gives 3. No
// selection or no match gives -1, which callers test before they use the index.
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

// Looks the row up in the model's records, so refreshReviewGrid has to run first for a new row to
// be found. Selecting it triggers onReviewSelectionChanged, which loads the editor. An unknown id
// leaves the selection alone.
void ImportPdfPage::selectGridRowWithId(int id)
{
    const QList<ReviewRow>& rows = m_reviewModel->records();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id == id) {
            m_reviewGrid->clearSelection();
            m_reviewGrid->selectRow(row);
            return;
        }
    }
}

// The editor is filled from m_review and not from the grid's model, since m_review is what saving
// changes.
void ImportPdfPage::onReviewSelectionChanged()
{
    const int index = selectedReviewIndex();
    if (index >= 0)
        loadEditor(m_review.rows.at(index));
    else
        clearEditor();
}

// Fills the editor from one row. The figures are written with two decimals, gallons with three,
// and saving reads these texts back, so a saved row holds its figures as they are shown here.
void ImportPdfPage::loadEditor(const ReviewRow& row)
{
    m_useCheck->setChecked(row.enabled);
    const int dataset = m_datasetCombo->findText(row.dataset, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (dataset >= 0)
        m_datasetCombo->setCurrentIndex(dataset);
    m_tripEdit->setText(row.trip_no);
    m_descriptionEdit->setText(row.description);
    m_routeCombo->setCurrentIndex(m_routeCombo->findText(QStringLiteral("fuel_detail")));
    m_amountEdit->setText(formatFixed(row.amount, 2));
    m_costEdit->setText(formatFixed(row.cost, 2));
    m_discountEdit->setText(formatFixed(row.discount, 2));
    m_gallonsEdit->setText(formatFixed(row.gallons, 3));
    m_notesEdit->setPlainText(row.source_line);
}

// Sets the state for no selected row: ticked, the first entry of both hidden choosers, and blank
// fields. Nothing here reaches a review row, because saving needs a selection.
void ImportPdfPage::clearEditor()
{
    m_useCheck->setChecked(true);
    m_datasetCombo->setCurrentIndex(0);
    m_routeCombo->setCurrentIndex(0);
    for (QLineEdit* edit :
         {m_tripEdit, m_descriptionEdit, m_amountEdit, m_costEdit, m_discountEdit, m_gallonsEdit})
        edit->clear();
    m_notesEdit->clear();
}

// Adds a ticked row with preset texts, then selects it so the editor is ready for its trip and
// figures. It is not compared with the stored rows, as markStoredRows runs only when a review is
// shown.
void ImportPdfPage::addManualRow()
{
    ReviewRow row;
    row.enabled = true;
    row.dataset = QStringLiteral("Manual Fuel");
    row.route = QStringLiteral("fuel_detail");
    row.description = QStringLiteral("Truck Fuel");
    row.source_line = QStringLiteral("Added manually in Fuel/DEF review grid.");
    m_review.addRow(row);
    // The id is read back from the row as the review holds it, since addRow was given the local
    // one. It must be taken before the refresh so that the new row can be found in the grid.
    const int id = m_review.rows.last().id;
    refreshReviewGrid();
    selectGridRowWithId(id);
    setStatus(QStringLiteral("Added manual Fuel/DEF review row."));
}

void ImportPdfPage::deleteSelectedRow()
{
    const int index = selectedReviewIndex();
    if (index < 0) {
        UserPrompts::information(this, QStringLiteral("Delete Row"),
                                 QStringLiteral("Select a review row first."));
        return;
    }
    // Takes the row out of the review only; the database is not touched.
    m_review.rows.removeAt(index);
    refreshReviewGrid();
    clearEditor();
    setStatus(QStringLiteral("Deleted selected review row."));
}

// Writes the editor into the selected row of m_review. All fields have to be read before
// refreshReviewGrid, because the refresh drops the selection and that empties the editor.
void ImportPdfPage::saveEditorToSelectedRow()
{
    const int index = selectedReviewIndex();
    if (index < 0) {
        UserPrompts::information(this, QStringLiteral("Save Row"),
                                 QStringLiteral("Select a review row first."));
        return;
    }
    // A reference into the review's list, so the assignments below change the row that a dry run
    // or an apply will read, with no further step.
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
    // The row keeps its id through the edit, and by it the same row is selected again once the
    // grid has been filled anew.
    const int id = row.id;
    refreshReviewGrid();
    selectGridRowWithId(id);
    setStatus(QStringLiteral("Saved editor changes to selected review row."));
}

// Adds a blank line, the heading and the lines to the review's own log, so they last until the
// next statement or Clear. An empty heading leaves just the blank line and the text.
void ImportPdfPage::appendLog(const QStringList& heading, const QStringList& lines)
{
    m_review.log << QString() << heading << lines;
    updateLogView();
}

// Tries the import on the rows as they stand and shows what it would do. The lines go to the log
// whether it passes or is blocked, before the message box opens.
void ImportPdfPage::previewImport()
{
    setStatus(QStringLiteral("Running dry-run import preview..."));
    const ImportResult result = ImportRepository::dryRun(m_review, tripsStore());
    appendLog({QStringLiteral("IMPORT DRY-RUN PREVIEW"), QStringLiteral("----------------------")},
              result.lines);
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

// Returns true when no ticked row is suspect, without asking, or when the user agrees to write
// them as they are. No is the preset answer, so a quick Enter does not write doubtful rows.
bool ImportPdfPage::askAboutRowsToCheck()
{
    QStringList named;
    for (int i = 0; i < m_review.rows.size(); ++i) {
        const ReviewRow& row = m_review.rows.at(i);
        if (needsALook(row))
            named << QStringLiteral("Row %1 (%2, trip %3): %4")
                         .arg(i + 1)
                         .arg(row.description.trimmed(), row.trip_no.trimmed(), row.suspectReason.trimmed());
    }
    if (named.isEmpty())
        return true;
    const QString text =
        QStringLiteral("%1 tinted row(s) do not add up or were hard to read:\n%2\n\nWrite them as "
                       "they stand?")
            .arg(named.size())
            .arg(named.join(QLatin1Char('\n')));
    return UserPrompts::question(this, QStringLiteral("Rows to Check"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Words the last question from the dry run's counts and trip numbers and from the statement's
// totals, so it tells what the apply is about to write. It changes nothing itself.
QString ImportPdfPage::confirmationText(const ImportResult& preview) const
{
    QStringList lines;
    lines << QStringLiteral("%1 fuel row(s) will be written to trip(s) %2.")
                 .arg(preview.fuelDetailRows)
                 .arg(preview.tripNumbers.join(QStringLiteral(", ")));
    if (preview.skippedRows > 0)
        lines << QStringLiteral("%1 row(s) are left out: unticked, or their trip is not stored.")
                     .arg(preview.skippedRows);
    // Gathers the totals that do not match. An empty list has two meanings, which the branches
    // below keep apart: no totals at all, or totals that all agree.
    QList<StatementSum> differing;
    for (const StatementSum& sum : m_review.sums)
        if (!sum.matches())
            differing << sum;
    if (m_review.sums.isEmpty()) {
        lines << QStringLiteral("The statement gives no totals to check the rows against.");
    } else if (differing.isEmpty()) {
        lines << QStringLiteral("The rows agree with the statement's totals.");
    } else {
        // Only the first differing total is spelled out and the others are counted: with three
        // that differ, the line ends "2 more total(s) differ." Stated 500.00 and read 450.00 give
        // "50.00 missing".
        const StatementSum& sum = differing.first();
        const double difference = sum.stated - sum.read;
        QString line =
            QStringLiteral("The rows do not agree with the statement: %1 is %2, the rows read %3 (%4 %5).")
                .arg(sum.label.trimmed(), sumFigure(sum, sum.stated), sumFigure(sum, sum.read),
                     sumFigure(sum, std::abs(difference)),
                     difference > 0 ? QStringLiteral("missing") : QStringLiteral("too much"));
        if (differing.size() > 1)
            line += QStringLiteral(" %1 more total(s) differ.").arg(differing.size() - 1);
        lines << line;
    }
    lines << QStringLiteral("Nothing else is changed, and the import is recorded in the import history.")
          << QStringLiteral("Write these rows now?");
    return lines.join(QLatin1Char('\n'));
}

// Passes four gates before it writes: a dry run, the question about suspect rows, the final
// confirmation and a backup. Failing or declining any of them returns with its own status and
// before apply is called, so the order of the steps must stay.
void ImportPdfPage::applyImport()
{
    setStatus(QStringLiteral("Running final dry-run before import..."));
    // Runs a dry run of its own instead of relying on the Dry-Run button, which may not have been
    // used or may have been followed by edits. Its counts also feed the confirmation text.
    const ImportResult preview = ImportRepository::dryRun(m_review, tripsStore());
    if (!preview.ok) {
        appendLog(
            {QStringLiteral("FINAL IMPORT PREVIEW BLOCKED"), QStringLiteral("----------------------------")},
            preview.lines);
        UserPrompts::warning(this, QStringLiteral("Import Blocked"),
                             reportText(preview, QStringLiteral("Import Blocked Before Write")));
        setStatus(QStringLiteral("Import blocked before write. No database rows were written."));
        return;
    }
    if (!askAboutRowsToCheck()) {
        setStatus(QStringLiteral("Import cancelled: correct or untick the tinted rows, then apply again. No "
                                 "database rows were written."));
        return;
    }
    if (UserPrompts::question(this, QStringLiteral("Final Import Confirmation"), confirmationText(preview),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        setStatus(QStringLiteral("Import cancelled after dry-run preview. No database rows were written."));
        return;
    }
    // The backup comes after the last question, so a cancelled import makes none, and before the
    // write, so it holds the database without the new rows.
    if (!BackupGuard::backupBefore(this, QStringLiteral("the PDF import"), m_session, tripsPath(),
                                   m_session ? m_session->locationsPath() : QString())) {
        setStatus(
            QStringLiteral("Import cancelled: no backup could be made. No database rows were written."));
        return;
    }
    setStatus(QStringLiteral("Applying Fuel/DEF import..."));
    const ImportResult result = ImportRepository::apply(m_review, tripsStore());
    // The result's lines are logged for a failure as well as for a success, as the failure status
    // sends the reader to the log.
    if (!result.lines.isEmpty())
        appendLog({QStringLiteral("IMPORT APPLY RESULT"), QStringLiteral("-------------------")},
                  result.lines);
    if (result.ok) {
        QString keptLayout;
        // A taught layout is saved only now, when its rows have been confirmed and written. A
        // trial that never led to an import leaves the saved layouts as they were.
        if (m_hasPendingLayout) {
            if (StatementLayouts::save(m_pendingLayout)) {
                keptLayout = m_pendingLayout.name;
                appendLog({},
                          {QStringLiteral("The layout %1 is kept: statements like this one are read with it "
                                          "from now on.")
                               .arg(m_pendingLayout.name)});
            } else {
                appendLog({}, {QStringLiteral("The layout %1 could not be kept in the settings.")
                                   .arg(m_pendingLayout.name)});
            }
            // The layout stops being pending whether or not it could be saved, so a second apply
            // does not try again. The buttons are updated since Forget can be used once the layout
            // is among the saved ones.
            m_hasPendingLayout = false;
            updateLayoutButtons();
        }
        UserPrompts::information(this, QStringLiteral("Import Applied"),
                                 reportText(result, QStringLiteral("Import Applied")));
        setStatus(
            keptLayout.isEmpty()
                ? QStringLiteral("Fuel/DEF import applied safely. Import History refreshed.")
                : QStringLiteral("Fuel/DEF import applied safely; the layout %1 is kept.").arg(keptLayout));
        // Comes last, after the write, the log and the status are done, and only for a successful
        // import.
        emit importAppliedSuccessfully();
    } else {
        UserPrompts::warning(this, QStringLiteral("Import Blocked / Failed"),
                             reportText(result, QStringLiteral("Import Blocked / Failed")));
        setStatus(QStringLiteral("Import was blocked or failed. See pipeline log."));
    }
}

namespace {

// The widgets of the Teach Layout dialog that its steps read and fill.
struct TeachWidgets
{
    // The widgets belong to the dialog and go with it, so these pointers are good only while it
    // lives. The entries of this chooser stand in the order of the statement's lines, which makes
    // its index the line's index.
    QComboBox* headerCombo = nullptr;
    QLineEdit* nameEdit = nullptr;
    QTableWidget* cells = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

// the line whose cells name the most known columns: the likeliest header of the fuel purchases
int likeliestHeaderLine(const QList<StatementLine>& lines)
{
    int best = 0;
    // Starting at -1 lets the first line win even when no cell is recognised. Only a higher count
    // replaces it, so the earliest of equals stays: counts of 0, 4 and 4 give index 1.
    int bestHits = -1;
    for (int i = 0; i < lines.size(); ++i) {
        int hits = 0;
        for (const QString& cell : StatementWords::cellsOf(lines.at(i)))
            hits += StatementWords::fieldOfHeader(cell) != StatementField::None ? 1 : 0;
        if (hits > bestHits) {
            best = i;
            bestHits = hits;
        }
    }
    return best;
}

// Only builds the dialog. The connections are made in teachLayout afterwards, so the index changes
// while the header chooser is being filled set nothing off.
TeachWidgets buildTeachDialog(QDialog& dialog, const QList<StatementLine>& lines)
{
    TeachWidgets w;
    dialog.setObjectName(QStringLiteral("teachLayoutDialog"));
    dialog.setWindowTitle(QStringLiteral("Teach Layout"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro =
        new QLabel(QStringLiteral("Pick the line that heads the fuel purchases, then say what each of its "
                                  "columns holds. The program reads the statement again with them."),
                   &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    w.headerCombo = new QComboBox(&dialog);
    w.headerCombo->setObjectName(QStringLiteral("headerLineCombo"));
    // One entry per line, none left out, because the index is used directly to look up the line.
    // Pages count from 0 in the data and from 1 on screen.
    for (const StatementLine& line : lines)
        w.headerCombo->addItem(QStringLiteral("Page %1: %2").arg(line.page + 1).arg(line.text()));
    form->addRow(QStringLiteral("Header line:"), w.headerCombo);
    w.nameEdit = new QLineEdit(&dialog);
    w.nameEdit->setObjectName(QStringLiteral("layoutNameEdit"));
    form->addRow(QStringLiteral("Carrier's name:"), w.nameEdit);
    layout->addLayout(form);
    w.cells = new QTableWidget(0, 2, &dialog);
    w.cells->setObjectName(QStringLiteral("cellFieldsTable"));
    w.cells->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Holds")});
    w.cells->horizontalHeader()->setStretchLastSection(true);
    w.cells->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(w.cells);
    w.buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    w.buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("teachOkButton"));
    w.buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Read Again"));
    w.buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("teachCancelButton"));
    layout->addWidget(w.buttons);
    return w;
}

// One row per cell of the chosen header line, each with a chooser of what the column holds.
void fillCellChoosers(const TeachWidgets& w, const QList<StatementLine>& lines, int index)
{
    // None has to stay first: it is the entry a column gets when its heading is not recognised.
    static const QList<StatementField> fields{
        StatementField::None,    StatementField::Date,  StatementField::Location, StatementField::Product,
        StatementField::Gallons, StatementField::Price, StatementField::Amount,   StatementField::Discount,
        StatementField::Net,     StatementField::Trip,  StatementField::Truck};
    // the choosers of the line shown before go at once, so none is left to answer for a column
    for (QComboBox* chooser : w.cells->findChildren<QComboBox*>())
        delete chooser;
    w.cells->setRowCount(0);
    // A chooser without a selection reports -1; the table then stays empty.
    if (index < 0 || index >= lines.size())
        return;
    const QStringList texts = StatementWords::cellsOf(lines.at(index));
    w.cells->setRowCount(int(texts.size()));
    for (int c = 0; c < texts.size(); ++c) {
        w.cells->setItem(c, 0, new QTableWidgetItem(texts.at(c)));
        auto* chooser = new QComboBox(w.cells);
        chooser->setObjectName(QStringLiteral("fieldChooser%1").arg(c));
        // The field's number travels as the item's data, and layoutFromDialog reads it from there,
        // so the shown names can change freely.
        for (const StatementField field : fields)
            chooser->addItem(StatementWords::fieldName(field), int(field));
        // Presets the field guessed from the heading. A field that is not in the list gives -1,
        // which max turns into 0, the None entry.
        chooser->setCurrentIndex(
            std::max(0, int(fields.indexOf(StatementWords::fieldOfHeader(texts.at(c))))));
        w.cells->setCellWidget(c, 1, chooser);
    }
    // The name is proposed anew for each header line picked and replaces what was typed. With no
    // carrier words above the line, the headings themselves are joined into a name.
    const QStringList carrier = carrierWords(lines, index);
    w.nameEdit->setText(carrier.isEmpty() ? texts.join(QLatin1Char(' ')) : carrier.join(QLatin1Char(' ')));
}

// Reads the table back into a layout, where headerCells and cellFields go by the same index: entry
// 2 of one describes entry 2 of the other.
StatementLayout layoutFromDialog(const TeachWidgets& w)
{
    StatementLayout taught;
    // Simplifying turns a name of nothing but spaces into an empty one, which layoutIsComplete
    // then refuses.
    taught.name = w.nameEdit->text().simplified();
    for (int c = 0; c < w.cells->rowCount(); ++c) {
        taught.headerCells << w.cells->item(c, 0)->text();
        const auto* chooser = qobject_cast<QComboBox*>(w.cells->cellWidget(c, 1));
        // An entry is added even if a row has no chooser, so both lists keep the same length.
        taught.cellFields << StatementField(chooser ? chooser->currentData().toInt() : 0);
    }
    return taught;
}

// a layout needs a name and a column of what was charged; the dialog stays open until it has both
bool layoutIsComplete(QDialog& dialog, const StatementLayout& taught)
{
    if (taught.name.isEmpty()) {
        UserPrompts::warning(&dialog, QStringLiteral("Teach Layout"),
                             QStringLiteral("Name the layout after the carrier, so you know it again."));
        return false;
    }
    // One of the two is enough, as either says what was charged; the other columns may all stay at
    // None.
    if (!taught.cellFields.contains(StatementField::Amount) &&
        !taught.cellFields.contains(StatementField::Net)) {
        UserPrompts::warning(
            &dialog, QStringLiteral("Teach Layout"),
            QStringLiteral("Choose the column that holds what was charged (Amount or Net)."));
        return false;
    }
    return true;
}

// the header line's words with letters and the carrier's words mark a statement the layout fits
void addMarkerWords(StatementLayout& taught, const QList<StatementLine>& lines, int header)
{
    // Words are kept in lower case and once each, and need at least one letter: headings "Gallons
    // Amount Amount 12.50" add "gallons" and "amount". This is looser than carrierWords, so
    // "price/gal" is kept as well.
    for (const StatementWord& word : lines.at(header).words) {
        const QString text = word.text.trimmed().toLower();
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); }) &&
            !taught.markerWords.contains(text))
            taught.markerWords << text;
    }
    for (const QString& word : carrierWords(lines, header))
        if (!taught.markerWords.contains(word.toLower()))
            taught.markerWords << word.toLower();
}

} // namespace

// Lets the user name the header line and its columns, reads the same words again with that layout
// and shows the result. The new reading replaces the rows, edited and added ones too. The layout
// itself is only held as pending here; applyImport saves it.
void ImportPdfPage::teachLayout()
{
    const QList<StatementLine> lines = StatementWords::linesOf(m_review.words);
    if (lines.isEmpty()) {
        UserPrompts::information(
            this, QStringLiteral("Teach Layout"),
            QStringLiteral("Scan a statement first: the layout is taught on its lines."));
        return;
    }
    QDialog dialog(this);
    const TeachWidgets widgets = buildTeachDialog(dialog, lines);
    const int best = likeliestHeaderLine(lines);
    // The lambda refers to locals of this method, which holds because exec() below does not return
    // until the dialog is closed.
    connect(widgets.headerCombo, &QComboBox::currentIndexChanged, &dialog,
            [&](int index) { fillCellChoosers(widgets, lines, index); });
    widgets.headerCombo->setCurrentIndex(best);
    // Needed besides setCurrentIndex: the chooser already stands at 0 after filling, so a best
    // line of 0 sends no change signal and the table would stay empty. For another line the table
    // is filled twice, and each filling starts from scratch.
    fillCellChoosers(widgets, lines, best);

    StatementLayout taught;
    connect(widgets.buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The OK button goes through this check and not straight to accept, so an incomplete layout
    // keeps the dialog open with its choices. The last reading stays in taught for use after
    // exec().
    connect(widgets.buttons, &QDialogButtonBox::accepted, &dialog, [&]() {
        taught = layoutFromDialog(widgets);
        if (layoutIsComplete(dialog, taught))
            dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The dialog is closed but still exists until this method ends, so its chooser can be read.
    const int header = widgets.headerCombo->currentIndex();
    addMarkerWords(taught, lines, header);
    taught.taughtAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));

    // The log is taken over from the current review, so the scan's history stays visible. It
    // replaces the log of the new parse, and one line with the row count is added.
    const QStringList logBefore = m_review.log;
    SettlementParseResult again = SettlementParser::parseWithLayout(m_review.pdfPath, m_extraction, taught);
    again.log = logBefore;
    again.log << QString()
              << QStringLiteral("Read again with the layout you taught for %1: %2 row(s).")
                     .arg(taught.name)
                     .arg(again.rows.size());
    // If the parser names no reader, the layout's name is filled in, so that takenLayoutName sees
    // a taught layout and the hint to teach one is not given again.
    if (again.readerUsed.trimmed().isEmpty())
        again.readerUsed = taught.name;
    showReview(again); // the extraction stays: a second lesson reads the same words
    // Held until an import succeeds or the review is cleared; teaching again replaces it. It is
    // kept as pending even if no rows were found.
    m_pendingLayout = taught;
    m_hasPendingLayout = true;
    // With rows, the note is added to the status that showReview has just set; without rows, that
    // status is replaced by advice to choose again.
    if (!again.rows.isEmpty())
        setStatus(m_statusLabel->text() +
                  QStringLiteral(" The layout %1 is kept when you apply the import.").arg(taught.name));
    else
        setStatus(QStringLiteral(
            "No rows were found under that header line. Teach Layout... lets you choose again."));
}

// Removes the saved layout that read this statement. The rows already in the review stay as they
// are; only a new scan reads the statement without it.
void ImportPdfPage::forgetLayout()
{
    const QString name = takenLayoutName();
    if (name.isEmpty())
        return;
    if (UserPrompts::question(
            this, QStringLiteral("Forget Layout"),
            QStringLiteral("Forget the layout taught for %1? Its statements are then read as any "
                           "other statement.")
                .arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!StatementLayouts::forget(name)) {
        UserPrompts::warning(
            this, QStringLiteral("Forget Layout"),
            QStringLiteral("The layout %1 could not be removed from the settings.").arg(name));
        return;
    }
    // A pending layout of the same name is dropped too, or the next successful apply would save it
    // again.
    if (m_hasPendingLayout && m_pendingLayout.name == name)
        m_hasPendingLayout = false;
    appendLog({}, {QStringLiteral("The layout taught for %1 was forgotten.").arg(name)});
    // The layout is no longer among the saved ones, so this turns the Forget button off.
    updateLayoutButtons();
    setStatus(QStringLiteral("The layout %1 was forgotten; scan again to read the statement without it.")
                  .arg(name));
}

// Asks the session at each use and keeps no copy, so the backup goes by the path the session has
// at that moment. Without a session the path is empty.
QString ImportPdfPage::tripsPath() const
{
    return m_session ? m_session->tripsPath() : QString();
}

// Asked anew for the stored-row check, the dry run and the apply, so each works on the store the
// session has then. Without a session it is a default StoreLocation.
StoreLocation ImportPdfPage::tripsStore() const
{
    return m_session ? m_session->tripsStore() : StoreLocation();
}
