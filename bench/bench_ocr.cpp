// Reading a scanned statement: the program's OCR against the plain shell loops over the same pages,
// all in the same run, and one 300-page scan.
// Run: build/release/bench/quillmere-bench --benchmark_filter=Ocr; on a shared machine add
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true and compare the medians.

#include "statements/PdfTextExtractor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Goes through the version folders in reversed name order, so with 4.00 and 5 installed, 5 is
// tried first. A folder without the English data is passed over. An empty result makes scanOf
// leave ok false.
QString tessdataFolder()
{
    const QDir share(QStringLiteral("/usr/share/tesseract-ocr"));
    for (const QString& version :
         share.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const QString folder = share.filePath(version + QStringLiteral("/tessdata"));
        if (QFile::exists(folder + QStringLiteral("/eng.traineddata")))
            return folder;
    }
    return QString();
}

// A scanned settlement of the given pages (300 dpi pictures of a wide-spaced deduction table) and a
// tools folder linking the installed Poppler and Tesseract; made once per page count.
struct Scan
{
    // Owns the PDF and the tool links: they are deleted with the Scan, and scanOf keeps each Scan
    // until the program ends.
    QTemporaryDir dir;
    QString pdf;
    QString tools;
    // True only once every tool and the English data have been linked.
    bool ok = false;
};

Scan& scanOf(int pages)
{
    // The reference below is to the map's own slot, so filling it stores the scan for later calls.
    // A scan whose tools were missing is kept too and is not tried again.
    static std::map<int, std::unique_ptr<Scan>> scans;
    std::unique_ptr<Scan>& scan = scans[pages];
    if (scan)
        return *scan;
    scan = std::make_unique<Scan>();
    scan->pdf = scan->dir.filePath(QStringLiteral("scan.pdf"));
    scan->tools = scan->dir.filePath(QStringLiteral("tools"));
    QPdfWriter writer(scan->pdf);
    // At 300 dpi a Letter page without margins is 8.5 x 300 = 2550 by 11 x 300 = 3300 pixels, the
    // size of the image below, so each picture lands on the page unscaled.
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        // The writer already starts on a first page. A break before page 1 would add a blank one,
        // and the page count checked after extraction would no longer match.
        if (page > 1)
            writer.newPage();
        QImage image(2550, 3300, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        {
            // This painter ends with its block, so the picture is finished before it is drawn into
            // the PDF.
            QPainter p(&image);
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(46);
            p.setFont(font);
            int y = 240;
            // Each call moves the baseline down 84 pixels. The 3 heading lines and 24 rows put the
            // last baseline at 240 + 26 x 84 = 2424, well inside the 3300 pixels.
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
            // numbers step by 30 per page for 24 rows and so do not repeat: page 1 has 2250130 to
            // 2250153, page 2 starts at 2250160.
            for (int row = 0; row < 24; ++row)
                line(QStringLiteral("06/%1  TRUCK FUEL     %2   150.5 GALS     586.80    (12.30)      574.50")
                         .arg(10 + row % 18)
                         .arg(2250100 + page * 30 + row));
        }
        // Only pixels reach the page, no text layer, so its words can be had by OCR alone.
        painter.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    }
    // Ending the painter completes the PDF; until then other programs could not read it.
    painter.end();
    const QString tessdata = tessdataFolder();
    QDir().mkpath(scan->tools + QStringLiteral("/poppler"));
    QDir().mkpath(scan->tools + QStringLiteral("/tesseract/tessdata"));
    // The chain stops at the first link that fails. A tool that is not on the PATH gives an empty
    // source path, which QFile::link refuses, so it ends up as ok = false as well.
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

// Runs the script with the arguments as $1, $2 and so on; the extra "sh" fills $0, without which
// they would all shift down by one. Waits without a time limit, and a crash or a nonzero exit code
// counts as failure.
bool runShell(const QString& script, const QStringList& arguments)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments);
    return shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// The program's OCR: page ranges rendered to grayscale, one single-threaded tesseract per page in parallel.
void BM_OcrScanParallel(benchmark::State& state)
{
    const int pages = int(state.range(0));
    // Making the scan can take long, so it happens ahead of the timed loop.
    Scan& scan = scanOf(pages);
    if (!scan.ok) {
        state.SkipWithError("Poppler or Tesseract is missing");
        return;
    }
    // The setting is static and outlives this function, which is why it is put back to empty after
    // the loop.
    PdfTextExtractor::setToolFolderBase(scan.dir.path());
    for (auto _ : state) {
        const PdfExtractionResult result = PdfTextExtractor::extract(scan.pdf);
        // A short result would time less work than the figure claims, so a wrong page count fails
        // the run too. SkipWithError does not leave the loop by itself; the break does.
        if (!result.ok || result.pages.size() != pages) {
            state.SkipWithError(qPrintable(result.errorText));
            break;
        }
    }
    PdfTextExtractor::setToolFolderBase(QString());
    // The rate is pages times iterations over the elapsed time, then inverted. 20 pages in 2
    // iterations taking 10 s are 4 pages per second, shown as 0.25 s per page.
    state.counters["s_per_page"] = benchmark::Counter(
        double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Real time is needed because the work is done in child processes, whose CPU time the benchmark
// thread's own clock does not count.
BENCHMARK(BM_OcrScanParallel)->Arg(20)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OcrScanParallel)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A plain sequential shell loop of pdftoppm and tesseract per page, the same image form and OCR options.
void BM_OcrSequentialShellLoop(benchmark::State& state)
{
    const int pages = int(state.range(0));
    Scan& scan = scanOf(pages);
    // $1 is the page count, $2 the PDF and $3 the work folder. With -singlefile the image is named
    // p.pgm without a page number, so each page overwrites the last. A failure of either tool ends
    // the script with code 1.
    const QString script = QStringLiteral(
        "i=1; while [ $i -le $1 ]; do pdftoppm -r 300 -gray -f $i -l $i -singlefile \"$2\" \"$3/p\" && "
        "tesseract \"$3/p.pgm\" stdout --psm 6 --dpi 300 -c preserve_interword_spaces=1 -l eng >/dev/null "
        "2>&1 "
        "|| exit 1; i=$((i+1)); done");
    for (auto _ : state) {
        // A new folder per iteration keeps earlier images out of the run; making and removing it
        // is timed along with the rest.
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

// The same pages with xargs -P $(nproc) and single-threaded tesseracts: the parallel shell baseline.
void BM_OcrXargsShell(benchmark::State& state)
{
    const int pages = int(state.range(0));
    Scan& scan = scanOf(pages);
    // The outer $2 and $3 come in as $0 and $1 of the inner shell, so there $0 is the PDF and $1
    // the work folder. Each page writes its own p{} file, since parallel jobs sharing one name
    // would overwrite each other. xargs returns nonzero when a job fails, and as the last command
    // of the pipe it gives the status runShell checks.
    const QString script = QStringLiteral("seq 1 $1 | OMP_THREAD_LIMIT=1 xargs -P \"$(nproc)\" -I{} sh -c "
                                          "'pdftoppm -r 300 -gray -f {} -l {} -singlefile "
                                          "\"$0\" \"$1/p{}\" && tesseract \"$1/p{}.pgm\" stdout --psm 6 "
                                          "--dpi 300 -c preserve_interword_spaces=1 "
                                          "-l eng >/dev/null 2>&1' \"$2\" \"$3\"");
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
