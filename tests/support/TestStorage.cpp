/*
 * Gives a test empty trips and locations tables, on SQLite files or on a PostgreSQL cluster,
 * behind the same accessors. SQLite work is handed to a TestDatabases; the server path takes the
 * database shared by this process, makes its two schemas anew and opens one connection on each.
 * Later calls tell the two apart by whether m_files is set. A server failure is logged as a
 * warning and leaves isValid() false, so check that before using the connections.
 */
#include "support/TestStorage.h"

#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <atomic>

namespace {

// Qt connection names are global to the process, so each server fixture takes its own number: the
// first opens test_storage_trips_1, the second test_storage_trips_2.
std::atomic<int> g_storageCounter{0};

QString serverConnectionString()
{
    return qEnvironmentVariable("QUILLMERE_TEST_PG");
}

// A new empty database on the cluster; its name, or empty with errorText.
QString createDatabase(QString& errorText)
{
    errorText.clear();
    // Half of a random UUID's 32 hex digits keeps test processes that share a cluster from picking
    // the same name.
    const QString candidate =
        QStringLiteral("quillmere_test_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString connection = QStringLiteral("test_storage_admin");
    {
        QSqlDatabase admin;
        if (DatabaseLocator::openServerConnection(admin, connection, serverConnectionString(), QString(),
                                                  QStringLiteral("public"), errorText)) {
            QSqlQuery query(admin);
            // a name made here of letters and digits: no value of anyone's in it
            if (!query.exec(QStringLiteral("CREATE DATABASE ") + candidate))
                errorText = query.lastError().text();
        }
        DatabaseLocator::closeNamedConnection(admin, connection);
    }
    return errorText.isEmpty() ? candidate : QString();
}

// One database per test process: the cases of a process share it, each fixture makes its schemas anew.
QString processDatabase(QString& errorText)
{
    static QString name;
    static QString error;
    // Tried once only: a failure stays in error, so later fixtures report it again without another
    // attempt.
    if (name.isEmpty() && error.isEmpty())
        name = createDatabase(error);
    errorText = error;
    return name;
}

} // namespace

TestStorage::TestStorage(Kind kind) : m_kind(kind)
{
    if (kind == Kind::Sqlite) {
        m_files = std::make_unique<TestDatabases>();
        m_valid = m_files->isValid();
        return;
    }
    m_valid = openServer();
}

TestStorage::~TestStorage()
{
    // Only the connections are closed for the server; its tables stay until the next fixture drops
    // them.
    if (m_kind == Kind::Sqlite)
        return;
    DatabaseLocator::closeNamedConnection(m_trips, m_tripsName);
    DatabaseLocator::closeNamedConnection(m_locations, m_locationsName);
}

// Makes another database on each call, apart from the one the fixtures share. The name is appended
// as " dbname=...", so QUILLMERE_TEST_PG has to be in key=value form.
QString TestStorage::newServerDatabase(QString& errorText)
{
    const QString name = createDatabase(errorText);
    return name.isEmpty() ? QString() : serverConnectionString() + QStringLiteral(" dbname=") + name;
}

QString TestStorage::unavailableReason(Kind kind)
{
    // Looks only at whether the variable has a value; a cluster that cannot be reached shows up
    // later as isValid() false.
    if (kind == Kind::Postgres && serverConnectionString().isEmpty())
        return QStringLiteral("No PostgreSQL test cluster: QUILLMERE_TEST_PG is unset (run through ctest, "
                              "which starts one when PostgreSQL 15 is installed)");
    return QString();
}

bool TestStorage::mustRun(Kind kind)
{
    // Any non-empty value counts, so QUILLMERE_REQUIRE_PG=0 also turns the skip into a failure.
    return kind == Kind::Sqlite || !qEnvironmentVariableIsEmpty("QUILLMERE_REQUIRE_PG");
}

QString TestStorage::nameOf(Kind kind)
{
    return kind == Kind::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

bool TestStorage::openServer()
{
    QString errorText;
    const QString database = processDatabase(errorText);
    if (database.isEmpty()) {
        qWarning("test database: %s", qPrintable(errorText));
        return false;
    }
    m_connectionString = serverConnectionString() + QStringLiteral(" dbname=") + database;
    const int serial = ++g_storageCounter;
    m_tripsName = QStringLiteral("test_storage_trips_%1").arg(serial);
    m_locationsName = QStringLiteral("test_storage_locations_%1").arg(serial);
    if (!DatabaseLocator::openServerConnection(m_trips, m_tripsName, m_connectionString, QString(),
                                               PostgresSchema::kTripsSchema, errorText)) {
        qWarning("test database: %s", qPrintable(errorText));
        return false;
    }
    QSqlQuery query(m_trips);
    // IF EXISTS lets the first fixture pass on a fresh database, and CASCADE takes the previous
    // fixture's tables along. Server fixtures of one process share these schemas, so a new one
    // wipes the rows of any other still alive.
    for (const QString& schema : {PostgresSchema::kTripsSchema, PostgresSchema::kLocationsSchema})
        if (!query.exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema + QStringLiteral(" CASCADE"))) {
            qWarning("test database: %s", qPrintable(query.lastError().text()));
            return false;
        }
    query.finish();
    if (!PostgresSchema::createSchemas(m_trips, errorText) ||
        !DatabaseLocator::openServerConnection(m_locations, m_locationsName, m_connectionString, QString(),
                                               PostgresSchema::kLocationsSchema, errorText)) {
        qWarning("test database: %s", qPrintable(errorText));
        return false;
    }
    return true;
}

bool TestStorage::attach(DatabaseSession& session)
{
    if (m_files) {
        session.setTripsPath(m_files->tripsPath());
        session.setLocationsPath(m_files->locationsPath());
        return true;
    }
    QString errorText;
    if (session.useServer(m_connectionString, QString(), errorText))
        return true;
    qWarning("test storage: %s", qPrintable(errorText));
    return false;
}

QSqlDatabase& TestStorage::trips()
{
    return m_files ? m_files->trips() : m_trips;
}

QSqlDatabase& TestStorage::locations()
{
    return m_files ? m_files->locations() : m_locations;
}

namespace StorageRows {

void addKindColumn()
{
    QTest::addColumn<TestStorage::Kind>("kind");
}

void bothStorages()
{
    addKindColumn();
    // No other column to fill: the rows are "sqlite: storage" and "postgres: storage".
    add("storage", [](QTestData&) {});
}

} // namespace StorageRows
