#include "csvimport/CsvImportFields.h"
#include "csvimport/CsvImportPage.h"
#include "csvimport/CsvImportRepository.h"

#include "support/TestDatabases.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace CsvImportRepository;

// Files as fuel-card portals and drivers' own sheets write them open with every column on its field:
// a driver who has to match a card export by hand every week retypes it instead.
class TestCsvHeaders : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void headerRowsMatchedAutomatically_data();
    void headerRowsMatchedAutomatically();
    void everyFieldNameReadsBackAsItsField();
    void cardExportRowsKeepTruckAndJoinTheLocation_data();
    void cardExportRowsKeepTruckAndJoinTheLocation();
    void rememberedMatchIsShownAndCanBeReset();
};

namespace {

// "trip_no", "pay_item:Detention": a match as the table below writes it
QString described(const ColumnMatch& match)
{
    const QString key = CsvImportFields::fieldKey(match.field);
    return match.itemName.isEmpty() ? key : key + QLatin1Char(':') + match.itemName;
}

QStringList describedMatches(Kind kind, const QStringList& headers)
{
    bool remembered = true;
    QStringList described;
    for (const ColumnMatch& match : CsvImportFields::matchHeaders(kind, headers, &remembered))
        described << ::described(match);
    if (remembered)
        described << QStringLiteral("(remembered)");
    return described;
}

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

bool load(CsvImportPage& page, const QString& path)
{
    QSignalSpy read(&page, &CsvImportPage::sourceRead);
    if (!page.loadFile(path) || !read.wait(5000))
        return false;
    return read.first().first().toBool();
}

} // namespace

void TestCsvHeaders::init()
{
    QSettings().clear(); // no remembered header set carries over from another test
}

