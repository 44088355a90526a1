/*
 * Gets the text of a PDF and the places of its words by running command-line tools, first on the
 * text layer and, when that yields nothing, through OCR. extract() drives the work: two pdftotext
 * runs side by side, then if needed pdfinfo for page sizes and an OcrRun that schedules pdftoppm
 * and tesseract. Both ways deliver StatementPage words in points, put in order by
 * inReadingOrder(). Waiting happens in local event loops on the calling thread, so observer
 * callbacks run in the middle of a call. The settings at the top are plain shared variables
 * without a lock.
 */
#include "statements/PdfTextExtractor.h"

#include <QByteArrayMatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace PdfTextExtractor {
namespace {

// Read again at the start of each OCR process, so a change made during a run applies to the pages
// that follow.
ToolTimeouts g_timeouts;
// 0 means as many processes as QThread::idealThreadCount() reports.
int g_ocrProcesses = 0;
// In bytes; 0 means that ocrMemoryBudget() works the figure out from the machine's memory.
qint64 g_memoryBudget = 0;
// When empty, the folder of the running program is taken instead, see applicationFolder().
QString g_toolFolderBase;

// Turns a page's pixel count into its charge against the memory budget: a page of 2550 x 3300
// pixels has 8,415,000 pixels and is charged 33,660,000 bytes.
constexpr qint64 kBytesPerOcrPixel = 4;
// where page sizes are unknown, pdftoppm is told to render no more than this square of each page
const int kUnknownPageSide = int(std::sqrt(double(kMaxOcrPixels)));
// makeWorkFolder() creates folders under this prefix and removeLeftoverTempFolders() finds them
// again by it. After a change of the prefix, folders left under the former one are no longer
// matched.
const QString kWorkFolderPrefix = QStringLiteral("quillmere-pdf-");
// The file inside a work folder that holds the process id and its start time, separated by a
// blank.
const QString kOwnerFileName = QStringLiteral("owner");

// Finished says that the tool ended by itself, not that it succeeded; ToolRun::ok tells that.
enum class RunOutcome { Finished, NotStarted, TimedOut, Cancelled };

// What awaitTool() learned about one tool. Output and exit code are filled in for Finished alone.
// errorText then holds the tool's stderr, and for NotStarted and TimedOut a message made here;
// after a cancel it stays empty.
struct ToolRun
{
    RunOutcome outcome = RunOutcome::NotStarted;
    // True for a normal exit with code 0; a crash or a kill leaves it false whatever the code is.
    bool ok = false;
    QString stdoutText;
    QString errorText;
    // Stays -1 when the tool did not start, ran out of time or was cancelled.
    int exitCode = -1;
};

// Paths are compared without regard to case and the first spelling stays. The order of the list is
// the search order, so a repeated path keeps its earlier, higher rank.
void appendUnique(QStringList& list, const QString& path)
{
    for (const QString& existing : list) {
        if (existing.compare(path, Qt::CaseInsensitive) == 0)
            return;
    }
    list << path;
}

// Each tool leads its own process group, so that stopping it also ends what it started, and it dies with
// the program, so a killed program leaves no tool running.
void runInOwnGroup(QProcess& process)
{
#ifdef Q_OS_UNIX
    // Taken before the fork, so that the child can compare its parent with the process that meant
    // to start it.
    const pid_t parent = ::getpid();
    // The modifier runs in the child between fork and exec, where async-signal-safe calls alone
    // are allowed: no Qt calls and no memory allocation here. setpgid(0, 0) makes the group id
    // equal to the tool's process id, which killToolGroup() relies on.
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        // the program ended before the line above took hold
        if (::getppid() != parent)
            ::_exit(127);
    });
#else
    Q_UNUSED(process);
#endif
}

// Ends the tool and everything in its group; the tool is not reaped yet, so its id still names the group.
void killToolGroup(QProcess& process)
{
#ifdef Q_OS_UNIX
    // A process that is not running has id 0, and kill() with 0 would signal this program's own
    // group, hence the check for a positive id.
    const qint64 pid = process.processId();
    if (pid > 0 && process.state() != QProcess::NotRunning)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    // Also reaches a tool that has not entered its own group yet, and does the whole job on
    // systems without process groups.
    process.kill();
}

// The start time of a process in clock ticks after boot (field 22 of /proc/<pid>/stat), which tells a
// process from a later one that got the same id; empty when no such process lives.
QByteArray processStartTime(qint64 pid)
{
    // Where there is no /proc the open fails and the result is empty, so makeWorkFolder() then
    // writes a mark without a start time.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    // A line looks like "4321 (my (odd) tool) S 1 4321 ...", so the last closing parenthesis is
    // the one that ends the name.
    const QByteArray line = stat.readAll();
    // the command name in parentheses may itself hold blanks and parentheses
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    // Skipping the parenthesis and the blank after it makes index 0 field 3 of the line.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields from the state on: state is field 3, start time field 22; a zombie has ended
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return QByteArray();
    // Index 19 counted from field 3 is field 22.
    return fields.at(19);
}

// Takes a mark such as "4321 987654". Both the id and the start time must fit a living process,
// because ids are handed out again after a process ends. An empty or unreadable mark counts as not
// alive.
bool ownerIsAlive(const QByteArray& mark)
{
    const QList<QByteArray> parts = mark.trimmed().split(' ');
    bool ok = false;
    // value(0) gives an empty array when the part is missing, which fails the conversion instead
    // of reading past the list.
    const qint64 pid = parts.value(0).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    // With /proc at hand the start time decides, and a mark without one counts as dead.
    if (QFileInfo::exists(QStringLiteral("/proc/self/stat")))
        return !parts.value(1).isEmpty() && processStartTime(pid) == parts.value(1);
    // Signal 0 delivers nothing and just tests whether the id exists; EPERM means that it does but
    // belongs to another user. Without /proc this is all that can be asked.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The folder of one extraction: the pdftotext output and the page images. It is marked with this
// process, so that a later start can tell the folder of a killed run from a running one's.
std::unique_ptr<QTemporaryDir> makeWorkFolder()
{
    // QTemporaryDir deletes the folder with its content when it is destroyed, so whoever holds the
    // returned pointer decides how long the tools' output lives.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + kWorkFolderPrefix +
                                                  QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    QFile owner(folder->filePath(kOwnerFileName));
    const qint64 pid = QCoreApplication::applicationPid();
    // Without its mark the folder is given up: the local pointer removes it on return and the
    // caller gets null. A complete mark reads like "4321 987654" and a line end.
    if (!owner.open(QIODevice::WriteOnly) ||
        owner.write(QByteArray::number(pid) + ' ' + processStartTime(pid) + '\n') < 0)
        return nullptr;
    return folder;
}

// Waits in a local event loop until done() holds, the time runs out or the observer cancels. Without an
// observer no user input is handled meanwhile, so nobody can click into a half-finished action.
bool waitFor(const std::function<bool()>& done, int timeoutMs, const ExtractionObserver* observer,
             const std::function<void()>& onTick, bool* cancelled, QProcess& process)
{
    // A process that has already reached the wanted state sends no further signal, so asking first
    // avoids waiting for one.
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer poll;
    // A cancel is noticed at the next tick, about 100 ms later at most while the event loop is
    // free.
    poll.setInterval(100);
    bool expired = false;
    // The loop is the context object of these connections, so they end with it and no lambda can
    // run after the locals it refers to are gone.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        expired = true;
        loop.quit();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // A caller that passes null for cancelled gets a wait that the user cannot cut short, as
        // the wait after a kill needs.
        if (cancelled && observer && observer->cancelRequested && observer->cancelRequested()) {
            *cancelled = true;
            loop.quit();
            return;
        }
        if (onTick)
            onTick();
    });
    // These signals just wake the loop. Whether the wait is over is decided by done() in the while
    // condition, since for example "started" also arrives while the end is awaited.
    QObject::connect(&process, &QProcess::started, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A negative time, as can result from subtracting elapsed time, becomes 0 and expires at the
    // first turn of the loop.
    deadline.start(std::max(0, timeoutMs));
    poll.start();
    const QEventLoop::ProcessEventsFlags flags =
        observer ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    // The loop is entered again after a wake-up that settled nothing, so the condition must cover
    // each reason to stop.
    while (!done() && !expired && !(cancelled && *cancelled))
        loop.exec(flags);
    // Asked once more, so a tool that ended together with the deadline still counts as finished.
    return done();
}

