/*
 * Builds the SQL text of the trips and locations schemas and runs it on an SQLite file or a
 * Postgres server. The create statements are written in SQLite's wording and pass through
 * forStorage or statementsToRun on their way to a store, while the read indexes get their wording
 * from the dialect. The key expressions feed both those indexes and the text of distinctKeysCte,
 * so they have to stay identical in both places. A new store gets its schema in one transaction
 * through execAll; an existing one is patched step by step by the ensure and upgrade functions.
 */
#include "data/DatabaseSchema.h"

#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "data/TransactionScope.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace DatabaseSchema {
namespace {

// An index with the parts it was built from. The expression is kept beside the finished statement
// so that distinctKeysCte can find an index by comparing table and expression as text.
struct ReadIndex
{
    // Points at a string literal, as table does, so copies of the struct stay valid without owning
    // the text.
    const char* name;
    const char* table;
    QString expression;
    // For Postgres this is the translated text, while expression keeps the wording from before the
    // translation.
    QString statement;
};

// An entry added here reaches a new store through tripsSchemaStatements and an older one through
// ensureReadIndexes. The list is built anew for each call because some key expressions differ by
// dialect.
QList<ReadIndex> readIndexes(const SqlDialect& dialect)
{
    // For ix_trip_stops_trip, trip_stops and trip_id this gives CREATE INDEX IF NOT EXISTS
    // ix_trip_stops_trip ON trip_stops(trip_id). The names go in unquoted, so they must be plain
    // identifiers.
    const auto index = [&dialect](const char* name, const char* table, const QString& expression) {
        QString statement = QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(name) +
                            QStringLiteral(" ON ") + QLatin1String(table) + QLatin1Char('(') + expression +
                            QLatin1Char(')');
        if (dialect.kind() == SqlDialect::Kind::Postgres)
            statement = PostgresSchema::fromSqlite(statement);
        return ReadIndex{name, table, expression, statement};
    };
    const QString payweek = QStringLiteral("payweek");
    const QString settlementDate = QStringLiteral("settlement_date");
    // trips, settlement_non_trip_items and settlement_meta get the same key, year and has-year
    // expressions on their date column, so the same kind of condition can use an index on each.
    // trip_trailers and trip_detail_items appear here though requiredTableNames does not list
    // them, so a file may lack the table an entry needs.
    return {
        index("ix_trips_payweek_key", "trips", payweekKeySql(payweek)),
        index("ix_trips_payweek_year", "trips", payweekYearSql(payweek)),
        index("ix_trips_payweek_tail_year", "trips", payweekTailYearSql(dialect, payweek)),
        index("ix_trips_trip_no_key", "trips", tripNumberKeySql(QStringLiteral("trip_no"))),
        // the start screen's newest payweek walks this one from its end instead of sorting every trip
        index("ix_trips_payweek_sort", "trips", payweekSortKeySql(payweek)),
        index("ix_trip_stops_trip", "trip_stops", QStringLiteral("trip_id")),
        index("ix_trip_pay_items_trip", "trip_pay_items", QStringLiteral("trip_id")),
        index("ix_trip_cost_items_trip", "trip_cost_items", QStringLiteral("trip_id")),
        index("ix_trip_trailers_trip", "trip_trailers", QStringLiteral("trip_id")),
        index("ix_trip_detail_items_trip_group", "trip_detail_items", QStringLiteral("trip_id, group_name")),
        index("ix_settlement_items_date_key", "settlement_non_trip_items", payweekKeySql(settlementDate)),
        index("ix_settlement_items_date_year", "settlement_non_trip_items", payweekYearSql(settlementDate)),
        index("ix_trips_payweek_has_year", "trips", payweekHasYearKeySql(dialect, payweek)),
        index("ix_settlement_items_date", "settlement_non_trip_items", settlementDate),
        index("ix_settlement_items_date_has_year", "settlement_non_trip_items",
              payweekHasYearKeySql(dialect, settlementDate)),
        index("ix_settlement_meta_date_key", "settlement_meta", payweekKeySql(settlementDate)),
        index("ix_settlement_meta_date_year", "settlement_meta", payweekYearSql(settlementDate)),
        index("ix_settlement_meta_date_has_year", "settlement_meta",
              payweekHasYearKeySql(dialect, settlementDate)),
    };
}

} // namespace

// COALESCE turns NULL into '', so a missing and a blank value share one key. TRIM without a second
// argument strips spaces but not tabs. The column is pasted in as SQL and must come from the code,
// not from user input.
QString payweekKeySql(const QString& column)
{
    return QStringLiteral("TRIM(COALESCE(") + column + QStringLiteral(",''))");
}

