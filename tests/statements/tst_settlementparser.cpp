/*
 * Checks how SettlementParser turns the text of a settlement into a pay week, a truck number and
 * fuel rows. Tables drive the checks of single values and single lines: a slot ending in _data
 * fills the table, and Qt Test runs the slot of the same name once per table row. Other tests pass
 * whole texts to parseFuelDefOnly and scanTripFuel and look at numbering, log, unsure OCR words
 * and the choice by trip. The last one feeds random but repeatable text and asks only for a few
 * basic rules. The tests share no state, so their order does not matter.
 */
#include "statements/SettlementParser.h"

#include <QRandomGenerator>
#include <QtTest>

// Qt Test finds the tests through the private slots and does not run a slot ending in _data as a
// test of its own. A new table needs both slots declared here with matching names, or its rows are
// not used.
class TestSettlementParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settlementDate_data();
    void settlementDate();
    void truckNumber_data();
    void truckNumber();
    void fuelRow_data();
    void fuelRow();
    void ocrStatementGivesEveryFuelRow();
    void parseFuelDefOnlyNumbersRowsAndLogs();
    void unsureOcrNumbersMarkTheirRow();
    void scanTripFuel_data();
    void scanTripFuel();
    void addRowKeepsIdsUnique();
    void arbitraryTextNeverCrashes();
};

// Whatever form the date has in the text, the expected result is MM/DD/YYYY, or an empty string
// when no settlement date is found.
void TestSettlementParser::settlementDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("payweek");
    QTest::newRow("colon, four-digit year") << "SETTLEMENT DATE: 07/04/2025" << "07/04/2025";
    QTest::newRow("single digits are padded") << "Settlement Date 7/4/2025" << "07/04/2025";
    // A two-digit first part means year, month, day: 25/07/04 gives year 2025, month 07 and day
    // 04, not the 25th of July 2004.
    QTest::newRow("two-digit year first") << "SETTLEMENT DATE 25/07/04" << "07/04/2025";
    // The century depends on the two digits: 25 in the row above becomes 2025, but 99 becomes 1999
    // and not 2099.
    QTest::newRow("two-digit year 99 is 1999") << "SETTLEMENT DATE 99/12/31" << "12/31/1999";
    QTest::newRow("dash separator") << "page 1\nSettlement date - 12/31/2024\n" << "12/31/2024";
    // The date itself is well formed here; only the label differs, so the label has to be part of
    // the match.
    QTest::newRow("no settlement date") << "PAY DATE: 07/04/2025" << "";
    // A match that stopped after two digits would read 25/07/04 and leave the 5 behind. The extra
    // digit has to spoil the whole match instead.
    QTest::newRow("three-digit tail is no two-digit year") << "SETTLEMENT DATE 25/07/045" << "";
}

void TestSettlementParser::settlementDate()
{
    QFETCH(QString, text);
    QFETCH(QString, payweek);
    QCOMPARE(SettlementParser::findSettlementDate(text), payweek);
}

// Each text pairs a label form with the value expected behind it; an empty string means that no
// truck number was found.
void TestSettlementParser::truckNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("truck");
    QTest::newRow("truck no") << "TRUCK NO: 4821" << "4821";
    // The value may hold letters and a dash, and it ends at the blank before "assigned".
    QTest::newRow("tractor #") << "Tractor # T-100 assigned" << "T-100";
    QTest::newRow("unit number") << "Unit Number: 77" << "77";
    QTest::newRow("unit #") << "UNIT #: 5521"
                            << "5521";
    // A truck label wins over a unit label even when the unit line comes first, so the result is
    // 34 and not 12.
    QTest::newRow("truck before unit") << "UNIT 12\nTRUCK 34" << "34";
    // "TRUCK" followed by a number is not enough: 1234567 belongs to a fuel purchase, and the
    // search has to go on to the real field on the next line.
    QTest::newRow("a fuel line is no truck field") << "06/30 TRUCK FUEL 1234567\nTRUCK NO: 4821"
                                                   << "4821";
    // "Contractor" ends in "tractor", so a label must begin at the start of a word. Otherwise the
    // first line would be taken for the truck field.
    QTest::newRow("contractor holds no tractor") << "Contractor: J. OKAFOR\nTractor No. 993"
                                                 << "993";
    // The word after "Truck" is "Fuel", which has no digit and so cannot be the number. The 20.00
    // behind it must not be taken in its place.
    QTest::newRow("a word without digits is no number") << "Contractor: J. OKAFOR\nTruck Fuel 20.00"
                                                        << "";
    // White space between label and value must not include a line break, or the 4821 that opens
    // the next line would become the truck number.
    QTest::newRow("the value stays on its line") << "TRUCK NO:\n4821 TRUCK FUEL"
                                                 << "";
    QTest::newRow("none") << "DRIVER SETTLEMENT" << "";
}

