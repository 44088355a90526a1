/*
 * Makes and restores dumps of an office database by running PostgreSQL's tools as child processes.
 * A backup is dumped into a folder with a provisional name, checked by listing its contents,
 * renamed to its final name and followed by pruning. A restore first makes the target database or
 * checks that an existing one is free, then fills it in one transaction and drops a database it
 * made if that fails. Both paths build a ToolCall and hand it to runTool, and the password file
 * behind that call must stay alive until the tool has ended.
 */
#include "data/ServerBackups.h"

#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"
#include "data/ServerConnection.h"
#include "data/SqlHelpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace ServerBackups {
namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HHmmss");

// The hook sits in a function's static so that setStartedHook and runTool share one object, made
// at first use.
std::function<void(qint64, const QStringList&, const QProcessEnvironment&)>& startedHook()
{
    static std::function<void(qint64, const QStringList&, const QProcessEnvironment&)> hook;
    return hook;
}

// The tool leads its own process group and dies with the program, so a stopped backup leaves nothing running.
void runInOwnGroup(QProcess& process)
{
    // Read before the child exists: inside the child, getpid would give the child's own id.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the program died before prctl took effect, no death signal would come any more. The
        // child then already has another parent, and it leaves here before the tool is started.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

void killGroup(QProcess& process)
{
    // A negative id addresses the whole process group that runInOwnGroup set up. The test for pid
    // > 0 matters: QProcess reports 0 when nothing runs, and kill with 0 would hit the program's
    // own group. The plain kill that follows covers the child itself, and the wait of up to 3
    // seconds collects it.
    const qint64 pid = process.processId();
    if (pid > 0 && process.state() != QProcess::NotRunning)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(3000);
}

// A conninfo value as libpq reads it: in single quotes, with ' and \ escaped.
QString quotedValue(const QString& value)
{
    // Backslashes go first; done second, they would double the ones just put before the quotes.
    // The value a'b\c becomes 'a\'b\\c'.
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// A .pgpass line matching any server, with ':' and '\' escaped as that file wants them.
QByteArray passFileLine(const QString& password)
{
    // Backslashes are escaped before colons for the same reason as in quotedValue: x:y\z ends the
    // line as x\:y\\z. The four stars stand for host, port, database and user.
    QString escaped = password;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return QStringLiteral("*:*:*:*:%1\n").arg(escaped).toUtf8();
}

// The call's environment: the caller's, with the password only in a file of this call (0600, removed with
// passFile), never in PGPASSWORD or on the command line.
bool prepareCall(ToolCall& call, const QString& password, std::unique_ptr<QTemporaryFile>& passFile,
                 QString& errorText)
{
    call.environment = QProcessEnvironment::systemEnvironment();
    // libpq prefers PGPASSWORD to a password file, so one inherited from the caller's environment
    // would win over the password given here.
    call.environment.remove(QStringLiteral("PGPASSWORD"));
    if (password.isEmpty())
        return true;
    passFile =
        std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quillmere-pgpass-XXXXXX")));
    // The tool opens the file by its name, so the line must be flushed out of this process before
    // the tool starts. The caller holds passFile because destroying the QTemporaryFile deletes the
    // file.
    if (!passFile->open() || !passFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        passFile->write(passFileLine(password)) < 0 || !passFile->flush()) {
        errorText = QStringLiteral("Could not write the password file for the PostgreSQL tool: %1")
                        .arg(passFile->errorString());
        return false;
    }
    call.environment.insert(QStringLiteral("PGPASSFILE"), passFile->fileName());
    return true;
}

// Creates the backups folder but only picks the set's name; backupNow brings the set into being by
// its rename.
bool makeSetFolder(const QString& backupFolder, const QDateTime& now, QString& folder, QString& errorText)
{
    if (!QDir().mkpath(backupFolder)) {
        errorText = QStringLiteral("Could not create folder:\n") + backupFolder;
        return false;
    }
    const QString stamp = now.toString(kStampFormat);
    folder = QDir(backupFolder).filePath(stamp);
    // A second set in the same second gets a suffix: 2026-07-02_143005, then 2026-07-02_143005_2.
    // exists follows links and is false for a dangling one, hence the separate test for a link.
    for (int n = 2; QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(); ++n)
        folder = QDir(backupFolder).filePath(stamp + QStringLiteral("_%1").arg(n));
    return true;
}

// Deletes a set's folder, for pruning and for clearing up after a failed backup. The names are all
// checked before the first file goes, so a folder with a foreign entry is left whole rather than
// half emptied. Hidden and system entries are listed too, so that they count as foreign.
bool removeDumpSet(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return false;
    QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (name != kDumpFileName && name != DatabaseBackups::kReasonFileName)
            return false; // a set holding anything else stays
    for (const QString& name : names)
        dir.remove(name);
    return QDir().rmdir(folder);
}

// Runs one statement with its values bound in order and gives the first column of the first row.
// No row is a success with an invalid QVariant, which is how restoreIntoNewDatabase tells a
// missing database from an existing one.
bool queryValue(QSqlDatabase& db, const QString& statement, const QVariantList& values, QVariant& result,
                QString& errorText)
{
    QSqlQuery query(db);
    if (!query.prepare(statement))
        return SqlHelpers::fail(query, errorText);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return SqlHelpers::fail(query, errorText);
    result = query.next() ? query.value(0) : QVariant();
    return true;
}

// An existing target is taken only when it holds neither schema and no one else is connected to it.
bool targetIsFree(const QString& connectionString, const QString& password, const QString& database,
                  QString& errorText)
{
    // The random part keeps this connection's name apart from others open at the same time.
    const QString name =
        QStringLiteral("office_restore_target_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    bool free = false;
    {
        QSqlDatabase db;
        QVariant others;
        QVariant schemas;
        // The target is named by a second dbname at the end, since ServerConnection::parse keeps
        // the last value of a repeated key. It can go in unquoted because restoreIntoNewDatabase
        // has already limited the name to small letters, digits and _.
        if (DatabaseLocator::openServerConnection(db, name,
                                                  connectionString + QStringLiteral(" dbname=") + database,
                                                  password, QStringLiteral("public"), errorText) &&
            queryValue(
                db,
                QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid()"),
                {}, others, errorText) &&
            queryValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname IN (?, ?)"),
                       {PostgresSchema::kTripsSchema, PostgresSchema::kLocationsSchema}, schemas,
                       errorText)) {
            if (others.toLongLong() > 0)
                errorText = QStringLiteral("Others are connected to %1; nothing was restored.").arg(database);
            else if (schemas.toLongLong() > 0)
                errorText = QStringLiteral("%1 holds an office database already; a backup is restored only "
                                           "into a new database.")
                                .arg(database);
            else
                free = true;
        }
        DatabaseLocator::closeNamedConnection(db, name);
    }
    return free;
}

} // namespace

// The version's own folder is looked in before /usr/bin, and PATH is not consulted.
QString findTool(const QString& name)
{
    for (const char* folder : {"/usr/lib/postgresql/15/bin", "/usr/bin"}) {
        const QFileInfo tool(QDir(QLatin1String(folder)).filePath(name));
        if (tool.isFile() && tool.isExecutable())
            return tool.filePath();
    }
    return QString();
}

void setStartedHook(std::function<void(qint64, const QStringList&, const QProcessEnvironment&)> hook)
{
    startedHook() = std::move(hook);
}

// Takes the connection text apart and writes it anew, sorted by key because QMap is. A given
// databaseName replaces the text's own: host=db dbname=office with office_new gives
// dbname='office_new' host='db'. No password can slip through, because parse refuses that key.
bool conninfo(const QString& connectionString, const QString& databaseName, QString& text, QString& errorText)
{
    QMap<QString, QString> parts;
    if (!ServerConnection::parse(connectionString, parts, errorText))
        return false;
    if (!databaseName.isEmpty())
        parts.insert(QStringLiteral("dbname"), databaseName);
    QStringList pairs;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + quotedValue(it.value());
    text = pairs.join(QLatin1Char(' '));
    return true;
}

bool runTool(const ToolCall& call, int timeoutMs, QString& errorText)
{
    QProcess process;
    process.setProgram(call.program);
    process.setArguments(call.arguments);
    process.setProcessEnvironment(call.environment);
    // A tool that reads its input gets end of file at once instead of waiting for someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    runInOwnGroup(process);
    process.start();
    if (!process.waitForStarted(10000)) {
        errorText = QStringLiteral("%1 did not start: %2")
                        .arg(QFileInfo(call.program).fileName(), process.errorString());
        return false;
    }
    if (startedHook())
        startedHook()(process.processId(), process.arguments(), process.processEnvironment());
    // The limit counts from here, so the up to 10 seconds allowed for starting come on top.
    QDeadlineTimer deadline(timeoutMs);
    // Waiting in steps of 100 ms lets the deadline be looked at in between. waitForFinished also
    // returns false for a process that has already ended, so without the state test the loop would
    // run on to the deadline and report a finished tool as too slow.
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            killGroup(process);
            errorText = QStringLiteral("%1 took longer than %2 seconds and was stopped.")
                            .arg(QFileInfo(call.program).fileName())
                            .arg(timeoutMs / 1000);
            return false;
        }
    }
    // A tool ended by a signal fails here as well as one with a nonzero exit code. Its own error
    // output is the message, cut to 2000 characters; if it said nothing, the exit code stands in.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        errorText = QStringLiteral("%1 failed: %2")
                        .arg(QFileInfo(call.program).fileName(),
                             said.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode())
                                            : said.left(2000));
        return false;
    }
    return true;
}

