#include "settlements/PayweekRepository.h"

#include "common/FuelKinds.h"
#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "settlements/PayweekOrder.h"
#include "settlements/SettlementCategories.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>

namespace PayweekRepository {
namespace {

const QString kBlank = QStringLiteral("Payweek is blank.");

using FundPredicate = bool (*)(const QString&, const QString&);

// Serves the net price per gallon, where rounding to cents would be too coarse.
double round4(double value)
{
    return roundTo(value, 4);
}

using SqlHelpers::fail;

// the year key of a settlement item, as its index holds it
QString yearKeyFilter()
{
    // The value bound to this placeholder is the four-digit text from yearKeyText, not the year as
    // an int.
    return DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date")) + QStringLiteral(" = ?");
}

// Every fund item's name holds "fund" or "bond" (no other character folds to these letters), so rows
// without either can be left unread: they add nothing to any balance.
QString fundNameFilter(const QSqlDatabase& db)
{
    const SqlDialect dialect = SqlDialect::of(db);
    return QStringLiteral(" AND (") + dialect.likeNoCase(QStringLiteral("name"), QStringLiteral("'%fund%'")) +
           QStringLiteral(" OR ") + dialect.likeNoCase(QStringLiteral("name"), QStringLiteral("'%bond%'")) +
           QStringLiteral(")");
}

// A year as the year key of a canonical date shows it: four digits.
QString yearKeyText(int year)
{
    // Zero-filled on the left, so year 987 becomes "0987" and still compares equal to four
    // characters cut from a date text.
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// "?,?,?" for n bound values
QString placeholders(qsizetype count)
{
    QString text;
    // Three values need five characters, three marks and two commas, so twice the count is room
    // enough.
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return text;
}

// an open connection and a payweek that is not blank; key is the payweek trimmed
bool checkPayweek(const QSqlDatabase& db, const QString& payweek, QString& key, QString& errorText)
{
    // key is filled before either test, and the connection is tested first, so a closed database
    // is what gets reported even when the payweek is blank too.
    errorText.clear();
    key = payweek.trimmed();
    if (!DatabaseLocator::isOpenConnection(db))
        errorText = DatabaseLocator::kTripsNotOpenText;
    else if (key.isEmpty())
        errorText = kBlank;
    return errorText.isEmpty();
}

// Adds one item to the totals of its payweek. The kind is trimmed and lowercased first, so "
// Revenue " counts as revenue.
void addItemAmount(PayweekItemTotals& totals, const QString& storedKind, double amount)
{
    const QString kind = storedKind.trimmed().toLower();
    if (kind == QLatin1String("revenue"))
        totals.revenueTotal += amount;
    else if (kind == QLatin1String("expense"))
        totals.expenseTotal += amount;
    // Items of another kind are counted although they add to neither total, so itemCount can be
    // greater than the number of summed items.
    ++totals.itemCount;
}

// One (kind, name) group of a payweek's items; kind and name trimmed and in lower case.
void addFundGroup(FundActivity& fund, const QString& kind, const QString& name, double total,
                  FundPredicate isAddition, FundPredicate isWithdrawal)
{
    // The addition test comes first, so a group that met both predicates would count once, as an
    // addition. Withdrawals are collected as given, without a sign change, and are subtracted
    // later when netChange is made.
    if (isAddition(kind, name))
        fund.added += total;
    else if (isWithdrawal(kind, name))
        fund.withdrawn += total;
}

// Gives an amount the sign it has in a balance, so that a plain sum over the lines is the balance:
// 50 paid in gives 50, 20 taken out gives -20, and a line of no concern to the fund gives 0.
double signedFundAmount(const QString& kind, const QString& name, double amount, FundPredicate isAddition,
                        FundPredicate isWithdrawal)
{
    if (isAddition(kind, name))
        return amount;
    if (isWithdrawal(kind, name))
        return -amount;
    return 0.0;
}

// One fund for loadFunds to fill. The predicates classify the payweek's own groups and, when all
// years are read, the single lines; the member pointer picks the amount already signed for this
// fund in a YearFundLine. All must belong to the same fund, or its change and its balance would
// describe different things. The FundActivity belongs to the caller.
struct FundRule
{
    FundPredicate isAddition;
    FundPredicate isWithdrawal;
    FundActivity* fund;
    double YearFundLine::*line;
};

bool runWithValues(QSqlQuery& query, const QString& sql, const QVariantList& values, QString& errorText)
{
    return SqlHelpers::execBound(query, sql, values, errorText);
}

bool runWithKeys(QSqlQuery& query, const QString& sql, const QStringList& keys, QString& errorText)
{
    return runWithValues(query, sql, QVariantList(keys.cbegin(), keys.cend()), errorText);
}

// A read that stopped part way (a lock taken between rows) is a failed read, not a shorter one.
bool finishRead(const QSqlQuery& query, QString& errorText)
{
    return query.lastError().isValid() ? fail(query, errorText) : true;
}

// Each text's date as the balance statement reads it by position; texts that give no date are left out.
bool positionalDates(QSqlDatabase& db, const QStringList& texts, QHash<QString, QString>& dates,
                     QString& errorText)
{
    dates.clear();
    constexpr qsizetype kChunk = 500; // well under the driver's limit of bound values
    for (qsizetype start = 0; start < texts.size(); start += kChunk) {
        const QStringList chunk = texts.mid(start, kChunk);
        QString values;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            values += i == 0 ? QStringLiteral("(?)") : QStringLiteral(",(?)");
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!runWithKeys(query,
                         QStringLiteral("SELECT column1, ") +
                             DatabaseSchema::payweekDateSql(SqlDialect::of(db), QStringLiteral("column1")) +
                             QStringLiteral(" FROM (VALUES ") + values + QStringLiteral(") AS texts"),
                         chunk, errorText))
            return false;
        while (query.next()) {
            if (!query.value(1).isNull())
                dates.insert(query.value(0).toString(), query.value(1).toString());
        }
    }
    return true;
}

// The sign comes from fundSign; 0 gives an amount of zero, not the amount itself.
double signedBy(int sign, double amount)
{
    return sign > 0 ? amount : (sign < 0 ? -amount : 0.0);
}

// Returns 1 for an addition, -1 for a withdrawal and 0 for neither. Additions are tested first
// here, in addFundGroup and in signedFundAmount, and that order has to stay the same in all three
// for the figures to agree.
int fundSign(const QString& kind, const QString& name, FundPredicate isAddition, FundPredicate isWithdrawal)
{
    return isAddition(kind, name) ? 1 : (isWithdrawal(kind, name) ? -1 : 0);
}

// An unreadable selected payweek (year 0) sums the fund lines of every year dated through last (the
// payweek's positional date; empty: no line).
bool balanceOfEveryYear(QSqlDatabase& db, const QString& last, const QList<FundRule>& rules,
                        QList<double>& sums, QString& errorText)
{
    QSqlQuery balance(db);
    const QString dateFilter =
        DatabaseSchema::payweekDateSql(SqlDialect::of(db), QStringLiteral("TRIM(settlement_date)")) +
        QStringLiteral(" <= ?");
    if (!balance.prepare(QStringLiteral("SELECT kind, name, amount FROM settlement_non_trip_items WHERE "
                                        "TRIM(COALESCE(settlement_date,'')) <> '' AND ") +
                         dateFilter + fundNameFilter(db)))
        return fail(balance, errorText);
    balance.addBindValue(last.isEmpty() ? QVariant() : QVariant(last));
    if (!balance.exec())
        return fail(balance, errorText);
    while (balance.next()) {
        const QString kind = balance.value(0).toString().trimmed().toLower();
        const QString name = balance.value(1).toString().trimmed().toLower();
        const double amount = storedNumber(balance.value(2));
        for (qsizetype i = 0; i < rules.size(); ++i)
            sums[i] += signedFundAmount(kind, name, amount, rules.at(i).isAddition, rules.at(i).isWithdrawal);
    }
    return finishRead(balance, errorText);
}

bool readFundActivity(QSqlDatabase& db, const QString& key, const QList<FundRule>& rules, QString& errorText);
bool fundBalances(QSqlDatabase& db, const QString& key, int year, const QList<FundRule>& rules,
                  const YearFundLines* yearLines, QString& errorText);

// The activity and balance of each given fund, the payweek's and the year's lines read once for all;
// lines of the payweek's year already read are used instead of reading them again.
// groups: the payweek's (kind, name) sums when they are already read.
bool loadFunds(QSqlDatabase& db, const QString& payweek, const QList<FundRule>& rules,
               const YearFundLines* yearLines, QString& errorText,
               const QList<PayweekItemGroup>* groups = nullptr)
{
    errorText.clear();
    for (const FundRule& rule : rules)
        *rule.fund = FundActivity();
    QString key;
    if (!checkPayweek(db, payweek, key, errorText))
        return false;
    const int year = settlementYearOf(key);
    if (groups) {
        for (const PayweekItemGroup& group : *groups)
            for (const FundRule& rule : rules)
                addFundGroup(*rule.fund, group.kind, group.name, group.total, rule.isAddition,
                             rule.isWithdrawal);
    } else if (!readFundActivity(db, key, rules, errorText)) {
        return false;
    }
    for (const FundRule& rule : rules)
        rule.fund->netChange = roundCents(rule.fund->added - rule.fund->withdrawn);
    return fundBalances(db, key, year, rules, yearLines, errorText);
}

// The payweek's (kind, name) groups added to each fund's activity.
bool readFundActivity(QSqlDatabase& db, const QString& key, const QList<FundRule>& rules, QString& errorText)
{
    QSqlQuery activity(db);
    if (!activity.prepare(
            QStringLiteral("SELECT kind, name, SUM(") +
            SqlDialect::of(db).numberOrNull(QStringLiteral("amount")) +
            QStringLiteral(
                ") AS total FROM settlement_non_trip_items WHERE TRIM(COALESCE(settlement_date,'')) = ? "
                "GROUP BY kind, name")))
        return fail(activity, errorText);
    activity.addBindValue(key);
    if (!activity.exec())
        return fail(activity, errorText);
    while (activity.next()) {
        const QString kind = activity.value(0).toString().trimmed().toLower();
        const QString name = activity.value(1).toString().trimmed().toLower();
        const double total = storedNumber(activity.value(2));
        for (const FundRule& rule : rules)
            addFundGroup(*rule.fund, kind, name, total, rule.isAddition, rule.isWithdrawal);
    }
    return finishRead(activity, errorText);
}

// Each fund's balance through the payweek: the year's lines dated through its date.
bool fundBalances(QSqlDatabase& db, const QString& key, int year, const QList<FundRule>& rules,
                  const YearFundLines* yearLines, QString& errorText)
{
    // the payweek's own date is read as the lines' dates are; a payweek that gives none takes no line
    QHash<QString, QString> through;
    const bool dated = yearLines && yearLines->year == year && yearLines->datedTexts.contains(key);
    if (dated)
        through.insert(key, yearLines->datedTexts.value(key));
    else if (!positionalDates(db, {key}, through, errorText))
        return false;
    const QString last = through.value(key);
    QList<double> sums(rules.size(), 0.0);
    if (year > 0) {
        // Dates are read by character position on both sides, so only MM/dd/yyyy lines ever count, and
        // those have the year in characters 7 to 10: the year's lines are all the balance can take in.
        YearFundLines own;
        const YearFundLines* lines = yearLines && yearLines->year == year ? yearLines : nullptr;
        if (!lines) {
            if (!loadYearFundLines(db, year, own, errorText))
                return false;
            lines = &own;
        }
        if (!last.isEmpty()) {
            for (const YearFundLine& line : lines->lines) {
                if (line.dateKey.isEmpty() || line.dateKey > last)
                    continue;
                for (qsizetype i = 0; i < rules.size(); ++i)
                    sums[i] += line.*(rules.at(i).line);
            }
        }
    } else if (!balanceOfEveryYear(db, last, rules, sums, errorText)) {
        return false;
    }
    for (qsizetype i = 0; i < rules.size(); ++i)
        rules.at(i).fund->balanceThrough = sums.at(i);
    return true;
}

// Runs a single fund through the same code as all three together. With no lines handed in, each
// call reads the year's lines for itself when the payweek has a year; loadPayweekFunds shares one
// read among the three.
bool loadFund(QSqlDatabase& db, const QString& payweek, FundPredicate isAddition, FundPredicate isWithdrawal,
              double YearFundLine::*line, FundActivity& fund, QString& errorText)
{
    return loadFunds(db, payweek, {{isAddition, isWithdrawal, &fund, line}}, nullptr, errorText);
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

// A key whose year characters SQLite reads as the year's: its lines are all in the year's read.
bool inYearRead(const QString& key, int year)
{
    for (const QChar c : key)
        if (c.isSurrogate())
            return false; // SQLite counts characters, not UTF-16 units
    // Offset 6 is the seventh character. For 2025, "01/05/2025" gives "2025" and belongs to the
    // year's read, while "1/5/2025" gives "25" and "2025-01-05" gives "1-05", so both of these are
    // looked up by their keys.
    return key.mid(6, 4) == yearKeyText(year);
}

// The BINARY collation's order: UTF-16 units order as UTF-8 bytes do unless a surrogate is involved.
bool utf8Less(const QString& a, const QString& b)
{
    // Surrogates lie below U+E000 as UTF-16 units, but the characters they encode come after
    // U+FFFF in UTF-8, so comparing units would put them too early. Converting just these texts
    // keeps the usual comparison cheap.
    for (const QString* text : {&a, &b})
        for (const QChar c : *text)
            if (c.isSurrogate())
                return a.toUtf8() < b.toUtf8();
    return a < b;
}

// The payweek's item totals from the year's lines, summed in the order of kind, then id.
PayweekItemTotals itemTotalsFromYear(const YearFundLines& lines, const QString& key)
{
    // A copy, because lines is shared with other weeks and later calls and must keep its own
    // order.
    QList<YearItemLine> rows = lines.weekItems.value(key);
    // Reproduces the ORDER BY kind, id of loadPayweekItems. SQLite sorts NULL before numbers,
    // numbers before texts and texts before blobs, which is what kindClass stands for; adding
    // doubles in another order could change the last digits.
    std::stable_sort(rows.begin(), rows.end(), [](const YearItemLine& a, const YearItemLine& b) {
        if (a.kindClass != b.kindClass)
            return a.kindClass < b.kindClass;
        if (a.kind != b.kind)
            return utf8Less(a.kind, b.kind);
        return a.id < b.id;
    });
    PayweekItemTotals totals;
    for (const YearItemLine& row : std::as_const(rows)) {
        // The year's read stores rows of the two summed kinds only, so a row that is not revenue
        // is an expense.
        if (row.revenue)
            totals.revenueTotal += row.amount;
        else
            totals.expenseTotal += row.amount;
    }
    // Taken from the separate count, since rows of other kinds are missing from weekItems but
    // still count as items.
    totals.itemCount = lines.weekItemCounts.value(key);
    return totals;
}

// The trips of the year by payweek key, each payweek's summed in id order as its own statement sums them.
// Only the revenue, the cost and the count: an earlier week's net is all the carry-over takes of its trips.
using YearTrips = QHash<QString, PayweekTripTotals>;

// Ends at WHERE: the caller adds its condition and the order by id. addTripRows reads the columns
// by position as key, revenue and cost, so a change here has to be made there too.
QString yearTripsSql()
{
    return QStringLiteral("SELECT ") + DatabaseSchema::payweekKeySql(QStringLiteral("payweek")) +
           QStringLiteral(", total_revenue, total_cost FROM trips WHERE ");
}

void addTripRows(QSqlQuery& query, const QSet<QString>* only, YearTrips& sums)
{
    QString lastKey;
    PayweekTripTotals* last = nullptr;
    while (query.next()) {
        const QString key = query.value(0).toString();
        if (only && !only->contains(key))
            continue; // a later payweek of the year
        if (!last || key != lastKey) {
            lastKey = key;
            last = &sums[key];
        }
        PayweekTripTotals& trips = *last;
        trips.tripRevenue += storedNumber(query.value(1));
        trips.tripCost += storedNumber(query.value(2));
        ++trips.tripCount;
    }
}

bool readYearTrips(QSqlDatabase& db, int year, YearTrips& sums, QString& errorText)
{
    sums.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runWithKeys(query,
                     yearTripsSql() + DatabaseSchema::payweekYearSql(QStringLiteral("payweek")) +
                         QStringLiteral(" = ? ORDER BY id ASC"),
                     {yearKeyText(year)}, errorText))
        return false;
    addTripRows(query, nullptr, sums);
    return finishRead(query, errorText);
}

// Each week's (kind, name) groups in the statement's order. The year's weeks take only the groups of
// the names the year's lines found to move a fund (the others add nothing); each week's groups come
// from one of the two statements, so their order within the week stays.
bool loadEarlierFundGroups(QSqlDatabase& db, const QStringList& yearKeyList, const QStringList& otherKeys,
                           const YearFundLines& lines, QHash<QString, EarlierWeek>& weeks, QString& errorText)
{
    const QString itemKey = DatabaseSchema::payweekKeySql(QStringLiteral("settlement_date"));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString groups =
        QStringLiteral("SELECT ") + itemKey + QStringLiteral(" AS date_key, kind, name, SUM(") +
        SqlDialect::of(db).numberOrNull(QStringLiteral("amount")) +
        QStringLiteral(") FROM settlement_non_trip_items WHERE ") + itemKey + QStringLiteral(" IN (");
    const QString grouped = QStringLiteral(" GROUP BY date_key, kind, name");
    for (const bool byYear : {true, false}) {
        const QStringList& groupKeys = byYear ? yearKeyList : otherKeys;
        if (groupKeys.isEmpty() || (byYear && lines.fundNames.isEmpty()))
            continue;
        QVariantList values;
        for (const QString& key : groupKeys)
            values << key;
        QString sql = groups + placeholders(groupKeys.size()) + QStringLiteral(")");
        if (byYear) {
            sql +=
                QStringLiteral(" AND name IN (") + placeholders(lines.fundNames.size()) + QStringLiteral(")");
            values << lines.fundNames;
        } else {
            sql += fundNameFilter(db);
        }
        if (!runWithValues(query, sql + grouped, values, errorText))
            return false;
        while (query.next()) {
            EarlierWeek& week = weeks[query.value(0).toString()];
            const QString kind = query.value(1).toString().trimmed().toLower();
            const QString name = query.value(2).toString().trimmed().toLower();
            addFundGroup(week.emergency, kind, name, storedNumber(query.value(3)),
                         &SettlementCategories::isEmergencyFundAddition,
                         &SettlementCategories::isEmergencyFundWithdrawal);
            addFundGroup(week.bond, kind, name, storedNumber(query.value(3)),
                         &SettlementCategories::isPerformanceBondAddition,
                         &SettlementCategories::isPerformanceBondWithdrawal);
        }
        if (!finishRead(query, errorText))
            return false;
    }
    return true;
}

// The APR (the first row of each payweek, as LIMIT 1 over the key gives it) and the positional date of
// every given payweek.
// With ownKey (the shown payweek, not among keys) its APR comes in the same read, under its key.
bool loadEarlierAprsAndDates(QSqlDatabase& db, const QStringList& keys, const QString& ownKey,
                             const YearFundLines& lines, QHash<QString, EarlierWeek>& weeks,
                             QString& errorText)
{
    const QString itemKey = DatabaseSchema::payweekKeySql(QStringLiteral("settlement_date"));
    QStringList aprKeys = keys;
    if (!ownKey.isEmpty())
        aprKeys << ownKey;
    const QString in = QStringLiteral(" IN (") + placeholders(aprKeys.size()) + QStringLiteral(")");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runWithKeys(query,
                     QStringLiteral("SELECT ") + itemKey + QStringLiteral(", ") +
                         SqlDialect::of(db).number(QStringLiteral("apr")) +
                         QStringLiteral(" FROM settlement_meta WHERE ") + itemKey + in +
                         QStringLiteral(" ORDER BY ") + SqlDialect::of(db).insertionOrder() +
                         QStringLiteral(" ASC"),
                     aprKeys, errorText))
        return false;
    while (query.next()) {
        EarlierWeek& week = weeks[query.value(0).toString()];
        if (!week.hasApr) {
            week.apr = storedNumber(query.value(1));
            week.hasApr = true;
        }
    }
    if (!finishRead(query, errorText))
        return false;

