#pragma once

#include "trips/TripEditorContext.h"

#include <QList>

class FuelEditor;
struct ReviewRow;

// Fills the loaded trip's fuel table from a settlement PDF for review; writes nothing to the database.
class TripFuelScan
{
public:
    static void run(FuelEditor* fuel, const TripEditorContext& context);
    // The rows found for the trip go into the fuel table after the replace/append/cancel question.
    static void applyScannedRows(FuelEditor* fuel, const TripEditorContext& context,
                                 const QString& tripNumber, const QList<ReviewRow>& scanned);
};
