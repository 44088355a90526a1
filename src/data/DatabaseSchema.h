#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Every create statement of the two files: the tables the program expects in a user's file, the two
// tables it creates itself, and the in-place upgrade of trip_stops.
namespace DatabaseSchema {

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

// A column check through PRAGMA table_info that ignores letter case; errorText stays empty when the
// column is merely missing.
bool columnExists(QSqlDatabase& db, const QString& table, const QString& column, QString& errorText);
bool ensureColumn(QSqlDatabase& db, const QString& table, const QString& column, const QString& definition,
                  QString& errorText);

// The Trips page's steps on every open; "Trips database is not open." when db is closed.
bool ensureTripDetailItems(QSqlDatabase& db, QString& errorText);
bool upgradeTripStops(QSqlDatabase& db, QString& errorText);

// Runs statements in order inside one transaction; the first failure rolls back and is reported.
bool execAll(QSqlDatabase& db, const QStringList& statements, QString& errorText);

// A complete empty trips.db / locations.db schema: the expected tables, the program's own tables and
// the set-up indexes. Idempotent.
bool createTripsSchema(QSqlDatabase& db, QString& errorText);
bool createLocationsSchema(QSqlDatabase& db, QString& errorText);

// Creates the file with the schema when it does not exist; never touches an existing file.
// Returns false with errorText when the file could not be made. created tells whether it was made.
bool createDatabaseFileIfMissing(const QString& path, bool trips, bool* created, QString& errorText);

} // namespace DatabaseSchema
