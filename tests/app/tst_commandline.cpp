#include "common/AppIdentity.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

namespace {

const QString kProgram = QStringLiteral(QUILLMERE_PROGRAM);

// A home of its own for each start of the program, so nothing it writes is the test's or the user's.
struct Home
{
    TestDatabases dir{false};
    QString path() const { return dir.dir(); }
    QString dataLocation() const
    {
        return path() + QStringLiteral("/.local/share/tarnwick/quillmere-trip-organizer");
    }
    QString settingsFile() const
    {
        return path() + QStringLiteral("/.config/tarnwick/quillmere-trip-organizer.conf");
    }
    QString lastOpened() const
    {
        return QSettings(settingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("files/lastTrips"))
            .toString();
    }
    QProcessEnvironment environment(bool withDisplay) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), path());
        if (withDisplay)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
};

// Starts the program in home (its working folder, as from the menu) with a display of its own.
void startWindow(QProcess& program, const Home& home, const QStringList& arguments)
{
    program.setProcessEnvironment(home.environment(true));
    program.setWorkingDirectory(home.path());
    program.start(kProgram, arguments);
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
}

void stop(QProcess& program)
{
    program.kill();
    program.waitForFinished(10000);
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --help and --version print and end before any window, even where there is no display at all
    void textOnlyWithoutADisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("says");
        const QStringList help{QStringLiteral("--data-folder <folder>"), QStringLiteral("[trips.db]"),
                               QStringLiteral("--version")};
        const QStringList version{QStringLiteral(QUILLMERE_VERSION)};
        QTest::newRow("--help") << "--help" << help;
        QTest::newRow("-h") << "-h" << help;
        QTest::newRow("--version") << "--version" << version;
        QTest::newRow("-v") << "-v" << version;
    }
    void textOnlyWithoutADisplay()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, says);
        Home home;
        QProcess program;
        program.setProcessEnvironment(home.environment(false));
        program.setWorkingDirectory(home.path());
        program.start(kProgram, {option});
        QVERIFY(program.waitForFinished(20000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(QString::fromUtf8(program.readAllStandardError())));
        for (const QString& text : says)
            QVERIFY2(out.contains(text), qPrintable(out));
        // nothing is made for a question about the program
        QVERIFY(!QFileInfo::exists(home.dataLocation()));
    }

    // A first start keeps its files in the data location, not loose in the home folder; the next start opens
    // the same file again.
    void theDataLocationAndTheNextStart()
    {
        Home home;
        const QString trips = home.dataLocation() + QStringLiteral("/trips.db");
        const QString lock = home.dataLocation() + QStringLiteral("/.trips.db.lock");
        {
            QProcess program;
            startWindow(program, home, {});
            QTRY_VERIFY_WITH_TIMEOUT(home.lastOpened() == trips, 20000);
            QVERIFY(QFileInfo::exists(home.dataLocation() + QStringLiteral("/locations.db")));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 20000);
            // the day's backup is made once the window shows, in a worker
            QTRY_VERIFY_WITH_TIMEOUT(QDir(home.dataLocation()).exists(QStringLiteral("backups")), 20000);
            stop(program);
        }
        QVERIFY2(filesIn(home.path()).isEmpty(), qPrintable(filesIn(home.path()).join(QLatin1Char(' '))));
        QVERIFY(!QDir(home.path()).exists(QStringLiteral("backups")));
        QVERIFY(QFile::remove(lock));
        const QDateTime made = QFileInfo(trips).birthTime();
        QProcess again;
        startWindow(again, home, {});
        // the window claims the file it opens
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 20000);
        stop(again);
        QCOMPARE(home.lastOpened(), trips);
        QCOMPARE(QFileInfo(trips).birthTime(), made);
        QVERIFY(filesIn(home.path()).isEmpty());
    }

    // what the command line names is opened, and nothing is made in the data location for it
    void theCommandLineNamesTheFile_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {dir}: a folder holding a trips.db
        QTest::addColumn<QString>("opened");        // relative to {dir}
        QTest::newRow("a trips.db") << QStringList{QStringLiteral("{dir}/trips.db")} << "trips.db";
        QTest::newRow("--data-folder with files")
            << QStringList{QStringLiteral("--data-folder"), QStringLiteral("{dir}")} << "trips.db";
        QTest::newRow("--data-folder that is new: made there")
            << QStringList{QStringLiteral("--data-folder"), QStringLiteral("{dir}/synced/quillmere")}
            << "synced/quillmere/trips.db";
    }
    void theCommandLineNamesTheFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, opened);
        Home home;
        TestDatabases mail;
        mail.closeConnections();
        arguments.replaceInStrings(QStringLiteral("{dir}"), mail.dir());
        const QString file = QDir::cleanPath(mail.filePath(opened));
        QProcess program;
        startWindow(program, home, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(home.lastOpened() == file, 20000);
        // the start backup is made of that file, beside it
        QTRY_VERIFY_WITH_TIMEOUT(QDir(QFileInfo(file).absolutePath()).exists(QStringLiteral("backups")),
                                 20000);
        stop(program);
        QVERIFY(QFileInfo(QFileInfo(file).absolutePath() + QStringLiteral("/locations.db")).isFile());
        QVERIFY(!QFileInfo::exists(home.dataLocation() + QStringLiteral("/trips.db")));
        QVERIFY(filesIn(home.path()).isEmpty());
    }

    // a bad argument is said and nothing is opened, made or changed
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {file} stands for a text file
        QTest::addColumn<QString>("says");
        QTest::newRow("a missing file")
            << QStringList{QStringLiteral("/nowhere/trips.db")} << "There is no file";
        QTest::newRow("not a database") << QStringList{QStringLiteral("{file}")} << "is not a database file";
        QTest::newRow("a data folder that is a file")
            << QStringList{QStringLiteral("--data-folder"), QStringLiteral("{file}")}
            << "is a file, not a folder";
        QTest::newRow("two files") << QStringList{QStringLiteral("{file}"), QStringLiteral("{file}")}
                                   << "Give one trips.db to open";
        QTest::newRow("an unknown option")
            << QStringList{QStringLiteral("--bogus")} << "Unknown option 'bogus'";
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        Home home;
        TestDatabases other(false);
        const QString file = Fixture::writeFileIn(other.dir(), QStringLiteral("notes.db"), "my notes\n");
        arguments.replaceInStrings(QStringLiteral("{file}"), file);
        QProcess program;
        startWindow(program, home, arguments);
        QString err;
        // said on the terminal before the box that says it to a start from the menu
        QElapsedTimer waited;
        waited.start();
        while (!err.contains(says) && waited.elapsed() < 20000 && program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(200);
            err += QString::fromUtf8(program.readAllStandardError());
        }
        err += QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(says), qPrintable(err));
        stop(program);
        QVERIFY(!QFileInfo::exists(home.dataLocation()));
        QVERIFY(filesIn(home.path()).isEmpty());
        QCOMPARE(filesIn(other.dir()), QStringList{QStringLiteral("notes.db")});
        QFile notes(file);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("my notes\n"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