// Both tools are looked up before anything is written, because a dump that cannot be checked is
// not made. From the first tool run on, each failure leads to the one clean-up below, so a set
// gets its final name only after every step has succeeded.
bool backupNow(const QString& connectionString, const QString& password, const QString& backupFolder,
               const QDateTime& now, QString& errorText, QString* dumpPath, const QString& reason,
               int timeoutMs)
{
    errorText.clear();
    ToolCall dump;
    ToolCall check;
    dump.program = findTool(QStringLiteral("pg_dump"));
    check.program = findTool(QStringLiteral("pg_restore"));
    if (dump.program.isEmpty() || check.program.isEmpty()) {
        errorText = QStringLiteral("pg_dump and pg_restore were not found (Debian: postgresql-client-15).");
        return false;
    }
    QString info;
    QString folder;
    // Declared at this level so that the password file outlives both tool runs.
    std::unique_ptr<QTemporaryFile> passFile;
    if (!conninfo(connectionString, QString(), info, errorText) ||
        !prepareCall(dump, password, passFile, errorText) ||
        !makeSetFolder(backupFolder, now, folder, errorText))
        return false;
    // written under a hidden name and renamed whole, as the files' sets are
    const QString incomplete =
        QDir(backupFolder).filePath(DatabaseBackups::kIncompletePrefix + QFileInfo(folder).fileName());
    if (!QDir().mkpath(incomplete)) {
        errorText = QStringLiteral("Could not create folder:\n") + incomplete;
        return false;
    }
    const QString file = QDir(incomplete).filePath(kDumpFileName);
    // With --no-password the tool fails at once if the server wants a password it was not given,
    // instead of prompting for one.
    dump.arguments = {QStringLiteral("--format=custom"),
                      QStringLiteral("--no-password"),
                      QStringLiteral("--schema=") + PostgresSchema::kTripsSchema,
                      QStringLiteral("--schema=") + PostgresSchema::kLocationsSchema,
                      QStringLiteral("--file=") + file,
                      QStringLiteral("--dbname=") + info};
    check.environment = dump.environment;
    // --list makes pg_restore read the dump's table of contents without touching a server, so a
    // file it cannot read as a dump does not become a backup.
    check.arguments = {QStringLiteral("--list"), file};
    bool ok = runTool(dump, timeoutMs, errorText) && runTool(check, timeoutMs, errorText);
    if (ok && !reason.isEmpty()) {
        QFile note(QDir(incomplete).filePath(DatabaseBackups::kReasonFileName));
        ok = note.open(QIODevice::WriteOnly) && note.write(reason.toUtf8() + '\n') > 0;
    }
    // Both names lie in backupFolder, so this is a rename in place and the set appears in one
    // step. The note is closed by then, as its block has ended.
    if (ok &&
        std::rename(QFile::encodeName(incomplete).constData(), QFile::encodeName(folder).constData()) != 0) {
        errorText = QStringLiteral("Could not name the backup %1.").arg(folder);
        ok = false;
    }
    if (!ok) {
        removeDumpSet(incomplete);
        return false;
    }
    if (dumpPath)
        *dumpPath = QDir(folder).filePath(kDumpFileName);
    // Pruning comes after the rename so that the new set is counted among those to keep. Its
    // result is not looked at: an old set that cannot be removed does not make the new backup a
    // failure.
    pruneBackups(backupFolder, now);
    return true;
}

