/*
 * Writes one year of trips, fuel purchases and settlement lines from the database to three CSV
 * files, and lists the years there are to export. exportYear first collects the year's item names,
 * because they decide the columns of the trip file. TripExport then turns each trip into one trip
 * row and its fuel rows, and the settlement lines are read last. Rows gather in memory behind
 * their header, and writing starts only after every read has succeeded. A failing step ends the
 * export with false.
 */
#include "csvimport/CsvExport.h"

#include "common/CsvWriter.h"
#include "common/Money.h"
#include "common/PayweekDate.h"
#include "csvimport/CsvImportFields.h"
#include "csvimport/CsvImportRepository.h"
#include "data/DatabaseLocator.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"

#include <QDir>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

namespace CsvExport {
namespace {

using CsvImportFields::ColumnMatch;
using CsvImportFields::Field;

// a figure exactly as stored: shortest decimal form, no grouping, no "$"
QString figure(const QVariant& value)
{
    return databaseValueText(QVariant(storedNumber(value)));
}

QString header(Field field)
{
    return CsvImportFields::headerFor({field, QString()});
}

// Takes four characters from the seventh on, so 03/15/2024 belongs to 2024. A statement that
// includes it has one placeholder to fill with the year. COALESCE turns a NULL payweek into an
// empty text, which matches no four-digit year.
const QString kInYear = QStringLiteral("SUBSTR(TRIM(COALESCE(payweek,'')),7,4) = ?");

// The item names of the year, which give the item columns.
struct ItemNames
{
    QStringList pay;
    QStringList cost;
};

// Fills both lists in sorted order, each name once after trimming. The subquery on trips means
// that a name used only in other years adds no column. An item without a name counts under the
// empty name and gets a column as well.
bool readItemNames(QSqlDatabase& db, const QString& year, ItemNames& names, QString& errorText)
{
    for (const auto& [table, list] :
         {std::pair<QString, QStringList*>{QStringLiteral("trip_pay_items"), &names.pay},
          std::pair<QString, QStringList*>{QStringLiteral("trip_cost_items"), &names.cost}}) {
        QSqlQuery query(db);
        // A placeholder can stand for a value but not for a table, so the table name is joined in
        // from the two literals above.
        if (!SqlHelpers::execBound(query,
                                   QStringLiteral("SELECT DISTINCT TRIM(COALESCE(name,'')) FROM ") + table +
                                       QStringLiteral(" WHERE trip_id IN (SELECT id FROM trips WHERE ") +
                                       kInYear + QStringLiteral(") ORDER BY 1"),
                                   {year}, errorText))
            return false;
        while (query.next())
            *list << query.value(0).toString();
    }
    return true;
}

// Eight fixed columns, then one per pay item name, then one per cost item name. addTrip and
// addItemSums fill the cells by position in this same order, so a change here needs the matching
// change there.
QStringList tripHeader(const ItemNames& names)
{
    QStringList row{header(Field::TripNumber),  header(Field::Payweek),  header(Field::EmptyMiles),
                    header(Field::LoadedMiles), header(Field::Linehaul), header(Field::FuelSurcharge),
                    header(Field::CarrierPct),  header(Field::Stops)};
    for (const QString& name : names.pay)
        row << CsvWriter::neutralizeFormula(CsvImportFields::headerFor({Field::PayItem, name}));
    for (const QString& name : names.cost)
        row << CsvWriter::neutralizeFormula(CsvImportFields::headerFor({Field::CostItem, name}));
    return row;
}

QStringList fuelHeader()
{
    return {header(Field::Date),     header(Field::Location), header(Field::TripNumber),
            header(Field::Product),  header(Field::Gallons),  header(Field::Amount),
            header(Field::Discount), header(Field::Net)};
}

// The trips of the year, one query per trip for its stops, items and fuel, each prepared once.
struct TripExport
{
    // Held by reference: the ItemNames must outlive this object and stay unchanged once the header
    // row is built from it.
    const ItemNames& names;
    // Separate queries, because a QSqlQuery holds one result at a time and exportYear's own query
    // is still walking the trips.
    QSqlQuery stops;
    QSqlQuery items;
    QSqlQuery fuel;
    QList<QStringList> tripRows;
    QList<QStringList> fuelRows;

    TripExport(QSqlDatabase& db, const ItemNames& itemNames)
        : names(itemNames), stops(db), items(db),
          fuel(db), tripRows{tripHeader(itemNames)}, fuelRows{fuelHeader()}
    {
    }

