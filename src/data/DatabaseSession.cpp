/*
 * Holds where this window's trips and locations data live, in two files or on one server, and
 * opens connections to whichever is in use. Setting the trips path claims the file's lock or,
 * failing that, puts both files in read-only mode, so it has to come before the locations path.
 * Switching to a server lets go of the files and then starts listening for changes made elsewhere.
 * Pages hear of new files, changed data and lost or restored connections through signals.
 */
#include "data/DatabaseSession.h"

#include "data/ChangeNotices.h"
#include "data/DatabaseFileLock.h"
#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"
#include "data/ServerConnection.h"
#include "data/SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

namespace {

// A blank path gives an empty string, which the session takes as no file. Other paths become
// absolute and lose their . and .. parts, so that two of them can be compared as text.
QString cleanAbsolute(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// Qt deletes the lock and the listener with the session, their parent. m_window is a random id
// that goes both to the listener and, through markConnection, onto the server connections.
DatabaseSession::DatabaseSession(QObject* parent)
    : QObject(parent), m_tripsLock(new DatabaseFileLock(this)), m_notices(new ChangeNotices(this)),
      m_window(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    connect(m_tripsLock, &DatabaseFileLock::summoned, this, &DatabaseSession::raiseRequested);
    connect(m_notices, &ChangeNotices::changed, this, &DatabaseSession::changedElsewhere);
    connect(m_notices, &ChangeNotices::connectionLost, this, &DatabaseSession::connectionLost);
    // What changed while the connection was down is not known here, so both sets of data are
    // announced as changed, with no object named as the source.
    connect(m_notices, &ChangeNotices::restored, this, [this] {
        emit connectionRestored();
        notifyTripsDataChanged(nullptr);
        notifyLocationsDataChanged(nullptr);
    });
}

// The read-only marks are kept by DatabaseLocator and would outlast this object, so they are taken
// back here.
DatabaseSession::~DatabaseSession()
{
    if (m_readOnlyReason.isEmpty())
        return;
    DatabaseLocator::allowWrites(m_tripsPath);
    DatabaseLocator::allowWrites(m_locationsPath);
}

void DatabaseSession::locateFiles()
{
    if (m_placed) {
        // the files of this run stay the files of this run: a second look does not move to other ones
        setTripsPath(QFileInfo(tripsTarget()).isFile() ? tripsTarget() : QString());
        setLocationsPath(QFileInfo(locationsTarget()).isFile() ? locationsTarget() : QString());
        return;
    }
    const DataFolder::Placement placement =
        DataFolder::place(m_startInputs ? *m_startInputs : DataFolder::nearbyInputs());
    // Set before the two paths, so that a slot run by their signals already finds the folder
    // through dataFolder.
    m_placedFolder = placement.folder;
    m_placed = true;
    setTripsPath(placement.tripsPath);
    setLocationsPath(placement.locationsPath);
}

// Takes effect at the next locateFiles, which then places the files afresh even if it had placed
// them before.
void DatabaseSession::setStartInputs(const DataFolder::Inputs& inputs)
{
    m_startInputs = inputs;
    m_placed = false;
}

// The folder of an open trips file wins over the placed one, and the locations file counts only
// when neither is known. The current folder comes last, so the targets have a folder to build on
// even when no file was found.
QString DatabaseSession::dataFolder() const
{
    if (!m_tripsPath.isEmpty())
        return QFileInfo(m_tripsPath).absolutePath();
    if (!m_placedFolder.isEmpty())
        return m_placedFolder;
    if (!m_locationsPath.isEmpty())
        return QFileInfo(m_locationsPath).absolutePath();
    return QDir::cleanPath(QDir::currentPath());
}

// Without an open file this is the standard name in dataFolder, so the path may name a file that
// does not exist yet.
QString DatabaseSession::tripsTarget() const
{
    return hasTrips() ? m_tripsPath : QDir(dataFolder()).filePath(DatabaseLocator::kTripsFileName);
}

QString DatabaseSession::locationsTarget() const
{
    return hasLocations() ? m_locationsPath
                          : QDir(dataFolder()).filePath(DatabaseLocator::kLocationsFileName);
}

// A path that is not blank moves the session from the server to files. A blank one leaves the
// server settings alone, which useServer relies on: it stores them first and then clears both
// paths.
void DatabaseSession::setTripsPath(const QString& path)
{
    if (!path.trimmed().isEmpty()) {
        m_serverConnection.clear();
        m_notices->stop();
    }
    const QString previous = m_tripsPath;
    m_tripsPath = cleanAbsolute(path);
    // The same path counts as unchanged only when it was settled before, by a lock or a read-only
    // reason. If the file did not exist at that time, neither is there and the claim below is
    // tried again.
    const bool sameFile = !previous.isEmpty() && previous == m_tripsPath &&
                          (!m_tripsLock->lockedPath().isEmpty() || !m_readOnlyReason.isEmpty());
    // the same file again (a restore, an import in place) keeps what it was: owned, or only read
    if (!sameFile) {
        // The reason belongs to the file being left. If it stayed filled, the new file would be
        // marked read-only as well.
        if (!m_readOnlyReason.isEmpty()) {
            DatabaseLocator::allowWrites(previous);
            DatabaseLocator::allowWrites(m_locationsPath);
            m_readOnlyReason.clear();
        }
        // Filled by claim when another window has the file. While it is empty, a read-only reason
        // was chosen earlier and no signal about another window is sent.
        QString holder;
        if (m_tripsPath.isEmpty() || !QFileInfo::exists(m_tripsPath))
            m_tripsLock->release();
        else if (!DatabaseLocator::readOnlyReasonOf(m_tripsPath).isEmpty()) {
            m_tripsLock->release();
            m_readOnlyReason = DatabaseLocator::readOnlyReasonOf(m_tripsPath); // chosen before it opened
        } else if (m_tripsLock->claim(m_tripsPath, holder) == DatabaseFileLock::Claim::HeldElsewhere)
            m_readOnlyReason = QStringLiteral("trips.db is open in another window (%1).").arg(holder);
        if (!m_readOnlyReason.isEmpty())
            keepFilesReadOnly(m_readOnlyReason);
        if (!m_readOnlyReason.isEmpty() && !holder.isEmpty())
            emit tripsOpenedReadOnly(m_tripsPath, holder);
    }
    // Also sent for an unchanged path, as the contents may have been replaced, and with an empty
    // path when the file was let go.
    emit tripsFileOpened(m_tripsPath);
}

// In read-only mode the mark moves with the path: it is lifted from the old file and set on the
// new one.
void DatabaseSession::setLocationsPath(const QString& path)
{
    if (!m_readOnlyReason.isEmpty() && m_locationsPath != cleanAbsolute(path))
        DatabaseLocator::allowWrites(m_locationsPath);
    m_locationsPath = cleanAbsolute(path);
    if (!m_readOnlyReason.isEmpty())
        keepFilesReadOnly(m_readOnlyReason);
    emit locationsFileOpened(m_locationsPath);
}

void DatabaseSession::keepFilesReadOnly(const QString& reason)
{
    DatabaseLocator::keepReadOnly(m_tripsPath, reason);
    // the pair is one set of data: a window that may not write trips.db leaves locations.db alone too
    if (!m_locationsPath.isEmpty())
        DatabaseLocator::keepReadOnly(m_locationsPath, reason);
}

// On a server the connection counts as open only once markConnection has put the window's id on
// it; if that fails, it is closed again.
bool DatabaseSession::openTrips(QSqlDatabase& db, const QString& connectionName, QString& errorText) const
{
    if (usesServer())
        return DatabaseLocator::openServerConnection(db, connectionName, m_serverConnection, m_serverPassword,
                                                     PostgresSchema::kTripsSchema, errorText) &&
               markConnection(db, errorText);
    return DatabaseLocator::openNamedConnection(db, connectionName, m_tripsPath, errorText);
}

bool DatabaseSession::openLocations(QSqlDatabase& db, const QString& connectionName, QString& errorText) const
{
    if (usesServer())
        return DatabaseLocator::openServerConnection(db, connectionName, m_serverConnection, m_serverPassword,
                                                     PostgresSchema::kLocationsSchema, errorText) &&
               markConnection(db, errorText);
    return DatabaseLocator::openNamedConnection(db, connectionName, m_locationsPath, errorText);
}

StoreLocation DatabaseSession::tripsStore() const
{
    if (usesServer())
        return StoreLocation::onServer(m_serverConnection, m_serverPassword, PostgresSchema::kTripsSchema);
    return StoreLocation(m_tripsPath);
}

StoreLocation DatabaseSession::locationsStore() const
{
    if (usesServer())
        return StoreLocation::onServer(m_serverConnection, m_serverPassword,
                                       PostgresSchema::kLocationsSchema);
    return StoreLocation(m_locationsPath);
}

void DatabaseSession::closeConnection(QSqlDatabase& db, const QString& connectionName)
{
    DatabaseLocator::closeNamedConnection(db, connectionName);
}

// Probes with a separate read-only connection and can block the caller for about waitMs
// milliseconds. False also covers a missing file and one that cannot be opened.
bool DatabaseSession::tripsHeldByOtherProgram(int waitMs) const
{
    if (m_tripsPath.isEmpty() || !QFileInfo::exists(m_tripsPath))
        return false;
    const QString name = QStringLiteral("session_lock_probe_connection");
    bool held = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_tripsPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_READONLY").arg(waitMs));
        if (db.open()) {
            QSqlQuery query(db);
            // reading the schema needs a shared lock, which an exclusive writer refuses
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")))
                held = query.lastError().nativeErrorCode() == QLatin1String("5") ||
                       query.lastError().text().contains(QLatin1String("locked"), Qt::CaseInsensitive);
            // The query and the handle must be gone before removeDatabase, since Qt warns about
            // removing a connection still in use.
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return held;
}

void DatabaseSession::notifyTripsDataChanged(const QObject* source)
{
    emit tripsDataChanged(source);
}

void DatabaseSession::notifyLocationsDataChanged(const QObject* source)
{
    emit locationsDataChanged(source);
}

// The string is parsed first, so a malformed one leaves the present storage untouched. True means
// that the settings were accepted, not that the server answered.
bool DatabaseSession::useServer(const QString& connectionString, const QString& password, QString& errorText)
{
    QMap<QString, QString> parts;
    if (!ServerConnection::parse(connectionString, parts, errorText))
        return false;
    m_serverConnection = connectionString;
    m_serverPassword = password;
    // the files are let go (their lock, the read-only marks this window set on them), and every page
    // learns that its data is elsewhere now
    setTripsPath(QString());
    setLocationsPath(QString());
    // its own connection is not on the way to the first page: it opens once the window is up
    QTimer::singleShot(0, this, [this] {
        // Checked again because the session may have returned to files before the timer fires.
        if (usesServer())
            listenForChanges();
    });
    return true;
}

void DatabaseSession::listenForChanges()
{
    // without the listener the pages still work: they show others' changes on the next Refresh
    QString errorText;
    // A failed start goes out by the same signal as a later break, so receivers need just one way
    // to handle both.
    if (!m_notices->listen(m_serverConnection, m_serverPassword, m_window, errorText))
        emit connectionLost(errorText);
}

// Any schema but the locations one counts as trips, so an unexpected name leads to a trips notice
// and is not dropped.
void DatabaseSession::changedElsewhere(const QString& schema)
{
    if (schema == PostgresSchema::kLocationsSchema)
        notifyLocationsDataChanged(nullptr);
    else
        notifyTripsDataChanged(nullptr);
}

bool DatabaseSession::markConnection(QSqlDatabase& db, QString& errorText) const
{
    // the notices of this connection's commits name this window, which is up to date already
    if (DatabaseLocator::keepServerSetting(db, SqlDialect::windowSetting(), m_window, errorText))
        return true;
    // An unmarked connection is not handed out, as this window's own commits could then come back
    // as changes made elsewhere.
    closeConnection(db, db.connectionName());
    return false;
}

// Opens no file in place of the server. The read-only reason stays when a trips file is open,
// because it then belongs to that file.
void DatabaseSession::leaveServer()
{
    m_notices->stop();
    m_serverConnection.clear();
    m_serverPassword.clear();
    if (m_tripsPath.isEmpty())
        m_readOnlyReason.clear();
}

// Records the reason without marking any file; when no server is in use the call does nothing.
void DatabaseSession::keepServerReadOnly(const QString& reason)
{
    if (usesServer())
        m_readOnlyReason = reason;
}

// On a server this is the display form, not the raw connection string; without a server or a file
// it is empty.
QString DatabaseSession::storageName() const
{
    return usesServer() ? ServerConnection::displayName(m_serverConnection) : m_tripsPath;
}
