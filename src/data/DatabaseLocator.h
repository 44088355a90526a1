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

// A valid connection that is open.
bool isOpenConnection(const QSqlDatabase& db);
// For repositories: true when db is open, otherwise false with closedText as the error.
bool requireOpen(const QSqlDatabase& db, QString& errorText, const QString& closedText = kTripsNotOpenText);

// The folders searched, in order: working folder, application folder and up to three above it.
QStringList candidateDirectories(const QString& workingDir, const QString& applicationDir);
QString findDatabaseFileIn(const QString& fileName, const QString& workingDir, const QString& applicationDir);

QString findDatabaseFile(const QString& fileName);
// Where a missing file is created: the first folder of the search order, the working folder (the run
// command keeps the data there, not beside the program where a clean build would take it away).
QString creationDirectory();
QString findOrDefaultDatabaseFile(const QString& fileName);

bool openNamedConnection(QSqlDatabase& db, const QString& connectionName, const QString& path,
                         QString& errorText);
void closeNamedConnection(QSqlDatabase& db, const QString& connectionName);
void closeAllSqliteConnections();

// Short-lived connections: open a file under an operation's own name, and drop it again.
QSqlDatabase openShortLivedConnection(const QString& connectionName, const QString& path, QString& errorText);
void removeShortLivedConnection(QSqlDatabase& db, const QString& connectionName);

} // namespace DatabaseLocator
