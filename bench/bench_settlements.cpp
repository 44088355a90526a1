// The settlement pages on the demo databases: the last payweek of the newest year on View Payweek
// and the Edit Settlement refresh.

#include "BenchDatabases.h"

#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"

#include "data/DatabaseSession.h"
#include <QComboBox>

#include <QDir>

#include <benchmark/benchmark.h>

namespace {

// Showing the last payweek of the newest year: every load of the page, the carry-over over the
// year's earlier payweeks included.
void BM_ViewPayweekLastOfYear(benchmark::State& state)
{
    const QString folder = BenchDatabases::folderFor(int(state.range(0)));
    DatabaseSession session;
    ViewPayweekPage page(&session);
    page.openTripsDatabase(QDir(folder).filePath(QStringLiteral("trips.db")));
    auto* selector = page.findChild<QComboBox*>(QStringLiteral("payweekSelector"));
    selector->setCurrentIndex(0);
    for (auto _ : state) {
        page.loadSelectedPayweek();
        benchmark::DoNotOptimize(page.currentPayweekText());
    }
}
BENCHMARK(BM_ViewPayweekLastOfYear)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// The Edit Settlement refresh: payweek list, names, APR and the item grid.
void BM_EditSettlementRefresh(benchmark::State& state)
{
    const QString folder = BenchDatabases::folderFor(int(state.range(0)));
    DatabaseSession session;
    EditSettlementPage page(&session);
    page.openTripsDatabase(QDir(folder).filePath(QStringLiteral("trips.db")));
    for (auto _ : state) {
        page.reloadPayweeks();
        page.refreshItems();
    }
}
BENCHMARK(BM_EditSettlementRefresh)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
