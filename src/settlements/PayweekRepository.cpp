#include "settlements/PayweekRepository.h"

#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/SqlHelpers.h"
#include "settlements/PayweekOrder.h"
#include "settlements/SettlementCategories.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace PayweekRepository {
namespace {

const QString kBlank = QStringLiteral("Payweek is blank.");

using FundPredicate = bool (*)(const QString&, const QString&);

double round2(double value)
{
    return roundTo(value, 2);
}

double round4(double value)
{
    return roundTo(value, 4);
}

using SqlHelpers::fail;

// an open connection and a payweek that is not blank; key is the payweek trimmed
bool checkPayweek(const QSqlDatabase& db, const QString& payweek, QString& key, QString& errorText)
{
    errorText.clear();
    key = payweek.trimmed();
    if (!DatabaseLocator::isOpenConnection(db))
        errorText = DatabaseLocator::kTripsNotOpenText;
    else if (key.isEmpty())
        errorText = kBlank;
    return errorText.isEmpty();
}

// Steps of a fund load: this payweek's additions and withdrawals.
bool loadFundActivity(QSqlDatabase& db, const QString& key, FundPredicate isAddition,
                      FundPredicate isWithdrawal, FundActivity& fund, QString& errorText)
{
    QSqlQuery activity(db);
    if (!activity.prepare(
            QStringLiteral("SELECT kind, name, SUM(CAST(amount AS REAL)) AS total FROM "
                           "settlement_non_trip_items WHERE TRIM(COALESCE(settlement_date,'')) = ? "
                           "GROUP BY kind, name")))
        return fail(activity, errorText);
    activity.addBindValue(key);
    if (!activity.exec())
        return fail(activity, errorText);
    while (activity.next()) {
        const QString kind = activity.value(0).toString().trimmed().toLower();
        const QString name = activity.value(1).toString().trimmed().toLower();
        const double total = storedNumber(activity.value(2));
        if (isAddition(kind, name))
            fund.added += total;
        else if (isWithdrawal(kind, name))
            fund.withdrawn += total;
    }
    fund.netChange = round2(fund.added - fund.withdrawn);
    return true;
}

double signedFundAmount(const QString& kind, const QString& name, double amount, FundPredicate isAddition,
                        FundPredicate isWithdrawal)
{
    if (isAddition(kind, name))
        return amount;
    if (isWithdrawal(kind, name))
        return -amount;
    return 0.0;
}

bool loadFund(QSqlDatabase& db, const QString& payweek, FundPredicate isAddition, FundPredicate isWithdrawal,
              FundActivity& fund, QString& errorText)
{
    errorText.clear();
    fund = FundActivity();
    QString key;
    if (!checkPayweek(db, payweek, key, errorText))
        return false;
    const int year = settlementYearOf(key);
    if (!loadFundActivity(db, key, isAddition, isWithdrawal, fund, errorText))
        return false;

    // dates are read by character position on both sides, so only MM/dd/yyyy items ever count
    QSqlQuery balance(db);
    if (!balance.prepare(
            QStringLiteral("SELECT kind, name, amount FROM settlement_non_trip_items WHERE "
                           "TRIM(COALESCE(settlement_date,'')) <> ''   AND (? <= 0 OR "
                           "CAST(substr(TRIM(settlement_date),7,4) AS INTEGER) = ?)   AND "
                           "date(substr(TRIM(settlement_date),7,4) || '-' || "
                           "substr(TRIM(settlement_date),1,2) || '-' || "
                           "substr(TRIM(settlement_date),4,2))       <= date(substr(?,7,4) || '-' || "
                           "substr(?,1,2) || '-' || substr(?,4,2))")))
        return fail(balance, errorText);
    balance.addBindValue(year);
    balance.addBindValue(year);
    balance.addBindValue(key);
    balance.addBindValue(key);
    balance.addBindValue(key);
    if (!balance.exec())
        return fail(balance, errorText);
    double sum = 0.0;
    while (balance.next()) {
        const QString kind = balance.value(0).toString().trimmed().toLower();
        const QString name = balance.value(1).toString().trimmed().toLower();
        sum += signedFundAmount(kind, name, storedNumber(balance.value(2)), isAddition, isWithdrawal);
    }
    fund.balanceThrough = sum;
    return true;
}

// A fund item of the settlement year with its date as SQL reads it by position (empty when it is no date).
struct YearFundRow
{
    QString dateKey;
    double emergency = 0.0; // signed: + addition, - withdrawal, 0 neither
    double bond = 0.0;
};

// The same rows, in the same order, as the balance statement of a fund load, read once for the whole year.
bool loadYearFundRows(QSqlDatabase& db, int year, QList<YearFundRow>& rows)
{
    rows.clear();
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("SELECT kind, name, amount, date(substr(TRIM(settlement_date),7,4) || '-' || "
                           "substr(TRIM(settlement_date),1,2) || '-' || "
                           "substr(TRIM(settlement_date),4,2)) FROM settlement_non_trip_items WHERE "
                           "TRIM(COALESCE(settlement_date,'')) <> ''   AND (? <= 0 OR "
                           "CAST(substr(TRIM(settlement_date),7,4) AS INTEGER) = ?)")))
        return false;
    query.addBindValue(year);
    query.addBindValue(year);
    if (!query.exec())
        return false;
    while (query.next()) {
        const QString kind = query.value(0).toString().trimmed().toLower();
        const QString name = query.value(1).toString().trimmed().toLower();
        const double amount = storedNumber(query.value(2));
        YearFundRow row;
        row.dateKey = query.value(3).isNull() ? QString() : query.value(3).toString();
        row.emergency = signedFundAmount(kind, name, amount, &SettlementCategories::isEmergencyFundAddition,
                                         &SettlementCategories::isEmergencyFundWithdrawal);
        row.bond = signedFundAmount(kind, name, amount, &SettlementCategories::isPerformanceBondAddition,
                                    &SettlementCategories::isPerformanceBondWithdrawal);
        if (row.emergency != 0.0 || row.bond != 0.0)
            rows.append(row);
    }
    return true;
}

