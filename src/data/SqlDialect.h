#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlQuery;

// The pieces of SQL that differ between storages, in one place. Repositories build their statements
// from these instead of writing a storage's own words (COLLATE NOCASE, GLOB, INSERT OR IGNORE, CAST AS
// REAL, date(), PRAGMA, lastInsertId) into their text. The dialect is taken from the connection, so a
// second storage only adds its forms here.
class SqlDialect
{
public:
    enum class Kind { Sqlite };

    static SqlDialect of(const QSqlDatabase& db);
    Kind kind() const { return m_kind; }

    // A stored figure as an 8-byte double, NULL read as 0: what storedNumber() gives in C++.
    QString number(const QString& expression) const;
    // A stored figure as an 8-byte double, NULL kept NULL.
    QString numberOrNull(const QString& expression) const;
    // An ORDER BY term that ignores letter case (ASCII), e.g. "name COLLATE NOCASE".
    QString orderNoCase(const QString& expression) const;
    // "a = b" ignoring letter case (ASCII).
    QString equalsNoCase(const QString& left, const QString& right) const;
    // True when the text of expression is exactly four digits.
    QString isFourDigits(const QString& expression) const;
    // A "MM/dd/yyyy" text as a comparable date ("yyyy-MM-dd"), NULL when it is no date.
    QString usDateAsIsoDate(const QString& expression) const;
    // An insert that skips a row whose unique key is taken: prefix + " table (...) VALUES (...)" + suffix.
    QString insertOrIgnorePrefix() const;
    QString insertOrIgnoreSuffix() const;
    // The clause that makes an insert give the new row's id (empty where the driver keeps it itself),
    // and the id the executed insert gave.
    QString returningId(const QString& column = QStringLiteral("id")) const;
    QVariant newId(QSqlQuery& executedInsert) const;
    // How long a statement waits for another program's lock before it fails.
    bool setBusyTimeout(QSqlDatabase& db, int milliseconds, QString& errorText) const;
    // The current moment as the stored "yyyy-MM-dd HH:mm:ss" text (UTC), for a created_at column.
    QString currentDateTime() const;

private:
    explicit SqlDialect(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};
