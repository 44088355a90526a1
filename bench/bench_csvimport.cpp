// The CSV import of 10,000 and 100,000 trips with their stops, pay and cost items, from the file on disk
// (file read, columns matched, values read, dry run, safety copy, one transaction with the activity row)
// against the plainest way to store the same rows: one prepared statement per table in one transaction.

#include "csvimport/CsvImportRepository.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace CsvImportRepository;

// Every value comes from the row index, so a given count always yields the same text and both
// benchmarks work on equal data. Row 0 is trip 500000 with 40 empty and 400 loaded miles, a
// linehaul of $1000.00 and a detention of 75.
QString makeTripsCsv(int trips)
{
    return [trips] {
        QString csv = QStringLiteral("Trip #,Payweek,Empty Miles,Loaded Miles,Linehaul,FUSU,Carrier %,Stops,"
                                     "Pay: Detention,Cost: Tolls,Cost: Truck Fuel\r\n");
        // Rows 0 to 3 share the payweek 01/05/1990. Row 8320 is the first to return to it, since
        // 8320 / 4 = 2080, and it carries trip number 508320.
        for (int i = 0; i < trips; ++i) {
            // four trips a week over forty years, then the weeks again with other trip numbers
            const QDate friday = QDate(1990, 1, 5).addDays(7 * ((i / 4) % 2080));
            // The Tuesday before the payweek's Friday, 1990-01-02 for the first week. It is in ISO
            // form while the payweek is written MM/dd/yyyy, so the file holds both date forms.
            const QString day = friday.addDays(-3).toString(Qt::ISODate);
            // Each arg() fills the lowest marker left, so the calls must stay in marker order, and
            // the single day value fills all three places of %7. The shipper stop leaves its last
            // field empty, while the receiver has both 20:00 and 22:00. Detention is filled on
            // every fourth row and empty on the others.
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
}

// The file of n trips, written once per run before any timing.
const QString& tripsCsvFile(int n)
{
    static QTemporaryDir folder;
    static QHash<int, QString> files;
    if (!files.contains(n)) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("trips-%1.csv").arg(n));
        // The file object ends with this block, which flushes and closes it before a caller opens
        // the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeTripsCsv(n).toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
        files.insert(n, path);
    }
    // The reference points into the hash and may not outlive an insert for another count. Each
    // benchmark run asks for one count only.
    return files[n];
}

// A fresh empty trips.db per round; made outside the timing.
struct EmptyFile
{
    // Declared first and so destroyed last: the destructor body lets go of the connection before
    // the folder with trips.db is deleted.
    QTemporaryDir dir;
    QSqlDatabase db;
    // The name is fixed, so only one EmptyFile may exist at a time; each round drops its own
    // before the next is made.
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
    const int trips = int(state.range(0));
    const QString& path = tripsCsvFile(trips);
    for (auto _ : state) {
        // Creating the schema and opening the connection stay out of the measured time.
        state.PauseTiming();
        auto file = std::make_unique<EmptyFile>();
        state.ResumeTiming();
        SourceTable table;
        QString error;
        // SkipWithError only marks the run as failed, so the break is needed to leave the loop.
        if (!readSource(path, table, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const QList<ImportRow> rows =
            readRows(Kind::Trips, table.rows, CsvImportFields::matchHeaders(Kind::Trips, table.headers));
        ApplyOptions options;
        options.sourcePath = path;
        // The second argument switches the safety copy on or off, so the gap between the two runs
        // of one size shows what the copy costs.
        options.safetyCopy = state.range(1) != 0;
        ApplyResult result;
        // The added count is checked as well, so an import that leaves rows out is not timed as a
        // success. With no error text, the message gives the count instead.
        if (!apply(file->db, Kind::Trips, rows, options, result, error) || result.added != trips) {
            state.SkipWithError(
                qPrintable(error.isEmpty() ? QStringLiteral("added %1").arg(result.added) : error));
            break;
        }
        state.PauseTiming();
        // Dropped by hand while the clock is stopped; left to the end of the scope, closing and
        // deleting the file would be timed.
        file.reset();
        state.ResumeTiming();
    }
    // Lets the library report trips per second: three rounds of 10,000 count as 30,000 items.
    state.SetItemsProcessed(state.iterations() * trips);
}
BENCHMARK(BM_CsvImportTrips)
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->ArgNames({"trips", "safety_copy"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same rows, figures computed beforehand, stored by one prepared statement per table.
void BM_PlainInsertTrips(benchmark::State& state)
{
    // Reading and parsing the file happen once before the loop, so only preparing and storing are
    // timed here, whereas the import above also times its reading.
    const int trips = int(state.range(0));
    SourceTable table;
    QString error;
    readSource(tripsCsvFile(trips), table, error);
    const QList<ImportRow> rows =
        readRows(Kind::Trips, table.rows, CsvImportFields::matchHeaders(Kind::Trips, table.headers));
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<EmptyFile>();
        state.ResumeTiming();
        QSqlDatabase& db = file->db;
        // Without one transaction around the loop SQLite would commit after every insert, and
        // those commits would dominate the time.
        db.transaction();
        QSqlQuery trip(db), stop(db), pay(db), cost(db);
        // Prepared once and run again for each row. The fifteen placeholders match the order of
        // the values list below, while created_at is filled by SQLite.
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
            // Total miles are added up here, and the seven columns from carrier_make to
            // net_per_hour are bound as 0.0. A change to the column list needs the same change
            // here, as binding goes by position.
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
            // Taken before the stops and items are inserted, because SQLite keeps the last row id
            // per connection and the next insert would replace it.
            const QVariant id = trip.lastInsertId();
            for (int s = 0; s < row.stops.size(); ++s) {
                const StopEntry& e = row.stops.at(s);
                // The position in the list becomes stop_order, so the shipper is stored as 0 and
                // the receiver as 1.
                const QVariantList stopValues{id, e.type, e.code, e.appt, s, e.hasWindow ? 1 : 0, e.latest};
                for (int i = 0; i < stopValues.size(); ++i)
                    stop.bindValue(i, stopValues.at(i));
                stop.exec();
            }
            // Pay and cost items share one loop body because both statements take trip id, name
            // and amount in the same order.
            for (const auto& [query, items] :
                 {std::pair{&pay, &row.payItems}, std::pair{&cost, &row.costItems}})
                for (const auto& item : *items) {
                    query->bindValue(0, id);
                    query->bindValue(1, item.name);
                    query->bindValue(2, item.amount);
                    query->exec();
                }
        }
        // The commit is inside the measured time, since that is where SQLite makes the rows
        // permanent.
        db.commit();
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * trips);
}
// Uses the import's trip counts and three rounds, so the figures can be set side by side.
BENCHMARK(BM_PlainInsertTrips)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("trips")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
