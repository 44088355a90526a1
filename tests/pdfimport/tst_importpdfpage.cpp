/*
 * Drives the PDF import page the way a driver would: it clicks buttons found by object name,
 * answers file dialogs and questions from a script, and checks labels, grid, editor, log and
 * database counts. The sample statement PDF is written once, while init() gives each test its own
 * databases, working directory, prompt script and page, which cleanup() takes down again. An
 * answer has to be queued before the click that opens its box. Tests that need figures or word
 * positions the sample lacks skip the PDF and hand the page a review or extraction built by the
 * helpers in the unnamed namespace.
 */
#include "common/TableRoles.h"
#include "common/ThemeColors.h"
#include "pdfimport/ImportPdfPage.h"
#include "pdfimport/ImportRepository.h"
#include "support/PdfTestSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/ThemePalettes.h"

#include "statements/PdfTextExtractor.h"
#include "statements/StatementWords.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace PdfTestSupport;
using UserPrompts::Kind;

// Qt Test runs the private slots in the order they are declared. No test relies on what an earlier
// one stored, because databases and page are new each time; only the folder of PDF files and its
// sample statement are shared.
class TestImportPdfPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // init() and cleanup() run around each data row too, so the two rows of a data-driven test do
    // not see each other's imports.
    void init();
    void cleanup();
    void rowsThatDoNotAddUpAreMarked();

    void startsCleared();
    void scanWithoutPdfAsksForOne();
    void chooseAndScanFillsTheReview();
    void failedExtractionLeavesAnEmptyReview();
    void editorChangesRows();
    void deleteAndSaveNeedASelection();
    void rebuiltGridAndClearEmptyTheEditor();
    void gridCellsAreNotEditedInPlace();
    void dryRunThenApplyThenBlockedRepeat();
    void cancelledConfirmationWritesNothing();
    void blockedDryRunReport();
    void failingWriteIsReported();

    // Qt Test pairs a slot with the one of the same name ending in _data, and runs it once per row
    // added there. Renaming one of the two breaks the pair.
    void choosingAnotherPdfDropsThePreviousRows_data();
    void choosingAnotherPdfDropsThePreviousRows();
    void reconciliationAboveTheGrid_data();
    void reconciliationAboveTheGrid();
    void differenceReadsOnADarkPalette();
    void applyAsksAboutRowsToCheck_data();
    void applyAsksAboutRowsToCheck();
    void partlyStoredStatementMarksThoseRows();
    void taughtLayoutReadsTheNextStatement();

private:
    // Looks the widget up by type and object name at any depth below the page, so the object names
    // used in this file are a contract with the page. The lookup is repeated on each call, which
    // keeps it right after a test has replaced m_page.
    template <typename T> T* child(const QString& name)
    {
        T* widget = m_page->findChild<T*>(name);
        // Stops the whole run with the missing name, since the callers use the pointer at once and
        // could not go on with null.
        if (!widget)
            qFatal("missing widget %s", qPrintable(name));
        return widget;
    }
    // The tests check the outcome directly after this call, so whatever answers the click will
    // need must already be queued.
    void click(const QString& button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    QString text(const QString& label) { return child<QLabel>(label)->text(); }
    // The grid is reached as a plain view and its model, so the tests read what is displayed and
    // do not depend on the model's own class.
    QTableView* grid() { return child<QTableView>("reviewGrid"); }
    int gridRows() { return grid()->model()->rowCount(); }
    // Returns the display text. Columns: 0 use, 1 dataset, 2 trip, 3 description, 4 route, 5
    // amount, 6 cost, 7 discount, 8 gallons, 9 source line, 10 check. The numbers count hidden
    // columns too.
    QString cell(int row, int column) { return grid()->model()->index(row, column).data().toString(); }
    // For what the display text does not show: tints, tooltips and the roles from TableRoles.
    QVariant cellData(int row, int column, int role)
    {
        return grid()->model()->index(row, column).data(role);
    }
    // what the driver reads in every box so far: no fingerprints, class names or route codes
    void checkBoxesSpeakPlainly()
    {
        // match() searches anywhere in the text, so a hash in the middle of a sentence is found as
        // well. Being static, the pattern is compiled once.
        static const QRegularExpression hash(QStringLiteral("[0-9a-f]{64}"));
        // The script keeps the prompts of the whole test, so the tests call this as their last
        // step to cover each box they opened. A failed check here returns from this helper alone,
        // but still fails the test.
        for (const UserPrompts::Prompt& prompt : m_prompts->prompts()) {
            QVERIFY2(!hash.match(prompt.text).hasMatch(), qPrintable(prompt.text));
            for (const char* code : {"SettlementParser", "fuel_detail", "Deduction Fuel", "Source hash"})
                QVERIFY2(!prompt.text.contains(QLatin1String(code)), qPrintable(prompt.text));
        }
    }
    void selectRow(int row) { grid()->selectRow(row); }
    void scanStatement();
    qint64 count(const QString& table)
    {
        // The table name is joined into the SQL because a bound value cannot stand for a table.
        // The callers pass fixed names.
        return Fixture::scalar(m_db->trips(), "SELECT COUNT(*) FROM " + table).toLongLong();
    }

    // Lives as long as the test object, so a PDF written by one test is still there for the next;
    // Qt removes the folder when the object is destroyed.
    QTemporaryDir m_files;
    // Written once by initTestCase() and read by many tests. A test that needs other contents
    // writes a file of its own beside it.
    QString m_pdf;
    // This pointer and the three below are owned by hand: created in init(), deleted in cleanup().
    TestDatabases* m_db = nullptr;
    WorkingDirectory* m_cwd = nullptr;
    ScriptedPrompts* m_prompts = nullptr;
    ImportPdfPage* m_page = nullptr;
};

void TestImportPdfPage::initTestCase()
{
    // When a check fails in initTestCase(), Qt Test runs none of the tests, so they never meet a
    // missing folder or PDF.
    QVERIFY(m_files.isValid());
    m_pdf = QDir(m_files.path()).filePath(QStringLiteral("statement.pdf"));
    // The outer list holds pages and the inner one lines, so this is a PDF of one page. The pages
    // table is later expected to show one row.
    QVERIFY(writeTextPdf(m_pdf, {statementLines()}));
}

