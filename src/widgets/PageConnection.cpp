#include "widgets/PageConnection.h"

#include "data/DatabaseChecks.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "widgets/PageLayout.h"
#include "widgets/SchemaGuard.h"
#include "widgets/UserPrompts.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QWidget>

namespace {

const QString kInUseText =
    QStringLiteral("trips.db is in use by another program; this page loads when it is free.");

// Makes relative and absolute spellings comparable as text: "/a/b/../trips.db" and "/a/trips.db"
// give the same key.
QString samePathKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

PageConnection::PageConnection(DatabaseSession* session, File file, const QString& connectionName,
                               QWidget* page)
    : QObject(page), m_session(session), m_file(file), m_name(connectionName), m_page(page)
{
    if (m_page)
        m_page->installEventFilter(this);
    if (!m_session)
        return;
    if (m_file == File::Trips) {
        connect(m_session, &DatabaseSession::tripsFileOpened, this, &PageConnection::sessionFileOpened);
        connect(m_session, &DatabaseSession::tripsDataChanged, this, &PageConnection::sessionDataChanged);
    } else {
        connect(m_session, &DatabaseSession::locationsFileOpened, this, &PageConnection::sessionFileOpened);
        connect(m_session, &DatabaseSession::locationsDataChanged, this, &PageConnection::sessionDataChanged);
    }
    // the office database is back: this page's connection connects anew before its next read
    connect(m_session, &DatabaseSession::connectionRestored, this, [this] {
        QString error;
        if (onServer() && isOpen())
            DatabaseLocator::reconnectServerConnection(m_db, error);
    });
}

PageConnection::~PageConnection()
{
    if (m_page)
        m_page->removeEventFilter(this);
    DatabaseLocator::closeNamedConnection(m_db, m_name);
}

bool PageConnection::isOpen() const
{
    // the office database dropped this connection and may be back: the page's next action reconnects
    QString error;
    DatabaseLocator::reconnectIfLost(m_db, error);
    return DatabaseLocator::isOpenConnection(m_db);
}

QString PageConnection::sessionPath() const
{
    if (!m_session)
        return QString();
    return m_file == File::Trips ? m_session->tripsPath() : m_session->locationsPath();
}

bool PageConnection::openOn(const QString& path)
{
    QString error;
    if (!DatabaseLocator::openAuditedConnection(m_db, m_name, path, error)) {
        UserPrompts::critical(m_page, QStringLiteral("Database Error"), error);
        // no half-open handle: the page stays without a connection
        DatabaseLocator::closeNamedConnection(m_db, m_name);
        return false;
    }
    // a file that holds what the program did not make stays open read-only unless only its data is kept
    const bool cleaned = !DatabaseLocator::foreignSchemaOf(path).isEmpty() &&
                         SchemaGuard::offerDataOnlyInPlace(m_page, path, m_file == File::Trips);
    // every connection was closed for the replacement (even a failed one): this page opens the file again
    // now, the others when they are next shown
    if (!m_db.isOpen() && !DatabaseLocator::openAuditedConnection(m_db, m_name, path, error)) {
        UserPrompts::critical(m_page, QStringLiteral("Database Error"), error);
        DatabaseLocator::closeNamedConnection(m_db, m_name);
        return false;
    }
    if (cleaned && m_session) {
        m_openingHere = true;
        if (m_file == File::Trips)
            m_session->setTripsPath(path);
        else
            m_session->setLocationsPath(path);
        m_openingHere = false;
    }
    m_stale = false;
    // an older file gains the indexes its readers use; one that cannot take them is only read slower
    // a file whose damage check still runs gets no index now: nothing is written before the check passed
    if (m_file == File::Trips && !DatabaseChecks::checkRunning(path)) {
        QString indexError;
        DatabaseSchema::ensureReadIndexes(m_db, indexError);
    }
    if (prepare)
        prepare(path);
    if (reload)
        reload();
    if (opened)
        opened(path);
    return true;
}

bool PageConnection::openFile(const QString& path)
{
    // a file the driver opens on purpose is asked about again, though it was declined before
    SchemaGuard::forget(path);
    if (!openOn(path))
        return false;
    if (m_session) {
        // every other page moves to this file; this one is already on it
        m_openingHere = true;
        if (m_file == File::Trips)
            m_session->setTripsPath(path);
        else
            m_session->setLocationsPath(path);
        m_openingHere = false;
    }
    return true;
}

void PageConnection::chooseFile(const QString& title)
{
    const QString path = PageLayout::chooseDatabaseFile(m_page, title);
    if (!path.isEmpty())
        openFile(path);
}

bool PageConnection::ensureOpen()
{
    if (isOpen())
        return true;
    if (onServer())
        return openOnServer();
    const QString path = sessionPath();
    if (path.isEmpty())
        return false;
    return openOn(path);
}

void PageConnection::markStale()
{
    m_stale = true;
    if (m_page && m_page->isVisible())
        refreshIfStale();
}

void PageConnection::refreshIfStale()
{
    if (!m_stale)
        return;
    m_waiting = m_file == File::Trips && m_session && m_session->tripsHeldByOtherProgram();
    if (m_waiting) {
        // stays stale: the next show tries again instead of freezing on the other program's lock
        if (status)
            status(kInUseText);
        return;
    }
    if (!isOpen() && onServer()) {
        openOnServer(); // loads on success, shows the failure otherwise
        m_stale = false;
        return;
    }
    if (!isOpen()) {
        if (sessionPath().isEmpty()) {
            m_stale = false;
            return;
        }
        openOn(sessionPath()); // loads on success, shows the failure otherwise
        m_stale = false;
        return;
    }
    m_stale = false;
    if (reload)
        reload();
}

QString PageConnection::inUseText()
{
    return kInUseText;
}

void PageConnection::notifyDataChanged()
{
    if (!m_session)
        return;
    if (m_file == File::Trips)
        m_session->notifyTripsDataChanged(m_page);
    else
        m_session->notifyLocationsDataChanged(m_page);
}

void PageConnection::sessionFileOpened(const QString& path)
{
    if (m_openingHere)
        return;
    // The same file opened again keeps its connection and only needs fresh data.
    if (isOpen() && samePathKey(m_db.databaseName()) == samePathKey(path) && !path.isEmpty()) {
        markStale();
        return;
    }
    // the old file's connection goes; the page opens the new one when it is next shown
    DatabaseLocator::closeNamedConnection(m_db, m_name);
    markStale();
}

void PageConnection::sessionDataChanged(const QObject* source)
{
    // The page that reported the change already shows it.
    if (source == m_page)
        return;
    markStale();
}

bool PageConnection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::Show)
        refreshIfStale();
    return QObject::eventFilter(watched, event);
}

bool PageConnection::onServer() const
{
    return m_session && m_session->usesServer();
}

bool PageConnection::openOnServer()
{
    QString error;
    const bool ok = m_file == File::Trips ? m_session->openTrips(m_db, m_name, error)
                                          : m_session->openLocations(m_db, m_name, error);
    if (!ok) {
        UserPrompts::critical(m_page, QStringLiteral("Database Error"), error);
        DatabaseLocator::closeNamedConnection(m_db, m_name);
        return false;
    }
    m_stale = false;
    // the office database's tables and indexes were made when it was set up
    const QString name = m_session->storageName();
    if (prepare)
        prepare(name);
    if (reload)
        reload();
    if (opened)
        opened(name);
    return true;
}
