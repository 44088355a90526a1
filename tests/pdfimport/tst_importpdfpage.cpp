/*
 * Drives the PDF import page as a user would, by clicking its buttons, and checks the review grid,
 * row editor, log, status texts and database. The statement PDF is written once for the whole run,
 * while databases, working directory, prompts and page are made anew for each test. Data flows
 * from the chosen file through text extraction and parsing into the review state, which the grid
 * shows, the editor changes and the dry run and import read. Answers to dialogs must be queued
 * before the click that opens them, and none may be left over at the end.
 */
#include "support/PdfTestSupport.h"
#include "pdfimport/ImportPdfPage.h"
#include "pdfimport/ImportRepository.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

using namespace PdfTestSupport;
using UserPrompts::Kind;

class TestImportPdfPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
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

private:
    // Finds a widget by its object name, so renaming one on the page breaks these tests. QVERIFY
    // cannot be used here because on failure it returns without a value; qFatal stops the run
    // before a null pointer is used.
    template <typename T> T* child(const QString& name)
    {
        T* widget = m_page->findChild<T*>(name);
        if (!widget)
            qFatal("missing widget %s", qPrintable(name));
        return widget;
    }
    void click(const QString& button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    QString text(const QString& label) { return child<QLabel>(label)->text(); }
    QTableView* grid() { return child<QTableView>("reviewGrid"); }
    int gridRows() { return grid()->model()->rowCount(); }
    // Reads through the model, so it returns the displayed text, such as "574.50", and not the
    // number in the review state.
    QString cell(int row, int column) { return grid()->model()->index(row, column).data().toString(); }
    void selectRow(int row) { grid()->selectRow(row); }
    void scanStatement();
    // The table name is joined into the SQL because a name cannot be bound as a parameter.
    qint64 count(const QString& table)
    {
        return Fixture::scalar(m_db->trips(), "SELECT COUNT(*) FROM " + table).toLongLong();
    }

    // Lives as long as the test object, so the PDF written once stays available to every test; the
    // directory is removed on destruction.
    QTemporaryDir m_files;
    QString m_pdf;
    // These four are raw pointers so that they can be replaced for each test and torn down in a
    // chosen order.
    TestDatabases* m_db = nullptr;
    WorkingDirectory* m_cwd = nullptr;
    ScriptedPrompts* m_prompts = nullptr;
    ImportPdfPage* m_page = nullptr;
};

void TestImportPdfPage::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_pdf = QDir(m_files.path()).filePath(QStringLiteral("statement.pdf"));
    // The outer list holds pages and the inner one the lines of a page, so this makes a PDF of one
    // page.
    QVERIFY(writeTextPdf(m_pdf, {statementLines()}));
}

// The databases come first because the working directory is set to theirs. The prompts must exist
// before the page, so that no dialog can open without a script.
void TestImportPdfPage::init()
{
    m_db = new TestDatabases;
    QVERIFY(m_db->isValid());
    // pdftotext comes from the system PATH: the text PDF needs no OCR
    m_cwd = new WorkingDirectory(m_db->dir());
    // Rows are written only for stored trips, so these two must be present for all five statement
    // rows to be imported with none skipped.
    Fixture::insertTrip(m_db->trips(), QStringLiteral("1234567"), QStringLiteral("07/04/2025"));
    Fixture::insertTrip(m_db->trips(), QStringLiteral("2345678"), QStringLiteral("07/04/2025"));
    m_prompts = new ScriptedPrompts;
    m_page = new ImportPdfPage;
    m_page->resize(1200, 900);
    m_page->show();
}

// Tears down in reverse order of creation: the page goes while its prompts and databases still
// exist, and the directory is left before the databases in it are deleted.
void TestImportPdfPage::cleanup()
{
    delete m_page;
    // A queued answer that no dialog took means that an expected question was never asked, so it
    // counts as a failure.
    QCOMPARE(m_prompts->pendingAnswers(), 0);
    delete m_prompts;
    delete m_cwd;
    delete m_db;
}