    // the texts the year's read dated are not read again
    QStringList undated;
    for (const QString& key : keys) {
        if (const auto known = lines.datedTexts.constFind(key); known != lines.datedTexts.constEnd()) {
            if (!known.value().isEmpty())
                weeks[key].through = known.value();
        } else {
            undated << key;
        }
    }
    QHash<QString, QString> dates;
    if (!positionalDates(db, undated, dates, errorText))
        return false;
    for (auto date = dates.cbegin(); date != dates.cend(); ++date)
        weeks[date.key()].through = date.value();
    return true;
}

// The trips, items, fund activity, APR and positional date of every given payweek in five statements.
// Each sums its rows in the order the payweek's own statement does, so every figure is the same double.
bool loadEarlierWeeks(QSqlDatabase& db, const QStringList& keys, const QString& ownKey,
                      const YearFundLines& lines, const YearTrips* yearTrips,
                      QHash<QString, EarlierWeek>& weeks, QString& errorText)
{
    weeks.clear();
    errorText.clear();
    if (keys.isEmpty() && ownKey.isEmpty())
        return true;
    const QString tripKey = DatabaseSchema::payweekKeySql(QStringLiteral("payweek"));
    const QString itemKey = DatabaseSchema::payweekKeySql(QStringLiteral("settlement_date"));

    // The payweeks whose year characters are the year's are read with the year, along its index; the
    // others (1/5/2025, 2025-01-05) by their keys. Each payweek's rows come from one read, in id order.
    QSet<QString> yearKeys;
    QStringList otherKeys;
    for (const QString& key : keys) {
        if (inYearRead(key, lines.year))
            yearKeys.insert(key);
        else
            otherKeys << key;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    YearTrips tripSums;
    if (!yearKeys.isEmpty() && yearTrips) {
        for (const QString& key : std::as_const(yearKeys))
            if (const auto found = yearTrips->constFind(key); found != yearTrips->constEnd())
                tripSums.insert(key, found.value());
    } else if (!yearKeys.isEmpty()) {
        if (!runWithKeys(query,
                         yearTripsSql() + DatabaseSchema::payweekYearSql(QStringLiteral("payweek")) +
                             QStringLiteral(" = ? ORDER BY id ASC"),
                         {yearKeyText(lines.year)}, errorText))
            return false;
        addTripRows(query, &yearKeys, tripSums);
        if (!finishRead(query, errorText))
            return false;
    }
    if (!otherKeys.isEmpty()) {
        if (!runWithKeys(query,
                         yearTripsSql() + tripKey + QStringLiteral(" IN (") + placeholders(otherKeys.size()) +
                             QStringLiteral(") ORDER BY id ASC"),
                         otherKeys, errorText))
            return false;
        addTripRows(query, nullptr, tripSums);
        if (!finishRead(query, errorText))
            return false;
    }
    for (auto it = tripSums.cbegin(); it != tripSums.cend(); ++it)
        weeks[it.key()].trips = it.value();

    // the items of the year's payweeks come from the year's read; other forms are read here
    for (const QString& key : std::as_const(yearKeys))
        weeks[key].items = itemTotalsFromYear(lines, key);
    if (!otherKeys.isEmpty()) {
        if (!runWithKeys(query,
                         QStringLiteral("SELECT ") + itemKey +
                             QStringLiteral(", kind, amount FROM settlement_non_trip_items WHERE ") +
                             itemKey + QStringLiteral(" IN (") + placeholders(otherKeys.size()) +
                             QStringLiteral(") ORDER BY kind ASC, id ASC"),
                         otherKeys, errorText))
            return false;
        while (query.next()) {
            PayweekItemTotals& items = weeks[query.value(0).toString()].items;
            addItemAmount(items, query.value(1).toString(), storedNumber(query.value(2)));
        }
        if (!finishRead(query, errorText))
            return false;
    }

    const QStringList yearKeyList(yearKeys.cbegin(), yearKeys.cend());
    return loadEarlierFundGroups(db, yearKeyList, otherKeys, lines, weeks, errorText) &&
           loadEarlierAprsAndDates(db, keys, ownKey, lines, weeks, errorText);
}

// The distinct trimmed payweeks of the trips and the settlement lines (and the APR rows): the same set as
// the DISTINCT statements of each table joined by UNION, walked along the key indexes.
QString payweekUnionSql(QSqlDatabase& db, bool withApr)
{
    // Builds one recursive statement with a list of distinct keys per table. UNION then drops
    // repeats between the tables, so a payweek with both trips and items comes out once.
    QStringList ctes{DatabaseSchema::distinctKeysCte(db, QStringLiteral("trip_weeks"),
                                                     QStringLiteral("trips"), QStringLiteral("payweek")),
                     DatabaseSchema::distinctKeysCte(db, QStringLiteral("item_weeks"),
                                                     QStringLiteral("settlement_non_trip_items"),
                                                     QStringLiteral("settlement_date"))};
    QString select = QStringLiteral(" SELECT v AS pw FROM trip_weeks WHERE v IS NOT NULL UNION SELECT v FROM "
                                    "item_weeks WHERE v IS NOT NULL");
    // Includes payweeks that have nothing but an APR row. listPayweeksNewestFirst leaves them out,
    // while the candidates for the carry-over take them in.
    if (withApr) {
        ctes << DatabaseSchema::distinctKeysCte(db, QStringLiteral("apr_weeks"),
                                                QStringLiteral("settlement_meta"),
                                                QStringLiteral("settlement_date"));
        select += QStringLiteral(" UNION SELECT v FROM apr_weeks WHERE v IS NOT NULL");
    }
    // No order is set here. The result column is named pw, so that a caller can append ORDER BY
    // pw.
    return QStringLiteral("WITH RECURSIVE ") + ctes.join(QStringLiteral(", ")) + select;
}

bool collectPayweeks(QSqlDatabase& db, const QString& sql, QStringList& payweeks, QString& errorText);

// The entries of listAllPayweeks that can be of the year, in its order: those with the year's key and
// those without a four-digit key, both index ranges. The caller's year filter then keeps exactly the
// entries it would keep of the whole list.
bool yearCandidatesByIndex(QSqlDatabase& db, int year, QStringList& payweeks, QString& errorText)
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
              << from + DatabaseSchema::payweekHasYearKeySql(SqlDialect::of(db), QLatin1String(column)) +
                     QStringLiteral(" = 0") + notBlank;
    }
    return collectPayweeks(db, parts.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY pw ASC"),
                           payweeks, errorText);
}

