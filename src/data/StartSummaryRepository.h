#pragma once

#include <QSqlDatabase>
#include <QString>

// What the start screen tells about the open files. Every read only informs: a table that is missing or
// cannot be read gives -1 or an empty text, never an error.
namespace StartSummaryRepository {

// The rows of a table; -1 when the name is no plain table name, or the table is missing or unreadable.
int countRows(QSqlDatabase& db, const QString& table);
// Whether a table holds any row, without counting them: 1, 0, or -1 as countRows.
int anyRows(QSqlDatabase& db, const QString& table);
// The latest payweek among the trips (by date for "MM/dd/yyyy" texts, the newest trip among equals),
// trimmed; empty when no trip has one.
QString latestPayweek(QSqlDatabase& db);
// The trip number of the newest trip that has one, trimmed.
QString latestTripNumber(QSqlDatabase& db);
// The statements behind latestPayweek and latestTripNumber, so that their query plans can be read.
QString latestPayweekStatement();
QString latestTripNumberStatement();
// A short wait for another program's lock, so that a locked file shows "Not available" soon.
void waitBrieflyForLocks(QSqlDatabase& db);

} // namespace StartSummaryRepository
