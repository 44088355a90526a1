#pragma once

#include "data/DatabaseBackups.h"

#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Backups of an office database: pg_dump's custom format (-Fc) of the trips and locations schemas, kept
// in the same backups folder as the files' sets, one set folder per moment named as theirs
// ("2026-07-02_143005") holding office.dump and reason.txt, and pruned by the same rule (the newest ten and
// the newest of each month of the last year). A restore goes into a new database, never over the live one.
// pg_dump and pg_restore run as child processes in their own process group with a time limit, from the
// system's PostgreSQL folders only; the password reaches them only through a PGPASSFILE of their own
// (a 0600 temporary file), never on their command line.
namespace ServerBackups {

inline const QString kDumpFileName = QStringLiteral("office.dump");
inline constexpr int kDefaultTimeoutMs = 30 * 60 * 1000;

// The tool's path in /usr/lib/postgresql/15/bin or /usr/bin; empty when neither holds it.
QString findTool(const QString& name);

// What a child is started with: the connection as a conninfo string without password in --dbname, the
// password (when given) in a PGPASSFILE written for this call.
struct ToolCall
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// Runs a tool; false with errorText (its own message, or the time limit) when it fails.
bool runTool(const ToolCall& call, int timeoutMs, QString& errorText);

// The connection's fields as a conninfo string with no password (values quoted as libpq reads them).
bool conninfo(const QString& connectionString, const QString& databaseName, QString& text,
              QString& errorText);

// A new set with the office database's dump; the sets of dumps in the folder are then pruned.
bool backupNow(const QString& connectionString, const QString& password, const QString& backupFolder,
               const QDateTime& now, QString& errorText, QString* dumpPath = nullptr,
               const QString& reason = QString(), int timeoutMs = kDefaultTimeoutMs);

// The sets holding a dump, newest first (tripsPath and locationsPath stay empty; folder holds the dump).
QList<DatabaseBackups::BackupSet> listBackups(const QString& backupFolder);
QStringList pruneBackups(const QString& backupFolder, const QDateTime& now);

// Restores dump into newDatabase on the server of connectionString: made there when missing; an existing
// one is used only when it holds neither schema and no one else is connected to it. The live database (the
// connection string's own) is refused. A failed restore drops the database it made.
bool restoreIntoNewDatabase(const QString& dumpPath, const QString& connectionString, const QString& password,
                            const QString& newDatabase, QString& errorText,
                            int timeoutMs = kDefaultTimeoutMs);

// Tests only: told each started child's process id, arguments and environment while it runs; empty removes
// the hook.
void setStartedHook(
    std::function<void(qint64 pid, const QStringList& arguments, const QProcessEnvironment& environment)>
        hook);

} // namespace ServerBackups
