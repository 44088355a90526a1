/*
 * Exercises the list editors of the trips page (stops, pay items, cost items and fuel rows) as a
 * driver would, through their buttons, cells and combo boxes. The usual path is to insert rows
 * straight into temporary databases, open the page, load a trip, edit and save, and then read the
 * file again with separate queries. Screen text, prompts, status messages and stored rows are
 * checked against each other, since a save may trim, reformat or refuse what was typed. Trips are
 * inserted before the page opens its file, and a fuel edit needs the edit button first. Failure
 * cases change the tables behind the page's back and expect the old rows to survive.
 */
#include "TripsPageFixture.h"

#include "trips/FuelEditor.h"
#include "trips/ItemsEditor.h"
#include "trips/StopsEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>

using namespace Fixture;
using UserPrompts::Kind;

namespace {

// Writes past the page, so a test can store what the page itself would not, such as a latest time
// with the window off. The type is fixed to shipper; a test that needs a receiver updates the row
// or inserts its own.
void addStop(QSqlDatabase& db, qint64 trip, const QString& code, const QString& appt, int order, int window,
             const QString& latest)
{
    insertRow(db, QStringLiteral("trip_stops"),
              {{QStringLiteral("trip_id"), trip},
               {QStringLiteral("stop_type"), QStringLiteral("shipper")},
               {QStringLiteral("location_code"), code},
               {QStringLiteral("appt"), appt},
               {QStringLiteral("stop_order"), order},
               {QStringLiteral("has_appointment_window"), window},
               {QStringLiteral("appt_latest"), latest}});
}

// Pay and cost items share these columns, so the table name picks the list. The trip id is not
// looked up first: some tests use id 99 without a trip row, just to put a name into the history.
void addItem(QSqlDatabase& db, const QString& table, qint64 trip, const QString& name, double amount)
{
    insertRow(db, table,
              {{QStringLiteral("trip_id"), trip},
               {QStringLiteral("name"), name},
               {QStringLiteral("amount"), amount}});
}

// Rows go into the general detail table under the group name fuel. The type is stored exactly as
// given, which lets tests load old or odd spellings and see how the page normalizes them.
void addFuel(QSqlDatabase& db, qint64 trip, const QString& type, double cost, double discount, double gallons)
{
    insertRow(db, QStringLiteral("trip_detail_items"),
              {{QStringLiteral("trip_id"), trip},
               {QStringLiteral("group_name"), QStringLiteral("fuel")},
               {QStringLiteral("item_type"), type},
               {QStringLiteral("cost"), cost},
               {QStringLiteral("discount"), discount},
               {QStringLiteral("gallons"), gallons},
               {QStringLiteral("created_at"), QStringLiteral("")}});
}

// Tests index the columns by position: 1 is the location code, 2 the earliest time, 3 the order, 4
// the window flag and 5 the latest time. The id breaks ties between stops that share an order.
QList<QVariantList> storedStops(QSqlDatabase& db, qint64 trip)
{
    return rows(db,
                QStringLiteral(
                    "SELECT stop_type, location_code, appt, stop_order, has_appointment_window, appt_latest "
                    "FROM trip_stops WHERE trip_id = ? ORDER BY stop_order, id"),
                {trip});
}

// A table name cannot be a bound value in SQL, so it is joined into the text; the trip id is
// bound. Ordering by id gives the rows in the order the save inserted them.
QList<QVariantList> storedItems(QSqlDatabase& db, const QString& table, qint64 trip)
{
    return rows(db,
                QStringLiteral("SELECT name, amount FROM ") + table +
                    QStringLiteral(" WHERE trip_id = ? ORDER BY id"),
                {trip});
}

// Selects by trip alone and does not look at the group name, so a detail row of another group
// would be returned too. In these tests the trips hold fuel rows only.
QList<QVariantList> storedFuel(QSqlDatabase& db, qint64 trip)
{
    return rows(
        db,
        QStringLiteral("SELECT item_type, cost, discount, gallons FROM trip_detail_items WHERE trip_id = ? "
                       "ORDER BY id"),
        {trip});
}

// Reads the box from the table cell, not from the database, so it shows the state before a save as
// well.
bool windowTicked(const TripsPageFixture& f, int row)
{
    return f.ticked("stopsTable", row, StopsEditor::WindowColumn);
}

// Flips the box: a call on a ticked window unticks it. Tests therefore have to know the state they
// start from, and two calls in a row cancel out.
void tickWindow(const TripsPageFixture& f, int row)
{
    f.tick("stopsTable", row, StopsEditor::WindowColumn);
}

// A null combo gives an empty list, so a cell that opens no editor compares like one that offers
// nothing. Tests that must tell the two apart check the pointer themselves.
QStringList choices(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// A slot that needs the page builds its own fixture, so no test sees another's rows, prompts or
// statuses. Qt Test pairs a function ending in _data with the slot of the same name and runs that
// slot once for each row added there.
class TestTripEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedAppointmentRoundTrips()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // The directory writes the code as ChiX and the stop below as CHIX. The difference in case
        // is what shows which of the two writings the screen and the save use.
        insertRow(f.dbs.locations(), QStringLiteral("locations"),
                  {{QStringLiteral("code"), QStringLiteral("ChiX")}});
        addStop(f.db(), trip, QStringLiteral("CHIX"), QStringLiteral("2026-04-18T21:56:00"), 0, 1,
                QStringLiteral("2026-04-19T01:00:00"));
        QVERIFY(f.open());
        f.load(trip);
        QCOMPARE(f.column("stopsTable", StopsEditor::EarliestColumn), QStringList{"04/18/2026 21:56"});
        QCOMPARE(f.column("stopsTable", StopsEditor::LatestColumn), QStringList{"04/19/2026 01:00"});
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::CodeColumn),
                 QStringLiteral("ChiX")); // directory form
        QVERIFY(windowTicked(f, 0));
        // A single stop has no second time to measure to, so the hours are 0.00 even though its
        // window spans about three hours.
        QCOMPARE(f.figure("stopsSummaryLabel")->text(), QStringLiteral("Stops: Rows 1 | Total Hours 0.00"));

        f.click("saveStopsButton");
        QCOMPARE(f.statuses.last(), QStringLiteral("Saved stops for current trip."));
        const QList<QVariantList> stored = storedStops(f.db(), trip);
        QCOMPARE(stored.size(), 1);
        // The screen shows month, day and year, while the file gets the ISO form back unchanged. A
        // conversion that lost the time or swapped day and month would show here.
        QCOMPARE(stored[0][2].toString(), QStringLiteral("2026-04-18T21:56:00"));
        QCOMPARE(stored[0][5].toString(), QStringLiteral("2026-04-19T01:00:00"));
        // Saving without an edit still rewrites the code: the stop had CHIX and now holds the
        // directory's ChiX.
        QCOMPARE(stored[0][1].toString(), QStringLiteral("ChiX"));
    }

    void freeTextAppointmentKeepsStoredStops_data()
    {
        // The message names the column that failed, so each row pairs a column with the start of
        // its text. The ending with the examples is the same for both.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("textStart");
        QTest::newRow("earliest") << int(StopsEditor::EarliestColumn) << "Earliest appointment must be";
        QTest::newRow("latest") << int(StopsEditor::LatestColumn) << "Latest appointment must be";
    }
    void freeTextAppointmentKeepsStoredStops()
    {
        QFETCH(int, column);
        QFETCH(QString, textStart);
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // Both stops have their window on. Without it a latest time is not kept on saving, so the
        // case for the latest column depends on the flag.
        addStop(f.db(), trip, QString(), QStringLiteral("2026-04-18T08:00:00"), 0, 1,
                QStringLiteral("2026-04-18T09:00:00"));
        addStop(f.db(), trip, QString(), QStringLiteral("2026-04-18T10:00:00"), 1, 1,
                QStringLiteral("2026-04-18T11:00:00"));
        const QList<QVariantList> before = storedStops(f.db(), trip);
        QVERIFY(f.open());
        f.load(trip);
        // The cell takes the text as it is; the appointment is judged when the stops are saved.
        // That is why the next check finds the free text still on screen.
        f.setCell("stopsTable", 1, column, QStringLiteral("Tuesday morning"));
        QCOMPARE(f.table("stopsTable")->item(1, column)->text(), QStringLiteral("Tuesday morning"));
        f.click("saveStopsButton");
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Invalid Appointment"));
        QVERIFY(f.prompts.last().text.startsWith(textStart));
        QVERIFY(f.prompts.last().text.endsWith(
            QStringLiteral("\n\nExample: 04/18/2026 21:56\n\nExisting ISO values "
                           "such as 2026-04-18T21:56:00 are also accepted.")));
        // The first stop is valid, but it is not written either. One unreadable appointment stops
        // the save for the whole list.
        QCOMPARE(storedStops(f.db(), trip), before);
        QVERIFY(!f.statuses.contains(QStringLiteral("Saved stops for current trip.")));
    }

    // Opening another trip refills the rows already shown: the second trip must read exactly as if its
    // rows were made anew, and going back must bring the first one back whole.
    void anotherTripRefillsTheShownRows()
    {
        TripsPageFixture f;
        // The first trip has more stops, pay items, cost items and fuel rows than the second.
        // Going there and back therefore both drops rows and brings them back.
        const qint64 first = insertTrip(f.db(), QStringLiteral("A1"), QStringLiteral("01/05/2024"));
        const qint64 second = insertTrip(f.db(), QStringLiteral("B2"), QStringLiteral("01/05/2024"));
        insertRow(f.dbs.locations(), QStringLiteral("locations"),
                  {{QStringLiteral("code"), QStringLiteral("DEPOT")}});
        addStop(f.db(), first, QStringLiteral("DEPOT"), QStringLiteral("2026-04-18T08:00:00"), 0, 1,
                QStringLiteral("2026-04-18T09:30:00"));
        // Changes one stop only, because the trip's other two are inserted after it. With
        // different types in the rows, a type left over from the previous trip becomes visible.
        exec(f.db(), QStringLiteral("UPDATE trip_stops SET stop_type = 'receiver' WHERE trip_id = ?"),
             {first});
        addStop(f.db(), first, QStringLiteral("YARD"), QStringLiteral("2026-04-19T08:00:00"), 1, 0,
                QString(""));
        addStop(f.db(), first, QString(""), QStringLiteral("2026-04-20T08:00:00"), 2, 1,
                QStringLiteral("2026-04-20T10:00:00"));
        // a latest time stored without the window: shown as stored, never cleared by the refill
        addStop(f.db(), second, QStringLiteral("NEWCODE"), QStringLiteral("2026-05-01T07:15:00"), 0, 0,
                QStringLiteral("2026-05-01T09:00:00"));
        for (int i = 0; i < 3; ++i)
            addItem(f.db(), QStringLiteral("trip_pay_items"), first, QStringLiteral("Pay %1").arg(i),
                    10.0 + i);
        addItem(f.db(), QStringLiteral("trip_pay_items"), second, QStringLiteral("Detention"), 50.0);
        addItem(f.db(), QStringLiteral("trip_cost_items"), first, QStringLiteral("Tolls"), 12.0);
        addItem(f.db(), QStringLiteral("trip_cost_items"), first, QStringLiteral("Scale"), 11.0);
        addFuel(f.db(), first, QStringLiteral("Def"), 30, 0, 10);
        addFuel(f.db(), first, QStringLiteral("Reefer Fuel"), 90, 0, 30);
        addFuel(f.db(), second, QStringLiteral("Truck Fuel"), 100, 5, 25);
        // Taken before the page opens the file, so it holds the stop as inserted. The save further
        // down is compared with it, apart from the latest time.
        const QList<QVariantList> secondStops = storedStops(f.db(), second);
        QVERIFY(f.open());

        f.load(first);
        QCOMPARE(f.table("stopsTable")->rowCount(), 3);
        // Row 1 is chosen since the second trip has no row 1 in these tables. A selection carried
        // over would point at a row that is gone.
        for (const char* name : {"stopsTable", "payItemsTable", "fuelTable"})
            f.table(name)->selectRow(1);
        f.load(second);
        QCOMPARE(f.column("stopsTable", StopsEditor::EarliestColumn), QStringList{"05/01/2026 07:15"});
        QCOMPARE(f.column("stopsTable", StopsEditor::LatestColumn), QStringList{"05/01/2026 09:00"});
        QCOMPARE(f.column("stopsTable", StopsEditor::OrderColumn), QStringList{"0"});
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::TypeColumn), QStringLiteral("shipper"));
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::CodeColumn), QStringLiteral("NEWCODE"));
        QVERIFY(!windowTicked(f, 0));
        // The window is off, so the latest time can be read but not edited, even though the cell
        // is not empty.
        QVERIFY(!(f.table("stopsTable")->item(0, StopsEditor::LatestColumn)->flags() & Qt::ItemIsEditable));
        QCOMPARE(f.column("payItemsTable", ItemsEditor::AmountColumn), QStringList{"$50.00"});
        QCOMPARE(f.comboText("payItemsTable", 0, ItemsEditor::NameColumn), QStringLiteral("Detention"));
        QCOMPARE(f.table("costItemsTable")->rowCount(), 0);
        QCOMPARE(f.comboText("fuelTable", 0, FuelEditor::TypeColumn), QStringLiteral("Truck Fuel"));
        // The price is the net cost over the gallons: (100 - 5) / 25 = 3.80.
        QCOMPARE(f.column("fuelTable", FuelEditor::PricePerGallonColumn), QStringList{"$3.8000"});
        QCOMPARE(f.figure("payItemsSummaryLabel")->text(),
                 QStringLiteral("Pay totals: Rows 1 | Total Pay $50.00"));
        QCOMPARE(f.figure("fuelSummaryLabel")->text(),
                 QStringLiteral(
                     "Fuel totals: Rows 1 | Cost $100.00 | Discount $5.00 | Net $95.00 | Gallons 25.000 "
                     "| Truck avg $3.8000/gal | Reefer avg n/a"));
        // no row of the first trip stays selected for a remove
        for (const char* name : {"stopsTable", "payItemsTable", "fuelTable"}) {
            // The current row and the selection are separate in Qt, and either could feed a remove
            // button. Both have to be gone, not just the highlight.
            QCOMPARE(f.table(name)->currentRow(), -1);
            QVERIFY2(f.table(name)->selectedItems().isEmpty(), name);
        }
        f.click("removeStopButton");
        QCOMPARE(f.prompts.last().text, QStringLiteral("Select a stop row first."));
        // Drops the prompt about the missing selection, so the check after the save sees only what
        // the save itself raised.
        f.prompts.clear();
        // what is shown is what is stored again; a latest time without the window is not kept
        f.click("saveStopsButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        // Column 5 is the latest time. The rest of the row must come back as inserted, so just
        // this one value is replaced in the expectation.
        QList<QVariantList> expectedStops = secondStops;
        expectedStops[0][5] = QStringLiteral("");
        QCOMPARE(storedStops(f.db(), second), expectedStops);

        f.load(first);
        QCOMPARE(f.column("stopsTable", StopsEditor::EarliestColumn),
                 (QStringList{"04/18/2026 08:00", "04/19/2026 08:00", "04/20/2026 08:00"}));
        QCOMPARE(f.column("stopsTable", StopsEditor::LatestColumn),
                 (QStringList{"04/18/2026 09:30", "", "04/20/2026 10:00"}));
        // The refilled row showed shipper for the second trip a moment ago, so the type is read
        // anew and not left from the last fill.
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::TypeColumn), QStringLiteral("receiver"));
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::CodeColumn), QStringLiteral("DEPOT"));
        QCOMPARE(f.comboText("stopsTable", 1, StopsEditor::CodeColumn), QStringLiteral("YARD"));
        QVERIFY(windowTicked(f, 0));
        QVERIFY(!windowTicked(f, 1));
        QVERIFY(f.table("stopsTable")->item(0, StopsEditor::LatestColumn)->flags() & Qt::ItemIsEditable);
        QCOMPARE(f.column("payItemsTable", ItemsEditor::AmountColumn),
                 (QStringList{"$10.00", "$11.00", "$12.00"}));
        QCOMPARE(f.comboText("payItemsTable", 2, ItemsEditor::NameColumn), QStringLiteral("Pay 2"));
        QCOMPARE(f.table("costItemsTable")->rowCount(), 2);
        QCOMPARE(f.comboText("fuelTable", 0, FuelEditor::TypeColumn), QStringLiteral("Def"));
        QCOMPARE(f.comboText("fuelTable", 1, FuelEditor::TypeColumn), QStringLiteral("Reefer Fuel"));
        // A Def row shows no price although 30 / 10 could be worked out; the Reefer Fuel row shows
        // 90 / 30 = 3.00.
        QCOMPARE(f.column("fuelTable", FuelEditor::PricePerGallonColumn), (QStringList{"", "$3.0000"}));
        // the refilled boxes still answer the driver: unticking clears the latest time
        tickWindow(f, 0);
        // The row has been filled three times by now. A box still tied to an earlier trip's row
        // would leave this text in place.
        QVERIFY(f.table("stopsTable")->item(0, StopsEditor::LatestColumn)->text().isEmpty());
    }

    // A stop's window is ticked where its box is drawn, by a click on it or the space bar; a click
    // elsewhere in the cell only selects the row.
    void windowTicksWhereItIsDrawn()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addStop(f.db(), trip, QStringLiteral("YARD"), QStringLiteral("2026-04-18T08:00:00"), 0, 0,
                QString(""));
        QVERIFY(f.open());
        f.load(trip);
        QTableWidget* table = f.table("stopsTable");
        // The clicks below use pixel positions, so the table has to be on screen and laid out
        // before any rectangle is taken.
        f.reveal(table);
        QTableWidgetItem* window = table->item(0, StopsEditor::WindowColumn);
        // Asks the style where it draws the check box, with the cell's own rectangle and the check
        // feature set. A fixed offset would break under another style, font size or margin.
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.rect = table->visualItemRect(window);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
        QVERIFY(!windowTicked(f, 0));
        // Lands 3 pixels inside the cell's right edge, at the height of the box. It is the same
        // cell but outside the indicator, so the state must stay as it was.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(option.rect.right() - 3, box.center().y()));
        QVERIFY(!windowTicked(f, 0));
        // The same row and height as the click before, now on the box itself, so the horizontal
        // position alone decides whether it ticks.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(windowTicked(f, 0));
        QVERIFY(table->item(0, StopsEditor::LatestColumn)->flags() & Qt::ItemIsEditable);
        tickWindow(f, 0);
        QVERIFY(!windowTicked(f, 0));
        QVERIFY(!(table->item(0, StopsEditor::LatestColumn)->flags() & Qt::ItemIsEditable));
    }

    // Rows a shorter trip did not need come back with the longer trip's values, and still answer the
    // driver: each window on its own, a fuel type picked anew, a row deleted and added.
    void rowsShownAgainHoldTheNewTripsValues()
    {
        TripsPageFixture f;
        // The order of loading is big, small, big: three stops shrink to one and grow again. Rows
        // 1 and 2 are the ones that have to be filled anew on the way back.
        const qint64 big = insertTrip(f.db(), QStringLiteral("B1"), QStringLiteral("01/05/2024"));
        const qint64 small = insertTrip(f.db(), QStringLiteral("S1"), QStringLiteral("01/05/2024"));
        for (const QString& code : {QStringLiteral("AAA"), QStringLiteral("BBB")})
            insertRow(f.dbs.locations(), QStringLiteral("locations"), {{QStringLiteral("code"), code}});
        addStop(f.db(), big, QStringLiteral("AAA"), QStringLiteral("2026-04-18T08:00:00"), 0, 0, QString(""));
        addStop(f.db(), big, QStringLiteral("BBB"), QStringLiteral("2026-04-18T12:00:00"), 1, 0, QString(""));
        // This code is not among the two in the directory. It must still be shown as stored, since
        // a cell that could hold known codes only would lose it.
        addStop(f.db(), big, QStringLiteral("UNLISTED"), QStringLiteral("2026-04-19T08:00:00"), 2, 1,
                QStringLiteral("2026-04-19T10:00:00"));
        addStop(f.db(), small, QStringLiteral("BBB"), QStringLiteral("2026-05-01T08:00:00"), 0, 1,
                QStringLiteral("2026-05-01T09:00:00"));
        for (int i = 0; i < 3; ++i)
            addItem(f.db(), QStringLiteral("trip_pay_items"), big, QStringLiteral("Pay %1").arg(i), 10.0 + i);
        addItem(f.db(), QStringLiteral("trip_pay_items"), small, QStringLiteral("Detention"), 50.0);
        addFuel(f.db(), big, QStringLiteral("Truck Fuel"), 100, 0, 25);
        addFuel(f.db(), big, QStringLiteral("Reefer Fuel"), 90, 0, 30);
        addFuel(f.db(), small, QStringLiteral("Def"), 30, 0, 10);
        QVERIFY(f.open());
        f.load(big);
        f.load(small);
        // Confirms that the table really shrank. If the rows had stayed in view, the second load
        // of the big trip would test nothing.
        QCOMPARE(f.table("payItemsTable")->rowCount(), 1);
        f.load(big);
        QCOMPARE(f.comboText("stopsTable", 1, StopsEditor::CodeColumn), QStringLiteral("BBB"));
        QCOMPARE(f.comboText("stopsTable", 2, StopsEditor::CodeColumn), QStringLiteral("UNLISTED"));
        QVERIFY(windowTicked(f, 2));
        QVERIFY(!windowTicked(f, 1));
        // Row 0 showed the small trip's latest time in between. It is blank again here, and the
        // one remaining time sits in row 2, where the big trip has it.
        QCOMPARE(f.column("stopsTable", StopsEditor::LatestColumn),
                 (QStringList{"", "", "04/19/2026 10:00"}));
        QCOMPARE(f.comboText("payItemsTable", 2, ItemsEditor::NameColumn), QStringLiteral("Pay 2"));
        QCOMPARE(f.comboText("fuelTable", 1, FuelEditor::TypeColumn), QStringLiteral("Reefer Fuel"));
        QCOMPARE(f.column("fuelTable", FuelEditor::PricePerGallonColumn),
                 (QStringList{"$4.0000", "$3.0000"}));

        tickWindow(f, 2);
        QCOMPARE(f.table("stopsTable")->item(2, StopsEditor::LatestColumn)->text(), QString());
        QVERIFY(!(f.table("stopsTable")->item(2, StopsEditor::LatestColumn)->flags() & Qt::ItemIsEditable));
        // every stop's window is its own: ticking one leaves the others as they are
        tickWindow(f, 0);
        // Rows 0 and 1 are switched on after row 2 was switched off, then row 0 goes off again. A
        // handler bound to the wrong row would show in one of these three states.
        tickWindow(f, 1);
        QVERIFY(windowTicked(f, 0) && windowTicked(f, 1) && !windowTicked(f, 2));
        tickWindow(f, 0);
        QVERIFY(!windowTicked(f, 0) && windowTicked(f, 1));
        f.click("editFuelButton");
        // The type can be picked because the edit button was clicked first. The change from Reefer
        // Fuel to Def alters no amounts, only how the row is priced.
        f.setComboText("fuelTable", 1, FuelEditor::TypeColumn, QStringLiteral("Def"));
        QCOMPARE(f.column("fuelTable", FuelEditor::PricePerGallonColumn), (QStringList{"$4.0000", ""}));
        // The row still counts in the sums: 100 + 90 = 190 cost and 25 + 30 = 55 gallons. No
        // reefer row is left, so its average reads n/a, while the truck average stays 100 / 25 =
        // 4.00.
        QCOMPARE(f.figure("fuelSummaryLabel")->text(),
                 QStringLiteral(
                     "Fuel totals: Rows 2 | Cost $190.00 | Discount $0.00 | Net $190.00 | Gallons 55.000 "
                     "| Truck avg $4.0000/gal | Reefer avg n/a"));
        // a row added where one was deleted starts as a new row does
        f.table("fuelTable")->selectRow(1);
        f.click("deleteFuelRowButton");
        // The deleted row 1 held Def. The added row takes its place with Truck Fuel, so it does
        // not inherit the type of the row that stood there.
        f.click("addFuelRowButton");
        QCOMPARE(f.comboText("fuelTable", 1, FuelEditor::TypeColumn), QStringLiteral("Truck Fuel"));
        QVERIFY(f.openCombo("fuelTable", 1, FuelEditor::TypeColumn));
    }

    // A picked choice is the cell's value at once: the price per gallon and the totals follow before
    // the edit ends.
    void aPickedFuelTypeCountsAtOnce()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 100, 0, 25);
        QVERIFY(f.open());
        f.load(trip);
        f.click("editFuelButton");
        QComboBox* types = f.openCombo("fuelTable", 0, FuelEditor::TypeColumn);
        QVERIFY(types);
        QCOMPARE(types->currentText(), QStringLiteral("Truck Fuel"));
        // Setting the index from code does not emit activated, which Qt reserves for a choice made
        // by the user. The signal is therefore sent by hand on the next line.
        types->setCurrentIndex(types->findText(QStringLiteral("Def")));
        emit types->activated(types->currentIndex()); // as a pick in the open list
        // The editor has not been closed at this point, so the value reached the cell through the
        // pick and not through the end of the edit.
        QCOMPARE(f.comboText("fuelTable", 0, FuelEditor::TypeColumn), QStringLiteral("Def"));
        QCOMPARE(f.column("fuelTable", FuelEditor::PricePerGallonColumn), QStringList{""});
        // The only row is now Def, so no truck fuel is left to average. Before the pick it was 100
        // / 25 = 4.00.
        QVERIFY(f.figure("fuelSummaryLabel")->text().contains(QStringLiteral("Truck avg n/a")));
    }

    // The code cells offer the codes of now, however long ago the trip was first shown.
    void codeEditorOffersTheCurrentCodes()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        insertRow(f.dbs.locations(), QStringLiteral("locations"),
                  {{QStringLiteral("code"), QStringLiteral("BBB")}});
        // Stored in lower case while the directory has BBB. The cell shows the directory's
        // writing, which also lets the combo find it as one of its choices.
        addStop(f.db(), trip, QStringLiteral("bbb"), QString(""), 0, 0, QString(""));
        QVERIFY(f.open());
        f.load(trip);
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::CodeColumn), QStringLiteral("BBB"));
        QCOMPARE(choices(f.openCombo("stopsTable", 0, StopsEditor::CodeColumn)), QStringList{"BBB"});
        insertRow(f.dbs.locations(), QStringLiteral("locations"),
                  {{QStringLiteral("code"), QStringLiteral("AAA")}});
        // The new code was inserted straight into the file, so the editor has to be told to read
        // its codes again. The trip is then loaded once more, which reuses the row.
        f.page.stopsEditor()->reloadLocationCodes();
        f.load(trip);
        QComboBox* codes = f.openCombo("stopsTable", 0, StopsEditor::CodeColumn);
        QCOMPARE(choices(codes), (QStringList{"AAA", "BBB"}));
        // The list now has AAA in front, moving BBB from index 0 to 1. The cell must follow the
        // text, as an index kept from before would select AAA.
        QCOMPARE(codes->currentText(), QStringLiteral("BBB"));
    }

    // Typing into a cell, as the driver does: the history's own writing of a name is offered as it is
    // typed, Enter takes the name, and Tab goes on to the amount.
    void typedNameCompletesAndTabGoesOn()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // The name history comes from stored items of any trip, so a row under id 99 is enough to
        // supply Detention. It has to exist before the page opens the file.
        addItem(f.db(), QStringLiteral("trip_pay_items"), 99, QStringLiteral("Detention"), 1.0);
        QVERIFY(f.open());
        f.load(trip);
        f.click("payItemsAddButton");
        QTableWidget* table = f.table("payItemsTable");
        QWidget* window = table->window();
        window->activateWindow();
        // Keyboard focus goes to widgets of the active window. Without this wait the keys below
        // might reach nothing, depending on how fast the window system answers.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QComboBox* name = f.openCombo("payItemsTable", 0, ItemsEditor::NameColumn);
        QVERIFY(name && name->isEditable());
        // Focus arrives through the event loop, so the check is repeated until it holds or times
        // out. The same goes for the later waits on the closed editor and the amount.
        QTRY_VERIFY(name->hasFocus());
        // keys go where the focus is, as the driver's do
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dete"));
        QCOMPARE(name->currentText(), QStringLiteral("detention")); // completed inline, as typed so far
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // An item editor is removed a little after the key that ends it. The stored cell text is
        // read once the widget is gone, so it is the committed value.
        QTRY_VERIFY(!table->cellWidget(0, ItemsEditor::NameColumn));
        QCOMPARE(f.comboText("payItemsTable", 0, ItemsEditor::NameColumn), QStringLiteral("detention"));
        QCOMPARE(table->currentColumn(), int(ItemsEditor::AmountColumn));
        // The amount column opens as a line edit at once, without a click or a further key, so a
        // driver can go on typing.
        auto* amount = qobject_cast<QLineEdit*>(table->cellWidget(0, ItemsEditor::AmountColumn));
        QVERIFY2(amount, "Tab opens the amount for typing");
        QTRY_VERIFY(amount->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("75.5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The typed 75.5 is reformatted as money when the edit ends, which is why the expected
        // text has two decimals.
        QTRY_COMPARE(f.column("payItemsTable", ItemsEditor::AmountColumn), QStringList{"$75.50"});
        f.click("payItemsSaveButton");
        // Accepting the completion does not replace the driver's letters with the history's
        // writing: the row is stored as detention.
        QCOMPARE(storedItems(f.db(), QStringLiteral("trip_pay_items"), trip),
                 (QList<QVariantList>{{QStringLiteral("detention"), 75.5}}));
    }

    // The editors keep their reads prepared: another file, or a table changed under them, must be read
    // as a fresh statement would read it.
    void keptReadsFollowTheFileAndItsTables()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addStop(f.db(), trip, QStringLiteral("FIRST"), QStringLiteral("2026-04-18T08:00:00"), 0, 0,
                QString(""));
        addItem(f.db(), QStringLiteral("trip_pay_items"), trip, QStringLiteral("First pay"), 1.0);
        QVERIFY(f.open());
        f.load(trip);
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::CodeColumn), QStringLiteral("FIRST"));

        // A second set of files with its own trip, stop and pay item. Their texts differ from the
        // first set, so a read from the wrong file can be recognized.
        TestDatabases other;
        const qint64 otherTrip = insertTrip(other.trips(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // With different ids a read left on the old file might simply find nothing. With equal ids
        // it would return FIRST, which the checks below would catch.
        QCOMPARE(otherTrip, trip); // the same id in the other file
        addStop(other.trips(), otherTrip, QStringLiteral("OTHER"), QStringLiteral("2026-04-19T08:00:00"), 0,
                0, QString(""));
        addItem(other.trips(), QStringLiteral("trip_pay_items"), otherTrip, QStringLiteral("Other pay"), 2.0);
        // Releases the test's own handles on the second file before the page opens it.
        other.closeConnections();
        QVERIFY(f.page.openTripsDatabase(other.tripsPath()));
        f.load(otherTrip);
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::CodeColumn), QStringLiteral("OTHER"));
        QCOMPARE(f.comboText("payItemsTable", 0, ItemsEditor::NameColumn), QStringLiteral("Other pay"));
        QCOMPARE(f.listCell(f.listRowOf(otherTrip), TripListRow::TripNo), QStringLiteral("1"));

        // an older program rebuilt trip_stops without the window columns: the load upgrades it again
        QVERIFY(f.page.openTripsDatabase(f.dbs.tripsPath()));
        f.load(trip);
        // Swaps the table under the page, which has already read from it once. Reads prepared
        // against the old table now meet one with fewer columns.
        QVERIFY(exec(f.db(), QStringLiteral("ALTER TABLE trip_stops RENAME TO old_stops")));
        QVERIFY(exec(f.db(),
                     QStringLiteral("CREATE TABLE trip_stops (id INTEGER PRIMARY KEY AUTOINCREMENT, trip_id "
                                    "INTEGER, stop_type TEXT, location_code TEXT, appt TEXT, stop_order "
                                    "INTEGER)")));
        // Copies the stop but writes the literal REBUILT as its code. The old table still holds
        // FIRST, so the text on screen tells which table was read.
        QVERIFY(
            exec(f.db(), QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type, location_code, appt, "
                                        "stop_order) SELECT trip_id, stop_type, 'REBUILT', appt, stop_order "
                                        "FROM old_stops")));
        f.dbs.closeConnections();
        // Empties the prompt list, so the check after the load can demand that the upgrade raised
        // no message at all.
        f.prompts.clear();
        f.page.openTripById(int(trip));
        // A missing column would make the stop query fail and raise a prompt, so an empty list
        // means the columns were there by the time of the read.
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(f.comboText("stopsTable", 0, StopsEditor::CodeColumn), QStringLiteral("REBUILT"));
        QCOMPARE(f.column("stopsTable", StopsEditor::EarliestColumn), QStringList{"04/18/2026 08:00"});
        // the upgrade is stored, and opening the trip holds no lock on the file afterwards
        QVERIFY(
            scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('trip_stops') WHERE name = "
                                          "'appt_latest'"))
                .toInt() == 1);
        // A write from another connection fails in SQLite while someone holds a lock on the file.
        // This update passing shows the page ended its transaction.
        QVERIFY(exec(f.db(), QStringLiteral("UPDATE trips SET linehaul = 5 WHERE id = ?"), {trip}));
    }

    void stopRowsEditing()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        QVERIFY(f.open());
        f.load(trip);
        for (int i = 0; i < 3; ++i)
            f.click("addStopButton");
        QCOMPARE(f.statuses.last(), QStringLiteral("Added stop row."));
        QCOMPARE(f.column("stopsTable", StopsEditor::OrderColumn), (QStringList{"0", "1", "2"}));
        // The typed 7 does not last: removing a stop numbers the rest anew from 0 by position. The
        // orders 7, 1, 2 become 0, 1 once row 1 is gone.
        f.setCell("stopsTable", 0, StopsEditor::OrderColumn, QStringLiteral("7"));
        f.table("stopsTable")->selectRow(1);
        f.click("removeStopButton");
        QCOMPARE(f.column("stopsTable", StopsEditor::OrderColumn), (QStringList{"0", "1"}));
        QCOMPARE(f.statuses.last(), QStringLiteral("Removed selected stop row."));

        // Latest is editable only with Window ticked; unticking clears it
        QTableWidgetItem* latest = f.table("stopsTable")->item(0, StopsEditor::LatestColumn);
        QVERIFY(!(latest->flags() & Qt::ItemIsEditable));
        tickWindow(f, 0);
        // The item pointer stays valid through the tick, so the same cell changes its flags and is
        // not replaced.
        QVERIFY(latest->flags() & Qt::ItemIsEditable);
        f.setCell("stopsTable", 0, StopsEditor::EarliestColumn, QStringLiteral("04/18/2026 08:00"));
        latest->setText(QStringLiteral("04/18/2026 09:00"));
        // Unticks the window while a latest time is entered. The time is dropped at once, not at
        // the save.
        tickWindow(f, 0);
        QVERIFY(latest->text().isEmpty());
        QVERIFY(!(latest->flags() & Qt::ItemIsEditable));
        QVERIFY(!windowTicked(f, 0));

        // row 1 has only a type and an order: not stored
        f.click("saveStopsButton");
        const QList<QVariantList> stored = storedStops(f.db(), trip);
        // Two rows are on screen and one is stored. A row needs more than its type and its order,
        // which a new row has anyway, to count as a stop.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][2].toString(), QStringLiteral("2026-04-18T08:00:00"));
        QCOMPARE(stored[0][4].toInt(), 0);
        QCOMPARE(stored[0][5].toString(), QString(""));
        // The empty latest time is stored as an empty text and not as NULL. The two read alike
        // through toString, so the check on NULL is needed to tell them apart.
        QVERIFY(!stored[0][5].isNull());

        // Clears the current cell, since the rows left after the removal could still have one. The
        // remove button then has nothing to act on.
        f.table("stopsTable")->setCurrentCell(-1, -1);
        f.click("removeStopButton");
        QCOMPARE(f.prompts.last().title, QStringLiteral("Remove Stop"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Select a stop row first."));
    }

    void unknownCodeIsAddedAsBareLocation()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // The directory entry has a name, which must survive: adding new codes may not overwrite
        // or empty the entries already there.
        insertRow(f.dbs.locations(), QStringLiteral("locations"),
                  {{QStringLiteral("code"), QStringLiteral("OLD")},
                   {QStringLiteral("name"), QStringLiteral("Depot")}});
        QVERIFY(f.open());
        f.load(trip);
        f.click("addStopButton");
        // The spaces around the code are removed on saving, both in the directory and in the stop.
        f.setComboText("stopsTable", 0, StopsEditor::CodeColumn, QStringLiteral(" new1 "));
        f.click("addStopButton");
        f.setComboText("stopsTable", 1, StopsEditor::CodeColumn, QStringLiteral("old"));
        f.click("saveStopsButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        const QList<QVariantList> locations =
            rows(f.dbs.locations(), QStringLiteral("SELECT code, name, lat FROM locations ORDER BY code"));
        // "old" differs from OLD only in case; the database compares exactly, so it is stored as typed
        QCOMPARE(locations.size(), 3);
        // SQLite compares text by its bytes unless told otherwise, so capitals sort first: OLD,
        // new1, old. The indexes below depend on this order.
        QCOMPARE(locations[0][0].toString(), QStringLiteral("OLD"));
        QCOMPARE(locations[0][1].toString(), QStringLiteral("Depot"));
        QCOMPARE(locations[1][0].toString(), QStringLiteral("new1"));
        QCOMPARE(locations[1][1].toString(), QString(""));
        // A bare location has no position. The latitude is NULL and not 0, which would be a real
        // place on the equator.
        QVERIFY(locations[1][2].isNull());
        // The editor's own list takes the new code in with the save, without a separate call to
        // reload it.
        QVERIFY(f.page.stopsEditor()->locationCodes().contains(QStringLiteral("new1")));
        QCOMPARE(storedStops(f.db(), trip).value(0).value(1).toString(), QStringLiteral("new1"));
    }

    void withoutLocationsFileCodesCannotBeSaved()
    {
        TripsPageFixture f;
        // Removed before the page opens, so the page starts without a directory. The trips file is
        // untouched, and the stop with its code loads as usual.
        QVERIFY(QFile::remove(f.dbs.locationsPath()));
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addStop(f.db(), trip, QStringLiteral("KEEP"), QString(""), 0, 0, QString(""));
        QVERIFY(f.open());
        f.load(trip);
        f.click("addStopButton");
        QCOMPARE(choices(f.openCombo("stopsTable", 1, StopsEditor::CodeColumn)), QStringList());
        f.setComboText("stopsTable", 1, StopsEditor::CodeColumn, QStringLiteral("ZZZ"));
        f.click("saveStopsButton");
        QCOMPARE(f.prompts.last().title, QStringLiteral("Locations Database Not Open"));
        // Both KEEP and ZZZ are unknown without a directory, but the message names KEEP alone, the
        // code of the first row. A code stored earlier is treated no differently from a newly
        // typed one.
        QCOMPARE(f.prompts.last().text, QStringLiteral("The stop location code could not be added because "
                                                       "locations.db is not open:\n\nKEEP"));
        // The file still has the one stop. The row on screen with ZZZ was not stored, nor was the
        // old row removed.
        QCOMPARE(storedStops(f.db(), trip).size(), 1);
    }

    void itemAmountsAndNames()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        QVERIFY(f.open());
        f.load(trip);
        QCOMPARE(f.figure("payItemsSummaryLabel")->text(),
                 QStringLiteral("Pay totals: Rows 0 | Total Pay $0.00"));
        for (int i = 0; i < 4; ++i)
            f.click("payItemsAddButton");
        QCOMPARE(f.statuses.last(), QStringLiteral("Added pay item row."));
        // The cells take thousands separators and a dollar sign and write the amount back as
        // money. An empty cell becomes $0.00, not blank.
        f.setCell("payItemsTable", 0, 1, QStringLiteral("1,234.5"));
        f.setCell("payItemsTable", 1, 1, QStringLiteral("0"));
        f.setCell("payItemsTable", 2, 1, QStringLiteral("$1,000"));
        f.setCell("payItemsTable", 3, 1, QString());
        QCOMPARE(f.column("payItemsTable", 1), (QStringList{"$1,234.50", "$0.00", "$1,000.00", "$0.00"}));
        // The number is kept beside the text under its own role. Sums and saves can use 1234.5
        // without parsing $1,234.50 again.
        QCOMPARE(f.table("payItemsTable")->item(0, 1)->data(TableRoles::StoredValueRole).toDouble(), 1234.5);
        // The sum is 1,234.50 + 0 + 1,000 + 0 = 2,234.50, and the empty row still counts as one of
        // the 4 rows.
        QCOMPARE(f.figure("payItemsSummaryLabel")->text(),
                 QStringLiteral("Pay totals: Rows 4 | Total Pay $2,234.50"));
        f.setComboText("payItemsTable", 0, 0, QStringLiteral("  Detention  "));
        f.setComboText("payItemsTable", 1, 0, QStringLiteral("Layover")); // name with amount 0 is stored
        f.setComboText("payItemsTable", 2, 0, QStringLiteral("bonus"));
        // row 3: neither name nor amount, skipped
        f.click("payItemsSaveButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(f.statuses.last(), QStringLiteral("Saved pay items for current trip."));
        const QList<QVariantList> stored = storedItems(f.db(), QStringLiteral("trip_pay_items"), trip);
        // Four rows on screen give three stored ones. A name with amount 0 is kept, while the row
        // with neither is left out and raises no warning.
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("Detention"));
        QCOMPARE(stored[0][1].toDouble(), 1234.5);
        QCOMPARE(stored[1][0].toString(), QStringLiteral("Layover"));
        QCOMPARE(stored[1][1].toDouble(), 0.0);
        // the history offers the trimmed names, with both letter cases of one name
        addItem(f.db(), QStringLiteral("trip_pay_items"), 99, QStringLiteral("Bonus"), 1.0);
        // Opening the file again makes the editor read its history anew. The row added just above
        // went past the page, so it would not be known otherwise.
        f.page.openTripsDatabase(f.dbs.tripsPath());
        // The four names are Detention, Layover, bonus and Bonus. The last two differ in case only
        // and both count; the spaces typed around Detention do not add a fifth.
        QCOMPARE(f.page.payItemsEditor()->nameHistory().size(), 4);
        QVERIFY(f.page.payItemsEditor()->nameHistory().contains(QStringLiteral("Detention")));
        QVERIFY(f.page.payItemsEditor()->nameHistory().contains(QStringLiteral("Bonus")));
        QVERIFY(f.page.payItemsEditor()->nameHistory().contains(QStringLiteral("bonus")));
        // The delegate that opens the name cells must hold the same list as the editor, or the
        // cells would offer names from before the reload.
        QCOMPARE(f.page.payItemsEditor()->nameDelegate()->history(), f.page.payItemsEditor()->nameHistory());
    }

    // thousands of rows and names: a reload of the history keeps each row's name, and the cell being
    // edited offers the whole history
    void thousandsOfItemsShareOneNameList()
    {
        TripsPageFixture f;
        // Works on the editor directly, without opening a file or loading a trip, so the time
        // covers the rows and names alone.
        ItemsEditor* editor = f.page.payItemsEditor();
        QStringList history;
        // Pads the number to four digits, giving Name 0000 to Name 1999. Text order and number
        // order are then the same, which makes the expected index predictable.
        for (int i = 0; i < 2000; ++i)
            history << QStringLiteral("Name %1").arg(i, 4, 10, QLatin1Char('0'));
        QElapsedTimer timer;
        timer.start();
        editor->setNameHistory(history);
        QList<QPair<QString, double>> items;
        // Odd rows name a history entry in lower case, even rows a text that is not in the
        // history. Row 1 is thus name 0001 and row 0 is Typed 0.
        for (int i = 0; i < 2000; ++i)
            items.append({i % 2 ? QStringLiteral("name %1").arg(i, 4, 10, QLatin1Char('0'))
                                : QStringLiteral("Typed %1").arg(i),
                          1.0});
        editor->appendItems(items);
        history.prepend(QStringLiteral("Aaa"));
        editor->setNameHistory(history);
        // The time is reported and not checked, so a slow machine does not fail the test.
        qInfo("2,000 rows over 2,000 names, built and reloaded in %lld ms", timer.elapsed());
        // a typed name stays as typed, a history name in other letter case shows as the history writes it
        QCOMPARE(editor->rowName(0), QStringLiteral("Typed 0"));
        QCOMPARE(editor->rowName(1), QStringLiteral("Name 0001"));
        QComboBox* second = f.openCombo("payItemsTable", 1, ItemsEditor::NameColumn);
        QVERIFY(second);
        // The open cell has the 2,000 names plus Aaa. Name 0001 was at index 1 and moved to 2 when
        // Aaa went in front, so the row follows its name and not its old position.
        QCOMPARE(second->count(), 2001);
        QCOMPARE(second->currentIndex(), 2);
        QCOMPARE(editor->nameDelegate()->history(), history);
    }

    void amountWithoutNameStoresNothing()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Tolls"), 12.0);
        QVERIFY(f.open());
        f.load(trip);
        f.click("costItemsAddButton");
        // The stored Tolls item is row 0, so the added row is 1. It gets an amount but no name,
        // which cannot be stored and is not empty enough to be skipped.
        f.setCell("costItemsTable", 1, 1, QStringLiteral("40"));
        f.click("costItemsSaveButton");
        QCOMPARE(f.prompts.last().kind, Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Cost Item Missing Name"));
        QCOMPARE(f.prompts.last().text,
                 QStringLiteral("A cost item row has an amount but no name. Add a name or remove the row."));
        const QList<QVariantList> stored = storedItems(f.db(), QStringLiteral("trip_cost_items"), trip);
        // Tolls is still stored. The refusal comes before the old rows are replaced, so a valid
        // row in the same list is not lost.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("Tolls"));
        QCOMPARE(f.table("costItemsTable")->rowCount(), 2); // the screen keeps every row
    }

    void itemSavesNeedALoadedTrip_data()
    {
        // The three lists refuse alike and differ in their titles and texts. Fuel rows have their
        // own test, because their save button is off until editing starts.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("cost items") << "costItemsSaveButton"
                                    << "Save Cost Items"
                                    << "Load or save a trip before saving cost items.";
        QTest::newRow("pay items") << "payItemsSaveButton"
                                   << "Save Pay Items"
                                   << "Load or save a trip before saving pay items.";
        QTest::newRow("stops") << "saveStopsButton"
                               << "Save Stops"
                               << "Load or save a trip before saving stops.";
    }
    void itemSavesNeedALoadedTrip()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TripsPageFixture f;
        QVERIFY(f.open());
        // Puts an unsaved row on screen without a trip. The count at the end shows that it was not
        // stored under some default id.
        f.click("costItemsAddButton");
        f.click(button.toLatin1().constData());
        // This is information and not a warning: nothing typed is wrong, there is just no trip to
        // attach the rows to.
        QCOMPARE(f.prompts.last().kind, Kind::Information);
        QCOMPARE(f.prompts.last().title, title);
        QCOMPARE(f.prompts.last().text, text);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM trip_cost_items")).toInt(), 0);
    }

    void fuelPricesAndSummary()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // The five rows cover two writings of truck fuel, one reefer row and two writings of Def.
        // The last has no amounts, so it tests a division by zero gallons.
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 400, 20, 100);
        addFuel(f.db(), trip, QStringLiteral("truck_fuel"), 210, 10, 50);
        addFuel(f.db(), trip, QStringLiteral("Reefer Fuel"), 90, 0, 30);
        addFuel(f.db(), trip, QStringLiteral("DEF"), 30, 0, 10);
        addFuel(f.db(), trip, QStringLiteral("diesel exhaust fluid"), 0, 0, 0);
        QVERIFY(f.open());
        f.load(trip);
        // The prices are (400 - 20) / 100 = 3.80, (210 - 10) / 50 = 4.00 and 90 / 30 = 3.00. The
        // two Def rows show none, with gallons or without.
        QCOMPARE(f.column("fuelTable", FuelEditor::PricePerGallonColumn),
                 (QStringList{"$3.8000", "$4.0000", "$3.0000", "", ""}));
        QCOMPARE(f.comboText("fuelTable", 3, 0), QStringLiteral("Def"));
        QCOMPARE(f.comboText("fuelTable", 4, 0), QStringLiteral("Def"));
        QCOMPARE(f.comboText("fuelTable", 1, 0), QStringLiteral("Truck Fuel"));
        // The truck average is weighted by gallons: (380 + 200) / (100 + 50) = 3.8667, not the
        // mean of 3.80 and 4.00. Def counts in the totals but has no average of its own.
        QCOMPARE(f.figure("fuelSummaryLabel")->text(),
                 QStringLiteral(
                     "Fuel totals: Rows 5 | Cost $730.00 | Discount $30.00 | Net $700.00 | Gallons 190.000 "
                     "| Truck avg $3.8667/gal | Reefer avg $3.0000/gal"));
        f.table("fuelTable")->selectRow(3);
        f.click("editFuelButton");
        f.click("deleteFuelRowButton");
        // Row 3 is selected a second time because the last row moved up into its place. The two
        // deletions remove both Def rows, and the averages stay as they were.
        f.table("fuelTable")->selectRow(3);
        f.click("deleteFuelRowButton");
        QCOMPARE(f.figure("fuelSummaryLabel")->text(),
                 QStringLiteral(
                     "Fuel totals: Rows 3 | Cost $700.00 | Discount $30.00 | Net $670.00 | Gallons 180.000 "
                     "| Truck avg $3.8667/gal | Reefer avg $3.0000/gal"));
        // typed money is reformatted and the row's price follows
        f.setCell("fuelTable", 0, FuelEditor::CostColumn, QStringLiteral("1,000"));
        QCOMPARE(f.table("fuelTable")->item(0, FuelEditor::CostColumn)->text(), QStringLiteral("$1,000.00"));
        // The new price is (1,000 - 20) / 100 = 9.80, worked out from the typed cost without a
        // save.
        QCOMPARE(f.table("fuelTable")->item(0, FuelEditor::PricePerGallonColumn)->text(),
                 QStringLiteral("$9.8000"));
        // gallons that read as not-a-number count as none: no price, and the totals stay numbers
        f.setCell("fuelTable", 0, FuelEditor::GallonsColumn, QStringLiteral("nan"));
        QCOMPARE(f.table("fuelTable")->item(0, FuelEditor::PricePerGallonColumn)->text(), QString());
        // The row's money stays in the totals, 1,000 + 210 + 90 = 1,300, but its gallons do not:
        // 50 + 30 = 80. The truck average leaves the row out and is 200 / 50 = 4.00, since its
        // cost has no gallons to match.
        QCOMPARE(
            f.figure("fuelSummaryLabel")->text(),
            QStringLiteral(
                "Fuel totals: Rows 3 | Cost $1,300.00 | Discount $30.00 | Net $1,270.00 | Gallons 80.000 "
                "| Truck avg $4.0000/gal | Reefer avg $3.0000/gal"));
    }

    void editingOffLocksTheFuelTable()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 100, 0, 25);
        QVERIFY(f.open());
        f.load(trip);
        QTableWidget* fuel = f.table("fuelTable");
        QVERIFY(f.button("editFuelButton")->isEnabled());
        // Adding, deleting and saving are off until editing is started. Scanning stays available,
        // as does the button that starts the editing.
        for (const char* name : {"addFuelRowButton", "deleteFuelRowButton", "saveFuelButton"})
            QVERIFY2(!f.button(name)->isEnabled(), name);
        QVERIFY(f.button("scanFuelButton")->isEnabled());
        // The table is locked twice, by its edit triggers and by the flags of its cells. The type
        // cell also has to refuse its combo box, which the last check of this part covers.
        QCOMPARE(fuel->editTriggers(), QAbstractItemView::NoEditTriggers);
        for (int column = 0; column < fuel->columnCount(); ++column)
            QVERIFY(!(fuel->item(0, column)->flags() & Qt::ItemIsEditable));
        QVERIFY(!f.openCombo("fuelTable", 0, FuelEditor::TypeColumn)); // no type to pick

        f.click("editFuelButton");
        QVERIFY(!f.button("editFuelButton")->isEnabled());
        QVERIFY(f.button("saveFuelButton")->isEnabled());
        QVERIFY(fuel->item(0, FuelEditor::GallonsColumn)->flags() & Qt::ItemIsEditable);
        // The price per gallon is worked out from the other columns, so it stays closed to typing
        // even while the row is being edited.
        QVERIFY(!(fuel->item(0, FuelEditor::PricePerGallonColumn)->flags() & Qt::ItemIsEditable));
        QCOMPARE(choices(f.openCombo("fuelTable", 0, FuelEditor::TypeColumn)), FuelEditor::fuelItemTypes());
        f.click("addFuelRowButton");
        // A stored amount of gallons is shown as 25, while an added row starts with 0.000. The
        // stored text is not reformatted by turning editing on.
        QCOMPARE(f.column("fuelTable", FuelEditor::GallonsColumn), (QStringList{"25", "0.000"}));
        QCOMPARE(f.statuses.last(), QStringLiteral("Added fuel/detail row."));
    }

    void fuelSavesMirrorIntoCostItems()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // The stored name ends in a space and is written in lower case. The save trims the space
        // but keeps the letters, so only fuel names are rewritten to a standard form.
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("truck wash "), 25.0);
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Tolls"), 12.0);
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("TRUCK FUEL"), 999.0);
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 100, 0, 30);
        // The two truck rows net to 100 - 0 + 0 - 100 = 0. A category that nets to 0 gets no cost
        // item, so the stored TRUCK FUEL of 999 disappears without a successor.
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 0, 100, 0); // nets the truck fuel to 0
        addFuel(f.db(), trip, QStringLiteral("Reefer Fuel"), 90, 0, 30);
        addFuel(f.db(), trip, QStringLiteral("Def"), 30.5, 0.25, 10);
        QVERIFY(f.open());
        f.load(trip);
        // Nothing is edited in between. Saving the rows as loaded is enough to bring the cost
        // items in line with them.
        f.click("editFuelButton");
        f.click("saveFuelButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(f.statuses.last(), QStringLiteral("Saved fuel/detail rows."));
        QVERIFY(f.button("editFuelButton")->isEnabled());
        // the truck wash is no fuel and stays; the typed Truck Fuel follows the rows, which net to 0
        const QList<QVariantList> costs = storedItems(f.db(), QStringLiteral("trip_cost_items"), trip);
        // Items that are no fuel keep their order and come first, and the mirrored ones follow.
        // DEF is 30.50 - 0.25 = 30.25, so the discount is taken off.
        QCOMPARE(costs.size(), 4);
        QCOMPARE(costs[0][0].toString(), QStringLiteral("truck wash"));
        QCOMPARE(costs[0][1].toDouble(), 25.0);
        QCOMPARE(costs[1][0].toString(), QStringLiteral("Tolls"));
        QCOMPARE(costs[2][0].toString(), QStringLiteral("DEF"));
        QCOMPARE(costs[2][1].toDouble(), 30.25);
        QCOMPARE(costs[3][0].toString(), QStringLiteral("Reefer Fuel"));
        QCOMPARE(costs[3][1].toDouble(), 90.0);
        const QList<QVariantList> fuel = storedFuel(f.db(), trip);
        QCOMPARE(fuel.size(), 4);
        // The fuel row keeps the type name Def while its cost item is called DEF. The two lists
        // use different writings, so their names cannot be compared directly.
        QCOMPARE(fuel[3][0].toString(), QStringLiteral("Def"));
    }

    // Fuel cost items follow the fuel rows only once the trip has fuel rows; a truck wash never does.
    // Cost items are "name=amount"; storedFuel is the net of one stored Truck Fuel row (0: none) whose
    // mirror is already among the stored cost items.
    void typedCostItemsSurviveTheFuelMirror_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("storedFuel");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<double>("addedFuel");
        QTest::addColumn<bool>("removeStoredFuel");
        QTest::addColumn<QStringList>("expected");
        // Both buttons run the same five cases, because the whole-trip save and the fuel save must
        // leave the same cost items. The button goes into the row name to keep the names apart.
        for (const char* button : {"saveTripButton", "saveFuelButton"}) {
            const QByteArray on = QByteArray(" on ") + button;
            QTest::newRow(QByteArray("truck wash kept" + on).constData())
                << button << 0.0 << QStringList{"Truck Wash=35"} << 0.0 << false
                << QStringList{"Truck Wash=35"};
            QTest::newRow(QByteArray("typed fuel kept without fuel rows" + on).constData())
                << button << 0.0 << QStringList{"Truck Fuel=200", "def=15", "Tolls=12"} << 0.0 << false
                << QStringList{"Truck Fuel=200", "def=15", "Tolls=12"};
            QTest::newRow(QByteArray("new fuel rows replace typed fuel" + on).constData())
                << button << 0.0 << QStringList{"Truck Fuel=200", "Truck Wash=35"} << 300.0 << false
                << QStringList{"Truck Wash=35", "Truck Fuel=300"};
            // The expected 300 is the stored 250 plus an added row of 50. The mirror is built from
            // the sum of the rows and not added to the item already there.
            QTest::newRow(QByteArray("stored fuel rows follow their edits" + on).constData())
                << button << 250.0 << QStringList{"Truck Wash=35"} << 50.0 << false
                << QStringList{"Truck Wash=35", "Truck Fuel=300"};
            QTest::newRow(QByteArray("removing every fuel row removes its mirror" + on).constData())
                << button << 250.0 << QStringList{"Truck Wash=35"} << 0.0 << true
                << QStringList{"Truck Wash=35"};
        }
    }
    void typedCostItemsSurviveTheFuelMirror()
    {
        QFETCH(QString, button);
        QFETCH(double, storedFuel);
        QFETCH(QStringList, typed);
        QFETCH(double, addedFuel);
        QFETCH(bool, removeStoredFuel);
        QFETCH(QStringList, expected);
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // A stored fuel row comes with its matching cost item, the state an earlier save would
        // have left. Without the item, the case of the removed mirror would have nothing to
        // remove.
        if (storedFuel > 0) {
            addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), storedFuel, 0, 80);
            addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Truck Fuel"),
                    storedFuel);
        }
        QVERIFY(f.open());
        f.load(trip);
        for (const QString& item : typed) {
            f.click("costItemsAddButton");
            // A new row goes to the end, so the last index is the one just added. A stored Truck
            // Fuel item may already occupy row 0, which rules out fixed indexes.
            const int row = f.table("costItemsTable")->rowCount() - 1;
            f.setComboText("costItemsTable", row, 0, item.section(QLatin1Char('='), 0, 0));
            f.setCell("costItemsTable", row, 1, item.section(QLatin1Char('='), 1));
        }
        f.click("editFuelButton");
        if (removeStoredFuel) {
            f.table("fuelTable")->selectRow(0);
            f.click("deleteFuelRowButton");
        }
        // Only the cost is entered. An added row starts as Truck Fuel, without a discount, so its
        // net is the amount typed.
        if (addedFuel > 0) {
            f.click("addFuelRowButton");
            f.setCell("fuelTable", f.table("fuelTable")->rowCount() - 1, FuelEditor::CostColumn,
                      QString::number(addedFuel));
        }
        f.click(button.toLatin1().constData());
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));

        QStringList stored;
        double total = 0;
        // Builds the same name and amount texts as the expectation and adds up the amounts on the
        // way, for the comparison with the stored total.
        for (const QVariantList& row : storedItems(f.db(), QStringLiteral("trip_cost_items"), trip)) {
            stored << row[0].toString() + QLatin1Char('=') + QString::number(row[1].toDouble());
            total += row[1].toDouble();
        }
        QCOMPARE(stored, expected);
        QCOMPARE(f.table("costItemsTable")->rowCount(), expected.size()); // the screen shows what was kept
        // The whole-trip save must write a total that already counts the mirrored fuel. A total
        // taken from the items as typed would be 235 instead of 335 where 300 of fuel replaces
        // 200.
        if (button == QLatin1String("saveTripButton"))
            QCOMPARE(scalar(f.db(), QStringLiteral("SELECT total_cost FROM trips WHERE id = ?"), {trip})
                         .toDouble(),
                     total);
    }

    void fuelRowsAreRefusedWithTheirCostItems()
    {
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Tolls"), 12.0);
        addFuel(f.db(), trip, QStringLiteral("Reefer Fuel"), 90, 0, 30);
        QVERIFY(f.open());
        f.load(trip);
        f.click("costItemsAddButton");
        // Leaves a cost item with an amount and no name. It has nothing to do with the fuel, but
        // the fuel save rewrites the cost items too and so runs into it.
        f.setCell("costItemsTable", 1, 1, QStringLiteral("40"));
        f.click("editFuelButton");
        f.setCell("fuelTable", 0, FuelEditor::CostColumn, QStringLiteral("120"));
        f.click("saveFuelButton");
        QCOMPARE(f.titles(Kind::Warning), QStringList{QStringLiteral("Cost Item Missing Name")});
        QCOMPARE(storedItems(f.db(), QStringLiteral("trip_cost_items"), trip).size(), 1);
        const QList<QVariantList> fuel = storedFuel(f.db(), trip);
        QCOMPARE(fuel.size(), 1);
        // the fuel rows and the cost items that mirror them are stored together or not at all
        QCOMPARE(fuel[0][1].toDouble(), 90.0);
        // Editing stays on after the refusal, so the driver can name the item and save again
        // without losing the typed cost.
        QVERIFY(f.page.fuelEditor()->fuelEditing());
        QVERIFY(!f.statuses.contains(QStringLiteral("Saved fuel/detail rows.")));
    }

    void fuelSaveNeedsALoadedTrip()
    {
        TripsPageFixture f;
        QVERIFY(f.open());
        // Editing can be started without a trip, which is what makes the save button available.
        // The refusal comes from the save itself.
        f.click("editFuelButton");
        f.click("saveFuelButton");
        QCOMPARE(f.prompts.last().title, QStringLiteral("Save Fuel Rows"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Load or save a trip before saving fuel rows."));
    }

    void fuelTypeNames_data()
    {
        // One given text leads to two names: the type used in the fuel table and the name used
        // among the cost items. They differ for Def and DEF, and for text that is no fuel.
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("fuelType");
        QTest::addColumn<QString>("costName");
        QTest::newRow("DEF") << "DEF"
                             << "Def"
                             << "DEF";
        // Spaces at the ends, dashes and underscores do not stand in the way of recognizing a
        // type: they are read as gaps between words.
        QTest::newRow("diesel-exhaust_fluid") << " diesel-exhaust_fluid "
                                              << "Def"
                                              << "DEF";
        QTest::newRow("tractor   fuel") << "Tractor   Fuel"
                                        << "Truck Fuel"
                                        << "Truck Fuel";
        QTest::newRow("reeferfuel") << "REEFERFUEL"
                                    << "Reefer Fuel"
                                    << "Reefer Fuel";
        QTest::newRow("fuel alone") << "fuel"
                                    << "Truck Fuel"
                                    << "Truck Fuel";
        // Has both reefer and fuel in it. Reefer decides, as fuel alone would have made it truck
        // fuel, which the case before shows.
        QTest::newRow("reefer diesel fuel") << "reefer diesel fuel"
                                            << "Reefer Fuel"
                                            << "Reefer Fuel";
        // No fuel type fits, so the fuel side keeps the text with its dash. The cost side still
        // turns the dash into a space, giving Truck Wash.
        QTest::newRow("truck wash") << "Truck-Wash"
                                    << "Truck-Wash"
                                    << "Truck Wash";
        // The word def is enough, whatever follows it.
        QTest::newRow("def jug") << "def jug"
                                 << "Def"
                                 << "DEF";
        QTest::newRow("other") << " Tolls "
                               << "Tolls"
                               << "Tolls";
        // Blank text stays blank on both sides and is not taken for the default Truck Fuel of a
        // new row.
        QTest::newRow("empty") << "  "
                               << ""
                               << "";
        QTest::newRow("dashes around def are spaces") << "-def-"
                                                      << "Def"
                                                      << "DEF";
        QTest::newRow("underscore after truck fuel") << "truck_fuel_"
                                                     << "Truck Fuel"
                                                     << "Truck Fuel";
    }
    void fuelTypeNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, fuelType);
        QFETCH(QString, costName);
        // Both functions are called on the class and need no page, so this runs without a
        // database.
        QCOMPARE(FuelEditor::normalizeFuelItemType(given), fuelType);
        QCOMPARE(FuelEditor::costItemNameForFuelType(given), costName);
    }

    // a list table that became a view cannot be written: the driver's reason is shown, not
    // "Parameter count mismatch" from a statement that was never prepared
    void unwritableTableShowsTheRealReason_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("pay items") << "trip_pay_items";
        QTest::newRow("cost items") << "trip_cost_items";
        QTest::newRow("fuel rows") << "trip_detail_items";
    }
    void unwritableTableShowsTheRealReason()
    {
        QFETCH(QString, table);
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // Every list gets a row, so whichever table is chosen, its save has something to write.
        addItem(f.db(), QStringLiteral("trip_pay_items"), trip, QStringLiteral("Pay"), 1.0);
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Cost"), 1.0);
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 10.0, 0, 5);
        QVERIFY(f.open());
        f.load(trip);
        // The view takes the table's old name and shows the same rows. Reads go on working, and
        // the failure comes only when the save tries to write.
        QVERIFY(exec(f.db(), QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" RENAME TO old_rows")));
        QVERIFY(exec(f.db(),
                     QStringLiteral("CREATE VIEW ") + table + QStringLiteral(" AS SELECT * FROM old_rows")));
        f.dbs.closeConnections();
        if (table == QLatin1String("trip_pay_items")) {
            f.click("payItemsSaveButton");
        } else if (table == QLatin1String("trip_cost_items")) {
            f.click("costItemsSaveButton");
        } else {
            f.click("editFuelButton");
            f.click("saveFuelButton");
        }
        // A failure in the database is shown as critical, unlike the warnings for rows the driver
        // can correct.
        QCOMPARE(f.prompts.last().kind, Kind::Critical);
        QVERIFY2(f.prompts.last().text.contains(QStringLiteral("because it is a view")),
                 qPrintable(f.prompts.describe()));
        QVERIFY(!f.prompts.describe().contains(QStringLiteral("Parameter count mismatch")));
    }

    // A trigger makes the third insert of a list fail; every list save must then leave the stored rows as
    // they were before it.
    // A list saved on its own leaves the trip's stored totals as "Save Trip / Changes" would: the list,
    // View Payweek, Pay Totals and Reports read those, not the rows.
    void listSavesKeepTheStoredTotalsCurrent_data()
    {
        // Each case edits one cell of one list and names the button and status that go with it.
        // The edits are large enough to move a stored total, for example a pay item going from 50
        // to 150.
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::newRow("pay item") << "payItemsTable" << 0 << int(ItemsEditor::AmountColumn) << "150"
                                  << "payItemsSaveButton"
                                  << "Saved pay items for current trip.";
        QTest::newRow("cost item") << "costItemsTable" << 0 << int(ItemsEditor::AmountColumn) << "40"
                                   << "costItemsSaveButton"
                                   << "Saved cost items for current trip.";
        QTest::newRow("stop") << "stopsTable" << 1 << int(StopsEditor::EarliestColumn) << "01/06/2024 20:00"
                              << "saveStopsButton"
                              << "Saved stops for current trip.";
        QTest::newRow("fuel row") << "fuelTable" << 0 << int(FuelEditor::CostColumn) << "300"
                                  << "saveFuelButton"
                                  << "Saved fuel/detail rows.";
    }
    void listSavesKeepTheStoredTotalsCurrent()
    {
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, status);
        TripsPageFixture f;
        // The trip has miles, linehaul and a carrier percentage, so the figures per mile and per
        // hour have something to be worked out from.
        const qint64 trip = insertTrip(f.db(), QStringLiteral("T-1"), QStringLiteral("01/05/2024"),
                                       {{QStringLiteral("empty_miles"), 50.0},
                                        {QStringLiteral("loaded_miles"), 500.0},
                                        {QStringLiteral("linehaul"), 1000.0},
                                        {QStringLiteral("fusu"), 200.0},
                                        {QStringLiteral("carrier_pct"), 10.0}});
        addItem(f.db(), QStringLiteral("trip_pay_items"), trip, QStringLiteral("Detention"), 50.0);
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Tolls"), 12.0);
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 100, 0, 25);
        addStop(f.db(), trip, QStringLiteral(""), QStringLiteral("2024-01-05T08:00:00"), 0, 0,
                QStringLiteral(""));
        // Inserted by hand because addStop writes shippers only. This receiver is 24 hours after
        // the first stop, and the stop case moves it to 36 hours.
        QVERIFY(insertRow(f.db(), QStringLiteral("trip_stops"),
                          {{QStringLiteral("trip_id"), trip},
                           {QStringLiteral("stop_type"), QStringLiteral("receiver")},
                           {QStringLiteral("location_code"), QStringLiteral("")},
                           {QStringLiteral("appt"), QStringLiteral("2024-01-06T08:00:00")},
                           {QStringLiteral("stop_order"), 1},
                           {QStringLiteral("has_appointment_window"), 0},
                           {QStringLiteral("appt_latest"), QStringLiteral("")}}) > 0);
        const QString totalsSql = QStringLiteral(
            "SELECT total_miles, carrier_make, total_revenue, total_cost, net_revenue, cpm, trip_hours, "
            "net_per_hour FROM trips WHERE id = ?");
        QVERIFY(f.open());
        f.load(trip);
        f.click("saveTripButton"); // the stored totals start out as a full save leaves them
        const QList<QVariantList> before = rows(f.db(), totalsSql, {trip});

        // Loads the trip again, so the edit starts from what the file holds now, including the
        // cost items that the full save brought in line with the fuel row.
        f.load(trip);
        if (button == QLatin1String("saveFuelButton"))
            f.click("editFuelButton");
        f.setCell(table.toLatin1().constData(), row, column, typed);
        f.click(button.toLatin1().constData());
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        QCOMPARE(f.statuses.last(), status);
        const QList<QVariantList> afterList = rows(f.db(), totalsSql, {trip});
        // At least one of the eight totals has to move. Without this the comparison at the end
        // could pass with totals that no save had touched.
        QVERIFY(afterList != before);
        // the list row shows them too
        const int listed = f.listRowOf(trip);
        QVERIFY(listed >= 0);
        // Index 4 is the net revenue. The list row must show the refreshed figure without the
        // trips being loaded again.
        QCOMPARE(f.listCell(listed, TripListRow::NetRevenue), formatMoney(afterList[0][4].toDouble()));

        f.load(trip);
        f.click("saveTripButton");
        // A full save after a fresh load finds nothing left to correct, so the list save worked
        // out the totals in the same way.
        QCOMPARE(rows(f.db(), totalsSql, {trip}), afterList);
    }

    void failedInsertLeavesStoredRowsUntouched_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("stops") << "trip_stops";
        QTest::newRow("pay items") << "trip_pay_items";
        QTest::newRow("cost items") << "trip_cost_items";
        QTest::newRow("fuel rows") << "trip_detail_items";
    }
    void failedInsertLeavesStoredRowsUntouched()
    {
        QFETCH(QString, table);
        TripsPageFixture f;
        const qint64 trip = insertTrip(f.db(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        // Four rows per list put the refused third insert in the middle: two rows are already
        // written by then, and one is still to come.
        for (int i = 0; i < 4; ++i) {
            addStop(f.db(), trip, QString(""), QStringLiteral("2026-04-18T0%1:00:00").arg(i), i, 0,
                    QString(""));
            addItem(f.db(), QStringLiteral("trip_pay_items"), trip, QStringLiteral("Pay %1").arg(i), i + 1.0);
            addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Cost %1").arg(i),
                    i + 1.0);
            addFuel(f.db(), trip, QStringLiteral("Reefer Fuel"), 10.0 * (i + 1), 0, 5);
        }
        // Compares whole rows with their ids. Rows deleted and inserted again with the same values
        // would get other ids and count as changed.
        const QString select = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id");
        const QList<QVariantList> before = rows(f.db(), select);
        QVERIFY(f.open());
        f.load(trip);
        // the third row of the save is the first one whose id is past the stored rows plus two
        QVERIFY(exec(f.db(), QStringLiteral("CREATE TABLE insert_count (n INTEGER)")));
        // The count lives in a table because a trigger keeps no state between inserts. It must
        // start at 0, and the trigger has to be created after the rows above were stored.
        QVERIFY(exec(f.db(), QStringLiteral("INSERT INTO insert_count VALUES (0)")));
        // Adds one to the count before each insert and aborts when it reaches 3. ABORT undoes just
        // the failing statement, so taking back the delete and the first two inserts is left to
        // the save's own transaction.
        QVERIFY(exec(
            f.db(), QStringLiteral("CREATE TRIGGER fail_third BEFORE INSERT ON ") + table +
                        QStringLiteral(" BEGIN UPDATE insert_count SET n = n + 1; SELECT CASE WHEN (SELECT n "
                                       "FROM insert_count) = 3 THEN RAISE(ABORT, 'third insert refused') "
                                       "END; END")));
        f.dbs.closeConnections();
        if (table == QLatin1String("trip_stops"))
            f.click("saveStopsButton");
        else if (table == QLatin1String("trip_pay_items"))
            f.click("payItemsSaveButton");
        else if (table == QLatin1String("trip_cost_items"))
            f.click("costItemsSaveButton");
        else {
            f.click("editFuelButton");
            f.click("saveFuelButton");
        }
        QCOMPARE(f.prompts.last().kind, Kind::Critical);
        QVERIFY2(f.prompts.last().text.contains(QStringLiteral("third insert refused")),
                 qPrintable(f.prompts.describe()));
        QCOMPARE(rows(f.db(), select), before);
        // The last status is checked and not the whole list, since opening and loading may have
        // written statuses of their own.
        QVERIFY(!f.statuses.last().startsWith(QStringLiteral("Saved")));

        // Save Trip / Changes runs every list save: the refused one stays as it was
        f.prompts.clear();
        // Starts the count again, so the next save meets the refusal at its third insert as well.
        QVERIFY(exec(f.db(), QStringLiteral("UPDATE insert_count SET n = 0")));
        f.dbs.closeConnections();
        f.click("saveTripButton");
        // The reason is shown once, even though several lists are written by this one button.
        QCOMPARE(f.titles(Kind::Critical).size(), 1);
        QCOMPARE(rows(f.db(), select), before);
    }

    // A list save refreshes the trip's stored totals from its stops; stops that cannot be read fail the
    // whole save with the reason, and the list and the totals stay as they were.
    void listSavesFailWhenTheStopsCannotBeRead_data()
    {
        // The stored column names the database table behind the edited one on screen, which is
        // needed to compare its rows before and after.
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stored");
        QTest::newRow("pay items") << "payItemsTable" << int(ItemsEditor::AmountColumn) << "150"
                                   << "payItemsSaveButton"
                                   << "Save Pay Items Failed"
                                   << "trip_pay_items";
        QTest::newRow("cost items") << "costItemsTable" << int(ItemsEditor::AmountColumn) << "40"
                                    << "costItemsSaveButton"
                                    << "Save Cost Items Failed"
                                    << "trip_cost_items";
        QTest::newRow("fuel rows") << "fuelTable" << int(FuelEditor::CostColumn) << "300"
                                   << "saveFuelButton"
                                   << "Save Fuel Details Failed"
                                   << "trip_detail_items";
    }
    void listSavesFailWhenTheStopsCannotBeRead()
    {
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, stored);
        TripsPageFixture f;
        const qint64 trip =
            insertTrip(f.db(), QStringLiteral("T-1"), QStringLiteral("01/05/2024"),
                       {{QStringLiteral("loaded_miles"), 500.0}, {QStringLiteral("linehaul"), 1000.0}});
        addItem(f.db(), QStringLiteral("trip_pay_items"), trip, QStringLiteral("Detention"), 50.0);
        addItem(f.db(), QStringLiteral("trip_cost_items"), trip, QStringLiteral("Tolls"), 12.0);
        addFuel(f.db(), trip, QStringLiteral("Truck Fuel"), 100, 0, 25);
        // One stop is enough here, as the table only has to be readable for the first full save
        // and unreadable later.
        addStop(f.db(), trip, QStringLiteral(""), QStringLiteral("2024-01-05T08:00:00"), 0, 0,
                QStringLiteral(""));
        QVERIFY(f.open());
        f.load(trip);
        f.click("saveTripButton"); // the stored totals start out as a full save leaves them
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        f.load(trip);
        const QString tripsSql = QStringLiteral("SELECT * FROM trips ORDER BY id");
        const QString listSql = QStringLiteral("SELECT * FROM ") + stored + QStringLiteral(" ORDER BY id");
        // Taken after the full save and the reload, so the totals are filled in. Any refresh that
        // got through would replace real figures and not blanks.
        const QList<QVariantList> tripsBefore = rows(f.db(), tripsSql);
        const QList<QVariantList> listBefore = rows(f.db(), listSql);
        // Comes after the page has loaded the trip, so the screen still shows its stops. The
        // failure arises when the save reads them from the file for the totals.
        QVERIFY(breakTable(f.db(), QStringLiteral("trip_stops")));
        f.dbs.closeConnections();

        if (button == QLatin1String("saveFuelButton"))
            f.click("editFuelButton");
        f.setCell(table.toLatin1().constData(), 0, column, typed);
        f.click(button.toLatin1().constData());
        // A single prompt, so the failed read is reported by the list's own save and not a second
        // time on its own.
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().kind, Kind::Critical);
        QCOMPARE(f.prompts.last().title, title);
        QVERIFY2(f.prompts.last().text.contains(QStringLiteral("no such table")),
                 qPrintable(f.prompts.describe()));
        QVERIFY(!f.statuses.last().startsWith(QStringLiteral("Saved")));
        // Both tables are compared in full: the list may not be stored with old totals, and the
        // totals may not change without the list.
        QCOMPARE(rows(f.db(), tripsSql), tripsBefore);
        QCOMPARE(rows(f.db(), listSql), listBefore);
    }
};

// Needs the full application object and not the guiless one, because the page and its tables are
// widgets.
QTEST_MAIN(TestTripEditors)
#include "tst_tripeditors.moc"
