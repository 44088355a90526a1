#pragma once

#include <QSqlDatabase>
#include <QString>

// A stored trip brought to the state "Save Trip / Changes" leaves it in, for writers that add fuel rows
// without the Trips page (the PDF import): the fuel categories of its cost items follow its stored fuel
// rows, and its stored totals follow its miles, pay, costs and stops.
namespace StoredTripFigures {

// Runs on the caller's connection and so inside the caller's transaction when one is open; on a failure
// the caller rolls back. False with the driver's text (or "Trip %1 was not found.") on failure.
bool refreshStoredTrip(QSqlDatabase& db, int tripId, QString& errorText);

// Only the stored totals (miles, revenue, cost, net, cost per mile, hours) from the stored trip row and its
// stored lists, for a save of one list: the lists stay as they are. Same connection and error rules.
bool refreshStoredTotals(QSqlDatabase& db, int tripId, QString& errorText);

} // namespace StoredTripFigures
