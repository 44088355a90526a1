/*
 * Copies the trips and locations data between two SQLite files and the two schemas of a PostgreSQL
 * database, in either direction, and keeps the result only when both sides agree afterwards. A
 * plan of shared tables and columns is read first; each row then passes through one conversion
 * into the target column's form and goes out in grouped inserts. Row counts and, if the caller
 * supplies a reader, page figures are then compared. Copying in rests on one server transaction,
 * copying out on hidden files that get their real names last. The preview runs the same conversion
 * without inserting.
 */
#include "data/OfficeTransfer.h"

#include "common/StoredNumber.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/PostgresSchema.h"
#include "data/ServerConnection.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "data/TransactionScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace OfficeTransfer {
namespace {

// Decides which branch of canonical converts a value. Taken from the target's declared type, so a
// file's loosely typed value is brought to what the target column holds.
enum class ColumnKind { Number, Integer, Text };

// One column as readColumns finds it. planSide keeps the target's description and uses the
// source's only for its name.
struct Column
{
    // Held in lowercase, so that names from a file and from the server compare equal.
    QString name;
    ColumnKind kind = ColumnKind::Text;
    // Settles what canonical gives for a number it cannot read: 0 where this is set, NULL
    // otherwise.
    bool notNull = false;
    bool trimmed = false; // a key the program reads trimmed of blanks
};

// The copy of one table, worked out before any row moves. The order of columns fixes the order of
// the selected fields, of the names in the insert and of the bound values, so all three must be
// built from this list.
struct TablePlan
{
    QString schema; // "trips" or "locations": the side the table belongs to
    QString table;
    bool sourceHasId = false;
    QList<Column> columns; // the target's columns the source has too, id first when it is copied
};

// Several rows per insert: on the server each statement is a round trip. Within SQLite's bound-value limit.
constexpr int kMaxBoundValues = 900;

// In PostgreSQL a quoted name matches by exact case, while SQLite ignores case even in quotes. The
// lowercase names from tableNames and readColumns therefore work on both.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Qt replaces a connection when another is added under the same name, so each run gets 12 random
// hex digits after its prefix and cannot take over the connection of another run.
QString connectionName(const char* what)
{
    return QLatin1String(what) + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The columns the program reads trimmed (DatabaseSchema's key expressions): SQL's TRIM, blanks only. A
// trip number stays as stored: the fuel figures add their rows in the order of the stored number, so a
// trimmed one would move the last bits of a sum.
bool isTrimmedKey(const QString& table, const QString& column)
{
    if (table == QLatin1String("trips"))
        return column == QLatin1String("payweek");
    return (table == QLatin1String("settlement_non_trip_items") ||
            table == QLatin1String("settlement_meta")) &&
           column == QLatin1String("settlement_date");
}

// Takes off the space character alone; QString::trimmed would also drop tabs and line breaks,
// which SQL's TRIM keeps. For "  a b " first stops at 2 and last at 5, which gives "a b". A text
// of blanks alone ends with first equal to last and gives an empty text.
QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Matches parts of the type name, since the two databases spell types differently: "double
// precision" and "REAL" are both Number, "bigint" and "INTEGER" both Integer. A type that matches
// nothing, or a column declared without one, counts as Text.
ColumnKind kindOf(const QString& declaredType)
{
    const QString type = declaredType.toLower();
    if (type.contains(QLatin1String("double")) || type.contains(QLatin1String("real")) ||
        type.contains(QLatin1String("float")) || type.contains(QLatin1String("numeric")))
        return ColumnKind::Number;
    if (type.contains(QLatin1String("int")))
        return ColumnKind::Integer;
    return ColumnKind::Text;
}

// The columns of a table of db's current schema (or file) with their kinds, in their order.
bool readColumns(QSqlDatabase& db, const QString& table, QList<Column>& columns, QString& errorText)
{
    // Emptied first, so the caller gets the columns of this table alone.
    columns.clear();
    QSqlQuery query(db);
    const bool server = SqlDialect::of(db).kind() == SqlDialect::Kind::Postgres;
    if (server) {
        if (!query.prepare(QStringLiteral("SELECT column_name, data_type, is_nullable = 'NO' FROM "
                                          "information_schema.columns WHERE table_schema = current_schema() "
                                          "AND table_name = ? ORDER BY ordinal_position")))
            return SqlHelpers::fail(query, errorText);
        query.addBindValue(table);
        if (!query.exec())
            return SqlHelpers::fail(query, errorText);
    } else if (!query.exec(QStringLiteral("PRAGMA table_info(") + quoted(table) + QLatin1Char(')'))) {
        return SqlHelpers::fail(query, errorText);
    }
    // The two queries put the same facts at different places: the server's gives name, type and
    // not-null at 0, 1 and 2, while table_info has a running number at 0 and so gives them at 1, 2
    // and 3.
    while (query.next()) {
        Column column;
        column.name = query.value(server ? 0 : 1).toString().toLower();
        column.kind = kindOf(query.value(server ? 1 : 2).toString());
        column.notNull = query.value(server ? 2 : 3).toBool();
        column.trimmed = isTrimmedKey(table, column.name);
        columns << column;
    }
    return true;
}

// The wording of a value in the list of changes. Quotes make blanks at the ends visible and tell
// the text "3.5" from the double 3.5; 17 digits are enough to tell any two different doubles
// apart.
QString shownValue(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("(empty)");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(%1 bytes of data)").arg(value.toByteArray().size());
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    return QLatin1Char('"') + value.toString() + QLatin1Char('"');
}

// SQLite types each value rather than the column, so one column can yield integers in some rows
// and doubles in others; the conversion and the comparison treat both as numbers.
bool isNumberType(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int ||
           type == QMetaType::ULongLong || type == QMetaType::UInt;
}

// The value in the target column's form, as the program reads the stored one. A NULL where the column
// may hold none is that column's empty value.
QVariant canonical(const QVariant& value, const QString& asText, const Column& column)
{
    if (value.isNull()) {
        if (!column.notNull)
            return value;
        return column.kind == ColumnKind::Text ? QVariant(QString()) : QVariant(0);
    }
    // Each branch returns one type of value for its kind, so that sameValue can compare it with
    // the stored one. What a number column cannot take goes through canonical again as NULL, which
    // ends in the branch above: NULL where the column allows it, else 0.
    switch (column.kind) {
    case ColumnKind::Number: {
        if (isNumberType(value))
            return QVariant(value.toDouble());
        // Bytes are read as UTF-8 text first, so a number stored as a blob is parsed in the same
        // way as one stored as text.
        const QVariant text = value.typeId() == QMetaType::QByteArray
                                  ? QVariant(QString::fromUtf8(value.toByteArray()))
                                  : value;
        const std::optional<double> number = StoredNumber::fromShownValue(text).value();
        if (number)
            return QVariant(*number);
        return canonical(QVariant(), asText, column);
    }
    case ColumnKind::Integer: {
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return QVariant(value.toLongLong());
        bool ok = false;
        // ok is set only when text is parsed; a double needs no parsing and is let through by its
        // type in the test below.
        const double number =
            value.typeId() == QMetaType::Double ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
        // Only finite whole numbers become integers: 3.0 and " 3 " both give 3, while 7.5 is not
        // cut to 7 but treated as unreadable, giving NULL or 0.
        if ((ok || value.typeId() == QMetaType::Double) && std::isfinite(number) &&
            number == std::trunc(number))
            return QVariant(qlonglong(number));
        return canonical(QVariant(), asText, column);
    }
    case ColumnKind::Text:
        break;
    }
    // A number found in a text column takes the text the database itself casts it to (asText), not
    // Qt's formatting, which may write the same double with other digits.
    QString text = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                   : isNumberType(value)                   ? asText
                                                           : value.toString();
    if (column.trimmed)
        text = trimBlanks(text);
    return QVariant(text);
}

// Tells whether the conversion altered a value, which is what puts it in the list of changes. NULL
// equals only NULL, so NULL turned into 0 counts as a change, and so does the text "3" turned into
// the number 3. The integer 3 turned into 3.0 does not.
bool sameValue(const QVariant& before, const QVariant& after)
{
    if (before.isNull() || after.isNull())
        return before.isNull() == after.isNull();
    if (before.typeId() != after.typeId()) {
        // a whole number a file keeps as an integer is the same figure as its double
        if (isNumberType(before) && isNumberType(after))
            return before.toDouble() == after.toDouble();
        return false;
    }
    return before == after;
}

bool tableNames(QSqlDatabase& db, QStringList& names, QString& errorText)
{
    names.clear();
    QStringList tables;
    if (!SqlDialect::of(db).readTableNames(db, tables, nullptr, errorText))
        return false;
    // Names starting with sqlite_ belong to SQLite's own bookkeeping and are no data of the
    // program. The rest are lowered so that planSide can match them across the two databases.
    for (const QString& table : std::as_const(tables))
        if (!table.startsWith(QLatin1String("sqlite_")))
            names << table.toLower();
    return true;
}

// The tables of one side that both hold, in the target's order, with the columns both have.
bool planSide(QSqlDatabase& source, QSqlDatabase& target, const QString& schema, QList<TablePlan>& plans,
              QString& errorText)
{
    QStringList sourceTables;
    QStringList targetTables;
    if (!tableNames(source, sourceTables, errorText) || !tableNames(target, targetTables, errorText))
        return false;
    // Sorted by name, so that the copy, the list of changes and the differences come in the same
    // order on each run, whatever order the database lists its tables in.
    std::sort(targetTables.begin(), targetTables.end());
    for (const QString& table : std::as_const(targetTables)) {
        // A table that one side lacks gets no plan, and with that it is neither copied nor counted
        // nor compared. The same holds below for single columns.
        if (!sourceTables.contains(table))
            continue;
        TablePlan plan;
        plan.schema = schema;
        plan.table = table;
        QList<Column> sourceColumns;
        QList<Column> targetColumns;
        if (!readColumns(source, table, sourceColumns, errorText) ||
            !readColumns(target, table, targetColumns, errorText))
            return false;
        QStringList sourceNames;
        for (const Column& column : std::as_const(sourceColumns))
            sourceNames << column.name;
        plan.sourceHasId = sourceNames.contains(QLatin1String("id"));
        // Runs over the target's columns, so that order and kind are the target's. moveIdentities
        // relies on id coming first when it is copied.
        for (const Column& column : std::as_const(targetColumns))
            if (sourceNames.contains(column.name))
                plan.columns << column;
        plans << plan;
    }
    return true;
}

// Gives -1 on failure, because 0 is a valid count; callers must test for a negative value before
// adding it up. Counts in whichever schema the connection is set to, so enter has to come first on
// the server.
qint64 countRows(QSqlDatabase& db, const QString& table, QString& errorText)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table)) || !query.next()) {
        SqlHelpers::fail(query, errorText);
        return -1;
    }
    return query.value(0).toLongLong();
}

