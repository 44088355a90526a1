/*
 * Drives the statement parser with made-up statements and compares the rows, totals, dates, truck
 * numbers and log lines it returns. Most cases write a page as monospaced text, turn it into an
 * extraction with word boxes through extractionOf(), hand that to SettlementParser and flatten the
 * result to strings for comparison. Slope and confidence turn the same text into a clean text PDF
 * or a leaning scan, and the parser may mend figures in a scan but not in a text PDF. Further
 * cases test the word, date and amount helpers alone, the reading line by line, and layouts taught
 * by the user. Taught layouts live in the application's settings, which are emptied before each
 * case so that no case sees another's.
 */
#include "common/AppSettings.h"
#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"
#include "statements/StatementRecordReader.h"
#include "statements/StatementTableReader.h"
#include "statements/StatementWords.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <cmath>

namespace {

// Statement pages drawn from monospaced text: every character is 5 points wide and every line 14 points
// below the one before, so a column lined up in the text is a column on the page. Two spaces or more
// part two cells. A form feed starts a new page. A scan leans by `slope` (points down per point across)
// and gives its words a confidence below 100.
QList<StatementPage> pagesOf(const QString& text, double slope = 0.0, double confidence = 100.0)
{
    QList<StatementPage> pages;
    // Row numbers start again at 0 on each page, because the vertical position is measured from
    // the top of the page a word stands on.
    for (const QString& pageText : text.split(QLatin1Char('\f'))) {
        StatementPage page;
        page.size = QSizeF(612, 792);
        const QStringList lines = pageText.split(QLatin1Char('\n'));
        for (int row = 0; row < lines.size(); ++row) {
            const QString& line = lines.at(row);
            // The loop header advances nothing itself. A space moves on by one, and a word moves
            // on to its end, which lies at least one character further because the character at
            // its start is no space.
            for (int at = 0; at < line.size();) {
                if (line.at(at) == QLatin1Char(' ')) {
                    ++at;
                    continue;
                }
                int end = at;
                while (end < line.size() && line.at(end) != QLatin1Char(' '))
                    ++end;
                StatementWord word;
                word.text = line.mid(at, end - at);
                const double x = 36 + at * 5.0;
                const double y = 36 + row * 14.0 + x * slope;
                word.box = QRectF(x, y, (end - at) * 5.0, 10.0);
                word.confidence = confidence;
                page.words << word;
                at = end;
            }
        }
        pages << page;
    }
    return pages;
}

// Gives the same text in three forms: whole, with its form feeds kept, split into pages, and as
// word boxes. Which form the parser reads is its own choice, so the three must agree. A test that
// wants another path clears or alters one of them after this call.
PdfExtractionResult extractionOf(const QString& text, double slope = 0.0, double confidence = 100.0)
{
    PdfExtractionResult extraction;
    extraction.ok = true;
    extraction.text = text;
    extraction.pages = text.split(QLatin1Char('\f'));
    extraction.words = pagesOf(text, slope, confidence);
    return extraction;
}

// A row as the tests compare it: kind|trip|gallons|price|cost|discount|net|date|page
QString rowText(const ReviewRow& row)
{
    // The nine strings go in through one call to arg, so a percent sign in a product or trip
    // cannot be taken for a place marker. QString::number writes six significant digits without
    // trailing zeros: 3.500 becomes "3.5" and a blank figure "0". The location, the mended flag
    // and the reason for doubt are not part of the string, so a test that cares about them must
    // check them itself.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(row.description, row.trip_no, QString::number(row.gallons), QString::number(row.price),
             QString::number(row.cost), QString::number(row.discount), QString::number(row.amount), row.date,
             QString::number(row.page));
}

QStringList rowTexts(const SettlementParseResult& result)
{
    QStringList texts;
    for (const ReviewRow& row : result.rows)
        texts << rowText(row);
    return texts;
}

QString sumText(const StatementSum& sum)
{
    // The stated figure is the one printed on the statement, the read figure is what the parser
    // added up. The kind stays empty for a total over several products, which gives strings such
    // as "Grand Total||1429.64|1429.64". Six significant digits also hide the tiny rounding noise
    // of adding doubles.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(sum.label, sum.kind, QString::number(sum.stated), QString::number(sum.read));
}

// Three pages: the carrier's header on each page, the table header repeated, a row of another product,
// a subtotal per product and a grand total, discounts with a trailing minus, gallons without a unit, ZIP
// codes after the state, the settlement date written out.
const char* const kThreePages =
    "MIDLAND PRAIRIE CARRIERS                                                  Page 1 of 3\n"
    "Statement Date: Dec 18, 2026                        Unit #:: 4406\n"
    "\n"
    "Tran Date  Location                   Product     Gallons    PPG     Amount   Discount       Net\n"
    "12/14/26   TA GARY, IN 46406          ULSD        112.400  3.499     393.29     14.23-    379.06\n"
    "12/14/26   TA GARY, IN 46406          DEF          10.000  3.200      32.00       0.00     32.00\n"
    "12/15/26   LOVES JOLIET, IL 60436     Motor Oil     1.000 24.990      24.99       0.00     24.99\n"
    "\n"
    "\n"
    "Driver copy                                                  Keep with your records\n"
    "\f"
    "MIDLAND PRAIRIE CARRIERS                                                  Page 2 of 3\n"
    "Tran Date  Location                   Product     Gallons    PPG     Amount   Discount       Net\n"
    "12/16/26   PILOT MERRILLVILLE, IN     ULSD        150.000  3.459     518.85     10.00-    508.85\n"
    "12/16/26   PILOT MERRILLVILLE, IN     RFR          40.000  3.650     146.00      2.00-    144.00\n"
    "\n"
    "\n"
    "Driver copy                                                  Keep with your records\n"
    "\f"
    "MIDLAND PRAIRIE CARRIERS                                                  Page 3 of 3\n"
    "Tran Date  Location                   Product     Gallons    PPG     Amount   Discount       Net\n"
    "12/17/26   FLYING J LAKE STATION,     ULSD         98.250  3.519     345.74       5.00-   340.74\n"
    "           IN 46405\n"
    "\n"
    "           Subtotal ULSD                          360.650           1257.88     29.23-   1228.65\n"
    "           Subtotal RFR                            40.000            146.00      2.00-    144.00\n"
    "           Subtotal DEF                            10.000             32.00       0.00     32.00\n"
    "           Grand Total                                             1460.87     31.23-   1429.64\n";

} // namespace

// Each private slot is a test that Qt Test finds by its name. A slot ending in _data fills the
// table for the slot of the same name without that ending, which then runs once per table row and
// gets its values through QFETCH. Renaming one of a pair without the other leaves the test without
// its data.
class TestStatementReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this by its reserved name before every test, and again before every data row
    // of a test.
    void init();

    void carrierAmount_data();
    void carrierAmount();
    void canonicalDate_data();
    void canonicalDate();
    void statementFields_data();
    void statementFields();
    void headerWords_data();
    void headerWords();

    void linesOfAScan();
    void threePageTable_data();
    void threePageTable();
    void tableLayouts_data();
    void tableLayouts();
    void rowLeftOutShowsInTheTotal();
    void productWords_data();
    void productWords();
    void unreadProduct_data();
    void unreadProduct();
    void truckColumn_data();
    void truckColumn();

    void recordLayout_data();
    void recordLayout();
    void garbledTripLabel_data();
    void garbledTripLabel();

    void decimalPoint_data();
    void decimalPoint();
    void lostFigure_data();
    void lostFigure();

    void taughtLayout();
    void wordSoupNeverCrashes();
    void speckOffTheLine();
    void tripFuelScanReadsTheTable();
    void lineRowsOfAScan();
    void noWordsFallsBackToTheLines();
};

// Clears the whole settings store, not just the layouts. taughtLayout() counts on this when it
// expects exactly one layout after saving one.
void TestStatementReaders::init()
{
    // each case starts without taught layouts
    AppSettings::store().clear();
}

