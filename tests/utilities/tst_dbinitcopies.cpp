/*
 * Runs the database set-up program as a separate process and checks what `--copies` does to the
 * demo data it writes. One test makes a one-driver folder and a three-copy folder from the same
 * year setting, opens both trips.db files through SQLite and expects three times the driver's
 * counts and sums, while the payweek rows stay as they were. The other passes bad command lines
 * and expects exit code 2, a message on standard error and an untouched folder. Both go through
 * dbinit(), which waits for the program and hands back its exit code and texts.
 */
#include "support/TestDatabases.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Fixture;

namespace {

struct Run
{
    // Stays -1 until the process has finished, so a program that did not start or ran too long
    // cannot be taken for exit code 0 or 2.
    int exitCode = -1;
    QString out;
    QString err;
};

Run dbinit(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUILLMERE_DBINIT), arguments);
    Run run;
    // Waits up to 120000 ms, two minutes. False also covers a program that never started; the
    // caller then gets -1 and two empty texts.
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

struct Opened
{
    QString name;
    QSqlDatabase db;
    // The object's own address goes into the connection name, so two files open at the same time,
    // such as a and b below, do not replace each other's connection.
    explicit Opened(const QString& path) : name(QStringLiteral("demo_") + QString::number(quintptr(this)))
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Opened()
    {
        db.close();
        // The member lets go of the connection before it is removed, because Qt warns when a
        // QSqlDatabase still refers to a name passed to removeDatabase().
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // Gives the first column of the first row. A failing statement or an empty result gives an
    // invalid QVariant, which reads as 0 or as an empty text.
    QVariant value(const QString& sql) const
    {
        QSqlQuery query(db);
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
};

} // namespace

// The set-up program's fleet-sized files: one driver's demo data copied, as the benchmark uses them.
class TestDbInitCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesMakeOneDriverIntoAFleet()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("one"));
        const QString fleet = dir.filePath(QStringLiteral("fleet"));
        const Run single = dbinit({QStringLiteral("--demo-years"), QStringLiteral("1"), one});
        QCOMPARE(single.exitCode, 0);
        const Run copied = dbinit({QStringLiteral("--demo-years"), QStringLiteral("1"),
                                   QStringLiteral("--copies"), QStringLiteral("3"), fleet});
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err));

        const Opened a(QDir(one).filePath(QStringLiteral("trips.db")));
        const Opened b(QDir(fleet).filePath(QStringLiteral("trips.db")));
        const int trips = a.value(QStringLiteral("SELECT COUNT(*) FROM trips")).toInt();
        // Without this floor two empty tables would pass the checks below, since 3 * 0 is 0.
        QVERIFY(trips > 100);
        QCOMPARE(b.value(QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 3 * trips);
        QVERIFY(copied.out.contains(QStringLiteral("demo data: %1 trips").arg(3 * trips)));
        // every trip number is its own, and every copy carries the driver's numbers shifted
        QCOMPARE(b.value(QStringLiteral("SELECT COUNT(DISTINCT trip_no) FROM trips")).toInt(), 3 * trips);
        // With three copies exactly one copy's worth of trips has numbers from 20000000 up. The
        // cast makes SQLite compare numbers; as text, "9" would sort after "20000000".
        QCOMPARE(
            b.value(QStringLiteral("SELECT COUNT(*) FROM trips WHERE CAST(trip_no AS INTEGER) >= 20000000"))
                .toInt(),
            trips);
        for (const QString& table : {QStringLiteral("trip_stops"), QStringLiteral("trip_pay_items"),
                                     QStringLiteral("trip_cost_items"), QStringLiteral("trip_detail_items"),
                                     QStringLiteral("settlement_non_trip_items")}) {
            const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + table;
            QCOMPARE(b.value(count).toInt(), 3 * a.value(count).toInt());
        }
        // no row hangs on a trip that is not there, and each copy's rows are the driver's
        QCOMPARE(
            b.value(QStringLiteral("SELECT COUNT(*) FROM trip_stops s LEFT JOIN trips t ON t.id = s.trip_id "
                                   "WHERE t.id IS NULL"))
                .toInt(),
            0);
        // The left join keeps detail rows that find no trip and gives them a null t.id, so the
        // count is the number of orphans.
        QCOMPARE(
            b.value(QStringLiteral("SELECT COUNT(*) FROM trip_detail_items d LEFT JOIN trips t ON t.id = "
                                   "d.trip_id WHERE t.id IS NULL"))
                .toInt(),
            0);
        QCOMPARE(b.value(QStringLiteral("SELECT ROUND(SUM(linehaul), 2) FROM trips")).toDouble(),
                 3 * a.value(QStringLiteral("SELECT ROUND(SUM(linehaul), 2) FROM trips")).toDouble());
        // the last copy's last trip has the stops of the driver's last trip
        const QString stopsOfLastTrip =
            QStringLiteral("SELECT GROUP_CONCAT(stop_type || appt, '|') FROM (SELECT stop_type, appt FROM "
                           "trip_stops WHERE trip_id = "
                           "(SELECT MAX(id) FROM trips) ORDER BY stop_order, id)");
        // Rules out the case where both queries find nothing and two empty texts compare equal.
        QVERIFY(!a.value(stopsOfLastTrip).toString().isEmpty());
        QCOMPARE(b.value(stopsOfLastTrip).toString(), a.value(stopsOfLastTrip).toString());
        // the payweeks' APR is the driver's own, not counted once per copy
        QCOMPARE(b.value(QStringLiteral("SELECT COUNT(*) FROM settlement_meta")).toInt(),
                 a.value(QStringLiteral("SELECT COUNT(*) FROM settlement_meta")).toInt());
    }

    void badCopiesAreRefusedBeforeAnyFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString needs = QStringLiteral("--copies needs a number from 1 to 100.");
        QTest::newRow("zero") << QStringList{"--demo-years", "1", "--copies", "0"} << needs;
        QTest::newRow("above 100") << QStringList{"--demo-years", "1", "--copies", "101"} << needs;
        QTest::newRow("not a number") << QStringList{"--demo-years", "1", "--copies", "many"} << needs;
        // The number 3 is a good one, so the missing --demo-years is the only thing left to
        // refuse.
        QTest::newRow("without demo data")
            << QStringList{"--copies", "3"} << QStringLiteral("--copies needs --demo-years.");
    }
    void badCopiesAreRefusedBeforeAnyFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("made"));
        // The folder exists before the run, so an empty listing at the end means that no file was
        // written, not that there was no folder to list.
        QDir().mkpath(folder);
        const Run run = dbinit(arguments << folder);
        QCOMPARE(run.exitCode, 2); // a wrong command line, answered with the usage
        QVERIFY2(run.err.startsWith(message + QLatin1Char('\n')), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("--copies <C>")));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDbInitCopies)
#include "tst_dbinitcopies.moc"