void TestSettlementParser::truckNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, truck);
    QCOMPARE(SettlementParser::findTruckNumber(text), truck);
}

// Rows with isRow false fill the remaining columns with blanks and zeros, which are never compared
// because fuelRow returns early for them.
void TestSettlementParser::fuelRow_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isRow");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("trip");
    QTest::addColumn<double>("gallons");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("discount");
    QTest::addColumn<bool>("suspect");

    // "cost (discount) net": the line charges the net, the discount is a positive amount off the cost
    QTest::newRow("truck fuel with discount")
        << "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50" << true << "Truck Fuel"
        << "1234567" << 150.5 << 574.50 << 586.80 << 12.30 << false;
    // Without brackets or a minus sign 586.80 is not a discount, so it is passed over: the cost
    // falls back to the net of 574.50, and the row is not suspect.
    QTest::newRow("positive second-to-last amount gives no discount")
        << "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 574.50" << true << "Truck Fuel"
        << "1234567" << 150.5 << 574.50 << 574.50 << 0.0 << false;
    // 586.80 less 12.30 is 574.50, but the line ends in 547.50. The figures are kept as they were
    // read and the row is marked, rather than one of them being corrected.
    QTest::newRow("cost, discount and net that do not add up are suspect")
        << "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 547.50" << true << "Truck Fuel"
        << "1234567" << 150.5 << 547.50 << 586.80 << 12.30 << true;
    // The bracket makes the amount negative wherever the dollar sign stands. Here and in the next
    // row 404.84 less 11.84 gives 393.00, so neither is suspect.
    QTest::newRow("accounting negative with the dollar sign inside")
        << "07/01 TRUCK FUEL 2250101 100.0 GALS $404.84 ($11.84) $393.00" << true << "Truck Fuel"
        << "2250101" << 100.0 << 393.00 << 404.84 << 11.84 << false;
    QTest::newRow("accounting negative with the dollar sign outside")
        << "07/01 TRUCK FUEL 2250101 100.0 GALS $404.84 $(11.84) $393.00" << true << "Truck Fuel"
        << "2250101" << 100.0 << 393.00 << 404.84 << 11.84 << false;
    // The cost is worked back from the other two amounts: 470.40 + 9.60 = 480.00. The minus sign
    // marks the discount, which is still stored as a positive amount.
    QTest::newRow("discount and net without the cost give the cost")
        << "TRUCK FUEL 2345678 -9.60 470.40" << true << "Truck Fuel"
        << "2345678" << 0.0 << 470.40 << 480.00 << 9.60 << false;
    // The cost is again worked back, 1,234.50 + 15.00 = 1,249.50, with a word between the trip
    // number and the amounts.
    QTest::newRow("dollars, thousands and a bracketed discount")
        << "TRUCK FUEL 1234567 DISCOUNT $(15.00) $1,234.50" << true << "Truck Fuel"
        << "1234567" << 0.0 << 1234.5 << 1249.5 << 15.0 << false;
    // If a comma ended a number, the gallons would come out as 204.0 instead of 1204.0.
    QTest::newRow("thousands separators belong to the gallons")
        << "TRUCK FUEL 2250101 1,204.0 GALS 4,695.60" << true << "Truck Fuel"
        << "2250101" << 1204.0 << 4695.60 << 4695.60 << 0.0 << false;
    // A pattern that takes at most three digits before a comma group could start in the middle of
    // this number and give 234.50.
    QTest::newRow("four digits before the cents are read whole")
        << "TRUCK FUEL 1234567 300 GALS 1234.50" << true << "Truck Fuel"
        << "1234567" << 300.0 << 1234.5 << 1234.5 << 0.0 << false;
    // A purchase without a trip number is still a row; its trip is just left empty.
    QTest::newRow("reefer fuel") << "REEFER FUEL 40.0 GAL 150.00" << true << "Reefer Fuel"
                                 << "" << 40.0 << 150.0 << 150.0 << 0.0 << false;
    // Different wordings end in one of three fixed descriptions, so code that uses the rows need
    // not know how a statement spells them.
    QTest::newRow("refrigerated fuel is reefer fuel")
        << "06/24 Refrigerated Fuel 2250101 38.2 gal 141.34" << true << "Reefer Fuel"
        << "2250101" << 38.2 << 141.34 << 141.34 << 0.0 << false;
    QTest::newRow("fuel - reefer is reefer fuel") << "FUEL - REEFER 1234567 55.00" << true << "Reefer Fuel"
                                                  << "1234567" << 0.0 << 55.0 << 55.0 << 0.0 << false;
    QTest::newRow("def") << "DEF 10 GAL 35.00" << true << "Def"
                         << "" << 10.0 << 35.0 << 35.0 << 0.0 << false;
    QTest::newRow("d.e.f.") << "07/01 D.E.F. 2250101 5 GAL 17.50" << true << "Def"
                            << "2250101" << 5.0 << 17.5 << 17.5 << 0.0 << false;
    QTest::newRow("diesel exhaust fluid") << "Diesel Exhaust Fluid 2345678 5 gals 17.50" << true << "Def"
                                          << "2345678" << 5.0 << 17.5 << 17.5 << 0.0 << false;
    // "DEFERRED" begins with DEF, so only the whole word may count as the fluid. The trip number
    // and the amount would otherwise make this line look like a purchase.
    QTest::newRow("deferred escrow is no def") << "ESCROW DEFERRED 1234567 25.00" << false << ""
                                               << "" << 0.0 << 0.0 << 0.0 << 0.0 << false;
    // This line has a fuel word, a trip number and an amount, so nothing but the surcharge wording
    // keeps it out.
    QTest::newRow("fuel surcharge is pay, not a purchase")
        << "FUEL SURCHARGE ADJ 2250114 15.20" << false << ""
        << "" << 0.0 << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("fsc is pay, not a purchase") << "FSC 2250114 15.20" << false << ""
                                                << "" << 0.0 << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("a heading without amounts is no row") << "FUEL AND DEF" << false << ""
                                                         << "" << 0.0 << 0.0 << 0.0 << 0.0 << false;
    // Unlike the heading above, this line has a trip number and gallons, so it must be a purchase.
    // It is kept with zero amounts and marked, because dropping it would hide a missing charge.
    QTest::newRow("a fuel row that lost its amount is shown as suspect")
        << "06/23 TRUCK FUEL 2250101 150.5 GALS" << true << "Truck Fuel"
        << "2250101" << 150.5 << 0.0 << 0.0 << 0.0 << true;
    // This row and the next one pin the length limit from both sides: "FUEL 12" has seven
    // characters and is passed over, "FUEL 123" has eight and is read.
    QTest::newRow("seven characters are skipped") << "FUEL 12" << false << ""
                                                  << "" << 0.0 << 0.0 << 0.0 << 0.0 << false;
    // 123 is too short for a trip number, so it is read as the amount, even without cents.
    QTest::newRow("eight characters are examined") << "FUEL 123" << true << "Truck Fuel"
                                                   << "" << 0.0 << 123.0 << 123.0 << 0.0 << false;
    // The raw line is longer than the limit, but with its white space collapsed it is "FUEL 12"
    // again, seven characters. The length is therefore measured after collapsing.
    QTest::newRow("white space runs do not count") << "   FUEL \t  12   " << false << ""
                                                   << "" << 0.0 << 0.0 << 0.0 << 0.0 << false;
    // 1234 is neither a trip number nor an amount here: the trip stays empty and the amount is the
    // 20.00 behind it.
    QTest::newRow("four-digit number is no trip") << "TRUCK FUEL 1234 20.00" << true << "Truck Fuel"
                                                  << "" << 0.0 << 20.0 << 20.0 << 0.0 << false;
    QTest::newRow("linehaul is no fuel row") << "LINEHAUL 1234567 1500.00" << false << ""
                                             << "" << 0.0 << 0.0 << 0.0 << 0.0 << false;
}

