#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A database file from elsewhere is data, never code. Its schema is compared with the program's own
// before it is imported, restored or opened: a trigger or view the program did not make could change
// the driver's data at the next save, and a table of the program's whose columns the program cannot
// use would make every save fail. Such a file can still come in as data only: the rows of the program's
// tables copied into a fresh file made by the program's own schema.
namespace SchemaAudit {

// One sentence per thing the program did not make or cannot use, each ending without a period:
// "holds a trigger 'w' that this program did not make". Empty when the schema is the program's own.
// False with errorText when the schema cannot be read.
bool findProblems(QSqlDatabase& db, bool trips, QStringList& problems, QString& errorText);
// The same on a file, opened read-only for the look.
bool findProblemsInFile(const QString& path, bool trips, QStringList& problems, QString& errorText);

// "trips.db holds a trigger 'w' that this program did not make; it could change your data when you
// save." for the problems findProblems gave (the first few, and how many more).
QString refusalText(bool trips, const QStringList& problems);
// The question before data only: the refusal followed by "Import only the data?".
QString dataOnlyQuestion(bool trips, const QStringList& problems);

// Writes a fresh file at cleanTarget (which must not exist) with the program's schema and copies into it
// the rows of the program's tables and the columns the program knows. The source is only read.
bool copyDataOnly(const QString& source, const QString& cleanTarget, bool trips, QString& errorText);

// Replaces target by the data of source (which may be target itself): a clean copy is made in a
// temporary folder and put in place through the safe import, so target keeps its timestamped safety
// backup and a failure leaves it as it was.
bool replaceWithDataOnly(const QString& source, const QString& target, bool trips, const QDateTime& now,
                         QString& errorText);

} // namespace SchemaAudit