// The choice of file is queued first because the file dialog is answered inside the first click.
// The scan then works on the path that this click stored.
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
    // The added line contradicts itself: 40.00 less 1.00 is 39.00, but it charges 38.00. It
    // follows the five good rows, so it is row index 5 in the grid and row 6 in the log, which
    // counts from 1.
    lines << QStringLiteral("07/03 TRUCK FUEL 2345678 10.0 GALS 40.00 (1.00) 38.00");
    QVERIFY(writeTextPdf(pdf, {lines}));
    m_prompts->answerFile(pdf);
    click(QStringLiteral("choosePdfButton"));
    click(QStringLiteral("scanButton"));
    QCOMPARE(gridRows(), 6);
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Parsed 6 Fuel/DEF review row(s). Review carefully before applying "
                            "import. 1 tinted row(s) need a look; hover over a row to see why."));
    const QString reason =
        QStringLiteral("Cost 40.00 less discount 1.00 is 39.00, but the line charges 38.00.");
    const QAbstractItemModel* model = grid()->model();
    // The mark has to cover the whole row, so every column is checked. The tooltip has a lead-in,
    // while the custom role carries the bare reason; the row above must stay unmarked.
    for (int column = 0; column < model->columnCount(); ++column) {
        QCOMPARE(model->index(5, column).data(Qt::ToolTipRole).toString(), QStringLiteral("Check this row: ") + reason);
        QCOMPARE(model->index(5, column).data(ImportPdfPage::kSuspectReasonRole).toString(), reason);
        QVERIFY(model->index(4, column).data(Qt::ToolTipRole).toString().isEmpty());
    }
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(
        QStringLiteral("Check row 6 (Truck Fuel 2345678): ") + reason));
}

