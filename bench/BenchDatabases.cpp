/*
 * Builds demo trips.db and locations.db pairs on first request and hands out the folder that holds
 * them. folderForSize turns a benchmark size into years and copies for folderFor, which creates
 * both files, fills them and remembers the folder, so a repeated request costs only a map lookup.
 * The static maps and the temporary folder are shared by all callers without a lock, so calls
 * belong on one thread. A failed build ends the process.
 */
#include "BenchDatabases.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "demo/DemoData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace BenchDatabases {
namespace {

// Created on the first call and removed with its contents at normal exit, so folders made by
// folderFor last only for this run.
QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

QString sizeName(int size)
{
    static const QStringList names{QStringLiteral("demo 20 years"), QStringLiteral("40 years x5"),
                                   QStringLiteral("40 years x24"), QStringLiteral("40 years x96")};
    // value() gives an empty string for an index outside the list, so size 4 has an empty name.
    return names.value(size);
}

QString folderForSize(int size)
{
    static QMap<int, QString> made;
    if (made.contains(size))
        return made.value(size);
    if (size == 0) {
        made.insert(size, folderFor(20));
        return made.value(size);
    }
    if (size == 3) {
        // a fleet office's file takes minutes to build: made once by quillmere-dbinit --demo-years 40
        // --copies 96 into the folder this names, or left out
        const QString folder = qEnvironmentVariable("QUILLMERE_BENCH_FLEET_600K");
        const bool found =
            !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("trips.db"))).isFile();
        // A miss is remembered too, as an empty string: setting the variable later in the run
        // changes nothing.
        made.insert(size, found ? folder : QString());
        return made.value(size);
    }
    // the fleet files as quillmere-dbinit --copies makes them: one driver's 40 years copied
    const QString folder = folderFor(40, size == 1 ? 5 : 24);
    // Size 1 ends up in years_40_copies_5, size 2 in years_40_copies_24.
    made.insert(size, folder);
    return folder;
}

QString folderFor(int years)
{
    return folderFor(years, 1);
}

QString folderFor(int years, int copies)
{
    static QMap<QPair<int, int>, QString> made;
    const QPair<int, int> key(years, copies);
    if (made.contains(key))
        return made.value(key);
    const QString folder =
        QDir(root().path()).filePath(QStringLiteral("years_%1_copies_%2").arg(years).arg(copies));
    QDir().mkpath(folder);
    QString error;
    const QString trips = QDir(folder).filePath(QStringLiteral("trips.db"));
    const QString locations = QDir(folder).filePath(QStringLiteral("locations.db"));
    bool ok = DatabaseSchema::createDatabaseFileIfMissing(trips, true, nullptr, error) &&
              DatabaseSchema::createDatabaseFileIfMissing(locations, false, nullptr, error);
    if (ok) {
        QSqlDatabase db;
        DemoData::Counts counts;
        DemoData::Options options;
        options.years = years;
        options.copies = copies;
        // The chain stops at the first step that fails. Trips come first because fillLocations
        // takes the counts object passed to fillTrips.
        ok = DatabaseLocator::openNamedConnection(db, QStringLiteral("bench_fill"), trips, error) &&
             DemoData::fillTrips(db, options, counts, error) &&
             DatabaseLocator::openNamedConnection(db, QStringLiteral("bench_fill"), locations, error) &&
             DemoData::fillLocations(db, counts, error);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("bench_fill"));
        std::fprintf(stderr, "demo data, %d year(s) x %d: %d trips, %d stops, %d fuel rows\n", years, copies,
                     counts.trips, counts.stops, counts.fuelRows);
    }
    if (!ok) {
        std::fprintf(stderr, "could not build the %d-year demo files: %s\n", years, qPrintable(error));
        std::exit(1);
    }
    // Reached only after a full build, as a failure exits above, so the map never names a
    // half-filled folder.
    made.insert(key, folder);
    return folder;
}

} // namespace BenchDatabases