// Runs one line through parseFuelDefRows alone, so it sees the rows before parseFuelDefOnly
// numbers them.
void TestSettlementParser::fuelRow()
{
    QFETCH(QString, line);
    QFETCH(bool, isRow);
    QFETCH(QString, description);
    QFETCH(QString, trip);
    QFETCH(double, gallons);
    QFETCH(double, amount);
    QFETCH(double, cost);
    QFETCH(double, discount);
    QFETCH(bool, suspect);

    const QList<ReviewRow> rows = SettlementParser::parseFuelDefRows(line);
    QCOMPARE(rows.size(), isRow ? 1 : 0);
    // The return must come before first(), which may not be called on an empty list.
    if (!isRow)
        return;
    const ReviewRow& row = rows.first();
    QCOMPARE(row.description, description);
    QCOMPARE(row.trip_no, trip);
    // QCOMPARE allows doubles a tiny relative difference, so a sum such as 470.40 + 9.60 need not
    // match 480.00 to the last bit. Against an expected 0.0 there is no such margin: the value
    // must be exactly zero.
    QCOMPARE(row.gallons, gallons);
    QCOMPARE(row.amount, amount);
    QCOMPARE(row.cost, cost);
    QCOMPARE(row.discount, discount);
    // A row has no separate flag for being suspect; a reason that is not empty is the mark.
    QCOMPARE(!row.suspectReason.isEmpty(), suspect);
    QVERIFY(row.enabled);
    QCOMPARE(row.dataset, QStringLiteral("Deduction Fuel"));
    QCOMPARE(row.route, QStringLiteral("fuel_detail"));
    QCOMPARE(row.source_line, line.trimmed());
    // Zero means not yet numbered.
    QCOMPARE(row.id, 0);
}