void TestImportPdfPage::startsCleared()
{
    QCOMPARE(text("pathLabel"), QStringLiteral("No PDF selected."));
    // Before any scan the values read "(not loaded)"; a scan that finds nothing says "(not found)"
    // instead.
    QCOMPARE(text("summaryLabel"), QStringLiteral("Truck: (not loaded) | Payweek: (not loaded) | Fuel/DEF Rows: 0"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Ready"));
    QCOMPARE(grid()->model()->columnCount(), 10);
    QCOMPARE(grid()->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Source Line"));
    QVERIFY(child<QCheckBox>("useCheck")->isChecked());
}

void TestImportPdfPage::scanWithoutPdfAsksForOne()
{
    // An empty path stands for a cancelled file dialog, which must leave the page as it was, so
    // the scan afterwards still has no PDF to work on.
    m_prompts->answerFile(QString());
    click(QStringLiteral("choosePdfButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Ready"));
    click(QStringLiteral("scanButton"));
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
    const UserPrompts::Prompt dialog = m_prompts->last();
    QCOMPARE(dialog.title, QStringLiteral("Choose Settlement PDF for Fuel/DEF Scan"));
    QCOMPARE(dialog.filter, QStringLiteral("PDF Files (*.pdf);;All Files (*.*)"));
    QCOMPARE(text("pathLabel"), m_pdf);
    QCOMPARE(text("statusLabel"), QStringLiteral("Selected PDF: statement.pdf"));

    click(QStringLiteral("scanButton"));
    // Only the file dialog has been recorded, so a successful scan raises no prompt of its own.
    QCOMPARE(m_prompts->prompts().size(), 1);
    QCOMPARE(text("summaryLabel"), QStringLiteral("Truck: 4821 | Payweek: 07/04/2025 | Fuel/DEF Rows: 5"));
    QCOMPARE(text("statusLabel"),
             QStringLiteral("Parsed 5 Fuel/DEF review row(s). Review carefully before applying import."));
    QCOMPARE(gridRows(), 5);
    // Money is shown with two decimals and gallons with three, so 150.5 reads "150.500". The last
    // column keeps the statement line as it was read, which lets the user compare the figures.
    QCOMPARE(QStringList({cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4), cell(0, 5), cell(0, 6),
                          cell(0, 7), cell(0, 8), cell(0, 9)}),
             QStringList({"Yes", "Deduction Fuel", "1234567", "Truck Fuel", "fuel_detail", "574.50", "586.80",
                          "12.30", "150.500", "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50"}));
    QVERIFY(grid()->model()->index(0, 6).data(Qt::ToolTipRole).toString().isEmpty());
    // Review ids start at 1, so the fifth row has id 5. The id travels with the grid row and does
    // not depend on its position.
    QCOMPARE(grid()->model()->index(4, 0).data(TableRoles::KeyRole).toInt(), 5); // the review id

    auto* pages = child<QTableWidget>("pagesTable");
    QCOMPARE(pages->rowCount(), 1);
    QCOMPARE(pages->item(0, 0)->text(), QStringLiteral("1"));
    QVERIFY(pages->item(0, 1)->text().startsWith(QStringLiteral("QUILLMERE FREIGHT LINES - DRIVER SETTLEMENT TRUCK")));
    QVERIFY(child<QTextEdit>("fullTextView")->toPlainText().contains(QStringLiteral("SETTLEMENT DATE: 07/04/2025")));
    const QStringList log = child<QTextEdit>("logView")->toPlainText().split('\n');
    QVERIFY(log.first().startsWith(QStringLiteral("Using pdftotext: ")));
    // Only the last four lines are compared, because the earlier ones include the path of
    // pdftotext, which depends on the machine.
    QCOMPARE(log.mid(log.size() - 4),
             QStringList({"Fuel/DEF-only SettlementParser started.", "Truck: 4821", "Payweek: 07/04/2025",
                          "Parsed 5 Fuel/DEF candidate row(s). Non-fuel settlement rows were ignored."}));

    // a new choice without a scan keeps the rows of the last scan
    m_prompts->answerFile(QDir(m_files.path()).filePath(QStringLiteral("other.pdf")));
    click(QStringLiteral("choosePdfButton"));
    QCOMPARE(gridRows(), 5);
    // Choosing a file changes the selection alone. The review keeps the path it was scanned from,
    // so its rows are never attributed to a file that was not read.
    QCOMPARE(m_page->reviewState().pdfPath, m_pdf);
}

void TestImportPdfPage::failedExtractionLeavesAnEmptyReview()
{
    // A good scan comes first, so the zero rows below prove that the failed scan removed the old
    // ones and did not merely start from an empty review.
    scanStatement();
    m_prompts->answerFile(QDir(m_files.path()).filePath(QStringLiteral("gone.pdf")));
    click(QStringLiteral("choosePdfButton"));
    click(QStringLiteral("scanButton"));
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Extraction Failed"));
    QCOMPARE(m_prompts->last().text, QStringLiteral("PDF file does not exist."));
    QCOMPARE(gridRows(), 0);
    QCOMPARE(child<QTableWidget>("pagesTable")->rowCount(), 0);
    QCOMPARE(text("summaryLabel"), QStringLiteral("Truck: (not found) | Payweek: (not found) | Fuel/DEF Rows: 0"));
    // the extraction's log already ends with its error, and the error text follows it once more
    QCOMPARE(child<QTextEdit>("logView")->toPlainText(),
             QStringLiteral("PDF file does not exist.\nPDF file does not exist."));
    QVERIFY(child<QTextEdit>("fullTextView")->toPlainText().isEmpty());
    QCOMPARE(text("statusLabel"), QStringLiteral("Extracting PDF text..."));
}

// Follows one review through deleting, adding, saving and unticking. The steps build on each
// other: the id, the row positions and the final count of enabled rows depend on the earlier ones.
void TestImportPdfPage::editorChangesRows()
{
    scanStatement();
    selectRow(2);
    QCOMPARE(child<QLineEdit>("tripEdit")->text(), QStringLiteral("1234567"));
    QCOMPARE(child<QLineEdit>("descriptionEdit")->text(), QStringLiteral("Def"));
    QCOMPARE(child<QLineEdit>("gallonsEdit")->text(), QStringLiteral("10.000"));
    QCOMPARE(child<QLineEdit>("amountEdit")->text(), QStringLiteral("35.00"));

    click(QStringLiteral("deleteRowButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Deleted selected review row."));
    QCOMPARE(gridRows(), 4);
    // Deleting also drops the selection and empties the editor, so a later save cannot write the
    // deleted row's values somewhere else.
    QVERIFY(child<QLineEdit>("tripEdit")->text().isEmpty());

    click(QStringLiteral("addRowButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Added manual Fuel/DEF review row."));
    QCOMPARE(gridRows(), 5);
    // Ids are not reused: the third row was deleted, yet the new one gets 6, although the grid
    // again has five rows.
    QCOMPARE(m_page->reviewState().rows.last().id, 6);
    QCOMPARE(child<QComboBox>("datasetCombo")->currentText(), QStringLiteral("Manual Fuel"));
    QCOMPARE(child<QPlainTextEdit>("notesEdit")->toPlainText(), QStringLiteral("Added manually in Fuel/DEF review grid."));

    // the added row is selected: fill it in
    child<QLineEdit>("tripEdit")->setText(QStringLiteral(" 2345678 "));
    // The inputs probe how numbers are read: a dollar sign, thousands separator and outer blanks
    // are accepted, while "(12.30)" and "abc" are not read as numbers and are saved as 0.
    child<QLineEdit>("amountEdit")->setText(QStringLiteral("$1,234.50"));
    child<QLineEdit>("costEdit")->setText(QStringLiteral(" 1234.5 "));
    child<QLineEdit>("discountEdit")->setText(QStringLiteral("(12.30)"));
    child<QLineEdit>("gallonsEdit")->setText(QStringLiteral("abc"));
    click(QStringLiteral("saveEditorButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Saved editor changes to selected review row."));
    const ReviewRow saved = m_page->reviewState().rows.last();
    QCOMPARE(saved.id, 6);
    QCOMPARE(saved.trip_no, QStringLiteral("2345678"));
    QCOMPARE(saved.amount, 1234.5);
    QCOMPARE(saved.cost, 1234.5);
    QCOMPARE(saved.discount, 0.0);
    QCOMPARE(saved.gallons, 0.0);
    QCOMPARE(saved.route, QStringLiteral("fuel_detail"));
    QCOMPARE(cell(4, 5), QStringLiteral("1234.50"));
    // Saving writes the stored value back into the editor, so "$1,234.50" turns into "1234.50" and
    // the user sees what was understood.
    QCOMPARE(child<QLineEdit>("amountEdit")->text(), QStringLiteral("1234.50"));

    // an unticked row shows "No" and leaves the dry run
    selectRow(0);
    // Unticking alone changes only the editor; the row is excluded once it is saved. With five
    // rows in the review, four remain enabled for the dry run.
    child<QCheckBox>("useCheck")->setChecked(false);
    click(QStringLiteral("saveEditorButton"));
    QCOMPARE(cell(0, 0), QStringLiteral("No"));
    click(QStringLiteral("dryRunButton"));
    QVERIFY2(m_prompts->last().text.contains(QStringLiteral("Enabled rows: 4.")), qPrintable(m_prompts->last().text));
}

void TestImportPdfPage::deleteAndSaveNeedASelection()
{
    scanStatement();
    // A scan selects no row, so both buttons have nothing to act on and must ask for a selection
    // without changing the grid.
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
    QTableView* view = grid();
    const QModelIndex amount = view->model()->index(0, 5);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(amount).center());
    // If the double click had opened an editor in the cell, that editor would hold the focus and
    // get the keys; without one they go to the view. The focus is looked up again for Return
    // because typing may have moved it.
    QWidget* typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    QTest::keyClicks(typedInto, QStringLiteral("999"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Return);
    // Both sides are checked, the displayed text and the number behind it, since a changed display
    // alone would mislead the user about what gets imported.
    QCOMPARE(cell(0, 5), QStringLiteral("574.50"));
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
    QVERIFY(!grid()->selectionModel()->hasSelection());
    QVERIFY(child<QLineEdit>("descriptionEdit")->text().isEmpty());
    QVERIFY(child<QPlainTextEdit>("notesEdit")->toPlainText().isEmpty());

    selectRow(3);
    // This change is never saved. The new scan must throw it away and tick the box again, or the
    // next row edited would be excluded by accident.
    child<QCheckBox>("useCheck")->setChecked(false);
    click(QStringLiteral("scanButton"));
    QVERIFY(child<QLineEdit>("tripEdit")->text().isEmpty());
    QVERIFY(child<QCheckBox>("useCheck")->isChecked());

    selectRow(0);
    click(QStringLiteral("clearButton"));
    QCOMPARE(text("pathLabel"), QStringLiteral("No PDF selected."));
    QCOMPARE(text("summaryLabel"), QStringLiteral("Truck: (not loaded) | Payweek: (not loaded) | Fuel/DEF Rows: 0"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Ready"));
    QCOMPARE(gridRows(), 0);
    QCOMPARE(child<QTableWidget>("pagesTable")->rowCount(), 0);
    QVERIFY(child<QTextEdit>("logView")->toPlainText().isEmpty());
    QVERIFY(child<QTextEdit>("fullTextView")->toPlainText().isEmpty());
    QVERIFY(child<QLineEdit>("tripEdit")->text().isEmpty());
    QVERIFY(m_page->selectedPdf().isEmpty());
    // Clearing resets the id counter as well, so the rows of the next scan are numbered from 1
    // again.
    QCOMPARE(m_page->reviewState().nextRowId, 1);
    // The selected PDF was cleared too, so a scan asks for a file and does not quietly read the
    // previous one again.
    click(QStringLiteral("scanButton"));
    QCOMPARE(m_prompts->last().text, QStringLiteral("Choose a PDF first."));
}

void TestImportPdfPage::dryRunThenApplyThenBlockedRepeat()
{
    scanStatement();
    // The spy must be connected before the clicks, because it counts only signals sent after its
    // creation. One signal is expected for the whole test, from the single successful import.
    QSignalSpy applied(m_page, &ImportPdfPage::importAppliedSuccessfully);

    click(QStringLiteral("dryRunButton"));
    // The expected text is built from a second dry run on the same state. This is possible because
    // a dry run writes nothing and so gives the same result again.
    const ImportResult preview = ImportRepository::dryRun(m_page->reviewState());
    QCOMPARE(m_prompts->last().kind, Kind::Information);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Dry-Run Preview"));
    QCOMPARE(m_prompts->last().text, ImportPdfPage::reportText(preview, QStringLiteral("Dry-Run Preview")));
    QVERIFY(m_prompts->last().text.startsWith(
        QStringLiteral("Dry-Run Preview\n---------------\n\nFuel/DEF dry-run preview passed. No database rows were "
                       "written. Enabled rows: 5.\n\nFuel/DEF detail rows: 5\nSkipped rows: 0\n\nDetails:\n")));
    QCOMPARE(text("statusLabel"), QStringLiteral("Dry-run preview completed. No database rows were written."));
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(
        QStringLiteral("\n\nIMPORT DRY-RUN PREVIEW\n----------------------\nFuel/DEF dry-run preview passed.")));
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);

    // Only the question needs an answer queued; the report that follows is recorded as the last
    // prompt, which is why the question is picked out by its kind.
    m_prompts->answer(QMessageBox::Yes);
    click(QStringLiteral("applyButton"));
    const QList<UserPrompts::Prompt> questions = m_prompts->promptsOfKind(Kind::Question);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions.first().title, QStringLiteral("Final Import Confirmation"));
    // No is the default button, so pressing Enter by habit does not write to the database.
    QCOMPARE(questions.first().defaultButton, QMessageBox::No);
    QVERIFY(questions.first().text.startsWith(QStringLiteral("Final Import Confirmation\n-------------------------\n\n")));
    QVERIFY(questions.first().text.endsWith(QStringLiteral("- An import history/audit row will be written.\n\n"
                                                           "Continue with the database write?")));
    QCOMPARE(m_prompts->last().title, QStringLiteral("Import Applied"));
    // The history id is 1 because each test starts with a new database and an empty log.
    QVERIFY(m_prompts->last().text.startsWith(QStringLiteral("Import Applied\n--------------\n\nFuel/DEF import "
                                                             "applied safely. History ID: 1\n\nFuel/DEF detail rows: "
                                                             "5\nSkipped rows: 0\n")));
    QCOMPARE(text("statusLabel"), QStringLiteral("Fuel/DEF import applied safely. Import History refreshed."));
    QCOMPARE(applied.count(), 1);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 5);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 1);
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(QStringLiteral("\n\nIMPORT APPLY RESULT\n-------------------\n")));

    // the review stays, so the same apply is refused before any question
    click(QStringLiteral("applyButton"));
    // The dry run inside apply finds the logged statement and stops there. No answer is queued for
    // this second click, so a question here would be a mistake, and signal and row counts stay as
    // they were.
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Import Blocked"));
    QVERIFY(m_prompts->last().text.startsWith(QStringLiteral("Import Blocked Before Write\n---------------------------\n\n"
                                                             "Duplicate blocked: matching source content")));
    QCOMPARE(text("statusLabel"), QStringLiteral("Import blocked before write. No database rows were written."));
    QVERIFY(child<QTextEdit>("logView")->toPlainText().contains(
        QStringLiteral("\n\nFINAL IMPORT PREVIEW BLOCKED\n----------------------------\nDuplicate blocked:")));
    QCOMPARE(applied.count(), 1);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 5);
}

