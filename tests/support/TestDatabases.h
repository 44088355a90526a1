#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A temporary folder with a trips.db and a locations.db made by DatabaseSchema (the empty schema is
// built once per process and copied), plus small helpers to put rows in and read them back.
// Failures of the helpers fail the running test.
class TestDatabases
{
public:
    // withFiles false: an empty folder, for tests that make their own files
    explicit TestDatabases(bool withFiles = true);
    ~TestDatabases();

    bool isValid() const { return m_valid; }
    QString dir() const { return m_dir.path(); }
    QString tripsPath() const;
    QString locationsPath() const;
    QString filePath(const QString& name) const;

    // connections of the fixture itself, on the two files (opened on first use)
    QSqlDatabase& trips();
    QSqlDatabase& locations();
    // a second connection on trips.db that waits only briefly for a lock another connection holds
    QSqlDatabase& shortWaitTrips();
    // drops the fixture's own connections, for tests that need the files closed
    void closeConnections();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_tripsName;
    QString m_locationsName;
    QString m_shortWaitName;
    QSqlDatabase m_shortWait;
    QSqlDatabase m_trips;
    QSqlDatabase m_locations;
};

namespace Fixture {

// INSERT of one row from column/value pairs; returns the new row id, or -1 after failing the test.
qint64 insertRow(QSqlDatabase& db, const QString& table, const QVariantMap& values);
// One trip with its usual columns; extra columns override or add.
qint64 insertTrip(QSqlDatabase& db, const QString& tripNo, const QString& payweek,
                  const QVariantMap& extra = QVariantMap());
bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = QVariantList());
QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& binds = QVariantList());
QList<QVariantList> rows(QSqlDatabase& db, const QString& sql, const QVariantList& binds = QVariantList());
// Sets the table aside and puts in its place a view over a table that is then dropped: every statement
// that reads it fails with the driver's "no such table", as in a damaged file.
bool breakTable(QSqlDatabase& db, const QString& table);
// A small file that is not an SQLite database.
bool writeTextFile(const QString& path, const QByteArray& content);
// The bytes as a file named `name` in `dir`; its path. A file that cannot be written ends the test run.
QString writeFileIn(const QString& dir, const QString& name, const QByteArray& bytes);

} // namespace Fixture

// Changes the working folder for the life of the object.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString& path);
    ~WorkingDirectory();

private:
    QString m_previous;
};
