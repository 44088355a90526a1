#include "settlements/PayweekRepository.h"

#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/SqlHelpers.h"
#include "data/DatabaseSchema.h"
#include "settlements/PayweekOrder.h"
#include "settlements/SettlementCategories.h"

#include <QHash>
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

// the year key of a settlement item, as its index holds it
QString yearKeyFilter()
{
    return DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date")) + QStringLiteral(" = ?");
}

// Every fund item's name holds "fund" or "bond" (no other character folds to these letters), so rows
// without either can be left unread: they add nothing to any balance.
QString fundNameFilter()
{
    return QStringLiteral(" AND (name LIKE '%fund%' OR name LIKE '%bond%')");
}

// A year as the year key of a canonical date shows it: four digits.
QString yearKeyText(int year)
{
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// "?,?,?" for n bound values
QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return text;
}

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

// A stored amount as the payweek figures read it.
double amountValue(const QVariant& value)
{
    return storedNumber(value);
}

void addItemAmount(PayweekItemTotals& totals, const QString& storedKind, double amount)
{
    const QString kind = storedKind.trimmed().toLower();
    if (kind == QLatin1String("revenue"))
        totals.revenueTotal += amount;
    else if (kind == QLatin1String("expense"))
        totals.expenseTotal += amount;
    ++totals.itemCount;
}

// One (kind, name) group of a payweek's items; kind and name trimmed and in lower case.
void addFundGroup(FundActivity& fund, const QString& kind, const QString& name, double total,
                  FundPredicate isAddition, FundPredicate isWithdrawal)
{
    if (isAddition(kind, name))
        fund.added += total;
    else if (isWithdrawal(kind, name))
        fund.withdrawn += total;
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

struct FundRule
{
    FundPredicate isAddition;
    FundPredicate isWithdrawal;
    FundActivity* fund;
};

// The activity and balance of each given fund, the payweek's and the year's lines read once for all.
bool loadFunds(QSqlDatabase& db, const QString& payweek, const QList<FundRule>& rules, QString& errorText)
{
    errorText.clear();
    for (const FundRule& rule : rules)
        *rule.fund = FundActivity();
    QString key;
    if (!checkPayweek(db, payweek, key, errorText))
        return false;
    const int year = settlementYearOf(key);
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
        const double total = amountValue(activity.value(2));
        for (const FundRule& rule : rules)
            addFundGroup(*rule.fund, kind, name, total, rule.isAddition, rule.isWithdrawal);
    }
    for (const FundRule& rule : rules)
        rule.fund->netChange = round2(rule.fund->added - rule.fund->withdrawn);

    // Dates are read by character position on both sides, so only MM/dd/yyyy items ever count. Such an
    // item has the year in characters 7 to 10, so the indexed year key selects the same rows as the
    // year compared as a number; an unreadable selected payweek (year 0) sums every year.
    QSqlQuery balance(db);
    const QString dateFilter = QStringLiteral(
        "date(substr(TRIM(settlement_date),7,4) || '-' || substr(TRIM(settlement_date),1,2) || '-' || "
        "substr(TRIM(settlement_date),4,2)) <= date(substr(?,7,4) || '-' || substr(?,1,2) || '-' || "
        "substr(?,4,2))");
    const QString yearFilter = year > 0 ? yearKeyFilter() + QStringLiteral(" AND ")
                                        : QStringLiteral("TRIM(COALESCE(settlement_date,'')) <> '' AND ");
    if (!balance.prepare(QStringLiteral("SELECT kind, name, amount FROM settlement_non_trip_items WHERE ") +
                         yearFilter + dateFilter + fundNameFilter()))
        return fail(balance, errorText);
    if (year > 0)
        balance.addBindValue(yearKeyText(year));
    balance.addBindValue(key);
    balance.addBindValue(key);
    balance.addBindValue(key);
    if (!balance.exec())
        return fail(balance, errorText);
    QList<double> sums(rules.size(), 0.0);
    while (balance.next()) {
        const QString kind = balance.value(0).toString().trimmed().toLower();
        const QString name = balance.value(1).toString().trimmed().toLower();
        const double amount = amountValue(balance.value(2));
        for (qsizetype i = 0; i < rules.size(); ++i)
            sums[i] += signedFundAmount(kind, name, amount, rules.at(i).isAddition, rules.at(i).isWithdrawal);
    }
    for (qsizetype i = 0; i < rules.size(); ++i)
        rules.at(i).fund->balanceThrough = sums.at(i);
    return true;
}

