#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The fault tests' child process (quillmere-faultchild): another program that holds a database
// locked, or a run of the program's import, export or trip save that the test may kill.
class FaultChild
{
public:
    explicit FaultChild(const QStringList& arguments);
    ~FaultChild();

    // Waits (generously) for the child to print line; false when it ended or never did.
    bool waitForLine(const QString& line, int timeoutMs = 60000);
    // Kills the child at once (SIGKILL) and reaps it.
    void kill();
    // Waits for a normal end; the child's exit code, or -1.
    int finish(int timeoutMs = 120000);
    QString output() const { return m_output; }
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_output;
};

// Another program holding BEGIN EXCLUSIVE or BEGIN IMMEDIATE on path, with an uncommitted row, for
// the life of the object.
class LockHolder
{
public:
    LockHolder(const QString& path, bool exclusive);
    bool isHolding() const { return m_holding; }

private:
    FaultChild m_child;
    bool m_holding = false;
};
