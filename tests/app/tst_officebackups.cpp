/*
 * Exercises the backup of an office database on PostgreSQL: dump, restore into a new database,
 * refusal of an unsuitable target, pruning of old sets and the time limit on a tool. A hook that
 * runs when a child process has started lets a test look at the tool's command line, environment
 * and password file while they exist. Figures read from the original and the restored database are
 * compared byte for byte. Pruning needs just a folder and the time limit just a shell, while the
 * other tests need a Postgres test storage. The hook is set on ServerBackups itself, so cleanup
 * clears it after each test.
 */
#include "app/OfficeFigures.h"
#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"
#include "data/ServerBackups.h"
#include "data/ServerConnection.h"
#include "demo/DemoData.h"
#include "support/TestStorage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <cstring>

#include <csignal>

namespace {

// Holds a colon and a backslash, the two characters that must be escaped in a PGPASSFILE line, so
// the test sees whether the escaping is done.
const QString kPassword = QStringLiteral("Pw:of\\the-office");

// A running child's own view of its command line (empty once it has ended).
QByteArray procFile(qint64 pid, const char* name)
{
    // The kernel separates the arguments in cmdline with zero bytes, so the content is kept and
    // searched as raw bytes.
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the hook saw of one started tool. It is copied at the start because the password file is
// removed after the call and the /proc entry goes with the process.
struct Child
{
    QStringList arguments;
    QByteArray commandLine;
    QString passFile;
    QByteArray passFileContent;
    QFileDevice::Permissions passFilePermissions;
};

bool readSide(QSqlDatabase& db, bool trips, OfficeTransfer::FigureReading& reading)
{
    QString error;
    const bool ok = OfficeFigures::read(db, trips, reading, error);
    if (!ok)
        qWarning("figures: %s", qPrintable(error));
    return ok;
}

// The comparison is bitwise: unlike ==, memcmp tells 0.0 from -0.0 and accepts identical NaNs. The
// sizes are compared first, so memcmp does not read past the end of a shorter reading.
bool sameFigures(const OfficeTransfer::FigureReading& a, const OfficeTransfer::FigureReading& b)
{
    return a.texts == b.texts && a.figures.size() == b.figures.size() &&
           std::memcmp(a.figures.constData(), b.figures.constData(), sizeof(double) * a.figures.size()) == 0;
}

// A failed QVERIFY in here leaves just this helper: the test is marked as failed, but the caller
// goes on to its next set. One byte of content is enough, since the pruning test compares folder
// names.
void makeSet(const QString& folder, const QString& name, const QString& file)
{
    QVERIFY(QDir().mkpath(QDir(folder).filePath(name)));
    Fixture::writeFileIn(QDir(folder).filePath(name), file, "x");
}

} // namespace

class TestOfficeBackups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ServerBackups::setStartedHook({}); }

    // A dump of the office database restored into a new database shows the same figures on every page;
    // the password reached the tools only through their own 0600 PGPASSFILE.
    void backupAndRestoreKeepFigures()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        DemoData::Options options;
        options.years = 1;
        DemoData::Counts counts;
        QString error;
        QVERIFY2(DemoData::fillTrips(server.trips(), options, counts, error) &&
                     DemoData::fillLocations(server.locations(), counts, error),
                 qPrintable(error));
        QList<Child> children;
        // The hook captures children by reference, so it must not run after this test has
        // returned; cleanup() drops it before the next one.
        ServerBackups::setStartedHook([&](qint64 pid, const QStringList& arguments,
                                          const QProcessEnvironment& env) {
            Child child{arguments, procFile(pid, "cmdline"), env.value(QStringLiteral("PGPASSFILE")), {}, {}};
            QFile pass(child.passFile);
            if (pass.open(QIODevice::ReadOnly))
                child.passFileContent = pass.readAll();
            child.passFilePermissions = pass.permissions();
            children << child;
        });
        TestDatabases folder(false);
        const QString backups = QDir(folder.dir()).filePath(QStringLiteral("backups"));
        // A fixed time makes the folder name predictable: 2 July 2026 at 14:30:05 becomes
        // 2026-07-02_143005.
        const QDateTime now(QDate(2026, 7, 2), QTime(14, 30, 5));
        QString dump;
        QVERIFY2(ServerBackups::backupNow(server.connectionString(), kPassword, backups, now, error, &dump,
                                          QStringLiteral("Before the move")),
                 qPrintable(error));
        QCOMPARE(dump, QDir(backups).filePath(QStringLiteral("2026-07-02_143005/office.dump")));
        QCOMPARE(ServerBackups::listBackups(backups).size(), 1);
        // Hidden entries are listed too, so a temporary folder left beside the finished set would
        // fail the comparison.
        QCOMPARE(QDir(backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("2026-07-02_143005")});

        const QString restored = QStringLiteral("restored_%1").arg(QCoreApplication::applicationPid());
        QVERIFY2(ServerBackups::restoreIntoNewDatabase(dump, server.connectionString(), kPassword, restored,
                                                       error),
                 qPrintable(error));
        QCOMPARE(children.size(), 3); // pg_dump, its check, pg_restore
        for (const Child& child : std::as_const(children)) {
            // The searched tail of the password has no character that needs escaping, so it would
            // be found in the plain and in the escaped form.
            QVERIFY2(!child.arguments.join(' ').contains(QStringLiteral("the-office")),
                     qPrintable(child.arguments.join(' ')));
            QVERIFY(!child.commandLine.contains("the-office"));
            QVERIFY(!child.passFile.isEmpty());
            // The fields are host, port, database, user and password. The first four are
            // wildcards; in the password the colon and the backslash each get a backslash in
            // front.
            QCOMPARE(child.passFileContent, QByteArray("*:*:*:*:Pw\\:of\\\\the-office\n"));
            // The owner's read and write bits are masked out; whatever is left would be a right
            // for the group, for others or to execute, and there must be none.
            QCOMPARE(child.passFilePermissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                     QFileDevice::Permissions());
        }
        for (const Child& child : std::as_const(children))
            QVERIFY2(!QFileInfo::exists(child.passFile), qPrintable(child.passFile)); // gone after the call

        // The server's text already names a database; the dbname appended here comes later and is
        // the one that counts.
        const QString connection = server.connectionString() + QStringLiteral(" dbname=") + restored;
        for (const bool trips : {true, false}) {
            QSqlDatabase db;
            const QString name = QStringLiteral("restored_%1").arg(trips);
            QVERIFY2(DatabaseLocator::openServerConnection(
                         db, name, connection, QString(),
                         trips ? PostgresSchema::kTripsSchema : PostgresSchema::kLocationsSchema, error),
                     qPrintable(error));
            OfficeTransfer::FigureReading original;
            OfficeTransfer::FigureReading copy;
            QVERIFY(readSide(trips ? server.trips() : server.locations(), trips, original));
            QVERIFY(readSide(db, trips, copy));
            // Two empty readings would compare as equal, so the trips must give more than 1000
            // figures and the locations more than one.
            QVERIFY(original.figures.size() > (trips ? 1000 : 1));
            QVERIFY(sameFigures(original, copy));
            DatabaseLocator::closeNamedConnection(db, name);
        }
    }

    // Never over a database in use: the live one, one someone is connected to, one holding an office.
    void restoreRefusesADatabaseInUse_data()
    {
        // The target is a keyword for the preparation in the test, except "Bad name", which is
        // used as the database name itself.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the live database") << QStringLiteral("live") << QStringLiteral("in use");
        QTest::newRow("someone connected")
            << QStringLiteral("connected") << QStringLiteral("Others are connected");
        QTest::newRow("an office already") << QStringLiteral("office") << QStringLiteral("holds an office");
        QTest::newRow("a name to quote") << QStringLiteral("Bad name") << QStringLiteral("small letters");
    }
    void restoreRefusesADatabaseInUse()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        QString error;
        TestDatabases folder(false);
        QString dump;
        // A real dump is made first, so the refusal comes from the target and not from a missing
        // file.
        QVERIFY2(ServerBackups::backupNow(server.connectionString(), QString(),
                                          QDir(folder.dir()).filePath(QStringLiteral("backups")),
                                          QDateTime::currentDateTime(), error, &dump),
                 qPrintable(error));
        QString name = target;
        QSqlDatabase other;
        if (target == QLatin1String("live")) {
            QMap<QString, QString> parts;
            QVERIFY(ServerConnection::parse(server.connectionString(), parts, error));
            name = parts.value(QStringLiteral("dbname"));
        } else if (target != QLatin1String("Bad name")) {
            const QString made = TestStorage::newServerDatabase(error);
            QVERIFY2(!made.isEmpty(), qPrintable(error));
            // Takes what follows the last "dbname=", which relies on the name standing at the end
            // of the text.
            name = made.section(QStringLiteral("dbname="), -1);
            QVERIFY(DatabaseLocator::openServerConnection(other, QStringLiteral("other"), made, QString(),
                                                          QStringLiteral("public"), error));
            if (target == QLatin1String("office")) {
                // The connection is closed once the schemas are made, so here the tables are the
                // reason to refuse and not an open connection. In the "connected" row it stays
                // open until the end of the test.
                QVERIFY2(PostgresSchema::createSchemas(other, error), qPrintable(error));
                DatabaseLocator::closeNamedConnection(other, QStringLiteral("other"));
            }
        }
        QVERIFY(
            !ServerBackups::restoreIntoNewDatabase(dump, server.connectionString(), QString(), name, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        DatabaseLocator::closeNamedConnection(other, QStringLiteral("other"));
    }

    // The dumps are pruned by the files' rule, each set only by its own names; the files' sets are not
    // touched, nor a set holding anything else.
    void pruneKeepsTheFilesRule()
    {
        TestDatabases folder(false);
        const QString backups = QDir(folder.dir()).filePath(QStringLiteral("backups"));
        const QDateTime now(QDate(2026, 7, 20), QTime(12, 0));
        // The day is padded to two digits, so sorting by name is also sorting by date and the list
        // below can be compared as it stands.
        for (int day = 1; day <= 14; ++day)
            makeSet(backups, QStringLiteral("2026-07-%1_080000").arg(day, 2, 10, QLatin1Char('0')),
                    ServerBackups::kDumpFileName);
        makeSet(backups, QStringLiteral("2026-05-03_080000"), ServerBackups::kDumpFileName);
        makeSet(backups, QStringLiteral("2026-05-02_080000"), ServerBackups::kDumpFileName);
        makeSet(backups, QStringLiteral("2026-05-01_080000"), QStringLiteral("trips.db"));
        makeSet(backups, QStringLiteral("2026-04-01_080000"), ServerBackups::kDumpFileName);
        Fixture::writeFileIn(QDir(backups).filePath(QStringLiteral("2026-04-01_080000")),
                             QStringLiteral("notes.txt"), "mine");
        ServerBackups::pruneBackups(backups, now);
        QStringList left = QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // Of the fourteen July dumps the ten newest stay, 5 to 14, and 1 to 4 go. Of the two May
        // dumps the later one stays. The sets of 1 May and 1 April stay because of the other files
        // in them.
        QStringList expected{QStringLiteral("2026-04-01_080000"), QStringLiteral("2026-05-01_080000"),
                             QStringLiteral("2026-05-03_080000")};
        for (int day = 5; day <= 14; ++day)
            expected << QStringLiteral("2026-07-%1_080000").arg(day, 2, 10, QLatin1Char('0'));
        QCOMPARE(left, expected);
    }

    // A tool that runs over its time is stopped with its process group.
    void toolOverItsTimeIsStopped()
    {
        ServerBackups::ToolCall call;
        call.program = QStringLiteral("/bin/sh");
        // The shell puts one sleep in the background and waits for another, so ending just the
        // shell would leave a process behind.
        call.arguments = {QStringLiteral("-c"), QStringLiteral("sleep 30 & sleep 30")};
        call.environment = QProcessEnvironment::systemEnvironment();
        qint64 pid = 0;
        ServerBackups::setStartedHook(
            [&](qint64 started, const QStringList&, const QProcessEnvironment&) { pid = started; });
        QElapsedTimer clock;
        clock.start();
        QString error;
        QVERIFY(!ServerBackups::runTool(call, 300, error));
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY2(error.contains(QStringLiteral("took longer")), qPrintable(error));
        // A pid of zero must be ruled out first, since kill(0, 0) would ask about the test's own
        // group. A negative pid names a process group and signal 0 delivers nothing, so a failing
        // call means that no process of the group is left.
        QVERIFY(pid > 0);
        QTRY_VERIFY(::kill(-pid_t(pid), 0) != 0); // nothing of the group is left
    }
};

QTEST_GUILESS_MAIN(TestOfficeBackups)
#include "tst_officebackups.moc"
