/*
 * Exercises the free functions that list, insert, update, read and delete locations, against real
 * database tables rather than mocks. Rows are planted either through the repository or straight
 * into the table when a test needs values the repository would have trimmed. Results are then read
 * back by SQL or by a second repository call, so both the return value and the stored state are
 * checked. Storage is built anew inside the test functions, so no rows carry over from one data
 * row to the next. The guarded update test depends on its order of steps, because each revision it
 * passes on comes from an earlier read or write.
 */
#include "locations/LocationsRepository.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"

#include <QTest>

using namespace Fixture;
using namespace LocationsRepository;

namespace {

// Finds a location by exact, case-sensitive code and returns its column texts in LocationRow's
// column order, so index 0 is the code and index 1 the name. An unknown code gives an empty list,
// and a failed listing looks the same because the error is dropped here. Callers use value(1),
// which yields an empty string instead of asserting on a missing row.
QStringList locationRow(QSqlDatabase& db, const QString& code)
{
    QList<LocationRow> all;
    QString error;
    listLocations(db, all, error);
    for (const LocationRow& row : all) {
        if (row.code != code)
            continue;
        QStringList texts;
        for (int column = 0; column < LocationRow::ColumnCount; ++column)
            texts << row.text(column);
        return texts;
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row. Renaming
// one of a pair without the other breaks that link.
class TestLocationsRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closedConnectionTouchesNothing()
    {
        // A default-constructed QSqlDatabase is invalid and so can never be open, which needs no
        // file or server to set up.
        QSqlDatabase closed;
        QString error;
        // Both lists start with a stale entry, so the isEmpty checks prove that a refused call
        // clears its output instead of leaving old rows for the caller to show.
        QList<LocationRow> rows{LocationRow{QStringLiteral("stale"), {}, {}, {}, {}, {}, {}, {}, {}}};
        QStringList codes{QStringLiteral("stale")};
        QVERIFY(!listLocations(closed, rows, error));
        QCOMPARE(error, QStringLiteral("Locations database is not open."));
        QVERIFY(rows.isEmpty());
        QVERIFY(!listLocationCodes(closed, codes, error));
        QVERIFY(codes.isEmpty());
        QVERIFY(!upsertLocation(closed, "A", "", "", "", "", "", "", "", "", error));
        QCOMPARE(error, QStringLiteral("Locations database is not open."));
        QVERIFY(!updateLocation(closed, "A", "B", "", "", "", "", "", "", "", "", error));
        QCOMPARE(error, QStringLiteral("Locations database is not open."));
    }

    void listingsSortIgnoringCaseAndSkipBlankCodes_data() { StorageRows::bothStorages(); }
    void listingsSortIgnoringCaseAndSkipBlankCodes()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.locations();
        // These codes go in by direct insert because upsertLocation trims what it stores. Only
        // this way can the table hold a blank code and one with a trailing space.
        for (const char* code : {"beta", "Alpha", "  ", "Gamma "})
            insertRow(db, QStringLiteral("locations"), {{QStringLiteral("code"), QString::fromLatin1(code)}});
        // One coordinate is a number and the other a typed NULL, so one row covers both kinds of
        // StoredNumber and their texts: 41.5 reads as "41.5", NULL as an empty string.
        insertRow(db, QStringLiteral("locations"),
                  {{QStringLiteral("code"), QStringLiteral("delta")},
                   {QStringLiteral("lat"), 41.5},
                   {QStringLiteral("lon"), QVariant(QMetaType(QMetaType::Double))}});
        QList<LocationRow> rows;
        // The stale text shows that a successful listing also resets the error.
        QString error = QStringLiteral("stale");
        QVERIFY(listLocations(db, rows, error));
        QVERIFY(error.isEmpty());
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].code, QStringLiteral("  ")); // a blank code is listed first
        QCOMPARE(rows[1].code, QStringLiteral("Alpha"));
        QCOMPARE(rows[3].code, QStringLiteral("delta"));
        QCOMPARE(rows[3].lat.kind, StoredNumber::Kind::Number);
        QCOMPARE(rows[3].lat.number, 41.5);
        QCOMPARE(rows[3].text(LocationRow::Lat), QStringLiteral("41.5"));
        QCOMPARE(rows[3].lon.kind, StoredNumber::Kind::Null);
        QCOMPARE(rows[3].text(LocationRow::Lon), QString());

