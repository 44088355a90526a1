#pragma once

#include <QSqlDatabase>
#include <QString>

// Deterministic demo data for a trips.db and a locations.db made by DatabaseSchema: the same options
// always give the same rows. Used by the set-up program, the benchmark and tests.
namespace DemoData {

struct Options
{
    int years = 1;
    int lastYear = 2026;
    quint64 seed = 20260418;
    // The driver's trips (with their stops, items and fuel rows) and settlement lines, this many times
    // over, as a fleet's file: each copy's trip numbers are its own (copy k adds k x 10,000,000).
    int copies = 1;
};

inline constexpr int kMaxCopies = 100;

struct Counts
{
    int trips = 0;
    int stops = 0;
    int payItems = 0;
    int costItems = 0;
    int fuelRows = 0;
    int nonTripItems = 0;
    int aprRows = 0;
    int locations = 0;
};

// Fills an open trips database (schema already created) inside one transaction.
bool fillTrips(QSqlDatabase& db, const Options& options, Counts& counts, QString& errorText);
// Fills an open locations database with the codes the demo trips use.
bool fillLocations(QSqlDatabase& db, Counts& counts, QString& errorText);

} // namespace DemoData
