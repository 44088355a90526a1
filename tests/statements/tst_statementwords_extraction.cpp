/*
 * Checks the word places that PdfTextExtractor gives along with a statement's text, in points from
 * the page's top left. The end-to-end tests make a PDF in m_files, fill a tools folder with real
 * programs or small shell scripts, enter that folder, run extract and compare words, boxes and log
 * lines. One test skips the tools and feeds hand-written XHTML straight to wordsFromBboxLayout.
 * Before each run init points TMPDIR at m_tmp and resets the time-outs, and cleanup then demands
 * that m_tmp is empty again.
 */
#include "statements/PdfTextExtractor.h"
#include "support/PdfTestSupport.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace PdfTestSupport;

namespace {

// A word drawn at a known place: its left edge and baseline in points from the page's top left.
struct DrawnWord
{
    QString text;
    double left = 0;
    double baseline = 0;
};

// Joins the words in their stored order, so comparing the result checks reading order as well as
// content. A page without words gives an empty string.
QString wordsText(const StatementPage& page)
{
    QStringList texts;
    for (const StatementWord& word : page.words)
        texts << word.text;
    return texts.join(QLatin1Char(' '));
}

// Returns the first word whose text matches exactly, or null. The pointer leads into page.words,
// so the page must outlive it unchanged, and a text looked up this way should stand only once on
// its page.
const StatementWord* findWord(const StatementPage& page, const QString& text)
{
    for (const StatementWord& word : page.words)
        if (word.text == text)
            return &word;
    return nullptr;
}

// Head and pages go in unescaped, which lets a row put broken markup in the head.
QByteArray bboxDocument(const QByteArray& head, const QByteArray& pages)
{
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n" +
           head + "</head>\n<body>\n<doc>\n" + pages + "</doc>\n</body>\n</html>";
}

// The text is inserted as it stands, so callers write entities themselves. Every word is 12 points
// tall: x 40 and y 50 give a box from 40,50 to 70,62 with the default width.
QByteArray bboxWord(double x, double y, const QByteArray& text, double width = 30)
{
    return QStringLiteral("<word xMin=\"%1\" yMin=\"%2\" xMax=\"%3\" yMax=\"%4\">")
               .arg(x)
               .arg(y)
               .arg(x + width)
               .arg(y + 12)
               .toUtf8() +
           text + "</word>";
}

// One <flow><block><line> holding the words: pdftotext makes one per cell of a wide-spaced table.
QByteArray bboxBlock(const QList<QByteArray>& lines)
{
    // Each list element becomes one line. Words that share a line are concatenated into one
    // element, while separate elements make separate lines of the same block.
    QByteArray block = "<flow><block>";
    for (const QByteArray& line : lines)
        block += "<line>" + line + "</line>";
    return block + "</block></flow>\n";
}

// A stand-in pdftoppm for a one-page document: it renders the asked range as empty images named as the
// real one names them, and refuses a range after the last page.
const QByteArray kRangeRenderer =
    "eval p=\\${$#}; f=1; l=1; while [ $# -gt 0 ]; do case \"$1\" in -f) f=$2;; -l) l=$2;; esac; shift; "
    "done; if [ $f -gt 1 ]; then echo 'Wrong page range given' >&2; exit 99; fi; : > \"$p-1.pgm\"";

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs init and cleanup
// around each data row, not just once per test.
class TestStatementWordsExtraction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void textPdfWordsStandWhereDrawn();
    void bboxDocuments_data();
    void bboxDocuments();
    void failedWordPlacesKeepTheText_data();
    void failedWordPlacesKeepTheText();
    void scanWordsStandWhereDrawn();
    void ocrWordsScaleWithThePageResolution_data();
    void ocrWordsScaleWithThePageResolution();

private:
    QTemporaryDir m_tmp; // TMPDIR of the extractions, to see that they leave nothing behind
    // Holds the PDFs the tests write. It is apart from m_tmp because cleanup would otherwise count
    // them as files left behind.
    QTemporaryDir m_files;
};

// A failure here keeps Qt Test from running any of the tests, so a missing tool shows as one clear
// message and not as a string of failed extractions.
void TestStatementWordsExtraction::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(m_files.isValid());
    if (realTool(QStringLiteral("pdftotext")).isEmpty() || realTool(QStringLiteral("tesseract")).isEmpty() ||
        realTessdataFolder().isEmpty())
        QFAIL("Poppler and Tesseract with English data must be installed (scripts/install-deps.sh).");
}

