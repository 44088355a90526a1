/*
 * Drives PayTotalsPage as a user would: rows go into temporary databases, the page opens them, and
 * the tests click cells and buttons or change the combo boxes. The Page helper owns the page,
 * collects its status messages and replaces the way it runs dialogs, so a popup is shown, copied
 * into a SeenDialog and rejected inside the same click. ScriptedPrompts records message boxes and
 * answers the file dialog. The expected texts are mostly worked out from fillTwoYears, so a change
 * to its rows changes numbers in many tests.
 */
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "totals/PayTotalsPage.h"

#include "common/AppSettings.h"
#include "common/Money.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "totals/BreakdownDialog.h"
#include "totals/SharedLineChartWidget.h"
#include "totals/TotalsRows.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>

using namespace TotalsRows;

namespace {

// 2024 has one trip; 2025 has three trips on 01/03 and one on 01/10, fuel without DEF, and non-trip
// items whose net impacts are -100 and +40 on 01/03 and -10 on 01/10.
void fillTwoYears(QSqlDatabase& db)
{
    // The one trip of the earlier year; its 700 must not appear in the figures of 2025.
    addTrip(db, QStringLiteral("T0"), QStringLiteral("12/27/2024"), 700, 70, 300);
    const qint64 t1 = addTrip(db, QStringLiteral("T1"), QStringLiteral("01/03/2025"), 1000, 300, 500);
    const qint64 t2 = addTrip(db, QStringLiteral("T2"), QStringLiteral("01/03/2025"), 500.5, 100, 250);
    // A trip without money or miles still counts as a trip, which is why 01/03/2025 has 3 and the
    // year has 4.
    addTrip(db, QStringLiteral("T3"), QStringLiteral("01/03/2025"), 0, 0, 0);
    const qint64 t4 = addTrip(db, QStringLiteral("T4"), QStringLiteral("01/10/2025"), 800, 50, 250);
    addFuel(db, t1, QStringLiteral("Truck Fuel"), 400, 20, 100);
    // The types "Fuel" and "reefer_fuel" are stored in forms that the page shows as Truck Fuel and
    // Reefer Fuel.
    addFuel(db, t2, QStringLiteral("Fuel"), 210, 0, 50);
    addFuel(db, t4, QStringLiteral("reefer_fuel"), 120, 0, 30);
    addFuel(db, t4, QStringLiteral("Oil"), 30, 0, 0);
    // A missing name here and a name of two blanks on 01/10/2025: both must end up in the same
    // "(blank)" group.
    addItem(db, QStringLiteral("01/03/2025"), QStringLiteral("expense"), QString(), 100);
    addItem(db, QStringLiteral("01/03/2025"), QStringLiteral("revenue"), QStringLiteral("Fuel Rebate"), 40);
    addItem(db, QStringLiteral("01/10/2025"), QStringLiteral("expense"), QStringLiteral("  "), 10);
}

// the shown text of a cell of a table widget or of a view over a model
QString cell(const QTableView* table, int row, int col)
{
    const QModelIndex index = table->model()->index(row, col);
    return index.isValid() ? index.data().toString() : QStringLiteral("<none>");
}

int rows(const QTableView* table)
{
    // Goes through the model, because QTableView has no row count of its own; the same helper then
    // serves QTableWidget, which derives from it.
    return table->model()->rowCount();
}

QStringList column(const QTableView* table, int col)
{
    QStringList cells;
    for (int row = 0; row < rows(table); ++row)
        cells << cell(table, row, col);
    return cells;
}

QStringList rowCells(const QTableView* table, int row)
{
    QStringList cells;
    for (int col = 0; col < table->model()->columnCount(); ++col)
        cells << cell(table, row, col);
    return cells;
}

void clickCell(QTableView* table, int row, int col)
{
    // A failed QVERIFY returns from this helper alone and the calling test runs on, so later
    // failures in the same test may follow from it.
    const QModelIndex index = table->model()->index(row, col);
    QVERIFY(index.isValid());
    // visualRect is relative to the visible area. Without scrolling, the centre of a cell further
    // down would lie outside the viewport and the click would miss it.
    table->scrollTo(index);
    // Item views take mouse events on their viewport, not on the view itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

QString hoverText(QWidget* widget, QPointF pos)
{
    // Rounded to whole pixels first, so that the local and the global position in the event
    // describe the same point.
    const QPoint point = pos.toPoint();
    QMouseEvent event(QEvent::MouseMove, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the tooltip text can be read straight
    // away, without running the event loop.
    QApplication::sendEvent(widget, &event);
    return QToolTip::text();
}

// What a popup showed, read while it was open.
struct SeenDialog
{
    // The texts are copied because the dialog belongs to the page, and the tests look at them
    // after the click has returned.
    QString title;
    QString className;
    QList<QStringList> rows;
    QString text;
    QString summary;
    QStringList tooltips;
    QSize size;
};

class Page
{
public:
    // The constructor body runs once the members exist, so the two lambdas can safely append to
    // statuses and dialogs. They capture this, so a Page must stay where it was created.
    Page()
    {
        page.resize(1200, 1800);
        QObject::connect(&page, &PayTotalsPage::statusMessage, &page,
                         [this](const QString& text) { statuses << text; });
        // The dialog has to be shown before it is read, since its size and the chart are laid out
        // then. Rejecting it at the end lets the page continue with no modal loop waiting for a
        // user.
        page.dialogRunner = [this](QDialog& dialog) {
            dialog.show();
            SeenDialog seen;
            seen.title = dialog.windowTitle();
            seen.className = QString::fromLatin1(dialog.metaObject()->className());
            seen.size = dialog.size();
            // The parts are looked up by type and read if present, so one runner serves dialogs
            // with a table, a text, a summary or a chart.
            if (auto* table = dialog.findChild<QTableWidget*>())
                for (int row = 0; row < rows(table); ++row)
                    seen.rows << rowCells(table, row);
            if (auto* text = dialog.findChild<QTextEdit*>())
                seen.text = text->toPlainText();
            if (auto* summary = dialog.findChild<QLabel*>(QStringLiteral("nonTripSummaryLabel")))
                seen.summary = summary->text();
            if (auto* chart = dialog.findChild<SharedLineChartWidget*>()) {
                chart->grab(); // painting places the points
                // These offsets have to agree with where SharedLineChartWidget places its points;
                // if its layout changes, the hover misses them and the tooltip comparison fails.
                const double left = 86, top = 22, width = chart->width() - 160,
                             height = chart->height() - 110;
                if (seen.rows.size() > 0 && seen.className == QLatin1String("QDialog")) {
                    // net impact chart of two dates: -60 at the bottom left, -10 at 5/6 of the height right
                    seen.tooltips << hoverText(chart, QPointF(left, top + height));
                    // The value axis runs from -60 at the bottom to 0 at the top, so -10 sits
                    // 50/60 of the height above the bottom. With a height of 300 that is 250 up,
                    // or 50 below the top edge.
                    seen.tooltips << hoverText(chart,
                                               QPointF(left + width, top + height - height * 50.0 / 60.0));
                }
            }
            dialogs << seen;
            dialog.reject();
        };
        page.show();
    }

    // Finds a widget by its object name and gives null if the name or the type does not fit.
    // label() uses the result directly, so its name must exist on the page.
    template <typename T> T* child(const char* name) { return page.findChild<T*>(QString::fromLatin1(name)); }
    QTableView* table(const char* name) { return child<QTableView>(name); }
    QString label(const char* name) { return child<QLabel>(name)->text(); }

    // Declared before page because the page is built with a pointer to it; members are destroyed
    // in reverse, so the session also outlives the page.
    DatabaseSession pageSession;
    PayTotalsPage page{&pageSession};
    QStringList statuses;
    QList<SeenDialog> dialogs;
};

} // namespace

// The tests create their own databases, prompts and Page, in that order. The page is thus
// destroyed first, while the prompts and the database files are still there.
class TestPayTotalsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The saved scale and a visible
    // tooltip would otherwise carry over from the previous test.
    void init()
    {
        AppSettings::saveUiScalePercent(100);
        QToolTip::hideText();
        // QToolTip::hideText hides with a short delay, so the text is polled until it is gone; an
        // old tooltip could pass for the answer to a later hover.
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    void opensOnTheLatestYear()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        // The page starts without a database and with an empty table, so what is compared after
        // opening comes from the open itself.
        QCOMPARE(p.label("databaseLabel"), QStringLiteral("Database: not opened"));
        QCOMPARE(rows(p.table("coreTable")), 0);
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));

