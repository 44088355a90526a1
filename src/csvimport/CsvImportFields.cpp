/*
 * Decides which field each column of a CSV file feeds and keeps chosen matches in QSettings.
 * matchHeaders takes the stored matches if rememberedMatches finds a full set; otherwise
 * bestMatches splits the headers into words, scores them against the word table of the kind and
 * hands out columns from the highest score down. In trips files, headers such as "Pay: Detention"
 * are settled before the scoring. Stored matches are found by a hash of the kind and the headers
 * and hold the keys of kFields, so changing either form loses what was stored before.
 */
#include "csvimport/CsvImportFields.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>

namespace CsvImportFields {
namespace {

// One row per field, read in both directions: infoOf goes from the field to its texts, fieldForKey
// from the key back to the field.
struct FieldInfo
{
    Field field;
    // Stored in the settings by rememberMatches. A key that is renamed here is no longer found by
    // fieldForKey, and the columns stored with it come back as Ignore.
    const char* key;
    // Also the column header that headerFor gives, so it has to stay among the words of the tables
    // below or a file written with it is not matched on the way back.
    const char* label;
};

// Ignore has to stay the first row, because infoOf falls back to kFields[0].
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

// The reference points into the static array, so it stays valid for as long as the program runs.
const FieldInfo& infoOf(Field field)
{
    for (const FieldInfo& info : kFields)
        if (info.field == field)
            return info;
    // Reached only by a field without a row in kFields; it then shows and stores as Ignore.
    return kFields[0];
}

// Lower case, every run of other characters than letters, digits, "#" and "%" as one blank.
QString normalizedHeader(const QString& header)
{
    // "#" and "%" count as text, so "Trip #" and "Trip" stay two different headers. The pattern
    // knows lower case only and must run after toLower.
    static const QRegularExpression other(QStringLiteral("[^a-z0-9#%]+"));
    QString text = header.toLower();
    text.replace(other, QStringLiteral(" "));
    // Drops the blank a bracket or sign leaves at the ends: "Amount ($)" becomes "amount " and
    // then "amount".
    return text.simplified();
}

// One header word as a matcher reads it: the abbreviations carriers and card portals write spelled out.
QString spelledOut(const QString& word)
{
    // Headers from a file and the words of the tables both pass through here, so a new
    // abbreviation needs one entry and no change in the tables. A word is looked up once, so the
    // right-hand side must already be the final form and not another abbreviation.
    static const QHash<QString, QString> forms{
        {QStringLiteral("mi"), QStringLiteral("miles")},
        {QStringLiteral("mls"), QStringLiteral("miles")},
        {QStringLiteral("mile"), QStringLiteral("miles")},
        {QStringLiteral("amt"), QStringLiteral("amount")},
        {QStringLiteral("no"), QStringLiteral("#")},
        {QStringLiteral("num"), QStringLiteral("#")},
        {QStringLiteral("nbr"), QStringLiteral("#")},
        {QStringLiteral("number"), QStringLiteral("#")},
        {QStringLiteral("gal"), QStringLiteral("gallons")},
        {QStringLiteral("gals"), QStringLiteral("gallons")},
        {QStringLiteral("gallon"), QStringLiteral("gallons")},
        {QStringLiteral("qty"), QStringLiteral("quantity")},
        {QStringLiteral("disc"), QStringLiteral("discount")},
        {QStringLiteral("surch"), QStringLiteral("surcharge")},
        {QStringLiteral("surchg"), QStringLiteral("surcharge")},
        {QStringLiteral("tran"), QStringLiteral("transaction")},
        {QStringLiteral("trans"), QStringLiteral("transaction")},
        {QStringLiteral("txn"), QStringLiteral("transaction")},
        {QStringLiteral("trx"), QStringLiteral("transaction")},
        {QStringLiteral("dt"), QStringLiteral("date")},
        {QStringLiteral("desc"), QStringLiteral("description")},
        {QStringLiteral("descr"), QStringLiteral("description")},
        {QStringLiteral("loc"), QStringLiteral("location")},
        {QStringLiteral("prod"), QStringLiteral("product")},
        {QStringLiteral("pct"), QStringLiteral("%")},
        {QStringLiteral("percent"), QStringLiteral("%")},
        {QStringLiteral("percentage"), QStringLiteral("%")},
        {QStringLiteral("del"), QStringLiteral("delivery")},
        {QStringLiteral("deliver"), QStringLiteral("delivery")},
        {QStringLiteral("delivered"), QStringLiteral("delivery")},
        {QStringLiteral("pu"), QStringLiteral("pickup")},
        {QStringLiteral("dh"), QStringLiteral("deadhead")},
        {QStringLiteral("lh"), QStringLiteral("linehaul")},
        {QStringLiteral("veh"), QStringLiteral("vehicle")},
        {QStringLiteral("orig"), QStringLiteral("origin")},
        {QStringLiteral("dest"), QStringLiteral("destination")},
        {QStringLiteral("ttl"), QStringLiteral("total")},
        {QStringLiteral("appt"), QStringLiteral("appointment")},
    };
    return forms.value(word, word);
}

// A header as words: "TranDate" and "Tran_Date" both "transaction date", "Card#" "card #", "Amount ($)"
// "amount".
QStringList headerWords(const QString& header)
{
    // The border between a small and a capital letter is the only sign of two words in "TranDate",
    // so the blank has to go in before toLower. A run of capitals such as "PPU" stays one word.
    static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
    static const QRegularExpression other(QStringLiteral("[^a-z0-9#%]+"));
    QString text = header;
    text.replace(camel, QStringLiteral("\\1 \\2"));
    text = text.toLower();
    // Makes the signs words of their own, so "Card#" and "Card #" give the same list.
    text.replace(QLatin1Char('#'), QStringLiteral(" # ")).replace(QLatin1Char('%'), QStringLiteral(" % "));
    text.replace(other, QStringLiteral(" "));
    // A header of nothing but blanks or punctuation gives an empty list, which candidatesOf skips.
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word = spelledOut(word);
    return words;
}

// How a field's column is taken: by one column, by several joined (a location's City and State), or
// recognised and left out (a card or driver column).
enum class Take { One, Joined, Left };

// A table row as it is written below. A field can have more than one row, each with its own way of
// being taken, as Location has in the fuel table.
struct FieldWords
{
    Field field;
    Take take;
    QStringList words;
};

using WordTable = QList<FieldWords>;

// Shared by the trips and fuel tables, so a trip column goes by the same names in both. "Trip No"
// and "Trip Number" need no entry, since spelledOut turns both into "trip #".
QStringList tripWords()
{
    return {QStringLiteral("trip #"),
            QStringLiteral("trip"),
            QStringLiteral("trip id"),
            QStringLiteral("load"),
            QStringLiteral("load #"),
            QStringLiteral("load id"),
            QStringLiteral("order #"),
            QStringLiteral("order"),
            QStringLiteral("pro #"),
            QStringLiteral("pro"),
            QStringLiteral("bol"),
            QStringLiteral("bol #"),
            QStringLiteral("bill of lading"),
            QStringLiteral("shipment #"),
            QStringLiteral("freight bill #")};
}

// Shared by the trips and settlement lines tables; the latter adds a plain "date", which in a
// trips file could be a pickup or a delivery.
QStringList payweekWords()
{
    return {QStringLiteral("payweek"),    QStringLiteral("settlement date"),
            QStringLiteral("settlement"), QStringLiteral("week ending"),
            QStringLiteral("pay date"),   QStringLiteral("settlement week"),
            QStringLiteral("week"),       QStringLiteral("week end"),
            QStringLiteral("pay period"), QStringLiteral("settled")};
}

// The order of the rows settles ties in candidatesOf. A broad word such as "miles" can stand
// beside narrower ones: "Empty Miles" scores 10002 for EmptyMiles and only 99 for LoadedMiles
// through "miles". Pay and cost items have no row, because itemMatch reads them from the form of
// the header.
WordTable tripsTable()
{
    return {
        {Field::TripNumber, Take::One, tripWords()},
        {Field::Payweek, Take::One, payweekWords()},
        {Field::EmptyMiles,
         Take::One,
         {QStringLiteral("empty miles"), QStringLiteral("empty"), QStringLiteral("deadhead"),
          QStringLiteral("deadhead miles"), QStringLiteral("mt miles"), QStringLiteral("unloaded miles")}},
        {Field::LoadedMiles,
         Take::One,
         {QStringLiteral("loaded miles"), QStringLiteral("loaded"), QStringLiteral("miles"),
          QStringLiteral("paid miles")}},
        {Field::Linehaul,
         Take::One,
         {QStringLiteral("linehaul"), QStringLiteral("linehaul pay"), QStringLiteral("linehaul amount"),
          QStringLiteral("haul pay")}},
        {Field::FuelSurcharge,
         Take::One,
         {QStringLiteral("fusu"), QStringLiteral("fuel surcharge"), QStringLiteral("fsc"),
          QStringLiteral("surcharge"), QStringLiteral("fuel sur")}},
        {Field::CarrierPct,
         Take::One,
         {QStringLiteral("carrier %"), QStringLiteral("carrier"), QStringLiteral("carrier share")}},
        {Field::Stops, Take::One, {QStringLiteral("stops")}},
        {Field::PickupDate,
         Take::One,
         {QStringLiteral("pickup date"), QStringLiteral("pickup"), QStringLiteral("ship date"),
          QStringLiteral("load date"), QStringLiteral("start date"), QStringLiteral("pickup appointment"),
          QStringLiteral("shipped")}},
        {Field::PickupTime,
         Take::One,
         {QStringLiteral("pickup time"), QStringLiteral("ship time"), QStringLiteral("load time"),
          QStringLiteral("start time")}},
        {Field::DeliveryDate,
         Take::One,
         {QStringLiteral("delivery date"), QStringLiteral("delivery"), QStringLiteral("drop date"),
          QStringLiteral("end date"), QStringLiteral("delivery appointment"), QStringLiteral("unload date")}},
        {Field::DeliveryTime,
         Take::One,
         {QStringLiteral("delivery time"), QStringLiteral("drop time"), QStringLiteral("end time"),
          QStringLiteral("unload time")}},
        {Field::Origin,
         Take::One,
         {QStringLiteral("origin"), QStringLiteral("start"), QStringLiteral("from"),
          QStringLiteral("shipper"), QStringLiteral("pickup location"), QStringLiteral("pickup city"),
          QStringLiteral("origin city"), QStringLiteral("ship from")}},
        {Field::Destination,
         Take::One,
         {QStringLiteral("destination"), QStringLiteral("end"), QStringLiteral("to"),
          QStringLiteral("consignee"), QStringLiteral("receiver"), QStringLiteral("delivery location"),
          QStringLiteral("delivery city"), QStringLiteral("destination city"), QStringLiteral("ship to")}},
    };
}

// The same word can mean something else in another kind: "type" is the line's kind here and the
// product in the fuel table, "total" is the amount here and the net there.
WordTable linesTable()
{
    return {
        {Field::Payweek, Take::One, payweekWords() + QStringList{QStringLiteral("date")}},
        {Field::LineKind,
         Take::One,
         {QStringLiteral("kind"), QStringLiteral("type"), QStringLiteral("revenue expense")}},
        {Field::Name,
         Take::One,
         {QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("item"),
          QStringLiteral("line")}},
        {Field::Amount,
         Take::One,
         {QStringLiteral("amount"), QStringLiteral("total"), QStringLiteral("value")}},
    };
}

// Location has two rows: one column gives the name of the place, and any number of city and state
// columns join it. "Truck Stop" scores 10002 as a location against 99 for Truck, so the word
// "truck" in it does no harm. The last row claims card and driver columns for Ignore.
WordTable fuelTable()
{
    return {
        {Field::Date,
         Take::One,
         {QStringLiteral("date"), QStringLiteral("purchase date"), QStringLiteral("transaction date"),
          QStringLiteral("fuel date"), QStringLiteral("fueling date")}},
        {Field::Time,
         Take::One,
         {QStringLiteral("time"), QStringLiteral("transaction time"), QStringLiteral("purchase time")}},
        {Field::Location,
         Take::One,
         {QStringLiteral("location"), QStringLiteral("location name"), QStringLiteral("site"),
          QStringLiteral("site name"), QStringLiteral("merchant"), QStringLiteral("merchant name"),
          QStringLiteral("truck stop"), QStringLiteral("truck stop name"), QStringLiteral("stop name"),
          QStringLiteral("station"), QStringLiteral("station name"), QStringLiteral("vendor"),
          QStringLiteral("vendor name")}},
        {Field::Location,
         Take::Joined,
         {QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("st"), QStringLiteral("province"),
          QStringLiteral("state province"), QStringLiteral("city state")}},
        {Field::TripNumber, Take::One, tripWords()},
        {Field::Truck,
         Take::One,
         {QStringLiteral("unit"), QStringLiteral("unit #"), QStringLiteral("unit id"),
          QStringLiteral("truck"), QStringLiteral("truck #"), QStringLiteral("truck id"),
          QStringLiteral("tractor"), QStringLiteral("tractor #"), QStringLiteral("vehicle"),
          QStringLiteral("vehicle #"), QStringLiteral("vehicle id")}},
        {Field::Product,
         Take::One,
         {QStringLiteral("product"), QStringLiteral("item"), QStringLiteral("type"),
          QStringLiteral("fuel type"), QStringLiteral("description"), QStringLiteral("product description"),
          QStringLiteral("item description"), QStringLiteral("product code"), QStringLiteral("product type"),
          QStringLiteral("item code"), QStringLiteral("category")}},
        {Field::Gallons,
         Take::One,
         {QStringLiteral("gallons"), QStringLiteral("quantity"), QStringLiteral("units"),
          QStringLiteral("volume"), QStringLiteral("fuel gallons")}},
        {Field::Price,
         Take::One,
         {QStringLiteral("ppu"), QStringLiteral("ppg"), QStringLiteral("price"), QStringLiteral("unit price"),
          QStringLiteral("price per gallon"), QStringLiteral("price per unit"),
          QStringLiteral("retail price"), QStringLiteral("pump price")}},
        {Field::Amount,
         Take::One,
         {QStringLiteral("amount"), QStringLiteral("gross"), QStringLiteral("gross amount"),
          QStringLiteral("total before discount"), QStringLiteral("cost"), QStringLiteral("fuel cost"),
          QStringLiteral("retail amount"), QStringLiteral("purchase amount"), QStringLiteral("fuel amount")}},
        {Field::Discount,
         Take::One,
         {QStringLiteral("discount"), QStringLiteral("discount amount"), QStringLiteral("savings"),
          QStringLiteral("rebate"), QStringLiteral("discount total")}},
        {Field::Net,
         Take::One,
         {QStringLiteral("net"), QStringLiteral("net amount"), QStringLiteral("net total"),
          QStringLiteral("total"), QStringLiteral("amount due"), QStringLiteral("billed amount"),
          QStringLiteral("invoice amount"), QStringLiteral("net cost")}},
        {Field::Ignore,
         Take::Left,
         {QStringLiteral("card"), QStringLiteral("card #"), QStringLiteral("card id"),
          QStringLiteral("driver"), QStringLiteral("driver name"), QStringLiteral("driver #"),
          QStringLiteral("driver id")}},
    };
}

// The table of a kind with every word read as a header is, so "Net Amt" in a file and "net amount"
// here are the same words.
struct ReadWords
{
    // The same row after headerWords, each name now a list of words that matchScore can compare
    // one by one.
    Field field;
    Take take;
    QList<QStringList> words;
};

// Keeps the order of the rows, which Candidate::entry and the tie rule of candidatesOf rely on.
QList<ReadWords> readTable(const WordTable& table)
{
    QList<ReadWords> read;
    for (const FieldWords& entry : table) {
        ReadWords words{entry.field, entry.take, {}};
        for (const QString& word : entry.words)
            words.words << headerWords(word);
        read << words;
    }
    return read;
}

// All three tables are built on the first call, whatever the kind, and then kept, so the returned
// reference stays valid and later calls cost nothing.
const QList<ReadWords>& wordsOf(Kind kind)
{
    static const QList<ReadWords> trips = readTable(tripsTable());
    static const QList<ReadWords> lines = readTable(linesTable());
    static const QList<ReadWords> fuel = readTable(fuelTable());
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

// How well a header names a word: the same words (blanks aside: "Line Haul" is "linehaul") beat every
// header that only holds the word's words among others ("Loaded Miles Paid" holds "loaded miles"); of
// those, more words held and fewer left over win. 0: the header does not name it.
int matchScore(const QStringList& header, const QStringList& word)
{
    // Joining without blanks makes "Line Haul" equal to "linehaul". The 10000 keeps an exact name
    // above a partial one, which gets about 100 for each word it holds.
    if (header.join(QString()) == word.join(QString()))
        return 10000 + int(word.size());
    // Whole words are looked for, in any order: "st" is not found in "station", while "Date of
    // Pickup" holds "pickup date" and scores 200 - 1 = 199.
    for (const QString& part : word)
        if (!header.contains(part))
            return 0;
    return 100 * int(word.size()) - int(header.size() - word.size());
}

// One table row's claim on one column. A column can have a claim from several rows, so one that
// loses its best field to another column may still get its next best.
struct Candidate
{
    int score;
    int column;
    int entry; // index into the kind's word table
};

// The best word of every field for every column, best first; on a tie the earlier column and the
// earlier field of the table win.
QList<Candidate> candidatesOf(Kind kind, const QStringList& headers)
{
    const QList<ReadWords>& table = wordsOf(kind);
    QList<Candidate> candidates;
    for (int c = 0; c < headers.size(); ++c) {
        const QStringList header = headerWords(headers.at(c));
        // Without words there is no claim, so the column stays at Ignore.
        if (header.isEmpty())
            continue;
        for (int e = 0; e < table.size(); ++e) {
            // The names within a row are alternatives, so only the best of them counts and a row
            // makes at most one claim per column.
            int best = 0;
            for (const QStringList& word : table.at(e).words)
                best = std::max(best, matchScore(header, word));
            if (best > 0)
                candidates << Candidate{best, c, e};
        }
    }
    // The claims were added by column and then by table row, and a stable sort keeps that order
    // among equal scores. With std::sort the winner of a tie would be left to chance.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    return candidates;
}

// "Pay: Detention", "Cost - Tolls": one item per column, named by the rest of the header
bool itemMatch(const QString& header, ColumnMatch& match)
{
    // The colon or dash is required, so "Pay Date" is not an item and goes on to the word table.
    // The name needs at least one character, and the lazy group leaves trailing blanks out of it.
    static const QRegularExpression item(QStringLiteral("^\\s*(pay|cost)\\s*[:\\-]\\s*(.+?)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = item.match(header);
    if (!m.hasMatch())
        return false;
    const bool pay = m.captured(1).compare(QLatin1String("pay"), Qt::CaseInsensitive) == 0;
    // The name keeps the case it has in the header: "COST - Tolls " gives CostItem with "Tolls".
    // When the pattern does not match, the caller's match is left untouched.
    match = {pay ? Field::PayItem : Field::CostItem, m.captured(2)};
    return true;
}

// Every column its best field, an exact name before a partial one, each field in one column only
// (a location's City and State join its name); a column no field names is left out.
QList<ColumnMatch> bestMatches(Kind kind, const QStringList& headers)
{
    // Every column starts as Ignore with no item name, which is what remains if no claim on it
    // succeeds.
    QList<ColumnMatch> matches(headers.size());
    QList<bool> decided(headers.size(), false);
    // Items are settled first, so their words cannot win a field: "Pay: Miles" is a pay item and
    // never the loaded miles. They are not entered in taken, so a file may have many of them.
    if (kind == Kind::Trips)
        for (int c = 0; c < headers.size(); ++c)
            decided[c] = itemMatch(headers.at(c), matches[c]);
    const QList<ReadWords>& table = wordsOf(kind);
    QList<Field> taken;
    // Works greedily from the best claim down. With the headers "Miles" and "Loaded Miles", the
    // second takes LoadedMiles with 10002; the claim of "Miles" with 10001 then finds the field
    // taken, and that column stays Ignore.
    for (const Candidate& candidate : candidatesOf(kind, headers)) {
        const ReadWords& entry = table.at(candidate.entry);
        // A claim that is passed over does not settle its column; a later, weaker claim for
        // another field may still do so.
        if (decided.at(candidate.column) || (entry.take == Take::One && taken.contains(entry.field)))
            continue;
        decided[candidate.column] = true;
        matches[candidate.column] = {entry.field, QString()};
        // Joined and Left rows are not entered, so City and State can both become Location beside
        // the column with the name, and card and driver columns can all be left out.
        if (entry.take == Take::One)
            taken << entry.field;
    }
    return matches;
}

// Storing, reading and forgetting all go through this one path, so they always meet at the same
// entry.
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
    // The last kind leaves the switch and is returned after it, which gives every path a return
    // value without a default branch that would hide a missing case from compiler warnings.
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

// Part of the hash in headerSetKey, so a changed text here makes the matches stored for that kind
// unreachable.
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

// Besides listing the choices, this is the filter of rememberedMatches. A field that is added to a
// word table but not here would be matched by its header, yet come back as Ignore once it was
// stored.
QList<Field> fieldsOf(Kind kind)
{
    switch (kind) {
    case Kind::Trips:
        return {Field::Ignore,      Field::TripNumber, Field::Payweek,       Field::EmptyMiles,
                Field::LoadedMiles, Field::Linehaul,   Field::FuelSurcharge, Field::CarrierPct,
                Field::PayItem,     Field::CostItem,   Field::Stops,         Field::PickupDate,
                Field::PickupTime,  Field::Origin,     Field::DeliveryDate,  Field::DeliveryTime,
                Field::Destination};
    case Kind::SettlementLines:
        return {Field::Ignore, Field::Payweek, Field::LineKind, Field::Name, Field::Amount};
    case Kind::FuelPurchases:
        break;
    }
    return {Field::Ignore,  Field::Date,    Field::Time,  Field::Location, Field::TripNumber, Field::Truck,
            Field::Product, Field::Gallons, Field::Price, Field::Amount,   Field::Discount,   Field::Net};
}

QString fieldLabel(Field field)
{
    return QString::fromLatin1(infoOf(field).label);
}

QString fieldKey(Field field)
{
    return QString::fromLatin1(infoOf(field).key);
}

// The comparison is exact and minds the case. An unknown or empty key gives Ignore, so an outdated
// setting leaves a column out instead of failing.
Field fieldForKey(const QString& key)
{
    for (const FieldInfo& info : kFields)
        if (key == QLatin1String(info.key))
            return info.field;
    return Field::Ignore;
}

// Looks at the header alone, without stored matches and without other columns competing, so it can
// name a field that matchHeaders gives to another column of the same file. The list of one always
// yields one match, so constFirst has something to return.
ColumnMatch matchHeader(Kind kind, const QString& header)
{
    return bestMatches(kind, {header}).constFirst();
}

// Stored matches replace the scoring as a whole, including the columns stored as Ignore; the two
// are never mixed. The flag may be null when the caller does not need to know which way was taken.
QList<ColumnMatch> matchHeaders(Kind kind, const QStringList& headers, bool* remembered)
{
    QList<ColumnMatch> matches;
    const bool found = rememberedMatches(kind, headers, matches);
    if (remembered)
        *remembered = found;
    if (found)
        return matches;
    return bestMatches(kind, headers);
}

// Needs the headers in the same order as when they were stored, since the order is part of the
// key.
void forgetMatches(Kind kind, const QStringList& headers)
{
    QSettings settings;
    settings.remove(settingsKey(kind, headers));
}

// Uses normalizedHeader and not headerWords, so new abbreviations in spelledOut leave the stored
// keys alone, but "Trip No" and "Trip #" count as different sets. The order of the columns counts
// as well, because the stored matches are told apart by position only.
QString headerSetKey(Kind kind, const QStringList& headers)
{
    QStringList parts{kindKey(kind)};
    // A line break inside a header has become a blank by now, so the "\n" between the parts cannot
    // be confused with text: "a b", "c" and "a", "b c" give different keys.
    for (const QString& header : headers)
        parts << normalizedHeader(header);
    // The hash turns a header list of any length into 40 hexadecimal digits, which hold no slash
    // that QSettings would read as a further group.
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Expects one match per header, in column order; with another count rememberedMatches turns the
// entry down. Storing again for the same headers replaces the earlier choice.
void rememberMatches(Kind kind, const QStringList& headers, const QList<ColumnMatch>& matches)
{
    QStringList stored;
    // Gives "pay_item|Detention" for an item and "trip_no|" for a plain field.
    for (const ColumnMatch& match : matches)
        stored << fieldKey(match.field) + QLatin1Char('|') + match.itemName;
    QSettings settings;
    settings.setValue(settingsKey(kind, headers), stored);
}

// The output list is emptied first, so after false it holds nothing from before.
bool rememberedMatches(Kind kind, const QStringList& headers, QList<ColumnMatch>& matches)
{
    matches.clear();
    QSettings settings;
    const QStringList stored = settings.value(settingsKey(kind, headers)).toStringList();
    // A key that was never stored reads as an empty list and ends here. The equal count is what
    // allows each entry to be taken for the column at its position.
    if (stored.size() != headers.size() || stored.isEmpty())
        return false;
    const QList<Field> allowed = fieldsOf(kind);
    for (const QString& entry : stored) {
        // Splits at the first bar: the field keys contain none, while an item name may. Without a
        // bar, left(-1) returns the whole entry, which is then read as a key with no item name.
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        const Field field = fieldForKey(entry.left(bar));
        // A field that this kind does not carry becomes Ignore, and the entry still fills its
        // place so the later columns do not shift.
        matches << ColumnMatch{allowed.contains(field) ? field : Field::Ignore,
                               bar < 0 ? QString() : entry.mid(bar + 1)};
    }
    return true;
}

// The prefixes have to suit the pattern in itemMatch: PayItem with "Detention" gives "Pay:
// Detention", which is read back as the same field and name.
QString headerFor(const ColumnMatch& match)
{
    if (match.field == Field::PayItem)
        return QStringLiteral("Pay: ") + match.itemName;
    if (match.field == Field::CostItem)
        return QStringLiteral("Cost: ") + match.itemName;
    return fieldLabel(match.field);
}

} // namespace CsvImportFields
