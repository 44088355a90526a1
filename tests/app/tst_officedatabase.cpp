// The window on an office database: connecting through File > Connect to Office Database..., the
// password kept in the keyring only, a login that only reads, going back to the files, the connection
// opened again at the next start, and a connection lost mid-session.
#include "app/ConnectionWatch.h"
#include "app/DailyBackup.h"
#include "app/DataFolderBar.h"
#include "app/OfficeConnectDialog.h"
#include "app/OfficeDatabase.h"
#include "app/OfficeFigures.h"
#include "app/PasswordStore.h"
#include "app/QuillmereDesk.h"
#include "app/RestoreBackupDialog.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/PostgresSchema.h"
#include "data/ServerBackups.h"
#include "data/ServerConnection.h"
#include "locations/LocationsPage.h"
#include "support/ScratchSettings.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "trips/TripsPage.h"
#include "widgets/BackupGuard.h"
#include "widgets/PageActions.h"

#include <QAction>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Typed into the dialog and later searched for on disk; it is unusual enough that a chance match
// in some other file is unlikely.
const QString kPassword = QStringLiteral("s3cret-Office!");

// A cell has to match as a whole, so "S-1" is not found in a cell that reads "S-12".
bool listShows(const QTableView* table, const QString& text)
{
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString() == text)
                return true;
    return false;
}

// Any file under folder that holds text: the settings store must never hold the password.
QString fileHolding(const QString& folder, const QString& text)
{
    // Goes through the subfolders and hidden files as well and compares raw UTF-8 bytes. It
    // returns the first file that matches or an empty string when none does, and passes over a
    // file that cannot be opened.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return file.fileName();
    }
    return QString();
}

// A window on its own files (one trip "F-1" in them) beside the office database of the test cluster (one
// trip "S-1" there), with a keyring in memory and every prompt scripted.
struct OfficeFixture
{
    // The members are built from top to bottom and destroyed in reverse, and the order matters:
    // cwd needs files, keyringInUse needs keyring, and the window comes last so that it is
    // destroyed while the settings, files, prompts and keyring it works with still exist.
    ScratchSettings settings;
    TestDatabases files;
    WorkingDirectory cwd{files.dir()};
    ScriptedPrompts prompts;
    MemoryPasswordStore keyring;
    PasswordStore::Override keyringInUse{keyring};
    TestStorage server{TestStorage::Kind::Postgres};
    std::unique_ptr<QuillmereDesk> window;

    // Returns false when the files or the server could not be made. The window is then still null
    // and the other helpers use it without a check, so a test has to stop there. The two trips
    // have different numbers, so a list shows which storage it was read from.
    bool setUp()
    {
        if (!files.isValid() || !server.isValid())
            return false;
        Fixture::insertTrip(files.trips(), QStringLiteral("F-1"), QStringLiteral("01/05/2027"));
        Fixture::insertTrip(server.trips(), QStringLiteral("S-1"), QStringLiteral("01/05/2027"));
        openWindow();
        return true;
    }
    void openWindow()
    {
        // The old window is destroyed before the new one is built; assigning the new one directly
        // would have both alive for a moment. Calling this a second time therefore acts as a
        // restart on the same settings, files and keyring.
        window.reset();
        window = std::make_unique<QuillmereDesk>();
        window->show();
        QCoreApplication::processEvents();
        // the day's backup of the files is made once the window shows; its result would take the status line
        QTRY_VERIFY(!window->dailyBackup()->running());
        // The finished backup may still have its result queued; it is delivered here and not in
        // the middle of a test that reads the status line.
        QCoreApplication::processEvents();
    }
    OfficeDatabase* office() const { return window->office(); }
    DatabaseSession* session() const { return window->session(); }

