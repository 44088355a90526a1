#pragma once

#include "data/SqlHelpers.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The fuel and DEF side of the pay totals: sums of the trips' fuel rows for a year or a payweek.
namespace PayTotalsRepository {

struct FuelTypeTotals
{
    QString label;
    int rowCount = 0;
    double cost = 0.0;
    double discount = 0.0;
    double netCost = 0.0;
    double gallons = 0.0;
    double avgNetPerGallon = 0.0;
};

struct FuelDetailRow
{
    QString payweek;
    QString tripNo;
    QString itemType;
    double cost = 0.0;
    double discount = 0.0;
    double netCost = 0.0;
    double gallons = 0.0;
    double netPerGallon = 0.0;
};

struct FuelAnalytics
{
    FuelTypeTotals allFuel;
    FuelTypeTotals truckFuel;
    FuelTypeTotals reeferFuel;
    FuelTypeTotals def;
    QList<FuelDetailRow> rows;
    QString errorText; // why the rows could not be read; the figures are zeros then
};

// The totals' own reading of a typed fuel type; the trip editor, the payweek summary and the parser
// each read types their own way, so this one serves the totals only.
QString fuelItemType(const QString& storedType);

FuelAnalytics yearFuelAnalytics(QSqlDatabase& db, const QString& year);
FuelAnalytics payweekFuelAnalytics(QSqlDatabase& db, const QString& payweek);
// filterSql is appended to the fixed WHERE clause; bindValues are bound in order.
FuelAnalytics fuelAnalytics(QSqlDatabase& db, const QString& filterSql, const QVariantList& bindValues);

// Adds one row to a block and finishes a block's average price; shared with the weekly series.
void addFuelRow(FuelTypeTotals& block, const FuelDetailRow& row);
void finishFuelBlock(FuelTypeTotals& block);

// Whether the file holds the table: a file made before a table existed has none of its rows. False with
// the driver's reason when even that cannot be read.
bool readTableExists(QSqlDatabase& db, const QString& table, bool& exists, QString& errorText);

} // namespace PayTotalsRepository
