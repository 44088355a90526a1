#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

// A PostgreSQL office database given as a libpq connection string ("host=office.example port=5432
// dbname=fleet user=anna sslmode=verify-full sslrootcert=/path/ca.pem"). The password is never part of it:
// it comes from the keyring (or libpq's own PGPASSFILE) and is handed to the driver alone, so a connection
// string can be kept beside the recent files and shown without giving it away.
namespace ServerConnection {

// The key=value pairs of a connection string, values unquoted ('a b', \' and \\ as libpq reads them).
// False with errorText on a malformed string, an unknown key, or a password in it.
bool parse(const QString& connectionString, QMap<QString, QString>& parts, QString& errorText);

// Puts the parts on a QPSQL connection that is not open yet: host, port, database and user as its fields,
// the TLS and time-out keys as its connect options.
bool configure(QSqlDatabase& db, const QString& connectionString, const QString& password,
               QString& errorText);

// After open: every unqualified table name of the connection is looked up in schema only ("trips" or
// "locations"), so the statements of the SQLite files run unchanged.
bool useSchema(QSqlDatabase& db, const QString& schema, QString& errorText);

// "fleet on office.example" for titles and messages: no user, no password, no TLS detail.
QString displayName(const QString& connectionString);

} // namespace ServerConnection