// The same entries as listYearCandidates, in its order, with the year's keys of the trips and the lines
// taken from the year's reads: only the APR rows of the year and the payweeks without a year key are read.
bool yearCandidatesFromReads(QSqlDatabase& db, const YearFundLines& lines, const YearTrips& yearTrips,
                             QStringList& payweeks, QString& errorText)
{
    errorText.clear();
    payweeks.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSet<QString> seen;
    QStringList values;
    const auto add = [&seen, &values](const QString& value) {
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            values.append(value);
        }
    };
    for (auto it = yearTrips.keyBegin(); it != yearTrips.keyEnd(); ++it)
        add(*it);
    for (auto it = lines.weekItemCounts.keyBegin(); it != lines.weekItemCounts.keyEnd(); ++it)
        add(*it);
    QStringList parts;
    const QString metaKey = DatabaseSchema::payweekKeySql(QStringLiteral("settlement_date"));
    parts << QStringLiteral("SELECT DISTINCT ") + metaKey +
                 QStringLiteral(" AS pw FROM settlement_meta WHERE ") +
                 DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date")) + QStringLiteral(" = '") +
                 yearKeyText(lines.year) + QStringLiteral("' AND ") + metaKey + QStringLiteral(" <> ''");
    for (const auto& [table, column] :
         {std::pair{"trips", "payweek"}, std::pair{"settlement_non_trip_items", "settlement_date"},
          std::pair{"settlement_meta", "settlement_date"}}) {
        const QString key = DatabaseSchema::payweekKeySql(QLatin1String(column));
        parts << QStringLiteral("SELECT DISTINCT ") + key + QStringLiteral(" AS pw FROM ") +
                     QLatin1String(table) + QStringLiteral(" WHERE ") +
                     DatabaseSchema::payweekHasYearKeySql(SqlDialect::of(db), QLatin1String(column)) +
                     QStringLiteral(" = 0 AND ") + key + QStringLiteral(" <> ''");
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(parts.join(QStringLiteral(" UNION "))))
        return fail(query, errorText);
    while (query.next())
        add(query.value(0).toString());
    // the order of ORDER BY pw: the BINARY collation's
    std::sort(values.begin(), values.end(), utf8Less);
    for (const QString& value : std::as_const(values)) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            payweeks.append(trimmed);
    }
    return true;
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
    return finishRead(query, errorText);
}

