/*
 * Turns SQL expressions handed in as text into the wording one storage understands, branching on
 * the kind fixed when the object was made from a connection or query. The builders only return
 * text and never touch the database; a few methods run a statement themselves and pass the
 * driver's reason back through failed(). Expressions are pasted in unquoted, so values belong in
 * placeholders. Some pieces work in pairs: the insert prefix with its suffix, and returningId()
 * with newId() once the insert has run. The row lock, the named lock and the change notice are
 * meant for an open transaction.
 */
#include "data/SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool failed(const QSqlQuery& query, QString& errorText)
{
    errorText = query.lastError().text();
    return false;
}

// Letter case folded as SQLite's NOCASE folds it: ASCII only, whatever the server's locale. The server's
// text columns are made with the "C" collation, so plain comparisons and orders are byte for byte too.
QString foldedCase(const QString& expression)
{
    // The inner brackets keep a compound expression whole: in "a || b" a bare COLLATE would bind
    // to b alone. Under "C", lower() changes only A to Z, so "É" stays as it is.
    return QStringLiteral("lower((%1) COLLATE \"C\")").arg(expression);
}

} // namespace

SqlDialect SqlDialect::of(const QSqlDatabase& db)
{
    // Any driver name but QPSQL counts as SQLite, also the empty name of an invalid connection.
    return SqlDialect(db.driverName() == QLatin1String("QPSQL") ? Kind::Postgres : Kind::Sqlite);
}

SqlDialect SqlDialect::of(const QSqlQuery& query)
{
    const QSqlDriver* driver = query.driver();
    return SqlDialect(driver && driver->dbmsType() == QSqlDriver::PostgreSQL ? Kind::Postgres : Kind::Sqlite);
}

QString SqlDialect::number(const QString& expression) const
{
    // "real" is 4 bytes on the server: every figure is read as the 8-byte double precision
    if (m_kind == Kind::Postgres)
        return QStringLiteral("COALESCE(CAST(%1 AS double precision), 0)").arg(expression);
    // The COALESCE sits inside the cast here and outside it on the server, which refuses to mix a
    // text column with the number 0. Text such as "12abc" reads as 12 here, while the server fails
    // the statement.
    return QStringLiteral("CAST(COALESCE(%1,0) AS REAL)").arg(expression);
}

QString SqlDialect::numberOrNull(const QString& expression) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("CAST(%1 AS double precision)").arg(expression);
    return QStringLiteral("CAST(%1 AS REAL)").arg(expression);
}

QString SqlDialect::orderNoCase(const QString& expression) const
{
    if (m_kind == Kind::Postgres)
        return foldedCase(expression);
    // A direction such as DESC goes after the returned term.
    return expression + QStringLiteral(" COLLATE NOCASE");
}

QString SqlDialect::equalsNoCase(const QString& left, const QString& right) const
{
    if (m_kind == Kind::Postgres)
        return foldedCase(left) + QStringLiteral(" = ") + foldedCase(right);
    // NOCASE on the right operand rules the whole comparison as long as the left one names no
    // collation of its own.
    return QStringLiteral("%1 = %2 COLLATE NOCASE").arg(left, right);
}

QString SqlDialect::isFourDigits(const QString& expression) const
{
    // The anchors are needed because ~ is satisfied by a match anywhere: without them "12024"
    // would pass. GLOB has to match the whole text anyway.
    if (m_kind == Kind::Postgres)
        return QStringLiteral("(%1) ~ '^[0-9]{4}$'").arg(expression);
    return QStringLiteral("%1 GLOB '[0-9][0-9][0-9][0-9]'").arg(expression);
}

// "03/07/2024" gives 2024 from position 7, 03 from 1 and 07 from 4, so "2024-03-07". Only these
// positions are read, not the separators or anything after the year.
QString SqlDialect::usDateAsIsoDate(const QString& expression) const
{
    if (m_kind == Kind::Sqlite)
        return QStringLiteral("date(substr(%1,7,4) || '-' || substr(%1,1,2) || '-' || substr(%1,4,2))")
            .arg(expression);
    // as SQLite's date() reads "yyyy-MM-dd": four-digit year, month 01-12 and day 01-31, given back as
    // written ("02/31/2023" is "2023-02-31", never carried into March)
    const QString year = QStringLiteral("substr(%1,7,4)").arg(expression);
    const QString month = QStringLiteral("substr(%1,1,2)").arg(expression);
    const QString day = QStringLiteral("substr(%1,4,2)").arg(expression);
    // A CASE without ELSE gives NULL when a part does not match: "3/7/2024" has "3/" as its month.
    // The three-argument arg() fills all places in one pass, so a percent sign inside the
    // expression is not replaced again.
    return QStringLiteral("(CASE WHEN %1 ~ '^[0-9]{4}$' AND %2 ~ '^(0[1-9]|1[0-2])$' AND "
                          "%3 ~ '^(0[1-9]|[12][0-9]|3[01])$' THEN %1 || '-' || %2 || '-' || %3 END)")
        .arg(year, month, day);
}

