#include "csvimport/CsvImportFields.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

namespace CsvImportFields {
namespace {

struct FieldInfo
{
    Field field;
    const char* key;
    const char* label;
};

const FieldInfo kFields[] = {
    {Field::Ignore, "ignore", "(ignore)"},
    {Field::TripNumber, "trip_no", "Trip #"},
    {Field::Payweek, "payweek", "Payweek"},
    {Field::EmptyMiles, "empty_miles", "Empty Miles"},
    {Field::LoadedMiles, "loaded_miles", "Loaded Miles"},
    {Field::Linehaul, "linehaul", "Linehaul"},
    {Field::FuelSurcharge, "fusu", "FUSU"},
    {Field::CarrierPct, "carrier_pct", "Carrier %"},
    {Field::PayItem, "pay_item", "Pay Item"},
    {Field::CostItem, "cost_item", "Cost Item"},
    {Field::Stops, "stops", "Stops"},
    {Field::LineKind, "kind", "Kind"},
    {Field::Name, "name", "Name"},
    {Field::Amount, "amount", "Amount"},
    {Field::Date, "date", "Date"},
    {Field::Location, "location", "Location"},
    {Field::Product, "product", "Product"},
    {Field::Gallons, "gallons", "Gallons"},
    {Field::Discount, "discount", "Discount"},
    {Field::Net, "net", "Net"},
    {Field::PickupDate, "pickup_date", "Pickup Date"},
    {Field::PickupTime, "pickup_time", "Pickup Time"},
    {Field::DeliveryDate, "delivery_date", "Delivery Date"},
    {Field::DeliveryTime, "delivery_time", "Delivery Time"},
    {Field::Origin, "origin", "Origin"},
    {Field::Destination, "destination", "Destination"},
    {Field::Truck, "truck", "Truck"},
    {Field::Time, "time", "Time"},
    {Field::Price, "price", "Price"},
};

const FieldInfo& infoOf(Field field)
{
    for (const FieldInfo& info : kFields)
        if (info.field == field)
            return info;
    return kFields[0];
}

// Lower case, every run of other characters than letters, digits, "#" and "%" as one blank.
QString normalizedHeader(const QString& header)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9#%]+"));
    QString text = header.toLower();
    text.replace(other, QStringLiteral(" "));
    return text.simplified();
}

using WordTable = QList<std::pair<Field, QStringList>>;

const WordTable& wordsOf(Kind kind)
{
    const QStringList trip{
        QStringLiteral("trip #"),      QStringLiteral("trip"),    QStringLiteral("trip no"),
        QStringLiteral("trip number"), QStringLiteral("trip id"), QStringLiteral("load"),
        QStringLiteral("load #"),      QStringLiteral("load no"), QStringLiteral("load number"),
        QStringLiteral("order #"),     QStringLiteral("order")};
    const QStringList payweek{QStringLiteral("payweek"),         QStringLiteral("pay week"),
                              QStringLiteral("settlement date"), QStringLiteral("settlement"),
                              QStringLiteral("week ending"),     QStringLiteral("pay date"),
                              QStringLiteral("settlement week"), QStringLiteral("week")};
    static const WordTable trips{
        {Field::TripNumber, trip},
        {Field::Payweek, payweek},
        {Field::EmptyMiles,
         {QStringLiteral("empty miles"), QStringLiteral("empty"), QStringLiteral("deadhead"),
          QStringLiteral("deadhead miles"), QStringLiteral("dh miles"), QStringLiteral("dh")}},
        {Field::LoadedMiles,
         {QStringLiteral("loaded miles"), QStringLiteral("loaded"), QStringLiteral("miles"),
          QStringLiteral("loaded mi")}},
        {Field::Linehaul,
         {QStringLiteral("linehaul"), QStringLiteral("line haul"), QStringLiteral("linehaul pay")}},
        {Field::FuelSurcharge,
         {QStringLiteral("fusu"), QStringLiteral("fuel surcharge"), QStringLiteral("fsc"),
          QStringLiteral("surcharge")}},
        {Field::CarrierPct,
         {QStringLiteral("carrier %"), QStringLiteral("carrier pct"), QStringLiteral("carrier percent"),
          QStringLiteral("carrier percentage"), QStringLiteral("carrier")}},
        {Field::Stops, {QStringLiteral("stops")}},
    };
    static const WordTable lines{
        {Field::Payweek, payweek + QStringList{QStringLiteral("date")}},
        {Field::LineKind,
         {QStringLiteral("kind"), QStringLiteral("type"), QStringLiteral("revenue expense")}},
        {Field::Name,
         {QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("item"),
          QStringLiteral("line")}},
        {Field::Amount, {QStringLiteral("amount"), QStringLiteral("total"), QStringLiteral("value")}},
    };
    static const WordTable fuel{
        {Field::Date,
         {QStringLiteral("date"), QStringLiteral("purchase date"), QStringLiteral("transaction date"),
          QStringLiteral("trans date"), QStringLiteral("fuel date")}},
        {Field::Location,
         {QStringLiteral("location"), QStringLiteral("site"), QStringLiteral("truck stop"),
          QStringLiteral("merchant"), QStringLiteral("city")}},
        {Field::TripNumber,
         trip + QStringList{QStringLiteral("unit"), QStringLiteral("unit #"), QStringLiteral("unit number"),
                            QStringLiteral("truck #"), QStringLiteral("truck")}},
        {Field::Product,
         {QStringLiteral("product"), QStringLiteral("item"), QStringLiteral("type"),
          QStringLiteral("fuel type"), QStringLiteral("description")}},
        {Field::Gallons,
         {QStringLiteral("gallons"), QStringLiteral("qty"), QStringLiteral("quantity"), QStringLiteral("gal"),
          QStringLiteral("units")}},
        {Field::Amount,
         {QStringLiteral("amount"), QStringLiteral("total"), QStringLiteral("gross"), QStringLiteral("cost"),
          QStringLiteral("fuel cost"), QStringLiteral("gross amount")}},
        {Field::Discount,
         {QStringLiteral("discount"), QStringLiteral("disc"), QStringLiteral("savings"),
          QStringLiteral("rebate")}},
        {Field::Net, {QStringLiteral("net"), QStringLiteral("net amount"), QStringLiteral("net total")}},
    };
    switch (kind) {
    case Kind::Trips:
        return trips;
    case Kind::SettlementLines:
        return lines;
    case Kind::FuelPurchases:
        break;
    }
    return fuel;
}

QString settingsKey(Kind kind, const QStringList& headers)
{
    return QStringLiteral("csvImport/columnMatches/") + headerSetKey(kind, headers);
}

} // namespace

