/*
 * Moves the window between the files on this computer and an office database on a server.
 * connectTo() probes the login, asks about typed work, switches the session, then sets the write
 * lock, the keyring entry and the connection watch; useFiles() goes the other way, and both end up
 * in showStorage(), which brings menu, title and start screen in line with the session. WriteLock
 * filters the enabled changes of the pages' writing buttons, so a login that only reads keeps them
 * off. addMenuActions() has to run before a switch, as showStorage() uses the action it makes.
 */
#include "app/OfficeDatabase.h"

#include "app/ConnectionWatch.h"
#include "app/DataFolderBar.h"
#include "app/OfficeConnectDialog.h"
#include "app/PasswordStore.h"
#include "app/QuillmereDesk.h"
#include "app/SettingsPage.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "csvimport/CsvImportPage.h"
#include "data/DatabaseSession.h"
#include "data/ServerAccess.h"
#include "data/ServerConnection.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "pdfimport/ImportPdfPage.h"
#include "settlements/EditSettlementPage.h"
#include "trips/TripsPage.h"
#include "widgets/UnsavedChanges.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int kWatchIntervalMs = 5000;

QString viewerReason()
{
    return QStringLiteral("This login may only read the office database; its writing actions are off.");
}

} // namespace

// Takes the buttons the page has at this moment; one made later is not held. It disables nothing
// itself and setLocked() skips an unchanged state, so guard a page before locking.
void WriteLock::guard(QWidget* page, const QRegularExpression& names)
{
    if (!page)
        return;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        // hasMatch() finds the pattern anywhere in the name, so a pattern needs its own ^ and $ to
        // match whole names.
        if (!names.match(button->objectName()).hasMatch())
            continue;
        button->installEventFilter(this);
        m_buttons.append(Guarded{button, button->isEnabled()});
    }
}

void WriteLock::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    // setEnabled() sends its event before it returns, so this flag is up during the loop; without
    // it eventFilter() would store the lock's own change as the page's wish.
    m_setting = true;
    for (const Guarded& guarded : std::as_const(m_buttons)) {
        // Null once the button has been deleted. With wanted false, a button stays off after
        // unlocking too.
        if (guarded.button)
            guarded.button->setEnabled(!locked && guarded.wanted);
    }
    m_setting = false;
}

void WriteLock::hold(QAbstractButton* button)
{
    m_setting = true;
    button->setEnabled(false);
    m_setting = false;
}

bool WriteLock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !m_setting) {
        auto* button = static_cast<QAbstractButton*>(watched);
        for (Guarded& guarded : m_buttons) {
            if (guarded.button != button)
                continue;
            // what the page meant, kept for when the lock ends; a parent's change is no wish of the page's
            guarded.wanted = !button->testAttribute(Qt::WA_ForceDisabled);
            // A page that enables its save button under the lock ends up here: wanted is now true,
            // the button goes off again, and setLocked(false) turns it on later.
            if (m_locked && button->isEnabled())
                hold(button);
        }
    }
    return QObject::eventFilter(watched, event);
}

OfficeDatabase::OfficeDatabase(QuillmereDesk* window)
    : QObject(window), m_window(window), m_session(window->session()), m_lock(new WriteLock(this)),
      m_watch(new ConnectionWatch(this))
{
    connect(m_watch, &ConnectionWatch::checked, this, &OfficeDatabase::reportCheck);
    // a file opened any way (Open trips.db, Open Recent, a folder) ends the office database too
    connect(m_session, &DatabaseSession::tripsFileOpened, this, [this] {
        // The action is enabled only when showStorage() last saw the server, so it tells that the
        // office database was in use; leftForFiles() disables it, and further files opened pass
        // by.
        if (!m_session->usesServer() && m_useFilesAction && m_useFilesAction->isEnabled())
            leftForFiles();
    });
}

OfficeDatabase::~OfficeDatabase()
{
    // The watch is a child and is deleted after this body, so it can still be stopped here.
    closeWatch();
}