QString SqlDialect::insertOrIgnorePrefix() const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("INSERT INTO");
    return QStringLiteral("INSERT OR IGNORE INTO");
}

// Goes after the VALUES and before returningId(), the order the server's grammar wants. It skips
// unique conflicts only; a missing NOT NULL value still fails there, while SQLite's OR IGNORE
// skips that row too.
QString SqlDialect::insertOrIgnoreSuffix() const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral(" ON CONFLICT DO NOTHING");
    return QString();
}

QString SqlDialect::returningId(const QString& column) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral(" RETURNING ") + column;
    return QString();
}

// Call it once per insert: on the server it steps to the returned row, so a second call finds
// none. An insert skipped there gives an invalid QVariant, but on SQLite the connection's last id
// stays that of an earlier insert.
QVariant SqlDialect::newId(QSqlQuery& executedInsert) const
{
    if (m_kind == Kind::Postgres)
        return executedInsert.next() ? executedInsert.value(0) : QVariant();
    return executedInsert.lastInsertId();
}

bool SqlDialect::setBusyTimeout(QSqlDatabase& db, int milliseconds, QString& errorText) const
{
    QSqlQuery query(db);
    // Both read a bare number as milliseconds, but 0 differs: the server then waits without limit,
    // SQLite gives up at once. The number is put into the text because neither statement takes a
    // bound value.
    const QString statement = m_kind == Kind::Postgres ? QStringLiteral("SET lock_timeout = %1")
                                                       : QStringLiteral("PRAGMA busy_timeout = %1");
    if (query.exec(statement.arg(milliseconds)))
        return true;
    return failed(query, errorText);
}

QString SqlDialect::lockRowsSuffix() const
{
    // Has to come after any ORDER BY and LIMIT. The server refuses it on a select with DISTINCT,
    // GROUP BY or an aggregate.
    return m_kind == Kind::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

bool SqlDialect::lockUntilCommit(QSqlDatabase& db, const QString& key, QString& errorText) const
{
    if (m_kind != Kind::Postgres)
        return true;
    QSqlQuery query(db);
    // hashtext() turns the key into a 32-bit number, so two different keys may rarely share a lock
    // and merely wait for each other. The lock ends with the transaction, by commit or rollback;
    // outside one it would be gone as soon as this select ended.
    query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"));
    query.addBindValue(key);
    if (query.exec())
        return true;
    return failed(query, errorText);
}

bool SqlDialect::sendChangeNotice(QSqlDatabase& db, QString& errorText) const
{
    if (m_kind != Kind::Postgres)
        return true;
    // a transaction that only read has no transaction id: it tells nobody
    QSqlQuery query(db);
    // The payload is the schema, a blank and the window's name. An unset window setting reads as
    // NULL, which would make the whole text NULL, so COALESCE leaves "trips " with nothing after
    // the blank.
    query.prepare(QStringLiteral("SELECT pg_notify(?, current_schema() || ' ' || "
                                 "COALESCE(current_setting(?, true), '')) "
                                 "WHERE pg_current_xact_id_if_assigned() IS NOT NULL"));
    query.addBindValue(changeChannel());
    query.addBindValue(windowSetting());
    if (query.exec())
        return true;
    return failed(query, errorText);
}

// Both sides are folded because the server's LIKE minds letter case. In pattern, % and _ are
// always wildcards: with no escape character neither can be matched literally.
QString SqlDialect::likeNoCase(const QString& expression, const QString& pattern) const
{
    // the server's LIKE would take a backslash as an escape; SQLite's has none
    if (m_kind == Kind::Postgres)
        return foldedCase(expression) + QStringLiteral(" LIKE ") + foldedCase(pattern) +
               QStringLiteral(" ESCAPE ''");
    // SQLite's LIKE already ignores ASCII letter case
    return QStringLiteral("%1 LIKE %2").arg(expression, pattern);
}

QString SqlDialect::currentTimestamp() const
{
    // statement_timestamp() moves on from one statement to the next as datetime('now') does; now()
    // would stay at the start of the transaction. HH24 is needed, since plain HH counts to 12.
    if (m_kind == Kind::Postgres)
        return QStringLiteral("to_char(statement_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')");
    return QStringLiteral("datetime('now')");
}

// The bound name must have the stored letter case, which on the server is lower case for names
// created unquoted. information_schema lists only what the login has rights on, so a table closed
// to it counts as 0.
QString SqlDialect::countTablesNamedSql(bool withViews) const
{
    if (m_kind == Kind::Postgres)
        return withViews
                   ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                                    "current_schema() AND table_type IN ('BASE TABLE', 'VIEW') AND "
                                    "table_name = ?")
                   : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                                    "current_schema() AND table_type = 'BASE TABLE' AND table_name = ?");
    return withViews
               ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view') AND "
                                "name = ?")
               : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
}

QString SqlDialect::insertionOrder() const
{
    // the server's tables all carry an identity id, settlement_meta too (PostgresSchema)
    if (m_kind == Kind::Postgres)
        return QStringLiteral("id");
    return QStringLiteral("rowid");
}

