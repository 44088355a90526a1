#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A year of trips.db as the three CSV files the import reads back: trips (with their stops, pay and
// cost items), fuel purchases (the trips' fuel rows) and settlement lines (with each payweek's APR).
namespace CsvExport {

struct ExportedFiles
{
    QString trips;
    QString fuelPurchases;
    QString settlementLines;
    int tripRows = 0;
    int fuelRows = 0;
    int lineRows = 0;
};

// Writes trips_<year>.csv, fuel_purchases_<year>.csv and settlement_lines_<year>.csv into folder.
bool exportYear(QSqlDatabase& db, const QString& year, const QString& folder, ExportedFiles& files,
                QString& errorText);
// The years that can be exported, newest first: characters 7 to 10 of every trimmed ten-character payweek.
bool listExportYears(QSqlDatabase& db, QStringList& years, QString& errorText);

} // namespace CsvExport
