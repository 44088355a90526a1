// The Totals page's work on the demo databases: a year's refresh and the weekly breakdowns.

#include "BenchDatabases.h"

#include "data/DatabaseLocator.h"
#include "totals/PayTotalsPage.h"
#include "totals/PayTotalsRepository.h"

#include "data/DatabaseSession.h"

#include <QDir>

#include <benchmark/benchmark.h>

namespace {

const QString kLatestYear = QStringLiteral("2026");

QString tripsFile(int years)
{
    return QDir(BenchDatabases::folderFor(years)).filePath(QStringLiteral("trips.db"));
}

// The page on the latest year, recomputing its three groups.
void BM_PayTotalsRefreshYear(benchmark::State& state)
{
    DatabaseSession session;
    PayTotalsPage page(&session);
    page.openTripsDatabase(tripsFile(int(state.range(0))));
    for (auto _ : state)
        page.refreshTotals();
}
BENCHMARK(BM_PayTotalsRefreshYear)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// What a breakdown click computes: the series for the chart and table, and the text report. The
// week-by-week form is timed as it would run without the shared series: computed twice.
template <bool Grouped> void weeklyBreakdown(benchmark::State& state, const QString& key)
{
    QSqlDatabase db;
    QString error;
    const QString name = QStringLiteral("bench_totals");
    DatabaseLocator::openNamedConnection(db, name, tripsFile(int(state.range(0))), error);
    for (auto _ : state) {
        QList<ChartPoint> series;
        Grouped ? PayTotalsRepository::weeklySeries(db, kLatestYear, key, series, error)
                : PayTotalsRepository::weeklySeriesByPayweek(db, kLatestYear, key, series, error);
        benchmark::DoNotOptimize(series.size());
        if (Grouped) {
            benchmark::DoNotOptimize(
                PayTotalsRepository::weeklyBreakdownText(kLatestYear, key, series).size());
        } else {
            PayTotalsRepository::weeklySeriesByPayweek(db, kLatestYear, key, series, error);
            benchmark::DoNotOptimize(series.size());
        }
    }
    DatabaseLocator::closeNamedConnection(db, name);
}

void BM_WeeklyBreakdownCore(benchmark::State& state)
{
    weeklyBreakdown<true>(state, QStringLiteral("net_revenue"));
}
void BM_WeeklyBreakdownCoreByPayweek(benchmark::State& state)
{
    weeklyBreakdown<false>(state, QStringLiteral("net_revenue"));
}
void BM_WeeklyBreakdownFuel(benchmark::State& state)
{
    weeklyBreakdown<true>(state, QStringLiteral("truck_fuel_net"));
}
void BM_WeeklyBreakdownFuelByPayweek(benchmark::State& state)
{
    weeklyBreakdown<false>(state, QStringLiteral("truck_fuel_net"));
}
BENCHMARK(BM_WeeklyBreakdownCore)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeeklyBreakdownCoreByPayweek)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeeklyBreakdownFuel)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeeklyBreakdownFuelByPayweek)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
