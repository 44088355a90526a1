/*
 * Tests the limits that PdfTextExtractor keeps during OCR: image size per page, memory for pages
 * in flight, the end of stopped tools with their children, and the removal of work folders left by
 * killed runs. Most tests put shell scripts in place of the Poppler and Tesseract tools; the
 * scripts leave marks in files, such as page counts or a process id, which the test reads
 * afterwards. Settings of the extractor are static, so init resets them, and cleanup demands that
 * the temporary folder is empty again. The program also serves as its own child process: main
 * branches to holdWorkFolder when the first argument asks for it.
 */
#include "statements/PdfTextExtractor.h"
#include "support/PdfTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <sys/time.h>
#include <unistd.h>

using namespace PdfTestSupport;

// How huge pages, memory, stopped tools and killed runs are kept in bounds while a PDF is read with OCR.
class TestOcrBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void resolutionKeepsImagesUnderTheLimit_data();
    void resolutionKeepsImagesUnderTheLimit();
    void pageSizesFromPdfinfo_data();
    void pageSizesFromPdfinfo();
    void largePageIsReadAtALowerResolution_data();
    void largePageIsReadAtALowerResolution();
    void pagesInFlightStayWithinTheBudget_data();
    void pagesInFlightStayWithinTheBudget();
    void stoppedToolTakesItsChildrenWithIt_data();
    void stoppedToolTakesItsChildrenWithIt();
    void killedRunsFoldersAreRemovedAtStart();

private:
    QTemporaryDir m_tmp; // TMPDIR of the extractions
    // Kept apart from m_tmp, so that cleanup can demand an empty m_tmp while the PDFs stay for the
    // next test.
    QTemporaryDir m_files;
    QString m_letterPdf;
};

namespace {

const QString kSeparator = QStringLiteral("\n--- log:\n");

QString logOf(const PdfExtractionResult& result)
{
    return result.log.join(QLatin1Char('\n'));
}

// Ended, or a zombie that only waits for a parent to collect it.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or a ')'. Searching for the last ')' and skipping it and one space finds the
    // letter whatever the name is.
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return state == "Z" || state == "X";
}

// Stand-in pdfinfo for pages of the given size, printed as pdfinfo -box prints them.
QByteArray pdfinfoFor(int pages, const QByteArray& width, const QByteArray& height)
{
    // Width and height go into the script as text, so the caller decides the decimals. The loop
    // prints one MediaBox line per page, numbered from 1.
    return "echo 'Pages:           " + QByteArray::number(pages) + "'; i=1; while [ $i -le " +
           QByteArray::number(pages) +
           " ]; do printf 'Page %4d MediaBox:      0.00     0.00 %8s %8s\\n' $i " + width + " " + height +
           "; i=$((i+1)); done";
}

// Stand-in pdftoppm that renders the -f/-l range of a document of N pages; each page it renders is marked
// in flight until the stand-in tesseract has read it.
QByteArray trackingRenderer(int pages, const QString& flight)
{
    const QByteArray folder = QFile::encodeName(flight);
    // The eval picks the last argument, the prefix of the image files, and must run before the
    // shifts use the arguments up. The loop stops at the smaller of -l and the page count. After
    // each mark the number of marks is appended to a file beside the folder, not in it, so that
    // the file is not counted itself.
    return "eval p=\\${$#}; f=1; l=1; while [ $# -gt 0 ]; do case \"$1\" in -f) f=$2;; -l) l=$2;; esac; "
           "shift; "
           "done; i=$f; while [ $i -le $l ] && [ $i -le " +
           QByteArray::number(pages) + " ]; do : > '" + folder + "'/$i; ls '" + folder + "' | wc -l >> '" +
           folder + "'.counts; : > \"$p-$i.pgm\"; i=$((i+1)); done";
}

