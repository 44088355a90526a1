/*
 * Checks how stored fuel rows become the Truck Fuel, Reefer Fuel, DEF and overall figures of a
 * year or a payweek. fuelItemType is tested alone first, since its result decides which figure a
 * row joins; the remaining tests store trips with detail rows and compare counts, net costs,
 * gallons and weighted prices. The last two tests tell a failed read, which keeps its labels, from
 * a blank scope, which has none.
 */
#include "totals/FuelAnalytics.h"

#include "support/TestDatabases.h"
#include "totals/TotalsRows.h"

#include <QTest>

using namespace PayTotalsRepository;
using namespace TotalsRows;

class TestFuelAnalytics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin down precedence and cleaning. Case, underscores, hyphens and word order do not
    // matter; DEF wins over fuel, truck wins over reefer, and fuel with neither counts as truck.
    // Other names are kept apart from outer blanks, and blank text becomes Unknown.
    void itemType_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Truck Fuel") << "Truck Fuel"
                                    << "Truck Fuel";
        QTest::newRow("truck_fuel") << "truck_fuel"
                                    << "Truck Fuel";
        QTest::newRow("TRACTOR-FUEL") << "TRACTOR-FUEL"
                                      << "Truck Fuel";
        QTest::newRow("fuel truck") << "fuel truck"
                                    << "Truck Fuel";
        QTest::newRow("Reefer Truck Fuel is truck first") << "Reefer Truck Fuel"
                                                          << "Truck Fuel";
        QTest::newRow("Fuel alone") << "Fuel"
                                    << "Truck Fuel";
        QTest::newRow("FUEL with blanks") << "  FUEL  "
                                          << "Truck Fuel";
        QTest::newRow("Reefer Fuel") << "Reefer Fuel"
                                     << "Reefer Fuel";
        QTest::newRow("reefer_fuel") << "reefer_fuel"
                                     << "Reefer Fuel";
        QTest::newRow("Fuel - Reefer") << "Fuel - Reefer"
                                       << "Reefer Fuel";
        QTest::newRow("DEF") << "DEF"
                             << "DEF";
        QTest::newRow("def") << "def"
                             << "DEF";
        QTest::newRow("Diesel-Exhaust-Fluid") << "Diesel-Exhaust-Fluid"
                                              << "DEF";
        QTest::newRow("DEF fluid") << "DEF fluid"
                                   << "DEF";
        // The word truck is not enough: without fuel in the name the stored text stays as it is.
        QTest::newRow("Truck without fuel kept") << "Truck"
                                                 << "Truck";
        QTest::newRow("Oil kept") << " Oil "
                                  << "Oil";
        QTest::newRow("DEF Fuel is DEF") << "DEF Fuel"
                                         << "DEF";
        QTest::newRow("Def of the trip editor is DEF") << "Def"
                                                       << "DEF";
        QTest::newRow("empty") << ""
                               << "Unknown";
        QTest::newRow("only spaces") << "   "
                                     << "Unknown";
    }
    void itemType()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(fuelItemType(stored), expected);
    }

    void truckRowsAndWeightedAverage()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // The later week is inserted first and has the higher trip number, so the order expected
        // below cannot come from insertion.
        const qint64 a = Fixture::insertTrip(db, QStringLiteral("T2"), QStringLiteral("01/10/2025"));
        const qint64 b = Fixture::insertTrip(db, QStringLiteral("T1"), QStringLiteral("01/03/2025"));
        addFuel(db, a, QStringLiteral("Truck Fuel"), 400, 20, 100);
        addFuel(db, b, QStringLiteral("Fuel"), 210, 0, 50);
        addFuel(db, b, QStringLiteral("Oil"), 30, 0, 0);
        // The last argument is the row's group. Blanks and capitals around "fuel" must still
        // match, whereas the next row, with group "cost", must not count; its 999 would stand out
        // in the sums.
        addFuel(db, b, QStringLiteral("Def"), 10.25, 0.125, 2.5, QStringLiteral("  FUEL "));
        addFuel(db, b, QStringLiteral("Truck Fuel"), 999, 0, 99, QStringLiteral("cost"));

        // The year is passed with blanks around it and must still find the rows.
        const FuelAnalytics f = yearFuelAnalytics(db, QStringLiteral(" 2025 "));
        QCOMPARE(f.truckFuel.label, QStringLiteral("Truck Fuel"));
        QCOMPARE(f.truckFuel.rowCount, 2);
        // 210 from T1 plus 400 - 20 from T2. Over 150 gallons that is 3.93333, kept to four
        // decimals.
        QCOMPARE(f.truckFuel.netCost, 590.0);
        QCOMPARE(f.truckFuel.gallons, 150.0);
        QCOMPARE(f.truckFuel.avgNetPerGallon, 3.9333);
        // 10.25 - 0.125 = 10.125 rounds to 10.13, and the price per gallon is taken from the
        // rounded net: 10.13 / 2.5 = 4.052, where the raw net would give 4.05.
        QCOMPARE(f.def.netCost, 10.13);
        QCOMPARE(f.def.avgNetPerGallon, 4.052);
        QCOMPARE(f.reeferFuel.rowCount, 0);
        QCOMPARE(f.reeferFuel.label, QStringLiteral("Reefer Fuel"));
        // Oil counts in the whole only; the other group's row nowhere
        QCOMPARE(f.allFuel.rowCount, 4);
        QCOMPARE(f.allFuel.cost, 650.25);
        // 380 + 210 + 30 + 10.125 = 630.125, rounded once at the end to 630.13.
        QCOMPARE(f.allFuel.netCost, 630.13);
        QCOMPARE(f.allFuel.gallons, 152.5);
        QCOMPARE(f.allFuel.avgNetPerGallon, 4.1320); // 630.13 / 152.5, not the mean of the row prices

        // calendar order of payweeks, then trip number, then row id
        QCOMPARE(f.rows.size(), 4);
        QCOMPARE(f.rows.at(0).payweek, QStringLiteral("01/03/2025"));
        QCOMPARE(f.rows.at(0).itemType, QStringLiteral("Truck Fuel"));
        QCOMPARE(f.rows.at(0).netPerGallon, 4.2);
        QCOMPARE(f.rows.at(1).itemType, QStringLiteral("Oil"));
        // Oil has no gallons, so its price is 0 instead of a division by zero.
        QCOMPARE(f.rows.at(1).netPerGallon, 0.0);
        QCOMPARE(f.rows.at(2).itemType, QStringLiteral("DEF"));
        QCOMPARE(f.rows.at(3).tripNo, QStringLiteral("T2"));
        QCOMPARE(f.rows.at(3).netPerGallon, 3.8);

        const FuelAnalytics week = payweekFuelAnalytics(db, QStringLiteral("01/10/2025"));
        QCOMPARE(week.allFuel.rowCount, 1);
        QCOMPARE(week.truckFuel.netCost, 380.0);
    }

    void discountOnlyRowMovesNetNotGallons()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const qint64 trip = Fixture::insertTrip(db, QStringLiteral("T1"), QStringLiteral("02/07/2025"));
        addFuel(db, trip, QStringLiteral("Truck Fuel"), 300, 0, 100);
        // A discount booked on a row of its own, without cost or gallons: it lowers the net from
        // 300 to 285, and with the 100 gallons unchanged the price becomes 2.85.
        addFuel(db, trip, QStringLiteral("Truck Fuel"), 0, 15, 0);
        const FuelAnalytics f = payweekFuelAnalytics(db, QStringLiteral("02/07/2025"));
        QCOMPARE(f.truckFuel.rowCount, 2);
        QCOMPARE(f.truckFuel.netCost, 285.0);
        QCOMPARE(f.truckFuel.gallons, 100.0);
        QCOMPARE(f.truckFuel.avgNetPerGallon, 2.85);
    }

    void failuresGiveLabelledZeros_data()
    {
        QTest::addColumn<QString>("setup");
        // Each setup is an SQL statement run after the rows are stored; the empty one means that
        // the connection is closed instead.
        QTest::newRow("trip_detail_items missing") << "DROP TABLE trip_detail_items";
        QTest::newRow("trips missing") << "DROP TABLE trips";
        QTest::newRow("statement fails on a missing column")
            << "ALTER TABLE trip_detail_items DROP COLUMN discount";
        QTest::newRow("connection closed") << "";
    }
    void failuresGiveLabelledZeros()
    {
        QFETCH(QString, setup);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const qint64 trip = Fixture::insertTrip(db, QStringLiteral("T1"), QStringLiteral("01/03/2025"));
        // A row that would count is stored first, so the zeros below come from the failed read and
        // not from an empty database.
        addFuel(db, trip, QStringLiteral("Truck Fuel"), 100, 0, 30);
        if (setup.isEmpty())
            db.close();
        else
            QVERIFY(Fixture::exec(db, setup));
        // The failure reaches the caller as labelled zeros and an empty row list; this call has no
        // error to hand back.
        const FuelAnalytics f = yearFuelAnalytics(db, QStringLiteral("2025"));
        QCOMPARE(f.allFuel.label, QStringLiteral("All Fuel / DEF"));
        QCOMPARE(f.def.label, QStringLiteral("DEF"));
        QCOMPARE(f.allFuel.rowCount, 0);
        QCOMPARE(f.allFuel.netCost, 0.0);
        QVERIFY(f.rows.isEmpty());
    }

    void blankScopeHasEmptyLabels()
    {
        TestDatabases dbs;
        // The connection works here and the blank payweek is what stops the read. The empty labels
        // let a caller tell this from a scope without fuel, where labels such as "Reefer Fuel"
        // stay with zero rows.
        const FuelAnalytics f = payweekFuelAnalytics(dbs.trips(), QStringLiteral("   "));
        QVERIFY(f.allFuel.label.isEmpty());
        QVERIFY(f.truckFuel.label.isEmpty());
        QVERIFY(f.reeferFuel.label.isEmpty());
        QVERIFY(f.def.label.isEmpty());
        QCOMPARE(f.allFuel.rowCount, 0);
    }
};

QTEST_GUILESS_MAIN(TestFuelAnalytics)
#include "tst_fuelanalytics.moc"
