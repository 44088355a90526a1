#include "data/DatabaseFileLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <utility>

namespace {

const QByteArray kSummons = QByteArrayLiteral("come forward\n");
const QByteArray kAnswer = QByteArrayLiteral("coming\n");

QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}

std::unique_ptr<QLockFile> makeLock(const QString& databasePath)
{
    auto lock = std::make_unique<QLockFile>(DatabaseFileLock::lockPathFor(databasePath));
    // stale only when its process is gone: a window may keep its file open for days
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

// The lock of one file as this process holds it, with the socket that answers other windows.
class SharedFileLock : public QObject
{
    Q_OBJECT
public:
    SharedFileLock(std::unique_ptr<QLockFile> lock, const QString& databasePath)
        : m_lock(std::move(lock)), m_server(new QLocalServer(this))
    {
        const QString name = DatabaseFileLock::serverNameFor(databasePath);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // we hold the lock, so a socket of that name is left from a window that crashed
        QLocalServer::removeServer(name);
        // should it fail, other windows cannot bring this one forward; the lock still guards the file
        if (m_server->listen(name))
            connect(m_server, &QLocalServer::newConnection, this, &SharedFileLock::answer);
    }
    ~SharedFileLock() override
    {
        m_server->close();
        m_lock->unlock();
    }

    static QHash<QString, std::weak_ptr<SharedFileLock>>& held()
    {
        static QHash<QString, std::weak_ptr<SharedFileLock>> locks;
        return locks;
    }

signals:
    void summoned();

private:
    void answer()
    {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kSummons.size())
                        socket->abort(); // not one of ours
                    return;
                }
                if (socket->readLine() == kSummons) {
                    socket->write(kAnswer);
                    socket->flush();
                    emit summoned();
                }
                socket->disconnectFromServer();
            });
        }
    }

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server;
};

DatabaseFileLock::DatabaseFileLock(QObject* parent) : QObject(parent) {}

DatabaseFileLock::~DatabaseFileLock()
{
    release();
}

QString DatabaseFileLock::lockPathFor(const QString& databasePath)
{
    const QFileInfo info(canonical(databasePath));
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

QString DatabaseFileLock::serverNameFor(const QString& databasePath)
{
    // a name of fixed length whatever the path, and one per user
    const QByteArray key = (canonical(databasePath) + QLatin1Char('\n') + QDir::homePath()).toUtf8();
    const QString name =
        QStringLiteral("quillmere-") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    // in the user's own runtime folder (emptied at logout), not loose in the shared temporary folder
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

QString DatabaseFileLock::holderOf(const QString& databasePath)
{
    if (databasePath.isEmpty() || !QFileInfo::exists(lockPathFor(databasePath)))
        return QString();
    if (!SharedFileLock::held().value(canonical(databasePath)).expired())
        return QString(); // this process holds it
    std::unique_ptr<QLockFile> probe = makeLock(databasePath);
    // a lock that can be taken is no lock (or a stale one, now gone): give it back at once
    if (probe->tryLock(0)) {
        probe->unlock();
        return QString();
    }
    if (probe->error() != QLockFile::LockFailedError)
        return QString();
    qint64 pid = 0;
    QString host;
    QString application;
    if (!probe->getLockInfo(&pid, &host, &application))
        return QStringLiteral("another window");
    return QStringLiteral("process %1 on %2").arg(pid).arg(host);
}

bool DatabaseFileLock::summonHolder(const QString& databasePath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverNameFor(databasePath));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kSummons);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine() == kAnswer;
}

DatabaseFileLock::Claim DatabaseFileLock::claim(const QString& databasePath, QString& holder)
{
    holder.clear();
    const QString key = canonical(databasePath);
    if (m_shared && key == canonical(m_databasePath))
        return Claim::Owned;
    release();
    std::shared_ptr<SharedFileLock> shared = SharedFileLock::held().value(key).lock();
    if (!shared) {
        std::unique_ptr<QLockFile> lock = makeLock(databasePath);
        if (!lock->tryLock(0)) {
            if (lock->error() != QLockFile::LockFailedError)
                return Claim::NotLockable;
            holder = holderOf(databasePath);
            if (holder.isEmpty())
                holder = QStringLiteral("another window");
            return Claim::HeldElsewhere;
        }
        shared = std::make_shared<SharedFileLock>(std::move(lock), databasePath);
        SharedFileLock::held().insert(key, shared);
    }
    m_shared = shared;
    m_databasePath = databasePath;
    connect(m_shared.get(), &SharedFileLock::summoned, this, &DatabaseFileLock::summoned);
    return Claim::Owned;
}

void DatabaseFileLock::release()
{
    if (m_shared)
        disconnect(m_shared.get(), nullptr, this, nullptr);
    m_shared.reset();
    m_databasePath.clear();
}

#include "DatabaseFileLock.moc"