QString insertStatement(const TablePlan& plan, int rows)
{
    QStringList names;
    for (const Column& column : plan.columns)
        names << quoted(column.name);
    // One group of placeholders per row: for columns a and b and two rows the statement ends in
    // ("a","b") VALUES (?,?),(?,?). The values must then be bound row by row, in the order of the
    // plan's columns.
    const QString one =
        QLatin1Char('(') +
        QStringList(QList<QString>(plan.columns.size(), QStringLiteral("?"))).join(QLatin1Char(',')) +
        QLatin1Char(')');
    return QStringLiteral("INSERT INTO ") + quoted(plan.table) + QStringLiteral(" (") +
           names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ") +
           QStringList(QList<QString>(rows, one)).join(QLatin1Char(','));
}

// What one run carries from table to table, so that progress counts across both sides. It holds
// references only: the options and the result must outlive it, and they stay its first two members
// because callers initialise it by position.
struct CopyState
{
    const Options& options;
    Result& result;
    qint64 total = 0;
    qint64 done = 0;
    bool recordChanges = true;
    bool write = true; // false: only the changes are read (the preview)

    // Reports progress after each group of rows. When the callback returns false the run counts as
    // stopped, and the false returned here travels up through copyTable and copySides, so that no
    // commit is reached.
    bool step(qint64 rows)
    {
        done += rows;
        if (options.progress && !options.progress(done, total)) {
            result.stopped = true;
            result.errorText = kStoppedText;
            return false;
        }
        return true;
    }
};