void TestCsvHeaders::headerRowsMatchedAutomatically_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("anyOrder"); // the same fields whatever the order of the columns

    const int fuel = int(Kind::FuelPurchases);
    const int trips = int(Kind::Trips);
    QTest::newRow("card portal: unit, driver, City and State apart")
        << fuel
        << "Tran Date,Tran Time,Card #,Unit,Driver Name,Location Name,City,State,Item,Qty,PPU,Amount,Disc "
           "Amt,Net Amt"
        << QStringList{"date",     "time",    "ignore",  "truck", "ignore", "location", "location",
                       "location", "product", "gallons", "price", "amount", "discount", "net"}
        << true;
    QTest::newRow("card portal with a real trip column beside the unit")
        << fuel
        << "Tran Date,Card #,Unit,Trip #,Location Name,City,State,Item,Qty,PPU,Amount,Disc Amt,Net Amt"
        << QStringList{"date",    "ignore",  "truck", "trip_no", "location", "location", "location",
                       "product", "gallons", "price", "amount",  "discount", "net"}
        << true;
    QTest::newRow("capitals and No for number, an odometer column")
        << fuel
        << "TRANSACTION DATE,TRANSACTION TIME,CARD NO,TRUCK NO,TRIP NO,MERCHANT NAME,CITY,ST,PRODUCT CODE,"
           "GALLONS,PPG,GROSS AMT,DISCOUNT AMT,NET AMOUNT,ODOMETER"
        << QStringList{"date",     "time",     "ignore",   "truck",   "trip_no",
                       "location", "location", "location", "product", "gallons",
                       "price",    "amount",   "discount", "net",     "ignore"}
        << true;
    QTest::newRow("glued words: the total is the net, the unit price no truck")
        << fuel
        << "TransDate,TransTime,UnitNumber,SiteName,SiteCity,SiteState,FuelType,Gals,UnitPrice,"
           "TotalBeforeDiscount,Savings,Total"
        << QStringList{"date",    "time",    "truck", "location", "location", "location",
                       "product", "gallons", "price", "amount",   "discount", "net"}
        << true;
    QTest::newRow("another order, a truck stop that is no truck, an invoice number that is no trip")
        << fuel
        << "Purchase Date,Truck Stop,Tractor,Description,Quantity,Price,Gross,Rebate,Net,Driver ID,Card "
           "Number,"
           "Invoice #"
        << QStringList{"date",   "location", "truck", "product", "gallons", "price",
                       "amount", "discount", "net",   "ignore",  "ignore",  "ignore"}
        << true;
    QTest::newRow("fleet portal: vehicle, order number, City/State in one column")
        << fuel
        << "Date,Time,Vehicle,Order #,Truck Stop Name,City/State,Product Description,Units,Price Per Gallon,"
           "Fuel Amount,Discount,Amount Due"
        << QStringList{"date",    "time",    "truck", "trip_no", "location", "location",
                       "product", "gallons", "price", "amount",  "discount", "net"}
        << true;
    QTest::newRow("underscored receipt export, a posting date beside the purchase date")
        << fuel
        << "post_date,txn_date,txn_time,vehicle_id,merchant,location_city,location_state,prod,qty,"
           "retail_price,retail_amt,disc,net_amt"
        << QStringList{"ignore",  "date",    "time",  "truck",  "location", "location", "location",
                       "product", "gallons", "price", "amount", "discount", "net"}
        << true;

    QTest::newRow("driver's trips sheet")
        << trips
        << "Trip #,Payweek,Pickup Date,Delivery Date,Origin,Destination,Loaded Mi,Empty Mi,Line Haul,"
           "Fuel Surcharge,Pay: Detention,Cost: Tolls,Notes"
        << QStringList{"trip_no",  "payweek",     "pickup_date",        "delivery_date",
                       "origin",   "destination", "loaded_miles",       "empty_miles",
                       "linehaul", "fusu",        "pay_item:Detention", "cost_item:Tolls",
                       "ignore"}
        << true;
    QTest::newRow("loads sheet with ship and deliver times, start and end")
        << trips
        << "Load No,Week Ending,Ship Date,Ship Time,Deliver Date,Deliver Time,Start,End,Miles,DH Miles,LH "
           "Pay,"
           "FSC,Carrier Pct,Pay - Layover,Cost - Scale"
        << QStringList{"trip_no",       "payweek", "pickup_date", "pickup_time",      "delivery_date",
                       "delivery_time", "origin",  "destination", "loaded_miles",     "empty_miles",
                       "linehaul",      "fusu",    "carrier_pct", "pay_item:Layover", "cost_item:Scale"}
        << true;
    QTest::newRow("pro numbers in capitals, shipper and consignee")
        << trips
        << "PRO #,SETTLEMENT DATE,PU DATE,PU TIME,DEL DATE,DEL TIME,SHIPPER,CONSIGNEE,LOADED MILES,DEADHEAD,"
           "LINEHAUL,FUEL SURCHARGE,COST: LUMPER,DISPATCHER"
        << QStringList{"trip_no",       "payweek", "pickup_date",      "pickup_time",  "delivery_date",
                       "delivery_time", "origin",  "destination",      "loaded_miles", "empty_miles",
                       "linehaul",      "fusu",    "cost_item:LUMPER", "ignore"}
        << true;
    QTest::newRow("order numbers, from and to, a shortened surcharge")
        << trips
        << "Order #,Settlement Week,Ship Date,Deliver Date,From,To,Empty,Loaded,Line Haul $,Fuel Surch.,Pay: "
           "Layover"
        << QStringList{"trip_no",  "payweek",     "pickup_date",     "delivery_date",
                       "origin",   "destination", "empty_miles",     "loaded_miles",
                       "linehaul", "fusu",        "pay_item:Layover"}
        << true;

    QTest::newRow("own trips export")
        << trips
        << "Trip #,Payweek,Empty Miles,Loaded Miles,Linehaul,FUSU,Carrier %,Stops,Pay: Detention,Cost: Tolls"
        << QStringList{"trip_no", "payweek",     "empty_miles", "loaded_miles",       "linehaul",
                       "fusu",    "carrier_pct", "stops",       "pay_item:Detention", "cost_item:Tolls"}
        << true;
    QTest::newRow("own fuel export") << fuel << "Date,Location,Trip #,Product,Gallons,Amount,Discount,Net"
                                     << QStringList{"date",    "location", "trip_no",  "product",
                                                    "gallons", "amount",   "discount", "net"}
                                     << true;
    QTest::newRow("own settlement lines export") << int(Kind::SettlementLines) << "Payweek,Kind,Name,Amount"
                                                 << QStringList{"payweek", "kind", "name", "amount"} << true;

    // an exact name beats a partial one wherever it stands; a second column of a field is left out
    QTest::newRow("an exact Amount beats a longer header holding more amount words")
        << fuel << "Retail Amount Incl Tax,Amount" << QStringList{"ignore", "amount"} << true;
    QTest::newRow("a second net column is left out, the first kept")
        << fuel << "Net,Net" << QStringList{"net", "ignore"} << false;
}

void TestCsvHeaders::headerRowsMatchedAutomatically()
{
    QFETCH(int, kind);
    QFETCH(QString, header);
    QFETCH(QStringList, fields);
    QFETCH(bool, anyOrder);
    const QStringList headers = header.split(QLatin1Char(','));
    QCOMPARE(describedMatches(Kind(kind), headers), fields);
    if (anyOrder)
        QCOMPARE(describedMatches(Kind(kind), reversed(headers)), reversed(fields));
}

