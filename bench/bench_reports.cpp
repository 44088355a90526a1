// Report refreshes per kind against the demo databases: the weekly query alone, and the page's
// whole refresh (query, chart image, weekly table).

#include "BenchDatabases.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "reports/ReportsPage.h"
#include "reports/ReportsRepository.h"
#include "widgets/PageConnection.h"

#include <QComboBox>
#include <QDir>

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks take a pair of arguments, an index into this list and a number of demo years, so
// {1, 20} times rev_cost_net on the 20-year file. The first calls the repository over its own
// named connection, while the second drives a ReportsPage through a session. Opening the database
// and choosing the year or kind stay outside the timed loops.
const QStringList kKinds{QStringLiteral("cpms"), QStringLiteral("rev_cost_net"), QStringLiteral("miles"),
                         QStringLiteral("revenue_vs_miles")};
const QString kTripsConnection = QStringLiteral("trips_connection");

QString tripsFile(int years)
{
    return QDir(BenchDatabases::folderFor(years)).filePath(QStringLiteral("trips.db"));
}

// Holds the connection open for one benchmark run. The name is fixed, so two of these must not be
// alive at once.
class TripsConnection
{
public:
    explicit TripsConnection(int years)
    {
        QString error;
        DatabaseLocator::openNamedConnection(m_db, kTripsConnection, tripsFile(years), error);
    }
    ~TripsConnection() { DatabaseLocator::closeNamedConnection(m_db, kTripsConnection); }
    QSqlDatabase& db() { return m_db; }

private:
    QSqlDatabase m_db;
};

void BM_ReportsWeeklyReport(benchmark::State& state)
{
    TripsConnection connection(int(state.range(1)));
    const QString kind = kKinds.at(int(state.range(0)));
    QStringList years;
    QString error;
    ReportsRepository::listReportYears(connection.db(), years, error);
    // last() needs a non-empty list, so a file without years is queried with an empty year.
    const QString year = years.isEmpty() ? QString() : years.last(); // the year the page shows first
    for (auto _ : state) {
        // A fresh report each pass keeps rows from carrying over.
        ReportData report;
        ReportsRepository::weeklyReport(connection.db(), year, kind, report, error);
        benchmark::DoNotOptimize(report.payweeks.size());
    }
    state.SetLabel(kind.toStdString());
}
// Four kinds by three sizes make 12 runs; the first set must stay within kKinds' indexes, 0 to 3.
BENCHMARK(BM_ReportsWeeklyReport)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 5, 20}})
    ->ArgNames({"kind", "years"})
    ->Unit(benchmark::kMicrosecond);

void BM_ReportsPageRefresh(benchmark::State& state)
{
    const QString kind = kKinds.at(int(state.range(0)));
    DatabaseSession session;
    session.setTripsPath(tripsFile(int(state.range(1))));
    ReportsPage page(&session);
    page.connection()->ensureOpen();
    auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
    // findData matches the item's stored data, not its label, and gives -1 when absent, which
    // clears the selection.
    kinds->setCurrentIndex(kinds->findData(kind));
    for (auto _ : state) {
        page.refreshReport();
        benchmark::DoNotOptimize(page.currentReport().payweeks.size());
    }
    state.SetLabel(kind.toStdString());
}
BENCHMARK(BM_ReportsPageRefresh)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 5, 20}})
    ->ArgNames({"kind", "years"})
    ->Unit(benchmark::kMillisecond);

} // namespace