bool flushRows(QSqlDatabase& target, const TablePlan& plan, QVariantList& values, int rows, bool write,
               QString& errorText)
{
    // No rows would give an insert without any group of values, which is not valid SQL. The
    // preview ends here too; the list is still emptied, or it would grow over the whole table.
    if (rows == 0 || !write) {
        values.clear();
        return true;
    }
    QSqlQuery insert(target);
    if (!insert.prepare(insertStatement(plan, rows)))
        return SqlHelpers::fail(insert, errorText);
    // values must hold exactly rows times the number of columns, in row order. They are cleared
    // once bound, so the caller can collect the next group in the same list.
    for (const QVariant& value : std::as_const(values))
        insert.addBindValue(value);
    values.clear();
    if (!insert.exec())
        return SqlHelpers::fail(insert, errorText);
    return true;
}

// Reads every row of the source table in the order it was written and inserts it into the target.
bool copyTable(QSqlDatabase& source, QSqlDatabase& target, const TablePlan& plan, CopyState& state)
{
    if (plan.columns.isEmpty())
        return true;
    // A file is read by rowid, which exists even in a table without an id column, while the server
    // has no rowid and is read by id. The same number is later shown as the row in the list of
    // changes.
    const bool sourceIsFile = SqlDialect::of(source).kind() == SqlDialect::Kind::Sqlite;
    const QString order = sourceIsFile ? QStringLiteral("rowid") : QStringLiteral("id");
    QStringList selected{order};
    // Each column is asked for twice, as stored and as text, because canonical may need the
    // database's own wording of a number.
    for (const Column& column : plan.columns)
        selected << quoted(column.name) << QStringLiteral("CAST(%1 AS TEXT)").arg(quoted(column.name));
    QSqlQuery read(source);
    // Must be set before exec. It lets the driver drop rows already passed instead of keeping the
    // whole table in memory.
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                   quoted(plan.table) + QStringLiteral(" ORDER BY 1")))
        return SqlHelpers::fail(read, state.result.errorText);
    // With 5 columns, 900 / 5 gives 180 rows per insert. A table with more than 900 columns would
    // give 0, so at least one row is sent at a time.
    const int perInsert = std::max(1, kMaxBoundValues / int(plan.columns.size()));
    QVariantList values;
    int rows = 0;
    while (read.next()) {
        const qint64 row = read.value(0).toLongLong();
        for (int i = 0; i < plan.columns.size(); ++i) {
            const Column& column = plan.columns.at(i);
            // Field 0 is the row number and each column takes two fields after it: column 0 is at
            // 1 and 2, column 1 at 3 and 4.
            const QVariant stored = read.value(1 + 2 * i);
            const QVariant value = canonical(stored, read.value(2 + 2 * i).toString(), column);
            if (state.recordChanges && !sameValue(stored, value))
                state.result.changes << ChangedForm{plan.schema + QLatin1Char('.') + plan.table, row,
                                                    column.name, shownValue(stored), shownValue(value)};
            values << value;
        }
        if (++rows == perInsert) {
            if (!flushRows(target, plan, values, rows, state.write, state.result.errorText) ||
                !state.step(rows))
                return false;
            rows = 0;
        }
    }
    // next returns false both at the end and on an error. Without this test a read that broke off
    // would pass for a complete table.
    if (read.lastError().isValid())
        return SqlHelpers::fail(read, state.result.errorText);
    // Sends the rows left over from the last full group; there may be none, and the step still
    // reports progress.
    return flushRows(target, plan, values, rows, state.write, state.result.errorText) && state.step(rows);
}

