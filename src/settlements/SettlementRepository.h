#pragma once

#include "common/PayweekDate.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One non-trip line of a payweek as Edit Settlement lists it.
struct SettlementItem
{
    qint64 id = 0;
    QString payweek; // settlement_date as stored
    QString kind;    // as stored
    QString name;
    double amount = 0.0; // the stored amount read as a number (text that is none reads 0)
};

// Reads and writes the non-trip items and the APR of a payweek for the Edit Settlement page.
namespace SettlementRepository {

bool listSettlementPayweeks(QSqlDatabase& db, QStringList& payweeks, QString& errorText);
bool listSettlementItems(QSqlDatabase& db, const QString& payweek, QList<SettlementItem>& rows,
                         double& revenueTotal, double& expenseTotal, QString& errorText);
bool insertSettlementItem(QSqlDatabase& db, const QString& payweek, const QString& kind, const QString& name,
                          double amount, QString& errorText);
bool updateSettlementItem(QSqlDatabase& db, int id, const QString& kind, const QString& name, double amount,
                          QString& errorText);
bool deleteSettlementItem(QSqlDatabase& db, int id, QString& errorText);
bool listSettlementItemNames(QSqlDatabase& db, int year, QStringList& names, QString& errorText);
bool loadSettlementApr(QSqlDatabase& db, const QString& payweek, double& apr, QString& errorText);
bool saveSettlementApr(QSqlDatabase& db, const QString& payweek, double apr, QString& errorText);

// "MM/dd/yyyy", "M/d/yyyy", then "yyyy-MM-dd"; invalid when none fits
QDate parseSettlementDate(const QString& text);

// Newest first: dates before other texts, later dates first, other texts greatest first.
void sortPayweeksNewestFirst(QStringList& payweeks);

} // namespace SettlementRepository
