#pragma once

#include "common/PayweekDate.h"
#include "data/RowRevision.h"

#include <QByteArray>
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
// The line as stored now and its fingerprint (the one a guarded update compares with); found false and
// the revision empty when there is no such line.
bool readSettlementItem(QSqlDatabase& db, int id, SettlementItem& item, bool& found, QByteArray& revision,
                        QString& errorText);
// updateSettlementItem in one transaction that first compares the line with loadedRevision (empty:
// overwrite whatever is stored). Changed: nothing written. Gone: nothing written, errorText says so.
// Same: written, revision the line's new fingerprint. Failed: errorText says why.
RowRevision::State updateLoadedSettlementItem(QSqlDatabase& db, int id, const QByteArray& loadedRevision,
                                              const QString& kind, const QString& name, double amount,
                                              QByteArray& revision, QString& errorText);
bool deleteSettlementItem(QSqlDatabase& db, int id, QString& errorText);
bool listSettlementItemNames(QSqlDatabase& db, int year, QStringList& names, QString& errorText);
bool loadSettlementApr(QSqlDatabase& db, const QString& payweek, double& apr, QString& errorText);
bool saveSettlementApr(QSqlDatabase& db, const QString& payweek, double apr, QString& errorText);

// "MM/dd/yyyy", "M/d/yyyy", then "yyyy-MM-dd"; invalid when none fits
QDate parseSettlementDate(const QString& text);

// Newest first: dates before other texts, later dates first, other texts greatest first.
void sortPayweeksNewestFirst(QStringList& payweeks);

} // namespace SettlementRepository
