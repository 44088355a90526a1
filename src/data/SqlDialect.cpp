#include "data/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

SqlDialect SqlDialect::of(const QSqlDatabase& db)
{
    Q_UNUSED(db);
    return SqlDialect(Kind::Sqlite);
}

QString SqlDialect::number(const QString& expression) const
{
    return QStringLiteral("CAST(COALESCE(%1,0) AS REAL)").arg(expression);
}

QString SqlDialect::numberOrNull(const QString& expression) const
{
    return QStringLiteral("CAST(%1 AS REAL)").arg(expression);
}

QString SqlDialect::orderNoCase(const QString& expression) const
{
    return expression + QStringLiteral(" COLLATE NOCASE");
}

QString SqlDialect::equalsNoCase(const QString& left, const QString& right) const
{
    return QStringLiteral("%1 = %2 COLLATE NOCASE").arg(left, right);
}

QString SqlDialect::isFourDigits(const QString& expression) const
{
    return QStringLiteral("%1 GLOB '[0-9][0-9][0-9][0-9]'").arg(expression);
}

QString SqlDialect::usDateAsIsoDate(const QString& expression) const
{
    return QStringLiteral("date(substr(%1,7,4) || '-' || substr(%1,1,2) || '-' || substr(%1,4,2))")
        .arg(expression);
}

QString SqlDialect::insertOrIgnorePrefix() const
{
    return QStringLiteral("INSERT OR IGNORE INTO");
}

QString SqlDialect::insertOrIgnoreSuffix() const
{
    return QString();
}

QString SqlDialect::returningId(const QString& column) const
{
    Q_UNUSED(column);
    return QString();
}

QVariant SqlDialect::newId(QSqlQuery& executedInsert) const
{
    return executedInsert.lastInsertId();
}

bool SqlDialect::setBusyTimeout(QSqlDatabase& db, int milliseconds, QString& errorText) const
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds)))
        return true;
    errorText = query.lastError().text();
    return false;
}

QString SqlDialect::currentDateTime() const
{
    return QStringLiteral("datetime('now')");
}
