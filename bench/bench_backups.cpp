// A backup set (SQLite's copy and a quick_check of both files) against the plainest copy of the same
// files, a byte copy, on the same demo data in the same run.

#include "BenchDatabases.h"
#include "BenchTable.h"

#include "data/DatabaseBackups.h"
#include "data/DatabaseLocator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// the data in a folder of its own, so the sets land beside a copy and not beside the shared files
struct BackupFolder
{
    explicit BackupFolder(int years)
    {
        const QString source = BenchDatabases::folderFor(years);
        for (const QString& name : {QStringLiteral("trips.db"), QStringLiteral("locations.db")})
            QFile::copy(QDir(source).filePath(name), dir.filePath(name));
    }
    QString trips() const { return dir.filePath(QStringLiteral("trips.db")); }
    QString locations() const { return dir.filePath(QStringLiteral("locations.db")); }
    QTemporaryDir dir;
};

void BM_BackupSet(benchmark::State& state)
{
    BackupFolder data(int(state.range(0)));
    QDateTime when(QDate(2026, 1, 1), QTime(8, 0));
    for (auto _ : state) {
        QString error;
        DatabaseBackups::BackupSet set;
        if (!DatabaseBackups::backupNow(data.trips(), data.locations(), when, error, &set)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        QDir(set.folder).removeRecursively();
        when = when.addSecs(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupSet)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// The reference: a byte copy of the two files (what a backup must not do to a live file).
void BM_BackupPlainFileCopy(benchmark::State& state)
{
    BackupFolder data(int(state.range(0)));
    QTemporaryDir target;
    for (auto _ : state) {
        const bool ok = QFile::copy(data.trips(), target.filePath(QStringLiteral("trips.db"))) &&
                        QFile::copy(data.locations(), target.filePath(QStringLiteral("locations.db")));
        if (!ok) {
            state.SkipWithError("copy failed");
            break;
        }
        state.PauseTiming();
        QFile::remove(target.filePath(QStringLiteral("trips.db")));
        QFile::remove(target.filePath(QStringLiteral("locations.db")));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupPlainFileCopy)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// One PRAGMA quick_check of a file on a connection of its own.
bool quickCheckPasses(const QString& path)
{
    const QString name = QStringLiteral("bench_restore_check");
    QString error;
    bool ok = false;
    {
        QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
        QSqlQuery query(db);
        ok = query.exec(QStringLiteral("PRAGMA quick_check")) && query.next() &&
             query.value(0).toString() == QLatin1String("ok");
        query.finish();
        DatabaseLocator::removeShortLivedConnection(db, name);
    }
    return ok;
}

// The plainest way to bring a set back: a byte copy of its files, each copy checked once.
double copyAndCheckMs(const DatabaseBackups::BackupSet& set)
{
    QTemporaryDir target;
    double ns = 0;
    int runs = 0;
    QElapsedTimer total;
    total.start();
    while (runs < 3 || (total.elapsed() < 2000 && runs < 20)) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : {set.tripsPath, set.locationsPath}) {
            const QString copy = target.filePath(QFileInfo(file).fileName());
            QFile::copy(file, copy);
            quickCheckPasses(copy);
        }
        ns += double(timer.nsecsElapsed());
        ++runs;
        for (const QString& file : {set.tripsPath, set.locationsPath})
            QFile::remove(target.filePath(QFileInfo(file).fileName()));
    }
    return ns / 1e6 / runs;
}

// Restoring a set as the driver waits for it once chosen (what it would take away, counted for the
// question, then the files replaced, each keeping its safety copy) beside copying the set's files and
// checking each copy once.
void BM_RestoreSetBesideCopyAndCheck(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QString source = BenchDatabases::folderForSize(size);
    if (source.isEmpty()) {
        state.SkipWithError("no fleet files: set QUILLMERE_BENCH_FLEET_600K");
        return;
    }
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("trips.db"), QStringLiteral("locations.db")})
        QFile::copy(QDir(source).filePath(name), dir.filePath(name));
    const QString trips = dir.filePath(QStringLiteral("trips.db"));
    const QString locations = dir.filePath(QStringLiteral("locations.db"));
    QString error;
    DatabaseBackups::BackupSet set;
    if (!DatabaseBackups::backupNow(trips, locations, QDateTime(QDate(2026, 1, 1), QTime(8, 0)), error,
                                    &set)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    double programNs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        int lostTrips = 0;
        int lostLines = 0;
        const bool ok = DatabaseBackups::countLostByRestore(set, trips, lostTrips, lostLines, error) &&
                        DatabaseBackups::restoreBackup(set, trips, locations, error);
        programNs += double(timer.nsecsElapsed());
        ++runs;
        if (!ok) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        for (const QString& kept : QDir(dir.path()).entryList({QStringLiteral("*.pre_import_backup_*")}))
            QFile::remove(dir.filePath(kept));
        state.ResumeTiming();
    }
    if (runs == 0)
        return;
    const double programMs = programNs / 1e6 / runs;
    const double referenceMs = copyAndCheckMs(set);
    state.counters["program_ms"] = programMs;
    state.counters["query_ms"] = referenceMs;
    state.counters["ratio"] = referenceMs > 0 ? programMs / referenceMs : 0.0;
    BenchTable::record(QStringLiteral("restore a backup set vs copy and check its files"),
                       BenchDatabases::sizeName(size), programMs, referenceMs);
}
BENCHMARK(BM_RestoreSetBesideCopyAndCheck)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