bool loadFund(QSqlDatabase& db, const QString& payweek, FundPredicate isAddition, FundPredicate isWithdrawal,
              FundActivity& fund, QString& errorText)
{
    return loadFunds(db, payweek, {{isAddition, isWithdrawal, &fund}}, errorText);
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
            QStringLiteral("SELECT kind, name, amount, date(substr(TRIM(settlement_date),7,4) || '-' "
                           "|| substr(TRIM(settlement_date),1,2) || '-' || "
                           "substr(TRIM(settlement_date),4,2)) FROM settlement_non_trip_items WHERE ") +
            yearKeyFilter() + fundNameFilter()))
        return false;
    query.addBindValue(yearKeyText(year));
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

// What the carry-over needs of one earlier payweek, as the one-by-one loads would give it.
struct EarlierWeek
{
    PayweekTripTotals trips;
    PayweekItemTotals items;
    FundActivity emergency;
    FundActivity bond;
    double apr = 0.0;
    bool hasApr = false;
    QString through; // the payweek's date as the balance statement reads it
};

bool runWithKeys(QSqlQuery& query, const QString& sql, const QStringList& keys)
{
    if (!query.prepare(sql))
        return false;
    for (const QString& key : keys)
        query.addBindValue(key);
    return query.exec();
}

// The trips, items, fund activity, APR and positional date of every given payweek in five statements.
// Each sums its rows in the order the payweek's own statement does, so every figure is the same double.
bool loadEarlierWeeks(QSqlDatabase& db, const QStringList& keys, QHash<QString, EarlierWeek>& weeks)
{
    weeks.clear();
    if (keys.isEmpty())
        return true;
    const QString in = QStringLiteral(" IN (") + placeholders(keys.size()) + QStringLiteral(")");
    const QString tripKey = DatabaseSchema::payweekKeySql(QStringLiteral("payweek"));
    const QString itemKey = DatabaseSchema::payweekKeySql(QStringLiteral("settlement_date"));

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runWithKeys(
            query,
            QStringLiteral("SELECT ") + tripKey +
                QStringLiteral(", total_miles, total_revenue, total_cost, net_revenue FROM trips WHERE ") +
                tripKey + in + QStringLiteral(" ORDER BY id ASC"),
            keys))
        return false;
    while (query.next()) {
        PayweekTripTotals& trips = weeks[query.value(0).toString()].trips;
        trips.totalMiles += amountValue(query.value(1));
        trips.tripRevenue += amountValue(query.value(2));
        trips.tripCost += amountValue(query.value(3));
        trips.tripNet += amountValue(query.value(4));
        ++trips.tripCount;
    }

    if (!runWithKeys(query,
                     QStringLiteral("SELECT ") + itemKey +
                         QStringLiteral(", kind, amount FROM settlement_non_trip_items WHERE ") + itemKey +
                         in + QStringLiteral(" ORDER BY kind ASC, id ASC"),
                     keys))
        return false;
    while (query.next()) {
        PayweekItemTotals& items = weeks[query.value(0).toString()].items;
        addItemAmount(items, query.value(1).toString(), amountValue(query.value(2)));
    }

    if (!runWithKeys(query,
                     QStringLiteral("SELECT ") + itemKey +
                         QStringLiteral(" AS date_key, kind, name, SUM(CAST(amount AS REAL)) FROM "
                                        "settlement_non_trip_items WHERE ") +
                         itemKey + in + QStringLiteral(" GROUP BY date_key, kind, name"),
                     keys))
        return false;
    while (query.next()) {
        EarlierWeek& week = weeks[query.value(0).toString()];
        const QString kind = query.value(1).toString().trimmed().toLower();
        const QString name = query.value(2).toString().trimmed().toLower();
        addFundGroup(week.emergency, kind, name, amountValue(query.value(3)),
                     &SettlementCategories::isEmergencyFundAddition,
                     &SettlementCategories::isEmergencyFundWithdrawal);
        addFundGroup(week.bond, kind, name, amountValue(query.value(3)),
                     &SettlementCategories::isPerformanceBondAddition,
                     &SettlementCategories::isPerformanceBondWithdrawal);
    }

    // the first row of a payweek, as LIMIT 1 over the key gives it
    if (!runWithKeys(query,
                     QStringLiteral("SELECT ") + itemKey +
                         QStringLiteral(", CAST(COALESCE(apr,0) AS REAL) FROM settlement_meta WHERE ") +
                         itemKey + in + QStringLiteral(" ORDER BY rowid ASC"),
                     keys))
        return false;
    while (query.next()) {
        EarlierWeek& week = weeks[query.value(0).toString()];
        if (!week.hasApr) {
            week.apr = amountValue(query.value(1));
            week.hasApr = true;
        }
    }

    QString values;
    for (qsizetype i = 0; i < keys.size(); ++i)
        values += i == 0 ? QStringLiteral("(?)") : QStringLiteral(",(?)");
    if (!runWithKeys(
            query,
            QStringLiteral("SELECT column1, date(substr(column1,7,4) || '-' || substr(column1,1,2) || '-' "
                           "|| substr(column1,4,2)) FROM (VALUES ") +
                values + QStringLiteral(")"),
            keys))
        return false;
    while (query.next()) {
        if (!query.value(1).isNull())
            weeks[query.value(0).toString()].through = query.value(1).toString();
    }
    return true;
}

