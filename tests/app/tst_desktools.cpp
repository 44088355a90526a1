/*
 * Drives the desktop window from outside, by key presses, menu actions and button clicks, and
 * checks which page action answered, what the prompts said and what was written to disk. Each test
 * sets up a database folder, a working directory and scripted prompts in that order, and only then
 * builds the window. Answers to dialogs have to be queued before the action that opens them. The
 * settings store outlives a window, so it is reset before each test and also carries the state
 * from one window to the next inside a test. Output is judged by reading it back, CSV through
 * CsvReader and PDF through external command line tools.
 */
#include "app/DailyBackup.h"
#include "app/QuillmereDesk.h"

#include "app/PagePrinting.h"
#include "app/RestoreBackupDialog.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "common/CsvReader.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseLocator.h"
#include "settlements/ViewPayweekPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "totals/PayTotalsPage.h"
#include "trips/TripsPage.h"
#include "widgets/PageActions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Two trips and a fund item in one payweek, with awkward names for the CSV round trip.
void fillWeek(TestDatabases& files)
{
    // This trip and the next share payweek 01/05/2024, so their figures add up on the payweek
    // page. The PDF test looks for those sums, so a changed amount here means changed text there.
    Fixture::insertTrip(files.trips(), QStringLiteral("QX-101"), QStringLiteral("01/05/2024"),
                        {{QStringLiteral("total_revenue"), 1234.5},
                         {QStringLiteral("total_cost"), 246.85},
                         {QStringLiteral("net_revenue"), 987.65},
                         {QStringLiteral("total_miles"), 1500.0},
                         {QStringLiteral("cpm"), 65.84}});
    // The comma, the double quotes, the dash and the umlaut make this name break any CSV writer
    // that skips quoting or loses non-ASCII text.
    Fixture::insertTrip(files.trips(), QStringLiteral("Acme, \"Big\" Load – Zürich"),
                        QStringLiteral("01/05/2024"),
                        {{QStringLiteral("total_revenue"), 2000.0}, {QStringLiteral("net_revenue"), 1800.0}});
    // A different payweek, so that tests can prove a trip is left out. It also brings the total to
    // three trips, a number the CSV and restore tests compare against.
    Fixture::insertTrip(files.trips(), QStringLiteral("QX-200"), QStringLiteral("01/12/2024"),
                        {{QStringLiteral("total_revenue"), 50.0}, {QStringLiteral("net_revenue"), 40.0}});
    // Lets go of the fixture's own connections before a test opens a window on the same files.
    files.closeConnections();
}

// Gives an empty string and saves nothing unless QUILLMERE_SCREENSHOT_DIR is set, so a normal run
// leaves no pictures. The folder must already exist, because saving an image does not create it.
QString saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return QString();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

