#pragma once

#include "support/TestDatabases.h"

#include "data/DatabaseSession.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTest>

#include <memory>

// The program's empty trips and locations tables on either storage, so one table of cases runs on both:
// the SQLite files of TestDatabases, or the "trips" and "locations" schemas of a database of this test
// process on the throwaway PostgreSQL cluster named by QUILLMERE_TEST_PG (made anew for every fixture).
class TestStorage
{
public:
    enum class Kind { Sqlite, Postgres };

    explicit TestStorage(Kind kind);
    ~TestStorage();
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    // Empty when the storage can be used here; otherwise why not (the cluster is not configured). Under
    // the test command (QUILLMERE_REQUIRE_PG set) a missing cluster is a failure, not a skip.
    static QString unavailableReason(Kind kind);
    static bool mustRun(Kind kind);
    static QString nameOf(Kind kind);

    Kind kind() const { return m_kind; }
    bool isValid() const { return m_valid; }
    QSqlDatabase& trips();
    QSqlDatabase& locations();
    // the files' paths (empty on the server)
    QString tripsPath() const { return m_files ? m_files->tripsPath() : QString(); }
    QString locationsPath() const { return m_files ? m_files->locationsPath() : QString(); }
    // Points the session at this storage: its files, or the server database.
    bool attach(DatabaseSession& session);
    // The server database's connection string (no schema chosen), for code that opens its own connection.
    QString connectionString() const { return m_connectionString; }
    // A new database on the test cluster with nothing in it, as a connection string; empty with errorText
    // when it could not be made.
    static QString newServerDatabase(QString& errorText);

private:
    bool openServer();

    Kind m_kind;
    bool m_valid = false;
    std::unique_ptr<TestDatabases> m_files;
    QString m_connectionString;
    QString m_tripsName;
    QString m_locationsName;
    QSqlDatabase m_trips;
    QSqlDatabase m_locations;
};

Q_DECLARE_METATYPE(TestStorage::Kind)

// Rows of a _data() table for both storages: a "kind" column first, each case once per storage, named
// "sqlite: case" and "postgres: case".
namespace StorageRows {

void addKindColumn();
// one row per storage; fill adds the row's other columns: fill(QTestData&)
template <typename Fill> void add(const char* name, Fill fill)
{
    for (const TestStorage::Kind kind : {TestStorage::Kind::Sqlite, TestStorage::Kind::Postgres})
        fill(QTest::newRow(qPrintable(TestStorage::nameOf(kind) + QStringLiteral(": ") + QLatin1String(name)))
             << kind);
}
// a table of the two storages only, for a test without cases of its own
void bothStorages();

} // namespace StorageRows

// In a test function: skips (or, under the test command, fails) when the storage cannot be used here.
#define QM_REQUIRE_STORAGE(kind)                                                                             \
    do {                                                                                                     \
        const QString storageReason = TestStorage::unavailableReason(kind);                                  \
        if (!storageReason.isEmpty()) {                                                                      \
            if (TestStorage::mustRun(kind))                                                                  \
                QFAIL(qPrintable(storageReason));                                                            \
            QSKIP(qPrintable(storageReason));                                                                \
        }                                                                                                    \
    } while (false)
