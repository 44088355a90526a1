// Every operation a driver waits for, on the 20-year demo file and on the fleet files (40 years copied 5
// and 24 times), each timed beside its plainest query: a QSqlQuery loop that returns the same data,
// measured in the same run. The table at the end prints the program's time, the query's and the ratio.
// Run: build/release/bench/quillmere-bench --benchmark_filter=Scale

#include "BenchDatabases.h"
#include "BenchTable.h"

#include "common/RecordTableModel.h"

#include "app/QuillmereDesk.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "trips/TripsPage.h"
#include "widgets/PageConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// The first call for a size may build its files, which takes long, so the benchmarks call this
// before their timed part.
QString tripsFile(int size)
{
    return QDir(BenchDatabases::folderForSize(size)).filePath(QStringLiteral("trips.db"));
}

// Mean milliseconds of a plain query loop over a few runs (at least three, about a quarter second).
double plainQueryMs(const std::function<void()>& run)
{
    run(); // warm the page cache as the program's runs are
    QElapsedTimer total;
    total.start();
    int runs = 0;
    // A 100 ms query stops after its three runs at about 300 ms. A 0.1 ms query reaches the limit
    // of 1000 runs at about 100 ms, before the quarter second is over.
    while (runs < 3 || (total.elapsed() < 250 && runs < 1000)) {
        run();
        ++runs;
    }
    return double(total.nsecsElapsed()) / 1e6 / runs;
}

// Times the program's operation in the benchmark loop (setup excluded), then its plain query.
void timeBeside(benchmark::State& state, const QString& operation, const std::function<void()>& program,
                const std::function<void()>& query)
{
    // A timer of its own beside the library's gives a mean in the same unit and by the same clock
    // as the query's, so the two can be divided.
    double programNs = 0.0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        program();
        programNs += double(timer.nsecsElapsed());
        ++runs;
    }
    // No round ran, so there is no mean to form and nothing goes into the table.
    if (runs == 0)
        return;
    const double programMs = programNs / 1e6 / double(runs);
    // Measured after the loop has ended, so the query adds nothing to the time the library reports
    // for the case.
    const double queryMs = plainQueryMs(query);
    // Counters appear in the library's own output, beside the table printed at the end.
    state.counters["program_ms"] = programMs;
    state.counters["query_ms"] = queryMs;
    state.counters["ratio"] = queryMs > 0 ? programMs / queryMs : 0.0;
    // The first argument of the case is taken as the size number, so a benchmark using this
    // function has to be registered with sizes 0 to 2.
    BenchTable::record(operation, BenchDatabases::sizeName(int(state.range(0))), programMs, queryMs);
}

// A plain connection of the benchmark's own for the reference queries.
class PlainConnection
{
public:
    // The connection name is fixed, so only one instance may exist at a time. Opening may also
    // build the size's files and belongs before the timing.
    explicit PlainConnection(int size)
    {
        QString error;
        DatabaseLocator::openNamedConnection(m_db, kName, tripsFile(size), error);
    }
    ~PlainConnection() { DatabaseLocator::closeNamedConnection(m_db, kName); }
    QSqlDatabase& db() { return m_db; }

private:
    inline static const QString kName = QStringLiteral("bench_plain");
    QSqlDatabase m_db;
};

// Runs a statement with its binds and reads every column of every row.
qint64 readAll(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery query(db);
    // Forward only, so the driver need not keep rows already passed; the reference should cost no
    // more than reading.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : binds)
        query.addBindValue(value);
    query.exec();
    qint64 cells = 0;
    // Taken after exec, when the result's columns are known. A statement that fails has no rows,
    // and the function returns 0.
    const int columns = query.record().count();
    while (query.next()) {
        // Fetching each value is part of the cost being compared; DoNotOptimize keeps the compiler
        // from dropping reads whose result is unused.
        for (int column = 0; column < columns; ++column)
            benchmark::DoNotOptimize(query.value(column));
        // Grows once per row, whatever the number of columns, so the function returns a row count.
        ++cells;
    }
    return cells;
}