// the payweek's own date as the balance statement reads it; empty when SQL finds no date there
QString positionalDateKey(QSqlDatabase& db, const QString& key)
{
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("SELECT date(substr(?,7,4) || '-' || substr(?,1,2) || '-' || substr(?,4,2))")))
        return QString();
    query.addBindValue(key);
    query.addBindValue(key);
    query.addBindValue(key);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return QString();
    return query.value(0).toString();
}

bool collectPayweeks(QSqlDatabase& db, const QString& sql, QStringList& payweeks, QString& errorText)
{
    errorText.clear();
    payweeks.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.exec(sql))
        return fail(query, errorText);
    while (query.next()) {
        const QString value = query.value(0).toString().trimmed();
        if (!value.isEmpty())
            payweeks.append(value);
    }
    return true;
}

double interestOf(double apr, double base)
{
    return (base != 0.0 && apr != 0.0) ? apr / 100.0 * base / 52.0 : 0.0;
}

// Net of an earlier payweek from its trips and items; failures count as zeros.
double netOf(QSqlDatabase& db, const QString& payweek)
{
    QString ignored;
    QList<Row> rows;
    PayweekTripTotals trips;
    PayweekItemTotals items;
    loadPayweekTrips(db, payweek, rows, trips, ignored);
    loadPayweekItems(db, payweek, rows, items, ignored);
    return computePayweekBasics(trips, items).net;
}

double addToCarry(double carry, double netWithInterest)
{
    carry += netWithInterest;
    // only a shortfall travels on to the next payweek
    return carry >= 0 ? 0.0 : carry;
}

} // namespace

int settlementYearOf(const QString& payweek)
{
    const QDate date = parsePayweekDate(payweek);
    return date.isValid() ? date.year() : 0;
}

void sortPayweeksNewestFirst(QStringList& payweeks)
{
    PayweekOrder::sortDatesFirst(payweeks, &parsePayweekDate, true);
}

void sortPayweeksOldestFirst(QStringList& payweeks)
{
    PayweekOrder::sortDatesFirst(payweeks, &parsePayweekDate, false);
}

bool listPayweeksNewestFirst(QSqlDatabase& db, QStringList& payweeks, QString& errorText)
{
    if (!collectPayweeks(
            db,
            QStringLiteral("SELECT DISTINCT TRIM(COALESCE(payweek,'')) AS pw FROM trips WHERE "
                           "TRIM(COALESCE(payweek,'')) <> '' UNION SELECT DISTINCT "
                           "TRIM(COALESCE(settlement_date,'')) AS pw FROM settlement_non_trip_items "
                           "WHERE TRIM(COALESCE(settlement_date,'')) <> ''"),
            payweeks, errorText))
        return false;
    sortPayweeksNewestFirst(payweeks);
    return true;
}