// Where the files keep no id (settlement_meta), the server's id follows from the order of the inserts.
bool moveIdentities(QSqlDatabase& target, const QList<TablePlan>& plans, QString& errorText)
{
    const SqlDialect dialect = SqlDialect::of(target);
    for (const TablePlan& plan : plans) {
        // Rows inserted with their ids do not move the server's own counter, so the next insert
        // without an id could get one already in use. A table whose ids were not copied, or for
        // which the dialect gives no statement, is passed over.
        const QString statement = dialect.identityAfterExplicitIds(plan.table);
        if (statement.isEmpty() || plan.columns.isEmpty() || plan.columns.first().name != QLatin1String("id"))
            continue;
        QSqlQuery query(target);
        if (!query.exec(statement))
            return SqlHelpers::fail(query, errorText);
    }
    return true;
}

// One half of the copy, trips or locations. The pointers own nothing and must point to connections
// that live as long as the list; both halves may share the server's connection.
struct Side
{
    QString schema;
    QSqlDatabase* source = nullptr;
    QSqlDatabase* target = nullptr;
    QList<TablePlan> plans;
};

// On the server both schemas are reached through one connection (one transaction); the side's schema
// is put on its search path before each step.
bool enter(QSqlDatabase& db, const QString& schema, QString& errorText)
{
    if (SqlDialect::of(db).kind() != SqlDialect::Kind::Postgres)
        return true;
    return ServerConnection::useSchema(db, schema, errorText);
}

// NaN is how a reading marks a figure its page shows as no number
QString figureText(double figure)
{
    return std::isnan(figure) ? QStringLiteral("no number") : QString::number(figure, 'g', 17);
}

