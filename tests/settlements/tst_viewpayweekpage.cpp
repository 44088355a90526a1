/*
 * Tests the View Payweek page from the outside: databases are filled with known rows, the page is
 * opened on them, and its summary, key figures, tables, signals and prompts are read back.
 * PageUnderTest holds the page with its session and records what it emits, while ScriptedPrompts
 * stands in for message boxes so that a test can check which ones appeared. Some tests break the
 * database under a page that is already loaded, to see that a failed read is reported and not
 * shown as figures. One test drives the main window, and two call the page's summary and
 * number-parsing functions without a page.
 */
#include "common/RecordTableModel.h"
#include "common/ThemeColors.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "settlements/ViewPayweekPage.h"

#include "app/QuillmereDesk.h"
#include "settlements/EditSettlementPage.h"
#include "trips/TripsPage.h"

#include "SettlementFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/ThemePalettes.h"
#include "support/ViewCells.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

using namespace SettlementFixtures;

namespace {

// The net is stored as revenue minus cost unless extra says otherwise, so a plain call gives a
// consistent trip.
qint64 addTrip(QSqlDatabase& db, const QString& tripNo, const QString& payweek, double miles, double revenue,
               double cost, const QVariantMap& extra = QVariantMap())
{
    QVariantMap values{{QStringLiteral("total_miles"), miles},
                       {QStringLiteral("total_revenue"), revenue},
                       {QStringLiteral("total_cost"), cost},
                       {QStringLiteral("net_revenue"), revenue - cost}};
    // Runs after the defaults because insert() replaces an existing key; this is how a test stores
    // "n/a" as revenue or a net that does not match.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        values.insert(it.key(), it.value());
    return Fixture::insertTrip(db, tripNo, payweek, values);
}

// Two payweeks of 2024 and one of 2023; the later 2024 one has trips, funds, fuel, APR and a shortfall
// carried in from the week before.
void fillFixture(QSqlDatabase& db)
{
    const QString expense = QStringLiteral("expense");
    const QString revenue = QStringLiteral("revenue");
    // Lies in 2023 and must stay out of the 2024 balances: the expected emergency fund balance is
    // 1000 + 200 - 50 = 1150, without these 5000.
    addItem(db, QStringLiteral("12/29/2023"), expense, QStringLiteral("Emergency Fund"), 5000);

    // With the two fund payments below, this week earns 1200 and spends 200 + 1000 + 300 = 1500.
    // The missing 300 is the carry-over into the next week.
    addTrip(db, QStringLiteral("1001"), QStringLiteral("01/05/2024"), 500, 1200, 200);
    addItem(db, QStringLiteral("01/05/2024"), expense, QStringLiteral("Emergency Fund"), 1000);
    addItem(db, QStringLiteral("01/05/2024"), expense, QStringLiteral("Performance Bond"), 300);

    // The id is kept because the fuel rows are attached to a trip, not to a payweek.
    const qint64 first =
        addTrip(db, QStringLiteral("1002"), QStringLiteral("01/12/2024"), 1000, 2500.5, 400.25,
                {{QStringLiteral("cpm"), 210.03},
                 {QStringLiteral("trip_hours"), 40.0},
                 {QStringLiteral("net_per_hour"), 52.51}});
    const qint64 second = addTrip(db, QStringLiteral("1003"), QStringLiteral("01/12/2024"), 300, 800, 100);
    addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral("Emergency Fund"), 200);
    // Counts twice: as revenue of the week, and as 50 taken out of the emergency fund.
    addItem(db, QStringLiteral("01/12/2024"), revenue, QStringLiteral("Emergency Fund Withdrawal"), 50);
    addItem(db, QStringLiteral("01/12/2024"), expense, QStringLiteral("Tire Fund"), 500);
    addItem(db, QStringLiteral("01/12/2024"), revenue, QStringLiteral("Fuel Rebate"), 25);
    // Used as a yearly rate spread over 52 weeks: 1450 x 5.2 / 100 / 52 = 1.45 of interest.
    addApr(db, QStringLiteral("01/12/2024"), 5.2);
    // The three numbers are cost, discount and gallons, so the truck's net is 500 - 20 = 480. Over
    // all rows the net is 630 for 140 gallons, or $4.50 a gallon.
    addFuel(db, first, QStringLiteral("Truck Fuel"), 500, 20, 100);
    addFuel(db, first, QStringLiteral("DEF"), 30, 0, 10);
    addFuel(db, second, QStringLiteral("Reefer Fuel"), 120.5, 0.5, 30);
}

