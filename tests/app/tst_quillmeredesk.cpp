/*
 * Drives a whole QuillmereDesk window as the driver would: start, page visits, menu commands,
 * quitting, restoring, importing and creating files. Each test lays out a folder, makes it the
 * working folder, installs ScriptedPrompts and then builds the window, because the window takes
 * its files from the working folder and the recorder answers its questions. Input goes in through
 * the navigation list, actions, clicks or a page's own signals. Results are read from widgets,
 * from named SQL connections or straight from the files. The fixture's connections are closed
 * before the window starts, except where a lock or a later write is what is tested.
 */
#include "app/DailyBackup.h"
#include "app/QuillmereDesk.h"

#include "app/AboutDialog.h"
#include "app/SettingsPage.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "csvimport/CsvImportPage.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseSession.h"
#include "demo/DemoData.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "pdfimport/ImportPdfPage.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "totals/PayTotalsPage.h"
#include "trips/StopsEditor.h"
#include "trips/TripsPage.h"
#include "trips/TripsPageFixture.h"
#include "widgets/PageActions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlDatabase>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace {

// as a click on the page's navigation item
void visit(QuillmereDesk& window, QWidget* page)
{
    // List and stack share one order, so the page's stack index is its row. setCurrentRow signals
    // a change of row alone: visiting the page already in front does nothing. An accessor written
    // as the argument builds its page before the row changes.
    window.navigationList()->setCurrentRow(window.pageStack()->indexOf(page));
}

} // namespace