// Sets the process up but does not start it, so that a caller can run the tool beside another one.
void prepareTool(QProcess& process, const QString& program, const QStringList& arguments,
                 const QString& workingFolder)
{
    runInOwnGroup(process);
    process.setProgram(program);
    process.setArguments(arguments);
    // With a blank folder the tool inherits this program's current directory.
    if (!workingFolder.trimmed().isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Kept apart because stdout is parsed as data, for instance by pageSizesFromPdfinfo(), while
    // stderr goes to the log.
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

// Waits for a started tool to end, within timeoutMs from now; kills it when it runs over or the observer
// cancels.
ToolRun awaitTool(QProcess& process, const QString& program, int timeoutMs,
                  const ExtractionObserver* observer, const std::function<void()>& onTick)
{
    // Works in two waits, first for the start and then for the end. The process is either finished
    // or has been killed by the time the result goes back, apart from one that outlasts the wait
    // after the kill.
    ToolRun run;
    bool cancelled = false;
    // Getting out of the Starting state has its own 5 seconds; timeoutMs is counted from the
    // second wait on.
    waitFor([&] { return process.state() != QProcess::Starting; }, 5000, observer, onTick, &cancelled,
            process);
    // Kills first and then waits up to 3 seconds for the process to be reaped. No observer and no
    // cancel flag are passed, so this wait takes no user input and cannot be cancelled itself.
    const auto stop = [&] {
        killToolGroup(process);
        waitFor([&] { return process.state() == QProcess::NotRunning; }, 3000, nullptr, {}, nullptr, process);
    };
    // Looked at before the start is judged: a cancel during startup can leave the state at
    // Starting, which the test below would report as a failed start.
    if (cancelled) {
        stop();
        run.outcome = RunOutcome::Cancelled;
        return run;
    }
    // NotRunning without a start failure: the tool was so short that it has already finished
    const bool notStarted =
        process.state() == QProcess::Starting ||
        (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart);
    if (notStarted) {
        if (process.state() != QProcess::NotRunning)
            stop();
        run.outcome = RunOutcome::NotStarted;
        run.errorText = QStringLiteral("Could not start process: ") + program;
        return run;
    }

    const bool finished = waitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs,
                                  observer, onTick, &cancelled, process);
    // Either the time ran out or the user cancelled; both need the kill, and the flag set by
    // waitFor() tells them apart.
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
    // An exit code means something for a normal exit only, so the status is checked along with it.
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// Runs one tool from start to end. The process object is local, so output and error text are
// copied into the ToolRun before it goes away.
ToolRun runWatched(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   int timeoutMs, const ExtractionObserver* observer, const std::function<void()>& onTick)
{
    QProcess process;
    prepareTool(process, program, arguments, workingFolder);
    // a Cancel pressed during a tool that ended before the next poll is honoured before the next tool starts
    if (observer && observer->cancelRequested && observer->cancelRequested()) {
        ToolRun run;
        run.outcome = RunOutcome::Cancelled;
        return run;
    }
    process.start();
    return awaitTool(process, program, timeoutMs, observer, onTick);
}

// A tool started beside another one; when nobody waits for its end, it is stopped with its group.
struct ToolBeside
{
    QProcess process;
    // Started by the caller together with the process, so that awaitTool() can later be given what
    // is left of the time limit instead of a fresh one.
    QElapsedTimer clock;
    ToolBeside() = default;
    ToolBeside(const ToolBeside&) = delete;
    ToolBeside& operator=(const ToolBeside&) = delete;
    ~ToolBeside()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // QProcess would end its own child on destruction but not what that child started, so the
        // group is killed here first.
        killToolGroup(process);
        process.waitForFinished(3000);
    }
};

// The base for the bundled tools. It is empty when no base is set and no application object
// exists, and then toolSearchFolders() and installedToolPrefixes() return nothing.
QString applicationFolder()
{
    if (!g_toolFolderBase.isEmpty())
        return g_toolFolderBase;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

// The first candidate that exists and passes the ownership check; refused candidates are noted.
QString firstTrusted(const QStringList& candidates, const std::function<bool(const QFileInfo&)>& fits,
                     QStringList* triedPaths)
{
    // The order of the candidates decides. A path that is missing or does not fit is passed over
    // without a word, while one that exists but fails the ownership check leaves its reason in
    // triedPaths for the log.
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (candidate.trimmed().isEmpty() || !info.exists() || !fits(info))
            continue;
        QString why;
        if (!isTrustedToolPath(info.absoluteFilePath(), &why)) {
            if (triedPaths)
                *triedPaths << QStringLiteral("Refused %1: %2").arg(info.absoluteFilePath(), why);
            continue;
        }
        return info.absoluteFilePath();
    }
    return QString();
}

// A step without pages passes 0 for both numbers. A null observer or an unset callback is
// accepted, so callers need no check.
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

// findLocalTool() looks for an exact file name, so the platform's ending has to be in it.
QString executableName(const QString& base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

// Returns one folder or none. With the program in /opt/app and "tools/poppler" as the argument it
// is /opt/app/tools/poppler.
QStringList toolSearchFolders(const QString& relative)
{
    // never above the program's folder: a folder such as /tmp/tools may belong to anyone
    QStringList folders;
    const QString base = applicationFolder();
    if (base.trimmed().isEmpty())
        return folders;
    appendUnique(folders, QDir::cleanPath(QDir(base).filePath(relative)));
    return folders;
}

// Tells an installed program from one run out of its own folder: the program must lie in a folder
// named bin that has this program's share folder beside it. From /usr/local/bin the result is
// /usr/local and then /usr; from /usr/bin it is /usr once.
QStringList installedToolPrefixes(const QString& applicationDir)
{
    if (applicationDir.isEmpty() || QFileInfo(applicationDir).fileName() != QLatin1String("bin"))
        return {};
    const QString prefix = QDir::cleanPath(applicationDir + QStringLiteral("/.."));
    if (!QFileInfo(prefix + QStringLiteral("/share/quillmere-trip-organizer")).isDir())
        return {};
    // The program's own prefix comes before /usr, so a tool installed beside the program wins over
    // the system's.
    QStringList prefixes{prefix};
    appendUnique(prefixes, QStringLiteral("/usr"));
    return prefixes;
}

static QStringList installedPrefixes()
{
    return installedToolPrefixes(applicationFolder());
}

// Looks in the folder beside the program first, then in the bin folders of the installed prefixes,
// and returns an absolute path or an empty string. PATH plays no part here.
QString findLocalTool(const QString& relativeFolder, const QString& exeName, QStringList* triedPaths)
{
    QStringList candidates;
    const QStringList folders = toolSearchFolders(relativeFolder);
    for (const QString& folder : folders)
        appendUnique(candidates, QDir::cleanPath(QDir(folder).filePath(exeName)));
    for (const QString& prefix : installedPrefixes())
        appendUnique(candidates, QDir::cleanPath(prefix + QStringLiteral("/bin/") + exeName));
    // The candidates are noted before the check, so that a refusal stands after the list of places
    // in the log.
    if (triedPaths)
        *triedPaths << candidates;
    return firstTrusted(
        candidates, [](const QFileInfo& info) { return info.isFile(); }, triedPaths);
}

// Searches like findLocalTool(), but for the folder that tesseract gets as --tessdata-dir. A
// folder without eng.traineddata is passed over, since startRead() asks for the language eng.
QString findTessdataFolder(QStringList* triedPaths)
{
    const QString relative = QStringLiteral("tools/tesseract/tessdata");
    QStringList candidates;
    const QStringList folders = toolSearchFolders(relative);
    for (const QString& folder : folders)
        appendUnique(candidates, QDir::cleanPath(folder));
    for (const QString& prefix : installedPrefixes()) {
        // Debian keeps the data under the engine's version: share/tesseract-ocr/5/tessdata
        const QDir share(prefix + QStringLiteral("/share/tesseract-ocr"));
        // Sorted by name in reverse, so folder 5 is tried before folder 4.00. The names are
        // compared as text, not as numbers.
        for (const QString& version :
             share.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
            appendUnique(candidates, QDir::cleanPath(share.filePath(version + QStringLiteral("/tessdata"))));
        // Tried after the versioned folders of the same prefix.
        appendUnique(candidates, QDir::cleanPath(prefix + QStringLiteral("/share/tessdata")));
    }
    if (triedPaths)
        *triedPaths << candidates;
    return firstTrusted(
        candidates,
        [](const QFileInfo& info) {
            return info.isDir() &&
                   QFileInfo(QDir(info.absoluteFilePath()).filePath(QStringLiteral("eng.traineddata")))
                       .isFile();
        },
        triedPaths);
}

// Unlike the OCR tools, this one may also come from PATH when neither the program's folder nor an
// installed prefix has it. usedLocal picks the wording of the log in extract() and nothing else.
QString findPdftotext(QStringList* triedPaths, bool* usedLocal)
{
    if (usedLocal)
        *usedLocal = false;
    const QString local = findLocalTool(QStringLiteral("tools/poppler"),
                                        executableName(QStringLiteral("pdftotext")), triedPaths);
    if (!local.isEmpty()) {
        if (usedLocal)
            *usedLocal = true;
        return local;
    }
    // a PATH entry such as "." or a shared folder is skipped like any other folder others can write to
    QStringList trusted;
    const QStringList entries = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // A relative entry would depend on the directory the program was started from, so it is left
    // out before ownership is looked at.
    for (const QString& entry : entries)
        if (QDir::isAbsolutePath(entry) && isTrustedToolPath(entry))
            trusted << entry;
    // findExecutable() searches the system PATH by itself when its list is empty, which would
    // bring back the entries just dropped; hence the test for an empty list.
    const QString found =
        trusted.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("pdftotext"), trusted);
    if (triedPaths)
        *triedPaths << QStringLiteral("System PATH: pdftotext");
    // The folder has passed, but the file in it has an owner and rights of its own and may be a
    // link to somewhere else.
    return found.isEmpty() || !isTrustedToolPath(found) ? QString() : found;
}

// Walks from the path up to the root and then does the same for the file a link leads to. Each
// level must belong to root or to the current user and must not be writable by others, because
// whoever can write to a folder can swap what lies in it. For /home/me/tools/x the walk covers x,
// tools, me, home and the root.
bool isTrustedToolPath(const QString& path, QString* why)
{
#ifdef Q_OS_UNIX
    // The effective user counts, since the tools are started with its rights.
    const uid_t me = ::geteuid();
    const auto check = [&](const QString& start) {
        QString current = QDir::cleanPath(QFileInfo(start).absoluteFilePath());
        // Marks the path itself, for which the sticky bit is no excuse. /tmp passes as a folder
        // above /tmp/tools/x but is refused when it is the path asked about.
        bool first = true;
        while (true) {
            struct stat info;
            // stat() follows links, so owner and rights are those of what the link leads to. A
            // level that cannot be examined is refused.
            if (::stat(QFile::encodeName(current).constData(), &info) != 0) {
                if (why)
                    *why = QStringLiteral("%1 cannot be examined.").arg(current);
                return false;
            }
            const bool ownerOk = info.st_uid == 0 || info.st_uid == me;
            const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
            // a sticky folder above lets others add entries but not replace the user's own
            const bool othersWrite = (info.st_mode & S_IWOTH) && !(sticky && !first);
            // Write access for a group is accepted when it is the process's own effective group.
            const bool groupWrite =
                (info.st_mode & S_IWGRP) && info.st_gid != ::getegid() && !(sticky && !first);
            if (!ownerOk || othersWrite || groupWrite) {
                if (why)
                    *why = !ownerOk ? QStringLiteral("%1 belongs to another user.").arg(current)
                                    : QStringLiteral("other users can write to %1.").arg(current);
                return false;
            }
            if (current == QLatin1String("/"))
                return true;
            // absolutePath() of an entry is its parent folder, so the walk goes up one level per
            // turn and ends at the root.
            current = QFileInfo(current).absolutePath();
            first = false;
        }
    };
    if (!check(path))
        return false;
    // The canonical path has its links resolved. When it differs from the path given, the folders
    // above the real file were not covered by the first walk and need one of their own.
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() || target == QDir::cleanPath(QFileInfo(path).absoluteFilePath()) || check(target);
#else
    Q_UNUSED(path);
    Q_UNUSED(why);
    return true;
#endif
}

// Blocks until the tool has ended, with user input held back because no observer is passed. The
// output pointers may be null.
bool runTool(const QString& program, const QStringList& arguments, const QString& workingFolder,
             int timeoutMs, QString* stdoutText, QString* errorText, int* exitCode)
{
    const ToolRun run = runWatched(program, arguments, workingFolder, timeoutMs, nullptr, {});
    // Left untouched when the tool did not finish, so the caller's string keeps its former
    // content; errorText and exitCode are written in each case.
    if (stdoutText && run.outcome == RunOutcome::Finished)
        *stdoutText = run.stdoutText;
    if (errorText)
        *errorText = run.errorText;
    if (exitCode)
        *exitCode = run.exitCode;
    return run.ok;
}

// "page-007.png" gives 7. A name without a number at its end, or with one too large for an int,
// gives 0, which is no valid page.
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

// Sorted by page number, because as text "page-10" would come before "page-2". Files without a
// number count as 0 and come first; renderFinished() skips them.
QStringList collectPageImages(const QString& folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList(
        {QStringLiteral("*.png"), QStringLiteral("*.ppm"), QStringLiteral("*.pgm"), QStringLiteral("*.pbm")},
        QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int pa = pageNumberOf(a);
        const int pb = pageNumberOf(b);
        // Equal numbers fall back to the name, which keeps the order the same from one call to the
        // next.
        if (pa != pb)
            return pa < pb;
        return a.compare(b, Qt::CaseSensitive) < 0;
    });
    QStringList paths;
    for (const QString& name : names)
        paths << QFileInfo(dir.filePath(name)).absoluteFilePath();
    return paths;
}

int ocrProcessCount()
{
    return g_ocrProcesses;
}

// A negative count becomes 0, the value for one process per core. An OcrRun reads it in its
// constructor, so a run under way keeps its number of slots.
void setOcrProcessCount(int count)
{
    g_ocrProcesses = std::max(0, count);
}

QString toolFolderBase()
{
    return g_toolFolderBase;
}

// An empty folder goes back to the program's own.
void setToolFolderBase(const QString& folder)
{
    g_toolFolderBase = folder;
}

// "1O5.0l" becomes "105.01". The mended form is taken when it is a well-formed amount: "1O,5"
// would give "10,5", which is no thousands group, so it stays as read. "lOO" holds no digit and
// stays too. One letter is exchanged for one digit, so the length of the text does not change.
QString normalizeOcrDigits(const QString& text)
{
    // a token of digits, money marks and the letters OCR mistakes for 0 and 1, holding at least one digit
    static const QRegularExpression token(
        QStringLiteral("(?<![A-Za-z0-9@\\-])[$(\\-]*[0-9OolI@][0-9OolI@.,]*\\)?"
                       "(?![A-Za-z0-9@])"));
    // Accepts plain digits or full groups of three after commas, with an optional fraction,
    // leading money, minus or opening marks and a closing parenthesis: "$1,200.50" and "(45)"
    // match, "1,20" does not.
    static const QRegularExpression numeric(
        QStringLiteral("^[$(\\-]*(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?\\)?$"));
    QString out;
    out.reserve(text.size());
    // End of the previous token; what lies between two tokens is copied as it stands.
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = token.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString word = match.captured(0);
        bool hasDigit = false;
        for (const QChar c : word)
            hasDigit = hasDigit || c.isDigit();
        // Without a real digit the letters may well be a word, so the token is left alone.
        if (hasDigit) {
            QString mended = word;
            for (QChar& c : mended) {
                if (c == QLatin1Char('O') || c == QLatin1Char('o') || c == QLatin1Char('@'))
                    c = QLatin1Char('0');
                else if (c == QLatin1Char('l') || c == QLatin1Char('I'))
                    c = QLatin1Char('1');
            }
            if (mended != word && numeric.match(mended).hasMatch())
                word = mended;
        }
        out += QStringView(text).mid(last, match.capturedStart(0) - last);
        out += word;
        last = match.capturedEnd(0);
    }
    // The text after the last token, or the whole text when there was none.
    out += QStringView(text).mid(last);
    return out;
}

