// Values a megabyte long in the files (a trip number, a location note): the window must open at its
// normal size without delay, and selecting such a location must not freeze it.

#include "app/QuillmereDesk.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "locations/LocationsPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

namespace {

// Counted in QChar units: 1024 * 1024 = 1048576 characters. It sets the length of both long
// values, and the last size check compares the note against it.
const int kLong = 1024 * 1024;

// Constructs and shows a window with the given folder as working directory and lets one round of
// events run, so work queued by show() counts in the time. The window is destroyed on return,
// before cwd, which was declared first. elapsedMs may be null when only the size matters.
QSize openedWindowSize(const QString& folder, qint64* elapsedMs)
{
    WorkingDirectory cwd(folder);
    QElapsedTimer timer;
    timer.start();
    QuillmereDesk window;
    window.show();
    QCoreApplication::processEvents();
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return window.size();
}

} // namespace

class TestLongValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test. The window takes its font size from the saved scale, so a leftover
    // value would change the sizes compared here.
    void init() { AppSettings::saveUiScalePercent(100); }

    void megabyteValuesKeepTheWindowNormal()
    {
        TestDatabases normal;
        Fixture::insertTrip(normal.trips(), QStringLiteral("1234"), QStringLiteral("01/05/2024"));
        Fixture::insertRow(normal.locations(), QStringLiteral("locations"),
                           {{QStringLiteral("code"), QStringLiteral("DC1")},
                            {QStringLiteral("notes"), QStringLiteral("dock 4")}});
        normal.closeConnections();
        TestDatabases huge;
        Fixture::insertTrip(huge.trips(), QString(kLong, QLatin1Char('7')), QStringLiteral("01/05/2024"));
        Fixture::insertRow(huge.locations(), QStringLiteral("locations"),
                           {{QStringLiteral("code"), QStringLiteral("DC1")},
                            {QStringLiteral("notes"), QString(kLong, QLatin1Char('n'))}});
        huge.closeConnections();

        ScriptedPrompts prompts;
        // the first window sets the application font; sizes compare from the second one on
        openedWindowSize(normal.dir(), nullptr);
        qint64 elapsed = 0;
        const QSize seen = openedWindowSize(huge.dir(), &elapsed);
        // Measured last with the ordinary files, so both compared windows start under the same
        // application font.
        const QSize expected = openedWindowSize(normal.dir(), nullptr);
        qInfo("window with megabyte values opened in %lld ms at %dx%d (normal %dx%d)", elapsed, seen.width(),
              seen.height(), expected.width(), expected.height());
        QCOMPARE(seen, expected);
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));

        WorkingDirectory cwd(huge.dir());
        QuillmereDesk window;
        window.show();
        QVERIFY(window.startScreen()->activityValue()->text().size() < 200);
        // Row 2 is Locations. The page loads when it is shown, so the timer below covers only the
        // selection.
        window.navigationList()->setCurrentRow(2);
        QElapsedTimer timer;
        timer.start();
        QTableWidget* table = window.locationsPage()->table();
        QCOMPARE(table->rowCount(), 1);
        table->selectRow(0);
        // Stays inside the timed part: layout and painting caused by the selection may be queued
        // and would otherwise go unmeasured.
        QCoreApplication::processEvents();
        qInfo("selecting the location with a megabyte note took %lld ms", timer.elapsed());
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // The long note is now in the form, and it must not have stretched the window either.
        QCOMPARE(window.size(), expected);
        // the note is kept whole in the form, so a save writes it back unchanged
        QCOMPARE(window.locationsPage()
                     ->findChild<QPlainTextEdit*>(QStringLiteral("notesEdit"))
                     ->toPlainText()
                     .size(),
                 kLong);
        QVERIFY(prompts.prompts().isEmpty());
    }
};

QTEST_MAIN(TestLongValues)
#include "tst_longvalues.moc"
