// A row's fingerprint tells a save whether someone else changed the row since it was loaded.
#include "data/RowRevision.h"
#include "support/TestDatabases.h"

#include <QTest>

// Both tests follow the same path: store a trip, read its fingerprint into loaded, disturb the
// table, then let check compare the row with loaded.
class TestRowRevision : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesByAnotherWriter_data();
    void changesByAnotherWriter();
    void unreadableTableFails();
};

void TestRowRevision::changesByAnotherWriter_data()
{
    // One statement whose single placeholder is bound to the first trip's id; empty means nothing
    // is run.
    QTest::addColumn<QString>("change");
    // The enum travels as an int, which QTest can store and print without a metatype declaration.
    QTest::addColumn<int>("state");
    QTest::newRow("nothing") << QString() << int(RowRevision::State::Same);
    QTest::newRow("linehaul") << "UPDATE trips SET linehaul = 2000.00 WHERE id = ?"
                              << int(RowRevision::State::Changed);
    // The row is written but its values stay equal, so the fingerprint must depend on content and
    // not on the fact of a write.
    QTest::newRow("the same value written again")
        << "UPDATE trips SET linehaul = linehaul WHERE id = ?" << int(RowRevision::State::Same);
    // 1791.32 becomes 1791.320001: the same amount in cents, yet it must count as a change, so no
    // rounding may enter the fingerprint.
    QTest::newRow("a cent's rounding")
        << "UPDATE trips SET linehaul = linehaul + 0.000001 WHERE id = ?" << int(RowRevision::State::Changed);
    QTest::newRow("a blank after the trip number")
        << "UPDATE trips SET trip_no = trip_no || ' ' WHERE id = ?" << int(RowRevision::State::Changed);
    // Works because the trip is inserted with an empty created_at; empty text and NULL must give
    // different fingerprints.
    QTest::newRow("blank to null") << "UPDATE trips SET created_at = NULL WHERE id = ?"
                                   << int(RowRevision::State::Changed);
    // Hits only the second trip, so a change elsewhere in the table must not disturb this row.
    QTest::newRow("another trip") << "UPDATE trips SET linehaul = 1 WHERE id <> ?"
                                  << int(RowRevision::State::Same);
    QTest::newRow("deleted") << "DELETE FROM trips WHERE id = ?" << int(RowRevision::State::Gone);
}

void TestRowRevision::changesByAnotherWriter()
{
    QFETCH(QString, change);
    QFETCH(int, state);
    TestDatabases files;
    const qint64 id =
        Fixture::insertTrip(files.trips(), QStringLiteral("27001"), QStringLiteral("01/08/2027"),
                            {{QStringLiteral("linehaul"), 1791.32},
                             {QStringLiteral("empty_miles"), 12},
                             {QStringLiteral("created_at"), QStringLiteral("")}});
    // The neighbour that the "another trip" row updates; without it that statement would touch
    // nothing.
    Fixture::insertTrip(files.trips(), QStringLiteral("27002"), QStringLiteral("01/08/2027"));
    QByteArray loaded;
    QString error;
    QVERIFY2(
        RowRevision::read(files.trips(), QStringLiteral("trips"), QStringLiteral("id"), id, loaded, error),
        qPrintable(error));
    QVERIFY(!loaded.isEmpty());
    if (!change.isEmpty())
        QVERIFY(Fixture::exec(files.shortWaitTrips(), change, {id})); // another connection, as another window
    QCOMPARE(int(RowRevision::check(files.trips(), QStringLiteral("trips"), QStringLiteral("id"), id, loaded,
                                    error)),
             state);
}

void TestRowRevision::unreadableTableFails()
{
    TestDatabases files;
    const qint64 id =
        Fixture::insertTrip(files.trips(), QStringLiteral("27001"), QStringLiteral("01/08/2027"));
    QByteArray loaded;
    QString error;
    QVERIFY(
        RowRevision::read(files.trips(), QStringLiteral("trips"), QStringLiteral("id"), id, loaded, error));
    // Broken only after a good read, so the failure belongs to check. It must come back as Failed
    // with a message, not as Gone: a table that cannot be read does not prove that the row was
    // deleted.
    QVERIFY(Fixture::breakTable(files.trips(), QStringLiteral("trips")));
    QCOMPARE(
        RowRevision::check(files.trips(), QStringLiteral("trips"), QStringLiteral("id"), id, loaded, error),
        RowRevision::State::Failed);
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestRowRevision)
#include "tst_rowrevision.moc"
