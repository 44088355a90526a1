#pragma once

#include "totals/ChartPoint.h"
#include "totals/FuelAnalytics.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The figures of the Pay Totals page for a year or a payweek. Read-only. A read that fails gives false
// with the driver's reason, or a record whose errorText says why its figures are zeros; a blank scope
// is no failure and reads as zeros.
namespace PayTotalsRepository {

struct PayTotals
{
    int tripCount = 0;
    double tripRevenue = 0.0;
    double settlementRevenue = 0.0;
    double totalRevenue = 0.0;
    double tripExpenses = 0.0;
    double settlementExpenses = 0.0;
    double totalExpenses = 0.0;
    double netRevenue = 0.0;
    double totalMiles = 0.0;
    double cpmTotalRevenue = 0.0;
    double cpmNetRevenue = 0.0;
    QString errorText; // why the figures could not be read; they are zeros then
};

struct NonTripRow
{
    QString settlementDate;
    QString category;
    QString kind;
    QString itemName;
    double amount = 0.0;
    double netImpact = 0.0;
};

struct NonTripGroup
{
    QString category;
    QString kind;
    QString itemName; // "(blank)" for an empty name
    int rowCount = 0;
    double total = 0.0;
    double netImpact = 0.0;
};

struct NonTripTotals
{
    double settlementRevenue = 0.0;
    double settlementExpenses = 0.0;
    double netImpact = 0.0;
    double emergencyFundNet = 0.0;
    double tireFundNet = 0.0;
    double performanceBondNet = 0.0;
    double otherRevenue = 0.0;
    double otherExpense = 0.0;
    QList<NonTripGroup> groups;
    QList<NonTripRow> rows;
    QString errorText; // why the rows could not be read; the figures are zeros then
};

struct MetricDefinition
{
    QString key;
    QString label;
};

inline const QString kBlankItemName = QStringLiteral("(blank)");

bool listYears(QSqlDatabase& db, QStringList& years, QString& errorText);
bool listYearPayweeks(QSqlDatabase& db, const QString& year, QStringList& payweeks, QString& errorText);

PayTotals yearTotals(QSqlDatabase& db, const QString& year);
PayTotals payweekTotals(QSqlDatabase& db, const QString& payweek);
// The totals of many payweeks (trimmed texts) at once, keyed by the payweek, each as payweekTotals gives
// it; a payweek without trips or lines is left out.
bool groupedPayweekTotals(QSqlDatabase& db, const QStringList& payweeks, QHash<QString, PayTotals>& weeks,
                          QString& errorText);

NonTripTotals yearNonTripTotals(QSqlDatabase& db, const QString& year);
NonTripTotals payweekNonTripTotals(QSqlDatabase& db, const QString& payweek);
NonTripTotals nonTripTotals(QSqlDatabase& db, const QString& filterSql, const QVariantList& bindValues);

// Every metric that can be broken down week by week, in display order.
const QList<MetricDefinition>& metricDefinitions();
QString metricLabel(const QString& key);

// One point per payweek of the year, also for weeks whose value is 0. Computes the whole year in one
// or two grouped queries. A blank year or key is an empty series (and true).
bool weeklySeries(QSqlDatabase& db, const QString& year, const QString& metricKey, QList<ChartPoint>& series,
                  QString& errorText);
// The same series computed one payweek at a time through the payweek totals; the reference the
// grouped form must agree with.
bool weeklySeriesByPayweek(QSqlDatabase& db, const QString& year, const QString& metricKey,
                           QList<ChartPoint>& series, QString& errorText);
bool weeklyBreakdownText(QSqlDatabase& db, const QString& year, const QString& metricKey, QString& text,
                         QString& errorText);
// The same report of a series already computed, so a popup that shows both need not compute it twice.
QString weeklyBreakdownText(const QString& year, const QString& metricKey, const QList<ChartPoint>& series);

} // namespace PayTotalsRepository
