// The set-up program's command line: help and the version are shown, not taken for a folder, and a wrong
// command line is refused with the usage before anything is created.

#include "common/AppIdentity.h"

#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"
#include "support/TestStorage.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the built program as a separate process and judges it from outside, by exit code, output
// and what it left on disk or on the server.
class TestDbInit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The values of each row are streamed in the order of the columns. Exit code 0 goes with help,
    // the version and a finished set-up, 2 with a refused command line. The two output columns
    // hold only the start of the text, and created must be in sorted order, as the test sorts what
    // it finds.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutStart");
        QTest::addColumn<QString>("stderrStart");
        QTest::addColumn<QStringList>("created");
        // the program is named as typed, not by the path it was started from
        const QString usage = QStringLiteral("Usage: quillmere-dbinit [options] [--] FOLDER\n");
        // The version macro has to be a string literal, since it is joined to its neighbours when
        // the source is compiled.
        const QString version = QStringLiteral("quillmere-dbinit " QUILLMERE_VERSION "\n");
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString() << QStringList();
        QTest::newRow("--help after a folder")
            << QStringList{"data", "--help"} << 0 << usage << QString() << QStringList();
        // The folder exists and is named, yet created stays empty: asking for the version wins
        // over setting up.
        QTest::newRow("--version beside a folder")
            << QStringList{"--version", "data"} << 0 << version << QString() << QStringList();
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString() << QStringList();
        QTest::newRow("unknown short option")
            << QStringList{"-x", "data"} << 2 << QString()
            << QStringLiteral("Unknown option 'x'.\n\n") + usage << QStringList();
        QTest::newRow("unknown long option")
            << QStringList{"--force", "data"} << 2 << QString()
            << QStringLiteral("Unknown option 'force'.\n\n") + usage << QStringList();
        QTest::newRow("demo years without a number")
            << QStringList{"data", "--demo-years"} << 2 << QString()
            << QStringLiteral("Missing value after '--demo-years'.\n\n") + usage << QStringList();
        // 101 is the first number past the upper limit.
        QTest::newRow("demo years above 100")
            << QStringList{"data", "--demo-years", "101"} << 2 << QString()
            << QStringLiteral("--demo-years needs a number from 1 to 100.\n\n") + usage << QStringList();
        QTest::newRow("no folder") << QStringList() << 2 << QString()
                                   << QStringLiteral("Give the folder for trips.db and locations.db.\n\n") +
                                          usage
                                   << QStringList();
        QTest::newRow("two folders") << QStringList{"a", "b"} << 2 << QString()
                                     << QStringLiteral("Give exactly one folder.\n\n") + usage
                                     << QStringList();
        QTest::newRow("--postgres without a connection text")
            << QStringList{"--postgres"} << 2 << QString()
            << QStringLiteral("Missing value after '--postgres'.\n\n") + usage << QStringList();
        // Only the opening words are given, so the rest of the message can change without touching
        // this row.
        QTest::newRow("a password on the command line is refused")
            << QStringList{"--postgres", "dbname=fleet password=secret"} << 2 << QString()
            << QStringLiteral("A password is not kept in the connection text") << QStringList();
        QTest::newRow("--postgres and a folder")
            << QStringList{"--postgres", "dbname=fleet", "data"} << 2 << QString()
            << QStringLiteral("Give a folder or --postgres, not both.\n\n") + usage << QStringList();
        QTest::newRow("a folder") << QStringList{"data"} << 0 << QStringLiteral("created ") << QString()
                                  << QStringList{"data/locations.db", "data/trips.db"};
        // The same "-h" that prints the help in the first row is a folder name here, because
        // options end at "--".
        QTest::newRow("a folder named -h after --")
            << QStringList{"--", "-h"} << 0 << QStringLiteral("created ") << QString()
            << QStringList{"-h/locations.db", "-h/trips.db"};
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutStart);
        QFETCH(QString, stderrStart);
        QFETCH(QStringList, created);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // Both folders are made for each row, so what differs between rows is the command line
        // alone.
        QDir(work.path()).mkdir(QStringLiteral("data"));
        QDir(work.path()).mkdir(QStringLiteral("-h"));
        QProcess dbinit;
        // The folder arguments are relative, so they resolve inside the temporary folder, which is
        // deleted when the test function returns.
        dbinit.setWorkingDirectory(work.path());
        dbinit.start(QStringLiteral(QUILLMERE_DBINIT), arguments);
        // Waits up to two minutes. If the time runs out the test returns here, and the QProcess
        // destructor kills a program that is still running.
        QVERIFY(dbinit.waitForFinished(120000));
        // Asked before the exit code, which means nothing after a crash.
        QCOMPARE(dbinit.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(dbinit.readAllStandardOutput());
        const QString err = QString::fromUtf8(dbinit.readAllStandardError());
        QCOMPARE(dbinit.exitCode(), exitCode);
        QVERIFY2(out.startsWith(stdoutStart), qPrintable(out));
        // Each text starts with the empty string, so a row that expects no output needs the full
        // comparison. The version line is complete in its row as well; the usage and "created"
        // rows give just the beginning.
        if (stdoutStart.isEmpty() || stdoutStart.startsWith(QStringLiteral("quillmere-dbinit ")))
            QCOMPARE(out, stdoutStart);
        // Cuts the error text to the length of the expected start before comparing.
        QCOMPARE(err.left(stderrStart.size()), stderrStart);

        QStringList files;
        // Gathers the files directly in the work folder and in the two prepared folders. A file in
        // the work folder itself keeps its bare name, so one written to the wrong place shows up
        // in the comparison.
        for (const QString& folder : {QStringLiteral("."), QStringLiteral("data"), QStringLiteral("-h")})
            for (const QString& name : QDir(QDir(work.path()).filePath(folder)).entryList(QDir::Files))
                files << (folder == QLatin1String(".") ? name : folder + QLatin1Char('/') + name);
        files.sort();
        QCOMPARE(files, created);
    }

    // The office database set up by one command: both schemas with the demo data and the two roles; run
    // again, it keeps what is there.
    void setsUpAnOfficeDatabase()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        QString error;
        // An empty connection text signals failure, with the reason in error.
        const QString connection = TestStorage::newServerDatabase(error);
        QVERIFY2(!connection.isEmpty(), qPrintable(error));
        // Returns the exit code, or -1 when the program does not finish in time, which cannot be
        // mistaken for the expected 0. Both streams are joined in out, so an exact comparison also
        // covers anything written as an error.
        const auto run = [&connection](const QStringList& extra, QString& out) {
            QProcess dbinit;
            dbinit.start(QStringLiteral(QUILLMERE_DBINIT), QStringList{"--postgres", connection} + extra);
            if (!dbinit.waitForFinished(120000))
                return -1;
            out = QString::fromUtf8(dbinit.readAllStandardOutput() + dbinit.readAllStandardError());
            return dbinit.exitCode();
        };
        QString out;
        QCOMPARE(run({QStringLiteral("--demo-years"), QStringLiteral("1")}, out), 0);
        QVERIFY2(out.startsWith(QStringLiteral("created schemas trips and locations\n  demo data: ")),
                 qPrintable(out));
        // Opens its own connection for each call and closes it again, so the fixed connection name
        // can be used a second time. It returns false if the connection fails, leaving the counts
        // untouched.
        const auto counts = [&connection](int& trips, int& locations, int& roles) {
            QSqlDatabase db;
            QString openError;
            const QString name = QStringLiteral("dbinit_check");
            if (!DatabaseLocator::openServerConnection(db, name, connection, QString(),
                                                       QStringLiteral("public"), openError))
                return false;
            // The connection is opened on the public schema, so the tables are named with their
            // own schemas.
            trips = Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips.trips")).toInt();
            locations =
                Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM locations.locations")).toInt();
            // Roles belong to the whole PostgreSQL server and not to one database, so this asks
            // whether both exist.
            roles =
                Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname IN (?, ?)"),
                                {PostgresSchema::kOfficeRole, PostgresSchema::kViewerRole})
                    .toInt();
            DatabaseLocator::closeNamedConnection(db, name);
            return true;
        };
        int trips = 0, locations = 0, roles = 0;
        QVERIFY(counts(trips, locations, roles));
        // A lower bound, not an exact count, so the demo data may vary as long as one year yields
        // more than 100 trips.
        QVERIFY(trips > 100);
        QVERIFY(locations > 0);
        QCOMPARE(roles, 2);
        // The same arguments again, demo years included: with the schemas in place, the option
        // adds nothing.
        QCOMPARE(run({QStringLiteral("--demo-years"), QStringLiteral("1")}, out), 0);
        QCOMPARE(out, QStringLiteral("kept existing schemas trips and locations\n"));
        // Kept apart from trips so that the first count is still there to compare with; the other
        // two counts are simply overwritten.
        int again = 0;
        QVERIFY(counts(again, locations, roles));
        QCOMPARE(again, trips);
    }
};

// No window is needed, but QProcess works with Qt's event handling, and this main provides the
// QCoreApplication for it.
QTEST_GUILESS_MAIN(TestDbInit)
#include "tst_dbinit.moc"