// Compares by position, so both readings must have added their entries in the same order. When the
// numbers of entries differ, positions no longer match, and one line with the counts replaces the
// single comparisons.
void compareReadings(const QString& side, const FigureReading& source, const FigureReading& target,
                     const QString& sourceName, const QString& targetName, QStringList& differences)
{
    if (source.figures.size() != target.figures.size() || source.texts.size() != target.texts.size()) {
        differences << QStringLiteral("%1: %2 figures and %3 texts in %4, %5 and %6 in %7")
                           .arg(side)
                           .arg(source.figures.size())
                           .arg(source.texts.size())
                           .arg(sourceName)
                           .arg(target.figures.size())
                           .arg(target.texts.size())
                           .arg(targetName);
        return;
    }
    for (qsizetype i = 0; i < source.figures.size(); ++i) {
        const double a = source.figures.at(i);
        const double b = target.figures.at(i);
        // Compares the bits, not the values: NaN is unequal to itself under ==, so two figures
        // both marked as no number would be reported as different. It also means that 0.0 and -0.0
        // count as different.
        if (std::memcmp(&a, &b, sizeof a) != 0)
            differences << QStringLiteral("%1: %2 in %3, %4 in %5")
                               .arg(source.figureNames.at(i), figureText(a), sourceName, figureText(b),
                                    targetName);
    }
    // The values go in through one arg call, which fills the places in a single pass; a "%1"
    // inside a stored text is then not taken for a place to fill.
    for (qsizetype i = 0; i < source.texts.size(); ++i)
        if (source.texts.at(i) != target.texts.at(i))
            differences << QStringLiteral("%1: \"%2\" in %3, \"%4\" in %5")
                               .arg(source.textNames.at(i), source.texts.at(i), sourceName,
                                    target.texts.at(i), targetName);
}

// Row counts of every table copied, then every page's figures, on both sides; the differences said.
bool compareSides(QList<Side>& sides, const Options& options, const QString& sourceName,
                  const QString& targetName, Result& result)
{
    for (Side& side : sides) {
        for (const TablePlan& plan : std::as_const(side.plans)) {
            // Both halves can sit on one server connection, so the schema is set again before the
            // counts and before each reading; otherwise the second half could be read from the
            // first one's schema.
            if (!enter(*side.source, side.schema, result.errorText) ||
                !enter(*side.target, side.schema, result.errorText))
                return false;
            const qint64 from = countRows(*side.source, plan.table, result.errorText);
            const qint64 to = countRows(*side.target, plan.table, result.errorText);
            if (from < 0 || to < 0)
                return false;
            // The count kept is the target's, under a name such as trips.trips, since both schemas
            // share one map.
            result.rowCounts.insert(side.schema + QLatin1Char('.') + plan.table, to);
            if (from != to)
                result.differences << QStringLiteral("%1: %2 rows in %3, %4 in %5")
                                          .arg(plan.table)
                                          .arg(from)
                                          .arg(sourceName)
                                          .arg(to)
                                          .arg(targetName);
        }
        if (!options.readFigures)
            continue;
        const bool trips = side.schema == PostgresSchema::kTripsSchema;
        FigureReading before;
        FigureReading after;
        if (!enter(*side.source, side.schema, result.errorText) ||
            !options.readFigures(*side.source, trips, before, result.errorText) ||
            !enter(*side.target, side.schema, result.errorText) ||
            !options.readFigures(*side.target, trips, after, result.errorText))
            return false;
        compareReadings(side.schema, before, after, sourceName, targetName, result.differences);
    }
    return true;
}

// Counts beforehand what copyTable will read, so that the progress callback gets a total.
bool totalRows(QList<Side>& sides, qint64& total, QString& errorText)
{
    total = 0;
    for (Side& side : sides) {
        if (!enter(*side.source, side.schema, errorText))
            return false;
        for (const TablePlan& plan : std::as_const(side.plans)) {
            const qint64 rows = countRows(*side.source, plan.table, errorText);
            if (rows < 0)
                return false;
            total += rows;
        }
    }
    return true;
}

// The identities are moved after the side's last table and before the next side is entered, while
// the server is still set to this schema.
bool copySides(QList<Side>& sides, CopyState& state)
{
    for (Side& side : sides) {
        if (!enter(*side.target, side.schema, state.result.errorText) ||
            !enter(*side.source, side.schema, state.result.errorText))
            return false;
        for (const TablePlan& plan : std::as_const(side.plans))
            if (!copyTable(*side.source, *side.target, plan, state))
                return false;
        if (!moveIdentities(*side.target, side.plans, state.result.errorText))
            return false;
    }
    return true;
}

