// One driver's week through the whole window: a trip entered on the Trips page and a fund line on
// Edit Settlement reach View Payweek, Totals and Reports through the same trips.db.

#include "app/QuillmereDesk.h"

#include "common/AppSettings.h"
#include "reports/ReportsPage.h"
#include "reports/ReportsRepository.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "totals/PayTotalsPage.h"
#include "trips/ItemsEditor.h"
#include "trips/TripsPage.h"
#include "widgets/PageConnection.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

namespace {

// Looks the child up by object name and by type T together, so a widget with the right name but
// another class also counts as missing. A miss logs the name and returns null to the caller.
template <typename T> T* child(QWidget* page, const char* name)
{
    T* widget = page->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no child named %s", name);
    return widget;
}

// QVERIFY2 returns from the function it stands in, so a missing button marks the test failed and
// ends only this helper; the calling test function runs on to its next line.
void click(QWidget* page, const char* name)
{
    QPushButton* button = child<QPushButton>(page, name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces the whole text with setText instead of sending key presses, so textChanged is emitted
// but textEdited is not.
void type(QWidget* page, const char* name, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(page, name);
    QVERIFY2(edit, name);
    edit->setText(text);
}

// Adds one row to a name and amount table through its own button and cell editor. The prefix
// selects the pair of widgets: "payItems" leads to payItemsTable and payItemsAddButton,
// "costItems" to costItemsTable and costItemsAddButton.
void addItem(QWidget* page, const char* prefix, const QString& name, const QString& amount)
{
    const QByteArray base(prefix);
    QTableWidget* table = child<QTableWidget>(page, QByteArray(base + "Table").constData());
    QVERIFY(table);
    click(page, QByteArray(base + "AddButton").constData());
    // The new row is expected at the end. An empty table gives -1 here, which the next check stops
    // before it is used as an index.
    const int row = table->rowCount() - 1;
    QVERIFY(row >= 0);
    QVERIFY(table->item(row, 0));
    QVERIFY(table->item(row, 1));
    // the name is typed into the combo box the cell opens, as a driver does, then the amount
    table->setCurrentCell(row, 0);
    // Opening the editor is what puts a combo box in the cell; the cast below yields null if the
    // cell is edited with any other widget.
    table->editItem(table->item(row, 0));
    auto* nameBox = qobject_cast<QComboBox*>(table->cellWidget(row, 0));
    QVERIFY(nameBox);
    nameBox->setEditText(name);
    table->setCurrentCell(row, 1); // moving on takes the typed name
    table->item(row, 1)->setText(amount);
}

// Finds the first row whose column 0 shows the label and returns the text of column 1. An absent
// label comes back as a sentence such as "(no row Trip Count)", so the failed comparison names the
// row that was not there.
QString cellOf(QTableView* table, const QString& label)
{
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == label)
            return model->index(row, 1).data().toString();
    return QStringLiteral("(no row %1)").arg(label);
}

// QPlainTextEdit does not derive from QTextEdit, so each class needs its own lookup. With neither
// present the result is an empty string, and the contains checks on it fail.
QString summaryOf(QWidget* page)
{
    if (auto* plain = child<QPlainTextEdit>(page, "summaryText"))
        return plain->toPlainText();
    if (auto* rich = child<QTextEdit>(page, "summaryText"))
        return rich->toPlainText();
    return QString();
}

} // namespace

// A single test function walks the pages in order, and each stage relies on the rows saved by the
// stages before it, so the steps cannot be reordered or run alone.
class TestUserJourney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function, so the saved scale is already 100 percent when
    // the window is constructed.
    void init() { AppSettings::saveUiScalePercent(100); }

