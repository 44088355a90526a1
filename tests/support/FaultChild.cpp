/*
 * Runs the helper program of the fault tests and follows it through its standard output. The
 * constructor starts it, waitForLine collects output until an expected line comes, and finish or
 * kill ends it; LockHolder builds on this to know when the lock is held.
 */
#include "support/FaultChild.h"

#include <QDeadlineTimer>

FaultChild::FaultChild(const QStringList& arguments)
{
    // The child's error output goes straight to that of the test, so it never mixes with the lines
    // read here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILLMERE_FAULTCHILD), arguments);
    m_process.waitForStarted(30000);
}

FaultChild::~FaultChild()
{
    // Closing the input lets the child end by itself; it is killed only if it still runs after 30
    // seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            kill();
    }
}

bool FaultChild::waitForLine(const QString& line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QString read = QString::fromLocal8Bit(m_process.readLine()).trimmed();
            m_output += read + QLatin1Char('\n');
            // The start of the line is enough, so the child may print details behind it.
            if (read.startsWith(line))
                return true;
        }
        if (m_process.state() == QProcess::NotRunning) {
            m_output += QString::fromLocal8Bit(m_process.readAll());
            return m_output.contains(line);
        }
        // Waits at most 200 ms at a time, so the child's state and the deadline are looked at
        // again even when no output comes.
        m_process.waitForReadyRead(int(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(200))));
    }
    return false;
}

void FaultChild::kill()
{
    m_process.kill();
    m_process.waitForFinished(30000);
}

int FaultChild::finish(int timeoutMs)
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs))
        return -1;
    m_output += QString::fromLocal8Bit(m_process.readAll());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

LockHolder::LockHolder(const QString& path, bool exclusive)
    : m_child({QStringLiteral("hold"), path,
               exclusive ? QStringLiteral("exclusive") : QStringLiteral("immediate")})
{
    m_holding = m_child.waitForLine(QStringLiteral("held"));
}