namespace {

// The row search compares a run with the members of the open rows, so its cost grows much faster
// than the number of runs.
constexpr qsizetype kMaxOrderedRuns = 5000;

// A run of words that the tool read as one line; the runs of one table row may come apart.
struct WordRun
{
    QList<StatementWord> words;
    // Encloses the words and is set when the run is closed. Rows are formed from this box, not
    // from the single words.
    QRectF box;
};

QRectF boxOf(const QList<StatementWord>& words)
{
    QRectF box;
    for (const StatementWord& word : words)
        box = box.isNull() ? word.box : box.united(word.box);
    return box;
}

// The shared height as a part of the smaller box. Heights 100 to 110 and 104 to 112 share 6 of 8,
// which gives 0.75. Boxes that lie apart give a negative value, and a box without height gives 0.
double verticalOverlap(const QRectF& a, const QRectF& b)
{
    const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    const double smaller = std::min(a.height(), b.height());
    return smaller > 0 ? overlap / smaller : 0.0;
}

// 50 to 100 and 120 to 150 are 20 apart. A negative result is the width by which the boxes
// overlap, and the order of the arguments does not matter.
double horizontalGap(const QRectF& a, const QRectF& b)
{
    return std::max(a.left(), b.left()) - std::min(a.right(), b.right());
}

// Lines top to bottom and words left to right. A run joins the row whose nearest run beside it shares
// most of its height, so the cells of a row that the tool read as blocks of their own stand on one line,
// also on a page fed slightly askew.
QList<StatementWord> inReadingOrder(QList<WordRun> runs)
{
    // The list is taken by value because it gets sorted here. After the sort it must not change,
    // since the rows keep pointers to its elements.
    QList<StatementWord> ordered;
    // far more lines than any statement page holds keep the tool's order, so that no page of scattered
    // glyphs can hold the window for minutes
    if (runs.size() > kMaxOrderedRuns) {
        for (const WordRun& run : std::as_const(runs))
            ordered << run.words;
        return ordered;
    }
    // Stable, so runs at the same height stay in the order the tool gave them. The search for open
    // rows below depends on this order by middles.
    std::stable_sort(runs.begin(), runs.end(), [](const WordRun& a, const WordRun& b) {
        return a.box.center().y() < b.box.center().y();
    });
    double tallest = 0;
    for (const WordRun& run : std::as_const(runs))
        tallest = std::max(tallest, run.box.height());
    // A line of the page while it is being put together. Its members are pointers into runs, and
    // bottom is the lowest edge among them.
    struct Row
    {
        std::vector<const WordRun*> members;
        double bottom = 0;
    };
    std::vector<Row> rows;
    // the rows a later run may still share its height with: the runs come by their middles, top first
    std::vector<std::size_t> open;
    for (const WordRun& run : std::as_const(runs)) {
        // A later run has its middle at this height or lower and is at most as tall as the
        // tallest, so its top cannot lie above this value. With a middle at 200 and a tallest run
        // of 14, a row that ends above 193 can gain nothing more and is closed.
        const double passed = run.box.center().y() - tallest / 2;
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](std::size_t row) { return rows[row].bottom < passed; }),
                   open.end());
        // An index one past the last row means that no row fits yet.
        std::size_t best = rows.size();
        // The overlap must be more than half of the smaller height, and each better row raises the
        // mark for the next one.
        double bestOverlap = 0.5;
        for (const std::size_t row : open) {
            const WordRun* nearest = nullptr;
            double nearestGap = 0;
            bool collides = false;
            for (const WordRun* member : rows[row].members) {
                // Up to half a point of overlap is let through, so neighbours whose boxes just
                // touch still count as side by side.
                const double gap = horizontalGap(member->box, run.box);
                // words drawn over each other's place belong to different lines
                if (gap < -0.5) {
                    collides = true;
                    break;
                }
                if (!nearest || gap < nearestGap) {
                    nearest = member;
                    nearestGap = gap;
                }
            }
            if (collides || !nearest)
                continue;
            // Comparing with the nearest member, not with the whole row, lets a slanted line hold
            // together. Three cells 10 high with tops at 100, 103 and 106 share 7 of 10 with their
            // neighbours, although the first and the last share just 4.
            const double overlap = verticalOverlap(nearest->box, run.box);
            if (overlap > bestOverlap) {
                best = row;
                bestOverlap = overlap;
            }
        }
        // best equals the index that the new row gets, so it can be pushed to the open rows and
        // used below without change.
        if (best == rows.size()) {
            rows.emplace_back();
            open.push_back(best);
        }
        rows[best].members.push_back(&run);
        rows[best].bottom = std::max(rows[best].bottom, run.box.bottom());
    }
    // Rows come out in the order they were begun, which is that of their highest middle.
    for (const Row& row : rows) {
        QList<StatementWord> line;
        for (const WordRun* run : row.members)
            line << run->words;
        // The runs joined the row by height and not from left to right, so the words are put in
        // order by their left edges here.
        std::stable_sort(line.begin(), line.end(), [](const StatementWord& a, const StatementWord& b) {
            return a.box.left() < b.box.left();
        });
        ordered << line;
    }
    return ordered;
}

double attributeNumber(const QXmlStreamAttributes& attributes, const char* name, bool* ok)
{
    bool read = false;
    const double value = attributes.value(QLatin1String(name)).toDouble(&read);
    if (!read || !std::isfinite(value))
        *ok = false;
    return value;
}

} // namespace

namespace {

// One <page> element of what pdftotext -bbox-layout wrote.
bool readBboxPage(const QByteArray& element, StatementPage* page, QString* why)
{
    // Finished runs of the page; run below collects the words of the line being read.
    QList<WordRun> runs;
    WordRun run;
    // Called at the start and end of a line and once after the last element, so words that stand
    // outside a line still form a run. With no words collected it adds nothing.
    const auto closeRun = [&] {
        if (!run.words.isEmpty()) {
            run.box = boxOf(run.words);
            runs << run;
        }
        run = WordRun();
    };
    QXmlStreamReader xml(element);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("page")) {
                bool ok = true;
                const QXmlStreamAttributes attributes = xml.attributes();
                const double width = attributeNumber(attributes, "width", &ok);
                const double height = attributeNumber(attributes, "height", &ok);
                // An unreadable size leaves an invalid one and does not fail the page, whose words
                // are still of use.
                page->size = ok ? QSizeF(width, height) : QSizeF();
            } else if (name == QLatin1String("line")) {
                closeRun();
            } else if (name == QLatin1String("word")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                bool ok = true;
                const double left = attributeNumber(attributes, "xMin", &ok);
                const double top = attributeNumber(attributes, "yMin", &ok);
                const double right = attributeNumber(attributes, "xMax", &ok);
                const double bottom = attributeNumber(attributes, "yMax", &ok);
                // Reads on to the end of the word element, so the loop goes on with what follows
                // it.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                // Words without text or with a broken box are dropped. The rest get the full
                // confidence of 100, because they come from the PDF's own text and not from OCR.
                if (ok && !text.isEmpty())
                    run.words << StatementWord{
                        text, QRectF(QPointF(left, top), QPointF(right, bottom)).normalized(), 100};
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("line")) {
            closeRun();
        }
    }
    // The reader stops at the first error, so the words gathered so far are not passed on and the
    // page counts as failed.
    if (xml.hasError()) {
        *why = QStringLiteral("%1 at line %2").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    closeRun();
    page->words = inReadingOrder(runs);
    return true;
}

} // namespace