QByteArray trackingReader(const QString& flight)
{
    const QByteArray folder = QFile::encodeName(flight);
    // The page number is cut out of the image name: a name ending in "-3.pgm" gives 3, the name of
    // the mark to remove. The short sleep keeps pages in flight long enough for an overlap to show
    // in the counts.
    return "n=${1##*-}; n=${n%.pgm}; sleep 0.2; rm -f '" + folder + "'/$n; echo page $n";
}

// The child of killedRunsFoldersAreRemovedAtStart: starts reading a scan whose rendering hangs, says so on
// its standard output and waits there until it is killed.
int holdWorkFolder(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Needs the program name, the switch, the tool folder and the PDF, in that order.
    if (argc < 4)
        return 2;
    PdfTextExtractor::setToolFolderBase(QString::fromLocal8Bit(argv[2]));
    ExtractionObserver observer;
    observer.progress = [](const QString& step, int, int) {
        if (step.startsWith(QLatin1String("Rendering"))) {
            std::fputs("ready\n", stdout);
            // Standard output is a pipe here and therefore buffered; without the flush the parent
            // would wait for "ready" in vain.
            std::fflush(stdout);
        }
    };
    PdfTextExtractor::extract(QString::fromLocal8Bit(argv[3]), &observer);
    // Reached only if the extraction ends by itself, which is not what the parent wants, hence an
    // exit code other than 0.
    return 1;
}

} // namespace

void TestOcrBounds::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(m_files.isValid());
    m_letterPdf = QDir(m_files.path()).filePath(QStringLiteral("letter.pdf"));
    QVERIFY(writeTextPdf(m_letterPdf, {statementLines()}));
    if (realTool(QStringLiteral("pdfinfo")).isEmpty() || realTool(QStringLiteral("tesseract")).isEmpty() ||
        realTessdataFolder().isEmpty())
        QFAIL("Poppler and Tesseract with English data must be installed (scripts/install-deps.sh).");
}

void TestOcrBounds::init()
{
    // Runs before each data row, so a budget, process count or time-out set by one row cannot
    // reach the next. Child processes inherit TMPDIR, which puts the work folders of
    // killedRunsFoldersAreRemovedAtStart in m_tmp as well.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    PdfTextExtractor::setToolTimeouts(ToolTimeouts{});
    PdfTextExtractor::setOcrMemoryBudget(0);
    PdfTextExtractor::setOcrProcessCount(0);
}

void TestOcrBounds::cleanup()
{
    // every extraction removes its work folder, however it ended
    const QStringList left =
        QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The leftovers are deleted before the comparison, so that a row that fails does not make the
    // following rows fail too.
    for (const QString& entry : left)
        QDir(QDir(m_tmp.path()).filePath(entry)).removeRecursively();
    QCOMPARE(left, QStringList());
    qunsetenv("TMPDIR");
}

void TestOcrBounds::resolutionKeepsImagesUnderTheLimit_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<int>("dpi");
    QTest::newRow("letter") << QSizeF(612, 792) << 300;
    // At 300 dpi a side is 1697 * 300 / 72, rounded up to 7071 pixels, which makes 49,999,041 in
    // all. The next row's 1715 points would give 7146 pixels a side and 51,065,316, so it drops to
    // 290 dpi.
    QTest::newRow("square just within 50 megapixels at 300 dpi") << QSizeF(1697, 1697) << 300;
    QTest::newRow("square just past it") << QSizeF(1715, 1715) << 290;
    QTest::newRow("4800 points square") << QSizeF(4800, 4800) << 100;
    // At 120 dpi the image would be 1020 x 33334, only about 34 megapixels, so it is the limit on
    // the longer side that forces 110 dpi.
    QTest::newRow("long receipt: its length decides") << QSizeF(612, 20000) << 110;
    QTest::newRow("thin strip, too long even at 1 dpi") << QSizeF(10, 2400000) << 0;
    // 12 dpi gives 6667 pixels a side, about 44.4 megapixels, and 13 dpi already 7223, about 52.2.
    // Rounding down to tens would waste resolution by ending at 10.
    QTest::newRow("low resolutions are not rounded to tens") << QSizeF(40000, 40000) << 12;
    QTest::newRow("too large even at 1 dpi") << QSizeF(600000, 600000) << 0;
    // An unknown size is no reason to lower the resolution, whereas 0 in the other rows means that
    // no resolution fits.
    QTest::newRow("no size") << QSizeF(0, 0) << 300;
    // Pixel counts of this size do not fit into any integer type, so the answer has to be found
    // before a conversion to one.
    QTest::newRow("absurd size") << QSizeF(1e300, 1e300) << 0;
}

