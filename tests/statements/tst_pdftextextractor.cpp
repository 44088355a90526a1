/*
 * Runs PdfTextExtractor against generated PDFs and checks its result: ok flag, error text, page
 * texts and log lines. An extraction starts with pdftotext; when that gives no usable text,
 * pdftoppm renders page images and tesseract reads them, and the tests steer this path by what
 * they put into a ToolsFolder: the real programs, small shell scripts or nothing. initTestCase()
 * writes one text PDF and one image PDF that later tests share. Around each test, init() points
 * TMPDIR at m_tmp and cleanup() demands that the folder is empty again. Many log lines are
 * compared word for word, so a changed message in the extractor needs the same change here.
 */
#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"
#include "support/PdfTestSupport.h"
#include "support/TestDatabases.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace PdfTestSupport;

namespace {

// The full message expected when pdftotext gave nothing and the OCR tools are missing or refused.
// A single arg() call fills all three %1 marks, so the base folder appears in each path. Tests
// compare it as the error text, and one also as the last log line.
QString verifyText(const QString& base)
{
    return QStringLiteral("PDF text extraction returned no text and OCR fallback could not start. Verify the "
                          "tools exist at %1/tools/poppler/pdftoppm, %1/tools/tesseract/tesseract, and "
                          "%1/tools/tesseract/tessdata/eng.traineddata.")
        .arg(QDir::cleanPath(base));
}

// A stand-in pdftoppm for a document of the given pages: it renders the -f/-l range as real pdftoppm
// does, and refuses a range that starts after the last page.
QByteArray rangeRenderer(int pages, const QByteArray& extra = QByteArray())
{
    // The first command fetches the last argument, the image prefix: with 9 arguments the eval
    // runs p=${9}. It has to come before the loop, whose shifts use the arguments up. With 3
    // pages, -f 3 -l 4 creates only prefix-3.pgm, while -f 4 prints the page range error and exits
    // with 99. The images are empty files, so a tesseract script can use nothing but their names.
    // The extra commands run after the images of a range exist, once per call.
    return QByteArray(
               "eval p=\\${$#}; f=1; l=1; while [ $# -gt 0 ]; do case \"$1\" in -f) f=$2;; -l) l=$2;; esac; "
               "shift; done; N=") +
           QByteArray::number(pages) +
           "; if [ $f -gt $N ]; then echo \"Wrong page range given: the first page ($f) can not be after the "
           "last "
           "page ($N).\" >&2; exit 99; fi; i=$f; while [ $i -le $l ] && [ $i -le $N ]; do : > \"$p-$i.pgm\"; "
           "i=$((i+1)); done; " +
           extra;
}

// The log lists tried paths with two leading spaces below each "Checked for" line; this gives
// expected paths the same form.
QStringList indented(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths)
        lines << QStringLiteral("  ") + path;
    return lines;
}

// Builds the expected paths from the extractor's own folder list, so it has to be called while the
// test's tool folder base is in force. With an empty name the folders themselves are returned,
// which is how the log lists the tessdata places.
QStringList candidatesFor(const QString& relative, const QString& name)
{
    QStringList paths;
    for (const QString& folder : PdfTextExtractor::toolSearchFolders(relative))
        paths << (name.isEmpty() ? folder : QDir::cleanPath(folder + QLatin1Char('/') + name));
    return paths;
}

// Hidden entries are listed too, so a leftover file whose name starts with a dot also fails the
// check in cleanup(). The . and .. entries are left out because they would make even an empty
// folder look used.
QStringList tempFolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// Qt Test finds the private slots by name: initTestCase() runs once, init() and cleanup() run
// around each test and each data row, and a slot ending in _data supplies the rows of the slot
// without that ending. A new test must therefore be declared under Q_SLOTS or it is not run.
class TestPdfTextExtractor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pageNumbers_data();
    void pageNumbers();
    void searchFoldersAreCleanAndUnique();
    void installedProgramAlsoLooksInItsPrefixAndUsr_data();
    void installedProgramAlsoLooksInItsPrefixAndUsr();

    void textPdfThroughBundledPoppler();
    void pdftotextFromSystemPath();
    void imagePdfFallsBackToOcrWithTheSameRows();
    void ruledScanIsReadAgain();
    void missingOcrToolsListEveryTriedPath();
    void notAFileFails_data();
    void notAFileFails();
    void damagedPdfsNameTheCause_data();
    void damagedPdfsNameTheCause();
    void plantedToolsInSharedFoldersAreNeverRun();
    void toolsOthersCanWriteAreRefused();
    void toolFileOthersCanWriteIsRefused();
    void relativePathReadsTheSameFile();
    void standInTools_data();
    void standInTools();
    void toolThatCannotStart();
    void cancelledExtractionLeavesNothingBehind_data();
    void cancelledExtractionLeavesNothingBehind();
    void cancelBetweenQuickOcrPages();
    void longScanIsLimitedPerPage();
    void fiftyPageTextPdf();

private:
    QTemporaryDir m_tmp;   // TMPDIR of the extractions, to see that they leave nothing behind
    QTemporaryDir m_files; // the PDFs
    // Two pages with a text layer, written once in initTestCase(). Tests with scripted tools pass
    // it as well, since extract() needs an existing file, though those scripts do not read it.
    QString m_textPdf;
    // The lines of the first page of m_textPdf drawn as an image, so pdftotext finds no usable
    // text and OCR has to read it.
    QString m_imagePdf;
};

// Prepares the shared PDFs and checks the installed programs. If anything fails here, Qt Test
// skips the remaining tests, so they can rely on both files and on the real tools being present.
void TestPdfTextExtractor::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(m_files.isValid());
    m_textPdf = QDir(m_files.path()).filePath(QStringLiteral("statement.pdf"));
    m_imagePdf = QDir(m_files.path()).filePath(QStringLiteral("scanned.pdf"));
    // The second page has its own heading, so a test can tell that the pages were split at the
    // right place. Its LINEHAUL line adds no row to the parsed fuel and DEF rows: the first page
    // alone gives the 5 that are expected later.
    QStringList second{QStringLiteral("PAGE 2 - SUMMARY"), QStringLiteral("LINEHAUL 2345678 1200.00")};
    QVERIFY(writeTextPdf(m_textPdf, {statementLines(), second}));
    QVERIFY(writeImagePdf(m_imagePdf, statementLines()));
    // Missing programs fail the run instead of skipping it; otherwise the tests with real tools
    // could drop out unnoticed.
    if (realTool(QStringLiteral("pdftotext")).isEmpty() || realTool(QStringLiteral("tesseract")).isEmpty() ||
        realTessdataFolder().isEmpty())
        QFAIL("Poppler and Tesseract with English data must be installed (scripts/install-deps.sh).");
}

