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

// A cost item named after a fuel category (Truck Fuel, Reefer Fuel, DEF): once the trip has fuel rows,
// its amount follows them. A truck wash or any other cost is no fuel and is never touched.
bool isMirroredCostItem(const QString& name);
// The net cost per fuel category of the fuel rows, rounded to cents, zero totals left out; rows of
// any other type add nothing.
QList<CostTotal> fuelCostTotals(const QList<FuelRow>& rows);

// Whether any fuel row carries a cost, discount or gallons.
bool hasFuelAmounts(const QList<FuelRow>& rows);
// The fuel cost items follow the fuel rows only when the trip has fuel rows: on screen (or just
// imported), or stored before (so removing every fuel row also removes what they mirrored). A trip
// that never had fuel rows keeps the fuel cost items typed by hand.
bool fuelRowsReplaceCostItems(const QList<FuelRow>& fuelRows, bool hadStoredFuelRows);
// The cost items after mirroring: unchanged when the fuel rows do not replace them; otherwise the
// fuel category items removed (the others keep their order) and one item per category total appended.
QList<CostTotal> mirrorFuelIntoCostItems(const QList<CostTotal>& costItems, const QList<FuelRow>& fuelRows,
                                         bool hadStoredFuelRows);

} // namespace FuelCostItems
