// Times the program's heavier operations against demo databases of 1, 5 and 20 years.
// Run: build/release/bench/quillmere-bench [--benchmark_filter=...]

#include "BenchDatabases.h"
#include "BenchTable.h"

#include "app/QuillmereDesk.h"
#include "common/AppSettings.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "trips/TripsPage.h"
#include "widgets/UserPrompts.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStringList>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QtMessageHandler g_defaultMessageHandler = nullptr;

// The offscreen platform warns on every shown window that it cannot pass size hints on; that
// says nothing about the program and would bury the figures.
void dropSizeHintWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_defaultMessageHandler)
        g_defaultMessageHandler(type, context, message);
}

// From construction until the window is shown on the start screen: the pages load when first shown.
void BM_WindowStart(benchmark::State& state)
{
    const QString folder = BenchDatabases::folderFor(int(state.range(0)));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    {
        // a start that misses a file would time less work than the user waits for
        QuillmereDesk window;
        const QString trips = QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("trips.db")));
        if (window.session()->tripsPath() != trips) {
            QDir::setCurrent(previous);
            state.SkipWithError("trips.db not found at start");
            return;
        }
    }
    for (auto _ : state) {
        auto window = std::make_unique<QuillmereDesk>();
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->isVisible());
        // closing the pages at the end is not part of the start
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_WindowStart)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// The reference for the start: an empty main window of the same size, shown.
void BM_EmptyWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        window->resize(600, 400);
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->isVisible());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EmptyWindowShown)->Unit(benchmark::kMillisecond);

// The first visit of the Trips page after the start: what the old start did for every page at once.
void BM_TripsPageFirstShown(benchmark::State& state)
{
    const QString folder = BenchDatabases::folderFor(int(state.range(0)));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<QuillmereDesk>();
        window->show();
        QApplication::processEvents();
        state.ResumeTiming();
        window->navigationList()->setCurrentRow(window->pageStack()->indexOf(window->tripsPage()));
        benchmark::DoNotOptimize(window->tripsPage()->tripsTable()->model()->rowCount());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_TripsPageFirstShown)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// The reference: one plain aggregate scan over trips.
void BM_TripsAggregateScan(benchmark::State& state)
{
    const QString folder = BenchDatabases::folderFor(int(state.range(0)));
    QSqlDatabase db;
    QString error;
    if (!DatabaseLocator::openNamedConnection(db, QStringLiteral("bench_scan"),
                                              QDir(folder).filePath(QStringLiteral("trips.db")), error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT COUNT(*), SUM(CAST(COALESCE(net_revenue,0) AS REAL)), "
                                       "SUM(CAST(COALESCE(total_miles,0) AS REAL)) FROM trips")) ||
            !query.next()) {
            state.SkipWithError(qPrintable(query.lastError().text()));
            break;
        }
        benchmark::DoNotOptimize(query.value(1).toDouble());
    }
    DatabaseLocator::closeNamedConnection(db, QStringLiteral("bench_scan"));
}
BENCHMARK(BM_TripsAggregateScan)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_defaultMessageHandler = qInstallMessageHandler(dropSizeHintWarnings);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSettings::useProgramNames();
    // a page that explains a failure must not wait for a click
    UserPrompts::setHandler([](const UserPrompts::Prompt&) {
        return UserPrompts::Answer{QMessageBox::Ok, QString()};
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    BenchTable::print();
    benchmark::Shutdown();
    return 0;
}
