/*
 * Checks the copy of a driver's two SQLite files into an empty PostgreSQL office database, and the
 * copy back out to files. The tests build a Move, fill its files with demo data, spoil the data,
 * the figure reading or the run itself where the case needs it, and then call the copy. Success is
 * judged by the kept values and by reading the page figures from both ends; failure by the
 * result's texts and a row count that shows nothing was left behind. The copy opens its own
 * connections from paths and a connection string, so the fixture's handles serve for preparing
 * data and looking at the outcome.
 */
#include "app/OfficeFigures.h"
#include "data/DatabaseLocator.h"
#include "data/OfficeTransfer.h"
#include "data/PostgresSchema.h"
#include "data/ServerConnection.h"
#include "demo/DemoData.h"
#include "support/FaultChild.h"
#include "support/TestStorage.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <cstring>

using namespace OfficeTransfer;

namespace {

// The driver's two files with a year of the demo fleet, and an empty office database beside them.
struct Move
{
    TestStorage files{TestStorage::Kind::Sqlite};
    TestStorage server{TestStorage::Kind::Postgres};

    // Must run before a copy. The locations are filled only when the trips succeeded, so the error
    // text printed belongs to the step that failed.
    bool fill()
    {
        DemoData::Options options;
        options.years = 1;
        DemoData::Counts counts;
        QString error;
        const bool ok = DemoData::fillTrips(files.trips(), options, counts, error) &&
                        DemoData::fillLocations(files.locations(), counts, error);
        if (!ok)
            qWarning("demo data: %s", qPrintable(error));
        return ok;
    }
    // Hands the copy the same figure reader that compareFigures uses. A test that wants a
    // disagreement, a stop or a kill alters the returned copy and leaves the fixture as it is.
    Options options() const
    {
        Options o;
        o.readFigures = &OfficeFigures::read;
        return o;
    }
    Result copyIn(const Options& o) const
    {
        // The qualified name is needed: inside Move a plain copyIn would find this member and not
        // the transfer function.
        return OfficeTransfer::copyIn(files.tripsPath(), files.locationsPath(), server.connectionString(),
                                      QString(), o);
    }
};

// Sums the rows of the eight tables, seven over the trips connection and locations over its own.
// Zero therefore means that neither half of a failed copy stayed. The table names are joined into
// the SQL because a placeholder can stand for a value but not for a table.
qint64 serverRows(TestStorage& server)
{
    qint64 rows = 0;
    for (const char* table : {"trips", "trip_stops", "trip_pay_items", "trip_cost_items",
                              "settlement_non_trip_items", "settlement_meta", "trip_detail_items"})
        rows +=
            Fixture::scalar(server.trips(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))
                .toLongLong();
    return rows +
           Fixture::scalar(server.locations(), QStringLiteral("SELECT COUNT(*) FROM locations")).toLongLong();
}

// Both readings of every page, double for double.
void compareFigures(QSqlDatabase& trips, QSqlDatabase& locations, QSqlDatabase& otherTrips,
                    QSqlDatabase& otherLocations)
{
    // True reads the trips side and false the locations side; the flag must match the database
    // passed with it.
    for (const bool side : {true, false}) {
        FigureReading a;
        FigureReading b;
        QString error;
        // A failed check here returns from this helper alone. The test is marked as failed but its
        // caller goes on, so copyOutMakesEqualFiles still reaches the lines that close its
        // connections.
        QVERIFY2(OfficeFigures::read(side ? trips : locations, side, a, error), qPrintable(error));
        QVERIFY2(OfficeFigures::read(side ? otherTrips : otherLocations, side, b, error), qPrintable(error));
        if (side)
            QVERIFY(a.figures.size() > 1000); // a year of pages, not an empty reading
        QCOMPARE(b.texts, a.texts);
        // The equal size is what makes the index into b valid in the loop below.
        QCOMPARE(b.figures.size(), a.figures.size());
        for (qsizetype i = 0; i < a.figures.size(); ++i) {
            const double x = a.figures.at(i);
            const double y = b.figures.at(i);
            // QCOMPARE on doubles allows a small relative difference, which would hide a sum whose
            // last bits moved because its rows were added in another order. Comparing the bytes
            // catches that, and it also tells 0.0 from -0.0.
            QVERIFY2(std::memcmp(&x, &y, sizeof x) == 0, qPrintable(a.figureNames.at(i)));
        }
    }
}

} // namespace

class TestOfficeTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each odd form a file may hold is listed with its new form, the server keeps the new one, and every
    // page shows the same figures from the server as from the files.
    void copyInCanonicalisesOddForms_data()
    {
        // The columns are read back by these names in the test below. A null expected value means
        // that the server must hold NULL, and listed says whether the change has to be reported.
        QTest::addColumn<bool>("trips");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("listed");
        const auto row = [](const char* name, bool trips, const char* table, const char* column,
                            const QVariant& stored, const QVariant& expected, bool listed = true) {
            QTest::newRow(name) << trips << QString::fromLatin1(table) << QString::fromLatin1(column)
                                << stored << expected << listed;
        };
        row("figure text that is no number", true, "trips", "total_miles", QStringLiteral("n/a"), QVariant());
        row("padded payweek", true, "trips", "payweek", QStringLiteral(" 01/05/2024 "),
            QStringLiteral("01/05/2024"));
        // the fuel figures order their rows by the stored trip number: trimming it would move a sum's last
        // bits
        row("padded trip number stays", true, "trips", "trip_no", QStringLiteral("  T-9 "),
            QStringLiteral("  T-9 "), false);
        // A QByteArray is bound as a blob, so SQLite stores the same characters under another
        // type. The server must give them back as text, and the change of type alone is enough to
        // be listed.
        row("trip number kept as data", true, "trips", "trip_no", QByteArray("T-10"), QStringLiteral("T-10"));
        row("padded line date", true, "settlement_non_trip_items", "settlement_date",
            QStringLiteral("01/12/2024 "), QStringLiteral("01/12/2024"));
        row("stop order text", true, "trip_stops", "stop_order", QStringLiteral("second"), QVariant());
        row("coordinate text", false, "locations", "lat", QStringLiteral("north"), QVariant());
    }
    void copyInCanonicalisesOddForms()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        QFETCH(bool, trips);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        QFETCH(bool, listed);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        QSqlDatabase& fileDb = trips ? move.files.trips() : move.files.locations();
        // Takes an id that the demo data really holds, so the update below hits a row in whichever
        // table the case names.
        const qint64 id =
            Fixture::scalar(fileDb, QStringLiteral("SELECT MIN(id) FROM ") + table).toLongLong();
        // Table and column go in by arg, while the odd value is bound so that its type, text or
        // blob, reaches SQLite unchanged.
        QVERIFY(Fixture::exec(fileDb, QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(table, column),
                              {stored, id}));

        QList<ChangedForm> preview;
        QString error;
        // The preview gets the same spoiled files as the copy, so the two lists can be held
        // against each other below.
        QVERIFY2(previewCopyIn(move.files.tripsPath(), move.files.locationsPath(), preview, error),
                 qPrintable(error));
        const Result result = move.copyIn(move.options());
        QVERIFY2(result.ok, qPrintable(result.errorText + QLatin1Char('\n') + result.differences.join('\n')));

        const QString side = trips ? QStringLiteral("trips.") : QStringLiteral("locations.");
        // Changes name their table with the side in front, for example "trips.trip_stops" or
        // "locations.locations".
        const auto isOurs = [&](const ChangedForm& c) {
            return c.table == side + table && c.row == id && c.column == column;
        };
        // Counting matches on table, row and column demands exactly one entry for a listed change,
        // so a double report fails too. Other changes in the list do not disturb it.
        QCOMPARE(std::count_if(result.changes.cbegin(), result.changes.cend(), isOurs), listed ? 1 : 0);
        QCOMPARE(std::count_if(preview.cbegin(), preview.cend(), isOurs), listed ? 1 : 0);
        // Equal lengths catch a change elsewhere in the files that just one of the two reports.
        QCOMPARE(preview.size(), result.changes.size());
        QSqlDatabase& serverDb = trips ? move.server.trips() : move.server.locations();
        // Looks the row up by its id in the file, so this also relies on the copy keeping ids.
        const QVariant kept = Fixture::scalar(
            serverDb, QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id});
        // Null is compared first because toString turns a null into an empty string, and the two
        // would then look alike.
        QCOMPARE(kept.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(kept.toString(), expected.toString());
        compareFigures(move.files.trips(), move.files.locations(), move.server.trips(),
                       move.server.locations());
    }

    // A figure text the pages read differently (the trip list shows it as a text, View Payweek as its
    // number) has no one form for the server: the copy is refused with the page figure named.
    void figureTextThePagesReadDifferentlyIsRefused()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        QVERIFY(Fixture::exec(move.files.trips(),
                              QStringLiteral("UPDATE trips SET linehaul = '$1,234.50' WHERE id = 1")));
        const Result result = move.copyIn(move.options());
        QVERIFY(!result.ok);
        // The whole list is compared, so this must be the single difference: the text '$1,234.50'
        // gives no number on the file side and 1234.5 on the server side.
        QCOMPARE(result.differences,
                 QStringList{QStringLiteral(
                     "trip list, trip 1 linehaul: no number in the files, 1234.5 in the office "
                     "database")});
        QCOMPARE(serverRows(move.server), 0);
    }

    // Only an empty office database takes the files; one with rows is left as it was.
    void copyInRefusesAnOfficeDatabaseWithRows()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        // One row in one table is enough for the refusal, and it gives the count of 1 expected in
        // the message and again at the end.
        Fixture::insertTrip(move.server.trips(), QStringLiteral("OFFICE-1"), QStringLiteral("01/05/2024"));
        const Result result = move.copyIn(move.options());
        QVERIFY(!result.ok);
        QVERIFY2(result.errorText.contains(QStringLiteral("already holds 1 rows")),
                 qPrintable(result.errorText));
        QCOMPARE(serverRows(move.server), 1);
    }

    // A page figure that would read otherwise on the server rolls the whole copy back and is named.
    void disagreementRollsBack()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        Options options = move.options();
        // Wraps the real reader and shifts one trips figure by a cent when the database is
        // PostgreSQL. The SQLite reading stays true, so exactly one difference must come out.
        // Index 7 exists because a year of demo trips gives more than a thousand figures.
        options.readFigures = [](QSqlDatabase& db, bool trips, FigureReading& reading, QString& error) {
            if (!OfficeFigures::read(db, trips, reading, error))
                return false;
            if (trips && db.driverName() == QLatin1String("QPSQL"))
                reading.figures[7] += 0.01;
            return true;
        };
        const Result result = move.copyIn(options);
        QVERIFY(!result.ok);
        QCOMPARE(result.differences.size(), 1);
        QVERIFY2(result.differences.first().contains(QStringLiteral("in the office database")),
                 qPrintable(result.differences.first()));
        QCOMPARE(serverRows(move.server), 0);
    }

    // The copy's server connection dropped at several points of the copy (as a server that dies would drop
    // it): the copy fails, the office database holds nothing of it, and a copy afterwards succeeds.
    void killedCopyLeavesNothing()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        // The kill needs a session of its own, since the copy's connection is busy inside its
        // transaction when progress is called.
        const QString adminName = QStringLiteral("kill_admin");
        QSqlDatabase admin;
        QString error;
        QVERIFY2(DatabaseLocator::openServerConnection(admin, adminName, move.server.connectionString(),
                                                       QString(), QStringLiteral("public"), error),
                 qPrintable(error));
        // These count calls of progress, not rows, so the connection is lost at the first call,
        // the fourth and the twelfth.
        for (const int killAt : {1, 4, 12}) {
            Options options = move.options();
            int steps = 0;
            // The equality makes the kill happen once per copy. Returning true afterwards matters:
            // a false would ask for a stop, and the failure would no longer come from the lost
            // connection.
            options.progress = [&](qint64, qint64) {
                if (++steps == killAt) {
                    QSqlQuery kill(admin);
                    // Between two statements the copy's session is idle inside an open
                    // transaction, which the pattern matches. The admin session is active while it
                    // runs this query, and the fixture's connections are plain idle outside a
                    // transaction, so they survive to count rows.
                    kill.exec(
                        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname "
                                       "= current_database() AND state LIKE 'idle in transaction%'"));
                }
                return true;
            };
            const Result result = move.copyIn(options);
            QVERIFY2(!result.ok, qPrintable(QStringLiteral("killed at step %1").arg(killAt)));
            QVERIFY(!result.errorText.isEmpty());
            // Also the precondition for the next round, because a copy into a database with rows
            // is refused.
            QCOMPARE(serverRows(move.server), 0);
        }
        DatabaseLocator::closeNamedConnection(admin, adminName);
        const Result result = move.copyIn(move.options());
        QVERIFY2(result.ok, qPrintable(result.errorText));
    }

    // The program killed in the middle of the copy: the office database holds all of it or none, and a
    // copy afterwards finds it free.
    void killedProgramLeavesNothingHalfWritten_data()
    {
        // The number of progress lines to wait for from the child process before it is killed.
        QTest::addColumn<int>("steps");
        QTest::newRow("at the first rows") << 1;
        QTest::newRow("among the stops") << 12;
        QTest::newRow("late in the copy") << 40;
    }
    void killedProgramLeavesNothingHalfWritten()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        QFETCH(int, steps);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        // Counted from the files before they are closed, over the same tables as serverRows, so
        // that a complete copy gives exactly this number.
        qint64 fileRows = 0;
        for (const char* table : {"trips", "trip_stops", "trip_pay_items", "trip_cost_items",
                                  "settlement_non_trip_items", "settlement_meta", "trip_detail_items"})
            fileRows += Fixture::scalar(move.files.trips(),
                                        QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))
                            .toLongLong();
        fileRows += Fixture::scalar(move.files.locations(), QStringLiteral("SELECT COUNT(*) FROM locations"))
                        .toLongLong();
        // The child process opens these files itself, so the fixture lets go of them first. The
        // later copyIn works from the paths and does not need these connections.
        move.files.trips().close();
        move.files.locations().close();
        FaultChild child({QStringLiteral("copyin"), move.files.tripsPath(), move.files.locationsPath(),
                          move.server.connectionString()});
        // One successful wait per step: the row with 12 kills the child after twelve lines. A wait
        // that fails shows the child's output.
        for (int step = 0; step < steps; ++step)
            QVERIFY2(child.waitForLine(QStringLiteral("rows")), qPrintable(child.output()));
        child.kill();
        const qint64 held = serverRows(move.server);
        // Both ends are accepted because the child keeps running between its last line and the
        // kill and may have committed by then. Anything in between would be a partial copy.
        QVERIFY2(held == 0 || held == fileRows, qPrintable(QString::number(held)));
        // A copy that was completed cannot be repeated, as the database is no longer empty.
        if (held == 0) {
            const Result result = move.copyIn(move.options());
            QVERIFY2(result.ok, qPrintable(result.errorText));
            QCOMPARE(serverRows(move.server), fileRows);
        }
    }

    // A stop asked for by the driver keeps nothing either.
    void stoppedCopyKeepsNothing()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        Options options = move.options();
        int steps = 0;
        // Lets the first two calls pass and asks for the stop at the third.
        options.progress = [&](qint64, qint64) { return ++steps < 3; };
        const Result result = move.copyIn(options);
        // The stopped flag tells a requested stop from a failure, though ok is false in both.
        QVERIFY(!result.ok && result.stopped);
        QCOMPARE(result.errorText, kStoppedText);
        QCOMPARE(serverRows(move.server), 0);
    }

    // The files a leaving driver takes show what the office database shows; existing files are never
    // written over.
    void copyOutMakesEqualFiles()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        Move move;
        QVERIFY(move.files.isValid() && move.server.isValid() && move.fill());
        const Result in = move.copyIn(move.options());
        QVERIFY2(in.ok, qPrintable(in.errorText));

        TestDatabases out(false);
        const QString trips = QDir(out.dir()).filePath(QStringLiteral("trips.db"));
        const QString locations = QDir(out.dir()).filePath(QStringLiteral("locations.db"));
        const Result result =
            copyOut(move.server.connectionString(), QString(), trips, locations, move.options());
        QVERIFY2(result.ok, qPrintable(result.errorText + QLatin1Char('\n') + result.differences.join('\n')));
        // The server already holds the new forms after copyIn, so nothing is left to change on the
        // way out.
        QVERIFY(result.changes.isEmpty());
        QCOMPARE(result.rowCounts, in.rowCounts);
        // Hidden files are included so that a leftover working file would show up. QDir sorts by
        // name, which puts locations.db first.
        QCOMPARE(QDir(out.dir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"locations.db", "trips.db"}));
        {
            // Both connections are closed before the bytes of trips.db are read and locations.db
            // is removed.
            QSqlDatabase t;
            QSqlDatabase l;
            QString error;
            QVERIFY(DatabaseLocator::openNamedConnection(t, QStringLiteral("out_t"), trips, error));
            QVERIFY(DatabaseLocator::openNamedConnection(l, QStringLiteral("out_l"), locations, error));
            compareFigures(move.server.trips(), move.server.locations(), t, l);
            DatabaseLocator::closeNamedConnection(t, QStringLiteral("out_t"));
            DatabaseLocator::closeNamedConnection(l, QStringLiteral("out_l"));
        }
        const QByteArray before = [&] {
            QFile file(trips);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // With one file gone and the other still there, the second copy must refuse because of
        // trips.db alone, and must not leave a new locations.db behind.
        QFile::remove(locations);
        const Result again =
            copyOut(move.server.connectionString(), QString(), trips, locations, move.options());
        QVERIFY(!again.ok);
        QVERIFY(!QFileInfo::exists(locations));
        QFile file(trips);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte equality shows that the refused copy did not touch the existing file, which an
        // equal row count could not prove.
        QCOMPARE(file.readAll(), before);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include follows
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestOfficeTransfer)
#include "tst_officetransfer.moc"