// The result is all or nothing: one page that cannot be read empties the list, so a caller does
// not get a document with a hole in it.
bool wordsFromBboxLayout(const QByteArray& xhtml, QList<StatementPage>* pages, QString* errorText)
{
    const auto failWith = [&](const QString& why) {
        if (pages)
            pages->clear();
        if (errorText)
            *errorText = why;
        return false;
    };
    // An empty error text has to mean success afterwards, as extract() goes by that.
    if (errorText)
        errorText->clear();
    // the head holds the document's title and producer as the PDF wrote them, not always well-formed
    // XML: only the <doc> after it is read (the body's own text is escaped, so the last </head> is the end)
    const qsizetype headEnd = xhtml.lastIndexOf("</head>");
    // Without a head lastIndexOf() returns -1, and the search then begins at 0.
    const qsizetype start = xhtml.indexOf("<doc>", std::max<qsizetype>(0, headEnd));
    const qsizetype end = xhtml.lastIndexOf("</doc>");
    if (start < 0 || end < start)
        return failWith(QStringLiteral("no <doc> element"));
    // The 5 is the length of "<doc>". The result is a copy of its own, which the loop below
    // changes in place.
    QByteArray doc = xhtml.mid(start + 5, end - start - 5);
    // a control character in a word would end the whole page for the XML reader
    for (char& c : doc)
        if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = ' ';

    // each page is an element of its own, so that the pages of a long statement are read side by side
    QList<QByteArray> elements;
    static const QByteArrayMatcher pageTag("<page");
    qsizetype at = pageTag.indexIn(doc);
    while (at >= 0) {
        // Looks for the next real page tag: "<page" must be followed by a blank or a closing
        // bracket, so a longer name that begins the same way does not split an element. An element
        // runs up to the next tag, or to the end of doc for the last one.
        qsizetype next = at;
        do
            next = pageTag.indexIn(doc, next + 5);
        while (next >= 0 && next + 5 < doc.size() && doc.at(next + 5) != ' ' && doc.at(next + 5) != '>');
        // views into doc, which outlives the reading: a long statement's places are not copied again
        elements << QByteArray::fromRawData(doc.constData() + at, (next < 0 ? doc.size() : next) - at);
        at = next;
    }
    QList<StatementPage> read(elements.size());
    // One entry per page, left empty by a page that was read well.
    QStringList errors(elements.size());
    // detached once here, so that the threads only write to their own pages
    StatementPage* readPages = read.data();
    QString* pageErrors = errors.data();
    // Gives each element to exactly one thread, and a thread that is done early takes the next
    // page instead of standing idle.
    std::atomic<qsizetype> nextElement{0};
    const auto work = [&] {
        for (qsizetype i = nextElement++; i < elements.size(); i = nextElement++)
            readBboxPage(elements.at(i), readPages + i, pageErrors + i);
    };
    // No more threads than pages. With no page at all this is 0, nothing is started and the result
    // is an empty list with success.
    const qsizetype workers = std::min<qsizetype>(elements.size(), std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread does its share through work() below.
    for (qsizetype i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    // Both the views into doc and the result arrays belong to this call, so the threads must have
    // ended before anything is read or returned.
    for (std::thread& thread : threads)
        thread.join();
    // The first failing page in page order is reported, counted from 1, whichever thread met its
    // error first.
    for (qsizetype i = 0; i < errors.size(); ++i)
        if (!errors.at(i).isEmpty())
            return failWith(QStringLiteral("page %1: %2").arg(i + 1).arg(errors.at(i)));
    if (pages)
        *pages = read;
    return true;
}

// Turns the word table of one page image into words in points. The text may hold tesseract's plain
// text as well; its lines have too few tab-separated fields and fall out.
StatementPage wordsFromTesseractTsv(const QString& tsv, int dpi, const QSizeF& knownSize)
{
    StatementPage page;
    // Stands until a page row with a usable size replaces it.
    page.size = knownSize;
    if (dpi <= 0)
        return page;
    // Pixels to points: at 300 dpi the factor is 0.24, so a word 600 pixels from the left stands
    // at 144 points. dpi must be the value the image was rendered at, or the places come out
    // wrong.
    const double scale = 72.0 / dpi;
    QList<WordRun> runs;
    QString runKey;
    WordRun run;
    const auto closeRun = [&] {
        if (!run.words.isEmpty()) {
            run.box = boxOf(run.words);
            runs << run;
        }
        run = WordRun();
    };
    for (const QStringView line : QStringView(tsv).split(QLatin1Char('\n'))) {
        // level page block paragraph line word left top width height confidence text
        const QList<QStringView> fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 10)
            continue;
        bool ok[4] = {};
        const double left = fields.at(6).toDouble(&ok[0]);
        const double top = fields.at(7).toDouble(&ok[1]);
        const double width = fields.at(8).toDouble(&ok[2]);
        const double height = fields.at(9).toDouble(&ok[3]);
        // The table's heading row ends here too, as its column names are no numbers.
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || width < 0 || height < 0)
            continue;
        // the page row gives the image's size, a scan's truest measure of the page
        if (fields.at(0) == QLatin1String("1")) {
            if (width > 0 && height > 0)
                page.size = QSizeF(width * scale, height * scale);
            continue;
        }
        // Rows of level 5 are words; those of the levels between describe blocks, paragraphs and
        // lines and carry no text of their own.
        if (fields.at(0) != QLatin1String("5") || fields.size() < 12)
            continue;
        bool confidenceOk = false;
        const double confidence = fields.at(10).toDouble(&confidenceOk);
        const QString text = normalizeOcrDigits(fields.at(11).trimmed().toString());
        if (text.isEmpty())
            continue;
        // Block, paragraph and line, such as "2/1/4"; a change of this key ends the run. Line
        // numbers start again in each paragraph, so the line alone would not do.
        const QString key = fields.at(2) + QLatin1Char('/') + fields.at(3) + QLatin1Char('/') + fields.at(4);
        if (key != runKey)
            closeRun();
        runKey = key;
        // A confidence that cannot be read, or a negative one, is stored as 0 and so counts as the
        // least certain.
        run.words << StatementWord{text, QRectF(left * scale, top * scale, width * scale, height * scale),
                                   confidenceOk ? std::clamp(confidence, 0.0, 100.0) : 0.0};
    }
    closeRun();
    page.words = inReadingOrder(runs);
    return page;
}

// Looks for known messages in a tool's stderr and gives a sentence for the user with the message
// in parentheses. The first entry found wins, and an empty result means that the cause is not
// known.
QString pdfFailureCause(const QString& toolErrorText)
{
    struct Cause
    {
        const char* marker;
        const char* sentence;
    };
    static const Cause causes[] = {
        {"Incorrect password", "The PDF is password-protected (%1). Remove the password and scan it again."},
        {"May not be a PDF file", "The file is not a PDF (%1)."},
        {"Invalid page count 0", "The PDF has no pages (%1)."},
        {"last page (0)", "The PDF has no pages (%1)."},
        {"Couldn't read xref table", "The PDF is damaged or incomplete (%1)."},
        {"Couldn't find trailer dictionary", "The PDF is damaged or incomplete (%1)."},
        {"Couldn't open file", "The PDF could not be opened (%1)."},
    };
    for (const Cause& cause : causes) {
        const QString marker = QString::fromLatin1(cause.marker);
        if (toolErrorText.contains(marker, Qt::CaseInsensitive))
            return QString::fromLatin1(cause.sentence).arg(marker);
    }
    return QString();
}

namespace {

// in floating point, so that no page size can overflow it
double pixelsAt(const QSizeF& points, int dpi)
{
    // pdftoppm rounds each side up
    return std::ceil(points.width() * dpi / 72.0) * std::ceil(points.height() * dpi / 72.0);
}

// Keeps zero, negative and infinite sides out of the divisions in ocrResolution(). A default
// QSizeF has sides of -1 and is refused as well.
bool isUsableSize(const QSizeF& points)
{
    return std::isfinite(points.width()) && std::isfinite(points.height()) && points.width() > 0 &&
           points.height() > 0;
}

} // namespace

// Returns the usual resolution when the page fits the limits or its size is unusable, otherwise a
// lower one that fits. The result can be 0 for an enormous page, which extract() turns into an
// error.
int ocrResolution(const QSizeF& points)
{
    // Two limits hold at once, the number of pixels and the length of the longer side, so a long
    // narrow strip can fail the second while it passes the first.
    const auto fits = [&points](int dpi) {
        return pixelsAt(points, dpi) <= double(kMaxOcrPixels) &&
               std::ceil(std::max(points.width(), points.height()) * dpi / 72.0) <= kMaxOcrSide;
    };
    if (!isUsableSize(points) || fits(kOcrDpi))
        return kOcrDpi;
    // The pixel count grows with the square of the resolution, which gives the square root in the
    // first limit; the longer side grows in step with it. The smaller of the two values satisfies
    // both.
    const double exact =
        std::min(72.0 * std::sqrt(double(kMaxOcrPixels) / (points.width() * points.height())),
                 72.0 * kMaxOcrSide / std::max(points.width(), points.height()));
    // Rounded down twice: 187.4 becomes 187 and then 180, while 19.6 becomes 19 and stays.
    int dpi = int(std::floor(exact));
    // a round figure reads better in the log and costs little
    if (dpi >= 20)
        dpi -= dpi % 10;
    // The sides are rounded up to whole pixels, which can push a page just over the limit that the
    // exact figure met.
    while (dpi > 0 && !fits(dpi))
        --dpi;
    return dpi;
}

// The memory charge of one page image. An unknown size is charged as the largest image allowed, so
// that it cannot be underestimated.
qint64 ocrPageBytes(const QSizeF& points, int dpi)
{
    if (!isUsableSize(points) || dpi <= 0)
        return kMaxOcrPixels * kBytesPerOcrPixel;
    // The limit is applied while the value is still a double, so an absurd page size cannot
    // overflow the integer.
    return qint64(std::min(pixelsAt(points, dpi), double(kMaxOcrPixels))) * kBytesPerOcrPixel;
}

QList<QSizeF> pageSizesFromPdfinfo(const QString& output, int* pageCount)
{
    static const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"),
                                              QRegularExpression::MultilineOption);
    // "Page    3 MediaBox:      0.00     0.00  4800.00  4800.00"; one page alone has no number
    static const QRegularExpression boxLine(
        QStringLiteral("^(?:Page\\s+(\\d+)\\s+)?MediaBox:\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s*$"),
        QRegularExpression::MultilineOption);
    // Keyed by page, so the order of the lines does not matter, and a second box for a page
    // replaces the first.
    QMap<int, QSizeF> sizes;
    QRegularExpressionMatchIterator it = boxLine.globalMatch(output);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int page = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        bool ok[4] = {};
        const double x1 = match.captured(2).toDouble(&ok[0]);
        const double y1 = match.captured(3).toDouble(&ok[1]);
        const double x2 = match.captured(4).toDouble(&ok[2]);
        const double y2 = match.captured(5).toDouble(&ok[3]);
        // A line with an unreadable number is left out, which also ends the unbroken run at that
        // page. The corners may come in either order, hence the absolute differences.
        if (page > 0 && ok[0] && ok[1] && ok[2] && ok[3])
            sizes.insert(page, QSizeF(std::abs(x2 - x1), std::abs(y2 - y1)));
    }
    // only an unbroken run from page 1 can be trusted to say which page is which
    QList<QSizeF> ordered;
    // With boxes for pages 1, 2 and 4 the result holds two sizes.
    for (int page = 1; sizes.contains(page); ++page)
        ordered << sizes.value(page);
    if (pageCount) {
        // The count comes from the "Pages:" line and may be larger than the list of sizes. Without
        // that line the number of sizes stands in.
        const QRegularExpressionMatch pages = pagesLine.match(output);
        *pageCount = pages.hasMatch() ? pages.captured(1).toInt() : int(ordered.size());
    }
    return ordered;
}

