/*
 * Drives the fuel scan on the trips page from button click to filled table, and checks the
 * prompts, status messages, table cells and stored rows it leaves behind. Most tests write a small
 * PDF, open the page, load the stored trip, queue the answers to the coming prompts and then click
 * the scan button. Answers must be queued before the click, since the outcome is checked straight
 * after it. One test skips the PDF and hands rows directly to the step that applies them.
 */
#include "TripsPageFixture.h"

#include "statements/SettlementParser.h"
#include "trips/FuelEditor.h"
#include "trips/TripFuelScan.h"

#include <QPainter>
#include <QPdfWriter>

using namespace Fixture;
using UserPrompts::Kind;

namespace {

// A one-page text PDF with one line of text per entry.
bool writeTextPdf(const QString& path, const QStringList& lines)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one drawing unit is one point, so the 20-unit line step suits the
    // 10-point font. At the writer's much finer default the lines would print on top of each
    // other.
    writer.setResolution(72);
    QPainter painter;
    // Painting cannot begin if the file cannot be opened for writing; the callers then fail at
    // their QVERIFY.
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    painter.setFont(font);
    int y = 60;
    for (const QString& line : lines) {
        painter.drawText(40, y, line);
        // There is no page break, so a long list would run off the bottom of the page.
        y += 20;
    }
    // Ending the painter completes the PDF, which has to happen before the scan opens it.
    return painter.end();
}

// For trip 5150123 a scan should find two rows, Truck Fuel and Def. The toll line has the right
// trip but is not fuel, and the last line is fuel for another trip.
const QStringList kStatement{QStringLiteral("SETTLEMENT DATE 03/06/2026"),
                             QStringLiteral("TRUCK FUEL TRIP 5150123 100.000 GALS 400.00"),
                             QStringLiteral("TOLLS TRIP 5150123 12.00"),
                             QStringLiteral("DEF TRIP 5150123 10.000 GALS 30.00"),
                             QStringLiteral("TRUCK FUEL TRIP 7777777 50.000 GALS 200.00")};

// Adds one stored trip with one Reefer Fuel row to the page fixture. That row is what makes the
// scan ask whether to replace or append, and it shows whether anything was changed.
struct ScanFixture : TripsPageFixture
{
    qint64 trip = 0;
    QString pdf;

    explicit ScanFixture(const QString& tripNumber = QStringLiteral("5150123"))
    {
        trip = insertTrip(db(), tripNumber, QStringLiteral("03/06/2026"));
        insertRow(db(), QStringLiteral("trip_detail_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("group_name"), QStringLiteral("fuel")},
                   {QStringLiteral("item_type"), QStringLiteral("Reefer Fuel")},
                   {QStringLiteral("cost"), 90.0},
                   {QStringLiteral("discount"), 0.0},
                   {QStringLiteral("gallons"), 30.0},
                   {QStringLiteral("created_at"), QStringLiteral("")}});
        // This sets just the path. Tests that need a readable file write it themselves.
        pdf = dbs.filePath(QStringLiteral("settlement.pdf"));
    }
    int storedFuelRows()
    {
        // Counts rows for all trips, which is enough here because the fixture adds a single detail
        // row.
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM trip_detail_items")).toInt();
    }
};

} // namespace

class TestTripFuelScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newTripIsRefused()
    {
        TripsPageFixture f;
        QVERIFY(f.open());
        // Typing a number does not make it the current trip; the trip must have been loaded or
        // saved.
        f.edit("tripNumberEdit")->setText(QStringLiteral("5150123"));
        f.click("scanFuelButton");
        // A single prompt means the file dialog was not opened.
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().kind, Kind::Information);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Scan Fuel From Settlement PDF"));
        QCOMPARE(f.prompts.last().text,
                 QStringLiteral("Load or save a trip before scanning fuel details. The scanner "
                                "needs the current trip number."));
    }

    void cancelledDialogStopsSilently()
    {
        ScanFixture f;
        QVERIFY(f.open());
        f.load(f.trip);
        // A path of nothing but spaces must count as cancelling the dialog.
        f.prompts.answerFile(QStringLiteral("   "));
        f.click("scanFuelButton");
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Select Settlement PDF"));
        QCOMPARE(f.prompts.last().filter, QStringLiteral("PDF Files (*.pdf);;All Files (*.*)"));
        // The scanning message belongs after a file has been chosen, so it must not appear here.
        QVERIFY(!f.statuses.last().startsWith(QStringLiteral("Scanning")));
        QCOMPARE(f.table("fuelTable")->rowCount(), 1);
    }

    void fileThatIsNotAPdfFails()
    {
        ScanFixture f;
        // The name ends in .pdf but the content is plain text, so the failure has to come from
        // reading the file.
        QVERIFY(writeTextFile(f.pdf, "plain text, not a PDF"));
        QVERIFY(f.open());
        f.load(f.trip);
        f.prompts.answerFile(f.pdf);
        f.click("scanFuelButton");
        // Searches all the messages, since the failure message has replaced this one as the last.
        QVERIFY(
            f.statuses.contains(QStringLiteral("Scanning settlement PDF for fuel rows on trip 5150123...")));
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Fuel Scan Failed"));
        // The wording of the reason is left open; it just must not be blank.
        QVERIFY(!f.prompts.last().text.trimmed().isEmpty());
        QCOMPARE(f.statuses.last(), QStringLiteral("Fuel scan failed."));
        QCOMPARE(f.table("fuelTable")->rowCount(), 1);
        // A failed scan must not leave the fuel table in edit mode.
        QVERIFY(!f.page.fuelEditor()->fuelEditing());
    }

    void scannedRowsReplaceOrAppend_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("types");
        // The types follow the order of the lines in the statement.
        QTest::newRow("Yes replaces") << int(QMessageBox::Yes) << QStringList{"Truck Fuel", "Def"};
        QTest::newRow("No appends after the existing rows")
            << int(QMessageBox::No) << QStringList{"Reefer Fuel", "Truck Fuel", "Def"};
        QTest::newRow("Cancel changes nothing") << int(QMessageBox::Cancel) << QStringList{"Reefer Fuel"};
    }
    void scannedRowsReplaceOrAppend()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, types);
        ScanFixture f;
        QVERIFY(writeTextPdf(f.pdf, kStatement));
        QVERIFY(f.open());
        f.load(f.trip);
        // The answers are queued in the order the prompts appear: first the file, then the
        // question about the existing row.
        f.prompts.answerFile(f.pdf).answer(QMessageBox::StandardButton(answer));
        f.click("scanFuelButton");
        const QList<UserPrompts::Prompt> questions = f.prompts.promptsOfKind(Kind::Question);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].title, QStringLiteral("Existing Fuel Rows"));
        QCOMPARE(questions[0].text,
                 QStringLiteral("This trip already has 1 fuel/detail row(s).\n\nChoose Yes to "
                                "replace them with the scanned rows.\nChoose No to append the "
                                "scanned rows.\nChoose Cancel to make no changes."));
        QCOMPARE(questions[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // With Cancel as the default, pressing Enter by reflex changes nothing.
        QCOMPARE(questions[0].defaultButton, QMessageBox::Cancel);

        QStringList shown;
        // The type is shown in a combo box inside the cell, so it is read from there and not from
        // a table item.
        for (int row = 0; row < f.table("fuelTable")->rowCount(); ++row)
            shown << f.comboText("fuelTable", row, FuelEditor::TypeColumn);
        QCOMPARE(shown, types);
        // Holds for all three answers: even after Yes the old row stays in the database until the
        // user saves.
        QCOMPARE(f.storedFuelRows(), 1); // the scan writes nothing
        // After Cancel there are no scanned rows to look at, so the remaining checks do not apply.
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(f.statuses.last(), QStringLiteral("Fuel scan canceled before applying rows."));
            QVERIFY(!f.page.fuelEditor()->fuelEditing());
            return;
        }
        // The two scanned rows are the last ones in the table. After Yes the first of them is row
        // 2 - 2 = 0, after No it is row 3 - 2 = 1, behind the Reefer Fuel row.
        const int first = types.size() - 2;
        QCOMPARE(f.table("fuelTable")->item(first, FuelEditor::CostColumn)->text(),
                 QStringLiteral("$400.00"));
        QCOMPARE(f.table("fuelTable")->item(first, FuelEditor::GallonsColumn)->text(),
                 QStringLiteral("100.000"));
        // The statement gives no price; it is worked out as 400.00 / 100.000.
        QCOMPARE(f.table("fuelTable")->item(first, FuelEditor::PricePerGallonColumn)->text(),
                 QStringLiteral("$4.0000"));
        QCOMPARE(f.prompts.last().title, QStringLiteral("Fuel Rows Added"));
        QCOMPARE(f.prompts.last().text,
                 QStringLiteral("Added 2 scanned fuel/detail row(s) for trip 5150123.\n\nReview "
                                "the rows, then click Save Fuel Rows to write them to the trip."));
        QCOMPARE(f.statuses.last(), QStringLiteral("Added 2 scanned fuel/detail row(s) for trip 5150123."));
        // Applying rows puts the editor in edit mode, so Edit is disabled and Save is offered for
        // the unsaved rows.
        QVERIFY(!f.button("editFuelButton")->isEnabled());
        QVERIFY(f.button("saveFuelButton")->isEnabled());
    }

    // Neither row is one of the three fuel kinds, so both are dropped. Fuel Advance also shows
    // that the word fuel in a description is not enough.
    void replacingWithOnlyUnknownKindsLeavesAnEmptyTable()
    {
        ScanFixture f;
        QVERIFY(f.open());
        f.load(f.trip);
        ReviewRow tolls;
        tolls.description = QStringLiteral("Tolls");
        tolls.cost = 12.0;
        ReviewRow advance;
        advance.description = QStringLiteral("Fuel Advance");
        advance.cost = 50.0;
        // The stored row still triggers the question, but no file answer is needed because the
        // dialog is bypassed.
        f.prompts.answer(QMessageBox::Yes);
        TripFuelScan::applyScannedRows(f.page.fuelEditor(), f.page.tripEditor(), QStringLiteral("5150123"),
                                       {tolls, advance});
        // Yes removes the existing row even though nothing takes its place.
        QCOMPARE(f.table("fuelTable")->rowCount(), 0);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Fuel Rows Added"));
        QVERIFY(f.prompts.last().text.startsWith(
            QStringLiteral("Added 0 scanned fuel/detail row(s) for trip 5150123.")));
        QCOMPARE(f.statuses.last(), QStringLiteral("Added 0 scanned fuel/detail row(s) for trip 5150123."));
        // The empty table is an unsaved edit, and the stored row is still there.
        QVERIFY(f.page.fuelEditor()->fuelEditing());
        QCOMPARE(f.storedFuelRows(), 1);
    }

    // the statement's "cost (discount) net" reads as on the Import PDF page: net 574.50 at $3.8173/gal
    void discountedRowShowsItsNet()
    {
        ScanFixture f;
        // The net is 586.80 - 12.30 = 574.50, and 574.50 / 150.5 = 3.8173. Dividing the cost
        // before discount would give 3.8990. The trip number here follows the fuel type without
        // the word TRIP, and must still be matched.
        QVERIFY(writeTextPdf(f.pdf,
                             {QStringLiteral("SETTLEMENT DATE 03/06/2026"),
                              QStringLiteral("06/23 TRUCK FUEL 5150123 150.5 GALS 586.80 (12.30) 574.50")}));
        QVERIFY(f.open());
        f.load(f.trip);
        f.prompts.answerFile(f.pdf).answer(QMessageBox::Yes);
        f.click("scanFuelButton");
        QTableWidget* fuel = f.table("fuelTable");
        // Yes replaced the stored row, so row 0 is the scanned one.
        QCOMPARE(fuel->rowCount(), 1);
        QCOMPARE(fuel->item(0, FuelEditor::CostColumn)->text(), QStringLiteral("$586.80"));
        QCOMPARE(fuel->item(0, FuelEditor::DiscountColumn)->text(), QStringLiteral("$12.30"));
        QCOMPARE(fuel->item(0, FuelEditor::PricePerGallonColumn)->text(), QStringLiteral("$3.8173"));
        // Prints the label's real text when the check fails.
        QVERIFY2(f.figure("fuelSummaryLabel")->text().contains(QStringLiteral("Net $574.50")),
                 qPrintable(f.figure("fuelSummaryLabel")->text()));
    }

    void otherTripsLinesFindNothing()
    {
        // The trip has a number that is on no line of the statement, so a readable PDF still
        // yields nothing.
        ScanFixture f(QStringLiteral("8888888"));
        QVERIFY(writeTextPdf(f.pdf, kStatement));
        QVERIFY(f.open());
        f.load(f.trip);
        // No answer to a replace-or-append question is queued: with nothing found there is nothing
        // to apply.
        f.prompts.answerFile(f.pdf);
        f.click("scanFuelButton");
        QCOMPARE(f.prompts.last().kind, Kind::Information);
        QCOMPARE(f.prompts.last().title, QStringLiteral("No Fuel Rows Found"));
        QCOMPARE(f.prompts.last().text,
                 QStringLiteral("No Truck Fuel, Reefer Fuel, or Def rows were found for trip "
                                "8888888.\n\nThe PDF was read, but the OCR/parser did not find "
                                "matching fuel details for this trip."));
        QCOMPARE(f.statuses.last(), QStringLiteral("No matching fuel rows found for trip 8888888."));
        // The stored Reefer Fuel row stays in the table.
        QCOMPARE(f.table("fuelTable")->rowCount(), 1);
    }
};

// These tests create real widgets, so they need the main that sets up a full application, unlike
// the tests of the plain calculations.
QTEST_MAIN(TestTripFuelScan)
#include "tst_tripfuelscan.moc"
