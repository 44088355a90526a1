#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The day's first backup set, made in a worker thread on its own connections once the window is up (a copy
// of a large file takes seconds). Quitting stops it at its next step and waits: the set is whole and
// checked, or absent.
class DailyBackup : public QObject
{
    Q_OBJECT
public:
    explicit DailyBackup(QObject* parent = nullptr);
    ~DailyBackup() override;

    // Starts the worker when a set is due today; false (with nothing started) when none is.
    bool start(const QString& tripsPath, const QString& locationsPath, const QDateTime& now);
    // The same on the office database: a pg_dump set in backupFolder when it holds none of today's dumps.
    bool startServer(const QString& connectionString, const QString& password, const QString& backupFolder,
                     const QDateTime& now);
    bool running() const { return m_thread != nullptr; }
    // quit has asked the running copy to stop (read from any thread)
    bool stopRequested() const { return m_stop && m_stop->load(); }
    // At quit: asks the copy to stop and waits for the worker; a set half made is removed.
    void stopAndWait();

    // what the status bar says while it runs
    static QString runningText() { return QStringLiteral("Backing up trips.db and locations.db\u2026"); }
    // what the window says while the set made at quit is copied
    static QString quitText() { return QStringLiteral("Backing up\u2026"); }
    // The set made at quit, copied in a worker while the caller's events go on (the window stays painted;
    // no click or key is taken meanwhile). Returns when the set is whole and checked, or failed.
    static bool backUpAtQuit(const QString& tripsPath, const QString& locationsPath, const QDateTime& now,
                             bool& made, QString& errorText);

    struct Outcome; // what the worker found, said by finished

Q_SIGNALS:
    // statusText: the result for the status bar ("Backed up ...", "Automatic backup failed: ..."); made says
    // whether a new set is in place
    void finished(bool made, const QString& statusText);

private:
    void run(const std::shared_ptr<Outcome>& outcome, const std::function<void()>& work);

    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_stop;
};