QList<Kind> kinds()
{
    return {Kind::Trips, Kind::SettlementLines, Kind::FuelPurchases};
}

QString kindLabel(Kind kind)
{
    switch (kind) {
    case Kind::Trips:
        return QStringLiteral("Trips");
    case Kind::SettlementLines:
        return QStringLiteral("Settlement Lines");
    case Kind::FuelPurchases:
        break;
    }
    return QStringLiteral("Fuel Purchases");
}

QString kindKey(Kind kind)
{
    switch (kind) {
    case Kind::Trips:
        return QStringLiteral("trips");
    case Kind::SettlementLines:
        return QStringLiteral("settlement_lines");
    case Kind::FuelPurchases:
        break;
    }
    return QStringLiteral("fuel_purchases");
}

QList<Field> fieldsOf(Kind kind)
{
    switch (kind) {
    case Kind::Trips:
        return {Field::Ignore,      Field::TripNumber, Field::Payweek,       Field::EmptyMiles,
                Field::LoadedMiles, Field::Linehaul,   Field::FuelSurcharge, Field::CarrierPct,
                Field::PayItem,     Field::CostItem,   Field::Stops};
    case Kind::SettlementLines:
        return {Field::Ignore, Field::Payweek, Field::LineKind, Field::Name, Field::Amount};
    case Kind::FuelPurchases:
        break;
    }
    return {Field::Ignore,  Field::Date,   Field::Location, Field::TripNumber, Field::Product,
            Field::Gallons, Field::Amount, Field::Discount, Field::Net};
}