void TestImportPdfPage::cancelledConfirmationWritesNothing()
{
    scanStatement();
    const QString logBefore = child<QTextEdit>("logView")->toPlainText();
    QSignalSpy applied(m_page, &ImportPdfPage::importAppliedSuccessfully);
    m_prompts->answer(QMessageBox::No);
    click(QStringLiteral("applyButton"));
    QCOMPARE(text("statusLabel"), QStringLiteral("Import cancelled after dry-run preview. No database rows were written."));
    // A cancelled import leaves the log untouched: the preview behind the question is shown only
    // in the dialog and is not recorded as a result.
    QCOMPARE(child<QTextEdit>("logView")->toPlainText(), logBefore);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
    QCOMPARE(count(QStringLiteral("settlement_import_log")), 0);
}

void TestImportPdfPage::blockedDryRunReport()
{
    // Nothing has been scanned, so the payweek is blank, and this is reported before the lack of
    // rows. The reason appears twice in the report, as its message and as the only line of
    // details.
    click(QStringLiteral("dryRunButton"));
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Dry-Run Blocked"));
    QCOMPARE(m_prompts->last().text,
             QStringLiteral("Dry-Run Blocked\n---------------\n\nDry-run blocked: parsed payweek is blank.\n\n"
                            "Fuel/DEF detail rows: 0\nSkipped rows: 0\n\nDetails:\nDry-run blocked: parsed payweek is "
                            "blank."));
    QCOMPARE(text("statusLabel"), QStringLiteral("Dry-run preview blocked. See pipeline log."));
}