// The time-outs are set through a static call, so the short ones of failedWordPlacesKeepTheText
// would otherwise carry over to later tests, such as the scan that runs the real tesseract.
void TestStatementWordsExtraction::init()
{
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    PdfTextExtractor::setToolTimeouts(ToolTimeouts{});
}

void TestStatementWordsExtraction::cleanup()
{
    // AllEntries alone passes over hidden files, and the dot entries stand in every folder, so
    // both extra flags are needed for an empty list to mean an empty folder.
    QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    qunsetenv("TMPDIR");
}

// The drawing order is Net, Date, Gallons, each from top to bottom, while the expected order goes
// row by row from left to right. The test passes only if the words are ordered by place and not by
// their order in the PDF.
void TestStatementWordsExtraction::textPdfWordsStandWhereDrawn()
{
    // a table drawn column by column, the right column first, and a second page of another size
    const QList<QStringList> columns{
        {QStringLiteral("Net"), QStringLiteral("385.89"), QStringLiteral("14.23-")},
        {QStringLiteral("Date"), QStringLiteral("12/01"), QStringLiteral("12/02")},
        {QStringLiteral("Gallons"), QStringLiteral("112.40"), QStringLiteral("98.1")}};
    // Matched to columns by index: Net at 430, Date at 60, Gallons at 250. The rows below get the
    // baselines 100, 124 and 148.
    const double columnLeft[] = {430, 60, 250};
    QList<DrawnWord> first;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            first << DrawnWord{columns.at(column).at(row), columnLeft[column], 100.0 + 24 * row};
    // Two words hold characters that XML must escape and one a letter outside ASCII, so they show
    // whether text survives the way through pdftotext's XHTML.
    const QList<DrawnWord> second{{QStringLiteral("A&B"), 40, 60},
                                  {QStringLiteral("<Total>"), 120, 60},
                                  {QStringLiteral("Köln"), 220, 60}};
    const QSizeF secondSize(595, 420);

    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("drawn.pdf"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11);
    double ascent = 0;
    double descent = 0;
    QHash<QString, double> widths;
    {
        // The inner scope matters: the painter is destroyed before the writer, and both before
        // extract runs, so the PDF is complete on disk by then.
        QPdfWriter writer(pdf);
        // At 72 dpi one drawing unit is one point, and without margins the origin is the page's
        // corner. The drawn coordinates can therefore be compared with the read boxes directly.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setFont(font);
        // The metrics are taken for the writer as paint device. Without it they would follow the
        // screen's resolution and not match what is drawn.
        ascent = QFontMetricsF(font, &writer).ascent();
        descent = QFontMetricsF(font, &writer).descent();
        for (const DrawnWord& word : first + second)
            widths.insert(word.text, QFontMetricsF(font, &writer).horizontalAdvance(word.text));
        for (const DrawnWord& word : first)
            painter.drawText(QPointF(word.left, word.baseline), word.text);
        // A new page size counts from the next page on, so it has to be set before newPage.
        writer.setPageSize(QPageSize(secondSize, QPageSize::Point));
        writer.newPage();
        for (const DrawnWord& word : second)
            painter.drawText(QPointF(word.left, word.baseline), word.text);
    }

    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    // Declared after tools and so destroyed before it: the working directory object is gone by the
    // time the folder is cleared away.
    WorkingDirectory cwd(tools.path());
    const PdfExtractionResult result = PdfTextExtractor::extract(pdf);
    QVERIFY2(result.ok, qPrintable(result.log.join(QLatin1Char('\n'))));
    QVERIFY(
        result.log.contains(QStringLiteral("Read the places of 12 word(s) on 2 page(s) with pdftotext.")));
    QCOMPARE(result.words.size(), 2);
    // Letter is 8.5 by 11 inches, which is 612 by 792 points.
    QCOMPARE(result.words.at(0).size, QSizeF(612, 792));
    QCOMPARE(result.words.at(1).size, secondSize);
    QCOMPARE(wordsText(result.words.at(0)),
             QStringLiteral("Date Gallons Net 12/01 112.40 385.89 12/02 98.1 14.23-"));
    QCOMPARE(wordsText(result.words.at(1)), QStringLiteral("A&B <Total> Köln"));

    const QList<QList<DrawnWord>> drawn{first, second};
    for (int page = 0; page < 2; ++page) {
        for (const DrawnWord& word : drawn.at(page)) {
            const StatementWord* read = findWord(result.words.at(page), word.text);
            QVERIFY2(read, qPrintable(word.text));
            const QString where = QStringLiteral("%1 at %2,%3: read %4,%5 to %6,%7")
                                      .arg(word.text)
                                      .arg(word.left)
                                      .arg(word.baseline)
                                      .arg(read->box.left())
                                      .arg(read->box.top())
                                      .arg(read->box.right())
                                      .arg(read->box.bottom());
            QVERIFY2(std::abs(read->box.left() - word.left) < 1.0, qPrintable(where));
            // Boxes from a text PDF span the font's ascent and descent around the baseline,
            // whatever letters the word has. Boxes from a scan hold only the ink, so
            // scanWordsStandWhereDrawn expects other heights.
            QVERIFY2(std::abs(read->box.top() - (word.baseline - ascent)) < 1.5, qPrintable(where));
            QVERIFY2(std::abs(read->box.bottom() - (word.baseline + descent)) < 1.5, qPrintable(where));
            QVERIFY2(std::abs(read->box.width() - widths.value(word.text)) < 2.0, qPrintable(where));
            // Text taken from the PDF itself involves no recognition, so its confidence is exactly
            // 100.
            QCOMPARE(read->confidence, 100.0);
        }
    }
}