// One week's share of a yearly percentage: an APR of 5.2 on a base of 1000 gives 5.2 / 100 * 1000
// / 52, which is 1.00. A negative base gives negative interest. The result is not rounded.
double interestOf(double apr, double base)
{
    return (base != 0.0 && apr != 0.0) ? apr / 100.0 * base / 52.0 : 0.0;
}

// Net of an earlier payweek from its trips and items; a failed read is the caller's error, never a zero.
bool netOf(QSqlDatabase& db, const QString& payweek, double& net, QString& errorText)
{
    net = 0.0;
    QList<PayweekTripRow> tripRows;
    QList<PayweekItemRow> itemRows;
    PayweekTripTotals trips;
    PayweekItemTotals items;
    if (!loadPayweekTrips(db, payweek, tripRows, trips, errorText) ||
        !loadPayweekItems(db, payweek, itemRows, items, errorText))
        return false;
    net = computePayweekBasics(trips, items).net;
    return true;
}

// Takes one more week into the carry-over. From -100, a week of 60 leaves -40; a following week of
// 70 would make 30, which becomes 0. A surplus is therefore not saved up against later shortfalls,
// and the order of the weeks matters.
double addToCarry(double carry, double netWithInterest)
{
    carry += netWithInterest;
    // only a shortfall travels on to the next payweek
    return carry >= 0 ? 0.0 : carry;
}

} // namespace

int settlementYearOf(const QString& payweek)
{
    // Callers test the result with year > 0, so 0 stands for a text that is no date.
    const QDate date = parsePayweekDate(payweek);
    return date.isValid() ? date.year() : 0;
}