// Each row gives a text as a carrier might print or a scan might read it, whether it counts as an
// amount, and the signed value. Texts that are no amount expect 0 along with the false flag.
void TestStatementReaders::carrierAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "14.23" << true << 14.23;
    QTest::newRow("trailing minus") << "14.23-" << true << -14.23;
    QTest::newRow("dollar and trailing minus") << "$14.23-" << true << -14.23;
    QTest::newRow("credit") << "14.23 CR" << true << -14.23;
    QTest::newRow("credit glued, lower case") << "14.23cr" << true << -14.23;
    // DR and CR look alike but differ in sign: a debit is money charged and stays positive, a
    // credit is money back and turns negative.
    QTest::newRow("debit is a charge") << "14.23 DR" << true << 14.23;
    QTest::newRow("parentheses") << "(14.23)" << true << -14.23;
    QTest::newRow("parentheses round the dollar") << "($14.23)" << true << -14.23;
    QTest::newRow("minus before the dollar") << "-$14.23" << true << -14.23;
    QTest::newRow("minus after the dollar") << "$-14.23" << true << -14.23;
    QTest::newRow("thousands") << "1,234.50" << true << 1234.5;
    QTest::newRow("thousands and trailing minus") << "$1,234.50-" << true << -1234.5;
    // The character is an en dash, not the ASCII hyphen, so a reader that looks for the hyphen
    // alone would take this credit for a charge.
    QTest::newRow("dash as OCR reads a trailing minus") << "14.23\u2013" << true << -14.23;
    QTest::newRow("whole number") << "35" << true << 35.0;
    // A bare point at the end still reads as a whole number here. That digits may be missing after
    // it is reported on the row instead, as decimalPoint() checks.
    QTest::newRow("lost decimals") << "22." << true << 22.0;
    QTest::newRow("cents only") << ".50" << true << 0.5;
    QTest::newRow("word") << "ULSD" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    // Brackets mean a negative figure only as a pair. With one of them lost the sign is unknown,
    // so the text is refused rather than guessed at.
    QTest::newRow("one bracket") << "(14.23" << false << 0.0;
    // A minus is accepted before or after the figure but not at both ends, since two of them leave
    // the sign in doubt.
    QTest::newRow("two minus signs") << "-14.23-" << false << 0.0;
    QTest::newRow("a date") << "12/18" << false << 0.0;
    // A comma must be followed by a group of three digits. Dropping commas blindly would turn this
    // text into 123.40.
    QTest::newRow("bad grouping") << "1,23.40" << false << 0.0;
    QTest::newRow("lone dollar") << "$" << false << 0.0;
}

void TestStatementReaders::carrierAmount()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Starts as the opposite of the expected answer, so carrierAmount() must really write the
    // flag. If it left the flag alone, the comparison below would fail in both directions.
    bool read = !ok;
    const double got = SettlementParser::carrierAmount(text, &read);
    QCOMPARE(read, ok);
    // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at zero. A refused
    // text must therefore return exactly 0.
    QCOMPARE(got, value);
}

// The accepted spellings come out as MM/dd/yyyy with leading zeros, and a text that is no date
// comes out as an empty string. The function has no separate flag for failure, so the empty string
// is the sign of it.
void TestStatementReaders::canonicalDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("payweek");
    QTest::newRow("short month") << "Dec 18, 2026"
                                 << "12/18/2026";
    QTest::newRow("long month") << "December 18, 2026"
                                << "12/18/2026";
    QTest::newRow("month with a point, no comma") << "Dec. 18 2026"
                                                  << "12/18/2026";
    QTest::newRow("day first") << "18-Dec-2026"
                               << "12/18/2026";
    QTest::newRow("day first, short year") << "18-Dec-26"
                                           << "12/18/2026";
    QTest::newRow("iso") << "2026-12-18"
                         << "12/18/2026";
    // A year of two digits is placed in this century: 26 becomes 2026.
    QTest::newRow("short year") << "12/18/26"
                                << "12/18/2026";
    QTest::newRow("long year") << "12/18/2026"
                               << "12/18/2026";
    QTest::newRow("single digits") << "1/5/2027"
                                   << "01/05/2027";
    // The shape is right but February has no 30th day. The date must be refused, not rolled over
    // into March.
    QTest::newRow("no such day") << "02/30/2026"
                                 << "";
    QTest::newRow("no such month name") << "Dex 18, 2026"
                                        << "";
    // The text has to be a date from end to end. A time behind it makes the whole text fail, so a
    // caller has to cut the date out first.
    QTest::newRow("more after the date") << "12/18/2026 08:00"
                                         << "";
    QTest::newRow("no date") << "Statement"
                             << "";
}

void TestStatementReaders::canonicalDate()
{
    QFETCH(QString, text);
    QFETCH(QString, payweek);
    QCOMPARE(SettlementParser::canonicalDate(text), payweek);
}

// An empty expected truck or payweek means that the finder must return nothing, not that the value
// goes unchecked.
void TestStatementReaders::statementFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("payweek");
    QTest::addColumn<QString>("truck");
    QTest::newRow("statement date written out, unit with a doubled colon")
        << "Statement Date: Dec 18, 2026\nUnit #:: 4406"
        << "12/18/2026"
        << "4406";
    QTest::newRow("pay date, short year") << "PAY DATE 12/18/26\nTRUCK # 77"
                                          << "12/18/2026"
                                          << "77";
    QTest::newRow("period ending, day first") << "Period Ending: 18-Dec-2026\nTractor: T-9"
                                              << "12/18/2026"
                                              << "T-9";
    // The kind of label decides, not the order in the text: the pay date stands first, yet the
    // settlement date on the line below it is taken.
    QTest::newRow("settlement date wins over a pay date") << "Pay Date 12/20/2026\nSettlement Date 12/18/2026"
                                                          << "12/18/2026"
                                                          << "";
    // The label "Statement Date" matches but no date follows it, so the search must go on to the
    // next label instead of giving up with an empty payweek.
    QTest::newRow("a label without a date is passed over")
        << "Statement Date: see below\nWeek Ending 2026-12-18"
        << "12/18/2026"
        << "";
    QTest::newRow("OCR took the l of settlement for an i") << "-Settiement Date: Dec 18, 2026\nTruck: 4406"
                                                           << "12/18/2026"
                                                           << "4406";
    // This guards against taking a purchase date for the settlement date. A row of the table
    // starts just like this text.
    QTest::newRow("a date without a label is no payweek") << "12/18/2026 ULSD"
                                                          << ""
                                                          << "";
}

void TestStatementReaders::statementFields()
{
    QFETCH(QString, text);
    QFETCH(QString, payweek);
    QFETCH(QString, truck);
    QCOMPARE(SettlementParser::findSettlementDate(text), payweek);
    QCOMPARE(SettlementParser::findTruckNumber(text), truck);
}

// The field travels as an int, so the column needs no metatype for the enum and a failed
// comparison prints plain numbers.
void TestStatementReaders::headerWords_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("field");
    QTest::newRow("tran date") << "Tran Date" << int(StatementField::Date);
    QTest::newRow("city, state") << "City, State" << int(StatementField::Location);
    QTest::newRow("fuel type") << "FUEL TYPE" << int(StatementField::Product);
    QTest::newRow("gals") << "Gals" << int(StatementField::Gallons);
    // "Unit" also labels the truck, as in "Unit #:: 4406". Beside "Price" it must lose that
    // meaning, or the price column would be read as truck numbers.
    QTest::newRow("unit price is no truck") << "Unit Price" << int(StatementField::Price);
    QTest::newRow("net amount") << "Net Amount" << int(StatementField::Net);
    // OCR often swallows the space between two header words, so the glued form has to find the
    // same field as "Net Amount".
    QTest::newRow("net amount without its space") << "NetAmt" << int(StatementField::Net);
    QTest::newRow("unit price without its space") << "UnitPrice" << int(StatementField::Price);
    QTest::newRow("savings") << "Savings" << int(StatementField::Discount);
    QTest::newRow("trip #") << "Trip #" << int(StatementField::Trip);
    QTest::newRow("load no.") << "Load No." << int(StatementField::Trip);
    // Two letters trading places is more than the matching forgives: the cell gets no field.
    // "Discunt" below, with a single letter missing, is still recognised.
    QTest::newRow("ocr slip in a long word") << "Gallnos" << int(StatementField::None);
    QTest::newRow("ocr lost letter") << "Discunt" << int(StatementField::Discount);
    // "Nat" is one letter away from "Net", but in a word of three letters one letter is too much
    // to forgive. Loosening this would let unrelated short words claim a column.
    QTest::newRow("short words must be exact") << "Nat" << int(StatementField::None);
    QTest::newRow("unknown") << "Reference" << int(StatementField::None);
}

void TestStatementReaders::headerWords()
{
    QFETCH(QString, cell);
    QFETCH(int, field);
    QCOMPARE(int(StatementWords::fieldOfHeader(cell)), field);
}

// Checks the grouping of words into lines with box sizes that vary, unlike the even boxes
// pagesOf() makes. The tops sink from 130 at the left to 136 at the right of the first line and
// from 150 to 156 on the second.
void TestStatementReaders::linesOfAScan()
{
    // as tesseract boxed a header line of a leaning scan: a speck after "TRIP", a taller word after it
    StatementPage page;
    auto add = [&page](const char* text, double left, double top, double width, double height) {
        page.words << StatementWord{QString::fromLatin1(text), QRectF(left, top, width, height), 80};
    };
    add("DATE", 31, 130, 26, 9);
    add("TRIP", 183, 132, 27, 9);
    // The speck is one point high and lies in the middle of the line. It must neither start a line
    // of its own nor narrow the band in which the taller "GALLONS" after it is still accepted.
    add("-", 220, 135, 1, 1);
    add("GALLONS", 267, 133, 47, 10);
    add("NET", 537, 136, 20, 9);
    add("06/23", 31, 150, 33, 9);
    add("2250101", 183, 152, 47, 9);
    add("150.5", 253, 153, 33, 9);
    add("574.50", 516, 156, 40, 9);
    const QList<StatementLine> lines = StatementWords::linesOf({page});
    QStringList texts;
    for (const StatementLine& line : lines)
        texts << line.text();
    // The speck stays in the line as a word. Dropping marks is left to the readers further on,
    // since a lone dash can be the sign of a figure.
    QCOMPARE(texts, QStringList({"DATE TRIP - GALLONS NET", "06/23 2250101 150.5 574.50"}));
    // Wide gaps part cells. The narrowest one here runs from 230, the right end of the trip
    // number, to 253, the left end of the gallons, so each of the four words is a cell of its own.
    QCOMPARE(StatementWords::cellsOf(lines.at(1)), QStringList({"06/23", "2250101", "150.5", "574.50"}));
}

