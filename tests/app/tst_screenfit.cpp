/*
 * Shows the main window, or a trips page alone, at set sizes and UI scales and measures the result
 * with Qt's own geometry: size hints, visible cells, splitter sizes and font metrics. Each case
 * creates its TestDatabases, WorkingDirectory and ScriptedPrompts before the window or page that
 * depends on them. The UI scale and the divider position go through AppSettings, which outlives a
 * window, so init and cleanup reset them between cases. Sizes are read after the window is
 * exposed, except the minimum size, which needs no shown window.
 */
#include "app/QuillmereDesk.h"

#include "app/SettingsPage.h"
#include "common/AppSettings.h"
#include "data/DatabaseSession.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "trips/StopsEditor.h"
#include "trips/TripsPage.h"
#include "widgets/TableScaling.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// a trips file with enough trips to fill any list
void fillTrips(TestDatabases& files, int count)
{
    // Trip numbers count up from 5000, so 40 trips are 5000 to 5039, all distinct and all in one
    // payweek.
    for (int i = 0; i < count; ++i)
        Fixture::insertTrip(files.trips(), QString::number(5000 + i), QStringLiteral("01/05/2024"));
    files.closeConnections();
}

// Counts the rows whose cell in column 1 lies wholly inside the viewport. A row cut by the lower
// edge does not count, and column 1 must itself be shown and fit sideways, or the result is 0.
int fullyVisibleRows(QTableView* table)
{
    int rows = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 1))))
            ++rows;
    return rows;
}

// Sends press, move and release straight to the widget, so the drag is finished when this returns.
// Both points are in the widget's own coordinates. The move names no button as its cause but
// reports the left one as held; the release reports none held.
void drag(QWidget* widget, const QPoint& from, const QPoint& to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// The window on small and dense screens: what fits, what scrolls, what is drawn once.
class TestScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppSettings::saveUiScalePercent(100); }
    // An empty value drops the divider position a case left behind, so the next page does not
    // start from it.
    void cleanup() { AppSettings::saveWindowValue(QStringLiteral("tripsSplitter"), QByteArray()); }

    void minimumSizeFitsASmallLaptop_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("100 %") << 100;
        QTest::newRow("150 %") << 150;
        QTest::newRow("175 %") << 175;
    }
    void minimumSizeFitsASmallLaptop()
    {
        QFETCH(int, percent);
        // Saved before the window is built, then applied to the window itself below.
        AppSettings::saveUiScalePercent(percent);
        TestDatabases files;
        fillTrips(files, 3);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.applyUiScale(percent);
        // every page at once: the stack's minimum is the largest page's
        const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
        // Width and height are checked separately, each being the larger of the hint and the set
        // minimum: 1000 x 600 and 900 x 700 would count as 1000 x 700. On failure the message
        // gives the measured size.
        QVERIFY2(minimum.width() <= 1280 && minimum.height() <= 720,
                 qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
        // and it opens inside the screen it is shown on (800 x 600 under the offscreen platform)
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(available.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(window.x())
                                                                       .arg(window.y())
                                                                       .arg(window.width())
                                                                       .arg(window.height())));
    }

    void tripsListShowsFifteenRowsOnALaptop()
    {
        TestDatabases files;
        // Far more trips than the fifteen rows asked for, so the height of the list sets the count
        // and not the number of trips.
        fillTrips(files, 40);
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.resize(1366, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.navigationList()->setCurrentRow(1);
        QTableView* list = window.tripsPage()->tripsTable();
        list->selectRow(0); // a loaded trip fills the form and the editors below the list
        QCoreApplication::processEvents();
        // Retried until it holds or times out, because the layout may still be settling after the
        // selection.
        QTRY_VERIFY2(fullyVisibleRows(list) >= 15, qPrintable(QString::number(fullyVisibleRows(list))));
        // the whole trip is there as well, without scrolling the page
        QWidget* scroll = window.tripsPage()->findChild<QWidget*>(QStringLiteral("tripsScrollArea"));
        // A scroll bar that is shown but has a maximum of 0 has nothing to scroll, so it passes
        // too.
        QVERIFY(!scroll->findChild<QScrollBar*>()->isVisible() ||
                scroll->findChild<QScrollBar*>()->maximum() == 0);
        QWidget* tabs = window.tripsPage()->editorTabs();
        // The visible region is clipped by the parents, so a part of the editors pushed out of
        // view lowers this height, where height() would not show it.
        QVERIFY(tabs->visibleRegion().boundingRect().height() >= tabs->minimumSizeHint().height());
    }

    // The first page lives in a block of its own, so it is gone before the second is built and the
    // sizes can reach the second one only through what was stored. Both pages get the same size
    // because splitter sizes are pixels and depend on the room available.
    void tripsDividerIsRemembered()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QList<int> moved;
        {
            DatabaseSession pageSession;
            TripsPage page{&pageSession};
            page.resize(1200, 900);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QSplitter* splitter = page.splitter();
            const QList<int> before = splitter->sizes();
            QWidget* handle = splitter->handle(1);
            const QPoint centre = handle->rect().center();
            // 80 pixels upwards, which makes the first pane smaller.
            drag(handle, centre, centre + QPoint(0, -80));
            moved = splitter->sizes();
            // Without this check a drag that did nothing would leave both pages at their default
            // sizes, and the comparison at the end would pass.
            QVERIFY2(moved.first() < before.first(), "the divider did not move");
        }
        DatabaseSession againSession;
        TripsPage again{&againSession};
        again.resize(1200, 900);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.splitter()->sizes(), moved);
    }

    void largeScaleKeepsEveryTextReadable()
    {
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.resize(1600, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.applyUiScale(150);
        QCoreApplication::processEvents();

        // the status bar draws its message; the label under it stays hidden until the message is gone
        QVERIFY(!window.statusBar()->currentMessage().isEmpty());
        QVERIFY(!window.statusLabel()->isVisible());
        window.statusBar()->clearMessage();
        QVERIFY(window.statusLabel()->isVisible());
        window.showStatus(QStringLiteral("UI scale set to 150%"));
        // A new message covers the label again, so the two texts are not drawn over each other.
        QVERIFY(!window.statusLabel()->isVisible());

        // every navigation entry fits its list, with no sideways scrolling
        QListWidget* navigation = window.navigationList();
        const QFontMetrics metrics(navigation->font());
        // Measured with the list's own font, after the scale has changed it; the text must be
        // narrower than the viewport, not just equal to it.
        for (int row = 0; row < navigation->count(); ++row)
            QVERIFY2(metrics.horizontalAdvance(navigation->item(row)->text()) <
                         navigation->viewport()->width(),
                     qPrintable(navigation->item(row)->text()));
        QVERIFY(!navigation->horizontalScrollBar()->isVisible());

        // a page title grows with the scale and stays larger than the text under it
        QLabel* title = nullptr;
        for (QLabel* label : window.settingsPage()->findChildren<QLabel*>())
            if (label->text() == QLatin1String("Settings"))
                title = label;
        QVERIFY(title);
        QCOMPARE(title->font().pointSize(), AppSettings::uiFontPointSize(150) + 5);
        window.applyUiScale(100);
        // Going back to 100 must give the size for 100 again: the title follows the current scale
        // and does not keep what an earlier scale added.
        QCOMPARE(title->font().pointSize(), AppSettings::uiFontPointSize(100) + 5);
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
