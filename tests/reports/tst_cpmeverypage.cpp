/*
 * Enters one trip through the Trips page and follows its cost-per-mile figure through the trip
 * list, the payweek view, the yearly totals and the weekly report. The later pages open the saved
 * trips file through sessions of their own, so they can only show what was stored. On each page
 * the test finds the figure by its header or label, compares the text on screen, compares the
 * tooltip where the figure sits in a table, and then writes that table to CSV and reads it back.
 * The steps depend on the save at the start and share one output folder.
 */
#include "common/CsvReader.h"
#include "common/Money.h"
#include "data/DatabaseSession.h"
#include "reports/ReportsPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "widgets/PageConnection.h"
#include "widgets/TableExport.h"

#include "../trips/TripsPageFixture.h"
#include "support/ViewCells.h"

#include <QComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// One trip saved on the Trips page, then read back on every page that shows a CPM and in every table
// export: the same figure in the same unit everywhere.
namespace {

// The column whose header starts with the given text, or -1.
int columnOf(const QAbstractItemView* view, const QString& header)
{
    // A prefix is enough, so the caller can leave out whatever follows it in the header; when two
    // headers share the prefix, the left one wins.
    for (int column = 0; column < ViewCells::columns(view); ++column)
        if (ViewCells::header(view, column).startsWith(header))
            return column;
    return -1;
}

// The row whose first cell reads label, or -1.
int rowOf(const QAbstractItemView* view, const QString& label)
{
    for (int row = 0; row < ViewCells::rows(view); ++row)
        if (ViewCells::text(view, row, 0) == label)
            return row;
    return -1;
}

// The table as a spreadsheet reads it: the header row, then the rows.
QList<QStringList> exported(const QAbstractItemView& view, const QString& path)
{
    // A failure is only logged here and leaves the list short or empty; the callers' checks on the
    // number of rows turn that into a test failure. When writing fails, the reader is not run at
    // all.
    QString error;
    QList<QStringList> rows;
    if (!TableExport::writeViewCsv(view, path, error) || !CsvReader::readFile(path, rows, error))
        qWarning("export failed: %s", qPrintable(error));
    return rows;
}

// The single line of text that starts with label, without the label.
QString lineAfter(const QString& text, const QString& label)
{
    // Lines are trimmed before the comparison and again after the label is cut off, so indentation
    // and the gap before the figure do not matter. A missing label gives a null string, which
    // cannot equal an expected figure.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(label))
            return line.trimmed().mid(label.size()).trimmed();
    return QString();
}

} // namespace

class TestCpmEveryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneTripShowsOneCpmEverywhere()
    {
        // 1967.50 net over 2000 miles: 98.38 cents stored, $0.98375 unrounded, $0.98 shown
        TripsPageFixture f;
        QVERIFY(f.open());
        f.click("newTripButton");
        f.edit("tripNumberEdit")->setText(QStringLiteral("27011"));
        f.edit("payweekEdit")->setText(QStringLiteral("01/08/2027"));
        // 120 and 1880 make the 2000 miles, 1650 and 317.50 below make the 1967.50 dollars, and
        // 1967.50 / 2000 = 0.98375.
        f.edit("emptyMilesEdit")->setText(QStringLiteral("120"));
        f.edit("loadedMilesEdit")->setText(QStringLiteral("1880"));
        f.edit("linehaulEdit")->setText(QStringLiteral("1650"));
        f.edit("fusuEdit")->setText(QStringLiteral("317.50"));
        f.click("saveTripButton");
        // A prompt here would mean that the save asked or complained about something, and the
        // figures below would then rest on a doubtful trip.
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        // The screen shows the figure with currency sign and unit, the CSV the bare number, so two
        // expected texts are needed for one value.
        const QString shown = QStringLiteral("$0.98/mi");
        const QString plain = QStringLiteral("0.98");
        QTemporaryDir out;

        // Trips: the list, its export and the trip's figures
        f.page.refreshTrips();
        QTableView* list = f.tripList();
        QCOMPARE(ViewCells::rows(list), 1);
        const int listCpm = columnOf(list, kCpmHeader);
        QVERIFY(listCpm >= 0);
        QCOMPARE(ViewCells::text(list, 0, listCpm), shown);
        QCOMPARE(list->model()->headerData(listCpm, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 cpmDefinition());
        const QList<QStringList> tripRows = exported(*list, out.filePath(QStringLiteral("trips.csv")));
        QCOMPARE(tripRows.size(), 2);
        // Unlike columnOf, this wants the whole header to match, so the exported name may carry
        // nothing extra.
        const qsizetype tripCsvColumn = tripRows.first().indexOf(kCpmHeader);
        QVERIFY2(tripCsvColumn >= 0, qPrintable(tripRows.first().join(QLatin1Char(','))));
        QCOMPARE(tripRows.at(1).at(tripCsvColumn), plain);
        f.clickCell(list, 0, 1);
        auto* details = f.child<QTextEdit>("tripDetailsText");
        f.reveal(details);
        QCOMPARE(lineAfter(details->toPlainText(), kCpmHeader + QLatin1Char(':')), shown);

        // View Payweek: the trip's row, its export and the week's line
        DatabaseSession payweekSession;
        ViewPayweekPage payweek{&payweekSession};
        QVERIFY(payweek.openTripsDatabase(f.dbs.tripsPath()));
        auto* weeks = payweek.findChild<QComboBox*>(QStringLiteral("payweekSelector"));
        // findText gives -1 for a payweek that is not listed, which clears the selection instead
        // of picking a wrong week.
        weeks->setCurrentIndex(weeks->findText(QStringLiteral("01/08/2027")));
        auto* weekTrips = payweek.findChild<QTableView*>(QStringLiteral("tripsTable"));
        QCOMPARE(ViewCells::rows(weekTrips), 1);
        const int weekCpm = columnOf(weekTrips, kCpmHeader);
        QVERIFY(weekCpm >= 0);
        QCOMPARE(ViewCells::text(weekTrips, 0, weekCpm), shown);
        QCOMPARE(weekTrips->model()->headerData(weekCpm, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 cpmDefinition());
        const QList<QStringList> weekRows = exported(*weekTrips, out.filePath(QStringLiteral("week.csv")));
        QCOMPARE(weekRows.size(), 2);
        QCOMPARE(weekRows.at(1).at(weekRows.first().indexOf(kCpmHeader)), plain);
        const QString summary = payweek.findChild<QTextEdit*>(QStringLiteral("summaryText"))->toPlainText();
        // The week holds this one trip and no settlement lines, so the week's figure has to equal
        // the trip's own.
        QCOMPARE(lineAfter(summary, QStringLiteral("Net CPM before interest:")), shown);

        // Totals: the year's net revenue CPM, on the page and exported
        DatabaseSession totalsSession;
        PayTotalsPage totals{&totalsSession};
        QVERIFY(totals.openTripsDatabase(f.dbs.tripsPath()));
        auto* core = totals.findChild<QTableView*>(QStringLiteral("coreTable"));
        const QString netCpmLabel = QStringLiteral("CPM (Net Revenue / Total Miles)");
        const int totalsRow = rowOf(core, netCpmLabel);
        QVERIFY(totalsRow >= 0);
        QCOMPARE(ViewCells::text(core, totalsRow, 1), shown);
        QCOMPARE(ViewCells::at(core, totalsRow, 1).data(Qt::ToolTipRole).toString(), cpmDefinition());
        const QList<QStringList> totalsRows = exported(*core, out.filePath(QStringLiteral("totals.csv")));
        // The CSV starts with the header row, so row n of the view is row n + 1 of the export.
        QVERIFY(totalsRows.size() > totalsRow + 1);
        QCOMPARE(totalsRows.at(totalsRow + 1), (QStringList{netCpmLabel, plain}));

        // Reports: the week's net revenue CPM, on the page and exported
        DatabaseSession reportsSession;
        // The session has to know the path before ensureOpen below, since the page takes its
        // database from the session.
        reportsSession.setTripsPath(f.dbs.tripsPath());
        ReportsPage reports{&reportsSession};
        QVERIFY(reports.connection()->ensureOpen());
        auto* weekly = reports.findChild<QTableView*>(QStringLiteral("reportDetailsTable"));
        const int reportCpm = columnOf(weekly, QStringLiteral("Net Revenue CPM ($/mi)"));
        QVERIFY(reportCpm >= 0);
        QCOMPARE(ViewCells::text(weekly, 0, 0), QStringLiteral("01/08/2027"));
        QCOMPARE(ViewCells::text(weekly, 0, reportCpm), shown);
        QCOMPARE(weekly->model()->headerData(reportCpm, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 cpmDefinition());
        const QList<QStringList> reportRows = exported(*weekly, out.filePath(QStringLiteral("report.csv")));
        QVERIFY(reportRows.size() >= 2);
        // The index found in the view is used on the CSV too, which holds as long as the export
        // keeps the view's column order.
        QCOMPARE(reportRows.at(1).at(reportCpm), plain);
    }
};

QTEST_MAIN(TestCpmEveryPage)
#include "tst_cpmeverypage.moc"
