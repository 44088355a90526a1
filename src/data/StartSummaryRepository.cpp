#include "data/StartSummaryRepository.h"

#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"

#include <QSqlQuery>
#include <QVariant>

namespace StartSummaryRepository {
namespace {

bool isPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

// The first column of the first row, or an empty text
QString firstText(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (query.exec(sql) && query.next())
        return query.value(0).toString().trimmed();
    return QString();
}

} // namespace

int countRows(QSqlDatabase& db, const QString& table)
{
    // the name goes into the statement's text: only a plain name of an existing table may
    if (!isPlainName(table) || !SqlHelpers::tableExists(db, table))
        return -1;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && query.next())
        return query.value(0).toInt();
    return -1;
}

int anyRows(QSqlDatabase& db, const QString& table)
{
    if (!isPlainName(table) || !SqlHelpers::tableExists(db, table))
        return -1;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(table)) && query.next())
        return query.value(0).toInt() != 0 ? 1 : 0;
    return -1;
}

QString latestPayweek(QSqlDatabase& db)
{
    if (!SqlHelpers::tableExists(db, QStringLiteral("trips")))
        return QString();
    return firstText(db, latestPayweekStatement());
}

QString latestPayweekStatement()
{
    // the order is exactly ix_trips_payweek_sort's expression (id, the rowid, ends every index entry),
    // so SQLite reads the index backwards and stops at the first trip with a payweek
    return QStringLiteral("SELECT payweek FROM trips WHERE TRIM(COALESCE(payweek,'')) <> '' ORDER BY ") +
           DatabaseSchema::payweekSortKeySql(QStringLiteral("payweek")) +
           QStringLiteral(" DESC, id DESC LIMIT 1");
}

QString latestTripNumberStatement()
{
    return QStringLiteral("SELECT trip_no FROM trips WHERE TRIM(COALESCE(trip_no,'')) <> '' "
                          "ORDER BY id DESC LIMIT 1");
}

QString latestTripNumber(QSqlDatabase& db)
{
    if (!SqlHelpers::tableExists(db, QStringLiteral("trips")))
        return QString();
    return firstText(db, latestTripNumberStatement());
}

void waitBrieflyForLocks(QSqlDatabase& db)
{
    QString ignored; // a file that refuses the wait is only read with the driver's own time-out
    SqlDialect::of(db).setBusyTimeout(db, 500, ignored);
}

} // namespace StartSummaryRepository
