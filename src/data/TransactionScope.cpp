#include "data/TransactionScope.h"

#include "data/DatabaseChecks.h"
#include "data/DatabaseLocator.h"
#include "data/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// rows written through this connection since it opened: tells a transaction that wrote from one that read.
// The damage check is of a file: a server connection has none to wait for.
qint64 totalChanges(QSqlDatabase& db)
{
    if (SqlDialect::of(db).kind() != SqlDialect::Kind::Sqlite)
        return 0;
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT total_changes()")) && query.next() ? query.value(0).toLongLong()
                                                                                : -1;
}

} // namespace

TransactionScope::TransactionScope(QSqlDatabase& db) : m_db(db)
{
    // a connection to the office database that broke connects anew: the next action carries on
    if (!DatabaseLocator::reconnectIfLost(m_db, m_beginError))
        return;
    if (!m_db.isValid() || !m_db.isOpen()) {
        m_beginError = QStringLiteral("Trips database is not open.");
        return;
    }
    // a file another window has open: said before any statement, in words instead of the driver's
    const QString readOnly = DatabaseLocator::readOnlyReasonOf(m_db.databaseName());
    if (!readOnly.isEmpty()) {
        m_beginError =
            readOnly + QStringLiteral(" This window only reads it: make the change in that window.");
        return;
    }
    m_active = begin(m_db, m_beginError);
    if (m_active)
        m_changesAtBegin = totalChanges(m_db);
}

bool TransactionScope::begin(QSqlDatabase& db, QString& errorText)
{
    if (db.transaction())
        return true;
    errorText = db.lastError().text();
    // the office database went away and may be back: the next action connects again
    QString reconnectError;
    if (SqlDialect::of(db).kind() != SqlDialect::Kind::Postgres ||
        !DatabaseLocator::reconnectServerConnection(db, reconnectError)) {
        if (!reconnectError.isEmpty())
            errorText = reconnectError;
        return false;
    }
    if (db.transaction())
        return true;
    errorText = db.lastError().text();
    return false;
}

TransactionScope::~TransactionScope()
{
    rollback();
}

bool TransactionScope::commit(QString& errorText)
{
    if (!m_active) {
        errorText = m_beginError.isEmpty() ? QStringLiteral("No transaction is active.") : m_beginError;
        return false;
    }
    // a write waits for the running damage check of its file, and never goes into a file it found damaged
    if (totalChanges(m_db) != m_changesAtBegin) {
        const QString refusal = DatabaseChecks::refusalBeforeWrite(m_db.databaseName());
        if (!refusal.isEmpty()) {
            errorText = refusal;
            rollback();
            return false;
        }
    }
    // the other windows on the office database learn of the change when, and only if, it commits
    if (!SqlDialect::of(m_db).sendChangeNotice(m_db, errorText)) {
        rollback();
        return false;
    }
    if (m_db.commit()) {
        m_active = false;
        return true;
    }
    errorText = m_db.lastError().text();
    rollback();
    return false;
}

void TransactionScope::rollback()
{
    if (!m_active)
        return;
    // Cleared before the call, so the destructor does not roll back again after a failed commit or
    // an explicit rollback.
    m_active = false;
    m_db.rollback();
}
