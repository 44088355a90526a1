#include "data/DatabaseLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace DatabaseLocator {
namespace {

const QString kDriver = QStringLiteral("QSQLITE");

bool isOpenSqlite(const QSqlDatabase& db)
{
    return isOpenConnection(db) && db.driverName().compare(kDriver, Qt::CaseInsensitive) == 0;
}

QString applicationDirectory()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

bool isOpenConnection(const QSqlDatabase& db)
{
    return db.isValid() && db.isOpen();
}

bool requireOpen(const QSqlDatabase& db, QString& errorText, const QString& closedText)
{
    if (isOpenConnection(db))
        return true;
    errorText = closedText;
    return false;
}

QStringList candidateDirectories(const QString& workingDir, const QString& applicationDir)
{
    // not de-duplicated: working and application folder are often the same and are then tried twice
    const QDir app(applicationDir);
    return {workingDir, applicationDir, app.filePath(QStringLiteral("..")), app.filePath(QStringLiteral("../..")),
            app.filePath(QStringLiteral("../../.."))};
}

QString findDatabaseFileIn(const QString& fileName, const QString& workingDir, const QString& applicationDir)
{
    const QStringList dirs = candidateDirectories(workingDir, applicationDir);
    for (const QString& dir : dirs) {
        const QFileInfo candidate(QDir(dir).filePath(fileName));
        // a folder we may not read simply reports that nothing exists there
        if (candidate.exists())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return QString();
}

QString findDatabaseFile(const QString& fileName)
{
    return findDatabaseFileIn(fileName, QDir::currentPath(), applicationDirectory());
}

QString creationDirectory()
{
    return QDir::cleanPath(candidateDirectories(QDir::currentPath(), applicationDirectory()).constFirst());
}

QString findOrDefaultDatabaseFile(const QString& fileName)
{
    const QString found = findDatabaseFile(fileName);
    if (!found.isEmpty())
        return found;
    return QDir::cleanPath(QDir(applicationDirectory()).absoluteFilePath(fileName));
}

bool openNamedConnection(QSqlDatabase& db, const QString& connectionName, const QString& path,
                         QString& errorText)
{
    errorText.clear();
    if (path.trimmed().isEmpty()) {
        errorText = QStringLiteral("Database path is blank.");
        return false;
    }
    if (db.isValid() && db.isOpen())
        db.close();
    // no handle of the caller may still refer to the connection being removed
    db = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);

    db = QSqlDatabase::addDatabase(kDriver, connectionName);
    db.setDatabaseName(path);
    if (db.open())
        return true;
    errorText = db.lastError().text();
    return false;
}

void closeNamedConnection(QSqlDatabase& db, const QString& connectionName)
{
    if (db.isValid() && db.isOpen())
        db.close();
    db = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

void closeAllSqliteConnections()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (isOpenSqlite(db))
            db.close();
    }
}

QSqlDatabase openShortLivedConnection(const QString& connectionName, const QString& path, QString& errorText)
{
    QSqlDatabase db;
    if (!openNamedConnection(db, connectionName, path, errorText))
        return QSqlDatabase();
    return db;
}

void removeShortLivedConnection(QSqlDatabase& db, const QString& connectionName)
{
    closeNamedConnection(db, connectionName);
}

} // namespace DatabaseLocator