    // Appends the stops in stop_order, with the id settling ties; addFuelRows dates purchases by
    // the first entry, so this order matters. The latest time is kept only where the window flag
    // is set and is an empty text otherwise.
    bool readStops(const QVariant& id, QList<CsvImportRepository::StopEntry>& stopList, QString& errorText)
    {
        if (!SqlHelpers::execBound(
                stops,
                QStringLiteral(
                    "SELECT stop_type, location_code, appt, COALESCE(has_appointment_window, 0), "
                    "COALESCE(appt_latest, '') FROM trip_stops WHERE trip_id = ? ORDER BY stop_order "
                    "ASC, id ASC"),
                {id}, errorText))
            return false;
        while (stops.next()) {
            const bool window = stops.value(3).toInt() != 0;
            stopList.append({stops.value(0).toString().trimmed().toLower(),
                             stops.value(1).toString().trimmed(), stops.value(2).toString().trimmed(), window,
                             window ? stops.value(4).toString().trimmed() : QString()});
        }
        return true;
    }

    // a column per item name of the year: the trip's items of that name summed, empty where it has none
    bool addItemSums(const QVariant& id, QStringList& row, QString& errorText)
    {
        for (const auto& [table, list] :
             {std::pair<QString, const QStringList*>{QStringLiteral("trip_pay_items"), &names.pay},
              std::pair<QString, const QStringList*>{QStringLiteral("trip_cost_items"), &names.cost}}) {
            // A new map for each table keeps a pay item and a cost item of the same name apart.
            QMap<QString, double> sums;
            if (!SqlHelpers::execBound(items,
                                       QStringLiteral("SELECT TRIM(COALESCE(name,'')), amount FROM ") +
                                           table + QStringLiteral(" WHERE trip_id = ? ORDER BY id ASC"),
                                       {id}, errorText))
                return false;
            while (items.next())
                sums[items.value(0).toString()] += storedNumber(items.value(1));
            // Walking the year's names rather than the trip's own keeps the cells under their
            // headers. Amounts of 25.10 and 10.20 under one name give a single 35.3. Testing with
            // contains tells a sum of zero, which is written, from a missing item, which leaves
            // the cell empty.
            for (const QString& name : *list)
                row << (sums.contains(name) ? databaseValueText(QVariant(roundCents(sums.value(name))))
                                            : QString());
        }
        return true;
    }

    // Reads the trip number and payweek from the first two cells of row, so addTrip must have
    // filled those before.
    bool addFuelRows(const QVariant& id, const QStringList& row,
                     const QList<CsvImportRepository::StopEntry>& stopList, QString& errorText)
    {
        if (!SqlHelpers::execBound(
                fuel,
                QStringLiteral(
                    "SELECT item_type, cost, discount, gallons FROM trip_detail_items WHERE trip_id = ? "
                    "AND LOWER(TRIM(COALESCE(group_name,''))) = 'fuel' ORDER BY id ASC"),
                {id}, errorText))
            return false;
        // the file has no purchase date of its own: the trip's first stop, else its payweek
        QString date = row.at(1);
        // An appointment of 2024-03-15 08:00 is cut to its first ten characters and read as the
        // date 2024-03-15.
        if (!stopList.isEmpty() && !stopList.first().appt.isEmpty())
            date = payweekText(QDate::fromString(stopList.first().appt.left(10), Qt::ISODate));
        while (fuel.next()) {
            const double cost = storedNumber(fuel.value(1));
            const double discount = storedNumber(fuel.value(2));
            // The cells follow fuelHeader. The location stays empty, and the net is worked out
            // here: a cost of 500 less a discount of 25.5 gives 474.50.
            fuelRows << QStringList{date,
                                    QString(),
                                    row.at(0),
                                    CsvWriter::neutralizeFormula(fuel.value(0).toString().trimmed()),
                                    figure(fuel.value(3)),
                                    databaseValueText(QVariant(cost)),
                                    databaseValueText(QVariant(discount)),
                                    formatFixed(cost - discount, 2)};
        }
        return true;
    }

