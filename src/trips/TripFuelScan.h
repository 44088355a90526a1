#pragma once

#include <QList>
#include <QString>

class FuelEditor;
class TripEditor;
struct ReviewRow;

// Fills the loaded trip's fuel table from a settlement PDF for review; writes nothing to the database.
class TripFuelScan
{
public:
    static void run(FuelEditor* fuel, TripEditor* trip);
    // The rows found for the trip go into the fuel table after the replace/append/cancel question.
    static void applyScannedRows(FuelEditor* fuel, TripEditor* trip, const QString& tripNumber,
                                 const QList<ReviewRow>& scanned);
};
