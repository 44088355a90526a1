#pragma once

#include <QString>

// Demo databases built once per run in a temporary folder: the demo of a number of years, and the
// fleet files (one driver's 40 years copied 5 and 24 times, every copy with its own trip numbers).
namespace BenchDatabases {

// folder holding trips.db and locations.db with the given number of years (1, 5 or 20)
QString folderFor(int years);
// the same demo data copied into a fleet's file (copies x the trips), as quillmere-dbinit --copies makes it
QString folderFor(int years, int copies);

// The sizes of the scale benchmark: 0 the 20-year demo (~3,100 trips), 1 and 2 the 40-year demo
// copied 5 and 24 times (~31,000 and ~150,000 trips); 3 copied 96 times (~600,000 trips), only from the
// folder QUILLMERE_BENCH_FLEET_600K names (made by quillmere-dbinit), else empty.
QString folderForSize(int size);
QString sizeName(int size);

} // namespace BenchDatabases