// On Unix, QDir::tempPath() follows TMPDIR, so temporary files made by an extraction land in
// m_tmp. The time-outs are reset here because standInTools() and longScanIsLimitedPerPage() change
// them for the whole process, and a limit of 500 ms would break tests that run the real programs.
void TestPdfTextExtractor::init()
{
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    PdfTextExtractor::setToolTimeouts(ToolTimeouts{});
}

// Runs after the locals of the test are destroyed. That matters because a QTemporaryDir made
// without a template also lies in m_tmp; its destructor has removed it by now, so an entry found
// here was left by something else.
void TestPdfTextExtractor::cleanup()
{
    QCOMPARE(tempFolderEntries(m_tmp.path()), QStringList());
    qunsetenv("TMPDIR");
}

// A number of 0 means that the name is not a page image. The rows fix the accepted form: a dash,
// digits and a png or pgm suffix in either case, with leading zeros ignored, so page-007.pgm is
// page 7.
void TestPdfTextExtractor::pageNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("png") << "page-10.png" << 10;
    QTest::newRow("upper-case suffix") << "page-3.PNG" << 3;
    QTest::newRow("pgm with leading zeros") << "page-007.pgm" << 7;
    QTest::newRow("no dash") << "page10.png" << 0;
    QTest::newRow("other suffix") << "page-3.jpg" << 0;
    QTest::newRow("no number") << "page-.png" << 0;
}

void TestPdfTextExtractor::pageNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(PdfTextExtractor::pageNumberOf(name), number);
}

