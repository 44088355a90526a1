/*
 * Exercises DatabaseLocator in two halves: the search for a database file by folder, and the life
 * of named SQLite connections. The search tests lay out empty files under a TestDatabases folder
 * and compare the path that comes back. The connection tests pass one QSqlDatabase handle and one
 * error string from call to call, so the state left by one open or close is the starting point of
 * the next. Connection names belong to the whole process, so a test closes the names it opened
 * before it ends.
 */
#include "data/DatabaseLocator.h"

#include "support/TestDatabases.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>

#include <unistd.h>

namespace {
// An unopenable file and an empty one both come back as an empty array, so a caller that compares
// two results must first make sure that one of them has content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

namespace {
// Makes the missing parent folders and then an empty file, which is enough where a test compares
// just the path found. A failed QVERIFY marks the running test as failed but returns from this
// helper only, so the calling test goes on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(Fixture::writeTextFile(path, QByteArray()));
}
} // namespace

class TestDatabaseLocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchOrder_data()
    {
        // folders: root/work (working folder), root/a/b/c/app (application folder)
        QTest::addColumn<QStringList>("present"); // where trips.db exists, relative to root
        QTest::addColumn<QString>("expected");    // relative to root, empty for none
        QTest::newRow("working folder before application folder")
            << QStringList{"work/trips.db", "a/b/c/app/trips.db"} << "work/trips.db";
        QTest::newRow("application folder") << QStringList{"a/b/c/app/trips.db"} << "a/b/c/app/trips.db";
        QTest::newRow("one folder up") << QStringList{"a/b/c/trips.db", "a/b/trips.db"} << "a/b/c/trips.db";
        QTest::newRow("two folders up found and cleaned") << QStringList{"a/b/trips.db"} << "a/b/trips.db";
        QTest::newRow("three folders up") << QStringList{"a/trips.db"} << "a/trips.db";
        // From a/b/c/app the search climbs to a/b/c, a/b and a; the root would be the fourth step
        // up, so a file there must stay unfound.
        QTest::newRow("four folders up is too far") << QStringList{"trips.db"} << "";
        QTest::newRow("nothing anywhere") << QStringList{} << "";
    }
    void searchOrder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        TestDatabases root(false);
        QDir(root.dir()).mkpath(QStringLiteral("work"));
        QDir(root.dir()).mkpath(QStringLiteral("a/b/c/app"));
        for (const QString& file : present)
            touch(root.filePath(file));
        const QString found = DatabaseLocator::findDatabaseFileIn(QStringLiteral("trips.db"),
                                                                  root.filePath(QStringLiteral("work")),
                                                                  root.filePath(QStringLiteral("a/b/c/app")));
        // QString compares null and empty as equal, so the row's empty text matches a search
        // without a result. The parents must come back as clean paths, such as a/b/trips.db
        // instead of a/b/c/app/../../trips.db.
        QCOMPARE(found, expected.isEmpty() ? QString() : QDir::cleanPath(root.filePath(expected)));
        QVERIFY(!found.contains(QStringLiteral("..")));
    }

    void candidatesAreNotDeduplicated()
    {
        const QStringList dirs =
            DatabaseLocator::candidateDirectories(QStringLiteral("/x"), QStringLiteral("/x"));
        // The five are the working folder, the application folder and its three parents. /x has
        // just / above it, yet the list keeps its length, and the shared folder stands in it
        // twice.
        QCOMPARE(dirs.size(), 5);
        QCOMPARE(dirs.at(0), dirs.at(1));
    }

    void unreadableFolderIsSkipped()
    {
        if (geteuid() == 0)
            QSKIP("root reads every folder, so an unreadable folder cannot be made here");
        TestDatabases root(false);
        QDir(root.dir()).mkpath(QStringLiteral("locked"));
        QDir(root.dir()).mkpath(QStringLiteral("a/b/c/app"));
        touch(root.filePath(QStringLiteral("locked/trips.db")));
        touch(root.filePath(QStringLiteral("a/b/c/app/trips.db")));
        // An empty permission set also takes away the right to enter the folder, so the trips.db
        // inside cannot be reached and the search has to go on to the application folder.
        QFile::setPermissions(root.filePath(QStringLiteral("locked")), QFileDevice::Permissions());
        const QString found = DatabaseLocator::findDatabaseFileIn(QStringLiteral("trips.db"),
                                                                  root.filePath(QStringLiteral("locked")),
                                                                  root.filePath(QStringLiteral("a/b/c/app")));
        // The rights come back before the compare, because a failing QCOMPARE leaves the test at
        // once and a locked folder with a file in it could not be cleared away.
        QFile::setPermissions(root.filePath(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(found, root.filePath(QStringLiteral("a/b/c/app/trips.db")));
    }

    void missingWorkingFolderIsSkipped()
    {
        TestDatabases root(false);
        touch(root.filePath(QStringLiteral("app/trips.db")));
        QCOMPARE(DatabaseLocator::findDatabaseFileIn(QStringLiteral("trips.db"),
                                                     root.filePath(QStringLiteral("gone")),
                                                     root.filePath(QStringLiteral("app"))),
                 root.filePath(QStringLiteral("app/trips.db")));
    }

    void defaultPathWhenNothingFound()
    {
        TestDatabases empty(false);
        WorkingDirectory cwd(empty.dir());
        // findDatabaseFile takes no folders, so the real working and application folders are
        // searched; the name has to be one that no real file near the test program carries.
        const QString name = QStringLiteral("no_such_file_anywhere_4711.db");
        QCOMPARE(DatabaseLocator::findDatabaseFile(name), QString());
        QCOMPARE(DatabaseLocator::findOrDefaultDatabaseFile(name),
                 QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name));
        touch(empty.filePath(name));
        QCOMPARE(DatabaseLocator::findOrDefaultDatabaseFile(name), empty.filePath(name));
    }

    void openNamedConnectionTwiceKeepsOneOnTheSecondFile()
    {
        TestDatabases first;
        TestDatabases second;
        QSqlDatabase db;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("t_conn"), first.tripsPath(), error));
        QVERIFY(error.isEmpty());
        QVERIFY(
            DatabaseLocator::openNamedConnection(db, QStringLiteral("t_conn"), second.tripsPath(), error));
        QCOMPARE(QSqlDatabase::connectionNames().count(QStringLiteral("t_conn")), 1);
        QCOMPARE(db.databaseName(), second.tripsPath());
        // The false keeps database() from opening the connection, so this looks at what is
        // registered under the name and not at the handle held here.
        QCOMPARE(QSqlDatabase::database(QStringLiteral("t_conn"), false).databaseName(), second.tripsPath());

        // a blank path is refused and the open connection stays
        QVERIFY(!DatabaseLocator::openNamedConnection(db, QStringLiteral("t_conn"), QStringLiteral("   "),
                                                      error));
        QCOMPARE(error, QStringLiteral("Database path is blank."));
        QVERIFY(db.isOpen());
        QCOMPARE(db.databaseName(), second.tripsPath());

        DatabaseLocator::closeNamedConnection(db, QStringLiteral("t_conn"));
        QVERIFY(!db.isValid());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("t_conn")));
    }

    // a page's connection skips the check only while the file is as it was when a check passed: damage
    // written after that is found at the next open and keeps the file read-only
    void damageAfterACleanCheckIsFoundAtTheNextOpen_data()
    {
        QTest::addColumn<bool>("byWorker");
        QTest::newRow("checked by a page's connection") << false;
        QTest::newRow("checked by the start screen's worker before the change") << true;
    }
    void damageAfterACleanCheckIsFoundAtTheNextOpen()
    {
        QFETCH(bool, byWorker);
        TestDatabases files;
        // 400 rows with 300 characters each make the file larger than 120,000 bytes, so the 4096
        // bytes overwritten at its middle fall well behind the header page and the file still
        // opens as a database.
        for (int i = 0; i < 400; ++i)
            Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i), QStringLiteral("01/05/2024"),
                                {{QStringLiteral("created_at"), QString(300, QLatin1Char('c'))}});
        files.closeConnections();
        {
            // a file left alone for a while, as at a start: only such a file is marked as checked
            QFile file(files.tripsPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        }
        QSqlDatabase db;
        QString error;
        // Taken before the damage is written, so it describes the file as the worker saw it.
        // Handing it over after the change must not make the file count as checked, because the
        // mark no longer fits.
        const QString mark = DatabaseLocator::fileMarkOf(files.tripsPath());
        QVERIFY(!mark.isEmpty());
        if (!byWorker) {
            QVERIFY2(DatabaseLocator::openNamedConnection(db, QStringLiteral("check_conn"), files.tripsPath(),
                                                          error),
                     qPrintable(error));
            QVERIFY(DatabaseLocator::damageOf(files.tripsPath()).isEmpty());
            DatabaseLocator::closeNamedConnection(db, QStringLiteral("check_conn"));
        }
        {
            QFile file(files.tripsPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() / 2);
            file.write(QByteArray(4096, '\xff'));
        }
        if (byWorker)
            DatabaseLocator::rememberCleanCheck(files.tripsPath(), mark); // its result came after the change
        // Opening reports success even for the damaged file; the damage shows in damageOf and in
        // the refused INSERT, so a caller cannot rely on the return value alone.
        QVERIFY2(
            DatabaseLocator::openNamedConnection(db, QStringLiteral("check_conn"), files.tripsPath(), error),
            qPrintable(error));
        QVERIFY(!DatabaseLocator::damageOf(files.tripsPath()).isEmpty());
        QSqlQuery write(db);
        QVERIFY(!write.exec(QStringLiteral("INSERT INTO trips (trip_no) VALUES ('NEW')")));
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("check_conn"));
    }

    void openFailureReportsTheDriverText()
    {
        TestDatabases root(false);
        QSqlDatabase db;
        QString error;
        // SQLite creates a missing file but no missing folders, so this path cannot be opened. The
        // name stays registered after the failure.
        QVERIFY(!DatabaseLocator::openNamedConnection(
            db, QStringLiteral("t_fail"), root.filePath(QStringLiteral("no/such/folder/trips.db")), error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QSqlDatabase::contains(QStringLiteral("t_fail")));
        // the next use of the name removes the failed connection
        TestDatabases files;
        QVERIFY(DatabaseLocator::openNamedConnection(db, QStringLiteral("t_fail"), files.tripsPath(), error));
        DatabaseLocator::closeNamedConnection(db, QStringLiteral("t_fail"));
    }

    // A journal beside a file this process has open for writing is that write's own, live: a connection
    // opened meanwhile from a worker (as the day's check opens its own) leaves it in place, even one whose
    // trial on a copy would come out damaged; the write then completes and the file is sound.
    void aWriteInProgressKeepsItsJournal()
    {
        TestDatabases files;
        QSqlDatabase& other = files.locations();
        for (int i = 0; i < 80; ++i)
            Fixture::insertRow(other, QStringLiteral("locations"),
                               {{QStringLiteral("code"), QStringLiteral("C%1").arg(i)},
                                {QStringLiteral("notes"), QString(2000, QLatin1Char('n'))}});
        // With room for two pages in the cache, updating 80 rows of 2000 characters forces SQLite
        // to write changed pages out before the commit, and the journal has to reach the disk
        // first. It is read before ROLLBACK, which removes it.
        QVERIFY(Fixture::exec(other, QStringLiteral("PRAGMA cache_size=2")));
        QVERIFY(Fixture::exec(other, QStringLiteral("BEGIN")));
        QVERIFY(Fixture::exec(other, QStringLiteral("UPDATE locations SET notes = upper(notes)")));
        const QByteArray foreign = readAll(files.locationsPath() + QStringLiteral("-journal"));
        QVERIFY(Fixture::exec(other, QStringLiteral("ROLLBACK")));
        QVERIFY(!foreign.isEmpty());

        QSqlDatabase& writer = files.trips();
        QVERIFY(Fixture::exec(writer, QStringLiteral("BEGIN")));
        Fixture::insertTrip(writer, QStringLiteral("MID"), QStringLiteral("01/05/2024"));
        const QString journal = files.tripsPath() + QStringLiteral("-journal");
        QVERIFY(QFileInfo(journal).size() > 0);
        // the live journal's bytes are such that a trial on a copy finds damage: only a look that is not
        // made beside a writer leaves it alone
        QVERIFY(Fixture::writeTextFile(journal, foreign));

        bool opened = false;
        // Qt allows a connection to be used only in the thread that made it, so the lambda opens
        // and removes its own. opened is read after wait() has returned, when the worker can no
        // longer write it.
        std::unique_ptr<QThread> reader(QThread::create([&] {
            const QString name = QStringLiteral("journal_beside_writer_reader");
            QString error;
            QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, files.tripsPath(), error);
            opened = db.isOpen();
            DatabaseLocator::removeShortLivedConnection(db, name);
        }));
        reader->start();
        QVERIFY(reader->wait(20000));
        QVERIFY(opened);
        QCOMPARE(readAll(journal), foreign);
        QCOMPARE(DatabaseLocator::setAsideJournalOf(files.tripsPath()), QString());

        // COMMIT writes the changed pages and deletes the journal without playing it back, so the
        // foreign bytes do not reach the trips file; a ROLLBACK here would read them.
        QVERIFY(Fixture::exec(writer, QStringLiteral("COMMIT")));
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(Fixture::scalar(writer, QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(Fixture::scalar(writer, QStringLiteral("SELECT COUNT(*) FROM trips WHERE trip_no = 'MID'"))
                     .toInt(),
                 1);
    }

    void closeAllKeepsNamesRegistered()
    {
        TestDatabases files;
        QSqlDatabase a, b;
        QString error;
        QVERIFY(DatabaseLocator::openNamedConnection(a, QStringLiteral("c_a"), files.tripsPath(), error));
        QVERIFY(DatabaseLocator::openNamedConnection(b, QStringLiteral("c_b"), files.locationsPath(), error));
        DatabaseLocator::closeAllSqliteConnections();
        // Handles with the same name share one connection, so a close made elsewhere is seen
        // through a and b, and the names can be opened again afterwards.
        QVERIFY(!a.isOpen());
        QVERIFY(!b.isOpen());
        QVERIFY(QSqlDatabase::contains(QStringLiteral("c_a")));
        QVERIFY(QSqlDatabase::contains(QStringLiteral("c_b")));
        QVERIFY(DatabaseLocator::openNamedConnection(a, QStringLiteral("c_a"), files.tripsPath(), error));
        QSqlQuery query(a);
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM trips")));
        query.finish();
        DatabaseLocator::closeNamedConnection(a, QStringLiteral("c_a"));
        DatabaseLocator::closeNamedConnection(b, QStringLiteral("c_b"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLocator)
#include "tst_databaselocator.moc"