// With nothing in flight a page may start whatever its size, otherwise a page larger than the
// whole budget would wait forever. With a budget of 100 and 70 in use, a page of 30 may start and
// one of 40 must wait.
bool mayStartPage(qint64 bytesInFlight, qint64 pageBytes, qint64 budgetBytes)
{
    return bytesInFlight <= 0 || bytesInFlight + pageBytes <= budgetBytes;
}

// A quarter of the physical memory, at most 2 GiB: 4 GiB of memory give 1 GiB, and 16 GiB give 2
// GiB. Where the memory cannot be told it is 1 GiB. A value set by setOcrMemoryBudget() goes
// before all this.
qint64 ocrMemoryBudget()
{
    if (g_memoryBudget > 0)
        return g_memoryBudget;
    constexpr qint64 cap = qint64(2) << 30;
    qint64 physical = 0;
#ifdef Q_OS_UNIX
    // sysconf() returns -1 when it cannot tell, so both values are checked before they are
    // multiplied.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        physical = qint64(pages) * qint64(pageSize);
#endif
    return physical > 0 ? std::min(cap, physical / 4) : qint64(1) << 30;
}

// 0 or a negative value returns to the computed budget. A run under way has already taken its
// budget and keeps it.
void setOcrMemoryBudget(qint64 bytes)
{
    g_memoryBudget = std::max<qint64>(0, bytes);
}

// Removes work folders whose process is gone and returns the paths that were fully removed. A
// folder must match the name pattern, be a real folder and belong to the current user before it is
// looked into.
QStringList removeLeftoverTempFolders()
{
    QStringList removed;
#ifdef Q_OS_UNIX
    // QTemporaryDir replaces the six X of its template with letters, which this pattern expects
    // after the prefix.
    static const QRegularExpression name(QLatin1Char('^') + QRegularExpression::escape(kWorkFolderPrefix) +
                                         QStringLiteral("[A-Za-z0-9]{6}$"));
    const QDir temp(QDir::tempPath());
    const QStringList entries =
        temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!name.match(entry).hasMatch())
            continue;
        const QString path = temp.filePath(entry);
        struct stat info;
        // lstat: a link named like a work folder is never followed
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        const QString ownerPath = QDir(path).filePath(kOwnerFileName);
        struct stat ownerInfo;
        QByteArray mark;
        // The mark must be a regular file; a link or a folder under its name is treated like a
        // missing mark.
        if (::lstat(QFile::encodeName(ownerPath).constData(), &ownerInfo) == 0 &&
            S_ISREG(ownerInfo.st_mode)) {
            QFile owner(ownerPath);
            // A mark is two numbers and a line end, so 64 bytes hold it whole and a large file is
            // not read in.
            if (owner.open(QIODevice::ReadOnly))
                mark = owner.read(64);
        } else if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 600) {
            // a folder without its mark may be a starting extraction's
            continue;
        }
        // Removal goes on when the process has ended, and also when its id now belongs to a
        // process with another start time.
        if (!mark.isEmpty() && ownerIsAlive(mark))
            continue;
        // removeRecursively removes links inside, never what they point to
        if (QDir(path).removeRecursively())
            removed << path;
    }
#endif
    return removed;
}

namespace {

// What an OcrRun hands to extract(). After a cancel or an error the pages, words and unsure words
// are empty, while the log is filled in any case.
struct OcrOutcome
{
    bool cancelled = false;
    // The tool that the log names as stopped; set by a cancel alone.
    QString stoppedTool;
    QString errorText;
    QStringList pages;
    QList<StatementPage> words;
    QStringList unsureWords;
    QStringList log;
};

// One extraction's rendering and OCR: pdftoppm renders page ranges as grayscale images (no PNG encoding),
// one single-threaded tesseract reads each page, and up to one process per core runs at a time, as long as
// the pages being rendered, waiting and read fit the memory budget. The processes run beside the GUI
// thread's event loop, each with its own time limit; page order is kept.
class OcrRun
{
public:
    OcrRun(const QString& pdftoppm, const QString& tesseract, const QString& tessdata, const QString& pdf,
           const QString& workFolder, int knownPages, const QList<QSizeF>& pageSizes,
           const ExtractionObserver* observer)
        : m_pdftoppm(pdftoppm), m_tesseract(tesseract), m_tessdata(tessdata), m_pdf(pdf), m_work(workFolder),
          m_totalPages(knownPages), m_pageSizes(pageSizes), m_observer(observer)
    {
        // Budget and number of slots are fixed here for the whole run.
        m_budget = ocrMemoryBudget();
        // Slots limit rendering and reading processes together, not each kind by itself.
        m_slots = g_ocrProcesses > 0 ? g_ocrProcesses : std::max(1, QThread::idealThreadCount());
        // small ranges when the pages are known, so that reading starts after the first page
        m_chunk = knownPages > 0 ? std::clamp((knownPages + 2 * m_slots - 1) / (2 * m_slots), 1, 4) : 4;
        m_environment = QProcessEnvironment::systemEnvironment();
        // Keeps one tesseract to one thread. The slots already fill the cores, and more threads in
        // each process would just compete for them.
        m_environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    }
    ~OcrRun() { stopAll(); }
    OcrRun(const OcrRun&) = delete;
    OcrRun& operator=(const OcrRun&) = delete;

    // Runs the job to its end and returns the result. It is meant for one call per object, since
    // the counters and page maps are not set back.
    OcrOutcome exec()
    {
        // The observer may cancel during this very call, before the loop exists; end() copes with
        // a null m_loop, and the while below is then not entered.
        report(QStringLiteral("Rendering page images for OCR..."));
        QEventLoop loop;
        m_loop = &loop;
        QTimer poll;
        // The timer finds overdue tools and cancels. Finished tools report through their own
        // signals, so the interval does not slow the work down.
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &loop, [this] { step(); });
        poll.start();
        step();
        const QEventLoop::ProcessEventsFlags flags =
            m_observer ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        // The flag is asked before the loop is entered, because a quit() from the first step()
        // comes before exec() and would be lost.
        while (!m_finished)
            loop.exec(flags);
        // The loop is a local of this function, so the pointer must not outlive it.
        m_loop = nullptr;
        stopAll();
        return finish();
    }

private:
    enum class Kind { Render, Read };
    // One process under way and what its end has to be matched with. Jobs are held by pointer, so
    // they keep their address while the list changes.
    struct Job
    {
        Kind kind = Kind::Render;
        int first = 0; // pages first..last; a read has first == last
        int last = 0;
        // For a render the folder that receives the images, for a read the path of the image
        // itself.
        QString folder;
        std::unique_ptr<QProcess> process;
        QElapsedTimer clock;
        // Measured against clock by step(), which kills the job once it has run longer.
        qint64 limitMs = 0;
        bool secondLook = false; // a ruled page read again with the column-finding page layout
    };
    // Kept per page in a sorted map, so the log comes out in page order although the pages finish
    // in any order.
    struct PageLog
    {
        QStringList lines;
    };

    bool cancelRequested() const
    {
        return m_observer && m_observer->cancelRequested && m_observer->cancelRequested();
    }

    // Asks for a cancel right after the callback, because the observer may just have taken one in.
    // The call can therefore end the run and clear m_jobs, so callers make it their last act or
    // check m_finished afterwards.
    void report(const QString& stepText, int page = 0, int pageCount = 0)
    {
        if (m_observer && m_observer->progress)
            m_observer->progress(stepText, page, pageCount);
        if (!m_finished && cancelRequested())
            cancel();
    }

    // Which tool gets named has to be settled before end() clears the jobs: tesseract once a page
    // is being read or has been read, pdftoppm before that.
    void cancel()
    {
        if (m_finished)
            return;
        bool reading = false;
        for (const auto& job : m_jobs)
            reading = reading || job->kind == Kind::Read;
        m_outcome.cancelled = true;
        m_outcome.stoppedTool =
            reading || m_pagesRead > 0 ? QStringLiteral("tesseract") : QStringLiteral("pdftoppm");
        end();
    }

    void end()
    {
        // Set before the processes are stopped, so that a step() or cancel() arriving meanwhile
        // returns at once.
        m_finished = true;
        stopAll();
        if (m_loop)
            m_loop->quit();
    }

    // Kills what still runs, reaps it and empties the list. With no jobs it does nothing, so the
    // calls from end(), exec() and the destructor may follow each other.
    void stopAll()
    {
        for (auto& job : m_jobs) {
            // Cut off first, so that the end of a killed tool does not schedule another step().
            job->process->disconnect();
            killToolGroup(*job->process);
            job->process->waitForFinished(3000);
        }
        m_jobs.clear();
    }

    // Counts pages, not processes: a range 5 to 8 in rendering counts 4.
    int renderingPages() const
    {
        int pages = 0;
        for (const auto& job : m_jobs)
            if (job->kind == Kind::Render)
                pages += job->last - job->first + 1;
        return pages;
    }

    // With 10 known pages this holds once m_nextRender is 11; the last range may still be running
    // then. With an unknown count it waits for renderFinished() to find the end.
    bool renderingDone() const { return m_renderEnded || (m_totalPages > 0 && m_nextRender > m_totalPages); }

