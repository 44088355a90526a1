#pragma once

#include "data/DatabaseSession.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QWidget;

// What every page on trips.db (or locations.db) shares: its named connection on the session's file, the
// "Open ..." file chooser, and bringing itself up to date. The page loads when it is first shown, and again
// when it is next shown after the session opened another file or reported changed data.
class PageConnection : public QObject
{
    Q_OBJECT
public:
    enum class File { Trips, Locations };

    PageConnection(DatabaseSession* session, File file, const QString& connectionName, QWidget* page);
    ~PageConnection() override;

    QSqlDatabase& db() { return m_db; }
    bool isOpen() const;
    DatabaseSession* session() const { return m_session; }
    const QString& connectionName() const { return m_name; }

    // Run when the connection opened on a file, before the first reload: the page's own setup.
    std::function<void(const QString& path)> prepare;
    // Run after that first reload: the page's "Opened ..." status.
    std::function<void(const QString& path)> opened;
    // Reads everything the page shows; run when the page is shown while stale, and after opening.
    std::function<void()> reload;
    // The page's status line, for the notice that the file is in use by another program.
    std::function<void(const QString& text)> status;

    // Opens path for the whole program; this page opens and loads at once. False after "Database Error".
    bool openFile(const QString& path);
    // The "Open ..." button: a file chooser with that title, then openFile.
    void chooseFile(const QString& title);
    // Opens the session's file when this page has none yet; false when there is no file or it failed.
    bool ensureOpen();

    bool isStale() const { return m_stale; }
    // The last refresh found trips.db held by another program; the page stays stale until it is free.
    bool waitingForFile() const { return m_waiting; }
    void markStale();
    // Reloads now when stale (opening the session's file first when needed); the page calls it when shown.
    void refreshIfStale();
    static QString inUseText();
    // The page wrote data: tell the other pages, this one is already up to date.
    void notifyDataChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString sessionPath() const;
    void sessionFileOpened(const QString& path);
    void sessionDataChanged(const QObject* source);
    bool openOn(const QString& path);
    // the session works on the office database: the page's connection goes to its schema
    bool onServer() const;
    bool openOnServer();

    QPointer<DatabaseSession> m_session;
    File m_file;
    QString m_name;
    QWidget* m_page = nullptr;
    QSqlDatabase m_db;
    bool m_stale = true;
    bool m_openingHere = false;
    bool m_waiting = false;
};
