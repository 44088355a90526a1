/*
 * Reads the fuel items of the trips a filter selects and adds them up, once over all rows and once
 * for each fuel type. The year and payweek entry points only supply a condition and its value;
 * fuelAnalytics checks the tables, runs the query, fills the detail rows and closes the totals.
 * Averages are worked out after the last row, from the finished sums. Failures are reported
 * through the result's error text.
 */
#include "totals/FuelAnalytics.h"

#include "common/FuelKinds.h"
#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace PayTotalsRepository {
namespace {

// The labels are more than captions: the last step of fuelAnalytics looks up each block's totals
// by its label. They must stay identical to the texts fuelItemType returns.
FuelAnalytics labelledZeros()
{
    FuelAnalytics result;
    result.allFuel.label = QStringLiteral("All Fuel / DEF");
    result.truckFuel.label = QStringLiteral("Truck Fuel");
    result.reeferFuel.label = QStringLiteral("Reefer Fuel");
    result.def.label = QStringLiteral("DEF");
    return result;
}

// A blank value returns an empty result without touching the database, so it never selects trips
// that have no payweek. The filter must hold exactly one placeholder, as one value is bound.
FuelAnalytics scoped(QSqlDatabase& db, const QString& value, const QString& filterSql)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return FuelAnalytics();
    return fuelAnalytics(db, filterSql, QVariantList{trimmed});
}

} // namespace

// Brings different spellings of a known kind to one label, so their rows are added into one block.
// Other types keep their own trimmed text, and a blank one becomes "Unknown".
QString fuelItemType(const QString& storedType)
{
    switch (FuelKinds::kindOf(storedType)) {
    case FuelKinds::Kind::TruckFuel:
        return QStringLiteral("Truck Fuel");
    case FuelKinds::Kind::ReeferFuel:
        return QStringLiteral("Reefer Fuel");
    case FuelKinds::Kind::Def:
        return QStringLiteral("DEF");
    case FuelKinds::Kind::Other:
        break;
    }
    const QString trimmed = storedType.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Unknown") : trimmed;
}

void addFuelRow(FuelTypeTotals& block, const FuelDetailRow& row)
{
    block.rowCount += 1;
    block.cost += row.cost;
    block.discount += row.discount;
    block.netCost += row.netCost;
    block.gallons += row.gallons;
}

// Dividing the sums weights the average by gallons. Net costs of 300 for 100 gallons and 200 for
// 50 give 500 / 150 = 3.3333, not the 3.50 that averaging 3.00 and 4.00 would give. Without
// gallons the average is 0.
void finishFuelBlock(FuelTypeTotals& block)
{
    block.avgNetPerGallon = block.gallons > 0 ? roundTo(block.netCost / block.gallons, 4) : 0.0;
}

// The return value tells whether the check itself worked, and exists carries the answer. A missing
// table is therefore true with exists false, while a closed connection or failed query is false
// with an error text.
bool readTableExists(QSqlDatabase& db, const QString& table, bool& exists, QString& errorText)
{
    exists = false;
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (SqlHelpers::seenBefore(db, table)) {
        exists = true;
        return true;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(query, SqlDialect::of(db).countTablesNamedSql(true), {table}, errorText))
        return false;
    if (!query.next())
        return SqlHelpers::fail(query, errorText);
    exists = query.value(0).toInt() > 0;
    // Only a table that was found is remembered, so one created later is noticed at the next call.
    if (exists)
        SqlHelpers::rememberSeen(db, table);
    return true;
}

FuelAnalytics yearFuelAnalytics(QSqlDatabase& db, const QString& year)
{
    // exactly the indexed year expression, so a year reads only its own trips
    return scoped(db, year,
                  QStringLiteral("AND ") + DatabaseSchema::payweekYearSql(QStringLiteral("t.payweek")) +
                      QStringLiteral(" = ?"));
}

// The stored payweek is trimmed in the query and the given one before binding, so stray spaces on
// either side do not hide a trip.
FuelAnalytics payweekFuelAnalytics(QSqlDatabase& db, const QString& payweek)
{
    return scoped(db, payweek, QStringLiteral("AND TRIM(COALESCE(t.payweek,'')) = ?"));
}

