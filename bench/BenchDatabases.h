#pragma once

#include <QString>

// Demo databases of 1, 5 and 20 years, built once per run in a temporary folder.
namespace BenchDatabases {

// folder holding trips.db and locations.db with the given number of years (1, 5 or 20)
QString folderFor(int years);
// the same demo data copied into a fleet's file (copies x the trips), as quillmere-dbinit --copies makes it
QString folderFor(int years, int copies);

} // namespace BenchDatabases
