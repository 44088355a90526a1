/*
 * Compares the tables of an SQLite file with those the program's own schema makes, and can copy a
 * file's rows into a freshly made one. referenceColumns supplies the wanted columns to both jobs;
 * the audit lists differences as sentence fragments, which refusalText and dataOnlyQuestion turn
 * into messages. copyDataOnly attaches the received file to a new database and copies by column
 * name, and replaceWithDataOnly does that in a temporary folder before handing over the result.
 * Problems are not failures: the audit returns true with the list filled, and false when it could
 * not look.
 */
#include "data/SchemaAudit.h"

#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlHelpers.h"
#include "data/TransactionScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

namespace SchemaAudit {
namespace {

// readColumns fills this by position in a braced list, so a change in the order of the fields must
// be made there too.
struct Column
{
    QString name;
    bool notNull = false;
    QString defaultSql; // as PRAGMA table_info gives it; empty when there is none
    bool primaryKey = false;
};

using TableColumns = QHash<QString, QList<Column>>; // by lower-case table name

// The tables a file must have, and those the program deletes from or makes itself.
QStringList programTables(bool trips)
{
    // These names are compared as they stand with lower-cased names from a file, so one written
    // with a capital letter would not be found.
    QStringList tables = DatabaseSchema::requiredTableNames(trips);
    if (trips)
        tables << QStringLiteral("trip_trailers") << QStringLiteral("trip_detail_items")
               << QStringLiteral("settlement_import_log");
    return tables;
}

// Columns of the program's tables that a user's file may lack: the program adds the first two in place,
// and of the trailers it only ever deletes by trip_id; a location is found by its code.
bool mayBeMissing(const QString& table, const QString& column)
{
    if (table == QLatin1String("trip_stops"))
        return column == QLatin1String("has_appointment_window") || column == QLatin1String("appt_latest");
    if (table == QLatin1String("trip_trailers"))
        return column != QLatin1String("trip_id");
    if (table == QLatin1String("locations"))
        return column == QLatin1String("id");
    return false;
}

bool readColumns(QSqlDatabase& db, const QString& schema, const QString& table, QList<Column>& columns,
                 QString& errorText)
{
    columns.clear();
    QSqlQuery query(db);
    // the table names are the program's own, never the file's
    if (!query.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".table_info(\"") + table +
                    QStringLiteral("\")")))
        return SqlHelpers::fail(query, errorText);
    while (query.next())
        columns << Column{query.value(1).toString(), query.value(3).toInt() != 0,
                          query.value(4).isNull() ? QString() : query.value(4).toString(),
                          query.value(5).toInt() != 0};
    return true;
}

// The program's own tables as its own schema makes them, read once from an empty database in memory.
TableColumns referenceColumns(bool trips)
{
    // a worker's check and the window's look at a file may both want them first: one builds, on one
    // connection
    static QMutex building;
    const QMutexLocker lock(&building);
    static TableColumns tables[2];
    static bool built[2] = {false, false};
    TableColumns& result = tables[trips ? 1 : 0];
    // Once built, a set is not written again, so the reference handed out stays good after the
    // lock is released.
    if (built[trips ? 1 : 0])
        return result;
    // Both sets are built under this one connection name; the lock keeps two builds from claiming
    // it at once.
    const QString name = QStringLiteral("schema_reference_connection");
    QString error;
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(name, QStringLiteral(":memory:"), error);
    if (db.isOpen() && (trips ? DatabaseSchema::createTripsSchema(db, error)
                              : DatabaseSchema::createLocationsSchema(db, error))) {
        for (const QString& table : programTables(trips)) {
            QList<Column> columns;
            if (readColumns(db, QStringLiteral("main"), table, columns, error))
                result.insert(table, columns);
        }
        // The set is marked built only when it has an entry for each program table; otherwise the
        // next call builds again from a new in-memory database.
        built[trips ? 1 : 0] = result.size() == programTables(trips).size();
    }
    DatabaseLocator::removeShortLivedConnection(db, name);
    return result;
}