void TestOcrBounds::resolutionKeepsImagesUnderTheLimit()
{
    QFETCH(QSizeF, points);
    QFETCH(int, dpi);
    QCOMPARE(PdfTextExtractor::ocrResolution(points), dpi);
    // Without a resolution or a size there is no image to measure.
    if (dpi > 0 && !points.isEmpty()) {
        // A started pixel counts as a whole one, hence the rounding up of each side. A letter page
        // at 300 dpi has 2550 x 3300 = 8,415,000 pixels and is charged 4 bytes for each,
        // 33,660,000 in all.
        const qint64 pixels =
            qint64(std::ceil(points.width() * dpi / 72.0)) * qint64(std::ceil(points.height() * dpi / 72.0));
        QVERIFY(pixels <= PdfTextExtractor::kMaxOcrPixels);
        QVERIFY(std::ceil(std::max(points.width(), points.height()) * dpi / 72.0) <=
                PdfTextExtractor::kMaxOcrSide);
        QCOMPARE(PdfTextExtractor::ocrPageBytes(points, dpi), pixels * 4);
    }
}

void TestOcrBounds::pageSizesFromPdfinfo_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QList<QSizeF>>("sizes");
    QTest::addColumn<int>("pageCount");
    // Page 2 runs from 100 to 4900 and from 50 to 4850, so its size is the difference, 4800 x
    // 4800, and not the upper corner. The "size" and CropBox lines must not add entries or change
    // the MediaBox sizes.
    QTest::newRow("pages in order, boxes not at the origin")
        << "Pages:           2\nPage    1 size:  612 x 792 pts (letter)\n"
           "Page    1 MediaBox:      0.00     0.00   612.00   792.00\n"
           "Page    1 CropBox:       0.00     0.00   100.00   100.00\n"
           "Page    2 MediaBox:    100.00    50.00  4900.00  4850.00\n"
        << QList<QSizeF>{QSizeF(612, 792), QSizeF(4800, 4800)} << 2;
    QTest::newRow("one page printed without its number")
        << "Pages:           1\nMediaBox:            0.00     0.00   612.00   792.00\n"
        << QList<QSizeF>{QSizeF(612, 792)} << 1;
    // A size's place in the list stands for its page number. Page 3 would move into the place of
    // the missing page 2, so the list stops after page 1, while the page count still comes from
    // the "Pages:" line.
    QTest::newRow("sizes end at a missing page")
        << "Pages:           3\nPage    1 MediaBox:  0 0 612 792\nPage    3 MediaBox:  0 0 612 792\n"
        << QList<QSizeF>{QSizeF(612, 792)} << 3;
    QTest::newRow("not pdfinfo's output") << "Syntax Error: Couldn't read xref table\n"
                                          << QList<QSizeF>{} << 0;
}

void TestOcrBounds::pageSizesFromPdfinfo()
{
    QFETCH(QString, output);
    QFETCH(QList<QSizeF>, sizes);
    QFETCH(int, pageCount);
    // Starts at a value no row expects, so a call that leaves the count unset fails, even in the
    // row that expects 0.
    int count = -1;
    QCOMPARE(PdfTextExtractor::pageSizesFromPdfinfo(output, &count), sizes);
    QCOMPARE(count, pageCount);
}