        auto* years = p.child<QComboBox>("yearCombo");
        QCOMPARE(years->count(), 2);
        QCOMPARE(years->itemText(0), QStringLiteral("2024"));
        QCOMPARE(years->currentText(), QStringLiteral("2025"));
        auto* payweeks = p.child<QComboBox>("payweekCombo");
        // The year total comes first, followed by the two payweeks of 2025. Index 0 therefore
        // stands for the whole year in the steps below.
        QCOMPARE(payweeks->count(), 3);
        QCOMPARE(payweeks->currentText(), QStringLiteral("All Payweeks (Year Total)"));
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: Year 2025"));
        QCOMPARE(p.label("databaseLabel"), QStringLiteral("Database: ") + dbs.tripsPath());
        // The order counts: the open is reported first, then the refresh that it starts.
        QCOMPARE(p.statuses, (QStringList{QStringLiteral("Pay Totals opened trips DB: ") + dbs.tripsPath(),
                                          QStringLiteral("Pay Totals refreshed: Year 2025")}));
        QCOMPARE(p.label("coreInfoLabel"),
                 QStringLiteral(
                     "Every trip and settlement line of the scope is counted. Click a row to see it week "
                     "by week.\n\nCurrent scope: Year 2025"));
        QVERIFY(prompts.prompts().isEmpty());