// Both schemas with every table; made when missing (by a login that may create them).
bool ensureServerSchemas(QSqlDatabase& server, QString& errorText)
{
    for (const QString& schema : {PostgresSchema::kTripsSchema, PostgresSchema::kLocationsSchema}) {
        QStringList missing;
        if (!ServerConnection::useSchema(server, schema, errorText) ||
            !DatabaseSchema::missingRequiredTables(server, schema == PostgresSchema::kTripsSchema, missing,
                                                   errorText))
            return false;
        if (!missing.isEmpty())
            return PostgresSchema::createSchemas(server, errorText);
    }
    return true;
}

// Inside the copy's transaction: every table of both schemas locked against other writers, and empty.
bool lockEmptyServer(QList<Side>& sides, QString& errorText)
{
    qint64 held = 0;
    for (Side& side : sides) {
        if (!enter(*side.target, side.schema, errorText))
            return false;
        QStringList tables;
        if (!tableNames(*side.target, tables, errorText))
            return false;
        // This mode shuts out inserts, updates and deletes by others but lets plain reads go on,
        // and PostgreSQL holds it until the transaction ends. Each table is locked before it is
        // counted; the other way round, a row could arrive between the count and the lock.
        for (const QString& table : std::as_const(tables)) {
            QSqlQuery query(*side.target);
            if (!query.exec(QStringLiteral("LOCK TABLE ") + quoted(table) +
                            QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")))
                return SqlHelpers::fail(query, errorText);
            const qint64 rows = countRows(*side.target, table, errorText);
            if (rows < 0)
                return false;
            held += rows;
        }
    }
    // The rows of all tables of both schemas are added up, including tables without a plan: three
    // rows in a single one are enough to refuse the copy.
    if (held > 0) {
        errorText =
            QStringLiteral("The office database already holds %1 rows. The files are copied only into "
                           "an empty office database; nothing was copied.")
                .arg(held);
        return false;
    }
    return true;
}

bool openFiles(QSqlDatabase& trips, const QString& tripsName, const QString& tripsPath,
               QSqlDatabase& locations, const QString& locationsName, const QString& locationsPath,
               QString& errorText)
{
    // Checked before opening, because SQLite by default makes an empty file where none exists, and
    // a mistyped path would then look like a file without tables.
    for (const QString& path : {tripsPath, locationsPath})
        if (!QFileInfo(path).isFile()) {
            errorText = QStringLiteral("File not found:\n") + path;
            return false;
        }
    return DatabaseLocator::openNamedConnection(trips, tripsName, tripsPath, errorText) &&
           DatabaseLocator::openNamedConnection(locations, locationsName, locationsPath, errorText);
}

// A hidden name beside target for the file being made, so that a stopped copy leaves no trips.db behind.
QString partialPath(const QString& target)
{
    // Stays in the target's folder because placeFile makes a hard link, which cannot cross file
    // systems. For trips.db the name is like .trips.db.copy-1a2b3c.
    const QFileInfo info(target);
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".copy-") +
                                       QUuid::createUuid().toString(QUuid::Id128).left(6));
}

