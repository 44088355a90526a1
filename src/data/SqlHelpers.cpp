/*
 * Runs bound statements and answers whether a table exists, with failures passed on as the
 * driver's text. What was seen on a server connection is kept as dynamic properties of its driver
 * object, so copies of the same QSqlDatabase share it and it needs no clean-up. tableExists() asks
 * that memory first and adds to it after a query.
 */
#include "data/SqlHelpers.h"

#include "data/SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>

namespace SqlHelpers {

bool fail(const QSqlQuery& query, QString& errorText)
{
    errorText = query.lastError().text();
    return false;
}

bool tableExists(QSqlDatabase& db, const QString& table)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    if (seenBefore(db, table))
        return true;
    QSqlQuery query(db);
    if (!query.prepare(SqlDialect::of(db).countTablesNamedSql(false)))
        return false;
    query.addBindValue(table);
    const bool exists = query.exec() && query.next() && query.value(0).toInt() > 0;
    // Only a yes is remembered, so a table made later is still found. A failed query also reads as
    // no.
    if (exists)
        rememberSeen(db, table);
    return exists;
}

namespace {

QByteArray seenProperty(const QString& objectName)
{
    return QByteArrayLiteral("quillmere_seen_") + objectName.toUtf8();
}

bool remembers(const QSqlDatabase& db)
{
    return db.driver() && SqlDialect::of(db).kind() == SqlDialect::Kind::Postgres;
}

} // namespace

bool seenBefore(const QSqlDatabase& db, const QString& objectName)
{
    // the driver object lives exactly as long as the connection
    return remembers(db) && db.driver()->property(seenProperty(objectName).constData()).toBool();
}

void rememberSeen(const QSqlDatabase& db, const QString& objectName)
{
    if (remembers(db))
        db.driver()->setProperty(seenProperty(objectName).constData(), true);
}

bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values, QString& errorText)
{
    if (!query.prepare(sql))
        return fail(query, errorText);
    // Values fill the placeholders by position, so their order must be that of the question marks
    // in sql.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail(query, errorText);
    return true;
}

bool execBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString& errorText)
{
    QSqlQuery query(db);
    const bool ok = execBound(query, sql, values, errorText);
    // Releases the statement and any rows left unread; errorText has been filled by then.
    query.finish();
    return ok;
}

} // namespace SqlHelpers