void sortPayweeksNewestFirst(QStringList& payweeks)
{
    PayweekOrder::sortDatesFirst(payweeks, &parsePayweekDate, true);
}

// The carry-over rests on this order: the weeks in front of the selected one are cut from the
// sorted list and added up as they stand.
void sortPayweeksOldestFirst(QStringList& payweeks)
{
    PayweekOrder::sortDatesFirst(payweeks, &parsePayweekDate, false);
}

bool listPayweeksNewestFirst(QSqlDatabase& db, QStringList& payweeks, QString& errorText)
{
    // in text order before the date sort, as SQLite's UNION gives them: weeks of one date keep that order
    if (!collectPayweeks(db, payweekUnionSql(db, false) + QStringLiteral(" ORDER BY pw ASC"), payweeks,
                         errorText))
        return false;
    sortPayweeksNewestFirst(payweeks);
    return true;
}

// The list can hold payweeks of other years, namely those without a year key, so the caller still
// has to filter it with settlementYearOf.
bool listYearCandidates(QSqlDatabase& db, int year, QStringList& payweeks, QString& errorText)
{
    return yearCandidatesByIndex(db, year, payweeks, errorText);
}

bool listYearCandidates(QSqlDatabase& db, const YearFundLines& lines, QStringList& payweeks,
                        QString& errorText)
{
    // The trips are read just for their payweeks and dropped on return. carryoverInterest does the
    // two steps itself, so that it can use the same read again for the carry-over.
    YearTrips yearTrips;
    payweeks.clear();
    if (!DatabaseLocator::requireOpen(db, errorText) || !readYearTrips(db, lines.year, yearTrips, errorText))
        return false;
    return yearCandidatesFromReads(db, lines, yearTrips, payweeks, errorText);
}

bool listAllPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText)
{
    // The order is that of the texts, not of the dates: "01/05/2026" comes before "12/28/2025".
    // Callers that need dates in order sort the list themselves.
    return collectPayweeks(db, payweekUnionSql(db, true) + QStringLiteral(" ORDER BY pw ASC"), payweeks,
                           errorText);
}

bool loadPayweekTrips(QSqlDatabase& db, const QString& payweek, QList<PayweekTripRow>& rows,
                      PayweekTripTotals& totals, QString& errorText)
{
    errorText.clear();
    rows.clear();
    totals = PayweekTripTotals();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "SELECT id, trip_no, payweek, total_miles, total_revenue, total_cost, net_revenue, "
            "cpm, trip_hours, net_per_hour FROM trips WHERE TRIM(COALESCE(payweek,'')) = ? "
            "ORDER BY id ASC")))
        return fail(query, errorText);
    query.addBindValue(payweek.trimmed());
    if (!query.exec())
        return fail(query, errorText);
    while (query.next()) {
        PayweekTripRow row;
        bool idOk = false;
        row.id = databaseValueText(query.value(0)).trimmed().toInt(&idOk);
        if (!idOk)
            row.id = 0;
        row.tripNo = databaseValueText(query.value(1));
        row.payweek = databaseValueText(query.value(2));
        row.miles = StoredNumber::fromShownValue(query.value(3));
        row.revenue = StoredNumber::fromShownValue(query.value(4));
        row.cost = StoredNumber::fromShownValue(query.value(5));
        row.net = StoredNumber::fromShownValue(query.value(6));
        row.cpm = StoredNumber::fromShownValue(query.value(7));
        row.hours = StoredNumber::fromShownValue(query.value(8));
        row.netPerHour = StoredNumber::fromShownValue(query.value(9));
        rows.append(row);
        totals.totalMiles += storedNumber(query.value(3));
        totals.tripRevenue += storedNumber(query.value(4));
        totals.tripCost += storedNumber(query.value(5));
        totals.tripNet += storedNumber(query.value(6));
        ++totals.tripCount;
    }
    return finishRead(query, errorText);
}

bool loadPayweekItems(QSqlDatabase& db, const QString& payweek, QList<PayweekItemRow>& rows,
                      PayweekItemTotals& totals, QString& errorText)
{
    errorText.clear();
    rows.clear();
    totals = PayweekItemTotals();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("SELECT id, settlement_date, kind, name, amount FROM settlement_non_trip_items "
                           "WHERE TRIM(COALESCE(settlement_date,'')) = ? ORDER BY kind ASC, id ASC")))
        return fail(query, errorText);
    query.addBindValue(payweek.trimmed());
    if (!query.exec())
        return fail(query, errorText);
    while (query.next()) {
        PayweekItemRow row;
        row.id = query.value(0).toLongLong();
        row.payweek = databaseValueText(query.value(1));
        row.kind = databaseValueText(query.value(2));
        row.name = databaseValueText(query.value(3));
        row.amount = StoredNumber::fromShownValue(query.value(4));
        rows.append(row);
        addItemAmount(totals, query.value(2).toString(), storedNumber(query.value(4)));
    }
    return finishRead(query, errorText);
}

namespace {

// the payweek's (kind, name) groups as readFundActivity reads them
bool readItemGroups(QSqlDatabase& db, const QString& key, QList<PayweekItemGroup>& groups, QString& errorText)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runWithValues(query,
                       QStringLiteral("SELECT kind, name, SUM(") +
                           SqlDialect::of(db).numberOrNull(QStringLiteral("amount")) +
                           QStringLiteral(") AS total FROM settlement_non_trip_items WHERE "
                                          "TRIM(COALESCE(settlement_date,'')) = ? GROUP BY kind, name"),
                       {key}, errorText))
        return false;
    while (query.next())
        groups.append({query.value(0).toString().trimmed().toLower(),
                       query.value(1).toString().trimmed().toLower(), storedNumber(query.value(2))});
    if (!finishRead(query, errorText)) {
        groups.clear();
        return false;
    }
    return true;
}

} // namespace

bool loadPayweekItems(QSqlDatabase& db, const QString& payweek, QList<PayweekItemRow>& rows,
                      PayweekItemTotals& totals, QList<PayweekItemGroup>& groups, QString& errorText)
{
    errorText.clear();
    rows.clear();
    groups.clear();
    totals = PayweekItemTotals();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    // on the files a statement costs no round trip, and SQLite reads the compound one without the key
    // index: the rows and the sums are read apart there
    if (SqlDialect::of(db).kind() != SqlDialect::Kind::Postgres)
        return loadPayweekItems(db, payweek, rows, totals, errorText) &&
               readItemGroups(db, payweek.trimmed(), groups, errorText);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // the rows in the order of kind and id, then the groups in the order of kind and name (id NULL)
    const QString where =
        QStringLiteral(" FROM settlement_non_trip_items WHERE TRIM(COALESCE(settlement_date,'')) = ?");
    if (!runWithValues(
            query,
            QStringLiteral("SELECT 0 AS part, id, settlement_date, kind, name, amount, NULL AS total") +
                where + QStringLiteral(" UNION ALL SELECT 1, NULL, NULL, kind, name, NULL, SUM(") +
                SqlDialect::of(db).numberOrNull(QStringLiteral("amount")) + QStringLiteral(")") + where +
                QStringLiteral(" GROUP BY kind, name ORDER BY 1, 4, 2, 5"),
            {payweek.trimmed(), payweek.trimmed()}, errorText))
        return false;
    while (query.next()) {
        if (query.value(0).toInt() == 1) {
            groups.append({query.value(3).toString().trimmed().toLower(),
                           query.value(4).toString().trimmed().toLower(), storedNumber(query.value(6))});
            continue;
        }
        PayweekItemRow row;
        row.id = query.value(1).toLongLong();
        row.payweek = databaseValueText(query.value(2));
        row.kind = databaseValueText(query.value(3));
        row.name = databaseValueText(query.value(4));
        row.amount = StoredNumber::fromShownValue(query.value(5));
        rows.append(row);
        addItemAmount(totals, query.value(3).toString(), storedNumber(query.value(5)));
    }
    if (!finishRead(query, errorText)) {
        rows.clear();
        groups.clear();
        totals = PayweekItemTotals();
        return false;
    }
    return true;
}

