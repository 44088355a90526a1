#pragma once

#include "trips/TripEditorContext.h"

class FuelEditor;

// Fills the loaded trip's fuel table from a settlement PDF for review; writes nothing to the database.
class TripFuelScan
{
public:
    static void run(FuelEditor* fuel, const TripEditorContext& context);
};