// The last argument lists the words OCR was unsure of. 35:06 stands only on the first line, so the
// mark must land on that row and leave the other one alone.
void TestSettlementParser::unsureOcrNumbersMarkTheirRow()
{
    const QString text = QStringLiteral("06/24 DEF 2250101 10.0 GALS 35.00 35:06\n"
                                        "06/23 TRUCK FUEL 2250101 150.5 GALS 586.80 (12.30) 574.50\n");
    const SettlementParseResult result =
        SettlementParser::parseFuelDefOnly(QStringLiteral("/x/s.pdf"), text, {}, {QStringLiteral("35:06")});
    QCOMPARE(result.rows.size(), 2);
    QCOMPARE(result.rows.at(0).suspectReason,
             QStringLiteral("OCR was unsure of 35:06; compare with the statement."));
    QVERIFY(result.rows.at(1).suspectReason.isEmpty());
    // The log repeats the reason with the row's number, description and trip, so it can be matched
    // to the row without the list at hand.
    QVERIFY(result.log.contains(
        QStringLiteral("Check row 1 (Def 2250101): OCR was unsure of 35:06; compare with the statement.")));
}

// Follows a whole statement through the parser: header fields first, then the fuel rows from both
// pages.
void TestSettlementParser::ocrStatementGivesEveryFuelRow()
{
    // as tesseract reads the test statement: blank lines between blocks, form feeds between pages
    const QString ocr = QStringLiteral(
        "QUILLMERE FREIGHT LINES - DRIVER SETTLEMENT\n\nTRUCK NO: 4821\n\nSETTLEMENT DATE: 07/04/2025\n\n"
        "06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50\n07/01 REEFER FUEL 1234567 40.0 GAL 150.00\n\n"
        "07/01 DEF 1234567 10 GAL 35.00\n\n07/02 TRUCK FUEL 2345678 120.0 GALS 480.00 (9.60) 470.40\n"
        "07/02 DEF 2345678 8 GAL 28.00\n\nLINEHAUL 1234567 1500.00\n\f\nPAGE 2\r\n07/03 DEF 2345678 2 GAL 7.00");
    const SettlementParseResult result = SettlementParser::parseFuelDefOnly(QStringLiteral("/x/s.pdf"), ocr, {});
    QCOMPARE(result.truckNumber, QStringLiteral("4821"));
    QCOMPARE(result.payweek, QStringLiteral("07/04/2025"));
    // Each row is joined into one string, so a failed comparison shows the whole row and not a
    // single field. Numbers are printed without trailing zeros: 574.50 appears as 574.5 and 40.0
    // as 40.
    QStringList seen;
    for (const ReviewRow& row : result.rows)
        seen << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(row.id)
                    .arg(row.description, row.trip_no)
                    .arg(row.gallons)
                    .arg(row.amount)
                    .arg(row.discount);
    // The LINEHAUL line uses up no number, so the ids run from 1 to 6 without a gap. Row 6 stands
    // after a form feed and a CR LF line end, which shows that a page change does not stop the
    // parsing.
    QCOMPARE(seen, QStringList({"1|Truck Fuel|1234567|150.5|574.5|12.3", "2|Reefer Fuel|1234567|40|150|0",
                                "3|Def|1234567|10|35|0", "4|Truck Fuel|2345678|120|470.4|9.6",
                                "5|Def|2345678|8|28|0", "6|Def|2345678|2|7|0"}));
}