void TestOcrBounds::largePageIsReadAtALowerResolution_data()
{
    QTest::addColumn<QList<QSizeF>>("pages");
    QTest::addColumn<QStringList>("sizeLines");
    QTest::addColumn<QString>("errorText");
    QTest::newRow("a square poster between letter pages")
        << QList<QSizeF>{QSizeF(612, 792), QSizeF(4800, 4800), QSizeF(612, 792)}
        << QStringList{QStringLiteral(
               "Page 2 is 4800 x 4800 points, too large for OCR at 300 dpi; read at 100 dpi.")}
        << QString();
    QTest::newRow("a long receipt")
        << QList<QSizeF>{QSizeF(612, 20000)}
        << QStringList{QStringLiteral(
               "Page 1 is 612 x 20000 points, too large for OCR at 300 dpi; read at 110 dpi.")}
        << QString();
    QTest::newRow("letter pages keep 300 dpi")
        << QList<QSizeF>{QSizeF(612, 792)} << QStringList{} << QString();
}

// Reads image pages of the given sizes with the real tools and checks three things: the text is
// still recognized at the lower resolution, the log names exactly the reduced pages, and the
// images handed to tesseract stay under the pixel limit.
void TestOcrBounds::largePageIsReadAtALowerResolution()
{
    QFETCH(QList<QSizeF>, pages);
    QFETCH(QStringList, sizeLines);
    QFETCH(QString, errorText);
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("sized.pdf"));
    QVERIFY(writeSizedImagePdf(pdf, pages, {QStringLiteral("TRUCK NO: 4821")}));

    ToolsFolder tools;
    QVERIFY(tools.linkRealTools());
    // the real tesseract, after noting the size of each image it is given (the second line of a PGM)
    const QString sizes = QDir(tools.path()).filePath(QStringLiteral("image-sizes"));
    const QString tesseract = tools.toolPath(QStringLiteral("tesseract"), QStringLiteral("tesseract"));
    // The linked tool must go first: writing the script through a link would reach the file it
    // points to.
    QVERIFY(QFile::remove(tesseract));
    // The wrapper takes its first argument as the image, appends its size line to the list, then
    // hands all its arguments unchanged to the real program through exec.
    QVERIFY(tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"),
                              "head -n 2 \"$1\" | tail -n 1 >> '" + QFile::encodeName(sizes) + "'; exec '" +
                                  QFile::encodeName(realTool(QStringLiteral("tesseract"))) + "' \"$@\""));

    const PdfExtractionResult result = PdfTextExtractor::extract(pdf);
    QVERIFY2(result.ok, qPrintable(result.errorText + kSeparator + logOf(result)));
    QCOMPARE(int(result.pages.size()), int(pages.size()));
    for (int page = 0; page < pages.size(); ++page)
        QVERIFY2(result.pages.at(page).contains(QStringLiteral("4821")), qPrintable(result.pages.at(page)));
    // Gathers every log line about a page size, so a line for a letter page would fail the
    // comparison as much as a missing one for the poster.
    QStringList reported;
    for (const QString& line : result.log)
        if (line.contains(QLatin1String(" points")))
            reported << line;
    QCOMPARE(reported, sizeLines);

    QFile images(sizes);
    QVERIFY(images.open(QIODevice::ReadOnly));
    const QList<QByteArray> dimensions = images.readAll().trimmed().split('\n');
    QCOMPARE(int(dimensions.size()), int(pages.size()));
    // Pages may be recognized in any order, so the lines are not matched to pages; the limit holds
    // for each of them.
    for (const QByteArray& line : dimensions) {
        const QList<QByteArray> wh = line.split(' ');
        QCOMPARE(wh.size(), 2);
        QVERIFY2(wh.at(0).toLongLong() * wh.at(1).toLongLong() <= PdfTextExtractor::kMaxOcrPixels,
                 line.constData());
    }
}