    // File > Connect to Office Database..., the fields typed in as the driver would
    OfficeConnectDialog* typeLogin(const OfficeLogin& login, const QString& password)
    {
        // The action has to return while the dialog is still open, because the dialog is fetched
        // afterwards; null means none came up. The fields are found by object name, so renaming
        // one in the dialog breaks the tests here.
        window->findChild<QAction*>(QStringLiteral("connectOfficeAction"))->trigger();
        OfficeConnectDialog* dialog = office()->dialog();
        if (!dialog)
            return nullptr;
        dialog->findChild<QLineEdit*>(QStringLiteral("officeHostEdit"))->setText(login.host);
        dialog->findChild<QSpinBox*>(QStringLiteral("officePortSpin"))->setValue(login.port);
        dialog->findChild<QLineEdit*>(QStringLiteral("officeDatabaseEdit"))->setText(login.database);
        dialog->findChild<QLineEdit*>(QStringLiteral("officeUserEdit"))->setText(login.user);
        dialog->passwordEdit()->setText(password);
        return dialog;
    }
    // Each call gives a fresh value, so a test can change the database or the user in it without
    // touching the fixture.
    OfficeLogin serverLogin() const { return OfficeLogin::fromConnectionString(server.connectionString()); }
    // Success is read from the session after one round of events, so the connection attempt must
    // be settled by then. After a refusal the dialog is left as it is, and the tests of a refused
    // login go on to read its error and fields.
    bool connectAs(const OfficeLogin& login)
    {
        OfficeConnectDialog* dialog = typeLogin(login, kPassword);
        if (!dialog)
            return false;
        QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        return session()->usesServer();
    }
    bool connect() { return connectAs(serverLogin()); }

    TripsPage* showTrips()
    {
        // The page's index in the stack is used as the navigation row, which holds as long as both
        // list the pages in the same order.
        window->navigationList()->setCurrentRow(window->pageStack()->indexOf(window->tripsPage()));
        QCoreApplication::processEvents();
        return window->tripsPage();
    }
    QTableView* tripList() const
    {
        return window->tripsPage()->findChild<QTableView*>(QStringLiteral("tripsTable"));
    }
    QString status() const { return window->statusBar()->currentMessage(); }
    QString officeName() const { return ServerConnection::displayName(server.connectionString()); }
};

// A login of the cluster that holds the office's read-only role, made once per test process.
QString viewerLogin(QSqlDatabase& admin)
{
    // Set once the role exists, so later calls in this process get the same name back, while a
    // failed attempt leaves it empty and is tried again.
    static QString name;
    if (!name.isEmpty())
        return name;
    QString errorText;
    // The office's roles have to exist first, since the login below is created as a member of one
    // of them.
    if (!PostgresSchema::createRoles(admin, errorText)) {
        qWarning("roles: %s", qPrintable(errorText));
        return QString();
    }
    const QString candidate =
        QStringLiteral("quillmere_test_viewer_%1").arg(QCoreApplication::applicationPid());
    // A role belongs to the whole cluster and not to one database, so one left over from an
    // earlier run with the same process id would make CREATE ROLE fail.
    Fixture::exec(admin, QStringLiteral("DROP ROLE IF EXISTS ") + candidate);
    // The role gets no password, yet the test logs in with kPassword, so the cluster has to accept
    // local logins without checking it.
    if (!Fixture::exec(admin, QStringLiteral("CREATE ROLE ") + candidate + QStringLiteral(" LOGIN IN ROLE ") +
                                  PostgresSchema::kViewerRole))
        return QString();
    name = candidate;
    return name;
}

} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data supplies the rows for
// the one it is named after. The server tests each make their own fixture or storage, so one can
// be run alone.
class TestOfficeDatabase : public QObject
{
    Q_OBJECT

private slots:
    void connectionTextOfALogin_data();
    void connectionTextOfALogin();
    void withoutAKeyringThePasswordIsWrittenNowhere();
    void connectingShowsTheServersDataAndKeepsThePasswordInTheKeyring();
    void aRefusedConnectionKeepsTheDialogAndTheFiles_data();
    void aRefusedConnectionKeepsTheDialogAndTheFiles();
    void aViewerSeesWritingActionsDisabledAndTheServerRefusesASave();
    void useFilesGoesBackToTheFiles_data();
    void useFilesGoesBackToTheFiles();
    void theRememberedConnectionOpensAtTheNextStart_data();
    void theRememberedConnectionOpensAtTheNextStart();
    void aLostConnectionIsSaidAndASaveFailsWhole();
    void restoreFromTheMenuMakesANewDatabaseAndLeavesTheLiveOne();
    void theWatchLooksByItselfInItsOwnThread();
};