void TestStatementReaders::threePageTable_data()
{
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("confidence");
    QTest::newRow("text PDF") << 0.0 << 100.0;
    // A slope of 0.009 is an angle of about 0.52 degrees. The confidence below 100 marks the words
    // as read by OCR, which allows the parser to mend figures; the test then checks that it mended
    // none, as these rows add up.
    QTest::newRow("scan leaning half a degree") << 0.009 << 91.0;
}

// Runs the same statement once straight and once leaning and expects the same outcome to the
// letter, so the lean may not cost a row, a column or a total.
void TestStatementReaders::threePageTable()
{
    QFETCH(double, slope);
    QFETCH(double, confidence);
    const SettlementParseResult result = SettlementParser::parseStatement(
        QStringLiteral("/s/midland.pdf"), extractionOf(QString::fromLatin1(kThreePages), slope, confidence));
    QCOMPARE(result.readerUsed, QStringLiteral("table"));
    QCOMPARE(result.truckNumber, QStringLiteral("4406"));
    QCOMPARE(result.payweek, QStringLiteral("12/18/2026"));
    // no ZIP as a trip, the oil left out, no subtotal as a row, the wrapped location joined
    QCOMPARE(rowTexts(result), QStringList({
                                   "Truck Fuel||112.4|3.499|393.29|14.23|379.06|12/14/2026|1",
                                   "Def||10|3.2|32|0|32|12/14/2026|1",
                                   "Truck Fuel||150|3.459|518.85|10|508.85|12/16/2026|2",
                                   "Reefer Fuel||40|3.65|146|2|144|12/16/2026|2",
                                   "Truck Fuel||98.25|3.519|345.74|5|340.74|12/17/2026|3",
                               }));
    // The last row's location runs on into a line that holds nothing else. It is checked here
    // because rowText() leaves the location out, and a row whose second line was lost would
    // otherwise pass.
    QCOMPARE(result.rows.at(4).location, QStringLiteral("FLYING J LAKE STATION, IN 46405"));
    QCOMPARE(result.rows.at(0).location, QStringLiteral("TA GARY, IN 46406"));
    // The rows must be free of doubt as well as right. A reader that arrived at the same figures
    // by mending them would show up here.
    for (const ReviewRow& row : result.rows) {
        QVERIFY2(row.suspectReason.isEmpty(), qPrintable(row.suspectReason));
        QVERIFY(!row.mended);
    }
    QStringList sums;
    for (const StatementSum& sum : result.sums) {
        sums << sumText(sum);
        QVERIFY2(sum.matches(), qPrintable(sumText(sum)));
    }
    // The grand total covers more than the rows shown. ULSD 1228.65, RFR 144.00 and DEF 32.00 make
    // 1404.65, and the motor oil adds 24.99 to reach 1429.64. So the parser has to count the net
    // of a product it leaves out of the rows, or each statement with other purchases would seem to
    // have a gap.
    QCOMPARE(sums,
             QStringList({"Subtotal ULSD|Truck Fuel|1228.65|1228.65", "Subtotal RFR|Reefer Fuel|144|144",
                          "Subtotal DEF|Def|32|32", "Grand Total||1429.64|1429.64"}));
    // The wording of the log is compared in full, so a change to the message in the parser has to
    // be made here too.
    QVERIFY2(result.log.contains(QStringLiteral("Read 5 fuel and DEF rows from the table on pages 1 to 3.")),
             qPrintable(result.log.join(QLatin1Char('\n'))));
    QVERIFY(
        result.log.contains(QStringLiteral("Grand Total on the statement 1,429.64; rows read 1,429.64.")));
}

// One row per way a carrier may lay out its table. The sums column lists the totals the parser is
// expected to find, and an empty list means that it must find none, which catches a row mistaken
// for a total.
void TestStatementReaders::tableLayouts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("sums");

    // Discounts in brackets come out as positive figures: a row holds how much was taken off, so
    // 350 less 7 gives the net 343. The scale ticket has amounts but no gallons and is no fuel, so
    // it must not become a row.
    QTest::newRow("trip column first, gallons with a unit, parenthesised discounts")
        << "Trip #    Date        Item            Gals        Unit Price    Gross     Savings    Net Amount\n"
           "2250101   2026-12-14  DIESEL #2       100.0 GAL   $3.500        $350.00   ($7.00)    $343.00\n"
           "2250101   2026-12-14  SCALE TICKET                              $12.50               $12.50\n"
           "2250102   2026-12-15  REEFER          25 GAL      $3.600        $90.00               $90.00\n"
        << QStringList{"Truck Fuel|2250101|100|3.5|350|7|343|12/14/2026|1",
                       "Reefer Fuel|2250102|25|3.6|90|0|90|12/15/2026|1"}
        << QStringList();
    // There is no cost column here, so the cost is worked out as net plus discount: 500 and 12
    // make 512. The trip comes from the load number inside the location text. The second row has
    // neither discount nor load number, so its cost equals its net of 18.
    QTest::newRow("net before the gallons, credits, a load number in the text")
        << "Fuel Type   Net         Qty     Trans Date   Location          Discount\n"
           "TRK FUEL    500.00      120.5   12/14/2026   LOAD 3345678 OKC  12.00 CR\n"
           "DEF         18.00       5       12/14/2026   OKLAHOMA CITY OK  \n"
        << QStringList{"Truck Fuel|3345678|120.5|0|512|12|500|12/14/2026|1", "Def||5|0|18|0|18|12/14/2026|1"}
        << QStringList();
    // With no product to go by, gallons priced per gallon are taken for truck fuel. The single
    // money column serves as both cost and net, and the page footer below must not be read as a
    // row.
    QTest::newRow("no product column: a fuel table of gallons")
        << "Date        City, State        Gallons   PPG     Total\n"
           "12/14/26    GARY, IN 46406     80.000    3.500   280.00\n"
           "Page 1 of 1\n"
        << QStringList{"Truck Fuel||80|3.5|280|0|280|12/14/2026|1"} << QStringList();
    // "Total" means the net here because a cost column stands to its left: 175 less 5 is 170. The
    // price stays 0 although 175 for 50 gallons would give 3.50, so a price the statement does not
    // print is not filled in.
    QTest::newRow("cost and total columns: the right one is what was charged")
        << "Date       Product    Gallons   Cost       Disc     Total\n"
           "12/14/26   ULSD       50        175.00     -5.00    170.00\n"
        << QStringList{"Truck Fuel||50|0|175|5|170|12/14/2026|1"} << QStringList();
    // The two header lines must be joined cell by cell, because "Unit" or "Net" alone would be
    // wrong or vague. Going down the columns they give "Tran Date", "Fuel Type", "Unit Price" and
    // "Net Amount". The misread words hold a digit 1 in place of an l, and "rn" in place of an m.
    QTest::newRow("header on two lines, as OCR misreads it")
        << "Tran      Site           Fuel      Gal1ons    Unit     Arnount    Disc     Net\n"
           "Date                     Type                 Price                        Amount\n"
           "12/14/26  GARY IN        ULSD      100.000    3.500    350.00     7.00-    343.00\n"
        << QStringList{"Truck Fuel||100|3.5|350|7|343|12/14/2026|1"} << QStringList();
    // The upright rules come through as words of their own and stand where a cell could be. The
    // dollar sign parted from its figure must still join it, while the point and the quote mark
    // must not become part of one.
    QTest::newRow("ruled table as a scan reads it: rules and specks are no cells")
        << "| Date     | Product   | Gallons  | PPG     | Amount  | Disc    |  Net     |\n"
           "| 12/14/26 | ULSD      | 100.0    | 3.500   | 350.00  | 7.00\u2013  |  343.00 . |\n"
           "| 12/15/26 | DEF    '  | 10       | $ 3.20  | 32.00   |         |  $ 32.00 |\n"
        << QStringList{"Truck Fuel||100|3.5|350|7|343|12/14/2026|1", "Def||10|3.2|32|0|32|12/15/2026|1"}
        << QStringList();
    // The discount has a long dash, a hyphen, brackets and a stray comma after the point, and
    // still reads as 3. The rest of the row bears this out: 150 less 147 leaves 3.
    QTest::newRow("OCR slips inside figures")
        << "Date       Product   Gallons   Amount     Discount     Net\n"
           "12/14/26   REEFER    40.0      150.00     \u2014-(3.,00)   147.00\n"
        << QStringList{"Reefer Fuel||40|0|150|3|147|12/14/2026|1"} << QStringList();
    // The brackets do not come in pairs, so they cannot be signs of a negative figure. Without
    // them the row adds up: 96.30 gallons at 3.819 make 367.77.
    QTest::newRow("rules read as brackets and braces beside the cells")
        << "| Date     | Product   | Gallons  | PPG     | Amount  | Net     |\n"
           "| 12/14/26 | [ULSD     | 96.30}   | 3.819]  | 367.77] | {367.77 |\n"
        << QStringList{"Truck Fuel||96.3|3.819|367.77|0|367.77|12/14/2026|1"} << QStringList();
    QTest::newRow("scan marks glued to cells: an underscore before the product, a point after a figure")
        << "Date       Product   Gallons   PPG      Amount     Net\n"
           "12/14/26   _ULSD     100.0     3.500    350.00.    350.00:\n"
        << QStringList{"Truck Fuel||100|3.5|350|0|350|12/14/2026|1"} << QStringList();
    // the total's label stands on a line of its own, so its figures are taken for a row's cells; they
    // run across the parting the rows leave between the price and the amount
    QTest::newRow("a stray line across a parting the rows leave")
        << "Date       Product                                      Unit Price   Amount\n"
           "12/26/26   DIESEL                                             3.529  387.48\n"
           "12/26/26   DEF                                                3.890   26.84\n"
           "12/27/26   REEFER                                             3.479  105.94\n"
           "12/28/26   DIESEL                                             3.459  440.50\n"
           "12/29/26   DIESEL                                             3.619  319.20\n"
           "                                                                  1,279.96 DR   35.59   1,244.37 "
           "DR\n"
           "Totals\n"
        << QStringList{"Truck Fuel||0|3.529|387.48|0|387.48|12/26/2026|1",
                       "Def||0|3.89|26.84|0|26.84|12/26/2026|1",
                       "Reefer Fuel||0|3.479|105.94|0|105.94|12/27/2026|1",
                       "Truck Fuel||0|3.459|440.5|0|440.5|12/28/2026|1",
                       "Truck Fuel||0|3.619|319.2|0|319.2|12/29/2026|1"}
        << QStringList();
    // The total comes before the header, so looking below the table for totals is not enough. Its
    // read figure takes in both products: 350 and 73 make 423.
    QTest::newRow("totals stated above the table")
        << "FUEL SUMMARY\n"
           "Total Fuel Purchases                 $423.00\n"
           "\n"
           "Date       Product   Gallons   Amount\n"
           "12/14/26   ULSD      100       350.00\n"
           "12/14/26   DEF       20        73.00\n"
        << QStringList{"Truck Fuel||100|0|350|0|350|12/14/2026|1", "Def||20|0|73|0|73|12/14/2026|1"}
        << QStringList{"Total Fuel Purchases||423|423"};
}