// The distinct trimmed payweeks of the trips and the settlement lines (and the APR rows): the same set as
// the DISTINCT statements of each table joined by UNION, walked along the key indexes.
QString payweekUnionSql(QSqlDatabase& db, bool withApr)
{
    QStringList ctes{DatabaseSchema::distinctKeysCte(db, QStringLiteral("trip_weeks"),
                                                     QStringLiteral("trips"), QStringLiteral("payweek")),
                     DatabaseSchema::distinctKeysCte(db, QStringLiteral("item_weeks"),
                                                     QStringLiteral("settlement_non_trip_items"),
                                                     QStringLiteral("settlement_date"))};
    QString select = QStringLiteral(" SELECT v AS pw FROM trip_weeks WHERE v IS NOT NULL UNION SELECT v FROM "
                                    "item_weeks WHERE v IS NOT NULL");
    if (withApr) {
        ctes << DatabaseSchema::distinctKeysCte(db, QStringLiteral("apr_weeks"),
                                                QStringLiteral("settlement_meta"),
                                                QStringLiteral("settlement_date"));
        select += QStringLiteral(" UNION SELECT v FROM apr_weeks WHERE v IS NOT NULL");
    }
    return QStringLiteral("WITH RECURSIVE ") + ctes.join(QStringLiteral(", ")) + select;
}

bool collectPayweeks(QSqlDatabase& db, const QString& sql, QStringList& payweeks, QString& errorText);

