#pragma once

#include <QSqlDatabase>
#include <QString>

// Where an operation that opens its own connection (an import, its history, a CSV import) finds the
// trips or locations data: a file, or one schema of the office database. A path converts to it, so a
// caller that has only a file passes the path as before; DatabaseSession hands out the one it works on.
class StoreLocation
{
public:
    StoreLocation() = default;
    // a file; empty means the file found near the application
    StoreLocation(const QString& path) : m_path(path) {} // NOLINT(google-explicit-constructor)
    static StoreLocation onServer(const QString& connectionString, const QString& password,
                                  const QString& schema);

    bool isServer() const { return !m_connectionString.isEmpty(); }
    // the file (empty on the server, or for the file found near the application)
    const QString& path() const { return m_path; }
    // what a result line names: the file's path, or the office database
    QString displayName() const;

    // Opens db under connectionName; a file falls back to fallbackFileName found near the application.
    // closeConnection drops it again on either storage.
    bool open(QSqlDatabase& db, const QString& connectionName, const QString& fallbackFileName,
              QString& errorText) const;
    static void closeConnection(QSqlDatabase& db, const QString& connectionName);

private:
    QString m_path;
    QString m_connectionString;
    QString m_password;
    QString m_schema;
};
