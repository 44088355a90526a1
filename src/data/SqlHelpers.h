#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// The few statement helpers every repository and writer shares.
namespace SqlHelpers {

// Puts the driver's own reason for a failed statement into errorText; always false.
bool fail(const QSqlQuery& query, QString& errorText);

// True when db is open and holds a table of that name.
bool tableExists(QSqlDatabase& db, const QString& table);

// On the office database the program's tables and indexes are made when it is set up, and its logins may
// not drop them: one seen once on a connection is there for the connection's life, and a refresh need not
// ask the server again (each question is a round trip). On the files, whose tables a restore or another
// program may change, nothing is remembered and seenBefore is always false.
bool seenBefore(const QSqlDatabase& db, const QString& objectName);
void rememberSeen(const QSqlDatabase& db, const QString& objectName);

// Prepares sql on query, binds the values in order and runs it. A statement that does not prepare reports
// the driver's reason, never Qt's "Parameter count mismatch" from the execution that follows.
bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values, QString& errorText);
// The same on a query of its own, for statements that return nothing.
bool execBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString& errorText);

} // namespace SqlHelpers