// The figures follow from fillFixture(). Revenue is 3300.50 + 75 and expense 500.25 + 700, which
// leaves 2175.25; 1.45 of interest makes 2176.70, and the 300 carried in brings it to 1876.70. The
// interest base is the earlier 1300 of emergency fund and bond plus this week's 150; the 500 of
// the tire fund is not in it. As the adjusted result is above zero, nothing is carried forward.
const char* const kExpectedSummary =
    "Payweek: 01/12/2024\n"
    "\n"
    "Trips\n"
    "  Trip count: 2\n"
    "  Total miles: 1,300.00\n"
    "  Trip revenue: $3,300.50\n"
    "  Trip cost: $500.25\n"
    "  Trip net: $2,800.25\n"
    "\n"
    "Settlement Non-Trip Items\n"
    "  Item count: 4\n"
    "  Non-trip revenue: $75.00\n"
    "  Non-trip expense: $700.00\n"
    "  Non-trip net: -$625.00\n"
    "\n"
    "Current Basic Payweek Summary\n"
    "  Total revenue: $3,375.50\n"
    "  Total expense: $1,200.25\n"
    "  Settlement total before interest: $2,175.25\n"
    "  Interest applied this payweek: $1.45\n"
    "  Settlement total after interest: $2,176.70\n"
    "  Net CPM before interest: $1.67/mi\n"
    "\n"
    "Emergency Fund Summary\n"
    "  Rule: Expense + Emergency Fund adds; Revenue + Emergency Fund withdraws.\n"
    "  Legacy revenue name also recognized: Emergency Fund Withdrawal.\n"
    "  E-Fund Added this payweek: $200.00\n"
    "  E-Fund Withdrawn this payweek: $50.00\n"
    "  Net E-Fund Change this payweek: $150.00\n"
    "  E-Fund Balance through selected payweek: $1,150.00\n"
    "\n"
    "Tire Fund Summary\n"
    "  Rule: Expense + Tire Fund adds; Revenue + Tire Fund Withdrawal withdraws.\n"
    "  Tire Fund Added this payweek: $500.00\n"
    "  Tire Fund Withdrawn this payweek: $0.00\n"
    "  Net Tire Fund Change this payweek: $500.00\n"
    "  Tire Fund Balance through selected payweek: $500.00\n"
    "\n"
    "Performance Bond Summary\n"
    "  Rule: Expense + Performance Bond adds; Revenue + Performance Bond Withdrawal "
    "withdraws.\n"
    "  Performance Bond Added this payweek: $0.00\n"
    "  Performance Bond Withdrawn this payweek: $0.00\n"
    "  Net Performance Bond Change this payweek: $0.00\n"
    "  Performance Bond Balance through selected payweek: $300.00\n"
    "\n"
    "Fuel / DEF Analytics\n"
    "  Detail rows: 3\n"
    "  Truck Fuel net cost: $480.00\n"
    "  Reefer Fuel net cost: $120.00\n"
    "  DEF net cost: $30.00\n"
    "  Total cost before discount: $650.50\n"
    "  Total discounts: $20.50\n"
    "  Net fuel / DEF cost: $630.00\n"
    "  Total gallons: 140.00\n"
    "  Avg net $/gallon: $4.50/gal\n"
    "\n"
    "Carryover / Interest Summary\n"
    "  Settlement year used: 2024\n"
    "  Previous settlement carryover: -$300.00\n"
    "  Previous fund balance: $1,300.00\n"
    "  Previous fund additions/subtractions: $150.00\n"
    "  Interest base balance: $1,450.00\n"
    "  APR: 5.20%\n"
    "  Interest applied this payweek: $1.45\n"
    "  Settlement total before interest: $2,175.25\n"
    "  Settlement total after interest: $2,176.70\n"
    "  Adjusted net after carryover: $1,876.70\n"
    "  Carryover forward: $0.00\n"
    "  Current-year fund balance used for interest: $1,450.00\n"
    "  Note: APR interest excludes prior-year legacy fund balances and obsolete Tire "
    "Fund values.";

