#include "data/DatabaseLocator.h"

#include "data/DatabaseChecks.h"
#include "data/SchemaAudit.h"
#include "data/ServerConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <filesystem>
#include <system_error>

namespace DatabaseLocator {
namespace {

const QString kDriver = QStringLiteral("QSQLITE");

bool isOpenSqlite(const QSqlDatabase& db)
{
    return isOpenConnection(db) && db.driverName().compare(kDriver, Qt::CaseInsensitive) == 0;
}

QString applicationDirectory()
{
    return QCoreApplication::applicationDirPath();
}

QString fileKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QHash<QString, QString>& damagedFiles()
{
    static QHash<QString, QString> files;
    return files;
}

// Files whose schema holds what the program did not make: read, never written, until only their data
// is kept.
QHash<QString, QString>& foreignSchemaFiles()
{
    static QHash<QString, QString> files;
    return files;
}

// Files this window only reads because another window has them open for writing.
QHash<QString, QString>& readOnlyFiles()
{
    static QHash<QString, QString> files;
    return files;
}

bool mustStayReadOnly(const QString& path)
{
    const QString key = fileKey(path);
    return damagedFiles().contains(key) || foreignSchemaFiles().contains(key) ||
           readOnlyFiles().contains(key) || !DatabaseChecks::damageFound(path).isEmpty();
}

// A trigger or view of a file from elsewhere may not call functions that SQLite does not know to be
// harmless; the program's own schema uses none.
void distrustSchema(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
}

// the start screen's check and the day's backup open files from worker threads: one look at a journal at a
// time, and the journals set aside are read under the same lock
QMutex& journalLock()
{
    static QMutex lock;
    return lock;
}

// the connections of this process that may write, by name, and the file each has open (under journalLock)
QHash<QString, QString>& writers()
{
    static QHash<QString, QString> open;
    return open;
}

// path empty: the connection is closed or only reads
void noteWriter(const QString& connectionName, const QString& path)
{
    const QMutexLocker locker(&journalLock());
    if (path.isEmpty())
        writers().remove(connectionName);
    else
        writers().insert(connectionName, fileKey(path));
}

QHash<QString, QString>& setAsideJournals()
{
    static QHash<QString, QString> journals;
    return journals;
}

// Empty when quick_check passes or could not run for another reason (a lock is no damage).
QString quickCheckProblem(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        const QString code = query.lastError().nativeErrorCode();
        // SQLITE_CORRUPT and SQLITE_NOTADB
        return code == QLatin1String("11") || code == QLatin1String("26") ? query.lastError().databaseText()
                                                                          : QString();
    }
    QStringList problems;
    while (query.next()) {
        const QString line = query.value(0).toString();
        if (line.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
            problems << line;
    }
    return problems.join(QStringLiteral("; "));
}

// What a file looked like on disk: its size and modification time, and those of its -wal, to the
// nanosecond where the file system keeps them. Empty when the file is missing.
QString fileMark(const QString& path)
{
    QString mark;
    for (const QString& part : QStringList{path, path + QStringLiteral("-wal")}) {
        std::error_code error;
        const std::filesystem::path file(part.toStdU16String());
        const auto size = std::filesystem::file_size(file, error);
        if (error) {
            if (part == path)
                return QString();
            continue;
        }
        const auto modified = std::filesystem::last_write_time(file, error);
        if (error)
            return QString();
        mark += QString::number(qulonglong(size)) + QLatin1Char('@') +
                QString::number(qlonglong(modified.time_since_epoch().count())) + QLatin1Char(';');
    }
    return mark;
}

// A file's time stamp moves in steps of a clock tick: a write within the tick of the check would leave the
// mark as it was, so only a file left alone for a while is marked as checked.
bool settledSinceWritten(const QString& path)
{
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-2);
    const QFileInfo wal(path + QStringLiteral("-wal"));
    return QFileInfo(path).lastModified() < settled && (!wal.exists() || wal.lastModified() < settled);
}

// The mark of each file when quick_check last passed on it: a page's connection checks a file again only
// once it changed, so opening the pages one after another does not read a large file through each time.
QHash<QString, QString>& cleanCheckMarks()
{
    static QHash<QString, QString> marks;
    return marks;
}

// quick_check on db unless path is unchanged since it last passed; the problem found, or empty.
QString damageSinceLastCheck(QSqlDatabase& db, const QString& path)
{
    const QString key = fileKey(path);
    // the worker's check stands for this connection's: its damage is taken, and while it runs the writes
    // wait for it instead of this open
    const QString found = DatabaseChecks::damageFound(path);
    if (!found.isEmpty())
        return found;
    if (DatabaseChecks::checkRunning(path))
        return QString();
    const QString before = fileMark(path);
    if (!before.isEmpty() && cleanCheckMarks().value(key) == before && !damagedFiles().contains(key))
        return QString();
    const QString problem = quickCheckProblem(db);
    if (problem.isEmpty() && !before.isEmpty() && fileMark(path) == before && settledSinceWritten(path))
        cleanCheckMarks().insert(key, before);
    else
        cleanCheckMarks().remove(key);
    return problem;
}

// SQLite rolls a hot -journal back into the file at the first read. One left by another database
// would write its pages into this file: try it on a scratch copy first, and move it aside when the
// copy comes out damaged.
void setAsideForeignJournal(const QString& path)
{
    const QMutexLocker locker(&journalLock());
    // beside a file a connection of this process may write, the journal may be the live one of a write
    // under way (a page's save): a copy of it taken mid-write proves nothing, and it must stay in place
    for (const QString& written : std::as_const(writers()))
        if (written == fileKey(path))
            return;
    const QString journal = path + QStringLiteral("-journal");
    const QFileInfo info(journal);
    if (!info.exists() || info.size() == 0)
        return;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return;
    const QString copy = scratch.filePath(QStringLiteral("check.db"));
    // a byte copy for a test run only; it never becomes anyone's data
    if (!QFile::copy(path, copy) || !QFile::copy(journal, copy + QStringLiteral("-journal")))
        return;
    QString problem;
    {
        const QString name =
            QStringLiteral("journal_check_connection_%1").arg(quintptr(QThread::currentThreadId()));
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        db.setDatabaseName(copy);
        if (db.open())
            problem = quickCheckProblem(db);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (problem.isEmpty())
        return;
    const QString aside = journal + QStringLiteral(".set-aside-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (QFile::rename(journal, aside))
        setAsideJournals().insert(fileKey(path), aside);
}

} // namespace

bool isOpenConnection(const QSqlDatabase& db)
{
    return db.isValid() && db.isOpen();
}

bool requireOpen(const QSqlDatabase& db, QString& errorText, const QString& closedText)
{
    // a server connection dropped since it opened connects anew first
    if (!reconnectIfLost(db, errorText))
        return false;
    if (isOpenConnection(db))
        return true;
    errorText = closedText;
    return false;
}

QStringList candidateDirectories(const QString& workingDir, const QString& applicationDir)
{
    // not de-duplicated: working and application folder are often the same and are then tried twice
    const QDir app(applicationDir);
    return {workingDir, applicationDir, app.filePath(QStringLiteral("..")),
            app.filePath(QStringLiteral("../..")), app.filePath(QStringLiteral("../../.."))};
}

QString findDatabaseFileIn(const QString& fileName, const QString& workingDir, const QString& applicationDir)
{
    const QStringList dirs = candidateDirectories(workingDir, applicationDir);
    for (const QString& dir : dirs) {
        const QFileInfo candidate(QDir(dir).filePath(fileName));
        // a folder we may not read simply reports that nothing exists there
        if (candidate.exists())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return QString();
}

QString findDatabaseFile(const QString& fileName)
{
    return findDatabaseFileIn(fileName, QDir::currentPath(), applicationDirectory());
}

QString findOrDefaultDatabaseFile(const QString& fileName)
{
    const QString found = findDatabaseFile(fileName);
    if (!found.isEmpty())
        return found;
    return QDir::cleanPath(QDir(applicationDirectory()).absoluteFilePath(fileName));
}

bool openNamedConnection(QSqlDatabase& db, const QString& connectionName, const QString& path,
                         QString& errorText)
{
    errorText.clear();
    if (path.trimmed().isEmpty()) {
        errorText = QStringLiteral("Database path is blank.");
        return false;
    }
    if (db.isValid() && db.isOpen())
        db.close();
    // no handle of the caller may still refer to the connection being removed
    db = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    noteWriter(connectionName, QString());

    // the journal beside a file another window has open is that window's own, mid-write
    if (!readOnlyFiles().contains(fileKey(path)))
        setAsideForeignJournal(path);
    db = QSqlDatabase::addDatabase(kDriver, connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        errorText = db.lastError().text();
        return false;
    }
    distrustSchema(db);
    const QString problem = damageSinceLastCheck(db, path);
    if (problem.isEmpty())
        damagedFiles().remove(fileKey(path)); // a restored file is written again
    else
        damagedFiles().insert(fileKey(path), problem);
    if (mustStayReadOnly(path)) {
        // a damaged file, or one with triggers of its own, is read, never written: every write fails
        // with the driver's read-only reason
        db.close();
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            errorText = db.lastError().text();
            return false;
        }
        distrustSchema(db);
        return true;
    }
    noteWriter(connectionName, path);
    return true;
}

namespace {

bool looksLikeTrips(const QString& path)
{
    // a file chosen under another name is looked at as a trips.db: its triggers and views count either way
    return QFileInfo(path).fileName().compare(kLocationsFileName, Qt::CaseInsensitive) != 0;
}

// Remembers what the audit found; true when the file was known as foreign before.
bool rememberAudit(const QString& path, const QStringList& problems)
{
    const QString key = fileKey(path);
    const bool known = foreignSchemaFiles().contains(key);
    if (problems.isEmpty())
        foreignSchemaFiles().remove(key);
    else
        foreignSchemaFiles().insert(key, problems.join(QLatin1Char('\n')));
    return known;
}

} // namespace

bool openAuditedConnection(QSqlDatabase& db, const QString& connectionName, const QString& path,
                           QString& errorText)
{
    if (!openNamedConnection(db, connectionName, path, errorText))
        return false;
    if (!damageOf(path).isEmpty())
        return true;
    QStringList foreign;
    QString auditError;
    if (!SchemaAudit::findProblems(db, looksLikeTrips(path), foreign, auditError))
        return true; // unreadable now (a lock): looked at again at the next open
    const bool wasForeign = rememberAudit(path, foreign);
    // opened again when the audit changed what the connection may do: read-only, or written again
    return wasForeign == !foreign.isEmpty() || openNamedConnection(db, connectionName, path, errorText);
}

QStringList auditFile(const QString& path)
{
    const QString name = QStringLiteral("schema_audit_look_connection");
    QString error;
    QStringList foreign;
    QSqlDatabase db = openShortLivedConnection(
        name, path, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=300"), error);
    if (db.isOpen() && SchemaAudit::findProblems(db, looksLikeTrips(path), foreign, error))
        rememberAudit(path, foreign);
    else
        foreign = foreignSchemaOf(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    removeShortLivedConnection(db, name);
    return foreign;
}

QString foreignSchemaOf(const QString& path)
{
    return foreignSchemaFiles().value(fileKey(path));
}

void keepReadOnly(const QString& path, const QString& reason)
{
    readOnlyFiles().insert(fileKey(path), reason);
}

void allowWrites(const QString& path)
{
    readOnlyFiles().remove(fileKey(path));
}

QString readOnlyReasonOf(const QString& path)
{
    return readOnlyFiles().value(fileKey(path));
}

QString fileMarkOf(const QString& path)
{
    return fileMark(path);
}

void rememberCleanCheck(const QString& path, const QString& mark)
{
    if (!mark.isEmpty() && fileMark(path) == mark && settledSinceWritten(path) &&
        !damagedFiles().contains(fileKey(path)))
        cleanCheckMarks().insert(fileKey(path), mark);
}

QString damageOf(const QString& path)
{
    return damagedFiles().value(fileKey(path));
}

QString setAsideJournalOf(const QString& path)
{
    const QMutexLocker locker(&journalLock());
    return setAsideJournals().value(fileKey(path));
}

namespace {

// what a server connection is set to after it opened, to set again when it reconnects
struct ServerSettings
{
    QString schema;
    QList<QPair<QString, QString>> settings;
    int lossesSeen = 0;
};

// how often the office database was found gone; a connection opened before the last loss reconnects
int& serverLosses()
{
    static int losses = 0;
    return losses;
}

QHash<QString, ServerSettings>& serverSettings()
{
    static QHash<QString, ServerSettings> settings;
    return settings;
}

QMutex& serverSettingsMutex()
{
    static QMutex mutex;
    return mutex;
}

bool setServerSetting(QSqlDatabase& db, const QString& name, const QString& value, QString& errorText)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT set_config(?, ?, false)"));
    query.addBindValue(name);
    query.addBindValue(value);
    if (query.exec())
        return true;
    errorText = query.lastError().text();
    return false;
}

} // namespace

void closeNamedConnection(QSqlDatabase& db, const QString& connectionName)
{
    {
        QMutexLocker locker(&serverSettingsMutex());
        serverSettings().remove(connectionName);
    }
    if (db.isValid() && db.isOpen())
        db.close();
    db = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    noteWriter(connectionName, QString());
}

void closeAllSqliteConnections()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (isOpenSqlite(db)) {
            db.close();
            noteWriter(name, QString());
        }
    }
}

QSqlDatabase openShortLivedConnection(const QString& connectionName, const QString& path, QString& errorText)
{
    // a file a page found damaged or foreign stays read-only for every other user of it too
    return openShortLivedConnection(
        connectionName, path, mustStayReadOnly(path) ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString(),
        errorText);
}

QSqlDatabase openShortLivedConnection(const QString& connectionName, const QString& path,
                                      const QString& connectOptions, QString& errorText)
{
    errorText.clear();
    if (path.trimmed().isEmpty()) {
        errorText = QStringLiteral("Database path is blank.");
        return QSqlDatabase();
    }
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    noteWriter(connectionName, QString());
    setAsideForeignJournal(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(connectOptions);
    if (db.open()) {
        distrustSchema(db);
        if (!connectOptions.contains(QLatin1String("QSQLITE_OPEN_READONLY")))
            noteWriter(connectionName, path);
        return db;
    }
    errorText = db.lastError().text();
    return QSqlDatabase();
}

void removeShortLivedConnection(QSqlDatabase& db, const QString& connectionName)
{
    closeNamedConnection(db, connectionName);
}

bool openServerConnection(QSqlDatabase& db, const QString& connectionName, const QString& connectionString,
                          const QString& password, const QString& schema, QString& errorText)
{
    errorText.clear();
    closeNamedConnection(db, connectionName);
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid()) {
        errorText = QStringLiteral("The PostgreSQL driver of Qt (QPSQL) is not installed.");
    } else if (ServerConnection::configure(db, connectionString, password, errorText)) {
        if (!db.open())
            errorText = db.lastError().text();
        else
            ServerConnection::useSchema(db, schema, errorText);
    }
    if (errorText.isEmpty()) {
        QMutexLocker locker(&serverSettingsMutex());
        serverSettings().insert(connectionName, ServerSettings{schema, {}, serverLosses()});
        return true;
    }
    closeNamedConnection(db, connectionName);
    return false;
}

bool keepServerSetting(QSqlDatabase& db, const QString& name, const QString& value, QString& errorText)
{
    if (!setServerSetting(db, name, value, errorText))
        return false;
    QMutexLocker locker(&serverSettingsMutex());
    auto found = serverSettings().find(db.connectionName());
    if (found != serverSettings().end())
        found->settings.append({name, value});
    return true;
}

bool reconnectServerConnection(QSqlDatabase& db, QString& errorText)
{
    ServerSettings settings;
    {
        QMutexLocker locker(&serverSettingsMutex());
        const auto found = serverSettings().constFind(db.connectionName());
        if (!db.isValid() || found == serverSettings().constEnd())
            return false;
        settings = *found;
    }
    // the connection keeps its host, user and password: opening it again connects anew
    db.close();
    if (!db.open()) {
        errorText = db.lastError().text();
        return false;
    }
    // never left open on the server's default schema, where the tables are not
    bool ready = ServerConnection::useSchema(db, settings.schema, errorText);
    for (const auto& [name, value] : std::as_const(settings.settings))
        ready = ready && setServerSetting(db, name, value, errorText);
    if (!ready) {
        db.close();
        return false;
    }
    QMutexLocker locker(&serverSettingsMutex());
    const auto found = serverSettings().find(db.connectionName());
    if (found != serverSettings().end())
        found->lossesSeen = serverLosses();
    return true;
}

void markServerConnectionsLost()
{
    QMutexLocker locker(&serverSettingsMutex());
    ++serverLosses();
}

bool reconnectIfLost(const QSqlDatabase& db, QString& errorText)
{
    {
        QMutexLocker locker(&serverSettingsMutex());
        const auto found = serverSettings().constFind(db.connectionName());
        if (!db.isValid() || found == serverSettings().constEnd() ||
            (found->lossesSeen == serverLosses() && db.isOpen()))
            return true;
    }
    QSqlDatabase handle = db;
    return reconnectServerConnection(handle, errorText);
}

} // namespace DatabaseLocator
