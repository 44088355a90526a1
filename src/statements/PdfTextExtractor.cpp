#include "statements/PdfTextExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

namespace PdfTextExtractor {
namespace {

ToolTimeouts g_timeouts;

enum class RunOutcome { Finished, NotStarted, TimedOut, Cancelled };

struct ToolRun
{
    RunOutcome outcome = RunOutcome::NotStarted;
    bool ok = false;
    QString stdoutText;
    QString errorText;
    int exitCode = -1;
};

void appendUnique(QStringList& list, const QString& path)
{
    for (const QString& existing : list) {
        if (existing.compare(path, Qt::CaseInsensitive) == 0)
            return;
    }
    list << path;
}

// Waits in a local event loop until done() holds, the time runs out or the observer cancels. Without an
// observer no user input is handled meanwhile, so nobody can click into a half-finished action.
bool waitFor(const std::function<bool()>& done, int timeoutMs, const ExtractionObserver* observer,
             const std::function<void()>& onTick, bool* cancelled, QProcess& process)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer poll;
    poll.setInterval(100);
    bool expired = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        expired = true;
        loop.quit();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled && observer && observer->cancelRequested && observer->cancelRequested()) {
            *cancelled = true;
            loop.quit();
            return;
        }
        if (onTick)
            onTick();
    });
    QObject::connect(&process, &QProcess::started, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    deadline.start(std::max(0, timeoutMs));
    poll.start();
    const QEventLoop::ProcessEventsFlags flags =
        observer ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    while (!done() && !expired && !(cancelled && *cancelled))
        loop.exec(flags);
    return done();
}

ToolRun runWatched(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   int timeoutMs, const ExtractionObserver* observer, const std::function<void()>& onTick)
{
    ToolRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.trimmed().isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::SeparateChannels);

    // a Cancel pressed during a tool that ended before the next poll is honoured before the next tool starts
    if (observer && observer->cancelRequested && observer->cancelRequested()) {
        run.outcome = RunOutcome::Cancelled;
        return run;
    }
    bool cancelled = false;
    process.start();
    waitFor([&] { return process.state() != QProcess::Starting; }, 5000, observer, onTick, &cancelled, process);
    const auto stop = [&] {
        process.kill();
        waitFor([&] { return process.state() == QProcess::NotRunning; }, 3000, nullptr, {}, nullptr, process);
    };
    if (cancelled) {
        stop();
        run.outcome = RunOutcome::Cancelled;
        return run;
    }
    // NotRunning without a start failure: the tool was so short that it has already finished
    const bool notStarted = process.state() == QProcess::Starting ||
                            (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart);
    if (notStarted) {
        if (process.state() != QProcess::NotRunning)
            stop();
        run.outcome = RunOutcome::NotStarted;
        run.errorText = QStringLiteral("Could not start process: ") + program;
        return run;
    }

    const bool finished = waitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs, observer,
                                  onTick, &cancelled, process);
    if (!finished) {
        stop();
        if (cancelled) {
            run.outcome = RunOutcome::Cancelled;
            return run;
        }
        run.outcome = RunOutcome::TimedOut;
        run.errorText = QStringLiteral("Process timed out: ") + program;
        return run;
    }

    run.outcome = RunOutcome::Finished;
    run.stdoutText = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errorText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    run.exitCode = process.exitCode();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

QString applicationFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void report(const ExtractionObserver* observer, const QString& step, int page = 0, int pageCount = 0)
{
    if (observer && observer->progress)
        observer->progress(step, page, pageCount);
}

} // namespace

ToolTimeouts toolTimeouts()
{
    return g_timeouts;
}

void setToolTimeouts(const ToolTimeouts& timeouts)
{
    g_timeouts = timeouts;
}

