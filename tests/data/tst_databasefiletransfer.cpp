/*
 * Checks copying and replacing SQLite database files from end to end on real files in temporary
 * fixture folders. Each test fills fixture databases with named trips, calls an export
 * (copyDatabaseFile) or an import (replaceDatabaseFile, or its variant with a given time), and
 * then reads the result back through a fresh connection or as raw bytes. The trip numbers act as
 * markers: reading them in id order tells which database now sits at a path. The refusal and fault
 * tests also compare the target with its state before the call and look for stray backups or
 * temporary copies. Connections and locks have to be released before the files are read back,
 * because an open one changes what SQLite shows or leaves beside the file.
 */
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "support/FaultChild.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// An unreadable or missing file gives the same empty array as an empty one, so comparing two
// results shows equal content but does not prove that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens path on its own connection, runs a check and drops the connection again.
struct Probe
{
    // The connection name is the same for each probe, and Qt keys its connections by name, so two
    // probes must not be alive at once. A temporary such as Probe(path).integrity() is gone at the
    // end of its full expression, which is why several can follow one another.
    explicit Probe(const QString& path)
    {
        QString error;
        db = DatabaseLocator::openShortLivedConnection(name, path, error);
    }
    ~Probe() { DatabaseLocator::removeShortLivedConnection(db, name); }
    QString integrity() { return Fixture::scalar(db, QStringLiteral("PRAGMA integrity_check")).toString(); }
    // Joins the trip numbers in insertion order, so three trips W1, W2 and W3 read as "W1,W2,W3".
    // The inner SELECT does the ordering, and one string compare then covers missing, extra and
    // swapped rows.
    QString marker()
    {
        return Fixture::scalar(db,
                               QStringLiteral("SELECT GROUP_CONCAT(trip_no, ',') FROM (SELECT trip_no FROM "
                                              "trips ORDER BY id)"))
            .toString();
    }
    const QString name = QStringLiteral("transfer_test_probe");
    QSqlDatabase db;
};

