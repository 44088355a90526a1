// The CSV import of 10,000 trips with their stops, pay and cost items (file text read, columns
// matched, values read, dry run, safety copy, one transaction with the activity row) against the
// plainest way to store the same rows: one prepared statement per table in one transaction.

#include "csvimport/CsvImportRepository.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace CsvImportRepository;

constexpr int kTrips = 10000;

const QString& tripsCsv()
{
    static const QString text = [] {
        QString csv = QStringLiteral("Trip #,Payweek,Empty Miles,Loaded Miles,Linehaul,FUSU,Carrier %,Stops,"
                                     "Pay: Detention,Cost: Tolls,Cost: Truck Fuel\r\n");
        for (int i = 0; i < kTrips; ++i) {
            const QDate friday = QDate(2024, 1, 5).addDays(7 * (i / 4));
            const QString day = friday.addDays(-3).toString(Qt::ISODate);
            csv += QStringLiteral(
                       "%1,%2,%3,%4,\"$%5\",%6,25,shipper|ABC|%7T08:00:00|;receiver|CLD|%7T20:00:00|%7T22:"
                       "00:00,%8,%9,%10\r\n")
                       .arg(500000 + i)
                       .arg(friday.toString(QStringLiteral("MM/dd/yyyy")))
                       .arg(40 + i % 100)
                       .arg(400 + i % 900)
                       .arg(QString::number(1000 + (i % 700) * 1.5, 'f', 2))
                       .arg(QString::number(200 + i % 50, 'f', 2))
                       .arg(day)
                       .arg(i % 4 == 0 ? QStringLiteral("75") : QString())
                       .arg(QString::number(10 + i % 30, 'f', 2))
                       .arg(QString::number(300 + i % 200, 'f', 2));
        }
        return csv;
    }();
    return text;
}

// A fresh empty trips.db per round; made outside the timing.
struct EmptyFile
{
    QTemporaryDir dir;
    QSqlDatabase db;
    QString name = QStringLiteral("bench_csv_import");
    EmptyFile()
    {
        QString error;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("trips.db"));
        if (!DatabaseSchema::createDatabaseFileIfMissing(path, true, nullptr, error) ||
            !DatabaseLocator::openNamedConnection(db, name, path, error))
            qFatal("%s", qPrintable(error));
    }
    ~EmptyFile() { DatabaseLocator::closeNamedConnection(db, name); }
};

void BM_CsvImportTrips(benchmark::State& state)
{
    const QString& text = tripsCsv(); // the file's text is made before the timing
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<EmptyFile>();
        state.ResumeTiming();
        SourceTable table;
        QString error;
        if (!parseSource(text, CsvReader::detectDelimiter(text), table, error))
            state.SkipWithError(qPrintable(error));
        const QList<ImportRow> rows =
            readRows(Kind::Trips, table.rows, CsvImportFields::matchHeaders(Kind::Trips, table.headers));
        ApplyOptions options;
        options.sourcePath = QStringLiteral("trips.csv");
        options.safetyCopy = state.range(0) != 0;
        ApplyResult result;
        if (!apply(file->db, Kind::Trips, rows, options, result, error) || result.added != kTrips)
            state.SkipWithError(qPrintable(error));
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTrips);
}
BENCHMARK(BM_CsvImportTrips)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("safety_copy")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The same rows, figures computed beforehand, stored by one prepared statement per table.
void BM_PlainInsertTrips(benchmark::State& state)
{
    SourceTable table;
    QString error;
    parseSource(tripsCsv(), QLatin1Char(','), table, error);
    const QList<ImportRow> rows =
        readRows(Kind::Trips, table.rows, CsvImportFields::matchHeaders(Kind::Trips, table.headers));
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<EmptyFile>();
        state.ResumeTiming();
        QSqlDatabase& db = file->db;
        db.transaction();
        QSqlQuery trip(db), stop(db), pay(db), cost(db);
        trip.prepare(QStringLiteral(
            "INSERT INTO trips (trip_no, payweek, empty_miles, loaded_miles, total_miles, "
            "linehaul, fusu, carrier_pct, carrier_make, total_revenue, total_cost, "
            "net_revenue, cpm, trip_hours, net_per_hour, created_at) VALUES (?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now'))"));
        stop.prepare(
            QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type, location_code, appt, stop_order, "
                           "has_appointment_window, appt_latest) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        pay.prepare(QStringLiteral("INSERT INTO trip_pay_items (trip_id, name, amount) VALUES (?, ?, ?)"));
        cost.prepare(QStringLiteral("INSERT INTO trip_cost_items (trip_id, name, amount) VALUES (?, ?, ?)"));
        for (const ImportRow& row : rows) {
            const QVariantList values{row.tripNo,
                                      row.payweek,
                                      row.emptyMiles,
                                      row.loadedMiles,
                                      row.emptyMiles + row.loadedMiles,
                                      row.linehaul,
                                      row.fusu,
                                      row.carrierPct,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0};
            for (int i = 0; i < values.size(); ++i)
                trip.bindValue(i, values.at(i));
            trip.exec();
            const QVariant id = trip.lastInsertId();
            for (int s = 0; s < row.stops.size(); ++s) {
                const StopEntry& e = row.stops.at(s);
                const QVariantList stopValues{id, e.type, e.code, e.appt, s, e.hasWindow ? 1 : 0, e.latest};
                for (int i = 0; i < stopValues.size(); ++i)
                    stop.bindValue(i, stopValues.at(i));
                stop.exec();
            }
            for (const auto& [query, items] :
                 {std::pair{&pay, &row.payItems}, std::pair{&cost, &row.costItems}})
                for (const auto& item : *items) {
                    query->bindValue(0, id);
                    query->bindValue(1, item.name);
                    query->bindValue(2, item.amount);
                    query->exec();
                }
        }
        db.commit();
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTrips);
}
BENCHMARK(BM_PlainInsertTrips)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
