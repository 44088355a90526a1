/*
 * Checks when BackupGuard::backupBefore lets a risky step go on: after a good backup, when there
 * are no database files to back up, or when the driver says yes to going on without one. The first
 * test works on database files and makes the copying fail through a replaced copy function; the
 * second works on a PostgreSQL session and makes the dump fail by blocking its folder. In both,
 * ScriptedPrompts answers the question, and then the result, the questions asked and the backup
 * sets on disk are compared with the table row.
 */
#include "data/DatabaseBackups.h"
#include "data/DatabaseSession.h"
#include "data/ServerBackups.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "widgets/BackupGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestBackupGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksBeforeGoingOnWithoutABackup_data()
    {
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("copyFails");
        // 0 scripts no answer at all and goes with the rows that expect no question.
        QTest::addColumn<int>("answer"); // to the question, when one comes
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("sets");
        QTest::newRow("good backup: on, no question") << true << false << 0 << true << 0 << 1;
        QTest::newRow("failed backup, driver goes on")
            << true << true << int(QMessageBox::Yes) << true << 1 << 0;
        QTest::newRow("failed backup, driver stops")
            << true << true << int(QMessageBox::No) << false << 1 << 0;
        // The copy is set to fail here too, so going on without a question shows that a folder
        // without databases never comes to the point of asking.
        QTest::newRow("no databases: nothing to lose") << false << true << 0 << true << 0 << 0;
    }

    void asksBeforeGoingOnWithoutABackup()
    {
        QFETCH(bool, files);
        QFETCH(bool, copyFails);
        QFETCH(int, answer);
        QFETCH(bool, goOn);
        QFETCH(int, questions);
        QFETCH(int, sets);
        TestDatabases data(files);
        data.closeConnections();
        // The replacement reports its reason through error; the same words are looked for in the
        // question's text below, so the driver gets to see why the backup failed.
        if (copyFails)
            DatabaseBackups::setCopyFunction([](const QString&, const QString&, QString& error) {
                error = QStringLiteral("No space left on device");
                return false;
            });
        ScriptedPrompts prompts;
        if (answer)
            prompts.answer(QMessageBox::StandardButton(answer));
        const QString trips = QDir(data.dir()).filePath(QStringLiteral("trips.db"));
        const QString locations = QDir(data.dir()).filePath(QStringLiteral("locations.db"));
        const bool result =
            BackupGuard::backupBefore(nullptr, QStringLiteral("the import"), trips, locations);
        // The copy function is static and outlives this test. It is put back before the first
        // QCOMPARE, because a failed check returns at once and would leave the failing copy in
        // place for the rows that follow.
        DatabaseBackups::setCopyFunction({});

        QCOMPARE(result, goOn);
        const QList<UserPrompts::Prompt> asked = prompts.promptsOfKind(UserPrompts::Kind::Question);
        QCOMPARE(asked.size(), questions);
        if (questions) {
            QCOMPARE(asked.first().title, QStringLiteral("Backup Failed"));
            QVERIFY(asked.first().text.startsWith(
                QStringLiteral("A backup of the databases could not be made before the import:\n\n")));
            QVERIFY(asked.first().text.contains(QStringLiteral("No space left on device")));
            // No is the default button, so a driver who just presses Enter does not go on without
            // a backup.
            QCOMPARE(asked.first().defaultButton, QMessageBox::No);
        }
        // A failed copy must leave no set in the list, whether the driver went on or not.
        QCOMPARE(DatabaseBackups::listBackups(QDir(data.dir()).filePath(QStringLiteral("backups"))).size(),
                 sets);
    }

    // On the office database the set is a dump beside the files' sets; one that cannot be made asks the
    // same question.
    void officeDatabaseGetsADumpSetFirst_data()
    {
        QTest::addColumn<bool>("folderBlocked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<int>("sets");
        QTest::newRow("dump made: on, no question") << false << 0 << true << 1;
        QTest::newRow("dump failed, driver goes on") << true << int(QMessageBox::Yes) << true << 0;
        QTest::newRow("dump failed, driver stops") << true << int(QMessageBox::No) << false << 0;
    }

    void officeDatabaseGetsADumpSetFirst()
    {
        QFETCH(bool, folderBlocked);
        QFETCH(int, answer);
        QFETCH(bool, goOn);
        QFETCH(int, sets);
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid());
        TestDatabases data(false);
        // serverBackupFolder() gets no path, yet its result must lie in data.dir(), so the working
        // directory has to be set before it is called.
        WorkingDirectory cwd(data.dir());
        DatabaseSession session;
        QVERIFY(server.attach(session));
        const QString backups = BackupGuard::serverBackupFolder(session);
        QCOMPARE(QFileInfo(backups).absolutePath(), QFileInfo(data.dir()).absoluteFilePath());
        // A plain file takes the name of the backup folder, so the folder cannot be made and the
        // dump has nowhere to go.
        if (folderBlocked)
            Fixture::writeFileIn(data.dir(), QStringLiteral("backups"), "not a folder");
        ScriptedPrompts prompts;
        if (answer)
            prompts.answer(QMessageBox::StandardButton(answer));
        // Both file paths are empty: on this route the session alone says what is backed up.
        QCOMPARE(
            BackupGuard::backupBefore(nullptr, QStringLiteral("the import"), &session, QString(), QString()),
            goOn);
        const QList<UserPrompts::Prompt> asked = prompts.promptsOfKind(UserPrompts::Kind::Question);
        // The answer also tells what to expect: a row with one expects a single question, a row
        // with 0 expects none.
        QCOMPARE(asked.size(), answer ? 1 : 0);
        if (answer)
            QCOMPARE(asked.first().title, QStringLiteral("Backup Failed"));
        const QList<DatabaseBackups::BackupSet> made = ServerBackups::listBackups(backups);
        QCOMPARE(made.size(), sets);
        // The reason kept with the set is built from the text passed in, "the import" becoming
        // "Before the import".
        if (sets)
            QCOMPARE(made.first().reason, QStringLiteral("Before the import"));
    }
};

QTEST_MAIN(TestBackupGuard)
#include "tst_backupguard.moc"
