/*
 * Fills a temporary trips.db with two years of demo data, exports one year to three CSV files,
 * imports those into an empty database and compares the text the pages show for both. The import
 * runs file by file: readSource yields headers and rows, matchHeaders pairs columns with fields,
 * readRows builds the import rows and apply writes them. The helpers flatten a page's widgets into
 * strings, each through its own DatabaseSession, after the test has closed the fixtures'
 * connections.
 */
#include "csvimport/CsvExport.h"
#include "csvimport/CsvImportRepository.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "demo/DemoData.h"
#include "reports/ReportsPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "widgets/PageConnection.h"

#include "support/TestDatabases.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <QTextEdit>

// A year exported to CSV and imported into an empty trips.db reads the same on every page that shows
// figures: View Payweek, Totals and Reports.
class TestCsvRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void yearOfDemoDataReadsTheSameOnEveryPage();
};

namespace {

using namespace CsvImportRepository;

// Rows are joined by line breaks and cells by bars, so a two by two table reads "a|b", then "c|d".
// An empty table gives an empty string, which differs from the text for a missing one.
QString tableText(const QAbstractItemView* view)
{
    if (!view || !view->model())
        return QStringLiteral("(no table)");
    // the text the driver reads, whether the table is a widget or a view over a model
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

// Every payweek's summary text on View Payweek.
QStringList viewPayweekTexts(const QString& tripsPath)
{
    DatabaseSession session;
    // The page keeps a pointer to the session, so the session is declared first and destroyed
    // last.
    ViewPayweekPage page{&session};
    page.openTripsDatabase(tripsPath);
    auto* selector = page.findChild<QComboBox*>(QStringLiteral("payweekSelector"));
    auto* summary = page.findChild<QTextEdit*>(QStringLiteral("summaryText"));
    QStringList texts;
    // If either widget is missing the list stays empty, and the test's check for at least 52 weeks
    // fails on it.
    for (int i = 0; selector && summary && i < selector->count(); ++i) {
        page.showPayweek(selector->itemText(i));
        // The entry starts with the selector's own text, which is what the test's date filter
        // matches.
        texts << selector->itemText(i) + QLatin1Char('\n') + summary->toPlainText();
    }
    return texts;
}

QString totalsText(const QString& tripsPath, const QString& year)
{
    DatabaseSession session;
    PayTotalsPage page{&session};
    page.openTripsDatabase(tripsPath);
    auto* years = page.findChild<QComboBox*>(QStringLiteral("yearCombo"));
    if (!years)
        return QString();
    // findText returns -1 for a year the file lacks, which clears the selection.
    years->setCurrentIndex(years->findText(year));
    page.refreshTotals();
    QString text;
    // The separator after each table makes a row that moves from one table to the next change the
    // text.
    for (const char* name : {"coreTable", "nonTripTable", "fuelTable"})
        text += tableText(page.findChild<QAbstractItemView*>(QString::fromLatin1(name))) +
                QStringLiteral("\n--\n");
    return text;
}

// The Reports page on its own connection to the file.
QString reportsText(const QString& tripsPath, const QString& year)
{
    QString text;
    {
        DatabaseSession session;
        session.setTripsPath(tripsPath);
        ReportsPage page{&session};
        if (!page.connection()->ensureOpen())
            return QStringLiteral("trips.db could not be opened");
        auto* years = page.findChild<QComboBox*>(QStringLiteral("reportYearCombo"));
        auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        years->setCurrentIndex(years->findText(year));
        // Walks through every report kind the combo offers and puts its name before its table, so
        // a difference can be traced to a report.
        for (int k = 0; k < kinds->count(); ++k) {
            kinds->setCurrentIndex(k);
            page.refreshReport();
            text += kinds->itemText(k) + QLatin1Char('\n') +
                    tableText(page.findChild<QAbstractItemView*>(QStringLiteral("reportDetailsTable"))) +
                    QLatin1Char('\n');
        }
    }
    return text;
}

} // namespace

void TestCsvRoundTrip::yearOfDemoDataReadsTheSameOnEveryPage()
{
    TestDatabases source;
    DemoData::Counts counts;
    QString error;
    DemoData::Options options;
    options.years = 2;
    QVERIFY2(DemoData::fillTrips(source.trips(), options, counts, error), qPrintable(error));
    const QString year = QString::number(options.lastYear);

    CsvExport::ExportedFiles files;
    QVERIFY2(CsvExport::exportYear(source.trips(), year, source.dir(), files, error), qPrintable(error));
    // These minimums keep the later comparisons from passing on an empty or nearly empty export;
    // 52 * 4 asks for more than 208 settlement lines.
    QVERIFY(files.tripRows > 100);
    QVERIFY(files.fuelRows > files.tripRows);
    QVERIFY(files.lineRows > 52 * 4);

    // the file of the other year stays out: the import goes into an empty file
    TestDatabases target;
    for (const auto& [path, kind] :
         {std::pair{files.trips, Kind::Trips}, std::pair{files.fuelPurchases, Kind::FuelPurchases},
          std::pair{files.settlementLines, Kind::SettlementLines}}) {
        SourceTable table;
        QVERIFY2(readSource(path, table, error), qPrintable(error));
        // Starts as true so that the check below passes only if matchHeaders itself writes false.
        bool remembered = true;
        const QList<ColumnMatch> matches = CsvImportFields::matchHeaders(kind, table.headers, &remembered);
        QVERIFY(!remembered);
        // An ignored column would lose its data without an error, so every exported header must
        // find a field; the failure names the header.
        for (int c = 0; c < matches.size(); ++c)
            QVERIFY2(matches.at(c).field != Field::Ignore, qPrintable(table.headers.at(c)));
        const QList<ImportRow> rows = readRows(kind, table.rows, matches);
        ApplyOptions applyOptions;
        applyOptions.sourcePath = path;
        ApplyResult result;
        QVERIFY2(apply(target.trips(), kind, rows, applyOptions, result, error), qPrintable(error));
        // Together these three demand that each row read from the CSV is added: none refused, none
        // taken for a duplicate.
        QCOMPARE(result.refused, 0);
        QCOMPARE(result.duplicatesSkipped, 0);
        QCOMPARE(result.added, int(table.rows.size()));
    }
    source.closeConnections();
    target.closeConnections();

    // the source keeps its older year; the pages are compared on the exported one
    const QStringList expectedWeeks =
        viewPayweekTexts(source.tripsPath())
            .filter(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/") + year));
    // Not filtered by year, unlike the source: a stray week of the other year would make the sizes
    // differ.
    const QStringList importedWeeks = viewPayweekTexts(target.tripsPath());
    QVERIFY(expectedWeeks.size() >= 52);
    QVERIFY(expectedWeeks.first().contains(QLatin1Char('$')));
    // Equal sizes come first because the loop indexes both lists with the same i.
    QCOMPARE(importedWeeks.size(), expectedWeeks.size());
    for (int i = 0; i < importedWeeks.size(); ++i)
        QCOMPARE(importedWeeks.at(i), expectedWeeks.at(i));
    const QString totals = totalsText(source.tripsPath(), year);
    // Two equal texts prove little if both are blank, so the source must show more than ten
    // amounts.
    QVERIFY(totals.count(QLatin1Char('$')) > 10);
    QCOMPARE(totalsText(target.tripsPath(), year), totals);
    const QString reports = reportsText(source.tripsPath(), year);
    QVERIFY(reports.count(QLatin1Char('\n')) > 4 * 52);
    QCOMPARE(reportsText(target.tripsPath(), year), reports);
}

QTEST_MAIN(TestCsvRoundTrip)
#include "tst_csvroundtrip.moc"