void TestStatementReaders::tableLayouts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, sums);
    const SettlementParseResult result = SettlementParser::parseStatement(QString(), extractionOf(text));
    // Checked before the rows, so that a statement passed on to another reader fails with the
    // reader's name and not with a puzzling list of rows.
    QCOMPARE(result.readerUsed, QStringLiteral("table"));
    QCOMPARE(rowTexts(result), rows);
    QStringList read;
    for (const StatementSum& sum : result.sums)
        read << sumText(sum);
    QCOMPARE(read, sums);
}

// Takes one row out of the three-page statement and leaves its totals as printed. The missing
// purchase then has to show in each total that included it and in no other.
void TestStatementReaders::rowLeftOutShowsInTheTotal()
{
    // the second ULSD purchase did not reach the rows: the totals say what is missing
    QString text = QString::fromLatin1(kThreePages);
    const int at = int(text.indexOf(QStringLiteral("12/16/26   PILOT MERRILLVILLE, IN     ULSD")));
    // Cuts from the start of the row up to and including its line break. Leaving the break in
    // place would put an empty line into the table, which is a different case.
    text.remove(at, int(text.indexOf(QLatin1Char('\n'), at)) - at + 1);
    const SettlementParseResult result = SettlementParser::parseStatement(QString(), extractionOf(text));
    QCOMPARE(result.rows.size(), 4);
    QStringList sums;
    // Marks each total that does not match, so one comparison checks the figures and the verdict
    // together.
    for (const StatementSum& sum : result.sums)
        sums << sumText(sum) + (sum.matches() ? QString() : QStringLiteral(" differs"));
    // The lost row had a net of 508.85. ULSD falls from 1228.65 to 719.80 and the grand total from
    // 1429.64 to 920.79, while reefer fuel and DEF, which had no part in it, still match.
    QCOMPARE(sums, QStringList({"Subtotal ULSD|Truck Fuel|1228.65|719.8 differs",
                                "Subtotal RFR|Reefer Fuel|144|144", "Subtotal DEF|Def|32|32",
                                "Grand Total||1429.64|920.79 differs"}));
    QVERIFY2(result.log.contains(
                 QStringLiteral("Grand Total on the statement 1,429.64; rows read 920.79: 508.85 missing.")),
             qPrintable(result.log.join(QLatin1Char('\n'))));
}

// The kind is the name a row gets as its description, and an empty kind means that the product
// must not become a row.
void TestStatementReaders::productWords_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("kind");
    // The text holds both a reefer word and the word for fuel. The reefer word has to be looked
    // for first, or each of these would end up as truck fuel.
    QTest::newRow("reefer word before fuel") << "RFR FUEL"
                                             << "Reefer Fuel";
    QTest::newRow("short reefer word before fuel") << "REEF FUEL"
                                                   << "Reefer Fuel";
    QTest::newRow("reefer fuel written out") << "Reefer Fuel"
                                             << "Reefer Fuel";
    QTest::newRow("truck fuel abbreviated") << "TRK FUEL"
                                            << "Truck Fuel";
    QTest::newRow("bare fuel is the truck's") << "FUEL"
                                              << "Truck Fuel";
    QTest::newRow("def with a pack word") << "DEF BULK"
                                          << "Def";
    // A surcharge holds the word for fuel but is money paid to the driver, not a purchase. Reading
    // it as a row would add it to what the fuel cost.
    QTest::newRow("fuel surcharge is pay") << "FUEL SURCHARGE"
                                           << "";
}

// The table, the purchase blocks and the line reader tell a product the same way.
void TestStatementReaders::productWords()
{
    QFETCH(QString, product);
    QFETCH(QString, kind);
    QCOMPARE(StatementTableReader::productKind(product), kind);

    // The product is padded to 11 characters so that the figures behind it stay below their
    // headers. "FUEL SURCHARGE" has 14 characters and pushes them three to the right, which still
    // leaves them nearest to their own columns.
    const QString table = QStringLiteral("Trip      Date        Product      Gallons   Amount   Net\n"
                                         "2250101   12/14/2026  %1  40.00     146.00   146.00\n")
                              .arg(product, -11);
    const SettlementParseResult fromTable = SettlementParser::parseStatement(QString(), extractionOf(table));
    // For the surcharge no row is expected, so the test does not insist on which reader had the
    // last word. It still requires below that none of them made a row of it.
    if (!kind.isEmpty())
        QCOMPARE(fromTable.readerUsed, QStringLiteral("table"));
    QCOMPARE(fromTable.rows.isEmpty() ? QString() : fromTable.rows.first().description, kind);

    const QString blocks = QStringLiteral("Trip: 2250101\nDate: 12/14/2026\nProduct: %1\nGallons: 40.00\n"
                                          "Amount: 146.00\n")
                               .arg(product);
    const SettlementParseResult fromBlocks =
        SettlementParser::parseStatement(QString(), extractionOf(blocks));
    QCOMPARE(fromBlocks.rows.isEmpty() ? QString() : fromBlocks.rows.first().description, kind);

    // the line reader needs a fuel word on the line
    if (product.contains(QLatin1String("FUEL"), Qt::CaseInsensitive)) {
        // The line reader is called directly here, so no other reader can step in and hide a
        // difference. Of the products in the table above, "DEF BULK" alone lacks the word and
        // skips this part.
        const QList<ReviewRow> lines = SettlementParser::parseFuelDefRows(
            QStringLiteral("Trip 2250101 %1 40.00 GAL 146.00\n").arg(product));
        QCOMPARE(lines.isEmpty() ? QString() : lines.first().description, kind);
    }
}

