#pragma once

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class QSqlDriver;

// A read statement kept prepared between runs: opening a trip runs the same few reads each time, and
// preparing them again took as long as reading the rows. The statement is prepared anew when the
// connection changed (another file, or the same one opened again) and once more when a kept statement
// fails, so a schema changed under it reads as a fresh statement would.
class PreparedRead
{
public:
    explicit PreparedRead(QString sql);

    // Binds the values in order and executes; false with the query's error when it failed.
    bool exec(QSqlDatabase& db, const QVariantList& binds);
    // The rows of the last exec; call finish() after reading, so the statement holds no lock.
    QSqlQuery& query() { return m_query; }
    QString errorText() const;

private:
    bool prepare(QSqlDatabase& db);
    bool run(const QVariantList& binds);

    QString m_sql;
    QSqlQuery m_query;
    QPointer<QSqlDriver> m_driver;
    bool m_prepared = false;
    QString m_prepareError;
};
