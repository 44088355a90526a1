#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Finds trips.db and locations.db near the application and owns the registry of named
// SQLite connections: it is the only code that adds or removes connection names.
namespace DatabaseLocator {

inline const QString kTripsFileName = QStringLiteral("trips.db");
inline const QString kLocationsFileName = QStringLiteral("locations.db");
inline const QString kTripsNotOpenText = QStringLiteral("Trips database is not open.");
// what a page says when it needs the trips file: how to open it, and that the program can make one
inline const QString kOpenTripsFirstText = QStringLiteral(
    "Open trips.db first. If you have none yet, choose File > Create Missing Databases to start "
    "with an empty one.");

// A valid connection that is open.
bool isOpenConnection(const QSqlDatabase& db);
// For repositories: true when db is open, otherwise false with closedText as the error.
bool requireOpen(const QSqlDatabase& db, QString& errorText, const QString& closedText = kTripsNotOpenText);

// The folders searched, in order: working folder, application folder and up to three above it.
QStringList candidateDirectories(const QString& workingDir, const QString& applicationDir);
QString findDatabaseFileIn(const QString& fileName, const QString& workingDir, const QString& applicationDir);

// Near the program only: the files a run works on are its session's (DataFolder's start rule), which may be
// elsewhere, so code with a session asks it instead.
QString findDatabaseFile(const QString& fileName);
QString findOrDefaultDatabaseFile(const QString& fileName);

bool openNamedConnection(QSqlDatabase& db, const QString& connectionName, const QString& path,
                         QString& errorText);
void closeNamedConnection(QSqlDatabase& db, const QString& connectionName);
// A page's connection: openNamedConnection, then the file's schema compared with the program's own. A
// file that holds what the program did not make is opened again read-only (foreignSchemaOf says why).
bool openAuditedConnection(QSqlDatabase& db, const QString& connectionName, const QString& path,
                           QString& errorText);
// A file that failed PRAGMA quick_check when a page opened it: it was opened read-only so that
// nothing writes into it (the start screen points to the backups). The reason, or empty.
QString damageOf(const QString& path);
// The file's size and modification time (and its -wal's) as a mark; empty when it is missing.
QString fileMarkOf(const QString& path);
// A check made elsewhere (the start screen's worker) passed on path as it was at mark: a page's connection
// skips its own quick_check while the file is unchanged. Ignored when the file changed since mark.
void rememberCleanCheck(const QString& path, const QString& mark);
// A file whose schema holds a trigger or view the program did not make, or columns it cannot use, when a
// page opened it: it was opened read-only so that nothing of the file's own runs at a save. One problem
// per line (SchemaAudit's sentences), or empty.
QString foreignSchemaOf(const QString& path);
// The same audit without opening a page's connection (no integrity check): what foreignSchemaOf says from
// now on, as a list.
QStringList auditFile(const QString& path);
// A file this window reads and never writes (another window has it open): every connection to it is
// opened read-only until allowWrites. readOnlyReasonOf is the reason given, or empty.
void keepReadOnly(const QString& path, const QString& reason);
void allowWrites(const QString& path);
QString readOnlyReasonOf(const QString& path);
// A leftover -journal beside path that would have damaged it was moved aside to this path (or empty).
QString setAsideJournalOf(const QString& path);
void closeAllSqliteConnections();

// Short-lived connections: open a file under an operation's own name, and drop it again.
QSqlDatabase openShortLivedConnection(const QString& connectionName, const QString& path, QString& errorText);
// The same with QSQLITE connect options ("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000").
QSqlDatabase openShortLivedConnection(const QString& connectionName, const QString& path,
                                      const QString& connectOptions, QString& errorText);
void removeShortLivedConnection(QSqlDatabase& db, const QString& connectionName);

// A page's connection to the office database (ServerConnection's connection string), its unqualified
// tables looked up in schema ("trips" or "locations").
bool openServerConnection(QSqlDatabase& db, const QString& connectionName, const QString& connectionString,
                          const QString& password, const QString& schema, QString& errorText);
// Sets a setting of the server connection now and again whenever it is reconnected.
bool keepServerSetting(QSqlDatabase& db, const QString& name, const QString& value, QString& errorText);
// After the server went away and came back: the same connection opened anew, its schema and kept settings
// as before. False with errorText when it cannot connect; false and no
// errorText (nothing changed) for a connection that is no server connection opened here.
bool reconnectServerConnection(QSqlDatabase& db, QString& errorText);
// The office database was found gone: every server connection opened before connects anew on its next
// action (requireOpen), without a round trip to find out.
void markServerConnectionsLost();
// Reconnects a server connection opened before the last loss, or closed by its driver when it broke;
// true when there is nothing to do. False with errorText when the server is still gone.
bool reconnectIfLost(const QSqlDatabase& db, QString& errorText);

} // namespace DatabaseLocator