// An empty expected row means that the purchase must be left out. The product has a confidence of
// its own, apart from the rest of the page, because that decides whether a strange word is an
// unread product or some other product.
void TestStatementReaders::unreadProduct_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("productConfidence");
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    QTest::newRow("scan lost the product")
        << "" << 0.0 << "4.050" << 90.0 << "Truck Fuel||38.2|4.05|154.71|0|154.71|12/15/2026|1"
        << "The scan lost the product; the row was taken for truck fuel.";
    QTest::newRow("scan could not read the product")
        << "~=sSODTESEL." << 5.0 << "4.050" << 90.0 << "Truck Fuel||38.2|4.05|154.71|0|154.71|12/15/2026|1"
        << "The scan could not read the product \"~=sSODTESEL.\"; the row was taken for truck fuel.";
    // The same place in the row holds a word the scan was sure of. That makes it a purchase of
    // something else, and the gallons and price beside it do not turn it into fuel.
    QTest::newRow("a product read with confidence is what it says") << "OIL" << 90.0 << "4.050" << 90.0 << ""
                                                                    << "";
    // Two repairs meet in one row. The price has to get its point back before it can vouch for the
    // product, and the reason then names both in that order.
    QTest::newRow("a price that lost its point still is a pump's")
        << "" << 0.0 << "4050" << 90.0 << "Truck Fuel||38.2|4.05|154.71|0|154.71|12/15/2026|1"
        << "The scan lost the product; the row was taken for truck fuel. The scan read the price as 4050; it "
           "was "
           "mended to 4.050, the one reading with which the row adds up.";
    // The row adds up, as 38.2 gallons at 0.25 make 9.55, so the price alone speaks against it.
    // With the product lost, sound arithmetic is not enough.
    QTest::newRow("no pump asks that price") << "" << 0.0 << "0.250" << 90.0 << ""
                                             << "";
    // At a confidence of 100 nothing was lost in reading. A blank product is then blank on the
    // statement itself, and the row is no fuel.
    QTest::newRow("a text PDF's blank product is no fuel") << "" << 0.0 << "4.050" << 100.0 << ""
                                                           << "";
}

// A row of gallons at a pump's price whose product a scan lost is shown, tinted, rather than left out.
void TestStatementReaders::unreadProduct()
{
    QFETCH(QString, product);
    QFETCH(double, productConfidence);
    QFETCH(QString, price);
    QFETCH(double, confidence);
    QFETCH(QString, row);
    QFETCH(QString, reason);
    // A price without a point stands for thousandths, so "4050" is worth 4.05 here. The cost is
    // built from the true price, 38.2 times 4.05 being 154.71, which gives the parser a figure to
    // check its repair against.
    const double perGallon = price.contains(QLatin1Char('.')) ? price.toDouble() : price.toDouble() / 1000;
    const double cost = std::round(38.2 * perGallon * 100) / 100;
    // The third marker appears twice, so amount and net are the same and the discount is 0. The
    // widths keep each value below its header, and a blank product still takes up its 15
    // characters. The first row is plain ULSD, so the table is recognised whatever becomes of the
    // second.
    const QString text = QStringLiteral("Date         Product         Gallons    PPG       Amount    Net\n"
                                        "12/14/2026   ULSD            100.00     3.500     350.00    350.00\n"
                                        "12/15/2026   %1 38.20      %2    %3    %3\n")
                             .arg(product, -15)
                             .arg(price, -6)
                             .arg(QString::number(cost, 'f', 2), -6);
    PdfExtractionResult extraction = extractionOf(text, 0.0, confidence);
    // Lowers the confidence of the product word alone, in place, after the boxes are made. This
    // works because the product has no spaces and so forms a single word.
    for (StatementWord& word : extraction.words[0].words)
        if (!product.isEmpty() && word.text == product)
            word.confidence = productConfidence;
    const SettlementParseResult result = SettlementParser::parseStatement(QString(), extraction);
    // The ULSD row is there in each case, so one row means that the doubtful one was left out and
    // two mean that it was kept.
    QCOMPARE(result.rows.size(), row.isEmpty() ? 1 : 2);
    if (row.isEmpty())
        return;
    QCOMPARE(rowText(result.rows.at(1)), row);
    QCOMPARE(result.rows.at(1).suspectReason, reason);
}

// The truck number of a statement can be taken from its rows when they agree. An empty expected
// truck means that the parser must not pick one for the user.
void TestStatementReaders::truckColumn_data()
{
    QTest::addColumn<QString>("firstTruck");
    QTest::addColumn<QString>("secondTruck");
    QTest::addColumn<QString>("truck");
    QTest::newRow("every row the same truck") << "7734"
                                              << "7734"
                                              << "7734";
    QTest::newRow("two trucks: the statement names none") << "7734"
                                                          << "7801"
                                                          << "";
    // One blank cell is enough to withhold the number, as that purchase may belong to another
    // truck.
    QTest::newRow("a row without a truck") << "7734"
                                           << ""
                                           << "";
}

// A statement that names its truck only in a column of its rows.
void TestStatementReaders::truckColumn()
{
    QFETCH(QString, firstTruck);
    QFETCH(QString, secondTruck);
    QFETCH(QString, truck);
    // The heading names no truck, so the column is the one source for it. Padding to six
    // characters keeps the product in its column when the truck is left blank.
    const QString text = QStringLiteral("Date    Trip      Truck   Product   Gallons   Amount   Net\n"
                                        "12/19   2612507   %1  DSL       104.30    360.77   360.77\n"
                                        "12/20   2612507   %2  DEF       8.40      31.84    31.84\n")
                             .arg(firstTruck, -6)
                             .arg(secondTruck, -6);
    const SettlementParseResult result = SettlementParser::parseStatement(QString(), extractionOf(text));
    QCOMPARE(result.rows.size(), 2);
    QCOMPARE(result.truckNumber, truck);
}

// The statement has one field per line, so there are no columns to go by and the labels have to do
// the work. The oil change is a block like the others but no fuel, and must leave no row behind.
void TestStatementReaders::recordLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withWords");
    // a receipt-like statement read by OCR: one field per line, colons doubled, misread or lost
    const QString clean = QStringLiteral("NORTHLINE EXPRESS\n"
                                         "Unit #:: 4406\n"
                                         "Pay Date: 18-Dec-2026\n"
                                         "\n"
                                         "Date: 12/14/2026\n"
                                         "Location: TA GARY IN 46406\n"
                                         "Product: ULSD\n"
                                         "Gallons: 112.40\n"
                                         "Price: 3.500\n"
                                         "Amount: 393.40\n"
                                         "Discount:: 14.00-\n"
                                         "Net; 379.40\n"
                                         "\n"
                                         "Date: 12/15/2026\n"
                                         "Location TA GARY IN\n"
                                         "Product: Oil change\n"
                                         "Amount: 89.00\n"
                                         "\n"
                                         "Trip # 2250101\n"
                                         "Date: 12/15/2026\n"
                                         "Product:DEF\n"
                                         "Gallons: 10 gal\n"
                                         "Amount: $32.00\n"
                                         "\n"
                                         "Total Fuel: 411.40\n");
    QTest::newRow("word boxes") << clean << true;
    // Without boxes the blocks have to be found in the plain text. The expected result is the
    // same, so both ways in must agree.
    QTest::newRow("text only") << clean << false;
    // what a speckled scan made of the same page: stray marks beside the figures and between the blocks
    QString speckled = clean;
    // Each replacement changes the copy in place and returns it for the next one. The fourth also
    // puts "mo," where the blank line after the oil change was, so the following block can no
    // longer be told apart by an empty line.
    speckled.replace(QStringLiteral("Date: 12/14/2026"), QStringLiteral("Date: 12/14/2026..."))
        .replace(QStringLiteral("Discount:: 14.00-"), QStringLiteral("Discount:: 14.00- oe"))
        .replace(QStringLiteral("Net; 379.40"), QStringLiteral("Net; 379.40 -"))
        .replace(QStringLiteral("Amount: 89.00\n\n"), QStringLiteral("Amount: 89.00\nmo,\n"))
        .replace(QStringLiteral("Total Fuel: 411.40"), QStringLiteral("Total Fuel: 411.40 en"));
    QTest::newRow("speckled scan") << speckled << true;
}

void TestStatementReaders::recordLayout()
{
    QFETCH(QString, text);
    QFETCH(bool, withWords);
    PdfExtractionResult extraction = extractionOf(text, 0.0, 88.0);
    if (!withWords)
        extraction.words.clear();
    const SettlementParseResult result = SettlementParser::parseStatement(QString(), extraction);
    QCOMPARE(result.readerUsed, QStringLiteral("records"));
    QCOMPARE(result.truckNumber, QStringLiteral("4406"));
    QCOMPARE(result.payweek, QStringLiteral("12/18/2026"));
    // The first row has no trip, although a later block names one: a trip applies to its own block
    // and does not reach back. The second block prints no price, which therefore stays 0.
    QCOMPARE(rowTexts(result), QStringList({"Truck Fuel||112.4|3.5|393.4|14|379.4|12/14/2026|1",
                                            "Def|2250101|10|0|32|0|32|12/15/2026|1"}));
    QCOMPARE(result.rows.at(0).location, QStringLiteral("TA GARY IN 46406"));
    QStringList sums;
    for (const StatementSum& sum : result.sums)
        sums << sumText(sum);
    // The two nets, 379.40 and 32.00, make 411.40. Unlike the grand total of the three-page
    // statement, a total of fuel must not take in other purchases, so the 89.00 for the oil change
    // stays out.
    QCOMPARE(sums, QStringList{QStringLiteral("Total Fuel||411.4|411.4")});
}

