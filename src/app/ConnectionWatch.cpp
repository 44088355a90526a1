/*
 * Runs periodic database checks in a worker thread and brings each timed result back as a signal.
 * A timer in the owner's thread posts a check to the worker, which opens its connection when
 * needed, tests it and posts the text back. The owner's thread alone touches the pending flag, so
 * it needs no lock. The blocking calls, stop and checkNow, must not come from the worker's thread,
 * which would then wait for itself.
 */
#include "app/ConnectionWatch.h"

#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"
#include "data/ServerAccess.h"

#include <QSqlDatabase>
#include <QThread>

namespace {

const QString kWatchConnection = QStringLiteral("office_watch_connection");

// Lives in the watch's thread: its connection is made, used and removed there only.
class WatchWorker : public QObject
{
public:
    WatchWorker(const QString& connectionString, const QString& password)
        : m_connectionString(connectionString), m_password(password)
    {
    }

    QString check()
    {
        QString errorText;
        // The first look opens the connection and later ones reuse it while it is open. An open
        // that fails without a message still gets a text, because an empty string means the server
        // answered.
        if (!m_db.isOpen() &&
            !DatabaseLocator::openServerConnection(m_db, kWatchConnection, m_connectionString, m_password,
                                                   PostgresSchema::kTripsSchema, errorText))
            return errorText.isEmpty() ? QStringLiteral("The server does not answer.") : errorText;
        if (ServerAccess::stillConnected(m_db, errorText))
            return QString();
        close();
        return errorText;
    }
    void close() { DatabaseLocator::closeNamedConnection(m_db, kWatchConnection); }

private:
    QString m_connectionString;
    QString m_password;
    QSqlDatabase m_db;
};

} // namespace

ConnectionWatch::ConnectionWatch(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ConnectionWatch::checkLater);
}

ConnectionWatch::~ConnectionWatch()
{
    stop();
}

void ConnectionWatch::start(const QString& connectionString, const QString& password, int intervalMs)
{
    // Starting again replaces the earlier thread and worker, so new credentials take effect.
    stop();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("office connection watch"));
    auto* worker = new WatchWorker(connectionString, password);
    // The worker has no parent, since Qt refuses to move an object that has one; stop deletes it.
    worker->moveToThread(m_thread);
    m_worker = worker;
    m_thread->start();
    // The first timed look comes one interval from now, not at once.
    m_timer.start(intervalMs);
}

void ConnectionWatch::stop()
{
    m_timer.stop();
    if (!m_thread)
        return;
    auto* worker = static_cast<WatchWorker*>(m_worker);
    // The close is queued behind a check already under way and waited for, so the connection is
    // removed in the thread that made it. It has to come before quit, as it needs the thread's
    // event loop.
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
    m_pending = false;
}

QString ConnectionWatch::checkNow()
{
    if (!m_thread)
        return QString();
    auto* worker = static_cast<WatchWorker*>(m_worker);
    QString errorText;
    QMetaObject::invokeMethod(
        worker, [worker] { return worker->check(); }, Qt::BlockingQueuedConnection, &errorText);
    return errorText;
}

void ConnectionWatch::checkLater()
{
    // a look that waits for a silent server is not joined by more of them
    if (!m_thread || m_pending)
        return;
    m_pending = true;
    auto* worker = static_cast<WatchWorker*>(m_worker);
    QMetaObject::invokeMethod(
        worker,
        [this, worker] {
            const QString errorText = worker->check();
            QMetaObject::invokeMethod(
                this,
                [this, errorText] {
                    m_pending = false;
                    emit checked(errorText);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
