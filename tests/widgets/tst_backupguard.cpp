/*
 * Checks what happens when databases are to be backed up before a risky step: whether the caller
 * may go on, whether the driver is asked, and how many backup sets result. Each row sets up the
 * files, may swap the copy function for one that fails, and scripts the answer before calling
 * BackupGuard::backupBefore(). The copy function is shared by the whole process, so the test
 * resets it before it checks anything.
 */
#include "data/DatabaseBackups.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "widgets/BackupGuard.h"

#include <QDir>
#include <QTest>

class TestBackupGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksBeforeGoingOnWithoutABackup_data()
    {
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("copyFails");
        QTest::addColumn<int>("answer"); // to the question, when one comes
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("sets");
        // An answer of 0 means that none is scripted, as no question is expected.
        QTest::newRow("good backup: on, no question") << true << false << 0 << true << 0 << 1;
        QTest::newRow("failed backup, driver goes on")
            << true << true << int(QMessageBox::Yes) << true << 1 << 0;
        QTest::newRow("failed backup, driver stops")
            << true << true << int(QMessageBox::No) << false << 1 << 0;
        // The copy function would fail here too, yet no question may come, because there is
        // nothing to copy.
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
        if (copyFails)
            DatabaseBackups::setCopyFunction([](const QString&, const QString&, QString& error) {
                // The same text is looked for in the question below, which shows that the reason
                // for the failure reaches the driver.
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
        // Has to come before the first QCOMPARE: a failing check returns from the function at
        // once, and the failing copy function would stay in place for the next row.
        DatabaseBackups::setCopyFunction({});

        QCOMPARE(result, goOn);
        const QList<UserPrompts::Prompt> asked = prompts.promptsOfKind(UserPrompts::Kind::Question);
        QCOMPARE(asked.size(), questions);
        // Without a question the list is empty, and first() must not be called on it.
        if (questions) {
            QCOMPARE(asked.first().title, QStringLiteral("Backup Failed"));
            QVERIFY(asked.first().text.startsWith(
                QStringLiteral("A backup of the databases could not be made before the import:\n\n")));
            QVERIFY(asked.first().text.contains(QStringLiteral("No space left on device")));
            // Pressing Enter without reading must stop the step, not continue without a backup.
            QCOMPARE(asked.first().defaultButton, QMessageBox::No);
        }
        QCOMPARE(DatabaseBackups::listBackups(QDir(data.dir()).filePath(QStringLiteral("backups"))).size(),
                 sets);
    }
};

QTEST_MAIN(TestBackupGuard)
#include "tst_backupguard.moc"
