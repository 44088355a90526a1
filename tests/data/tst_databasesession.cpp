/*
 * Checks how a DatabaseSession finds its trips and locations files, opens named connections on
 * them, notices a lock held elsewhere, and moves to a Postgres server and back, along with the
 * transaction and SQL helpers used on such connections. The class has no fields: each test builds
 * what it needs as locals. Connection names, however, live in one table for the whole process, so
 * a connection a test opens by name is closed again before that test ends.
 */
#include "data/DataFolder.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/PostgresSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlHelpers.h"
#include "data/TransactionScope.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

class TestDatabaseSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locatesTheFilesNearTheApplication()
    {
        // Declared before cwd and so destroyed after it: the folder's owner outlives the object
        // working in that folder.
        TestDatabases files;
        WorkingDirectory cwd(files.dir());
        DatabaseSession session;
        // The spies must exist before locateFiles(), since a signal sent earlier would not be
        // recorded.
        QSignalSpy trips(&session, &DatabaseSession::tripsFileOpened);
        QSignalSpy locations(&session, &DatabaseSession::locationsFileOpened);
        session.locateFiles();
        QCOMPARE(session.tripsPath(), files.tripsPath());
        QCOMPARE(session.locationsPath(), files.locationsPath());
        // A failed QCOMPARE returns from the test, so at(0) below is not reached on an empty list.
        QCOMPARE(trips.size(), 1);
        QCOMPARE(trips.at(0).at(0).toString(), files.tripsPath());
        QCOMPARE(locations.size(), 1);

        // a page's connection is opened on the session's file under the page's own name
        QSqlDatabase db;
        QString error;
        QVERIFY2(session.openTrips(db, QStringLiteral("trips_connection"), error), qPrintable(error));
        QCOMPARE(db.databaseName(), files.tripsPath());
        // The handle is passed with the name because Qt cannot cleanly remove a connection while a
        // QSqlDatabase still refers to it.
        DatabaseSession::closeConnection(db, QStringLiteral("trips_connection"));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("trips_connection")));
    }

    void noFilesLeavesThePathsEmpty()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        DatabaseSession session;
        session.locateFiles();
        QVERIFY(!session.hasTrips());
        QVERIFY(!session.hasLocations());
        QSqlDatabase db;
        QString error;
        // A blank path has to be refused before it reaches SQLite, which would open a private
        // temporary database for it and report success.
        QVERIFY(!session.openTrips(db, QStringLiteral("trips_connection"), error));
        QCOMPARE(error, QStringLiteral("Database path is blank."));
        // With no file there is nothing to hold, so the answer is false rather than a failed
        // probe.
        QVERIFY(!session.tripsHeldByOtherProgram());
    }

    // The start rule places the files once; a later look (after a restore) keeps the files of the run, even
    // when the driver opened another one since, and a missing file is made in the folder the rule placed.
    void theFilesOfARunStayItsFiles()
    {
        TestDatabases named;
        TestDatabases other;
        TestDatabases location(false);
        // Only trips.db stays in this folder, so the locations path must come out as a target to
        // create, not as a file found.
        QVERIFY(QFile::remove(named.locationsPath()));
        DataFolder::Inputs inputs;
        inputs.fileArgument = named.tripsPath();
        // All three search folders are the one without files, which leaves the file argument as
        // the only source of a trips path.
        inputs.workingDir = location.dir();
        inputs.applicationDir = location.dir();
        inputs.dataLocation = location.dir();
        DatabaseSession session;
        session.setStartInputs(inputs);
        session.locateFiles();
        QCOMPARE(session.tripsPath(), named.tripsPath());
        QVERIFY(!session.hasLocations());
        QCOMPARE(session.locationsTarget(), named.locationsPath()); // made beside the trips.db of the run

        session.setTripsPath(other.tripsPath()); // as Ctrl+O
        // The start inputs still name the first file, so applying the start rule again here would
        // move the session back to it.
        session.locateFiles();
        QCOMPARE(session.tripsPath(), other.tripsPath());
        QCOMPARE(session.dataFolder(), QDir::cleanPath(other.dir()));
    }

    void dataChangesNameTheirSource()
    {
        DatabaseSession session;
        QSignalSpy changed(&session, &DatabaseSession::tripsDataChanged);
        // The signal must carry this same pointer, so that a receiver can compare the source with
        // itself.
        session.notifyTripsDataChanged(this);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<const QObject*>(), this);
    }

    void anExclusiveWriterIsSeenQuickly()
    {
        TestDatabases files;
        DatabaseSession session;
        session.setTripsPath(files.tripsPath());
        QVERIFY(!session.tripsHeldByOtherProgram());
        // The fixture's connection plays the other program. EXCLUSIVE takes the lock at once,
        // without waiting for the first write.
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("BEGIN EXCLUSIVE")));
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(session.tripsHeldByOtherProgram());
        // Qt's SQLite driver waits 5000 ms on a busy file by default; a probe that sat through
        // that would exceed the 3000 ms allowed here.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(Fixture::exec(files.trips(), QStringLiteral("COMMIT")));
        // The same session now answers differently, so the result has to come from a fresh probe
        // and not from a remembered one.
        QVERIFY(!session.tripsHeldByOtherProgram());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("session_lock_probe_connection")));
    }

    void transactionScopeRollsBackUnlessCommitted()
    {
        TestDatabases files;
        QSqlDatabase& db = files.trips();
        {
            TransactionScope transaction(db);
            QVERIFY(transaction.isActive());
            Fixture::insertTrip(db, QStringLiteral("GONE"), QStringLiteral("01/05/2024"));
            // an early return: the destructor undoes the insert
        }
        // The count uses the connection that did the insert, which would see its own uncommitted
        // row; 0 therefore proves a rollback.
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
        {
            TransactionScope transaction(db);
            Fixture::insertTrip(db, QStringLiteral("KEPT"), QStringLiteral("01/05/2024"));
            QString error;
            QVERIFY2(transaction.commit(error), qPrintable(error));
            // Once committed the scope is inactive, so its destructor has nothing left to undo and
            // the count below is 1.
            QVERIFY(!transaction.isActive());
        }
        QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);

        // A default-constructed handle has no driver. The scope reports this through isActive()
        // and errorText(), so callers must check before writing.
        QSqlDatabase closed;
        TransactionScope none(closed);
        QVERIFY(!none.isActive());
        QCOMPARE(none.errorText(), QStringLiteral("Trips database is not open."));
    }

    void execBoundReportsTheDriversReason_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing table") << "INSERT INTO no_such_table (a) VALUES (?)"
                                       << "no such table";
        // The trips table exists, so only the column can be at fault.
        QTest::newRow("missing column") << "INSERT INTO trips (no_such_column) VALUES (?)"
                                        << "no column named";
    }
    void execBoundReportsTheDriversReason()
    {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        TestDatabases files;
        QString error;
        QVERIFY(!SqlHelpers::execBound(files.trips(), sql, {1}, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // Both statements already fail when prepared. Executing one anyway would compare one bound
        // value with zero parameters, and that complaint would hide the driver's real reason.
        QVERIFY2(!error.contains(QStringLiteral("Parameter count mismatch")), qPrintable(error));
    }

    void tableExistsOnlyForTables()
    {
        TestDatabases files;
        QVERIFY(SqlHelpers::tableExists(files.trips(), QStringLiteral("trips")));
        QVERIFY(!SqlHelpers::tableExists(files.trips(), QStringLiteral("no_such_table")));
        QSqlDatabase closed;
        // A closed connection also gives false, so the result alone does not tell a missing table
        // from a missing connection.
        QVERIFY(!SqlHelpers::tableExists(closed, QStringLiteral("trips")));
    }

    // The office database in place of the files: the pages' connections reach each its own schema of it,
    // and a file opened again ends it.
    void serverConnectionsReachTheirSchemas()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        TestDatabases files;
        DatabaseSession session;
        session.setTripsPath(files.tripsPath());
        session.setLocationsPath(files.locationsPath());
        // Created after the paths are set, so the count checked below covers only the two
        // useServer() calls.
        QSignalSpy opened(&session, &DatabaseSession::tripsFileOpened);
        QString error;
        // A connection string that carries a password is turned down, and the refusal must leave
        // the session on its files.
        QVERIFY(!session.useServer(server.connectionString() + QStringLiteral(" password=secret"), QString(),
                                   error));
        QVERIFY2(error.contains(QStringLiteral("keyring")), qPrintable(error));
        QVERIFY(!session.usesServer());
        QCOMPARE(session.tripsPath(), files.tripsPath());

        QVERIFY2(session.useServer(server.connectionString(), QString(), error), qPrintable(error));
        QVERIFY(session.usesServer() && session.hasTrips() && session.hasLocations());
        // In server mode hasTrips() is true while the path is empty, so an empty path does not
        // mean there are no trips.
        QVERIFY(session.tripsPath().isEmpty());
        // One signal for two attempts: the refused one sent nothing.
        QCOMPARE(opened.count(), 1);
        QVERIFY2(session.storageName().endsWith(QStringLiteral(" on this computer")),
                 qPrintable(session.storageName()));
        QSqlDatabase trips;
        QSqlDatabase locations;
        QVERIFY2(session.openTrips(trips, QStringLiteral("session_server_trips"), error), qPrintable(error));
        QVERIFY2(session.openLocations(locations, QStringLiteral("session_server_locations"), error),
                 qPrintable(error));
        QCOMPARE(SqlDialect::of(trips).kind(), SqlDialect::Kind::Postgres);
        // Each connection must see its own table and not the other's; checking only the first half
        // would miss both tables being visible everywhere.
        QVERIFY(SqlHelpers::tableExists(trips, QStringLiteral("trips")));
        QVERIFY(!SqlHelpers::tableExists(trips, QStringLiteral("locations")));
        QVERIFY(SqlHelpers::tableExists(locations, QStringLiteral("locations")));
        QVERIFY(!SqlHelpers::tableExists(locations, QStringLiteral("trips")));
        // a write on one connection is seen by a second one at once: one database for every window
        Fixture::insertTrip(trips, QStringLiteral("1"), QStringLiteral("04/24/2026"));
        // Counted over the fixture's own connection, so the row must already be committed.
        QCOMPARE(Fixture::scalar(server.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
        DatabaseSession::closeConnection(trips, QStringLiteral("session_server_trips"));
        DatabaseSession::closeConnection(locations, QStringLiteral("session_server_locations"));

        // Setting the trips path alone is enough to leave the server.
        session.setTripsPath(files.tripsPath());
        QVERIFY(!session.usesServer());
        QCOMPARE(session.storageName(), files.tripsPath());
        // The name used for the server connection is free again, and now yields SQLite: the
        // session's state at opening time decides the driver.
        QVERIFY2(session.openTrips(trips, QStringLiteral("session_server_trips"), error), qPrintable(error));
        QCOMPARE(SqlDialect::of(trips).kind(), SqlDialect::Kind::Sqlite);
        DatabaseSession::closeConnection(trips, QStringLiteral("session_server_trips"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseSession)
#include "tst_databasesession.moc"