// Text of a PDF as the external tool reads it. A missing tool, a failed start or a timeout all
// give an empty string, which then fails a caller's check for expected text.
QString pdftotext(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QString();
    QProcess process;
    // The last argument "-" sends the text to standard output instead of a file, and -layout keeps
    // the columns of a table side by side on a line.
    process.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page count from pdfinfo, or -1 when the tool is missing, does not finish or prints no page line.
// Callers ask for at least 1, so each of these fails the test instead of passing as an empty
// document.
int pdfPages(const QString& pdf)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
    if (!process.waitForFinished(120000))
        return -1;
    // For a line such as "Pages:   2", mid(6) drops the six characters of "Pages:", trimming
    // leaves "2" and the result is 2.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// File > Save as PDF, as the driver gives it
void savePdf(QuillmereDesk& window)
{
    // Directly connected slots run inside trigger(), so the caller must queue the file name in its
    // prompts first and can look at the file as soon as this returns.
    window.findChild<QAction*>(QStringLiteral("savePdfAction"))->trigger();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot named without that ending. The class has no fields: fixtures are locals, destroyed in
// reverse order, so a window goes before its prompts, working directory and databases.
class TestDeskTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row. Without it, a window
    // size or scale stored by one test would change the layout the next one starts from.
    void init()
    {
        AppSettings::saveUiScalePercent(100);
        AppSettings::store().remove(QStringLiteral("window"));
    }

    // Rows are numbers of the navigation list, counted from 0, and are used for the page stack as
    // well. An empty button name means that only the page change is checked.
    void shortcutsReachTheirActions_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("button"); // the page button the keys must press
        QTest::addColumn<int>("endRow");
        const QKeySequence ctrl1(QStringLiteral("Ctrl+1"));
        QTest::newRow("Ctrl+N on Trips: new trip")
            << 1 << QKeySequence(QStringLiteral("Ctrl+N")) << "newTripButton" << 1;
        // Starting on row 6 and ending on row 1 shows both halves of the key: the window must
        // switch to Trips and then press the button there.
        QTest::newRow("Ctrl+N elsewhere: to Trips, new trip")
            << 6 << QKeySequence(QStringLiteral("Ctrl+N")) << "newTripButton" << 1;
        QTest::newRow("Ctrl+N on Edit Settlement: new item")
            << 3 << QKeySequence(QStringLiteral("Ctrl+N")) << "newItemButton" << 3;
        QTest::newRow("Ctrl+S on Trips: save trip")
            << 1 << QKeySequence(QStringLiteral("Ctrl+S")) << "saveTripButton" << 1;
        QTest::newRow("Ctrl+S on Edit Settlement: save item")
            << 3 << QKeySequence(QStringLiteral("Ctrl+S")) << "saveItemButton" << 3;
        QTest::newRow("F5 on Trips: refresh") << 1 << QKeySequence(Qt::Key_F5) << "refreshTripsButton" << 1;
        QTest::newRow("F5 on View Payweek: refresh") << 4 << QKeySequence(Qt::Key_F5) << "refreshButton" << 4;
        QTest::newRow("Ctrl+O: Trips' open button")
            << 0 << QKeySequence(QStringLiteral("Ctrl+O")) << "openTripsButton" << 1;
        QTest::newRow("Ctrl+1: start screen") << 5 << ctrl1 << QString() << 0;
        // The digit counts from one and the row from zero, so Ctrl+7 ends on row 6.
        QTest::newRow("Ctrl+7: reports") << 0 << QKeySequence(QStringLiteral("Ctrl+7")) << QString() << 6;
        // Ctrl+0 follows Ctrl+9 as on the keyboard, so it stands for the tenth item, row 9.
        QTest::newRow("Ctrl+0: tenth item") << 0 << QKeySequence(QStringLiteral("Ctrl+0")) << QString() << 9;
    }

    // Presses the keys on the start page, then checks the page the window ended on and that the
    // named button was clicked exactly once.
    void shortcutsReachTheirActions()
    {
        QFETCH(int, startRow);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, button);
        QFETCH(int, endRow);
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        prompts.answerFile(QString()); // a file dialog the keys open is cancelled
        QuillmereDesk window;
        window.show();
        // Window shortcuts fire only in the active window, so keys sent earlier could be lost.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.navigationList()->setCurrentRow(startRow);
        // Puts the focus on a known widget, so that no input field on the page can take the keys
        // for itself.
        window.navigationList()->setFocus();

        // The button is looked up on the end page alone, because pages can share an object name:
        // refreshButton exists on both View Payweek and Totals. A search from the window could
        // return the wrong one.
        QWidget* target = nullptr;
        for (int i = 0; i < window.pageStack()->count() && !button.isEmpty(); ++i)
            if (i == endRow)
                target = window.page(i)->findChild<QPushButton*>(button);
        QVERIFY(button.isEmpty() || target);
        // A spy needs a real object and signal even when there is no button to watch. In that case
        // it listens to the window's destroyed signal as a filler, and its count is not read. The
        // SIGNAL strings give both branches the same type, which member pointers would not.
        QSignalSpy clicked(target ? target : static_cast<QObject*>(&window),
                           target ? SIGNAL(clicked(bool)) : SIGNAL(destroyed()));
        QTest::keySequence(&window, keys);
        QCOMPARE(window.navigationList()->currentRow(), endRow);
        if (target)
            QCOMPARE(clicked.count(), 1);
    }

    // Every command key reaches the page's own action, found through the page and never by a name.
    void commandKeysTriggerThePageOwnAction_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QKeySequence>("keys");
        // Held as an int rather than a PageAction so that -1 can stand for "no page acts".
        QTest::addColumn<int>("command"); // PageAction the page must receive; -1 for none
        QTest::addColumn<int>("endRow");
        QTest::addColumn<QString>("status"); // what the status line says where no page acts
        const QKeySequence newKeys(QStringLiteral("Ctrl+N"));
        const QKeySequence saveKeys(QStringLiteral("Ctrl+S"));
        const QKeySequence refresh(Qt::Key_F5);
        const QKeySequence open(QStringLiteral("Ctrl+O"));
        const QKeySequence find(QStringLiteral("Ctrl+F"));
        const int none = -1;
        // Casts the enumerator to the int that the command column stores.
        const auto id = [](PageAction action) { return int(action); };
        const QString nothingToSave = QStringLiteral("Nothing to save on this page.");
        const QString nothingToRefresh = QStringLiteral("Nothing to refresh on this page.");

        QTest::newRow("Start Screen: F5 refreshes it")
            << 0 << refresh << id(PageAction::Refresh) << 0 << QString();
        // Where the end row differs from the start row, the action expected is the one belonging
        // to the end page. Here that is New on Trips, although the keys are pressed on the start
        // screen.
        QTest::newRow("Start Screen: Ctrl+N goes to Trips")
            << 0 << newKeys << id(PageAction::New) << 1 << QString();
        QTest::newRow("Start Screen: Ctrl+S has nothing") << 0 << saveKeys << none << 0 << nothingToSave;
        QTest::newRow("Trips: Ctrl+N") << 1 << newKeys << id(PageAction::New) << 1 << QString();
        QTest::newRow("Trips: Ctrl+S") << 1 << saveKeys << id(PageAction::Save) << 1 << QString();
        QTest::newRow("Trips: F5") << 1 << refresh << id(PageAction::Refresh) << 1 << QString();
        QTest::newRow("Trips: Ctrl+O") << 1 << open << id(PageAction::OpenFile) << 1 << QString();
        QTest::newRow("Trips: Ctrl+F") << 1 << find << id(PageAction::Find) << 1 << QString();
        QTest::newRow("Locations: Ctrl+N") << 2 << newKeys << id(PageAction::New) << 2 << QString();
        QTest::newRow("Locations: Ctrl+S") << 2 << saveKeys << id(PageAction::Save) << 2 << QString();
        QTest::newRow("Locations: F5") << 2 << refresh << id(PageAction::Refresh) << 2 << QString();
        QTest::newRow("Locations: Ctrl+O opens trips.db on Trips")
            << 2 << open << id(PageAction::OpenFile) << 1 << QString();
        QTest::newRow("Edit Settlement: Ctrl+N") << 3 << newKeys << id(PageAction::New) << 3 << QString();
        QTest::newRow("Edit Settlement: Ctrl+S") << 3 << saveKeys << id(PageAction::Save) << 3 << QString();
        QTest::newRow("Edit Settlement: F5") << 3 << refresh << id(PageAction::Refresh) << 3 << QString();
        QTest::newRow("View Payweek: F5") << 4 << refresh << id(PageAction::Refresh) << 4 << QString();
        QTest::newRow("View Payweek: Ctrl+S has nothing") << 4 << saveKeys << none << 4 << nothingToSave;
        QTest::newRow("View Payweek: Ctrl+F finds on Trips")
            << 4 << find << id(PageAction::Find) << 1 << QString();
        QTest::newRow("Totals: F5") << 5 << refresh << id(PageAction::Refresh) << 5 << QString();
        QTest::newRow("Totals: Ctrl+N goes to Trips")
            << 5 << newKeys << id(PageAction::New) << 1 << QString();
        QTest::newRow("Reports: F5") << 6 << refresh << id(PageAction::Refresh) << 6 << QString();
        QTest::newRow("Activity History: F5") << 7 << refresh << id(PageAction::Refresh) << 7 << QString();
        QTest::newRow("Settings: F5 has nothing") << 8 << refresh << none << 8 << nothingToRefresh;
        QTest::newRow("Settings: Ctrl+S has nothing") << 8 << saveKeys << none << 8 << nothingToSave;
        QTest::newRow("Import Settlement PDF: F5 refreshes its review")
            << 9 << refresh << id(PageAction::Refresh) << 9 << QString();
        QTest::newRow("Import Settlement PDF: Ctrl+S has nothing")
            << 9 << saveKeys << none << 9 << nothingToSave;
        QTest::newRow("Import CSV: F5 has nothing") << 10 << refresh << none << 10 << nothingToRefresh;
        // export and print: the page's own, or a prompt that says there is none (no status line)
        const QKeySequence exportKeys(QStringLiteral("Ctrl+E"));
        // The standard key takes the platform's own binding for printing, while the row names
        // below say Ctrl+P.
        const QKeySequence print(QKeySequence::Print);
        QTest::newRow("Locations: Ctrl+E") << 2 << exportKeys << id(PageAction::ExportCsv) << 2 << QString();
        QTest::newRow("Edit Settlement: Ctrl+E")
            << 3 << exportKeys << id(PageAction::ExportCsv) << 3 << QString();
        QTest::newRow("View Payweek: Ctrl+E")
            << 4 << exportKeys << id(PageAction::ExportCsv) << 4 << QString();
        QTest::newRow("View Payweek: Ctrl+P") << 4 << print << id(PageAction::Print) << 4 << QString();
        QTest::newRow("Totals: Ctrl+E") << 5 << exportKeys << id(PageAction::ExportCsv) << 5 << QString();
        QTest::newRow("Totals: Ctrl+P") << 5 << print << id(PageAction::Print) << 5 << QString();
        QTest::newRow("Reports: Ctrl+P") << 6 << print << id(PageAction::Print) << 6 << QString();
        QTest::newRow("Activity History: Ctrl+E")
            << 7 << exportKeys << id(PageAction::ExportCsv) << 7 << QString();
        QTest::newRow("Import Settlement PDF: Ctrl+E")
            << 9 << exportKeys << id(PageAction::ExportCsv) << 9 << QString();
        QTest::newRow("Import CSV: Ctrl+E")
            << 10 << exportKeys << id(PageAction::ExportCsv) << 10 << QString();
        QTest::newRow("Locations: Ctrl+P has nothing") << 2 << print << none << 2 << QString();
        QTest::newRow("Settings: Ctrl+E has nothing") << 8 << exportKeys << none << 8 << QString();
    }

    // Watches the actions of all pages at once, so a key that triggers the right action and a
    // second one as well still fails.
    void commandKeysTriggerThePageOwnAction()
    {
        QFETCH(int, startRow);
        QFETCH(QKeySequence, keys);
        QFETCH(int, command);
        QFETCH(int, endRow);
        QFETCH(QString, status);
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        prompts.answerFile(QString()); // a file dialog the keys open is cancelled
        QuillmereDesk window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.navigationList()->setCurrentRow(startRow);
        window.navigationList()->setFocus();

        // every page answers for every command, and a page without one hands out none
        QList<QPair<QAction*, PageAction>> all;
        // Collects the actions before any key is pressed. The cast fails for a page that does not
        // implement PageWithActions, and the message then names that page by its navigation text.
        for (int row = 0; row < window.pageStack()->count(); ++row) {
            auto* page = dynamic_cast<PageWithActions*>(window.page(row));
            QVERIFY2(page, qPrintable(window.navigationList()->item(row)->text()));
            // Counts through the enumeration by number, which needs values without gaps from 0 and
            // SavePdf as the last one. A command added after SavePdf would not be watched until
            // this bound moves.
            for (int i = 0; i <= int(PageAction::SavePdf); ++i)
                if (QAction* action = page->action(PageAction(i)))
                    all << qMakePair(action, PageAction(i));
        }
        QAction* expected = nullptr;
        // The action is fetched from the end page and not from the start page, since the key may
        // change pages before it acts.
        if (command >= 0)
            expected = dynamic_cast<PageWithActions*>(window.page(endRow))->action(PageAction(command));
        // A row that names a command must find an action for it; otherwise a null pointer would
        // match nothing and the row would test the opposite of what it says.
        QVERIFY(command < 0 || expected);
        // QSignalSpy can be neither copied nor moved, so the vector holds pointers. Spy i belongs
        // to entry i of the list above, and the comparison below depends on that order.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto& entry : all)
            spies.push_back(std::make_unique<QSignalSpy>(entry.first, &QAction::triggered));

        // Actions are compared by pointer after this. If a page hands out one action for two
        // commands, both of its spies count 1 and both entries equal the expected one. With none
        // expected, each count has to be 0.
        QTest::keySequence(&window, keys);
        QCOMPARE(window.navigationList()->currentRow(), endRow);
        // the one action meant, and no other page's or command's
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(spies[i]->count(), all[i].first == expected ? 1 : 0);
        // An empty status in the data means the status line is not checked, not that it must be
        // empty.
        if (!status.isEmpty())
            QCOMPARE(window.statusLabel()->text(), status);
    }

    // Renaming a page's buttons and lists at run time takes no command away from the keys.
    void commandKeysSurviveRenamedWidgets_data()
    {
        // One row index is enough here, because these keys must act on the page they are pressed
        // on.
        QTest::addColumn<int>("row");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("button"); // the button the keys must press, named as built
        QTest::newRow("Ctrl+S on Edit Settlement")
            << 3 << QKeySequence(QStringLiteral("Ctrl+S")) << "saveItemButton";
        QTest::newRow("Ctrl+S on Trips") << 1 << QKeySequence(QStringLiteral("Ctrl+S")) << "saveTripButton";
        QTest::newRow("Ctrl+N on Trips") << 1 << QKeySequence(QStringLiteral("Ctrl+N")) << "newTripButton";
        QTest::newRow("Ctrl+N on Locations") << 2 << QKeySequence(QStringLiteral("Ctrl+N")) << "newButton";
        QTest::newRow("F5 on Trips") << 1 << QKeySequence(Qt::Key_F5) << "refreshTripsButton";
        QTest::newRow("F5 on Totals") << 5 << QKeySequence(Qt::Key_F5) << "refreshButton";
        // Unlike the other rows this key needs the focus on the trip list, so the test treats it
        // apart.
        QTest::newRow("Delete on the trip list") << 1 << QKeySequence(Qt::Key_Delete) << "deleteTripButton";
    }

    // Finds the button by its built name, renames all widgets on the page and then presses the
    // keys. Only a command that holds the widget or action itself, instead of searching by name
    // later, still clicks the button.
    void commandKeysSurviveRenamedWidgets()
    {
        QFETCH(int, row);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, button);
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        prompts.answerFile(QString());
        QuillmereDesk window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.navigationList()->setCurrentRow(row);
        QWidget* page = window.page(row);
        // Both pointers have to be taken now, since after the renaming a search by these names
        // finds nothing.
        auto* target = page->findChild<QPushButton*>(button);
        // Comes from the Trips page whatever row is tested, and is used only by the Delete row.
        auto* list = window.tripsPage()->findChild<QTableView*>(QStringLiteral("tripsTable"));
        QVERIFY(target && list);
        int renamed = 0;
        for (QWidget* widget : page->findChildren<QWidget*>())
            widget->setObjectName(QStringLiteral("renamed%1").arg(++renamed));
        // Proves that the renaming took effect; without it the test could pass on the old names.
        QVERIFY(!page->findChild<QPushButton*>(button));

        QWidget* focus = window.navigationList();
        if (keys == QKeySequence(Qt::Key_Delete)) {
            // A row has to be selected, so that there is a trip to ask about.
            list->selectRow(0);
            prompts.answer(QMessageBox::No); // the delete question, declined
            focus = list;
        }
        focus->setFocus();
        // Watching the button rather than an action covers the whole way from key to click.
        QSignalSpy clicked(target, &QPushButton::clicked);
        QTest::keySequence(focus, keys);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(window.navigationList()->currentRow(), row);
    }

    void findFocusesTheTripFilterAndDeleteActsOnTheFocusedList()
    {
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Starts on Totals so that Ctrl+F has to bring up Trips before it can focus anything
        // there.
        window.navigationList()->setCurrentRow(5);

        QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+F")));
        QCOMPARE(window.pageStack()->currentWidget(), static_cast<QWidget*>(window.tripsPage()));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Either a widget with "search" in its name, in upper or lower case, or the payweek filter
        // box counts as the filter. The failure message shows which widget had the focus instead.
        QVERIFY2(focus->objectName().contains(QStringLiteral("search"), Qt::CaseInsensitive) ||
                     focus->objectName() == QStringLiteral("payweekFilterCombo"),
                 qPrintable(focus->objectName()));

        auto* list = window.tripsPage()->findChild<QTableView*>(QStringLiteral("tripsTable"));
        auto* remove = window.tripsPage()->findChild<QPushButton*>(QStringLiteral("deleteTripButton"));
        QVERIFY(list && remove && list->model()->rowCount() > 0);
        QSignalSpy deleted(remove, &QPushButton::clicked);
        // Delete away from the list deletes nothing
        QTest::keyClick(focus, Qt::Key_Delete);
        QCOMPARE(deleted.count(), 0);
        list->setFocus();
        list->selectRow(0);
        // Declining keeps the trip in the database. The spy counts the click on the button, so the
        // test does not depend on a deletion.
        prompts.answer(QMessageBox::No); // the delete question, declined
        QTest::keyClick(list, Qt::Key_Delete);
        // The spy has run since before the first Delete, so a total of 1 means that the press in
        // the filter added nothing and the press in the list added one.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(prompts.promptsOfKind(UserPrompts::Kind::Question).size(), 1);

        if (!qEnvironmentVariableIsEmpty("QUILLMERE_SCREENSHOT_DIR")) {
            saveScreenshot(&window, QStringLiteral("trips-window"));
            // Takes the first three menus of the menu bar. popup() returns at once, where exec()
            // would block, so the menu can be captured while open.
            for (int m = 0; m < 3; ++m) {
                QMenu* menu = window.menuBar()->actions().at(m)->menu();
                menu->popup(window.mapToGlobal(QPoint(10, 10)));
                saveScreenshot(menu, QStringLiteral("menu-%1").arg(m));
                menu->hide();
            }
        }
    }

    // Two windows one after the other, with only the stored settings between them: what the first
    // saves on Ctrl+Q has to come back in the second.
    void quitClosesTheWindowAndSavesItsPlace()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QRect saved;
        {
            QuillmereDesk window;
            window.show();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // The position is set relative to the available area, so panels or a screen that does
            // not start at 0,0 cannot push the window elsewhere and spoil the comparison.
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            window.setGeometry(QRect(screen.topLeft() + QPoint(40, 50),
                                     QSize(1000, 700))); // wide enough for the pages beside a wider list
            auto* splitter = window.findChild<QSplitter*>(QStringLiteral("mainSplitter"));
            const QMargins margins = window.centralWidget()->layout()->contentsMargins();
            // A resize reaches the layout only later. Setting the sizes before the splitter has
            // its final width would let the coming resize share out the space again and change the
            // 230.
            QTRY_COMPARE(splitter->width(),
                         window.centralWidget()->contentsRect().width() - margins.left() - margins.right());
            // The parts and the handle add up to the full width, so the splitter has nothing to
            // scale. With a width of 980 and a handle of 5 the second part gets 745.
            splitter->setSizes({230, splitter->width() - 230 - splitter->handleWidth()});
            QCOMPARE(splitter->sizes().first(), 230);
            // Read once the layout has settled and before the window closes, as this is the
            // geometry that should be stored.
            saved = window.geometry();
            // The inner scope ends right after this, so the first window is destroyed before the
            // second one reads the settings.
            QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+Q")));
            QVERIFY(!window.isVisible());
        }
        QuillmereDesk again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.geometry().size(), saved.size());
        QCOMPARE(again.geometry().topLeft(), saved.topLeft());
        QCOMPARE(again.findChild<QSplitter*>(QStringLiteral("mainSplitter"))->sizes().first(), 230);
    }

    void geometryFromAGoneScreenLandsOnAVisibleOne()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        {
            // a window last closed on a second monitor far to the right, since unplugged
            QuillmereDesk window;
            // The window is never shown, so no window manager can pull it back onto a screen
            // before the position is saved.
            window.setGeometry(QRect(QPoint(6000, 3000), QSize(700, 500)));
            window.saveWindowState();
        }
        QuillmereDesk again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Passes when the window lies fully on the screen or at least 120 pixels of its width do.
        // On a screen 1920 wide, a left edge at 1800 still passes; a window wholly outside gives
        // an intersection of width 0 and fails.
        QVERIFY2(screen.contains(again.geometry()) || screen.intersected(again.geometry()).width() >= 120,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                .arg(again.x())
                                .arg(again.y())
                                .arg(again.width())
                                .arg(again.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // The top left corner has to be visible in any case, which the width check alone would not
        // ensure.
        QVERIFY(screen.contains(again.geometry().topLeft()));
    }

    void everyTableOffersCsvExportAndWritesWhatItShows()
    {
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        for (int i = 0; i < window.pageStack()->count(); ++i)
            for (QTableView* table : window.page(i)->findChildren<QTableView*>())
                QVERIFY2(table->findChild<QAction*>(QStringLiteral("exportCsvAction")),
                         qPrintable(table->objectName()));

        // the trip list as filtered: a row the filter hides stays out of the file
        window.navigationList()->setCurrentRow(1);
        auto* list = window.tripsPage()->findChild<QTableView*>(QStringLiteral("tripsTable"));
        const QAbstractItemModel* listModel = list->model();
        QCOMPARE(listModel->rowCount(), 3);
        // The row is found by its text, since its place depends on how the list is sorted.
        int hidden = -1;
        for (int r = 0; r < listModel->rowCount(); ++r)
            for (int c = 0; c < listModel->columnCount(); ++c)
                if (listModel->index(r, c).data().toString() == QStringLiteral("QX-200"))
                    hidden = r;
        QVERIFY(hidden >= 0);
        // This hides the row in the view only, while the model still holds three. An export that
        // copied the model would write QX-200 and fail below.
        list->setRowHidden(hidden, true);
        // The name has no extension on purpose: the file is read back with .csv added, so the
        // export has to append it.
        const QString path = QDir(files.dir()).filePath(QStringLiteral("trips export"));
        prompts.answerFile(path);
        list->setFocus();
        window.findChild<QAction*>(QStringLiteral("exportCsvMenuAction"))->trigger();
        QList<QStringList> rows;
        QString error;
        QVERIFY2(CsvReader::readFile(path + QStringLiteral(".csv"), rows, error), qPrintable(error));
        QCOMPARE(rows.size(), 3); // header and the two shown trips
        QStringList shownHeaders; // a column the page hides stays out too
        // Builds the header expected in the file from the visible columns. "Total Revenue"
        // followed by the sort mark first loses the mark and then gains its unit, giving "Total
        // Revenue ($)".
        for (int c = 0; c < listModel->columnCount(); ++c)
            if (!list->isColumnHidden(c))
                shownHeaders
                    << listModel->headerData(c, Qt::Horizontal).toString().remove(QStringLiteral(" \u2195"));
        // the sort mark is no part of a column's name; a money column names its unit
        for (QString& name : shownHeaders)
            if (QStringList{"Linehaul", "FUSU", "Total Revenue", "Total Cost", "Net Revenue", "Net/Hour"}
                    .contains(name))
                name += QStringLiteral(" ($)");
        QCOMPARE(rows.first(), shownHeaders);
        QVERIFY(!rows.first().join(QString()).contains(QChar(0x2195)));
        // Joining both rows makes the checks independent of their order. The bars mark cell
        // borders, so "|1234.50|" matches only a whole cell with two decimals and no thousands
        // comma.
        const QString all = QStringList(rows.at(1) + rows.at(2)).join(QLatin1Char('|'));
        QVERIFY2(all.contains(QStringLiteral("Acme, \"Big\" Load – Zürich")), qPrintable(all));
        QVERIFY(!all.contains(QStringLiteral("QX-200")));
        QVERIFY2(all.contains(QStringLiteral("|1234.50|")) && !all.contains(QLatin1Char('$')),
                 qPrintable(all));
        QVERIFY(window.statusLabel()->text().startsWith(QStringLiteral("Exported table to ")));
    }

    void payweekPdfReadsBackItsFigures()
    {
        // Skipping keeps a machine without the tool from reporting a failure. The page counts need
        // pdfinfo as well.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.resize(1100, 800);
        // a page loads when it is first shown
        window.navigationList()->setCurrentRow(4);
        window.viewPayweekPage()->showPayweek(QStringLiteral("01/05/2024"));

        const QString pdf = QDir(files.dir()).filePath(QStringLiteral("week.pdf"));
        prompts.answerFile(pdf);
        savePdf(window);
        // The size of a file that does not exist is 0, so this catches both a missing and an empty
        // PDF, and the message lists the prompts that came up.
        QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(prompts.describe()));
        QVERIFY(pdfPages(pdf) >= 1);
        const QString text = pdftotext(pdf);
        // The two amounts are the week's sums: 1,234.50 + 2,000.00 = 3,234.50 revenue and 987.65 +
        // 1,800.00 = 2,787.65 net. Unlike the CSV, the page groups thousands with a comma.
        for (const QString& figure : {QStringLiteral("Payweek 01/05/2024"), QStringLiteral("QX-101"),
                                      QStringLiteral("Trips in Selected Payweek"), QStringLiteral("3,234.50"),
                                      QStringLiteral("2,787.65")})
            QVERIFY2(text.contains(figure), qPrintable(figure + QStringLiteral(" not in:\n") + text));
        QVERIFY(!text.contains(QStringLiteral("QX-200"))); // another week's trip stays off the page

        // the year's totals with the report chart
        window.navigationList()->setCurrentRow(5);
        const QString totals = QDir(files.dir()).filePath(QStringLiteral("totals.pdf"));
        prompts.answerFile(totals);
        savePdf(window);
        QVERIFY2(pdfPages(totals) >= 1, qPrintable(prompts.describe()));
        QVERIFY(pdftotext(totals).contains(QStringLiteral("Pay Totals")));
        // QFile::copy does not replace an existing file, so PDFs kept from an earlier run stay
        // until they are removed.
        if (const QString keep = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR"); !keep.isEmpty()) {
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("payweek.pdf")));
            QFile::copy(totals, QDir(keep).filePath(QStringLiteral("totals.pdf")));
        }

        // a page with nothing to print says where to go
        window.navigationList()->setCurrentRow(2);
        // Forgets the prompts of the earlier exports, so that the count of 1 below stands for this
        // page alone.
        prompts.clear();
        savePdf(window);
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().title, QStringLiteral("Save as PDF"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("Open View Payweek or Totals to print what you were paid."));

        window.navigationList()->setCurrentRow(4);
        // The preview must not block inside trigger(), since the test goes on to look for it as a
        // child of the window.
        window.findChild<QAction*>(QStringLiteral("printAction"))->trigger();
        QWidget* preview = window.findChild<QWidget*>(QStringLiteral("printPreviewDialog"));
        QVERIFY(preview);
        // Laying out the pages can take a while, hence the long limit; the wait ends as soon as
        // the dialog shows.
        QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), 30000);
        saveScreenshot(preview, QStringLiteral("print-preview"));
        preview->close();
    }

    // What Print and Save as PDF take from a page does not hang on the names of its widgets.
    void printedContentSurvivesRenamedWidgets()
    {
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.navigationList()->setCurrentRow(4);
        window.viewPayweekPage()->showPayweek(QStringLiteral("01/05/2024"));
        // Totals has to be shown once as well, since a page loads its data on first showing and
        // would otherwise have nothing to print.
        window.navigationList()->setCurrentRow(5);
        int renamed = 0;
        // The casts give both pages one common type, which the braced list needs.
        for (QWidget* page :
             {static_cast<QWidget*>(window.viewPayweekPage()), static_cast<QWidget*>(window.payTotalsPage())})
            for (QWidget* widget : page->findChildren<QWidget*>())
                widget->setObjectName(QStringLiteral("renamed%1").arg(++renamed));

        PrintableReport::Content content;
        QString why;
        QVERIFY2(PagePrinting::payweekContent(*window.viewPayweekPage(), content, why), qPrintable(why));
        QVERIFY(content.summary.contains(QStringLiteral("01/05/2024")));
        QCOMPARE(content.tables.size(), 2);
        // Two rows are the two trips of the chosen week; QX-200 belongs to another.
        QCOMPARE(content.tables.first().model->rowCount(), 2);

        QVERIFY2(PagePrinting::totalsContent(*window.payTotalsPage(), nullptr, content, why),
                 qPrintable(why));
        // The same content object is passed again. Three tables, not 2 + 3 = 5, show that the call
        // replaces what the payweek left there.
        QCOMPARE(content.tables.size(), 3);
        QVERIFY(content.tables.first().model->rowCount() > 0);
    }

    // Goes through a whole cycle: the first window makes the day's backup, a second one makes
    // none, a trip is added, and a third window restores the set and so loses that trip.
    void startBackupShowsOnStartScreenAndRestoreBringsASetBack()
    {
        TestDatabases files;
        fillWeek(files);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        const QString backups = QDir(files.dir()).filePath(QStringLiteral("backups"));
        {
            QuillmereDesk window;
            // The spy has to exist before show(), because the backup may start with it and a
            // signal sent earlier would not be recorded.
            QSignalSpy backedUp(window.dailyBackup(), &DailyBackup::finished);
            window.show();
            QVERIFY(backedUp.wait(20000));
            QCOMPARE(DatabaseBackups::listBackups(backups).size(), 1);
            auto* value = window.startScreen()->findChild<QLabel*>(QStringLiteral("backupValue"));
            QVERIFY(value);
            QCOMPARE(value->text(), DatabaseBackups::listBackups(backups).first().stamp.toString(
                                        QStringLiteral("MM/dd/yyyy HH:mm")));
        }
        {
            QuillmereDesk second; // the same day: no second set
            second.show();
            QVERIFY(QTest::qWaitForWindowExposed(&second));
            // Gives work queued by show() a chance to run, so that a second backup would have
            // started before the checks look for it.
            QCoreApplication::processEvents();
            QVERIFY(!second.dailyBackup()->running());
            QCOMPARE(DatabaseBackups::listBackups(backups).size(), 1);
        }
        // a trip added after the backup
        Fixture::insertTrip(files.trips(), QStringLiteral("QX-300"), QStringLiteral("01/19/2024"));
        // The restore puts another trips.db in place, so the fixture must not keep the present one
        // open.
        files.closeConnections();

        QuillmereDesk window;
        window.findChild<QAction*>(QStringLiteral("restoreBackupAction"))->trigger();
        auto* dialog = window.findChild<RestoreBackupDialog*>(QStringLiteral("restoreBackupDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->table()->rowCount(), 1);
        QCOMPARE(dialog->table()->item(0, 1)->text(), QStringLiteral("Start of the day"));
        // The set was made when only the three trips of fillWeek existed, so QX-300 is not counted
        // in it.
        QCOMPARE(dialog->table()->item(0, 2)->text(), QStringLiteral("3"));
        QCOMPARE(dialog->table()->item(0, 3)->text(), QStringLiteral("trips.db, locations.db"));
        saveScreenshot(dialog, QStringLiteral("restore-backup-dialog"));
        // The click below asks its question before it returns, so the answer has to be waiting.
        prompts.answer(QMessageBox::Yes);
        dialog->findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();

        const QList<UserPrompts::Prompt> asked = prompts.promptsOfKind(UserPrompts::Kind::Question);
        // The question must count the loss from the files as they are now: four trips against
        // three in the set leaves 1 trip, and no lines were added.
        QCOMPARE(asked.size(), 1);
        // the question names what goes: the trip typed after the set
        QVERIFY2(
            asked.first().text.contains(QStringLiteral("(Start of the day)")) &&
                asked.first().text.contains(QStringLiteral("will be gone: 1 trip, 0 lines, as counted now")),
            qPrintable(asked.first().text));
        QCOMPARE(prompts.last().title, QStringLiteral("Backup Restored"));
        // Reads the file directly instead of asking a page, so a stale view cannot hide a restore
        // that did nothing. Four trips before and three after mean QX-300 is gone.
        QCOMPARE(Fixture::scalar(files.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 3);
        // The restore must leave exactly one copy of the replaced file beside it, which keeps the
        // later trip recoverable.
        const QStringList safety =
            QDir(files.dir()).entryList({QStringLiteral("trips.db.pre_import_backup_*")});
        QCOMPARE(safety.size(), 1);
        // the pages come back on the restored file when shown
        window.navigationList()->setCurrentRow(1);
        QCOMPARE(
            window.tripsPage()->findChild<QTableView*>(QStringLiteral("tripsTable"))->model()->rowCount(), 3);
        files.closeConnections();
    }

    void restoreWithoutBackupsSaysWhereItLooked()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        // Called directly rather than through the menu. With no set to offer, the user gets a
        // message in place of the dialog.
        window.restoreFromBackup();
        QCOMPARE(prompts.last().title, QStringLiteral("Restore from Backup"));
        // Only the start is compared, because the folder named after it depends on where the test
        // runs.
        QVERIFY(prompts.last().text.startsWith(QStringLiteral("No backups were found in:\n")));
    }
};

// Provides main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDeskTools)
#include "tst_desktools.moc"