QString fieldLabel(Field field)
{
    return QString::fromLatin1(infoOf(field).label);
}

QString fieldKey(Field field)
{
    return QString::fromLatin1(infoOf(field).key);
}

Field fieldForKey(const QString& key)
{
    for (const FieldInfo& info : kFields)
        if (key == QLatin1String(info.key))
            return info.field;
    return Field::Ignore;
}

ColumnMatch matchHeader(Kind kind, const QString& header)
{
    if (kind == Kind::Trips) {
        // "Pay: Detention", "Cost - Tolls": one item per column, named by the rest of the header
        static const QRegularExpression item(QStringLiteral("^\\s*(pay|cost)\\s*[:\\-]\\s*(.+?)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = item.match(header);
        if (m.hasMatch())
            return {m.captured(1).compare(QLatin1String("pay"), Qt::CaseInsensitive) == 0 ? Field::PayItem
                                                                                          : Field::CostItem,
                    m.captured(2)};
    }
    const QString normalized = normalizedHeader(header);
    if (normalized.isEmpty())
        return {};
    for (const auto& [field, words] : wordsOf(kind))
        for (const QString& word : words)
            if (normalized == word)
                return {field, QString()};
    return {};
}

QList<ColumnMatch> matchHeaders(Kind kind, const QStringList& headers, bool* remembered)
{
    QList<ColumnMatch> matches;
    const bool found = rememberedMatches(kind, headers, matches);
    if (remembered)
        *remembered = found;
    if (found)
        return matches;
    matches.clear();
    QList<Field> taken;
    for (const QString& header : headers) {
        ColumnMatch match = matchHeader(kind, header);
        // a field other than an item is read from one column; a second column of the same name is left out
        const bool single = match.field != Field::PayItem && match.field != Field::CostItem;
        if (single && match.field != Field::Ignore) {
            if (taken.contains(match.field))
                match = {};
            else
                taken << match.field;
        }
        matches << match;
    }
    return matches;
}

QString headerSetKey(Kind kind, const QStringList& headers)
{
    QStringList parts{kindKey(kind)};
    for (const QString& header : headers)
        parts << normalizedHeader(header);
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

void rememberMatches(Kind kind, const QStringList& headers, const QList<ColumnMatch>& matches)
{
    QStringList stored;
    for (const ColumnMatch& match : matches)
        stored << fieldKey(match.field) + QLatin1Char('|') + match.itemName;
    QSettings settings;
    settings.setValue(settingsKey(kind, headers), stored);
}

bool rememberedMatches(Kind kind, const QStringList& headers, QList<ColumnMatch>& matches)
{
    matches.clear();
    QSettings settings;
    const QStringList stored = settings.value(settingsKey(kind, headers)).toStringList();
    if (stored.size() != headers.size() || stored.isEmpty())
        return false;
    const QList<Field> allowed = fieldsOf(kind);
    for (const QString& entry : stored) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        const Field field = fieldForKey(entry.left(bar));
        matches << ColumnMatch{allowed.contains(field) ? field : Field::Ignore,
                               bar < 0 ? QString() : entry.mid(bar + 1)};
    }
    return true;
}

QString headerFor(const ColumnMatch& match)
{
    if (match.field == Field::PayItem)
        return QStringLiteral("Pay: ") + match.itemName;
    if (match.field == Field::CostItem)
        return QStringLiteral("Cost: ") + match.itemName;
    return fieldLabel(match.field);
}

} // namespace CsvImportFields