// Rows that must fail expect no pages at all. In the askew row the first cell spans 50 to 62 and
// the last 62 to 74, so these two do not overlap, while the last does overlap the next row's first
// cell at 70 to 82. Comparing cells only with the first of their row would therefore split it;
// neighbours, 4 points apart, still overlap by 8.
void TestStatementWordsExtraction::bboxDocuments_data()
{
    QTest::addColumn<QByteArray>("xhtml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("pages"); // each page's words in order, joined by blanks

    // Opens a page without closing it. Each row adds the closing tag itself, and the cut-off row
    // relies on its absence.
    const QByteArray letter = "<page width=\"612.000000\" height=\"792.000000\">\n";
    // The bare ampersand and the unclosed Dec tag would stop an XML parser in the head, before it
    // reached a single word.
    QTest::newRow("a title that is no well-formed XML is passed over")
        << bboxDocument("<title>Fuel & Settlement <Dec></title>\n<meta name=\"Producer\" content=\"A&B\"/>\n",
                        letter + bboxBlock({bboxWord(40, 50, "TRUCK") + bboxWord(80, 50, "4406")}) +
                            "</page>\n")
        << true << QStringList{QStringLiteral("TRUCK 4406")};
    // The reference with hex 24 is the dollar sign, and the bytes c3 b6 are the UTF-8 form of
    // U+00F6, which the expected text builds as a QChar.
    QTest::newRow("entities and characters are decoded")
        << bboxDocument("",
                        letter +
                            bboxBlock({bboxWord(40, 50, "A&amp;B") + bboxWord(80, 50, "&lt;NET&gt;") +
                                       bboxWord(120, 50, "&#x24;14.23") + bboxWord(160, 50, "K\xc3\xb6ln")}) +
                            "</page>\n")
        << true << QStringList{QStringLiteral("A&B <NET> $14.23 K") + QChar(0xf6) + QStringLiteral("ln")};
    // The blocks come as Date, Net, Gallons at x 40, 300 and 150. Words at the same height have to
    // be gathered across blocks and then sorted by x.
    QTest::newRow("cells read as columns come out row by row")
        << bboxDocument("", letter +
                                bboxBlock({bboxWord(40, 50, "Date"), bboxWord(40, 70, "12/01"),
                                           bboxWord(40, 90, "12/02")}) +
                                bboxBlock({bboxWord(300, 50, "Net"), bboxWord(300, 70, "385.89"),
                                           bboxWord(300, 90, "340.00")}) +
                                bboxBlock({bboxWord(150, 50, "Gallons"), bboxWord(150, 70, "112.40"),
                                           bboxWord(150, 90, "98.10")}) +
                                "</page>\n")
        << true << QStringList{QStringLiteral("Date Gallons Net 12/01 112.40 385.89 12/02 98.10 340.00")};
    // each cell 4 points lower than the one before: the row drifts more than half a line
    QTest::newRow("a row of a page fed askew stays one line")
        << bboxDocument("", letter + bboxBlock({bboxWord(40, 50, "12/01"), bboxWord(40, 70, "12/02")}) +
                                bboxBlock({bboxWord(140, 54, "GARY"), bboxWord(140, 74, "JOLIET")}) +
                                bboxBlock({bboxWord(240, 58, "112.40"), bboxWord(240, 78, "98.10")}) +
                                bboxBlock({bboxWord(340, 62, "385.89"), bboxWord(340, 82, "340.00")}) +
                                "</page>\n")
        << true << QStringList{QStringLiteral("12/01 GARY 112.40 385.89 12/02 JOLIET 98.10 340.00")};
    // XML 1.0 forbids the character 1 even in text, so it has to go before parsing; only that
    // character is lost, not the word.
    QTest::newRow("a control character in a word does not lose the page")
        << bboxDocument("", letter + bboxBlock({bboxWord(40, 50, "UNIT\x01") + bboxWord(80, 50, "4406")}) +
                                "</page>\n")
        << true << QStringList{QStringLiteral("UNIT 4406")};
    // The empty page keeps its entry, so an index in the list still stands for the same page of
    // the document.
    QTest::newRow("every page, an empty one too")
        << bboxDocument("", letter + bboxBlock({bboxWord(40, 50, "ONE")}) + "</page>\n" + letter +
                                "</page>\n" + letter + bboxBlock({bboxWord(40, 50, "THREE")}) + "</page>\n")
        << true << QStringList{QStringLiteral("ONE"), QString(), QStringLiteral("THREE")};
    QTest::newRow("no doc element") << QByteArray("TRUCK NO: 4821\f") << false << QStringList();
    // left(40) ends inside the first word's opening tag, right after yMin=, so neither the word
    // nor the page is ever closed.
    QTest::newRow("cut off inside a page")
        << QByteArray("<html><body><doc>") + letter + bboxBlock({bboxWord(40, 50, "ONE")}).left(40) + "</doc>"
        << false << QStringList();
}

void TestStatementWordsExtraction::bboxDocuments()
{
    QFETCH(QByteArray, xhtml);
    QFETCH(bool, ok);
    QFETCH(QStringList, pages);

    // The list starts with one default page, which has to be gone afterwards: a good document
    // replaces it, and a failed one leaves the list empty.
    QList<StatementPage> read{StatementPage{}};
    QString error;
    QCOMPARE(PdfTextExtractor::wordsFromBboxLayout(xhtml, &read, &error), ok);
    // The error text is set exactly when the call fails.
    QCOMPARE(error.isEmpty(), ok);
    QStringList texts;
    for (const StatementPage& page : read) {
        texts << wordsText(page);
        QCOMPARE(page.size, QSizeF(612, 792));
    }
    QCOMPARE(texts, pages);
}

void TestStatementWordsExtraction::failedWordPlacesKeepTheText_data()
{
    QTest::addColumn<QByteArray>("bboxRun"); // what the stand-in pdftotext does when asked for word places
    QTest::addColumn<QString>("why");

    QTest::newRow("exits with an error") << QByteArray("echo 'Syntax Error: bad font' >&2; exit 1")
                                         << QStringLiteral("pdftotext -bbox-layout failed with exit code 1");
    // exec makes sleep take the shell's place, so ending the started process ends the sleep too. A
    // run stopped this way is reported with exit code -1.
    QTest::newRow("hangs past its time-out")
        << QByteArray("exec sleep 30") << QStringLiteral("pdftotext -bbox-layout failed with exit code -1");
    // Exit code 0 is not enough: the output file must exist as well.
    QTest::newRow("writes no file") << QByteArray("exit 0")
                                    << QStringLiteral("its output could not be opened");
    QTest::newRow("writes something else")
        << QByteArray("echo 'TRUCK NO: 4821' > \"$3\"")
        << QStringLiteral("its output could not be read: no <doc> element");
}

// Losing the word places must not lose the statement: extract still succeeds with text and pages,
// gives no words and no error text, and says why in the last line of its log.
void TestStatementWordsExtraction::failedWordPlacesKeepTheText()
{
    QFETCH(QByteArray, bboxRun);
    QFETCH(QString, why);

    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("plain.pdf"));
    QVERIFY(writeTextPdf(pdf, {statementLines()}));
    ToolsFolder tools;
    // The same script serves both calls to pdftotext. With -bbox-layout as first argument it does
    // what the row says; otherwise it writes a fixed text to its third argument, whatever the PDF
    // holds. The form feed ends a page, so it stays in text but not in pages.
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"),
                              "case \"$1\" in -bbox-layout) " + bboxRun +
                                  ";; *) printf 'TRUCK NO: 4821\\f' > \"$3\";; esac"));
    WorkingDirectory cwd(tools.path());
    // Short limits keep the row that sleeps for 30 seconds from holding up the tests.
    PdfTextExtractor::setToolTimeouts(ToolTimeouts{500, 500, 500});

    const PdfExtractionResult result = PdfTextExtractor::extract(pdf);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QVERIFY(result.errorText.isEmpty());
    QCOMPARE(result.text, QStringLiteral("TRUCK NO: 4821\f"));
    QCOMPARE(result.pages, QStringList{QStringLiteral("TRUCK NO: 4821")});
    QVERIFY(result.words.isEmpty());
    const QString line =
        QStringLiteral("The places of the words could not be read (%1); the statement is read "
                       "from its text alone.")
            .arg(why);
    QVERIFY2(result.log.contains(line), qPrintable(result.log.join(QLatin1Char('\n'))));
    QCOMPARE(result.log.last(), line);
}