QString executableName(const QString& base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

QStringList toolSearchFolders(const QString& relative)
{
    QStringList folders;
    const QStringList bases{applicationFolder(), QDir::currentPath()};
    for (const QString& base : bases) {
        if (base.trimmed().isEmpty())
            continue;
        QDir dir(base);
        appendUnique(folders, QDir::cleanPath(dir.filePath(relative)));
        for (int up = 0; up < 3; ++up) {
            if (!dir.cdUp())
                break;
            appendUnique(folders, QDir::cleanPath(dir.filePath(relative)));
        }
    }
    return folders;
}

QStringList installedToolPrefixes(const QString& applicationDir)
{
    if (applicationDir.isEmpty() || QFileInfo(applicationDir).fileName() != QLatin1String("bin"))
        return {};
    const QString prefix = QDir::cleanPath(applicationDir + QStringLiteral("/.."));
    if (!QFileInfo(prefix + QStringLiteral("/share/quillmere-trip-organizer")).isDir())
        return {};
    QStringList prefixes{prefix};
    appendUnique(prefixes, QStringLiteral("/usr"));
    return prefixes;
}

static QStringList installedPrefixes()
{
    return installedToolPrefixes(applicationFolder());
}

QString findLocalTool(const QString& relativeFolder, const QString& exeName, QStringList* triedPaths)
{
    QStringList candidates;
    const QStringList folders = toolSearchFolders(relativeFolder);
    for (const QString& folder : folders)
        appendUnique(candidates, QDir::cleanPath(QDir(folder).filePath(exeName)));
    for (const QString& prefix : installedPrefixes())
        appendUnique(candidates, QDir::cleanPath(prefix + QStringLiteral("/bin/") + exeName));
    if (triedPaths)
        *triedPaths << candidates;
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (!candidate.trimmed().isEmpty() && info.exists() && info.isFile())
            return info.absoluteFilePath();
    }
    return QString();
}

QString findTessdataFolder(QStringList* triedPaths)
{
    QStringList candidates;
    const QStringList folders = toolSearchFolders(QStringLiteral("tools/tesseract/tessdata"));
    for (const QString& folder : folders)
        appendUnique(candidates, QDir::cleanPath(folder));
    for (const QString& prefix : installedPrefixes()) {
        // Debian keeps the data under the engine's version: share/tesseract-ocr/5/tessdata
        const QDir share(prefix + QStringLiteral("/share/tesseract-ocr"));
        for (const QString& version :
             share.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
            appendUnique(candidates, QDir::cleanPath(share.filePath(version + QStringLiteral("/tessdata"))));
        appendUnique(candidates, QDir::cleanPath(prefix + QStringLiteral("/share/tessdata")));
    }
    if (triedPaths)
        *triedPaths << candidates;
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.exists() && info.isDir() && QFileInfo(QDir(candidate).filePath(QStringLiteral("eng.traineddata"))).isFile())
            return info.absoluteFilePath();
    }
    return QString();
}

QString findPdftotext(QStringList* triedPaths, bool* usedLocal)
{
    if (usedLocal)
        *usedLocal = false;
    const QString local =
        findLocalTool(QStringLiteral("tools/poppler"), executableName(QStringLiteral("pdftotext")), triedPaths);
    if (!local.isEmpty()) {
        if (usedLocal)
            *usedLocal = true;
        return local;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (triedPaths)
        *triedPaths << QStringLiteral("System PATH: pdftotext");
    return found;
}

bool runTool(const QString& program, const QStringList& arguments, const QString& workingFolder, int timeoutMs,
             QString* stdoutText, QString* errorText, int* exitCode)
{
    const ToolRun run = runWatched(program, arguments, workingFolder, timeoutMs, nullptr, {});
    if (stdoutText && run.outcome == RunOutcome::Finished)
        *stdoutText = run.stdoutText;
    if (errorText)
        *errorText = run.errorText;
    if (exitCode)
        *exitCode = run.exitCode;
    return run.ok;
}

int pageNumberOf(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("-(\\d+)\\.(?:png|ppm|pgm|pbm)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok, 10);
    return ok ? number : 0;
}

QStringList collectPageImages(const QString& folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.png"), QStringLiteral("*.ppm"), QStringLiteral("*.pgm"),
                                       QStringLiteral("*.pbm")},
                                      QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int pa = pageNumberOf(a);
        const int pb = pageNumberOf(b);
        if (pa != pb)
            return pa < pb;
        return a.compare(b, Qt::CaseSensitive) < 0;
    });
    QStringList paths;
    for (const QString& name : names)
        paths << QFileInfo(dir.filePath(name)).absoluteFilePath();
    return paths;
}