void TestOcrBounds::pagesInFlightStayWithinTheBudget_data()
{
    // The budget is derived from the extractor's own estimate. Two and a half letter pages are
    // 84,150,000 bytes: two pages take 67,320,000 and fit, a third would bring it to 100,980,000.
    const qint64 letterBytes = PdfTextExtractor::ocrPageBytes(QSizeF(612, 792), 300);
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<int>("mostInFlight");
    // eight processes may run, the budget allows fewer pages
    QTest::newRow("room for two and a half pages") << letterBytes * 5 / 2 << 2;
    // A page larger than the whole budget must still be let through alone, or the extraction would
    // never get on.
    QTest::newRow("room for less than one page: one at a time") << qint64(1) << 1;
}

void TestOcrBounds::pagesInFlightStayWithinTheBudget()
{
    QFETCH(qint64, budget);
    QFETCH(int, mostInFlight);
    ToolsFolder tools;
    const QString flight = QDir(tools.path()).filePath(QStringLiteral("in-flight"));
    QVERIFY(QDir().mkpath(flight));
    const int pages = 6;
    // A text layer of a single blank holds no usable text, so the extraction goes on to OCR.
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), "printf ' ' > \"$3\""));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdfinfo"),
                              pdfinfoFor(pages, "612.00", "792.00")));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"),
                              trackingRenderer(pages, flight)));
    QVERIFY(
        tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"), trackingReader(flight)));
    QVERIFY(tools.addStandInTessdata());
    PdfTextExtractor::setOcrProcessCount(8);
    PdfTextExtractor::setOcrMemoryBudget(budget);

    const PdfExtractionResult result = PdfTextExtractor::extract(m_letterPdf);
    QVERIFY2(result.ok, qPrintable(result.errorText + kSeparator + logOf(result)));
    QCOMPARE(int(result.pages.size()), pages);
    // Each page's text is the number in its image name, so this shows that the last result belongs
    // to the last page although several readers run at once.
    QCOMPARE(result.pages.last(), QStringLiteral("page 6"));

    QFile countsFile(flight + QStringLiteral(".counts"));
    QVERIFY(countsFile.open(QIODevice::ReadOnly));
    // The comparison is exact: too many pages in flight break the budget, too few mean that the
    // room it gives is not used. The empty piece after the last newline converts to 0 and does no
    // harm.
    int most = 0;
    for (const QByteArray& line : countsFile.readAll().split('\n'))
        most = std::max(most, line.trimmed().toInt());
    QCOMPARE(most, mostInFlight);
}

void TestOcrBounds::stoppedToolTakesItsChildrenWithIt_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("cancel"); // else the tool's time-out stops it
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("Cancel during pdftotext")
        << "pdftotext" << true << false << PdfTextExtractor::kCancelledText;
    QTest::newRow("pdfinfo past its time-out: pages of unknown size still read")
        << "pdfinfo" << false << true << "OCR fallback extracted 2 characters.";
    QTest::newRow("pdftoppm past its time-out")
        << "pdftoppm" << false << false
        << "pdftoppm failed with exit code -1. OCR image rendering did not complete.";
    QTest::newRow("Cancel during OCR") << "tesseract" << true << false << PdfTextExtractor::kCancelledText;
    QTest::newRow("tesseract past its time-out")
        << "tesseract" << false << false << "Tesseract OCR failed on page 1 with exit code -1.";
}