// The statement is drawn as an image, so its words can only come from the real tesseract. Their
// pixel places on the page are turned into points and compared with the boxes.
void TestStatementWordsExtraction::scanWordsStandWhereDrawn()
{
    // cells start at 90 + 20 px per column and lines stand 56 px apart at 200 dpi (PdfTestSupport)
    const QStringList lines{QStringLiteral("UNIT  4406"),
                            QStringLiteral("DATE        PRODUCT     GALLONS     AMOUNT"),
                            QStringLiteral("1201        ULSD        112.40      400.12"),
                            QStringLiteral("1202        DEF         10.5        35.70")};
    StatementStyle style;
    style.family = QStringLiteral("DejaVu Sans");
    style.image = true;
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("scan.pdf"));
    QVERIFY(writeStatementPdf(pdf, {lines}, style));

    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    WorkingDirectory cwd(tools.path());
    const PdfExtractionResult result = PdfTextExtractor::extract(pdf);
    QVERIFY2(result.ok, qPrintable(result.log.join(QLatin1Char('\n'))));
    QCOMPARE(result.words.size(), 1);
    const StatementPage& page = result.words.at(0);
    QCOMPARE(page.size, QSizeF(612, 792));
    // simplified turns the runs of blanks between cells into single ones, as wordsText joins
    // words.
    QCOMPARE(wordsText(page), QStringList(lines).join(QLatin1Char(' ')).simplified());

    // One pixel is 0.36 points: the first baseline, at pixel 160, stands at 57.6 points, and
    // PRODUCT, at column 12, starts at (90 + 240) * 0.36 = 118.8.
    constexpr double pointsPerPixel = 72.0 / 200;
    for (int line = 0; line < lines.size(); ++line) {
        const double baseline = (160 + 56 * line) * pointsPerPixel;
        qsizetype column = 0;
        for (const QString& text : lines.at(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The search goes on from the end of the cell before, so a text that also occurs
            // earlier in the line is not found there again.
            column = lines.at(line).indexOf(text, column);
            const double left = (90 + 20 * column) * pointsPerPixel;
            const StatementWord* read = findWord(page, text);
            QVERIFY2(read, qPrintable(text));
            const QString where = QStringLiteral("%1 drawn at %2,%3: read %4,%5 to %6,%7 (%8)")
                                      .arg(text)
                                      .arg(left)
                                      .arg(baseline)
                                      .arg(read->box.left())
                                      .arg(read->box.top())
                                      .arg(read->box.right())
                                      .arg(read->box.bottom())
                                      .arg(read->confidence);
            // the box holds the ink: capitals and digits stand on the baseline, 8 points tall
            QVERIFY2(std::abs(read->box.left() - left) < 2.0, qPrintable(where));
            QVERIFY2(std::abs(read->box.bottom() - baseline) < 1.5, qPrintable(where));
            QVERIFY2(std::abs(read->box.height() - 8.4) < 2.0, qPrintable(where));
            QVERIFY2(read->confidence > 80 && read->confidence <= 100, qPrintable(where));
            QVERIFY(result.text.contains(text));
            column += text.size();
        }
    }
}

