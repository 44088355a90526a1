/*
 * Inserts rows into the settlement and trip detail tables through the shared fixture helper,
 * bypassing the application's own validation, so tests can store text and amounts exactly as
 * given.
 */
#pragma once

#include "support/TestDatabases.h"

// Rows the settlement tests write into a fixture trips.db.
namespace SettlementFixtures {

// Returns the value from insertRow, which the tests use as the item's id. The amount is a
// QVariant, so integers, doubles or a null can be passed.
inline qint64 addItem(QSqlDatabase& db, const QString& date, const QString& kind, const QString& name,
                      const QVariant& amount)
{
    return Fixture::insertRow(db, QStringLiteral("settlement_non_trip_items"),
                              {{QStringLiteral("settlement_date"), date},
                               {QStringLiteral("kind"), kind},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("amount"), amount}});
}

// The payweek is written to the settlement_date column without trimming or reformatting.
inline void addApr(QSqlDatabase& db, const QString& payweek, double apr)
{
    Fixture::insertRow(db, QStringLiteral("settlement_meta"),
                       {{QStringLiteral("settlement_date"), payweek}, {QStringLiteral("apr"), apr}});
}

// The trip id must come from a trip the test has set up. Pass another group to write a detail row
// outside the default "Fuel" group.
inline void addFuel(QSqlDatabase& db, qint64 tripId, const QString& type, double cost, double discount,
                    double gallons, const QString& group = QStringLiteral("Fuel"))
{
    Fixture::insertRow(db, QStringLiteral("trip_detail_items"),
                       {{QStringLiteral("trip_id"), tripId},
                        {QStringLiteral("group_name"), group},
                        {QStringLiteral("item_type"), type},
                        {QStringLiteral("cost"), cost},
                        {QStringLiteral("discount"), discount},
                        {QStringLiteral("gallons"), gallons}});
}

} // namespace SettlementFixtures