// Ignores case as SQLite does for column names, so TRIP_ID finds trip_id. The pointer leads into
// the list passed in, so that list must outlive it and stay unchanged.
const Column* findColumn(const QList<Column>& columns, const QString& name)
{
    for (const Column& column : columns)
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

// A name from the file, as a message may show it: no line breaks, not longer than a line.
QString shown(const QString& name)
{
    QString text;
    for (const QChar c : name)
        text += c.isPrint() ? c : QChar(u'?');
    // A name of 61 characters becomes its first 57 and three dots, 60 in all; the quote marks come
    // on top.
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString fileNameOf(bool trips)
{
    return trips ? DatabaseLocator::kTripsFileName : DatabaseLocator::kLocationsFileName;
}

// Doubles inner quote marks, as SQL wants in a quoted identifier: a"b becomes "a""b". The name is
// copied first because replace works in place.
QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

namespace {

// Each problem is written without a subject or a full stop, since refusalText puts the file name
// before it and the stop after it.
bool auditTables(QSqlDatabase& db, bool trips, QStringList& problems, QString& errorText)
{
    problems.clear();
    errorText.clear();
    if (!DatabaseLocator::requireOpen(db, errorText, QStringLiteral("Database is not open.")))
        return false;
    QSqlQuery query(db);
    // Descending type order gives views, then triggers, then tables, each by name, so the same
    // file yields its problems in the same order each time.
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE type IN "
                                   "('table','view','trigger') ORDER BY type DESC, name")))
        return SqlHelpers::fail(query, errorText);
    QStringList tables;
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = query.value(1).toString();
        // A table the program does not know is gathered here but not reported; the list serves
        // only to see which program tables are there.
        if (type == QLatin1String("table"))
            tables << name.toLower();
        else
            // the program makes neither: a trigger runs at a write, and a view in place of a table takes
            // the program's writes through a trigger of its own
            problems << QStringLiteral("holds a %1 %2 that this program did not make; it could change your "
                                       "data when you save")
                            .arg(type, shown(name));
    }
    query.finish();

    const TableColumns& reference = referenceColumns(trips);
    // With nothing to compare against, the file's own columns would all look foreign, so this
    // counts as a failure to look and not as a problem of the file.
    if (reference.isEmpty()) {
        errorText = QStringLiteral("The program's own schema could not be read.");
        return false;
    }
    for (const QString& table : programTables(trips)) {
        // A program table that is absent altogether is not reported here; only tables the file has
        // are compared.
        if (!tables.contains(table))
            continue;
        QList<Column> present;
        if (!readColumns(db, QStringLiteral("main"), table, present, errorText))
            return false;
        const QList<Column> wanted = reference.value(table);
        QStringList missing;
        for (const Column& column : wanted)
            if (!findColumn(present, column.name) && !mayBeMissing(table, column.name))
                missing << column.name;
        constexpr int kNamed = 6;
        // With 9 columns missing, the first 6 are named and "3 more" follows as a seventh entry.
        // The count still comes from the full list, because the assignment happens last.
        if (missing.size() > kNamed)
            missing = missing.mid(0, kNamed) << QStringLiteral("%1 more").arg(missing.size() - kNamed);
        if (missing.size() == 1)
            problems << QStringLiteral(
                            "has a table %1 without the column %2, which this program needs; saving "
                            "would fail")
                            .arg(table, missing.first());
        else if (!missing.isEmpty())
            problems << QStringLiteral(
                            "has a table %1 without the columns %2, which this program needs; saving "
                            "would fail")
                            .arg(table, missing.join(QStringLiteral(", ")));
        for (const Column& column : present)
            if (!findColumn(wanted, column.name) && column.notNull && column.defaultSql.isEmpty() &&
                !column.primaryKey)
                problems << QStringLiteral(
                                "has a column %1 in its table %2 that must be filled and that this "
                                "program does not fill; saving would fail")
                                .arg(shown(column.name), table);
    }
    return true;
}

} // namespace

bool findProblems(QSqlDatabase& db, bool trips, QStringList& problems, QString& errorText)
{
    return auditTables(db, trips, problems, errorText);
}

