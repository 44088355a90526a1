// Reading a scanned statement: the program's OCR against the plain shell loops over the same pages,
// all in the same run, and one 300-page scan; and what the word places add to a text statement.
// The speed goals in one run: --benchmark_filter='OcrScanAgainstXargs|TextWordPlaces'.
// Run: build/release/bench/quillmere-bench --benchmark_filter=Ocr; on a shared machine add
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true and compare the medians.

#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Goes through the version folders in reverse name order and returns the first tessdata folder
// that holds the English model, or an empty string, which scanOf turns into a scan that is not ok.
// The order is that of text, not of numbers: "5" is tried before "4.00", but a "10" would be tried
// after both.
QString tessdataFolder()
{
    const QDir share(QStringLiteral("/usr/share/tesseract-ocr"));
    for (const QString& version :
         share.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const QString folder = share.filePath(version + QStringLiteral("/tessdata"));
        if (QFile::exists(folder + QStringLiteral("/eng.traineddata")))
            return folder;
    }
    // Also reached when the share folder does not exist, since its entry list is then empty.
    return QString();
}

// A scanned settlement of the given pages (300 dpi pictures of a wide-spaced deduction table) and a
// tools folder linking the installed Poppler and Tesseract; made once per page count.
struct Scan
{
    // Deletes the folder and its contents when the Scan is destroyed; scanOf keeps each Scan in a
    // static map, so the files last until the program ends.
    QTemporaryDir dir;
    QString pdf;
    // Lies directly below dir, because the benchmarks hand the extractor dir as the base folder
    // and not this path.
    QString tools;
    // Tells only whether the tools and the English model could be linked; it stays false until the
    // last link is made.
    bool ok = false;
};

// Builds the scan on the first request for a page count and returns the kept one afterwards, also
// when its links failed, so a failed scan is not tried again. The map holds pointers, so a
// returned reference stays valid when another page count is added. There is no lock: calls must
// come from one thread.
Scan& scanOf(int pages)
{
    static std::map<int, std::unique_ptr<Scan>> scans;
    // A reference to the map's slot, which is created empty on first use, so the assignment below
    // fills the map itself.
    std::unique_ptr<Scan>& scan = scans[pages];
    if (scan)
        return *scan;
    scan = std::make_unique<Scan>();
    scan->pdf = scan->dir.filePath(QStringLiteral("scan.pdf"));
    scan->tools = scan->dir.filePath(QStringLiteral("tools"));
    QPdfWriter writer(scan->pdf);
    // Letter at 300 dots per inch without margins is 8.5 * 300 = 2550 by 11 * 300 = 3300 dots, the
    // size of the image below, so one pixel falls on one dot. Set before the painter opens the
    // first page.
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        // The painter has already opened page 1. A new page there too would put a blank one in
        // front and break the page count that the benchmarks check.
        if (page > 1)
            writer.newPage();
        QImage image(2550, 3300, QImage::Format_Grayscale8);
        // A new QImage holds undefined pixels, so the background has to be painted.
        image.fill(Qt::white);
        {
            // Has its own block so that this painter has ended before the image is drawn on the
            // page.
            QPainter p(&image);
            // With a fixed-width font the spaces inside the strings are enough to line up the
            // columns.
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(46);
            p.setFont(font);
            // Three heading lines and 24 rows make 27 lines, so the last baseline is 240 + 26 * 84
            // = 2424, well inside the 3300 pixels.
            int y = 240;
            const auto line = [&](const QString& text) {
                p.drawText(135, y, text);
                y += 84;
            };
            line(QStringLiteral("QUILLMERE FREIGHT LINES - DRIVER SETTLEMENT    PAGE %1 OF %2")
                     .arg(page)
                     .arg(pages));
            line(QStringLiteral("TRUCK NO: 4821     SETTLEMENT DATE: 06/27/2025"));
            line(QStringLiteral(
                "DATE   DESCRIPTION    TRIP        GALLONS        COST    DISCOUNT        NET"));
            // Days run from 10 to 27 and start again at row 18, so they keep two digits. Trip
            // numbers step by 30 a page for 24 rows and so do not repeat: page 1 has 2250130 to
            // 2250153, page 2 starts at 2250160.
            for (int row = 0; row < 24; ++row)
                line(QStringLiteral("06/%1  TRUCK FUEL     %2   150.5 GALS     586.80    (12.30)      574.50")
                         .arg(10 + row % 18)
                         .arg(2250100 + page * 30 + row));
        }
        // The page gets a picture and no text, so its words can only be had by OCR.
        painter.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    }
    // Ending the painter completes the PDF, which has to happen before a tool reads it.
    painter.end();
    const QString tessdata = tessdataFolder();
    QDir().mkpath(scan->tools + QStringLiteral("/poppler"));
    QDir().mkpath(scan->tools + QStringLiteral("/tesseract/tessdata"));
    // The chain stops at the first link that cannot be made. For a tool that is not installed
    // findExecutable gives an empty name, and linking that fails, so a missing tool ends up as ok
    // = false.
    scan->ok = !tessdata.isEmpty() &&
               QFile::link(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                           scan->tools + QStringLiteral("/poppler/pdftotext")) &&
               QFile::link(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                           scan->tools + QStringLiteral("/poppler/pdftoppm")) &&
               QFile::link(QStandardPaths::findExecutable(QStringLiteral("tesseract")),
                           scan->tools + QStringLiteral("/tesseract/tesseract")) &&
               QFile::link(tessdata + QStringLiteral("/eng.traineddata"),
                           scan->tools + QStringLiteral("/tesseract/tessdata/eng.traineddata"));
    return *scan;
}