bool placeFile(const QString& made, const QString& target, QString& errorText)
{
    // link() never replaces: a file that appeared meanwhile keeps its bytes
    if (::link(QFile::encodeName(made).constData(), QFile::encodeName(target).constData()) != 0) {
        errorText = QStringLiteral("Could not create %1: %2")
                        .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // After the link both names lead to the same file, so removing the hidden one leaves the data
    // under the target's name.
    QFile::remove(made);
    // The new name is an entry of the folder, and syncing the folder writes that entry to disk. A
    // folder that cannot be opened is no failure here, since the file is already in place.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

// Name and figure go into two lists that must stay equally long, since compareReadings looks up
// the name by the figure's index.
void FigureReading::add(const QString& name, double figure)
{
    figureNames << name;
    figures << figure;
}

void FigureReading::addText(const QString& name, const QString& text)
{
    textNames << name;
    texts << text;
}

QString describe(const ChangedForm& change)
{
    // For example: trips.trips, row 12, payweek: " 5" becomes "5". Column and values share one arg
    // call, so a percent sign with a digit in a stored value is left as it is.
    return QStringLiteral("%1, row %2, %3: %4 becomes %5")
        .arg(change.table)
        .arg(change.row)
        .arg(change.column, change.before, change.after);
}

// Lists what copyIn would alter, without a server. On false the list may hold the changes found up
// to the failure, so it is complete only on true.
bool previewCopyIn(const QString& tripsPath, const QString& locationsPath, QList<ChangedForm>& changes,
                   QString& errorText)
{
    changes.clear();
    errorText.clear();
    const QString tripsName = connectionName("office_preview_trips_");
    const QString locationsName = connectionName("office_preview_locations_");
    const QString scratchName = connectionName("office_preview_scratch_");
    bool ok = false;
    {
        QSqlDatabase trips;
        QSqlDatabase locations;
        QSqlDatabase scratch;
        // the server's columns as the program makes them, in an in-memory file: the same plans as a copy
        ok = openFiles(trips, tripsName, tripsPath, locations, locationsName, locationsPath, errorText) &&
             DatabaseLocator::openNamedConnection(scratch, scratchName, QStringLiteral(":memory:"),
                                                  errorText) &&
             DatabaseSchema::createTripsSchema(scratch, errorText);
        Options options;
        Result result;
        CopyState state{options, result};
        // Without this copyTable would insert into the scratch database; the plans and the
        // conversion stay those of a real copy.
        state.write = false;
        QList<TablePlan> plans;
        QList<TablePlan> locationPlans;
        ok = ok && DatabaseSchema::createLocationsSchema(scratch, errorText) &&
             planSide(trips, scratch, PostgresSchema::kTripsSchema, plans, errorText) &&
             planSide(locations, scratch, PostgresSchema::kLocationsSchema, locationPlans, errorText);
        for (const TablePlan& plan : std::as_const(plans))
            ok = ok && copyTable(trips, scratch, plan, state);
        for (const TablePlan& plan : std::as_const(locationPlans))
            ok = ok && copyTable(locations, scratch, plan, state);
        // The copy reports into result, the steps before it directly into errorText; both have to
        // end up with the caller.
        if (!result.errorText.isEmpty())
            errorText = result.errorText;
        changes = result.changes;
        DatabaseLocator::closeNamedConnection(scratch, scratchName);
        DatabaseLocator::closeNamedConnection(trips, tripsName);
        DatabaseLocator::closeNamedConnection(locations, locationsName);
    }
    return ok && errorText.isEmpty();
}

Result copyIn(const QString& tripsPath, const QString& locationsPath, const QString& connectionString,
              const QString& password, const Options& options)
{
    Result result;
    const QString tripsName = connectionName("office_copy_in_trips_");
    const QString locationsName = connectionName("office_copy_in_locations_");
    const QString serverName = connectionName("office_copy_in_server_");
    {
        QSqlDatabase trips;
        QSqlDatabase locations;
        QSqlDatabase server;
        // The handles are not open yet; the sides keep their addresses and see the connections
        // once they are opened below. Both sides name the same server handle, which is what allows
        // one transaction for both schemas.
        QList<Side> sides{{PostgresSchema::kTripsSchema, &trips, &server, {}},
                          {PostgresSchema::kLocationsSchema, &locations, &server, {}}};
        CopyState state{options, result};
        // Each step runs only if those before it succeeded, so errorText keeps the words of the
        // first failure. The closing calls further down run either way.
        bool ok = openFiles(trips, tripsName, tripsPath, locations, locationsName, locationsPath,
                            result.errorText) &&
                  DatabaseLocator::openServerConnection(server, serverName, connectionString, password,
                                                        PostgresSchema::kTripsSchema, result.errorText) &&
                  ensureServerSchemas(server, result.errorText);
        for (Side& side : sides)
            ok = ok && enter(server, side.schema, result.errorText) &&
                 planSide(*side.source, server, side.schema, side.plans, result.errorText);
        ok = ok && totalRows(sides, state.total, result.errorText);
        if (ok) {
            TransactionScope transaction(server);
            ok = transaction.isActive();
            if (!ok)
                result.errorText = transaction.errorText();
            // The comparison runs before the commit, on the same connection, and so sees the rows
            // just inserted while other sessions do not. The locks keep other writers out until
            // then.
            ok = ok && lockEmptyServer(sides, result.errorText) && copySides(sides, state) &&
                 compareSides(sides, options, QStringLiteral("the files"),
                              QStringLiteral("the office database"), result);
            // This commit is the one place where result.ok is set, so a failed commit, a stopped
            // copy or a single difference all leave it unset.
            if (ok && result.differences.isEmpty())
                result.ok = transaction.commit(result.errorText);
            else if (ok)
                result.errorText = QStringLiteral("The office database would not show what the files show; "
                                                  "nothing was copied.");
        }
        DatabaseLocator::closeNamedConnection(server, serverName);
        DatabaseLocator::closeNamedConnection(trips, tripsName);
        DatabaseLocator::closeNamedConnection(locations, locationsName);
    }
    return result;
}

Result copyOut(const QString& connectionString, const QString& password, const QString& tripsTarget,
               const QString& locationsTarget, const Options& options)
{
    Result result;
    for (const QString& target : {tripsTarget, locationsTarget})
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            result.errorText =
                QStringLiteral("%1 exists already; the files are made only under new names.").arg(target);
            return result;
        }
    const QString tripsMade = partialPath(tripsTarget);
    const QString locationsMade = partialPath(locationsTarget);
    const QString tripsName = connectionName("office_copy_out_trips_");
    const QString locationsName = connectionName("office_copy_out_locations_");
    const QString serverName = connectionName("office_copy_out_server_");
    // The tables are made now because planSide reads the target's columns, and under the hidden
    // names so that nothing appears at the targets yet.
    bool ok = DatabaseSchema::createDatabaseFileIfMissing(tripsMade, true, nullptr, result.errorText) &&
              DatabaseSchema::createDatabaseFileIfMissing(locationsMade, false, nullptr, result.errorText);
    {
        QSqlDatabase trips;
        QSqlDatabase locations;
        QSqlDatabase server;
        QList<Side> sides{{PostgresSchema::kTripsSchema, &server, &trips, {}},
                          {PostgresSchema::kLocationsSchema, &server, &locations, {}}};
        CopyState state{options, result};
        ok = ok &&
             DatabaseLocator::openServerConnection(server, serverName, connectionString, password,
                                                   PostgresSchema::kTripsSchema, result.errorText) &&
             DatabaseLocator::openNamedConnection(trips, tripsName, tripsMade, result.errorText) &&
             DatabaseLocator::openNamedConnection(locations, locationsName, locationsMade, result.errorText);
        for (Side& side : sides)
            ok = ok && enter(server, side.schema, result.errorText) &&
                 planSide(server, *side.target, side.schema, side.plans, result.errorText);
        if (ok) {
            // one snapshot of the server for the copy and the comparison
            TransactionScope snapshot(server);
            // PostgreSQL accepts the isolation level only before the transaction's first query, so
            // this must run ahead of totalRows. Otherwise each statement would see its own state:
            // with 500 rows copied and one added by another window, the comparison would count 501
            // against 500.
            QSqlQuery repeatable(server);
            TransactionScope tripsWrite(trips);
            TransactionScope locationsWrite(locations);
            ok = snapshot.isActive() && tripsWrite.isActive() && locationsWrite.isActive() &&
                 repeatable.exec(
                     QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")) &&
                 totalRows(sides, state.total, result.errorText) && copySides(sides, state) &&
                 tripsWrite.commit(result.errorText) && locationsWrite.commit(result.errorText) &&
                 compareSides(sides, options, QStringLiteral("the office database"),
                              QStringLiteral("the new files"), result);
            if (!ok && result.errorText.isEmpty())
                result.errorText = repeatable.lastError().text();
        }
        DatabaseLocator::closeNamedConnection(server, serverName);
        DatabaseLocator::closeNamedConnection(trips, tripsName);
        DatabaseLocator::closeNamedConnection(locations, locationsName);
    }
    // Names are given only after the connections are closed and the sides agree. If the second
    // file cannot be placed, the trips file just placed is removed again, and the comma expression
    // makes the outcome false whatever that removal returns, so the caller gets both files or a
    // failure.
    if (ok && !result.differences.isEmpty())
        result.errorText =
            QStringLiteral("The new files would not show what the office database shows; no file was made.");
    else if (ok)
        ok = placeFile(tripsMade, tripsTarget, result.errorText) &&
             (placeFile(locationsMade, locationsTarget, result.errorText) ||
              (QFile::remove(tripsTarget), false));
    result.ok = ok && result.differences.isEmpty();
    // Clears the hidden files after a failure, a stop or a difference. After a success placeFile
    // has already removed them, and these calls find nothing to do.
    QFile::remove(tripsMade);
    QFile::remove(locationsMade);
    return result;
}

} // namespace OfficeTransfer
