/*
 * Runs one SQL read repeatedly on a statement that is prepared again only when the kept one cannot
 * serve.
 */
#include "trips/PreparedRead.h"

#include <QSqlDriver>
#include <QSqlError>

#include <utility>

PreparedRead::PreparedRead(QString sql) : m_sql(std::move(sql)) {}

bool PreparedRead::prepare(QSqlDatabase& db)
{
    m_query = QSqlQuery(db);
    // Rows are read once from first to last, so Qt need not cache them.
    m_query.setForwardOnly(true);
    m_driver = db.driver();
    m_prepared = m_query.prepare(m_sql);
    m_prepareError = m_prepared ? QString() : m_query.lastError().text();
    return m_prepared;
}

bool PreparedRead::run(const QVariantList& binds)
{
    for (int i = 0; i < binds.size(); ++i)
        m_query.bindValue(i, binds.at(i));
    return m_query.exec();
}

bool PreparedRead::exec(QSqlDatabase& db, const QVariantList& binds)
{
    // The guarded pointer turns null when its driver is destroyed, which also counts as a changed
    // connection.
    const bool kept = m_prepared && m_driver && m_driver == db.driver() && db.isOpen();
    if (kept && run(binds))
        return true;
    // a kept statement that fails (closed with its connection, or its tables changed) is prepared again
    if (!prepare(db))
        return false;
    if (run(binds))
        return true;
    // Makes the next exec prepare afresh; errorText now gives the execution error.
    m_prepared = false;
    return false;
}

QString PreparedRead::errorText() const
{
    return m_prepareError.isEmpty() ? m_query.lastError().text() : m_prepareError;
}