// First column of the first row as text, or an empty string when the statement fails or finds no
// row.
QString scalarText(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toString() : QString();
}

// The newest payweek in MM/dd/yyyy (the demo writes only that form) and its year.
QString newestPayweek(QSqlDatabase& db)
{
    // As plain text 12/27/2024 would sort after 01/03/2025. Ordering by year (from character 7),
    // month (1) and day (4) puts 01/03/2025 first. SQLite counts characters from 1, so the year
    // that starts at 7 here is mid(6, 4) in the callers.
    return scalarText(db, QStringLiteral("SELECT payweek FROM trips ORDER BY SUBSTR(payweek,7,4) DESC, "
                                         "SUBSTR(payweek,1,2) DESC, SUBSTR(payweek,4,2) DESC LIMIT 1"));
}

// NULL becomes an empty string and outer spaces are dropped, so a stored date with a space around
// it still equals the bound one.
const QString kPayweekKey = QStringLiteral("TRIM(COALESCE(payweek,''))");
const QString kDateKey = QStringLiteral("TRIM(COALESCE(settlement_date,''))");

void BM_ScaleStartWindowShown(benchmark::State& state)
{
    // Fetched before the timing, since the first request for a size builds the files.
    const QString folder = BenchDatabases::folderForSize(int(state.range(0)));
    const QString previous = QDir::currentPath();
    // The window is constructed without a path, so the current directory is what leads it to this
    // size's files. It is process-wide and has to be put back for the cases that follow.
    QDir::setCurrent(folder);
    {
        QuillmereDesk warm; // a first start warms the file cache; the pages give the file its indexes
    }
    timeBeside(
        state, QStringLiteral("start until the window is shown"),
        [] {
            // The window is destroyed when the lambda ends, so closing it is timed as well, here
            // and in the reference.
            auto window = std::make_unique<QuillmereDesk>();
            window->show();
            // show() leaves work in the event queue; handling it here brings that work into the
            // measured time.
            QApplication::processEvents();
            benchmark::DoNotOptimize(window->isVisible());
        },
        [] {
            // the reference of a start is an empty Qt window shown
            auto window = std::make_unique<QMainWindow>();
            window->show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(window->isVisible());
        });
    QDir::setCurrent(previous);
}

enum class OpenTurn { AnotherTrip, SameTrip, AnotherTripBeforePainting };