void TestOfficeDatabase::connectionTextOfALogin_data()
{
    // The first two columns go into the login and the last two are what its connection text must
    // hold. An empty expectation also fits a keyword that is absent, because value() gives an
    // empty string for it.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("sslmode");
    QTest::addColumn<QString>("sslrootcert");

    QTest::newRow("a server without a CA file: TLS required") << "office.example"
                                                              << ""
                                                              << "require"
                                                              << "";
    // With verify-full libpq checks the certificate against the CA file and the host name against
    // the certificate. The path has a space in it, so the row also tries the quoting of values.
    QTest::newRow("a server with the office's CA: the name is checked") << "office.example"
                                                                        << "/home/anna/office ca.pem"
                                                                        << "verify-full"
                                                                        << "/home/anna/office ca.pem";
    // libpq takes a host that starts with a slash as the folder of a Unix socket, where TLS plays
    // no part, so neither sslmode nor a CA file is expected.
    QTest::newRow("a Unix socket folder never leaves the computer") << "/run/postgresql"
                                                                    << ""
                                                                    << ""
                                                                    << "";
}

void TestOfficeDatabase::connectionTextOfALogin()
{
    QFETCH(QString, host);
    QFETCH(QString, caFile);
    QFETCH(QString, sslmode);
    QFETCH(QString, sslrootcert);
    OfficeLogin login;
    login.host = host;
    login.port = 6543;
    login.database = QStringLiteral("fleet");
    // An apostrophe has to be escaped inside a quoted libpq value; left bare, it would end the
    // value early and spoil what follows.
    login.user = QStringLiteral("o'neil");
    login.caFile = caFile;

    // the text is read back as libpq reads it: quoted values whole, nothing of a password in it
    QMap<QString, QString> parts;
    QString errorText;
    QVERIFY2(ServerConnection::parse(login.connectionString(), parts, errorText), qPrintable(errorText));
    QCOMPARE(parts.value(QStringLiteral("host")), host);
    QCOMPARE(parts.value(QStringLiteral("port")), QStringLiteral("6543"));
    QCOMPARE(parts.value(QStringLiteral("user")), QStringLiteral("o'neil"));
    QCOMPARE(parts.value(QStringLiteral("sslmode")), sslmode);
    QCOMPARE(parts.value(QStringLiteral("sslrootcert")), sslrootcert);
    // Without connect_timeout libpq sets no limit of its own on waiting for a silent host. A
    // missing keyword turns into 0 here and fails.
    QVERIFY(parts.value(QStringLiteral("connect_timeout")).toInt() > 0);
    // The way back is checked too, because the stored connection text is what a login is filled
    // from again.
    const OfficeLogin back = OfficeLogin::fromConnectionString(login.connectionString());
    QCOMPARE(back.host, host);
    QCOMPARE(back.port, 6543);
    QCOMPARE(back.caFile, caFile);
}

// Uses the real keyring store where no session bus is announced. Writing and reading must both
// answer Unavailable, and the search of the settings and home folders shows that the password was
// not put into a file instead.
void TestOfficeDatabase::withoutAKeyringThePasswordIsWrittenNowhere()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("A desktop session is there: its keyring is the user's, not one for a test to write into");
    ScratchSettings settings;
    KeyringPasswordStore keyring;
    const QString key = PasswordStore::keyFor(QStringLiteral("host=office.example dbname=fleet user=anna"));
    QString errorText;
    QElapsedTimer waited;
    // The clock covers the write and the read together: both have to give up and not wait for a
    // service that does not answer.
    waited.start();
    QCOMPARE(keyring.write(key, kPassword, errorText), PasswordStore::Result::Unavailable);
    QVERIFY(!errorText.isEmpty());
    QString password;
    QCOMPARE(keyring.read(key, password, errorText), PasswordStore::Result::Unavailable);
    QVERIFY(password.isEmpty());
    QVERIFY(waited.elapsed() < 10000);
    // no plain file in the keyring's place
    QCOMPARE(fileHolding(settings.path(), kPassword), QString());
    QCOMPARE(fileHolding(QDir::homePath(), kPassword), QString());
}

