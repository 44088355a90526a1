#pragma once

#include <QSqlDatabase>
#include <QString>

// One transaction around a user action that writes several statements: it begins on construction and
// rolls back in its destructor unless commit() succeeded, so no early return can leave half a change.
class TransactionScope
{
public:
    explicit TransactionScope(QSqlDatabase& db);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    // False when the transaction could not begin; errorText() says why.
    bool isActive() const { return m_active; }
    const QString& errorText() const { return m_beginError; }

    // Begins a transaction on db; on the office database, a connection the server dropped connects anew
    // first (the next action after the server is back carries on). False with the driver's reason.
    static bool begin(QSqlDatabase& db, QString& errorText);

    // Commits; on failure rolls back and puts the driver's reason into errorText.
    bool commit(QString& errorText);
    void rollback();

private:
    QSqlDatabase& m_db;
    bool m_active = false;
    qint64 m_changesAtBegin = -1;
    QString m_beginError;
};
