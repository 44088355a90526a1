// The rule every writer of fuel rows follows (the Trips page and an import into a stored trip): the fuel
// category cost items follow the fuel rows once a trip has them; everything else is the driver's.

#include "trips/FuelCostItems.h"

#include <QTest>

using namespace FuelCostItems;

namespace {

// "name=amount" texts, so the table rows read like the cost items table
QList<CostTotal> items(const QStringList& texts)
{
    QList<CostTotal> result;
    for (const QString& text : texts)
        result.append({text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1).toDouble()});
    return result;
}

QStringList texts(const QList<CostTotal>& list)
{
    QStringList result;
    for (const CostTotal& item : list)
        result << item.name + QLatin1Char('=') + QString::number(item.amount);
    return result;
}

// "type=cost=discount=gallons"
QList<FuelRow> fuel(const QStringList& rows)
{
    QList<FuelRow> result;
    for (const QString& row : rows) {
        FuelRow fuelRow;
        fuelRow.itemType = row.section(QLatin1Char('='), 0, 0);
        fuelRow.cost = row.section(QLatin1Char('='), 1, 1).toDouble();
        fuelRow.discount = row.section(QLatin1Char('='), 2, 2).toDouble();
        fuelRow.gallons = row.section(QLatin1Char('='), 3, 3).toDouble();
        result.append(fuelRow);
    }
    return result;
}

} // namespace

class TestFuelCostItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mirror_data()
    {
        QTest::addColumn<QStringList>("costItems");
        QTest::addColumn<QStringList>("fuelRows");
        QTest::addColumn<bool>("hadStoredFuelRows");
        QTest::addColumn<QStringList>("expected");
        const QStringList typed{"Truck Fuel=200", "Truck Wash=35", " def =15", "Tolls=12"};
        QTest::newRow("no fuel rows: all kept") << typed << QStringList() << false << typed;
        QTest::newRow("fuel rows without amounts: all kept")
            << typed << QStringList{"Truck Fuel=0=0=0", "Def=0=0=0"} << false << typed;
        QTest::newRow("fuel rows replace the fuel categories, in category order")
            << typed << QStringList{"Truck Fuel=400=20=100", "Reefer Fuel=90=0=30", "Def=30.5=0.25=10"}
            << false
            << QStringList{"Truck Wash=35", "Tolls=12", "DEF=30.25", "Reefer Fuel=90", "Truck Fuel=380"};
        QTest::newRow("every stored fuel row removed: its mirror goes")
            << QStringList{"Truck Fuel=380", "Truck Wash=35"} << QStringList() << true
            << QStringList{"Truck Wash=35"};
        QTest::newRow("rows netting to 0 leave no fuel item")
            << QStringList{"TRUCK FUEL=999"} << QStringList{"Truck Fuel=100=0=30", "Truck Fuel=0=100=0"}
            << false << QStringList();
        // an import may hand over descriptions: only the three fuel categories are mirrored
        QTest::newRow("other row types add nothing")
            << QStringList{"Truck Wash=35"} << QStringList{"truck wash=50=0=0", "Tolls=20=0=0", "fuel=10=0=3"}
            << false << QStringList{"Truck Wash=35", "Truck Fuel=10"};
    }
    void mirror()
    {
        QFETCH(QStringList, costItems);
        QFETCH(QStringList, fuelRows);
        QFETCH(bool, hadStoredFuelRows);
        QFETCH(QStringList, expected);
        QCOMPARE(texts(mirrorFuelIntoCostItems(items(costItems), fuel(fuelRows), hadStoredFuelRows)),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestFuelCostItems)
#include "tst_fuelcostitems.moc"