void TestOfficeDatabase::connectingShowsTheServersDataAndKeepsThePasswordInTheKeyring()
{
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    OfficeFixture f;
    QVERIFY(f.setUp());
    // The file's trip is seen first, so its absence after connecting shows a change of storage and
    // not a list that was empty from the start.
    QVERIFY(listShows(f.showTrips()->findChild<QTableView*>(QStringLiteral("tripsTable")),
                      QStringLiteral("F-1")));

    QVERIFY2(f.connect(), qPrintable(f.prompts.describe() + f.status()));
    QVERIFY(!f.office()->dialog());
    QVERIFY2(f.window->windowTitle().contains(QStringLiteral("Office database ") + f.officeName()),
             qPrintable(f.window->windowTitle()));
    QVERIFY2(f.status().contains(QStringLiteral("Connected to the office database")), qPrintable(f.status()));
    f.window->startScreen()->refreshStartScreen();
    QCOMPARE(f.window->startScreen()->databaseValue()->text(),
             QStringLiteral("Office database ") + f.officeName());
    QCOMPARE(f.window->startScreen()->tripsValue()->text(), QStringLiteral("1"));
    const QString guide = f.window->startScreen()->guideLabel()->text();
    QVERIFY2(guide.contains(QStringLiteral("kept in the office database")) &&
                 !guide.contains(QStringLiteral("files")),
             qPrintable(guide));
    QVERIFY(f.window->findChild<QAction*>(QStringLiteral("useFilesAction"))->isEnabled());
    // the files' commands do not pretend to act on the server; a restore goes into a new database there
    QVERIFY(f.window->findChild<QAction*>(QStringLiteral("restoreBackupAction"))->isEnabled());
    QVERIFY(!f.window->findChild<QAction*>(QStringLiteral("createDatabasesAction"))->isEnabled());
    QVERIFY(!f.window->dataFolderBar()->isVisibleTo(f.window->startScreen()));

    // every page on the server now: the Trips page lists its trip, not the file's
    f.showTrips();
    QVERIFY(listShows(f.tripList(), QStringLiteral("S-1")));
    QVERIFY(!listShows(f.tripList(), QStringLiteral("F-1")));

    const QString connectionString = f.session()->serverConnectionString();
    // The password is filed under a key made from the connection text, so a later start needs that
    // same text to find it again.
    QCOMPARE(f.keyring.passwords().value(PasswordStore::keyFor(connectionString)), kPassword);
    QCOMPARE(AppSettings::officeConnection(), connectionString);
    QVERIFY(!connectionString.contains(kPassword));
    // Pending settings are written out first; otherwise the search could pass just because nothing
    // had reached the disk yet.
    AppSettings::store().sync();
    QCOMPARE(fileHolding(f.settings.path(), kPassword), QString());
    QVERIFY(f.prompts.promptsOfKind(UserPrompts::Kind::Critical).isEmpty());
}

void TestOfficeDatabase::aRefusedConnectionKeepsTheDialogAndTheFiles_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("said");

    // The refusal has to name the database that was asked for, so the text searched for is the
    // name itself.
    QTest::newRow("no such database") << "quillmere_no_such_db"
                                      << "quillmere_no_such_db";
    // The empty name stands for a database that the test creates itself, because its name is not
    // known yet when the rows are built.
    QTest::newRow("a database without the program's tables") << ""
                                                             << "quillmere-dbinit --postgres";
}

void TestOfficeDatabase::aRefusedConnectionKeepsTheDialogAndTheFiles()
{
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    QFETCH(QString, database);
    QFETCH(QString, said);
    OfficeFixture f;
    QVERIFY(f.setUp());
    OfficeLogin login = f.serverLogin();
    if (database.isEmpty()) {
        QString errorText;
        // The new database has no tables of the program. What comes back is a connection text, so
        // it is parsed to get the name that goes into the dialog.
        const QString empty = TestStorage::newServerDatabase(errorText);
        QVERIFY2(!empty.isEmpty(), qPrintable(errorText));
        database = OfficeLogin::fromConnectionString(empty).database;
    }
    login.database = database;
    // Taken before the attempt, to compare with the path the session has after the refusal.
    const QString filesBefore = f.session()->tripsPath();

    QVERIFY(!f.connectAs(login));
    // the driver reads why, with what was typed still there to correct
    QVERIFY(f.office()->dialog());
    QVERIFY(f.office()->dialog()->errorLabel()->isVisibleTo(f.office()->dialog()));
    QVERIFY2(f.office()->dialog()->errorLabel()->text().contains(said),
             qPrintable(f.office()->dialog()->errorLabel()->text()));
    QCOMPARE(f.office()->dialog()->passwordEdit()->text(), kPassword);
    QCOMPARE(f.session()->tripsPath(), filesBefore);
    // A refused login leaves nothing behind: no password in the keyring and no office marked as in
    // use, so the next start has no reason to try the server.
    QVERIFY(f.keyring.passwords().isEmpty());
    QVERIFY(!AppSettings::officeInUse());
    f.office()->dialog()->reject();
}