void TestPdfTextExtractor::searchFoldersAreCleanAndUnique()
{
    // only the program's own folder: never a folder above it, nor the working folder
    QTemporaryDir root;
    const QString bin = QDir(root.path()).filePath(QStringLiteral("opt/quillmere/bin"));
    QVERIFY(QDir().mkpath(bin));
    // The working folder is an ancestor of the tool base. If the search also took in the working
    // folder or climbed to a parent, the list would hold a second entry and the comparison would
    // fail.
    WorkingDirectory cwd(root.path());
    PdfTextExtractor::setToolFolderBase(bin);
    QCOMPARE(PdfTextExtractor::toolSearchFolders(QStringLiteral("tools/poppler")),
             QStringList{QDir::cleanPath(bin + QStringLiteral("/tools/poppler"))});
    // A null base brings back the default, the folder of the running program. It also takes away
    // the override, so the temporary folder, which is deleted at the end of this test, is not
    // searched later on.
    PdfTextExtractor::setToolFolderBase(QString());
    QCOMPARE(PdfTextExtractor::toolSearchFolders(QStringLiteral("tools/poppler")),
             QStringList{
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/tools/poppler"))});
}

// An installed program needs two signs at once: its folder is called bin, and the program's share
// folder lies next to it. The last two rows each lack one: the build tree has the share folder but
// runs from src, and home/bin has no share folder.
void TestPdfTextExtractor::installedProgramAlsoLooksInItsPrefixAndUsr_data()
{
    QTest::addColumn<QString>("appDir");   // below a temporary root
    QTest::addColumn<QString>("shareDir"); // made below the root; empty: none
    QTest::addColumn<bool>("installed");
    QTest::newRow("unpacked package") << "usr/bin"
                                      << "usr/share/quillmere-trip-organizer" << true;
    QTest::newRow("local prefix") << "opt/qm/bin"
                                  << "opt/qm/share/quillmere-trip-organizer" << true;
    QTest::newRow("build tree") << "build/release/src"
                                << "build/release/share/quillmere-trip-organizer" << false;
    QTest::newRow("a bin folder without the program's share folder") << "home/bin"
                                                                     << "" << false;
}

void TestPdfTextExtractor::installedProgramAlsoLooksInItsPrefixAndUsr()
{
    QFETCH(QString, appDir);
    QFETCH(QString, shareDir);
    QFETCH(bool, installed);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(appDir));
    if (!shareDir.isEmpty())
        QVERIFY(QDir(root.path()).mkpath(shareDir));
    // The folders have to exist before this call, as the answer depends on what is on the disk.
    const QStringList prefixes = PdfTextExtractor::installedToolPrefixes(QDir(root.path()).filePath(appDir));
    if (!installed) {
        QVERIFY(prefixes.isEmpty());
        return;
    }
    // The prefix is the parent of the program folder: opt/qm/bin/.. becomes opt/qm once cleaned.
    // It is expected before /usr, so the program's own prefix is searched first. For the usr/bin
    // row the two entries still differ, because the first lies below the temporary root.
    const QString prefix = QDir::cleanPath(QDir(root.path()).filePath(appDir + QStringLiteral("/..")));
    QCOMPARE(prefixes, (QStringList{prefix, QStringLiteral("/usr")}));
}

// Follows a statement from the PDF to the parsed rows with only pdftotext in the tools folder. OCR
// is not needed here, so the missing pdftoppm and tesseract must not matter.
void TestPdfTextExtractor::textPdfThroughBundledPoppler()
{
    ToolsFolder tools;
    QVERIFY(tools.linkRealTool(QStringLiteral("poppler"), QStringLiteral("pdftotext")));
    WorkingDirectory cwd(tools.path());

    const PdfExtractionResult result = PdfTextExtractor::extract(m_textPdf);
    QVERIFY2(result.ok, qPrintable(result.log.join(QLatin1Char('\n'))));
    QVERIFY(result.errorText.isEmpty());
    QCOMPARE(result.pages.size(), 2);
    QVERIFY(result.pages.at(0).contains(QStringLiteral("TRUCK NO: 4821")));
    QVERIFY(result.pages.at(1).contains(QStringLiteral("PAGE 2 - SUMMARY")));
    // absoluteFilePath() does not resolve links, so the log is expected to name the path inside
    // the tools folder and not the program that a link there leads to.
    const QString pdftotext = tools.toolPath(QStringLiteral("poppler"), QStringLiteral("pdftotext"));
    // The whole log is compared, so an extra, missing or reordered line fails the test. The count
    // of 59 words covers both pages and changes with statementLines() or the second page written
    // in initTestCase().
    QCOMPARE(result.log,
             QStringList({QStringLiteral("Using pdftotext: ") + QFileInfo(pdftotext).absoluteFilePath(),
                          QStringLiteral("Using bundled Poppler from tools/poppler."),
                          QStringLiteral("Extracted 2 page text block(s) with pdftotext."),
                          QStringLiteral("Extracted %1 characters with pdftotext.").arg(result.text.size()),
                          QStringLiteral("Read the places of 59 word(s) on 2 page(s) with pdftotext.")}));

    // Parsing the extracted text shows that the layout survived well enough for truck number, pay
    // week and rows to be found, which a look at single phrases would not prove.
    const SettlementParseResult parsed =
        SettlementParser::parseFuelDefOnly(m_textPdf, result.text, result.pages);
    QCOMPARE(parsed.truckNumber, QStringLiteral("4821"));
    QCOMPARE(parsed.payweek, QStringLiteral("07/04/2025"));
    QCOMPARE(parsed.rows.size(), 5);
}

// With an empty tools folder the extractor falls back to the pdftotext found on the PATH, and the
// second log line says so.
void TestPdfTextExtractor::pdftotextFromSystemPath()
{
    ToolsFolder tools;
    WorkingDirectory cwd(tools.path());
    const PdfExtractionResult result = PdfTextExtractor::extract(m_textPdf);
    QVERIFY(result.ok);
    // value() gives an empty string for a missing index, so a log that is too short ends in a
    // failed comparison and not in an assertion.
    QCOMPARE(result.log.value(0),
             QStringLiteral("Using pdftotext: ") + realTool(QStringLiteral("pdftotext")));
    QCOMPARE(result.log.value(1), QStringLiteral("Using pdftotext from system PATH fallback."));
}

// The same statement is read once by OCR and once from its text layer, and both must parse to the
// same rows. This compares what the parser makes of the text, so differences in spacing between
// the two readings do not matter.
void TestPdfTextExtractor::imagePdfFallsBackToOcrWithTheSameRows()
{
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    WorkingDirectory cwd(tools.path());

    const PdfExtractionResult ocr = PdfTextExtractor::extract(m_imagePdf);
    QVERIFY2(ocr.ok, qPrintable(ocr.log.join(QLatin1Char('\n'))));
    QVERIFY(ocr.log.contains(
        QStringLiteral("pdftotext returned no usable text. OCR fallback will be attempted.")));
    QVERIFY(ocr.log.contains(QStringLiteral("Rendered 1 page image(s) for OCR.")));
    // The page count and the character count must be the last two lines, in this order, so nothing
    // may be logged after a successful OCR run.
    QCOMPARE(ocr.log.value(ocr.log.size() - 2),
             QStringLiteral("OCR fallback extracted 1 page text block(s)."));
    QCOMPARE(ocr.log.last(), QStringLiteral("OCR fallback extracted %1 characters.").arg(ocr.text.size()));
    QCOMPARE(ocr.pages.size(), 1);

    const PdfExtractionResult text = PdfTextExtractor::extract(m_textPdf);
    QVERIFY(text.ok);
    const SettlementParseResult fromOcr = SettlementParser::parseFuelDefOnly(m_imagePdf, ocr.text, ocr.pages);
    const SettlementParseResult fromText =
        SettlementParser::parseFuelDefOnly(m_textPdf, text.text, text.pages);
    QCOMPARE(fromOcr.truckNumber, QStringLiteral("4821"));
    QCOMPARE(fromOcr.payweek, QStringLiteral("07/04/2025"));
    // The sizes are compared first because the loop uses one index for both lists; a failed
    // QCOMPARE returns here, before at() could reach past the end of the shorter list.
    QCOMPARE(fromOcr.rows.size(), fromText.rows.size());
    for (int i = 0; i < fromOcr.rows.size(); ++i) {
        const ReviewRow& a = fromOcr.rows.at(i);
        const ReviewRow& b = fromText.rows.at(i);
        QCOMPARE(a.description, b.description);
        QCOMPARE(a.trip_no, b.trip_no);
        QCOMPARE(a.amount, b.amount);
        QCOMPARE(a.discount, b.discount);
        QCOMPARE(a.gallons, b.gallons);
    }
}

// A scanned table drawn with rules: the page is read a second time, and every cell comes back.
void TestPdfTextExtractor::ruledScanIsReadAgain()
{
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    WorkingDirectory cwd(tools.path());

    // Sixteen cells, read as four rows of four columns, with the column titles in the first four.
    const QStringList cells{"Date",       "Product", "Gallons",    "Amount", "12/14/2026", "ULSD",
                            "112.40",     "438.25",  "12/14/2026", "DEF",    "9.60",       "41.18",
                            "12/15/2026", "Reefer",  "38.20",      "154.71"};
    // 1700 by 2200 pixels is a Letter page of 8.5 by 11 inches at 200 dots per inch. The writer
    // below uses the same resolution and no margins, so the image fills the page at about its own
    // size.
    QImage image(1700, 2200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is used; an image should not be read
        // while a painter is still active on it.
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        painter.setFont(font);
        painter.setPen(QPen(Qt::black, 3));
        const int left = 150;
        const int top = 300;
        const int width = 300;
        const int height = 60;
        for (int i = 0; i < cells.size(); ++i) {
            // i % 4 picks the column and i / 4 the row. Cell 6, "112.40", gets column 2 and row 1,
            // so its corner is at 150 + 2 * 300 = 750 across and 300 + 1 * 60 = 360 down.
            // Neighbouring cells share an edge, which makes the rules run through the table
            // without gaps.
            const QRect cell(left + (i % 4) * width, top + (i / 4) * height, width, height);
            painter.drawRect(cell);
            // The 12 pixels on each side keep the text off the vertical rules, so letters and
            // lines do not touch.
            painter.drawText(cell.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, cells.at(i));
        }
    }
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("ruled.pdf"));
    {
        // The PDF is complete only when the painter has ended. Leaving this block destroys the
        // painter first and the writer after it, so extract() finds a finished file.
        QPdfWriter writer(pdf);
        writer.setResolution(200);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    }
    const PdfExtractionResult ocr = PdfTextExtractor::extract(pdf);
    QVERIFY2(ocr.ok, qPrintable(ocr.log.join(QLatin1Char('\n'))));
    QVERIFY2(ocr.log.contains(QStringLiteral("OCR page 1 was read again for its table rules.")),
             qPrintable(ocr.log.join(QLatin1Char('\n'))));
    // OCR can take a piece of a rule for a bar or bracket at the edge of a word. The pattern
    // strips such signs from both ends only: "|ULSD]" becomes "ULSD", while a sign inside a word
    // stays and makes the cell count as not found.
    QStringList read;
    for (const StatementWord& word : ocr.words.value(0).words)
        read << QString(word.text).remove(QRegularExpression(QStringLiteral("^[|\\[\\]{}]+|[|\\[\\]{}]+$")));
    for (const QString& cell : cells)
        QVERIFY2(read.contains(cell), qPrintable(cell + QStringLiteral(" not in ") + read.join(' ')));

    // a page without rules is read once
    const PdfExtractionResult plain = PdfTextExtractor::extract(m_imagePdf);
    QVERIFY(plain.ok);
    QVERIFY(!plain.log.join(QLatin1Char('\n')).contains(QStringLiteral("read again")));
}

