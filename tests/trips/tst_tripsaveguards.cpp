/*
 * Drives the trips page through its buttons and edits and checks when a save has to stop, ask or
 * go ahead. The cases are a trip changed or deleted through another connection, a file with older
 * tables, typed text that is no number, and a payweek off the weekday the file's other trips use.
 * Each test builds its own TripsPageFixture, puts rows in the database, opens the page, types and
 * clicks a save button. It then compares three things: the prompts raised, the rows stored and
 * what the form still shows. Answers to prompts are set before the click that raises them.
 */
#include "TripsPageFixture.h"

#include "common/Money.h"
#include "common/PayweekDate.h"
#include "trips/FuelEditor.h"

using namespace Fixture;
using UserPrompts::Kind;

namespace {

const QString kChangedTitle = QStringLiteral("Trip Changed Elsewhere");

// The trip that most tests start from: linehaul 1791.32 and fusu 100.0, so a later 2000 or 150
// shows which side's change was kept. Returns the new row's id.
qint64 tripOnFriday(QSqlDatabase& db)
{
    return insertTrip(db, QStringLiteral("27001"), QStringLiteral("01/08/2027"),
                      {{QStringLiteral("linehaul"), 1791.32}, {QStringLiteral("fusu"), 100.0}});
}

// Gives linehaul and fusu in that order. A missing trip gives an empty list, so a comparison with
// an expected pair fails instead of first() being called on nothing.
QVariantList storedFigures(QSqlDatabase& db, qint64 trip)
{
    const QList<QVariantList> stored =
        rows(db, QStringLiteral("SELECT linehaul, fusu FROM trips WHERE id = ?"), {trip});
    return stored.isEmpty() ? QVariantList() : stored.first();
}

// Compares by number, so the way the edit formats the figure does not matter to the tests.
double shown(const QLineEdit* edit)
{
    return parseTypedNumber(edit->text());
}

// everything a trip save or a list save may write
QList<QList<QVariantList>> storedLists(QSqlDatabase& db)
{
    QList<QList<QVariantList>> tables;
    // Table names cannot be bound as SQL parameters, so they are put into the text from this fixed
    // list. Ordering by rowid gives two snapshots the same row order, and SELECT * lets a change
    // in any column show.
    for (const char* table : {"trips", "trip_pay_items", "trip_cost_items", "trip_detail_items"})
        tables << rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
    return tables;
}

// trip_detail_items is left out because the older-file test drops that table before it takes its
// first count.
QList<int> rowCounts(QSqlDatabase& db)
{
    QList<int> counts;
    for (const char* table : {"trips", "trip_stops", "trip_pay_items", "trip_cost_items"})
        counts << scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    return counts;
}

} // namespace