        // payweek, back to the year, then the other year
        payweeks->setCurrentIndex(1);
        QCOMPARE(p.page.selectedPayweek(), QStringLiteral("01/03/2025"));
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: Payweek 01/03/2025"));
        QCOMPARE(cell(p.table("coreTable"), 0, 1), QStringLiteral("3"));
        QCOMPARE(p.statuses.last(), QStringLiteral("Pay Totals refreshed: Payweek 01/03/2025"));
        payweeks->setCurrentIndex(0);
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: Year 2025"));
        QCOMPARE(cell(p.table("coreTable"), 0, 1), QStringLiteral("4"));
        // Changing the year rebuilds the payweek list, here to the year total and the single week
        // of 2024, and goes back to the year total.
        years->setCurrentIndex(0);
        QCOMPARE(payweeks->count(), 2);
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: Year 2024"));
        QCOMPARE(cell(p.table("coreTable"), 0, 1), QStringLiteral("1"));
    }

    void refreshReadsTheYearListAgain()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        auto* years = p.child<QComboBox>("yearCombo");
        auto* payweeks = p.child<QComboBox>("payweekCombo");
        payweeks->setCurrentIndex(payweeks->findText(QStringLiteral("01/10/2025")));

        // a first trip of a new year, written since the page was opened
        addTrip(dbs.trips(), QStringLiteral("N1"), QStringLiteral("01/08/2026"), 100, 0, 0);
        QTest::mouseClick(p.child<QPushButton>("refreshButton"), Qt::LeftButton);
        QCOMPARE(years->count(), 3);
        QCOMPARE(years->itemText(2), QStringLiteral("2026"));
        // the driver's choice stays where it still exists
        QCOMPARE(years->currentText(), QStringLiteral("2025"));
        QCOMPARE(payweeks->currentText(), QStringLiteral("01/10/2025"));
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: Payweek 01/10/2025"));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    void showsTheThreeGroups()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));

        QTableView* core = p.table("coreTable");
        QCOMPARE(core->model()->columnCount(), 2);
        // Follows from fillTwoYears: trips 1000 + 500.50 + 0 + 800 = 2,300.50, plus the rebate of
        // 40; costs 300 + 100 + 50 = 450, plus items of 110. Net is 2,340.50 - 560 = 1,780.50, and
        // the CPMs divide by 1,000 miles.
        const QList<QStringList> expectedCore{
            {"Trip Count", "4"},
            {"Trip Revenue", "$2,300.50"},
            {"Settlement Revenue", "$40.00"},
            {"Total Non-Trip Revenue", "$40.00"},
            {"Total Revenue", "$2,340.50"},
            {"Trip Expenses", "$450.00"},
            {"Settlement Expenses", "$110.00"},
            {"Total Non-Trip Expenses", "$110.00"},
            {"Total Expenses", "$560.00"},
            {"Net Revenue", "$1,780.50"},
            {"Net Non-Trip Settlement Impact", "-$70.00"},
            {"Emergency Fund Net Impact", "$0.00"},
            {"Tire Fund Net Impact", "$0.00"},
            {"Performance Bond Net Impact", "$0.00"},
            {"Other Non-Trip Revenue", "$40.00"},
            {"Other Non-Trip Expense", "$110.00"},
            {"Total Miles", "1,000.00"},
            {"CPM (Total Revenue / Total Miles)", "$2.34/mi"},
            {"CPM (Net Revenue / Total Miles)", "$1.78/mi"},
        };
        // The row count is checked before the loop, because expectedCore.at(row) has exactly these
        // 19 entries.
        QCOMPARE(rows(core), 19);
        for (int row = 0; row < 19; ++row)
            QCOMPARE(rowCells(core, row), expectedCore.at(row));

        QTableView* fuel = p.table("fuelTable");
        QCOMPARE(rows(fuel), 4);
        // Four rows, since Oil counts in the whole but has no line of its own: 400 + 210 + 120 +
        // 30 = 760, less a discount of 20. 740 over 180 gallons gives 4.1111.
        QCOMPARE(rowCells(fuel, 0), (QStringList{"All Fuel / DEF", "4", "$760.00", "$20.00", "$740.00",
                                                 "180.000", "$4.1111/gal"}));
        QCOMPARE(rowCells(fuel, 1),
                 (QStringList{"Truck Fuel", "2", "$610.00", "$20.00", "$590.00", "150.000", "$3.9333/gal"}));
        QCOMPARE(rowCells(fuel, 2),
                 (QStringList{"Reefer Fuel", "1", "$120.00", "$0.00", "$120.00", "30.000", "$4.0000/gal"}));
        // A type without rows keeps its line; with zero gallons there is no price, shown as n/a
        // and not as $0.
        QCOMPARE(rowCells(fuel, 3), (QStringList{"DEF", "0", "$0.00", "$0.00", "$0.00", "0.000", "n/a"}));
        QCOMPARE(
            p.label("fuelInfoLabel"),
            QStringLiteral("Fuel analytics for Year 2025\n\nNet fuel / DEF cost: $740.00\nTotal gallons: "
                           "180.000\nTotal discounts: $20.00\nWeighted avg net $/gal: $4.1111/gal"));

        QTableView* nonTrip = p.table("nonTripTable");
        QCOMPARE(rows(nonTrip), 2);
        // The two nameless expenses of 100 and 10 share one line with count 2. Its last column is
        // the impact on pay, so an expense appears there with a minus sign.
        QCOMPARE(rowCells(nonTrip, 0),
                 (QStringList{"Other Non-Trip Expense", "expense", "(blank)", "2", "$110.00", "-$110.00"}));
        QCOMPARE(rowCells(nonTrip, 1),
                 (QStringList{"Other Non-Trip Revenue", "revenue", "Fuel Rebate", "1", "$40.00", "$40.00"}));
        // The beginning and the end of the text are compared separately; the lines between the
        // Emergency Fund and the other expense are not checked here.
        QVERIFY(p.label("nonTripInfoLabel")
                    .startsWith(
                        QStringLiteral("Non-trip settlement totals for Year 2025\n\nTotal Non-Trip Revenue: "
                                       "$40.00\nTotal Non-Trip Expenses: $110.00\nNet Non-Trip Settlement "
                                       "Impact: -$70.00\n\nEmergency Fund net: $0.00\n")));
        QVERIFY(p.label("nonTripInfoLabel").endsWith(QStringLiteral("\nOther non-trip expense: $110.00")));
    }

    // a stored half cent must read the same wherever the page shows it, rounded or summed
    void halfCentsReadAlikeInEveryRow()
    {
        TestDatabases dbs;
        // Both amounts have a double slightly below the half cent. Printed directly they would
        // tend to show 2.67 and 1.11, while the rounded sums show 2.68 and 1.12.
        addTrip(dbs.trips(), QStringLiteral("T1"), QStringLiteral("01/03/2025"), 2.675, 0, 100);
        addItem(dbs.trips(), QStringLiteral("01/03/2025"), QStringLiteral("expense"),
                QStringLiteral("Tire Fund"), 1.115);
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));

        QTableView* core = p.table("coreTable");
        QCOMPARE(rowCells(core, 1), (QStringList{"Trip Revenue", "$2.68"}));
        QCOMPARE(rowCells(core, 4), (QStringList{"Total Revenue", "$2.68"}));
        QCOMPARE(rowCells(core, 6), (QStringList{"Settlement Expenses", "$1.12"}));
        QCOMPARE(rowCells(core, 8), (QStringList{"Total Expenses", "$1.12"}));
        // The sign is applied without changing the rounding: the minus row must show the same 1.12
        // as the expense rows.
        QCOMPARE(rowCells(core, 12), (QStringList{"Tire Fund Net Impact", "-$1.12"}));
        QCOMPARE(rowCells(p.table("nonTripTable"), 0),
                 (QStringList{"Tire Fund", "expense", "Tire Fund", "1", "$1.12", "-$1.12"}));
    }

    void databaseWithoutWellFormedPayweeks()
    {
        TestDatabases dbs;
        // The only trip has a date without leading zeros, so no year can be offered although the
        // table is not empty.
        addTrip(dbs.trips(), QStringLiteral("T1"), QStringLiteral("1/5/2025"), 100, 0, 10);
        ScriptedPrompts prompts;
        Page p;
        // Opening still succeeds; the page then has a database but no scope, which differs from
        // the closed state tested further below.
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        QCOMPARE(p.child<QComboBox>("yearCombo")->count(), 0);
        QCOMPARE(p.child<QComboBox>("payweekCombo")->count(), 0);
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: No scope selected"));
        QTableView* core = p.table("coreTable");
        QCOMPARE(rows(core), 19);
        QCOMPARE(cell(core, 0, 1), QStringLiteral("0"));
        QCOMPARE(cell(core, 9, 1), QStringLiteral("$0.00"));
        QTableView* fuel = p.table("fuelTable");
        QCOMPARE(rows(fuel), 4);
        // Without a scope the fuel figures come back without labels, so the first column is blank
        // while the amounts read as zero.
        QCOMPARE(column(fuel, 0), (QStringList{"", "", "", ""}));
        QCOMPARE(column(fuel, 4), (QStringList{"$0.00", "$0.00", "$0.00", "$0.00"}));

        // clicking a fuel row whose type is empty opens nothing; a core row needs a year
        clickCell(fuel, 0, 0);
        QVERIFY(prompts.prompts().isEmpty());
        // The core row has a name, so the click goes one step further than the fuel row and stops
        // at the missing year.
        clickCell(core, 0, 0);
        QCOMPARE(prompts.last().title, QStringLiteral("Pay Totals Breakdown"));
        QCOMPARE(prompts.last().text, QStringLiteral("Select a year first."));
        QVERIFY(p.dialogs.isEmpty());
    }

    void coreRowOpensWeeklyBreakdown()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        // a payweek scope still breaks down the whole year
        p.child<QComboBox>("payweekCombo")->setCurrentIndex(2);
        // The breakdown covers both weeks of 2025 although 01/10/2025 is selected; their 3 and 1
        // add up to the year's 4.
        clickCell(p.table("coreTable"), 0, 1);
        QCOMPARE(p.dialogs.size(), 1);
        const SeenDialog& seen = p.dialogs.first();
        QCOMPARE(seen.className, QStringLiteral("BreakdownDialog"));
        QCOMPARE(seen.title, QStringLiteral("Trip Count \u2014 Weekly Breakdown \u2014 2025"));
        QCOMPARE(seen.rows, (QList<QStringList>{{"01/03/2025", "3.0000"}, {"01/10/2025", "1.0000"}}));
        QVERIFY(seen.text.startsWith(QStringLiteral("Trip Count weekly breakdown\nYear: 2025\n\n")));
        QVERIFY(prompts.prompts().isEmpty());
    }

    // Figures that cannot be read are reported, never shown as zeros; nothing stored changes.
    void unreadableFiguresAreReported_data()
    {
        QTest::addColumn<QString>("table");
        // The fetched value is also used as a table name in SQL below, so it must be the exact
        // name.
        QTest::newRow("trips") << "trips";
        QTest::newRow("settlement lines") << "settlement_non_trip_items";
        QTest::newRow("fuel rows") << "trip_detail_items";
    }
    void unreadableFiguresAreReported()
    {
        QFETCH(QString, table);
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        QVERIFY(rows(p.table("coreTable")) > 0);
        // Taken before the table is broken, since afterwards the plain name can no longer be read.
        // It is compared at the end with the rows under the name ending in _kept.
        const QList<QVariantList> before = Fixture::rows(
            dbs.trips(), QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id"));
        QVERIFY(Fixture::breakTable(dbs.trips(), table));
        dbs.closeConnections();

        QTest::mouseClick(p.child<QPushButton>("refreshButton"), Qt::LeftButton);
        // One message in total, not one for each of the three groups, whichever table is missing.
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Pay Totals Query Error"));
        QVERIFY2(prompts.last().text.contains(QStringLiteral("no such table")),
                 qPrintable(prompts.describe()));
        // The three tables are emptied together even if a single source fails, so no figure from
        // the earlier load remains beside the error.
        for (const char* name : {"coreTable", "nonTripTable", "fuelTable"})
            QCOMPARE(rows(p.table(name)), 0);
        for (const char* name : {"coreInfoLabel", "nonTripInfoLabel", "fuelInfoLabel"})
            QVERIFY2(p.label(name).startsWith(QStringLiteral("Pay Totals could not be read: ")),
                     qPrintable(p.label(name)));
        QCOMPARE(p.statuses.last(), p.label("coreInfoLabel"));
        QCOMPARE(Fixture::rows(dbs.trips(), QStringLiteral("SELECT * FROM ") + table +
                                                QStringLiteral("_kept ORDER BY id")),
                 before);
    }

    void breakdownOfUnreadableWeeksSaysWhy()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        // Broken after the page has loaded and without a refresh: the table still shows its old
        // rows, and the click on one of them meets the error.
        QVERIFY(Fixture::breakTable(dbs.trips(), QStringLiteral("trips")));
        dbs.closeConnections();
        clickCell(p.table("coreTable"), 0, 1);
        QVERIFY(p.dialogs.isEmpty());
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        // The title is that of the breakdown, which tells this message from the query error of a
        // refresh.
        QCOMPARE(prompts.last().title, QStringLiteral("Pay Totals Breakdown"));
        QVERIFY2(prompts.last().text.contains(QStringLiteral("no such table")),
                 qPrintable(prompts.describe()));
    }

    void fuelRowBreaksDownNetCostWhateverTheColumn()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        clickCell(p.table("fuelTable"), 1, 5); // the Gallons cell of Truck Fuel
        QCOMPARE(p.dialogs.size(), 1);
        const SeenDialog& seen = p.dialogs.first();
        QCOMPARE(seen.title, QStringLiteral("Truck Fuel \u2014 Weekly Breakdown \u2014 2025"));
        QVERIFY(seen.text.startsWith(QStringLiteral("Truck Fuel Net Cost weekly breakdown\n")));
        // 380 + 210 = 590 net for the first week. The second week has no truck fuel but is still
        // listed, with zero, so the weeks of the year stay complete.
        QCOMPARE(seen.rows, (QList<QStringList>{{"01/03/2025", "590.0000"}, {"01/10/2025", "0.0000"}}));
    }

    // the page shows what it loaded last; a breakdown queries afresh and finds the year gone
    void breakdownOfAYearWithoutPayweeks_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Core and fuel rows take separate paths with their own title and wording, so each needs a
        // data row.
        QTest::newRow("core row") << "coreTable" << 0 << "Pay Totals Breakdown"
                                  << "No weekly data found for Trip Count.";
        QTest::newRow("fuel row") << "fuelTable" << 1 << "Fuel Breakdown"
                                  << "No weekly fuel data found for Truck Fuel.";
    }
    void breakdownOfAYearWithoutPayweeks()
    {
        QFETCH(QString, tableName);
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        // The settlement lines of 2025 stay in the database and still give no week, so the
        // breakdown's weeks rest on the trips.
        QVERIFY(Fixture::exec(dbs.trips(), QStringLiteral("DELETE FROM trips")));
        // Searches the page directly because the name is a QString here, while the helper table()
        // takes a C string.
        clickCell(p.page.findChild<QTableView*>(tableName), row, 1);
        QVERIFY(p.dialogs.isEmpty());
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
        QCOMPARE(prompts.last().title, title);
        QCOMPARE(prompts.last().text, text);
    }

    void fuelBreakdownButtons()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));

        // 2025 has no DEF rows: the button explains this in a message and opens no empty dialog.
        QTest::mouseClick(p.child<QPushButton>("defButton"), Qt::LeftButton);
        QVERIFY(p.dialogs.isEmpty());
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
        QCOMPARE(prompts.last().title, QStringLiteral("Fuel Breakdown"));
        QCOMPARE(prompts.last().text, QStringLiteral("No matching fuel detail rows found for DEF."));

        QTest::mouseClick(p.child<QPushButton>("truckFuelButton"), Qt::LeftButton);
        QCOMPARE(p.dialogs.size(), 1);
        QCOMPARE(p.dialogs.last().title, QStringLiteral("Truck Fuel Breakdown"));
        QCOMPARE(p.dialogs.last().size, QSize(900, 520));
        // The row stored as "Fuel" is listed here under Truck Fuel. Prices are those of the single
        // rows, 380 / 100 and 210 / 50, not the weighted 3.9333 of the table.
        QCOMPARE(p.dialogs.last().rows, (QList<QStringList>{{"01/03/2025", "T1", "Truck Fuel", "$400.00",
                                                             "$20.00", "$380.00", "100.000", "$3.8000/gal"},
                                                            {"01/03/2025", "T2", "Truck Fuel", "$210.00",
                                                             "$0.00", "$210.00", "50.000", "$4.2000/gal"}}));

        QTest::mouseClick(p.child<QPushButton>("openFuelBreakdownButton"), Qt::LeftButton);
        // dialogs keeps the earlier popup as well, so the count goes to 2 and last() is the new
        // one.
        QCOMPARE(p.dialogs.size(), 2);
        QCOMPARE(p.dialogs.last().title, QStringLiteral("Fuel Breakdown"));
        QCOMPARE(p.dialogs.last().rows.size(), 4);
        // The unfiltered list includes Oil. It follows the reefer row of the same trip and has no
        // price for want of gallons.
        QCOMPARE(p.dialogs.last().rows.last(),
                 (QStringList{"01/10/2025", "T4", "Oil", "$30.00", "$0.00", "$30.00", "0.000", "n/a"}));
    }

    void blankNonTripRowOpensItsGroup()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        // Row 0 is the nameless expense group. Its name is shown as "(blank)", yet the click must
        // find lines stored with no name as well as with blanks.
        clickCell(p.table("nonTripTable"), 0, 3);
        QCOMPARE(p.dialogs.size(), 1);
        const SeenDialog& seen = p.dialogs.first();
        QCOMPARE(seen.title, QStringLiteral("Other Non-Trip Expense \u2014 (blank)"));
        QCOMPARE(seen.size, QSize(980, 560));
        QCOMPARE(seen.rows,
                 (QList<QStringList>{
                     {"01/03/2025", "Other Non-Trip Expense", "expense", "(blank)", "$100.00", "-$100.00"},
                     {"01/10/2025", "Other Non-Trip Expense", "expense", "(blank)", "$10.00", "-$10.00"}}));
        // The total adds amounts without a sign, 100 + 10; the impact counts expenses as negative.
        QCOMPARE(seen.summary, QStringLiteral("Rows: 2    Total: $110.00    Net impact: -$110.00"));
    }

    void nonTripChartSumsEachDate()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        QTest::mouseClick(p.child<QPushButton>("openNonTripBreakdownButton"), Qt::LeftButton);
        QCOMPARE(p.dialogs.size(), 1);
        const SeenDialog& seen = p.dialogs.first();
        QCOMPARE(seen.title, QStringLiteral("Non-Trip Settlement Breakdown"));
        QCOMPARE(seen.rows.size(), 3);
        // The total is 100 + 40 + 10 = 150 whatever the kind, while the impact is 40 - 110 = -70.
        QCOMPARE(seen.summary, QStringLiteral("Rows: 3    Total: $150.00    Net impact: -$70.00"));
        // Three lines but two points: on 01/03/2025 the chart adds -100 and +40 to -60. The
        // expected text goes through formatMoney so that it follows the current locale.
        QCOMPARE(seen.tooltips, (QStringList{QStringLiteral("01/03/2025\n") + formatMoney(-60.0),
                                             QStringLiteral("01/10/2025\n") + formatMoney(-10.0)}));
    }

    void emptyScopeAndClosedDatabaseExplain()
    {
        TestDatabases dbs;
        addTrip(dbs.trips(), QStringLiteral("T1"), QStringLiteral("01/03/2025"), 100, 0, 10);
        ScriptedPrompts prompts;
        Page p;
        // nothing opened yet
        QTest::mouseClick(p.table("coreTable")->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(prompts.prompts().isEmpty());
        // A refresh without a database is no error: it fills in the hints, sends no status message
        // and shows no prompt.
        p.page.refreshTotals();
        QCOMPARE(p.label("coreInfoLabel"), QStringLiteral("Open trips.db to calculate Pay Totals."));
        QCOMPARE(p.label("fuelInfoLabel"), QStringLiteral("Open trips.db to calculate fuel analytics."));
        QVERIFY(p.statuses.isEmpty());

        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        QTest::mouseClick(p.child<QPushButton>("openFuelBreakdownButton"), Qt::LeftButton);
        // The scope exists but its one trip has no fuel and no settlement lines, so the message
        // speaks of rows, not of a database to open.
        QCOMPARE(prompts.last().text, QStringLiteral("No fuel detail rows found for the current scope."));
        QTest::mouseClick(p.child<QPushButton>("openNonTripBreakdownButton"), Qt::LeftButton);
        QCOMPARE(prompts.last().title, QStringLiteral("Non-Trip Settlement Breakdown"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("No non-trip settlement rows found for the current scope."));

        // a failed open closes the connection; the table stays until the next refresh
        QVERIFY(!p.page.openTripsDatabase(dbs.dir() + QStringLiteral("/missing/folder/trips.db")));
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Database Error"));
        QVERIFY(!prompts.last().text.isEmpty());
        // The old figures are still visible at this point, so their rows can be clicked although
        // there is nothing left to query. The two clicks below must therefore ask for a database.
        QCOMPARE(rows(p.table("coreTable")), 19);
        clickCell(p.table("fuelTable"), 1, 0);
        QCOMPARE(prompts.last().title, QStringLiteral("Fuel Breakdown"));
        QCOMPARE(prompts.last().text, DatabaseLocator::kOpenTripsFirstText);
        clickCell(p.table("coreTable"), 0, 0);
        QCOMPARE(prompts.last().title, QStringLiteral("Pay Totals Breakdown"));
        QCOMPARE(prompts.last().text, DatabaseLocator::kOpenTripsFirstText);
        QTest::mouseClick(p.child<QPushButton>("refreshButton"), Qt::LeftButton);
        QCOMPARE(rows(p.table("coreTable")), 0);
        // The wording differs from "No scope selected", which belongs to an open database without
        // usable payweeks.
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: none selected"));
        QCOMPARE(p.label("nonTripInfoLabel"),
                 QStringLiteral("Open trips.db to calculate non-trip settlement totals."));
        QVERIFY(p.dialogs.isEmpty());
    }

    void openButtonUsesTheFileDialog()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        // An empty file name is what a cancelled dialog returns. The page must stay unopened and
        // show no error, so the prompt seen last is still the file dialog.
        prompts.answerFile(QString());
        QTest::mouseClick(p.child<QPushButton>("openTripsButton"), Qt::LeftButton);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::OpenFile);
        QCOMPARE(prompts.last().title, QStringLiteral("Open trips.db"));
        QCOMPARE(prompts.last().filter, QStringLiteral("SQLite Database (*.db);;All Files (*.*)"));
        QCOMPARE(p.label("databaseLabel"), QStringLiteral("Database: not opened"));
        // Answers are queued before the click, because the button asks for the file while the
        // click is being handled.
        prompts.answerFile(dbs.tripsPath());
        QTest::mouseClick(p.child<QPushButton>("openTripsButton"), Qt::LeftButton);
        QCOMPARE(p.label("scopeLabel"), QStringLiteral("Scope: Year 2025"));
    }

    void uiScaleReachesTitleAndTables()
    {
        TestDatabases dbs;
        fillTwoYears(dbs.trips());
        ScriptedPrompts prompts;
        Page p;
        QVERIFY(p.page.openTripsDatabase(dbs.tripsPath()));
        p.page.applyUiScale(150);
        // Expected sizes come from the same AppSettings function with the scale passed in; the
        // saved scale stays out of it.
        const int points = AppSettings::uiFontPointSize(150);
        QCOMPARE(p.page.font().pointSize(), points);
        QLabel* title = p.child<QLabel>("titleLabel");
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pointSize(), points + 6);
        QTableView* core = p.table("coreTable");
        QCOMPARE(core->rowHeight(0), 36);
        QCOMPARE(core->font().pointSize(), points); // the cells have no font of their own
        // 20 is below the smallest accepted scale and has to act like 75.
        p.page.applyUiScale(20);
        QCOMPARE(p.page.font().pointSize(), AppSettings::uiFontPointSize(75));
        // The height does not shrink in step with the scale: in proportion to the 36 at 150
        // percent it would be 18 at 75, but 22 is expected.
        QCOMPARE(core->rowHeight(0), 22);
    }
};

// Widgets need a QApplication, which this main creates; the guiless variant used for the
// repository tests would not do here.
QTEST_MAIN(TestPayTotalsPage)
#include "tst_paytotalspage.moc"