// readSize is the page size expected when tesseract writes no page row; with one, the test works
// the size out from the row's pixels.
void TestStatementWordsExtraction::ocrWordsScaleWithThePageResolution_data()
{
    QTest::addColumn<QSizeF>("pagePoints");
    QTest::addColumn<bool>("pdfinfo");
    QTest::addColumn<bool>("pageRow"); // the stand-in tesseract writes the TSV's page row
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSizeF>("readSize");

    const QSizeF letter(612, 792);
    const QSizeF poster(4800, 4800);
    const int posterDpi = PdfTextExtractor::ocrResolution(poster);
    // At 300 dpi the 4800 point page would be 20000 pixels wide. This check makes sure the page
    // really gets a lower resolution, as its row would otherwise prove nothing about scaling.
    QVERIFY(posterDpi > 0 && posterDpi < PdfTextExtractor::kOcrDpi);
    QTest::newRow("a letter page at 300 dpi") << letter << true << true << 300 << QSizeF(612, 792);
    QTest::newRow("a page too large for 300 dpi is read lower")
        << poster << true << false << posterDpi << poster;
    QTest::newRow("without pdfinfo the page row gives the size")
        << letter << false << true << 300 << QSizeF(612, 792);
}

// Tesseract's places are pixels of the rendered image, so points depend on the resolution used. At
// 300 dpi the scale is 0.24: TOTAL at 300,600 with size 250 by 60 becomes 72,144 with size 60 by
// 14.4.
void TestStatementWordsExtraction::ocrWordsScaleWithThePageResolution()
{
    QFETCH(QSizeF, pagePoints);
    QFETCH(bool, pdfinfo);
    QFETCH(bool, pageRow);
    QFETCH(int, dpi);
    QFETCH(QSizeF, readSize);

    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("sized.pdf"));
    QVERIFY(writeSizedImagePdf(pdf, {pagePoints}, {QStringLiteral("TRUCK")}));
    // the text first, then the word table, as tesseract writes both to stdout; the numbers' O and l are
    // misread digits, mended in the words as in the text
    const QByteArray tsv =
        "printf 'TOTAL  l2.5O\\n'; "
        "printf "
        "'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\tword_num\\tleft\\ttop\\twidth\\theight\\tconf"
        "\\ttext\\n'; " +
        QByteArray(pageRow ? "printf '1\\t1\\t0\\t0\\t0\\t0\\t0\\t0\\t2550\\t3300\\t-1\\t\\n'; " : "") +
        "printf '4\\t1\\t1\\t1\\t1\\t0\\t300\\t600\\t900\\t60\\t-1\\t\\n'; "
        "printf '5\\t1\\t1\\t1\\t1\\t1\\t300\\t600\\t250\\t60\\t96.5\\tTOTAL\\n'; "
        "printf '5\\t1\\t1\\t1\\t1\\t2\\t1000\\t604\\t200\\t56\\t41.25\\tl2.5O\\n'; "
        "printf '5\\t1\\t1\\t1\\t1\\t3\\t1300\\t604\\t20\\t56\\t95\\t \\n'";
    ToolsFolder tools;
    // With no text from pdftotext, the extraction has to go through pdftoppm and tesseract.
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), "exit 1"));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"), kRangeRenderer));
    if (pdfinfo)
        QVERIFY(tools.linkRealTool(QStringLiteral("poppler"), QStringLiteral("pdfinfo")));
    QVERIFY(tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"), tsv));
    QVERIFY(tools.addStandInTessdata());
    WorkingDirectory cwd(tools.path());

    const PdfExtractionResult result = PdfTextExtractor::extract(pdf);
    QVERIFY2(result.ok, qPrintable(result.log.join(QLatin1Char('\n'))));
    QCOMPARE(result.text, QStringLiteral("TOTAL  12.50"));
    QCOMPARE(result.words.size(), 1);
    const StatementPage& page = result.words.at(0);
    const double scale = 72.0 / dpi;
    // A page row of 2550 by 3300 pixels gives 612 by 792 points at 300 dpi, which is how the size
    // is known without pdfinfo.
    QCOMPARE(page.size, pageRow ? QSizeF(2550 * scale, 3300 * scale) : readSize);
    // The table also holds a line row of level 4 and a word row with only a blank as text; neither
    // may become a word.
    QCOMPARE(wordsText(page), QStringLiteral("TOTAL 12.50"));
    QCOMPARE(page.words.at(0).box, QRectF(300 * scale, 600 * scale, 250 * scale, 60 * scale));
    QCOMPARE(page.words.at(1).box, QRectF(1000 * scale, 604 * scale, 200 * scale, 56 * scale));
    QCOMPARE(page.words.at(0).confidence, 96.5);
    QCOMPARE(page.words.at(1).confidence, 41.25);
    // The unsure word is listed in its mended form, 12.50, so it can be found in the text. Its
    // confidence of 41.25 puts it there, while 96.5 keeps TOTAL out.
    QCOMPARE(result.unsureWords, QStringList{QStringLiteral("12.50")});
}

// Supplies main with the application object that Qt's fonts need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestStatementWordsExtraction)
#include "tst_statementwords_extraction.moc"
