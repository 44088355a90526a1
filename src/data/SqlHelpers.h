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

// Prepares sql on query, binds the values in order and runs it. A statement that does not prepare reports
// the driver's reason, never Qt's "Parameter count mismatch" from the execution that follows.
bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values, QString& errorText);
// The same on a query of its own, for statements that return nothing.
bool execBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString& errorText);

} // namespace SqlHelpers