// With no OCR tools in the folder, the log must show where each of the three was looked for, so a
// user can see where to put them.
void TestPdfTextExtractor::missingOcrToolsListEveryTriedPath()
{
    ToolsFolder tools;
    WorkingDirectory cwd(tools.path());
    const PdfExtractionResult result = PdfTextExtractor::extract(m_imagePdf);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, verifyText(tools.path()));

    // The order of these lines is part of the check: pdftoppm, tesseract, the language data, then
    // the closing message. The tessdata part lists folders without a file name, hence the empty
    // name.
    QStringList expected{QStringLiteral("OCR tool check failed."), QStringLiteral("Checked for pdftoppm:")};
    expected << indented(candidatesFor(QStringLiteral("tools/poppler"), QStringLiteral("pdftoppm")))
             << QStringLiteral("Checked for tesseract:")
             << indented(candidatesFor(QStringLiteral("tools/tesseract"), QStringLiteral("tesseract")))
             << QStringLiteral("Checked for tessdata/eng.traineddata:")
             << indented(candidatesFor(QStringLiteral("tools/tesseract/tessdata"), QString()))
             << verifyText(tools.path());
    // Only the tail of the log is compared. The lines before it come from the pdftotext attempt
    // and depend on which pdftotext the machine has.
    QCOMPARE(result.log.mid(result.log.size() - expected.size()), expected);
    QVERIFY(result.log.contains(
        QStringLiteral("pdftotext returned no usable text. OCR fallback will be attempted.")));
}

// A folder exists on the disk but is still refused, so the extractor has to ask for a file and not
// just for something at that path.
void TestPdfTextExtractor::notAFileFails_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("folder") << QDir::tempPath();
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/statement.pdf");
    QTest::newRow("empty path") << QString();
}

void TestPdfTextExtractor::notAFileFails()
{
    QFETCH(QString, path);
    const PdfExtractionResult result =
        PdfTextExtractor::extract(path == QDir::tempPath() ? m_files.path() : path);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, QStringLiteral("PDF file does not exist."));
    // The single log line shows that the path is checked before any tool is looked up; otherwise a
    // line about pdftotext would come first.
    QCOMPARE(result.log, QStringList{QStringLiteral("PDF file does not exist.")});
}

// Each row holds the bytes of a file, the exit code expected from pdftoppm and the cause shown to
// the user. The text in brackets is Poppler's own wording, so another Poppler may need other rows.
void TestPdfTextExtractor::damagedPdfsNameTheCause_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("cause");

    // Relies on initTestCase() having written the scan, which Qt Test calls before any data
    // function.
    QFile scan(m_imagePdf);
    QVERIFY(scan.open(QIODevice::ReadOnly));
    const QByteArray whole = scan.readAll();
    // The shared start of the two PDFs written by hand: object 1 is the catalog and refers to
    // object 2 for the pages, which each row then defines in its own way.
    const QByteArray catalog = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    QTest::newRow("not a PDF") << QByteArray("this is plain text, not a PDF\n") << 1
                               << "The file is not a PDF (May not be a PDF file).";
    // A PDF keeps its cross-reference table at the end, so the first half of the file has a valid
    // header but no table.
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << 1
                               << "The PDF is damaged or incomplete (Couldn't read xref table).";
    // The page tree is well formed but empty. pdftoppm ends with 99 here and not with 1, so the
    // cause cannot be tied to one exit code.
    QTest::newRow("no pages") << catalog + "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                                           "trailer << /Root 1 0 R >>\n%%EOF\n"
                              << 99 << "The PDF has no pages (Invalid page count 0).";
    // The trailer's /Encrypt entry refers to object 4, which names the standard security handler;
    // without that entry this would be an ordinary file with one empty page. The advice after the
    // bracket is expected for this cause alone.
    QTest::newRow("password-protected")
        << catalog +
               "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\n"
               "4 0 obj << /Filter /Standard /V 1 /R 2 /O <0123456789abcdef0123456789abcdef0123456789abcdef"
               "0123456789abcdef> /U <fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210> "
               "/P -4 >> endobj\ntrailer << /Root 1 0 R /Encrypt 4 0 R /ID "
               "[<00112233445566778899aabbccddeeff>"
               "<00112233445566778899aabbccddeeff>] >>\n%%EOF\n"
        << 1 << "The PDF is password-protected (Incorrect password). Remove the password and scan it again.";
}

// Both Poppler programs fail on these files. The failure of pdftotext only leads on to the OCR
// attempt, and the failure of pdftoppm then ends the extraction and provides the message with the
// cause.
void TestPdfTextExtractor::damagedPdfsNameTheCause()
{
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QString, cause);
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("damaged.pdf"));
    QVERIFY(Fixture::writeTextFile(pdf, content));

    const PdfExtractionResult result = PdfTextExtractor::extract(pdf);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText,
             QStringLiteral("pdftoppm failed with exit code %1. OCR image rendering did not complete. ")
                     .arg(exitCode) +
                 cause);
    // The exit code of pdftotext is left open, as the rows state only that of pdftoppm; so just
    // the start and end of the line are compared.
    bool pdftotextFailed = false;
    for (const QString& line : result.log)
        pdftotextFailed =
            pdftotextFailed || (line.startsWith(QStringLiteral("pdftotext failed with exit code ")) &&
                                line.endsWith(QStringLiteral(". OCR fallback will be attempted.")));
    QVERIFY2(pdftotextFailed, qPrintable(result.log.join(QLatin1Char('\n'))));
    QVERIFY(result.pages.isEmpty());
}