// A slot with a _data partner runs once for each row its partner adds; the others run once.
class TestTripSaveGuards : public QObject
{
    Q_OBJECT

private slots:
    // another window changes the linehaul while this one edits the fuel surcharge
    void aTripChangedElsewhereAsks_data()
    {
        // stored is the linehaul and fusu in the database after the answer; the two form columns
        // are what the edits show at that same moment.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<double>("formLinehaul");
        QTest::addColumn<double>("formFusu");
        QTest::addColumn<bool>("asksAgain");
        QTest::newRow("Reload shows the stored trip")
            << int(QMessageBox::Yes) << QVariantList{2000.0, 100.0} << 2000.0 << 100.0 << false;
        // The form never saw the 2000, so keeping it writes its own 1791.32 back over the other
        // window's figure along with the typed 150.
        QTest::newRow("Keep Mine overwrites")
            << int(QMessageBox::Save) << QVariantList{1791.32, 150.0} << 1791.32 << 150.0 << false;
        QTest::newRow("Cancel writes nothing and keeps the typing")
            << int(QMessageBox::Cancel) << QVariantList{2000.0, 100.0} << 1791.32 << 150.0 << true;
    }
    void aTripChangedElsewhereAsks()
    {
        QFETCH(int, answer);
        QFETCH(QVariantList, stored);
        QFETCH(double, formLinehaul);
        QFETCH(double, formFusu);
        QFETCH(bool, asksAgain);
        TripsPageFixture f;
        const qint64 trip = tripOnFriday(f.db());
        QVERIFY(f.open());
        f.load(trip);
        // An edit the trip does not have yet: it shows whether Reload drops the typing and whether
        // Cancel keeps it.
        f.edit("fusuEdit")->setText(QStringLiteral("150"));
        // Has to come after the load, so that the form holds 1791.32 while the row already says
        // 2000. The write goes through a different connection from the f.db() used for the checks.
        QVERIFY(exec(f.dbs.shortWaitTrips(), QStringLiteral("UPDATE trips SET linehaul = 2000 WHERE id = ?"),
                     {trip}));

        // Set before the click because the question comes up while the click is still being
        // handled.
        f.prompts.answer(QMessageBox::StandardButton(answer));
        f.click("saveTripButton");
        QCOMPARE(f.prompts.prompts().size(), 1);
        const UserPrompts::Prompt asked = f.prompts.last();
        QCOMPARE(asked.kind, Kind::Question);
        QCOMPARE(asked.title, kChangedTitle);
        QVERIFY2(
            asked.text.startsWith(QStringLiteral("Trip 27001 was changed elsewhere since you opened it.")),
            qPrintable(asked.text));
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(asked.buttonTexts,
                 (UserPrompts::ButtonTexts{{QMessageBox::Yes, QStringLiteral("Reload")},
                                           {QMessageBox::Save, QStringLiteral("Keep Mine")},
                                           {QMessageBox::Cancel, QStringLiteral("Cancel")}}));
        // Read from the database and not from the page, so a form that only looks right cannot
        // pass.
        QCOMPARE(storedFigures(f.db(), trip), stored);
        QCOMPARE(shown(f.edit("linehaulEdit")), formLinehaul);
        QCOMPARE(shown(f.edit("fusuEdit")), formFusu);

        // after a reload or a save the form knows the row as stored: the next save asks only when the
        // change elsewhere is still unseen
        f.prompts.clear();
        // An answer is set only where a second question is expected: after Cancel the form still
        // holds the trip as it was before the 2000.
        if (asksAgain)
            f.prompts.answer(QMessageBox::Cancel);
        f.click("saveTripButton");
        QCOMPARE(f.titles(Kind::Question), asksAgain ? QStringList{kChangedTitle} : QStringList());
    }