// Pins what parseFuelDefOnly adds to the bare rows: path, raw text and pages passed on unchanged,
// numbering from 1, and the log.
void TestSettlementParser::parseFuelDefOnlyNumbersRowsAndLogs()
{
    const QString text = QStringLiteral("TRUCK FUEL 1234567 20.00\n  DEF   1234567 5.00  \n");
    const SettlementParseResult result =
        SettlementParser::parseFuelDefOnly(QStringLiteral("/p/a.pdf"), text, {QStringLiteral("p1")});
    QCOMPARE(result.pdfPath, QStringLiteral("/p/a.pdf"));
    QCOMPARE(result.rawText, text);
    QCOMPARE(result.pages, QStringList{QStringLiteral("p1")});
    QCOMPARE(result.rows.size(), 2);
    QCOMPARE(result.rows.at(0).id, 1);
    QCOMPARE(result.rows.at(1).id, 2);
    // The counter stands one past the last id, so rows added later with addRow continue at 3.
    QCOMPARE(result.nextRowId, 3);
    // the source line is trimmed, not simplified
    QCOMPARE(result.rows.at(1).source_line, QStringLiteral("DEF   1234567 5.00"));
    QCOMPARE(result.truckNumber, QString());
    // The whole list is compared, so an added, dropped or reworded log line fails here. Values
    // that were not found are logged as such and not left out.
    QCOMPARE(result.log,
             QStringList({QStringLiteral("Fuel/DEF-only SettlementParser started."),
                          QStringLiteral("Truck: (not found)"), QStringLiteral("Payweek: (not found)"),
                          QStringLiteral("Parsed 2 Fuel/DEF candidate row(s). Non-fuel settlement "
                                         "rows were ignored.")}));
}

void TestSettlementParser::scanTripFuel_data()
{
    QTest::addColumn<QString>("trip");
    QTest::addColumn<QStringList>("descriptions");
    QTest::newRow("trip with three rows") << "1234567" << QStringList{"Truck Fuel", "Reefer Fuel", "Def"};
    QTest::newRow("blanks around the number") << "  2345678 " << QStringList{"Def"};
    // The text has a "TRUCK FUEL 20.00" line whose trip is empty. A blank request must not match
    // it.
    QTest::newRow("blank trip number") << "   " << QStringList{};
    // 123456 is the beginning of 1234567, so trip numbers have to be compared whole.
    QTest::newRow("a prefix is no match") << "123456" << QStringList{};
}