void TestPdfTextExtractor::plantedToolsInSharedFoldersAreNeverRun()
{
    // anyone may create /tmp/tools; a tesseract planted there must never run, whatever the working folder
    QLockFile lock(QDir::cleanPath(QStringLiteral("/tmp/quillmere-planted-tools.lock")));
    QVERIFY(lock.tryLock(120000));
    const QString planted = QStringLiteral("/tmp/tools/tesseract/tesseract");
    const QString marker = QDir(m_files.path()).filePath(QStringLiteral("planted-ran"));
    // Has to be read before anything is created, because it later decides whether the folder may
    // be removed.
    const bool existed = QFileInfo::exists(QStringLiteral("/tmp/tools"));
    // a /tmp/tools of someone else is left as it is; the log must still never name it
    if (!existed) {
        QVERIFY(QDir().mkpath(QStringLiteral("/tmp/tools/tesseract/tessdata")));
        QVERIFY(QDir().mkpath(QStringLiteral("/tmp/tools/poppler")));
        // Running either script would create the marker file, so its absence at the end shows that
        // neither was started.
        for (const QString& path : {planted, QStringLiteral("/tmp/tools/poppler/pdftoppm")}) {
            QVERIFY(Fixture::writeTextFile(path, "#!/bin/sh\ntouch \"" + QFile::encodeName(marker) + "\"\n"));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QVERIFY(Fixture::writeTextFile(QStringLiteral("/tmp/tools/tesseract/tessdata/eng.traineddata"), ""));
    }
    // Runs on every way out of the function from here on, including the early return of a failed
    // check, so the planted folder does not stay behind for the next run.
    const auto removePlanted = qScopeGuard([existed] {
        if (!existed)
            QDir(QStringLiteral("/tmp/tools")).removeRecursively();
    });

    // The explicit template puts this folder directly into /tmp and not into m_tmp. From a/b
    // inside it, ../../../tools is /tmp/tools, so a search that climbs up from the working folder
    // would come across the planted programs.
    QTemporaryDir deep(QStringLiteral("/tmp/quillmere-cwd-XXXXXX"));
    const QString cwdPath = QDir(deep.path()).filePath(QStringLiteral("a/b"));
    QVERIFY(QDir().mkpath(cwdPath));
    WorkingDirectory cwd(cwdPath);
    ToolsFolder tools; // holds no tools
    const PdfExtractionResult result = PdfTextExtractor::extract(m_imagePdf);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, verifyText(tools.path()));
    QVERIFY(!QFileInfo::exists(marker));
    // Even a refused candidate would be listed in the log, so no mention of the folder means that
    // it was not considered at all.
    for (const QString& line : result.log)
        QVERIFY2(!line.contains(QStringLiteral("/tmp/tools")), qPrintable(line));
}

// A complete set of tools is present, yet the extraction must end as if the OCR tools were
// missing, because anyone who can write to a folder can replace the programs in it.
void TestPdfTextExtractor::toolsOthersCanWriteAreRefused()
{
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    const QString folder =
        QFileInfo(tools.toolPath(QStringLiteral("tesseract"), QStringLiteral("tesseract"))).path();
    // Each hexadecimal digit holds the read, write and run bits of one class in Qt's flags: owner,
    // user, group and others. 0x7777 thus gives full access to everybody, like mode 777 in the
    // shell.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    const PdfExtractionResult result = PdfTextExtractor::extract(m_imagePdf);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, verifyText(tools.path()));
    // The refusal names the program first and then the folder, since it is the folder's permission
    // that counts here. It gives the user the reason which the general error text does not
    // contain.
    QVERIFY2(result.log.contains(
                 QStringLiteral("  Refused %1/tesseract: other users can write to %1.").arg(folder)),
             qPrintable(result.log.join(QLatin1Char('\n'))));
}