void TestImportPdfPage::failingWriteIsReported()
{
    scanStatement();
    // The trigger fires only on an insert into the log, so the dry run still passes and the
    // question is still asked; the failure strikes in the middle of the real write.
    QVERIFY(Fixture::exec(m_db->trips(), QStringLiteral("CREATE TRIGGER no_log BEFORE INSERT ON settlement_import_log "
                                                        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")));
    QSignalSpy applied(m_page, &ImportPdfPage::importAppliedSuccessfully);
    m_prompts->answer(QMessageBox::Yes);
    click(QStringLiteral("applyButton"));
    QCOMPARE(m_prompts->last().kind, Kind::Warning);
    QCOMPARE(m_prompts->last().title, QStringLiteral("Import Blocked / Failed"));
    QVERIFY(m_prompts->last().text.contains(QStringLiteral("Import failed writing import log: disk says no")));
    QCOMPARE(text("statusLabel"), QStringLiteral("Import was blocked or failed. See pipeline log."));
    QCOMPARE(applied.count(), 0);
    // In SQLite, ABORT undoes just the failing statement and leaves the transaction open. The
    // import itself must therefore ensure that no detail rows remain without their log entry.
    QCOMPARE(count(QStringLiteral("trip_detail_items")), 0);
}

// The test class with Q_OBJECT is defined in a source file, so its moc output has to be included
// at the end, after the class is known.
QTEST_MAIN(TestImportPdfPage)
#include "tst_importpdfpage.moc"