    // the current trip of the query: its row, then its fuel purchases
    bool addTrip(const QSqlQuery& trips, QString& errorText)
    {
        const QVariant id = trips.value(0);
        const QString tripNo = trips.value(1).toString().trimmed();
        QStringList row{CsvWriter::neutralizeFormula(tripNo), canonicalPayweek(trips.value(2).toString())};
        // Columns 3 to 7 are empty_miles, loaded_miles, linehaul, fusu and carrier_pct; the SELECT
        // in exportYear must keep that order to match the header.
        for (int c = 3; c <= 7; ++c)
            row << figure(trips.value(c));
        QList<CsvImportRepository::StopEntry> stopList;
        if (!readStops(id, stopList, errorText))
            return false;
        row << CsvImportRepository::stopsText(stopList);
        if (!addItemSums(id, row, errorText))
            return false;
        tripRows << row;
        return addFuelRows(id, row, stopList, errorText);
    }
};

// the settlement lines of the year, then their APRs
bool readLineRows(QSqlDatabase& db, const QString& year, QList<QStringList>& lineRows, QString& errorText)
{
    QSqlQuery lines(db);
    const QString dateInYear = QStringLiteral("SUBSTR(TRIM(COALESCE(settlement_date,'')),7,4) = ?");
    if (!SqlHelpers::execBound(
            lines,
            QStringLiteral(
                "SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items WHERE ") +
                dateInYear + QStringLiteral(" ORDER BY id ASC"),
            {year}, errorText))
        return false;
    while (lines.next())
        lineRows << QStringList{
            canonicalPayweek(lines.value(0).toString()), lines.value(1).toString().trimmed().toLower(),
            CsvWriter::neutralizeFormula(lines.value(2).toString().trimmed()), figure(lines.value(3))};
    if (!SqlHelpers::execBound(lines,
                               QStringLiteral("SELECT settlement_date, apr FROM settlement_meta WHERE ") +
                                   dateInYear + QStringLiteral(" ORDER BY ") +
                                   SqlDialect::of(db).insertionOrder() + QStringLiteral(" ASC"),
                               {year}, errorText))
        return false;
    // An APR takes the shape of a settlement line, with apr as its kind and the rate in the amount
    // column, so one file holds both.
    while (lines.next())
        lineRows << QStringList{canonicalPayweek(lines.value(0).toString()), QStringLiteral("apr"),
                                QStringLiteral("APR"), figure(lines.value(1))};
    return true;
}

} // namespace

bool exportYear(QSqlDatabase& db, const QString& year, const QString& folder, ExportedFiles& files,
                QString& errorText)
{
    errorText.clear();
    files = ExportedFiles();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    const QDir dir(folder);
    files.trips = dir.filePath(QStringLiteral("trips_%1.csv").arg(year));
    files.fuelPurchases = dir.filePath(QStringLiteral("fuel_purchases_%1.csv").arg(year));
    files.settlementLines = dir.filePath(QStringLiteral("settlement_lines_%1.csv").arg(year));

    ItemNames names;
    if (!readItemNames(db, year, names, errorText))
        return false;
    TripExport exported(db, names);
    QSqlQuery trips(db);
    if (!SqlHelpers::execBound(
            trips,
            QStringLiteral(
                "SELECT id, trip_no, payweek, empty_miles, loaded_miles, linehaul, fusu, carrier_pct "
                "FROM trips WHERE ") +
                kInYear + QStringLiteral(" ORDER BY id ASC"),
            {year}, errorText))
        return false;
    while (trips.next())
        if (!exported.addTrip(trips, errorText))
            return false;

    QList<QStringList> lineRows{
        {header(Field::Payweek), header(Field::LineKind), header(Field::Name), header(Field::Amount)}};
    if (!readLineRows(db, year, lineRows, errorText))
        return false;

    // The first row of each list is the header, so a year without trips counts 0.
    files.tripRows = int(exported.tripRows.size()) - 1;
    files.fuelRows = int(exported.fuelRows.size()) - 1;
    files.lineRows = int(lineRows.size()) - 1;
    // The && stops at the first file that fails; files written before it are not removed here.
    return CsvWriter::writeRows(files.trips, exported.tripRows, errorText) &&
           CsvWriter::writeRows(files.fuelPurchases, exported.fuelRows, errorText) &&
           CsvWriter::writeRows(files.settlementLines, lineRows, errorText);
}

bool listExportYears(QSqlDatabase& db, QStringList& years, QString& errorText)
{
    years.clear();
    QSqlQuery query(db);
    // The length test keeps out texts whose year sits elsewhere: 3/5/2024 would yield 24. Years
    // come newest first, and a database without trips gives an empty list and true.
    if (!SqlHelpers::execBound(
            query,
            QStringLiteral("SELECT DISTINCT SUBSTR(TRIM(COALESCE(payweek,'')),7,4) AS y FROM trips WHERE "
                           "LENGTH(TRIM(COALESCE(payweek,''))) = 10 ORDER BY y DESC"),
            {}, errorText))
        return false;
    while (query.next())
        years << query.value(0).toString();
    return true;
}

} // namespace CsvExport
