// Every page's refresh on an office database, timed beside its plainest query on the same server in the
// same run, with the statements the refresh sends (read from the server's pg_stat_statements). The two
// sizes are the databases named by QUILLMERE_BENCH_PG_SMALL and QUILLMERE_BENCH_PG_LARGE, connection
// texts of databases filled by quillmere-dbinit --postgres "..." --demo-years 20 (3.1k trips) and
// --demo-years 40 --copies 24 (150k trips), on a server started with
// shared_preload_libraries=pg_stat_statements and reached as a role that may create the extension.
// Run: build/release/bench/quillmere-bench --benchmark_filter=Office

#include "BenchTable.h"

#include "app/QuillmereDesk.h"
#include "app/StartScreen.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "trips/TripsPage.h"
#include "widgets/PageConnection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

const char* const kPageNames[] = {"Start Screen", "Trips",      "Locations", "Edit Settlement",
                                  "View Payweek", "Pay Totals", "Reports",   "Database Activity History"};

QString serverOf(int size)
{
    return qEnvironmentVariable(size == 0 ? "QUILLMERE_BENCH_PG_SMALL" : "QUILLMERE_BENCH_PG_LARGE");
}

// The benchmark's own connection for the plain queries and the statement counts.
class PlainConnection
{
public:
    explicit PlainConnection(const QString& server)
    {
        DatabaseLocator::openServerConnection(m_db, kName, server, QString(), QStringLiteral("trips"),
                                              m_error);
    }
    ~PlainConnection() { DatabaseLocator::closeNamedConnection(m_db, kName); }
    QSqlDatabase& db() { return m_db; }
    const QString& error() const { return m_error; }

private:
    inline static const QString kName = QStringLiteral("bench_office_plain");
    QSqlDatabase m_db;
    QString m_error;
};

bool exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

const QString kThisDatabase =
    QStringLiteral("(SELECT oid FROM pg_database WHERE datname = current_database())");

bool resetStatements(QSqlDatabase& db)
{
    return exec(db, QStringLiteral("SELECT public.pg_stat_statements_reset(0, %1, 0)").arg(kThisDatabase));
}

// The statements the server ran since the reset, and the round trips they took: Qt's driver sends a
// statement with bound values as PREPARE, EXECUTE and DEALLOCATE, of which pg_stat_statements records
// only the execution (under the PREPARE's text).
struct Sent
{
    int statements = -1;
    int roundTrips = -1;
};

Sent countStatements(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("SELECT SUM(calls), SUM(CASE WHEN query LIKE 'PREPARE%' THEN 3 * calls ELSE "
                           "calls END) FROM public.pg_stat_statements WHERE dbid = %1 AND query NOT "
                           "LIKE '%pg_stat_statements%'")
                .arg(kThisDatabase)) ||
        !query.next())
        return {};
    return {query.value(0).toInt(), query.value(1).toInt()};
}

// Runs a statement with its binds and reads every column of every row.
void readAll(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : binds)
        query.addBindValue(value);
    query.exec();
    const int columns = query.record().count();
    while (query.next())
        for (int column = 0; column < columns; ++column)
            benchmark::DoNotOptimize(query.value(column));
}