// Opens the newest week's trips from View Payweek in turn (each open shows another trip than the one
// before, as a driver going down the week does); SameTrip opens the first trip again and again, and
// AnotherTripBeforePainting stops once the page is filled and laid out, before the window paints (as
// the page refreshes below are timed: none of them paints).
void openTripsFromViewPayweek(benchmark::State& state, OpenTurn turn)
{
    const bool sameTrip = turn == OpenTurn::SameTrip;
    const int size = int(state.range(0));
    const QString folder = BenchDatabases::folderForSize(size);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    QuillmereDesk window;
    window.show();
    // a page loads when it is first shown: go there as the driver does
    auto* navigation = window.findChild<QListWidget*>(QStringLiteral("navigationList"));
    const QList<QListWidgetItem*> found =
        navigation ? navigation->findItems(QStringLiteral("View Payweek"), Qt::MatchExactly)
                   : QList<QListWidgetItem*>();
    if (!found.isEmpty())
        navigation->setCurrentItem(found.first());
    QApplication::processEvents();
    ViewPayweekPage* page = window.viewPayweekPage();
    page->findChild<QComboBox*>(QStringLiteral("payweekSelector"))->setCurrentIndex(0);
    auto* trips = page->findChild<QTableView*>(QStringLiteral("tripsTable"));
    const int rows = trips ? trips->model()->rowCount() : 0;
    if (rows == 0 || (!sameTrip && rows < 2)) {
        QDir::setCurrent(previous);
        state.SkipWithError("the newest payweek shows too few trips");
        return;
    }
    // the trip numbers of the week's rows, as a click on one reaches the page
    QList<int> tripIds;
    for (int row = 0; row < rows; ++row)
        tripIds << trips->model()->index(row, 0).data(TableRoles::KeyRole).toInt();
    // the Trips page's first showing loads its whole list (timed as the list refresh); this times the
    // opening itself, as every open after the first one in a session costs
    emit trips->clicked(trips->model()->index(0, 0));
    QApplication::processEvents();
    navigation->setCurrentItem(found.first());
    QApplication::processEvents();
    PlainConnection plain(size);
    int programTurn = 0;
    int queryTurn = 0;
    const auto next = [sameTrip, rows](int& counter) { return sameTrip ? 0 : ++counter % rows; };
    const QString operation =
        turn == OpenTurn::SameTrip      ? QStringLiteral("open the same trip again from View Payweek")
        : turn == OpenTurn::AnotherTrip ? QStringLiteral("open one trip from View Payweek")
                                        : QStringLiteral("open one trip from View Payweek, before painting");
    timeBeside(
        state, operation,
        [trips, turn, &programTurn, &next] {
            emit trips->clicked(trips->model()->index(next(programTurn), 0));
            if (turn == OpenTurn::AnotherTripBeforePainting)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            else
                QApplication::processEvents();
        },
        [&plain, &tripIds, &queryTurn, &next] {
            QSqlDatabase& db = plain.db();
            const QVariantList id{tripIds.at(next(queryTurn))};
            readAll(db, QStringLiteral("SELECT * FROM trips WHERE id = ?"), id);
            readAll(db, QStringLiteral("SELECT * FROM trip_stops WHERE trip_id = ? ORDER BY stop_order, id"),
                    id);
            readAll(db, QStringLiteral("SELECT * FROM trip_pay_items WHERE trip_id = ? ORDER BY id"), id);
            readAll(db, QStringLiteral("SELECT * FROM trip_cost_items WHERE trip_id = ? ORDER BY id"), id);
            readAll(db, QStringLiteral("SELECT * FROM trip_detail_items WHERE trip_id = ? ORDER BY id"), id);
        });
    QDir::setCurrent(previous);
}

void BM_ScaleOpenTripFromViewPayweek(benchmark::State& state)
{
    openTripsFromViewPayweek(state, OpenTurn::AnotherTrip);
}

void BM_ScaleOpenSameTripAgain(benchmark::State& state)
{
    openTripsFromViewPayweek(state, OpenTurn::SameTrip);
}

void BM_ScaleOpenTripBeforePainting(benchmark::State& state)
{
    openTripsFromViewPayweek(state, OpenTurn::AnotherTripBeforePainting);
}

void BM_ScaleTripsListRefresh(benchmark::State& state)
{
    const int size = int(state.range(0));
    // Declared before the page, which holds a pointer to it, so that it is destroyed after the
    // page.
    DatabaseSession session;
    TripsPage page(&session);
    // Opening the file is setup; only refreshTrips() is timed below.
    page.openTripsDatabase(tripsFile(size));
    PlainConnection plain(size);
    timeBeside(
        state, QStringLiteral("Trips list refresh"), [&page] { page.refreshTrips(); },
        [&plain] {
            readAll(plain.db(),
                    QStringLiteral(
                        "SELECT id, trip_no, payweek, empty_miles, loaded_miles, total_miles, linehaul, "
                        "fusu, carrier_pct, total_revenue, total_cost, net_revenue, cpm, trip_hours, "
                        "net_per_hour FROM trips ORDER BY id"));
            // A single pass over all stops, sorted by trip like the list above, in place of one
            // query per trip.
            readAll(plain.db(),
                    QStringLiteral("SELECT trip_id, stop_type, appt, has_appointment_window, "
                                   "appt_latest FROM trip_stops ORDER BY trip_id, stop_order, id"));
        });
}

