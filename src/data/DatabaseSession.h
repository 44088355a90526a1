#pragma once

#include "data/DataFolder.h"
#include "data/StoreLocation.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class ChangeNotices;
class DatabaseFileLock;

// Which trips.db and locations.db the program works on, for every page at once. Pages open their own named
// connections through it and learn from its signals that a file was opened or its data changed.
class DatabaseSession : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseSession(QObject* parent = nullptr);
    ~DatabaseSession() override;

    QString tripsPath() const { return m_tripsPath; }
    QString locationsPath() const { return m_locationsPath; }
    bool hasTrips() const { return !m_tripsPath.isEmpty() || usesServer(); }
    bool hasLocations() const { return !m_locationsPath.isEmpty() || usesServer(); }

    // Adopts the files the start rule places (DataFolder; without start inputs, the files found near the
    // application, working folder first); a missing file leaves its path empty. Called again in the same
    // run, it adopts the same files wherever they are now (a restore made them again).
    void locateFiles();
    // What the start rule weighs: the command line, the remembered file and folder, the data location.
    void setStartInputs(const DataFolder::Inputs& inputs);
    // Where a missing file is made: beside the open trips.db, else the folder the start rule placed.
    QString dataFolder() const;
    // The file's path, or where it is made while missing: what backups, restores and creation work on.
    QString tripsTarget() const;
    QString locationsTarget() const;
    // The file every page works on from now; an empty path means none. Emits the file's opened signal.
    // The session takes the file's lock first: a trips.db that another window has open is read here and
    // never written (tripsOpenedReadOnly says so), and so is the locations.db opened with it.
    void setTripsPath(const QString& path);
    void setLocationsPath(const QString& path);

    // Opens db under connectionName on the session's file (DatabaseLocator's page connection pattern).
    bool openTrips(QSqlDatabase& db, const QString& connectionName, QString& errorText) const;
    bool openLocations(QSqlDatabase& db, const QString& connectionName, QString& errorText) const;
    static void closeConnection(QSqlDatabase& db, const QString& connectionName);
    // The same storage for an operation that opens its own connection: the file, or the server's schema.
    StoreLocation tripsStore() const;
    StoreLocation locationsStore() const;

    // The office database in place of the files: every connection opened through the session goes to its
    // "trips" or "locations" schema (ServerConnection's connection string, the password beside it, never
    // in it). The paths are empty meanwhile; setTripsPath with a file goes back to the files. False with
    // errorText, and nothing changed, for a connection string that cannot be used.
    bool useServer(const QString& connectionString, const QString& password, QString& errorText);
    // Forgets the office database without opening any file: locateFiles opens the files after it.
    void leaveServer();
    bool usesServer() const { return !m_serverConnection.isEmpty(); }
    QString serverConnectionString() const { return m_serverConnection; }
    // for the tools that open their own connection to the same database (a copy, a backup)
    QString serverPassword() const { return m_serverPassword; }
    // What the window title and the start screen name: the office database, or the trips file's path.
    QString storageName() const;

    // The office database's login may only read (the server said so): the pages write nothing and say
    // why, as with a file held by another window. Going to other storage ends it.
    void keepServerReadOnly(const QString& reason);

    // Empty while this window may write its files; else why it only reads them.
    QString readOnlyReason() const { return m_readOnlyReason; }

    // True when another program holds a lock on trips.db that keeps even readers out. Waits at most waitMs.
    bool tripsHeldByOtherProgram(int waitMs = 150) const;

    // Tells every page that data of the file changed; source (the page that wrote) is already up to date.
    void notifyTripsDataChanged(const QObject* source = nullptr);
    void notifyLocationsDataChanged(const QObject* source = nullptr);

    // The listener of the office database's change notices (idle on the files).
    ChangeNotices* changeNotices() const { return m_notices; }

signals:
    void tripsFileOpened(const QString& path);
    void locationsFileOpened(const QString& path);
    void tripsDataChanged(const QObject* source);
    void locationsDataChanged(const QObject* source);
    // trips.db is open in another window (holder names it): this window reads the files and writes none
    void tripsOpenedReadOnly(const QString& path, const QString& holder);
    // another window of the program asked for the one that has this trips.db open
    void raiseRequested();
    // the office database cannot be reached any more (reason: the driver's words); the next action
    // connects again
    void connectionLost(const QString& reason);
    // the office database can be reached again: connections reconnect, every page reads anew
    void connectionRestored();

private:
    void keepFilesReadOnly(const QString& reason);

    DatabaseFileLock* m_tripsLock = nullptr;
    QString m_readOnlyReason;
    QString m_tripsPath;
    QString m_locationsPath;
    // none: the files near the application, looked for when locateFiles runs
    std::optional<DataFolder::Inputs> m_startInputs;
    QString m_placedFolder;
    bool m_placed = false;
    QString m_serverConnection;
    QString m_serverPassword;
    // what the other windows on the office database commit; this window's own commits carry m_window
    ChangeNotices* m_notices = nullptr;
    QString m_window;

    void listenForChanges();
    void changedElsewhere(const QString& schema);
    bool markConnection(QSqlDatabase& db, QString& errorText) const;
};
