// The set-up program's command line: help and the version are shown, not taken for a folder, and a wrong
// command line is refused with the usage before anything is created.

#include "common/AppIdentity.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestDbInit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutStart");
        QTest::addColumn<QString>("stderrStart");
        QTest::addColumn<QStringList>("created");
        // the program is named as typed, not by the path it was started from
        const QString usage = QStringLiteral("Usage: quillmere-dbinit [options] [--] FOLDER\n");
        const QString version = QStringLiteral("quillmere-dbinit " QUILLMERE_VERSION "\n");
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString() << QStringList();
        QTest::newRow("--help after a folder")
            << QStringList{"data", "--help"} << 0 << usage << QString() << QStringList();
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
        QTest::newRow("a folder") << QStringList{"data"} << 0 << QStringLiteral("created ") << QString()
                                  << QStringList{"data/locations.db", "data/trips.db"};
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
        QDir(work.path()).mkdir(QStringLiteral("data"));
        QDir(work.path()).mkdir(QStringLiteral("-h"));
        QProcess dbinit;
        dbinit.setWorkingDirectory(work.path());
        dbinit.start(QStringLiteral(QUILLMERE_DBINIT), arguments);
        QVERIFY(dbinit.waitForFinished(120000));
        QCOMPARE(dbinit.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(dbinit.readAllStandardOutput());
        const QString err = QString::fromUtf8(dbinit.readAllStandardError());
        QCOMPARE(dbinit.exitCode(), exitCode);
        QVERIFY2(out.startsWith(stdoutStart), qPrintable(out));
        if (stdoutStart.isEmpty() || stdoutStart.startsWith(QStringLiteral("quillmere-dbinit ")))
            QCOMPARE(out, stdoutStart);
        QCOMPARE(err.left(stderrStart.size()), stderrStart);

        QStringList files;
        for (const QString& folder : {QStringLiteral("."), QStringLiteral("data"), QStringLiteral("-h")})
            for (const QString& name : QDir(QDir(work.path()).filePath(folder)).entryList(QDir::Files))
                files << (folder == QLatin1String(".") ? name : folder + QLatin1Char('/') + name);
        files.sort();
        QCOMPARE(files, created);
    }
};

QTEST_GUILESS_MAIN(TestDbInit)
#include "tst_dbinit.moc"