// The first block names its trip properly in each case. The rows differ in where the second block
// has a number and what label stands before it.
void TestStatementReaders::garbledTripLabel_data()
{
    QTest::addColumn<QString>("secondBlock");
    QTest::addColumn<QString>("trip");
    QTest::addColumn<QString>("reason");
    const QString rest = QStringLiteral("Date: 12/15/2026\nProduct: ULSD\nGallons: 50.00\nAmount: 175.00\n");
    // The number stands at the head of the block, just where the first block has its trip line, so
    // its place speaks for it even though its label is unreadable. As this is a guess, the row has
    // to say so.
    QTest::newRow("garbled label at the head of a block")
        << "Titel! Die   2250102\n" + rest << "2250102"
        << "The scan garbled the label of the line \"Titel! Die 2250102\"; its number was taken for the "
           "trip.";
    // A label that can be read outweighs the place at the head. The number 7777777 is then passed
    // over and the row carries no reason for doubt.
    QTest::newRow("the block names its trip further down") << "Invoice   7777777\n" + rest + "Trip: 2250103\n"
                                                           << "2250103"
                                                           << "";
    // The number comes after the date, so it is not at the head of the block. The trip stays
    // empty, and the first block's 2250101 must not be carried over either.
    QTest::newRow("a number inside the block is no trip")
        << "Date: 12/15/2026\nRef   7777777\nProduct: ULSD\nGallons: 50.00\nAmount: 175.00\n"
        << ""
        << "";
}

// Purchase blocks that name their trips on a line of their own, one of them under a label OCR garbled.
void TestStatementReaders::garbledTripLabel()
{
    QFETCH(QString, secondBlock);
    QFETCH(QString, trip);
    QFETCH(QString, reason);
    const QString text =
        "Trip: 2250101\nDate: 12/14/2026\nProduct: DEF\nGallons: 10.00\nAmount: 32.00\n\n" + secondBlock;
    const SettlementParseResult result =
        SettlementParser::parseStatement(QString(), extractionOf(text, 0.0, 90.0));
    QCOMPARE(result.readerUsed, QStringLiteral("records"));
    QCOMPARE(result.rows.size(), 2);
    QCOMPARE(result.rows.at(0).trip_no, QStringLiteral("2250101"));
    // The reason is compared as well, so an empty trip has to come without a complaint and a
    // guessed one with its explanation.
    QCOMPARE(result.rows.at(1).trip_no, trip);
    QCOMPARE(result.rows.at(1).suspectReason, reason);
    QCOMPARE(result.rows.at(1).amount, 175.0);
}

// Mended means that a figure was changed, tinted that the row carries a reason to look at it. A
// mended row is tinted too, so the user sees what was changed.
void TestStatementReaders::decimalPoint_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<bool>("mended");
    QTest::addColumn<bool>("tinted");
    QTest::addColumn<double>("gallons");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("reason");

    const QString header = QStringLiteral("Date       Product    Gallons   PPG      Amount     Net\n");
    // Read as 65 gallons the row would cost 227.44, ten times the 22.74 charged. With the point
    // moved, 6.5 times 3.499 is 22.74, and no other place for it fits both the price and the net.
    QTest::newRow("lost point in the gallons: one placement passes")
        << header + "12/14/26   ULSD       65        3.499    22.74      22.74\n"
        << 90.0 << true << true << 6.5 << 3.499 << 22.74
        << "The scan read the gallons as 65; it was mended to 6.5, the one reading with which the "
           "row adds up.";
    // The cost is the odd one out: 100 gallons at 3.50 make 350, which is also the net. Changing
    // the gallons or the price would leave cost and net apart, so the cost is the figure to mend.
    QTest::newRow("extra point in the amount")
        << header + "12/14/26   ULSD       100.0     3.500    3.50       350.00\n"
        << 90.0 << true << true << 100.0 << 3.5 << 350.0
        << "The scan read the cost as 3.50; it was mended to 350, the one reading with which the row "
           "adds up.";
    // Either the cost lost its point and is 35.0, or the net has one too many and is 350. Both
    // make the row add up and nothing else on it can decide, so the figures stay as read.
    QTest::newRow("two placements pass: tinted, not mended")
        << QStringLiteral("Date       Product    Amount     Net\n"
                          "12/14/26   ULSD       350        35.00\n")
        << 90.0 << false << true << 0.0 << 0.0 << 35.0
        << "Cost 350.00 less discount 0.00 is 350.00, but the row charges 35.00.";
    // The 22 gallons make 76.98 and not 80.00. Here digits are missing after the point, and moving
    // the point cannot bring them back.
    QTest::newRow("no placement passes: tinted")
        << header + "12/14/26   ULSD       22.       3.499    80.00      80.00\n"
        << 90.0 << false << true << 22.0 << 3.499 << 80.0
        << "22.000 gallons at 3.499 make 76.98, but the row costs 80.00.";
    // The same figures as in the first case, but from a text PDF. What is printed there was not
    // misread, so the row is reported and not changed.
    QTest::newRow("a text PDF is never mended")
        << header + "12/14/26   ULSD       65        3.499    22.74      22.74\n"
        << 100.0 << false << true << 65.0 << 3.499 << 22.74
        << "65.000 gallons at 3.499 make 227.44, but the row costs 22.74.";
    // Moving the point in either figure gives about 3.50 a gallon: 22.74 for 6.5, or 227.40 for
    // 65. With two ways out the row is tinted only.
    QTest::newRow("no price, gallons and net only: 6.5 gallons or 227.40 both pass, so tinted")
        << QStringLiteral("Date       Product    Gallons   Net\n"
                          "12/14/26   ULSD       65        22.74\n")
        << 90.0 << false << true << 65.0 << 0.0 << 22.74
        << "65.000 gallons for 22.74 come to 0.35 a gallon, which no pump asks.";
    // A price of 3.50 a gallon looks right, as 77.00 for 22 gallons shows, yet the point with
    // nothing after it is still reported: a lost digit may change the gallons too little to make
    // the price look odd.
    QTest::newRow("a bare point is tinted even where the row adds up")
        << QStringLiteral("Date       Product    Gallons   Net\n"
                          "12/14/26   ULSD       22.       77.00\n")
        << 90.0 << false << true << 22.0 << 0.0 << 77.0
        << "The scan read the gallons as 22.; digits after the point may be lost.";
    QTest::newRow("figures that add up are left alone")
        << header + "12/14/26   ULSD       6.5       3.499    22.74      22.74\n"
        << 90.0 << false << false << 6.5 << 3.499 << 22.74 << "";
}

void TestStatementReaders::decimalPoint()
{
    QFETCH(QString, row);
    QFETCH(double, confidence);
    QFETCH(bool, mended);
    QFETCH(bool, tinted);
    QFETCH(double, gallons);
    QFETCH(double, price);
    QFETCH(double, net);
    QFETCH(QString, reason);
    const SettlementParseResult result =
        SettlementParser::parseStatement(QString(), extractionOf(row, 0.0, confidence));
    QCOMPARE(result.rows.size(), 1);
    const ReviewRow& read = result.rows.first();
    QCOMPARE(read.mended, mended);
    // The flag is tested apart from the text, so a failure first says whether a reason was there
    // at all and then, on the next line, how its wording differs.
    QCOMPARE(!read.suspectReason.isEmpty(), tinted);
    QCOMPARE(read.suspectReason, reason);
    QCOMPARE(read.gallons, gallons);
    QCOMPARE(read.price, price);
    QCOMPARE(read.amount, net);
}

