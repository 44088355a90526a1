/*
 * Runs the three office entries of OfficeTransferDialog against a Postgres test server and
 * database files in a test folder. Each test fills the source side through fillDemo, attaches a
 * DatabaseSession to it, queues answers in ScriptedPrompts and then calls one static entry of the
 * dialog. The outcome is read from the recorded prompts and from the target itself: row counts,
 * files present or the number of backup sets. The connection asker is a static hook, so a test
 * that needs one has to set it before the call.
 */
#include "app/OfficeTransferDialog.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseSession.h"
#include "data/ServerBackups.h"
#include "demo/DemoData.h"
#include "support/ScriptedPrompts.h"
#include "support/TestStorage.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QWidget>

namespace {

// Counts through the test's own server connection and not the dialog's, so the figure is what the
// server really holds after the copy.
qint64 officeTrips(TestStorage& server)
{
    return Fixture::scalar(server.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toLongLong();
}

// The && stops at the first failure, so locations are not filled when the trips fail. The error
// text is dropped: a caller learns just true or false.
bool fillDemo(TestStorage& storage)
{
    DemoData::Options options;
    options.years = 1;
    DemoData::Counts counts;
    QString error;
    return DemoData::fillTrips(storage.trips(), options, counts, error) &&
           DemoData::fillLocations(storage.locations(), counts, error);
}

} // namespace

// The two File menu entries as the driver meets them: the changed forms asked about before anything is
// written, the copy behind its progress dialog, and what the driver is told at the end.
class TestOfficeTransferDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row as well. The askers capture the test's local server by reference,
    // so one left installed would point at an object that is gone.
    void cleanup() { OfficeTransferDialog::setConnectionAsker({}); }

    void copyInAsksAboutChangedForms_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("accepted") << QMessageBox::Yes;
        QTest::newRow("declined") << QMessageBox::No;
    }
    void copyInAsksAboutChangedForms()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        QFETCH(QMessageBox::StandardButton, answer);
        TestStorage files(TestStorage::Kind::Sqlite);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(files.isValid() && server.isValid() && fillDemo(files));
        // Blanks around one payweek give the copy a value it has to change; the question must then
        // name that very row and field.
        QVERIFY(
            Fixture::exec(files.trips(), QStringLiteral("UPDATE trips SET payweek = ' ' || payweek || ' ' "
                                                        "WHERE id = (SELECT MIN(id) FROM trips)")));
        DatabaseSession session;
        QVERIFY(files.attach(session));
        OfficeTransferDialog::setConnectionAsker([&](QWidget*, QString& connection, QString& password) {
            connection = server.connectionString();
            password.clear();
            return true;
        });
        QWidget window;
        ScriptedPrompts prompts;
        prompts.answer(answer);
        OfficeTransferDialog::copyFilesToOffice(&window, session);

        const QList<UserPrompts::Prompt> questions = prompts.promptsOfKind(UserPrompts::Kind::Question);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().text.contains(QStringLiteral("trips.trips, row 1, payweek")),
                 qPrintable(questions.first().text));
        // After No the question is the one prompt recorded and the server still counts 0 trips, so
        // nothing was written before the answer.
        if (answer == QMessageBox::No) {
            QCOMPARE(prompts.prompts().size(), 1);
            QCOMPARE(officeTrips(server), 0);
            return;
        }
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
        QVERIFY2(prompts.last().text.contains(QStringLiteral("were copied")), qPrintable(prompts.describe()));
        QCOMPARE(officeTrips(server),
                 Fixture::scalar(files.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")));
    }

    // From the session's office database into a folder: the files once, then a refusal that leaves them.
    void makeFilesFromTheSessionsOffice()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid() && fillDemo(server));
        DatabaseSession session;
        QVERIFY(server.attach(session));
        // Must not run here. If the dialog asked all the same, false would give it no connection
        // and the Information prompt expected below would not come.
        OfficeTransferDialog::setConnectionAsker([](QWidget*, QString&, QString&) {
            qWarning("asked for a connection although the session has one");
            return false;
        });
        // false leaves the folder without database files: the first run has to create both, and
        // the second has to find them there.
        TestDatabases folder(false);
        QWidget window;
        {
            ScriptedPrompts prompts;
            prompts.answerFile(folder.dir());
            OfficeTransferDialog::makeFilesFromOffice(&window, session);
            QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
            QVERIFY(QFileInfo(QDir(folder.dir()).filePath(QStringLiteral("trips.db"))).isFile());
            QVERIFY(QFileInfo(QDir(folder.dir()).filePath(QStringLiteral("locations.db"))).isFile());
        }
        ScriptedPrompts prompts;
        prompts.answerFile(folder.dir());
        OfficeTransferDialog::makeFilesFromOffice(&window, session);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QVERIFY2(prompts.last().text.contains(QStringLiteral("exists already")),
                 qPrintable(prompts.describe()));
    }

    // The File menu's backup: a dump set in backups/ of the data folder; a database that is not there is
    // said, and leaves no set.
    void backUpOfficeMakesASet()
    {
        QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
        TestStorage server(TestStorage::Kind::Postgres);
        QVERIFY(server.isValid() && fillDemo(server));
        TestDatabases folder(false);
        WorkingDirectory here(folder.dir());
        const QString backups = QDir(folder.dir()).filePath(DatabaseBackups::kFolderName);
        QWidget window;
        {
            DatabaseSession session;
            QVERIFY(server.attach(session));
            ScriptedPrompts prompts;
            OfficeTransferDialog::backUpOffice(&window, session);
            QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
            QVERIFY2(prompts.last().text.contains(ServerBackups::kDumpFileName),
                     qPrintable(prompts.describe()));
            QCOMPARE(ServerBackups::listBackups(backups).size(), 1);
        }
        // This session is attached to nothing, so the dialog has to ask for a connection and gets
        // one to a database that does not exist.
        DatabaseSession files;
        OfficeTransferDialog::setConnectionAsker([&](QWidget*, QString& connection, QString& password) {
            connection = server.connectionString() + QStringLiteral(" dbname=no_such_office");
            password.clear();
            return true;
        });
        ScriptedPrompts prompts;
        OfficeTransferDialog::backUpOffice(&window, files);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QVERIFY2(prompts.last().text.contains(QStringLiteral("no_such_office")),
                 qPrintable(prompts.describe()));
        QCOMPARE(ServerBackups::listBackups(backups).size(), 1);
        // Hidden entries are counted too, so a half-made or dot-named folder left by the failed
        // run would raise the count above 1.
        QCOMPARE(QDir(backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }
};

QTEST_MAIN(TestOfficeTransferDialog)
#include "tst_officetransferdialog.moc"
