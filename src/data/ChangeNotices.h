#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QTimer;

// Listens, on a connection of its own, for the notices every commit on the office database sends
// (SqlDialect::sendChangeNotice), so a window shows what another window or program saved without a
// Refresh. Notices this window sent itself (its window setting) are left out: it is up to date already.
class ChangeNotices : public QObject
{
    Q_OBJECT
public:
    explicit ChangeNotices(QObject* parent = nullptr);
    ~ChangeNotices() override;

    // Opens the listening connection and subscribes; any earlier one is closed first. ownWindow is what
    // this window's connections put in their window setting. Once a second it makes sure the server is
    // still there (connectionLost, then restored when it is back). False with errorText when it cannot
    // listen now; it tries again every second.
    bool listen(const QString& connectionString, const QString& password, const QString& ownWindow,
                QString& errorText);
    // Stops listening and forgets the database.
    void stop();
    bool isListening() const;

signals:
    // Another window committed a change to the rows of schema ("trips" or "locations").
    void changed(const QString& schema);
    // The listening connection went away (the server stopped, the network broke).
    void connectionLost(const QString& reason);
    // Listening again after a loss: what others wrote meanwhile went unheard.
    void restored();

private:
    bool open(QString& errorText);
    void closeConnection();
    void received(const QString& name, const QVariant& payload);
    void probe();

    QSqlDatabase m_db;
    QString m_name;
    QString m_ownWindow;
    QString m_connectionString;
    QString m_password;
    QTimer* m_probe = nullptr;
    bool m_lost = false;
};
