/*
 * Checks which trips and locations files are taken, and which folder gets missing ones, when
 * several places could supply them, and how an unusable file or folder argument is described. The
 * placement rows hold paths relative to a fixture root; the test creates the files a row lists,
 * turns its cells into full paths, calls place once and compares the four results. The argument
 * tests pass real paths to the two problem functions, which answer with an empty string for an
 * accepted path and a message for a refused one. Each run builds its own fixture, so rows do not
 * depend on one another.
 */
#include "data/DataFolder.h"

#include "support/TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

// Lets QTest keep the enum in a data column and lets QTEST fetch it back by type.
Q_DECLARE_METATYPE(DataFolder::Source)

namespace {

// A QVERIFY in a helper leaves only the helper: a failed write marks the test as failed, but the
// caller goes on. The files stay empty, which is enough because the placement rows depend on files
// being there, not on what they hold.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(Fixture::writeTextFile(path, QByteArray()));
}

// relative to root, or empty
QString under(const TestDatabases& root, const QString& relative)
{
    // An empty cell means "not given" and must not turn into a path. cleanPath gives inputs and
    // expected values the same spelling, since they are compared as plain strings.
    return relative.isEmpty() ? QString() : QDir::cleanPath(root.filePath(relative));
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Taken together, the rows fix the order: file argument, --data-folder, working folder, file
    // last opened, chosen folder, data location. Cells must follow the order of the columns, as
    // QTest matches them by position.
    void startRule_data()
    {
        // folders under root: work (working folder), x/y/z/app (the program's), location (the data location)
        QTest::addColumn<QStringList>("present");
        // This column and the next three are inputs; an empty cell leaves that input unset.
        QTest::addColumn<QString>("fileArgument");
        QTest::addColumn<QString>("folderArgument");
        QTest::addColumn<QString>("lastOpened");
        QTest::addColumn<QString>("chosen");
        // From here on the columns are expected results. An empty trips or locations cell means
        // that no such file was found, not that the case fails.
        QTest::addColumn<QString>("trips");
        QTest::addColumn<QString>("locations");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<DataFolder::Source>("source");
        using S = DataFolder::Source;
        const QString none;

        // Both paths are empty, yet folder is set: it tells where missing files are to be made.
        QTest::newRow("nothing anywhere: made in the data location")
            << QStringList{} << none << none << none << none << none << none << "location" << S::DataLocation;
        QTest::newRow("the data location's files")
            << QStringList{"location/trips.db", "location/locations.db"} << none << none << none << none
            << "location/trips.db"
            << "location/locations.db"
            << "location" << S::DataLocation;
        QTest::newRow("a chosen folder beats the data location")
            << QStringList{"location/trips.db", "sync/trips.db"} << none << none << none << "sync"
            << "sync/trips.db" << none << "sync" << S::ChosenFolder;
        QTest::newRow("the file last opened beats the chosen folder, its locations.db beside it")
            << QStringList{"sync/trips.db", "usb/trips.db", "usb/locations.db"} << none << none
            << "usb/trips.db"
            << "sync"
            << "usb/trips.db"
            << "usb/locations.db"
            << "usb" << S::LastOpened;
        // The two files are looked up separately: trips comes from usb, locations from sync, and
        // folder follows the trips file.
        QTest::newRow("the file last opened without a locations.db takes the chosen folder's")
            << QStringList{"sync/locations.db", "usb/trips.db"} << none << none << "usb/trips.db"
            << "sync"
            << "usb/trips.db"
            << "sync/locations.db"
            << "usb" << S::LastOpened;
        // usb/trips.db is named as last opened but is not among the present files, so the search
        // goes on to the data location.
        QTest::newRow("a file last opened that is gone is passed over")
            << QStringList{"location/trips.db"} << none << none << "usb/trips.db" << none
            << "location/trips.db" << none << "location" << S::DataLocation;
        QTest::newRow("a working folder with trips.db beats the file last opened")
            << QStringList{"work/trips.db", "work/locations.db", "usb/trips.db"} << none << none
            << "usb/trips.db" << none << "work/trips.db"
            << "work/locations.db"
            << "work" << S::WorkingFolder;
        // One of the two files is enough to settle on the working folder. Trips then stays empty
        // although location/trips.db exists, so the pair is not mixed from both places.
        QTest::newRow("a working folder with only locations.db counts too")
            << QStringList{"work/locations.db", "location/trips.db"} << none << none << none << none << none
            << "work/locations.db"
            << "work" << S::WorkingFolder;
        // The program sits in x/y/z/app, so three steps up (z, y, x) reach x/trips.db. The source
        // is still reported as WorkingFolder.
        QTest::newRow("a trips.db three folders above the program counts as before")
            << QStringList{"x/trips.db", "location/trips.db"} << none << none << none << none << "x/trips.db"
            << none << "x" << S::WorkingFolder;
        // Nothing creates "elsewhere" here, and it is still the answer: an explicit folder is not
        // given up for one that already has files.
        QTest::newRow("--data-folder beats the working folder, missing files are made there")
            << QStringList{"work/trips.db", "work/locations.db"} << none << "elsewhere" << none << none
            << none << none << "elsewhere" << S::FolderArgument;
        QTest::newRow("a file argument beats everything, its locations.db beside it")
            << QStringList{"work/trips.db", "work/locations.db", "mail/trips.db", "mail/locations.db"}
            << "mail/trips.db" << none << "usb/trips.db" << none << "mail/trips.db"
            << "mail/locations.db"
            << "mail" << S::FileArgument;
        // Only locations falls back to the working folder; folder stays beside the file that was
        // named.
        QTest::newRow("a file argument without locations.db takes the usual one")
            << QStringList{"work/trips.db", "work/locations.db", "mail/trips.db"} << "mail/trips.db" << none
            << none << none << "mail/trips.db"
            << "work/locations.db"
            << "mail" << S::FileArgument;
        QTest::newRow("a file argument with --data-folder takes the folder's locations.db")
            << QStringList{"mail/trips.db", "elsewhere/locations.db"} << "mail/trips.db"
            << "elsewhere" << none << none << "mail/trips.db"
            << "elsewhere/locations.db"
            << "mail" << S::FileArgument;
    }
    void startRule()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, fileArgument);
        QFETCH(QString, folderArgument);
        QFETCH(QString, lastOpened);
        QFETCH(QString, chosen);
        TestDatabases root(false);
        // These folders exist in each row, so a row is decided by its files and inputs, not by a
        // missing folder.
        for (const char* folder : {"work", "x/y/z/app", "location"})
            QVERIFY(QDir(root.dir()).mkpath(QString::fromLatin1(folder)));
        for (const QString& file : present)
            touch(root.filePath(file));
        DataFolder::Inputs inputs;
        inputs.fileArgument = under(root, fileArgument);
        inputs.folderArgument = under(root, folderArgument);
        inputs.workingDir = root.filePath(QStringLiteral("work"));
        inputs.applicationDir = root.filePath(QStringLiteral("x/y/z/app"));
        inputs.lastOpened = under(root, lastOpened);
        inputs.chosenFolder = under(root, chosen);
        inputs.dataLocation = root.filePath(QStringLiteral("location"));

        const DataFolder::Placement placement = DataFolder::place(inputs);
        QFETCH(QString, trips);
        QFETCH(QString, locations);
        QFETCH(QString, folder);
        QCOMPARE(placement.tripsPath, under(root, trips));
        QCOMPARE(placement.locationsPath, under(root, locations));
        QCOMPARE(placement.folder, under(root, folder));
        // QTEST fetches the expected value from the column of that name, so source needs no
        // QFETCH.
        QTEST(placement.source, "source");
    }

    // a window made without the program's start (no data location) makes missing files in the working folder
    void withoutADataLocationTheWorkingFolderTakesItsPlace()
    {
        TestDatabases root(false);
        DataFolder::Inputs inputs;
        inputs.workingDir = root.dir();
        // Four levels deep on purpose: three folders above d is a, which is still inside the root,
        // so the climb from the program's folder meets no foreign files.
        inputs.applicationDir = root.filePath(QStringLiteral("a/b/c/d"));
        const DataFolder::Placement placement = DataFolder::place(inputs);
        QCOMPARE(placement.folder, QDir::cleanPath(root.dir()));
        QVERIFY(placement.tripsPath.isEmpty());
    }

    void badArguments_data()
    {
        QTest::addColumn<QString>("kind");    // file or folder
        QTest::addColumn<QString>("name");    // under the fixture folder
        QTest::addColumn<QString>("problem"); // start of the message; empty: accepted
        QTest::newRow("a missing file") << "file"
                                        << "gone/trips.db"
                                        << "There is no file";
        QTest::newRow("a folder given as the file") << "file"
                                                    << "folder"
                                                    << "is a folder, not a trips.db file";
        // The name ends in .db but the content is text, so the file has to be judged by its
        // content.
        QTest::newRow("a text file") << "file"
                                     << "notes.db"
                                     << "is not a database file";
        // SQLite itself opens a file of zero bytes as an empty database, so this case needs a
        // refusal of its own.
        QTest::newRow("an empty file") << "file"
                                       << "empty.db"
                                       << "is not a database file";
        QTest::newRow("a trips.db") << "file"
                                    << "trips.db"
                                    << "";
        QTest::newRow("the locations.db in place of the trips.db") << "file"
                                                                   << "locations.db"
                                                                   << "holds the locations, not the trips";
        QTest::newRow("a file given as the folder") << "folder"
                                                    << "notes.db"
                                                    << "is a file, not a folder";
        // The check has a side effect: it creates the folder, including the missing level above
        // it.
        QTest::newRow("a missing folder is made") << "folder"
                                                  << "new/deeper"
                                                  << "";
        QTest::newRow("a folder under a file cannot be made") << "folder"
                                                              << "notes.db/sub"
                                                              << "could not be made";
    }
    void badArguments()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, problem);
        // Only folder, notes.db and empty.db are added below; the trips.db and locations.db rows
        // rely on the files this fixture brings along.
        TestDatabases root;
        QVERIFY(QDir(root.dir()).mkpath(QStringLiteral("folder")));
        // Exactly 15 bytes, 14 characters and the newline; the size check at the end counts on it.
        Fixture::writeFileIn(root.dir(), QStringLiteral("notes.db"), "not a database\n");
        Fixture::writeFileIn(root.dir(), QStringLiteral("empty.db"), QByteArray());
        const QString path = root.filePath(name);
        const QString said = kind == QLatin1String("file") ? DataFolder::problemWithFile(path)
                                                           : DataFolder::problemWithFolder(path);
        // Accepted rows must leave here: every string contains the empty string, so the checks
        // below would let any message pass.
        if (problem.isEmpty()) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            if (kind == QLatin1String("folder"))
                QVERIFY(QFileInfo(path).isDir());
            return;
        }
        QVERIFY2(said.contains(problem), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
        // refusing loses nothing: what was there is as it was
        QCOMPARE(QFileInfo(root.filePath(QStringLiteral("notes.db"))).size(), qint64(15));
    }

    void aFolderThatCannotBeWrittenIsRefused()
    {
        // Permission bits do not hold back the superuser, so the refusal could not show up.
        if (::geteuid() == 0)
            QSKIP("the superuser writes into any folder");
        TestDatabases root(false);
        const QString locked = root.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        // The owner may list and enter the folder but create nothing in it.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString said = DataFolder::problemWithFolder(locked);
        // The permissions come back before the verdict, because a failing QVERIFY2 returns at once
        // and would leave the folder locked.
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(said.contains(QStringLiteral("cannot be written to")), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