// The predicates and the YearFundLine member must be those of one fund: the first give the week's
// change, the second the balance through that week.
bool loadEmergencyFund(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText)
{
    return loadFund(db, payweek, &SettlementCategories::isEmergencyFundAddition,
                    &SettlementCategories::isEmergencyFundWithdrawal, &YearFundLine::emergency, fund,
                    errorText);
}

bool loadTireFund(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText)
{
    return loadFund(db, payweek, &SettlementCategories::isTireFundAddition,
                    &SettlementCategories::isTireFundWithdrawal, &YearFundLine::tire, fund, errorText);
}

bool loadPerformanceBond(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText)
{
    return loadFund(db, payweek, &SettlementCategories::isPerformanceBondAddition,
                    &SettlementCategories::isPerformanceBondWithdrawal, &YearFundLine::bond, fund, errorText);
}

namespace {

bool loadAllFunds(QSqlDatabase& db, const QString& payweek, const YearFundLines* lines,
                  FundActivity& emergencyFund, FundActivity& tireFund, FundActivity& performanceBond,
                  QString& errorText, const QList<PayweekItemGroup>* groups = nullptr)
{
    return loadFunds(
        db, payweek,
        {{&SettlementCategories::isEmergencyFundAddition, &SettlementCategories::isEmergencyFundWithdrawal,
          &emergencyFund, &YearFundLine::emergency},
         {&SettlementCategories::isTireFundAddition, &SettlementCategories::isTireFundWithdrawal, &tireFund,
          &YearFundLine::tire},
         {&SettlementCategories::isPerformanceBondAddition,
          &SettlementCategories::isPerformanceBondWithdrawal, &performanceBond, &YearFundLine::bond}},
        lines, errorText, groups);
}

} // namespace

bool loadPayweekFunds(QSqlDatabase& db, const QString& payweek, FundActivity& emergencyFund,
                      FundActivity& tireFund, FundActivity& performanceBond, QString& errorText)
{
    return loadAllFunds(db, payweek, nullptr, emergencyFund, tireFund, performanceBond, errorText);
}

// Saves reading the year again when its lines are already loaded. Lines of a different year than
// the payweek's do no harm to the figures: loadFunds ignores them and reads the right ones.
bool loadPayweekFunds(QSqlDatabase& db, const QString& payweek, const YearFundLines& lines,
                      FundActivity& emergencyFund, FundActivity& tireFund, FundActivity& performanceBond,
                      QString& errorText)
{
    return loadAllFunds(db, payweek, &lines, emergencyFund, tireFund, performanceBond, errorText);
}

bool loadPayweekFunds(QSqlDatabase& db, const QString& payweek, const YearFundLines& lines,
                      const QList<PayweekItemGroup>& groups, FundActivity& emergencyFund,
                      FundActivity& tireFund, FundActivity& performanceBond, QString& errorText)
{
    return loadAllFunds(db, payweek, &lines, emergencyFund, tireFund, performanceBond, errorText, &groups);
}

namespace {

// How a line of one stored kind and name counts: as revenue or expense, and its sign for each fund.
struct LineRule
{
    int kind = 0; // 1 revenue, -1 expense, 0 other
    std::array<int, 3> signs{};
};

LineRule classifyLine(const QString& rawKind, const QString& rawName)
{
    const QString kind = rawKind.trimmed().toLower();
    const QString name = rawName.trimmed().toLower();
    LineRule made;
    made.kind = kind == QLatin1String("revenue") ? 1 : (kind == QLatin1String("expense") ? -1 : 0);
    made.signs = {fundSign(kind, name, &SettlementCategories::isEmergencyFundAddition,
                           &SettlementCategories::isEmergencyFundWithdrawal),
                  fundSign(kind, name, &SettlementCategories::isTireFundAddition,
                           &SettlementCategories::isTireFundWithdrawal),
                  fundSign(kind, name, &SettlementCategories::isPerformanceBondAddition,
                           &SettlementCategories::isPerformanceBondWithdrawal)};
    return made;
}

// A year has a handful of distinct kinds and names: each is classified once, not once per line.
class LineRules
{
public:
    const LineRule& of(const QString& rawKind, const QString& rawName)
    {
        if (!m_haveRule || rawKind != m_lastKind || rawName != m_lastName) {
            m_haveRule = true;
            m_lastKind = rawKind;
            m_lastName = rawName;
            m_rule = lookUp(rawKind, rawName);
        }
        return m_rule;
    }

private:
    LineRule lookUp(const QString& rawKind, const QString& rawName)
    {
        // a week's lines come in the same order week after week: the next entry is the likely one
        for (qsizetype step = 1; step <= m_listed.size(); ++step) {
            const qsizetype at = (m_lastListed + step) % m_listed.size();
            const KnownRule& entry = m_listed.at(at);
            if (entry.kind == rawKind && entry.name == rawName) {
                m_lastListed = at;
                return entry.rule;
            }
        }
        const QString kindName = m_listed.size() < kListedRules ? QString() : rawKind + QChar(0) + rawName;
        if (!kindName.isNull()) {
            const auto found = m_rules.constFind(kindName);
            if (found != m_rules.constEnd())
                return found.value();
        }
        const LineRule made = classifyLine(rawKind, rawName);
        if (kindName.isNull()) {
            m_listed.append({rawKind, rawName, made});
            m_lastListed = m_listed.size() - 1;
        } else {
            m_rules.insert(kindName, made);
        }
        return made;
    }

    // a year's few kinds and names are looked up in a short list; a file with many falls back to a hash
    struct KnownRule
    {
        QString kind;
        QString name;
        LineRule rule;
    };
    static constexpr qsizetype kListedRules = 32;
    QList<KnownRule> m_listed;
    qsizetype m_lastListed = -1;
    QHash<QString, LineRule> m_rules;
    QString m_lastKind;
    QString m_lastName;
    bool m_haveRule = false;
    LineRule m_rule;
};

// Gathers the year's lines row by row: the items by week, the fund lines with their date texts, the
// names that move a fund.
class YearLinesReader
{
public:
    explicit YearLinesReader(YearFundLines& lines) : m_lines(lines) {}

    // one row of SELECT week key, kind, name, amount, id
    void read(const QSqlQuery& query)
    {
        const QString week = query.value(0).toString();
        const QVariant storedKind = query.value(1);
        const QString rawKind = storedKind.toString();
        const QString rawName = query.value(2).toString();
        const double amount = storedNumber(query.value(3));
        if (!m_weekItems || week != m_lastWeek) {
            m_lastWeek = week;
            m_weekItems = &m_lines.weekItems[week];
            m_weekCount = &m_lines.weekItemCounts[week];
        }
        ++*m_weekCount;
        const LineRule& rule = m_rules.of(rawKind, rawName);
        if (rule.kind != 0)
            m_weekItems->append(itemOf(storedKind, rawKind, query.value(4).toLongLong(), rule, amount));
        if (rule.signs[0] == 0 && rule.signs[1] == 0 && rule.signs[2] == 0)
            return; // adds nothing to any balance
        if (rule.signs[0] != 0 || rule.signs[2] != 0)
            noteFundName(query.value(2), rawName);
        YearFundLine line;
        line.emergency = signedBy(rule.signs[0], amount);
        line.tire = signedBy(rule.signs[1], amount);
        line.bond = signedBy(rule.signs[2], amount);
        m_lines.lines.append(line);
        m_dateTexts.append(week);
        if ((m_distinctDates.isEmpty() || m_distinctDates.constLast() != week) &&
            !m_seenDates.contains(week)) {
            m_seenDates.insert(week);
            m_distinctDates.append(week);
        }
    }

