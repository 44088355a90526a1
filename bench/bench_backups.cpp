// A backup set (SQLite's copy and a quick_check of both files) against the plainest copy of the same
// files, a byte copy, on the same demo data in the same run.

#include "BenchDatabases.h"

#include "data/DatabaseBackups.h"

#include <QDir>
#include <QFile>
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

} // namespace