void OfficeDatabase::addMenuActions(QMenu* file)
{
    m_connectAction = file->addAction(QStringLiteral("Connect to &Office Database..."));
    m_connectAction->setObjectName(QStringLiteral("connectOfficeAction"));
    m_connectAction->setStatusTip(
        QStringLiteral("Work on the office's shared database on a PostgreSQL server instead of the files."));
    connect(m_connectAction, &QAction::triggered, this, &OfficeDatabase::openConnectDialog);
    m_useFilesAction = file->addAction(QStringLiteral("&Use Files on This Computer"));
    m_useFilesAction->setObjectName(QStringLiteral("useFilesAction"));
    m_useFilesAction->setEnabled(false);
    connect(m_useFilesAction, &QAction::triggered, this, &OfficeDatabase::useFiles);
}

void OfficeDatabase::guardWritingButtons()
{
    // once: the pages and their buttons are made with the window
    if (!m_lock->property("guarded").toBool()) {
        m_lock->setProperty("guarded", true);
        const auto names = [](const char* pattern) { return QRegularExpression(QLatin1String(pattern)); };
        // A button is held only when its object name fits: saveTripButton by the first part, a
        // name ending in AddButton by the second, which has no start anchor. A new writing button
        // on these pages needs a fitting name or a wider pattern.
        m_lock->guard(
            m_window->tripsPage(),
            names("^(newTrip|saveTrip|deleteTrip|editFuel|addFuelRow|deleteFuelRow|saveFuel|scanFuel|"
                  "addStop|removeStop|saveStops)Button$|(Add|Remove|Save)Button$"));
        m_lock->guard(m_window->locationsPage(), names("^(new|edit|save|delete)Button$"));
        m_lock->guard(m_window->editSettlementPage(),
                      names("^(saveApr|newItem|saveItem|deleteSelected)Button$"));
        m_lock->guard(m_window->importHistoryPage(), names("^deleteButton$"));
        m_lock->guard(m_window->importPdfPage(), names("^applyButton$"));
        m_lock->guard(m_window->csvImportPage(), names("^applyButton$"));
        m_lock->guard(m_window->settingsPage(), names("^import(Trips|Locations)Button$"));
    }
}