    const QStringList& distinctDates() const { return m_distinctDates; }

    void setDateKeys(const QHash<QString, QString>& dates)
    {
        for (qsizetype i = 0; i < m_lines.lines.size(); ++i)
            m_lines.lines[i].dateKey = dates.value(m_dateTexts.at(i));
    }

private:
    static YearItemLine itemOf(const QVariant& storedKind, const QString& rawKind, qint64 id,
                               const LineRule& rule, double amount)
    {
        YearItemLine item;
        // the driver gives a text as a string and a blob as bytes; numbers and NULL are never kinds
        // that sum, so their class only needs to sort them first
        item.kindClass = storedKind.isNull()                            ? 0
                         : storedKind.typeId() == QMetaType::QString    ? 2
                         : storedKind.typeId() == QMetaType::QByteArray ? 3
                                                                        : 1;
        item.kind = rawKind;
        item.id = id;
        item.revenue = rule.kind > 0;
        item.amount = amount;
        return item;
    }

    void noteFundName(const QVariant& storedName, const QString& rawName)
    {
        if (storedName.typeId() == QMetaType::QByteArray) {
            if (!m_blobFundNames.contains(storedName.toByteArray())) {
                m_blobFundNames.insert(storedName.toByteArray());
                m_lines.fundNames << storedName;
            }
        } else if (!m_textFundNames.contains(rawName)) {
            m_textFundNames.insert(rawName);
            m_lines.fundNames << QVariant(rawName);
        }
    }

    YearFundLines& m_lines;
    LineRules m_rules;
    QString m_lastWeek;
    QList<YearItemLine>* m_weekItems = nullptr;
    int* m_weekCount = nullptr;
    QStringList m_dateTexts;
    QStringList m_distinctDates;
    QSet<QString> m_seenDates;
    QSet<QString> m_textFundNames;
    QSet<QByteArray> m_blobFundNames;
};

} // namespace

bool loadYearFundLines(QSqlDatabase& db, int year, YearFundLines& lines, QString& errorText,
                       const QStringList& alsoDate)
{
    errorText.clear();
    lines = YearFundLines();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    if (year <= 0)
        return true;
    // insertion order is the order of the balance statement, with or without the year index
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT ") +
                       DatabaseSchema::payweekKeySql(QStringLiteral("settlement_date")) +
                       QStringLiteral(", kind, name, amount, id FROM settlement_non_trip_items WHERE ") +
                       yearKeyFilter() + QStringLiteral(" ORDER BY ") + SqlDialect::of(db).insertionOrder()))
        return fail(query, errorText);
    query.addBindValue(yearKeyText(year));
    if (!query.exec())
        return fail(query, errorText);
    YearLinesReader reader(lines);
    while (query.next())
        reader.read(query);
    if (!finishRead(query, errorText)) {
        lines = YearFundLines();
        return false;
    }
    query.finish();
    QStringList texts = reader.distinctDates();
    for (const QString& text : alsoDate)
        if (!text.trimmed().isEmpty() && !texts.contains(text.trimmed()))
            texts << text.trimmed();
    QHash<QString, QString> dates;
    if (!positionalDates(db, texts, dates, errorText)) {
        lines = YearFundLines();
        return false;
    }
    reader.setDateKeys(dates);
    for (const QString& text : std::as_const(texts))
        lines.datedTexts.insert(text, dates.value(text));
    lines.year = year;
    return true;
}

bool loadPayweekFuel(QSqlDatabase& db, const QString& payweek, PayweekFuelSummary& fuel, QString& errorText)
{
    errorText.clear();
    fuel = PayweekFuelSummary();
    QString key;
    if (!checkPayweek(db, payweek, key, errorText))
        return false;
    QSqlQuery query(db);
    const SqlDialect dialect = SqlDialect::of(db);
    const QString typeKey = dialect.groupedValue(QStringLiteral("tdi.item_type"),
                                                 QStringLiteral("TRIM(COALESCE(tdi.item_type,''))"));
    // the rows summed in the order SQLite reads them along its indexes: trips by id, then each trip's
    // rows by group name and id, so both storages give the same last bits
    const auto sum = [&dialect](const char* column) {
        return dialect.sumInOrder(dialect.number(QLatin1String(column)),
                                  QStringLiteral("t.id, tdi.group_name, tdi.id"));
    };
    if (!query.prepare(
            QStringLiteral("SELECT ") + typeKey + QStringLiteral(", ") + sum("tdi.cost") +
            QStringLiteral(" AS cost_total, ") + sum("tdi.discount") +
            QStringLiteral(" AS discount_total, ") + sum("tdi.gallons") +
            QStringLiteral(" AS gallons_total, COUNT(*) AS row_count FROM trip_detail_items tdi JOIN trips t "
                           "ON t.id = tdi.trip_id WHERE TRIM(COALESCE(t.payweek,'')) = ? AND "
                           "LOWER(TRIM(COALESCE(tdi.group_name,''))) = 'fuel' "
                           "GROUP BY TRIM(COALESCE(tdi.item_type,'')) ORDER BY ") +
            dialect.orderNoCase(typeKey)))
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
        fuel.netTotal += roundCents(cost - discount);
        fuel.gallonsTotal += gallons;
        fuel.detailRows += query.value(4).toInt();
        const FuelKinds::Kind kind = FuelKinds::kindOf(type);
        if (kind == FuelKinds::Kind::TruckFuel && gallons > 0)
            truckSum += cost - discount;
        else if (kind == FuelKinds::Kind::ReeferFuel && gallons > 0)
            reeferSum += cost - discount;
        else if (kind == FuelKinds::Kind::Def)
            fuel.defNet += roundCents(cost - discount);
    }
    if (!finishRead(query, errorText)) {
        fuel = PayweekFuelSummary();
        return false;
    }
    fuel.truckFuelNet = roundCents(truckSum);
    fuel.reeferFuelNet = roundCents(reeferSum);
    fuel.netPerGallon =
        fuel.gallonsTotal > 0 ? round4((fuel.costTotal - fuel.discountTotal) / fuel.gallonsTotal) : 0.0;
    return true;
}

bool loadPayweekApr(QSqlDatabase& db, const QString& payweek, double& apr, QString& errorText)
{
    apr = 0.0;
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runWithValues(
            query,
            QStringLiteral("SELECT ") + SqlDialect::of(db).number(QStringLiteral("apr")) +
                QStringLiteral(" FROM settlement_meta WHERE TRIM(COALESCE(settlement_date,'')) = ? "
                               "LIMIT 1"),
            {payweek.trimmed()}, errorText))
        return false;
    if (query.next())
        apr = storedNumber(query.value(0));
    return finishRead(query, errorText);
}

PayweekBasics computePayweekBasics(const PayweekTripTotals& trips, const PayweekItemTotals& items)
{
    PayweekBasics basics;
    basics.totalRevenue = roundCents(trips.tripRevenue + items.revenueTotal);
    basics.totalExpense = roundCents(trips.tripCost + items.expenseTotal);
    basics.net = roundCents(basics.totalRevenue - basics.totalExpense);
    basics.netCpm = perMile(basics.net, trips.totalMiles, PerMileUnit::RoundedCents);
    return basics;
}

