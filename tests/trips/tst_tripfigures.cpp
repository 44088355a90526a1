/*
 * Runs the trip arithmetic and the text parsing as plain function calls and compares the results
 * with fixed expected values. Qt Test calls a slot ending in _data first to build a table, then
 * calls the slot of the same name once per row, so column names and types must match between the
 * two. The time zone is fixed before any test runs, because the stop times and appointments are
 * local times. The hours tests build their stops with the small helpers at the top; the other
 * tests pass numbers or text directly.
 */
#include "trips/TripFigures.h"

#include <QLocale>
#include <QTest>

#include <ctime>

namespace {
// The literals carry no UTC offset, so they become local times in the zone set by initTestCase. A
// mistyped literal yields an invalid QDateTime instead of an error here.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
// A null earliest makes an untimed stop with an invalid date. Without a latest, hasWindow is false
// and both ends hold the same instant.
StopTiming stop(const char* type, const char* earliest, const char* latest = nullptr)
{
    StopTiming timing;
    timing.stopType = QString::fromLatin1(type);
    timing.earliest = earliest ? at(earliest) : QDateTime();
    timing.hasWindow = latest != nullptr;
    timing.latest = latest ? at(latest) : timing.earliest;
    return timing;
}
} // namespace

// Test columns store their values through Qt's meta-type system, so the list type must be known to
// it before hours_data adds its column and QFETCH reads it back.
Q_DECLARE_METATYPE(QList<StopTiming>)
Q_DECLARE_METATYPE(QList<FuelRow>)

class TestTripFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before the other tests, and a failure here stops them from running.
    void initTestCase()
    {
        // a zone whose clocks change, set before the first local time is read
        qputenv("TZ", "America/Chicago");
        // Makes the C library reread TZ; changing the variable alone need not affect a zone it has
        // already loaded.
        tzset();
        // January is standard time in Chicago, six hours behind UTC, so a missing or ignored zone
        // shows up here and not as odd failures later.
        QCOMPARE(QDateTime(QDate(2026, 1, 5), QTime(12, 0)).offsetFromUtc(), -6 * 3600);
    }

    void figures_data()
    {
        // The values are read by position, so every row needs seven inputs and six expected
        // results in the order listed.
        QTest::addColumn<QList<double>>("inputs");   // empty, loaded, linehaul, fusu, carrier, pay, cost
        QTest::addColumn<QList<double>>("expected"); // miles, carrier make, revenue, cost, net, cpm
        // Miles are 100 + 400 = 500 and the carrier make is 25% of 1000 = 250. Revenue is 1000 +
        // 200 + 50 = 1250, without taking the carrier make off. Net is 1250 - 300 = 950, and 950 /
        // 500 = 1.90 per mile, or 190 cents.
        QTest::newRow("worked example: 950.00 net, 190.00 CPM")
            << QList<double>{100, 400, 1000, 200, 25, 50, 300}
            << QList<double>{500, 250, 1250, 300, 950, 190};
        QTest::newRow("1500 over 1000 miles is 150 cents")
            << QList<double>{0, 1000, 1500, 0, 0, 0, 0} << QList<double>{1000, 0, 1500, 0, 1500, 150};
        QTest::newRow("carrier 0 gives no carrier make")
            << QList<double>{0, 100, 500, 0, 0, 0, 0} << QList<double>{100, 0, 500, 0, 500, 500};
        // A plain percentage would give -50 here; a share below zero counts as none.
        QTest::newRow("negative carrier gives no carrier make")
            << QList<double>{0, 100, 500, 0, -10, 0, 0} << QList<double>{100, 0, 500, 0, 500, 500};
        // The net of 500 is still reported; just the division by miles is skipped.
        QTest::newRow("zero miles gives CPM 0")
            << QList<double>{0, 0, 500, 0, 0, 0, 0} << QList<double>{0, 0, 500, 0, 500, 0};
        // The miles stay at -50 + 10 = -40, while CPM becomes 0 instead of the -1250 that 500 /
        // -40 would give.
        QTest::newRow("negative miles gives CPM 0")
            << QList<double>{-50, 10, 500, 0, 0, 0, 0} << QList<double>{-40, 0, 500, 0, 500, 0};
        // Net is 100 - 300 = -200, and over 200 miles that is -1.00 a mile. A loss must keep its
        // sign, unlike negative miles.
        QTest::newRow("negative net gives negative CPM")
            << QList<double>{0, 200, 100, 0, 0, 0, 300} << QList<double>{200, 0, 100, 300, -200, -100};
        // 0.125 has an exact binary form, so this is a true tie and must give 0.13. The carrier
        // make is 0.0625, which rounds to 0.06.
        QTest::newRow("half cent rounds away from zero")
            << QList<double>{0, 1, 0.125, 0, 50, 0, 0} << QList<double>{1, 0.06, 0.13, 0, 0.13, 13};
        // 10% of 333.33 gives 33.33; including the 100 in the base would give 43.33. Revenue is
        // 333.33 + 100 + 50 = 483.33, and over 10 miles that is 4833.3 cents, so CPM keeps a
        // fraction of a cent.
        QTest::newRow("carrier share of linehaul only")
            << QList<double>{0, 10, 333.33, 100, 10, 50, 0}
            << QList<double>{10, 33.33, 483.33, 0, 483.33, 4833.3};
    }
    void figures()
    {
        QFETCH(QList<double>, inputs);
        QFETCH(QList<double>, expected);
        const TripFigures f =
            computeTripFigures(inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], inputs[5], inputs[6]);
        // QCOMPARE allows doubles a tiny relative difference, but an expected 0 matches nothing
        // except an exact 0.
        QCOMPARE(f.totalMiles, expected[0]);
        QCOMPARE(f.carrierMake, expected[1]);
        QCOMPARE(f.totalRevenue, expected[2]);
        QCOMPARE(f.totalCost, expected[3]);
        QCOMPARE(f.netRevenue, expected[4]);
        QCOMPARE(f.cpm, expected[5]);
    }

    void hours_data()
    {
        QTest::addColumn<QList<StopTiming>>("stops");
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("hoursText");
        QTest::addColumn<QString>("netPerHourText");
        QTest::addColumn<bool>("isRange");
        // 08:00 to 06:00 the next day is 22 hours and to 10:00 it is 26; the 3-hour buffer makes
        // them 25 and 29. The rates swap ends: 900 / 29 = 31.03 is the low one and 900 / 25 =
        // 36.00 the high one.
        QTest::newRow("worked example: 25.00 - 29.00")
            << QList<StopTiming>{stop("shipper", "2026-04-18T08:00:00"),
                                 stop("receiver", "2026-04-19T06:00:00", "2026-04-19T10:00:00")}
            << 900.0 << "25.00 - 29.00"
            << "$31.03 - $36.00" << true;
        QTest::newRow("ten hours apart without windows is 13.00")
            << QList<StopTiming>{stop("shipper", "2026-04-18T08:00:00"),
                                 stop("receiver", "2026-04-18T18:00:00")}
            << 1300.0 << "13.00"
            << "$100.00" << false;
        // The latest pickup, 14:00, is after the earliest delivery, 12:00, so the shortest gap
        // counts as 0 and leaves just the buffer of 3. The longest is 08:00 to 16:00, 8 + 3 = 11.
        // The mixed case and the trailing space check that stop types are matched loosely.
        QTest::newRow("overlapping windows start at exactly 3.00")
            << QList<StopTiming>{stop("Shipper", "2026-04-18T08:00:00", "2026-04-18T14:00:00"),
                                 stop("RECEIVER ", "2026-04-18T12:00:00", "2026-04-18T16:00:00")}
            << 1100.0 << "3.00 - 11.00"
            << "$100.00 - $366.67" << true;
        // hasWindow is true for this shipper, so the range has to be decided from the hours and
        // not from that flag.
        QTest::newRow("window with equal ends is not a range")
            << QList<StopTiming>{stop("shipper", "2026-04-18T08:00:00", "2026-04-18T08:00:00"),
                                 stop("receiver", "2026-04-18T18:00:00")}
            << 1300.0 << "13.00"
            << "$100.00" << false;
        // Without both ends the buffer is not added either, and the hourly rate is 0 rather than a
        // division by zero.
        QTest::newRow("only a receiver gives no hours")
            << QList<StopTiming>{stop("receiver", "2026-04-18T18:00:00")} << 500.0 << "0.00"
            << "$0.00" << false;
        // Here even the longest gap is negative, so the result is 0.00 and not the bare 3.00 of
        // the overlapping windows above.
        QTest::newRow("delivery before pickup gives no hours")
            << QList<StopTiming>{stop("shipper", "2026-04-18T18:00:00"),
                                 stop("receiver", "2026-04-18T08:00:00")}
            << 500.0 << "0.00"
            << "$0.00" << false;
        // Untimed stops are passed over, leaving 08:00 to 18:00, 10 + 3 = 13. Taking the second
        // shipper would give 12.00, and the first receiver 7.00.
        QTest::newRow("first timed shipper and last timed receiver")
            << QList<StopTiming>{stop("shipper", nullptr),
                                 stop("shipper", "2026-04-18T08:00:00"),
                                 stop("shipper", "2026-04-18T09:00:00"),
                                 stop("receiver", "2026-04-18T12:00:00"),
                                 stop("receiver", "2026-04-18T18:00:00"),
                                 stop("receiver", nullptr)}
            << 1300.0 << "13.00"
            << "$100.00" << false;
    }
    void hours()
    {
        QFETCH(QList<StopTiming>, stops);
        QFETCH(double, net);
        QFETCH(QString, hoursText);
        QFETCH(QString, netPerHourText);
        QFETCH(bool, isRange);
        const TripHours h = computeTripHours(stops, net, kTripBufferHours);
        QCOMPARE(formatHoursText(h), hoursText);
        QCOMPARE(formatNetPerHourText(h), netPerHourText);
        QCOMPARE(h.isRange, isRange);
        // The single hours value is the upper end of the range, and this holds for rows without a
        // range or without hours too.
        QCOMPARE(h.hours, h.maxHours);
    }

    void workedExampleFields()
    {
        // Checks the numeric fields behind the first hours row, with the buffer written out as
        // 3.0. netPerHour equals the low rate because it goes with the longer time.
        const TripHours h = computeTripHours({stop("shipper", "2026-04-18T08:00:00"),
                                              stop("receiver", "2026-04-19T06:00:00", "2026-04-19T10:00:00")},
                                             900, 3.0);
        QCOMPARE(h.minHours, 25.0);
        QCOMPARE(h.maxHours, 29.0);
        QCOMPARE(h.netPerHour, 31.03);
        QCOMPARE(h.netPerHourLow, 31.03);
        QCOMPARE(h.netPerHourHigh, 36.0);
    }

    void appointments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // ISO, empty for invalid
        QTest::newRow("ISO") << "2026-04-18T21:56:00"
                             << "2026-04-18T21:56:00";
        QTest::newRow("display form") << "04/18/2026 21:56"
                                      << "2026-04-18T21:56:00";
        QTest::newRow("short month and day") << "4/8/2026 9:05"
                                             << "2026-04-08T09:05:00";
        QTest::newRow("9:56 PM parses as 21:56") << "04/18/2026 9:56 PM"
                                                 << "2026-04-18T21:56:00";
        QTest::newRow("lower-case am") << "4/18/2026 9:56 am"
                                       << "2026-04-18T09:56:00";
        QTest::newRow("with seconds") << "04/18/2026 21:56:30"
                                      << "2026-04-18T21:56:30";
        QTest::newRow("ISO date with space") << "2026-04-18 21:56"
                                             << "2026-04-18T21:56:00";
        QTest::newRow("spaces around") << "  04/18/2026 21:56  "
                                       << "2026-04-18T21:56:00";
        // 18 cannot be a month, and the parser must reject the text instead of swapping day and
        // month.
        QTest::newRow("day first does not parse") << "18/04/2026 21:56"
                                                  << "";
        QTest::newRow("free text") << "call ahead"
                                   << "";
        QTest::newRow("empty") << "   "
                               << "";
    }
    void appointments()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Comparing as ISO text checks the local date and time down to the second.
        const QDateTime parsed = parseAppointment(text);
        if (expected.isEmpty())
            QVERIFY(!parsed.isValid());
        else
            QCOMPARE(parsed.toString(Qt::ISODate), expected);
    }

    // The stops table and the list read appointments through the reader; it must give the instant
    // parseAppointment gives, also on the days the clocks change (the zone is one that changes them).
    void readerAgreesWithParse_data()
    {
        // Reuses the columns and rows of appointments, so this call must come before the extra
        // rows. Their second value stays empty because readerAgreesWithParse does not fetch it.
        appointments_data();
        // Clocks jump from 02:00 to 03:00 that day, so 02:30 does not exist.
        QTest::newRow("display form in the spring gap") << "03/08/2026 02:30"
                                                        << "";
        // 01:30 happens twice that day, an hour apart, and both readers must pick the same one.
        QTest::newRow("display form in the autumn repeat") << "11/01/2026 01:30"
                                                           << "";
        QTest::newRow("ISO in the spring gap") << "2026-03-08T02:30:00"
                                               << "";
        QTest::newRow("ISO in the autumn repeat") << "2026-11-01T01:30:00"
                                                  << "";
        QTest::newRow("display form, day after the change") << "03/09/2026 02:30"
                                                            << "";
        // For this and the malformed rows below, the test fixes no result of its own; it asks that
        // the reader accept or reject the text just as parseAppointment does.
        QTest::newRow("display form, hour 24") << "04/18/2026 24:00"
                                               << "";
        QTest::newRow("display form, 31st of April") << "04/31/2026 10:00"
                                                     << "";
        QTest::newRow("display form, year 0") << "04/18/0000 10:00"
                                              << "";
        QTest::newRow("display form with letters") << "04/1x/2026 10:00"
                                                   << "";
    }
    void readerAgreesWithParse()
    {
        QFETCH(QString, text);
        const QDateTime parsed = parseAppointment(text);
        // A fresh reader for each row keeps one row's result from depending on the text read
        // before it.
        AppointmentReader reader;
        const StopMoment moment = reader.moment(QStringLiteral("shipper"), text, false, QString());
        QCOMPARE(moment.valid, parsed.isValid());
        // Compares milliseconds since the epoch, so two readings with the same clock time but
        // different offsets would not pass.
        if (parsed.isValid())
            QCOMPARE(moment.earliest, parsed.toMSecsSinceEpoch());
    }

    void perGallonTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("perGallon");
        // A row with no type counts as per-gallon fuel, while Def does not, although it can carry
        // gallons.
        QTest::newRow("blank") << "  " << true;
        QTest::newRow("truck fuel any case") << " truck FUEL " << true;
        QTest::newRow("reefer fuel") << "Reefer Fuel" << true;
        QTest::newRow("def") << "Def" << false;
        QTest::newRow("other") << "Oil" << false;
    }
    void perGallonTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, perGallon);
        QCOMPARE(isFuelPerGallonType(type), perGallon);
    }

    void fuelSummary()
    {
        // Cost adds up to 800.555 and discount to 10.555, shown as 800.56 and 10.56, with a net of
        // 790. The second truck row has no gallons, so its net of 90 stays out of the truck
        // figures and the price is 590 / 150 = 3.9333. Reefer is (80.555 - 0.555) / 20 = 4.
        const QList<FuelRow> rows{{QStringLiteral("Truck Fuel"), 590.0, 0.0, 150.0},
                                  {QStringLiteral("truck fuel"), 100.0, 10.0, 0.0}, // totals only
                                  {QStringLiteral("Def"), 30.0, 0.0, 10.0},         // totals only
                                  {QStringLiteral("Reefer Fuel"), 80.555, 0.555, 20.0},
                                  {QString(), 0.0, 0.0, 0.0}}; // not counted
        const FuelSummary s = summarizeFuelRows(rows);
        QCOMPARE(s.rowCount, 4);
        QCOMPARE(s.totalCost, 800.56);
        QCOMPARE(s.totalDiscount, 10.56);
        QCOMPARE(s.netCost, 790.0);
        QCOMPARE(s.totalGallons, 180.0);
        QCOMPARE(s.truckNet, 590.0);
        QCOMPARE(s.truckGallons, 150.0);
        QCOMPARE(s.truckPricePerGallon, 3.9333);
        QCOMPARE(s.reeferNet, 80.0);
        QCOMPARE(s.reeferPricePerGallon, 4.0);
        // With no rows there are no gallons to divide by, and the price must be 0.
        QCOMPARE(summarizeFuelRows({}).truckPricePerGallon, 0.0);
    }
};

// The guiless main creates no GUI application, so these tests need no display. The moc include has
// to follow the class because the class is declared in this source file.
QTEST_GUILESS_MAIN(TestTripFigures)
#include "tst_tripfigures.moc"
