/*
 * Drives the reports page through its widgets and checks that the year list, chart, hover targets,
 * details table and status line agree after each step. Three tests build the whole main window,
 * two of which show the page so that it loads; the others hand a bare page a session and open its
 * connection themselves. Trips are written through the fixture's own handle, so a test can change
 * the data behind a loaded page and see what the next refresh picks up. Locals are declared in
 * order of dependency, databases first and the page or window after them, because C++ destroys
 * them in reverse.
 */
#include "data/DatabaseSession.h"
#include "reports/ReportsPage.h"
#include "widgets/PageConnection.h"

#include "app/QuillmereDesk.h"
#include "common/AppSettings.h"
#include "support/ScriptedPrompts.h"

#include "ReportFixtures.h"

#include <QComboBox>
#include <QDate>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Expected in the first details cell when no database is open, whether none was found or the
// connection was closed. An open file without trips has a different text, kNoYearsInOpenFileText.
const QString kNoYears = kNoYearsWithoutFileText;

// Week 0 is January 3 and each further week adds seven days: (2025, 0) gives 01/03/2025 and (2025,
// 1) gives 01/10/2025. Weeks 0 to 51 stay inside the year, since 51 weeks after 01/03/2025 is
// 12/26/2025; week 52 would already be 01/02/2026. The year comes last in the text, and other
// checks here rely on that.
QString payweekOf(int year, int week)
{
    return QDate(year, 1, 3).addDays(7 * week).toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace

// Qt Test runs each private slot as a test, except init() and the slots ending in _data, which
// supply the rows for the test of the same name.
class TestReportsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so a scale saved earlier cannot carry
    // over into a test that compares pixel widths.
    void init() { AppSettings::saveUiScalePercent(100); }

    void startWithoutAnyDatabase()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        // Has to exist before the window, so that it is already in place while the window's
        // constructor runs.
        ScriptedPrompts prompts;
        QuillmereDesk window;
        ReportsPage* page = window.reportsPage();
        // nothing is read before the page is shown
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("No report years found."));
        QCOMPARE(page->findChild<QComboBox*>(QStringLiteral("reportYearCombo"))->count(), 0);
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Details"));
        QCOMPARE(table->item(0, 0)->text(), kNoYears);
        QVERIFY(page->hoverTargets().isEmpty());
        QVERIFY(prompts.prompts().isEmpty());

        QStringList statuses;
        // Connected only now, so the list holds just what the click causes. The comparison with a
        // one-element list below also proves that no second message, such as a count of loaded
        // years, is sent when there are none.
        QObject::connect(page, &ReportsPage::statusMessage, page,
                         [&statuses](const QString& text) { statuses << text; });
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("refreshReportButton")),
                          Qt::LeftButton);
        QCOMPARE(statuses, QStringList{QStringLiteral("No report years found.")});
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("No report years found."));
    }

    void openFileWithoutTripsAsksForATripNotForTheFile()
    {
        TestDatabases fx;
        WorkingDirectory cwd(fx.dir());
        fx.closeConnections();
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // the page reads the session's file the first time it is shown
        window.navigationList()->setCurrentRow(window.pageStack()->indexOf(window.reportsPage()));
        QVERIFY(window.reportsPage()->connection()->isOpen());
        auto* table = window.reportsPage()->findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        // The file is open but holds no trips, so the text must differ from the one shown without
        // a database.
        QCOMPARE(table->item(0, 0)->text(), kNoYearsInOpenFileText);
        QVERIFY(prompts.prompts().isEmpty());
    }

    void startWithTripsDatabaseShowsTheLatestYear()
    {
        TestDatabases fx;
        // The 2024 trip is there to be left out: it must add a second entry to the year list but
        // no week to the 2025 report.
        addReportTrip(fx.trips(), QStringLiteral("A"), payweekOf(2024, 0), 100, 200);
        addReportTrip(fx.trips(), QStringLiteral("B"), payweekOf(2025, 0), 500, 1000);
        addReportTrip(fx.trips(), QStringLiteral("C"), payweekOf(2025, 1), 100, 300);
        fx.closeConnections();
        WorkingDirectory cwd(fx.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // the page loads the session's file the first time it is shown
        window.navigationList()->setCurrentRow(window.pageStack()->indexOf(window.reportsPage()));

        ReportsPage* page = window.reportsPage();
        auto* years = page->findChild<QComboBox*>(QStringLiteral("reportYearCombo"));
        QCOMPARE(years->count(), 2);
        QCOMPARE(years->currentText(), QStringLiteral("2025"));
        QCOMPARE(page->currentReport().title, QStringLiteral("Compare CPMs"));
        QCOMPARE(page->currentReport().payweeks, (QStringList{payweekOf(2025, 0), payweekOf(2025, 1)}));
        QVERIFY(!page->hoverTargets().isEmpty());
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        // Two payweeks and the summary row below them.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Weighted Avg"));
        // The average is weighted by miles: (1000 + 300) / (500 + 100) = 2.17. A plain mean of the
        // weekly rates 2.00 and 3.00 would give 2.50, and counting the 2024 trip would give 1500 /
        // 700 = 2.14.
        QCOMPARE(table->item(2, 2)->text(), QStringLiteral("$2.17/mi"));
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("Report refreshed: Compare CPMs | 2 week(s)"));
        // The report's own message must not have replaced the window's page message in the status
        // bar.
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Current Page: Reports"));
    }

    void yearSelectionAcrossRefresh_data()
    {
        QTest::addColumn<QStringList>("before"); // years with a trip when the page starts
        QTest::addColumn<QString>("select");     // chosen by the user, empty for none
        QTest::addColumn<QStringList>("added");  // years whose trips arrive before the refresh
        QTest::addColumn<QString>("removed");    // year whose trips are deleted before the refresh
        QTest::addColumn<QString>("expected");
        // 2024 is already the latest year when it is selected, so only the arrival of 2025 can
        // tell a kept selection from one that is set to the latest again.
        QTest::newRow("selected 2024 survives new 2025 trips")
            << QStringList{"2023", "2024"} << "2024" << QStringList{"2025"} << ""
            << "2024";
        // 2025 is inserted before 2023, so taking the year added last would fail here.
        QTest::newRow("latest year at start") << QStringList{"2025", "2023"} << "" << QStringList{} << ""
                                              << "2025";
        QTest::newRow("nothing selected picks the latest")
            << QStringList{} << "" << QStringList{"2024", "2025"} << ""
            << "2025";
        // Removing 2022 leaves 2023 and 2024, and the later of the two must be picked.
        QTest::newRow("vanished year falls back to the latest")
            << QStringList{"2022", "2023", "2024"} << "2022" << QStringList{} << "2022"
            << "2024";
    }
    void yearSelectionAcrossRefresh()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, select);
        QFETCH(QStringList, added);
        QFETCH(QString, removed);
        QFETCH(QString, expected);
        TestDatabases fx;
        for (const QString& year : before)
            addReportTrip(fx.trips(), QStringLiteral("T") + year, payweekOf(year.toInt(), 0), 100, 200);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        // Opening the connection must be enough to fill the year list; refresh() is not called
        // until the data has changed.
        QVERIFY(page.connection()->ensureOpen());
        auto* years = page.findChild<QComboBox*>(QStringLiteral("reportYearCombo"));
        QCOMPARE(years->count(), before.size());
        if (!select.isEmpty())
            years->setCurrentText(select);

        // Added trips use another name prefix and week 1, which keeps them apart from the starting
        // trips in week 0.
        for (const QString& year : added)
            addReportTrip(fx.trips(), QStringLiteral("N") + year, payweekOf(year.toInt(), 1), 100, 200);
        // Payweeks end in the year, so the pattern %/2022 matches 01/03/2022 and leaves the other
        // years alone.
        if (!removed.isEmpty())
            Fixture::exec(fx.trips(), QStringLiteral("DELETE FROM trips WHERE payweek LIKE ?"),
                          QVariantList{QString(QStringLiteral("%/") + removed)});
        QStringList statuses;
        QObject::connect(&page, &ReportsPage::statusMessage, &page,
                         [&statuses](const QString& text) { statuses << text; });
        page.refresh();
        QCOMPARE(years->currentText(), expected);
        // The last four characters of 01/03/2024 are the year, which shows that the report
        // followed the combo box. value(0) yields an empty string for an empty list, so a missing
        // report fails the comparison instead of stopping the program.
        QCOMPARE(page.currentReport().payweeks.value(0).right(4), expected);
        // A refresh reports the years first and the report last, and the status line keeps the
        // last message.
        QCOMPARE(statuses.value(0), QStringLiteral("Loaded %1 report year(s).").arg(years->count()));
        QCOMPARE(statuses.last(), QStringLiteral("Report refreshed: Compare CPMs | %1 week(s)")
                                      .arg(page.currentReport().payweeks.size()));
        QCOMPARE(page.statusLabel()->text(), statuses.last());
    }

    void switchingTheKindRedraws_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("seriesCount");
        QTest::addColumn<bool>("bars");
        QTest::newRow("revenue, cost and net as bars") << "rev_cost_net"
                                                       << "Revenue vs Cost vs Net" << 3 << true;
        QTest::newRow("miles as bars") << "miles"
                                       << "Miles (Loaded / Empty / Total)" << 3 << true;
        QTest::newRow("revenue vs miles as lines") << "revenue_vs_miles"
                                                   << "Revenue vs Miles" << 2 << false;
        QTest::newRow("back to CPMs as lines") << "cpms"
                                               << "Compare CPMs" << 3 << false;
    }
    void switchingTheKindRedraws()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(int, seriesCount);
        QFETCH(bool, bars);
        TestDatabases fx;
        // A full year of weeks makes the bars thin enough to reach their minimum hover width. The
        // miles run from 400 to 451, above the 350 loaded miles in each week.
        for (int week = 0; week < 52; ++week)
            addReportTrip(fx.trips(), QStringLiteral("T%1").arg(week), payweekOf(2025, week), 400 + week, 900,
                          {{QStringLiteral("loaded_miles"), 350.0},
                           {QStringLiteral("total_cost"), 300.0},
                           {QStringLiteral("net_revenue"), 600.0}});
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        QCOMPARE(kinds->currentData().toString(), QStringLiteral("cpms"));
        // The page starts on this kind, and setting a combo box to its current index sends no
        // change signal. Moving to miles first makes the later switch a real one; it happens
        // before the connection below, so its message is not collected.
        if (kind == QLatin1String("cpms"))
            kinds->setCurrentIndex(kinds->findData(QStringLiteral("miles")));

        QStringList statuses;
        QObject::connect(&page, &ReportsPage::statusMessage, &page,
                         [&statuses](const QString& text) { statuses << text; });
        kinds->setCurrentIndex(kinds->findData(kind));
        const QString expected = QStringLiteral("Report refreshed: %1 | 52 week(s)").arg(title);
        // Exactly one message: a change of kind must redraw once and must not load the years
        // again.
        QCOMPARE(statuses, QStringList{expected});
        QCOMPARE(page.statusLabel()->text(), expected);
        QCOMPARE(page.currentReport().title, title);
        // One target for each week and series, so 156 for three series and 104 for two.
        QCOMPARE(page.hoverTargets().size(), 52 * seriesCount);
        // markers are 28 pixel squares; thin bars are widened to 24
        QCOMPARE(page.hoverTargets().at(0).area.width(), bars ? 24.0 : 28.0);
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        // One column for the payweek and one for each series; the rows are the 52 weeks and a
        // summary.
        QCOMPARE(table->columnCount(), 1 + seriesCount);
        QCOMPARE(table->rowCount(), 53);
    }

    void changingTheYearRefreshesTheReport()
    {
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), payweekOf(2024, 0), 100, 200);
        addReportTrip(fx.trips(), QStringLiteral("B"), payweekOf(2025, 0), 100, 200);
        addReportTrip(fx.trips(), QStringLiteral("C"), payweekOf(2025, 1), 100, 200);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        QCOMPARE(page.currentReport().payweeks.size(), 2);
        // Nothing calls refresh() here, so the change in the combo box alone has to rebuild the
        // report.
        page.findChild<QComboBox*>(QStringLiteral("reportYearCombo"))->setCurrentText(QStringLiteral("2024"));
        QCOMPARE(page.currentReport().payweeks, QStringList{payweekOf(2024, 0)});
        QCOMPARE(page.statusLabel()->text(), QStringLiteral("Report refreshed: Compare CPMs | 1 week(s)"));
    }

    void refreshRepaintsOnlyWhatChanged()
    {
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), payweekOf(2025, 0), 100, 200);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        // Returns the image of the first pixmap item in the scene, or a null image if there is
        // none. Two null images compare equal, which is why the first one is checked before it is
        // used in comparisons.
        const auto pixmap = [&page]() -> QImage {
            for (QGraphicsItem* item : page.chartScene()->items())
                if (auto* shown = dynamic_cast<QGraphicsPixmapItem*>(item))
                    return shown->pixmap().toImage();
            return QImage();
        };
        // Gives null for an empty scene. Comparing the pointer shows whether the item itself was
        // kept, which equal pixels would not prove.
        const auto firstItem = [&page] { return page.chartScene()->items().value(0); };
        const QImage before = pixmap();
        QGraphicsItem* const painted = firstItem();
        QVERIFY(!before.isNull());
        const int targets = int(page.hoverTargets().size());

        page.refreshReport(); // the same figures: the chart stays as painted
        QCOMPARE(firstItem(), painted);
        QCOMPARE(int(page.hoverTargets().size()), targets);

        // a new week must show, in the chart, its tooltips and the table
        addReportTrip(fx.trips(), QStringLiteral("B"), payweekOf(2025, 1), 300, 900);
        page.refreshReport();
        QVERIFY(pixmap() != before);
        QVERIFY(int(page.hoverTargets().size()) > targets);
        QCOMPARE(page.findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"))->rowCount(), 3);

        // the same figures under another kind of report are drawn anew
        const QImage lines = pixmap();
        auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        QVERIFY(kinds && kinds->count() > 1);
        // Wraps from the last kind to the first, so it works from any starting index. With a
        // single kind it would land on the same index and nothing would be redrawn, hence the
        // check above.
        kinds->setCurrentIndex((kinds->currentIndex() + 1) % kinds->count());
        QVERIFY(pixmap() != lines);
    }

    // A file whose trips cannot be read says why in the status line and the table, with no chart left
    // from before: an empty report would read as a year without trips.
    void unreadableTripsShowTheReason()
    {
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), payweekOf(2025, 0), 100, 200);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        QVERIFY(!page.hoverTargets().isEmpty());
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        // The page has already loaded its years and chart, so the failure hits a filled view that
        // must then be emptied.
        QVERIFY(Fixture::breakTable(fx.trips(), QStringLiteral("trips")));
        fx.closeConnections();

        // Checks the whole failed state at once: the status line carries the given start, the
        // database's own reason and a final period, the table repeats it in its only row, and
        // chart, targets and report are empty.
        const auto expectReason = [&](const QString& start) {
            const QString status = page.statusLabel()->text();
            QVERIFY2(status.startsWith(start) && status.contains(QStringLiteral("no such table")) &&
                         status.endsWith(QLatin1Char('.')),
                     qPrintable(status));
            QCOMPARE(table->rowCount(), 1);
            QCOMPARE(table->item(0, 0)->text(), status);
            QVERIFY(page.chartScene()->items().isEmpty());
            QVERIFY(page.hoverTargets().isEmpty());
            QVERIFY(page.currentReport().payweeks.isEmpty());
        };
        // the years are still listed: another kind reads the report again
        auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        kinds->setCurrentIndex(kinds->findData(QStringLiteral("miles")));
        expectReason(QStringLiteral("The report could not be read: "));
        // A full refresh reads the years before the report, so it fails one step earlier, with a
        // different message, and leaves the year list empty.
        page.refresh();
        expectReason(QStringLiteral("The report years could not be read: "));
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("reportYearCombo"))->count(), 0);
    }

    void losingTheConnectionClearsTheChart()
    {
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), payweekOf(2025, 0), 100, 200);
        fx.closeConnections();
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        QVERIFY(!page.hoverTargets().isEmpty());
        // Closes the connection underneath the loaded page. The refresh must then look like a
        // start without a database, not like an open file without trips.
        page.connection()->db().close();
        page.refresh();
        QVERIFY(page.findChild<QComboBox*>(QStringLiteral("reportYearCombo"))->currentText().isEmpty());
        QVERIFY(page.chartScene()->items().isEmpty());
        // no tooltip of the removed chart may come back over the empty view
        QVERIFY(page.hoverTargets().isEmpty());
        QCOMPARE(page.findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"))->item(0, 0)->text(),
                 kNoYears);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestReportsPage)
#include "tst_reportspage.moc"