PdfExtractionResult extract(const QString& pdfPath, const ExtractionObserver* observer)
{
    PdfExtractionResult result;
    const auto fail = [&result](const QString& text) {
        result.ok = false;
        result.errorText = text;
        result.log << text;
        return result;
    };
    const auto cancel = [&](const QString& tool) {
        result.log << tool + QStringLiteral(" was stopped at the user's request.");
        result.text.clear();
        result.pages.clear();
        return fail(kCancelledText);
    };

    const QFileInfo pdfInfo(pdfPath);
    if (pdfPath.isEmpty() || !pdfInfo.exists() || !pdfInfo.isFile())
        return fail(QStringLiteral("PDF file does not exist."));

    QStringList triedPdftotext;
    bool usedLocal = false;
    const QString pdftotext = findPdftotext(&triedPdftotext, &usedLocal);
    if (pdftotext.isEmpty()) {
        result.log << QStringLiteral("pdftotext was not found. OCR fallback will be attempted.")
                   << QStringLiteral("Checked for pdftotext:");
        for (const QString& path : triedPdftotext)
            result.log << QStringLiteral("  ") + path;
    } else {
        result.log << QStringLiteral("Using pdftotext: ") + pdftotext
                   << (usedLocal ? QStringLiteral("Using bundled Poppler from tools\\poppler.")
                                 : QStringLiteral("Using pdftotext from system PATH fallback."));
        QTemporaryFile output;
        if (!output.open())
            return fail(QStringLiteral("Could not create temporary text output file."));
        const QString outputName = output.fileName();
        output.close();

        report(observer, QStringLiteral("Extracting text with pdftotext..."));
        const ToolRun run = runWatched(pdftotext, {QStringLiteral("-layout"), pdfPath, outputName},
                                       QFileInfo(pdftotext).absolutePath(), g_timeouts.pdftotextMs, observer, {});
        if (run.outcome == RunOutcome::Cancelled)
            return cancel(QStringLiteral("pdftotext"));
        if (!run.errorText.trimmed().isEmpty())
            result.log << QStringLiteral("pdftotext stderr: ") + run.errorText.trimmed();
        if (!run.ok) {
            result.log << QStringLiteral("pdftotext failed with exit code %1. OCR fallback will be attempted.")
                              .arg(run.exitCode);
        } else {
            QFile file(outputName);
            if (!file.open(QIODevice::ReadOnly)) {
                result.log << QStringLiteral("Could not read pdftotext output. OCR fallback will be attempted.");
            } else {
                result.text = QString::fromUtf8(file.readAll());
                file.close();
                if (result.text.trimmed().isEmpty()) {
                    result.log
                        << QStringLiteral("pdftotext returned no usable text. OCR fallback will be attempted.");
                } else {
                    result.pages = result.text.split(QChar(0x0C), Qt::SkipEmptyParts);
                    if (result.pages.isEmpty())
                        result.pages << result.text;
                    result.ok = true;
                    result.log << QStringLiteral("Extracted %1 page text block(s) with pdftotext.")
                                      .arg(result.pages.size())
                               << QStringLiteral("Extracted %1 characters with pdftotext.").arg(result.text.size());
                    return result;
                }
            }
        }
    }

    // OCR fallback: only the bundled tools are used, never the system PATH
    QStringList triedPdftoppm;
    QStringList triedTesseract;
    QStringList triedTessdata;
    const QString pdftoppm =
        findLocalTool(QStringLiteral("tools/poppler"), executableName(QStringLiteral("pdftoppm")), &triedPdftoppm);
    const QString tesseract = findLocalTool(QStringLiteral("tools/tesseract"),
                                            executableName(QStringLiteral("tesseract")), &triedTesseract);
    const QString tessdata = findTessdataFolder(&triedTessdata);
    if (pdftoppm.isEmpty() || tesseract.isEmpty() || tessdata.isEmpty()) {
        result.log << QStringLiteral("OCR tool check failed.") << QStringLiteral("Checked for pdftoppm:");
        for (const QString& path : triedPdftoppm)
            result.log << QStringLiteral("  ") + path;
        result.log << QStringLiteral("Checked for tesseract:");
        for (const QString& path : triedTesseract)
            result.log << QStringLiteral("  ") + path;
        result.log << QStringLiteral("Checked for tessdata/eng.traineddata:");
        for (const QString& path : triedTessdata)
            result.log << QStringLiteral("  ") + path;
        return fail(QStringLiteral(
            "PDF text extraction returned no text and OCR fallback could not start. Verify bundled tools exist at "
            "tools\\poppler\\pdftoppm.exe, tools\\tesseract\\tesseract.exe, and "
            "tools\\tesseract\\tessdata\\eng.traineddata."));
    }
    result.log << QStringLiteral("Using pdftoppm for OCR image rendering: ") + pdftoppm
               << QStringLiteral("Using Tesseract OCR: ") + tesseract
               << QStringLiteral("Using Tesseract tessdata: ") + tessdata;

    QTemporaryDir workDir;
    if (!workDir.isValid())
        return fail(QStringLiteral("Could not create temporary OCR working folder."));

    report(observer, QStringLiteral("Rendering page images for OCR..."));
    int renderedSoFar = 0;
    const auto countRendered = [&] {
        const int count = int(collectPageImages(workDir.path()).size());
        if (count != renderedSoFar) {
            renderedSoFar = count;
            report(observer, QStringLiteral("Rendering page images for OCR: %1 page(s) so far...").arg(count));
        }
    };
    const ToolRun render = runWatched(
        pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdfPath,
                   QDir(workDir.path()).filePath(QStringLiteral("page"))},
        QFileInfo(pdftoppm).absolutePath(), g_timeouts.pdftoppmMs, observer,
        observer && observer->progress ? std::function<void()>(countRendered) : std::function<void()>());
    if (render.outcome == RunOutcome::Cancelled)
        return cancel(QStringLiteral("pdftoppm"));
    if (!render.errorText.trimmed().isEmpty())
        result.log << QStringLiteral("pdftoppm stderr: ") + render.errorText.trimmed();
    if (!render.ok)
        return fail(QStringLiteral("pdftoppm failed with exit code %1. OCR image rendering did not complete.")
                        .arg(render.exitCode));

    const QStringList images = collectPageImages(workDir.path());
    if (images.isEmpty())
        return fail(QStringLiteral("pdftoppm did not produce any page images for OCR."));
    result.log << QStringLiteral("Rendered %1 page image(s) for OCR.").arg(images.size());

    QStringList pageTexts;
    const QString tesseractFolder = QFileInfo(tesseract).absolutePath();
    for (int index = 0; index < images.size(); ++index) {
        const int page = index + 1;
        report(observer, QStringLiteral("Reading page %1 of %2 with OCR...").arg(page).arg(images.size()), page,
               int(images.size()));
        const ToolRun ocr = runWatched(tesseract,
                                       {images.at(index), QStringLiteral("stdout"), QStringLiteral("-l"),
                                        QStringLiteral("eng"), QStringLiteral("--tessdata-dir"), tessdata},
                                       tesseractFolder, g_timeouts.tesseractMsPerPage, observer, {});
        if (ocr.outcome == RunOutcome::Cancelled)
            return cancel(QStringLiteral("tesseract"));
        if (!ocr.errorText.trimmed().isEmpty())
            result.log << QStringLiteral("tesseract page %1 stderr: %2").arg(page).arg(ocr.errorText.trimmed());
        if (!ocr.ok)
            return fail(
                QStringLiteral("Tesseract OCR failed on page %1 with exit code %2.").arg(page).arg(ocr.exitCode));
        const QString pageText = ocr.stdoutText.trimmed();
        pageTexts << pageText;
        result.log << QStringLiteral("OCR page %1 produced %2 characters.").arg(page).arg(pageText.size());
    }

    result.text = pageTexts.join(QStringLiteral("\n\f\n"));
    result.pages = pageTexts;
    if (result.text.trimmed().isEmpty())
        return fail(QStringLiteral("OCR completed but returned no readable text."));
    result.ok = true;
    result.log << QStringLiteral("OCR fallback extracted %1 page text block(s).").arg(result.pages.size())
               << QStringLiteral("OCR fallback extracted %1 characters.").arg(result.text.size());
    return result;
}

} // namespace PdfTextExtractor
