#pragma once

#include "trips/TripFigures.h"

#include <QList>
#include <QString>
#include <QStringList>

// How a trip's fuel rows stand in its cost items: the fuel types, their synonyms, and the cost
// item per category that mirrors the fuel rows. The Trips page and anything that writes fuel rows
// into a stored trip follow these rules, so a trip reads the same however its fuel arrived.
namespace FuelCostItems {

struct CostTotal
{
    QString name;
    double amount = 0.0;
};

// "Truck Fuel", "Reefer Fuel", "Def"
const QStringList& fuelItemTypes();
QString normalizeFuelItemType(const QString& text);
// The cost item category of a fuel row's type ("DEF" for Def), or the text itself when it has none.
QString costItemNameForFuelType(const QString& text);
bool isFuelItemType(const QString& type);

// A cost item whose amount follows the fuel rows: it is replaced when the fuel is mirrored.
bool isMirroredCostItem(const QString& name);
// The net cost per category of the fuel rows, rounded to cents, zero totals left out.
QList<CostTotal> fuelCostTotals(const QList<FuelRow>& rows);

} // namespace FuelCostItems