    void tripAndFundLineReachEveryPage()
    {
        QString reportError;
        // Declaration order matters here: locals are destroyed in reverse, so the window goes
        // first, then the prompts, the working directory and last the database files.
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.resize(1400, 950);
        window.show();
        // every page has shown the empty file once: what follows must reach them without a Refresh
        for (int row = 3; row <= 6; ++row)
            window.navigationList()->setCurrentRow(row);
        // The empty year list is the baseline for the later checks: a 2025 found there can only
        // have come from the trip saved below.
        QCOMPARE(child<QComboBox>(window.payTotalsPage(), "yearCombo")->count(), 0);

        // Trips: a new trip with one pay item and one cost item
        window.navigationList()->setCurrentRow(1);
        TripsPage* trips = window.tripsPage();
        click(trips, "newTripButton");
        type(trips, "tripNumberEdit", QStringLiteral("9001"));
        type(trips, "payweekEdit", QStringLiteral("01/10/2025"));
        type(trips, "emptyMilesEdit", QStringLiteral("100"));
        type(trips, "loadedMilesEdit", QStringLiteral("400"));
        // The comma here and the dollar sign in the next amount are deliberate input; the stored
        // totals come out right only if both are read as plain numbers, 1000 and 200.
        type(trips, "linehaulEdit", QStringLiteral("1,000.00"));
        type(trips, "fusuEdit", QStringLiteral("$200"));
        type(trips, "carrierPctEdit", QStringLiteral("25"));
        addItem(trips, "payItems", QStringLiteral("Detention"), QStringLiteral("50.00"));
        addItem(trips, "costItems", QStringLiteral("Tolls"), QStringLiteral("300.00"));
        click(trips, "saveTripButton");
        // the save's own sentence is the last word, not the reloaded list's
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Inserted new trip: 9001"));
        QVERIFY2(prompts.promptsOfKind(UserPrompts::Kind::Critical).isEmpty(),
                 qPrintable(prompts.describe()));
        // Reads the table directly, so the figures are checked as stored and not as the page shows
        // them.
        const QList<QVariantList> stored = Fixture::rows(
            files.trips(),
            QStringLiteral("SELECT total_miles, carrier_make, total_revenue, total_cost, net_revenue, "
                           "cpm FROM trips WHERE trip_no = '9001'"));
        QCOMPARE(stored.size(), 1);
        // Miles are 100 + 400 = 500 and the carrier's 25 percent of 1000 is 250. Revenue is 1000 +
        // 200 + 50 = 1250, less 300 cost leaves 950, and 950 / 500 miles is 1.90, stored in cents
        // as 190.
        QCOMPARE(stored.first(), (QVariantList{500.0, 250.0, 1250.0, 300.0, 950.0, 190.0}));

        // Edit Settlement: an Emergency Fund addition for the same payweek
        window.navigationList()->setCurrentRow(3);
        EditSettlementPage* settlement = window.editSettlementPage();
        QComboBox* selector = child<QComboBox>(settlement, "payweekSelector");
        QVERIFY(selector);
        const int index = selector->findText(QStringLiteral("01/10/2025"));
        QVERIFY2(index >= 0, "the trip's payweek is offered when the page is shown again");
        selector->setCurrentIndex(index);
        click(settlement, "newItemButton");
        child<QComboBox>(settlement, "kindBox")->setCurrentText(QStringLiteral("expense"));
        child<QComboBox>(settlement, "nameBox")->setEditText(QStringLiteral("Emergency Fund"));
        type(settlement, "amountField", QStringLiteral("50"));
        click(settlement, "saveItemButton");
        QVERIFY2(prompts.promptsOfKind(UserPrompts::Kind::Critical).isEmpty(),
                 qPrintable(prompts.describe()));
        // A count of exactly 1 fails both when the line was not saved and when it was saved twice.
        QCOMPARE(Fixture::scalar(files.trips(),
                                 QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items "
                                                "WHERE settlement_date = '01/10/2025' AND kind = "
                                                "'expense' AND name = 'Emergency Fund' AND amount = 50"))
                     .toInt(),
                 1);