// The filter is pasted in after the WHERE condition, so it must be empty or begin with AND, and
// its placeholders must match the bound values in number and order. Values belong in the bindings,
// not in the filter text.
FuelAnalytics fuelAnalytics(QSqlDatabase& db, const QString& filterSql, const QVariantList& bindValues)
{
    FuelAnalytics result = labelledZeros();
    // each check reports a closed connection itself
    bool hasTrips = false;
    bool hasFuel = false;
    // The chain stops at the first failed check, which matters because each check clears the error
    // text when it starts. A missing table also ends here, with labelled zeros.
    if (!readTableExists(db, QStringLiteral("trips"), hasTrips, result.errorText) ||
        !readTableExists(db, QStringLiteral("trip_detail_items"), hasFuel, result.errorText) || !hasTrips ||
        !hasFuel)
        return result;

    const SqlDialect dialect = SqlDialect::of(db);
    const QString sql =
        QStringLiteral(
            "SELECT TRIM(COALESCE(t.payweek,'')) AS payweek, TRIM(COALESCE(t.trip_no,'')) AS trip_no, "
            "TRIM(COALESCE(tdi.item_type,'')) AS item_type, ") +
        dialect.number(QStringLiteral("tdi.cost")) + QStringLiteral(" AS cost, ") +
        dialect.number(QStringLiteral("tdi.discount")) + QStringLiteral(" AS discount, ") +
        dialect.number(QStringLiteral("tdi.gallons")) +
        QStringLiteral(" AS gallons FROM trip_detail_items tdi JOIN trips t ON t.id = tdi.trip_id WHERE "
                       "LOWER(TRIM(COALESCE(tdi.group_name,''))) = 'fuel' ") +
        filterSql + QStringLiteral(" ORDER BY t.payweek ASC, t.trip_no ASC, tdi.id ASC");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlHelpers::execBound(query, sql, bindValues, result.errorText))
        return result;

    // The column positions are looked up once, before the loop, by the alias names given in the
    // query; renaming an alias there means renaming it here.
    const QSqlRecord record = query.record();
    const int payweekColumn = record.indexOf(QStringLiteral("payweek"));
    const int tripNoColumn = record.indexOf(QStringLiteral("trip_no"));
    const int typeColumn = record.indexOf(QStringLiteral("item_type"));
    const int costColumn = record.indexOf(QStringLiteral("cost"));
    const int discountColumn = record.indexOf(QStringLiteral("discount"));
    const int gallonsColumn = record.indexOf(QStringLiteral("gallons"));

    // one running block per normalised type; only the three named ones are returned
    QHash<QString, FuelTypeTotals> blocks;
    while (query.next()) {
        FuelDetailRow row;
        row.payweek = query.value(payweekColumn).toString();
        row.tripNo = query.value(tripNoColumn).toString();
        row.itemType = fuelItemType(query.value(typeColumn).toString());
        row.cost = storedNumber(query.value(costColumn));
        row.discount = storedNumber(query.value(discountColumn));
        row.gallons = storedNumber(query.value(gallonsColumn));
        // Net cost is rounded to cents for each row before it is added, so the totals agree with
        // the rows shown. A cost of 250.00 less 12.50 is 237.50, and over 60 gallons that is
        // 3.9583 a gallon.
        row.netCost = roundCents(row.cost - row.discount);
        row.netPerGallon = row.gallons > 0 ? roundTo(row.netCost / row.gallons, 4) : 0.0;
        result.rows.append(row);
        addFuelRow(result.allFuel, row);
        // The first row of a type creates its block with zero totals. A type outside the three
        // named ones still counts in the total of all fuel, so that total can exceed their sum.
        addFuelRow(blocks[row.itemType], row);
    }
    // next() returns false at the end of the data and also on an error, so the two are told apart
    // here. The partial sums are thrown away, and the error text is set after the reset because
    // the reset would clear it.
    if (query.lastError().isValid()) {
        result = labelledZeros();
        SqlHelpers::fail(query, result.errorText);
        return result;
    }

    // A type without rows keeps its labelled zeros. The running blocks were never given a label,
    // so the target's own is saved and put back after the copy.
    const auto take = [&blocks](FuelTypeTotals& target) {
        const auto it = blocks.constFind(target.label);
        if (it == blocks.constEnd())
            return;
        const QString label = target.label;
        target = it.value();
        target.label = label;
        finishFuelBlock(target);
    };
    take(result.truckFuel);
    take(result.reeferFuel);
    take(result.def);
    finishFuelBlock(result.allFuel);
    return result;
}

} // namespace PayTotalsRepository
