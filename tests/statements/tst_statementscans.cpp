/*
 * Checks that a scanned settlement gives the same fuel rows as the same settlement with real text.
 * One table of lines is written twice, as a text PDF and as page pictures that may be askew and
 * speckled, and both go through PdfTextExtractor and then SettlementParser. Another test covers
 * the step that mends letters misread for digits. The extraction needs the real command line
 * tools, which initTestCase links into the folder held by m_tools before the tests run.
 */
#include "common/Money.h"
#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"
#include "support/PdfTestSupport.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace PdfTestSupport;

namespace {

// A carrier settlement as drivers get them: a wide-spaced deduction table with a heading line, pay lines
// that name fuel, and a contractor line before the truck number.
QList<QStringList> settlement()
{
    // Five of these lines are purchases. The second page adds thousands separators: 4,695.60 less
    // 95.20 gives 4,600.40.
    return {{QStringLiteral("QUILLMERE FREIGHT LINES - DRIVER SETTLEMENT"),
             QStringLiteral("Contractor: J. OKAFOR                 TRUCK NO: 4821"),
             QStringLiteral("SETTLEMENT DATE: 06/27/2025"), QStringLiteral("FUEL AND DEF"),
             QStringLiteral("DATE   DESCRIPTION    TRIP        GALLONS        COST    DISCOUNT        NET"),
             QStringLiteral("06/23  TRUCK FUEL     2250101   150.5 GALS     586.80    (12.30)      574.50"),
             QStringLiteral("06/24  DEF            2250101    10.0 GALS      35.00                  35.00"),
             QStringLiteral("06/25  REEFER FUEL    2250102    40.0 GALS     150.00     (3.00)      147.00"),
             QStringLiteral("FUEL SURCHARGE ADJ    2250114                                          15.20"),
             QStringLiteral("ESCROW DEFERRED                                                        25.00")},
            {QStringLiteral("PAGE 2 - DEDUCTIONS CONTINUED"),
             QStringLiteral("06/26  TRUCK FUEL     2250103  1,204.0 GALS  4,695.60   (95.20)    4,600.40"),
             QStringLiteral("06/26  DEF FLUID      2250103    12.0 GALS      42.00                  42.00")}};
}

// Turns each row into one string with a fixed number of decimals, so that lists can be compared
// whole and a difference is easy to read. The net amount and the suspect reason are left out and
// so are not compared.
QStringList rowsOf(const QList<ReviewRow>& rows)
{
    QStringList out;
    for (const ReviewRow& row : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(row.trip_no, row.description, formatFixed(row.cost, 2), formatFixed(row.discount, 2),
                        formatFixed(row.gallons, 3));
    return out;
}

} // namespace

class TestStatementScans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other slots and runs none of them if it fails, so a
    // machine without the tools gives one clear failure.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_tools.linkRealTools());
    }

    void normalizedDigits_data()
    {
        QTest::addColumn<QString>("ocr");
        QTest::addColumn<QString>("mended");
        QTest::newRow("trip number with l and O") << "TRUCK FUEL 2250l0l"
                                                  << "TRUCK FUEL 2250101";
        QTest::newRow("bracketed amount with @") << "(12.3@) 574.5O"
                                                 << "(12.30) 574.50";
        QTest::newRow("capital I as one") << "I0.0 GALS"
                                          << "10.0 GALS";
        QTest::newRow("words stay words") << "OIL FILTER I DEF O"
                                          << "OIL FILTER I DEF O";
        // The T and the letters of "Route" cannot belong to a number, so even the l in "T-l00"
        // stays as it was read.
        QTest::newRow("a word with a digit stays") << "UNIT T-l00 Route66"
                                                   << "UNIT T-l00 Route66";
        QTest::newRow("no digit, no change") << "lOl"
                                             << "lOl";
        QTest::newRow("grouped thousands") << "4,6O0.4O"
                                           << "4,600.40";
    }
    void normalizedDigits()
    {
        QFETCH(QString, ocr);
        QFETCH(QString, mended);
        QCOMPARE(PdfTextExtractor::normalizeOcrDigits(ocr), mended);
    }

    // The rotation is in degrees, with both directions covered, and the speckles are counted per
    // page.
    void scanGivesTheRowsOfTheTextPdf_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<int>("speckles");
        QTest::newRow("monospace table, straight") << "DejaVu Sans Mono" << 0.0 << 0;
        QTest::newRow("monospace table, askew, speckled") << "DejaVu Sans Mono" << 0.6 << 400;
        QTest::newRow("proportional font, askew the other way, speckled") << "DejaVu Sans" << -0.5 << 300;
    }
    // Both PDFs have fixed names and are written anew for each table row.
    void scanGivesTheRowsOfTheTextPdf()
    {
        QFETCH(QString, family);
        QFETCH(double, rotation);
        QFETCH(int, speckles);
        const QString textPdf = QDir(m_files.path()).filePath(QStringLiteral("text.pdf"));
        const QString scanPdf = QDir(m_files.path()).filePath(QStringLiteral("scan.pdf"));
        StatementStyle style;
        style.family = family;
        QVERIFY(writeStatementPdf(textPdf, settlement(), style));
        // The picture settings are made only after the text PDF is written, so they affect the
        // scan alone.
        style.image = true;
        style.rotation = rotation;
        style.speckles = speckles;
        QVERIFY(writeStatementPdf(scanPdf, settlement(), style));

        const PdfExtractionResult text = PdfTextExtractor::extract(textPdf);
        const PdfExtractionResult scan = PdfTextExtractor::extract(scanPdf);
        QVERIFY2(text.ok, qPrintable(text.log.join(QLatin1Char('\n'))));
        QVERIFY2(scan.ok, qPrintable(scan.log.join(QLatin1Char('\n'))));
        // Shows that the scan really went through OCR, with one picture for each of the two pages.
        // Without this check, text found in the PDF by other means would also pass.
        QVERIFY(scan.log.contains(QStringLiteral("Rendered 2 page image(s) for OCR.")));
        const SettlementParseResult fromText =
            SettlementParser::parseFuelDefOnly(textPdf, text.text, text.pages);
        const SettlementParseResult fromScan =
            SettlementParser::parseFuelDefOnly(scanPdf, scan.text, scan.pages, scan.unsureWords);

        // The heading, the surcharge and the deferred escrow must not appear. For the DEF lines
        // without a discount the cost is the net amount.
        const QStringList expected{"2250101|Truck Fuel|586.80|12.30|150.500", "2250101|Def|35.00|0.00|10.000",
                                   "2250102|Reefer Fuel|150.00|3.00|40.000",
                                   "2250103|Truck Fuel|4695.60|95.20|1204.000",
                                   "2250103|Def|42.00|0.00|12.000"};
        QCOMPARE(rowsOf(fromText.rows), expected);
        // QCOMPARE leaves the function when it fails, so the recognized text has to be printed
        // before it.
        if (rowsOf(fromScan.rows) != expected)
            qInfo().noquote() << scan.text;
        QCOMPARE(rowsOf(fromScan.rows), expected);
        for (const SettlementParseResult* parsed : {&fromText, &fromScan}) {
            QCOMPARE(parsed->truckNumber, QStringLiteral("4821"));
            QCOMPARE(parsed->payweek, QStringLiteral("06/27/2025"));
        }
    }

private:
    // Holds the two PDFs and is removed with the test object.
    QTemporaryDir m_files;
    ToolsFolder m_tools;
};

// Drawing text needs fonts and so a GUI application object, which the guiless main would not
// create.
QTEST_MAIN(TestStatementScans)
#include "tst_statementscans.moc"