bool listAllPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText)
{
    return collectPayweeks(
        db,
        QStringLiteral("SELECT DISTINCT TRIM(COALESCE(payweek,'')) AS pw FROM trips WHERE "
                       "TRIM(COALESCE(payweek,'')) <> '' UNION SELECT DISTINCT "
                       "TRIM(COALESCE(settlement_date,'')) AS pw FROM settlement_non_trip_items "
                       "WHERE TRIM(COALESCE(settlement_date,'')) <> '' UNION SELECT DISTINCT "
                       "TRIM(COALESCE(settlement_date,'')) AS pw FROM settlement_meta WHERE "
                       "TRIM(COALESCE(settlement_date,'')) <> '' ORDER BY pw ASC"),
        payweeks, errorText);
}

bool loadPayweekTrips(QSqlDatabase& db, const QString& payweek, QList<Row>& rows, PayweekTripTotals& totals,
                      QString& errorText)
{
    errorText.clear();
    rows.clear();
    totals = PayweekTripTotals();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "SELECT id, trip_no, payweek, total_miles, total_revenue, total_cost, net_revenue, "
            "cpm, trip_hours, net_per_hour FROM trips WHERE TRIM(COALESCE(payweek,'')) = ? "
            "ORDER BY id ASC")))
        return fail(query, errorText);
    query.addBindValue(payweek.trimmed());
    if (!query.exec())
        return fail(query, errorText);
    while (query.next()) {
        Row row;
        row.reserve(10);
        for (int column = 0; column < 10; ++column)
            row.append(databaseValueText(query.value(column)));
        rows.append(row);
        totals.totalMiles += storedNumber(query.value(3));
        totals.tripRevenue += storedNumber(query.value(4));
        totals.tripCost += storedNumber(query.value(5));
        totals.tripNet += storedNumber(query.value(6));
        ++totals.tripCount;
    }
    return true;
}

bool loadPayweekItems(QSqlDatabase& db, const QString& payweek, QList<Row>& rows, PayweekItemTotals& totals,
                      QString& errorText)
{
    errorText.clear();
    rows.clear();
    totals = PayweekItemTotals();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("SELECT id, settlement_date, kind, name, amount FROM settlement_non_trip_items "
                           "WHERE TRIM(COALESCE(settlement_date,'')) = ? ORDER BY kind ASC, id ASC")))
        return fail(query, errorText);
    query.addBindValue(payweek.trimmed());
    if (!query.exec())
        return fail(query, errorText);
    while (query.next()) {
        const QString kind = query.value(2).toString().trimmed().toLower();
        const double amount = storedNumber(query.value(4));
        Row row;
        for (int column = 0; column < 5; ++column)
            row.append(databaseValueText(query.value(column)));
        rows.append(row);
        if (kind == QLatin1String("revenue"))
            totals.revenueTotal += amount;
        else if (kind == QLatin1String("expense"))
            totals.expenseTotal += amount;
        ++totals.itemCount;
    }
    return true;
}

bool loadEmergencyFund(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText)
{
    return loadFund(db, payweek, &SettlementCategories::isEmergencyFundAddition,
                    &SettlementCategories::isEmergencyFundWithdrawal, fund, errorText);
}

bool loadTireFund(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText)
{
    return loadFund(db, payweek, &SettlementCategories::isTireFundAddition,
                    &SettlementCategories::isTireFundWithdrawal, fund, errorText);
}

bool loadPerformanceBond(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText)
{
    return loadFund(db, payweek, &SettlementCategories::isPerformanceBondAddition,
                    &SettlementCategories::isPerformanceBondWithdrawal, fund, errorText);
}