void BM_ScaleViewPayweekNewest(benchmark::State& state)
{
    const int size = int(state.range(0));
    if (BenchDatabases::folderForSize(size).isEmpty()) {
        state.SkipWithError("no fleet files: set QUILLMERE_BENCH_FLEET_600K");
        return;
    }
    DatabaseSession session;
    ViewPayweekPage page(&session);
    page.openTripsDatabase(tripsFile(size));
    page.findChild<QComboBox*>(QStringLiteral("payweekSelector"))->setCurrentIndex(0);
    PlainConnection plain(size);
    const QString payweek = newestPayweek(plain.db());
    const QString year = payweek.mid(6, 4);
    timeBeside(
        state, QStringLiteral("View Payweek, newest week"), [&page] { page.loadSelectedPayweek(); },
        [&plain, payweek, year] {
            // the week's trips, items and fuel rows, the year's settlement lines (funds, carry-over), the
            // year's trip sums per week (carry-over) and the year's APRs
            QSqlDatabase& db = plain.db();
            const QVariantList week{payweek};
            const QVariantList inYear{year};
            readAll(db, QStringLiteral("SELECT * FROM trips WHERE ") + kPayweekKey + QStringLiteral(" = ?"),
                    week);
            readAll(db,
                    QStringLiteral("SELECT * FROM settlement_non_trip_items WHERE ") + kDateKey +
                        QStringLiteral(" = ?"),
                    week);
            readAll(db,
                    QStringLiteral(
                        "SELECT d.* FROM trip_detail_items d JOIN trips t ON t.id = d.trip_id WHERE ") +
                        QStringLiteral("TRIM(COALESCE(t.payweek,'')) = ?"),
                    week);
            readAll(
                db,
                QStringLiteral("SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items "
                               "WHERE ") +
                    DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date")) +
                    QStringLiteral(" = ?"),
                inYear);
            readAll(db,
                    QStringLiteral("SELECT payweek, total_revenue, total_cost FROM trips WHERE ") +
                        DatabaseSchema::payweekYearSql(QStringLiteral("payweek")) + QStringLiteral(" = ?"),
                    inYear);
            readAll(db,
                    QStringLiteral("SELECT settlement_date, apr FROM settlement_meta WHERE ") +
                        DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date")) +
                        QStringLiteral(" = ?"),
                    inYear);
        });
}

void BM_ScalePayTotalsYear(benchmark::State& state)
{
    const int size = int(state.range(0));
    DatabaseSession session;
    PayTotalsPage page(&session);
    page.openTripsDatabase(tripsFile(size));
    // The year the page shows is read from its selector, so that both sides cover the same year.
    const QString year = page.findChild<QComboBox*>(QStringLiteral("yearCombo"))
                             ? page.findChild<QComboBox*>(QStringLiteral("yearCombo"))->currentText()
                             : QString();
    PlainConnection plain(size);
    // Falls back to the year of the newest payweek when the selector is absent or empty.
    const QString shownYear = year.isEmpty() ? newestPayweek(plain.db()).mid(6, 4) : year;
    timeBeside(
        state, QStringLiteral("Pay Totals year refresh"), [&page] { page.refreshTotals(); },
        [&plain, shownYear] {
            QSqlDatabase& db = plain.db();
            const QVariantList inYear{shownYear};
            readAll(db,
                    QStringLiteral("SELECT total_revenue, total_cost, total_miles FROM trips WHERE ") +
                        DatabaseSchema::payweekYearSql(QStringLiteral("payweek")) + QStringLiteral(" = ?"),
                    inYear);
            readAll(
                db,
                QStringLiteral("SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items "
                               "WHERE ") +
                    DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date")) +
                    QStringLiteral(" = ?"),
                inYear);
            // The year comes from the trip through the join, and trip_no and payweek are returned
            // beside each item.
            readAll(db,
                    QStringLiteral("SELECT t.payweek, t.trip_no, d.item_type, d.cost, d.discount, d.gallons "
                                   "FROM trip_detail_items d JOIN trips t ON t.id = d.trip_id WHERE ") +
                        DatabaseSchema::payweekYearSql(QStringLiteral("t.payweek")) + QStringLiteral(" = ?"),
                    inYear);
        });
}