// True only when the shell started, ended normally and returned 0. The wait has no limit, because
// the default of 30 seconds would cut off a long OCR run.
bool runShell(const QString& script, const QStringList& arguments)
{
    QProcess shell;
    // The word after the script becomes $0, so the caller's arguments start at $1.
    shell.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments);
    return shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// The program's OCR: page ranges rendered to grayscale, one single-threaded tesseract per page in parallel.
void BM_OcrScanParallel(benchmark::State& state)
{
    const int pages = int(state.range(0));
    // Made before the loop, so building the scan is not timed.
    Scan& scan = scanOf(pages);
    if (!scan.ok) {
        state.SkipWithError("Poppler or Tesseract is missing");
        return;
    }
    PdfTextExtractor::setToolFolderBase(scan.dir.path());
    for (auto _ : state) {
        const PdfExtractionResult result = PdfTextExtractor::extract(scan.pdf);
        if (!result.ok || result.pages.size() != pages) {
            state.SkipWithError(qPrintable(result.errorText));
            break;
        }
    }
    // The loop is left with break and not return, so this also runs after a failure; otherwise the
    // base would stay on this scan's folder for the benchmarks that follow.
    PdfTextExtractor::setToolFolderBase(QString());
    // The rate is pages * iterations / seconds, and the invert flag turns it over: 20 pages in 2
    // iterations taking 30 s give 40 / 30 pages a second, shown as 0.75 s per page.
    state.counters["s_per_page"] = benchmark::Counter(
        double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Real time, because the work is done in child processes, whose CPU time is not counted for the
// benchmark's own thread.
BENCHMARK(BM_OcrScanParallel)->Arg(20)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OcrScanParallel)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A plain sequential shell loop of pdftoppm and tesseract per page, the same image form and OCR options.
void BM_OcrSequentialShellLoop(benchmark::State& state)
{
    const int pages = int(state.range(0));
    Scan& scan = scanOf(pages);
    // $1 is the page count, $2 the PDF, $3 the work folder. With -singlefile the picture is named
    // p.pgm without a page number, so each page overwrites the one before. A failure of either
    // tool ends the loop with exit code 1.
    const QString script = QStringLiteral(
        "i=1; while [ $i -le $1 ]; do pdftoppm -r 300 -gray -f $i -l $i -singlefile \"$2\" \"$3/p\" && "
        "tesseract \"$3/p.pgm\" stdout --psm 6 --dpi 300 -c preserve_interword_spaces=1 -l eng >/dev/null "
        "2>&1 "
        "|| exit 1; i=$((i+1)); done");
    for (auto _ : state) {
        // A new folder for each iteration; making and deleting it is part of the time.
        QTemporaryDir work;
        if (!runShell(script, {QString::number(pages), scan.pdf, work.path()})) {
            state.SkipWithError("the shell loop failed");
            break;
        }
    }
    state.counters["s_per_page"] = benchmark::Counter(
        double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OcrSequentialShellLoop)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// xargs -P $(nproc) over the pages with single-threaded tesseracts; $1 pages, $2 the PDF, $3 a work folder
QString xargsScript()
{
    // The single quotes keep the outer shell from expanding the inner script, whose $0 and $1 are
    // the outer $2 and $3. xargs puts the page number in place of {}, so page 7 writes p7.pgm and
    // parallel pages do not overwrite each other. The thread limit is inherited by the tesseracts.
    // xargs comes last in the pipe and returns non-zero when a page fails, which runShell sees.
    return QStringLiteral("seq 1 $1 | OMP_THREAD_LIMIT=1 xargs -P \"$(nproc)\" -I{} sh -c "
                          "'pdftoppm -r 300 -gray -f {} -l {} -singlefile "
                          "\"$0\" \"$1/p{}\" && tesseract \"$1/p{}.pgm\" stdout --psm 6 "
                          "--dpi 300 -c preserve_interword_spaces=1 "
                          "-l eng >/dev/null 2>&1' \"$2\" \"$3\"");
}

// The same pages with xargs -P $(nproc) and single-threaded tesseracts: the parallel shell baseline.
void BM_OcrXargsShell(benchmark::State& state)
{
    const int pages = int(state.range(0));
    Scan& scan = scanOf(pages);
    const QString script = xargsScript();
    for (auto _ : state) {
        QTemporaryDir work;
        if (!runShell(script, {QString::number(pages), scan.pdf, work.path()})) {
            state.SkipWithError("the xargs run failed");
            break;
        }
    }
    state.counters["s_per_page"] = benchmark::Counter(
        double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OcrXargsShell)->Arg(20)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

namespace {

// Runs the work and returns its wall-clock seconds. The work stands before the && so that it runs
// even after an earlier failure, and ok can only go from true to false; the caller has to set it
// to true first.
double secondsOf(const std::function<bool()>& work, bool* ok)
{
    QElapsedTimer clock;
    clock.start();
    *ok = work() && *ok;
    return clock.nsecsElapsed() / 1e9;
}

// The scan goal in one run: the program's extraction of the 20-page scan (text, word table and
// confidences) against the plain xargs pipeline on the same pages. Each iteration times both, in turns
// of order, so that neither always runs on a machine the other has warmed. The time shown is the
// program's; the counters give both means and their ratio, and how long today's line reader takes.
void BM_OcrScanAgainstXargs(benchmark::State& state)
{
    const int pages = int(state.range(0));
    Scan& scan = scanOf(pages);
    if (!scan.ok) {
        state.SkipWithError("Poppler or Tesseract is missing");
        return;
    }
    const QString xargs = xargsScript();
    PdfTextExtractor::setToolFolderBase(scan.dir.path());
    double programSeconds = 0;
    double xargsSeconds = 0;
    double readerSeconds = 0;
    qsizetype words = 0;
    bool ok = true;
    int turns = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        // Lives outside the lambda because the error text, the word count and the line reader
        // below all use it.
        PdfExtractionResult result;
        const auto program = [&] {
            result = PdfTextExtractor::extract(scan.pdf);
            return result.ok && result.pages.size() == pages && result.words.size() == pages;
        };
        const auto shell = [&] {
            QTemporaryDir work;
            return runShell(xargs, {QString::number(pages), scan.pdf, work.path()});
        };
        double programTurn = 0;
        double xargsTurn = 0;
        // Turns 0 and 2 run the program first, turns 1 and 3 xargs.
        if (turns++ % 2 == 0) {
            programTurn = secondsOf(program, &ok);
            xargsTurn = secondsOf(shell, &ok);
        } else {
            xargsTurn = secondsOf(shell, &ok);
            programTurn = secondsOf(program, &ok);
        }
        // Checked before the sums, so a failed turn does not enter the means or ratios. If the
        // extraction itself reports success, the cause is the shell run or a wrong page count.
        if (!ok) {
            state.SkipWithError(result.ok ? "the xargs run failed or pages are missing"
                                          : qPrintable(result.errorText));
            break;
        }
        programSeconds += programTurn;
        xargsSeconds += xargsTurn;
        ratios.push_back(programTurn / xargsTurn);
        // Only the program's turn counts as iteration time; the xargs run and the reader below
        // show up in the counters alone.
        state.SetIterationTime(programTurn);
        // Starts again each turn, so the counter shows the words of one extraction and not a sum
        // over the turns.
        words = 0;
        for (const StatementPage& page : result.words)
            words += page.words.size();
        readerSeconds += secondsOf(
            [&] {
                const SettlementParseResult parsed = SettlementParser::parseStatement(scan.pdf, result);
                benchmark::DoNotOptimize(parsed.rows.size());
                return true;
            },
            &ok);
    }
    PdfTextExtractor::setToolFolderBase(QString());
    // At least 1, so the means below do not divide by zero.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["program_s"] = programSeconds / n;
    state.counters["xargs_s"] = xargsSeconds / n;
    state.counters["ratio"] = xargsSeconds > 0 ? programSeconds / xargsSeconds : 0.0;
    // on a machine others use, one slow turn moves the sums; the pair in the middle does not
    std::sort(ratios.begin(), ratios.end());
    // For an even count the mean of the two middle values, for an odd count the middle one twice:
    // 0.8, 0.9, 1.0 and 1.6 give (0.9 + 1.0) / 2 = 0.95. An empty list is caught first, because
    // size() - 1 would wrap round.
    state.counters["median_ratio"] =
        ratios.empty() ? 0.0 : (ratios[(ratios.size() - 1) / 2] + ratios[ratios.size() / 2]) / 2;
    state.counters["readers_ms"] = readerSeconds * 1000 / n;
    state.counters["words"] = double(words);
}
// An even number of iterations gives both orders the same number of turns.
BENCHMARK(BM_OcrScanAgainstXargs)->Arg(20)->Iterations(4)->Unit(benchmark::kSecond)->UseManualTime();

// A text statement of the given pages, the same table as the scan, and a tools folder with pdftotext.
struct TextStatement
{
    QTemporaryDir dir;
    QString pdf;
    bool ok = false;
};

// Kept per page count in the same way as the scans, but drawn as real text, which pdftotext can
// read without OCR.
TextStatement& textStatementOf(int pages)
{
    static std::map<int, std::unique_ptr<TextStatement>> statements;
    std::unique_ptr<TextStatement>& statement = statements[pages];
    if (statement)
        return *statement;
    statement = std::make_unique<TextStatement>();
    statement->pdf = statement->dir.filePath(QStringLiteral("statement.pdf"));
    QPdfWriter writer(statement->pdf);
    // At 72 dots per inch one unit is one point, so the positions below are points on a page of
    // 612 by 792.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    painter.setFont(font);
    // One left edge per column. The loops below run over the header and cell lists, so neither may
    // grow longer than this array.
    const double columns[] = {36, 90, 190, 270, 350, 430, 510};
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        double y = 50;
        painter.drawText(QPointF(36, y), QStringLiteral("QUILLMERE FREIGHT LINES - DRIVER SETTLEMENT"));
        painter.drawText(QPointF(430, y), QStringLiteral("PAGE %1 OF %2").arg(page).arg(pages));
        y += 18;
        painter.drawText(QPointF(36, y), QStringLiteral("TRUCK NO: 4821     SETTLEMENT DATE: 06/27/2025"));
        y += 24;
        const QStringList header{QStringLiteral("DATE"), QStringLiteral("DESCRIPTION"),
                                 QStringLiteral("TRIP"), QStringLiteral("GALLONS"),
                                 QStringLiteral("COST"), QStringLiteral("DISCOUNT"),
                                 QStringLiteral("NET")};
        for (int column = 0; column < header.size(); ++column)
            painter.drawText(QPointF(columns[column], y), header.at(column));
        // The header stands at 50 + 18 + 24 = 92 and the last row at 92 + 36 * 18 = 740, still on
        // the page. Trip numbers step by 40 a page here, more than the 36 rows, so they do not
        // repeat.
        for (int row = 0; row < 36; ++row) {
            y += 18;
            const QStringList cells{QStringLiteral("06/%1").arg(10 + row % 18),
                                    QStringLiteral("TRUCK FUEL"),
                                    QString::number(2250100 + page * 40 + row),
                                    QStringLiteral("150.5 GALS"),
                                    QStringLiteral("586.80"),
                                    QStringLiteral("(12.30)"),
                                    QStringLiteral("574.50")};
            for (int column = 0; column < cells.size(); ++column)
                painter.drawText(QPointF(columns[column], y), cells.at(column));
        }
    }
    // Ending the painter comes first, so the PDF is finished, and a failure to write it also
    // counts as not ok.
    statement->ok = painter.end() &&
                    QDir().mkpath(statement->dir.filePath(QStringLiteral("tools/poppler"))) &&
                    QFile::link(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                                statement->dir.filePath(QStringLiteral("tools/poppler/pdftotext")));
    return *statement;
}

// What the word places cost a text statement: plain pdftotext -layout, the -bbox-layout run with its
// XHTML read, and the whole extraction (both runs), timed in each iteration. The time shown is the
// extraction's.
void BM_TextWordPlacesAgainstPlainPdftotext(benchmark::State& state)
{
    const int pages = int(state.range(0));
    TextStatement& statement = textStatementOf(pages);
    if (!statement.ok) {
        state.SkipWithError("pdftotext is missing or the statement could not be made");
        return;
    }
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    PdfTextExtractor::setToolFolderBase(statement.dir.path());
    double plainSeconds = 0;
    double boxesSeconds = 0;
    double extractSeconds = 0;
    qsizetype words = 0;
    bool ok = true;
    for (auto _ : state) {
        QTemporaryDir work;
        const QString text = work.filePath(QStringLiteral("text.txt"));
        const QString boxes = work.filePath(QStringLiteral("words.html"));
        plainSeconds += secondsOf(
            [&] {
                return QProcess::execute(pdftotext, {QStringLiteral("-layout"), statement.pdf, text}) == 0;
            },
            &ok);
        // The order of the conditions matters: the file can be opened only after pdftotext has
        // written it. Reading and parsing it are part of this time.
        boxesSeconds += secondsOf(
            [&] {
                QList<StatementPage> read;
                QFile file(boxes);
                return QProcess::execute(pdftotext, {QStringLiteral("-bbox-layout"), statement.pdf, boxes}) ==
                           0 &&
                       file.open(QIODevice::ReadOnly) &&
                       PdfTextExtractor::wordsFromBboxLayout(file.readAll(), &read) && read.size() == pages;
            },
            &ok);
        PdfExtractionResult result;
        const double extractTurn = secondsOf(
            [&] {
                result = PdfTextExtractor::extract(statement.pdf);
                return result.ok && result.words.size() == pages;
            },
            &ok);
        if (!ok) {
            state.SkipWithError("a pdftotext run or the extraction failed");
            break;
        }
        extractSeconds += extractTurn;
        state.SetIterationTime(extractTurn);
        words = 0;
        for (const StatementPage& page : result.words)
            words += page.words.size();
    }
    PdfTextExtractor::setToolFolderBase(QString());
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["plain_ms"] = plainSeconds * 1000 / n;
    state.counters["bbox_and_read_ms"] = boxesSeconds * 1000 / n;
    state.counters["extract_ms"] = extractSeconds * 1000 / n;
    // What the extraction takes beyond a plain run: 20 ms plain and 75 ms for the extraction give
    // 55 ms.
    state.counters["extra_ms"] = (extractSeconds - plainSeconds) * 1000 / n;
    state.counters["words"] = double(words);
}
BENCHMARK(BM_TextWordPlacesAgainstPlainPdftotext)
    ->Arg(20)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