// A folder counts when its name is a stamp and it holds a regular file named as a dump. Other
// folders beside it are passed over, and so pruneBackups, which works from this list, does not
// touch them.
QList<DatabaseBackups::BackupSet> listBackups(const QString& backupFolder)
{
    QList<DatabaseBackups::BackupSet> sets;
    // The stamp is captured without its suffix, so 2026-07-02_143005 and 2026-07-02_143005_2 have
    // the same time.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{6})(_\\d+)?$"));
    const QFileInfoList entries =
        QDir(backupFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = pattern.match(entry.fileName());
        const QFileInfo dump(QDir(entry.absoluteFilePath()).filePath(kDumpFileName));
        if (!match.hasMatch() || dump.isSymLink() || !dump.isFile())
            continue;
        DatabaseBackups::BackupSet set;
        set.stamp = QDateTime::fromString(match.captured(1), kStampFormat);
        set.folder = entry.absoluteFilePath();
        sets << set;
    }
    // Sets of the same second are ordered by folder name, descending, so the one ending in _2
    // comes before the one without a suffix.
    std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.folder > b.folder;
    });
    return sets;
}

// setsToKeep decides what stays; the rest is handed to removeDumpSet. The returned list names the
// folders really removed, so a set that was kept back for a foreign file is not in it.
QStringList pruneBackups(const QString& backupFolder, const QDateTime& now)
{
    const QList<DatabaseBackups::BackupSet> sets = listBackups(backupFolder);
    QStringList kept;
    for (const DatabaseBackups::BackupSet& set : DatabaseBackups::setsToKeep(sets, now))
        kept << set.folder;
    QStringList removed;
    for (const DatabaseBackups::BackupSet& set : sets)
        if (!kept.contains(set.folder) && removeDumpSet(set.folder))
            removed << set.folder;
    return removed;
}

