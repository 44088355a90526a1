#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a column of an imported CSV file holds: the three kinds of file, their fields, the header
// words that name each field, and the matches a driver chose, remembered per header set.
namespace CsvImportFields {

enum class Kind { Trips, SettlementLines, FuelPurchases };

enum class Field {
    Ignore,
    TripNumber,
    Payweek,
    EmptyMiles,
    LoadedMiles,
    Linehaul,
    FuelSurcharge,
    CarrierPct,
    PayItem,  // one pay item per column, named after the column
    CostItem, // one cost item per column, named after the column
    Stops,    // the program's own stop list (see CsvExport)
    LineKind, // revenue, expense or apr
    Name,
    Amount,
    Date,
    Location,
    Product,
    Gallons,
    Discount,
    Net,
    PickupDate, // the trip's first stop (shipper): its appointment
    PickupTime,
    DeliveryDate, // the trip's last stop (receiver): its appointment
    DeliveryTime,
    Origin,      // the first stop's place
    Destination, // the last stop's place
    Truck,       // the unit a fuel purchase was made for; never the trip
    Time,        // a fuel purchase's time of day
    Price,       // a fuel purchase's price per gallon
};

struct ColumnMatch
{
    Field field = Field::Ignore;
    QString itemName; // PayItem and CostItem: the item's name
    bool operator==(const ColumnMatch& other) const = default;
};

QList<Kind> kinds();
QString kindLabel(Kind kind);
// "trips", "settlement_lines", "fuel_purchases": the stored and remembered form
QString kindKey(Kind kind);

// The fields a file of this kind may carry, Ignore first.
QList<Field> fieldsOf(Kind kind);
QString fieldLabel(Field field);
QString fieldKey(Field field);
Field fieldForKey(const QString& key);

// The field a header names for this kind, from the table of header words carriers and card portals
// write ("Trip #", "Load No", "Tran Date", "Net Amt", "Empty Mi", ...; "Unit" and "Truck #" are the
// truck, never the trip). "Pay: Detention" and "Cost: Tolls" name items. Ignore when none.
ColumnMatch matchHeader(Kind kind, const QString& header);
// The remembered matches of this header set when the driver chose some before; else every column its
// best field, an exact name beating a partial one and each field taken by one column (a fuel file's
// City and State join its location name), a card or driver column recognised and left out.
QList<ColumnMatch> matchHeaders(Kind kind, const QStringList& headers, bool* remembered = nullptr);
// Drops the remembered matches of this header set: the next file with it is matched by its headers.
void forgetMatches(Kind kind, const QStringList& headers);

// The key of a header set: the kind and the headers without case, blanks or order of letters kept.
QString headerSetKey(Kind kind, const QStringList& headers);
void rememberMatches(Kind kind, const QStringList& headers, const QList<ColumnMatch>& matches);
bool rememberedMatches(Kind kind, const QStringList& headers, QList<ColumnMatch>& matches);

// The header text the exporter writes for a match (the words matchHeader reads back).
QString headerFor(const ColumnMatch& match);

} // namespace CsvImportFields