// SUBSTR counts from 1: 01/05/2024 gives 2024, but 1/5/2024 gives 24, because only two characters
// are left from position 7 on.
QString payweekYearSql(const QString& column)
{
    return QStringLiteral("SUBSTR(") + payweekKeySql(column) + QStringLiteral(", 7, 4)");
}

// Gives the SQLite wording; a caller that may be connected to a server has to pass its dialect
// instead.
QString payweekHasYearKeySql(const QString& column)
{
    return payweekHasYearKeySql(SqlDialect::ofKind(SqlDialect::Kind::Sqlite), column);
}

// Tests the year key, not the whole text: 2024-01-05 has 1-05 at characters 7 to 10 and so counts
// as having no year key. The truth value is made a number so that queries can compare it with 0 or
// 1.
QString payweekHasYearKeySql(const SqlDialect& dialect, const QString& column)
{
    return dialect.truthAsNumber(dialect.isFourDigits(payweekYearSql(column)));
}

QString payweekTailYearSql(const QString& column)
{
    return payweekTailYearSql(SqlDialect::ofKind(SqlDialect::Kind::Sqlite), column);
}

// Counting from the end finds 2024 in 1/5/2024 too, where payweekYearSql gives 24. For a
// ten-character MM/dd/yyyy text the two agree.
QString payweekTailYearSql(const SqlDialect& dialect, const QString& column)
{
    return dialect.lastCharacters(payweekKeySql(column), 4);
}

QString payweekDateSql(const SqlDialect& dialect, const QString& column)
{
    return dialect.usDateAsIsoDate(column);
}

// Each %1 is replaced by the same column, so 01/05/2024 becomes 20240105. A leading blank would
// shift every part by one character, and a NULL column gives NULL.
QString payweekSortKeySql(const QString& column)
{
    return QStringLiteral("substr(%1,7,4) || substr(%1,1,2) || substr(%1,4,2)").arg(column);
}

// Produces the same text as payweekKeySql but is the rule for another column: a change to how trip
// numbers compare belongs here and must not alter the payweek keys.
QString tripNumberKeySql(const QString& column)
{
    return QStringLiteral("TRIM(COALESCE(") + column + QStringLiteral(",''))");
}

// The indexed form refers to itself by name, so on Postgres the query around it must start with
// WITH RECURSIVE. The three names are pasted in unquoted.
QString distinctKeysCte(QSqlDatabase& db, const QString& name, const QString& table, const QString& column)
{
    const QString key = payweekKeySql(column);
    const SqlDialect dialect = SqlDialect::of(db);
    bool indexed = false;
    // Both the table and the expression text must match. For trips and payweek that is
    // ix_trips_payweek_key; a column without such an entry leaves indexed false and gets the plain
    // statement.
    for (const ReadIndex& index : readIndexes(dialect)) {
        if (QLatin1String(index.table) != table || index.expression != key)
            continue;
        // Only a found index is remembered. A miss is looked up again on the next call, so an
        // index created in the meantime is picked up.
        indexed = SqlHelpers::seenBefore(db, QLatin1String(index.name));
        QSqlQuery query(db);
        // A failed lookup counts as no index and is not reported, since the plain statement gives
        // the same keys, only more slowly.
        if (!indexed && query.prepare(dialect.indexExistsSql())) {
            query.addBindValue(QLatin1String(index.name));
            query.addBindValue(table);
            indexed = query.exec() && query.next();
            if (indexed)
                SqlHelpers::rememberSeen(db, QLatin1String(index.name));
        }
    }
    // walking a key without its index would read the whole table once per payweek
    if (!indexed)
        return name + QStringLiteral("(v) AS (SELECT DISTINCT ") + key + QStringLiteral(" FROM ") + table +
               QStringLiteral(" WHERE ") + key + QStringLiteral(" <> '')");
    // every key is text, so "greater than the empty text" is "not empty"; each step is one index seek
    const QString next = QStringLiteral("SELECT MIN(") + key + QStringLiteral(") FROM ") + table +
                         QStringLiteral(" WHERE ") + key + QStringLiteral(" > ");
    // With the keys 01/05/2024 and 01/12/2024, the first MIN gives 01/05/2024, the next step the
    // smallest key above it, 01/12/2024, and the step after that NULL, as MIN over no rows is
    // NULL. The IS NOT NULL condition ends the recursion there; an empty table gives just the NULL
    // row. MIN sits in a scalar subquery because a recursive term may not use an aggregate
    // directly. The walk follows text order, not date order.
    return name + QStringLiteral("(v) AS (") + next + QStringLiteral("'' UNION ALL SELECT (") + next + name +
           QStringLiteral(".v) FROM ") + name + QStringLiteral(" WHERE ") + name +
           QStringLiteral(".v IS NOT NULL)");
}

