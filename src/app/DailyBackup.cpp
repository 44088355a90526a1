/*
 * Makes backup sets in worker threads, in two ways. The start-of-day copies return at once and
 * report through finished, which runs back in this object's thread; the copy at quit keeps the
 * caller inside a local event loop until it is done. One thread pointer marks a running
 * start-of-day copy, so a second start changes nothing and returns true.
 */
#include "app/DailyBackup.h"

#include "data/DatabaseBackups.h"
#include "data/ServerBackups.h"

#include <QEventLoop>
#include <QStringList>
#include <QThread>

DailyBackup::DailyBackup(QObject* parent) : QObject(parent) {}

DailyBackup::~DailyBackup()
{
    stopAndWait();
}

// Shared by the worker, which fills it, and the finished handler, which reads it only after the
// work has ended; that order stands in for a lock.
struct DailyBackup::Outcome
{
    bool ok = true;
    bool made = false;
    QString error;
    QStringList skipped;
    bool office = false;
};

namespace {

QString statusTextOf(const DailyBackup::Outcome& outcome)
{
    // The first case that fits wins: a failure, then skipped entries, even if a set was made, then
    // silence when nothing was made. Only the first line of an error is kept, so "Disk full"
    // followed by a path on the next line reads "Automatic backup failed: Disk full".
    if (!outcome.ok)
        return QStringLiteral("Automatic backup failed: ") +
               outcome.error.section(QLatin1Char('\n'), 0, 1).simplified();
    if (!outcome.skipped.isEmpty())
        return QStringLiteral("Left alone in the backups folder: ") + outcome.skipped.join(QLatin1Char(' '));
    if (!outcome.made)
        return QString();
    return outcome.office ? QStringLiteral("Backed up the office database.")
                          : QStringLiteral("Backed up trips.db and locations.db.");
}

} // namespace

bool DailyBackup::start(const QString& tripsPath, const QString& locationsPath, const QDateTime& now)
{
    if (m_thread)
        return true;
    auto outcome = std::make_shared<Outcome>();
    if (!DatabaseBackups::backupDueAtStart(tripsPath, locationsPath, now, &outcome->skipped)) {
        // nothing to copy; a link in the folder is still said
        if (!outcome->skipped.isEmpty())
            Q_EMIT finished(false, statusTextOf(*outcome));
        return false;
    }
    // A new flag for each run, set before the thread exists because stopAndWait reads it whenever
    // there is a thread. The lambda holds its own share, which keeps the raw pointer valid while
    // the copy runs.
    m_stop = std::make_shared<std::atomic_bool>(false);
    run(outcome, [outcome, stop = m_stop, tripsPath, locationsPath, now] {
        outcome->ok = DatabaseBackups::backupAtStart(tripsPath, locationsPath, now, outcome->made,
                                                     outcome->error, &outcome->skipped, stop.get());
    });
    return true;
}

bool DailyBackup::startServer(const QString& connectionString, const QString& password,
                              const QString& backupFolder, const QDateTime& now)
{
    if (m_thread)
        return true;
    // A set stamped today counts whatever the reason it was made for.
    for (const DatabaseBackups::BackupSet& set : ServerBackups::listBackups(backupFolder))
        if (set.stamp.date() == now.date())
            return false;
    auto outcome = std::make_shared<Outcome>();
    outcome->office = true;
    m_stop = std::make_shared<std::atomic_bool>(false);
    run(outcome, [outcome, connectionString, password, backupFolder, now] {
        outcome->ok = ServerBackups::backupNow(connectionString, password, backupFolder, now, outcome->error,
                                               nullptr, DatabaseBackups::kStartOfDayReason);
        outcome->made = outcome->ok;
    });
    return true;
}

void DailyBackup::run(const std::shared_ptr<Outcome>& outcome, const std::function<void()>& work)
{
    m_thread = QThread::create(work);
    // The handler is connected before the thread starts, so a very short job cannot finish
    // unheard.
    connect(m_thread, &QThread::finished, this, [this, outcome, thread = m_thread] {
        if (thread != m_thread)
            return; // stopped at quit, and already gone
        m_thread->deleteLater();
        m_thread = nullptr;
        // A copy that was asked to stop ends without a message.
        if (outcome->error != DatabaseBackups::kStoppedText)
            Q_EMIT finished(outcome->made, statusTextOf(*outcome));
    });
    m_thread->start();
}

void DailyBackup::stopAndWait()
{
    if (!m_thread)
        return;
    m_stop->store(true);
    // The thread must have ended before the delete below, since destroying a running QThread
    // aborts the program.
    m_thread->wait();
    // the result is not said any more: the window is closing
    disconnect(m_thread, nullptr, this, nullptr);
    delete m_thread;
    m_thread = nullptr;
}

bool DailyBackup::backUpAtQuit(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
                               bool& made, QString& errorText)
{
    bool ok = false;
    bool doneMade = false;
    QString doneError;
    QEventLoop waiting;
    // The lambda writes to locals by reference, which holds because this function does not return
    // before the worker has ended. The caller's made and errorText are set only after that.
    std::unique_ptr<QThread> worker(QThread::create(
        [&] { ok = DatabaseBackups::backupAtQuit(tripsPath, locationsPath, now, doneMade, doneError); }));
    // Queued on purpose: a quit called directly before exec would be lost, and the loop would then
    // wait forever.
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // a worker that ended before the loop began has queued its quit already
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    // The signal is emitted shortly before the thread really ends, and the worker is destroyed on
    // return.
    worker->wait();
    made = doneMade;
    errorText = doneError;
    return ok;
}
