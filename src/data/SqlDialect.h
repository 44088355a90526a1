#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// The pieces of SQL that differ between storages, in one place. Repositories build their statements
// from these instead of writing a storage's own words (COLLATE NOCASE, GLOB, INSERT OR IGNORE, CAST AS
// REAL, date(), PRAGMA, lastInsertId) into their text. The dialect is taken from the connection: the
// SQLite files, or a PostgreSQL database whose trips and locations tables are reached through each
// connection's search_path (ServerConnection), so table names stay as they are.
class SqlDialect
{
public:
    enum class Kind { Sqlite, Postgres };

    static SqlDialect of(const QSqlDatabase& db);
    // the dialect of the connection the query was made on
    static SqlDialect of(const QSqlQuery& query);
    static SqlDialect ofKind(Kind kind) { return SqlDialect(kind); }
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

    // What a select inside a transaction ends with to lock the rows it reads until the commit, so a second
    // save of the same row waits and then reads what the first one wrote ("" on SQLite: a writer there
    // holds the whole file).
    QString lockRowsSuffix() const;
    // Inside a transaction: waits until no other transaction holds the lock named by key, and holds it
    // until this one ends, so two imports of the same statement check for duplicates one after the other.
    // Nothing on SQLite, where the second writer cannot commit over the first one's snapshot.
    bool lockUntilCommit(QSqlDatabase& db, const QString& key, QString& errorText) const;
    // Before a commit: tells every other window on the office database that this transaction changed
    // rows of the connection's schema, delivered only if the commit succeeds. Nothing on SQLite.
    bool sendChangeNotice(QSqlDatabase& db, QString& errorText) const;
    // The channel the notices go out on, and the setting that names the window sending them.
    static QString changeChannel() { return QStringLiteral("quillmere_changes"); }
    static QString windowSetting() { return QStringLiteral("quillmere.window"); }

    // "expression LIKE pattern" ignoring letter case (ASCII), as the fund names are matched.
    QString likeNoCase(const QString& expression, const QString& pattern) const;
    // The current time as the files store a created_at: "yyyy-MM-dd HH:mm:ss" in UTC.
    QString currentTimestamp() const;
    // A statement that counts the tables (with views: and views) named by its one bound value.
    QString countTablesNamedSql(bool withViews) const;
    // The order rows were written in, for a table whose rows carry no id of their own.
    QString insertionOrder() const;

    // A column of a grouped query that is not grouped: SQLite takes it from a row of the group, the
    // server only takes the group's own key (groupKey, an expression of column).
    QString groupedValue(const QString& column, const QString& groupKey) const;
    // SUM(expression) over the rows in the given order: the server sorts them first, SQLite adds them in
    // the order it reads them (which the caller names), so a figure keeps its last bits on both.
    QString sumInOrder(const QString& expression, const QString& order) const;
    // "expression IS value" as SQLite reads it: true when both are NULL or both equal, never NULL.
    QString isSameAs(const QString& expression, const QString& value) const;
    // A text column read cheaply: SQLite gives each of codes as its 1-based number and any other value
    // as its text; the server, whose column holds one type, gives the text. The caller reads both.
    QString codedText(const QString& column, const QStringList& codes) const;
    // A select (often DISTINCT) ordered by terms over its output names; the server orders such a select
    // only by bare names, so it orders the select's rows from outside.
    QString sortedRows(const QString& select, const QString& orderBy) const;
    // True when two forward-only reads of one connection can be stepped in turn (SQLite); the server's
    // driver streams one result at a time, and a second statement drops the rest of the first.
    bool interleavesReads() const { return m_kind == Kind::Sqlite; }
    // After rows were inserted with ids of their own: the statement that moves the table's identity past
    // them (empty for SQLite, whose AUTOINCREMENT follows the largest id by itself).
    QString identityAfterExplicitIds(const QString& table) const;
    // The last count characters of a text (all of it when it is shorter).
    QString lastCharacters(const QString& expression, int count) const;
    // A condition as the number 1 or 0 (NULL stays NULL), for keys compared with "= 0" and indexed.
    QString truthAsNumber(const QString& condition) const;
    // A statement that finds the index named by its first bound value on the table named by its second.
    QString indexExistsSql() const;
    // The names of the tables (and, when indexes is given, of the indexes) that db holds, as stored.
    bool readTableNames(QSqlDatabase& db, QStringList& tables, QStringList* indexes,
                        QString& errorText) const;
    // The column names of one table in their order; an empty list for a table that is not there.
    bool readColumnNames(QSqlDatabase& db, const QString& table, QStringList& columns,
                         QString& errorText) const;

private:
    explicit SqlDialect(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};