QStringList readIndexStatements()
{
    return readIndexStatements(SqlDialect::ofKind(SqlDialect::Kind::Sqlite));
}

// The statements need their tables to exist, so they have to run after the table statements.
QStringList readIndexStatements(const SqlDialect& dialect)
{
    QStringList statements;
    for (const ReadIndex& index : readIndexes(dialect))
        statements << index.statement;
    return statements;
}

// Opens no transaction of its own, so unless the caller holds one, the indexes made before a
// failure stay. False can therefore still mean that some were added.
bool ensureReadIndexes(QSqlDatabase& db, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const SqlDialect dialect = SqlDialect::of(db);
    QStringList tables;
    QStringList indexes;
    if (!dialect.readTableNames(db, tables, &indexes, errorText))
        return false;
    QSqlQuery query(db);
    // one by one, and only what is missing: a file that has them all is not written to, and an index that
    // cannot be made (a column missing in an odd file) does not keep the others away
    for (const ReadIndex& index : readIndexes(dialect)) {
        // An absent table is passed over without an error, so a file that lacks trip_trailers can
        // still give true.
        if (!tables.contains(QLatin1String(index.table)) || indexes.contains(QLatin1String(index.name)))
            continue;
        // The exec stands first in the condition so that it still runs once an error is recorded;
        // the second half then keeps the text of the first failure.
        if (!query.exec(index.statement) && errorText.isEmpty())
            errorText = query.lastError().text();
    }
    return errorText.isEmpty();
}

QStringList expectedTripsTableStatements()
{
    // IF NOT EXISTS leaves an existing table as it is, so a column added to these texts does not
    // reach older files. The last two columns of trip_stops are therefore repeated in
    // upgradeTripStops, and both definitions must agree. The trip_id columns here carry no foreign
    // key, and nothing makes settlement_date unique in settlement_meta.
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS trips (id INTEGER PRIMARY KEY AUTOINCREMENT, trip_no TEXT, "
            "payweek TEXT, empty_miles REAL, loaded_miles REAL, total_miles REAL, linehaul REAL, "
            "fusu REAL, carrier_pct REAL, carrier_make REAL, total_revenue REAL, total_cost REAL, "
            "net_revenue REAL, cpm REAL, trip_hours REAL, net_per_hour REAL, created_at TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_stops (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, stop_type TEXT, location_code TEXT, appt TEXT, stop_order INTEGER, "
                       "has_appointment_window INTEGER NOT NULL DEFAULT 0, "
                       "appt_latest TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_pay_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, name TEXT, amount REAL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_cost_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, name TEXT, amount REAL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_trailers (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER, trailer_no TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS settlement_non_trip_items (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, settlement_date TEXT, kind TEXT, name TEXT, amount REAL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS settlement_meta (settlement_date TEXT, apr REAL)"),
    };
}

// Returns the SQLite read indexes themselves, so the two lists cannot drift apart.
QStringList setupTripsIndexStatements()
{
    return readIndexStatements();
}

// UNIQUE makes the database refuse a second row with the same code and gives the column an index,
// so readIndexes has no entry for this table.
QStringList expectedLocationsTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS locations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "code TEXT NOT NULL UNIQUE, name TEXT, street TEXT, city TEXT, state TEXT, zip TEXT, "
                       "lat REAL, lon REAL, notes TEXT)")};
}

// These names must be lower case: missingRequiredTables lowers the names it reads, and a capital
// here would report a table missing even where it exists.
QStringList requiredTableNames(bool trips)
{
    if (!trips)
        return {QStringLiteral("locations")};
    return {QStringLiteral("trips"),
            QStringLiteral("trip_stops"),
            QStringLiteral("trip_pay_items"),
            QStringLiteral("trip_cost_items"),
            QStringLiteral("settlement_non_trip_items"),
            QStringLiteral("settlement_meta")};
}