void BM_ScaleEditSettlementRefresh(benchmark::State& state)
{
    const int size = int(state.range(0));
    DatabaseSession session;
    EditSettlementPage page(&session);
    page.openTripsDatabase(tripsFile(size));
    PlainConnection plain(size);
    const QString payweek = newestPayweek(plain.db());
    timeBeside(
        state, QStringLiteral("Edit Settlement refresh"),
        [&page] {
            // Both calls are timed as one refresh: first the list of payweeks, then the items.
            page.reloadPayweeks();
            page.refreshItems();
        },
        [&plain, payweek] {
            QSqlDatabase& db = plain.db();
            // UNION drops duplicates and also keeps weeks that have settlement items but no trips.
            readAll(db, QStringLiteral("SELECT payweek FROM trips UNION SELECT settlement_date FROM "
                                       "settlement_non_trip_items"));
            readAll(db, QStringLiteral("SELECT * FROM settlement_non_trip_items WHERE settlement_date = ?"),
                    {payweek});
            // Each name used in the payweek's year, once.
            readAll(db,
                    QStringLiteral("SELECT DISTINCT name FROM settlement_non_trip_items WHERE ") +
                        DatabaseSchema::payweekYearSql(QStringLiteral("settlement_date")) +
                        QStringLiteral(" = ?"),
                    {payweek.mid(6, 4)});
            readAll(db, QStringLiteral("SELECT apr FROM settlement_meta WHERE settlement_date = ?"),
                    {payweek});
        });
}

void BM_ScaleReportsRefresh(benchmark::State& state)
{
    const int size = int(state.range(0));
    // the page reads over its own connection on the session's file
    DatabaseSession session;
    // Has to be set before the page opens its connection.
    session.setTripsPath(tripsFile(size));
    {
        ReportsPage page(&session);
        // Opened ahead of the timing, so the first round does not carry the cost of connecting.
        page.connection()->ensureOpen();
        PlainConnection plain(size);
        const QString year = newestPayweek(plain.db()).mid(6, 4);
        timeBeside(
            state, QStringLiteral("Reports refresh"), [&page] { page.refreshReport(); },
            [&plain, year] {
                readAll(
                    plain.db(),
                    QStringLiteral("SELECT payweek, linehaul, fusu, total_revenue, total_cost, net_revenue, "
                                   "loaded_miles, empty_miles, total_miles FROM trips WHERE ") +
                        DatabaseSchema::payweekTailYearSql(QStringLiteral("payweek")) +
                        QStringLiteral(" = ?"),
                    {year});
            });
    }
}

// The same refresh when the chart must be painted anew: the kind switches between its first two each time
// (a refresh that finds the same figures keeps the painted chart).
void BM_ScaleReportsRedraw(benchmark::State& state)
{
    const int size = int(state.range(0));
    DatabaseSession session;
    session.setTripsPath(tripsFile(size));
    {
        ReportsPage page(&session);
        page.connection()->ensureOpen();
        // Changing this selector is the whole timed operation; the refresh follows from the
        // change.
        auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        PlainConnection plain(size);
        const QString year = newestPayweek(plain.db()).mid(6, 4);
        // Raised before use, so the index goes 1, 0, 1, 0. A combo box reports a change only when
        // the index differs from the current one, so every round has to pick the other entry.
        int turn = 0;
        timeBeside(
            state, QStringLiteral("Reports refresh, chart painted anew"),
            [kinds, &turn] { kinds->setCurrentIndex(++turn % 2); },
            [&plain, year] {
                // The query of the plain refresh again: the reference reads the year's rows and
                // paints nothing, so the ratio includes the drawing.
                readAll(
                    plain.db(),
                    QStringLiteral("SELECT payweek, linehaul, fusu, total_revenue, total_cost, net_revenue, "
                                   "loaded_miles, empty_miles, total_miles FROM trips WHERE ") +
                        DatabaseSchema::payweekTailYearSql(QStringLiteral("payweek")) +
                        QStringLiteral(" = ?"),
                    {year});
            });
    }
}

BENCHMARK(BM_ScaleStartWindowShown)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleOpenTripFromViewPayweek)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleOpenSameTripAgain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleOpenTripBeforePainting)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleTripsListRefresh)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleViewPayweekNewest)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalePayTotalsYear)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleEditSettlementRefresh)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleReportsRefresh)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleReportsRedraw)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