// The entries of listAllPayweeks that can be of the year, in its order: those with the year's key and
// those without a four-digit key, both index ranges. The caller's year filter then keeps exactly the
// entries it would keep of the whole list.
bool listYearCandidates(QSqlDatabase& db, int year, QStringList& payweeks, QString& errorText)
{
    QStringList parts;
    for (const auto& [table, column] :
         {std::pair{"trips", "payweek"}, std::pair{"settlement_non_trip_items", "settlement_date"},
          std::pair{"settlement_meta", "settlement_date"}}) {
        const QString key = DatabaseSchema::payweekKeySql(QLatin1String(column));
        const QString from = QStringLiteral("SELECT DISTINCT ") + key + QStringLiteral(" AS pw FROM ") +
                             QLatin1String(table) + QStringLiteral(" WHERE ");
        const QString notBlank = QStringLiteral(" AND ") + key + QStringLiteral(" <> ''");
        parts << from + DatabaseSchema::payweekYearSql(QLatin1String(column)) + QStringLiteral(" = '") +
                     yearKeyText(year) + QLatin1Char('\'') + notBlank
              << from + DatabaseSchema::payweekHasYearKeySql(QLatin1String(column)) + QStringLiteral(" = 0") +
                     notBlank;
    }
    return collectPayweeks(db, parts.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY pw ASC"),
                           payweeks, errorText);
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
    if (!collectPayweeks(db, payweekUnionSql(db, false), payweeks, errorText))
        return false;
    sortPayweeksNewestFirst(payweeks);
    return true;
}

bool listAllPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText)
{
    return collectPayweeks(db, payweekUnionSql(db, true) + QStringLiteral(" ORDER BY pw ASC"), payweeks,
                           errorText);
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
        totals.totalMiles += amountValue(query.value(3));
        totals.tripRevenue += amountValue(query.value(4));
        totals.tripCost += amountValue(query.value(5));
        totals.tripNet += amountValue(query.value(6));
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
        Row row;
        for (int column = 0; column < 5; ++column)
            row.append(databaseValueText(query.value(column)));
        rows.append(row);
        addItemAmount(totals, query.value(2).toString(), amountValue(query.value(4)));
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

bool loadPayweekFunds(QSqlDatabase& db, const QString& payweek, FundActivity& emergencyFund, FundActivity& tireFund,
                      FundActivity& performanceBond, QString& errorText)
{
    return loadFunds(db, payweek,
                     {{&SettlementCategories::isEmergencyFundAddition, &SettlementCategories::isEmergencyFundWithdrawal,
                       &emergencyFund},
                      {&SettlementCategories::isTireFundAddition, &SettlementCategories::isTireFundWithdrawal,
                       &tireFund},
                      {&SettlementCategories::isPerformanceBondAddition,
                       &SettlementCategories::isPerformanceBondWithdrawal, &performanceBond}},
                     errorText);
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
    QStringList keys;
    for (const QString& payweek : earlierOldestFirst)
        keys << payweek.trimmed();
    QList<YearFundRow> rows;
    QHash<QString, EarlierWeek> weeks;
    if (settlementYear <= 0 || keys.contains(QString()) || !DatabaseLocator::isOpenConnection(db) ||
        !loadYearFundRows(db, settlementYear, rows) || !loadEarlierWeeks(db, keys, weeks))
        return previousCarryoverOneByOne(db, earlierOldestFirst);
    double carry = 0.0;
    for (const QString& key : std::as_const(keys)) {
        const EarlierWeek week = weeks.value(key);
        FundActivity emergency = week.emergency;
        FundActivity bond = week.bond;
        emergency.netChange = round2(emergency.added - emergency.withdrawn);
        bond.netChange = round2(bond.added - bond.withdrawn);
        // the balance sums in the statement's row order, so the figures match the one-by-one loads exactly
        if (!week.through.isEmpty()) {
            for (const YearFundRow& row : std::as_const(rows)) {
                if (!row.dateKey.isEmpty() && row.dateKey <= week.through) {
                    emergency.balanceThrough += row.emergency;
                    bond.balanceThrough += row.bond;
                }
            }
        }
        const double change = emergency.netChange + bond.netChange;
        const double prior = (emergency.balanceThrough + bond.balanceThrough) - change;
        const double net = computePayweekBasics(week.trips, week.items).net;
        carry = addToCarry(carry, net + interestOf(week.apr, change + prior));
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
    if (!(result.settlementYear > 0 ? listYearCandidates(db, result.settlementYear, candidates, errorText)
                                    : listAllPayweeks(db, candidates, errorText)))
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