    // Collects finished and overdue processes, then fills the free slots: waiting pages first, then the
    // next range while the pile of rendered pages is small (each image is some megabytes).
    void step()
    {
        // A step scheduled earlier can still arrive after the run has ended.
        if (m_finished)
            return;
        if (cancelRequested()) {
            cancel();
            return;
        }
        // The index moves on for a job that stays. After an erase the next job slides into the
        // same place, so it must not be skipped. The flag is part of the condition because a
        // handler can end the run and empty the list.
        for (std::size_t i = 0; i < m_jobs.size() && !m_finished;) {
            Job& job = *m_jobs[i];
            const bool done = job.process->state() == QProcess::NotRunning;
            const bool overdue = !done && job.clock.elapsed() > job.limitMs;
            if (!done && !overdue) {
                ++i;
                continue;
            }
            // Taken out of the list before it is handled: a handler that fails calls stopAll(),
            // which would otherwise destroy the very job being worked on.
            std::unique_ptr<Job> taken = std::move(m_jobs[i]);
            m_jobs.erase(m_jobs.begin() + std::ptrdiff_t(i));
            if (overdue) {
                killToolGroup(*taken->process);
                taken->process->waitForFinished(3000);
            }
            if (taken->kind == Kind::Render)
                renderFinished(*taken, overdue);
            else
                readFinished(*taken, overdue);
        }
        if (m_finished)
            return;
        while (int(m_jobs.size()) < m_slots && !m_finished) {
            if (!m_waiting.isEmpty()) {
                // The lowest page goes first, and take() removes it from the waiting pages as it
                // is started.
                const int page = m_waiting.firstKey();
                startRead(page, m_waiting.take(page));
                continue;
            }
            // Waiting pages have been started above by the time this is reached, so the pages in
            // rendering are held below the number of slots.
            const bool pileSmall = int(m_waiting.size()) + renderingPages() < m_slots;
            // without a known page count the next range waits until the last one was full
            const bool mayRender = !renderingDone() && pileSmall &&
                                   (m_totalPages > 0 || renderingPages() == 0) &&
                                   mayStartPage(m_bytesInFlight, pageBytes(m_nextRender), m_budget);
            // Nothing more can start now; the next step(), after a process ends or the timer
            // fires, tries again.
            if (!mayRender)
                break;
            startRender();
        }
        if (m_finished)
            return;
        // The run is over when no process runs, no image waits and no range is left. If not one
        // page was read by then, that is an error and not an empty document.
        if (m_jobs.empty() && m_waiting.isEmpty() && renderingDone()) {
            if (m_pagesRead == 0 && m_outcome.errorText.isEmpty())
                m_outcome.errorText = QStringLiteral("pdftoppm did not produce any page images for OCR.");
            end();
        }
    }

    // Starts the tool and puts the job on the list. The returned reference holds until step()
    // takes the job out or stopAll() clears the list.
    Job& launch(std::unique_ptr<Job> job, const QString& program, const QStringList& arguments)
    {
        job->process = std::make_unique<QProcess>();
        runInOwnGroup(*job->process);
        job->process->setProgram(program);
        job->process->setArguments(arguments);
        job->process->setWorkingDirectory(QFileInfo(program).absolutePath());
        job->process->setProcessChannelMode(QProcess::SeparateChannels);
        job->process->setProcessEnvironment(m_environment);
        // Kept as a plain pointer because the job moves into the list below.
        QProcess* process = job->process.get();
        // a finished tool frees its slot at once instead of at the next poll
        const auto stepSoon = [this] { QTimer::singleShot(0, m_loop, [this] { step(); }); };
        // The step is put off to the next turn of the event loop: done inside the signal it would
        // destroy the QProcess that is still sending it.
        QObject::connect(process, &QProcess::finished, m_loop, stepSoon);
        QObject::connect(process, &QProcess::errorOccurred, m_loop, stepSoon);
        // Started before the process, so a slow start counts against the time limit.
        job->clock.start();
        process->start();
        m_jobs.push_back(std::move(job));
        return *m_jobs.back();
    }

    void startRender()
    {
        auto job = std::make_unique<Job>();
        job->kind = Kind::Render;
        job->first = m_nextRender;
        // one range is rendered at one resolution, and its pages together fit the budget
        const int dpi = pageDpi(job->first);
        const int limit =
            m_totalPages > 0 ? std::min(m_totalPages, job->first + m_chunk - 1) : job->first + m_chunk - 1;
        job->last = job->first;
        // The first page is charged without another check, since step() has just asked
        // mayStartPage() about it. This also lets a single oversized page through.
        reserve(job->first);
        // Widens the range page by page while the resolution is the same, the sizes are both known
        // or both unknown and the budget holds. Each page is charged as it is added, so the next
        // test sees the new sum.
        while (job->last < limit && pageDpi(job->last + 1) == dpi &&
               sizeKnown(job->last + 1) == sizeKnown(job->first) &&
               m_bytesInFlight + pageBytes(job->last + 1) <= m_budget)
            reserve(++job->last);
        m_nextRender = job->last + 1;
        // A folder per range, so that renderFinished() finds the images of this range and of no
        // other.
        job->folder = QDir(m_work).filePath(QStringLiteral("range-%1").arg(job->first));
        QDir().mkpath(job->folder);
        // The limit grows with the range: four pages get four times the limit of one.
        job->limitMs = qint64(g_timeouts.pdftoppmMsPerPage) * (job->last - job->first + 1);
        QStringList arguments{QStringLiteral("-r"),      QString::number(dpi),        QStringLiteral("-gray"),
                              QStringLiteral("-f"),      QString::number(job->first), QStringLiteral("-l"),
                              QString::number(job->last)};
        // a page of unknown size is cut to a square that the budget allows for
        if (!sizeKnown(job->first))
            arguments << QStringLiteral("-W") << QString::number(kUnknownPageSide) << QStringLiteral("-H")
                      << QString::number(kUnknownPageSide);
        // The last argument is the start of the file names; pdftoppm adds the page number, which
        // pageNumberOf() reads back.
        arguments << m_pdf << QDir(job->folder).filePath(QStringLiteral("page"));
        launch(std::move(job), m_pdftoppm, arguments);
    }

    void startRead(int page, const QString& image)
    {
        auto job = std::make_unique<Job>();
        job->kind = Kind::Read;
        job->first = job->last = page;
        job->folder = image;
        // The limit holds for one reading, so a page that is read twice gets it twice.
        job->limitMs = g_timeouts.tesseractMsPerPage;
        job->secondLook = m_secondLooks.contains(page);
        // --psm 6 reads the page as one block, so a wide-spaced table keeps each row on one line; the
        // word table (tsv) beside the text gives each word's confidence
        const QStringList arguments{image,
                                    QStringLiteral("stdout"),
                                    QStringLiteral("--psm"),
                                    job->secondLook ? QStringLiteral("4") : QStringLiteral("6"),
                                    QStringLiteral("--dpi"),
                                    QString::number(pageDpi(page)),
                                    QStringLiteral("-c"),
                                    QStringLiteral("preserve_interword_spaces=1"),
                                    QStringLiteral("-c"),
                                    QStringLiteral("tessedit_create_txt=1"),
                                    QStringLiteral("-c"),
                                    QStringLiteral("tessedit_create_tsv=1"),
                                    QStringLiteral("-l"),
                                    QStringLiteral("eng"),
                                    QStringLiteral("--tessdata-dir"),
                                    m_tessdata};
        // Launched before the report, because the report can cancel the run and then has to find
        // this job on the list to stop it.
        launch(std::move(job), m_tesseract, arguments);
        report(progressText(), currentPage(), m_totalPages);
    }

    // The number of pages done plus one, not the page of a certain process, since several are read
    // at once. It is held at the total so that the last pages do not show 11 of 10.
    int currentPage() const
    {
        return m_totalPages > 0 ? std::min(m_pagesRead + 1, m_totalPages) : m_pagesRead + 1;
    }

    QString progressText() const
    {
        const int page = m_pagesRead + 1;
        if (m_totalPages > 0)
            return QStringLiteral("Reading page %1 of %2 with OCR...")
                .arg(std::min(page, m_totalPages))
                .arg(m_totalPages);
        return QStringLiteral("Reading page %1 with OCR...").arg(page);
    }

    // A timeout and a failed start get a message made here, as the tool's own stderr would not
    // explain them.
    static QString errorOf(Job& job, bool overdue, const QString& program)
    {
        if (overdue)
            return QStringLiteral("Process timed out: ") + program;
        if (job.process->error() == QProcess::FailedToStart)
            return QStringLiteral("Could not start process: ") + program;
        return QString::fromLocal8Bit(job.process->readAllStandardError()).trimmed();
    }

    // -1 stands for a timeout, a failed start or a crash, so one test for 0 is enough in the
    // callers.
    static int exitCodeOf(const Job& job, bool overdue)
    {
        if (overdue || job.process->error() == QProcess::FailedToStart ||
            job.process->exitStatus() != QProcess::NormalExit)
            return -1;
        return job.process->exitCode();
    }

    // Takes in the images of a range as waiting pages. When the page count is not known, it also
    // finds the end of the document, by a range that is refused or by one that comes out short.
    void renderFinished(Job& job, bool overdue)
    {
        const QString stderrText = errorOf(job, overdue, m_pdftoppm);
        const int exitCode = exitCodeOf(job, overdue);
        if (!stderrText.isEmpty())
            m_renderLog << QStringLiteral("pdftoppm stderr: ") + stderrText;
        if (exitCode != 0) {
            // without a known count, a range after the last page ends the document
            if (m_totalPages == 0 && job.first > 1 && exitCode == 99 &&
                stderrText.contains(QLatin1String("Wrong page range"))) {
                m_renderEnded = true;
                // With 8 pages and ranges of 4, the ranges 1 to 4 and 5 to 8 come out full, 9 to
                // 12 is refused, and the total is the 8 rendered so far.
                m_totalPages = m_rendered;
                return;
            }
            // The text has to begin with "pdftoppm", because finish() recognises a failed
            // rendering by that word.
            QString error =
                QStringLiteral("pdftoppm failed with exit code %1. OCR image rendering did not complete.")
                    .arg(exitCode);
            const QString cause = pdfFailureCause(stderrText);
            if (!cause.isEmpty())
                error += QLatin1Char(' ') + cause;
            failWith(error);
            return;
        }
        int found = 0;
        for (const QString& image : collectPageImages(job.folder)) {
            const int page = pageNumberOf(QFileInfo(image).fileName());
            // Files without a page number, numbers outside the range and pages already taken are
            // skipped, so no page is read or counted twice.
            if (page < job.first || page > job.last || m_seenPages.contains(page))
                continue;
            m_seenPages.insert(page);
            m_waiting.insert(page, image);
            ++found;
        }
        // pages past the end of the document take nothing
        for (int page = job.first; page <= job.last; ++page)
            if (!m_seenPages.contains(page))
                release(page);
        // With an unknown count, a range 5 to 8 that gives two images brings this to 6, which
        // becomes the total below.
        m_rendered += found;
        // a short range was the last one: now the page count is known
        if (m_totalPages == 0 && found < job.last - job.first + 1) {
            m_renderEnded = true;
            m_totalPages = m_rendered;
        }
    }