void TestImportPdfPage::init()
{
    m_db = new TestDatabases;
    QVERIFY(m_db->isValid());
    // pdftotext comes from the system PATH: the text PDF needs no OCR
    m_cwd = new WorkingDirectory(m_db->dir());
    // These are the two trips the sample statement's fuel rows name. The apply test expects its
    // five rows to be written to both of them.
    Fixture::insertTrip(m_db->trips(), QStringLiteral("1234567"), QStringLiteral("07/04/2025"));
    Fixture::insertTrip(m_db->trips(), QStringLiteral("2345678"), QStringLiteral("07/04/2025"));
    // layouts taught in an earlier run live in this test's settings
    for (const StatementLayout& layout : StatementLayouts::load())
        StatementLayouts::forget(layout.name);
    // The page is not handed this object, yet its boxes are answered by it, so it has to exist
    // before the first click.
    m_prompts = new ScriptedPrompts;
    m_page = new ImportPdfPage(nullptr);
    // A real size lays the grid out, which the double-click test needs: it aims at the place on
    // screen where a cell is drawn.
    m_page->resize(1200, 900);
    m_page->show();
}

void TestImportPdfPage::cleanup()
{
    // Taken down in the reverse order of init(), so the page goes while its prompts, working
    // directory and databases still exist.
    delete m_page;
    // An answer left over means that a question the test counted on never opened. This fails such
    // a test even if its own checks passed.
    QCOMPARE(m_prompts->pendingAnswers(), 0);
    delete m_prompts;
    delete m_cwd;
    delete m_db;
}

// Shared start of many tests: the file dialog takes the queued path, then the scan reads it. It
// leaves five ticked rows with the ids 1 to 5, payweek 07/04/2025 and no row selected.
void TestImportPdfPage::scanStatement()
{
    m_prompts->answerFile(m_pdf);
    click(QStringLiteral("choosePdfButton"));
    click(QStringLiteral("scanButton"));
}

void TestImportPdfPage::rowsThatDoNotAddUpAreMarked()
{
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("misprinted.pdf"));
    QStringList lines = statementLines();
    // A sixth fuel line whose figures disagree: 40.00 less 1.00 is 39.00, while the line charges
    // 38.00. Being appended last it becomes grid row 5, which the log calls row 6.
    lines << QStringLiteral("07/03 TRUCK FUEL 2345678 10.0 GALS 40.00 (1.00) 38.00");
    QVERIFY(writeTextPdf(pdf, {lines}));
    m_prompts->answerFile(pdf);
    click(QStringLiteral("choosePdfButton"));
    click(QStringLiteral("scanButton"));
    QCOMPARE(gridRows(), 6);
    // The row is still loaded and counted among the six. A misprint is pointed out to the driver,
    // not dropped.
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Parsed 6 Fuel/DEF review row(s). Review carefully before applying "
                            "import. 1 tinted row(s) need a look; hover over a row to see why. No fuel table "
                            "was recognised: Teach Layout... shows the program its columns."));
    const QString reason =
        QStringLiteral("Cost 40.00 less discount 1.00 is 39.00, but the line charges 38.00.");
    const QAbstractItemModel* model = grid()->model();
    // The reason hangs on each cell of the row, so hovering anywhere shows it. The tooltip adds a
    // lead-in, while SuspectReasonRole carries the bare reason.
    for (int column = 0; column < model->columnCount(); ++column) {
        QCOMPARE(model->index(5, column).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Check this row: ") + reason);
        QCOMPARE(model->index(5, column).data(TableRoles::SuspectReasonRole).toString(), reason);
        // The row above adds up and must stay without a tooltip, or the mark would say nothing.
        QVERIFY(model->index(4, column).data(Qt::ToolTipRole).toString().isEmpty());
    }
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(
        QStringLiteral("Check row 6 (Truck Fuel, trip 2345678): ") + reason));
}

void TestImportPdfPage::startsCleared()
{
    // A page never used says "not loaded". Once a PDF has been chosen but gave no truck or
    // payweek, the same places read "not found", as later tests check.
    QCOMPARE(text("pathLabel"), QStringLiteral("No PDF selected."));
    QCOMPARE(text("summaryLabel"),
             QStringLiteral("Truck: (not loaded) | Payweek: (not loaded) | Fuel/DEF Rows: 0"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Ready"));
    // Eleven counts the two hidden columns as well. Hiding them leaves the column numbers
    // unchanged.
    QCOMPARE(grid()->model()->columnCount(), 11);
    QCOMPARE(grid()->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Source Line"));
    QCOMPARE(grid()->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Check"));
    // the dataset and the route are codes of the program, not words of the statement
    QVERIFY(grid()->isColumnHidden(1));
    QVERIFY(grid()->isColumnHidden(4));
    // With no statement read there are no columns to teach, and init() has removed the stored
    // layouts, so there is nothing to forget either.
    QVERIFY(!child<QPushButton>("teachLayoutButton")->isEnabled());
    QVERIFY(!child<QPushButton>("forgetLayoutButton")->isEnabled());
    QVERIFY(child<QCheckBox>("useCheck")->isChecked());
}

void TestImportPdfPage::scanWithoutPdfAsksForOne()
{
    // An empty path is what a cancelled file dialog returns. The page must take it as no choice
    // and leave its status alone.
    m_prompts->answerFile(QString());
    click(QStringLiteral("choosePdfButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Ready"));
    click(QStringLiteral("scanButton"));
    // The scan is refused with a warning before any reading starts, so status and grid stay as
    // they were.
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("No PDF"));
    QCOMPARE(m_prompts->last().text, QStringLiteral("Choose a PDF first."));
    QCOMPARE(text("statusLabel"), QStringLiteral("Ready"));
    QCOMPARE(gridRows(), 0);
}

void TestImportPdfPage::chooseAndScanFillsTheReview()
{
    m_prompts->answerFile(m_pdf);
    click(QStringLiteral("choosePdfButton"));
    // Copied, so the checks below keep the file dialog's data whatever box opens later.
    const UserPrompts::Prompt dialog = m_prompts->last();
    QCOMPARE(dialog.title, QStringLiteral("Choose Settlement PDF for Fuel/DEF Scan"));
    QCOMPARE(dialog.filter, QStringLiteral("PDF Files (*.pdf);;All Files (*.*)"));
    QCOMPARE(text("pathLabel"), m_pdf);
    QCOMPARE(text("statusLabel"), QStringLiteral("Selected PDF: statement.pdf"));

    click(QStringLiteral("scanButton"));
    // The single prompt is the file dialog: a scan that succeeds reports through labels and log
    // and opens no box.
    QCOMPARE(m_prompts->prompts().size(), 1);
    QCOMPARE(text("summaryLabel"), QStringLiteral("Truck: 4821 | Payweek: 07/04/2025 | Fuel/DEF Rows: 5"));
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Parsed 5 Fuel/DEF review row(s). Review carefully before applying import. No "
                            "fuel table was recognised: Teach Layout... shows the program its columns."));
    QCOMPARE(gridRows(), 5);
    // The first row follows from its source line at the end: cost 586.80 less the discount (12.30)
    // gives the amount 574.50. Money is shown with two decimals and gallons with three.
    QCOMPARE(QStringList({cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4), cell(0, 5), cell(0, 6),
                          cell(0, 7), cell(0, 8), cell(0, 9)}),
             QStringList({"Yes", "Deduction Fuel", "1234567", "Truck Fuel", "fuel_detail", "574.50", "586.80",
                          "12.30", "150.500", "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50"}));
    QVERIFY(grid()->model()->index(0, 6).data(Qt::ToolTipRole).toString().isEmpty());
    // The key is the review id, which counts from 1, and not the grid position: position 4 holds
    // id 5.
    QCOMPARE(grid()->model()->index(4, 0).data(TableRoles::KeyRole).toInt(), 5); // the review id

    auto* pages = child<QTableWidget>("pagesTable");
    QCOMPARE(pages->rowCount(), 1);
    QCOMPARE(pages->item(0, 0)->text(), QStringLiteral("1"));
    QVERIFY(pages->item(0, 1)->text().startsWith(
        QStringLiteral("QUILLMERE FREIGHT LINES - DRIVER SETTLEMENT TRUCK")));
    QVERIFY(child<QTextEdit>("fullTextView")
                ->toPlainText()
                .contains(QStringLiteral("SETTLEMENT DATE: 07/04/2025")));
    const QStringList log = child<QTextEdit>("logView")->toPlainText().split('\n');
    // Only the start is compared, because the path of the tool differs from machine to machine.
    QVERIFY(log.first().startsWith(QStringLiteral("Using pdftotext: ")));
    QVERIFY(log.contains(QStringLiteral("Truck 4821.")));
    QVERIFY(log.contains(QStringLiteral("Payweek 07/04/2025.")));
}