// The texts can differ: grouped by lower(name), the server shows "smith" where SQLite may show
// "Smith".
QString SqlDialect::groupedValue(const QString& column, const QString& groupKey) const
{
    return m_kind == Kind::Postgres ? groupKey : column;
}

// Adding doubles depends on the order: (0.1 + 0.2) + 0.3 is 0.6000000000000001, but 0.1 + (0.2 +
// 0.3) is 0.6. On SQLite order is ignored, so the caller's query has to read the rows in that
// order.
QString SqlDialect::sumInOrder(const QString& expression, const QString& order) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("SUM(%1 ORDER BY %2)").arg(expression, order);
    return QStringLiteral("SUM(%1)").arg(expression);
}

// A plain "=" gives NULL when either side is NULL, and a WHERE would then drop the row.
QString SqlDialect::isSameAs(const QString& expression, const QString& value) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(expression, value);
    return QStringLiteral("%1 IS %2").arg(expression, value);
}

QString SqlDialect::codedText(const QString& column, const QStringList& codes) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("CAST(%1 AS text)").arg(column);
    QString sql = QStringLiteral("CASE");
    // With the codes "A" and "B", "A" reads as 1, "B" as 2 and "C" as its text. Codes are quoted
    // but not escaped, so none may hold an apostrophe, and the list needs at least one, as a CASE
    // without WHEN does not parse.
    for (int i = 0; i < codes.size(); ++i)
        sql += QStringLiteral(" WHEN %1 = '%2' THEN %3").arg(column, codes.at(i)).arg(i + 1);
    return sql + QStringLiteral(" ELSE CAST(%1 AS TEXT) END").arg(column);
}

// orderBy may use only the select's output names, since the outer query cannot see the columns of
// the tables inside.
QString SqlDialect::sortedRows(const QString& select, const QString& orderBy) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("SELECT * FROM (%1) AS sorted_rows ORDER BY %2").arg(select, orderBy);
    return select + QStringLiteral(" ORDER BY ") + orderBy;
}

QString SqlDialect::identityAfterExplicitIds(const QString& table) const
{
    // With a largest id of 40 the next insert gets 41. On an empty table MAX(id) is NULL, and
    // setval() then leaves the sequence alone.
    if (m_kind == Kind::Postgres)
        return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), MAX(id)) FROM %1")
            .arg(table);
    return QString();
}

QString SqlDialect::lastCharacters(const QString& expression, int count) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("right(%1, %2)").arg(expression).arg(count);
    // count must be at least 1: SUBSTR from -0 gives the whole text, while right() with 0 gives
    // none.
    return QStringLiteral("SUBSTR(%1, -%2)").arg(expression).arg(count);
}

// The server does not compare a boolean with 0, hence the cast. The brackets keep "a AND b"
// together when the caller adds " = 0".
QString SqlDialect::truthAsNumber(const QString& condition) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("CAST((%1) AS integer)").arg(condition);
    return QStringLiteral("(%1)").arg(condition);
}

QString SqlDialect::indexExistsSql() const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = "
                              "? AND tablename = ?");
    return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=? AND tbl_name=?");
}

bool SqlDialect::readTableNames(QSqlDatabase& db, QStringList& tables, QStringList* indexes,
                                QString& errorText) const
{
    // Emptied first, so a failed read leaves no names of an earlier call.
    tables.clear();
    if (indexes)
        indexes->clear();
    QSqlQuery query(db);
    const QString statement =
        m_kind == Kind::Postgres
            ? QStringLiteral("SELECT 'table', tablename FROM pg_tables WHERE schemaname = current_schema() "
                             "UNION ALL SELECT 'index', indexname FROM pg_indexes WHERE schemaname = "
                             "current_schema()")
            : QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table','index')");
    if (!query.exec(statement))
        return failed(query, errorText);
    while (query.next()) {
        // The server's select spells out 'table' and 'index' as sqlite_master's type column does,
        // so one loop sorts both. Index names are passed over when the caller gave no list.
        if (query.value(0).toString() == QLatin1String("table"))
            tables << query.value(1).toString();
        else if (indexes)
            *indexes << query.value(1).toString();
    }
    return true;
}

bool SqlDialect::readColumnNames(QSqlDatabase& db, const QString& table, QStringList& columns,
                                 QString& errorText) const
{
    columns.clear();
    QSqlQuery query(db);
    if (m_kind == Kind::Postgres) {
        if (!query.prepare(
                QStringLiteral("SELECT ordinal_position, column_name FROM information_schema.columns "
                               "WHERE table_schema = current_schema() AND table_name = ? ORDER BY "
                               "ordinal_position")))
            return failed(query, errorText);
        query.addBindValue(table);
        if (!query.exec())
            return failed(query, errorText);
    } else if (!query.exec(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"))) {
        return failed(query, errorText);
    }
    // The name is the second column on both: table_info puts a running number first, and the
    // server's select asks for ordinal_position to match.
    while (query.next())
        columns << query.value(1).toString();
    return true;
}
