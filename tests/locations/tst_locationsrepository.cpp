#include "locations/LocationsRepository.h"
#include "support/TestDatabases.h"

#include <QTest>

using namespace Fixture;
using namespace LocationsRepository;

namespace {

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

class TestLocationsRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closedConnectionTouchesNothing()
    {
        QSqlDatabase closed;
        QString error;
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

    void listingsSortIgnoringCaseAndSkipBlankCodes()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.locations();
        for (const char* code : {"beta", "Alpha", "  ", "Gamma "})
            insertRow(db, QStringLiteral("locations"), {{QStringLiteral("code"), QString::fromLatin1(code)}});
        insertRow(db, QStringLiteral("locations"),
                  {{QStringLiteral("code"), QStringLiteral("delta")},
                   {QStringLiteral("lat"), 41.5},
                   {QStringLiteral("lon"), QVariant(QMetaType(QMetaType::Double))}});
        QList<LocationRow> rows;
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
        QCOMPARE(codes, (QStringList{"Alpha", "beta", "delta", "Gamma"}));
    }

    void coordinatesAndTrimming_data()
    {
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<QVariant>("storedLat");
        QTest::addColumn<QVariant>("storedLon");
        const QVariant null(QMetaType(QMetaType::Double));
        QTest::newRow("blanks are NULL") << "   "
                                         << "" << null << null;
        QTest::newRow("abc is stored as 0.0") << "abc"
                                              << " -87.6 " << QVariant(0.0) << QVariant(-87.6);
        QTest::newRow("41.25 then a blank") << "41.25"
                                            << " " << QVariant(41.25) << null;
        QTest::newRow("nan and inf are stored as 0.0") << "nan"
                                                       << "inf" << QVariant(0.0) << QVariant(0.0);
    }
    void coordinatesAndTrimming()
    {
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(QVariant, storedLat);
        QFETCH(QVariant, storedLon);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.locations();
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
        if (!storedLat.isNull())
            QCOMPARE(stored[0][6].toDouble(), storedLat.toDouble());
        if (!storedLon.isNull())
            QCOMPARE(stored[0][7].toDouble(), storedLon.toDouble());
    }

    void unwritableTableGivesTheDriversReason_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no locations table") << false << "no such table: locations";
        QTest::newRow("locations is a view") << true << "cannot modify locations because it is a view";
    }
    void unwritableTableGivesTheDriversReason()
    {
        QFETCH(bool, rename);
        QFETCH(QString, reason);
        TestDatabases files;
        QSqlDatabase& db = files.locations();
        QVERIFY(exec(db, QStringLiteral("ALTER TABLE locations RENAME TO old_locations")));
        if (rename)
            QVERIFY(exec(db, QStringLiteral("CREATE VIEW locations AS SELECT * FROM old_locations")));
        QString error;
        QVERIFY(!upsertLocation(db, "A", "", "", "", "", "", "", "", "", error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!updateLocation(db, "A", "B", "", "", "", "", "", "", "", "", error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void upsertReplacesTheExistingCode()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.locations();
        QString error;
        QVERIFY(upsertLocation(db, "CHI", "Old", "", "", "", "", "1", "2", "", error));
        QVERIFY(upsertLocation(db, "CHI", "New", "", "", "", "", "", "", "n", error));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM locations")).toInt(), 1);
        QCOMPARE(locationRow(db, "CHI"), (QStringList{"CHI", "New", "", "", "", "", "", "", "n"}));
    }

    void updates_data()
    {
        QTest::addColumn<QString>("oldCode");
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("codesAfter");
        QTest::newRow("rename") << " ABC "
                                << " XYZ " << true << "" << QStringList{"OTHER", "XYZ"};
        QTest::newRow("old code deleted meanwhile inserts the new one")
            << "GONE"
            << "NEW" << true << "" << QStringList{"ABC", "NEW", "OTHER"};
        QTest::newRow("blank old code is an upsert") << "   "
                                                     << "ABC" << true << "" << QStringList{"ABC", "OTHER"};
        QTest::newRow("blank new code is refused")
            << "ABC"
            << "  " << false << "Location code is required." << QStringList{"ABC", "OTHER"};
        QTest::newRow("code of another location fails and changes nothing")
            << "ABC"
            << "OTHER" << false << "UNIQUE" << QStringList{"ABC", "OTHER"};
    }
    void updates()
    {
        QFETCH(QString, oldCode);
        QFETCH(QString, newCode);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QStringList, codesAfter);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.locations();
        QString text;
        QVERIFY(upsertLocation(db, "ABC", "First", "", "", "", "", "", "", "", text));
        QVERIFY(upsertLocation(db, "OTHER", "Second", "", "", "", "", "", "", "", text));
        QCOMPARE(updateLocation(db, oldCode, newCode, "Renamed", "", "", "", "", "5", "", "", text), ok);
        if (ok)
            QVERIFY(text.isEmpty());
        else
            QVERIFY2(text.contains(error, Qt::CaseInsensitive), qPrintable(text));
        QStringList codes;
        QVERIFY(listLocationCodes(db, codes, text));
        QCOMPARE(codes, codesAfter);
        if (ok)
            QCOMPARE(locationRow(db, newCode.trimmed()).value(1), QStringLiteral("Renamed"));
        else
            QCOMPARE(locationRow(db, "ABC").value(1), QStringLiteral("First"));
    }
};

QTEST_GUILESS_MAIN(TestLocationsRepository)
#include "tst_locationsrepository.moc"
