#pragma once

#include "common/PayweekDate.h"
#include "common/StoredNumber.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Everything the View Payweek page shows about one payweek: its trips and non-trip items, the three
// funds with their current-year balance, fuel and DEF, and the carry-over with APR interest. Read only.

struct PayweekTripTotals
{
    double totalMiles = 0.0;
    double tripRevenue = 0.0;
    double tripCost = 0.0;
    double tripNet = 0.0;
    int tripCount = 0;
};

struct PayweekItemTotals
{
    double revenueTotal = 0.0;
    double expenseTotal = 0.0;
    int itemCount = 0;
};

struct FundActivity
{
    double added = 0.0;
    double withdrawn = 0.0;
    double netChange = 0.0;
    double balanceThrough = 0.0;
};

struct PayweekFuelSummary
{
    double truckFuelNet = 0.0;
    double reeferFuelNet = 0.0;
    double defNet = 0.0;
    double costTotal = 0.0;
    double discountTotal = 0.0;
    double netTotal = 0.0;
    double gallonsTotal = 0.0;
    double netPerGallon = 0.0;
    int detailRows = 0;
};

struct PayweekBasics
{
    double totalRevenue = 0.0;
    double totalExpense = 0.0;
    double net = 0.0;
    double netCpm = 0.0; // net cents per mile
};

struct CarryoverInterest
{
    int settlementYear = 0;
    double previousCarryover = 0.0;
    double previousFundBalance = 0.0;
    double fundChange = 0.0;
    double interestBase = 0.0;
    double apr = 0.0;
    double interest = 0.0;
    double totalBeforeInterest = 0.0;
    double totalAfterInterest = 0.0;
    double adjustedNet = 0.0;
    double carryoverForward = 0.0;
    double fundBalance = 0.0;
};

// The fund lines of one settlement year, each with its date as the balance statement reads it by
// position and its signed amount for each fund (+ addition, - withdrawal, 0 neither).
struct YearFundLine
{
    QString dateKey; // empty when the stored text is no date read by position
    double emergency = 0.0;
    double tire = 0.0;
    double bond = 0.0;
};

// A revenue or expense line of the year, with what SQLite's ORDER BY kind sorts it by.
struct YearItemLine
{
    int kindClass = 0; // 0 NULL, 1 number, 2 text, 3 blob, as SQLite orders the types
    QString kind;
    qint64 id = 0;
    bool revenue = false;
    double amount = 0.0;
};

struct YearFundLines
{
    int year = 0;              // 0: not loaded
    QList<YearFundLine> lines; // in the order of the balance statement
    // every line of the year by payweek key, for the item totals of the earlier payweeks
    QHash<QString, QList<YearItemLine>> weekItems;
    QHash<QString, int> weekItemCounts;
    // the stored names (text or blob, as stored) of the year's lines that move the Emergency Fund or the
    // Performance Bond: the only groups the earlier weeks' fund activity takes in
    QList<QVariant> fundNames;
    // every text dated with the lines (theirs and the ones asked for), with its date as the balance
    // statement reads it by position; empty when the text gives no date
    QHash<QString, QString> datedTexts;
};

// One trip of a payweek, in the table's columns.
struct PayweekTripRow
{
    int id = 0; // 0 when the stored id is no number
    QString tripNo;
    QString payweek; // as stored, untrimmed
    StoredNumber miles;
    StoredNumber revenue;
    StoredNumber cost;
    StoredNumber net;
    StoredNumber cpm; // cents per mile
    StoredNumber hours;
    StoredNumber netPerHour;
};

// One non-trip line of a payweek, as stored.
struct PayweekItemRow
{
    qint64 id = 0;
    QString payweek;
    QString kind;
    QString name;
    StoredNumber amount;
};

// The sum of a payweek's lines of one stored kind and name (both trimmed and in lower case here), as
// the funds' activity takes them in.
struct PayweekItemGroup
{
    QString kind;
    QString name;
    double total = 0.0;
};

namespace PayweekRepository {

using ::parsePayweekDate;
// year of parsePayweekDate, 0 when the text is no date
int settlementYearOf(const QString& payweek);

bool listPayweeksNewestFirst(QSqlDatabase& db, QStringList& payweeks, QString& errorText);
bool listAllPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText);
// The entries of listAllPayweeks that can be of the year (those with its year key and those without a
// four-digit one), in its order: read along the indexes, or with the year's keys taken from the year's
// lines and trips. Both give the same list.
bool listYearCandidates(QSqlDatabase& db, int year, QStringList& payweeks, QString& errorText);
bool listYearCandidates(QSqlDatabase& db, const YearFundLines& lines, QStringList& payweeks,
                        QString& errorText);