    // Either sends the page back for a second look or settles it. A settled page loses its image
    // file and its memory charge, and its text, words and log lines are stored under its number.
    void readFinished(Job& job, bool overdue)
    {
        const int page = job.first;
        const QString stderrText = errorOf(job, overdue, m_tesseract);
        const int exitCode = exitCodeOf(job, overdue);
        PageLog& log = m_pageLogs[page];
        if (!stderrText.isEmpty())
            log.lines << QStringLiteral("tesseract page %1 stderr: %2").arg(page).arg(stderrText);
        QString output = QString::fromLocal8Bit(job.process->readAllStandardOutput());
        if (exitCode == 0 && !job.secondLook && looksRuled(output)) {
            // the one-block layout drops words between a table's rules; the page is read once more
            // with the layout that finds columns, and the reading with more sure words is kept
            m_firstLooks.insert(page, output);
            // The page goes back to the waiting ones with its image and its memory charge kept;
            // startRead() finds it in this set and picks the other layout. As a second look is not
            // tested for rules again, a page is read twice at most.
            m_secondLooks.insert(page);
            m_waiting.insert(page, job.folder);
            return;
        }
        if (job.secondLook) {
            const QString first = m_firstLooks.take(page);
            log.lines << QStringLiteral("OCR page %1 was read again for its table rules.").arg(page);
            // On a tie the first reading stays. A second reading that failed is no error, because
            // the first one is at hand.
            if (exitCode != 0 || sureWords(output) <= sureWords(first))
                output = first;
        }
        // The file goes together with the memory charge, which frees room for the next range.
        QFile::remove(job.folder);
        release(page);
        if (exitCode != 0 && !job.secondLook) {
            failWith(
                QStringLiteral("Tesseract OCR failed on page %1 with exit code %2.").arg(page).arg(exitCode));
            return;
        }
        // Text and word table arrive mixed in one stdout. A line with a tab belongs to the table,
        // the others are the page's text.
        QStringList textLines;
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (!line.contains(QLatin1Char('\t'))) {
                textLines << line;
                continue;
            }
            // level page block paragraph line word left top width height confidence text
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() < 12 || fields.at(0) != QLatin1String("5"))
                continue;
            bool ok = false;
            const double confidence = fields.at(10).toDouble(&ok);
            const QString word = normalizeOcrDigits(fields.at(11).trimmed());
            bool hasDigit = false;
            for (const QChar c : word)
                hasDigit = hasDigit || c.isDigit();
            // Collects words with a digit that were read with a confidence from 0 to below the
            // limit, once each and in their mended form: "1O5" read at 42 is listed as "105".
            if (ok && confidence >= 0 && confidence < kUnsureConfidence && hasDigit &&
                !m_unsure.contains(word))
                m_unsure << word;
        }
        const QString text = normalizeOcrDigits(textLines.join(QLatin1Char('\n'))).trimmed();
        m_texts.insert(page, text);
        // pageDpi() returns the value the image was rendered at, so the pixels are turned back
        // into points by the right factor.
        m_words.insert(page, wordsFromTesseractTsv(output, pageDpi(page),
                                                   sizeKnown(page) ? m_pageSizes.at(page - 1) : QSizeF()));
        log.lines << QStringLiteral("OCR page %1 produced %2 characters.").arg(page).arg(text.size());
        ++m_pagesRead;
        // After the last page there is no further report, which would announce a page that does
        // not exist.
        if (!m_finished && (m_pagesRead < std::max(m_totalPages, m_rendered) || !renderingDone()))
            report(progressText(), currentPage(), m_totalPages);
    }

    // The first error stays, as later ones may merely follow from it. The run ends at once and the
    // other processes are stopped.
    void failWith(const QString& error)
    {
        if (m_outcome.errorText.isEmpty())
            m_outcome.errorText = error;
        end();
    }

    // Puts the results together in page order. The log is filled first, so that a failed or
    // cancelled run still tells what happened.
    OcrOutcome finish()
    {
        OcrOutcome outcome = m_outcome;
        outcome.log << m_renderLog;
        const int images = m_rendered;
        const bool renderFailed = outcome.errorText.startsWith(QLatin1String("pdftoppm"));
        if (!outcome.cancelled && !renderFailed && images > 0)
            outcome.log << QStringLiteral("Rendered %1 page image(s) for OCR.").arg(images);
        for (auto it = m_pageLogs.cbegin(); it != m_pageLogs.cend(); ++it)
            outcome.log << it.value().lines;
        if (outcome.cancelled || !outcome.errorText.isEmpty())
            return outcome;
        // m_texts and m_words are filled together for a page, so pages and words have the same
        // length and order.
        for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
            outcome.pages << it.value();
            outcome.words << m_words.value(it.key());
        }
        outcome.unsureWords = m_unsure;
        return outcome;
    }

    // Pages count from 1 and the list from 0. The list may be shorter than the document, and the
    // pages past its end count as unknown.
    bool sizeKnown(int page) const { return page >= 1 && page <= m_pageSizes.size(); }
    // Rendering, the --dpi given to tesseract and the conversion to points all ask here, so the
    // three agree for a page.
    int pageDpi(int page) const
    {
        return sizeKnown(page) ? ocrResolution(m_pageSizes.at(page - 1)) : kOcrDpi;
    }
    // A page of unknown size is charged the largest image allowed.
    qint64 pageBytes(int page) const
    {
        return sizeKnown(page) ? ocrPageBytes(m_pageSizes.at(page - 1), pageDpi(page)) : ocrPageBytes({}, 0);
    }
    // The amount is remembered per page, so that release() gives back exactly what was taken.
    void reserve(int page)
    {
        const qint64 bytes = pageBytes(page);
        m_reserved.insert(page, bytes);
        m_bytesInFlight += bytes;
    }
    // take() returns 0 for a page without a charge, so releasing a page twice changes nothing.
    void release(int page) { m_bytesInFlight -= m_reserved.take(page); }

    // The words of a tesseract TSV: how many the OCR is sure of, and whether a table's rules stand among
    // them (read as "|" or as brackets glued to the cells)
    static QList<QPair<QString, double>> tsvWords(const QString& output)
    {
        QList<QPair<QString, double>> words;
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() < 12 || fields.at(0) != QLatin1String("5"))
                continue;
            words << qMakePair(fields.at(11).trimmed(), fields.at(10).toDouble());
        }
        return words;
    }
    // Counts words at or above the limit; readFinished() compares two readings of a page by this
    // number.
    static int sureWords(const QString& output)
    {
        int sure = 0;
        for (const auto& word : tsvWords(output))
            sure += word.second >= kUnsureConfidence ? 1 : 0;
        return sure;
    }
    // Three signs lead to a second look. Of 30 words, 6 with a rule mark suffice (6 x 5 = 30) and
    // 5 do not; 8 marks suffice whatever the number of words; and 49 sure words out of 100 are too
    // few. A page without words shows none of these signs and is not read again.
    static bool looksRuled(const QString& output)
    {
        // Matches a bar or bracket at the start or end of a word, so a mark standing alone counts
        // too, while one inside a word does not.
        static const QRegularExpression rule(QStringLiteral("^[|\\[\\]{}]|[|\\[\\]{}]$"));
        int rules = 0;
        const QList<QPair<QString, double>> words = tsvWords(output);
        for (const auto& word : words)
            rules += rule.match(word.first).hasMatch() ? 1 : 0;
        // many rules among the words, or a page the OCR could hardly read (rules may have thrown it)
        return rules >= 8 || (rules >= 2 && rules * 5 >= int(words.size())) ||
               sureWords(output) * 2 < int(words.size());
    }

    // On tesseract's scale up to 100. Below it a word is unsure, from it on the word is sure.
    static constexpr double kUnsureConfidence = 60.0;

    QString m_pdftoppm;
    QString m_tesseract;
    QString m_tessdata;
    QString m_pdf;
    QString m_work;
    // 0 as long as the count is unknown; renderFinished() sets it when the end of the document is
    // found.
    int m_totalPages = 0;
    QList<QSizeF> m_pageSizes;
    qint64 m_budget = 0;
    // The sum of m_reserved: pages being rendered, waiting or being read. It changes in reserve()
    // and release() alone.
    qint64 m_bytesInFlight = 0;
    QMap<int, qint64> m_reserved;
    const ExtractionObserver* m_observer = nullptr;
    int m_slots = 1;
    // Pages per rendering range, from 1 to 4. With 8 slots, 5 pages give (5 + 15) / 16 = 1, 20
    // pages give 35 / 16 = 2, and 100 pages would give 7 and are held at 4.
    int m_chunk = 1;
    QProcessEnvironment m_environment;
    // Set while exec() runs and null otherwise; launch() needs it as the context of its
    // connections.
    QEventLoop* m_loop = nullptr;
    bool m_finished = false;
    std::vector<std::unique_ptr<Job>> m_jobs;
    // The first page that no range has asked for yet.
    int m_nextRender = 1;
    bool m_renderEnded = false;
    // Images taken over from pdftoppm, while m_pagesRead counts the pages whose reading is
    // settled.
    int m_rendered = 0;
    int m_pagesRead = 0;
    QSet<int> m_seenPages;
    // Rendered pages that no process reads yet, with the path of the image. The map is sorted, so
    // the lowest page is at the front.
    QMap<int, QString> m_waiting;
    QSet<int> m_secondLooks;         // pages read again for their table rules
    QMap<int, QString> m_firstLooks; // their first reading, until the second is in
    QMap<int, QString> m_texts;
    QMap<int, StatementPage> m_words;
    QMap<int, PageLog> m_pageLogs;
    QStringList m_renderLog;
    QStringList m_unsure;
    OcrOutcome m_outcome;
};

} // namespace

