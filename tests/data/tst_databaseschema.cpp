/*
 * Builds trips and locations databases and checks that DatabaseSchema creates, upgrades and
 * indexes them without losing rows, that repeated steps change nothing, and that failures leave a
 * reason in the error text. Several tests take a snapshot with schemaText or a row dump, run a
 * step and compare again. Query plans are read back to tie the statements of the readers to the
 * index names made by the schema, so an index expression and a reader's filter have to change
 * together. The last two tests run the same steps against a PostgreSQL server, the second of them
 * under two logins with fewer rights.
 */
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/StartSummaryRepository.h"
#include "demo/DemoData.h"

#include "data/PostgresSchema.h"
#include "data/SqlDialect.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    QStringList names;
    for (const QVariantList& row :
         Fixture::rows(db, QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")")))
        names << row.at(1).toString();
    return names;
}
// Puts the whole of sqlite_master into one text, sorted by name so that two snapshots differ only
// where a table, an index or its SQL differs. SQLite's automatic indexes have no SQL and appear
// with an empty last part. Row contents are not covered; tests that care for rows check them
// separately.
QString schemaText(QSqlDatabase& db)
{
    QStringList parts;
    for (const QVariantList& row :
         Fixture::rows(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
        parts << row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString() + QLatin1Char(' ') +
                     row.at(2).toString();
    return parts.join(QLatin1Char('\n'));
}
} // namespace

class TestDatabaseSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createdSchemaHasTheExpectedTables()
    {
        TestDatabases files;
        QVERIFY(files.isValid());
        QSqlDatabase& db = files.trips();
        const QStringList tables{"trips",           "trip_stops",        "trip_pay_items",
                                 "trip_cost_items", "trip_trailers",     "settlement_non_trip_items",
                                 "settlement_meta", "trip_detail_items", "settlement_import_log"};
        for (const QString& table : tables)
            QVERIFY2(!columnsOf(db, table).isEmpty(), qPrintable(table));
        QVERIFY(columnsOf(db, QStringLiteral("trip_stops")).contains(QStringLiteral("appt_latest")));
        // An exact count: a column added to trips has to raise this number too.
        QCOMPARE(columnsOf(db, QStringLiteral("trips")).size(), 17);
        QVERIFY(columnsOf(files.locations(), QStringLiteral("locations")).contains(QStringLiteral("lat")));

        // the unique code is what the upsert needs
        QVERIFY(
            Fixture::exec(files.locations(), QStringLiteral("INSERT INTO locations (code) VALUES ('ABC')")));
        QSqlQuery duplicate(files.locations());
        QVERIFY(!duplicate.exec(QStringLiteral("INSERT INTO locations (code) VALUES ('ABC')")));
    }

    void schemaAndUpgradeAreIdempotent()
    {
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        // files already carries the full schema, so each call below runs as a second pass. One
        // more column, index or differently named object would show in the compare at the end.
        const QString before = schemaText(db);
        QString error;
        QVERIFY2(DatabaseSchema::createTripsSchema(db, error), qPrintable(error));
        QVERIFY2(DatabaseSchema::ensureTripDetailItems(db, error), qPrintable(error));
        QVERIFY2(DatabaseSchema::upgradeTripStops(db, error), qPrintable(error));
        QVERIFY2(DatabaseSchema::execAll(db,
                                         QStringList{DatabaseSchema::importLogTableStatement()} +
                                             DatabaseSchema::importLogIndexStatements(true) +
                                             DatabaseSchema::importTripDetailItemsStatements(),
                                         error),
                 qPrintable(error));
        QCOMPARE(schemaText(db), before);
    }

    // A batch is one change: a statement that fails takes back every table and index made before it, and
    // the connection is left free for the next batch.
    void aFailingBatchLeavesNoneOfItsTables_data()
    {
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the last statement fails")
            << QStringList{"CREATE TABLE alpha (x INTEGER)", "CREATE TABLE beta (y TEXT)",
                           "CREATE TABLE alpha (z INTEGER)"}
            << "already exists";
        QTest::newRow("a statement between two tables fails")
            << QStringList{"CREATE TABLE alpha (x INTEGER)", "INSERT INTO nowhere VALUES (1)",
                           "CREATE TABLE beta (y TEXT)"}
            << "no such table";
        // SQLite names the missing column in its message, which is why the expected reason is just
        // nope. The table made one step earlier has to go with the failed index.
        QTest::newRow("an index fails after its table")
            << QStringList{"CREATE TABLE alpha (x INTEGER)", "CREATE INDEX alpha_x ON alpha (nope)"}
            << "nope";
    }
    void aFailingBatchLeavesNoneOfItsTables()
    {
        QFETCH(QStringList, batch);
        QFETCH(QString, reason);
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        Fixture::insertTrip(db, QStringLiteral("KEPT"), QStringLiteral("01/05/2024"));
        const QString before = schemaText(db);
        QString error;
        QVERIFY(!DatabaseSchema::execAll(db, batch, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(schemaText(db), before);
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT trip_no FROM trips")).toString(),
                 QStringLiteral("KEPT"));
        // nothing of the failed batch is left open: the next one runs and stays
        const QStringList good{"CREATE TABLE alpha (x INTEGER)", "CREATE TABLE beta (y TEXT)"};
        // The names of the failed batch are used again: a leftover alpha would end this batch with
        // "already exists", and a transaction still open would keep a new one from starting.
        QVERIFY2(DatabaseSchema::execAll(db, good, error), qPrintable(error));
        QVERIFY(!columnsOf(db, QStringLiteral("alpha")).isEmpty());
        QVERIFY(!columnsOf(db, QStringLiteral("beta")).isEmpty());
    }

    void olderFileGainsTheReadIndexesWithoutLosingARow()
    {
        TestDatabases files(false);
        QSqlDatabase db;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("older"),
                                                     files.filePath(QStringLiteral("trips.db")), error));
        // a file of an older version: the expected tables without any index, and no trip_trailers
        for (const QString& statement : DatabaseSchema::expectedTripsTableStatements())
            if (!statement.contains(QStringLiteral("trip_trailers")))
                QVERIFY(Fixture::exec(db, statement));
        QVERIFY(Fixture::exec(db, DatabaseSchema::tripDetailItemsStatement()));
        DemoData::Options options;
        DemoData::Counts counts;
        QVERIFY2(DemoData::fillTrips(db, options, counts, error), qPrintable(error));
        // Values that the indexed expressions must cope with: padded text, a tab, a date without
        // leading zeros, text in a money column and NULLs. The indexes may compute trimmed keys
        // from them, but the stored values have to stay as they are.
        QVERIFY(Fixture::exec(db, QStringLiteral("INSERT INTO trips (trip_no, payweek, total_revenue) VALUES "
                                                 "(' 77 ', '\t1/5/2024', 'n/a'), (NULL, NULL, NULL)")));
        // One line per row, headed by its table name and taken in rowid order, so the two dumps
        // line up and a lost, changed or moved row shows. trip_trailers is left out because this
        // file does not have it.
        const auto dump = [&db] {
            QStringList lines;
            for (const char* table : {"trips", "trip_stops", "trip_pay_items", "trip_cost_items",
                                      "trip_detail_items", "settlement_non_trip_items", "settlement_meta"})
                for (const QVariantList& row :
                     Fixture::rows(db, QStringLiteral("SELECT * FROM ") + QLatin1String(table) +
                                           QStringLiteral(" ORDER BY rowid")))
                    lines << QLatin1String(table) + QLatin1Char(':') +
                                 QVariant(row).toStringList().join(QLatin1Char('|'));
            return lines;
        };
        const QStringList before = dump();
        QVERIFY(before.size() > 1000);
        // In LIKE the underscore stands for any one character, so the pattern takes names that
        // start with ix and have at least one more character. SQLite's own indexes are named
        // sqlite_autoindex_ and stay out.
        const QString indexQuery =
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name "
                           "LIKE 'ix_%' ORDER BY name");
        QVERIFY(Fixture::rows(db, indexQuery).isEmpty());

        QVERIFY2(DatabaseSchema::ensureReadIndexes(db, error), qPrintable(error));
        QStringList names;
        for (const QVariantList& row : Fixture::rows(db, indexQuery))
            names << row.at(0).toString();
        QVERIFY2(names.contains(QStringLiteral("ix_trips_payweek_year")), qPrintable(names.join(' ')));
        QVERIFY(names.contains(QStringLiteral("ix_settlement_items_date_year")));
        QVERIFY(names.contains(QStringLiteral("ix_trips_trip_no_key")));
        QVERIFY(names.contains(QStringLiteral("ix_trip_detail_items_trip_group")));
        QVERIFY(!names.contains(QStringLiteral("ix_trip_trailers_trip"))); // no table, no index
        QCOMPARE(dump(), before);
        // integrity_check also compares index entries with the rows of their tables, so it covers
        // the indexes just made.
        QVERIFY(Fixture::scalar(db, QStringLiteral("PRAGMA integrity_check")).toString() ==
                QLatin1String("ok"));

        const QString schema = schemaText(db);
        QVERIFY2(DatabaseSchema::ensureReadIndexes(db, error), qPrintable(error));
        QCOMPARE(schemaText(db), schema);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("older"));
        // Closing has reset db, so the call gets a connection that is not open and must answer
        // with its own message in place of a driver text.
        QVERIFY(!DatabaseSchema::ensureReadIndexes(db, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
    }

    void anIndexThatCannotBeMadeKeepsNoOtherAway()
    {
        TestDatabases files(false);
        QSqlDatabase db;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("odd"),
                                                     files.filePath(QStringLiteral("trips.db")), error));
        // Relies on the statement for trips standing first in the list, since the count at the end
        // looks at indexes on trips.
        QVERIFY(Fixture::exec(db, DatabaseSchema::expectedTripsTableStatements().first()));
        // an odd detail table without the group column: its index cannot be made
        QVERIFY(Fixture::exec(
            db, QStringLiteral("CREATE TABLE trip_detail_items (id INTEGER PRIMARY KEY, trip_id "
                               "INTEGER)")));
        // False reports the one index that failed, and the text names the column it lacked. The
        // count after it shows that the indexes on trips were made all the same, so false does not
        // mean that nothing changed.
        QVERIFY(!DatabaseSchema::ensureReadIndexes(db, error));
        QVERIFY2(error.contains(QStringLiteral("group_name")), qPrintable(error));
        QVERIFY(
            Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND "
                                               "tbl_name='trips'"))
                .toInt() >= 4);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("odd"));
    }

    // the filters as the readers write them must be served by the indexes, or a year reads every row
    void readersFiltersUseTheIndexes_data()
    {
        // SQLite uses an index on an expression only when the query writes that same expression,
        // so these filters have to match the index statements in function, arguments and COALESCE.
        // Changing a filter in a reader alone turns its search into a scan of the table.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        // Characters 7 to 10 of a date like 01/05/2024 are 2024, so equality on this key picks one
        // year.
        QTest::newRow("totals year of trips")
            << "SELECT COUNT(*) FROM trips WHERE SUBSTR(TRIM(COALESCE(payweek,'')), 7, 4) = ?"
            << "ix_trips_payweek_year";
        QTest::newRow("totals year of settlement lines, fund balances")
            << "SELECT kind, name, amount FROM settlement_non_trip_items WHERE "
               "SUBSTR(TRIM(COALESCE(settlement_date,'')), 7, 4) = ? AND "
               "date(substr(TRIM(settlement_date),7,4)) "
               "<= date(?)"
            << "ix_settlement_items_date_year";
        QTest::newRow("fuel of a year through the trips")
            << "SELECT tdi.cost FROM trip_detail_items tdi JOIN trips t ON t.id = tdi.trip_id WHERE "
               "LOWER(TRIM(COALESCE(tdi.group_name,''))) = 'fuel' AND SUBSTR(TRIM(COALESCE(t.payweek,'')), "
               "7, 4) = ?"
            << "ix_trips_payweek_year";
        // The same join as above, checked for its second half: once the year index has found the
        // trips, the rows of each trip are looked up by trip and group instead of by reading the
        // whole detail table.
        QTest::newRow("fuel rows of those trips")
            << "SELECT tdi.cost FROM trip_detail_items tdi JOIN trips t ON t.id = tdi.trip_id WHERE "
               "LOWER(TRIM(COALESCE(tdi.group_name,''))) = 'fuel' AND SUBSTR(TRIM(COALESCE(t.payweek,'')), "
               "7, 4) = ?"
            << "ix_trip_detail_items_trip_group";
        // -4 counts from the end, so 1/5/2024 gives 2024 here, while SUBSTR(..., 7, 4) would give
        // 24. The two expressions differ, so this reader needs an index of its own.
        QTest::newRow("reports year")
            << "SELECT TRIM(COALESCE(payweek,'')) AS pw, SUM(COALESCE(total_cost,0)) FROM trips WHERE "
               "SUBSTR(TRIM(COALESCE(payweek,'')), -4) = ? GROUP BY TRIM(COALESCE(payweek,''))"
            << "ix_trips_payweek_tail_year";
        QTest::newRow("import trip number") << "SELECT id FROM trips WHERE TRIM(COALESCE(trip_no,'')) = ? "
                                               "ORDER BY id ASC LIMIT 1"
                                            << "ix_trips_trip_no_key";
        QTest::newRow("payweeks of the carry-over") << "SELECT TRIM(COALESCE(payweek,'')), total_revenue "
                                                       "FROM trips WHERE TRIM(COALESCE(payweek,'')) IN "
                                                       "(?,?) ORDER BY id ASC"
                                                    << "ix_trips_payweek_key";
    }
    void readersFiltersUseTheIndexes()
    {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        TestDatabases files;
        QStringList plan;
        // One value for each question mark: the carry-over statement has two, so its list is 2024,
        // 2024. EXPLAIN QUERY PLAN reads no rows, so 2024 also serves where a payweek or a trip
        // number belongs. The count would take a question mark inside a quoted text too, so the
        // statements must not hold one.
        const QVariantList binds(statement.count(QLatin1Char('?')), QStringLiteral("2024"));
        for (const QVariantList& row :
             Fixture::rows(files.trips(), QStringLiteral("EXPLAIN QUERY PLAN ") + statement, binds))
            plan << row.value(3).toString();
        // The detail text is column 3 of the plan. SQLite writes USING INDEX or USING COVERING
        // INDEX before the name, and INDEX plus the name matches both.
        QVERIFY2(plan.join(QLatin1Char('\n')).contains(QStringLiteral("INDEX ") + index),
                 qPrintable(plan.join('\n')));
    }

    // the start screen reads these before the window is shown: a sort of every trip there grows the start
    // with the file
    void startQueriesSortNothing_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        // The statement comes from the repository itself, so the plan checked is that of the
        // reader's own query; a copy written here could drift from it.
        QTest::newRow("newest payweek walks its sort index")
            << StartSummaryRepository::latestPayweekStatement() << "INDEX ix_trips_payweek_sort";
        QTest::newRow("trip count reads an index") << "SELECT COUNT(*) FROM trips"
                                                   << "COVERING INDEX";
        QTest::newRow("newest trip number walks the ids backwards")
            << StartSummaryRepository::latestTripNumberStatement() << "SCAN trips";
    }
    void startQueriesSortNothing()
    {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        TestDatabases files;
        QStringList plan;
        for (const QVariantList& row :
             Fixture::rows(files.trips(), QStringLiteral("EXPLAIN QUERY PLAN ") + statement))
            plan << row.value(3).toString();
        const QString text = plan.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(index), qPrintable(text));
        // SQLite writes USE TEMP B-TREE in the plan when it has to sort or group rows by itself.
        // Its absence means that the order comes from the index or from the ids.
        QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
    }

    void newestPayweekIsByDateThenNewestTrip()
    {
        TestDatabases files;
        QVERIFY(Fixture::exec(
            files.trips(), QStringLiteral("INSERT INTO trips (trip_no, payweek) VALUES ('A1', '12/29/2023'), "
                                          "('A2', ' 01/05/2024 '), ('A3', '01/05/2024'), ('A4', '  '), "
                                          "('A5', NULL), ('A6', '06/07/2019')")));
        // As text 12/29/2023 would be the largest, but by date 01/05/2024 is the newest. It is
        // stored twice, once with spaces, and comes back trimmed; the blank and the NULL payweek
        // do not count. The trip number follows the insert order instead: A6 came last, although
        // its payweek is the oldest.
        QCOMPARE(StartSummaryRepository::latestPayweek(files.trips()), QStringLiteral("01/05/2024"));
        QCOMPARE(StartSummaryRepository::latestTripNumber(files.trips()), QStringLiteral("A6"));
    }

    void upgradeAddsTheTwoStopColumnsOnce()
    {
        TestDatabases files(false);
        QSqlDatabase db;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("legacy"),
                                                     files.filePath(QStringLiteral("trips.db")), error));
        // The table as it stands before the upgrade, with six columns. mid(6) below therefore
        // yields just the added ones, and the full table has 8.
        QVERIFY(Fixture::exec(
            db, QStringLiteral("CREATE TABLE trip_stops (id INTEGER PRIMARY KEY, trip_id INTEGER, "
                               "stop_type TEXT, location_code TEXT, appt TEXT, stop_order INTEGER)")));
        QVERIFY(Fixture::exec(
            db, QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type) VALUES (1, 'shipper')")));
        QVERIFY2(DatabaseSchema::upgradeTripStops(db, error), qPrintable(error));
        QCOMPARE(columnsOf(db, QStringLiteral("trip_stops")).mid(6),
                 (QStringList{"has_appointment_window", "appt_latest"}));
        // rows stored before the upgrade read as no window and an empty latest time
        const QList<QVariantList> rows =
            Fixture::rows(db, QStringLiteral("SELECT has_appointment_window, appt_latest FROM trip_stops"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().at(0).toInt(), 0);
        QCOMPARE(rows.first().at(1).toString(), QString());
        // SQLite refuses to add a column that exists, so the second run passes only if the upgrade
        // looks before it adds.
        QVERIFY(DatabaseSchema::upgradeTripStops(db, error));
        QCOMPARE(columnsOf(db, QStringLiteral("trip_stops")).size(), 8);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("legacy"));
    }

    void columnCheck_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("exists");
        QTest::newRow("exact name") << "has_appointment_window" << true;
        QTest::newRow("other letter case counts as present") << "HAS_Appointment_Window" << true;
        QTest::newRow("missing column") << "appt_latest" << false;
    }
    void columnCheck()
    {
        QFETCH(QString, column);
        QFETCH(bool, exists);
        TestDatabases files(false);
        QSqlDatabase db;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("cc"),
                                                     files.filePath(QStringLiteral("t.db")), error));
        // Neither spelling in the data rows matches this mixed case, so both hits depend on a
        // compare that ignores case. SQLite treats column names that way too and would refuse
        // has_appointment_window beside Has_Appointment_Window as a duplicate.
        QVERIFY(Fixture::exec(
            db, QStringLiteral(
                    "CREATE TABLE trip_stops (id INTEGER PRIMARY KEY, Has_Appointment_Window INTEGER)")));
        QCOMPARE(DatabaseSchema::columnExists(db, QStringLiteral("trip_stops"), column, error), exists);
        QVERIFY(error.isEmpty());
        // the upgrade does not add a column that differs only in case
        QVERIFY(DatabaseSchema::ensureColumn(db, QStringLiteral("trip_stops"),
                                             QStringLiteral("has_appointment_window"),
                                             QStringLiteral("INTEGER NOT NULL DEFAULT 0"), error));
        QCOMPARE(columnsOf(db, QStringLiteral("trip_stops")).size(), 2);
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("cc"));
    }

    void upgradeOfAMissingTableFailsWithTheDriverText()
    {
        TestDatabases files(false);
        QSqlDatabase db;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("mt"),
                                                     files.filePath(QStringLiteral("t.db")), error));
        // A missing table reads like a missing column, false without an error. Only the upgrade,
        // which has to change the table, fails and passes on SQLite's message.
        QVERIFY(!DatabaseSchema::columnExists(db, QStringLiteral("trip_stops"), QStringLiteral("x"), error));
        QVERIFY(error.isEmpty());
        QVERIFY(!DatabaseSchema::upgradeTripStops(db, error));
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("mt"));

        QVERIFY(!DatabaseSchema::upgradeTripStops(db, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
        QVERIFY(!DatabaseSchema::ensureTripDetailItems(db, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
    }

    void createIfMissingNeverOverwrites()
    {
        TestDatabases files(false);
        const QString path = files.filePath(QStringLiteral("trips.db"));
        QVERIFY(Fixture::writeTextFile(path, QByteArray("keep me")));
        // Starts as true so that a function that never set the flag would be noticed.
        bool created = true;
        QString error;
        QVERIFY(DatabaseSchema::createDatabaseFileIfMissing(path, true, &created, error));
        QVERIFY(!created);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));

        const QString fresh = files.filePath(QStringLiteral("sub/folder/locations.db"));
        QVERIFY(DatabaseSchema::createDatabaseFileIfMissing(fresh, false, &created, error));
        QVERIFY(created);
        QVERIFY(QFile::exists(fresh));
    }

    void createOnAFileThatIsNotADatabaseFails()
    {
        TestDatabases files(false);
        const QString path = files.filePath(QStringLiteral("trips.db"));
        QVERIFY(
            Fixture::writeTextFile(path, QByteArray("this is plain text, not SQLite at all............")));
        QSqlDatabase db;
        QString error;
        // The open reports success although the file is plain text, so the refusal has to come
        // from the step that writes the schema, with a reason in error.
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("nd"), path, error));
        QVERIFY(!DatabaseSchema::createTripsSchema(db, error));
        QVERIFY(!error.isEmpty());
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("nd"));
    }

    void demoDataIsDeterministic()
    {
        TestDatabases a, b;
        DemoData::Counts countsA, countsB;
        QString error;
        DemoData::Options options;
        options.years = 1;
        QVERIFY2(DemoData::fillTrips(a.trips(), options, countsA, error), qPrintable(error));
        QVERIFY2(DemoData::fillTrips(b.trips(), options, countsB, error), qPrintable(error));
        // Two empty databases would be equal as well, so the count has to be checked before the
        // compare.
        QVERIFY(countsA.trips > 100);
        QCOMPARE(countsA.trips, countsB.trips);
        const QString sum =
            QStringLiteral("SELECT COUNT(*), SUM(net_revenue), MIN(payweek), MAX(trip_no) FROM trips");
        QCOMPARE(Fixture::rows(a.trips(), sum), Fixture::rows(b.trips(), sum));
        QCOMPARE(Fixture::scalar(a.trips(), QStringLiteral("SELECT COUNT(*) FROM trip_detail_items")).toInt(),
                 countsA.fuelRows);
        QVERIFY(
            Fixture::scalar(a.trips(),
                            QStringLiteral("SELECT COUNT(*) FROM trips WHERE SUBSTR(payweek,7,4) <> '2026'"))
                .toInt() == 0);
        QVERIFY(DemoData::fillLocations(a.locations(), countsA, error));
        QVERIFY(countsA.locations > 0);
    }

    // The server's schema: made again over itself without losing a row, with every read index the files
    // get, figures of 8 bytes, and the steps each page runs on opening a file working there too.
    void serverSchemaIsCompleteAndIdempotent()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        QSqlDatabase& db = server.trips();
        // The server's tables exist by now, so createSchemas below is a second run, and this row
        // shows whether it replaced a table.
        Fixture::insertTrip(db, QStringLiteral("1"), QStringLiteral("04/24/2026"));
        QString error;
        QVERIFY2(PostgresSchema::createSchemas(db, error), qPrintable(error));
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
        QStringList tables;
        QStringList indexes;
        QVERIFY2(SqlDialect::of(db).readTableNames(db, tables, &indexes, error), qPrintable(error));
        // Field 5 of CREATE INDEX IF NOT EXISTS name ON ... is the name, counted from 0. The
        // statements must keep this form: a word such as UNIQUE would move the name to field 6.
        for (const QString& statement : DatabaseSchema::readIndexStatements())
            QVERIFY2(indexes.contains(statement.section(QLatin1Char(' '), 5, 5)), qPrintable(statement));
        // In PostgreSQL real has 4 bytes and about 6 digits, so 1234567.89 would lose its cents.
        // No column of the trips schema may have that type.
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE "
                                                    "table_schema = 'trips' AND data_type = 'real'"))
                     .toInt(),
                 0);
        QStringList missing;
        QVERIFY2(DatabaseSchema::missingRequiredTables(db, true, missing, error), qPrintable(error));
        QVERIFY(missing.isEmpty());
        QVERIFY2(DatabaseSchema::missingRequiredTables(server.locations(), false, missing, error),
                 qPrintable(error));
        QVERIFY(missing.isEmpty());
        QVERIFY2(DatabaseSchema::ensureReadIndexes(db, error), qPrintable(error));
        QVERIFY2(DatabaseSchema::ensureTripDetailItems(db, error), qPrintable(error));
        QVERIFY2(DatabaseSchema::upgradeTripStops(db, error), qPrintable(error));
        // The server keeps the name as payweek, so the upper-case spelling is found only if the
        // check ignores case, as with the files.
        QVERIFY(DatabaseSchema::columnExists(db, QStringLiteral("trips"), QStringLiteral("PAYWEEK"), error));
        QVERIFY(
            !DatabaseSchema::columnExists(db, QStringLiteral("trips"), QStringLiteral("odometer"), error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The type is asked for as REAL, which SQLite stores in 8 bytes. The same word means 4
        // bytes on the server, so the column has to be made as double precision there.
        QVERIFY2(DatabaseSchema::ensureColumn(db, QStringLiteral("trips"), QStringLiteral("odometer"),
                                              QStringLiteral("REAL"), error),
                 qPrintable(error));
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT data_type FROM information_schema.columns WHERE "
                                                    "table_schema = 'trips' AND column_name = 'odometer'"))
                     .toString(),
                 QStringLiteral("double precision"));
    }

    // The office's roles: a bookkeeper's login writes rows and a viewer's only reads them, as the server
    // checks it; the steps every page and import runs on opening work for both, though neither may create
    // a table.
    void officeRolesWriteAndReadAsGranted()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        QString error;
        QVERIFY2(PostgresSchema::createRoles(server.trips(), error), qPrintable(error));
        QVERIFY2(PostgresSchema::createRoles(server.trips(), error), qPrintable(error)); // again: kept
        // Roles belong to the whole PostgreSQL server and not to one database, so the process id
        // keeps two test runs at the same time from meeting in one name. Process 4321 uses
        // test_bookkeeper_4321 and test_viewer_4321.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        const QString office = QStringLiteral("test_bookkeeper_") + suffix;
        const QString viewer = QStringLiteral("test_viewer_") + suffix;
        // The logins get no grants of their own; what they may do comes through membership in the
        // two roles, so these checks test the grants made by createRoles.
        for (const auto& [login, role] :
             {std::pair{office, PostgresSchema::kOfficeRole}, std::pair{viewer, PostgresSchema::kViewerRole}})
            QVERIFY(Fixture::exec(server.trips(),
                                  QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(login, role)));
        // Opens the schema as another user by adding user= to the server's connection string. The
        // reason for a failure goes out as a warning, because QVERIFY at the call would show just
        // that the result was false.
        const auto openAs = [&](QSqlDatabase& db, const QString& name, const QString& login,
                                const QString& schema) {
            QString openError;
            const bool ok = DatabaseLocator::openServerConnection(
                db, name, server.connectionString() + QStringLiteral(" user=") + login, QString(), schema,
                openError);
            if (!ok)
                qWarning("%s", qPrintable(openError));
            return ok;
        };
        {
            QSqlDatabase db;
            QVERIFY(openAs(db, QStringLiteral("role_office"), office, PostgresSchema::kTripsSchema));
            // This login may not create tables, as the refused CREATE TABLE below shows, so these
            // steps pass only by finding everything in place and leaving it alone.
            QVERIFY2(DatabaseSchema::ensureTripDetailItems(db, error), qPrintable(error));
            QVERIFY2(DatabaseSchema::ensureReadIndexes(db, error), qPrintable(error));
            QVERIFY2(DatabaseSchema::upgradeTripStops(db, error), qPrintable(error));
            QVERIFY(Fixture::insertTrip(db, QStringLiteral("1"), QStringLiteral("04/24/2026")) > 0);
            QVERIFY(!QSqlQuery(db).exec(QStringLiteral("CREATE TABLE own_table (v text)")));
            QSqlDatabase locations;
            QVERIFY(openAs(locations, QStringLiteral("role_office_locations"), office,
                           PostgresSchema::kLocationsSchema));
            QVERIFY(Fixture::exec(locations, QStringLiteral("INSERT INTO locations (code) VALUES ('DAL1')")));
            DatabaseLocator::closeNamedConnection(locations, QStringLiteral("role_office_locations"));
            DatabaseLocator::closeNamedConnection(db, QStringLiteral("role_office"));
        }
        {
            QSqlDatabase db;
            QVERIFY(openAs(db, QStringLiteral("role_viewer"), viewer, PostgresSchema::kTripsSchema));
            QVERIFY2(DatabaseSchema::ensureTripDetailItems(db, error), qPrintable(error));
            QVERIFY2(DatabaseSchema::upgradeTripStops(db, error), qPrintable(error));
            QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
            QSqlQuery write(db);
            QVERIFY(!write.exec(QStringLiteral("DELETE FROM trips")));
            // A failed DELETE alone could have another cause, so the text is checked too. It is
            // PostgreSQL's English wording and needs a server that reports in English.
            QVERIFY2(write.lastError().text().contains(QStringLiteral("permission denied")),
                     qPrintable(write.lastError().text()));
            DatabaseLocator::closeNamedConnection(db, QStringLiteral("role_viewer"));
        }
        QCOMPARE(Fixture::scalar(server.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
        // Roles outlive the test's tables, so they are dropped by hand. PostgreSQL refuses to drop
        // a role that still owns something or holds grants itself, which these two do not.
        for (const QString& login : {office, viewer})
            QVERIFY(Fixture::exec(server.trips(), QStringLiteral("DROP ROLE ") + login));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseSchema)
#include "tst_databaseschema.moc"