bool restoreIntoNewDatabase(const QString& dumpPath, const QString& connectionString, const QString& password,
                            const QString& newDatabase, QString& errorText, int timeoutMs)
{
    errorText.clear();
    // The name is put straight into CREATE DATABASE, DROP DATABASE and a connection text, none of
    // which takes it as a bound value. The pattern allows 1 + 62 = 63 characters, PostgreSQL's
    // usual limit for a name.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    QMap<QString, QString> parts;
    if (!ServerConnection::parse(connectionString, parts, errorText))
        return false;
    if (!plainName.match(newDatabase).hasMatch()) {
        errorText =
            QStringLiteral("A new database's name is small letters, digits and _: %1").arg(newDatabase);
        return false;
    }
    if (newDatabase == parts.value(QStringLiteral("dbname"))) {
        errorText = QStringLiteral("A backup is never restored over the database in use.");
        return false;
    }
    ToolCall restore;
    restore.program = findTool(QStringLiteral("pg_restore"));
    if (restore.program.isEmpty()) {
        errorText = QStringLiteral("pg_restore was not found (Debian: postgresql-client-15).");
        return false;
    }
    const QString name =
        QStringLiteral("office_restore_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // made remembers that this call created the database; without it, a failed restore could drop
    // one that was there before.
    bool made = false;
    bool exists = false;
    {
        QSqlDatabase db;
        QVariant found;
        if (DatabaseLocator::openServerConnection(db, name, connectionString, password,
                                                  QStringLiteral("public"), errorText) &&
            queryValue(db, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {newDatabase},
                       found, errorText)) {
            exists = found.isValid();
            QSqlQuery query(db);
            // the name is checked above: letters, digits and _ only
            if (!exists && !query.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(newDatabase)))
                SqlHelpers::fail(query, errorText);
            // errorText serves as the failure flag here and in the test after the block, which is
            // why it is cleared at the start.
            made = !exists && errorText.isEmpty();
        }
        DatabaseLocator::closeNamedConnection(db, name);
    }
    if (!errorText.isEmpty() || (exists && !targetIsFree(connectionString, password, newDatabase, errorText)))
        return false;
    QString info;
    std::unique_ptr<QTemporaryFile> passFile;
    bool ok = conninfo(connectionString, newDatabase, info, errorText) &&
              prepareCall(restore, password, passFile, errorText);
    // One transaction makes the restore all or nothing, so an existing target is not left half
    // filled. With --no-owner the restored objects belong to the login that restores them, and the
    // dump's owners need not exist on this server.
    restore.arguments = {QStringLiteral("--no-password"),        QStringLiteral("--exit-on-error"),
                         QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                         QStringLiteral("--dbname=") + info,     dumpPath};
    ok = ok && runTool(restore, timeoutMs, errorText);
    if (!ok && made) {
        // The connection goes to the connection text's own database, since PostgreSQL does not
        // drop the one a session is connected to. Errors go into a separate text so that the
        // reason for the failed restore reaches the caller.
        QSqlDatabase db;
        QString ignored;
        if (DatabaseLocator::openServerConnection(db, name, connectionString, password,
                                                  QStringLiteral("public"), ignored)) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(newDatabase));
        }
        DatabaseLocator::closeNamedConnection(db, name);
    }
    return ok;
}

} // namespace ServerBackups