struct PageUnderTest
{
    explicit PageUnderTest(TestDatabases* dbs)
    {
        // The signals are connected before the database is opened, because opening already loads a
        // payweek and the tests check what was emitted then.
        QObject::connect(&page, &ViewPayweekPage::statusMessage, &page,
                         [this](const QString& text) { statuses << text; });
        QObject::connect(&page, &ViewPayweekPage::payweekShown, &page,
                         [this](const QString& payweek) { shown << payweek; });
        QObject::connect(&page, &ViewPayweekPage::openTripRequested, &page,
                         [this](int id, const QString& label) { opened << qMakePair(id, label); });
        // A null pointer leaves the page without a database, which is the state
        // withoutConnection() needs.
        if (dbs)
            page.openTripsDatabase(dbs->tripsPath());
    }
    // Finds a widget by object name, so these names are part of what the tests rely on. A missing
    // one ends the run with its name instead of a null pointer used further on.
    template <typename T> T* child(const char* name)
    {
        T* widget = page.findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    QComboBox* payweeks() { return child<QComboBox>("payweekSelector"); }
    QTextEdit* summary() { return child<QTextEdit>("summaryText"); }
    QTableView* trips() { return child<QTableView>("tripsTable"); }
    QTableView* items() { return child<QTableView>("itemsTable"); }
    // findText() gives -1 for a payweek that is not listed, and that index clears the selection,
    // so the text has to match an entry.
    void selectPayweek(const QString& text) { payweeks()->setCurrentIndex(payweeks()->findText(text)); }

    // Has to stay above page: members are built in this order and destroyed in reverse, so the
    // session exists for as long as the page that points to it.
    DatabaseSession pageSession;
    ViewPayweekPage page{&pageSession};
    QStringList statuses;
    QStringList shown;
    // The trip id and the label of each request, in the order they were emitted.
    QList<QPair<int, QString>> opened;
};

// Keeps each line up to its first colon, so "  Trip count: 2" becomes "  Trip count". Two
// summaries with different figures can then be compared by their layout alone.
QStringList lineLabels(const QString& text)
{
    QStringList labels;
    for (const QString& line : text.split(QLatin1Char('\n')))
        labels << line.section(QLatin1Char(':'), 0, 0);
    return labels;
}

} // namespace

class TestViewPayweekPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected texts group thousands with commas, as in "$3,300.50". Fixing the locale keeps
    // them independent of the machine's settings; Qt Test runs this once, ahead of the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void summaryOfFixturePayweek()
    {
        TestDatabases dbs;
        fillFixture(dbs.trips());
        // Created before the page, so that a message raised while the page opens is recorded as
        // well.
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(t.payweeks()->count(), 3);
        // Nothing was selected by hand: the page opens on the newest payweek.
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/12/2024"));
        QCOMPARE(t.page.currentPayweekText(), QStringLiteral("01/12/2024"));
        QCOMPARE(t.child<QLabel>("infoLabel")->text(), QStringLiteral("Opened: ") + dbs.tripsPath());

        const QStringList actual = t.summary()->toPlainText().split(QLatin1Char('\n'));
        const QStringList expected = QString::fromUtf8(kExpectedSummary).split(QLatin1Char('\n'));
        // Line by line first, so a failure names the first line that differs instead of printing
        // two whole summaries. The shorter length bounds the loop, and the size check after it
        // catches missing or extra lines.
        for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        QCOMPARE(actual.size(), expected.size());
        QCOMPARE(t.summary()->toPlainText(), QString::fromUtf8(kExpectedSummary));
        QVERIFY(t.summary()->isReadOnly());

        QCOMPARE(t.shown.last(), QStringLiteral("01/12/2024"));
        QVERIFY(t.statuses.contains(QStringLiteral("Opened View Payweek DB: ") + dbs.tripsPath()));
        QVERIFY(t.statuses.contains(QStringLiteral("Loaded 3 payweeks for View Payweek")));
        QCOMPARE(t.statuses.last(), QStringLiteral("Loaded View Payweek summary for 01/12/2024"));
        QCOMPARE(ViewCells::rows(t.trips()), 2);
        QCOMPARE(ViewCells::rows(t.items()), 4);

        // the block above the summary repeats its key lines, each the same figure
        const QList<QPair<const char*, const char*>> keyFigures{
            {"keyTripNet", "$2,800.25"},       {"keyNonTripNet", "-$625.00"},
            {"keySettlement", "$2,176.70"},    {"keyWeekResult", "$1,876.70"},
            {"keyEmergencyFund", "$1,150.00"}, {"keyTireFund", "$500.00"},
            {"keyPerformanceBond", "$300.00"}, {"keyCarryoverIn", "-$300.00"},
            {"keyCarryoverForward", "$0.00"}};
        // The labels are found by object name and have to show the same rounded text as the
        // summary, sign and currency included.
        for (const auto& figure : keyFigures)
            QCOMPARE(t.child<QLabel>(figure.first)->text(), QString::fromLatin1(figure.second));
        // and a shortfall stands out from a gain
        QVERIFY(t.child<QLabel>("keyNonTripNet")->palette().color(QPalette::WindowText) !=
                t.child<QLabel>("keyTripNet")->palette().color(QPalette::WindowText));
    }

    void shortfallReadsOnADarkTheme()
    {
        // Set before the page is built, so its colours are worked out for the dark palette from
        // the start.
        ThemePalettes::AppPaletteScope theme(ThemePalettes::dark());
        TestDatabases dbs;
        fillFixture(dbs.trips());
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        const QLabel* shortfall = t.child<QLabel>("keyNonTripNet");
        QCOMPARE(shortfall->text(), QStringLiteral("-$625.00"));
        // Reads the palette afresh at each call, so the same check serves for the dark theme and
        // again after the switch to the light one.
        const auto readable = [shortfall] {
            const QPalette shown = shortfall->palette();
            return ThemeColors::contrastRatio(shown.color(QPalette::WindowText),
                                              shown.color(QPalette::Window));
        };
        QVERIFY2(readable() >= ThemeColors::kReadableContrast, qPrintable(QString::number(readable())));
        QVERIFY(shortfall->palette().color(QPalette::WindowText) !=
                t.child<QLabel>("keyTripNet")->palette().color(QPalette::WindowText));
        // the desktop back on a light theme: the red is made anew, dark enough for the light window
        t.page.setPalette(ThemePalettes::light());
        QVERIFY2(readable() >= ThemeColors::kReadableContrast, qPrintable(QString::number(readable())));
        // Lightness runs from 0 to 255, so below 128 is the dark half. A light red kept from the
        // dark theme would fail here.
        QVERIFY(shortfall->palette().color(QPalette::WindowText).lightness() < 128);
    }

    void emptyPayweekPrintsEverySection()
    {
        // Figures left as constructed describe a payweek without data. summaryText() is called on
        // the class, so no page or database is involved.
        PayweekSummaryFigures none;
        const QString empty = ViewPayweekPage::summaryText(QStringLiteral("week one"), none);
        const QString full = QString::fromUtf8(kExpectedSummary);
        // Sections without data are still printed: the labels have to match the full summary line
        // for line.
        QCOMPARE(lineLabels(empty), lineLabels(full));
        QVERIFY(empty.contains(
            QStringLiteral("\n  Trip count: 0\n  Total miles: 0.00\n  Trip revenue: $0.00\n")));
        QVERIFY(empty.contains(QStringLiteral("\n  Settlement year used: Unknown\n")));
        QVERIFY(empty.contains(QStringLiteral("\n  APR: 0.00%\n")));
        QVERIFY(empty.contains(QStringLiteral("\n  Avg net $/gallon: $0.00/gal\n")));
        // Looks at the part after the first ": " and accepts no digit from 1 to 9, so each figure
        // must be some form of zero. Rule lines hold fixed wording and the Payweek line echoes the
        // argument, so both are exempt.
        for (const QString& line : empty.split(QLatin1Char('\n'))) {
            const QString value = line.section(QStringLiteral(": "), 1);
            QVERIFY2(!value.contains(QRegularExpression(QStringLiteral("[1-9]"))) ||
                         line.startsWith(QStringLiteral("  Rule")) ||
                         line.startsWith(QStringLiteral("Payweek")),
                     qPrintable(line));
        }
    }

    void invalidPayweekDateReadsUnknownYear()
    {
        TestDatabases dbs;
        // A payweek that is no date is still listed, loaded and counted; the settlement year is
        // what cannot be worked out from it.
        addTrip(dbs.trips(), QStringLiteral("9"), QStringLiteral("week one"), 0, 0, 0);
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        QVERIFY(t.summary()->toPlainText().contains(QStringLiteral("\n  Settlement year used: Unknown\n")));
        QVERIFY(t.summary()->toPlainText().startsWith(
            QStringLiteral("Payweek: week one\n\nTrips\n  Trip count: 1\n")));
    }

    void tableFormats()
    {
        TestDatabases dbs;
        // The stored values contradict each other on purpose: revenue is a text, and the net is
        // -20 although the arguments would give 0. The table has to show what is stored and not
        // compute it again.
        const qint64 id =
            addTrip(dbs.trips(), QStringLiteral("2001"), QStringLiteral("02/02/2024"), 1234.5, 0, 0,
                    {{QStringLiteral("total_revenue"), QStringLiteral("n/a")},
                     {QStringLiteral("net_revenue"), -20.0},
                     {QStringLiteral("cpm"), 45.0},
                     {QStringLiteral("trip_hours"), 12.5},
                     {QStringLiteral("net_per_hour"), 31.2}});
        addItem(dbs.trips(), QStringLiteral("02/02/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                -75);
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        QTableView* trips = t.trips();
        QCOMPARE(ViewCells::columns(trips), 9);
        QStringList headers;
        // Takes the first word, because the headings also carry a sort mark after a space.
        for (int c = 0; c < ViewCells::columns(trips); ++c)
            headers << ViewCells::header(trips, c).section(QLatin1Char(' '), 0, 0);
        QCOMPARE(headers, (QStringList{"Trip", "Payweek", "Miles", "Revenue", "Cost", "Net", "CPM", "Hours",
                                       "Net/Hour"}));
        QStringList cells;
        for (int c = 0; c < ViewCells::columns(trips); ++c)
            cells << ViewCells::text(trips, 0, c);
        // Texts that are no figures pass through as they are. The stored cpm of 45.0 is shown as
        // $0.45/mi, so that column counts in hundredths of a dollar.
        QCOMPARE(cells, (QStringList{"2001", "02/02/2024", "1234.5", "n/a", "$0.00", "-$20.00", "$0.45/mi",
                                     "12.5", "$31.20/hr"}));
        // the stored figure beside its shown text: the column sorts by it
        QCOMPARE(ViewCells::at(trips, 0, 6).data(TableRoles::SortRole), QVariant(45.0));
        const QModelIndex tripNo = ViewCells::at(trips, 0, 0);
        // The row carries the trip's database id, which is what a click hands on; the visible trip
        // number is a label.
        QCOMPARE(tripNo.data(TableRoles::KeyRole).toInt(), int(id));
        QCOMPARE(tripNo.data(Qt::ToolTipRole).toString(), QStringLiteral("Open this trip on the Trips page"));
        // The cell is styled as a link: underlined, and in the link colour for the current
        // palette.
        QVERIFY(tripNo.data(Qt::FontRole).value<QFont>().underline());
        QCOMPARE(tripNo.data(Qt::ForegroundRole).value<QColor>(),
                 ThemeColors::linkColor(QGuiApplication::palette()));

        QCOMPARE(ViewCells::columns(t.items()), 5);
        QCOMPARE(ViewCells::text(t.items(), 0, 3), QStringLiteral("Tolls"));
        QCOMPARE(ViewCells::text(t.items(), 0, 4), QStringLiteral("-$75.00"));
        // The sort value stays a number although the cell shows "-$75.00", so sorting does not
        // depend on the currency format.
        QCOMPARE(ViewCells::at(t.items(), 0, 4).data(TableRoles::SortRole), QVariant(-75.0));
    }

    void tripNumberClick_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("tripNo");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("opens");
        QTest::newRow("trip number opens the trip") << 5 << "1234" << 0 << true;
        QTest::newRow("CPM cell does nothing") << 5 << "1234" << 6 << false;
        // An id of 0 alone does not block the click: a label is enough to ask for the trip, and
        // the request then carries id 0.
        QTest::newRow("id 0 with a label opens") << 0 << "77" << 0 << true;
        // With neither an id nor a visible number there is nothing to look for, so no signal may
        // come.
        QTest::newRow("id 0 and a blank label does nothing") << 0 << "   " << 0 << false;
    }
    void tripNumberClick()
    {
        QFETCH(int, id);
        QFETCH(QString, tripNo);
        QFETCH(int, column);
        QFETCH(bool, opens);
        TestDatabases dbs;
        // The id is set through extra, because the cases need exact values, 0 among them.
        addTrip(dbs.trips(), tripNo, QStringLiteral("02/02/2024"), 100, 200, 50,
                {{QStringLiteral("id"), id}});
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        // Large enough for the clicked column to lie inside the window; the page must also be
        // shown before cell positions mean anything.
        t.page.resize(1200, 1400);
        t.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.page));
        QTableView* trips = t.trips();
        QCOMPARE(ViewCells::rows(trips), 1);
        // visualRect() answers in viewport coordinates, so the click has to go to the viewport and
        // not to the table itself.
        const QRect cell = trips->visualRect(ViewCells::at(trips, 0, column));
        QTest::mouseClick(trips->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        if (opens) {
            QCOMPARE(t.opened.size(), 1);
            QCOMPARE(t.opened.at(0).first, id);
            // The label arrives trimmed.
            QCOMPARE(t.opened.at(0).second, tripNo.trimmed());
        } else {
            QVERIFY(t.opened.isEmpty());
        }
    }

    // A header click sorts by the figure, not by its shown text ("$1,234.50" before "$50.00"); a stored
    // text that is no figure comes after the figures. The second click turns the order, and the order and
    // its arrow stay through a refresh; the trip number still opens the trip of its row.
    void headerClickSortsByFigure_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending"); // trip numbers after the first click
        // The stored revenues are 1234.5 for A, 50 for B, 999 for C and "n/a" for D. By value that
        // gives B, C, A, with the text at the end.
        QTest::newRow("revenue by value, text last") << 3 << QStringList{"B", "C", "A", "D"};
        // The miles are 100, 1000, 9 and 10. As texts the order would be 10, 100, 1000, 9, so C in
        // first place shows that values are compared.
        QTest::newRow("miles as stored, by value") << 2 << QStringList{"C", "D", "A", "B"};
        QTest::newRow("trip number by text") << 0 << QStringList{"A", "B", "C", "D"};
    }
    void headerClickSortsByFigure()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        TestDatabases dbs;
        const QString week = QStringLiteral("02/02/2024");
        addTrip(dbs.trips(), QStringLiteral("A"), week, 100, 1234.5, 0);
        addTrip(dbs.trips(), QStringLiteral("B"), week, 1000, 50, 0);
        addTrip(dbs.trips(), QStringLiteral("C"), week, 9, 999, 0);
        // The 0 passed as revenue is replaced by the text, while the net stays 0.
        addTrip(dbs.trips(), QStringLiteral("D"), week, 10, 0, 0, {{QStringLiteral("total_revenue"), "n/a"}});
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        t.page.resize(1200, 1400);
        t.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.page));
        QTableView* trips = t.trips();
        const auto tripNumbers = [trips] {
            QStringList numbers;
            for (int row = 0; row < ViewCells::rows(trips); ++row)
                numbers << ViewCells::text(trips, row, 0);
            return numbers;
        };
        QCOMPARE(tripNumbers(), (QStringList{"A", "B", "C", "D"})); // as stored before any click
        // Clicks the middle of a heading. sectionViewportPosition() allows for scrolling, and the
        // header's viewport is what receives the mouse.
        const auto clickHeader = [trips](int section) {
            QHeaderView* header = trips->horizontalHeader();
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, Qt::NoModifier,
                QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                       header->height() / 2));
        };
        clickHeader(column);
        QCOMPARE(tripNumbers(), ascending);
        // An upward triangle at the end of the heading marks the ascending column.
        QVERIFY(ViewCells::header(trips, column).endsWith(QStringLiteral(" \u25B2")));
        clickHeader(column);
        QStringList descending = ascending;
        // The descending order is the exact reverse, so with revenue the "n/a" row moves to the
        // top.
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(tripNumbers(), descending);
        QVERIFY(ViewCells::header(trips, column).endsWith(QStringLiteral(" \u25BC")));
        // A column that is not the sorted one shows the two-way arrow. Column 1 serves as the
        // other one when column 0 is under test.
        QVERIFY(ViewCells::header(trips, column == 0 ? 1 : 0).endsWith(QStringLiteral(" \u2195")));

        t.child<QPushButton>("refreshButton")->click();
        // The refresh loads the rows again in stored order, so the sort has to be applied to the
        // new rows as well.
        QCOMPARE(tripNumbers(), descending);
        QVERIFY(ViewCells::header(trips, column).endsWith(QStringLiteral(" \u25BC")));

        QTest::mouseClick(trips->viewport(), Qt::LeftButton, Qt::NoModifier,
                          trips->visualRect(ViewCells::at(trips, 0, 0)).center());
        QCOMPARE(t.opened.size(), 1);
        // The top row on screen is no longer the first row stored. By revenue it is D, stored
        // last, and a click that used the row number unmapped would open A.
        QCOMPARE(t.opened.at(0).second, descending.first());
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    void showPayweekFindsByTextOrDate_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("short date") << "1/5/2024"
                                    << "01/05/2024"
                                    << "Opened View Payweek for 01/05/2024";
        QTest::newRow("iso date") << " 2024-01-05 "
                                  << "01/05/2024"
                                  << "Opened View Payweek for 01/05/2024";
        QTest::newRow("text ignoring case") << "WEEK ONE"
                                            << "week one"
                                            << "Opened View Payweek for week one";
        // An unknown payweek leaves the selection where it was, on the newest week, and reports
        // the text that was asked for.
        QTest::newRow("unknown payweek") << "03/03/2030"
                                         << "01/12/2024"
                                         << "Payweek not found in View Payweek selector: 03/03/2030";
    }
    void showPayweekFindsByTextOrDate()
    {
        QFETCH(QString, asked);
        QFETCH(QString, selected);
        QFETCH(QString, status);
        TestDatabases dbs;
        addTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/05/2024"), 0, 0, 0);
        addTrip(dbs.trips(), QStringLiteral("2"), QStringLiteral("01/12/2024"), 0, 0, 0);
        addTrip(dbs.trips(), QStringLiteral("3"), QStringLiteral("week one"), 0, 0, 0);
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        // Opening the page has already recorded the newest payweek; clearing leaves just what
        // showPayweek() causes.
        t.shown.clear();
        t.page.showPayweek(asked);
        QCOMPARE(t.payweeks()->currentText(), selected);
        QCOMPARE(t.statuses.last(), status);
        const bool found = !status.startsWith(QStringLiteral("Payweek not found"));
        // A hit loads the payweek exactly once, and a miss loads nothing.
        QCOMPARE(t.shown, found ? QStringList{selected} : QStringList());
        if (found)
            QVERIFY(t.summary()->toPlainText().startsWith(QStringLiteral("Payweek: ") + selected));
    }

    void refreshKeepsOrFallsBack()
    {
        TestDatabases dbs;
        addTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/05/2024"), 0, 0, 0);
        addTrip(dbs.trips(), QStringLiteral("2"), QStringLiteral("01/12/2024"), 0, 0, 0);
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        // Chooses the older week on purpose: had the newest been selected, keeping it could not be
        // told from falling back to it.
        t.selectPayweek(QStringLiteral("01/05/2024"));
        // Written behind the page's back. The refresh has to pick up the new week without jumping
        // to it, though it is now the newest.
        addTrip(dbs.trips(), QStringLiteral("3"), QStringLiteral("01/19/2024"), 0, 0, 0);
        t.child<QPushButton>("refreshButton")->click();
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/05/2024"));
        QCOMPARE(t.payweeks()->count(), 3);
        // Removes the only trip of the selected week, so the week leaves the list and the page
        // must fall back to the newest one left.
        Fixture::exec(dbs.trips(), QStringLiteral("DELETE FROM trips WHERE payweek = '01/05/2024'"));
        t.shown.clear();
        t.child<QPushButton>("refreshButton")->click();
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/19/2024"));
        QCOMPARE(t.shown, QStringList{QStringLiteral("01/19/2024")}); // one load per refresh
    }

    void withoutConnection()
    {
        ScriptedPrompts prompts;
        PageUnderTest t(nullptr);
        QCOMPARE(t.child<QLabel>("infoLabel")->text(), QStringLiteral("Open trips.db and choose a payweek."));
        t.child<QPushButton>("refreshButton")->click();
        // The hint to open the database takes the place of the summary, and the key figures show a
        // dash, since a zero would read as a result.
        QCOMPARE(t.summary()->toPlainText(), DatabaseLocator::kOpenTripsFirstText);
        QCOMPARE(t.child<QLabel>("keyWeekResult")->text(), QString::fromUtf8("\u2014"));
        // The refresh announces an empty payweek once, which tells listeners that nothing is
        // shown.
        QCOMPARE(t.shown, QStringList{QString()});
        t.page.showPayweek(QStringLiteral("01/05/2024"));
        QCOMPARE(t.statuses.last(), QStringLiteral("Payweek not found in View Payweek selector: 01/05/2024"));
        QVERIFY(prompts.prompts().isEmpty());

        TestDatabases dbs;
        // An open database without payweeks is a separate case from no database, with its own
        // text.
        PageUnderTest empty(&dbs);
        QCOMPARE(empty.summary()->toPlainText(), QStringLiteral("No payweek selected."));
    }

    // Each row drops one table that a single part of the summary reads; the title tells the user
    // which part failed.
    void loadFailuresShowTheirTitle_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("title");
        QTest::newRow("fuel rows missing") << "DROP TABLE trip_detail_items"
                                           << "Fuel Analytics Query Error";
        QTest::newRow("APR table missing") << "DROP TABLE settlement_meta"
                                           << "Carryover / Interest Query Error";
    }
    void loadFailuresShowTheirTitle()
    {
        QFETCH(QString, drop);
        QFETCH(QString, title);
        TestDatabases dbs;
        fillFixture(dbs.trips());
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        // The page loads cleanly first, so the message checked below can come from nothing but the
        // dropped table.
        QVERIFY(prompts.prompts().isEmpty());
        Fixture::exec(dbs.trips(), drop);
        t.page.loadSelectedPayweek();
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, title);
        QVERIFY(prompts.last().text.contains(QStringLiteral("no such table")));
        // The whole page is cleared, including both tables whose own rows are still in the
        // database: no summary is better than one with a part missing.
        QCOMPARE(t.summary()->toPlainText(), QString());
        QCOMPARE(ViewCells::rows(t.trips()), 0);
        QCOMPARE(ViewCells::rows(t.items()), 0);
    }

    // A carry-over or interest read that fails is shown as the failure it is, never as a carry-over or
    // an interest computed from zeros; nothing stored changes. The view's overflow fails only the rows
    // of the earlier week, so the selected week's own reads still succeed.
    void unreadableAprsStopTheSummary_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("reason");
        // SQLite's abs() fails on the smallest 64-bit integer because its positive counterpart
        // does not fit. The number is written as a subtraction because the literal
        // 9223372036854775808 is too large for an integer and would be read as a floating-point
        // value.
        QTest::newRow("an earlier week's APR cannot be read")
            << "SELECT settlement_date, CASE WHEN TRIM(settlement_date) = '01/05/2024' THEN "
               "abs(-9223372036854775807 - 1) ELSE apr END AS apr FROM settlement_meta_kept"
            << "integer overflow";
        // The view leaves the column out, so here the statement cannot even be prepared, while in
        // the case above it fails on reaching a certain row.
        QTest::newRow("the APR column is gone") << "SELECT settlement_date FROM settlement_meta_kept"
                                                << "no such column: apr";
    }
    void unreadableAprsStopTheSummary()
    {
        QFETCH(QString, view);
        QFETCH(QString, reason);
        TestDatabases dbs;
        fillFixture(dbs.trips());
        // fillFixture() gives an APR to the later week alone. Without this row the view would have
        // nothing to overflow on.
        addApr(dbs.trips(), QStringLiteral("01/05/2024"), 4.0);
        ScriptedPrompts prompts;
        PageUnderTest t(&dbs);
        t.selectPayweek(QStringLiteral("01/12/2024"));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QVERIFY(t.summary()->toPlainText().contains(QStringLiteral("Interest applied this payweek")));
        // Read before anything is changed, as the reference for the check at the end that trips
        // and items are untouched.
        const QStringList storedSql{QStringLiteral("SELECT * FROM trips ORDER BY id"),
                                    QStringLiteral("SELECT * FROM settlement_non_trip_items ORDER BY id")};
        QList<QList<QVariantList>> before;
        for (const QString& sql : storedSql)
            before << Fixture::rows(dbs.trips(), sql);
        // The table moves aside and a view takes its name, so the page's unchanged statements now
        // read through the view.
        QVERIFY(Fixture::exec(dbs.trips(),
                              QStringLiteral("ALTER TABLE settlement_meta RENAME TO settlement_meta_kept")));
        QVERIFY(Fixture::exec(dbs.trips(), QStringLiteral("CREATE VIEW settlement_meta AS ") + view));
        dbs.closeConnections();

        t.page.loadSelectedPayweek();
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Carryover / Interest Query Error"));
        QVERIFY2(prompts.last().text.contains(reason), qPrintable(prompts.describe()));
        // No summary at all: an interest of $0.00 would look like a real result.
        QCOMPARE(t.summary()->toPlainText(), QString());
        for (qsizetype i = 0; i < storedSql.size(); ++i)
            QCOMPARE(Fixture::rows(dbs.trips(), storedSql.at(i)), before.at(i));
    }

    void mainWindowOpensPagesAndTrip()
    {
        TestDatabases dbs;
        fillFixture(dbs.trips());
        // The window is given no database path, so the fixture's folder is made the working
        // directory before the window is created.
        WorkingDirectory cwd(dbs.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // a page loads the first time it is shown
        window.navigationList()->setCurrentRow(window.pageStack()->indexOf(window.editSettlementPage()));
        // Searched below the page and not the window, since the View Payweek page has a child with
        // the same name.
        auto* editSelector =
            window.editSettlementPage()->findChild<QComboBox*>(QStringLiteral("payweekSelector"));
        QCOMPARE(editSelector->currentText(), QStringLiteral("01/12/2024"));

        // Emits the signal as the Trips page would, with a short date. The window title below
        // shows the payweek as stored, 01/05/2024, so the date was matched and not copied.
        emit window.tripsPage()->openPayweekRequested(QStringLiteral("1/5/2024"));
        QCOMPARE(window.pageStack()->currentWidget(), window.viewPayweekPage());
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("Quillmere Trip Organizer - View Payweek - 01/05/2024"));

        // The window is shown this late because the steps above need no geometry, while the mouse
        // click does.
        window.resize(1400, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* trips = window.viewPayweekPage()->findChild<QTableView*>(QStringLiteral("tripsTable"));
        // Trip 1001 is the only one in that week, so row 0 is the trip named in the status text
        // below.
        QCOMPARE(ViewCells::rows(trips), 1);
        const QRect cell = trips->visualRect(ViewCells::at(trips, 0, 0));
        QTest::mouseClick(trips->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(window.pageStack()->currentWidget(), window.tripsPage());
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Opened trip 1001 from View Payweek"));
    }

    void parseDisplayNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("money") << " $1,234.50 " << true << 1234.5;
        // Units are recognised whatever their case, and the currency sign may stand together with
        // a unit.
        QTest::newRow("per mile") << "$0.45/MI" << true << 0.45;
        QTest::newRow("hours") << "12.5 hr" << true << 12.5;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("n/a") << "n/a" << false << 0.0;
        // Two amounts in one text must be refused; taking the first would turn a range into a
        // single figure.
        QTest::newRow("a range is no number here") << "$10.00 - $12.00" << false << 0.0;
        QTest::newRow("bare unit in capitals") << "40 HR" << true << 40.0;
    }
    void parseDisplayNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // Starts as the opposite of what is expected, so a call that did not set the flag would
        // fail in either case.
        bool parsed = !ok;
        const double result = ViewPayweekPage::parseDisplayNumber(text, &parsed);
        QCOMPARE(parsed, ok);
        // For texts that are refused only the flag counts; the 0.0 in those rows is a filler and
        // is not compared.
        if (ok)
            QCOMPARE(result, value);
    }
};

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestViewPayweekPage)
#include "tst_viewpayweekpage.moc"