void TestPdfTextExtractor::toolFileOthersCanWriteIsRefused()
{
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    // a copy of the real program, in a folder only the user may write, that anyone may overwrite
    const QString tesseract = tools.toolPath(QStringLiteral("tesseract"), QStringLiteral("tesseract"));
    // The real path has to be resolved before the entry is removed, because canonicalFilePath()
    // returns an empty string for a path that no longer exists.
    const QString real = QFileInfo(tesseract).canonicalFilePath();
    // QFile::copy() does not overwrite, so the old entry must go first. Changing permissions
    // through a link would also act on the linked program, which is why a separate copy is used.
    QVERIFY(QFile::remove(tesseract));
    QVERIFY(QFile::copy(real, tesseract));
    QVERIFY(QFile::setPermissions(tesseract, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    const PdfExtractionResult result = PdfTextExtractor::extract(m_imagePdf);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, verifyText(tools.path()));
    // Both places in the message name the file, unlike the refusal for a folder, where the second
    // place names the folder.
    QVERIFY2(result.log.contains(QStringLiteral("  Refused %1: other users can write to %1.").arg(tesseract)),
             qPrintable(result.log.join(QLatin1Char('\n'))));
}

// The working folder is where the PDFs are, so the bare file name is valid. Reading by that name
// and by the full path must give the same text.
void TestPdfTextExtractor::relativePathReadsTheSameFile()
{
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    WorkingDirectory cwd(m_files.path());
    const PdfExtractionResult relative = PdfTextExtractor::extract(QStringLiteral("statement.pdf"));
    const PdfExtractionResult absolute = PdfTextExtractor::extract(m_textPdf);
    QVERIFY2(relative.ok, qPrintable(relative.log.join(QLatin1Char('\n'))));
    QCOMPARE(relative.text, absolute.text);
}

// Stand-in scripts: $3 of pdftotext is its output file, the last argument of pdftoppm the image prefix, $1 of
// tesseract the image.
void TestPdfTextExtractor::standInTools_data()
{
    // The first three columns are the bodies of the scripts, the others describe the result. The
    // log lines need only occur somewhere in the log, so a row lists just those that matter to it.
    QTest::addColumn<QByteArray>("pdftotext");
    QTest::addColumn<QByteArray>("pdftoppm");
    QTest::addColumn<QByteArray>("tesseract");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QStringList>("expectedLogLines");

    // Writes nothing but spaces and line breaks. That counts as no usable text and sends the
    // extraction on to OCR, although pdftotext itself ended well.
    const QByteArray blank = "printf '  \\n \\n' > \"$3\"";
    // what the blank pdftotext wrote stays the result's text until OCR has read pages
    const QString blankText = QStringLiteral("  \n \n");
    const QByteArray threePages = rangeRenderer(3);
    // Prints the name of the image as its recognised text, so the result shows which page was read
    // and where its text ended up.
    const QByteArray readName = "basename \"$1\"";

    // The last form feed closes page B and does not open a fourth page, which leaves three: "A", a
    // line break, and "B". Three letters or line breaks and three form feeds make the 6
    // characters. The other two tools would exit with 9 if called, which must not happen here.
    QTest::newRow("form feeds split pages, a lone line break counts")
        << QByteArray("printf 'A\\f\\n\\fB\\f' > \"$3\"") << QByteArray("exit 9") << QByteArray("exit 9")
        << true << QString() << QStringLiteral("A\f\n\fB\f") << 3
        << QStringList{QStringLiteral("Extracted 3 page text block(s) with pdftotext."),
                       QStringLiteral("Extracted 6 characters with pdftotext.")};
    QTest::newRow("text without form feed is one page")
        << QByteArray("printf 'TRUCK 1' > \"$3\"") << QByteArray("exit 9") << QByteArray("exit 9") << true
        << QString() << QStringLiteral("TRUCK 1") << 1
        << QStringList{QStringLiteral("Extracted 1 page text block(s) with pdftotext.")};
    // The delay lets the other pages finish first if they are read at the same time, yet the text
    // must follow the page numbers. Pages are joined by line break, form feed, line break: three
    // names of 10 characters and two joints of 3 make 36.
    QTest::newRow("pages keep their order when page 1 is read last")
        << blank << threePages << QByteArray("case \"$1\" in *-1.pgm) sleep 0.5;; esac; basename \"$1\"")
        << true << QString() << QStringLiteral("page-1.pgm\n\f\npage-2.pgm\n\f\npage-3.pgm") << 3
        << QStringList{QStringLiteral("pdftotext returned no usable text. OCR fallback will be attempted."),
                       QStringLiteral("Rendered 3 page image(s) for OCR."),
                       QStringLiteral("OCR page 3 produced 10 characters."),
                       QStringLiteral("OCR fallback extracted 3 page text block(s)."),
                       QStringLiteral("OCR fallback extracted 36 characters.")};
    // Page 2 prints nothing, and its two joints then stand next to each other. Dropping the page
    // would shift page 3 to the place of page 2. The blanks around X are trimmed from each page's
    // text.
    QTest::newRow("an empty OCR page still counts")
        << blank << threePages << QByteArray("case \"$1\" in *-2.pgm) exit 0;; esac; echo ' X '") << true
        << QString() << QStringLiteral("X\n\f\n\n\f\nX") << 3
        << QStringList{QStringLiteral("OCR page 2 produced 0 characters.")};
    // A failing pdftotext does not end the extraction. Its message goes to the log, and the pages
    // are read by OCR as for a scan.
    QTest::newRow("pdftotext exits non-zero")
        << QByteArray("echo 'broken input' >&2; exit 3") << threePages << readName << true << QString()
        << QStringLiteral("page-1.pgm\n\f\npage-2.pgm\n\f\npage-3.pgm") << 3
        << QStringList{QStringLiteral("pdftotext stderr: broken input"),
                       QStringLiteral("pdftotext failed with exit code 3. OCR fallback will be attempted.")};
    // exec replaces the shell with sleep, so stopping the started process stops the sleep as well;
    // otherwise it could live on as a child of the ended shell. A tool stopped by its time-out is
    // reported with exit code -1.
    QTest::newRow("pdftotext hangs past its time-out")
        << QByteArray("exec sleep 30") << threePages << readName << true << QString()
        << QStringLiteral("page-1.pgm\n\f\npage-2.pgm\n\f\npage-3.pgm") << 3
        << QStringList{QStringLiteral("pdftotext failed with exit code -1. OCR fallback will be attempted.")};
    // One unreadable page fails the whole document. Pages 1 and 2 could be read, but no pages are
    // returned, so a caller does not take a part of a statement for the whole.
    QTest::newRow("tesseract fails on page 3")
        << blank << threePages
        << QByteArray("case \"$1\" in *-3.pgm) echo 'page 3 unreadable' >&2; exit 1;; esac; basename \"$1\"")
        << false << QStringLiteral("Tesseract OCR failed on page 3 with exit code 1.") << blankText << 0
        << QStringList{QStringLiteral("tesseract page 3 stderr: page 3 unreadable"),
                       QStringLiteral("Tesseract OCR failed on page 3 with exit code 1.")};
    // Each page would hang here, and the error must name page 1, the first in page order.
    QTest::newRow("tesseract hangs past its time-out")
        << blank << threePages << QByteArray("exec sleep 30") << false
        << QStringLiteral("Tesseract OCR failed on page 1 with exit code -1.") << blankText << 0
        << QStringList{};
    QTest::newRow("pdftoppm fails")
        << blank << QByteArray("echo 'cannot render' >&2; exit 2") << readName << false
        << QStringLiteral("pdftoppm failed with exit code 2. OCR image rendering did not complete.")
        << blankText << 0 << QStringList{QStringLiteral("pdftoppm stderr: cannot render")};
    QTest::newRow("pdftoppm hangs past its time-out")
        << blank << QByteArray("exec sleep 30") << readName << false
        << QStringLiteral("pdftoppm failed with exit code -1. OCR image rendering did not complete.")
        << blankText << 0 << QStringList{};
    // An exit code of 0 is not enough: the extractor also has to find page images, or it must
    // report that there are none.
    QTest::newRow("pdftoppm renders nothing")
        << blank << QByteArray("exit 0") << readName << false
        << QStringLiteral("pdftoppm did not produce any page images for OCR.") << blankText << 0
        << QStringList{};
    // The three pages are read but empty, so the text consists of the two joints alone. Unlike in
    // the rows where a tool fails, OCR has finished here, and its text and page count replace
    // those of pdftotext.
    QTest::newRow("OCR reads only blanks")
        << blank << threePages << QByteArray("echo '   '") << false
        << QStringLiteral("OCR completed but returned no readable text.") << QStringLiteral("\n\f\n\n\f\n")
        << 3 << QStringList{QStringLiteral("OCR page 3 produced 0 characters.")};
}

// Puts the three scripts of a row into a tools folder, extracts once and compares the result with
// the expected columns.
void TestPdfTextExtractor::standInTools()
{
    QFETCH(QByteArray, pdftotext);
    QFETCH(QByteArray, pdftoppm);
    QFETCH(QByteArray, tesseract);
    QFETCH(bool, ok);
    QFETCH(QString, errorText);
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(QStringList, expectedLogLines);

    ToolsFolder tools;
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), pdftotext));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"), pdftoppm));
    QVERIFY(tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"), tesseract));
    QVERIFY(tools.addStandInTessdata());
    WorkingDirectory cwd(tools.path());
    // generous for the quick stand-ins, short enough that the hanging ones end the test soon
    PdfTextExtractor::setToolTimeouts(ToolTimeouts{500, 500, 2000});

    const PdfExtractionResult result = PdfTextExtractor::extract(m_textPdf);
    const QString log = result.log.join(QLatin1Char('\n'));
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.errorText, errorText);
    // A failure must also be the last thing in the log, so the log read on its own ends with the
    // reason.
    if (!errorText.isEmpty())
        QCOMPARE(result.log.last(), errorText);
    QCOMPARE(result.text, text);
    QCOMPARE(int(result.pages.size()), pageCount);
    for (const QString& line : expectedLogLines)
        QVERIFY2(result.log.contains(line), qPrintable(line + QStringLiteral("\n--- log:\n") + log));

    const QString timedOut = QStringLiteral("Process timed out: ");
    // The scripts that hang are recognised by their text. For these, the log must show the
    // time-out in the place where the tool's own error output would stand, with the full path of
    // the script.
    if (pdftotext.contains("sleep 30"))
        QVERIFY(result.log.contains(QStringLiteral("pdftotext stderr: ") + timedOut +
                                    tools.toolPath(QStringLiteral("poppler"), QStringLiteral("pdftotext"))));
    if (pdftoppm.contains("sleep 30"))
        QVERIFY(result.log.contains(QStringLiteral("pdftoppm stderr: ") + timedOut +
                                    tools.toolPath(QStringLiteral("poppler"), QStringLiteral("pdftoppm"))));
    if (tesseract.contains("sleep 30"))
        QVERIFY(
            result.log.contains(QStringLiteral("tesseract page 1 stderr: ") + timedOut +
                                tools.toolPath(QStringLiteral("tesseract"), QStringLiteral("tesseract"))));
}

