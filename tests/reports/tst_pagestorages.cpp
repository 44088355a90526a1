/*
 * Fills a SQLite storage and a Postgres storage with the same demo data, lets the reading pages
 * and the start screen show it, and compares what they display text by text. pageTexts turns a
 * session into a flat list of strings in a fixed order, so position i means the same table or
 * summary in both runs. The storage is filled and attached to the session before a page is made.
 * Lower bounds on the number of texts and trip rows keep two equally empty results from counting
 * as equal.
 */
#include "app/StartScreen.h"
#include "demo/DemoData.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestStorage.h"
#include "totals/PayTotalsPage.h"
#include "trips/TripsPage.h"
#include "widgets/PageConnection.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

namespace {

// the texts the driver reads in a table, row by row
QString tableText(const QAbstractItemView* view)
{
    // Null is allowed, so a findChild that finds nothing can be passed straight in.
    if (!view || !view->model())
        return QStringLiteral("(no table)");
    // Reading goes through the model rather than the widget, so rows scrolled out of sight count
    // too. Cells are joined by a bar and rows by a line break: n rows give n - 1 line breaks,
    // which the caller uses to judge the length of the trip list.
    const QAbstractItemModel* model = view->model();
    QStringList lines;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data(Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Everything the reading pages show for the demo data, through their own connections on the session's
// storage: every trip of the list, every payweek's summary, every year's totals and reports, every week's
// settlement lines and APR, the locations, the activity history and the start screen's summary.
QStringList pageTexts(DatabaseSession& session)
{
    QStringList texts;
    {
        // The block ends the page's life before the next page is made on the same session.
        TripsPage page{&session};
        // Giving up here returns a list of one text, far below the minimum the test asks for, so a
        // page that does not open in either run still fails the test.
        if (!page.connection()->ensureOpen())
            return {QStringLiteral("Trips page did not open")};
        texts << tableText(page.findChild<QAbstractItemView*>(QStringLiteral("tripsTable")));
    }
    {
        ViewPayweekPage page{&session};
        if (!page.connection()->ensureOpen())
            return {QStringLiteral("View Payweek did not open")};
        auto* selector = page.findChild<QComboBox*>(QStringLiteral("payweekSelector"));
        auto* summary = page.findChild<QTextEdit*>(QStringLiteral("summaryText"));
        // The loop does not run when a widget is missing, so its texts are absent and the total
        // drops. The payweek is put before the summary, so a mismatch names its week.
        for (int i = 0; selector && summary && i < selector->count(); ++i) {
            page.showPayweek(selector->itemText(i));
            texts << selector->itemText(i) + QLatin1Char('\n') + summary->toPlainText();
        }
    }
    {
        PayTotalsPage page{&session};
        if (!page.connection()->ensureOpen())
            return {QStringLiteral("Pay Totals did not open")};
        auto* years = page.findChild<QComboBox*>(QStringLiteral("yearCombo"));
        for (int y = 0; years && y < years->count(); ++y) {
            years->setCurrentIndex(y);
            // Choosing the index that is already current sends no change signal, as can happen for
            // the first year, so the refresh is asked for explicitly.
            page.refreshTotals();
            for (const char* name : {"coreTable", "nonTripTable", "fuelTable"})
                texts << tableText(page.findChild<QAbstractItemView*>(QString::fromLatin1(name)));
        }
    }
    {
        ReportsPage page{&session};
        if (!page.connection()->ensureOpen())
            return {QStringLiteral("Reports did not open")};
        auto* years = page.findChild<QComboBox*>(QStringLiteral("reportYearCombo"));
        auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        for (int y = 0; years && kinds && y < years->count(); ++y) {
            years->setCurrentIndex(y);
            // The report kinds are walked inside the years, so the texts run year by year and both
            // runs meet the combinations in the same order.
            for (int k = 0; k < kinds->count(); ++k) {
                kinds->setCurrentIndex(k);
                page.refreshReport();
                texts << kinds->itemText(k) + QLatin1Char('\n') +
                             tableText(
                                 page.findChild<QAbstractItemView*>(QStringLiteral("reportDetailsTable")));
            }
        }
    }
    {
        EditSettlementPage page{&session};
        if (!page.connection()->ensureOpen())
            return {QStringLiteral("Edit Settlement did not open")};
        auto* selector = page.findChild<QComboBox*>(QStringLiteral("payweekSelector"));
        auto* summary = page.findChild<QLabel*>(QStringLiteral("summaryLabel"));
        auto* apr = page.findChild<QDoubleSpinBox*>(QStringLiteral("aprBox"));
        for (int i = 0; selector && summary && i < selector->count(); ++i) {
            selector->setCurrentIndex(i);
            page.refreshItems();
            // A missing APR box leaves an empty line, so the table below keeps its place in the
            // text.
            texts << selector->itemText(i) + QLatin1Char('\n') + summary->text() + QLatin1Char('\n') +
                         (apr ? apr->text() : QString()) + QLatin1Char('\n') +
                         tableText(page.findChild<QAbstractItemView*>(QStringLiteral("itemsTable")));
        }
    }
    {
        LocationsPage page{&session};
        if (!page.connection()->ensureOpen())
            return {QStringLiteral("Locations did not open")};
        texts << tableText(page.findChild<QAbstractItemView*>(QStringLiteral("locationsTable")));
    }
    {
        ImportHistoryPage page{&session};
        page.refreshHistory();
        texts << tableText(page.table());
    }
    {
        // the database's own name differs between the two: the figures below it do not
        StartScreen screen{&session};
        screen.refreshStartScreen();
        for (const char* name : {"tripsValue", "locationsValue", "payweekValue", "activityValue"}) {
            const auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
            texts << QString::fromLatin1(name) + QLatin1Char('=') + (label ? label->text() : QString());
        }
    }
    return texts;
}

} // namespace

// Every page the driver reads his figures on shows the same texts for the demo data on the SQLite files
// and on the office database.
class TestPageStorages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesShowTheSameOnBothStorages()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        // Stands ready before the first page is made and stays through both runs, so the check
        // after the loop covers prompts from either storage.
        ScriptedPrompts prompts;
        QStringList shown[2];
        int index = 0;
        // SQLite comes first, so shown[0] is the reference that the size checks and the comparison
        // below use.
        for (const TestStorage::Kind kind : {TestStorage::Kind::Sqlite, TestStorage::Kind::Postgres}) {
            TestStorage storage(kind);
            QVERIFY(storage.isValid());
            DemoData::Options options;
            // The lower bounds after the loop are worked out for two years of data; a change here
            // has to be carried over to them.
            options.years = 2;
            DemoData::Counts counts;
            QString error;
            QVERIFY2(DemoData::fillTrips(storage.trips(), options, counts, error), qPrintable(error));
            QVERIFY2(DemoData::fillLocations(storage.locations(), counts, error), qPrintable(error));
            DatabaseSession session;
            QVERIFY(storage.attach(session));
            shown[index++] = pageTexts(session);
        }
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // 2 * 52 + 4 is 108: a summary for each week of two years and a few texts more.
        QVERIFY(shown[0].size() > 2 * 52 + 4);
        QVERIFY(shown[0].first().count(QLatin1Char('\n')) > 200); // the trip list of two years
        // Equal sizes have to be settled first, because the loop runs over the first list and
        // reads the second at the same index.
        QCOMPARE(shown[1].size(), shown[0].size());
        for (int i = 0; i < shown[0].size(); ++i)
            QCOMPARE(shown[1].at(i), shown[0].at(i));
    }
};

QTEST_MAIN(TestPageStorages)
#include "tst_pagestorages.moc"
