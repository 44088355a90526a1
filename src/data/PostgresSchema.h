#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The program's tables on a PostgreSQL server: the statements of DatabaseSchema in the server's words,
// made in two schemas of one database, "trips" and "locations", which a page's connection reaches through
// its search_path (ServerConnection). The table names and every repository's statements stay as they are.
namespace PostgresSchema {

inline const QString kTripsSchema = QStringLiteral("trips");
inline const QString kLocationsSchema = QStringLiteral("locations");

// One statement of DatabaseSchema in the server's words: every figure double precision ("real" is
// 4 bytes there), identity keys, texts compared byte for byte as SQLite compares them (COLLATE "C"), an id
// on every table (SQLite's rowid keeps the order rows were written in), expression indexes in their
// parentheses. The foreign-key clause goes: SQLite never enforces it in the files (foreign_keys is off),
// so the server must not either, or a delete that works on a file would fail there.
QString fromSqlite(const QString& statement);
QStringList fromSqlite(const QStringList& statements);

// Both schemas with every table and index, in one transaction; what is there already is kept.
bool createSchemas(QSqlDatabase& db, QString& errorText);

// The two roles of an office, given to its people's logins: kOfficeRole reads and writes rows, kViewerRole
// only reads. Neither may create or change tables: the schema is made once by createSchemas. Made when
// missing, their rights granted on both schemas (again, when called again), in one transaction. The rights
// are the server's to check; the program only shows what it is allowed.
inline const QString kOfficeRole = QStringLiteral("quillmere_office");
inline const QString kViewerRole = QStringLiteral("quillmere_viewer");
bool createRoles(QSqlDatabase& db, QString& errorText);

// The statements among these that make a table or an index db lacks, in the server's words. The server
// refuses even a CREATE ... IF NOT EXISTS of a table that is there to a role that may not create tables,
// so on the server only what is missing is run.
bool missingObjectStatements(QSqlDatabase& db, const QStringList& statements, QStringList& missing,
                             QString& errorText);

} // namespace PostgresSchema