OfficeConnectDialog* OfficeDatabase::openConnectDialog()
{
    // The pointer clears itself when the closed dialog is deleted, so a second call while it is
    // open raises the same one and keeps what was typed.
    if (m_dialog) {
        m_dialog->raise();
        return m_dialog;
    }
    m_dialog = new OfficeConnectDialog(m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString remembered =
        m_session->usesServer() ? m_session->serverConnectionString() : AppSettings::officeConnection();
    if (!remembered.isEmpty()) {
        m_dialog->setLogin(OfficeLogin::fromConnectionString(remembered));
        QString password;
        QString ignored;
        // With no password found, or no keyring, the field stays empty and nothing is said.
        if (PasswordStore::current().read(PasswordStore::keyFor(remembered), password, ignored) ==
            PasswordStore::Result::Found)
            m_dialog->passwordEdit()->setText(password);
    }
    m_dialog->tryConnect = [this](const QString& connectionString, const QString& password,
                                  QString& errorText) {
        return connectTo(connectionString, password, errorText);
    };
    m_dialog->open();
    return m_dialog;
}

// Asks for these three pages; a further page that keeps typed work has to be added here, or a
// switch passes over it.
bool OfficeDatabase::mayLeaveTypedWork(const QString& before)
{
    return UnsavedChanges::mayLeaveAll(
        m_window, {m_window->tripsPage(), m_window->editSettlementPage(), m_window->locationsPage()}, before);
}

bool OfficeDatabase::connectTo(const QString& connectionString, const QString& password, QString& errorText)
{
    ServerAccess::Rights rights;
    // Probed first, while the old storage is still in use: a refused login costs no typed work and
    // changes nothing.
    if (!ServerAccess::probe(connectionString, password, rights, errorText))
        return false;
    if (!mayLeaveTypedWork(QStringLiteral("before connecting to the office database"))) {
        errorText = QStringLiteral("Connecting was cancelled: the typed work is still open.");
        return false;
    }
    // Taken only when leaving the files; going from one office database to another keeps the paths
    // useFiles() returns to.
    if (!m_session->usesServer()) {
        m_filesTrips = m_session->tripsPath();
        m_filesLocations = m_session->locationsPath();
    }
    // A watch still running belongs to the old login, so it ends before the session changes.
    closeWatch();
    if (!m_session->useServer(connectionString, password, errorText))
        return false;
    // Before setLocked(), which acts on the buttons already guarded.
    guardWritingButtons();
    if (!rights.mayWrite)
        m_session->keepServerReadOnly(viewerReason());
    m_lock->setLocked(!rights.mayWrite);
    // Only after the switch has worked, so a failed try does not replace the last connection that
    // opened.
    AppSettings::rememberOfficeConnection(connectionString);
    QString keyringError;
    // An empty password is not written; Found then stands for nothing to report, and the warning
    // below stays out.
    const PasswordStore::Result stored =
        password.isEmpty()
            ? PasswordStore::Result::Found
            : PasswordStore::current().write(PasswordStore::keyFor(connectionString), password, keyringError);
    openWatch(connectionString, password);
    showStartNote(QString());
    showStorage();
    QString status = QStringLiteral("Connected to the office database ") + m_session->storageName() +
                     (rights.mayWrite ? QStringLiteral(".") : QStringLiteral(": read only."));
    if (stored == PasswordStore::Result::Unavailable)
        status += QStringLiteral(" No keyring is available (%1): the password is kept only until the program "
                                 "ends and asked again next time.")
                      .arg(keyringError);
    m_window->showStatus(status);
    return true;
}

bool OfficeDatabase::useFiles()
{
    if (!m_session->usesServer())
        return true;
    if (!mayLeaveTypedWork(QStringLiteral("before going back to the files")))
        return false;
    // Empty when no trips file was open at the time of connecting; then the session looks for the
    // files itself.
    if (!m_filesTrips.isEmpty()) {
        m_session->setTripsPath(m_filesTrips);
        m_session->setLocationsPath(m_filesLocations);
    } else {
        m_session->leaveServer();
        m_session->locateFiles();
    }
    // Called here too, so that the lock and the watch end even when no trips.db was found and no
    // file opened.
    leftForFiles();
    m_window->showStatus(
        m_session->hasTrips()
            ? QStringLiteral("Working on the files on this computer: ") + m_session->tripsPath()
            : QStringLiteral("Working on the files on this computer; no trips.db was found."));
    return true;
}

// The session has to be off the server first, since showStorage() reads from it what to show.
void OfficeDatabase::leftForFiles()
{
    closeWatch();
    m_lock->setLocked(false);
    AppSettings::rememberFilesInUse();
    showStorage();
}

void OfficeDatabase::reopenAtStart()
{
    if (!AppSettings::officeInUse())
        return;
    const QString connectionString = AppSettings::officeConnection();
    QString password;
    QString keyringError;
    const PasswordStore::Result kept =
        PasswordStore::current().read(PasswordStore::keyFor(connectionString), password, keyringError);
    if (kept == PasswordStore::Result::Unavailable) {
        // nothing kept it since the last run: asked again, the files open meanwhile
        showStartNote(QStringLiteral("No keyring is available on this desktop, so the password of the office "
                                     "database %1 is asked each time it is opened.")
                          .arg(ServerConnection::displayName(connectionString)));
        // Runs from the event loop, after this function has returned, so m_keyringError, set just
        // below, is filled by then.
        QTimer::singleShot(0, this, [this] {
            if (OfficeConnectDialog* dialog = openConnectDialog())
                dialog->setNote(QStringLiteral("No keyring is available (%1). Type the password; it is kept "
                                               "only until the program ends.")
                                    .arg(m_keyringError));
        });
        m_keyringError = keyringError;
        return;
    }
    // no password kept: libpq may still find one (PGPASSFILE), or the server needs none
    QString errorText;
    if (connectTo(connectionString, password, errorText))
        return;
    const QString text =
        QStringLiteral("The office database %1 could not be opened: %2\nThe program works on "
                       "the files on this computer; connect again with File > Connect to "
                       "Office Database...")
            .arg(ServerConnection::displayName(connectionString), errorText.trimmed());
    showStartNote(text);
    m_window->showStatus(QStringLiteral("The office database could not be opened; working on the files."));
}

void OfficeDatabase::openWatch(const QString& connectionString, const QString& password)
{
    // A new watch starts as connected, so its first failed check is announced.
    m_lost = false;
    m_watch->start(connectionString, password, kWatchIntervalMs);
}

void OfficeDatabase::closeWatch()
{
    m_watch->stop();
    m_lost = false;
}

bool OfficeDatabase::checkConnection()
{
    // With nothing to check the answer is true: on the files no connection can be lost.
    if (!m_session->usesServer() || !m_watch->isRunning())
        return true;
    const QString errorText = m_watch->checkNow();
    reportCheck(errorText);
    return errorText.isEmpty();
}

// Speaks only when the state changes: checks that go good, failed, failed, good give two messages,
// one lost and one back.
void OfficeDatabase::reportCheck(const QString& errorText)
{
    // A result that arrives after going back to the files says nothing.
    if (!m_session->usesServer())
        return;
    if (errorText.isEmpty()) {
        if (m_lost)
            m_window->showStatus(QStringLiteral("The connection to the office database is back."));
        m_lost = false;
        return;
    }
    if (!m_lost)
        m_window->showStatus(
            QStringLiteral("Lost the connection to the office database %1: %2 Nothing is saved "
                           "until it is back.")
                .arg(m_session->storageName(), errorText.trimmed()));
    m_lost = true;
}

QString OfficeDatabase::titleSuffix() const
{
    return m_session->usesServer() ? QStringLiteral(" - Office database ") + m_session->storageName()
                                   : QString();
}

void OfficeDatabase::showStorage()
{
    const bool readOnly = m_session->usesServer() && !m_session->readOnlyReason().isEmpty();
    // Made at the first login that only reads, then shown or hidden, so the status bar never gets
    // a second one.
    if (!m_readOnlyMark && readOnly) {
        m_readOnlyMark = new QLabel(QStringLiteral("Read only"), m_window);
        m_readOnlyMark->setObjectName(QStringLiteral("readOnlyMark"));
        m_readOnlyMark->setToolTip(viewerReason());
        m_window->statusBar()->addPermanentWidget(m_readOnlyMark);
    }
    if (m_readOnlyMark)
        m_readOnlyMark->setVisible(readOnly);
    m_useFilesAction->setEnabled(m_session->usesServer());
    // the files' own commands and folder say nothing of the office database (its restores go to a new one)
    if (auto* action = m_window->findChild<QAction*>(QStringLiteral("createDatabasesAction")))
        action->setEnabled(!m_session->usesServer());
    if (m_window->dataFolderBar())
        m_window->dataFolderBar()->setVisible(!m_session->usesServer());
    m_window->refreshTitle();
    m_window->startScreen()->refreshStartScreen();
}

void OfficeDatabase::showStartNote(const QString& text)
{
    if (!m_startNote && !text.isEmpty()) {
        StartScreen* start = m_window->startScreen();
        m_startNote = new QLabel(start);
        m_startNote->setObjectName(QStringLiteral("officeStartNote"));
        m_startNote->setWordWrap(true);
        QLabel* guide = start->guideLabel();
        auto* column = guide ? qobject_cast<QBoxLayout*>(guide->parentWidget()->layout()) : nullptr;
        // Right below the guide text. indexOf() gives -1 for a guide outside this layout, which
        // puts the note at 0, the top.
        if (column)
            column->insertWidget(column->indexOf(guide) + 1, m_startNote);
    }
    if (m_startNote) {
        m_startNote->setText(text);
        m_startNote->setVisible(!text.isEmpty());
    }
}