        QStringList codes;
        QVERIFY(listLocationCodes(db, codes, error));
        // Five rows give four codes: the blank one is left out and "Gamma " comes back trimmed.
        // Plain byte order would give Alpha, Gamma, beta, delta, so this order holds only if case
        // is ignored.
        QCOMPARE(codes, (QStringList{"Alpha", "beta", "delta", "Gamma"}));
    }

    void coordinatesAndTrimming_data()
    {
        // The storage kind is the first column, so the values streamed in the callback below must
        // follow the order of the columns added after it.
        StorageRows::addKindColumn();
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<QVariant>("storedLat");
        QTest::addColumn<QVariant>("storedLon");
        // A typed null, not a zero: the test has to tell a coordinate that was left blank from one
        // stored as 0.0.
        const QVariant null(QMetaType(QMetaType::Double));
        const auto row = [](const char* name, const char* lat, const char* lon, const QVariant& storedLat,
                            const QVariant& storedLon) {
            StorageRows::add(name, [&](QTestData& data) {
                data << QString::fromLatin1(lat) << QString::fromLatin1(lon) << storedLat << storedLon;
            });
        };
        row("blanks are NULL", "   ", "", null, null);
        row("abc is stored as 0.0", "abc", " -87.6 ", QVariant(0.0), QVariant(-87.6));
        row("41.25 then a blank", "41.25", " ", QVariant(41.25), null);
        row("nan and inf are stored as 0.0", "nan", "inf", QVariant(0.0), QVariant(0.0));
        // Seventeen significant digits are enough to identify a double exactly, so any rounding on
        // the way from text to column would show as a different value.
        row("every digit of a double", "41.878113999999997", "-87.629798000000008",
            QVariant(41.878113999999997), QVariant(-87.629798000000008));
    }
    void coordinatesAndTrimming()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(QVariant, storedLat);
        QFETCH(QVariant, storedLon);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.locations();
        QString error;
        QVERIFY2(upsertLocation(db, " CHI ", " Depot ", " 1 Main St ", " Chicago", "IL ", " 60601 ", lat, lon,
                                " dock 4 ", error),
                 qPrintable(error));
        const QList<QVariantList> stored = rows(
            db,
            QStringLiteral("SELECT code, name, street, city, state, zip, lat, lon, notes FROM locations"));
        QCOMPARE(stored.size(), 1);
        const QStringList texts{"CHI", "Depot", "1 Main St", "Chicago", "IL", "60601"};
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(stored[0][i].toString(), texts[i]);
        QCOMPARE(stored[0][8].toString(), QStringLiteral("dock 4"));
        QCOMPARE(stored[0][6].isNull(), storedLat.isNull());
        QCOMPARE(stored[0][7].isNull(), storedLon.isNull());
        // Plain == is deliberate. QCOMPARE treats doubles as equal when they are merely close,
        // which would hide a lost last digit.
        if (!storedLat.isNull())
            QVERIFY(stored[0][6].toDouble() == storedLat.toDouble());
        if (!storedLon.isNull())
            QVERIFY(stored[0][7].toDouble() == storedLon.toDouble());
    }

    void unwritableTableGivesTheDriversReason_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no locations table") << false << "no such table: locations";
        QTest::newRow("locations is a view") << true << "cannot modify locations because it is a view";
    }
    // Runs on the file databases alone, since the expected reasons are SQLite's own wording. The
    // driver's text must reach the caller inside the error, both from the upsert and from the
    // update.
    void unwritableTableGivesTheDriversReason()
    {
        QFETCH(bool, rename);
        QFETCH(QString, reason);
        TestDatabases files;
        QSqlDatabase& db = files.locations();
        // After the rename the name locations is unknown to SQLite. The second data row then puts
        // a view under that name, so reading would work but writing is refused with another
        // reason.
        QVERIFY(exec(db, QStringLiteral("ALTER TABLE locations RENAME TO old_locations")));
        if (rename)
            QVERIFY(exec(db, QStringLiteral("CREATE VIEW locations AS SELECT * FROM old_locations")));
        QString error;
        QVERIFY(!upsertLocation(db, "A", "", "", "", "", "", "", "", "", error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!updateLocation(db, "A", "B", "", "", "", "", "", "", "", "", error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void upsertReplacesTheExistingCode_data() { StorageRows::bothStorages(); }
    void upsertReplacesTheExistingCode()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.locations();
        QString error;
        QVERIFY(upsertLocation(db, "CHI", "Old", "", "", "", "", "1", "2", "", error));
        // The second upsert leaves both coordinates blank, and the row read back has them empty.
        // The whole row is replaced, then: the earlier "1" and "2" are not kept as defaults.
        QVERIFY(upsertLocation(db, "CHI", "New", "", "", "", "", "", "", "n", error));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM locations")).toInt(), 1);
        QCOMPARE(locationRow(db, "CHI"), (QStringList{"CHI", "New", "", "", "", "", "", "", "n"}));
    }

    void updates_data()
    {
        StorageRows::addKindColumn();
        QTest::addColumn<QString>("oldCode");
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("codesAfter");
        const auto row = [](const char* name, const char* oldCode, const char* newCode, bool ok,
                            const char* error, const QStringList& codesAfter) {
            StorageRows::add(name, [&](QTestData& data) {
                data << QString::fromLatin1(oldCode) << QString::fromLatin1(newCode) << ok
                     << QString::fromLatin1(error) << codesAfter;
            });
        };
        row("rename", " ABC ", " XYZ ", true, "", {"OTHER", "XYZ"});
        row("old code deleted meanwhile inserts the new one", "GONE", "NEW", true, "",
            {"ABC", "NEW", "OTHER"});
        // With no old code there is nothing to rename, so the call writes to ABC, which exists
        // already. The codes stay the same two while ABC's name becomes "Renamed".
        row("blank old code is an upsert", "   ", "ABC", true, "", {"ABC", "OTHER"});
        row("blank new code is refused", "ABC", "  ", false, "Location code is required.", {"ABC", "OTHER"});
        // the driver's words for a taken key: SQLite's "UNIQUE constraint failed", the server's "unique
        // constraint"
        row("code of another location fails and changes nothing", "ABC", "OTHER", false, "UNIQUE",
            {"ABC", "OTHER"});
    }
    void updates()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QString, oldCode);
        QFETCH(QString, newCode);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QStringList, codesAfter);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.locations();
        QString text;
        QVERIFY(upsertLocation(db, "ABC", "First", "", "", "", "", "", "", "", text));
        QVERIFY(upsertLocation(db, "OTHER", "Second", "", "", "", "", "", "", "", text));
        // The same call serves all five cases against the same two rows, ABC and OTHER, so the
        // codes left afterwards depend only on the old and new code.
        QCOMPARE(updateLocation(db, oldCode, newCode, "Renamed", "", "", "", "", "5", "", "", text), ok);
        if (ok)
            QVERIFY(text.isEmpty());
        else
            QVERIFY2(text.contains(error, Qt::CaseInsensitive), qPrintable(text));
        QStringList codes;
        QVERIFY(listLocationCodes(db, codes, text));
        QCOMPARE(codes, codesAfter);
        // The stored code is trimmed, so " XYZ " has to be looked up as "XYZ". After a refusal ABC
        // must still carry its first name, which shows that no part of the update was kept.
        if (ok)
            QCOMPARE(locationRow(db, newCode.trimmed()).value(1), QStringLiteral("Renamed"));
        else
            QCOMPARE(locationRow(db, "ABC").value(1), QStringLiteral("First"));
    }

    // A location saved from the form over a row someone changed since it was loaded is not written; one
    // deleted meanwhile is said to be gone; the delete takes exactly the code, letter case counting.
    void guardedUpdateAndExactDelete_data() { StorageRows::bothStorages(); }
    void guardedUpdateAndExactDelete()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage storage(kind);
        QSqlDatabase& db = storage.locations();
        QString error;
        // Two codes that differ only in letter case live side by side, so a delete that ignored
        // case would take both.
        QVERIFY2(upsertLocation(db, "abc", "lower", "", "", "", "", "", "", "", error), qPrintable(error));
        QVERIFY2(upsertLocation(db, "ABC", "First", "", "", "", "", "41.5", "-87.25", "", error),
                 qPrintable(error));
        LocationRow row;
        bool found = false;
        QByteArray loaded;
        QVERIFY2(readLocation(db, "ABC", row, found, loaded, error), qPrintable(error));
        QVERIFY(found && !loaded.isEmpty());
        QCOMPARE(row.lat.number, 41.5);
        LocationEdit typed{"ABC", "Typed", "", "", "", "", "41.5", "-87.25", ""};
        QByteArray revision;
        // The update hands back a fresh revision that differs from the loaded one. A caller that
        // saves twice must pass on the new one, as the next update here does.
        QCOMPARE(updateLoadedLocation(db, loaded, "ABC", typed, revision, error), RowRevision::State::Same);
        QVERIFY(!revision.isEmpty() && revision != loaded);
        // someone else's change in between: the stale revision writes nothing
        QVERIFY(upsertLocation(db, "ABC", "Theirs", "", "", "", "", "", "", "", error));
        typed.name = QStringLiteral("Mine");
        QByteArray after;
        QCOMPARE(updateLoadedLocation(db, revision, "ABC", typed, after, error), RowRevision::State::Changed);
        QCOMPARE(locationRow(db, "ABC").value(1), QStringLiteral("Theirs"));
        QVERIFY2(deleteLocation(db, "ABC", error), qPrintable(error));
        QCOMPARE(locationRow(db, "abc").value(1), QStringLiteral("lower"));
        // A deleted row is reported as Gone and not as Changed, although the revision passed in is
        // out of date as well.
        QCOMPARE(updateLoadedLocation(db, loaded, "ABC", typed, after, error), RowRevision::State::Gone);
        QVERIFY2(error.contains(QStringLiteral("no longer exists")), qPrintable(error));
        // Not finding the code is no failure: the read returns true, sets found to false and
        // empties the revision left from the earlier read.
        QVERIFY(readLocation(db, "ABC", row, found, loaded, error));
        QVERIFY(!found && loaded.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLocationsRepository)
#include "tst_locationsrepository.moc"