QString markerOf(const QString& path)
{
    // The probe is destroyed on return, so its connection no longer holds the file when the caller
    // goes on to replace it or open it again.
    Probe probe(path);
    return probe.marker();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, which runs once per row. A failing QVERIFY or QCOMPARE returns from the
// slot at once, so cleanup that must happen belongs in a destructor or before the checks. Fixtures
// are local to each run; the check hook of DatabaseFileTransfer is the one thing set here that
// outlives a call.
class TestDatabaseFileTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportCreatesMissingFolders()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("T1"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        // None of the three folders under the fixture folder exists yet, so the copy has to create
        // the whole chain and not just the last level.
        const QString target = files.filePath(QStringLiteral("backups/2024/january/trips_backup.db"));
        QString error;
        QVERIFY2(DatabaseFileTransfer::copyDatabaseFile(files.tripsPath(), target, error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(markerOf(target), QStringLiteral("T1"));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("source"); // relative to the fixture folder
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected"); // error text; %1 the absolute source
        QTest::newRow("export of a missing source") << false << "gone.db"
                                                    << "copy.db"
                                                    << "Required source file does not exist:\n%1";
        QTest::newRow("export of a folder") << false << "folder"
                                            << "copy.db"
                                            << "Required source file does not exist:\n%1";
        // On a case-sensitive file system TRIPS.DB does not exist, yet the row still expects a
        // refusal: the comparison of the two paths has to ignore letter case and cannot rely on
        // both files being present.
        QTest::newRow("export onto itself in other letter case")
            << false << "trips.db"
            << "TRIPS.DB"
            << "Source and target file are the same:\n%1";
        QTest::newRow("import of a missing source") << true << "gone.db"
                                                    << "trips.db"
                                                    << "Source database file does not exist:\n%1";
        QTest::newRow("import of the file in use") << true << "trips.db"
                                                   << "Trips.db"
                                                   << "Source and target database are the same file:\n%1";
        // "linked" is a symbolic link to the fixture folder itself
        QTest::newRow("export onto itself through a linked folder")
            << false << "trips.db"
            << "linked/trips.db"
            << "Source and target file are the same:\n%1";
        QTest::newRow("import of the file in use through a linked folder")
            << true << "linked/trips.db"
            << "trips.db"
            << "Source and target database are the same file:\n%1";
    }
    // Each row expects a refusal before anything is touched: trips.db keeps its bytes and no
    // backup appears. The flag picks the operation, because export and import word the same
    // refusal differently.
    void refusals()
    {
        QFETCH(bool, replace);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        TestDatabases files;
        QDir(files.dir()).mkdir(QStringLiteral("folder"));
        // The link points back at the folder that contains it, so linked/trips.db and trips.db are
        // one file under two paths. Comparing path strings would miss that; the links have to be
        // resolved first.
        QVERIFY(QFile::link(files.dir(), files.filePath(QStringLiteral("linked"))));
        const QByteArray before = readAll(files.tripsPath());
        const QString sourcePath = files.filePath(source);
        const QString targetPath = files.filePath(target);
        QString error;
        const bool ok = replace ? DatabaseFileTransfer::replaceDatabaseFile(sourcePath, targetPath, error)
                                : DatabaseFileTransfer::copyDatabaseFile(sourcePath, targetPath, error);
        QVERIFY(!ok);
        // The message carries the path as the caller passed it, so for the linked source it shows
        // linked/trips.db and not the resolved location.
        QCOMPARE(error, expected.arg(sourcePath));
        QCOMPARE(readAll(files.tripsPath()), before);
        QCOMPARE(QDir(files.dir()).entryList({QStringLiteral("*backup*")}, QDir::Files), QStringList());
    }

    void exportRefusesAWriteProtectedTarget()
    {
        TestDatabases files;
        const QString target = files.filePath(QStringLiteral("protected.db"));
        QVERIFY(Fixture::writeTextFile(target, "keep me"));
        // On Unix, renaming a new file over an old one needs write access to the folder, not to
        // the old file. A read-only target is therefore protected only if the export tests for it,
        // and this case pins that down.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QString error;
        QVERIFY(!DatabaseFileTransfer::copyDatabaseFile(files.tripsPath(), target, error));
        QCOMPARE(error, QStringLiteral("Could not replace existing file:\n") + target);
        QCOMPARE(readAll(target), QByteArray("keep me"));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void importMakesASafetyBackup()
    {
        TestDatabases current;
        TestDatabases incoming;
        Fixture::insertTrip(current.trips(), QStringLiteral("OLD"), QStringLiteral("01/05/2024"));
        Fixture::insertTrip(incoming.trips(), QStringLiteral("NEW"), QStringLiteral("01/12/2024"));
        current.closeConnections();
        incoming.closeConnections();
        // Passing the time in makes the backup name predictable: 2 July 2026, 14:30:05 becomes the
        // suffix 20260702_143005. With the current time the test could not force two imports into
        // the same second.
        const QDateTime now(QDate(2026, 7, 2), QTime(14, 30, 5));
        QString error;
        QVERIFY2(DatabaseFileTransfer::replaceDatabaseFileAt(incoming.tripsPath(), current.tripsPath(), now,
                                                             error),
                 qPrintable(error));
        const QString backup = current.tripsPath() + QStringLiteral(".pre_import_backup_20260702_143005");
        QCOMPARE(DatabaseFileTransfer::backupPathFor(current.tripsPath(), now), backup);
        QCOMPARE(markerOf(backup), QStringLiteral("OLD"));
        QCOMPARE(markerOf(current.tripsPath()), QStringLiteral("NEW"));

        // a second import within the same second finds its backup name taken and stops there
        Fixture::insertTrip(incoming.trips(), QStringLiteral("NEWER"), QStringLiteral("01/19/2024"));
        incoming.closeConnections();
        // The incoming file now holds NEW and NEWER, so a second import that went through would
        // make the target read "NEW,NEWER". The target still reading NEW, and the backup still
        // reading OLD, show that neither was overwritten.
        QVERIFY(!DatabaseFileTransfer::replaceDatabaseFileAt(incoming.tripsPath(), current.tripsPath(), now,
                                                             error));
        QCOMPARE(error,
                 QStringLiteral("Could not create safety backup before replacing database:\n") + backup);
        QCOMPARE(markerOf(current.tripsPath()), QStringLiteral("NEW"));
        QCOMPARE(markerOf(backup), QStringLiteral("OLD"));
    }

    void importWithoutTargetMakesNoBackup()
    {
        TestDatabases incoming;
        TestDatabases empty(false);
        // Neither the folder "new" nor the target exists, so the import has to create the folder
        // and has nothing to back up.
        const QString target = empty.filePath(QStringLiteral("new/trips.db"));
        QString error;
        QVERIFY2(DatabaseFileTransfer::replaceDatabaseFile(incoming.tripsPath(), target, error),
                 qPrintable(error));
        // The exact list rules out a backup or a visible side file next to the database. It is
        // taken before the probe opens the file, so nothing the probe might create can appear in
        // it.
        QCOMPARE(QDir(empty.filePath(QStringLiteral("new"))).entryList(QDir::Files), QStringList{"trips.db"});
        Probe probe(target);
        QCOMPARE(probe.integrity(), QStringLiteral("ok"));
    }

    void importRefusesAFileThatIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("trip_no,payweek\n1234,01/05/2024\n");
        // SQLite itself accepts a file of zero bytes as a new, empty database, so opening it
        // without an error is not enough to turn this one away.
        QTest::newRow("empty file") << QByteArray();
        // The length of 16 takes in the terminating null, which belongs to the SQLite header
        // string. With 4096 filler bytes after it the file is 4112 bytes long: a check of the
        // header alone would accept it, and only reading the content shows the damage.
        QByteArray damaged("SQLite format 3", 16);
        damaged.append(QByteArray(4096, '\x7f'));
        QTest::newRow("SQLite header over garbage") << damaged;
    }
    void importRefusesAFileThatIsNoDatabase()
    {
        QFETCH(QByteArray, content);
        TestDatabases current;
        Fixture::insertTrip(current.trips(), QStringLiteral("KEEP"), QStringLiteral("01/05/2024"));
        current.closeConnections();
        const QByteArray before = readAll(current.tripsPath());
        const QString source = current.filePath(QStringLiteral("export.db"));
        QVERIFY(Fixture::writeTextFile(source, content));
        QString error;
        QVERIFY(!DatabaseFileTransfer::replaceDatabaseFile(source, current.tripsPath(), error));
        QCOMPARE(error, QStringLiteral("The selected file is not a valid SQLite database:\n") + source);
        QCOMPARE(readAll(current.tripsPath()), before);
        // The refused file must also stay as the user had it; opening it for the check may not
        // write to it.
        QCOMPARE(readAll(source), content);
        QCOMPARE(QDir(current.dir()).entryList({QStringLiteral("*backup*")}, QDir::Files), QStringList());
    }

    // committed rows that still sit only in the -wal file must reach the copy
    void walModeRowsReachTheCopy_data()
    {
        QTest::addColumn<bool>("asSafetyBackup");
        QTest::newRow("export") << false;
        QTest::newRow("safety backup") << true;
    }
    // Both ways of copying a live database are covered: a plain export, and the safety backup an
    // import makes of its target. Copying just the main file would lose the rows, since they are
    // still in the -wal.
    void walModeRowsReachTheCopy()
    {
        QFETCH(bool, asSafetyBackup);
        TestDatabases live;
        TestDatabases incoming;
        incoming.closeConnections();
        QSqlDatabase& db = live.trips();
        QVERIFY(Fixture::scalar(db, QStringLiteral("PRAGMA journal_mode=WAL")).toString() ==
                QLatin1String("wal"));
        // Zero turns off automatic checkpoints, so the three commits stay in the -wal file. The
        // size check below confirms that this starting state was really reached.
        Fixture::exec(db, QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        for (int i = 1; i <= 3; ++i)
            Fixture::insertTrip(db, QStringLiteral("W%1").arg(i), QStringLiteral("01/05/2024"));
        QVERIFY(QFileInfo(live.tripsPath() + QStringLiteral("-wal")).size() > 0);

        QString error;
        QString copy;
        if (asSafetyBackup) {
            const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
            QVERIFY2(DatabaseFileTransfer::replaceDatabaseFileAt(incoming.tripsPath(), live.tripsPath(), now,
                                                                 error),
                     qPrintable(error));
            copy = DatabaseFileTransfer::backupPathFor(live.tripsPath(), now);
        } else {
            copy = live.filePath(QStringLiteral("export/trips_backup.db"));
            QVERIFY2(DatabaseFileTransfer::copyDatabaseFile(live.tripsPath(), copy, error),
                     qPrintable(error));
        }
        // This connection stays open until the copy is made, because closing the last connection
        // to a WAL database normally checkpoints it and removes the -wal, and the test would then
        // prove nothing.
        live.closeConnections();
        Probe probe(copy);
        QCOMPARE(probe.integrity(), QStringLiteral("ok"));
        QCOMPARE(probe.marker(), QStringLiteral("W1,W2,W3"));
    }

    // SQLite applies a -journal or -wal it finds beside a database; one left from the old file would
    // overwrite pages of the imported one
    void importLeavesNoStaleSideFiles_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("targetStays");
        QTest::newRow("-wal beside the old file") << "-wal" << true;
        QTest::newRow("-journal beside the old file") << "-journal" << true;
        QTest::newRow("orphaned -wal without a file") << "-wal" << false;
        QTest::newRow("orphaned -journal without a file") << "-journal" << false;
    }
    void importLeavesNoStaleSideFiles()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, targetStays);
        TestDatabases current;
        TestDatabases incoming;
        const bool wal = suffix == QLatin1String("-wal");
        Fixture::insertTrip(incoming.trips(), QStringLiteral("IMPORTED"), QStringLiteral("01/12/2024"));
        // The WAL mode is stored in the database file itself, so in these rows the imported file
        // is a WAL database too, and SQLite will look for a -wal beside it when it is opened at
        // its new place.
        if (wal)
            Fixture::scalar(incoming.trips(), QStringLiteral("PRAGMA journal_mode=WAL"));
        incoming.closeConnections();

        const QByteArray side = staleSideFile(current, wal);
        QVERIFY(!side.isEmpty());
        // With the database gone, only the side file is left. The import has no old file to back
        // up here but must still clear what lies beside the target path.
        if (!targetStays)
            QVERIFY(QFile::remove(current.tripsPath()));
        // The side file is planted last, with the fixture's connections closed. Opening the old
        // database after this point would let SQLite replay or delete it before the import gets to
        // see it.
        QVERIFY(Fixture::writeTextFile(current.tripsPath() + suffix, side));

        QString error;
        QVERIFY2(DatabaseFileTransfer::replaceDatabaseFile(incoming.tripsPath(), current.tripsPath(), error),
                 qPrintable(error));
        // This has to run before the probe: opening a database in WAL mode can create a -wal and
        // -shm of its own, which would look like leftovers of the import.
        for (const char* other : {"-journal", "-wal", "-shm"})
            QVERIFY2(!QFileInfo::exists(current.tripsPath() + QLatin1String(other)), other);
        Probe probe(current.tripsPath());
        QCOMPARE(probe.integrity(), QStringLiteral("ok"));
        QCOMPARE(probe.marker(), QStringLiteral("IMPORTED"));
    }

    // Another program writing the file: an exclusive lock blocks every reader, so nothing may be
    // copied or replaced; an immediate lock still lets SQLite read the last committed state.
    void anotherProgramHoldsTheFile_data()
    {
        QTest::addColumn<QString>("operation"); // export, import (source held), import-target (trips.db held)
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("export, exclusive lock") << "export" << true;
        QTest::newRow("export, immediate lock") << "export" << false;
        QTest::newRow("import, source held exclusively") << "import" << true;
        QTest::newRow("import, source held immediate") << "import" << false;
        QTest::newRow("import, trips.db held exclusively") << "import-target" << true;
    }
    void anotherProgramHoldsTheFile()
    {
        QFETCH(QString, operation);
        QFETCH(bool, exclusive);
        TestDatabases current;
        TestDatabases incoming;
        Fixture::insertTrip(current.trips(), QStringLiteral("OLD"), QStringLiteral("01/05/2024"));
        Fixture::insertTrip(incoming.trips(), QStringLiteral("NEW"), QStringLiteral("01/12/2024"));
        current.closeConnections();
        incoming.closeConnections();
        // The earlier export is made from the incoming database, so it holds NEW while trips.db
        // holds OLD. After an export, reading NEW means the earlier file was kept and OLD means it
        // was replaced.
        const QString earlierExport = current.filePath(QStringLiteral("trips_backup.db"));
        QString error;
        QVERIFY2(DatabaseFileTransfer::copyDatabaseFile(incoming.tripsPath(), earlierExport, error),
                 qPrintable(error));

        const bool export_ = operation == QLatin1String("export");
        // Export reads trips.db and an import into it writes it, so both of those rows lock the
        // current file. The plain import rows lock the incoming file, which is its source.
        const QString held = operation == QLatin1String("import-target") ? current.tripsPath()
                             : export_                                   ? current.tripsPath()
                                                                         : incoming.tripsPath();
        bool ok = false;
        {
            // The inner scope limits the lock to the one call under test. If it were still held
            // below, the probes could not read an exclusively locked file either.
            LockHolder lock(held, exclusive);
            QVERIFY(lock.isHolding());
            ok = export_ ? DatabaseFileTransfer::copyDatabaseFile(current.tripsPath(), earlierExport, error)
                         : DatabaseFileTransfer::replaceDatabaseFile(incoming.tripsPath(),
                                                                     current.tripsPath(), error);
        }
        if (exclusive) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(QLatin1String("database is locked")), qPrintable(error));
            // This holds for the import rows as well, since an import has no business with the
            // earlier export. For those rows the backup check that follows matters more: a refused
            // import may not leave a safety backup behind.
            QCOMPARE(markerOf(earlierExport), QStringLiteral("NEW"));
            if (!export_)
                QVERIFY(QDir(current.dir())
                            .entryList({QStringLiteral("*pre_import_backup*")}, QDir::Files)
                            .isEmpty());
        } else {
            QVERIFY2(ok, qPrintable(error));
        }
        // the other program's uncommitted row never reaches a copy
        const QString copy = export_ ? earlierExport : current.tripsPath();
        QCOMPARE(Probe(copy).integrity(), QStringLiteral("ok"));
        // By row: an export under an exclusive lock leaves NEW and one under an immediate lock
        // brings OLD; an import under an exclusive lock leaves OLD and one under an immediate lock
        // brings NEW.
        QCOMPARE(markerOf(copy), export_ ? (exclusive ? QStringLiteral("NEW") : QStringLiteral("OLD"))
                                         : (exclusive ? QStringLiteral("OLD") : QStringLiteral("NEW")));
        QCOMPARE(markerOf(current.tripsPath()),
                 exclusive || export_ ? QStringLiteral("OLD") : QStringLiteral("NEW"));
        // Temporary copies have names starting with a dot, so they are listed only when
        // QDir::Hidden is given; without it this check would pass whatever was left behind.
        QVERIFY(QDir(current.dir())
                    .entryList({QStringLiteral(".*.copy-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    void importRefusesAnotherApplicationsDatabase_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as trips.db")
            << "trips.db"
            << "The file is not a trips.db of this program: it has no table trips, "
               "trip_stops, trip_pay_items, trip_cost_items, settlement_non_trip_items, "
               "settlement_meta.";
        QTest::newRow("as locations.db") << "locations.db"
                                         << "The file is not a locations.db of this program: it has no table "
                                            "locations.";
    }
    // The foreign file is a sound SQLite database, so it gets past the validity check and has to
    // be refused for its missing tables. The same file is offered for both targets, and the
    // message names the tables that the respective target needs.
    void importRefusesAnotherApplicationsDatabase()
    {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        TestDatabases current;
        current.closeConnections();
        const QString foreign = current.filePath(QStringLiteral("recipes.db"));
        {
            QString error;
            QSqlDatabase db =
                DatabaseLocator::openShortLivedConnection(QStringLiteral("foreign"), foreign, error);
            QVERIFY(Fixture::exec(
                db, QStringLiteral("CREATE TABLE recipes (id INTEGER PRIMARY KEY, name TEXT)")));
            // The connection is closed before the import, so the table is in the file and no open
            // handle of the test affects the outcome.
            DatabaseLocator::removeShortLivedConnection(db, QStringLiteral("foreign"));
        }
        const QByteArray before = readAll(current.filePath(target));
        QString error;
        QVERIFY(!DatabaseFileTransfer::replaceDatabaseFile(foreign, current.filePath(target), error));
        QCOMPARE(error, expected + QStringLiteral("\n\n") + foreign);
        QCOMPARE(readAll(current.filePath(target)), before);
        QVERIFY(
            QDir(current.dir()).entryList({QStringLiteral("*pre_import_backup*")}, QDir::Files).isEmpty());
    }

    // A file SQLite cannot copy is kept byte for byte under the backup name before it is replaced.
    void importOverADamagedFileKeepsItsBytes()
    {
        TestDatabases current;
        TestDatabases incoming;
        current.closeConnections();
        incoming.closeConnections();
        // The file is 16 + 8192 = 8208 bytes long, with a proper header string and unreadable
        // pages. The same kind of damage in the source makes an import fail; in the target it must
        // not, or a user with a broken database could not bring in a good one.
        QByteArray damaged("SQLite format 3", 16);
        damaged.append(QByteArray(8192, '\x5a'));
        QVERIFY(Fixture::writeTextFile(current.tripsPath(), damaged));
        const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
        QString error;
        QVERIFY2(DatabaseFileTransfer::replaceDatabaseFileAt(incoming.tripsPath(), current.tripsPath(), now,
                                                             error),
                 qPrintable(error));
        // The comparison is by bytes because the backup is as damaged as the original and cannot
        // be queried for a marker.
        QCOMPARE(readAll(DatabaseFileTransfer::backupPathFor(current.tripsPath(), now)), damaged);
        QCOMPARE(Probe(current.tripsPath()).integrity(), QStringLiteral("ok"));
    }

    // A copy damaged between the copy and its check (a failing disk) never takes the target's place.
    void aCopyThatFailsItsCheckNeverReplacesTheTarget_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("export") << false;
        QTest::newRow("import") << true;
    }
    void aCopyThatFailsItsCheckNeverReplacesTheTarget()
    {
        QFETCH(bool, import);
        TestDatabases source;
        TestDatabases target;
        // The rows make the source clearly larger than 4096 bytes. A smaller copy would be passed
        // over by the hook, and the test would stop at the damagedOne check.
        for (int i = 0; i < 200; ++i)
            Fixture::insertTrip(source.trips(), QStringLiteral("T-%1").arg(i), QStringLiteral("01/08/2027"));
        Fixture::insertTrip(target.trips(), QStringLiteral("KEPT"), QStringLiteral("01/01/2027"));
        source.closeConnections();
        target.closeConnections();
        const QByteArray before = readAll(target.tripsPath());
        bool damagedOne = false;
        // The hook receives the path of a finished copy just before it is checked. It overwrites
        // the content in place and keeps the size: of a 40960-byte copy the first 4096 bytes stay
        // and the other 36864 become filler, so a check of size or header alone would not notice.
        DatabaseFileTransfer::setBeforeCheckHook([&damagedOne](const QString& copy) {
            QFile file(copy);
            if (!file.open(QIODevice::ReadWrite) || file.size() <= 4096)
                return;
            file.seek(4096); // past the first page: the file still opens, its tables are garbage
            file.write(QByteArray(int(file.size() - 4096), '\x5a'));
            damagedOne = true;
        });
        QString error;
        const bool ok =
            import ? DatabaseFileTransfer::replaceDatabaseFile(source.tripsPath(), target.tripsPath(), error)
                   : DatabaseFileTransfer::copyDatabaseFile(source.tripsPath(), target.tripsPath(), error);
        // The hook refers to the local damagedOne and stays set until it is replaced, so it is
        // cleared before the first check that could return early. Otherwise a later test would
        // call it with a dangling reference.
        DatabaseFileTransfer::setBeforeCheckHook({});
        QVERIFY(damagedOne);
        QVERIFY(!ok);
        QVERIFY2(error.contains(QStringLiteral("failed its integrity check")), qPrintable(error));
        QCOMPARE(readAll(target.tripsPath()), before);
        QCOMPARE(markerOf(target.tripsPath()), QStringLiteral("KEPT"));
        for (const QString& name : QDir(target.dir()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!DatabaseFileTransfer::isLeftoverCopyName(name), qPrintable(name));
    }

    // A copy that does not fit leaves the earlier file whole and names the cause.
    void fullDisk_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("export over an earlier export") << false;
        QTest::newRow("import after the safety backup fit") << true;
    }
    void fullDisk()
    {
        QFETCH(bool, replace);
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        TestDatabases big;
        // The 300 rows of 2000 characters come to at least 600000 bytes, more than the 524288
        // bytes of the small disk mounted below, so this database cannot fit there even when the
        // disk is empty.
        for (int i = 0; i < 300; ++i)
            Fixture::insertTrip(big.trips(), QStringLiteral("BIG%1").arg(i), QStringLiteral("01/05/2024"),
                                {{QStringLiteral("created_at"), QString(2000, QLatin1Char('b'))}});
        big.closeConnections();
        QTemporaryDir mountPoint;
        const QByteArray where = QFile::encodeName(mountPoint.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=512k") != 0)
            QSKIP("this machine does not allow mounting a tmpfs");
        // The guard unmounts on each way out, including a failed check. It is declared after
        // mountPoint and so destroyed before it, which means the temporary folder is removed only
        // once nothing is mounted on it. MNT_DETACH lets the unmount succeed even while a file
        // there is still open.
        struct Unmount
        {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{where};

        TestDatabases small;
        Fixture::insertTrip(small.trips(), QStringLiteral("OLD"), QStringLiteral("01/05/2024"));
        small.closeConnections();
        const QString target =
            mountPoint.filePath(replace ? QStringLiteral("trips.db") : QStringLiteral("trips_backup.db"));
        QString error;
        // The small database is put in place with a normal export, which also shows that the
        // mounted disk works and that the failure below comes from the size of the big one.
        QVERIFY2(DatabaseFileTransfer::copyDatabaseFile(small.tripsPath(), target, error), qPrintable(error));
        QVERIFY(QFileInfo(big.tripsPath()).size() > 512 * 1024);

        const bool ok = replace ? DatabaseFileTransfer::replaceDatabaseFile(big.tripsPath(), target, error)
                                : DatabaseFileTransfer::copyDatabaseFile(big.tripsPath(), target, error);
        QVERIFY(!ok);
        QVERIFY2(error.endsWith(QLatin1String("database or disk is full")), qPrintable(error));
        QCOMPARE(markerOf(target), QStringLiteral("OLD"));
        QCOMPARE(Probe(target).integrity(), QStringLiteral("ok"));
        QVERIFY(QDir(mountPoint.path())
                    .entryList({QStringLiteral(".*.copy-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
        // The safety backup of the small database fits and is made before the big copy runs out of
        // space. It is kept although the import failed, so exactly one is expected.
        if (replace)
            QCOMPARE(QDir(mountPoint.path())
                         .entryList({QStringLiteral("*pre_import_backup*")}, QDir::Files)
                         .size(),
                     1);
    }

private:
    // The bytes of a -wal (or hot -journal) file of the fixture's trips.db, taken while a big write
    // was in flight; the file itself is left as it was before.
    static QByteArray staleSideFile(TestDatabases& files, bool wal)
    {
        // A failing QVERIFY returns without a value and cannot be used in this function, so a side
        // file that could not be read comes back as an empty array, which the caller tests for.
        QSqlDatabase& db = files.trips();
        QByteArray bytes;
        const QString sidePath =
            files.tripsPath() + (wal ? QStringLiteral("-wal") : QStringLiteral("-journal"));
        if (wal) {
            Fixture::scalar(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            Fixture::exec(db, QStringLiteral("PRAGMA wal_autocheckpoint=0"));
            for (int i = 0; i < 50; ++i)
                Fixture::insertTrip(db, QStringLiteral("STALE%1").arg(i), QStringLiteral("01/05/2024"),
                                    {{QStringLiteral("created_at"), QString(2000, QLatin1Char('x'))}});
            // The bytes must be read while the connection is open, since closing it would remove
            // the -wal. With automatic checkpoints off, the 50 rows of 2000 characters are all
            // still in it.
            bytes = readAll(sidePath);
            files.closeConnections();
            // closing checkpointed the rows into the file; take them out again so the -wal is what is stale
            Fixture::exec(files.trips(), QStringLiteral("PRAGMA journal_mode=DELETE"));
        } else {
            // With room for just two pages, SQLite has to write changed pages to the database
            // before the commit, and it must first secure their old content in the journal. That
            // puts a filled journal on disk in the middle of the transaction.
            Fixture::exec(db, QStringLiteral("PRAGMA cache_size=2"));
            Fixture::exec(db, QStringLiteral("BEGIN"));
            for (int i = 0; i < 50; ++i)
                Fixture::insertTrip(db, QStringLiteral("STALE%1").arg(i), QStringLiteral("01/05/2024"),
                                    {{QStringLiteral("created_at"), QString(2000, QLatin1Char('x'))}});
            Fixture::exec(db, QStringLiteral("DELETE FROM trips"));
            // The read has to come before the rollback, which restores the pages from the journal
            // and then deletes it.
            bytes = readAll(sidePath);
            Fixture::exec(db, QStringLiteral("ROLLBACK"));
        }
        // The caller removes the database or plants the side file next, and an open connection
        // would interfere with both.
        files.closeConnections();
        return bytes;
    }
};

// This main function sets up a core application without a GUI, so the tests run without a display.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseFileTransfer)
#include "tst_databasefiletransfer.moc"
