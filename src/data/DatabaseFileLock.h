#pragma once

#include <QObject>
#include <QString>

#include <memory>

class SharedFileLock;

// One window per trips.db: a lock file beside the database (".trips.db.lock") names the process that
// has it open for writing. A lock left by a program that crashed is taken over. The owner also answers
// other windows of the program that ask it to come forward, through a local socket only this user can
// reach. Within one process the claims of one file share its lock.
class DatabaseFileLock : public QObject
{
    Q_OBJECT
public:
    enum class Claim { Owned, HeldElsewhere, NotLockable };

    explicit DatabaseFileLock(QObject* parent = nullptr);
    ~DatabaseFileLock() override;

    static QString lockPathFor(const QString& databasePath);
    // the local socket the holder of databasePath listens on
    static QString serverNameFor(const QString& databasePath);
    // The window that holds databasePath, e.g. "process 4242 on truck-laptop", or empty when no live
    // program of ours holds it (a stale lock counts as none).
    static QString holderOf(const QString& databasePath);
    // Asks the window that holds databasePath to come forward; true when it answered.
    static bool summonHolder(const QString& databasePath, int timeoutMs = 2000);

    // Takes the lock of databasePath, giving up the one held before (also when the new one is held
    // elsewhere: this window then holds none). A folder where no lock can be made (read-only media) is
    // NotLockable; such a file is not written by this window either.
    Claim claim(const QString& databasePath, QString& holder);
    void release();
    QString lockedPath() const { return m_databasePath; }

signals:
    // another window asked for the one that holds the file
    void summoned();

private:
    std::shared_ptr<SharedFileLock> m_shared;
    QString m_databasePath;
};