bool previousCarryoverOneByOne(QSqlDatabase& db, const QStringList& earlierOldestFirst, double& carry,
                               QString& errorText)
{
    carry = 0.0;
    errorText.clear();
    double sum = 0.0;
    for (const QString& payweek : earlierOldestFirst) {
        FundActivity emergency;
        FundActivity bond;
        double apr = 0.0;
        double net = 0.0;
        if (!loadEmergencyFund(db, payweek, emergency, errorText) ||
            !loadPerformanceBond(db, payweek, bond, errorText) ||
            !loadPayweekApr(db, payweek, apr, errorText) || !netOf(db, payweek, net, errorText))
            return false;
        const double change = emergency.netChange + bond.netChange;
        const double prior = (emergency.balanceThrough + bond.balanceThrough) - change;
        sum = addToCarry(sum, net + interestOf(apr, change + prior));
    }
    carry = sum;
    return true;
}

bool previousCarryoverGrouped(QSqlDatabase& db, const QStringList& earlierOldestFirst, int settlementYear,
                              double& carry, QString& errorText)
{
    if (settlementYear <= 0)
        return previousCarryoverOneByOne(db, earlierOldestFirst, carry, errorText);
    carry = 0.0;
    YearFundLines lines;
    if (!loadYearFundLines(db, settlementYear, lines, errorText))
        return false;
    return previousCarryoverGrouped(db, earlierOldestFirst, lines, carry, errorText);
}

namespace {
bool carryoverFromYear(QSqlDatabase& db, const QStringList& earlierOldestFirst, const YearFundLines& lines,
                       const YearTrips* yearTrips, double& carry, QString& errorText,
                       const QString& ownKey = QString(), double* ownApr = nullptr);
} // namespace

bool previousCarryoverGrouped(QSqlDatabase& db, const QStringList& earlierOldestFirst,
                              const YearFundLines& lines, double& carry, QString& errorText)
{
    return carryoverFromYear(db, earlierOldestFirst, lines, nullptr, carry, errorText);
}

namespace {
// With ownApr, the APR of ownKey (the shown payweek) is read with the earlier weeks' APRs.
bool carryoverFromYear(QSqlDatabase& db, const QStringList& earlierOldestFirst, const YearFundLines& lines,
                       const YearTrips* yearTrips, double& carry, QString& errorText, const QString& ownKey,
                       double* ownApr)
{
    carry = 0.0;
    errorText.clear();
    QStringList keys;
    for (const QString& payweek : earlierOldestFirst)
        keys << payweek.trimmed();
    // the one-by-one loads take what the year's reads cannot (no year, a blank payweek) and report a
    // closed connection; a grouped read that fails is reported as it is
    if (lines.year <= 0 || keys.contains(QString()) || !DatabaseLocator::isOpenConnection(db)) {
        if (ownApr && !loadPayweekApr(db, ownKey, *ownApr, errorText))
            return false;
        return previousCarryoverOneByOne(db, earlierOldestFirst, carry, errorText);
    }
    QHash<QString, EarlierWeek> weeks;
    if (!loadEarlierWeeks(db, keys, ownApr ? ownKey : QString(), lines, yearTrips, weeks, errorText))
        return false;
    if (ownApr)
        *ownApr = weeks.value(ownKey).apr;
    // Lines in date order (a file written week by week holds them so): the lines a week takes in are the
    // first ones, and their sums in the statement's order are made once.
    QStringList datedKeys;
    QList<double> emergencySums{0.0};
    QList<double> bondSums{0.0};
    bool inDateOrder = true;
    for (const YearFundLine& line : lines.lines) {
        if (line.dateKey.isEmpty())
            continue;
        if (!datedKeys.isEmpty() && line.dateKey < datedKeys.constLast()) {
            inDateOrder = false;
            break;
        }
        datedKeys << line.dateKey;
        emergencySums << emergencySums.constLast() + line.emergency;
        bondSums << bondSums.constLast() + line.bond;
    }
    double sum = 0.0;
    for (const QString& key : std::as_const(keys)) {
        const EarlierWeek week = weeks.value(key);
        FundActivity emergency = week.emergency;
        FundActivity bond = week.bond;
        emergency.netChange = roundCents(emergency.added - emergency.withdrawn);
        bond.netChange = roundCents(bond.added - bond.withdrawn);
        // the balance sums in the statement's row order, so the figures match the one-by-one loads exactly
        if (!week.through.isEmpty() && inDateOrder) {
            const qsizetype taken =
                std::upper_bound(datedKeys.cbegin(), datedKeys.cend(), week.through) - datedKeys.cbegin();
            emergency.balanceThrough += emergencySums.at(taken);
            bond.balanceThrough += bondSums.at(taken);
        } else if (!week.through.isEmpty()) {
            for (const YearFundLine& line : lines.lines) {
                if (!line.dateKey.isEmpty() && line.dateKey <= week.through) {
                    emergency.balanceThrough += line.emergency;
                    bond.balanceThrough += line.bond;
                }
            }
        }
        const double change = emergency.netChange + bond.netChange;
        const double prior = (emergency.balanceThrough + bond.balanceThrough) - change;
        const double net = computePayweekBasics(week.trips, week.items).net;
        sum = addToCarry(sum, net + interestOf(week.apr, change + prior));
    }
    carry = sum;
    return true;
}

} // namespace

namespace {

bool carryoverInterest(QSqlDatabase& db, const QString& payweek, const YearFundLines* lines,
                       const PayweekBasics& basics, const FundActivity& emergencyFund,
                       const FundActivity& performanceBond, CarryoverInterest& result, QString& errorText)
{
    errorText.clear();
    result = CarryoverInterest();
    QString key;
    if (!checkPayweek(db, payweek, key, errorText))
        return false;
    result.settlementYear = settlementYearOf(key);
    // with the year's lines at hand, the year's trips are read once for the candidates and the carry-over,
    // and the payweek's APR comes with the earlier weeks' APRs
    const bool shared = result.settlementYear > 0 && lines && lines->year == result.settlementYear;
    if (!shared && !loadPayweekApr(db, key, result.apr, errorText)) {
        result = CarryoverInterest();
        return false;
    }

    YearTrips yearTrips;
    QStringList candidates;
    if (shared) {
        if (!readYearTrips(db, result.settlementYear, yearTrips, errorText) ||
            !yearCandidatesFromReads(db, *lines, yearTrips, candidates, errorText)) {
            result = CarryoverInterest();
            return false;
        }
    } else if (!(result.settlementYear > 0
                     ? yearCandidatesByIndex(db, result.settlementYear, candidates, errorText)
                     : listAllPayweeks(db, candidates, errorText))) {
        return false;
    }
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
    // a carry-over from earlier weeks that could not be read would be a wrong figure, not a missing one
    const bool carried = shared ? carryoverFromYear(db, earlier, *lines, &yearTrips, result.previousCarryover,
                                                    errorText, key, &result.apr)
                         : result.settlementYear > 0
                             ? previousCarryoverGrouped(db, earlier, result.settlementYear,
                                                        result.previousCarryover, errorText)
                             : previousCarryoverOneByOne(db, earlier, result.previousCarryover, errorText);
    if (!carried) {
        result = CarryoverInterest();
        return false;
    }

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

} // namespace

bool computeCarryoverInterest(QSqlDatabase& db, const QString& payweek, const PayweekBasics& basics,
                              const FundActivity& emergencyFund, const FundActivity& performanceBond,
                              CarryoverInterest& result, QString& errorText)
{
    // Without lines the year is read inside, which suits a single call.
    return carryoverInterest(db, payweek, nullptr, basics, emergencyFund, performanceBond, result, errorText);
}

bool computeCarryoverInterest(QSqlDatabase& db, const QString& payweek, const YearFundLines& lines,
                              const PayweekBasics& basics, const FundActivity& emergencyFund,
                              const FundActivity& performanceBond, CarryoverInterest& result,
                              QString& errorText)
{
    // The lines should be those of the payweek's year; others are not used, and the call then
    // reads for itself as the overload without lines does.
    return carryoverInterest(db, payweek, &lines, basics, emergencyFund, performanceBond, result, errorText);
}

} // namespace PayweekRepository