// The read-only option makes a missing file an error where SQLite would otherwise create an empty
// database, and the busy timeout lets the look wait for another program's lock.
bool findProblemsInFile(const QString& path, bool trips, QStringList& problems, QString& errorText)
{
    problems.clear();
    errorText.clear();
    const QString name = QStringLiteral("schema_audit_connection");
    QSqlDatabase db = DatabaseLocator::openShortLivedConnection(
        name, path,
        QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
            .arg(DatabaseFileTransfer::kBusyTimeoutMs),
        errorText);
    const bool ok = db.isOpen() && findProblems(db, trips, problems, errorText);
    DatabaseLocator::removeShortLivedConnection(db, name);
    return ok;
}

QString refusalText(bool trips, const QStringList& problems)
{
    // Seven problems give five lines and then "(2 more of the same kind.)"; an empty list gives an
    // empty text.
    constexpr int kShown = 5;
    QStringList lines;
    for (int i = 0; i < problems.size() && i < kShown; ++i)
        lines << fileNameOf(trips) + QLatin1Char(' ') + problems.at(i) + QLatin1Char('.');
    if (problems.size() > kShown)
        lines << QStringLiteral("(%1 more of the same kind.)").arg(problems.size() - kShown);
    return lines.join(QLatin1Char('\n'));
}

QString dataOnlyQuestion(bool trips, const QStringList& problems)
{
    return refusalText(trips, problems) + QStringLiteral(" Import only the data?");
}