// All table rows search the same text, which mixes two trips, a line that is no fuel and a fuel
// line without a trip.
void TestSettlementParser::scanTripFuel()
{
    QFETCH(QString, trip);
    QFETCH(QStringList, descriptions);
    const QString text = QStringLiteral("06/30 TRUCK FUEL 1234567 150.5 GALS 586.80 (12.30) 574.50\n"
                                        "REEFER FUEL 1234567 40.0 GAL 150.00\nDEF 2345678 10 GAL 35.00\n"
                                        "DEF 1234567 10 GAL 35.00\nLINEHAUL 1234567 1500.00\nTRUCK FUEL 20.00\n");
    const QList<ReviewRow> rows = SettlementParser::scanTripFuel(trip, text);
    QStringList seen;
    for (const ReviewRow& row : rows) {
        seen << row.description;
        // The scan gives the same kind of row as the full parse, but under its own dataset name
        // and without numbering.
        QCOMPARE(row.dataset, QStringLiteral("Trip Fuel Scan"));
        QCOMPARE(row.route, QStringLiteral("fuel_detail"));
        QCOMPARE(row.trip_no, trip.trimmed());
        QCOMPARE(row.id, 0);
        QVERIFY(row.enabled);
    }
    // Rows come in the order of the text: for 1234567 that is truck, reefer and then DEF, with the
    // DEF line of the other trip skipped in between.
    QCOMPARE(seen, descriptions);
}

// A row with id 0 gets the next free number, while a row that brings its own id keeps it and moves
// the counter past it. After 1, 2 and 7 the next row is therefore 8; continuing at 3 would in time
// reach 7 a second time.
void TestSettlementParser::addRowKeepsIdsUnique()
{
    SettlementParseResult result;
    result.addRow(ReviewRow{});
    result.addRow(ReviewRow{});
    ReviewRow numbered;
    numbered.id = 7;
    result.addRow(numbered);
    result.addRow(ReviewRow{});
    QCOMPARE(result.rows.at(0).id, 1);
    QCOMPARE(result.rows.at(1).id, 2);
    QCOMPARE(result.rows.at(2).id, 7);
    QCOMPARE(result.rows.at(3).id, 8);
    // Clearing also resets the counter, so a reused result numbers its rows from 1 again.
    result.clear();
    QVERIFY(result.rows.isEmpty());
    QCOMPARE(result.nextRowId, 1);
}

void TestSettlementParser::arbitraryTextNeverCrashes()
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20250704);
    // Words the parser looks for are mixed with pieces that strain its number matching: brackets
    // without a partner, lone separators and a twenty-digit number that does not fit into 64 bits.
    const QStringList words{"FUEL", "TRUCK", "DEF", "REEFER", "GALS", "$", "(", ")", ",", ".", "-", "SETTLEMENT",
                            "DATE", "12/31/99", "99999999999999999999", "1,234,567.89", "\f", "\r\n", "\n",
                            "(((((", "0.00)", "UNIT #"};
    for (int round = 0; round < 30; ++round) {
        QString text;
        // Thirty rounds give ten texts of each kind.
        const int kind = round % 3;
        if (kind == 0) {
            // one very long line
            for (int i = 0; i < 20000; ++i)
                text += words.at(random.bounded(int(words.size()))) + QLatin1Char(' ');
            // The word list itself contains line feeds, which would otherwise cut the text into
            // short lines.
            text.remove(QLatin1Char('\n'));
        } else if (kind == 1) {
            // binary noise, surrogates and NULs included
            for (int i = 0; i < 50000; ++i)
                text += QChar(char16_t(random.bounded(0x10000)));
        } else {
            // thousands of short lines
            for (int i = 0; i < 5000; ++i)
                text += words.at(random.bounded(int(words.size()))) + QLatin1Char(' ') +
                        QString::number(random.bounded(100000000)) + QStringLiteral(".") +
                        QString::number(random.bounded(100)) + QLatin1Char('\n');
        }
        const SettlementParseResult result = SettlementParser::parseFuelDefOnly(QString(), text, {});
        for (const ReviewRow& row : result.rows) {
            QVERIFY(QStringList({"Truck Fuel", "Reefer Fuel", "Def"}).contains(row.description));
            // Follows from the eight-character limit: the trimmed line is at least as long as the
            // collapsed one that was measured.
            QVERIFY(row.source_line.size() > 7);
        }
        // The rows are not looked at; the call only has to return.
        SettlementParser::scanTripFuel(QStringLiteral("12345678"), text);
    }
}

// No window system is needed, since the parser works on strings alone. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSettlementParser)
#include "tst_settlementparser.moc"
