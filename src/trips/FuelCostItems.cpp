#include "trips/FuelCostItems.h"

#include <QMap>
#include <QRegularExpression>

namespace {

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
    const QString key = typeKey(text);
    if (isOneOf(key, {"truck fuel", "truckfuel", "tractor fuel", "fuel truck"}))
        return QStringLiteral("Truck Fuel");
    if (isOneOf(key, {"reefer fuel", "reeferfuel", "fuel reefer"}))
        return QStringLiteral("Reefer Fuel");
    if (isOneOf(key, {"def", "diesel exhaust fluid", "def fluid"}))
        return QStringLiteral("Def");
    return text.trimmed();
}

QString costItemNameForFuelType(const QString& text)
{
    const QString key = typeKey(text);
    if (key.isEmpty())
        return QString();
    if (isOneOf(key, {"truck fuel", "truckfuel", "tractor fuel", "fuel truck"}))
        return QStringLiteral("Truck Fuel");
    if (isOneOf(key, {"reefer fuel", "reeferfuel", "fuel reefer"}))
        return QStringLiteral("Reefer Fuel");
    if (isOneOf(key, {"def", "diesel exhaust fluid", "def fluid"}))
        return QStringLiteral("DEF");
    if (isOneOf(key, {"truck wash", "truckwash"}))
        return QStringLiteral("Truck Wash");
    const auto has = [&key](const char* part) { return key.contains(QLatin1String(part)); };
    if (has("reefer") && has("fuel"))
        return QStringLiteral("Reefer Fuel");
    if ((has("truck") && has("fuel")) || (has("tractor") && has("fuel")))
        return QStringLiteral("Truck Fuel");
    if (key == QLatin1String("fuel"))
        return QStringLiteral("Truck Fuel");
    if (has("def") || has("diesel exhaust fluid"))
        return QStringLiteral("DEF");
    if (has("wash"))
        return QStringLiteral("Truck Wash");
    return text.trimmed();
}

bool isFuelItemType(const QString& type)
{
    const QString normalized = normalizeFuelItemType(type);
    for (const QString& known : fuelItemTypes())
        if (normalized.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isMirroredCostItem(const QString& name)
{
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
    QList<CostTotal> result;
    for (const CostTotal& item : costItems)
        if (!isMirroredCostItem(item.name))
            result.append(item);
    result.append(fuelCostTotals(fuelRows));
    return result;
}

} // namespace FuelCostItems