// The plainest queries that read what the page shows: its rows as stored, no figure worked out, one plain
// statement for each list the page shows (the weeks or years to choose from, and the chosen one's rows).
std::function<void()> plainestQuery(int page, QSqlDatabase& db)
{
    QSqlQuery newest(db);
    newest.exec(QStringLiteral("SELECT payweek FROM trips ORDER BY SUBSTR(payweek,7,4) DESC, "
                               "SUBSTR(payweek,1,2) DESC, SUBSTR(payweek,4,2) DESC LIMIT 1"));
    const QString week = newest.next() ? newest.value(0).toString() : QString();
    const QString year = QStringLiteral("%/") + week.right(4);
    const QString weeks = QStringLiteral("SELECT DISTINCT payweek FROM trips");
    const QString years = QStringLiteral("SELECT DISTINCT SUBSTR(payweek,7,4) FROM trips");
    switch (page) {
    case 0:
        return [&db] {
            readAll(db, QStringLiteral("SELECT COUNT(*) FROM trips"));
            readAll(db, QStringLiteral("SELECT COUNT(*) FROM locations.locations"));
            readAll(db, QStringLiteral("SELECT MAX(payweek) FROM trips"));
            readAll(db, QStringLiteral("SELECT * FROM settlement_import_log ORDER BY id DESC LIMIT 5"));
        };
    case 1:
        // the list shows each trip's stops, and the filter offers the weeks
        return [&db, weeks] {
            readAll(db, QStringLiteral("SELECT * FROM trips"));
            readAll(db, QStringLiteral("SELECT * FROM trip_stops"));
            readAll(db, weeks);
        };
    case 2:
        return [&db] { readAll(db, QStringLiteral("SELECT * FROM locations.locations")); };
    case 3:
        return [&db, week, weeks] {
            readAll(db, weeks);
            readAll(db, QStringLiteral("SELECT DISTINCT settlement_date FROM settlement_non_trip_items"));
            readAll(db, QStringLiteral("SELECT * FROM settlement_non_trip_items WHERE settlement_date = ?"),
                    {week});
            readAll(db, QStringLiteral("SELECT * FROM settlement_meta WHERE settlement_date = ?"), {week});
        };
    case 4:
        return [&db, week, weeks] {
            readAll(db, weeks);
            readAll(db, QStringLiteral("SELECT * FROM trips WHERE payweek = ?"), {week});
            readAll(db, QStringLiteral("SELECT * FROM settlement_non_trip_items WHERE settlement_date = ?"),
                    {week});
            readAll(db,
                    QStringLiteral("SELECT * FROM trip_detail_items WHERE trip_id IN (SELECT id FROM trips "
                                   "WHERE payweek = ?)"),
                    {week});
        };
    case 5:
        return [&db, year, years] {
            readAll(db, years);
            readAll(db, QStringLiteral("SELECT * FROM trips WHERE payweek LIKE ?"), {year});
            readAll(db,
                    QStringLiteral("SELECT * FROM settlement_non_trip_items WHERE settlement_date LIKE ?"),
                    {year});
            readAll(db,
                    QStringLiteral("SELECT * FROM trip_detail_items WHERE trip_id IN (SELECT id FROM trips "
                                   "WHERE payweek LIKE ?)"),
                    {year});
        };
    case 6:
        return [&db, year, years] {
            readAll(db, years);
            readAll(db, QStringLiteral("SELECT * FROM trips WHERE payweek LIKE ?"), {year});
        };
    default:
        return [&db] { readAll(db, QStringLiteral("SELECT * FROM settlement_import_log")); };
    }
}

struct OpenPage
{
    std::unique_ptr<QWidget> widget;
    std::function<void()> refresh;
};

template <typename Page> OpenPage onConnection(DatabaseSession& session)
{
    auto* page = new Page(&session);
    page->connection()->ensureOpen();
    return {std::unique_ptr<QWidget>(page), [page] {
                page->connection()->markStale();
                page->connection()->refreshIfStale();
            }};
}

OpenPage openPage(int page, DatabaseSession& session)
{
    switch (page) {
    case 0: {
        auto* screen = new StartScreen(&session);
        return {std::unique_ptr<QWidget>(screen), [screen] { screen->refreshStartScreen(); }};
    }
    case 1:
        return onConnection<TripsPage>(session);
    case 2:
        return onConnection<LocationsPage>(session);
    case 3:
        return onConnection<EditSettlementPage>(session);
    case 4:
        return onConnection<ViewPayweekPage>(session);
    case 5:
        return onConnection<PayTotalsPage>(session);
    case 6:
        return onConnection<ReportsPage>(session);
    default: {
        auto* history = new ImportHistoryPage(&session);
        return {std::unique_ptr<QWidget>(history), [history] { history->refreshHistory(); }};
    }
    }
}

