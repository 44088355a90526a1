/*
 * Runs TripsRepository's static functions against trips databases filled row by row, and checks
 * TripListRow's storage of figures on its own. Slots that need data build a TestDatabases object,
 * insert trips, items or stops with the Fixture helpers, call the repository and compare what
 * comes back through reference arguments. Those arguments are often filled with "stale" or dummy
 * content first, so that a call which leaves old content in place is noticed. Failure is covered
 * as well as success: a closed database, a refused table name, a broken table and a locked file
 * must each give false and an error text. The hours in a trip list are checked against the same
 * hours worked out trip by trip from listStopTimings.
 */
#include "support/TestDatabases.h"
#include "trips/StoredTripFigures.h"
#include "trips/TripsRepository.h"

#include <QSqlQuery>
#include <QTest>

using namespace Fixture;

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills a table,
// and the slot of the same name without the suffix then runs once for each row of it.
class TestTripsRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A list row keeps its figures flat, the rare NULL and text ones beside: each reads back as set,
    // whichever order texts come and go in.
    void listRowFiguresReadBackAsSet()
    {
        TripListRow row;
        QCOMPARE(row.figure(TripListRow::Linehaul).kind, StoredNumber::Kind::Null);
        // Three texts go in with a number and a NULL between them, and not in the order they are
        // read back. A lookup that mixed up a text's place with its figure's place would return a
        // neighbour's text here.
        row.setFigure(TripListRow::Fusu, StoredNumber::fromValue(QStringLiteral("n/a")));
        row.setFigure(TripListRow::EmptyMiles, StoredNumber::fromValue(QStringLiteral("about 40")));
        row.setNumber(TripListRow::Linehaul, 1791.32);
        // A range holds two numbers, so it has to stay whole as text and not be cut down to 37.01.
        row.setFigure(TripListRow::NetPerHour, StoredNumber::fromValue(QStringLiteral("$37.01 - $40.00")));
        // An invalid QVariant stands for SQL NULL and gives the Null kind, not an empty text.
        row.setFigure(TripListRow::Cpm, StoredNumber::fromValue(QVariant()));
        QCOMPARE(row.figure(TripListRow::EmptyMiles).text, QStringLiteral("about 40"));
        QCOMPARE(row.figure(TripListRow::Fusu).text, QStringLiteral("n/a"));
        QCOMPARE(row.figure(TripListRow::NetPerHour).text, QStringLiteral("$37.01 - $40.00"));
        QCOMPARE(row.figure(TripListRow::Linehaul).number, 1791.32);
        QCOMPARE(row.figure(TripListRow::Cpm).kind, StoredNumber::Kind::Null);
        // a text replaced by a number, and the texts after it still in their place
        row.setNumber(TripListRow::EmptyMiles, 40.0);
        // The kind is checked, not just the number: if the old "about 40" were left behind and
        // still took precedence, this would read Text.
        QCOMPARE(row.figure(TripListRow::EmptyMiles).kind, StoredNumber::Kind::Number);
        QCOMPARE(row.figure(TripListRow::Fusu).text, QStringLiteral("n/a"));
        QCOMPARE(row.figure(TripListRow::NetPerHour).text, QStringLiteral("$37.01 - $40.00"));
        // A text can also go by being set to NULL. NetPerHour is then the only text left, and it
        // must still be found after the one beside it is gone.
        row.setFigure(TripListRow::Fusu, StoredNumber::fromValue(QVariant()));
        QCOMPARE(row.figure(TripListRow::Fusu).kind, StoredNumber::Kind::Null);
        QCOMPARE(row.figure(TripListRow::NetPerHour).text, QStringLiteral("$37.01 - $40.00"));
        // One former text and one former number are checked afterwards, because the two are kept
        // apart and both have to be dropped.
        row.clearFigures();
        QCOMPARE(row.figure(TripListRow::NetPerHour).kind, StoredNumber::Kind::Null);
        QCOMPARE(row.figure(TripListRow::Linehaul).kind, StoredNumber::Kind::Null);
    }
    void closedDatabaseIsReported()
    {
        // A default-constructed QSqlDatabase has no driver and is never open, so no file is needed
        // to reach this error.
        QSqlDatabase closed;
        QString error;
        // The old entry shows that a failed call empties the list, so a caller cannot mistake
        // earlier results for new ones.
        QStringList list{QStringLiteral("stale")};
        QVERIFY(!TripsRepository::listPayweeks(closed, list, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
        QVERIFY(list.isEmpty());
        QList<TripListRow> rows;
        QVERIFY(!TripsRepository::listTrips(closed, QString(), rows, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
        // A supported table name is passed here, so the error comes from the closed database and
        // not from the refusal of a table.
        QVERIFY(!TripsRepository::listItemNames(closed, QStringLiteral("trip_pay_items"), list, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
        QList<StopTiming> timings;
        QVERIFY(!TripsRepository::listStopTimings(closed, 1, timings, error));
        QCOMPARE(error, QStringLiteral("Trips database is not open."));
    }

    void payweeksAreTrimmedDistinctAndTextSorted()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // Six trips come down to two payweeks: trips 1 and 2 differ only by a leading space and
        // merge, while the null string, the blanks and the NULL payweek of trips 3, 4 and 6 are
        // left out.
        insertTrip(db, QStringLiteral("1"), QStringLiteral(" 01/05/2024"));
        insertTrip(db, QStringLiteral("2"), QStringLiteral("01/05/2024"));
        insertTrip(db, QStringLiteral("3"), QString());
        insertTrip(db, QStringLiteral("4"), QStringLiteral("   "));
        insertTrip(db, QStringLiteral("5"), QStringLiteral("12/30/2023"));
        insertRow(db, QStringLiteral("trips"),
                  {{QStringLiteral("trip_no"), QStringLiteral("6")}}); // NULL payweek
        QStringList payweeks{QStringLiteral("stale")};
        QString error = QStringLiteral("stale");
        QVERIFY(TripsRepository::listPayweeks(db, payweeks, error));
        QVERIFY(error.isEmpty());
        // descending text order: month first, so December 2023 comes before January 2024
        QCOMPARE(payweeks, (QStringList{QStringLiteral("12/30/2023"), QStringLiteral("01/05/2024")}));
    }

    void tripsFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("tripNumbers");
        // The plain literals can go into a QString column because QTestData converts a const char*
        // to QString when it is streamed in.
        QTest::newRow("All Payweeks lists every trip, newest first")
            << "All Payweeks" << QStringList{"C", "B", "A"};
        QTest::newRow("blank filter lists every trip") << "   " << QStringList{"C", "B", "A"};
        // The special filter is matched with its exact letter case. Anything else is compared with
        // the payweeks, and as no trip has this one, the call succeeds with an empty list.
        QTest::newRow("lower-case all payweeks is a payweek text") << "all payweeks" << QStringList{};
        QTest::newRow("payweek matches trimmed") << " 01/05/2024 " << QStringList{"C", "A"};
        QTest::newRow("other payweek") << "01/12/2024" << QStringList{"B"};
    }
    void tripsFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, tripNumbers);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        insertTrip(db, QStringLiteral("A"), QStringLiteral("01/05/2024"));
        insertTrip(db, QStringLiteral("B"), QStringLiteral("01/12/2024"));
        // C is stored with blanks around its payweek, so finding it needs the stored side trimmed;
        // finding A with the filter " 01/05/2024 " needs the filter trimmed.
        insertTrip(db, QStringLiteral("C"), QStringLiteral(" 01/05/2024 "));
        QList<TripListRow> rows;
        QString error;
        QVERIFY(TripsRepository::listTrips(db, filter, rows, error));
        QStringList numbers;
        for (const TripListRow& row : rows)
            numbers << row.tripNo;
        // Lists compare by position, so this checks the order too. B has the latest payweek yet
        // stands between C and A, which shows that the order follows entry and not payweek.
        QCOMPARE(numbers, tripNumbers);
    }

    void tripRowValuesAsDriverText()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // A QVariant made from a type alone is null, so trip_hours is bound as SQL NULL rather
        // than 0.
        const qint64 id = insertTrip(db, QStringLiteral("77"), QStringLiteral("01/05/2024"),
                                     {{QStringLiteral("linehaul"), 1234.5},
                                      {QStringLiteral("trip_hours"), QVariant(QMetaType(QMetaType::Double))},
                                      {QStringLiteral("cpm"), 150.0},
                                      {QStringLiteral("total_miles"), 1000000.0}});
        QList<TripListRow> rows;
        QString error;
        QVERIFY(TripsRepository::listTrips(db, QString(), rows, error));
        QCOMPARE(rows.size(), 1);
        const TripListRow& row = rows.first();
        QCOMPARE(row.id, int(id));
        QCOMPARE(row.figure(TripListRow::Linehaul).kind, StoredNumber::Kind::Number);
        QCOMPARE(row.figure(TripListRow::Linehaul).number, 1234.5);
        QCOMPARE(row.figure(TripListRow::Linehaul).storedText(), QStringLiteral("1234.5"));
        QCOMPARE(row.figure(TripListRow::Cpm).storedText(), QStringLiteral("150"));
        // large values stay plain decimals, never an exponent such as 1e+06
        QCOMPARE(row.figure(TripListRow::TotalMiles).storedText(), QStringLiteral("1000000"));
        QCOMPARE(row.figure(TripListRow::TripHours).kind, StoredNumber::Kind::Null);
        QCOMPARE(row.figure(TripListRow::TripHours).storedText(), QString()); // NULL is empty text
        // an older file's text in a figure column stays text, not a made-up number
        QSqlQuery update(db);
        // SQLite keeps text that is no number as text even in a numeric column, which is how 'n/a'
        // and '' can be there at all. 1e999 is beyond the range of a double and becomes infinity.
        QVERIFY(update.exec(
            QStringLiteral("UPDATE trips SET fusu = 'n/a', loaded_miles = '', cpm = 1e999 WHERE id = %1")
                .arg(id)));
        // The list is filled again, so the row reference taken above may no longer be valid; from
        // here on the checks go through rows.first().
        QVERIFY(TripsRepository::listTrips(db, QString(), rows, error));
        QCOMPARE(rows.first().figure(TripListRow::Fusu).kind, StoredNumber::Kind::Text);
        QCOMPARE(rows.first().figure(TripListRow::Fusu).storedText(), QStringLiteral("n/a"));
        QCOMPARE(rows.first().figure(TripListRow::LoadedMiles).storedText(), QString());
        // an infinite real from another program is no number either
        QCOMPARE(rows.first().figure(TripListRow::Cpm).kind, StoredNumber::Kind::Text);
        QCOMPARE(rows.first().figure(TripListRow::Cpm).storedText(), QStringLiteral("inf"));

        TripListRow one;
        bool found = false;
        QVERIFY(TripsRepository::readTrip(db, int(id), one, found, error));
        QVERIFY(found);
        QCOMPARE(one.tripNo, QStringLiteral("77"));
        QCOMPARE(one.figure(TripListRow::Fusu).storedText(), QStringLiteral("n/a"));
        // An id without a trip is not a failure: the call returns true, sets found to false and
        // leaves the error empty. Callers have to look at both the result and found.
        QVERIFY(TripsRepository::readTrip(db, int(id) + 1, one, found, error));
        QVERIFY(!found);
        QVERIFY(error.isEmpty());
    }

    void itemNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("names");
        // The slot inserts six names. "Bonus " trims to "Bonus" and merges with it, the empty and
        // the blank name drop out, and "bonus" stays because its letters differ in case.
        QTest::newRow("pay items: trimmed, distinct by exact text, sorted ignoring case")
            << "trip_pay_items" << true << QStringList{"bonus", "Bonus", "Detention"};
        QTest::newRow("cost items") << "trip_cost_items" << true << QStringList{"Tolls"};
        // trip_stops is a real table, so it is the name that is refused here, not a failing query.
        QTest::newRow("any other table is refused") << "trip_stops" << false << QStringList{};
        // SQLite itself ignores case in table names and would run this query, so the refusal has
        // to come from an exact comparison of the name.
        QTest::newRow("letter case counts") << "TRIP_PAY_ITEMS" << false << QStringList{};
        // SQL cannot bind a table name as a value, so text like this must be turned away before it
        // becomes part of a statement.
        QTest::newRow("no statement can ride along")
            << "trip_pay_items; DROP TABLE trips" << false << QStringList{};
    }
    void itemNames()
    {
        QFETCH(QString, table);
        QFETCH(bool, ok);
        QFETCH(QStringList, names);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        for (const char* name : {" Detention ", "Bonus", "bonus", "Bonus ", "", "  "})
            insertRow(db, QStringLiteral("trip_pay_items"),
                      {{QStringLiteral("trip_id"), 1},
                       {QStringLiteral("name"), QString::fromLatin1(name)},
                       {QStringLiteral("amount"), 5.0}});
        insertRow(db, QStringLiteral("trip_cost_items"),
                  {{QStringLiteral("trip_id"), 1},
                   {QStringLiteral("name"), QStringLiteral("Tolls")},
                   {QStringLiteral("amount"), 5.0}});
        QStringList result{QStringLiteral("stale")};
        QString error;
        QCOMPARE(TripsRepository::listItemNames(db, table, result, error), ok);
        if (ok) {
            QVERIFY(error.isEmpty());
            // "bonus" and "Bonus" compare equal without case, so only the set of the first two matters
            QCOMPARE(result.size(), names.size());
            QCOMPARE(QSet<QString>(result.begin(), result.end()), QSet<QString>(names.begin(), names.end()));
            // This is the check on sorting: by plain character codes the order would be "Bonus",
            // "Detention", "bonus", and "Detention" would not be last.
            QCOMPARE(result.last(), names.last());
        } else {
            QCOMPARE(error, QStringLiteral("Unsupported item history table."));
            QVERIFY(result.isEmpty());
            // No trips were inserted, so the count is 0 if the table is still there; the
            // sqlite_master check after it confirms that directly.
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
            QCOMPARE(
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='trips'")).toInt(),
                1);
        }
    }

    void stopTimings()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const qint64 trip = insertTrip(db, QStringLiteral("1"), QStringLiteral("01/05/2024"));
        const auto stop = [&](const QString& type, const QString& appt, int order, int window,
                              const QString& latest) {
            insertRow(db, QStringLiteral("trip_stops"),
                      {{QStringLiteral("trip_id"), trip},
                       {QStringLiteral("stop_type"), type},
                       {QStringLiteral("location_code"), QStringLiteral("X")},
                       {QStringLiteral("appt"), appt},
                       {QStringLiteral("stop_order"), order},
                       {QStringLiteral("has_appointment_window"), window},
                       {QStringLiteral("appt_latest"), latest}});
        };
        // The stop with order 2 goes in before the one with order 1, so the result must be sorted
        // by stop_order. Its latest time is written month first while the others use ISO form, and
        // both have to be understood.
        stop(QStringLiteral(" Receiver "), QStringLiteral("2026-04-19T06:00:00"), 2, 1,
             QStringLiteral("04/19/2026 10:00"));
        // A latest time of 09:00 is stored but the window flag is 0, so it is ignored and latest
        // comes back as 08:00, the same as earliest.
        stop(QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 1, 0,
             QStringLiteral("2026-04-18T09:00:00"));
        // A stop with an unreadable time is still returned, with an invalid earliest, rather than
        // skipped: four stops go in and four are expected. It shares order 3 with the next stop
        // and comes first by its lower id.
        stop(QStringLiteral("receiver"), QStringLiteral("not a time"), 3, 1, QStringLiteral("garbage"));
        stop(QStringLiteral("receiver"), QStringLiteral("2026-04-20T06:00:00"), 3, 1,
             QStringLiteral("garbage"));

        QList<StopTiming> timings;
        QString error;
        QVERIFY2(TripsRepository::listStopTimings(db, int(trip), timings, error), qPrintable(error));
        QCOMPARE(timings.size(), 4);
        QCOMPARE(timings[0].stopType, QStringLiteral("shipper"));
        QVERIFY(!timings[0].hasWindow);
        QCOMPARE(timings[0].latest, timings[0].earliest);          // no window: latest follows earliest
        QCOMPARE(timings[1].stopType, QStringLiteral("Receiver")); // trimmed, case kept
        QVERIFY(timings[1].hasWindow);
        QCOMPARE(timings[1].latest, QDateTime(QDate(2026, 4, 19), QTime(10, 0)));
        QVERIFY(!timings[2].earliest.isValid());          // ties on order keep the id order
        QCOMPARE(timings[3].latest, timings[3].earliest); // unparsable latest falls back

        // Neither id has stops, which is a success with an empty list. On the first pass timings
        // still holds the four stops from above, so the call must also clear it.
        for (const int none : {0, 999}) {
            QVERIFY(TripsRepository::listStopTimings(db, none, timings, error));
            QVERIFY(timings.isEmpty());
        }
    }

    void listHoursComeFromEachTripsStops_data()
    {
        // With the payweek filter trip B is not listed although its stops are still in the table,
        // so stops of unlisted trips must be passed over without shifting the hours of the others.
        QTest::addColumn<QString>("filter");
        QTest::newRow("every payweek") << QString();
        QTest::newRow("one payweek") << QStringLiteral("01/05/2024");
    }
    void listHoursComeFromEachTripsStops()
    {
        QFETCH(QString, filter);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        const auto stop = [&db](qint64 trip, const QString& type, const QString& appt, int order,
                                int window = 0, const QString& latest = QStringLiteral("")) {
            insertRow(db, QStringLiteral("trip_stops"),
                      {{QStringLiteral("trip_id"), trip},
                       {QStringLiteral("stop_type"), type},
                       {QStringLiteral("appt"), appt},
                       {QStringLiteral("stop_order"), order},
                       {QStringLiteral("has_appointment_window"), window},
                       {QStringLiteral("appt_latest"), latest}});
        };
        // stops written out of trip order, a trip without stops, stops of no trip and of a text id
        const qint64 a = insertTrip(db, QStringLiteral("A"), QStringLiteral("01/05/2024"),
                                    {{QStringLiteral("net_revenue"), 900.0}});
        const qint64 b = insertTrip(db, QStringLiteral("B"), QStringLiteral("01/12/2024"),
                                    {{QStringLiteral("net_revenue"), 500.0}});
        const qint64 c = insertTrip(db, QStringLiteral("C"), QStringLiteral("01/05/2024"),
                                    {{QStringLiteral("net_revenue"), 700.0}});
        // D has no stops. It is listed but gets no hours, which is why the expected withHours
        // below is one less than the row count.
        insertTrip(db, QStringLiteral("D"), QStringLiteral("01/05/2024"));
        stop(c, QStringLiteral("receiver"), QStringLiteral("2026-04-19T06:00:00"), 2, 1,
             QStringLiteral("2026-04-19T10:00:00"));
        stop(a, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 1);
        stop(999, QStringLiteral("shipper"), QStringLiteral("2026-04-18T01:00:00"), 1);
        stop(b, QStringLiteral("receiver"), QStringLiteral("2026-04-18T20:00:00"), 2);
        stop(c, QStringLiteral("shipper"), QStringLiteral("2026-04-18T08:00:00"), 1);
        stop(a, QStringLiteral("receiver"), QStringLiteral("2026-04-18T18:00:00"), 2);
        stop(b, QStringLiteral("shipper"), QStringLiteral("2026-04-18T10:00:00"), 1);
        // The stop helper takes numbers for the trip and the order, so a text trip_id has to be
        // written with plain SQL.
        QSqlQuery odd(db);
        QVERIFY(
            odd.exec(QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type, appt, stop_order) VALUES "
                                    "('x', 'receiver', '2026-04-25T08:00:00', 9)")));
        // E: its stops in SQLite's order of stop_order (NULL, numbers, texts; ties by id) decide which
        // shipper is first and which receiver last; an unreadable time and another kind of stop never count
        const qint64 e = insertTrip(db, QStringLiteral("E"), QStringLiteral("01/05/2024"),
                                    {{QStringLiteral("net_revenue"), 1000.0}});
        stop(e, QStringLiteral("receiver"), QStringLiteral("2026-04-21T09:00:00"), 5);
        stop(e, QStringLiteral("shipper"), QStringLiteral("2026-04-18T11:00:00"), 3);
        stop(e, QStringLiteral(" Shipper "), QStringLiteral("2026-04-18T07:15:00"), 3, 1,
             QStringLiteral("2026-04-18T08:00:00"));
        stop(e, QStringLiteral("receiver"), QStringLiteral("2026-04-22T18:30:00"), 5, 1,
             QStringLiteral("2026-04-22T20:00:00"));
        stop(e, QStringLiteral("receiver"), QStringLiteral("no time"), 7);
        stop(e, QStringLiteral("fuel"), QStringLiteral("2026-04-23T09:00:00"), 8);
        stop(e, QStringLiteral("shipper"), QStringLiteral("2026-04-18T05:00:00"), 1);
        QVERIFY(
            odd.exec(QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type, appt, stop_order) VALUES "
                                    "(%1, 'receiver', '2026-04-20T08:00:00', 'late'), "
                                    "(%1, 'shipper', '2026-04-19T01:00:00', NULL), "
                                    "(%1, 'receiver', '2026-04-24T04:00:00', 4.5)")
                         .arg(e)));

        QList<TripListRow> rows;
        QString error;
        QVERIFY2(TripsRepository::listTrips(db, filter, rows, error), qPrintable(error));
        QCOMPARE(rows.size(), filter.isEmpty() ? 5 : 4);
        int withHours = 0;
        for (const TripListRow& row : rows) {
            // This holds for D as well: the flag says that the stops were consulted, not that they
            // gave any hours.
            QVERIFY(row.hoursFromStops);
            QList<StopTiming> timings;
            QVERIFY(TripsRepository::listStopTimings(db, row.id, timings, error));
            // The expected hours are worked out separately for each trip, from its own stops and
            // its own net revenue, so a list that credited a stop to the wrong trip would differ.
            // The formatted texts are compared, as those are what gets shown.
            const TripHours expected =
                computeTripHours(timings, row.figure(TripListRow::NetRevenue).number, kTripBufferHours);
            QCOMPARE(formatHoursText(row.hours), formatHoursText(expected));
            QCOMPARE(formatNetPerHourText(row.hours), formatNetPerHourText(expected));
            // Counting rows with real hours keeps the comparison above from passing merely because
            // both sides came out empty.
            withHours += row.hours.hours > 0 ? 1 : 0;
        }
        QCOMPARE(withHours, filter.isEmpty() ? 4 : 3);
        QCOMPARE(formatHoursText(rows.last().hours), QStringLiteral("13.00")); // A: 10 h and the 3 h buffer
        // E: from the NULL-ordered shipper to the text-ordered receiver
        QCOMPARE(formatHoursText(rows.first().hours), QStringLiteral("34.00"));
    }

    // Stops that cannot be read are an error for every reader, never a trip without hours: a refresh of
    // the stored totals that went ahead would store hours computed from nothing.
    void unreadableStopsAreReported_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("reason");
        // SQLite resolves the table behind a view only when the view is used, so the error appears
        // when the stops are queried.
        QTest::newRow("stops table replaced by a broken view") << false << "no such table";
        QTest::newRow("file held by another program") << true << "locked";
    }
    void unreadableStopsAreReported()
    {
        QFETCH(bool, locked);
        QFETCH(QString, reason);
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        // The stored 7.5 hours do not match the stops, which span 10 h and make 13 with the
        // buffer. Any rewrite of the totals would therefore show up in the comparison at the end.
        const qint64 trip = insertTrip(db, QStringLiteral("1"), QStringLiteral("01/05/2024"),
                                       {{QStringLiteral("loaded_miles"), 500.0},
                                        {QStringLiteral("linehaul"), 1000.0},
                                        {QStringLiteral("trip_hours"), 7.5},
                                        {QStringLiteral("net_per_hour"), 12.0}});
        for (const auto& [type, appt, order] : {std::tuple{"shipper", "2026-04-18T08:00:00", 1},
                                                std::tuple{"receiver", "2026-04-18T18:00:00", 2}})
            insertRow(db, QStringLiteral("trip_stops"),
                      {{QStringLiteral("trip_id"), trip},
                       {QStringLiteral("stop_type"), QString::fromLatin1(type)},
                       {QStringLiteral("appt"), QString::fromLatin1(appt)},
                       {QStringLiteral("stop_order"), order}});
        const QString storedSql = QStringLiteral("SELECT * FROM trips ORDER BY id");
        // The calls under test need a connection of their own, because a connection is not blocked
        // by the lock it holds itself.
        QSqlDatabase& reader = dbs.shortWaitTrips();
        // Here rows is the Fixture helper that runs a query; a local variable named rows, as other
        // slots have, would hide it. The snapshot has to be taken before the table is broken.
        const QList<QVariantList> before = rows(db, storedSql);
        QVERIFY(locked ? exec(db, QStringLiteral("BEGIN EXCLUSIVE"))
                       : breakTable(db, QStringLiteral("trip_stops")));

        QString error;
        // One dummy entry is put in so that the isEmpty check shows the list being cleared on
        // failure.
        QList<StopTiming> timings{StopTiming()};
        QVERIFY(!TripsRepository::listStopTimings(reader, int(trip), timings, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(timings.isEmpty());

        TripListRow row;
        // found starts as true, so the failing call has to reset it itself. The error is cleared
        // before each call for a like reason: the text then checked must come from that call.
        bool found = true;
        error.clear();
        // With only the stops broken the trip's own row can still be read, yet the call must fail,
        // since a row's hours come from its stops.
        QVERIFY(!TripsRepository::readTrip(reader, int(trip), row, found, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!found);

        error.clear();
        QVERIFY(!StoredTripFigures::refreshStoredTotals(reader, int(trip), error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // The comparison reads through db, which holds the lock and can still read the file while
        // reader cannot.
        QCOMPARE(rows(db, storedSql), before);
        // Only the locked case began a transaction, and a ROLLBACK without one is an error in
        // SQLite.
        if (locked)
            QVERIFY(exec(db, QStringLiteral("ROLLBACK")));
    }

    void columnChecksOnMissingTable()
    {
        TestDatabases dbs;
        QSqlDatabase& db = dbs.trips();
        QString error = QStringLiteral("stale");
        // PRAGMA on a missing table returns no rows: missing, and no error
        QVERIFY(
            !TripsRepository::columnExists(db, QStringLiteral("no_such_table"), QStringLiteral("x"), error));
        // The function returns false both for a missing column and for a failed check, so the
        // error text is what tells the two apart, and an old one must be cleared.
        QVERIFY(error.isEmpty());
        // Adding a column does need the table, so here the missing table is an error, and the
        // message has to name it.
        QVERIFY(!TripsRepository::ensureColumn(db, QStringLiteral("no_such_table"), QStringLiteral("x"),
                                               QStringLiteral("TEXT"), error));
        QVERIFY(error.contains(QStringLiteral("no_such_table")));

        // SQLite ignores case in column names, so the lookup has to as well.
        QVERIFY(TripsRepository::columnExists(db, QStringLiteral("trips"), QStringLiteral("TRIP_NO"), error));
        // SQLite accepts a new NOT NULL column only with a default that is not NULL, which is why
        // the definition carries one.
        QVERIFY(TripsRepository::ensureColumn(db, QStringLiteral("trips"), QStringLiteral("extra_note"),
                                              QStringLiteral("TEXT NOT NULL DEFAULT ''"), error));
        QVERIFY(
            TripsRepository::columnExists(db, QStringLiteral("trips"), QStringLiteral("extra_note"), error));
        // A second ALTER would fail with a duplicate column, as SQLite sees both spellings as one
        // name. Success shows that the existing column was found first.
        QVERIFY(TripsRepository::ensureColumn(db, QStringLiteral("trips"), QStringLiteral("Extra_Note"),
                                              QStringLiteral("TEXT"), error)); // present: no second ALTER
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code has to be included
// after it for the test to link.
QTEST_GUILESS_MAIN(TestTripsRepository)
#include "tst_tripsrepository.moc"