// A lost figure is a harder case than a lost point, as there are no digits to work with and the
// value has to come from the rest of the row. The last row of each text is the one under test.
void TestStatementReaders::lostFigure_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<bool>("mended");
    QTest::addColumn<double>("gallons");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("reason");

    const QString header =
        QStringLiteral("Date       Product    Gallons    PPG      Amount     Discount    Net\n");
    // The gallons and the price confirm the cost, as 112.40 times 3.899 is 438.25. So the gap to
    // the net cannot be a misread cost, and 438.25 less 424.02 gives the lost discount of 14.23.
    QTest::newRow("discount lost beside a rule: what cost and net differ by")
        << header + "12/14/26   ULSD       112.40     3.899    438.25                 424.02\n"
        << 90.0 << true << 112.4 << 14.23
        << "The scan read the discount as nothing; it was mended to 14.23, what the cost 438.25 and the net "
           "424.02 differ by.";
    // The 9 stands one space behind the net and so falls into the same cell. The figure 34.24 is
    // trusted because 7.80 gallons at 4.390 make the same.
    QTest::newRow("a speck digit beside the net is no part of it")
        << header + "12/14/26   DEF        7.80       4.390    34.24                  34.24 9\n"
        << 90.0 << true << 7.8 << 0.0
        << "The scan read the net amount as \"34.24 9\", which is no figure; it was taken as 34.24 from the "
           "row's other figures.";
    // A minus written against a figure makes it a credit, but this one stands apart. The gallons
    // and price give 26.93 as a charge, so the sign is dropped and the net stays positive.
    QTest::newRow("a minus standing apart before the net, where the row adds up without it")
        << header + "12/14/26   DEF        6.75       3.990    26.93                  - 26.93\n"
        << 90.0 << true << 6.75 << 0.0
        << "The scan read the net amount as \"- 26.93\"; the minus standing apart is a speck, as the row "
           "adds "
           "up without it.";
    QTest::newRow("discount garbled past reading")
        << header + "12/14/26   ULSD       131.05     4.179    547.66     13S11-      534.55\n"
        << 90.0 << true << 131.05 << 13.11
        << "The scan read the discount as \"13S11-\"; it was mended to 13.11, what the cost 547.66 and the "
           "net 534.55 differ by.";
    QTest::newRow("a text PDF without a discount is tinted, never mended")
        << header + "12/14/26   ULSD       112.40     3.899    438.25                 424.02\n"
        << 100.0 << false << 112.4 << 0.0
        << "Cost 438.25 less discount 0.00 is 438.25, but the row charges 424.02.";
    // The difference would be 314.23 of a cost of 438.25. No discount is that large, so one of the
    // figures must be wrong and the row is tinted without a repair.
    QTest::newRow("net far below the cost is no lost discount")
        << header + "12/14/26   ULSD       112.40     3.899    438.25                 124.02\n"
        << 90.0 << false << 112.4 << 0.0
        << "Cost 438.25 less discount 0.00 is 438.25, but the row charges 124.02.";
    // The row above shows gallons with two decimals. At that precision 127.35 times 3.459 gives
    // 440.50, while 127.34 gives 440.47 and 127.36 gives 440.54, so a single value is left.
    QTest::newRow("gallons garbled: one figure with the column's decimals")
        << header + "12/26/26   DIESEL     109.80     3.529    387.48     10.98-      376.50\n"
                    "12/28/26   DIESEL     IAT/h=     3.459    440.50     12.74-      427.76\n"
        << 90.0 << true << 127.35 << 12.74
        << "The scan read the gallons as \"IAT/h=\"; they were mended to 127.35, the one figure with which "
           "3.459 a gallon makes the cost 440.50.";
    // The row above now has three decimals, and 127.348, 127.349 and 127.350 each give 440.50. As
    // the row does not say which, the gallons stay at 0, while the discount that was read properly
    // is kept.
    QTest::newRow("gallons garbled where three decimals leave several figures: tinted")
        << header + "12/26/26   DIESEL     109.800    3.529    387.48     10.98-      376.50\n"
                    "12/28/26   DIESEL     IAT/h=     3.459    440.50     12.74-      427.76\n"
        << 90.0 << false << 0.0 << 12.74 << "The scan read the gallons as \"IAT/h=\", which is no figure.";
}

// A figure the scan lost or garbled past reading is put right only where the row leaves it one value.
void TestStatementReaders::lostFigure()
{
    QFETCH(QString, rows);
    QFETCH(double, confidence);
    QFETCH(bool, mended);
    QFETCH(double, gallons);
    QFETCH(double, discount);
    QFETCH(QString, reason);
    const SettlementParseResult result =
        SettlementParser::parseStatement(QString(), extractionOf(rows, 0.0, confidence));
    QVERIFY(!result.rows.isEmpty());
    const ReviewRow& read = result.rows.last();
    QCOMPARE(read.mended, mended);
    QCOMPARE(read.suspectReason, reason);
    QCOMPARE(read.gallons, gallons);
    QCOMPARE(read.discount, discount);
    // The net is readable in each of these cases, so it must come through as a positive charge
    // even where a speck or a loose minus stood beside it.
    QVERIFY(read.amount > 0);
}

// Follows a taught layout through its life: the statement cannot be read, the user assigns the
// columns, the layout is saved and loaded, it reads the next statement and a scan of it, and in
// the end it is replaced and forgotten. The steps build on each other, so their order matters.
void TestStatementReaders::taughtLayout()
{
    // header words no reader knows, products the line reader does not know either
    const QString first =
        QStringLiteral("HARBOR & HILL LOGISTICS   weekly sheet\n"
                       "Settlement Date 12/18/2026\n"
                       "Posted     Stop               Code     Vol      Each     Charge   Off     Due\n"
                       "12/14/26   BIG RIG STOP       ULSD     100.0    3.500    350.00   7.00    343.00\n"
                       "12/15/26   BIG RIG STOP       RFR      10.0     3.000    30.00    0.00    30.00\n");
    const QString second =
        QStringLiteral("HARBOR & HILL LOGISTICS   weekly sheet\n"
                       "Settlement Date 12/25/2026\n"
                       "Posted     Stop               Code     Vol      Each     Charge   Off     Due\n"
                       "12/21/26   ROAD KING          ULSD     80.0     3.400    272.00   0.00    272.00\n");
    // Shows that the layout is needed at all. If the parser learned these header words one day,
    // the steps below would pass without testing the layout.
    const SettlementParseResult unread = SettlementParser::parseStatement(QString(), extractionOf(first));
    QVERIFY(unread.rows.isEmpty());

    // the driver picks the header line and gives each cell its field
    const QList<StatementLine> lines = StatementWords::linesOf(extractionOf(first).words);
    StatementLayout layout;
    layout.name = QStringLiteral("Harbor & Hill");
    layout.markerWords = {QStringLiteral("harbor"), QStringLiteral("hill"), QStringLiteral("posted")};
    // The third line of the text, index 2, is the header. Its cells are cut by the same function
    // the readers use, so what is stored can match what is found in a later statement.
    layout.headerCells = StatementWords::cellsOf(lines.at(2));
    QCOMPARE(layout.headerCells,
             QStringList({"Posted", "Stop", "Code", "Vol", "Each", "Charge", "Off", "Due"}));
    // The fields belong to the header cells by position: "Vol" is fourth in one list and Gallons
    // is fourth in the other. Adding a cell to one list without the other would shift the meaning
    // of the columns after it.
    layout.cellFields = {StatementField::Date,     StatementField::Location, StatementField::Product,
                         StatementField::Gallons,  StatementField::Price,    StatementField::Amount,
                         StatementField::Discount, StatementField::Net};
    const SettlementParseResult taught =
        SettlementParser::parseWithLayout(QString(), extractionOf(first), layout);
    QCOMPARE(taught.readerUsed, layout.name);
    QCOMPARE(rowTexts(taught), QStringList({"Truck Fuel||100|3.5|350|7|343|12/14/2026|1",
                                            "Reefer Fuel||10|3|30|0|30|12/15/2026|1"}));
    QVERIFY(StatementLayouts::save(layout));

    // as after a restart: the layouts come back from the settings file
    const QList<StatementLayout> loaded = StatementLayouts::load();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().headerCells, layout.headerCells);
    QCOMPARE(loaded.first().cellFields, layout.cellFields);
    // The test sets no time of teaching itself, so it has to be filled in on the way through save
    // and load.
    QVERIFY(!loaded.first().taughtAt.isEmpty());
    // The result is an index into the list, with -1 for no match. The second statement has the
    // carrier's marker words and the three-page one does not, so the layout must not claim a
    // statement of another carrier.
    QCOMPARE(StatementLayouts::findFor(loaded, extractionOf(second).words), 0);
    QCOMPARE(StatementLayouts::findFor(loaded, extractionOf(QString::fromLatin1(kThreePages)).words), -1);
    const SettlementParseResult next =
        SettlementParser::parseStatement(QString(), extractionOf(second), loaded);
    QCOMPARE(next.readerUsed, layout.name);
    QCOMPARE(next.payweek, QStringLiteral("12/25/2026"));
    QCOMPARE(rowTexts(next), QStringList({"Truck Fuel||80|3.4|272|0|272|12/21/2026|1"}));
    QVERIFY(next.log.contains(
        QStringLiteral("Read 1 fuel and DEF row with the layout \"Harbor & Hill\" you taught on page 1.")));

    // the same layout scanned, its header misread a little
    QString scanned = second;
    // A digit 1 takes the place of the l. The word keeps its length, so the columns stay where
    // they are and only the comparison of the header cells is put to the test.
    scanned.replace(QStringLiteral("Vol "), QStringLiteral("Vo1 "));
    const SettlementParseResult scan =
        SettlementParser::parseStatement(QString(), extractionOf(scanned, 0.004, 90.0), loaded);
    QCOMPARE(scan.readerUsed, layout.name);
    QCOMPARE(rowTexts(scan), rowTexts(next));

    // a statement of that carrier without the taught header is read without the layout, and says so
    const SettlementParseResult other =
        SettlementParser::parseWithLayout(QString(), extractionOf(QString::fromLatin1(kThreePages)), layout);
    QVERIFY(other.rows.isEmpty());
    QVERIFY(other.log.contains(
        QStringLiteral("The header line of the layout \"Harbor & Hill\" was not found in this statement.")));

    // saving again under the same name replaces it; forgetting removes it
    layout.markerWords << QStringLiteral("weekly");
    QVERIFY(StatementLayouts::save(layout));
    QCOMPARE(StatementLayouts::load().size(), 1);
    QCOMPARE(StatementLayouts::load().first().markerWords.size(), 4);
    QVERIFY(StatementLayouts::forget(QStringLiteral("Harbor & Hill")));
    // The second call has nothing left to remove and must say so by returning false.
    QVERIFY(!StatementLayouts::forget(QStringLiteral("Harbor & Hill")));
    QVERIFY(StatementLayouts::load().isEmpty());
}