bool loadPayweekTrips(QSqlDatabase& db, const QString& payweek, QList<PayweekTripRow>& rows,
                      PayweekTripTotals& totals, QString& errorText);
bool loadPayweekItems(QSqlDatabase& db, const QString& payweek, QList<PayweekItemRow>& rows,
                      PayweekItemTotals& totals, QString& errorText);
// The same rows and totals, with the payweek's (kind, name) sums from the same read, in the order of
// the stored kind and name.
bool loadPayweekItems(QSqlDatabase& db, const QString& payweek, QList<PayweekItemRow>& rows,
                      PayweekItemTotals& totals, QList<PayweekItemGroup>& groups, QString& errorText);
bool loadEmergencyFund(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText);
bool loadTireFund(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText);
bool loadPerformanceBond(QSqlDatabase& db, const QString& payweek, FundActivity& fund, QString& errorText);
// The three fund loads at once: the payweek's lines and the year's lines read once for all three, with
// each fund's figures summed in the same row order as its own load.
bool loadPayweekFunds(QSqlDatabase& db, const QString& payweek, FundActivity& emergencyFund,
                      FundActivity& tireFund, FundActivity& performanceBond, QString& errorText);
// The year's fund lines, read once so the funds' balances and the carry-over need not read them again.
// The texts of alsoDate (a payweek the page shows) are dated in the same read as the lines' own.
bool loadYearFundLines(QSqlDatabase& db, int year, YearFundLines& lines, QString& errorText,
                       const QStringList& alsoDate = {});
// The same figures as the loads without lines; lines of another year are not used.
bool loadPayweekFunds(QSqlDatabase& db, const QString& payweek, const YearFundLines& lines,
                      FundActivity& emergencyFund, FundActivity& tireFund, FundActivity& performanceBond,
                      QString& errorText);
// The same figures, with the payweek's sums already read by loadPayweekItems.
bool loadPayweekFunds(QSqlDatabase& db, const QString& payweek, const YearFundLines& lines,
                      const QList<PayweekItemGroup>& groups, FundActivity& emergencyFund,
                      FundActivity& tireFund, FundActivity& performanceBond, QString& errorText);
bool loadPayweekFuel(QSqlDatabase& db, const QString& payweek, PayweekFuelSummary& fuel, QString& errorText);
// The payweek's APR; 0 (and true) when it has none.
bool loadPayweekApr(QSqlDatabase& db, const QString& payweek, double& apr, QString& errorText);
PayweekBasics computePayweekBasics(const PayweekTripTotals& trips, const PayweekItemTotals& items);
bool computeCarryoverInterest(QSqlDatabase& db, const QString& payweek, const PayweekBasics& basics,
                              const FundActivity& emergencyFund, const FundActivity& performanceBond,
                              CarryoverInterest& result, QString& errorText);
bool computeCarryoverInterest(QSqlDatabase& db, const QString& payweek, const YearFundLines& lines,
                              const PayweekBasics& basics, const FundActivity& emergencyFund,
                              const FundActivity& performanceBond, CarryoverInterest& result,
                              QString& errorText);

// The carry-over that reaches a payweek from the earlier payweeks of its year (oldest first): one by one
// with the full loads of each, or with the year's fund items read once; both give the same figures. A read
// that fails gives false with its reason and a carry of 0, never a carry computed without that week.
bool previousCarryoverOneByOne(QSqlDatabase& db, const QStringList& earlierOldestFirst, double& carry,
                               QString& errorText);
bool previousCarryoverGrouped(QSqlDatabase& db, const QStringList& earlierOldestFirst, int settlementYear,
                              double& carry, QString& errorText);
bool previousCarryoverGrouped(QSqlDatabase& db, const QStringList& earlierOldestFirst,
                              const YearFundLines& lines, double& carry, QString& errorText);

// Newest first / oldest first: dates before other texts; dates by date, other texts by plain text.
void sortPayweeksNewestFirst(QStringList& payweeks);
void sortPayweeksOldestFirst(QStringList& payweeks);

} // namespace PayweekRepository
