// The Trips page's Export CSV of the whole list on the fleet files, beside the plainest writer of the
// same columns (a QSqlQuery read straight to a file), and how much the process grows while it runs.
// Files: 20 years (about 3,100 trips), 40 years x 5 (31,000) and 40 years x 24 (150,000).

#include "BenchDatabases.h"
#include "BenchTable.h"

#include "data/DatabaseSession.h"
#include "trips/TripsPage.h"
#include "widgets/TableExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// The list's columns written as SQLite gives them, one line per trip.
qint64 plainExport(QSqlDatabase& db, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(
        QStringLiteral("SELECT id, trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, fusu, "
                       "carrier_pct, total_revenue, total_cost, net_revenue, cpm, trip_hours, net_per_hour "
                       "FROM trips ORDER BY id DESC"));
    qint64 rows = 0;
    QByteArray chunk;
    while (query.next()) {
        for (int column = 0; column < 15; ++column) {
            if (column > 0)
                chunk += ',';
            chunk += query.value(column).toString().toUtf8();
        }
        chunk += "\r\n";
        if (++rows % 512 == 0) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return rows;
}

// VmRSS or VmHWM of this process, in bytes
qint64 statusBytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// the peak resident size starts again from the current one
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_TripListExport(benchmark::State& state)
{
    const int size = int(state.range(0));
    DatabaseSession session;
    TripsPage page(&session);
    page.resize(1200, 900);
    page.show();
    const QString path = QDir(BenchDatabases::folderForSize(size)).filePath(QStringLiteral("trips.db"));
    if (!page.openTripsDatabase(path)) {
        state.SkipWithError("trips.db did not open");
        return;
    }
    QTableView* view = page.tripsTable();
    QTemporaryDir out;
    const QString programFile = out.filePath(QStringLiteral("trips.csv"));
    const QString plainFile = out.filePath(QStringLiteral("plain.csv"));
    double programSeconds = 0;
    double plainSeconds = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        plainExport(page.tripsDatabase(), plainFile);
        plainSeconds += timer.nsecsElapsed() / 1e9;
        malloc_trim(0);
        const qint64 before = statusBytes("VmRSS");
        resetPeak();
        timer.restart();
        QString error;
        if (!view || !TableExport::writeViewCsv(*view, programFile, error)) {
            state.SkipWithError("the export failed");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        growth = std::max(growth, statusBytes("VmHWM") - before);
        programSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["trips"] = double(view->model()->rowCount());
    state.counters["plain_ms"] = plainSeconds / n * 1e3;
    state.counters["ratio"] = programSeconds / plainSeconds;
    state.counters["peak_growth_MiB"] = double(growth) / (1024.0 * 1024.0);
    BenchTable::record(QStringLiteral("Trips list CSV export / QSqlQuery writer"),
                       BenchDatabases::sizeName(size), programSeconds / n * 1e3, plainSeconds / n * 1e3);
}
BENCHMARK(BM_TripListExport)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