namespace {

// read-only through its URI: the file from elsewhere is read, never written, not even rolled back
bool attachReceived(QSqlDatabase& db, const QString& source, QString& errorText)
{
    // Full encoding turns a '?' or '#' in the path into %3F or %23, which would otherwise end the
    // path inside a URI; the mode is appended afterwards so that its own question mark keeps its
    // meaning. The connection must have been opened with QSQLITE_OPEN_URI, or SQLite takes the
    // whole text for a plain file name.
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=ro");
    return SqlHelpers::execBound(db, QStringLiteral("ATTACH DATABASE ? AS received"), {uri}, errorText);
}

// Copies the columns of one table that both files know, a NULL where the program wants a value taking
// the program's default; a table with none of them is left empty.
bool copyTable(QSqlDatabase& db, const QString& table, const QList<Column>& wanted, QString& errorText)
{
    QList<Column> sourceColumns;
    if (!readColumns(db, QStringLiteral("received"), table, sourceColumns, errorText))
        return false;
    QStringList targets;
    QStringList values;
    // Walks the program's columns, not the file's: a column only the file has is left behind, and
    // one only the program has is not named in the insert, so SQLite fills it with its default or
    // NULL.
    for (const Column& column : wanted) {
        const Column* found = findColumn(sourceColumns, column.name);
        if (!found)
            continue;
        // Targets and values grow together, so the same position in both belongs to one column.
        // The target has the program's spelling and the value the file's. A NOT NULL column qty
        // with default 0 is read as COALESCE("qty", 0).
        targets << quoted(column.name);
        // a NULL where the program's table wants a value takes the program's default
        values << (column.notNull && !column.defaultSql.isEmpty()
                       ? QStringLiteral("COALESCE(") + quoted(found->name) + QStringLiteral(", ") +
                             column.defaultSql + QLatin1Char(')')
                       : quoted(found->name));
    }
    if (targets.isEmpty())
        return true;
    QSqlQuery copy(db);
    // SQLite ignores case in table names too, so the lower-case name finds a table the file spells
    // Trips. A row that breaks a constraint fails the insert, and the false travels up to
    // copyDataOnly, which deletes the unfinished target.
    if (!copy.exec(QStringLiteral("INSERT INTO main.") + table + QStringLiteral(" (") +
                   targets.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                   values.join(QStringLiteral(", ")) + QStringLiteral(" FROM received.") + quoted(table))) {
        errorText =
            QStringLiteral("The rows of %1 could not be copied: %2")
                .arg(table, copy.lastError().databaseText().isEmpty() ? copy.lastError().text()
                                                                      : copy.lastError().databaseText());
        return false;
    }
    return true;
}

// Every program table the received file has, copied in one transaction.
bool copyReceivedTables(QSqlDatabase& db, bool trips, const TableColumns& reference, QString& errorText)
{
    QSqlQuery query(db);
    // Views count here as well: where the file offers a view under a program table's name, its
    // rows are copied into the real table.
    if (!query.exec(QStringLiteral("SELECT lower(name) FROM received.sqlite_master WHERE type IN "
                                   "('table','view')")))
        return SqlHelpers::fail(query, errorText);
    QStringList present;
    while (query.next())
        present << query.value(0).toString();
    query.finish();
    TransactionScope transaction(db);
    if (!transaction.isActive()) {
        errorText = transaction.errorText();
        return false;
    }
    // A table the file lacks stays as the new schema made it. The commit is reached only when no
    // copy has failed.
    for (const QString& table : programTables(trips)) {
        if (present.contains(table) && !copyTable(db, table, reference.value(table), errorText))
            return false;
    }
    return transaction.commit(errorText);
}

// SQLite keeps its rollback journal, write-ahead log and shared memory beside the database under
// these suffixes, and one left behind could be taken for that of a later file of the same name.
// Files that are not there are passed over without an error.
void removeDatabaseFiles(const QString& path)
{
    QFile::remove(path);
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

bool copyDataOnly(const QString& source, const QString& cleanTarget, bool trips, QString& errorText)
{
    errorText.clear();
    // This refusal also protects a file that was there before: the removal after a failed copy can
    // then only hit a target made by this call.
    if (QFileInfo::exists(cleanTarget)) {
        errorText = QStringLiteral("The file for the data already exists:\n") + cleanTarget;
        return false;
    }
    bool created = false;
    if (!DatabaseSchema::createDatabaseFileIfMissing(cleanTarget, trips, &created, errorText))
        return false;
    const TableColumns& reference = referenceColumns(trips);
    const QString name = QStringLiteral("schema_data_only_connection");
    bool ok = false;
    {
        QSqlDatabase db = DatabaseLocator::openShortLivedConnection(
            name, cleanTarget, QStringLiteral("QSQLITE_OPEN_URI"), errorText);
        const bool attached = db.isOpen() && !reference.isEmpty() && attachReceived(db, source, errorText);
        if (attached) {
            ok = copyReceivedTables(db, trips, reference, errorText);
            // Runs after the copy's transaction has ended, since SQLite does not detach a database
            // still in use. The statement lives in this block so that it is gone before the
            // connection is removed. Its result is not looked at, as closing the connection drops
            // the attachment too.
            QSqlQuery detach(db);
            detach.exec(QStringLiteral("DETACH DATABASE received"));
        } else if (errorText.isEmpty()) {
            // An empty reference skips the attach without setting any text, so the reason is given
            // here; a text already set is kept.
            errorText = QStringLiteral("The program's own schema could not be read.");
        }
        DatabaseLocator::removeShortLivedConnection(db, name);
    }
    // Comes after the connection has been given up, because Windows does not delete a database
    // file SQLite still holds open.
    if (!ok)
        removeDatabaseFiles(cleanTarget);
    return ok;
}

// The target is not touched until the copy is complete, since a failed copy returns before the
// replacement. The scratch folder and the clean file in it are deleted when this function returns,
// whichever way it ends.
bool replaceWithDataOnly(const QString& source, const QString& target, bool trips, const QDateTime& now,
                         QString& errorText)
{
    errorText.clear();
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/quillmere-data-XXXXXX"));
    if (!scratch.isValid()) {
        errorText = QStringLiteral("No temporary folder could be made: ") + scratch.errorString();
        return false;
    }
    // A fresh folder ensures that no file of this name exists yet, which copyDataOnly requires.
    const QString clean = scratch.filePath(fileNameOf(trips));
    QString cause;
    if (!copyDataOnly(source, clean, trips, cause)) {
        errorText = QStringLiteral("Could not copy the data of:\n") + source + QStringLiteral("\n\n") + cause;
        return false;
    }
    return DatabaseFileTransfer::replaceDatabaseFileAt(clean, target, now, errorText);
}

} // namespace SchemaAudit
