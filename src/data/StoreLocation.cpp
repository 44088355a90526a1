/*
 * Opens a connection to either a database file or one schema of the server, and names the place
 * for messages. A non-empty connection string alone decides for the server, so onServer() with an
 * empty one acts as a file location.
 */
#include "data/StoreLocation.h"

#include "data/DatabaseLocator.h"
#include "data/ServerConnection.h"

StoreLocation StoreLocation::onServer(const QString& connectionString, const QString& password,
                                      const QString& schema)
{
    StoreLocation location;
    location.m_connectionString = connectionString;
    location.m_password = password;
    location.m_schema = schema;
    return location;
}

bool StoreLocation::open(QSqlDatabase& db, const QString& connectionName, const QString& fallbackFileName,
                         QString& errorText) const
{
    errorText.clear();
    if (isServer())
        return DatabaseLocator::openServerConnection(db, connectionName, m_connectionString, m_password,
                                                     m_schema, errorText);
    // The search runs at each open() and its result is not kept.
    const QString path = m_path.isEmpty() ? DatabaseLocator::findDatabaseFile(fallbackFileName) : m_path;
    if (path.isEmpty()) {
        errorText = QStringLiteral("%1 was not found near the application.").arg(fallbackFileName);
        return false;
    }
    db = DatabaseLocator::openShortLivedConnection(connectionName, path, errorText);
    // On failure errorText comes from the locator and db is left not open.
    return db.isOpen();
}

void StoreLocation::closeConnection(QSqlDatabase& db, const QString& connectionName)
{
    DatabaseLocator::closeNamedConnection(db, connectionName);
}

QString StoreLocation::displayName() const
{
    // Empty for a location made without a path, even after open() found a file.
    return isServer() ? ServerConnection::displayName(m_connectionString) : m_path;
}