QString classifyPayweekFuelType(const QString& itemType)
{
    const QString t = itemType.trimmed().toLower();
    if (t == QLatin1String("truck fuel") || t == QLatin1String("truckfuel") ||
        t == QLatin1String("fuel truck") || t == QLatin1String("tractor fuel"))
        return QStringLiteral("Truck Fuel");
    if (t == QLatin1String("reefer fuel") || t == QLatin1String("reeferfuel") ||
        t == QLatin1String("fuel reefer"))
        return QStringLiteral("Reefer Fuel");
    const bool fuel = t.contains(QLatin1String("fuel"));
    if (fuel && t.contains(QLatin1String("reefer")))
        return QStringLiteral("Reefer Fuel");
    if (fuel && (t.contains(QLatin1String("truck")) || t.contains(QLatin1String("tractor"))))
        return QStringLiteral("Truck Fuel");
    return QString();
}

bool isDefFuelType(const QString& itemType)
{
    const QString t = itemType.trimmed().toLower();
    return t.contains(QLatin1String("def")) || t.contains(QLatin1String("diesel exhaust fluid"));
}

bool loadPayweekFuel(QSqlDatabase& db, const QString& payweek, PayweekFuelSummary& fuel, QString& errorText)
{
    errorText.clear();
    fuel = PayweekFuelSummary();
    QString key;
    if (!checkPayweek(db, payweek, key, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "SELECT tdi.item_type,        SUM(CAST(COALESCE(tdi.cost, 0) AS REAL)) AS cost_total,        "
            "SUM(CAST(COALESCE(tdi.discount, 0) AS REAL)) AS discount_total,        "
            "SUM(CAST(COALESCE(tdi.gallons, 0) "
            "AS REAL)) AS gallons_total,        COUNT(*) AS row_count FROM trip_detail_items tdi JOIN trips "
            "t ON t.id = "
            "tdi.trip_id WHERE TRIM(COALESCE(t.payweek,'')) = ?   AND "
            "LOWER(TRIM(COALESCE(tdi.group_name,''))) = 'fuel' "
            "GROUP BY TRIM(COALESCE(tdi.item_type,'')) ORDER BY tdi.item_type COLLATE NOCASE")))
        return fail(query, errorText);
    query.addBindValue(key);
    if (!query.exec())
        return fail(query, errorText);
    double truckSum = 0.0;
    double reeferSum = 0.0;
    while (query.next()) {
        const QString type = query.value(0).toString().trimmed();
        const double cost = storedNumber(query.value(1));
        const double discount = storedNumber(query.value(2));
        const double gallons = storedNumber(query.value(3));
        fuel.costTotal += cost;
        fuel.discountTotal += discount;
        fuel.netTotal += round2(cost - discount);
        fuel.gallonsTotal += gallons;
        fuel.detailRows += query.value(4).toInt();
        const QString category = classifyPayweekFuelType(type);
        if (!category.isEmpty()) {
            if (gallons > 0) {
                if (category == QLatin1String("Truck Fuel"))
                    truckSum += cost - discount;
                else
                    reeferSum += cost - discount;
            }
        } else if (isDefFuelType(type)) {
            fuel.defNet += round2(cost - discount);
        }
    }
    fuel.truckFuelNet = round2(truckSum);
    fuel.reeferFuelNet = round2(reeferSum);
    fuel.netPerGallon =
        fuel.gallonsTotal > 0 ? round4((fuel.costTotal - fuel.discountTotal) / fuel.gallonsTotal) : 0.0;
    return true;
}

double loadPayweekApr(QSqlDatabase& db, const QString& payweek)
{
    if (!DatabaseLocator::isOpenConnection(db))
        return 0.0;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT CAST(COALESCE(apr,0) AS REAL) FROM settlement_meta WHERE "
                                      "TRIM(COALESCE(settlement_date,'')) = ? LIMIT 1")))
        return 0.0;
    query.addBindValue(payweek.trimmed());
    if (!query.exec() || !query.next())
        return 0.0;
    return storedNumber(query.value(0));
}

PayweekBasics computePayweekBasics(const PayweekTripTotals& trips, const PayweekItemTotals& items)
{
    PayweekBasics basics;
    basics.totalRevenue = round2(trips.tripRevenue + items.revenueTotal);
    basics.totalExpense = round2(trips.tripCost + items.expenseTotal);
    basics.net = round2(basics.totalRevenue - basics.totalExpense);
    basics.netCpm = trips.totalMiles > 0 ? round2(basics.net / trips.totalMiles * 100.0) : 0.0;
    return basics;
}

