// Times the program's heavier operations against demo databases of 1, 5 and 20 years.
// Run: build/release/bench/quillmere-bench [--benchmark_filter=...]

#include "BenchDatabases.h"

#include "app/QuillmereDesk.h"
#include "app/UserPrompts.h"
#include "data/DatabaseLocator.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

// From construction until the window is shown with every page's databases open.
void BM_WindowStart(benchmark::State& state)
{
    const QString folder = BenchDatabases::folderFor(int(state.range(0)));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    for (auto _ : state) {
        QuillmereDesk window;
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_WindowStart)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// The reference: one plain aggregate scan over trips.
void BM_TripsAggregateScan(benchmark::State& state)
{
    const QString folder = BenchDatabases::folderFor(int(state.range(0)));
    QSqlDatabase db;
    QString error;
    DatabaseLocator::openNamedConnection(db, QStringLiteral("bench_scan"), QDir(folder).filePath(QStringLiteral("trips.db")), error);
    for (auto _ : state) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT COUNT(*), SUM(CAST(COALESCE(net_revenue,0) AS REAL)), "
                                  "SUM(CAST(COALESCE(total_miles,0) AS REAL)) FROM trips"));
        query.next();
        benchmark::DoNotOptimize(query.value(1).toDouble());
    }
    DatabaseLocator::closeNamedConnection(db, QStringLiteral("bench_scan"));
}
BENCHMARK(BM_TripsAggregateScan)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarnwick LLC"));
    QApplication::setApplicationName(QStringLiteral("Quillmere Trip Organizer"));
    // a page that explains a failure must not wait for a click
    UserPrompts::setHandler([](const UserPrompts::Prompt&) { return UserPrompts::Answer{QMessageBox::Ok, QString()}; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
