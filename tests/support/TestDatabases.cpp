/*
 * Gives each test its own directory with private copies of the trips and locations databases, plus
 * helpers to fill, query and damage them. The schema is created once per process and copied as
 * files, so a fixture costs two file copies rather than two schema builds. Connections open on
 * first use under generated names and are closed when the fixture goes away. The SQL helpers share
 * one prepare, bind and run step that records a test failure itself; callers see the failure only
 * through the return value.
 */
#include "support/TestDatabases.h"

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <atomic>

namespace {

// One counter serves all prefixes, so a number is never reused within a process.
std::atomic<int> g_connectionCounter{0};

// Qt keys connections by name across the whole process, and adding a name twice replaces the
// earlier connection. The number keeps fixtures that live at the same time apart: the first call
// with "fixture_trips_" gives "fixture_trips_1".
QString uniqueName(const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(++g_connectionCounter);
}

// The empty schema is built once and copied for every fixture.
struct SchemaTemplate
{
    QTemporaryDir dir;
    bool ok = false;
    SchemaTemplate()
    {
        QString error;
        // The chain stops at the first failure, leaving its message in error. The result is kept
        // and never retried, so one failed build makes every fixture that wants files invalid.
        ok = dir.isValid() &&
             DatabaseSchema::createDatabaseFileIfMissing(dir.filePath(QStringLiteral("trips.db")), true,
                                                         nullptr, error) &&
             DatabaseSchema::createDatabaseFileIfMissing(dir.filePath(QStringLiteral("locations.db")), false,
                                                         nullptr, error);
        if (!ok)
            qWarning("could not build the schema template: %s", qPrintable(error));
    }
};

SchemaTemplate& schemaTemplate()
{
    // Built on the first call, and its temporary directory lasts until the process exits, so later
    // fixtures can still copy from it.
    static SchemaTemplate instance;
    return instance;
}

// qFail records the failure but does not leave the test function, unlike the QVERIFY macros. The
// false result is what lets a caller stop before it reads from a query that never ran.
bool prepareAndBind(QSqlQuery& query, const QString& sql, const QVariantList& binds)
{
    // the server prepares no CREATE or DROP: a statement without values runs as it is there
    if (binds.isEmpty() && query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        if (query.exec(sql))
            return true;
        QTest::qFail(qPrintable(QStringLiteral("exec failed: ") + sql + QStringLiteral(" : ") +
                                query.lastError().text()),
                     __FILE__, __LINE__);
        return false;
    }
    if (!query.prepare(sql)) {
        QTest::qFail(qPrintable(QStringLiteral("prepare failed: ") + sql + QStringLiteral(" : ") +
                                query.lastError().text()),
                     __FILE__, __LINE__);
        return false;
    }
    // Values bind by position from 0, so their order must match the order of the placeholders in
    // the SQL.
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    if (!query.exec()) {
        QTest::qFail(qPrintable(QStringLiteral("exec failed: ") + sql + QStringLiteral(" : ") +
                                query.lastError().text()),
                     __FILE__, __LINE__);
        return false;
    }
    return true;
}

} // namespace

// Without files the fixture is just an empty directory, and validity then depends on the directory
// alone. With files, both copies must also succeed.
TestDatabases::TestDatabases(bool withFiles)
{
    m_valid = m_dir.isValid();
    if (!m_valid || !withFiles)
        return;
    SchemaTemplate& source = schemaTemplate();
    m_valid = source.ok && QFile::copy(source.dir.filePath(QStringLiteral("trips.db")), tripsPath()) &&
              QFile::copy(source.dir.filePath(QStringLiteral("locations.db")), locationsPath());
}

TestDatabases::~TestDatabases()
{
    // Runs before the members are destroyed, so the connections are closed while the directory
    // still exists.
    closeConnections();
}

QString TestDatabases::tripsPath() const
{
    return filePath(QStringLiteral("trips.db"));
}

QString TestDatabases::locationsPath() const
{
    return filePath(QStringLiteral("locations.db"));
}

QString TestDatabases::filePath(const QString& name) const
{
    return QDir(m_dir.path()).absoluteFilePath(name);
}

QSqlDatabase& TestDatabases::trips()
{
    if (!m_trips.isOpen()) {
        m_tripsName = uniqueName("fixture_trips_");
        QString error;
        if (!DatabaseLocator::openNamedConnection(m_trips, m_tripsName, tripsPath(), error))
            QTest::qFail(qPrintable(QStringLiteral("fixture could not open trips.db: ") + error), __FILE__,
                         __LINE__);
    }
    return m_trips;
}

// A second connection to the same trips file, where SQLite gives up on a lock after about 20
// milliseconds. A test can hold a lock through trips() and see the busy error here without a long
// wait.
QSqlDatabase& TestDatabases::shortWaitTrips()
{
    if (!m_shortWait.isOpen()) {
        m_shortWaitName = uniqueName("fixture_short_wait_");
        QString error;
        if (!DatabaseLocator::openNamedConnection(m_shortWait, m_shortWaitName, tripsPath(), error) ||
            !Fixture::exec(m_shortWait, QStringLiteral("PRAGMA busy_timeout = 20")))
            QTest::qFail(qPrintable(QStringLiteral("fixture could not open trips.db again: ") + error),
                         __FILE__, __LINE__);
    }
    return m_shortWait;
}