// A file without the right to execute is found as a tool but cannot be started. The log must say
// so and go on to OCR, which has no tools here and ends the extraction.
void TestPdfTextExtractor::toolThatCannotStart()
{
    ToolsFolder tools;
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), "exit 0"));
    const QString pdftotext = tools.toolPath(QStringLiteral("poppler"), QStringLiteral("pdftotext"));
    QVERIFY(QFile::setPermissions(pdftotext, QFile::ReadOwner | QFile::WriteOwner));
    WorkingDirectory cwd(tools.path());

    const PdfExtractionResult result = PdfTextExtractor::extract(m_textPdf);
    QVERIFY(!result.ok);
    // Entries 0 and 1 say which pdftotext is used, so the failed start is expected in entry 2 and
    // its result in entry 3.
    QCOMPARE(result.log.value(2), QStringLiteral("pdftotext stderr: Could not start process: ") + pdftotext);
    QCOMPARE(result.log.value(3),
             QStringLiteral("pdftotext failed with exit code -1. OCR fallback will be attempted."));
    QCOMPARE(result.errorText, verifyText(tools.path()));

    // Calls runTool() directly to see its outputs. The values set beforehand make a change
    // visible: the exit code must turn from 0 to -1, while the output text must stay as it was.
    QString out = QStringLiteral("untouched");
    QString error;
    int exitCode = 0;
    QVERIFY(!PdfTextExtractor::runTool(pdftotext, {}, QString(), 1000, &out, &error, &exitCode));
    QCOMPARE(error, QStringLiteral("Could not start process: ") + pdftotext);
    QCOMPARE(exitCode, -1);
    QCOMPARE(out, QStringLiteral("untouched"));
}

// The first column says which call hangs, and the test chooses its scripts and the moment to
// cancel by it. "pdftotext -bbox-layout" is the second call of pdftotext, which reads the places
// of the words after the text has been read.
void TestPdfTextExtractor::cancelledExtractionLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("hangingTool");
    QTest::addColumn<QString>("stoppedLine");
    QTest::newRow("during pdftotext") << "pdftotext"
                                      << "pdftotext was stopped at the user's request.";
    // the text is read, and its word places hang
    QTest::newRow("during the word places") << "pdftotext -bbox-layout"
                                            << "pdftotext was stopped at the user's request.";
    QTest::newRow("during rendering") << "pdftoppm"
                                      << "pdftoppm was stopped at the user's request.";
    QTest::newRow("during OCR") << "tesseract"
                                << "tesseract was stopped at the user's request.";
}

// Cancels while one chosen tool is hanging. The extraction must stop that tool, return neither
// text nor pages, and clear its temporary files.
void TestPdfTextExtractor::cancelledExtractionLeavesNothingBehind()
{
    QFETCH(QString, hangingTool);
    QFETCH(QString, stoppedLine);

    ToolsFolder tools;
    const QByteArray hang = "exec sleep 30";
    const bool hangingPlaces = hangingTool == QLatin1String("pdftotext -bbox-layout");
    // A sign between script and test: the pdftotext script creates this file next to itself once
    // the text is written, so the test knows that the next call is the one for the word places.
    const QString textDone = tools.toolPath(QStringLiteral("poppler"), QStringLiteral("text-done"));
    // For the word places, one script serves both calls and tells them apart by the first
    // argument: the plain call writes "TRUCK 1", the call with -bbox-layout hangs. In the other
    // cases a single space is written, which leads on to rendering and OCR.
    const QByteArray text =
        hangingPlaces ? "case \"$1\" in -bbox-layout) exec sleep 30;; *) printf 'TRUCK 1' > \"$3\"; : > "
                        "\"$(dirname \"$0\")/text-done\";; esac"
                      : "printf ' ' > \"$3\"";
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"),
                              hangingTool == QLatin1String("pdftotext") ? hang : text));
    // The hanging pdftoppm first creates an image, so at the time of the cancel there is a
    // half-finished rendering to be cleared away.
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"),
                              hangingTool == QLatin1String("pdftoppm")
                                  ? QByteArray("eval p=\\${$#}; : > \"$p-1.pgm\"; exec sleep 30")
                                  : rangeRenderer(2)));
    QVERIFY(tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"),
                              hangingTool == QLatin1String("tesseract") ? hang : "echo text"));
    QVERIFY(tools.addStandInTessdata());
    WorkingDirectory cwd(tools.path());

    QStringList steps;
    // Once set it stays set, so the answer to later polls cannot go back to no.
    bool cancelNow = false;
    ExtractionObserver observer;
    observer.progress = [&](const QString& step, int page, int pageCount) {
        steps << QStringLiteral("%1 [%2/%3]").arg(step).arg(page).arg(pageCount);
    };
    // Called repeatedly during the extraction. The steps seen so far tell which tool is at work;
    // only for the word places is the file from the script used.
    observer.cancelRequested = [&] {
        // cancel as soon as the hanging tool has been announced
        if (hangingPlaces)
            return cancelNow = cancelNow || QFileInfo::exists(textDone);
        for (const QString& step : steps)
            cancelNow =
                cancelNow ||
                step.contains(hangingTool == QLatin1String("pdftotext")  ? QStringLiteral("pdftotext")
                              : hangingTool == QLatin1String("pdftoppm") ? QStringLiteral("Rendering")
                                                                         : QStringLiteral("Reading page"));
        return cancelNow;
    };
    QElapsedTimer clock;
    clock.start();
    const PdfExtractionResult result = PdfTextExtractor::extract(m_textPdf, &observer);
    // The script would sleep for 30 seconds and the time-outs are not shortened here, so an end
    // within 10 seconds must come from the cancel.
    QVERIFY2(clock.elapsed() < 10000, "the hanging tool was not stopped at once");
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, PdfTextExtractor::kCancelledText);
    QCOMPARE(result.log.mid(result.log.size() - 2),
             QStringList({stoppedLine, PdfTextExtractor::kCancelledText}));
    // Holds for the word places too, where "TRUCK 1" had already been read: a cancelled extraction
    // gives no partial text.
    QVERIFY(result.text.isEmpty());
    QVERIFY(result.pages.isEmpty());
    // Shows that progress carries the page and the page count; rangeRenderer(2) provides the two
    // pages.
    if (hangingTool == QLatin1String("tesseract"))
        QVERIFY2(steps.contains(QStringLiteral("Reading page 1 of 2 with OCR... [1/2]")),
                 qPrintable(steps.join(QLatin1Char('\n'))));
    // cleanup() checks that the temporary folder is empty again
}

