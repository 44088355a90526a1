#include "common/FuelKinds.h"

#include <QTest>

Q_DECLARE_METATYPE(FuelKinds::Kind)

using FuelKinds::Kind;

// One reading of fuel names serves the payweek figures, the trip's fuel summary, the fuel cost items, the
// CSV import and the statement readers: a name that one of them counts as truck fuel and another as
// DEF would make the same week show two different fuel costs.
class TestFuelKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        // what the program stores as item_type
        QTest::newRow("stored Truck Fuel") << "Truck Fuel" << Kind::TruckFuel;
        QTest::newRow("stored Reefer Fuel") << "Reefer Fuel" << Kind::ReeferFuel;
        QTest::newRow("stored Def") << "Def" << Kind::Def;
        QTest::newRow("cost item DEF") << "DEF" << Kind::Def;
        // statement and fuel card products
        QTest::newRow("ULSD") << "ULSD" << Kind::TruckFuel;
        QTest::newRow("DSL") << "DSL" << Kind::TruckFuel;
        QTest::newRow("DIESEL") << "DIESEL" << Kind::TruckFuel;
        QTest::newRow("#2") << "#2" << Kind::TruckFuel;
        QTest::newRow("TRK") << "TRK" << Kind::TruckFuel;
        QTest::newRow("#2 DSL") << "#2 DSL" << Kind::TruckFuel;
        QTest::newRow("REEF") << "REEF" << Kind::ReeferFuel;
        QTest::newRow("reefer DSL: the product word decides") << "REEFER DSL" << Kind::ReeferFuel;
        QTest::newRow("DEFD") << "DEFD" << Kind::Def;
        QTest::newRow("scan underscore before ULSD") << "_ULSD" << Kind::TruckFuel;
        QTest::newRow("fuel alone") << " Fuel " << Kind::TruckFuel;
        QTest::newRow("glued TRUCKFUEL") << "TRUCKFUEL" << Kind::TruckFuel;
        QTest::newRow("tractor fuel") << "Tractor   Fuel" << Kind::TruckFuel;
        QTest::newRow("REEFER") << "REEFER" << Kind::ReeferFuel;
        QTest::newRow("RFR") << "RFR" << Kind::ReeferFuel;
        QTest::newRow("reefer diesel: the product word decides") << "reefer diesel" << Kind::ReeferFuel;
        QTest::newRow("truck reefer fuel") << "truck reefer fuel" << Kind::ReeferFuel;
        QTest::newRow("Fuel - Reefer") << "Fuel - Reefer" << Kind::ReeferFuel;
        QTest::newRow("BDEF") << "BDEF" << Kind::Def;
        QTest::newRow("def fluid") << "def fluid" << Kind::Def;
        QTest::newRow("dashed diesel exhaust fluid") << "Diesel-Exhaust-Fluid" << Kind::Def;
        QTest::newRow("DEF Fuel") << "DEF Fuel" << Kind::Def;
        // no fuel
        QTest::newRow("blank") << "  " << Kind::Other;
        QTest::newRow("OIL") << "OIL" << Kind::Other;
        QTest::newRow("SCALE") << "SCALE" << Kind::Other;
        QTest::newRow("CASH ADV") << "CASH ADV" << Kind::Other;
        QTest::newRow("truck wash") << "Truck Wash" << Kind::Other;
        QTest::newRow("truck alone") << "Truck" << Kind::Other;
        QTest::newRow("deferred is no DEF") << "Deferred deduction" << Kind::Other;
        QTest::newRow("undefined is no DEF") << "undefined" << Kind::Other;
        QTest::newRow("fuel surcharge is pay") << "Fuel Surcharge" << Kind::Other;
        QTest::newRow("FSC is pay") << "FSC" << Kind::Other;
        QTest::newRow("fuel advance is money") << "Fuel Advance" << Kind::Other;
    }
    void kindOfName()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QCOMPARE(FuelKinds::kindOf(name), kind);
        // a stored item type reads back as the kind it was stored for
        const QString stored = FuelKinds::itemType(kind);
        QCOMPARE(stored.isEmpty(), kind == Kind::Other);
        if (!stored.isEmpty())
            QCOMPARE(FuelKinds::kindOf(stored), kind);
    }

    // A statement line is fuel only where it names fuel outright: a product word alone in a line's text
    // (a trip's "DSL" column header) does not make the line a purchase.
    void lineNamesFuelOutright_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("truck fuel line") << "06/30 truck fuel 412.50" << Kind::TruckFuel;
        QTest::newRow("rfr fuel") << "rfr fuel 88.10" << Kind::ReeferFuel;
        QTest::newRow("d.e.f") << "d.e.f 25.00" << Kind::Def;
        QTest::newRow("ulsd alone") << "ulsd 412.50" << Kind::Other;
    }
    void lineNamesFuelOutright()
    {
        QFETCH(QString, line);
        QFETCH(Kind, kind);
        QCOMPARE(FuelKinds::kindNamedOnLine(line), kind);
    }
};

QTEST_MAIN(TestFuelKinds)
#include "tst_fuelkinds.moc"