void TestImportPdfPage::failedExtractionLeavesAnEmptyReview()
{
    // A good scan comes first, so that the empty grid below proves the failure cleared five rows
    // and did not merely find none.
    scanStatement();
    // No test writes this file, so the extraction fails on a path that does not exist.
    m_prompts->answerFile(QDir(m_files.path()).filePath(QStringLiteral("gone.pdf")));
    click(QStringLiteral("choosePdfButton"));
    click(QStringLiteral("scanButton"));
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Extraction Failed"));
    QCOMPARE(m_prompts->last().text, QStringLiteral("PDF file does not exist."));
    QCOMPARE(gridRows(), 0);
    QCOMPARE(child<QTableWidget>("pagesTable")->rowCount(), 0);
    QCOMPARE(text("summaryLabel"),
             QStringLiteral("Truck: (not found) | Payweek: (not found) | Fuel/DEF Rows: 0"));
    // the extraction's log already ends with its error: it stands there once
    QCOMPARE(child<QTextEdit>("logView")->toPlainText(), QStringLiteral("PDF file does not exist."));
    QVERIFY(child<QTextEdit>("fullTextView")->toPlainText().isEmpty());
    QCOMPARE(text("statusLabel"), QStringLiteral("The PDF could not be read. No rows were loaded."));
}

void TestImportPdfPage::editorChangesRows()
{
    scanStatement();
    // The third row, a Def line. Selecting it is enough to fill the editor, with gallons to three
    // decimals and money to two.
    selectRow(2);
    QCOMPARE(child<QLineEdit>("tripEdit")->text(), QStringLiteral("1234567"));
    QCOMPARE(child<QLineEdit>("descriptionEdit")->text(), QStringLiteral("Def"));
    QCOMPARE(child<QLineEdit>("gallonsEdit")->text(), QStringLiteral("10.000"));
    QCOMPARE(child<QLineEdit>("amountEdit")->text(), QStringLiteral("35.00"));

    click(QStringLiteral("deleteRowButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Deleted selected review row."));
    QCOMPARE(gridRows(), 4);
    // The deleted row was the selected one, so its values must leave the editor with it.
    QVERIFY(child<QLineEdit>("tripEdit")->text().isEmpty());

    click(QStringLiteral("addRowButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Added manual Fuel/DEF review row."));
    QCOMPARE(gridRows(), 5);
    // The five scanned rows had the ids 1 to 5 and id 3 was just deleted. The new row gets 6, as
    // ids are not used again within a review.
    QCOMPARE(m_page->reviewState().rows.last().id, 6);
    QCOMPARE(child<QComboBox>("datasetCombo")->currentText(), QStringLiteral("Manual Fuel"));
    QCOMPARE(child<QPlainTextEdit>("notesEdit")->toPlainText(),
             QStringLiteral("Added manually in Fuel/DEF review grid."));

    // the added row is selected: fill it in
    child<QLineEdit>("tripEdit")->setText(QStringLiteral(" 2345678 "));
    // Amounts may be typed as people write them: the dollar sign and the thousands comma are
    // dropped, so this is stored as 1234.5. Blanks around the cost and the trip number are trimmed
    // too.
    child<QLineEdit>("amountEdit")->setText(QStringLiteral("$1,234.50"));
    child<QLineEdit>("costEdit")->setText(QStringLiteral(" 1234.5 "));
    // The editor does not read this as a number and stores 0.0, just as it does for the letters in
    // gallons, although the scan reads (12.30) on a statement line as a discount of 12.30.
    child<QLineEdit>("discountEdit")->setText(QStringLiteral("(12.30)"));
    child<QLineEdit>("gallonsEdit")->setText(QStringLiteral("abc"));
    click(QStringLiteral("saveEditorButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Saved editor changes to selected review row."));
    // Copied from the review behind the grid, which is what the import uses, so these checks do
    // not depend on how the grid formats values.
    const ReviewRow saved = m_page->reviewState().rows.last();
    QCOMPARE(saved.id, 6);
    QCOMPARE(saved.trip_no, QStringLiteral("2345678"));
    QCOMPARE(saved.amount, 1234.5);
    QCOMPARE(saved.cost, 1234.5);
    QCOMPARE(saved.discount, 0.0);
    QCOMPARE(saved.gallons, 0.0);
    // A manual row has a dataset of its own but the same route as the scanned fuel rows.
    QCOMPARE(saved.route, QStringLiteral("fuel_detail"));
    QCOMPARE(cell(4, 5), QStringLiteral("1234.50"));
    // After saving, the row stays selected and the editor shows the stored value in its normal
    // form, no longer the text that was typed.
    QCOMPARE(child<QLineEdit>("amountEdit")->text(), QStringLiteral("1234.50"));

    // an unticked row shows "No" and leaves the dry run
    selectRow(0);
    // Unticking changes the editor alone. The row is altered by the save below: with one of five
    // rows unticked, the dry run counts four.
    child<QCheckBox>("useCheck")->setChecked(false);
    click(QStringLiteral("saveEditorButton"));
    QCOMPARE(cell(0, 0), QStringLiteral("No"));
    click(QStringLiteral("dryRunButton"));
    QVERIFY2(m_prompts->last().text.contains(QStringLiteral("Enabled rows: 4.")),
             qPrintable(m_prompts->last().text));
}