// Tries the text layer first and returns at once when it holds text; otherwise it goes on to OCR
// with what was learned so far, such as the page count. A failure gives ok false with errorText
// set, and the log comes back in each case.
PdfExtractionResult extract(const QString& pdfPath, const ExtractionObserver* observer)
{
    PdfExtractionResult result;
    // Returns a copy of the whole result, so the log gathered up to the failure goes with it.
    const auto fail = [&result](const QString& text) {
        result.ok = false;
        result.errorText = text;
        result.log << text;
        return result;
    };
    // A cancel can come after the text has been read, while the word places are still awaited, so
    // text and pages are emptied again. The caller recognises it by kCancelledText.
    const auto cancel = [&](const QString& tool) {
        result.log << tool + QStringLiteral(" was stopped at the user's request.");
        result.text.clear();
        result.pages.clear();
        return fail(kCancelledText);
    };

    const QFileInfo pdfInfo(pdfPath);
    // Checked before any tool is looked for or any folder is made.
    if (pdfPath.isEmpty() || !pdfInfo.exists() || !pdfInfo.isFile())
        return fail(QStringLiteral("PDF file does not exist."));
    // the tools run in their own folders, so a path relative to ours would name another file there
    const QString absolutePdf = pdfInfo.absoluteFilePath();
    // pdftotext writes a form feed per page even when a page holds no text
    int knownPageCount = 0;
    // made when the first tool needs it, and left by nothing but a killed run
    std::unique_ptr<QTemporaryDir> workDir;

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
                   << (usedLocal ? QStringLiteral("Using bundled Poppler from tools/poppler.")
                                 : QStringLiteral("Using pdftotext from system PATH fallback."));
        workDir = makeWorkFolder();
        // Opening the file for writing shows before the tool runs that the folder can be written
        // to; it is closed again so that the tool can fill it.
        QFile output(workDir ? workDir->filePath(QStringLiteral("text.txt")) : QString());
        if (!workDir || !output.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Could not create temporary text output file."));
        const QString outputName = output.fileName();
        output.close();

        report(observer, QStringLiteral("Extracting text with pdftotext..."));
        // the word places are read at the same time, so that they cost a text statement little
        const QString boxesName = workDir->filePath(QStringLiteral("words.html"));
        // Its destructor stops the tool, so the returns below and the way on to OCR need no
        // clean-up of their own.
        ToolBeside boxesTool;
        // When a cancel is already asked for, this tool is not started, and runWatched() reports
        // the cancel right after.
        if (!(observer && observer->cancelRequested && observer->cancelRequested())) {
            prepareTool(boxesTool.process, pdftotext,
                        {QStringLiteral("-bbox-layout"), absolutePdf, boxesName},
                        QFileInfo(pdftotext).absolutePath());
            boxesTool.clock.start();
            boxesTool.process.start();
        }
        const ToolRun run =
            runWatched(pdftotext, {QStringLiteral("-layout"), absolutePdf, outputName},
                       QFileInfo(pdftotext).absolutePath(), g_timeouts.pdftotextMs, observer, {});
        if (run.outcome == RunOutcome::Cancelled)
            return cancel(QStringLiteral("pdftotext"));
        if (!run.errorText.trimmed().isEmpty())
            result.log << QStringLiteral("pdftotext stderr: ") + run.errorText.trimmed();
        if (!run.ok) {
            result.log << QStringLiteral(
                              "pdftotext failed with exit code %1. OCR fallback will be attempted.")
                              .arg(run.exitCode);
        } else {
            QFile file(outputName);
            if (!file.open(QIODevice::ReadOnly)) {
                result.log << QStringLiteral(
                    "Could not read pdftotext output. OCR fallback will be attempted.");
            } else {
                result.text = QString::fromUtf8(file.readAll());
                file.close();
                // A scan of three pages typically gives three form feeds and no text. The text
                // counts as empty, but the OCR now knows that there are 3 pages.
                knownPageCount = int(result.text.count(QChar(0x0C)));
                if (result.text.trimmed().isEmpty()) {
                    result.log << QStringLiteral(
                        "pdftotext returned no usable text. OCR fallback will be attempted.");
                } else {
                    // Empty parts are skipped, among them the one after the last form feed. A page
                    // without a single character leaves no entry here, so pages can be shorter
                    // than the list of word pages.
                    result.pages = result.text.split(QChar(0x0C), Qt::SkipEmptyParts);
                    if (result.pages.isEmpty())
                        result.pages << result.text;
                    result.ok = true;
                    result.log
                        << QStringLiteral("Extracted %1 page text block(s) with pdftotext.")
                               .arg(result.pages.size())
                        << QStringLiteral("Extracted %1 characters with pdftotext.").arg(result.text.size());
                    // without the word places the statement is still read from its text
                    const ToolRun boxes = awaitTool(
                        boxesTool.process, pdftotext,
                        int(std::max<qint64>(0, g_timeouts.pdftotextMs - boxesTool.clock.elapsed())),
                        observer, {});
                    if (boxes.outcome == RunOutcome::Cancelled)
                        return cancel(QStringLiteral("pdftotext"));
                    if (!boxes.errorText.isEmpty())
                        result.log << QStringLiteral("pdftotext -bbox-layout stderr: ") + boxes.errorText;
                    // Stays empty when the places were read; any text in it is the reason that
                    // goes to the log.
                    QString why;
                    if (!boxes.ok) {
                        why = QStringLiteral("pdftotext -bbox-layout failed with exit code %1")
                                  .arg(boxes.exitCode);
                    } else {
                        QFile boxesFile(boxesName);
                        if (!boxesFile.open(QIODevice::ReadOnly))
                            why = QStringLiteral("its output could not be opened");
                        else if (!wordsFromBboxLayout(boxesFile.readAll(), &result.words, &why))
                            why = QStringLiteral("its output could not be read: ") + why;
                    }
                    if (why.isEmpty()) {
                        qsizetype wordCount = 0;
                        for (const StatementPage& page : std::as_const(result.words))
                            wordCount += page.words.size();
                        result.log << QStringLiteral(
                                          "Read the places of %1 word(s) on %2 page(s) with pdftotext.")
                                          .arg(wordCount)
                                          .arg(result.words.size());
                    } else {
                        // ok stays true, since the text itself is complete.
                        result.words.clear();
                        result.log << QStringLiteral("The places of the words could not be read (%1); the "
                                                     "statement is read from its text alone.")
                                          .arg(why);
                    }
                    return result;
                }
            }
        }
    }

    // OCR fallback: only the bundled tools are used, never the system PATH
    QStringList triedPdftoppm;
    QStringList triedTesseract;
    QStringList triedTessdata;
    // The three lookups run before any is judged, so that the log can list the places tried for
    // each of them.
    const QString pdftoppm = findLocalTool(QStringLiteral("tools/poppler"),
                                           executableName(QStringLiteral("pdftoppm")), &triedPdftoppm);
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
        // Names the folder beside the program in the message, even when the installed prefixes
        // were searched too.
        const QString tools = QDir::cleanPath(QDir(applicationFolder()).filePath(QStringLiteral("tools")));
        return fail(
            QStringLiteral("PDF text extraction returned no text and OCR fallback could not start. Verify "
                           "the tools exist at %1/poppler/pdftoppm, %1/tesseract/tesseract, and "
                           "%1/tesseract/tessdata/eng.traineddata.")
                .arg(tools));
    }
    result.log << QStringLiteral("Using pdftoppm for OCR image rendering: ") + pdftoppm
               << QStringLiteral("Using Tesseract OCR: ") + tesseract
               << QStringLiteral("Using Tesseract tessdata: ") + tessdata;

    // A folder made for pdftotext is used again; there is none when pdftotext was not found.
    if (!workDir)
        workDir = makeWorkFolder();
    if (!workDir)
        return fail(QStringLiteral("Could not create temporary OCR working folder."));

    // the page sizes come first, so that no page is rendered larger than memory allows
    QList<QSizeF> pageSizes;
    const QString unknownSizes =
        QStringLiteral("page sizes are unknown, so each page is rendered within %1 x %1 pixels.")
            .arg(kUnknownPageSide);
    const QString pdfinfo =
        findLocalTool(QStringLiteral("tools/poppler"), executableName(QStringLiteral("pdfinfo")));
    if (pdfinfo.isEmpty()) {
        result.log << QStringLiteral("pdfinfo was not found; ") + unknownSizes;
    } else {
        result.log << QStringLiteral("Using pdfinfo for page sizes: ") + pdfinfo;
        report(observer, QStringLiteral("Reading page sizes with pdfinfo..."));
        // with the page count unknown, pdfinfo stops at the last page of a shorter document
        const int lastPage = knownPageCount > 0 ? knownPageCount : 10000;
        const ToolRun info =
            runWatched(pdfinfo,
                       {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                        QString::number(lastPage), QStringLiteral("-box"), absolutePdf},
                       QFileInfo(pdfinfo).absolutePath(), g_timeouts.pdfinfoMs, observer, {});
        if (info.outcome == RunOutcome::Cancelled)
            return cancel(QStringLiteral("pdfinfo"));
        // Can be larger than the number of sizes read, see pageSizesFromPdfinfo().
        int pageCount = 0;
        if (info.ok)
            pageSizes = pageSizesFromPdfinfo(info.stdoutText, &pageCount);
        // Without sizes the OCR still runs, with the images cut to the square named in the log and
        // the page count learned from pdftotext, if any.
        if (!info.ok || pageSizes.isEmpty()) {
            if (!info.errorText.isEmpty())
                result.log << QStringLiteral("pdfinfo stderr: ") + info.errorText;
            result.log << QStringLiteral("pdfinfo failed with exit code %1; ").arg(info.exitCode) +
                              unknownSizes;
            pageSizes.clear();
        } else {
            // pages past the sizes read (beyond the pages asked for) are cut as pages of unknown size
            knownPageCount = pageCount > 0 ? pageCount : int(pageSizes.size());
        }
        // The resolutions are looked at before the first page is rendered, so a page that is too
        // large stops the extraction before time goes into the others. OcrRun works out the same
        // values again by itself.
        for (int page = 1; page <= pageSizes.size(); ++page) {
            const QSizeF size = pageSizes.at(page - 1);
            const int dpi = ocrResolution(size);
            if (dpi == kOcrDpi)
                continue;
            const QString points =
                QStringLiteral("%1 x %2 points").arg(qRound64(size.width())).arg(qRound64(size.height()));
            // ocrResolution() returns 0 when not even 1 dpi keeps the page within the limits.
            if (dpi <= 0)
                return fail(
                    QStringLiteral("Page %1 is %2, too large to read with OCR.").arg(page).arg(points));
            result.log << QStringLiteral("Page %1 is %2, too large for OCR at %3 dpi; read at %4 dpi.")
                              .arg(page)
                              .arg(points)
                              .arg(kOcrDpi)
                              .arg(dpi);
        }
    }

    // Images and text pass through workDir, which is declared earlier and so is destroyed after
    // the run and its processes.
    OcrRun run(pdftoppm, tesseract, tessdata, absolutePdf, workDir->path(), knownPageCount, pageSizes,
               observer);
    const OcrOutcome outcome = run.exec();
    result.log << outcome.log;
    // Asked before the error text, so that a run the user stopped is reported as cancelled.
    if (outcome.cancelled)
        return cancel(outcome.stoppedTool);
    if (!outcome.errorText.isEmpty())
        return fail(outcome.errorText);

    // A form feed stands between the pages here as in pdftotext's output. result.pages is filled
    // directly and not by splitting this text, so a page without text keeps its place.
    result.text = outcome.pages.join(QStringLiteral("\n\f\n"));
    result.pages = outcome.pages;
    result.words = outcome.words;
    result.unsureWords = outcome.unsureWords;
    // Each page may have been read without an error and still hold no word, as with blank sheets.
    if (result.text.trimmed().isEmpty())
        return fail(QStringLiteral("OCR completed but returned no readable text."));
    result.ok = true;
    result.log << QStringLiteral("OCR fallback extracted %1 page text block(s).").arg(result.pages.size())
               << QStringLiteral("OCR fallback extracted %1 characters.").arg(result.text.size());
    return result;
}

} // namespace PdfTextExtractor