double previousCarryoverOneByOne(QSqlDatabase& db, const QStringList& earlierOldestFirst)
{
    double carry = 0.0;
    for (const QString& payweek : earlierOldestFirst) {
        QString ignored;
        FundActivity emergency;
        FundActivity bond;
        loadEmergencyFund(db, payweek, emergency, ignored);
        loadPerformanceBond(db, payweek, bond, ignored);
        const double apr = loadPayweekApr(db, payweek);
        const double change = emergency.netChange + bond.netChange;
        const double prior = (emergency.balanceThrough + bond.balanceThrough) - change;
        carry = addToCarry(carry, netOf(db, payweek) + interestOf(apr, change + prior));
    }
    return carry;
}

double previousCarryoverGrouped(QSqlDatabase& db, const QStringList& earlierOldestFirst, int settlementYear)
{
    QList<YearFundRow> rows;
    if (settlementYear <= 0 || !DatabaseLocator::isOpenConnection(db) || !loadYearFundRows(db, settlementYear, rows))
        return previousCarryoverOneByOne(db, earlierOldestFirst);
    double carry = 0.0;
    for (const QString& payweek : earlierOldestFirst) {
        const QString key = payweek.trimmed();
        FundActivity emergency;
        FundActivity bond;
        QString error;
        bool ok = !key.isEmpty() &&
                  loadFundActivity(db, key, &SettlementCategories::isEmergencyFundAddition,
                                   &SettlementCategories::isEmergencyFundWithdrawal, emergency, error) &&
                  loadFundActivity(db, key, &SettlementCategories::isPerformanceBondAddition,
                                   &SettlementCategories::isPerformanceBondWithdrawal, bond, error);
        if (!ok)
            return previousCarryoverOneByOne(db, earlierOldestFirst);
        // the balance sums in the statement's row order, so the figures match the one-by-one loads exactly
        const QString through = positionalDateKey(db, key);
        if (!through.isEmpty()) {
            for (const YearFundRow& row : std::as_const(rows)) {
                if (!row.dateKey.isEmpty() && row.dateKey <= through) {
                    emergency.balanceThrough += row.emergency;
                    bond.balanceThrough += row.bond;
                }
            }
        }
        const double apr = loadPayweekApr(db, key);
        const double change = emergency.netChange + bond.netChange;
        const double prior = (emergency.balanceThrough + bond.balanceThrough) - change;
        carry = addToCarry(carry, netOf(db, key) + interestOf(apr, change + prior));
    }
    return carry;
}

bool computeCarryoverInterest(QSqlDatabase& db, const QString& payweek, const PayweekBasics& basics,
                              const FundActivity& emergencyFund, const FundActivity& performanceBond,
                              CarryoverInterest& result, QString& errorText)
{
    errorText.clear();
    result = CarryoverInterest();
    QString key;
    if (!checkPayweek(db, payweek, key, errorText))
        return false;
    result.settlementYear = settlementYearOf(key);
    result.apr = loadPayweekApr(db, key);

    QStringList candidates;
    if (!listAllPayweeks(db, candidates, errorText))
        return false;
    QStringList kept;
    for (const QString& candidate : std::as_const(candidates)) {
        if (result.settlementYear <= 0 || settlementYearOf(candidate) == result.settlementYear)
            kept.append(candidate);
    }
    if (!kept.contains(key))
        kept.append(key);
    sortPayweeksOldestFirst(kept);

    const qsizetype position = kept.indexOf(key);
    const QStringList earlier = kept.mid(0, position);
    if (result.settlementYear > 0)
        result.previousCarryover = previousCarryoverGrouped(db, earlier, result.settlementYear);
    else
        result.previousCarryover = previousCarryoverOneByOne(db, earlier);

    result.fundChange = emergencyFund.netChange + performanceBond.netChange;
    result.fundBalance = emergencyFund.balanceThrough + performanceBond.balanceThrough;
    result.previousFundBalance = result.fundBalance - result.fundChange;
    result.interestBase = result.fundChange + result.previousFundBalance;
    result.interest = interestOf(result.apr, result.interestBase);
    result.totalBeforeInterest = basics.net;
    result.totalAfterInterest = result.interest + basics.net;
    result.adjustedNet = result.previousCarryover + result.totalAfterInterest;
    result.carryoverForward = result.adjustedNet < 0 ? result.adjustedNet : 0.0;
    return true;
}

} // namespace PayweekRepository