// An incomplete database is not a failure: the result is true and missing holds the names, so a
// caller has to look at both.
bool missingRequiredTables(QSqlDatabase& db, bool trips, QStringList& missing, QString& errorText)
{
    missing.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText, QStringLiteral("Database is not open.")))
        return false;
    QStringList tables;
    if (!SqlDialect::of(db).readTableNames(db, tables, nullptr, errorText))
        return false;
    QSet<QString> present;
    for (const QString& table : std::as_const(tables))
        present.insert(table.toLower());
    for (const QString& table : requiredTableNames(trips))
        if (!present.contains(table))
            missing << table;
    return true;
}

// The columns must stay the same as in importTripDetailItemsStatements, because whichever
// statement runs first makes the table and the other then does nothing. SQLite enforces the
// foreign key only on connections that have foreign_keys switched on.
QString tripDetailItemsStatement()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS trip_detail_items (id INTEGER PRIMARY KEY AUTOINCREMENT, trip_id INTEGER "
        "NOT "
        "NULL, group_name TEXT NOT NULL DEFAULT '', item_type TEXT NOT NULL DEFAULT '', cost REAL NOT NULL "
        "DEFAULT 0, discount REAL NOT NULL DEFAULT 0, gallons REAL NOT NULL DEFAULT 0, created_at TEXT NOT "
        "NULL "
        "DEFAULT '', FOREIGN KEY(trip_id) REFERENCES trips(id))");
}

// The table must stay first and the index second, since tripsSchemaStatements takes the index with
// at(1). readIndexes holds the same index under the same name, so creating both does no harm.
QStringList importTripDetailItemsStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS trip_detail_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "trip_id INTEGER NOT NULL, group_name TEXT NOT NULL DEFAULT '', item_type TEXT NOT "
                       "NULL DEFAULT '', cost REAL NOT NULL DEFAULT 0, discount REAL NOT NULL DEFAULT 0, "
                       "gallons REAL NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_trip_detail_items_trip_group ON "
                       "trip_detail_items(trip_id, group_name)")};
}

// The defaults of '' let a row leave fields out and still read as text, not NULL. source_hash is
// not unique, so the table itself accepts the same source twice.
QString importLogTableStatement()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS settlement_import_log (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "truck_number "
        "TEXT NOT NULL DEFAULT '', payweek TEXT NOT NULL DEFAULT '', pdf_name TEXT NOT NULL DEFAULT '', "
        "source_hash TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL DEFAULT '', import_mode TEXT NOT "
        "NULL "
        "DEFAULT '', counts_json TEXT NOT NULL DEFAULT '', payload_json TEXT NOT NULL DEFAULT '')");
}

// The index that starts with truck_number is of little use for a search by payweek alone; the
// optional third one starts with payweek.
QStringList importLogIndexStatements(bool withPdfPayweekIndex)
{
    QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_import_log_truck_payweek ON "
                       "settlement_import_log(truck_number, payweek)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_import_log_source_hash ON "
                       "settlement_import_log(source_hash)")};
    if (withPdfPayweekIndex)
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_settlement_import_log_pdf_payweek ON "
                                     "settlement_import_log(payweek, pdf_name)");
    return statements;
}

bool columnExists(QSqlDatabase& db, const QString& table, const QString& column, QString& errorText)
{
    QStringList columns;
    if (!SqlDialect::of(db).readColumnNames(db, table, columns, errorText))
        return false;
    // ensureColumn reads false with an empty text as "column missing", so a text left over from an
    // earlier call must not survive here.
    errorText.clear();
    return columns.contains(column, Qt::CaseInsensitive);
}

// An existing column is accepted by its name; its type and default are not compared. Table, column
// and definition are joined into the statement as they are and must come from the code.
bool ensureColumn(QSqlDatabase& db, const QString& table, const QString& column, const QString& definition,
                  QString& errorText)
{
    if (columnExists(db, table, column, errorText))
        return true;
    if (!errorText.isEmpty())
        return false;
    QSqlQuery query(db);
    // SQLite adds a NOT NULL column only with a default that is not NULL, which existing rows then
    // show. Both definitions in upgradeTripStops have one.
    if (!query.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column +
                    QStringLiteral(" ") + forStorage(db, definition))) {
        errorText = query.lastError().text();
        return false;
    }
    errorText.clear();
    return true;
}

// Makes only the table; its index comes from ensureReadIndexes. On a server toRun is empty when
// the table is already there, and the loop does nothing.
bool ensureTripDetailItems(QSqlDatabase& db, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QStringList toRun;
    if (!statementsToRun(db, {tripDetailItemsStatement()}, toRun, errorText))
        return false;
    QSqlQuery query(db);
    for (const QString& statement : std::as_const(toRun))
        if (!query.exec(statement)) {
            errorText = query.lastError().text();
            return false;
        }
    return true;
}