void TestOfficeDatabase::aViewerSeesWritingActionsDisabledAndTheServerRefusesASave()
{
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    OfficeFixture f;
    QVERIFY(f.setUp());
    const QString viewer = viewerLogin(f.server.trips());
    QVERIFY(!viewer.isEmpty());
    OfficeLogin login = f.serverLogin();
    // Host, port and database stay the same and just the user changes, so what differs from a
    // normal connection comes from the role's rights.
    login.user = viewer;
    QVERIFY2(f.connectAs(login), qPrintable(f.prompts.describe() + f.status()));

    QVERIFY(f.office()->readOnlyMark());
    QVERIFY(f.office()->readOnlyMark()->isVisibleTo(f.window.get()));
    QCOMPARE(f.office()->readOnlyMark()->text(), QStringLiteral("Read only"));
    QVERIFY2(f.window->windowTitle().contains(QStringLiteral("(read-only)")),
             qPrintable(f.window->windowTitle()));

    // the viewer reads everything the server has
    TripsPage* trips = f.showTrips();
    QVERIFY(listShows(f.tripList(), QStringLiteral("S-1")));
    // a trip chosen would enable Delete on a writable storage: here it stays off, and so do the commands
    trips->openTripById(
        trips->findChild<QTableView*>(QStringLiteral("tripsTable"))->model()->index(0, 0).data().toInt());
    QCoreApplication::processEvents();
    for (const char* name :
         {"newTripButton", "saveTripButton", "deleteTripButton", "addStopButton", "editFuelButton"}) {
        auto* button = trips->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button && !button->isEnabled(), name);
    }
    // The page's actions are a second way to the same commands, so they are checked apart from the
    // buttons.
    for (const PageAction id : {PageAction::New, PageAction::Save, PageAction::Delete}) {
        QAction* action = trips->action(id);
        QVERIFY(action && !action->isEnabled());
    }
    // Refresh just reads and must stay enabled; without this check a page with everything switched
    // off would pass as well.
    QVERIFY(trips->action(PageAction::Refresh)->isEnabled());
    // a location chosen enables Edit on a storage that may be written: here it stays off
    QVERIFY(Fixture::insertRow(f.server.locations(), QStringLiteral("locations"),
                               {{QStringLiteral("code"), QStringLiteral("DAL")},
                                {QStringLiteral("name"), QStringLiteral("Dallas Yard")}}) > 0);
    // The location was added through the fixture's own login after the window had connected, so
    // the page has to read the server when it is shown to list it.
    LocationsPage* locations = f.window->locationsPage();
    f.window->navigationList()->setCurrentRow(f.window->pageStack()->indexOf(locations));
    QCoreApplication::processEvents();
    auto* list = locations->findChild<QTableView*>(QStringLiteral("locationsTable"));
    QVERIFY(list && listShows(list, QStringLiteral("DAL")));
    list->selectRow(0);
    QCoreApplication::processEvents();
    for (const char* name : {"newButton", "editButton", "saveButton", "deleteButton"}) {
        auto* button = locations->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button && !button->isEnabled(), name);
    }
    // The save below works on the trip opened earlier, so the Trips page is brought back first.
    f.showTrips();

    // the rights are the server's: a save that gets through all the same is refused there, and said
    f.office()->writeLock()->setLocked(false);
    auto* save = trips->findChild<QPushButton*>(QStringLiteral("saveTripButton"));
    trips->findChild<QLineEdit*>(QStringLiteral("linehaulEdit"))->setText(QStringLiteral("4321"));
    QCoreApplication::processEvents();
    // A click on a disabled button does nothing, so Save has to be enabled here or the server
    // would not be asked at all.
    QVERIFY(save->isEnabled());
    save->click();
    QCoreApplication::processEvents();
    const QList<UserPrompts::Prompt> refused = f.prompts.promptsOfKind(UserPrompts::Kind::Critical);
    QVERIFY2(!refused.isEmpty(), qPrintable(f.prompts.describe()));
    // This is PostgreSQL's own wording, so the test depends on a server that answers in English.
    QVERIFY2(refused.last().text.contains(QStringLiteral("permission denied")),
             qPrintable(refused.last().text));
    // Both values are read through the fixture's connection, so they show what the server holds
    // and not what the form still displays. The trip count stays at 1 and the linehaul must not
    // have become 4321.
    QCOMPARE(Fixture::scalar(f.server.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
    QVERIFY(Fixture::scalar(f.server.trips(), QStringLiteral("SELECT COALESCE(linehaul, 0) FROM trips"))
                .toDouble() != 4321.0);
    // the lock again: the page's own enabling does not bring the buttons back
    f.office()->writeLock()->setLocked(true);
    QVERIFY(!save->isEnabled());
}

void TestOfficeDatabase::useFilesGoesBackToTheFiles_data()
{
    QTest::addColumn<bool>("throughMenu");
    QTest::newRow("File > Use Files on This Computer") << true;
    QTest::newRow("File > Open Recent with the file") << false;
}

void TestOfficeDatabase::useFilesGoesBackToTheFiles()
{
    QFETCH(bool, throughMenu);
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    OfficeFixture f;
    QVERIFY(f.setUp());
    // Serves twice: as the path the session must return to, and in the second row as the recent
    // file that is opened.
    const QString filesBefore = f.session()->tripsPath();
    QVERIFY(f.connect());
    f.showTrips();
    QVERIFY(listShows(f.tripList(), QStringLiteral("S-1")));

    if (throughMenu)
        f.window->findChild<QAction*>(QStringLiteral("useFilesAction"))->trigger();
    else
        f.window->openRecentTrips(filesBefore);
    QCoreApplication::processEvents();
    QVERIFY(!f.session()->usesServer());
    QCOMPARE(f.session()->tripsPath(), filesBefore);
    QVERIFY(!f.window->windowTitle().contains(QStringLiteral("Office database")));
    // Being in use and the connection text are stored apart: going back to the files clears the
    // first and keeps the second.
    QVERIFY(!AppSettings::officeInUse());
    // the connection text stays for the next Connect, prefilled
    QVERIFY(!AppSettings::officeConnection().isEmpty());
    // Both halves are needed: F-1 shows that the page read the files again, and the missing S-1
    // shows that no row from the server stayed in the list.
    QVERIFY(listShows(f.tripList(), QStringLiteral("F-1")));
    QVERIFY(!listShows(f.tripList(), QStringLiteral("S-1")));
    QVERIFY(!f.window->findChild<QAction*>(QStringLiteral("useFilesAction"))->isEnabled());
    QVERIFY(f.window->findChild<QAction*>(QStringLiteral("restoreBackupAction"))->isEnabled());
    QVERIFY(f.window->dataFolderBar()->isVisibleTo(f.window->startScreen()));
}

void TestOfficeDatabase::theRememberedConnectionOpensAtTheNextStart_data()
{
    QTest::addColumn<QString>("nextStart");
    QTest::newRow("the server is there") << "reachable";
    QTest::newRow("the server refuses: the files, and the start screen says why") << "refused";
    QTest::newRow("no keyring: the files, and the password is asked") << "no keyring";
}

void TestOfficeDatabase::theRememberedConnectionOpensAtTheNextStart()
{
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    QFETCH(QString, nextStart);
    OfficeFixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.connect());
    const QString remembered = f.session()->serverConnectionString();
    // The stored text is replaced by one for a database that does not exist. The server itself
    // still answers, so the new window meets a refusal and not a silent host.
    if (nextStart == QLatin1String("refused")) {
        OfficeLogin gone = f.serverLogin();
        gone.database = QStringLiteral("quillmere_dropped_meanwhile");
        AppSettings::rememberOfficeConnection(gone.connectionString());
    }
    // Connecting has already stored the password, so what fails at the next start is reading it
    // back.
    if (nextStart == QLatin1String("no keyring"))
        f.keyring.setAvailable(false);

    // The new window finds the settings, files and keyring the old one left, since the fixture
    // holds them; that makes it the next start.
    f.openWindow();
    QCoreApplication::processEvents();
    QLabel* note = f.office()->startNote();
    if (nextStart == QLatin1String("reachable")) {
        QVERIFY2(f.session()->usesServer(), qPrintable(f.status()));
        QCOMPARE(f.session()->serverConnectionString(), remembered);
        QVERIFY(f.window->windowTitle().contains(f.officeName()));
        // The note may not have been made at all, so null counts as not shown.
        QVERIFY(!note || !note->isVisibleTo(f.window->startScreen()));
        f.showTrips();
        QVERIFY(listShows(f.tripList(), QStringLiteral("S-1")));
        return;
    }
    QVERIFY(!f.session()->usesServer());
    QVERIFY(f.session()->tripsPath().endsWith(QStringLiteral("trips.db")));
    QVERIFY(note && note->isVisibleTo(f.window->startScreen()));
    if (nextStart == QLatin1String("refused")) {
        QVERIFY2(note->text().contains(QStringLiteral("quillmere_dropped_meanwhile")),
                 qPrintable(note->text()));
        QVERIFY(f.status().contains(QStringLiteral("working on the files")));
        // tried again at the start after: the server may be back by then
        QVERIFY(AppSettings::officeInUse());
        return;
    }
    QVERIFY2(note->text().contains(QStringLiteral("No keyring")), qPrintable(note->text()));
    // Nothing has triggered the menu action since the restart, so this dialog was opened by the
    // start itself.
    OfficeConnectDialog* dialog = f.office()->dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->passwordEdit()->text().isEmpty());
    // Just the password is typed. The host, database and user must already be filled in from the
    // remembered connection, or the click below could not connect.
    dialog->passwordEdit()->setText(kPassword);
    QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
    QVERIFY2(f.session()->usesServer(), qPrintable(dialog ? dialog->errorLabel()->text() : QString()));
    // Connecting works without a keyring, but the driver is told about it; the search after this
    // shows that the password was not written to the settings instead.
    QVERIFY(f.status().contains(QStringLiteral("No keyring is available")));
    QCOMPARE(fileHolding(f.settings.path(), kPassword), QString());
}