void TestImportPdfPage::deleteAndSaveNeedASelection()
{
    // A scan selects nothing, so both buttons meet a full grid without a chosen row. They must
    // explain themselves and leave the five rows alone.
    scanStatement();
    click(QStringLiteral("deleteRowButton"));
    QCOMPARE(m_prompts->last().kind, Kind::Information);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Delete Row"));
    QCOMPARE(m_prompts->last().text, QStringLiteral("Select a review row first."));
    click(QStringLiteral("saveEditorButton"));
    QCOMPARE(m_prompts->last().title, QStringLiteral("Save Row"));
    QCOMPARE(m_prompts->last().text, QStringLiteral("Select a review row first."));
    QCOMPARE(gridRows(), 5);
}

void TestImportPdfPage::gridCellsAreNotEditedInPlace()
{
    // a typed cell would never reach the import: changes go through the row editor only
    scanStatement();
    // A double-click is a usual way to open a cell editor, so it is tried on the amount of the
    // first row.
    QTableView* view = grid();
    const QModelIndex amount = view->model()->index(0, 5);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(amount).center());
    // An open cell editor would hold the focus, so the keys go to the focused widget. The view
    // takes them when nothing has the focus.
    QWidget* typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    QTest::keyClicks(typedInto, QStringLiteral("999"));
    // Return would commit an open editor. The focus is asked for again because typing may have
    // moved it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Return);
    QCOMPARE(cell(0, 5), QStringLiteral("574.50"));
    // Both the displayed text and the review behind it must be unchanged, as either one alone
    // could hide the other's change.
    QCOMPARE(m_page->reviewState().rows.at(0).amount, 574.5);
    QCOMPARE(child<QLineEdit>("descriptionEdit")->text(),
             QStringLiteral("Truck Fuel")); // the click selected it
}

void TestImportPdfPage::rebuiltGridAndClearEmptyTheEditor()
{
    scanStatement();
    selectRow(1);
    QCOMPARE(child<QLineEdit>("descriptionEdit")->text(), QStringLiteral("Reefer Fuel"));
    // a rebuilt grid has no selection, so the editor must not keep showing the old row
    click(QStringLiteral("refreshGridButton"));
    // Checked together with the emptied editor: a save with nothing selected is refused, so values
    // left standing there would belong to no row.
    QVERIFY(!grid()->selectionModel()->hasSelection());
    QVERIFY(child<QLineEdit>("descriptionEdit")->text().isEmpty());
    QVERIFY(child<QPlainTextEdit>("notesEdit")->toPlainText().isEmpty());

    selectRow(3);
    // This tick is removed but not saved. Scanning again must discard it and put the box back to
    // ticked, its state on a new page.
    child<QCheckBox>("useCheck")->setChecked(false);
    // The PDF chosen before is still set, so no file dialog opens and no answer is queued.
    click(QStringLiteral("scanButton"));
    QVERIFY(child<QLineEdit>("tripEdit")->text().isEmpty());
    QVERIFY(child<QCheckBox>("useCheck")->isChecked());

    selectRow(0);
    click(QStringLiteral("clearButton"));
    QCOMPARE(text("pathLabel"), QStringLiteral("No PDF selected."));
    QCOMPARE(text("summaryLabel"),
             QStringLiteral("Truck: (not loaded) | Payweek: (not loaded) | Fuel/DEF Rows: 0"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Ready"));
    QCOMPARE(gridRows(), 0);
    QCOMPARE(child<QTableWidget>("pagesTable")->rowCount(), 0);
    QVERIFY(child<QTextEdit>("logView")->toPlainText().isEmpty());
    QVERIFY(child<QTextEdit>("fullTextView")->toPlainText().isEmpty());
    QVERIFY(child<QLineEdit>("tripEdit")->text().isEmpty());
    QVERIFY(m_page->selectedPdf().isEmpty());
    // Clearing also restarts the numbering, so the next review begins with id 1 again.
    QCOMPARE(m_page->reviewState().nextRowId, 1);
    // The path itself must be forgotten, not just its label: the scan asks for a PDF as on a new
    // page.
    click(QStringLiteral("scanButton"));
    QCOMPARE(m_prompts->last().text, QStringLiteral("Choose a PDF first."));
}

void TestImportPdfPage::dryRunThenApplyThenBlockedRepeat()
{
    scanStatement();
    // Counts the page's signal of a successful import: once for the apply below, and not again for
    // the refused repeat.
    QSignalSpy applied(m_page, &ImportPdfPage::importAppliedSuccessfully);

    click(QStringLiteral("dryRunButton"));
    // Running the same dry run outside the page gives the expected report, so the box is compared
    // with reportText() in full. This is possible because a dry run writes nothing.
    const ImportResult preview = ImportRepository::dryRun(m_page->reviewState());
    QCOMPARE(m_prompts->last().kind, Kind::Information);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Dry-Run Preview"));
    QCOMPARE(m_prompts->last().text, ImportPdfPage::reportText(preview, QStringLiteral("Dry-Run Preview")));
    QVERIFY(m_prompts->last().text.startsWith(QStringLiteral(
        "Dry-Run Preview\n---------------\n\nFuel/DEF dry-run preview passed. No database rows were "
        "written. Enabled rows: 5.\n\nFuel/DEF detail rows: 5\nSkipped rows: 0\n\nDetails:\n")));
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Dry-run preview completed. No database rows were written."));
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(QStringLiteral(
        "\n\nIMPORT DRY-RUN PREVIEW\n----------------------\nFuel/DEF dry-run preview passed.")));
    // A passed dry run still leaves the table empty. Only the confirmed apply fills it.
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);

    // One answer is enough: no row of the sample is in doubt, so the page skips the question about
    // rows to check.
    m_prompts->answer(QMessageBox::Yes);
    click(QStringLiteral("applyButton"));
    const QList<UserPrompts::Prompt> questions = m_prompts->promptsOfKind(Kind::Question);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions.first().title, QStringLiteral("Final Import Confirmation"));
    // With No as the default, pressing Enter by habit writes nothing to the database.
    QCOMPARE(questions.first().defaultButton, QMessageBox::No);
    // what will be written, to which trips, and the reconciliation, in at most five lines
    const QStringList confirmation = questions.first().text.split(QLatin1Char('\n'));
    // The limit keeps the question short enough to be read before it is answered. It names the
    // trips and the totals and leaves the details to the dry-run report.
    QVERIFY2(confirmation.size() <= 5, qPrintable(questions.first().text));
    QCOMPARE(confirmation.first(),
             QStringLiteral("5 fuel row(s) will be written to trip(s) 1234567, 2345678."));
    QCOMPARE(confirmation.at(1), QStringLiteral("The statement gives no totals to check the rows against."));
    QCOMPARE(confirmation.last(), QStringLiteral("Write these rows now?"));
    QCOMPARE(m_prompts->last().title, QStringLiteral("Import Applied"));
    // The history id is 1 because this test's database is new and nothing was imported into it
    // before.
    QVERIFY(m_prompts->last().text.startsWith(
        QStringLiteral("Import Applied\n--------------\n\nFuel/DEF import "
                       "applied safely. History ID: 1\n\nFuel/DEF detail rows: "
                       "5\nSkipped rows: 0\n")));
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Fuel/DEF import applied safely. Import History refreshed."));
    QCOMPARE(applied.count(), 1);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 5);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 1);
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(
        QStringLiteral("\n\nIMPORT APPLY RESULT\n-------------------\n")));

    // the review stays, so the same apply is refused before any question
    click(QStringLiteral("applyButton"));
    // No answer was queued for this second click: the duplicate is found by the check before
    // writing, and the page warns instead of asking.
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Import Blocked"));
    QVERIFY(m_prompts->last().text.startsWith(
        QStringLiteral("Import Blocked Before Write\n---------------------------\n\n"
                       "Duplicate blocked: matching source content")));
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Import blocked before write. No database rows were written."));
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(QStringLiteral(
        "\n\nFINAL IMPORT PREVIEW BLOCKED\n----------------------------\nDuplicate blocked:")));
    // The refused repeat must neither announce an import again nor add rows, so both counts stand
    // as after the first apply.
    QCOMPARE(applied.count(), 1);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 5);
    checkBoxesSpeakPlainly();
}