// If the second column fails, the first one stays, and the next call finds it and goes on with the
// second.
bool upgradeTripStops(QSqlDatabase& db, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QString table = QStringLiteral("trip_stops");
    if (!ensureColumn(db, table, QStringLiteral("has_appointment_window"),
                      QStringLiteral("INTEGER NOT NULL DEFAULT 0"), errorText))
        return false;
    return ensureColumn(db, table, QStringLiteral("appt_latest"), QStringLiteral("TEXT NOT NULL DEFAULT ''"),
                        errorText);
}

bool execAll(QSqlDatabase& db, const QStringList& statements, QString& errorText)
{
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText, QStringLiteral("Database is not open.")))
        return false;
    TransactionScope transaction(db);
    if (!transaction.isActive()) {
        errorText = transaction.errorText();
        return false;
    }
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        // Returning here skips the commit, so the statements before this one are undone when
        // transaction goes out of scope.
        if (!query.exec(statement))
            return SqlHelpers::fail(query, errorText);
    }
    return transaction.commit(errorText);
}

QString forStorage(const QSqlDatabase& db, const QString& statement)
{
    return SqlDialect::of(db).kind() == SqlDialect::Kind::Postgres ? PostgresSchema::fromSqlite(statement)
                                                                   : statement;
}

QStringList forStorage(const QSqlDatabase& db, const QStringList& statements)
{
    QStringList result;
    for (const QString& statement : statements)
        result << forStorage(db, statement);
    return result;
}

bool statementsToRun(QSqlDatabase& db, const QStringList& statements, QStringList& toRun, QString& errorText)
{
    errorText.clear();
    if (SqlDialect::of(db).kind() == SqlDialect::Kind::Postgres)
        return PostgresSchema::missingObjectStatements(db, statements, toRun, errorText);
    // IF NOT EXISTS turns statements already carried out into no-ops, so a file needs no look at
    // its catalog first.
    toRun = statements;
    return true;
}

QStringList tripsSchemaStatements(const QSqlDatabase& db)
{
    QStringList statements = expectedTripsTableStatements();
    // Tables come before the indexes on them, and trips before the foreign key that refers to it.
    // Only the index is taken from the import's list, as the table is already given in its
    // foreign-key form.
    statements << tripDetailItemsStatement() << importTripDetailItemsStatements().at(1)
               << importLogTableStatement() << importLogIndexStatements(true);
    // the read indexes are built from the dialect's own key expressions, not translated
    return forStorage(db, statements) << readIndexStatements(SqlDialect::of(db));
}

QStringList locationsSchemaStatements(const QSqlDatabase& db)
{
    return forStorage(db, expectedLocationsTableStatements());
}

bool createTripsSchema(QSqlDatabase& db, QString& errorText)
{
    return execAll(db, tripsSchemaStatements(db), errorText);
}

bool createLocationsSchema(QSqlDatabase& db, QString& errorText)
{
    return execAll(db, locationsSchemaStatements(db), errorText);
}

// True does not mean that a file was made: any existing path, even an empty file, returns true
// with created left false. created may be null.
bool createDatabaseFileIfMissing(const QString& path, bool trips, bool* created, QString& errorText)
{
    errorText.clear();
    if (created)
        *created = false;
    const QFileInfo info(path);
    if (info.exists())
        return true;
    // SQLite makes a missing file when it opens it, but not a missing folder.
    if (!QDir().mkpath(info.absolutePath())) {
        errorText = QStringLiteral("Could not create folder:\n") + info.absolutePath();
        return false;
    }
    // Qt replaces a connection when another is added under its name, so a random name keeps this
    // short-lived one apart from those in use.
    const QString name = QStringLiteral("schema_setup_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db;
        ok = DatabaseLocator::openNamedConnection(db, name, info.absoluteFilePath(), errorText) &&
             (trips ? createTripsSchema(db, errorText) : createLocationsSchema(db, errorText));
        // Runs after success and failure alike, and before the file is removed below, since
        // Windows does not delete a file that is still open.
        DatabaseLocator::closeNamedConnection(db, name);
    }
    if (!ok) {
        // a half-made file would be found and trusted at the next start
        QFile::remove(info.absoluteFilePath());
        return false;
    }
    if (created)
        *created = true;
    return true;
}

} // namespace DatabaseSchema
