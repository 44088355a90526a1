/*
 * Keeps one database connection subscribed to the change channel and turns what arrives on it into
 * signals. listen() stores the connection details and starts a one-second timer before it calls
 * open(), so probe() can repeat a failed attempt from those stored details. m_lost is shared
 * between probe() and isListening(), and it makes a loss be reported once, and restored() follow
 * only a reported loss.
 */
#include "data/ChangeNotices.h"

#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"
#include "data/SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

// The object's address in hexadecimal goes into the connection name, because Qt keeps connections
// by name and two live listeners must not share one.
ChangeNotices::ChangeNotices(QObject* parent)
    : QObject(parent), m_name(QStringLiteral("quillmere_change_notices_%1").arg(quintptr(this), 0, 16)),
      m_probe(new QTimer(this))
{
    m_probe->setInterval(1000);
    connect(m_probe, &QTimer::timeout, this, &ChangeNotices::probe);
}

ChangeNotices::~ChangeNotices()
{
    stop();
}

bool ChangeNotices::listen(const QString& connectionString, const QString& password, const QString& ownWindow,
                           QString& errorText)
{
    stop();
    m_connectionString = connectionString;
    m_password = password;
    m_ownWindow = ownWindow;
    // a listener that cannot connect yet keeps trying, as one that lost its server does
    m_probe->start();
    return open(errorText);
}

bool ChangeNotices::open(QString& errorText)
{
    // The old connection goes first, since the new one takes the same name.
    closeConnection();
    if (!DatabaseLocator::openServerConnection(m_db, m_name, m_connectionString, m_password,
                                               PostgresSchema::kTripsSchema, errorText))
        return false;
    QSqlDriver* driver = m_db.driver();
    if (!driver->subscribeToNotification(SqlDialect::changeChannel())) {
        errorText = driver->lastError().text();
        closeConnection();
        return false;
    }
    // The handler hangs on this connection's driver, so each successful open() has to connect it
    // anew.
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource, const QVariant& payload) {
                received(name, payload);
            });
    return true;
}

void ChangeNotices::stop()
{
    m_probe->stop();
    m_connectionString.clear();
    m_password.clear();
    m_lost = false;
    closeConnection();
}

void ChangeNotices::closeConnection()
{
    // Cut before the driver goes away, so no notice reaches received() while the connection is
    // closing.
    if (m_db.isValid() && m_db.driver())
        disconnect(m_db.driver(), nullptr, this, nullptr);
    DatabaseLocator::closeNamedConnection(m_db, m_name);
}

bool ChangeNotices::isListening() const
{
    return m_db.isValid() && m_db.isOpen() && !m_lost;
}

void ChangeNotices::received(const QString& name, const QVariant& payload)
{
    if (name != SqlDialect::changeChannel())
        return;
    // "schema window": the schema the commit changed, and the window that made it
    const QString text = payload.toString();
    // "trips w1" splits at index 5 into schema "trips" and window "w1"; a payload without a space
    // is all schema and has an empty window.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QString schema = space < 0 ? text : text.left(space);
    const QString window = space < 0 ? QString() : text.mid(space + 1);
    // With an empty m_ownWindow nothing is filtered, so this window's own commits are announced
    // too.
    if (!m_ownWindow.isEmpty() && window == m_ownWindow)
        return;
    emit changed(schema);
}

void ChangeNotices::probe()
{
    if (m_connectionString.isEmpty())
        return;
    if (m_db.isValid()) {
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("SELECT 1"))) {
            if (m_lost) {
                m_lost = false;
                emit restored();
            }
            return;
        }
        // the driver closes a connection it found broken
        const QString reason = m_db.isOpen()
                                   ? query.lastError().text()
                                   : QStringLiteral("The connection to the office database was lost.");
        // Later failed probes skip this block, so connectionLost is not repeated every second.
        if (!m_lost) {
            m_lost = true;
            DatabaseLocator::markServerConnectionsLost();
            emit connectionLost(reason);
        }
    }
    // the server may be back: listen again on a new connection, quietly until it is
    QString errorText;
    // A first connection that succeeds late emits nothing here unless m_lost was set before.
    if (open(errorText) && m_lost) {
        m_lost = false;
        emit restored();
    }
}