// File > Restore from Backup on the office database: the chosen dump set goes into a new database named by
// the driver, with the set's figures; the live database keeps the trip typed after the set.
void TestOfficeDatabase::restoreFromTheMenuMakesANewDatabaseAndLeavesTheLiveOne()
{
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    OfficeFixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.connect());
    // Read before the backup and before S-2 is added, so these are the figures the restored
    // database has to show.
    OfficeTransfer::FigureReading atBackup;
    QString error;
    QVERIFY2(OfficeFigures::read(f.server.trips(), true, atBackup, error), qPrintable(error));
    // The set goes into the folder that belongs to this session, which is where the dialog looks:
    // it must list exactly this one, with its note in the second column.
    QVERIFY2(ServerBackups::backupNow(
                 f.server.connectionString(), QString(), BackupGuard::serverBackupFolder(*f.session()),
                 QDateTime::currentDateTime(), error, nullptr, QStringLiteral("Before the test")),
             qPrintable(error));
    // Added after the dump, this trip tells the two databases apart: the live one ends with two
    // trips and the restored one with one.
    Fixture::insertTrip(f.server.trips(), QStringLiteral("S-2"), QStringLiteral("01/12/2027"));

    f.window->findChild<QAction*>(QStringLiteral("restoreBackupAction"))->trigger();
    auto* dialog = f.window->findChild<RestoreBackupDialog*>(QStringLiteral("restoreBackupDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->table()->rowCount(), 1);
    QCOMPARE(dialog->table()->item(0, 1)->text(), QStringLiteral("Before the test"));
    dialog->table()->selectRow(0);
    const QString restored = QStringLiteral("restored_menu_%1").arg(QCoreApplication::applicationPid());
    // The answer is laid ready before the click, because the question for the name comes up while
    // the click is being handled.
    f.prompts.answerFile(restored);
    dialog->findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    // The restore may go on after click() has returned, so the test waits for the closing message
    // before it looks at the new database.
    QTRY_VERIFY(!f.prompts.promptsOfKind(UserPrompts::Kind::Information).isEmpty());
    QCOMPARE(f.prompts.promptsOfKind(UserPrompts::Kind::Text).size(), 1);
    // The closing message has to name the new database and the command that leads to it, because
    // the window itself stays on the live one.
    const UserPrompts::Prompt told = f.prompts.last();
    QVERIFY2(told.kind == UserPrompts::Kind::Information && told.text.contains(restored) &&
                 told.text.contains(QStringLiteral("Connect to Office Database")),
             qPrintable(f.prompts.describe()));

    QSqlDatabase db;
    QVERIFY2(DatabaseLocator::openServerConnection(db, QStringLiteral("restored_menu"),
                                                   f.server.connectionString() + QStringLiteral(" dbname=") +
                                                       restored,
                                                   QString(), PostgresSchema::kTripsSchema, error),
             qPrintable(error));
    OfficeTransfer::FigureReading copy;
    QVERIFY2(OfficeFigures::read(db, true, copy, error), qPrintable(error));
    QCOMPARE(copy.texts, atBackup.texts);
    QCOMPARE(copy.figures, atBackup.figures);
    QCOMPARE(Fixture::scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);
    DatabaseLocator::closeNamedConnection(db, QStringLiteral("restored_menu"));
    // the live one is the one still open, with both trips
    QVERIFY(f.session()->usesServer());
    QCOMPARE(Fixture::scalar(f.server.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 2);
}

void TestOfficeDatabase::aLostConnectionIsSaidAndASaveFailsWhole()
{
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    OfficeFixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.connect());
    TripsPage* trips = f.showTrips();
    QVERIFY(listShows(f.tripList(), QStringLiteral("S-1")));
    // The check has to succeed once while the connection is good, so that the false below can be
    // put down to the cut.
    QVERIFY(f.office()->checkConnection());

    // every connection of the window ends, as when the server went away; the fixture's own stays
    QVERIFY(Fixture::exec(f.server.trips(),
                          QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid()")));
    // The server is still running and just the window's connections were ended, so this look must
    // notice a dead connection and not an unreachable host.
    QVERIFY(!f.office()->checkConnection());
    QVERIFY2(f.status().startsWith(QStringLiteral("Lost the connection to the office database")),
             qPrintable(f.status()));
    QVERIFY(f.office()->connectionLost());

    // a save now fails with the reason, and nothing of the trip is written
    trips->findChild<QPushButton*>(QStringLiteral("newTripButton"))->click();
    trips->findChild<QLineEdit*>(QStringLiteral("tripNumberEdit"))->setText(QStringLiteral("L-9"));
    trips->findChild<QLineEdit*>(QStringLiteral("payweekEdit"))->setText(QStringLiteral("01/12/2027"));
    trips->findChild<QLineEdit*>(QStringLiteral("linehaulEdit"))->setText(QStringLiteral("900"));
    trips->findChild<QPushButton*>(QStringLiteral("saveTripButton"))->click();
    QCoreApplication::processEvents();
    // Asked over the fixture's connection, which the statement above spared by leaving out its own
    // backend.
    const int saved =
        Fixture::scalar(f.server.trips(), QStringLiteral("SELECT COUNT(*) FROM trips WHERE trip_no = 'L-9'"))
            .toInt();
    QCOMPARE(saved, 0);
    const QList<UserPrompts::Prompt> failed = f.prompts.promptsOfKind(UserPrompts::Kind::Critical);
    QVERIFY2(!failed.isEmpty(), qPrintable(f.prompts.describe()));
    QVERIFY2(failed.last().text.contains(QStringLiteral("connection")), qPrintable(failed.last().text));
    // The total is checked besides the number, so a trip written without its number would show up
    // too: S-1 alone makes 1.
    QCOMPARE(Fixture::scalar(f.server.trips(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 1);

    // the server is there still: the next look finds it again
    QVERIFY(f.office()->checkConnection());
    // The whole text is compared, so this also shows that the message about the loss has been
    // replaced.
    QCOMPARE(f.status(), QStringLiteral("The connection to the office database is back."));
}

void TestOfficeDatabase::theWatchLooksByItselfInItsOwnThread()
{
    QM_REQUIRE_STORAGE(TestStorage::Kind::Postgres);
    TestStorage server(TestStorage::Kind::Postgres);
    QVERIFY(server.isValid());
    ConnectionWatch watch;
    // The spy is in place before start(), so the first look is recorded as well.
    QSignalSpy looks(&watch, &ConnectionWatch::checked);
    watch.start(server.connectionString(), QString(), 20);
    QTRY_VERIFY(!looks.isEmpty());
    // The signal's first argument is the error text: empty means that the look found the
    // connection working.
    QCOMPARE(looks.last().at(0).toString(), QString());

    QVERIFY(Fixture::exec(server.trips(),
                          QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid()")));
    // a timed look finds the connection gone, and the one after it finds the server again
    QTRY_VERIFY(std::any_of(looks.cbegin(), looks.cend(),
                            [](const QList<QVariant>& look) { return !look.at(0).toString().isEmpty(); }));
    // Earlier results are thrown away, so the empty error waited for next must come from a look
    // made after the loss and not from one before the cut.
    looks.clear();
    QTRY_VERIFY(!looks.isEmpty() && looks.last().at(0).toString().isEmpty());
    watch.stop();
    QVERIFY(!watch.isRunning());
    // With the timed looks stopped the watch can still be asked directly, and the answer follows
    // the same rule: an empty text means the server was reached.
    QCOMPARE(watch.checkNow(), QString());
}

// The windows and dialogs need a QApplication, so the run needs a display or one of Qt's platforms
// that do without.
QTEST_MAIN(TestOfficeDatabase)
#include "tst_officedatabase.moc"