void TestImportPdfPage::cancelledConfirmationWritesNothing()
{
    scanStatement();
    // Taken after the scan, so it holds the scan's own entries. A cancelled import must add
    // nothing to them.
    const QString logBefore = child<QTextEdit>("logView")->toPlainText();
    QSignalSpy applied(m_page, &ImportPdfPage::importAppliedSuccessfully);
    m_prompts->answer(QMessageBox::No);
    click(QStringLiteral("applyButton"));
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Import cancelled after dry-run preview. No database rows were written."));
    QCOMPARE(child<QTextEdit>("logView")->toPlainText(), logBefore);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 0);
}

void TestImportPdfPage::blockedDryRunReport()
{
    // Nothing was scanned, so the review has no payweek. The dry run stops at that and reports
    // zero rows instead of an empty success.
    click(QStringLiteral("dryRunButton"));
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Dry-Run Blocked"));
    // the reason once, not again under the details
    QCOMPARE(
        m_prompts->last().text,
        QStringLiteral("Dry-Run Blocked\n---------------\n\nDry-run blocked: parsed payweek is blank.\n\n"
                       "Fuel/DEF detail rows: 0\nSkipped rows: 0\n"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Dry-run preview blocked. See pipeline log."));
}

void TestImportPdfPage::failingWriteIsReported()
{
    scanStatement();
    // SQLite runs this trigger before each insert into the log table and aborts that insert with
    // the given message, which makes one chosen step of the import fail.
    QVERIFY(Fixture::exec(m_db->trips(),
                          QStringLiteral("CREATE TRIGGER no_log BEFORE INSERT ON settlement_import_log "
                                         "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")));
    QSignalSpy applied(m_page, &ImportPdfPage::importAppliedSuccessfully);
    m_prompts->answer(QMessageBox::Yes);
    click(QStringLiteral("applyButton"));
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Import Blocked / Failed"));
    QVERIFY(
        m_prompts->last().text.contains(QStringLiteral("Import failed writing import log: disk says no")));
    QCOMPARE(text("statusLabel"), QStringLiteral("Import was blocked or failed. See pipeline log."));
    QCOMPARE(applied.count(), 0);
    // ABORT undoes just the failing insert, so detail rows already written would remain unless the
    // import rolled back its transaction. Either both tables are filled or neither is.
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
}

namespace {

// A review built without a PDF, for tests that set their own totals and doubts. The three amounts,
// 100.00, 38.00 and 22.74, add up to 160.74.
SettlementParseResult handReview()
{
    SettlementParseResult review;
    review.pdfPath = QStringLiteral("/statements/hand.pdf");
    review.truckNumber = QStringLiteral("4821");
    review.payweek = QStringLiteral("07/04/2025");
    review.rawText = QStringLiteral("hand-made statement");
    review.readerUsed = QStringLiteral("table");
    const auto add = [&review](const QString& trip, const QString& kind, double amount, double gallons) {
        ReviewRow row;
        row.dataset = QStringLiteral("Deduction Fuel");
        row.route = QStringLiteral("fuel_detail");
        row.trip_no = trip;
        row.description = kind;
        row.amount = amount;
        // The cost equals the amount and no discount is set, so the rows agree with themselves.
        // Any doubt comes from a test setting suspectReason.
        row.cost = amount;
        row.gallons = gallons;
        // The first arg() call fills %1 and %2 in one go and the second fills %3, so the last row
        // reads "1234567 Def 22.74" and the three lines differ.
        row.source_line = QStringLiteral("%1 %2 %3").arg(trip, kind).arg(amount);
        review.addRow(row);
    };
    add(QStringLiteral("1234567"), QStringLiteral("Truck Fuel"), 100.0, 28.5);
    add(QStringLiteral("2345678"), QStringLiteral("Truck Fuel"), 38.0, 10.0);
    add(QStringLiteral("1234567"), QStringLiteral("Def"), 22.74, 6.5);
    return review;
}

// Both figures come from the caller, and the read one is not summed from the rows here. A test can
// therefore state any difference it likes.
StatementSum fuelTotal(double stated, double read)
{
    StatementSum sum;
    sum.label = QStringLiteral("Total Fuel");
    sum.stated = stated;
    sum.read = read;
    return sum;
}

// words of one line: each cell's words at its column, a word space between them
QList<StatementWord> lineWords(double y, const QList<QPair<double, QString>>& cells)
{
    QList<StatementWord> words;
    for (const auto& [x, cell] : cells) {
        double left = x;
        // Splits a cell into single words, as a PDF reader delivers them; the layout has to find
        // out which belong together.
        for (const QString& text : cell.split(QLatin1Char(' '))) {
            StatementWord word;
            word.text = text;
            // Six units per character and a gap of four: "Ref No" at 40 gives "Ref" from 40 to 58
            // and "No" from 62 to 74. The gaps between columns are much wider, which keeps the
            // cells apart.
            word.box = QRectF(left, y, 6.0 * text.size(), 10);
            words << word;
            left += 6.0 * text.size() + 4;
        }
    }
    return words;
}

// A carrier whose header names no column as the readers know them: Ref No | Stop | Kind | Vol | Charge.
PdfExtractionResult harborStatement(const QList<QStringList>& rows)
{
    StatementPage page;
    page.size = QSizeF(612, 792);
    // The same statement as plain text, with the header's cells joined by single blanks. The page
    // below holds it as placed words, where each header cell starts at its own column.
    QStringList text{QStringLiteral("HARBOR FREIGHTWAYS"), QStringLiteral("TRUCK NO: 4406"),
                     QStringLiteral("SETTLEMENT DATE: 07/04/2025"),
                     QStringLiteral("Ref No Stop Kind Vol Charge")};
    page.words << lineWords(40, {{40, text.at(0)}}) << lineWords(60, {{40, text.at(1)}})
               << lineWords(75, {{40, text.at(2)}})
               << lineWords(100, {{40, QStringLiteral("Ref No")},
                                  {120, QStringLiteral("Stop")},
                                  {260, QStringLiteral("Kind")},
                                  {330, QStringLiteral("Vol")},
                                  {420, QStringLiteral("Charge")}});
    // The first row lies below the header at 100 and each further one 20 lower, so words 10 high
    // never overlap between lines.
    double y = 120;
    for (const QStringList& row : rows) {
        // Each row needs five cells in header order. They start at the header's own positions,
        // which is what ties a value to its column.
        page.words << lineWords(
            y, {{40, row.at(0)}, {120, row.at(1)}, {260, row.at(2)}, {330, row.at(3)}, {420, row.at(4)}});
        text << row.join(QLatin1Char(' '));
        y += 20;
    }
    PdfExtractionResult extraction;
    extraction.ok = true;
    extraction.text = text.join(QLatin1Char('\n'));
    // Text, pages and words describe the same single page and must agree, because the page under
    // test is given them together.
    extraction.pages = {extraction.text};
    extraction.words = {page};
    return extraction;
}

// Lets Qt read the markup, so tags vanish and entities become characters, leaving what the driver
// sees on the label.
QString plain(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

void TestImportPdfPage::choosingAnotherPdfDropsThePreviousRows_data()
{
    QTest::addColumn<bool>("scanTheNewOne");
    QTest::newRow("chosen, not scanned") << false;
    QTest::newRow("chosen, its extraction fails") << true;
}

void TestImportPdfPage::choosingAnotherPdfDropsThePreviousRows()
{
    QFETCH(bool, scanTheNewOne);
    scanStatement();
    QCOMPARE(gridRows(), 5);
    selectRow(0);
    // The file is never created. Choosing it works all the same, and the scan in the second data
    // row fails on it.
    const QString other = QDir(m_files.path()).filePath(QStringLiteral("other.pdf"));
    m_prompts->answerFile(other);
    click(QStringLiteral("choosePdfButton"));
    // Choosing alone empties the grid. Otherwise the old statement's rows would stand under the
    // new file's name and could be applied.
    QCOMPARE(gridRows(), 0);
    QVERIFY(child<QLineEdit>("tripEdit")->text().isEmpty());
    QVERIFY(child<QTextEdit>("fullTextView")->toPlainText().isEmpty());
    QCOMPARE(text("summaryLabel"),
             QStringLiteral("Truck: (not found) | Payweek: (not found) | Fuel/DEF Rows: 0"));
    if (scanTheNewOne) {
        click(QStringLiteral("scanButton"));
        QCOMPARE(m_prompts->last().title, QStringLiteral("Extraction Failed"));
    }
    // the dry run tests nothing of the statement chosen before
    click(QStringLiteral("dryRunButton"));
    QCOMPARE(m_prompts->last().title, QStringLiteral("Dry-Run Blocked"));
    QVERIFY(m_page->reviewState().rows.isEmpty());
    // The rows and the path must both be gone, or the next import could be recorded under the
    // earlier file.
    QVERIFY(m_page->reviewState().pdfPath != m_pdf);
    // a file dialog cancelled keeps what was chosen
    m_prompts->answerFile(QString());
    click(QStringLiteral("choosePdfButton"));
    QCOMPARE(m_page->selectedPdf(), other);
}

void TestImportPdfPage::reconciliationAboveTheGrid_data()
{
    QTest::addColumn<double>("stated");
    QTest::addColumn<double>("read");
    QTest::addColumn<QString>("line");
    QTest::newRow("rows agree") << 2345.67 << 2345.67
                                << QStringLiteral(
                                       "Total Fuel on the statement 2,345.67; rows read 2,345.67 \u2713");
    // 2,345.67 stated less 2,301.10 read leaves 44.57 missing. The next row goes the other way:
    // 150.50 read is 50.50 more than the 100.00 stated.
    QTest::newRow("a row left out")
        << 2345.67 << 2301.10
        << QStringLiteral("Total Fuel on the statement 2,345.67; rows read 2,301.10: 44.57 missing");
    QTest::newRow("a row read twice")
        << 100.0 << 150.5
        << QStringLiteral(
               "Total Fuel on the statement 100.00; rows read 150.50: 50.50 more than the statement");
}

void TestImportPdfPage::reconciliationAboveTheGrid()
{
    QFETCH(double, stated);
    QFETCH(double, read);
    QFETCH(QString, line);
    SettlementParseResult review = handReview();
    review.sums << fuelTotal(stated, read);
    // Shows the review as if it had been read. The total in it is independent of the three
    // hand-made rows, as this test looks at the wording alone.
    m_page->setReviewForTest(review);
    QCOMPARE(m_page->reconciliationLines(), QStringList{line});
    const QString html = text("reconciliationLabel");
    QCOMPARE(plain(html), line);
    // A colour appears in the markup exactly when the sums differ. If they agree, the line keeps
    // the normal text colour.
    QCOMPARE(html.contains(QStringLiteral("color:")), !review.sums.first().matches());
    // Asks whether the label would show when the page does, so the result does not hang on the
    // page being on screen.
    QVERIFY(child<QLabel>("reconciliationLabel")->isVisibleTo(m_page));
}

void TestImportPdfPage::differenceReadsOnADarkPalette()
{
    QPalette dark = m_page->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    // The palette is set before the review arrives, so the first colours are already chosen for
    // the dark background.
    m_page->setPalette(dark);
    SettlementParseResult review = handReview();
    // 200 against 160 does not match, so the line is coloured, and the doubtful second row gets
    // its tint. The test needs both colours.
    review.sums << fuelTotal(200, 160);
    review.rows[1].suspectReason =
        QStringLiteral("Cost 40.00 less discount 1.00 is 39.00, but the line charges 38.00.");
    m_page->setReviewForTest(review);
    const QRegularExpressionMatch colour =
        QRegularExpression(QStringLiteral("color:(#[0-9a-f]{6})")).match(text("reconciliationLabel"));
    QVERIFY(colour.hasMatch());
    // Lightness runs from 0 to 255, so the warning colour has to be fairly light to be read on the
    // dark window.
    QVERIFY2(QColor(colour.captured(1)).lightness() > 120, qPrintable(colour.captured(1)));
    // the tint of a row to check stays dark enough for light text
    QVERIFY(cellData(1, 0, Qt::BackgroundRole).value<QColor>().lightness() < 128);

    // the desktop back on a light theme while the review is open: the red darkens, the tint lightens
    m_page->setPalette(ThemePalettes::light());
    const QRegularExpressionMatch onLight =
        QRegularExpression(QStringLiteral("color:(#[0-9a-f]{6})")).match(text("reconciliationLabel"));
    QVERIFY(onLight.hasMatch());
    // Measured against the window colour behind the label. The review was not set again, so the
    // page must have recoloured the open one when its palette changed.
    const double ratio =
        ThemeColors::contrastRatio(QColor(onLight.captured(1)), m_page->palette().color(QPalette::Window));
    QVERIFY2(ratio >= ThemeColors::kReadableContrast, qPrintable(QString::number(ratio)));
    // The same cell as above, now on the other side of the middle: the tint has to follow the
    // theme, or dark text would stand on a dark row.
    QVERIFY(cellData(1, 0, Qt::BackgroundRole).value<QColor>().lightness() > 128);
}

void TestImportPdfPage::applyAsksAboutRowsToCheck_data()
{
    QTest::addColumn<bool>("writeThem");
    QTest::newRow("driver writes them") << true;
    QTest::newRow("driver stops to look") << false;
}

void TestImportPdfPage::applyAsksAboutRowsToCheck()
{
    QFETCH(bool, writeThem);
    SettlementParseResult review = handReview();
    const QString wrong =
        QStringLiteral("Cost 40.00 less discount 1.00 is 39.00, but the line charges 38.00.");
    // 6.5 gallons at 3.499 make 22.7435, rounded 22.74, the amount of the third hand-made row. The
    // mended reading fits its line.
    const QString mended = QStringLiteral("Gallons read as 65; 6.5 x 3.499 = 22.74.");
    review.rows[1].suspectReason = wrong;
    review.rows[2].suspectReason = mended;
    // This flag alone separates a corrected row from one in doubt, for both carry a reason. It
    // decides the tint, the tooltip's lead-in and whether the driver is asked.
    review.rows[2].mended = true;
    // The three rows add up to 160.74, which is 39.26 short of the stated 200.00. The final
    // confirmation has to name that difference.
    review.sums << fuelTotal(200.0, 160.74);
    m_page->setReviewForTest(review);
    QVERIFY2(text("statusLabel")
                 .endsWith(QStringLiteral(" 1 tinted row(s) need a look; hover over a row to see why. "
                                          "1 row(s) were put right when read; the Check column says how.")),
             qPrintable(text("statusLabel")));

    // both rows are tinted and say why, in the grid as in the tooltip
    QCOMPARE(cell(1, 10), wrong);
    QCOMPARE(cell(2, 10), mended);
    QVERIFY(cellData(1, 3, Qt::BackgroundRole).isValid());
    QVERIFY(cellData(2, 3, Qt::BackgroundRole) != cellData(1, 3, Qt::BackgroundRole));
    QCOMPARE(cellData(2, 3, Qt::ToolTipRole).toString(), QStringLiteral("Put right when read: ") + mended);
    // The first row has no reason and must have no tint at all, so that a tint keeps its meaning.
    QVERIFY(!cellData(0, 3, Qt::BackgroundRole).isValid());

    // This answers the question about the doubtful row. A Yes leads on to the final confirmation,
    // which takes a second answer; a No ends the import, and an extra answer would fail cleanup().
    m_prompts->answer(writeThem ? QMessageBox::Yes : QMessageBox::No);
    if (writeThem)
        m_prompts->answer(QMessageBox::Yes);
    click(QStringLiteral("applyButton"));
    const QList<UserPrompts::Prompt> questions = m_prompts->promptsOfKind(Kind::Question);
    QCOMPARE(questions.size(), writeThem ? 2 : 1);
    // one question names the row that does not add up; the mended one is not asked about
    QCOMPARE(questions.first().title, QStringLiteral("Rows to Check"));
    QCOMPARE(questions.first().defaultButton, QMessageBox::No);
    // Rows are numbered from 1 for the driver, so index 1 in the review is named Row 2 here.
    QVERIFY2(questions.first().text.contains(QStringLiteral("Row 2 (Truck Fuel, trip 2345678): ") + wrong),
             qPrintable(questions.first().text));
    QVERIFY(!questions.first().text.contains(QStringLiteral("Row 3")));
    if (writeThem) {
        // the final confirmation names the difference from the statement's total
        const QString confirmation = questions.at(1).text;
        QVERIFY(confirmation.split(QLatin1Char('\n')).size() <= 5);
        QVERIFY2(confirmation.contains(QStringLiteral("The rows do not agree with the statement: Total Fuel "
                                                      "is 200.00, the rows read 160.74 (39.26 missing).")),
                 qPrintable(confirmation));
        // All three rows are written, the doubtful one included: the driver's Yes overrides the
        // mark.
        QCOMPARE(count(QStringLiteral("trip_detail_items")), 3);
    } else {
        QVERIFY(text("statusLabel")
                    .startsWith(QStringLiteral("Import cancelled: correct or untick the tinted rows")));
        QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
    }
    checkBoxesSpeakPlainly();
}

void TestImportPdfPage::partlyStoredStatementMarksThoseRows()
{
    scanStatement();
    SettlementParseResult first = m_page->reviewState();
    // Two of the five rows are switched off in this copy, so the apply stores the rows with the
    // ids 1 to 3. The page itself takes no part in it.
    first.rows[3].enabled = false;
    first.rows[4].enabled = false;
    QVERIFY(ImportRepository::apply(first).ok);

    // the same statement again under another name: the three stored rows wait for a tick
    const QString copy = QDir(m_files.path()).filePath(QStringLiteral("statement copy.pdf"));
    // QFile::copy() does not overwrite, so a copy left in the shared folder would make the next
    // line fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_pdf, copy));
    m_prompts->answerFile(copy);
    click(QStringLiteral("choosePdfButton"));
    click(QStringLiteral("scanButton"));
    // These ids belong to the new review of the copied file. The rows are recognised by their
    // content, since the file name differs from the stored one.
    QCOMPARE(m_page->alreadyStoredIds(), QSet<int>({1, 2, 3}));
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(cell(row, 0), row < 3 ? QStringLiteral("No") : QStringLiteral("Yes"));
        QCOMPARE(cell(row, 10), row < 3 ? QStringLiteral("Already stored") : QString());
    }
    QVERIFY(text("statusLabel")
                .contains(QStringLiteral("3 row(s) already stored are left out unless you tick them.")));
    click(QStringLiteral("dryRunButton"));
    // Five rows less the three already stored leave two to write.
    QVERIFY2(m_prompts->last().text.contains(QStringLiteral("Fuel/DEF detail rows: 2\n")),
             qPrintable(m_prompts->last().text));

    // a ticked stored row is written again, as the driver chose
    selectRow(0);
    child<QCheckBox>("useCheck")->setChecked(true);
    click(QStringLiteral("saveEditorButton"));
    click(QStringLiteral("dryRunButton"));
    QVERIFY(m_prompts->last().text.contains(QStringLiteral("Fuel/DEF detail rows: 3\n")));
}

void TestImportPdfPage::taughtLayoutReadsTheNextStatement()
{
    // The values stand in the order Ref No, Stop, Kind, Vol, Charge. That header is unknown to the
    // built-in readers, so the layout has to be taught.
    const PdfExtractionResult week27 = harborStatement({{"1234567", "GARY IN", "ULSD", "150.500", "574.50"},
                                                        {"2345678", "HAMMOND IN", "DEF", "10.000", "35.00"}});
    m_page->readExtractionForTest(QStringLiteral("/statements/harbor week 27.pdf"), week27);
    // Teaching needs a statement with its words, which is now there. Forgetting needs a stored
    // layout, and none has been kept yet.
    QVERIFY(child<QPushButton>("teachLayoutButton")->isEnabled());
    QVERIFY(!child<QPushButton>("forgetLayoutButton")->isEnabled());

    // Set at the very end of the callback, so it stays false if the dialog never appeared or a
    // control was missing.
    bool taught = false;
    // The click below does not return while the teaching dialog is open. The timer is therefore
    // started first and fires inside the dialog's own event loop, where it can fill in the
    // controls.
    QTimer::singleShot(0, this, [this, &taught]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("teachLayoutDialog")) {
            // Closing the unexpected dialog lets the click return, so the test fails on its flag
            // instead of hanging.
            if (dialog)
                dialog->reject();
            return;
        }
        auto* header = dialog->findChild<QComboBox*>(QStringLiteral("headerLineCombo"));
        header->setCurrentIndex(header->findText(QStringLiteral("Page 1: Ref No Stop Kind Vol Charge")));
        // One field per column, in header order: Ref No is the trip, Stop the location, Kind the
        // product, Vol the gallons and Charge the net amount.
        const QList<StatementField> fields{StatementField::Trip, StatementField::Location,
                                           StatementField::Product, StatementField::Gallons,
                                           StatementField::Net};
        for (int c = 0; c < fields.size(); ++c) {
            auto* chooser = dialog->findChild<QComboBox*>(QStringLiteral("fieldChooser%1").arg(c));
            if (!chooser) {
                dialog->reject();
                return;
            }
            // The entries carry the field as an integer, so the choice does not depend on the
            // wording shown in the list.
            chooser->setCurrentIndex(chooser->findData(int(fields.at(c))));
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("layoutNameEdit"));
        // the carrier's words above the header are offered as the name
        const bool offered = name->text() == QLatin1String("HARBOR FREIGHTWAYS");
        name->clear();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("teachOkButton"));
        QTest::mouseClick(ok, Qt::LeftButton); // refused: a layout needs a name
        name->setText(QStringLiteral("Harbor Freightways"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The dialog closes only on the second OK, after a name was given. Writing to the captured
        // local is fine because the callback runs before the click returns.
        taught = offered && !dialog->isVisible();
    });
    click(QStringLiteral("teachLayoutButton"));
    QVERIFY(taught);
    // The one warning is the refusal of the empty name.
    QCOMPARE(m_prompts->promptsOfKind(Kind::Warning).size(), 1);
    const QList<ReviewRow>& rows = m_page->reviewState().rows;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).trip_no, QStringLiteral("1234567"));
    // The kinds are translated to the program's own names: ULSD becomes Truck Fuel and DEF becomes
    // Def, the same names as on the sample statement.
    QCOMPARE(rows.at(0).description, QStringLiteral("Truck Fuel"));
    QCOMPARE(rows.at(0).gallons, 150.5);
    QCOMPARE(rows.at(0).amount, 574.5);
    QCOMPARE(rows.at(1).description, QStringLiteral("Def"));
    QCOMPARE(rows.at(1).amount, 35.0);
    QVERIFY(StatementLayouts::load().isEmpty()); // kept only once the import is applied

    // One Yes for the final confirmation. The taught rows raise no doubts, so no other question
    // comes first.
    m_prompts->answer(QMessageBox::Yes);
    click(QStringLiteral("applyButton"));
    QCOMPARE(m_prompts->last().title, QStringLiteral("Import Applied"));
    const QList<StatementLayout> kept = StatementLayouts::load();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().name, QStringLiteral("Harbor Freightways"));
    // These words come from the carrier's name and the table header, in lower case. They are what
    // stays the same from one statement to the next.
    for (const char* marker : {"harbor", "freightways", "ref", "charge"})
        QVERIFY2(kept.first().markerWords.contains(QLatin1String(marker)), marker);
    // An amount changes with each statement, so as a marker it would keep the layout from being
    // recognised the next week.
    QVERIFY(!kept.first().markerWords.contains(QStringLiteral("574.50")));

    // after a restart, the next week's statement of that carrier is read without help
    delete m_page;
    // The new page shares no memory with the deleted one, so the layout can reach it only through
    // the stored settings. Assigning m_page also leaves the new page to cleanup().
    m_page = new ImportPdfPage(nullptr);
    m_page->show();
    // The trips are swapped and the figures differ from week 27, so nothing read before could pass
    // for this result.
    const PdfExtractionResult week28 = harborStatement({{"2345678", "GARY IN", "ULSD", "120.000", "480.00"},
                                                        {"1234567", "HAMMOND IN", "DEF", "8.000", "28.00"}});
    m_page->readExtractionForTest(QStringLiteral("/statements/harbor week 28.pdf"), week28);
    // The reader's name is the taught layout's name, which shows that the layout was picked
    // without the dialog.
    QCOMPARE(m_page->reviewState().readerUsed, QStringLiteral("Harbor Freightways"));
    QCOMPARE(m_page->reviewState().rows.size(), 2);
    QCOMPARE(m_page->reviewState().rows.at(0).amount, 480.0);
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(QStringLiteral("Harbor Freightways")));

    QVERIFY(child<QPushButton>("forgetLayoutButton")->isEnabled());
    // Forgetting asks first, and this is the Yes. Afterwards the layout is gone from the settings
    // and the button is off again.
    m_prompts->answer(QMessageBox::Yes);
    click(QStringLiteral("forgetLayoutButton"));
    QCOMPARE(m_prompts->last().title, QStringLiteral("Forget Layout"));
    QVERIFY(StatementLayouts::load().isEmpty());
    QVERIFY(!child<QPushButton>("forgetLayoutButton")->isEnabled());
    checkBoxesSpeakPlainly();
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestImportPdfPage)
#include "tst_importpdfpage.moc"