// Lets one tool of the chain hang, with a child of its own, and ends it by cancelling or by its
// time-out. The result must come back quickly with the right last log line, and the child must be
// gone as well.
void TestOcrBounds::stoppedToolTakesItsChildrenWithIt()
{
    QFETCH(QString, tool);
    QFETCH(bool, cancel);
    QFETCH(bool, ok);
    QFETCH(QString, lastLine);
    ToolsFolder tools;
    const QString pidFile = QDir(tools.path()).filePath(QStringLiteral("child.pid"));
    // the tool starts a child of its own and waits for it
    const QByteArray hang = "sleep 30 & echo $! > '" + QFile::encodeName(pidFile) + "'; wait";
    const auto script = [&](const QString& name, const QByteArray& normal) {
        return tool == name ? hang : normal;
    };
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"),
                              script(QStringLiteral("pdftotext"), "printf ' ' > \"$3\"")));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdfinfo"),
                              script(QStringLiteral("pdfinfo"), pdfinfoFor(1, "612.00", "792.00"))));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"),
                              script(QStringLiteral("pdftoppm"), "eval p=\\${$#}; : > \"$p-1.pgm\"")));
    QVERIFY(tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"),
                              script(QStringLiteral("tesseract"), "echo ok")));
    QVERIFY(tools.addStandInTessdata());
    // With Cancel the time-outs lie far beyond the 4 seconds allowed below, so they cannot be what
    // stops the tool. In the other rows 400 ms applies to each tool, and the ones that do not hang
    // must finish within it.
    PdfTextExtractor::setToolTimeouts(
        ToolTimeouts{cancel ? 30000 : 400, cancel ? 30000 : 400, cancel ? 30000 : 400, cancel ? 30000 : 400});

    ExtractionObserver observer;
    // the user presses Cancel once the tool's child runs
    observer.cancelRequested = [&] { return cancel && QFileInfo(pidFile).size() > 0; };
    QElapsedTimer clock;
    clock.start();
    const PdfExtractionResult result = PdfTextExtractor::extract(m_letterPdf, &observer);
    QVERIFY2(clock.elapsed() < 4000, "the hanging tool was not stopped in time");
    QCOMPARE(result.ok, ok);
    QVERIFY2(result.log.last() == lastLine, qPrintable(logOf(result)));

    QFile pid(pidFile);
    QVERIFY2(pid.open(QIODevice::ReadOnly), "the stand-in tool did not start its child");
    const qint64 child = pid.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    // The end of a killed process is not seen at once, so it gets up to 2 seconds. A child that
    // survives is killed before the check, because a failing QVERIFY2 leaves the function.
    const bool gone = QTest::qWaitFor([child] { return processGone(child); }, 2000);
    if (!gone)
        ::kill(pid_t(child), SIGKILL);
    QVERIFY2(gone,
             qPrintable(QStringLiteral("the child %1 of the stopped %2 still runs").arg(child).arg(tool)));
}

