/*
 * Turns fuel rows into the cost items that mirror them. A row's type is first mapped to a cost
 * item name, the net amounts are summed per name, and mirrorFuelIntoCostItems swaps the old fuel
 * items for those sums. The functions keep no state between calls, and the lists passed in are
 * left unchanged.
 */
#include "trips/FuelCostItems.h"

#include "common/FuelKinds.h"

#include <QMap>
#include <QRegularExpression>

namespace {

// Brings spellings to one form for comparing: " Truck_-Wash " becomes "truck wash". Runs of spaces
// are collapsed last, because the replaced underscores and hyphens can create them.
QString typeKey(const QString& text)
{
    QString key = text.trimmed().toLower();
    key.replace(QLatin1Char('_'), QLatin1Char(' '));
    key.replace(QLatin1Char('-'), QLatin1Char(' '));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    key.replace(spaces, QStringLiteral(" "));
    return key;
}

bool isOneOf(const QString& key, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (key == QLatin1String(name))
            return true;
    return false;
}

} // namespace

namespace FuelCostItems {

const QStringList& fuelItemTypes()
{
    static const QStringList types{QStringLiteral("Truck Fuel"), QStringLiteral("Reefer Fuel"),
                                   QStringLiteral("Def")};
    return types;
}

QString normalizeFuelItemType(const QString& text)
{
    // A text without a stored spelling comes back trimmed rather than being forced into a fuel
    // type.
    const QString stored = FuelKinds::itemType(FuelKinds::kindOf(text));
    return stored.isEmpty() ? text.trimmed() : stored;
}

QString costItemNameForFuelType(const QString& text)
{
    const QString key = typeKey(text);
    if (key.isEmpty())
        return QString();
    switch (FuelKinds::kindOf(text)) {
    case FuelKinds::Kind::TruckFuel:
        return QStringLiteral("Truck Fuel");
    case FuelKinds::Kind::ReeferFuel:
        return QStringLiteral("Reefer Fuel");
    case FuelKinds::Kind::Def:
        return QStringLiteral("DEF"); // the cost item has always been spelled in capitals
    case FuelKinds::Kind::Other:
        break;
    }
    // Any key containing "wash" ends up here, but only after the switch, so a recognised fuel kind
    // takes precedence.
    if (isOneOf(key, {"truck wash", "truckwash"}) || key.contains(QLatin1String("wash")))
        return QStringLiteral("Truck Wash");
    return text.trimmed();
}

bool isFuelItemType(const QString& type)
{
    return FuelKinds::kindOf(type) != FuelKinds::Kind::Other;
}

bool isMirroredCostItem(const QString& name)
{
    // The whole trimmed name must match: "def " is mirrored, "Truck Fuel Tax" is not.
    for (const char* fuelName : {"Truck Fuel", "Reefer Fuel", "DEF"})
        if (name.trimmed().compare(QLatin1String(fuelName), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<CostTotal> fuelCostTotals(const QList<FuelRow>& rows)
{
    QMap<QString, double> totals; // QString order is by character code: DEF, Reefer Fuel, Truck Fuel
    for (const FuelRow& row : rows) {
        const QString category = costItemNameForFuelType(row.itemType);
        if (!isMirroredCostItem(category))
            continue;
        // Each row is rounded before it is added, and the sum is rounded again below to remove
        // floating-point residue. Nets of 50.00 and -50.00 cancel, and that category is then left
        // out.
        const double net = roundCents(row.cost - row.discount);
        if (net != 0.0)
            totals[category] += net;
    }
    QList<CostTotal> result;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        const double total = roundCents(it.value());
        if (total != 0.0)
            result.append({it.key(), total});
    }
    return result;
}

bool hasFuelAmounts(const QList<FuelRow>& rows)
{
    for (const FuelRow& row : rows)
        if (row.cost != 0.0 || row.discount != 0.0 || row.gallons != 0.0)
            return true;
    return false;
}

bool fuelRowsReplaceCostItems(const QList<FuelRow>& fuelRows, bool hadStoredFuelRows)
{
    return hadStoredFuelRows || hasFuelAmounts(fuelRows);
}

QList<CostTotal> mirrorFuelIntoCostItems(const QList<CostTotal>& costItems, const QList<FuelRow>& fuelRows,
                                         bool hadStoredFuelRows)
{
    if (!fuelRowsReplaceCostItems(fuelRows, hadStoredFuelRows))
        return costItems;
    // Tolls 20 and Truck Fuel 300, with one truck fuel row of cost 250 and discount 10, become
    // Tolls 20 and Truck Fuel 240. With stored fuel rows before and none now, the fuel items just
    // disappear.
    QList<CostTotal> result;
    for (const CostTotal& item : costItems)
        if (!isMirroredCostItem(item.name))
            result.append(item);
    result.append(fuelCostTotals(fuelRows));
    return result;
}

} // namespace FuelCostItems