        // View Payweek: the trip and the fund line, and the trip link back to the Trips page
        window.navigationList()->setCurrentRow(4);
        ViewPayweekPage* payweek = window.viewPayweekPage();
        payweek->showPayweek(QStringLiteral("01/10/2025"));
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("Quillmere Trip Organizer - View Payweek - 01/10/2025"));
        const QString summary = summaryOf(payweek);
        QVERIFY2(summary.contains(QStringLiteral("  Trip count: 1")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Emergency Fund")), qPrintable(summary));
        QTableView* payweekTrips = child<QTableView>(payweek, "tripsTable");
        // The summary check alone would also accept "Trip count: 12"; the row count pins it to one
        // trip.
        QCOMPARE(payweekTrips->model()->rowCount(), 1);

        // Totals: the year's figures include the trip and the settlement line
        window.navigationList()->setCurrentRow(5);
        PayTotalsPage* totals = window.payTotalsPage();
        // the first trip of a new year appears in the year list without a reopen
        QComboBox* year = child<QComboBox>(totals, "yearCombo");
        QCOMPARE(year->currentText(), QStringLiteral("2025"));
        QTableView* core = child<QTableView>(totals, "coreTable");
        QCOMPARE(cellOf(core, QStringLiteral("Trip Count")), QStringLiteral("1"));
        QCOMPARE(cellOf(core, QStringLiteral("Trip Revenue")), QStringLiteral("$1,250.00"));
        // The line was entered as a positive 50; its kind, expense, is what turns it into a minus
        // here, while Trip Revenue above stays at the trip's own 1,250.
        QCOMPARE(cellOf(core, QStringLiteral("Emergency Fund Net Impact")), QStringLiteral("-$50.00"));

        // Reports: the new year appears when the page is shown again
        window.navigationList()->setCurrentRow(6);
        QComboBox* reportYear = child<QComboBox>(window.reportsPage(), "reportYearCombo");
        QCOMPARE(reportYear->currentText(), QStringLiteral("2025"));
        QVERIFY2(window.reportsPage()->statusLabel()->text().contains(QStringLiteral("1 week(s)")),
                 qPrintable(window.reportsPage()->statusLabel()->text()));
        QVERIFY2(prompts.promptsOfKind(UserPrompts::Kind::Critical).isEmpty(),
                 qPrintable(prompts.describe()));

        // A second trip, its payweek typed the short way and a truck wash among its costs
        window.navigationList()->setCurrentRow(1);
        // Empty miles, fusu and pay items are not entered for this trip, so the 900.00 revenue
        // checked later also shows that the first trip's 200 and 50 were not carried over.
        click(trips, "newTripButton");
        type(trips, "tripNumberEdit", QStringLiteral("9002"));
        type(trips, "payweekEdit", QStringLiteral("12/18/26"));
        type(trips, "loadedMilesEdit", QStringLiteral("500"));
        type(trips, "linehaulEdit", QStringLiteral("900"));
        addItem(trips, "costItems", QStringLiteral("Truck Wash"), QStringLiteral("35"));
        click(trips, "saveTripButton");
        QVERIFY2(prompts.promptsOfKind(UserPrompts::Kind::Warning).isEmpty(), qPrintable(prompts.describe()));
        // Saving writes the expanded date back into the field, 12/18/26 becoming 12/18/2026, the
        // same text the query below finds in the table.
        QCOMPARE(child<QLineEdit>(trips, "payweekEdit")->text(), QStringLiteral("12/18/2026"));
        // The join gives one row per cost item, so a single row means Truck Wash is the trip's
        // only one and accounts for the whole 35.
        QCOMPARE(
            Fixture::rows(files.trips(),
                          QStringLiteral("SELECT t.payweek, t.total_cost, c.name, c.amount FROM trips t "
                                         "JOIN trip_cost_items c ON c.trip_id = t.id WHERE "
                                         "t.trip_no = '9002'")),
            (QList<QVariantList>{{QStringLiteral("12/18/2026"), 35.0, QStringLiteral("Truck Wash"), 35.0}}));

        // Totals for 2026: shown again, the page has read its year list anew
        window.navigationList()->setCurrentRow(5);
        // 2025 must keep the first place, with 2026 after it in the list.
        QCOMPARE(year->findText(QStringLiteral("2025")), 0);
        year->setCurrentIndex(year->findText(QStringLiteral("2026")));
        QCOMPARE(year->currentText(), QStringLiteral("2026"));
        QCOMPARE(cellOf(core, QStringLiteral("Trip Count")), QStringLiteral("1"));
        QCOMPARE(cellOf(core, QStringLiteral("Trip Revenue")), QStringLiteral("$900.00"));
        QCOMPARE(cellOf(core, QStringLiteral("Trip Expenses")), QStringLiteral("$35.00"));
        QComboBox* totalsPayweek = child<QComboBox>(totals, "payweekCombo");
        // findText gives -1 for a missing entry, and position 0 is refused too, so another entry
        // has to stand ahead of the payweek.
        QVERIFY(totalsPayweek->findText(QStringLiteral("12/18/2026")) > 0);

        // Reports for 2026: shown again, the page has read its years anew
        window.navigationList()->setCurrentRow(6);
        QVERIFY(reportYear->findText(QStringLiteral("2026")) >= 0);
        reportYear->setCurrentIndex(reportYear->findText(QStringLiteral("2026")));
        QVERIFY2(window.reportsPage()->statusLabel()->text().contains(QStringLiteral("1 week(s)")),
                 qPrintable(window.reportsPage()->statusLabel()->text()));
        ReportData report;
        // Runs the report query on the page's own connection, so the numbers can be compared
        // directly instead of being read off the page.
        QVERIFY2(ReportsRepository::weeklyReport(window.reportsPage()->connection()->db(),
                                                 QStringLiteral("2026"), QStringLiteral("rev_cost_net"),
                                                 report, reportError),
                 qPrintable(reportError));
        // Only the 2026 payweek may appear; 01/10/2025 belongs to the other year. The series then
        // holds one value for that one week, 35, with none of the first trip's 300.
        QCOMPARE(report.payweeks, QStringList{QStringLiteral("12/18/2026")});
        QCOMPARE(report.series.value(QStringLiteral("Total Cost")), QList<double>{35});
        QVERIFY2(prompts.promptsOfKind(UserPrompts::Kind::Critical).isEmpty(),
                 qPrintable(prompts.describe()));
    }
};

// QTEST_MAIN supplies the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUserJourney)
#include "tst_userjourney.moc"
