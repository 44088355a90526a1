#pragma once

#include "trips/TripFigures.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The statements that store a trip and its four lists. None opens a transaction: the caller holds one
// (TransactionScope) around everything one user action writes. Each returns false with the driver's reason.
namespace TripWrites {

struct StopRow
{
    QString stopType;
    QString locationCode;
    QString earliestIso; // "yyyy-MM-ddTHH:mm:ss" or empty
    int order = 0;
    bool window = false;
    QString latestIso;
};

struct ItemRow
{
    QString name;
    double amount = 0.0;
};

// The 15 figures of the trips row, in the order of the statements' columns.
QVariantList tripRowValues(const QString& tripNumber, const QString& payweek, double emptyMiles,
                           double loadedMiles, double linehaul, double fusu, double carrierPct,
                           const TripFigures& figures, const TripHours& hours);
bool updateTrip(QSqlDatabase& db, int tripId, const QVariantList& values, QString& errorText);
// tripId receives the new row's id.
bool insertTrip(QSqlDatabase& db, const QVariantList& values, int& tripId, QString& errorText);

// Only the stored totals of the trip row (miles, revenue, cost, net, cost per mile, hours).
bool updateStoredTotals(QSqlDatabase& db, int tripId, const TripFigures& figures, const TripHours& hours,
                        QString& errorText);

bool replaceStops(QSqlDatabase& db, int tripId, const QList<StopRow>& stops, QString& errorText);
// table is "trip_pay_items" or "trip_cost_items"; anything else is refused.
bool replaceItems(QSqlDatabase& db, const QString& table, int tripId, const QList<ItemRow>& items,
                  QString& errorText);
bool replaceFuelRows(QSqlDatabase& db, int tripId, const QList<FuelRow>& rows, QString& errorText);

} // namespace TripWrites
