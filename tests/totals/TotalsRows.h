/*
 * Puts rows for totals tests into the database through the Fixture insert helpers, one row per
 * call. A trip comes before its fuel, because the id addTrip() returns is the tripId addFuel()
 * stores; settlement items carry their own date and need no trip. Each function returns the new
 * row id, or -1 after a failed insert.
 */
#pragma once

#include "support/TestDatabases.h"

#include <QSqlDatabase>
#include <QString>

// Rows the totals tests build their scopes from: trips with their sums, fuel rows and non-trip items.
namespace TotalsRows {

inline qint64 addTrip(QSqlDatabase& db, const QString& tripNo, const QString& payweek, double revenue,
                      double cost, double miles)
{
    // Nothing is worked out from the sums: revenue 1000 and cost 400 still leave net_revenue at
    // the 0.0 insertTrip() gives it.
    return Fixture::insertTrip(db, tripNo, payweek,
                               {{QStringLiteral("total_revenue"), revenue},
                                {QStringLiteral("total_cost"), cost},
                                {QStringLiteral("total_miles"), miles}});
}

inline qint64 addFuel(QSqlDatabase& db, qint64 tripId, const QString& type, double cost, double discount,
                      double gallons, const QString& group = QStringLiteral("fuel"))
{
    // Cost and discount are stored side by side, not netted: 100 with a discount of 10 stays 100
    // and 10.
    return Fixture::insertRow(db, QStringLiteral("trip_detail_items"),
                              {{QStringLiteral("trip_id"), tripId},
                               {QStringLiteral("group_name"), group},
                               {QStringLiteral("item_type"), type},
                               {QStringLiteral("cost"), cost},
                               {QStringLiteral("discount"), discount},
                               {QStringLiteral("gallons"), gallons}});
}

inline qint64 addItem(QSqlDatabase& db, const QString& date, const QString& kind, const QString& name,
                      double amount)
{
    return Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                              {{QStringLiteral("settlement_date"), date},
                               {QStringLiteral("kind"), kind},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("amount"), amount}});
}

} // namespace TotalsRows
