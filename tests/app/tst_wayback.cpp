// After a failure the next start shows the way back: a missing, empty, foreign or damaged trips.db
// with a good copy beside it is reported once on the start screen, and one click restores the copy
// through the safe import path. A damaged file that a page opens anyway is never written into.

#include "app/QuillmereDesk.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "trips/TripsPage.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString firstTrip(const QString& path)
{
    const QString name = QStringLiteral("wayback_probe");
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, path, error);
    const QString trip =
        Fixture::scalar(db, QStringLiteral("SELECT trip_no FROM trips ORDER BY id LIMIT 1")).toString();
    DatabaseLocator::removeShortLivedConnection(db, name);
    return trip;
}

QByteArray damagedBytes()
{
    QByteArray bytes("SQLite format 3", 16);
    bytes.append(QByteArray(8192, '\x33'));
    return bytes;
}

} // namespace

class TestWayBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppSettings::saveUiScalePercent(100); }

    void startOffersTheNewestGoodCopy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing"
                                 << "trips.db is missing";
        QTest::newRow("0-byte file") << "empty"
                                     << "trips.db is empty";
        QTest::newRow("another application's file") << "foreign"
                                                    << "trips.db lacks the program's tables";
        QTest::newRow("damaged pages") << "damaged"
                                       << "trips.db is damaged";
    }
    void startOffersTheNewestGoodCopy()
    {
        QFETCH(QString, fault);
        QFETCH(QString, problem);
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("GOOD"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        QString error;
        const QString older = files.tripsPath() + QStringLiteral(".pre_import_backup_20250101_000000");
        const QString newest = files.tripsPath() + QStringLiteral(".pre_import_backup_20260101_000000");
        QVERIFY(DatabaseFileTransfer::copyDatabaseSafely(files.tripsPath(), older, error));
        QVERIFY(DatabaseFileTransfer::copyDatabaseSafely(files.tripsPath(), newest, error));
        // a newer copy that is itself damaged is passed over
        QVERIFY(Fixture::writeTextFile(
            files.tripsPath() + QStringLiteral(".pre_import_backup_20270101_000000"), damagedBytes()));
        {
            QFile file(older);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                     QFileDevice::FileModificationTime));
        }
        QFile::remove(files.tripsPath());
        if (fault == QLatin1String("empty"))
            QVERIFY(Fixture::writeTextFile(files.tripsPath(), QByteArray()));
        else if (fault == QLatin1String("damaged"))
            QVERIFY(Fixture::writeTextFile(files.tripsPath(), damagedBytes()));
        else if (fault == QLatin1String("foreign")) {
            QSqlDatabase db = DatabaseLocator::openShortLivedConnection(QStringLiteral("foreign"),
                                                                        files.tripsPath(), error);
            QVERIFY(Fixture::exec(db, QStringLiteral("CREATE TABLE recipes (id INTEGER PRIMARY KEY)")));
            DatabaseLocator::removeShortLivedConnection(db, QStringLiteral("foreign"));
        }
        const QByteArray broken = readAll(files.tripsPath());
        const int backupsBefore =
            int(QDir(files.dir())
                    .entryList({QStringLiteral("trips.db.pre_import_backup_*")}, QDir::Files)
                    .size());

        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        window.show();
        // said once, on the start screen: no box per page
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        StartScreen* screen = window.startScreen();
        // the files are checked in a worker once the window is shown
        QTRY_VERIFY(!screen->recoveryHint()->isHidden());
        QVERIFY2(screen->recoveryHint()->text().startsWith(problem),
                 qPrintable(screen->recoveryHint()->text()));
        QVERIFY(screen->recoveryHint()->text().contains(newest));
        QVERIFY(!screen->restoreButton()->isHidden());

        // the driver looked at the Trips page first: it holds the broken file (a damaged one read-only)
        window.navigationList()->setCurrentRow(window.pageStack()->indexOf(window.tripsPage()));
        QCOMPARE(fault == QLatin1String("damaged"), !DatabaseLocator::damageOf(files.tripsPath()).isEmpty());
        window.navigationList()->setCurrentRow(window.pageStack()->indexOf(screen));
        // an empty file got the program's tables from the page; a damaged one stays as it was
        const QByteArray atRestore = readAll(files.tripsPath());
        if (fault == QLatin1String("damaged"))
            QCOMPARE(atRestore, broken);

        prompts.answer(QMessageBox::Yes);
        QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
        QCOMPARE(prompts.promptsOfKind(UserPrompts::Kind::Question).size(), 1);
        QCOMPARE(prompts.last().title, QStringLiteral("Database Restored"));
        QCOMPARE(firstTrip(files.tripsPath()), QStringLiteral("GOOD"));
        QVERIFY(screen->recoveryHint()->isHidden());
        QVERIFY(screen->restoreButton()->isHidden());
        // the session opens the restored file again: the Trips page reads it when it is shown, writable
        window.navigationList()->setCurrentRow(window.pageStack()->indexOf(window.tripsPage()));
        QCOMPARE(window.tripsPage()
                     ->findChild<QAbstractItemView*>(QStringLiteral("tripsTable"))
                     ->model()
                     ->rowCount(),
                 1);
        QVERIFY(DatabaseLocator::damageOf(files.tripsPath()).isEmpty());
        // what was there before is kept as a safety backup, a damaged file byte for byte
        const QStringList backups =
            QDir(files.dir()).entryList({QStringLiteral("trips.db.pre_import_backup_*")}, QDir::Files);
        QCOMPARE(int(backups.size()), backupsBefore + (atRestore.isEmpty() ? 0 : 1));
        if (fault == QLatin1String("damaged")) {
            bool kept = false;
            for (const QString& name : backups)
                kept = kept || (readAll(files.filePath(name)) == broken &&
                                !name.endsWith(QLatin1String("20270101_000000")));
            QVERIFY(kept);
        }
    }

    // a file that fails quick_check is opened read-only: the save is refused with the driver's reason
    void damagedFileIsNeverWritten()
    {
        TestDatabases files;
        for (int i = 0; i < 400; ++i)
            Fixture::insertTrip(files.trips(), QStringLiteral("T%1").arg(i), QStringLiteral("01/05/2024"),
                                {{QStringLiteral("created_at"), QString(300, QLatin1Char('c'))}});
        files.closeConnections();
        {
            // damage a page in the middle of the trips table, keep the header and the schema readable
            QFile file(files.tripsPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() / 2);
            file.write(QByteArray(4096, '\xff'));
        }
        QString reason;
        QVERIFY(!DatabaseFileTransfer::isSqliteDatabase(files.tripsPath(), &reason));
        const QByteArray before = readAll(files.tripsPath());
        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        DatabaseSession pageSession;
        TripsPage page{&pageSession};
        page.openTripsDatabase(files.tripsPath());
        QVERIFY(!DatabaseLocator::damageOf(files.tripsPath()).isEmpty());
        page.findChild<QLineEdit*>(QStringLiteral("tripNumberEdit"))->setText(QStringLiteral("NEW"));
        page.findChild<QLineEdit*>(QStringLiteral("payweekEdit"))->setText(QStringLiteral("01/05/2024"));
        prompts.clear();
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("saveTripButton")), Qt::LeftButton);
        QVERIFY2(prompts.describe().contains(QStringLiteral("readonly")), qPrintable(prompts.describe()));
        QCOMPARE(readAll(files.tripsPath()), before);
    }

    // a hot journal that belongs to another database (here a locations.db) would write its pages
    // into trips.db and damage it
    void foreignJournalIsSetAside()
    {
        TestDatabases files;
        Fixture::insertTrip(files.trips(), QStringLiteral("MINE"), QStringLiteral("01/05/2024"));
        files.closeConnections();
        QSqlDatabase& db = files.locations();
        for (int i = 0; i < 80; ++i)
            Fixture::insertRow(db, QStringLiteral("locations"),
                               {{QStringLiteral("code"), QStringLiteral("C%1").arg(i)},
                                {QStringLiteral("notes"), QString(2000, QLatin1Char('n'))}});
        // its hot journal, taken in the middle of a big write
        Fixture::exec(db, QStringLiteral("PRAGMA cache_size=2"));
        Fixture::exec(db, QStringLiteral("BEGIN"));
        Fixture::exec(db, QStringLiteral("UPDATE locations SET notes = upper(notes)"));
        const QByteArray journal = readAll(files.locationsPath() + QStringLiteral("-journal"));
        Fixture::exec(db, QStringLiteral("ROLLBACK"));
        files.closeConnections();
        QVERIFY(!journal.isEmpty());
        QVERIFY(Fixture::writeTextFile(files.tripsPath() + QStringLiteral("-journal"), journal));
        const QByteArray before = readAll(files.tripsPath());

        WorkingDirectory cwd(files.dir());
        ScriptedPrompts prompts;
        QuillmereDesk window;
        QCOMPARE(readAll(files.tripsPath()), before);
        QVERIFY(!QFileInfo::exists(files.tripsPath() + QStringLiteral("-journal")));
        QCOMPARE(firstTrip(files.tripsPath()), QStringLiteral("MINE"));
        window.show();
        QTRY_VERIFY2(
            window.startScreen()->recoveryHint()->text().contains(QStringLiteral("moved aside unapplied")),
            qPrintable(window.startScreen()->recoveryHint()->text()));
        QCOMPARE(readAll(DatabaseLocator::setAsideJournalOf(files.tripsPath())), journal);
    }
};

QTEST_MAIN(TestWayBack)
#include "tst_wayback.moc"
