// The Trips page's list at fleet scale: the refresh against the plainest read of the same rows, timed in
// the same run, and the memory the list keeps per trip.
// Files: 20 years (about 3,100 trips), 40 years x 5 (31,000) and 40 years x 24 (150,000).

#include "BenchDatabases.h"
#include "BenchTable.h"

#include "data/DatabaseSession.h"
#include "trips/TripListModel.h"
#include "trips/TripsPage.h"

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

namespace {

QString tripsFile(int years, int copies)
{
    // the fleet office's 600k trips: the folder QUILLMERE_BENCH_FLEET_600K names, made once by
    // quillmere-dbinit
    if (copies == 96)
        return QDir(BenchDatabases::folderForSize(3)).filePath(QStringLiteral("trips.db"));
    return QDir(BenchDatabases::folderFor(years, copies)).filePath(QStringLiteral("trips.db"));
}

// The plainest read of what the list shows: the 15 trip columns, newest first, each value fetched.
qint64 plainTripRead(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(
        QStringLiteral("SELECT id, trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, fusu, "
                       "carrier_pct, total_revenue, total_cost, net_revenue, cpm, trip_hours, net_per_hour "
                       "FROM trips ORDER BY id DESC"));
    qint64 rows = 0;
    while (query.next()) {
        for (int column = 0; column < 15; ++column)
            benchmark::DoNotOptimize(query.value(column));
        ++rows;
    }
    return rows;
}

// The same with the stops the list's hours come from, read the plainest way too (in no order).
qint64 plainTripAndStopRead(QSqlDatabase& db)
{
    const qint64 rows = plainTripRead(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(
        QStringLiteral("SELECT trip_id, stop_type, appt, has_appointment_window, appt_latest, stop_order, id "
                       "FROM trip_stops"));
    while (query.next())
        for (int column = 0; column < 7; ++column)
            benchmark::DoNotOptimize(query.value(column));
    return rows;
}

size_t allocatedBytes()
{
    // the heap's chunks in use and the large blocks glibc maps on their own
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? size_t(fields.at(1).toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

void BM_TripListRefresh(benchmark::State& state)
{
    const QString path = tripsFile(int(state.range(0)), int(state.range(1)));
    DatabaseSession session;
    TripsPage page(&session);
    page.resize(1200, 900);
    page.show();
    if (!page.openTripsDatabase(path)) {
        state.SkipWithError("trips.db did not open");
        return;
    }
    QSqlDatabase& db = page.tripsDatabase();
    const qint64 trips = plainTripRead(db);
    double refreshSeconds = 0;
    double plainSeconds = 0;
    double plainWithStopsSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        plainTripRead(db);
        plainSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        plainTripAndStopRead(db);
        plainWithStopsSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        page.refreshTrips();
        const double seconds = timer.nsecsElapsed() / 1e9;
        refreshSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["trips"] = double(trips);
    state.counters["plain_ms"] = plainSeconds / n * 1e3;
    state.counters["ratio"] = refreshSeconds / plainSeconds;
    state.counters["ratio_with_stops"] = refreshSeconds / plainWithStopsSeconds;
    const int size = state.range(0) == 20 ? 0 : state.range(1) == 5 ? 1 : state.range(1) == 24 ? 2 : 3;
    BenchTable::record(QStringLiteral("Trips list refresh / trips-only query"),
                       BenchDatabases::sizeName(size), refreshSeconds / n * 1e3, plainSeconds / n * 1e3);
    BenchTable::record(QStringLiteral("Trips list refresh / trips and stops query"),
                       BenchDatabases::sizeName(size), refreshSeconds / n * 1e3,
                       plainWithStopsSeconds / n * 1e3);

    // what the list keeps: the rows taken out and read again on a warm connection, so SQLite's own
    // cache is the same before and after
    page.tripListModel()->clear();
    malloc_trim(0);
    const size_t heapBefore = allocatedBytes();
    const size_t rssBefore = residentBytes();
    page.refreshTrips();
    const size_t heapAfter = allocatedBytes();
    const size_t rssAfter = residentBytes();
    state.counters["heap_bytes_per_trip"] = double(qint64(heapAfter - heapBefore)) / double(trips);
    state.counters["rss_bytes_per_trip"] = double(qint64(rssAfter - rssBefore)) / double(trips);
}
BENCHMARK(BM_TripListRefresh)
    ->Args({20, 1})
    ->Args({40, 5})
    ->Args({40, 24})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The SQL the Find box is held against: LIKE over the stored values of the columns the list searches.
qint64 likeSearch(QSqlDatabase& db, const QString& needle)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    static const char* const kColumns[] = {"trip_no",       "payweek",     "empty_miles", "loaded_miles",
                                           "total_miles",   "linehaul",    "fusu",        "carrier_pct",
                                           "total_revenue", "total_cost",  "net_revenue", "cpm",
                                           "trip_hours",    "net_per_hour"};
    QStringList terms;
    for (const char* column : kColumns)
        terms << QStringLiteral("%1 LIKE :needle").arg(QLatin1String(column));
    query.prepare(QStringLiteral("SELECT id FROM trips WHERE ") + terms.join(QStringLiteral(" OR ")) +
                  QStringLiteral(" ORDER BY id DESC"));
    query.bindValue(QStringLiteral(":needle"), QString(QLatin1Char('%') + needle + QLatin1Char('%')));
    query.exec();
    qint64 rows = 0;
    while (query.next()) {
        benchmark::DoNotOptimize(query.value(0));
        ++rows;
    }
    return rows;
}

// Find: the last key of a search typed into the Find box (after the typing pause), until the list holds
// the matching rows, beside the SQL LIKE of the same text; counted beside it: making the rows' search
// texts after a refresh, the first key from the whole list, and the memory the texts keep.
void BM_TripListFind(benchmark::State& state)
{
    const QString path = tripsFile(int(state.range(0)), int(state.range(1)));
    DatabaseSession session;
    TripsPage page(&session);
    page.resize(1200, 900);
    page.show();
    if (!page.openTripsDatabase(path)) {
        state.SkipWithError("trips.db did not open");
        return;
    }
    QSqlDatabase& db = page.tripsDatabase();
    TripListProxyModel* proxy = page.tripListProxy();
    // a figure's digits that few trips show, or the start of the payweeks' year that every trip shows
    const bool everyTrip = state.range(2) == 1;
    const QString typed = everyTrip ? QStringLiteral("2") : QStringLiteral("12.");
    const QString last = typed + (everyTrip ? QLatin1Char('0') : QLatin1Char('5'));

    page.tripListModel()->clear();
    malloc_trim(0);
    page.refreshTrips();
    const size_t heapBefore = allocatedBytes();
    QElapsedTimer timer;
    timer.start();
    // every row looked at once: the first look makes the rows' search texts
    {
        TripListModel* model = page.tripListModel();
        qint64 hits = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            hits += model->matches(row, typed);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["build_ms"] = timer.nsecsElapsed() / 1e6;
    timer.restart();
    proxy->setSearchText(typed);
    state.counters["first_filter_ms"] = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    const double firstKeyMs = timer.nsecsElapsed() / 1e6;
    const size_t heapAfter = allocatedBytes();

    double findSeconds = 0;
    double likeSeconds = 0;
    qint64 shown = 0;
    qint64 liked = 0;
    for (auto _ : state) {
        proxy->setSearchText(typed);
        QCoreApplication::processEvents();
        timer.restart();
        liked = likeSearch(db, last);
        likeSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        proxy->setSearchText(last);
        shown = proxy->rowCount();
        QCoreApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        findSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    const qint64 trips = page.tripListModel()->rowCount();
    state.counters["trips"] = double(trips);
    state.counters["shown"] = double(shown);
    state.counters["like_rows"] = double(liked);
    state.counters["like_ms"] = likeSeconds / n * 1e3;
    state.counters["ratio"] = findSeconds / likeSeconds;
    state.counters["first_key_ms"] = firstKeyMs;
    state.counters["search_heap_bytes_per_trip"] = double(qint64(heapAfter - heapBefore)) / double(trips);
    const int size = state.range(0) == 20 ? 0 : state.range(1) == 5 ? 1 : state.range(1) == 24 ? 2 : 3;
    BenchTable::record(everyTrip ? QStringLiteral("Find: last key, every trip matches / SQL LIKE")
                                 : QStringLiteral("Find: last key to the filtered list / SQL LIKE"),
                       BenchDatabases::sizeName(size), findSeconds / n * 1e3, likeSeconds / n * 1e3);
    proxy->setSearchText(QString());
}
BENCHMARK(BM_TripListFind)
    ->Args({20, 1, 0})
    ->Args({40, 5, 0})
    ->Args({40, 24, 0})
    ->Args({40, 96, 0})
    ->Args({20, 1, 1})
    ->Args({40, 5, 1})
    ->Args({40, 24, 1})
    ->Args({40, 96, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