// The tests share no window and no files, but they do share what belongs to the process: the
// application font, the working folder, the settings and the named connections. Locals are
// destroyed in reverse order, so declaring folder, working directory, prompts and window in that
// sequence lets the window go first, while its files and the recorder still exist.
class TestQuillmereDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scale is kept in AppSettings beyond the life of a window. Each test and each data row
    // starts from 100, whatever the one before it stored.
    void init() { AppSettings::saveUiScalePercent(100); }

    void startsWithoutDatabases()
    {
        // false makes the folder without trips.db and locations.db. That is an ordinary start and
        // must bring up no prompt.
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere Trip Organizer"));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Ready"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Ready"));
        QCOMPARE(window.pageStack()->currentIndex(), 0);
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));

        // The order matters beyond the texts, because other tests here use the row as the page's
        // number, such as 4 for View Payweek and 7 for the history. A page put in between shifts
        // those numbers.
        const QStringList expected{
            QStringLiteral("Start Screen"), QStringLiteral("Trips"),
            QStringLiteral("Locations"),    QStringLiteral("Edit Settlement"),
            QStringLiteral("View Payweek"), QStringLiteral("Totals"),
            QStringLiteral("Reports"),      QStringLiteral("Database Activity History"),
            QStringLiteral("Settings"),     QStringLiteral("Import Settlement PDF"),
            QStringLiteral("Import CSV")};
        QCOMPARE(window.navigationList()->count(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(window.navigationList()->item(i)->text(), expected.at(i));
        QCOMPARE(window.pageStack()->count(), 11);
        // Rows count from 0, so 9 is the tenth name, Import Settlement PDF. Row number and named
        // accessor must lead to the same page object.
        QCOMPARE(window.page(9), window.importPdfPage());
        QCOMPARE(window.menuBar()->actions().last()->text(), QStringLiteral("&Help"));
    }

    void startLoadsEachPageWhenFirstShown()
    {
        TestDatabases files;
        DemoData::Counts counts;
        QString error;
        QVERIFY2(DemoData::fillTrips(files.trips(), DemoData::Options{}, counts, error), qPrintable(error));
        QVERIFY2(DemoData::fillLocations(files.locations(), counts, error), qPrintable(error));
        // Lets go of the files before the window opens them, so it meets no lock held by the test
        // itself.
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Ready"));
        QCOMPARE(window.session()->tripsPath(), files.tripsPath());
        QCOMPARE(window.session()->locationsPath(), files.locationsPath());
        // the start screen needs none of the pages: they open nothing before they are shown. The trips are
        // counted once the first frame is up: the count grows with the file
        QCOMPARE(window.startScreen()->tripsValue()->text(), QString());
        QTRY_COMPARE(window.startScreen()->tripsValue()->text(), QString::number(counts.trips));
        QCOMPARE(window.startScreen()->databaseValue()->text(), QStringLiteral("trips.db"));
        QCOMPARE(window.tripsPage()->tripsTable()->model()->rowCount(), 0);
        // The false looks the connection up without opening it. With the default, true, the lookup
        // would open a known connection itself and spoil the check.
        QVERIFY(!QSqlDatabase::database(QStringLiteral("trips_connection"), false).isOpen());

        // Filling this table calls the accessors and so builds the six pages, but shows none of
        // them. The loop then checks that showing a page is what opens its connections. The Trips
        // page has two, since it also reads locations.db.
        const QList<QPair<QWidget*, QList<QPair<QString, QString>>>> pages{
            {window.tripsPage(),
             {{QStringLiteral("trips_connection"), files.tripsPath()},
              {QStringLiteral("trips_page_locations_connection"), files.locationsPath()}}},
            {window.locationsPage(), {{QStringLiteral("locations_connection"), files.locationsPath()}}},
            {window.editSettlementPage(),
             {{QStringLiteral("settlement_trips_connection"), files.tripsPath()}}},
            {window.viewPayweekPage(),
             {{QStringLiteral("view_payweek_trips_connection"), files.tripsPath()}}},
            {window.payTotalsPage(), {{QStringLiteral("pay_totals_trips_connection"), files.tripsPath()}}},
            {window.reportsPage(), {{QStringLiteral("reports_trips_connection"), files.tripsPath()}}}};
        for (const auto& [page, connections] : pages) {
            visit(window, page);
            for (const auto& [name, path] : connections) {
                const QSqlDatabase db = QSqlDatabase::database(name, false);
                QVERIFY2(db.isOpen(), qPrintable(name));
                QCOMPARE(db.databaseName(), path);
            }
        }
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // the pages show what they opened
        QCOMPARE(window.tripsPage()->tripsTable()->model()->rowCount(), counts.trips);
        QCOMPARE(window.locationsPage()->table()->rowCount(), counts.locations);
    }

    // A start builds the start screen alone. A page is built once, in its row, when first asked for, and
    // then has what a page built at start had: the window's scale and its messages on the status bar. A quit
    // asks only the pages that exist and builds none.
    void pagesAreBuiltWhenFirstAskedFor()
    {
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // applyUiScale changes the font of the whole application. The guard puts 100 back even
        // when a failed check returns early, and as it is declared after the window it runs while
        // the window still exists.
        const auto unscale = qScopeGuard([&window] { window.applyUiScale(100); });
        // findChild looks without building, whereas an accessor such as tripsPage() would create
        // the page it is asked for. The flags follow the navigation rows without the start screen,
        // so flag i stands for row i + 1.
        const auto built = [&window] {
            return QList<bool>{window.findChild<TripsPage*>() != nullptr,
                               window.findChild<LocationsPage*>() != nullptr,
                               window.findChild<EditSettlementPage*>() != nullptr,
                               window.findChild<ViewPayweekPage*>() != nullptr,
                               window.findChild<PayTotalsPage*>() != nullptr,
                               window.findChild<ReportsPage*>() != nullptr,
                               window.findChild<ImportHistoryPage*>() != nullptr,
                               window.findChild<SettingsPage*>() != nullptr,
                               window.findChild<ImportPdfPage*>() != nullptr,
                               window.findChild<CsvImportPage*>() != nullptr};
        };
        QCOMPARE(built(), QList<bool>(10, false));
        // The stack has its 11 entries while none of the ten pages exists. A row therefore has its
        // place before its page is built, and building the page has to fill that place rather than
        // add another: the count is still 11 after the Trips page is made.
        QCOMPARE(window.pageStack()->count(), 11);

        window.applyUiScale(150);
        TripsPage* trips = window.tripsPage();
        QCOMPARE(window.tripsPage(), trips);
        QCOMPARE(window.findChildren<TripsPage*>().size(), 1);
        QCOMPARE(window.pageStack()->indexOf(trips), 1);
        QCOMPARE(window.pageStack()->count(), 11);
        QCOMPARE(trips->font().pointSize(), AppSettings::uiFontPointSize(150));
        emit trips->statusMessage(QStringLiteral("Saved trip 7."));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Saved trip 7."));

        // a page asked for by its row is the same page the window's own accessor hands out
        window.navigationList()->setCurrentRow(4);
        QCOMPARE(window.pageStack()->currentWidget(), window.viewPayweekPage());
        QList<bool> expected(10, false);
        // Flag 0 is the Trips page in row 1 and flag 3 is View Payweek in row 4, the two pages
        // asked for above. The same list is compared again after close(), which shows that
        // quitting built nothing.
        expected[0] = expected[3] = true;
        QCOMPARE(built(), expected);

        window.close();
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(built(), expected);
    }

    // A trip opened from View Payweek before the Trips page was ever shown appears at once; the whole list
    // fills right after, with the trip still open, selected and named on the status line.
    void firstOpenFromViewPayweekShowsTheTripBeforeTheList()
    {
        TestDatabases files;
        QList<qint64> ids;
        // Gives T1 to T5 the payweeks 01/05, 01/10, 01/15, 01/20 and 01/25/2024, as i * 5 is
        // padded to two digits. The ids are kept in the same order, so ids.at(2) belongs to T3.
        for (int i = 1; i <= 5; ++i)
            ids << Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i),
                                       QStringLiteral("01/%1/2024").arg(i * 5, 2, 10, QLatin1Char('0')));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        // This builds the Trips page without showing it, so its list has not been filled when the
        // request arrives.
        TripsPage* trips = window.tripsPage();
        QAbstractItemModel* list = trips->tripsTable()->model();
        auto* tripNumber = trips->findChild<QLineEdit*>(QStringLiteral("tripNumberEdit"));

        // The test emits the page's signal in place of the driver's request. The window handles it
        // before emit returns, so the checks that follow need no event loop.
        emit window.viewPayweekPage()->openTripRequested(int(ids.at(2)), QStringLiteral("T3"));
        QCOMPARE(window.pageStack()->currentWidget(), trips);
        QCOMPARE(trips->currentTripId(), int(ids.at(2)));
        QCOMPARE(tripNumber->text(), QStringLiteral("T3"));
        // One row is the opened trip by itself. The other four come once the event loop runs,
        // which is why the next check waits and this one must not.
        QCOMPARE(list->rowCount(), 1);
        QTRY_COMPARE(list->rowCount(), 5);
        QCOMPARE(trips->currentTripId(), int(ids.at(2)));
        // Read anew after the filling, because an index taken earlier need not survive a change of
        // the model's rows. Column 1 shows the trip number.
        const QModelIndex current = trips->tripsTable()->currentIndex();
        QCOMPARE(current.siblingAtColumn(1).data().toString(), QStringLiteral("T3"));
        QVERIFY(trips->tripsTable()->selectionModel()->isRowSelected(current.row(), QModelIndex()));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Opened trip T3 from View Payweek"));

        // once the list is there, another open needs no second filling
        emit window.viewPayweekPage()->openTripRequested(int(ids.at(0)), QStringLiteral("T1"));
        QCOMPARE(tripNumber->text(), QStringLiteral("T1"));
        // Compared at once, without waiting: a second filling would first have to shrink or empty
        // the list, and here it keeps its 5 rows.
        QCOMPARE(list->rowCount(), 5);
        QCOMPARE(trips->tripsTable()->currentIndex().siblingAtColumn(1).data().toString(),
                 QStringLiteral("T1"));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    // Quitting (the menu's Quit, Ctrl+Q or the window's close) asks once for everything unsaved, naming
    // it: Save stores all and quits, Discard quits, Cancel keeps the window with everything typed. The
    // title marks unsaved work while there is any; nothing asks when nothing was typed.
    void quitAsksOnceForEverythingUnsaved_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Quit, Save") << "quit" << true << QMessageBox::Save;
        QTest::newRow("Quit, Discard") << "quit" << true << QMessageBox::Discard;
        QTest::newRow("Quit, Cancel") << "quit" << true << QMessageBox::Cancel;
        QTest::newRow("window closed, Cancel") << "close" << true << QMessageBox::Cancel;
        QTest::newRow("window closed, Save") << "close" << true << QMessageBox::Save;
        // NoButton marks the row that expects no question, and no answer is queued for it. A
        // question asked all the same would be counted below, where 0 is expected.
        QTest::newRow("nothing typed, Quit") << "quit" << false << QMessageBox::NoButton;
    }
    void quitAsksOnceForEverythingUnsaved()
    {
        QFETCH(QString, way);
        QFETCH(bool, typed);
        QFETCH(QMessageBox::StandardButton, answer);
        TestDatabases files;
        const qint64 trip =
            Fixture::insertTrip(files.trips(), QStringLiteral("600"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        emit window.viewPayweekPage()->openTripRequested(int(trip), QStringLiteral("600"));
        QCOMPARE(window.tripsPage()->currentTripId(), int(trip));
        // Taken with the trip open and nothing typed yet. The row that types nothing must end with
        // exactly this title.
        const QString title = window.windowTitle();
        QVERIFY(!window.isWindowModified());
        if (typed) {
            // a cell still being typed in on the Trips page, a new location on the Locations page
            QVERIFY(typeCostItemLeavingAmountOpen(*window.tripsPage(), QStringLiteral("Truck Wash"),
                                                  QStringLiteral("40")));
            visit(window, window.locationsPage());
            auto* code = window.locationsPage()->findChild<QLineEdit*>(QStringLiteral("codeEdit"));
            QTest::keyClicks(code, QStringLiteral("NEW1"));
            QVERIFY(window.isWindowModified());
            // [*] is Qt's placeholder for the modified mark. windowTitle() returns it as written,
            // and on screen Qt turns it into the mark while isWindowModified() is true. After a
            // save the test wants both the flag and the placeholder gone.
            QVERIFY(window.windowTitle().endsWith(QStringLiteral("[*]")));
            prompts.answer(answer);
        }
        // Drops the prompts recorded so far but keeps the queued answer, on which the rows that
        // type something depend.
        prompts.clear();
        if (way == QLatin1String("quit"))
            window.findChild<QAction*>(QStringLiteral("quitAction"))->trigger();
        else
            window.close();

        const QList<UserPrompts::Prompt> questions = prompts.promptsOfKind(UserPrompts::Kind::Question);
        QCOMPARE(questions.size(), typed ? 1 : 0);
        // A remaining answer would mean that the expected question did not come, so this checks
        // the asking from the other side.
        QCOMPARE(prompts.pendingAnswers(), 0);
        if (typed)
            QCOMPARE(questions.first().text,
                     QStringLiteral("Save changes to trip 600 and the new location before quitting?"));
        // Save is the one answer that may reach the files. The cost item and the new location must
        // each be found once after Save and not at all after Discard, Cancel or a quit with
        // nothing typed. Both counts come through the fixture's connections, so they show what is
        // stored and not what the pages display.
        const bool saved = answer == QMessageBox::Save;
        QSqlDatabase& trips = files.trips();
        QCOMPARE(Fixture::scalar(trips,
                                 QStringLiteral("SELECT COUNT(*) FROM trip_cost_items WHERE trip_id = ? "
                                                "AND name = 'Truck Wash' AND amount = 40"),
                                 {trip})
                     .toInt(),
                 saved ? 1 : 0);
        QCOMPARE(Fixture::scalar(files.locations(),
                                 QStringLiteral("SELECT COUNT(*) FROM locations WHERE code = 'NEW1'"))
                     .toInt(),
                 saved ? 1 : 0);
        // Cancel is the one case that leaves the window on screen. Save, Discard and a quit with
        // nothing typed all end with it hidden.
        QCOMPARE(window.isVisible(), answer == QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            QVERIFY(window.isWindowModified());
            QCOMPARE(window.tripsPage()->currentTripId(), int(trip));
            QVERIFY(window.locationsPage()->isFormChanged());
        } else if (saved) {
            QVERIFY(!window.isWindowModified());
            QVERIFY(!window.windowTitle().contains(QStringLiteral("[*]")));
        } else if (!typed) {
            QCOMPARE(window.windowTitle(), title);
        }
    }

    // A trip opened from View Payweek leaves a changed trip only after the question; the same trip asked
    // for again keeps what is typed.
    void openFromViewPayweekAsksFirst_data()
    {
        QTest::addColumn<bool>("sameTrip");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("another trip, Discard") << false << QMessageBox::Discard;
        QTest::newRow("another trip, Cancel") << false << QMessageBox::Cancel;
        // Asking again for the trip already open expects no question, so there is no answer to
        // queue.
        QTest::newRow("the trip being typed") << true << QMessageBox::NoButton;
    }
    void openFromViewPayweekAsksFirst()
    {
        QFETCH(bool, sameTrip);
        QFETCH(QMessageBox::StandardButton, answer);
        TestDatabases files;
        const qint64 trip =
            Fixture::insertTrip(files.trips(), QStringLiteral("600"), QStringLiteral("01/05/2024"));
        const qint64 other =
            Fixture::insertTrip(files.trips(), QStringLiteral("601"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        emit window.viewPayweekPage()->openTripRequested(int(trip), QStringLiteral("600"));
        // The pointer is kept across the request. The page uses the same field for whichever trip
        // is open, so its text afterwards tells whether the typing survived.
        auto* linehaul = window.tripsPage()->findChild<QLineEdit*>(QStringLiteral("linehaulEdit"));
        linehaul->clear();
        QTest::keyClicks(linehaul, QStringLiteral("1234.5"));
        // Puts another page in front before the request, so that after Cancel it can be seen that
        // the window stayed where it was instead of going to Trips.
        visit(window, window.viewPayweekPage());
        if (answer != QMessageBox::NoButton)
            prompts.answer(answer);
        prompts.clear();
        emit window.viewPayweekPage()->openTripRequested(int(sameTrip ? trip : other), QString());

        QCOMPARE(prompts.promptsOfKind(UserPrompts::Kind::Question).size(), sameTrip ? 0 : 1);
        QCOMPARE(prompts.pendingAnswers(), 0);
        // The typed trip stays open for two reasons: it was the trip asked for, or the driver
        // cancelled. The page in front tells them apart: Cancel leaves View Payweek there, while
        // asking for the same trip still brings Trips forward.
        const bool stays = sameTrip || answer == QMessageBox::Cancel;
        QCOMPARE(window.tripsPage()->currentTripId(), int(stays ? trip : other));
        // Comparing two bools checks both directions: 1234.5 must be there when the trip stays and
        // must be gone when the other trip was opened.
        QCOMPARE(linehaul->text() == QLatin1String("1234.5"), stays);
        QCOMPARE(window.pageStack()->currentWidget(), answer == QMessageBox::Cancel
                                                          ? static_cast<QWidget*>(window.viewPayweekPage())
                                                          : static_cast<QWidget*>(window.tripsPage()));
    }

    // A restore asks about the unsaved trip before its own question: Save stores it first (so the safety
    // copy holds it), Discard goes on, Cancel stops before anything is asked or replaced.
    void restoreAsksAboutUnsavedWorkFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Save") << QMessageBox::Save;
        QTest::newRow("Discard") << QMessageBox::Discard;
        QTest::newRow("Cancel") << QMessageBox::Cancel;
    }
    void restoreAsksAboutUnsavedWorkFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        TestDatabases files;
        const qint64 trip =
            Fixture::insertTrip(files.trips(), QStringLiteral("600"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window; // makes the day's first backup set once it is shown
        // The spy is made before show(), because the backup begins once the window is shown and a
        // spy made later could miss finished.
        QSignalSpy backedUp(window.dailyBackup(), &DailyBackup::finished);
        window.show();
        // wait runs the event loop for at most 20 seconds and returns false if the signal does not
        // come. Without a finished set there would be nothing to restore.
        QVERIFY(backedUp.wait(20000));
        const QList<DatabaseBackups::BackupSet> sets =
            DatabaseBackups::listBackups(QDir(files.dir()).filePath(QStringLiteral("backups")));
        QCOMPARE(sets.size(), 1);
        emit window.viewPayweekPage()->openTripRequested(int(trip), QStringLiteral("600"));
        auto* linehaul = window.tripsPage()->findChild<QLineEdit*>(QStringLiteral("linehaulEdit"));
        linehaul->clear();
        QTest::keyClicks(linehaul, QStringLiteral("1234.5"));
        prompts.clear();
        // Answers are used in the order they are queued: first for the unsaved trip, then for the
        // restore. After Cancel the second question is not asked, and an answer queued for it
        // would be left over in pendingAnswers().
        prompts.answer(answer);
        if (answer != QMessageBox::Cancel)
            prompts.answer(QMessageBox::No); // the restore's own question: the files stay as they are
        window.restoreChosenBackup(sets.first().folder);

        const QList<UserPrompts::Prompt> questions = prompts.promptsOfKind(UserPrompts::Kind::Question);
        QCOMPARE(questions.size(), answer == QMessageBox::Cancel ? 1 : 2);
        QCOMPARE(questions.first().text, QStringLiteral("Save changes to trip 600 before restoring?"));
        QCOMPARE(prompts.pendingAnswers(), 0);
        // The restore is declined in each case, so the file is not replaced and its linehaul shows
        // the effect of the first answer alone: 1234.5 after Save, something else after Discard or
        // Cancel.
        QCOMPARE(
            Fixture::scalar(files.trips(), QStringLiteral("SELECT linehaul FROM trips WHERE id = ?"), {trip})
                    .toDouble() == 1234.5,
            answer == QMessageBox::Save);
        // The first question settles the edit for good. After Save or Discard the editor counts as
        // unchanged, even though the restore that followed was declined.
        QCOMPARE(window.tripsPage()->tripEditor()->isChanged(), answer == QMessageBox::Cancel);
        files.closeConnections();
    }

    // The four pages that read trips are visited once before the new trips are saved, so they hold
    // old figures that have to be replaced. A page first built afterwards would show the new trips
    // without having refreshed anything.
    void pagesBringThemselvesUpToDateWhenShown()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        Fixture::insertTrip(files.trips(), QStringLiteral("T2"), QStringLiteral("01/12/2024"));
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        auto combo = [](QWidget* page, const char* name) {
            return page->findChild<QComboBox*>(QString::fromLatin1(name));
        };
        visit(window, window.viewPayweekPage());
        // Chooses the older week by hand. Left to itself the page starts on the newest one, so
        // finding 01/05/2024 again at the end proves that the choice was kept.
        window.viewPayweekPage()->showPayweek(QStringLiteral("01/05/2024"));
        auto* payweekTrips = window.viewPayweekPage()->findChild<QTableView*>(QStringLiteral("tripsTable"));
        QCOMPARE(payweekTrips->model()->rowCount(), 1);
        visit(window, window.payTotalsPage());
        QCOMPARE(combo(window.payTotalsPage(), "yearCombo")->currentText(), QStringLiteral("2024"));
        visit(window, window.editSettlementPage());
        QComboBox* settlementWeeks = combo(window.editSettlementPage(), "payweekSelector");
        // findText returns -1 for a week that is missing, and index -1 clears the combo. The
        // comparison of its text later on would then fail instead of passing by accident.
        settlementWeeks->setCurrentIndex(settlementWeeks->findText(QStringLiteral("01/05/2024")));
        visit(window, window.reportsPage());
        QCOMPARE(combo(window.reportsPage(), "reportYearCombo")->currentText(), QStringLiteral("2024"));

        // two trips saved on the Trips page, one of them in a year no page has seen yet
        visit(window, window.tripsPage());
        // T3 goes into the week on display and takes it from 1 trip to 2. T4 brings in 01/09/2026,
        // a week and a year that the combos do not list yet.
        for (const auto& [number, payweek] : {std::pair{"T3", "01/05/2024"}, std::pair{"T4", "01/09/2026"}}) {
            // New comes before the fields are set, so that T4 becomes a trip of its own instead of
            // a change to T3, which is still open from the round before.
            QTest::mouseClick(window.tripsPage()->findChild<QPushButton*>(QStringLiteral("newTripButton")),
                              Qt::LeftButton);
            window.tripsPage()->findChild<QLineEdit*>(QStringLiteral("tripNumberEdit"))->setText(number);
            window.tripsPage()->findChild<QLineEdit*>(QStringLiteral("payweekEdit"))->setText(payweek);
            QTest::mouseClick(window.tripsPage()->findChild<QPushButton*>(QStringLiteral("saveTripButton")),
                              Qt::LeftButton);
        }
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));

        // each page shows the new figures the next time it is shown, on the choice it had
        visit(window, window.viewPayweekPage());
        QCOMPARE(window.viewPayweekPage()->currentPayweekText(), QStringLiteral("01/05/2024"));
        QCOMPARE(payweekTrips->model()->rowCount(), 2);
        visit(window, window.payTotalsPage());
        QComboBox* years = combo(window.payTotalsPage(), "yearCombo");
        QCOMPARE(years->currentText(), QStringLiteral("2024"));
        // The new year has to be on offer but not chosen: the line above still expects 2024.
        QVERIFY(years->findText(QStringLiteral("2026")) >= 0);
        visit(window, window.editSettlementPage());
        QCOMPARE(settlementWeeks->currentText(), QStringLiteral("01/05/2024"));
        QVERIFY(settlementWeeks->findText(QStringLiteral("01/09/2026")) >= 0);
        visit(window, window.reportsPage());
        QComboBox* reportYears = combo(window.reportsPage(), "reportYearCombo");
        QCOMPARE(reportYears->currentText(), QStringLiteral("2024"));
        QVERIFY(reportYears->findText(QStringLiteral("2026")) >= 0);
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    void aFileOpenedOnOnePageIsTheFileOfEveryPage()
    {
        // The two files differ in number of trips and in payweeks, 1 trip in January against 2 in
        // February, so either figure tells which file a page has read.
        TestDatabases nearby;
        Fixture::insertTrip(nearby.trips(), QStringLiteral("NEAR"), QStringLiteral("01/05/2024"));
        nearby.closeConnections();
        TestDatabases other;
        Fixture::insertTrip(other.trips(), QStringLiteral("FAR1"), QStringLiteral("02/02/2024"));
        Fixture::insertTrip(other.trips(), QStringLiteral("FAR2"), QStringLiteral("02/09/2024"));
        other.closeConnections();
        WorkingDirectory cwd(nearby.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        visit(window, window.viewPayweekPage());
        QCOMPARE(window.viewPayweekPage()->currentPayweekText(), QStringLiteral("01/05/2024"));

        visit(window, window.payTotalsPage());
        // Queued before the click, because the file chooser is asked for and answered while the
        // click is being handled.
        prompts.answerFile(other.tripsPath());
        QTest::mouseClick(window.payTotalsPage()->findChild<QPushButton*>(QStringLiteral("openTripsButton")),
                          Qt::LeftButton);
        QCOMPARE(window.session()->tripsPath(), other.tripsPath());
        // Pay Totals is left out, as it opened the new file itself. The other three move over when
        // they are shown, and after that the four named connections are checked together.
        for (QWidget* page :
             {static_cast<QWidget*>(window.viewPayweekPage()), static_cast<QWidget*>(window.tripsPage()),
              static_cast<QWidget*>(window.reportsPage())})
            visit(window, page);
        for (const char* name : {"trips_connection", "view_payweek_trips_connection",
                                 "pay_totals_trips_connection", "reports_trips_connection"})
            QCOMPARE(QSqlDatabase::database(QLatin1String(name), false).databaseName(), other.tripsPath());
        // The week shown before, 01/05/2024, does not exist in the new file. The page falls back
        // to the newest week there, the later of 02/02 and 02/09.
        QCOMPARE(window.viewPayweekPage()->currentPayweekText(), QStringLiteral("02/09/2024"));
        QCOMPARE(window.tripsPage()->tripsTable()->model()->rowCount(), 2);
        visit(window, window.startScreen());
        QCOMPARE(window.startScreen()->tripsValue()->text(), QStringLiteral("2"));
        QCOMPARE(prompts.prompts().size(), 1); // the file chooser
    }

    void aDatabaseImportReachesThePagesWhenShown()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("OLD"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        TestDatabases incoming;
        for (const char* number : {"NEW1", "NEW2", "NEW3"})
            Fixture::insertTrip(incoming.trips(), QLatin1String(number), QStringLiteral("01/12/2024"));
        incoming.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // Both pages are shown before the import, so they have the old file open and its rows on
        // display when it is replaced.
        visit(window, window.tripsPage());
        visit(window, window.viewPayweekPage());
        QCOMPARE(window.tripsPage()->tripsTable()->model()->rowCount(), 1);

        visit(window, window.settingsPage());
        // Two answers in the order they are needed: the file to import, then Yes to the
        // confirmation, which is the one Warning allowed for at the end.
        prompts.answerFile(incoming.tripsPath()).answer(QMessageBox::Yes);
        QTest::mouseClick(window.settingsPage()->findChild<QPushButton*>(QStringLiteral("importTripsButton")),
                          Qt::LeftButton);
        QCOMPARE(prompts.last().title, QStringLiteral("Trips Database Imported"));
        // the copy closed every connection; each page reopens the file and shows the new rows
        visit(window, window.tripsPage());
        // 3 and not 4: the import replaces the file instead of adding to it, so the trip OLD is
        // gone.
        QCOMPARE(window.tripsPage()->tripsTable()->model()->rowCount(), 3);
        visit(window, window.viewPayweekPage());
        QCOMPARE(window.viewPayweekPage()->currentPayweekText(), QStringLiteral("01/12/2024"));
        QVERIFY2(prompts.promptsOfKind(UserPrompts::Kind::Critical).isEmpty() &&
                     prompts.promptsOfKind(UserPrompts::Kind::Warning).size() ==
                         1, // the import's confirmation
                 qPrintable(prompts.describe()));
    }

    void aTripsFileHeldByAnotherProgramDoesNotHoldTheStart()
    {
        // The fixture's connection is left open here, because it plays the other program.
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        // another program in the middle of writing holds the file exclusively
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("BEGIN EXCLUSIVE")));
        // Written inside the open transaction. After COMMIT the Trips page must show 2 rows, T1
        // and T2, which it can do only by reading the file again.
        Fixture::insertTrip(files.trips(), QStringLiteral("T2"), QStringLiteral("01/12/2024"));
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QElapsedTimer clock;
        // Started before the window is built, so time spent waiting in the constructor counts as
        // well as time spent in show().
        clock.start();
        QuillmereDesk window;
        window.show();
        // generous for a loaded machine; a start that waits for the lock page by page takes most of a minute
        QVERIFY2(clock.elapsed() < 5000,
                 qPrintable(QStringLiteral("window shown after %1 ms").arg(clock.elapsed())));
        // the start screen does not wait query by query on the lock: it says why its figures are missing
        QVERIFY(!window.startScreen()->missingFilesHint()->isHidden());
        QCOMPARE(window.startScreen()->tripsValue()->text(), QStringLiteral("Not available"));
        // The box is given from the event loop once the window is up, so the test waits for it.
        // Comparing with 1 also fails if several are waiting already.
        QTRY_COMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Warning);
        QCOMPARE(prompts.last().title, QStringLiteral("Database In Use"));
        QVERIFY(prompts.last().text.contains(files.tripsPath()));

        // shown while the file is held: no box per page, the page says why it is empty and tries again later
        for (QWidget* page :
             {static_cast<QWidget*>(window.tripsPage()), static_cast<QWidget*>(window.payTotalsPage())})
            visit(window, page);
        QCOMPARE(window.tripsPage()->tripsTable()->model()->rowCount(), 0);
        // The status belongs to the page visited last, Totals, and joins the page's name with the
        // reason it is empty.
        QCOMPARE(
            window.statusLabel()->text(),
            QStringLiteral("Current Page: Totals - trips.db is in use by another program; this page loads "
                           "when it is free."));
        QCOMPARE(prompts.prompts().size(), 1);

        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("COMMIT")));
        visit(window, window.startScreen());
        visit(window, window.tripsPage());
        QCOMPARE(window.tripsPage()->tripsTable()->model()->rowCount(), 2);
        QCOMPARE(prompts.prompts().size(), 1);
    }

    void returningToStartScreenAndHistoryReloadsThem()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // Waits for the first count, which is made after the constructor has returned. Inserting
        // earlier could let the new trip into that count, and 0 would not be seen.
        QTRY_COMPARE(window.startScreen()->tripsValue()->text(), QStringLiteral("0"));
        window.navigationList()->setCurrentRow(7);
        // Taken as the starting figure, so the test does not depend on how many entries a new file
        // already lists.
        const int historyRows = window.importHistoryPage()->table()->rowCount();

        // rows written behind the pages' backs show up on the next visit, not before
        Fixture::insertTrip(files.trips(), QStringLiteral("1234"), QStringLiteral("01/05/2024"));
        Fixture::insertRow(files.trips(), QStringLiteral("settlement_import_log"),
                           {{QStringLiteral("created_at"), QStringLiteral("2024-01-06 10:00:00")},
                            {QStringLiteral("import_mode"), QStringLiteral("database_export")},
                            {QStringLiteral("pdf_name"), QStringLiteral("trips.db")}});
        QCOMPARE(window.startScreen()->tripsValue()->text(), QStringLiteral("0"));
        QCOMPARE(window.importHistoryPage()->table()->rowCount(), historyRows);

        // The history is in front at this point, so going to row 0 is a real change of page, and
        // that change is what makes the start screen count again.
        window.navigationList()->setCurrentRow(0);
        QCOMPARE(window.startScreen()->tripsValue()->text(), QStringLiteral("1"));
        window.navigationList()->setCurrentRow(7);
        QCOMPARE(window.importHistoryPage()->table()->rowCount(), historyRows + 1);
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    // A restore made while the history is in front takes away the import it undid, at once, not at F5.
    void historyInFrontFollowsARestore()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window; // the day's first start makes the set the restore brings back
        QSignalSpy backedUp(window.dailyBackup(), &DailyBackup::finished);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The set has to be complete before the import row is inserted. Otherwise the backup could
        // contain that row, and the restore would bring it back instead of removing it.
        QVERIFY(backedUp.wait(20000));
        const QList<DatabaseBackups::BackupSet> sets =
            DatabaseBackups::listBackups(QDir(files.dir()).filePath(QStringLiteral("backups")));
        QCOMPARE(sets.size(), 1);
        // an import after the set, as the history lists it
        Fixture::insertRow(files.trips(), QStringLiteral("settlement_import_log"),
                           {{QStringLiteral("created_at"), QStringLiteral("2024-01-06 10:00:00")},
                            {QStringLiteral("import_mode"), QStringLiteral("fuel_def_only")},
                            {QStringLiteral("pdf_name"), QStringLiteral("week-02.pdf")}});
        // The insert opened the file again. It is closed here so that the restore can replace the
        // file without the test holding on to it.
        files.closeConnections();
        visit(window, window.importHistoryPage());
        // Asks the page for its entries and not the file, since it is the list on screen that has
        // to change. The PDF's name picks out the row inserted above.
        const auto listsTheImport = [&window] {
            for (const ImportHistoryEntry& entry : window.importHistoryPage()->entries())
                if (entry.pdf_name == QLatin1String("week-02.pdf"))
                    return true;
            return false;
        };
        QVERIFY(listsTheImport());
        const int withImport = window.importHistoryPage()->table()->rowCount();

        // Nothing is unsaved in this test, so there is no question about a trip and this single
        // Yes answers the restore's own.
        prompts.answer(QMessageBox::Yes);
        window.restoreChosenBackup(sets.first().folder);
        QCOMPARE(prompts.last().title, QStringLiteral("Backup Restored"));
        QVERIFY(!listsTheImport());
        // Exactly one row fewer: the import made after the set is gone, the older entries are
        // still there, and the restore has added none to the list.
        QCOMPARE(window.importHistoryPage()->table()->rowCount(), withImport - 1);
        QVERIFY2(window.statusLabel()->text().startsWith(QStringLiteral("Restored the backup of ")),
                 qPrintable(window.statusLabel()->text()));
        files.closeConnections();
    }

    // After an applied import the status bar says what the import did; the history lists the import the
    // next time it is shown.
    void anImportsResultStaysTheLastStatus_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QString>("status");
        QTest::newRow("CSV import") << true << "CSV import added 2 rows.";
        QTest::newRow("PDF import") << false << "Fuel/DEF import applied safely. Import History refreshed.";
    }
    void anImportsResultStaysTheLastStatus()
    {
        QFETCH(bool, csv);
        QFETCH(QString, status);
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The history is shown once beforehand, so it exists and has loaded when the import is
        // announced. Whatever it does about the announcement must not replace the import's status
        // text.
        visit(window, window.importHistoryPage());
        const int historyRows = window.importHistoryPage()->table()->rowCount();
        if (csv) {
            CsvImportPage* page = window.csvImportPage();
            visit(window, page);
            // The spy is made before loadFile, whose true does not yet mean that the rows are
            // there: sourceRead tells that, and the Apply button is clicked after it.
            QSignalSpy read(page, &CsvImportPage::sourceRead);
            // The columns are separated by tabs although the file is named .csv. A header and two
            // lines of data give the "added 2 rows" expected in the status.
            QVERIFY(page->loadFile(Fixture::writeFileIn(files.dir(), QStringLiteral("lines.csv"),
                                                        "Payweek\tKind\tName\tAmount\n"
                                                        "01/05/2024\texpense\tInsurance\t265\n"
                                                        "01/05/2024\texpense\tELD Fee\t14.95\n")));
            QVERIFY(read.wait(5000));
            prompts.answer(QMessageBox::Yes);
            QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
        } else {
            // what the PDF page does after its import was written: its result, then the signal of it
            ImportPdfPage* page = window.importPdfPage();
            visit(window, page);
            QVERIFY2(
                Fixture::insertRow(files.trips(), QStringLiteral("settlement_import_log"),
                                   {{QStringLiteral("created_at"), QStringLiteral("2024-01-06 10:00:00")},
                                    {QStringLiteral("import_mode"), QStringLiteral("fuel_def_only")},
                                    {QStringLiteral("pdf_name"), QStringLiteral("week-02.pdf")}}) > 0,
                "no import row");
            // Releases the file the insert opened before the signals go out, so that pages
            // reacting to them find it free.
            files.closeConnections();
            emit page->statusMessage(status);
            emit page->importAppliedSuccessfully();
        }
        QVERIFY2(prompts.promptsOfKind(UserPrompts::Kind::Critical).isEmpty() &&
                     prompts.promptsOfKind(UserPrompts::Kind::Warning).isEmpty(),
                 qPrintable(prompts.describe()));
        // Checked before the history is visited again, because a change of page writes its own
        // status text and would hide a message overwritten too early.
        QCOMPARE(window.statusLabel()->text(), status);
        visit(window, window.importHistoryPage());
        // One entry more for either kind. The CSV import adds two rows of data but is logged as a
        // single import.
        QCOMPARE(window.importHistoryPage()->table()->rowCount(), historyRows + 1);
        files.closeConnections();
    }

    void navigationTitleAndStatus_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        // Titles carry the program's name before the page's, while the status uses its own
        // wording. The start screen has no row here: the test returns to it after each row and
        // finds the bare program name as title.
        const QString prefix = QStringLiteral("Quillmere Trip Organizer - ");
        QTest::newRow("trips") << 1 << prefix + "Trips"
                               << "Current Page: Trips";
        QTest::newRow("locations") << 2 << prefix + "Locations"
                                   << "Current Page: Locations";
        QTest::newRow("edit settlement") << 3 << prefix + "Edit Settlement"
                                         << "Current Page: Edit Settlement";
        // Without a trips.db there is no payweek to add, so the title ends with the page's name.
        // With a week on display the title has the date after it.
        QTest::newRow("view payweek with empty selector") << 4 << prefix + "View Payweek"
                                                          << "Current Page: View Payweek";
        QTest::newRow("totals") << 5 << prefix + "Totals"
                                << "Current Page: Totals";
        QTest::newRow("reports") << 6 << prefix + "Reports"
                                 << "Current Page: Reports";
        QTest::newRow("activity history") << 7 << prefix + "Database Activity History"
                                          << "Current Page: Database Activity History";
        QTest::newRow("settings") << 8 << prefix + "Settings"
                                  << "Current Page: Settings";
        QTest::newRow("import settlement pdf") << 9 << prefix + "Import Settlement PDF"
                                               << "Current Page: Import Settlement PDF";
    }
    void navigationTitleAndStatus()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, status);
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.navigationList()->setCurrentRow(row);
        QCOMPARE(window.pageStack()->currentIndex(), row);
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(window.statusLabel()->text(), status);

        window.navigationList()->setCurrentRow(0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere Trip Organizer"));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Current Page: Start Screen"));
        // rows outside the stack are ignored
        window.onNavigationRowChanged(42);
        window.onNavigationRowChanged(-1);
        QCOMPARE(window.pageStack()->currentIndex(), 0);
    }

    void pageRequestsReachTheWindow()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;

        // open-trip request from View Payweek lands on Trips with its own status
        emit window.viewPayweekPage()->openTripRequested(7, QStringLiteral("1234"));
        QCOMPARE(window.pageStack()->currentWidget(), window.tripsPage());
        QCOMPARE(window.navigationList()->currentRow(), 1);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere Trip Organizer - Trips"));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Opened trip 1234 from View Payweek"));

        // a blank label leaves the Trips page's own status (here: no trips.db to open the trip from)
        window.navigationList()->setCurrentRow(0);
        // Two blanks count as no label. The window then adds no status of its own, and the text
        // left on the bar names the trip by its id, 7.
        emit window.viewPayweekPage()->openTripRequested(7, QStringLiteral("  "));
        QCOMPARE(window.statusLabel()->text(),
                 QStringLiteral("Unable to open trip 7 because trips.db is not open"));

        // payweek shown only changes the title while View Payweek is the current page
        emit window.viewPayweekPage()->payweekShown(QStringLiteral("01/05/2024"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere Trip Organizer - Trips"));
        // The request in the other direction: the Trips page asks for a week and the window brings
        // View Payweek forward, which the title checks below need.
        emit window.tripsPage()->openPayweekRequested(QStringLiteral("01/05/2024"));
        QCOMPARE(window.pageStack()->currentWidget(), window.viewPayweekPage());
        // Blanks around the date are cut off before it is put in the title. A text of nothing but
        // blanks, as in the call further down, leaves the plain page title.
        emit window.viewPayweekPage()->payweekShown(QStringLiteral(" 01/05/2024 "));
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("Quillmere Trip Organizer - View Payweek - 01/05/2024"));

        window.updateViewPayweekTitle(QStringLiteral("   "));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere Trip Organizer - View Payweek"));
    }

    // Each command of the menus goes to the page on screen through that page's own action, whatever
    // its widgets and actions are named; where the page has none the window says so.
    void menuCommandsReachTheCurrentPage_data()
    {
        QTest::addColumn<QString>("menuAction");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("noneTitle"); // the prompt where the page has none; empty: a status line
        QTest::addColumn<QString>("noneText");
        // Shared by Print and Save as PDF, which exist on the same pages and so point the driver
        // to the same two.
        const QString nothingToPrint =
            QStringLiteral("Open View Payweek or Totals to print what you were paid.");
        QTest::newRow("Save") << "saveAction" << int(PageAction::Save) << QString()
                              << QStringLiteral("Nothing to save on this page.");
        QTest::newRow("Refresh") << "refreshAction" << int(PageAction::Refresh) << QString()
                                 << QStringLiteral("Nothing to refresh on this page.");
        QTest::newRow("Export CSV") << "exportCsvMenuAction" << int(PageAction::ExportCsv)
                                    << QStringLiteral("Export CSV")
                                    << QStringLiteral("There is no table on this page to export.");
        QTest::newRow("Print") << "printAction" << int(PageAction::Print) << QStringLiteral("Print")
                               << nothingToPrint;
        QTest::newRow("Save as PDF") << "savePdfAction" << int(PageAction::SavePdf)
                                     << QStringLiteral("Save as PDF") << nothingToPrint;
    }

    void menuCommandsReachTheCurrentPage()
    {
        QFETCH(QString, menuAction);
        QFETCH(int, command);
        QFETCH(QString, noneTitle);
        QFETCH(QString, noneText);
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // Looked up by name before the renaming loop below. From then on the test reaches pages
        // through page(row) and their commands through action(id), with no use of names.
        auto* menu = window.findChild<QAction*>(menuAction);
        QVERIFY(menu);
        int renamed = 0;
        for (QObject* child : window.pageStack()->findChildren<QObject*>())
            child->setObjectName(QStringLiteral("renamed%1").arg(++renamed));

        const PageAction id = PageAction(command);
        int reached = 0;
        for (int row = 0; row < window.pageStack()->count(); ++row) {
            const QString name = window.navigationList()->item(row)->text();
            window.navigationList()->setCurrentRow(row);
            prompts.clear();
            QWidget* page = window.page(row);
            // action(id) returns null where the page does not have the command, which leads to the
            // fallback checks further down. Each page in the stack has to derive from
            // PageWithActions as well as QWidget, because the result of the cast is used at once.
            QAction* own = dynamic_cast<PageWithActions*>(page)->action(id);
            if (own) {
                // only the arrival counts here, not what the page then does
                QObject::disconnect(own, &QAction::triggered, nullptr, nullptr);
                // trigger() on a disabled action does nothing, and a page may keep its action off
                // while it has nothing to work on. Enabling it leaves the way from menu to page as
                // the one thing tested.
                own->setEnabled(true);
                // Made after the disconnect above, which cuts every receiver of triggered and
                // would have cut the spy too. A count of 1 also rules out that the menu reaches
                // the page twice.
                QSignalSpy spy(own, &QAction::triggered);
                menu->trigger();
                QVERIFY2(spy.count() == 1, qPrintable(name));
                QVERIFY2(prompts.prompts().isEmpty(),
                         qPrintable(name + QStringLiteral(": ") + prompts.describe()));
                QCOMPARE(window.pageStack()->currentWidget(), page);
                ++reached;
                continue;
            }
            if (page == window.tripsPage() && id == PageAction::ExportCsv) {
                // the window still exports the trip list itself: it asks where to
                prompts.answerFile(QString());
                menu->trigger();
                QCOMPARE(prompts.last().kind, UserPrompts::Kind::SaveFile);
                continue;
            }
            menu->trigger();
            // Save and Refresh have no title in the table, so a page without them gets a line in
            // the status and no box. The other three commands get a single Information prompt with
            // their own title.
            if (noneTitle.isEmpty()) {
                QVERIFY2(prompts.prompts().isEmpty(), qPrintable(name));
                QCOMPARE(window.statusLabel()->text(), noneText);
            } else {
                QVERIFY2(prompts.prompts().size() == 1,
                         qPrintable(name + QStringLiteral(": ") + prompts.describe()));
                QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
                QCOMPARE(prompts.last().title, noneTitle);
                QCOMPARE(prompts.last().text, noneText);
            }
        }
        // With reached at 0 the loop would have tried nothing but the fallbacks. At least one page
        // has to receive each command.
        QVERIFY(reached > 0);
    }

    // The sort marks are the header texts' arrows alone: no table, the trip list included, also shows the
    // header's own indicator, neither before its page first loads nor after.
    void tablesShowOneKindOfSortMark()
    {
        TestDatabases files;
        files.closeConnections();
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // page(row) hands out a page without making it current, so the first pass sees tables that
        // have not loaded. Between the passes each row is made current once, and the second pass
        // looks at the same tables with their pages shown. The row's name and the table's object
        // name in the message tell which one failed.
        const auto check = [&window](const char* when) {
            for (int row = 0; row < window.pageStack()->count(); ++row) {
                QWidget* page = window.page(row);
                for (QTableView* table : page->findChildren<QTableView*>())
                    QVERIFY2(!table->horizontalHeader()->isSortIndicatorShown(),
                             qPrintable(QStringLiteral("%1: %2 %3")
                                            .arg(window.navigationList()->item(row)->text(),
                                                 table->objectName(), QLatin1String(when))));
            }
        };
        check("before loading");
        for (int row = 0; row < window.pageStack()->count(); ++row)
            window.navigationList()->setCurrentRow(row);
        check("after loading");
    }

    void pageStatusMessagesReachTheStatusBar()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        emit window.tripsPage()->statusMessage(QStringLiteral("Inserted new trip: 77"));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Inserted new trip: 77"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Inserted new trip: 77"));

        // every other page's message reaches the bar the same way
        const QList<std::function<void(const QString&)>> pages = {
            [&](const QString& t) { emit window.locationsPage()->statusMessage(t); },
            [&](const QString& t) { emit window.editSettlementPage()->statusMessage(t); },
            [&](const QString& t) { emit window.viewPayweekPage()->statusMessage(t); },
            [&](const QString& t) { emit window.payTotalsPage()->statusMessage(t); },
            [&](const QString& t) { emit window.reportsPage()->statusMessage(t); },
            [&](const QString& t) { emit window.importHistoryPage()->statusMessage(t); },
            [&](const QString& t) { emit window.csvImportPage()->statusMessage(t); },
        };
        for (int i = 0; i < pages.size(); ++i) {
            // A different text for each page, so that the message of the page before cannot pass
            // for this one.
            const QString text = QStringLiteral("message %1").arg(i);
            pages.at(i)(text);
            QCOMPARE(window.statusLabel()->text(), text);
            QCOMPARE(window.statusBar()->currentMessage(), text);
        }
    }

    void uiScaleApplied()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // 100% is the desktop's own size, whatever the program's font was before
        const int desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSize();
        QCOMPARE(QApplication::font().pointSize(), desktop);
        const int points = AppSettings::uiFontPointSize(150);
        // A desktop font of 10 points gives 15 at 150%. With 11 points the product is 16.5, which
        // qRound takes up to 17.
        QCOMPARE(points, qRound(desktop * 1.5));
        window.applyUiScale(150);
        QCOMPARE(QApplication::font().pointSize(), points);
        // The list is checked besides the application font, since a widget with a font set on
        // itself would not follow a change of the application's.
        QCOMPARE(window.navigationList()->font().pointSize(), points);
        // the two pages with their own table scaling are rescaled by the window
        QCOMPARE(window.tripsPage()->tripsTable()->font().pointSize(), points);
        const auto* totalsTable = window.payTotalsPage()->findChild<QTableView*>(QStringLiteral("coreTable"));
        QVERIFY(totalsTable);
        QCOMPARE(totalsTable->font().pointSize(), points);
        // 20 lies below the smallest scale the window accepts. It is raised to 75, so the font has
        // to be the one for 75% and not a fifth of the normal size.
        window.applyUiScale(20);
        QCOMPARE(QApplication::font().pointSize(), AppSettings::uiFontPointSize(75));
        QMetaObject::invokeMethod(reinterpret_cast<QObject*>(window.settingsPage()), "uiScaleChanged",
                                  Q_ARG(int, 125));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("UI scale set to 125%"));
        QCOMPARE(QApplication::font().pointSize(), AppSettings::uiFontPointSize(125));
    }

    void menusKeepHelpLast()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        const QList<QAction*> menus = window.menuBar()->actions();
        // A new menu needs this count raised and has to be placed before Help, which the check on
        // last() holds at the end.
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus.first()->text(), QStringLiteral("&File"));
        QCOMPARE(menus.at(1)->text(), QStringLiteral("&Edit"));
        QCOMPARE(menus.at(2)->text(), QStringLiteral("&View"));
        QVERIFY(window.findChild<QAction*>(QStringLiteral("createDatabasesAction")));
        QCOMPARE(menus.last()->text(), QStringLiteral("&Help"));
    }

    void aboutOpensWithoutBlockingAndCloses()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        auto* about = window.findChild<QAction*>(QStringLiteral("aboutAction"));
        QVERIFY(about);
        // trigger() has to return while the dialog is still open. If it ran a loop of its own, the
        // checks below would not be reached until somebody closed the dialog. It is modal all the
        // same, so the window behind takes no input.
        about->trigger();
        auto* dialog = window.findChild<AboutDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About Quillmere Trip Organizer"));
        dialog->reject();
        // reject() closes the dialog, but the object may be deleted later from the event loop, so
        // the test keeps looking until the window has no such child.
        QTRY_VERIFY(!window.findChild<AboutDialog*>());
    }

    void createsMissingDatabasesAndOpensThem()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QCOMPARE(window.startScreen()->databaseValue()->text(), QStringLiteral("No database open"));
        QVERIFY(!window.startScreen()->missingFilesHint()->isHidden());

        QVERIFY(window.createMissingDatabases(empty.dir()));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QVERIFY(QFileInfo::exists(empty.tripsPath()));
        QVERIFY(QFileInfo::exists(empty.locationsPath()));
        // The window prints the folder in its cleaned form, so the expected text has to pass
        // through cleanPath as well.
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Created empty trips.db and locations.db in ") +
                                                   QDir::cleanPath(empty.dir()));
        // the pages now work on the new files
        QCOMPARE(window.startScreen()->databaseValue()->text(), QStringLiteral("trips.db"));
        QCOMPARE(window.startScreen()->tripsValue()->text(), QStringLiteral("0"));
        QVERIFY(window.startScreen()->missingFilesHint()->isHidden());
        visit(window, window.locationsPage());
        QCOMPARE(window.locationsPage()->table()->columnCount(), 9);
        QVERIFY(QSqlDatabase::database(QStringLiteral("locations_connection"), false).isOpen());

        // an existing file is never touched
        const QDateTime before = QFileInfo(empty.tripsPath()).lastModified();
        QVERIFY(window.createMissingDatabases(empty.dir()));
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
        QCOMPARE(prompts.last().title, QStringLiteral("Create Missing Databases"));
        QCOMPARE(QFileInfo(empty.tripsPath()).lastModified(), before);
    }

    // the menu creates the files in the working folder, where the run command keeps the data, not
    // beside the program where a clean build takes them away
    void createMissingDatabasesMenuUsesTheWorkingFolder()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QAction* create = nullptr;
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == QStringLiteral("&Create Missing Databases"))
                create = action;
        QVERIFY(create);
        // The menu passes no folder, unlike the direct call in the test above, so here it is the
        // window that chooses the place.
        create->trigger();
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QVERIFY(QFileInfo::exists(empty.tripsPath()));
        QVERIFY(QFileInfo::exists(empty.locationsPath()));
        const QDir programFolder(QCoreApplication::applicationDirPath());
        QVERIFY(!programFolder.exists(QStringLiteral("trips.db")));
        QVERIFY(!programFolder.exists(QStringLiteral("locations.db")));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Created empty trips.db and locations.db in ") +
                                                   QDir::cleanPath(empty.dir()));
        QCOMPARE(window.startScreen()->databaseValue()->text(), QStringLiteral("trips.db"));
    }

    // a page already working on its file may hold unsaved edits: only the new file is opened
    void createsOnlyTheMissingFileAndOpensOnlyItsPages()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("KEEP"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        // The connections were closed just before, so the test has no handle left on the file it
        // removes. trips.db stays, with its one trip.
        QVERIFY(QFile::remove(files.locationsPath()));
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        visit(window, window.tripsPage());
        // Without locations.db the stops editor on the Trips page has nothing to open. Once the
        // file is created this connection must be open, although the page's own trips.db is not to
        // be opened again.
        QVERIFY(!QSqlDatabase::database(StopsEditor::kConnectionName, false).isOpen());
        // The lambda runs at once and closes the file when it returns, before the window goes on
        // working. A failed read gives an empty array, which cannot equal the database read at the
        // end.
        const QByteArray tripsBefore = [&] {
            QFile file(files.tripsPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Gathers what the Trips page reports from here on. A message that begins with "Opened
        // trips DB: " would mean the page had opened its file again, and with that its unsaved
        // edits could be lost.
        QStringList tripsStatus;
        QObject::connect(window.tripsPage(), &TripsPage::statusMessage, &window,
                         [&tripsStatus](const QString& text) { tripsStatus << text; });

        QVERIFY(window.createMissingDatabases(files.dir()));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(window.statusLabel()->text(),
                 QStringLiteral("Created empty locations.db in ") + QDir::cleanPath(files.dir()));
        for (const QString& text : std::as_const(tripsStatus))
            QVERIFY2(!text.startsWith(QStringLiteral("Opened trips DB: ")), qPrintable(text));
        visit(window, window.locationsPage());
        QVERIFY(QSqlDatabase::database(QStringLiteral("locations_connection"), false).isOpen());
        QVERIFY(QSqlDatabase::database(StopsEditor::kConnectionName, false).isOpen());
        QFile file(files.tripsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte: creating the missing file must leave no trace in the one that
        // was there.
        QCOMPARE(file.readAll(), tripsBefore);
    }

    void badTripsFileLeavesTheProgramRunning_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("mustStayUnchanged");
        QTest::newRow("text file named trips.db") << QByteArray("this is not a database\n") << true;
        // an empty file is an SQLite database without tables; pages may add their own tables to it
        QTest::newRow("database without tables") << QByteArray() << false;
    }
    void badTripsFileLeavesTheProgramRunning()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, mustStayUnchanged);
        TestDatabases folder(false);
        QVERIFY(Fixture::writeTextFile(folder.filePath(QStringLiteral("trips.db")), content));
        QVERIFY(Fixture::writeTextFile(folder.filePath(QStringLiteral("locations.db")), content));
        WorkingDirectory cwd(folder.dir());
        ScriptedPrompts prompts; // pages may explain the failure in OK boxes
        {
            // The window lives in its own block. When the block ends its connections are gone, so
            // prompts and file are examined after the last thing the window could do to them.
            QuillmereDesk window;
            QCOMPARE(window.statusLabel()->text(), QStringLiteral("Ready"));
            // Goes through the whole list, so each page meets the bad files in its own way. Ending
            // on the last row shows that no page stopped the walk.
            for (int row = 0; row < window.navigationList()->count(); ++row)
                window.navigationList()->setCurrentRow(row);
            QCOMPARE(window.pageStack()->currentIndex(), window.navigationList()->count() - 1);
        }
        // Warnings and errors are allowed in any number. A question or a file chooser is not: a
        // driver with a broken file should be told, not asked.
        for (const UserPrompts::Prompt& prompt : prompts.prompts())
            QVERIFY2(prompt.kind == UserPrompts::Kind::Critical || prompt.kind == UserPrompts::Kind::Warning,
                     qPrintable(prompts.describe()));
        if (!mustStayUnchanged)
            return;
        QFile file(folder.filePath(QStringLiteral("trips.db")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // SQLite refuses a file that does not begin with its header, so the text can be read but
        // not used. No page may answer that by putting a new database in its place.
        QCOMPARE(file.readAll(), content);
    }
};

QTEST_MAIN(TestQuillmereDesk)
#include "tst_quillmeredesk.moc"
