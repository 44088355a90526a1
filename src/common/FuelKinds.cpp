#include "common/FuelKinds.h"

#include <QRegularExpression>

namespace FuelKinds {
namespace {

bool has(const QString& lower, const QRegularExpression& pattern)
{
    return pattern.match(lower).hasMatch();
}

// fuel surcharge pay and a fuel advance are money, not fuel
bool isMoneyForFuel(const QString& lower)
{
    static const QRegularExpression money(
        QStringLiteral("\\bfuel\\s*(?:sur\\s*charge|surchg|sc|advance|adv)\\b|\\bfsc\\b"));
    return has(lower, money);
}

} // namespace

Kind kindNamedOnLine(const QString& lower)
{
    // OCR of a tight font may glue "TRUCKFUEL" and "REEFERFUEL" together
    static const QRegularExpression fuel(QStringLiteral("(?:\\b|truck|tractor|reefer)fuel"));
    // the product's own word decides before "fuel" does: "RFR FUEL" and "REEF FUEL" are reefer fuel
    static const QRegularExpression reefer(
        QStringLiteral("\\b(?:reefer|refrigerated|refrig|rfr|reef)(?:\\b|fuel)"));
    static const QRegularExpression truck(QStringLiteral("\\b(?:truck|tractor)\\s*fuel\\b"));
    static const QRegularExpression def(
        QStringLiteral("\\bdef\\b|\\bd\\.e\\.f\\b|diesel\\s+exhaust\\s+fluid"));
    if (has(lower, truck))
        return Kind::TruckFuel;
    if (has(lower, fuel))
        return has(lower, reefer) ? Kind::ReeferFuel : Kind::TruckFuel;
    if (has(lower, def))
        return Kind::Def;
    return Kind::Other;
}

Kind kindOf(const QString& name)
{
    // a scan's underscores and a typed name's dashes ("Diesel-Exhaust-Fluid", "_ULSD") are blanks
    QString lower = name.toLower();
    lower.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    if (isMoneyForFuel(lower))
        return Kind::Other;
    // the product's own word decides before "fuel" does: "DEF Fuel" is DEF; BDEF is bulk DEF
    static const QRegularExpression def(QStringLiteral("\\bexhaust\\s+fluid\\b|\\bb?def\\w{0,2}\\b"));
    if (has(lower, def))
        return Kind::Def;
    const Kind told = kindNamedOnLine(lower);
    if (told != Kind::Other)
        return told;
    static const QRegularExpression reefer(QStringLiteral("\\b(?:rfr|reef|reefer|refer)\\b"));
    static const QRegularExpression diesel(
        QStringLiteral("\\b(?:diesel|ulsd|dsl|lsd|trk|bio\\s*diesel|b\\d{1,2})\\b|#2\\s*(?:diesel|dsl)?"));
    if (has(lower, reefer))
        return Kind::ReeferFuel;
    if (has(lower, diesel))
        return Kind::TruckFuel;
    return Kind::Other;
}

QString itemType(Kind kind)
{
    switch (kind) {
    case Kind::TruckFuel:
        return QStringLiteral("Truck Fuel");
    case Kind::ReeferFuel:
        return QStringLiteral("Reefer Fuel");
    case Kind::Def:
        return QStringLiteral("Def");
    case Kind::Other:
        break;
    }
    return QString();
}

} // namespace FuelKinds