void TestPdfTextExtractor::cancelBetweenQuickOcrPages()
{
    // pages that each read faster than the cancel button is polled must still stop at the next page
    ToolsFolder tools;
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), "printf ' ' > \"$3\""));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"), rangeRenderer(200)));
    QVERIFY(tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"), "echo text"));
    QVERIFY(tools.addStandInTessdata());
    WorkingDirectory cwd(tools.path());

    // Holds the highest page announced so far. Taking the maximum keeps a later report with a
    // lower page number from withdrawing the cancel.
    int lastPage = 0;
    ExtractionObserver observer;
    observer.progress = [&](const QString&, int page, int) { lastPage = std::max(lastPage, page); };
    // the user presses Cancel while page 2 is announced
    observer.cancelRequested = [&] { return lastPage >= 2; };
    const PdfExtractionResult result = PdfTextExtractor::extract(m_textPdf, &observer);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorText, PdfTextExtractor::kCancelledText);
    // With 200 pages waiting, page 3 must not even be announced, so the request has to be checked
    // between two pages and not only while a tool is running.
    QCOMPARE(lastPage, 2);
    QCOMPARE(result.log.mid(result.log.size() - 2),
             QStringList({QStringLiteral("tesseract was stopped at the user's request."),
                          PdfTextExtractor::kCancelledText}));
}

void TestPdfTextExtractor::longScanIsLimitedPerPage()
{
    // 300 pages whose rendering together takes far longer than one page may: each range and page has its
    // own limit, so the scan reads to the end in page order
    ToolsFolder tools;
    // a form feed per page, as pdftotext writes for pages without text
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"),
                              "i=0; while [ $i -lt 300 ]; do printf '\\f'; i=$((i+1)); done > \"$3\""));
    // The pause is added to each call of pdftoppm, not to each page, as it stands after the loop
    // that creates the images.
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"),
                              rangeRenderer(300, "sleep 0.1")));
    QVERIFY(
        tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"), "basename \"$1\" .pgm"));
    QVERIFY(tools.addStandInTessdata());
    // Three separate limits in milliseconds. They apply to single tool runs, and their size does
    // not have to grow with the number of pages.
    PdfTextExtractor::setToolTimeouts(ToolTimeouts{5000, 1000, 5000});

    const PdfExtractionResult result = PdfTextExtractor::extract(m_textPdf);
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QCOMPARE(result.pages.size(), 300);
    // The page texts are the image names without .pgm, so page 10 must be at index 9. Sorting the
    // images by name would fail here, because page-10 comes before page-2 in that order.
    for (int page = 1; page <= 300; ++page)
        QCOMPARE(result.pages.at(page - 1), QStringLiteral("page-%1").arg(page));
    QVERIFY(result.log.contains(QStringLiteral("Rendered 300 page image(s) for OCR.")));
}

// Checks a long document with a text layer and reports how long extraction and parsing take. The
// times are only printed, so a slow machine does not fail the test.
void TestPdfTextExtractor::fiftyPageTextPdf()
{
    QList<QStringList> pages;
    for (int page = 1; page <= 50; ++page) {
        // Each page repeats the same statement and differs only in its last line, which shows
        // later that page 50 is in the last place.
        QStringList lines = statementLines();
        lines << QStringLiteral("PAGE %1 OF 50").arg(page);
        pages << lines;
    }
    const QString path = QDir(m_files.path()).filePath(QStringLiteral("fifty.pdf"));
    QVERIFY(writeTextPdf(path, pages));
    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    WorkingDirectory cwd(tools.path());

    QElapsedTimer clock;
    clock.start();
    const PdfExtractionResult result = PdfTextExtractor::extract(path);
    // Taken before parsing starts, so the time for parsing below is the total minus this value.
    const qint64 extractMs = clock.elapsed();
    const SettlementParseResult parsed = SettlementParser::parseFuelDefOnly(path, result.text, result.pages);
    qInfo("50-page text PDF: extraction %lld ms, parsing %lld ms", extractMs, clock.elapsed() - extractMs);
    QVERIFY(result.ok);
    QCOMPARE(result.pages.size(), 50);
    QVERIFY(result.pages.at(49).contains(QStringLiteral("PAGE 50 OF 50")));
    // 5 rows on each of 50 pages make 250. The rows are the same on every page, so the parser must
    // not merge equal rows from different pages.
    QCOMPARE(parsed.rows.size(), 250);
}

// Creates the application object before the tests run, which applicationDirPath() and drawing text
// need. The .moc file has to be included after it because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(TestPdfTextExtractor)
#include "tst_pdftextextractor.moc"