// Mean milliseconds of run over a few runs (at least three, about a quarter second).
double meanMs(const std::function<void()>& run)
{
    run();
    QElapsedTimer total;
    total.start();
    int runs = 0;
    while (runs < 3 || (total.elapsed() < 250 && runs < 1000)) {
        run();
        ++runs;
    }
    return double(total.nsecsElapsed()) / 1e6 / runs;
}

void BM_OfficePageRefresh(benchmark::State& state)
{
    const int size = int(state.range(0));
    const int pageIndex = int(state.range(1));
    const QString server = serverOf(size);
    if (server.isEmpty()) {
        state.SkipWithError("QUILLMERE_BENCH_PG_SMALL / QUILLMERE_BENCH_PG_LARGE name no office database");
        return;
    }
    PlainConnection plain(server);
    if (!plain.db().isOpen()) {
        state.SkipWithError(qPrintable(plain.error()));
        return;
    }
    exec(plain.db(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements SCHEMA public"));
    DatabaseSession session;
    QString error;
    if (!session.useServer(server, QString(), error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    OpenPage page = openPage(pageIndex, session);
    page.refresh(); // the first refresh opens what later ones reuse
    const Sent sent = resetStatements(plain.db()) ? (page.refresh(), countStatements(plain.db())) : Sent();

    double programNs = 0.0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page.refresh();
        programNs += double(timer.nsecsElapsed());
        ++runs;
    }
    const double programMs = programNs / 1e6 / double(std::max<qint64>(runs, 1));
    const double queryMs = meanMs(plainestQuery(pageIndex, plain.db()));
    state.counters["program_ms"] = programMs;
    state.counters["query_ms"] = queryMs;
    state.counters["statements"] = sent.statements;
    state.counters["round_trips"] = sent.roundTrips;
    const QString operation = QStringLiteral("office database: ") + QLatin1String(kPageNames[pageIndex]);
    const QString sizeName = size == 0 ? QStringLiteral("3.1k trips") : QStringLiteral("150k trips");
    BenchTable::record(operation, sizeName, programMs, queryMs);
    BenchTable::recordNote(
        operation, sizeName,
        QStringLiteral("%1 statements, %2 round trips").arg(sent.statements).arg(sent.roundTrips));
}
BENCHMARK(BM_OfficePageRefresh)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The start on an office database: the window made, the session moved to the server, the window shown
// (the start screen reads its summary there); beside an empty window shown and one server connection.
void BM_OfficeStart(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QString server = serverOf(size);
    if (server.isEmpty()) {
        state.SkipWithError("QUILLMERE_BENCH_PG_SMALL / QUILLMERE_BENCH_PG_LARGE name no office database");
        return;
    }
    QTemporaryDir empty; // no files near the program: nothing but the server to open
    const QString previous = QDir::currentPath();
    QDir::setCurrent(empty.path());
    const auto start = [&server] {
        auto window = std::make_unique<QuillmereDesk>();
        QString error;
        window->session()->useServer(server, QString(), error);
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->isVisible());
    };
    start(); // the first start warms the server's caches
    double programNs = 0.0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        start();
        programNs += double(timer.nsecsElapsed());
        ++runs;
    }
    const double queryMs = meanMs([&server] {
        auto window = std::make_unique<QMainWindow>();
        window->show();
        QApplication::processEvents();
        QSqlDatabase db;
        QString error;
        DatabaseLocator::openServerConnection(db, QStringLiteral("bench_office_start"), server, QString(),
                                              QStringLiteral("trips"), error);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("bench_office_start"));
        benchmark::DoNotOptimize(window->isVisible());
    });
    QDir::setCurrent(previous);
    const double programMs = programNs / 1e6 / double(std::max<qint64>(runs, 1));
    state.counters["program_ms"] = programMs;
    state.counters["query_ms"] = queryMs;
    BenchTable::record(QStringLiteral("office database: start until the window is shown"),
                       size == 0 ? QStringLiteral("3.1k trips") : QStringLiteral("150k trips"), programMs,
                       queryMs);
}
BENCHMARK(BM_OfficeStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