void TestOcrBounds::killedRunsFoldersAreRemovedAtStart()
{
    // two runs of the program read a scan whose rendering hangs; one is killed, the other still runs
    ToolsFolder tools;
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftotext"), "printf ' ' > \"$3\""));
    QVERIFY(tools.writeScript(QStringLiteral("poppler"), QStringLiteral("pdftoppm"), "exec sleep 30"));
    QVERIFY(tools.writeScript(QStringLiteral("tesseract"), QStringLiteral("tesseract"), "echo ok"));
    QVERIFY(tools.addStandInTessdata());
    // Starts this same program with the switch that main looks for, and succeeds once the child
    // reports that rendering has begun. Its work folder exists by then.
    const auto startRun = [&](QProcess& run) {
        run.setProgram(QCoreApplication::applicationFilePath());
        run.setArguments({QStringLiteral("--hold-work-folder"), tools.path(), m_letterPdf});
        run.start();
        return run.waitForStarted(3000) && run.waitForReadyRead(3000) && run.readAll() == "ready\n";
    };
    const QDir temp(m_tmp.path());
    const QStringList pattern{QStringLiteral("quillmere-pdf-*")};
    QProcess killed;
    QVERIFY2(startRun(killed), "the first run did not reach the OCR rendering");
    const QStringList killedFolders = temp.entryList(pattern, QDir::Dirs);
    QCOMPARE(killedFolders.size(), 1);
    ::kill(pid_t(killed.processId()), SIGKILL);
    // Also collects the process, so that it does not linger as a zombie under its old id.
    QVERIFY(killed.waitForFinished(3000));

    QProcess running;
    QVERIFY2(startRun(running), "the second run did not reach the OCR rendering");
    // Any failing check below returns from the function; the guard then still ends the second run.
    auto endRunning = qScopeGuard([&] {
        running.kill();
        running.waitForFinished(3000);
    });
    QStringList runningFolders = temp.entryList(pattern, QDir::Dirs);
    runningFolders.removeAll(killedFolders.first());
    QCOMPARE(runningFolders.size(), 1);

    // look-alikes that must stay: a link to a killed run's folder elsewhere, a folder without its mark that
    // may be starting; another user's folder where the test may make one
    const QString dead = temp.filePath(killedFolders.first());
    const QString elsewhere = QDir(m_files.path()).filePath(QStringLiteral("quillmere-pdf-Target"));
    QVERIFY(QDir().mkpath(elsewhere));
    // With the files of the dead run copied, the link's target looks like a real leftover. It must
    // survive because the entry in the temporary folder is only a link.
    for (const QString& name : QDir(dead).entryList(QDir::Files))
        QVERIFY(QFile::copy(QDir(dead).filePath(name), QDir(elsewhere).filePath(name)));
    QVERIFY(QFile::link(elsewhere, temp.filePath(QStringLiteral("quillmere-pdf-Link00"))));
    QVERIFY(temp.mkdir(QStringLiteral("quillmere-pdf-Young0")));
    QVERIFY(temp.mkdir(QStringLiteral("quillmere-pdf-Old000")));
    // Young0 and Old000 are both empty and differ only in age. Setting the times back an hour
    // makes Old000 too old to belong to a run that is just starting.
    const struct timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    QCOMPARE(::utimes(QFile::encodeName(temp.filePath(QStringLiteral("quillmere-pdf-Old000"))).constData(),
                      hourAgo),
             0);
    QStringList kept{runningFolders.first(), QStringLiteral("quillmere-pdf-Link00"),
                     QStringLiteral("quillmere-pdf-Young0")};
    // Giving a folder to another user takes root rights, so this case is left out for ordinary
    // users.
    if (::geteuid() == 0) {
        const QString foreign = temp.filePath(QStringLiteral("quillmere-pdf-Other0"));
        QVERIFY(QDir().mkpath(foreign));
        for (const QString& name : QDir(dead).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(dead).filePath(name), QDir(foreign).filePath(name)));
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        kept << QStringLiteral("quillmere-pdf-Other0");
    }

    QStringList removed = PdfTextExtractor::removeLeftoverTempFolders();
    // The order in which folders are found is not fixed, so both lists are sorted before they are
    // compared.
    removed.sort();
    QStringList expected{dead, temp.filePath(QStringLiteral("quillmere-pdf-Old000"))};
    expected.sort();
    QCOMPARE(removed, expected);
    // QDir::System also lists a link whose target is gone, so the link shows up here in either
    // case and the target is checked separately below.
    QStringList left = temp.entryList(pattern, QDir::Dirs | QDir::System);
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);
    // Following the link while deleting would have emptied the target folder.
    QVERIFY(QFileInfo::exists(QDir(elsewhere).filePath(QStringLiteral("owner"))));

    // once the second run is gone too, its folder is a leftover like the first
    endRunning.dismiss();
    ::kill(pid_t(running.processId()), SIGKILL);
    QVERIFY(running.waitForFinished(3000));
    QCOMPARE(PdfTextExtractor::removeLeftoverTempFolders(),
             QStringList{temp.filePath(runningFolders.first())});
    // What the extractor rightly kept has to be cleared here, since cleanup accepts no leftovers.
    // The link is removed as a file, because removeRecursively would delete the contents of its
    // target.
    for (const QString& name : kept)
        if (name != runningFolders.first())
            QVERIFY(QFileInfo(temp.filePath(name)).isSymLink()
                        ? QFile::remove(temp.filePath(name))
                        : QDir(temp.filePath(name)).removeRecursively());
}

int main(int argc, char** argv)
{
    // Decided before the application object is created, as holdWorkFolder makes its own and Qt
    // allows one per process.
    if (argc > 1 && qstrcmp(argv[1], "--hold-work-folder") == 0)
        return holdWorkFolder(argc, argv);
    QGuiApplication app(argc, argv);
    TestOcrBounds test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ocrbounds.moc"
