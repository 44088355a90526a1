#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class SqlDialect;

// Every create statement of the two files: the tables the program expects in a user's file, the two
// tables it creates itself, and the in-place upgrade of trip_stops.
namespace DatabaseSchema {

// The keys the readers compare, as SQL expressions over a column. Queries and their indexes are built
// from these same texts: SQLite uses an expression index only for exactly the indexed expression.
// payweekKeySql: the stored payweek trimmed of blanks; payweekYearSql: its characters 7 to 10, the year
// of a canonical "MM/dd/yyyy" payweek; tripNumberKeySql: the trimmed trip number.
QString payweekKeySql(const QString& column);
QString payweekYearSql(const QString& column);
QString tripNumberKeySql(const QString& column);
// 1 when the year key is four digits, else 0 (1/5/2024, 2024-01-05, tab-padded, blank). A stored text
// whose year key is four digits has that year whenever it reads as a date at all, so the rows of a year
// are those with its year key plus those with no four-digit key: both are index ranges.
QString payweekHasYearKeySql(const QString& column);
QString payweekHasYearKeySql(const SqlDialect& dialect, const QString& column);
// The reports' year: the last four characters of the trimmed payweek.
QString payweekTailYearSql(const QString& column);
QString payweekTailYearSql(const SqlDialect& dialect, const QString& column);
// A payweek text as a comparable date, read by character position ("MM/dd/yyyy" gives "yyyy-MM-dd"),
// NULL when it gives no date. column is taken as it is: pass payweekKeySql(column) to read it trimmed.
QString payweekDateSql(const SqlDialect& dialect, const QString& column);
// "yyyyMMdd" by character position, untrimmed: sorts canonical payweeks by date, newest last.
QString payweekSortKeySql(const QString& column);

// The tables a trips.db must have (the program itself never creates them in a user's file).
QStringList expectedTripsTableStatements();
// Extra indexes that files made by our own set-up carry (child keys, trimmed payweek keys).
QStringList setupTripsIndexStatements();
QStringList expectedLocationsTableStatements();
// The tables the program reads and never creates: a file without one of them is no trips.db (or
// locations.db) of this program.
QStringList requiredTableNames(bool trips);
// The required tables that db lacks, in the order above; false with errorText when it cannot be read.
bool missingRequiredTables(QSqlDatabase& db, bool trips, QStringList& missing, QString& errorText);

// trip_detail_items as the Trips page creates it (with the foreign-key clause).
QString tripDetailItemsStatement();
// trip_detail_items and its index as the import creates them (no foreign-key clause).
QStringList importTripDetailItemsStatements();
QString importLogTableStatement();
// withPdfPayweekIndex: the import also creates the third index; the history log only the first two.
QStringList importLogIndexStatements(bool withPdfPayweekIndex);

// The indexes the readers rely on at scale (trimmed payweek and year keys, trimmed trip numbers, child
// keys). They hold nothing but copies of keys, so the program may add them to any trips.db.
QStringList readIndexStatements();
QStringList readIndexStatements(const SqlDialect& dialect);
// A common table expression name(v) of the distinct trimmed keys of a column (payweekKeySql), as "SELECT
// DISTINCT key FROM table WHERE key <> ''" gives them, plus one NULL row to skip (read "WHERE v IS NOT
// NULL"). When the file has the key's read index it walks the index from key to key, one seek per
// payweek, instead of reading every row; without it, it is that plain statement.
QString distinctKeysCte(QSqlDatabase& db, const QString& name, const QString& table, const QString& column);

// Adds the read indexes that a file lacks, for the tables it has. An older file gains them without any
// row changing; a read-only or busy file is only read more slowly, so a failure is reported but leaves
// the connection usable.
bool ensureReadIndexes(QSqlDatabase& db, QString& errorText);

// A column check (PRAGMA table_info, or the server's catalog) that ignores letter case; errorText stays empty
// when the column is merely missing.
bool columnExists(QSqlDatabase& db, const QString& table, const QString& column, QString& errorText);
bool ensureColumn(QSqlDatabase& db, const QString& table, const QString& column, const QString& definition,
                  QString& errorText);

// The Trips page's steps on every open; "Trips database is not open." when db is closed.
bool ensureTripDetailItems(QSqlDatabase& db, QString& errorText);
bool upgradeTripStops(QSqlDatabase& db, QString& errorText);

// Runs statements in order inside one transaction; the first failure rolls back and is reported.
bool execAll(QSqlDatabase& db, const QStringList& statements, QString& errorText);

// A create statement (or a column definition) of this file in the words of db's storage: itself for the
// SQLite files, PostgresSchema::fromSqlite on the server.
QString forStorage(const QSqlDatabase& db, const QString& statement);
QStringList forStorage(const QSqlDatabase& db, const QStringList& statements);
// The create statements (CREATE TABLE / INDEX IF NOT EXISTS) a caller runs on every open or import, as
// db's storage takes them: all of them on the files; on the server only those whose table or index is
// missing, in its words (PostgresSchema::missingObjectStatements). False with errorText when the catalog
// cannot be read.
bool statementsToRun(QSqlDatabase& db, const QStringList& statements, QStringList& toRun, QString& errorText);
// Every statement of createTripsSchema / createLocationsSchema, in db's storage's words.
QStringList tripsSchemaStatements(const QSqlDatabase& db);
QStringList locationsSchemaStatements(const QSqlDatabase& db);

// A complete empty trips.db / locations.db schema: the expected tables, the program's own tables and
// the set-up indexes. Idempotent.
bool createTripsSchema(QSqlDatabase& db, QString& errorText);
bool createLocationsSchema(QSqlDatabase& db, QString& errorText);

// Creates the file with the schema when it does not exist; never touches an existing file.
// Returns false with errorText when the file could not be made. created tells whether it was made.
bool createDatabaseFileIfMissing(const QString& path, bool trips, bool* created, QString& errorText);

} // namespace DatabaseSchema