// A scan's speck right after a figure, a little below the line, does not cut off the rest of the row.
void TestStatementReaders::speckOffTheLine()
{
    // the page rises a little to the right, and the speck hangs low after the amount
    PdfExtractionResult extraction =
        extractionOf(QStringLiteral("Date    Product   Gallons   Amount    Discount   Net\n"
                                    "12/22   REEFER    22.80     $88.90    -$2.28     $86.62\n"),
                     -0.01, 90.0);
    // Words are listed in reading order. The header has six, numbers 0 to 5, and the row follows
    // with its date, product and gallons, which makes the amount number 9. The comparison below
    // guards this count if the text changes.
    const StatementWord amount = extraction.words[0].words.at(9);
    QCOMPARE(amount.text, QStringLiteral("$88.90"));
    StatementWord speck;
    speck.text = QStringLiteral("\u00a9");
    // The speck is 16 points high with its centre 9.5 below that of the amount, so it begins 1.5
    // below the amount's centre and still overlaps its lower part. It is 6 wide and starts 3
    // points behind the amount, well inside the gap of 20 before the discount. A reader that
    // followed the speck's centre would lose the line there.
    speck.box = QRectF(amount.box.right() + 3, amount.box.center().y() + 9.5 - 8, 6, 16);
    speck.confidence = 70;
    extraction.words[0].words << speck;
    const SettlementParseResult result = SettlementParser::parseStatement(QString(), extraction);
    // The discount and net behind the speck are present and agree: 88.90 less 2.28 is 86.62. The
    // date stays "12/22", as nothing on the page gives a year.
    QCOMPARE(rowTexts(result), QStringList{"Reefer Fuel||22.8|0|88.9|2.28|86.62|12/22|1"});
}

void TestStatementReaders::wordSoupNeverCrashes()
{
    // words of statements strewn over pages at random: headers, totals, figures and noise
    QRandomGenerator random(20261218);
    const QStringList words{"Date",     "Gallons", "Net",      "Amount",   "Product", "ULSD",    "DEF",
                            "RFR",      "Total",   "Subtotal", "Grand",    "14.23-",  "(3.00)",  "1,234.50",
                            "12/18/26", "Unit",    "#::",      "4406",     "Trip",    "2250101", "|",
                            ".",        "$",       "Price",    "Discount", "22.",     "Fuel",    "Location",
                            "GARY",     "IN",      "46406",    "Dec",      "18,",     "2026",    ":"};
    StatementLayout layout;
    layout.name = QStringLiteral("soup");
    layout.markerWords = {QStringLiteral("date")};
    // There are three header cells but only two fields. A reader that takes the number of cells as
    // the length of both lists would read past the end of the shorter one.
    layout.headerCells = {QStringLiteral("Date"), QStringLiteral("Net"), QStringLiteral("Gallons")};
    layout.cellFields = {StatementField::Date, StatementField::Net};
    for (int round = 0; round < 40; ++round) {
        PdfExtractionResult extraction;
        // The number of pages goes round from one to three.
        for (int p = 0; p < 1 + round % 3; ++p) {
            StatementPage page;
            page.size = QSizeF(612, 792);
            for (int i = 0; i < 400; ++i) {
                StatementWord word;
                word.text = words.at(random.bounded(int(words.size())));
                const double x = random.bounded(560.0);
                const double y = (round % 2) ? random.bounded(56) * 14.0 : random.bounded(760.0);
                word.box = QRectF(x, y, 5.0 * word.text.size(), 6 + random.bounded(8.0));
                word.confidence = random.bounded(101);
                page.words << word;
            }
            extraction.words << page;
        }
        // The plain text is made from the grouped lines, so the readers that work on text get the
        // same nonsense as those that work on boxes.
        const QList<StatementLine> lines = StatementWords::linesOf(extraction.words);
        for (const StatementLine& line : lines)
            extraction.text += line.text() + QLatin1Char('\n');
        // Takes both ways in: the full parser, which may or may not choose the layout, and the
        // layout reader forced upon the page.
        for (const SettlementParseResult& result :
             {SettlementParser::parseStatement(QString(), extraction, {layout}),
              SettlementParser::parseWithLayout(QString(), extraction, layout)}) {
            // What rows come out of the noise is left open, but each must be of a known kind. The
            // totals below must be finite, as a division by zero would leave infinity or not a
            // number behind.
            for (const ReviewRow& row : result.rows)
                QVERIFY(QStringList({"Truck Fuel", "Reefer Fuel", "Def"}).contains(row.description));
            for (const StatementSum& sum : result.sums)
                QVERIFY(std::isfinite(sum.read) && std::isfinite(sum.stated));
        }
    }
}

void TestStatementReaders::tripFuelScanReadsTheTable()
{
    // "DIESEL #2" is no fuel to the line reader; the table says it is
    const PdfExtractionResult extraction = extractionOf(QStringLiteral(
        "Trip #    Date        Item            Gals        Unit Price    Gross     Savings    Net Amount\n"
        "2250101   2026-12-14  DIESEL #2       100.0 GAL   $3.500        $350.00   ($7.00)    $343.00\n"
        "2250102   2026-12-15  DEF             25 GAL      $3.600        $90.00               $90.00\n"));
    // The spaces round the trip number must be ignored, as in a number pasted into a field. The
    // DEF row belongs to 2250102 and has to be filtered out.
    const QList<ReviewRow> rows = SettlementParser::scanTripFuel(QStringLiteral(" 2250101 "), extraction);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rowText(rows.first()), QStringLiteral("Truck Fuel|2250101|100|3.5|350|7|343|12/14/2026|1"));
    QCOMPARE(rows.first().dataset, QStringLiteral("Trip Fuel Scan"));
    // The row is fresh from the scan, so it carries no id yet.
    QCOMPARE(rows.first().id, 0);
    QVERIFY(SettlementParser::scanTripFuel(QStringLiteral("2250103"), extraction).isEmpty());
}

void TestStatementReaders::lineRowsOfAScan()
{
    // the layouts read line by line: a lost point in the gallons is mended by what a gallon comes to,
    // a bare point is tinted
    PdfExtractionResult extraction;
    extraction.ok = true;
    // The text is set by hand and no boxes are given, which leaves the reading line by line. Each
    // line holds one case: a lost point, a bare point, and a row that adds up, with 586.80 less
    // 12.30 making 574.50.
    extraction.text = QStringLiteral("06/30 TRUCK FUEL 1234567 65GAL 22.74\n"
                                     "06/30 DEF 1234567 22. GAL 77.00\n"
                                     "07/01 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50\n");
    // The list of unsure words marks the text as coming from OCR, which is what permits mending
    // here. The word itself resembles the last net but is not equal to it, so it must not cast
    // doubt on that row.
    extraction.unsureWords = {QStringLiteral("575.00")}; // an OCR reading, unsure of a word no row holds
    const SettlementParseResult result = SettlementParser::parseStatement(QString(), extraction);
    QCOMPARE(result.readerUsed, QStringLiteral("lines"));
    QCOMPARE(result.rows.size(), 3);
    // As read, 22.74 for 65 gallons would be 0.35 a gallon, and for 6.5 gallons it is 3.50. The
    // same figures in a table are left alone in decimalPoint(), so the two readers differ on this.
    QCOMPARE(result.rows.at(0).gallons, 6.5);
    QVERIFY(result.rows.at(0).mended);
    QCOMPARE(result.rows.at(1).gallons, 22.0);
    QCOMPARE(result.rows.at(1).suspectReason,
             QStringLiteral("The scan read the gallons as 22.; digits after the point may be lost."));
    QVERIFY(result.rows.at(2).suspectReason.isEmpty());
}

void TestStatementReaders::noWordsFallsBackToTheLines()
{
    // an extraction without word boxes is read line by line, as before
    PdfExtractionResult extraction;
    // No boxes and no unsure words are set, so the text is all there is to go by.
    extraction.ok = true;
    extraction.text =
        QStringLiteral("SETTLEMENT DATE: 07/04/2025\n06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 "
                       "(12.30) 574.50\nLOVES GARY IN 46406 DEF 10 GAL 35.00\n");
    const SettlementParseResult result =
        SettlementParser::parseStatement(QStringLiteral("/a.pdf"), extraction);
    QCOMPARE(result.readerUsed, QStringLiteral("lines"));
    QCOMPARE(result.payweek, QStringLiteral("07/04/2025"));
    QCOMPARE(result.rows.size(), 2);
    QCOMPARE(result.rows.at(0).trip_no, QStringLiteral("1234567"));
    // The five digits follow a state, which marks them as part of an address. Taking them for a
    // trip would file the purchase under a trip that does not exist.
    QCOMPARE(result.rows.at(1).trip_no, QString()); // the ZIP after the state
    QCOMPARE(result.rows.at(1).amount, 35.0);
}

// Runs the tests without a graphical application, so they need no display. The include below
// brings in the meta-object code for the class with Q_OBJECT in this source and has to come after
// the class is declared.
QTEST_GUILESS_MAIN(TestStatementReaders)
#include "tst_statementreaders.moc"
