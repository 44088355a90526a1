/*
 * Inserts rows for the totals tests through Fixture and reads the totals back through
 * PayTotalsRepository. The database needs the trips tables already in place. The read helpers turn
 * the repository's result flag and error text into a test failure, so a test can use the returned
 * value directly.
 */
#pragma once

#include "support/TestDatabases.h"
#include "totals/PayTotalsRepository.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>

// Rows the totals tests build their scopes from: trips with their sums, fuel rows and non-trip items.
namespace TotalsRows {

// The three sums are stored as given and not worked out from detail rows, so a test can choose
// them freely. The returned id is what addFuel takes as tripId.
inline qint64 addTrip(QSqlDatabase& db, const QString& tripNo, const QString& payweek, double revenue,
                      double cost, double miles)
{
    return Fixture::insertTrip(db, tripNo, payweek,
                               {{QStringLiteral("total_revenue"), revenue},
                                {QStringLiteral("total_cost"), cost},
                                {QStringLiteral("total_miles"), miles}});
}

// Cost and discount go into their own columns, with nothing subtracted: 100 and 5 are stored as
// 100 and 5. Pass another group to put the same kind of row outside "fuel".
inline qint64 addFuel(QSqlDatabase& db, qint64 tripId, const QString& type, double cost, double discount,
                      double gallons, const QString& group = QStringLiteral("fuel"))
{
    return Fixture::insertRow(db, QStringLiteral("trip_detail_items"),
                              {{QStringLiteral("trip_id"), tripId},
                               {QStringLiteral("group_name"), group},
                               {QStringLiteral("item_type"), type},
                               {QStringLiteral("cost"), cost},
                               {QStringLiteral("discount"), discount},
                               {QStringLiteral("gallons"), gallons}});
}

// Such an item has no trip id; its settlement date is the only thing here that places it in time.
// The date is stored as the text passed in.
inline qint64 addItem(QSqlDatabase& db, const QString& date, const QString& kind, const QString& name,
                      double amount)
{
    return Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                              {{QStringLiteral("settlement_date"), date},
                               {QStringLiteral("kind"), kind},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("amount"), amount}});
}

// The lists and series of the totals read as a caller that expects them to read; a failed read fails
// the running test with its reason.
inline void failOnError(bool ok, const QString& error)
{
    // qFail records the failure but by default does not leave the test, so the helpers below still
    // return what they hold. The reported place is this line, so the message has to tell which
    // read failed.
    if (!ok)
        QTest::qFail(qPrintable(QStringLiteral("read failed: ") + error), __FILE__, __LINE__);
}
inline QStringList yearsOf(QSqlDatabase& db)
{
    QStringList years;
    QString error;
    // The error is taken by reference, so failOnError sees the text the read has just written,
    // whichever argument is evaluated first.
    failOnError(PayTotalsRepository::listYears(db, years, error), error);
    return years;
}
inline QStringList payweeksOf(QSqlDatabase& db, const QString& year)
{
    QStringList payweeks;
    QString error;
    failOnError(PayTotalsRepository::listYearPayweeks(db, year, payweeks, error), error);
    return payweeks;
}
inline QList<ChartPoint> seriesOf(QSqlDatabase& db, const QString& year, const QString& key)
{
    QList<ChartPoint> series;
    QString error;
    failOnError(PayTotalsRepository::weeklySeries(db, year, key, series, error), error);
    return series;
}
// Takes the same year and key as seriesOf but asks weeklySeriesByPayweek, so a test can set the
// two series side by side.
inline QList<ChartPoint> seriesByPayweekOf(QSqlDatabase& db, const QString& year, const QString& key)
{
    QList<ChartPoint> series;
    QString error;
    failOnError(PayTotalsRepository::weeklySeriesByPayweek(db, year, key, series, error), error);
    return series;
}
inline QString breakdownOf(QSqlDatabase& db, const QString& year, const QString& key)
{
    QString text;
    QString error;
    failOnError(PayTotalsRepository::weeklyBreakdownText(db, year, key, text, error), error);
    return text;
}

} // namespace TotalsRows
