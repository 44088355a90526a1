/*
 * Keeps the absolute paths of the two database files and hands them to DatabaseLocator whenever a
 * connection is wanted. Both setters clean the path, store it and then emit, so a slot that reads
 * the getter already sees the new value; locateFiles goes through the same setters. No open
 * connection is kept here: the caller holds the QSqlDatabase and its name.
 */
#include "data/DatabaseSession.h"

#include "data/DatabaseLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString cleanAbsolute(const QString& path)
{
    // Blank text has to stay empty, because hasTrips and hasLocations take a non-empty path for a
    // file; spaces alone would otherwise become a path under the working directory.
    if (path.trimmed().isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

DatabaseSession::DatabaseSession(QObject* parent) : QObject(parent) {}

void DatabaseSession::locateFiles()
{
    setTripsPath(DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName));
    setLocationsPath(DatabaseLocator::findDatabaseFile(DatabaseLocator::kLocationsFileName));
}

void DatabaseSession::setTripsPath(const QString& path)
{
    m_tripsPath = cleanAbsolute(path);
    emit tripsFileOpened(m_tripsPath);
}

void DatabaseSession::setLocationsPath(const QString& path)
{
    m_locationsPath = cleanAbsolute(path);
    emit locationsFileOpened(m_locationsPath);
}

bool DatabaseSession::openTrips(QSqlDatabase& db, const QString& connectionName, QString& errorText) const
{
    return DatabaseLocator::openNamedConnection(db, connectionName, m_tripsPath, errorText);
}

bool DatabaseSession::openLocations(QSqlDatabase& db, const QString& connectionName, QString& errorText) const
{
    return DatabaseLocator::openNamedConnection(db, connectionName, m_locationsPath, errorText);
}

void DatabaseSession::closeConnection(QSqlDatabase& db, const QString& connectionName)
{
    DatabaseLocator::closeNamedConnection(db, connectionName);
}

// An empty path, a missing file or a failed open gives false; only a failed read that the driver
// reports as a lock gives true.
bool DatabaseSession::tripsHeldByOtherProgram(int waitMs) const
{
    if (m_tripsPath.isEmpty() || !QFileInfo::exists(m_tripsPath))
        return false;
    const QString name = QStringLiteral("session_lock_probe_connection");
    bool held = false;
    {
        // db and query live in this inner block so that both are destroyed before removeDatabase,
        // which expects the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_tripsPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_READONLY").arg(waitMs));
        if (db.open()) {
            QSqlQuery query(db);
            // reading the schema needs a shared lock, which an exclusive writer refuses
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")))
                held = query.lastError().nativeErrorCode() == QLatin1String("5") ||
                       query.lastError().text().contains(QLatin1String("locked"), Qt::CaseInsensitive);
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