// The chooser shows a field's name and the exporter writes it: read back, it must name that field again.
void TestCsvHeaders::everyFieldNameReadsBackAsItsField()
{
    for (const Kind kind : CsvImportFields::kinds()) {
        for (const Field field : CsvImportFields::fieldsOf(kind)) {
            if (field == Field::Ignore)
                continue;
            const bool item = field == Field::PayItem || field == Field::CostItem;
            const ColumnMatch match{field, item ? QStringLiteral("Lumper") : QString()};
            const QString header = CsvImportFields::headerFor(match);
            QVERIFY2(CsvImportFields::matchHeader(kind, header) == match,
                     qPrintable(CsvImportFields::kindLabel(kind) + QStringLiteral(": ") + header));
        }
    }
}

void TestCsvHeaders::cardExportRowsKeepTruckAndJoinTheLocation_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("tripNo");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("product");

    const QString card = QStringLiteral("Tran Date,Tran Time,Card #,Unit,Driver Name,Location "
                                        "Name,City,State,Item,Qty,PPU,Amount,Disc Amt,Net Amt\n");
    QTest::newRow("the unit is no trip number")
        << card + "01/10/2027,06:42,**** 0191,T-4471,R SMITH,PILOT "
                  "#388,AMARILLO,TX,ULSD,101.5,4.099,416.05,20.30,395.75\n"
        << ""
        << "PILOT #388, AMARILLO, TX"
        << "Truck Fuel";
    QTest::newRow("a blank city leaves no empty part")
        << card + "01/11/2027,14:05,**** 0191,T-4471,R SMITH,LOVES 612,,OK,DEF,8.2,3.999,32.79,0,32.79\n"
        << ""
        << "LOVES 612, OK"
        << "Def";
    QTest::newRow("a trip column beside the unit gives the trip")
        << QStringLiteral("Tran Date,Unit,Trip #,Location Name,City,State,Item,Qty,Amount,Disc Amt,Net Amt\n"
                          "01/12/2027,T-4471,27011,TA 201,Joplin,MO,DSL,95,389.40,15.20,374.20\n")
        << "27011"
        << "TA 201, Joplin, MO"
        << "Truck Fuel";
}

void TestCsvHeaders::cardExportRowsKeepTruckAndJoinTheLocation()
{
    QFETCH(QString, csv);
    QFETCH(QString, tripNo);
    QFETCH(QString, location);
    QFETCH(QString, product);
    SourceTable table;
    QString error;
    QVERIFY2(parseSource(csv, QLatin1Char(','), table, error), qPrintable(error));
    const QList<ImportRow> rows = readRows(Kind::FuelPurchases, table.rows,
                                           CsvImportFields::matchHeaders(Kind::FuelPurchases, table.headers));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().problem, QString());
    QCOMPARE(rows.first().tripNo, tripNo);
    QCOMPARE(rows.first().location, location);
    QCOMPARE(rows.first().product, product);
}

void TestCsvHeaders::rememberedMatchIsShownAndCanBeReset()
{
    TestDatabases db;
    const QString path = Fixture::writeFileIn(db.dir(), QStringLiteral("fuel card.csv"),
                                              "Tran Date,Unit,Qty,Net Amt\n01/10/2027,T-4471,100,380\n");
    const QString automatic =
        QStringLiteral("4 of 4 columns matched by their headers; check them in the first "
                       "grid row.");
    {
        CsvImportPage page(nullptr);
        page.setTripsPath(db.tripsPath());
        QVERIFY(load(page, path));
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("matchLabel"))->text(), automatic);
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("resetMatchButton"))->isEnabled());
        page.findChild<QComboBox*>(QStringLiteral("fieldCombo1"))->setCurrentText(QStringLiteral("(ignore)"));
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("resetMatchButton"))->isEnabled());
    }
    CsvImportPage page(nullptr);
    page.setTripsPath(db.tripsPath());
    QVERIFY(load(page, path));
    auto* label = page.findChild<QLabel*>(QStringLiteral("matchLabel"));
    auto* reset = page.findChild<QPushButton*>(QStringLiteral("resetMatchButton"));
    QVERIFY2(label->text().contains(QStringLiteral("as last time for this file's headers")),
             qPrintable(label->text()));
    QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("fieldCombo1"))->currentText(),
             QStringLiteral("(ignore)"));
    QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("fieldCombo1"))->toolTip(),
             QStringLiteral("Matched as last time for this file's headers."));
    QVERIFY(reset->isEnabled());

    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(label->text(), automatic);
    QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("fieldCombo1"))->currentText(),
             QStringLiteral("Truck"));
    QVERIFY(page.findChild<QComboBox*>(QStringLiteral("fieldCombo1"))->toolTip().isEmpty());
    QVERIFY(!reset->isEnabled());
    // forgotten for good: the next file with these headers is matched by them too
    QCOMPARE(describedMatches(Kind::FuelPurchases, page.source().headers),
             (QStringList{"date", "truck", "gallons", "net"}));
}

QTEST_MAIN(TestCsvHeaders)
#include "tst_csvheaders.moc"