    void aTripDeletedElsewhereIsSaidSo()
    {
        TripsPageFixture f;
        const qint64 trip = tripOnFriday(f.db());
        QVERIFY(f.open());
        f.load(trip);
        f.edit("fusuEdit")->setText(QStringLiteral("150"));
        QVERIFY(exec(f.dbs.shortWaitTrips(), QStringLiteral("DELETE FROM trips WHERE id = ?"), {trip}));
        f.click("saveTripButton");
        // There is no row left to reload or overwrite, so the save reports an error and does not
        // offer the three-way question.
        QCOMPARE(f.prompts.last().kind, Kind::Critical);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Update Trip Failed"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Trip ID %1 no longer exists in trips.db.").arg(trip));
        // A count of zero shows that the save did not put the deleted trip back as a new row.
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
    }

    // the pay items' own save rewrites the trip's totals; it must not make the other window's change ours
    void aListSaveDoesNotHideAChangeElsewhere()
    {
        TripsPageFixture f;
        const qint64 trip = tripOnFriday(f.db());
        QVERIFY(f.open());
        f.load(trip);
        // Made before the list save, so that save runs while the form's idea of the trip is
        // already out of date.
        QVERIFY(exec(f.dbs.shortWaitTrips(), QStringLiteral("UPDATE trips SET linehaul = 2000 WHERE id = ?"),
                     {trip}));
        f.click("payItemsAddButton");
        // Column 0 holds the item's name and column 1 its amount.
        f.setComboText("payItemsTable", 0, 0, QStringLiteral("Detention"));
        f.setCell("payItemsTable", 0, 1, QStringLiteral("50"));
        f.click("payItemsSaveButton");
        // The list save itself goes through without a question, even though the trip row has
        // changed.
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));

        f.edit("fusuEdit")->setText(QStringLiteral("150"));
        f.prompts.answer(QMessageBox::Cancel);
        f.click("saveTripButton");
        // If the list save had made the form take the current row as known, this question would
        // not appear and the save would overwrite the 2000.
        QCOMPARE(f.titles(Kind::Question), QStringList{kChangedTitle});
        // Neither the list save nor the cancelled trip save touched these two: 2000 is the other
        // window's figure and 100 the original fusu.
        QCOMPARE(storedFigures(f.db(), trip), (QVariantList{2000.0, 100.0}));
    }

    // the list was read before the other window's change: opening the trip shows the row as stored
    void aTripOpenedAfterAChangeElsewhereShowsIt()
    {
        TripsPageFixture f;
        const qint64 trip = tripOnFriday(f.db());
        QVERIFY(f.open());
        // Makes the list read the trip while the linehaul is still 1791.32, so its row is stale
        // after the update below.
        f.page.refreshTrips();
        QVERIFY(exec(f.dbs.shortWaitTrips(), QStringLiteral("UPDATE trips SET linehaul = 2000 WHERE id = ?"),
                     {trip}));
        // Opens the trip by a click in the list, the path where stale list values could reach the
        // form.
        f.clickCell(f.tripList(), f.listRowOf(trip), 1);
        QCOMPARE(shown(f.edit("linehaulEdit")), 2000.0);
        f.edit("fusuEdit")->setText(QStringLiteral("150"));
        f.click("saveTripButton");
        // The form started from the stored 2000, so there is no unseen change to ask about and the
        // save keeps that figure beside the new 150.
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(storedFigures(f.db(), trip), (QVariantList{2000.0, 150.0}));
    }

    // an older file (no stop windows, no fuel table yet) keeps every row and stays sound through a save
    void savingInAnOlderFileKeepsItsRows()
    {
        TripsPageFixture f;
        // The tables are changed before f.open(), so the page meets the older layout when it
        // opens.
        QVERIFY(exec(f.db(), QStringLiteral("DROP TABLE trip_detail_items")));
        QVERIFY(exec(f.db(), QStringLiteral("DROP TABLE trip_stops")));
        // The older form of the table has one appt column and no columns for a stop's time window.
        QVERIFY(exec(f.db(), QStringLiteral("CREATE TABLE trip_stops (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                            "trip_id INTEGER, stop_type TEXT, location_code TEXT, appt TEXT, "
                                            "stop_order INTEGER)")));
        const qint64 trip = tripOnFriday(f.db());
        insertRow(f.db(), QStringLiteral("trip_stops"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("stop_type"), QStringLiteral("shipper")},
                   {QStringLiteral("location_code"), QStringLiteral("AAA")},
                   {QStringLiteral("appt"), QStringLiteral("2027-01-04T08:00:00")},
                   {QStringLiteral("stop_order"), 0}});
        insertRow(f.db(), QStringLiteral("trip_pay_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("name"), QStringLiteral("Bonus")},
                   {QStringLiteral("amount"), 10.0}});
        // Counted before the page opens, so rows lost while opening the file would show as well as
        // rows lost in the save.
        const QList<int> before = rowCounts(f.db());
        QCOMPARE(scalar(f.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

        QVERIFY(f.open());
        f.load(trip);
        f.edit("fusuEdit")->setText(QStringLiteral("150"));
        f.click("saveTripButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(storedFigures(f.db(), trip), (QVariantList{1791.32, 150.0}));
        // The save updates one trip in place: the stop and the pay item written above must still
        // be there, and none may be doubled.
        QCOMPARE(rowCounts(f.db()), before);
        QCOMPARE(scalar(f.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // text is the whole warning, made of the field's label and the typed text in quotes.
    void aFormFigureThatIsNoNumberWritesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("letters as empty miles") << "emptyMilesEdit"
                                                << "abc"
                                                << "Empty Miles: 'abc' is not a number";
        // This and 1.2.3 begin with a valid number, so a reader that stopped at the first bad
        // character would accept them as 12 and 1.2.
        QTest::newRow("a unit after loaded miles") << "loadedMilesEdit"
                                                   << "12 miles"
                                                   << "Loaded Miles: '12 miles' is not a number";
        QTest::newRow("two points in the linehaul") << "linehaulEdit"
                                                    << "1.2.3"
                                                    << "Linehaul: '1.2.3' is not a number";
        QTest::newRow("infinity as FUSU") << "fusuEdit"
                                          << "inf"
                                          << "FUSU: 'inf' is not a number";
        QTest::newRow("a word as carrier %") << "carrierPctEdit"
                                             << "twelve"
                                             << "Carrier %: 'twelve' is not a number";
    }
    void aFormFigureThatIsNoNumberWritesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        TripsPageFixture f;
        QVERIFY(f.open());
        // Trip number and payweek are filled in properly, so the figure under test is the only
        // thing left to stop the save.
        f.edit("tripNumberEdit")->setText(QStringLiteral("27001"));
        f.edit("payweekEdit")->setText(QStringLiteral("01/08/2027"));
        f.edit(qPrintable(field))->setText(typed);
        f.click("saveTripButton");
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Not a Number"));
        QCOMPARE(f.prompts.last().text, text);
        // The file starts without trips, so a count of zero means that no part of the new trip was
        // written.
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trips")).toInt(), 0);
        // The typed text stays in the field, where the driver can correct it.
        QCOMPARE(f.edit(qPrintable(field))->text(), typed);
    }

    // save names the button to click, so the rows cover both a list's own save and the trip save
    // that takes the lists along. The messages count rows from 1, while setCell counts from 0.
    void aListFigureThatIsNoNumberWritesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("text");
        QTest::newRow("pay item amount, trip save") << "payItemsTable" << 1 << "abc"
                                                    << "saveTripButton"
                                                    << "Pay Items row 1 Amount: 'abc' is not a number";
        QTest::newRow("cost item amount, its own save")
            << "costItemsTable" << 1 << "12 dollars"
            << "costItemsSaveButton"
            << "Cost Items row 1 Amount: '12 dollars' is not a number";
        // The cast is needed because a test column accepts only its exact declared type, here int,
        // and not an enum value.
        QTest::newRow("fuel cost, the fuel save") << "fuelTable" << int(FuelEditor::CostColumn) << "abc"
                                                  << "saveFuelButton"
                                                  << "Fuel row 1 Cost: 'abc' is not a number";
        QTest::newRow("fuel gallons, trip save") << "fuelTable" << int(FuelEditor::GallonsColumn) << "lots"
                                                 << "saveTripButton"
                                                 << "Fuel row 1 Gallons: 'lots' is not a number";
    }
    void aListFigureThatIsNoNumberWritesNothing()
    {
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, save);
        QFETCH(QString, text);
        TripsPageFixture f;
        const qint64 trip = tripOnFriday(f.db());
        // Each of the three lists gets one stored row, so row 0 exists in whichever table the test
        // case edits.
        insertRow(f.db(), QStringLiteral("trip_pay_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("name"), QStringLiteral("Bonus")},
                   {QStringLiteral("amount"), 10.0}});
        insertRow(f.db(), QStringLiteral("trip_cost_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("name"), QStringLiteral("Tolls")},
                   {QStringLiteral("amount"), 5.0}});
        insertRow(f.db(), QStringLiteral("trip_detail_items"),
                  {{QStringLiteral("trip_id"), trip},
                   {QStringLiteral("group_name"), QStringLiteral("fuel")},
                   {QStringLiteral("item_type"), QStringLiteral("Truck Fuel")},
                   {QStringLiteral("cost"), 100.0},
                   {QStringLiteral("discount"), 0.0},
                   {QStringLiteral("gallons"), 25.0}});
        QVERIFY(f.open());
        f.load(trip);
        // Taken after opening and loading, so that only what the save writes can make a
        // difference.
        const QList<QList<QVariantList>> before = storedLists(f.db());
        f.click("editFuelButton");
        f.setCell(qPrintable(table), 0, column, typed);
        // Makes sure the cell really holds the bad text; if the table had refused or changed it,
        // the save would be tested with something else.
        QCOMPARE(f.table(qPrintable(table))->item(0, column)->text(), typed);
        f.click(qPrintable(save));
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Not a Number"));
        QCOMPARE(f.prompts.last().text, text);
        // Compares the trip and all three lists, so a save that wrote one table before it met the
        // bad figure in another would fail here.
        QCOMPARE(storedLists(f.db()), before);
    }

    // every payweek of the file is a Friday unless the row says otherwise
    void aPayweekOffTheUsualWeekdayAsks_data()
    {
        QTest::addColumn<QStringList>("filePayweeks");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer"); // NoButton: no question
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("stored"); // empty: nothing written
        // Both dates are Fridays, which gives the file one clear usual weekday.
        const QStringList fridays{QStringLiteral("12/25/2026"), QStringLiteral("01/01/2027")};
        const QString thursday =
            QStringLiteral("Your payweeks fall on Fridays; 01/07/2027 is a Thursday. Use Friday 01/08/2027?");
        // The short form 1/7/27 also shows that the question and the stored value use the full
        // date 01/07/2027.
        QTest::newRow("Thursday, Use Friday")
            << fridays << "1/7/27" << int(QMessageBox::Yes) << thursday << "01/08/2027";
        QTest::newRow("Thursday, Keep")
            << fridays << "1/7/27" << int(QMessageBox::No) << thursday << "01/07/2027";
        QTest::newRow("Thursday, Cancel")
            << fridays << "1/7/27" << int(QMessageBox::Cancel) << thursday << QString();
        // The nearest Friday is offered: a Saturday moves back one day to 01/08, while the
        // Thursday above moves forward one day to the same date.
        QTest::newRow("Saturday goes back to Friday")
            << fridays << "01/09/2027" << int(QMessageBox::Yes)
            << "Your payweeks fall on Fridays; 01/09/2027 is a Saturday. Use Friday 01/08/2027?"
            << "01/08/2027";
        QTest::newRow("a Friday asks nothing")
            << fridays << "01/08/2027" << int(QMessageBox::NoButton) << QString() << "01/08/2027";
        // With no other trips in the file there is no usual weekday to compare with, so a Thursday
        // passes.
        QTest::newRow("a first payweek asks nothing")
            << QStringList() << "01/07/2027" << int(QMessageBox::NoButton) << QString() << "01/07/2027";
        // 01/01/2027 is a Friday and 12/31/2026 a Thursday, one of each, so neither is the usual
        // day.
        QTest::newRow("payweeks on several weekdays ask nothing")
            << QStringList{QStringLiteral("01/01/2027"), QStringLiteral("12/31/2026")} << "01/07/2027"
            << int(QMessageBox::NoButton) << QString() << "01/07/2027";
    }
    void aPayweekOffTheUsualWeekdayAsks()
    {
        QFETCH(QStringList, filePayweeks);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, stored);
        TripsPageFixture f;
        // The payweek is part of the trip number, so these trips stay distinct and never match the
        // 27001 looked up below.
        for (const QString& payweek : std::as_const(filePayweeks))
            insertTrip(f.db(), QStringLiteral("T") + payweek, payweek);
        QVERIFY(f.open());
        f.edit("tripNumberEdit")->setText(QStringLiteral("27001"));
        f.edit("payweekEdit")->setText(typed);
        if (answer != QMessageBox::NoButton)
            f.prompts.answer(QMessageBox::StandardButton(answer));
        f.click("saveTripButton");

        // Only questions are picked out, so a case with no expected question checks for exactly
        // that kind of prompt.
        const QList<UserPrompts::Prompt> asked = f.prompts.promptsOfKind(Kind::Question);
        QCOMPARE(asked.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty()) {
            QCOMPARE(asked.first().title, QStringLiteral("Payweek Weekday"));
            QCOMPARE(asked.first().text, question);
            QCOMPARE(asked.first().buttonTexts.size(), 3);
            QCOMPARE(asked.first().buttonTexts.at(0).second, QStringLiteral("Use Friday"));
            // The button shows the date in its full form, so 1/7/27 is expected as Keep
            // 01/07/2027.
            QCOMPARE(asked.first().buttonTexts.at(1).second,
                     QStringLiteral("Keep ") + canonicalPayweek(typed));
        }
        const QVariant payweek =
            scalar(f.db(), QStringLiteral("SELECT payweek FROM trips WHERE trip_no = '27001'"));
        // After Cancel there is no trip 27001, and the lookup has to come out as an empty text,
        // which QString treats as equal to the null string in the test row.
        QCOMPARE(payweek.toString(), stored);
        // After a save the edit must show the date as stored, so 1/7/27 turns into 01/08/2027 or
        // 01/07/2027 depending on the answer.
        if (!stored.isEmpty())
            QCOMPARE(f.edit("payweekEdit")->text(), stored);
    }

    // the driver kept this trip's odd payweek once: saving the trip again does not ask again
    void aPayweekTheTripAlreadyHadAsksNothing()
    {
        TripsPageFixture f;
        // nine Fridays in ten still make Friday the usual day
        for (int week = 0; week < 10; ++week)
            insertTrip(f.db(), QStringLiteral("W%1").arg(week),
                       payweekText(QDate(2027, 1, 8).addDays(7 * week)));
        // One Thursday beside ten Fridays, 01/08 to 03/12/2027. It is inserted directly, so no
        // question has been asked about it before.
        const qint64 odd = insertTrip(f.db(), QStringLiteral("ODD"), QStringLiteral("01/07/2027"));
        QVERIFY(f.open());
        f.load(odd);
        // Only the fusu is touched; the payweek stays as loaded, which is what should keep the
        // weekday question away.
        f.edit("fusuEdit")->setText(QStringLiteral("5"));
        f.click("saveTripButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        // Shows that the save really went through, since a save that silently did nothing would
        // raise no prompt either.
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT fusu FROM trips WHERE id = ?"), {odd}).toDouble(),
                 5.0);
    }
};

QTEST_MAIN(TestTripSaveGuards)
#include "tst_tripsaveguards.moc"
