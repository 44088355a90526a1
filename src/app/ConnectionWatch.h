#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QThread;

// Asks the office database for one row now and then, on a connection of its own in a thread of its own: a
// server that has gone away is noticed within seconds, and one that does not answer never holds the window.
class ConnectionWatch : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionWatch(QObject* parent = nullptr);
    ~ConnectionWatch() override;

    void start(const QString& connectionString, const QString& password, int intervalMs);
    void stop();
    bool isRunning() const { return m_thread != nullptr; }
    // One look now, waited for: empty when the server answered, else why not. A connection found gone is
    // dropped; the next look opens a new one.
    QString checkNow();

signals:
    // the result of every timed look, as checkNow gives it
    void checked(const QString& errorText);

private:
    void checkLater();

    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    QTimer m_timer;
    bool m_pending = false;
};
