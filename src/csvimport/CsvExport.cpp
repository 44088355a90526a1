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
    const QString inYear = QStringLiteral("SUBSTR(TRIM(COALESCE(payweek,'')),7,4) = ?");

    // the item names of the year give the item columns
    QStringList payNames, costNames;
    for (const auto& [table, names] :
         {std::pair<QString, QStringList*>{QStringLiteral("trip_pay_items"), &payNames},
          std::pair<QString, QStringList*>{QStringLiteral("trip_cost_items"), &costNames}}) {
        QSqlQuery query(db);
        if (!SqlHelpers::execBound(query,
                                   QStringLiteral("SELECT DISTINCT TRIM(COALESCE(name,'')) FROM ") + table +
                                       QStringLiteral(" WHERE trip_id IN (SELECT id FROM trips WHERE ") +
                                       inYear + QStringLiteral(") ORDER BY 1"),
                                   {year}, errorText))
            return false;
        while (query.next())
            *names << query.value(0).toString();
    }

    QList<QStringList> tripRows{{header(Field::TripNumber), header(Field::Payweek), header(Field::EmptyMiles),
                                 header(Field::LoadedMiles), header(Field::Linehaul),
                                 header(Field::FuelSurcharge), header(Field::CarrierPct),
                                 header(Field::Stops)}};
    for (const QString& name : payNames)
        tripRows.first() << CsvWriter::neutralizeFormula(CsvImportFields::headerFor({Field::PayItem, name}));
    for (const QString& name : costNames)
        tripRows.first() << CsvWriter::neutralizeFormula(CsvImportFields::headerFor({Field::CostItem, name}));
    QList<QStringList> fuelRows{{header(Field::Date), header(Field::Location), header(Field::TripNumber),
                                 header(Field::Product), header(Field::Gallons), header(Field::Amount),
                                 header(Field::Discount), header(Field::Net)}};

    QSqlQuery trips(db), stops(db), items(db), fuel(db);
    if (!SqlHelpers::execBound(
            trips,
            QStringLiteral(
                "SELECT id, trip_no, payweek, empty_miles, loaded_miles, linehaul, fusu, carrier_pct "
                "FROM trips WHERE ") +
                inYear + QStringLiteral(" ORDER BY id ASC"),
            {year}, errorText))
        return false;
    while (trips.next()) {
        const QVariant id = trips.value(0);
        const QString tripNo = trips.value(1).toString().trimmed();
        QStringList row{CsvWriter::neutralizeFormula(tripNo), canonicalPayweek(trips.value(2).toString())};
        for (int c = 3; c <= 7; ++c)
            row << figure(trips.value(c));
        QList<CsvImportRepository::StopEntry> stopList;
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
        row << CsvImportRepository::stopsText(stopList);
        for (const auto& [table, names] :
             {std::pair<QString, const QStringList*>{QStringLiteral("trip_pay_items"), &payNames},
              std::pair<QString, const QStringList*>{QStringLiteral("trip_cost_items"), &costNames}}) {
            QMap<QString, double> sums;
            if (!SqlHelpers::execBound(items,
                                       QStringLiteral("SELECT TRIM(COALESCE(name,'')), amount FROM ") +
                                           table + QStringLiteral(" WHERE trip_id = ? ORDER BY id ASC"),
                                       {id}, errorText))
                return false;
            while (items.next())
                sums[items.value(0).toString()] += storedNumber(items.value(1));
            for (const QString& name : *names)
                row << (sums.contains(name) ? databaseValueText(QVariant(roundCents(sums.value(name))))
                                            : QString());
        }
        tripRows << row;

        if (!SqlHelpers::execBound(
                fuel,
                QStringLiteral(
                    "SELECT item_type, cost, discount, gallons FROM trip_detail_items WHERE trip_id = ? "
                    "AND LOWER(TRIM(COALESCE(group_name,''))) = 'fuel' ORDER BY id ASC"),
                {id}, errorText))
            return false;
        // the file has no purchase date of its own: the trip's first stop, else its payweek
        QString date = row.at(1);
        if (!stopList.isEmpty() && !stopList.first().appt.isEmpty())
            date = payweekText(QDate::fromString(stopList.first().appt.left(10), Qt::ISODate));
        while (fuel.next()) {
            const double cost = storedNumber(fuel.value(1));
            const double discount = storedNumber(fuel.value(2));
            fuelRows << QStringList{date,
                                    QString(),
                                    row.at(0),
                                    CsvWriter::neutralizeFormula(fuel.value(0).toString().trimmed()),
                                    figure(fuel.value(3)),
                                    databaseValueText(QVariant(cost)),
                                    databaseValueText(QVariant(discount)),
                                    formatFixed(cost - discount, 2)};
        }
    }

    QList<QStringList> lineRows{
        {header(Field::Payweek), header(Field::LineKind), header(Field::Name), header(Field::Amount)}};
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
    while (lines.next())
        lineRows << QStringList{canonicalPayweek(lines.value(0).toString()), QStringLiteral("apr"),
                                QStringLiteral("APR"), figure(lines.value(1))};

    files.tripRows = int(tripRows.size()) - 1;
    files.fuelRows = int(fuelRows.size()) - 1;
    files.lineRows = int(lineRows.size()) - 1;
    return CsvWriter::writeRows(files.trips, tripRows, errorText) &&
           CsvWriter::writeRows(files.fuelPurchases, fuelRows, errorText) &&
           CsvWriter::writeRows(files.settlementLines, lineRows, errorText);
}

bool listExportYears(QSqlDatabase& db, QStringList& years, QString& errorText)
{
    years.clear();
    QSqlQuery query(db);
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