QSqlDatabase& TestDatabases::locations()
{
    if (!m_locations.isOpen()) {
        m_locationsName = uniqueName("fixture_locations_");
        QString error;
        if (!DatabaseLocator::openNamedConnection(m_locations, m_locationsName, locationsPath(), error))
            QTest::qFail(qPrintable(QStringLiteral("fixture could not open locations.db: ") + error),
                         __FILE__, __LINE__);
    }
    return m_locations;
}

// An empty name marks a connection that was never requested. Clearing the names makes a second
// call, such as the one from the destructor, do nothing.
void TestDatabases::closeConnections()
{
    if (!m_tripsName.isEmpty())
        DatabaseLocator::closeNamedConnection(m_trips, m_tripsName);
    if (!m_locationsName.isEmpty())
        DatabaseLocator::closeNamedConnection(m_locations, m_locationsName);
    if (!m_shortWaitName.isEmpty())
        DatabaseLocator::closeNamedConnection(m_shortWait, m_shortWaitName);
    m_tripsName.clear();
    m_locationsName.clear();
    m_shortWaitName.clear();
}

namespace Fixture {

qint64 insertRow(QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList columns;
    QStringList marks;
    QVariantList binds;
    // The map iterates in key order, and all three lists grow together, so each mark lines up with
    // its column. Keys trip_no and payweek give "(payweek, trip_no) VALUES (?, ?)". The map must
    // hold at least one entry, and the names go into the SQL unquoted.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    const SqlDialect dialect = SqlDialect::of(db);
    QSqlQuery query(db);
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                        columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + QStringLiteral(")") + dialect.returningId();
    if (!prepareAndBind(query, sql, binds))
        return -1;
    // The id is read through the same query that ran the insert; -1 is returned only when that
    // insert failed.
    return dialect.newId(query).toLongLong();
}

qint64 insertTrip(QSqlDatabase& db, const QString& tripNo, const QString& payweek, const QVariantMap& extra)
{
    QVariantMap values{{QStringLiteral("trip_no"), tripNo},   {QStringLiteral("payweek"), payweek},
                       {QStringLiteral("empty_miles"), 0.0},  {QStringLiteral("loaded_miles"), 0.0},
                       {QStringLiteral("total_miles"), 0.0},  {QStringLiteral("linehaul"), 0.0},
                       {QStringLiteral("fusu"), 0.0},         {QStringLiteral("carrier_pct"), 0.0},
                       {QStringLiteral("carrier_make"), 0.0}, {QStringLiteral("total_revenue"), 0.0},
                       {QStringLiteral("total_cost"), 0.0},   {QStringLiteral("net_revenue"), 0.0},
                       {QStringLiteral("cpm"), 0.0},          {QStringLiteral("trip_hours"), 0.0},
                       {QStringLiteral("net_per_hour"), 0.0}, {QStringLiteral("created_at"), QString()}};
    // Inserting an existing key replaces its value, so extra overrides any default, even trip_no:
    // passing total_miles 500.0 replaces the 0.0 and leaves the other zeros.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        values.insert(it.key(), it.value());
    return insertRow(db, QStringLiteral("trips"), values);
}

bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery query(db);
    return prepareAndBind(query, sql, binds);
}

// Returns the first column of the first row. An invalid QVariant means either no row or a failed
// statement; only the latter also records a test failure.
QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery query(db);
    if (!prepareAndBind(query, sql, binds) || !query.next())
        return QVariant();
    return query.value(0);
}

QList<QVariantList> rows(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QList<QVariantList> result;
    QSqlQuery query(db);
    if (!prepareAndBind(query, sql, binds))
        return result;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

// Leaves a view under the table's name whose source is gone, so in SQLite the name still exists
// but reading it fails. For "trips", the data moves to trips_kept, the view trips selects from
// trips_gone, and trips_gone is dropped last because the view is meant to dangle.
bool breakTable(QSqlDatabase& db, const QString& table)
{
    const QString gone = table + QStringLiteral("_gone");
    return exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %1_kept").arg(table)) &&
           exec(db, QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(gone)) &&
           exec(db, QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2").arg(table, gone)) &&
           exec(db, QStringLiteral("DROP TABLE %1").arg(gone));
}

// Replaces existing content and writes the bytes unchanged, with no newline translation. A short
// write counts as failure.
bool writeTextFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

// A failed write ends the whole test process through qFatal, so callers need not check the
// returned path.
QString writeFileIn(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    if (!writeTextFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace Fixture

// The current directory belongs to the whole process, so the old one is saved before the switch
// and restored on destruction. Nested instances unwind in reverse order.
WorkingDirectory::WorkingDirectory(const QString& path) : m_previous(QDir::currentPath())
{
    QDir::setCurrent(path);
}

WorkingDirectory::~WorkingDirectory()
{
    QDir::setCurrent(m_previous);
}
