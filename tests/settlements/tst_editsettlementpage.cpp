/*
 * Drives the settlement edit page the way a user would, through its named widgets, and then checks
 * three things: what the page shows, what it asks or reports, and what is stored in the database.
 * The fixture writes rows directly, which also lets a test play another program that changes data
 * behind the page's back. ScriptedPrompts records message boxes and file dialogs and supplies
 * answers queued beforehand, so it has to exist before the page and be given its answer before the
 * click that asks. PageUnderTest bundles the page with its session and a log of its status lines.
 * The tests cover amounts and payweeks as typed, unsaved or conflicting edits, sorting, deletion,
 * APR and database failures.
 */
#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "settlements/EditSettlementPage.h"

#include "common/RecordTableModel.h"

#include "SettlementFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "support/ViewCells.h"
#include "widgets/PageConnection.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace SettlementFixtures;

namespace {

// The page over a fixture file, with its widgets and the status lines it reported.
struct PageUnderTest
{
    // The status signal is connected before the database is opened, so the messages sent while
    // opening are in the log too. With open set to false the page stays without a database, which
    // the closed-state and file-dialog tests need.
    explicit PageUnderTest(TestDatabases& dbs, bool open = true)
    {
        QObject::connect(&page, &EditSettlementPage::statusMessage, &page,
                         [this](const QString& text) { statuses << text; });
        if (open)
            page.openTripsDatabase(dbs.tripsPath());
    }
    // the page on the session's storage: the files, or the office database
    explicit PageUnderTest(TestStorage& storage)
    {
        // Connected first for the same reason as in the other constructor. If the storage cannot
        // be attached, the page stays closed and nothing is raised here; the test's own checks
        // then fail on the empty page.
        QObject::connect(&page, &EditSettlementPage::statusMessage, &page,
                         [this](const QString& text) { statuses << text; });
        if (storage.attach(pageSession))
            page.connection()->ensureOpen();
    }
    template <typename T> T* child(const char* name)
    {
        // findChild matches the object name and the type together, so renaming a widget in the
        // page or changing its class ends up here. qFatal stops the run with the name, where a
        // null pointer would crash later without saying which widget was missing.
        T* widget = page.findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    QComboBox* payweeks() { return child<QComboBox>("payweekSelector"); }
    QTableView* table() { return child<QTableView>("itemsTable"); }
    QLabel* summary() { return child<QLabel>("summaryLabel"); }
    QLabel* emptyLabel() { return child<QLabel>("emptyListLabel"); }
    QLabel* selectedId() { return child<QLabel>("selectedIdLabel"); }
    QComboBox* kind() { return child<QComboBox>("kindBox"); }
    QComboBox* name() { return child<QComboBox>("nameBox"); }
    QLineEdit* amount() { return child<QLineEdit>("amountField"); }
    QDoubleSpinBox* apr() { return child<QDoubleSpinBox>("aprBox"); }
    // QPushButton::click does nothing on a disabled button, so a test that seems to have had no
    // effect may have met one.
    void click(const char* button) { child<QPushButton>(button)->click(); }
    // A text that is not in the list gives index -1, which clears the selection and raises no
    // error. Tests that rely on the change should check the current text afterwards.
    void selectPayweek(const QString& text) { payweeks()->setCurrentIndex(payweeks()->findText(text)); }
    // Column 3 holds the name. The result is the row as the view shows it now, so it must be
    // looked up again after a sort, a save or a refresh; -1 means the name is not shown.
    int rowOfName(const QString& text)
    {
        for (int row = 0; row < ViewCells::rows(table()); ++row)
            if (ViewCells::text(table(), row, 3) == text)
                return row;
        return -1;
    }
    // Sets the fields from code, which does not send QLineEdit's textEdited signal as real typing
    // does. The tests about unsaved typing send key clicks for that reason. A kind missing from
    // the box would leave it with nothing selected.
    void fillEditor(const QString& kindText, const QString& nameText, const QString& amountText)
    {
        kind()->setCurrentIndex(kind()->findText(kindText));
        name()->setEditText(nameText);
        amount()->setText(amountText);
    }

    // The order of these members matters: the page takes the session's address when it is built,
    // so the session has to come first, and it is then also destroyed after the page.
    DatabaseSession pageSession;
    EditSettlementPage page{&pageSession};
    QStringList statuses;
};

} // namespace

class TestEditSettlementPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other tests. Fixing the locale keeps expected texts such
    // as "$1,250.75" from depending on the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void opensAndShowsNewestPayweek()
    {
        TestDatabases dbs;
        // This date has a trip but no settlement line, and it must still be offered, which makes
        // two payweeks in all.
        Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("revenue"), QStringLiteral("Bonus"),
                100);
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                250.5);
        // Cancels the 250.50 of Tolls, so the expenses come to $0.00 while the list still has
        // three rows. A total that added amounts without their sign would show $501.00.
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"),
                QStringLiteral("Refund"), -250.5);
        // Built before the page, since opening the database in the page's constructor could
        // already raise a message box.
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(t.payweeks()->count(), 2);
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/12/2024"));
        QCOMPARE(t.summary()->text(),
                 QStringLiteral(
                     "Summary for 01/12/2024: Revenue $100.00 | Expenses $0.00 | Net $100.00 | Rows 3"));
        QCOMPARE(ViewCells::rows(t.table()), 3);
        QCOMPARE(ViewCells::text(t.table(), t.rowOfName(QStringLiteral("Refund")), 4),
                 QStringLiteral("-$250.50"));
        // the amount beside its shown text: the column sorts by it
        QCOMPARE(
            ViewCells::at(t.table(), t.rowOfName(QStringLiteral("Refund")), 4).data(TableRoles::SortRole),
            QVariant(-250.5));
        // isHidden is asked because this page is never shown: isVisible would be false for every
        // widget on it, whatever the page had set.
        QVERIFY(t.emptyLabel()->isHidden());
        QCOMPARE(t.selectedId()->text(), QStringLiteral("(new item)"));
        // These three may come in any order; only the message about the loaded rows has to be the
        // last.
        QVERIFY(t.statuses.contains(QStringLiteral("Opened settlement/trips DB: ") + dbs.tripsPath()));
        QVERIFY(t.statuses.contains(QStringLiteral("Loaded 2 settlement payweeks")));
        QVERIFY(t.statuses.contains(QStringLiteral("New settlement item mode.")));
        QCOMPARE(t.statuses.last(), QStringLiteral("Loaded 3 settlement rows for 01/12/2024"));

        // Written straight to the database, so the page learns of it by reading again on Refresh.
        // The new figure also has a thousands group, which both the summary and the table must
        // show.
        Fixture::exec(dbs.trips(), QStringLiteral("UPDATE settlement_non_trip_items SET amount = 1250.75 "
                                                  "WHERE name = 'Bonus'"));
        t.click("refreshButton");
        QCOMPARE(t.summary()->text(),
                 QStringLiteral("Summary for 01/12/2024: Revenue $1,250.75 | Expenses $0.00 | "
                                "Net $1,250.75 | Rows 3"));
        QCOMPARE(ViewCells::text(t.table(), t.rowOfName(QStringLiteral("Bonus")), 4),
                 QStringLiteral("$1,250.75"));

        // The week known from its trip alone: it has no lines, so the totals are zero and the
        // explanation appears in place of rows.
        t.selectPayweek(QStringLiteral("01/05/2024"));
        QCOMPARE(
            t.summary()->text(),
            QStringLiteral("Summary for 01/05/2024: Revenue $0.00 | Expenses $0.00 | Net $0.00 | Rows 0"));
        QVERIFY(!t.emptyLabel()->isHidden());
        QCOMPARE(t.emptyLabel()->text(),
                 QStringLiteral("No non-trip settlement items found for this payweek."));
    }

    void negativeNetInSummary()
    {
        TestDatabases dbs;
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("revenue"), QStringLiteral("Bonus"),
                100);
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                250.5);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        // 100.00 - 250.50 = -150.50. The minus sign goes before the dollar sign, as it does in the
        // table.
        QCOMPARE(t.summary()->text(),
                 QStringLiteral("Summary for 01/12/2024: Revenue $100.00 | Expenses $250.50 | "
                                "Net -$150.50 | Rows 2"));

        // a payweek typed by another program with a percent sign keeps every figure in its place
        addItem(dbs.trips(), QStringLiteral("week %1"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                7);
        // If the sentence were built with one QString::arg call after another, the %1 in the
        // payweek would itself count as a place marker, and the next figure would land inside the
        // payweek's name. The text is also no date, yet a stored one has to stay selectable.
        t.click("refreshButton");
        t.selectPayweek(QStringLiteral("week %1"));
        QCOMPARE(t.summary()->text(),
                 QStringLiteral("Summary for week %1: Revenue $0.00 | Expenses $7.00 | Net -$7.00 | Rows 1"));
    }

    void insertReadsAmount_data()
    {
        // The kind column comes first and the lambdas below stream only what follows it, so a new
        // column has to be added after these and streamed in the same order in every row.
        StorageRows::addKindColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        StorageRows::add("grouped 1,250.00",
                         [](QTestData& row) { row << QStringLiteral("1,250.00") << 1250.0; });
        StorageRows::add("dollar $-40", [](QTestData& row) { row << QStringLiteral("$-40") << -40.0; });
        StorageRows::add("empty is 0", [](QTestData& row) { row << QString() << 0.0; });
        // Parentheses mark a negative amount in accounting, so (12.30) is stored as -12.3.
        StorageRows::add("accounting negative",
                         [](QTestData& row) { row << QStringLiteral("(12.30)") << -12.3; });
    }
    void insertReadsAmount()
    {
        QFETCH(TestStorage::Kind, kind);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QM_REQUIRE_STORAGE(kind);
        TestStorage dbs(kind);
        QVERIFY(dbs.isValid());
        // The page opens on the newer week, 01/12/2024. The test works in the older one, so a save
        // that went to the newest week, or a reload that jumped back to it, would be noticed.
        Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/12/2024"));
        Fixture::insertTrip(dbs.trips(), QStringLiteral("2"), QStringLiteral("01/05/2024"));
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.selectPayweek(QStringLiteral("01/05/2024"));
        // The blanks around the name must be gone from the stored row and from the status text.
        t.fillEditor(QStringLiteral("expense"), QStringLiteral("  Tolls "), typed);
        t.click("saveItemButton");
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));

        // Reads the whole table without a filter, so a second row or one under the wrong week
        // fails the test as well.
        const QList<QVariantList> rows = Fixture::rows(
            dbs.trips(),
            QStringLiteral("SELECT settlement_date, kind, name, amount FROM settlement_non_trip_items"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0), (QVariantList{QStringLiteral("01/05/2024"), QStringLiteral("expense"),
                                           QStringLiteral("Tolls"), stored}));
        // the save's own sentence is the last status, not the reloaded list's
        QCOMPARE(t.statuses.last(), QStringLiteral("Added settlement item: Tolls"));
        // the payweek stays, the row shows, and the editor is ready for the next item
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/05/2024"));
        QCOMPARE(ViewCells::rows(t.table()), 1);
        QCOMPARE(t.selectedId()->text(), QStringLiteral("(new item)"));
        // the next line is most likely of the same kind
        QCOMPARE(t.kind()->currentText(), QStringLiteral("expense"));
        // Name and amount are emptied for the next line, while the kind above is kept.
        QCOMPARE(t.name()->currentText(), QString());
        QCOMPARE(t.amount()->text(), QString());
        // The name just saved is offered at once, so the suggestions are read again after a save
        // and not only when a payweek is opened.
        QCOMPARE(t.name()->findText(QStringLiteral("Tolls")), 0);
    }

    // another window changes the line's amount while this one edits it

    // Anything else in the amount is refused with the field's name and the text, and nothing is written.
    void refusedAmountWritesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc"
                                 << "Not a Number"
                                 << "Amount: 'abc' is not a number";
        // Number parsers commonly accept nan and inf as valid floating-point values, so a check
        // that only asks whether parsing succeeded would let them into the totals.
        QTest::newRow("nan") << "nan"
                             << "Not a Number"
                             << "Amount: 'nan' is not a number";
        // The message quotes the text without its outer blanks, while the field itself keeps them.
        QTest::newRow("inf") << " -inf "
                             << "Not a Number"
                             << "Amount: '-inf' is not a number";
        // The whole text has to be a number; the 40 at its start must not be picked out and
        // stored.
        QTest::newRow("words after the figure") << "40 dollars"
                                                << "Not a Number"
                                                << "Amount: '40 dollars' is not a number";
        // 1e13 is a well-formed number and is refused for its size alone, under a title of its
        // own. The expected sentence comes from figureTooLargeText, so the wording is not spelled
        // out a second time here.
        QTest::newRow("too large") << "1e13"
                                   << "Figure Too Large"
                                   << figureTooLargeText(QStringLiteral("Amount"), QStringLiteral("1e13"));
    }
    void refusedAmountWritesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TestDatabases dbs;
        Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.selectPayweek(QStringLiteral("01/05/2024"));
        t.fillEditor(QStringLiteral("expense"), QStringLiteral("Tolls"), typed);
        t.click("saveItemButton");
        // One mistake brings one message; a second prompt would mean the save went on after
        // refusing the amount.
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().title, title);
        QCOMPARE(prompts.last().text, text);
        QCOMPARE(
            Fixture::scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items"))
                .toInt(),
            0);
        QCOMPARE(t.amount()->text(), typed); // what was typed stays to be put right
    }
    void aLineChangedElsewhereAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("asksAgain");
        // The line is stored as 50, the user types 75 and the other program writes 60. Reload ends
        // with 60 stored and shown, Keep Mine with 75 in both places. After Cancel 60 stays stored
        // and the field still reads "75", without the two decimals that a loaded amount gets.
        QTest::newRow("Reload shows the stored line") << int(QMessageBox::Yes) << 60.0 << "60.00" << false;
        QTest::newRow("Keep Mine overwrites") << int(QMessageBox::Save) << 75.0 << "75.00" << false;
        QTest::newRow("Cancel writes nothing and keeps the typing")
            << int(QMessageBox::Cancel) << 60.0 << "75" << true;
    }
    void aLineChangedElsewhereAsks()
    {
        QFETCH(int, answer);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(bool, asksAgain);
        TestDatabases dbs;
        // The id is kept because the other program's update and the check of the stored amount
        // must both hit exactly this line.
        const qint64 line = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"),
                                    QStringLiteral("Fuel Advance"), 50);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.table()->selectRow(t.rowOfName(QStringLiteral("Fuel Advance")));
        t.amount()->setText(QStringLiteral("75"));
        // The order makes the conflict: the page has loaded the line and the user has typed, and
        // only then does a different connection change it. Done before the row was selected, the
        // editor would have loaded 60 and there would be nothing to ask.
        QVERIFY(Fixture::exec(dbs.shortWaitTrips(),
                              QStringLiteral("UPDATE settlement_non_trip_items SET amount = 60 WHERE id = ?"),
                              {line}));
        // Queued before the click, because the question is asked and answered while click() is
        // still running.
        prompts.answer(QMessageBox::StandardButton(answer));
        t.click("saveItemButton");
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Question);
        QVERIFY2(prompts.last().text.startsWith(QStringLiteral(
                     "Settlement line 'Fuel Advance' was changed elsewhere since you opened it.")),
                 qPrintable(prompts.last().text));
        QCOMPARE(prompts.last().buttonTexts,
                 (UserPrompts::ButtonTexts{{QMessageBox::Yes, QStringLiteral("Reload")},
                                           {QMessageBox::Save, QStringLiteral("Keep Mine")},
                                           {QMessageBox::Cancel, QStringLiteral("Cancel")}}));
        QCOMPARE(Fixture::scalar(dbs.trips(),
                                 QStringLiteral("SELECT amount FROM settlement_non_trip_items WHERE id = ?"),
                                 {line})
                     .toDouble(),
                 stored);
        QCOMPARE(t.amount()->text(), shown);
        // In all three outcomes the editor stays on the same line and does not fall back to a new
        // item, which the next save would add as a second row.
        QCOMPARE(t.selectedId()->text(), QString::number(line));

        // after a reload or a save the editor knows the line as stored
        prompts.clear();
        // Cancel leaves the editor comparing against the 50 it first loaded, so the next save
        // meets the same conflict and needs another answer. After the other two choices the stored
        // 60 or 75 is what the editor knows, and saving again is silent.
        if (asksAgain)
            prompts.answer(QMessageBox::Cancel);
        t.click("saveItemButton");
        QCOMPARE(prompts.prompts().size(), asksAgain ? 1 : 0);
    }

    void updateKeepsItemSelected()
    {
        TestDatabases dbs;
        // A second line in the same week that must come through untouched: the update may only hit
        // the id shown in the editor.
        const qint64 bonus = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("revenue"),
                                     QStringLiteral("Bonus"), 5);
        const qint64 tolls = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"),
                                     QStringLiteral("Tolls"), -1234.5);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        const int row = t.rowOfName(QStringLiteral("Tolls"));
        t.table()->selectRow(row);
        QCOMPARE(t.selectedId()->text(), QString::number(tolls));
        QCOMPARE(t.kind()->currentText(), QStringLiteral("expense"));
        QCOMPARE(t.name()->currentText(), QStringLiteral("Tolls"));
        // The editor gets a plain figure with two decimals, without the dollar sign or the
        // grouping comma that the table shows.
        QCOMPARE(t.amount()->text(), QStringLiteral("-1234.50"));
        QCOMPARE(t.statuses.last(), QStringLiteral("Loaded settlement item into editor: Tolls"));

        // A formatted amount is accepted on input and, once saved and loaded again, comes back in
        // the plain form as 1300.25.
        t.amount()->setText(QStringLiteral("$1,300.25"));
        t.click("saveItemButton");
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(Fixture::scalar(dbs.trips(),
                                 QStringLiteral("SELECT amount FROM settlement_non_trip_items WHERE id = ?"),
                                 {tolls})
                     .toDouble(),
                 1300.25);
        QCOMPARE(Fixture::scalar(dbs.trips(),
                                 QStringLiteral("SELECT amount FROM settlement_non_trip_items WHERE id = ?"),
                                 {bonus})
                     .toDouble(),
                 5.0);
        // the save's own sentence is the last status, not the reloaded list's
        QCOMPARE(t.statuses.last(), QStringLiteral("Updated settlement item: Tolls"));
        QCOMPARE(t.selectedId()->text(), QString::number(tolls));
        QCOMPARE(t.amount()->text(), QStringLiteral("1300.25"));
        // Saving reloads the list, so the row has to be found and selected again; the editor and
        // the highlighted row must not drift apart.
        QCOMPARE(t.table()->currentIndex().row(), t.rowOfName(QStringLiteral("Tolls")));
        // One whole row of five columns. A larger number would mean that other rows were selected
        // along with it.
        QCOMPARE(t.table()->selectionModel()->selectedIndexes().size(), 5);

        // another program removes the item: the update says so and the editor keeps what was typed
        Fixture::exec(dbs.trips(), QStringLiteral("DELETE FROM settlement_non_trip_items WHERE id = ?"),
                      {tolls});
        // The row is gone from the database but still selected in the page. An update that matches
        // no row is not an SQL error, so the page has to notice it by itself and report it.
        t.amount()->setText(QStringLiteral("7"));
        t.click("saveItemButton");
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Save Settlement Item Failed"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("No settlement item was updated. It may have already been deleted."));
        QCOMPARE(t.amount()->text(), QStringLiteral("7"));
        // The id stays as well, so the failed save does not quietly turn into an insert when the
        // button is pressed again.
        QCOMPARE(t.selectedId()->text(), QString::number(tolls));

        // a refresh drops an item that is gone and falls back to new-item mode
        t.click("refreshButton");
        QCOMPARE(t.selectedId()->text(), QStringLiteral("(new item)"));
    }

    // A line typed into and then left for another line, a new line or another payweek asks first: Save
    // stores it (a new line under the payweek it was typed for) and goes on, Discard goes on without it,
    // Cancel keeps it as typed. An untouched line is left without a word.
    void leavingATypedLineAsks_data()
    {
        QTest::addColumn<QString>("line"); // the stored line typed into; empty: a new line
        // line goes to the Bonus row, new presses New Item, payweek picks 01/05/2024 from the
        // list, and typed enters that date by keyboard and presses Return.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QMessageBox::StandardButton>("answer"); // NoButton: nothing typed
        QTest::newRow("Tolls, another line, Save") << "Tolls"
                                                   << "line" << QMessageBox::Save;
        QTest::newRow("Tolls, another line, Discard") << "Tolls"
                                                      << "line" << QMessageBox::Discard;
        QTest::newRow("Tolls, another line, Cancel") << "Tolls"
                                                     << "line" << QMessageBox::Cancel;
        QTest::newRow("Tolls, New Item, Save") << "Tolls"
                                               << "new" << QMessageBox::Save;
        QTest::newRow("Tolls, New Item, Cancel") << "Tolls"
                                                 << "new" << QMessageBox::Cancel;
        QTest::newRow("Tolls, another payweek, Discard") << "Tolls"
                                                         << "payweek" << QMessageBox::Discard;
        QTest::newRow("Tolls, another payweek, Cancel") << "Tolls"
                                                        << "payweek" << QMessageBox::Cancel;
        QTest::newRow("Tolls, typed payweek, Save") << "Tolls"
                                                    << "typed" << QMessageBox::Save;
        QTest::newRow("Tolls, typed payweek, Cancel") << "Tolls"
                                                      << "typed" << QMessageBox::Cancel;
        // The telling case for new lines: the user is on the way to 01/05/2024, but the line has
        // to be stored under 01/12/2024, where it was typed.
        QTest::newRow("new line, another payweek, Save") << ""
                                                         << "payweek" << QMessageBox::Save;
        QTest::newRow("new line, another line, Cancel") << ""
                                                        << "line" << QMessageBox::Cancel;
        // Selecting a line fills the editor from code, and that alone must not count as a change.
        // These rows expect no question at all.
        QTest::newRow("untouched, another line") << "Tolls"
                                                 << "line" << QMessageBox::NoButton;
        QTest::newRow("untouched, another payweek") << "Tolls"
                                                    << "payweek" << QMessageBox::NoButton;
    }
    void leavingATypedLineAsks()
    {
        QFETCH(QString, line);
        QFETCH(QString, way);
        QFETCH(QMessageBox::StandardButton, answer);
        TestDatabases dbs;
        const qint64 bonus = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("revenue"),
                                     QStringLiteral("Bonus"), 5);
        const qint64 tolls = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"),
                                     QStringLiteral("Tolls"), -10);
        // Gives the second payweek that the payweek and typed rows move to.
        addItem(dbs.trips(), QStringLiteral("01/05/2024"), QStringLiteral("revenue"),
                QStringLiteral("Advance"), 20);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.page.show();
        t.selectPayweek(QStringLiteral("01/12/2024"));
        const bool typed = answer != QMessageBox::NoButton;
        if (line.isEmpty()) {
            t.click("newItemButton");
            QTest::keyClicks(t.name()->lineEdit(), QStringLiteral("Lumper"));
        } else {
            t.table()->selectRow(t.rowOfName(line));
        }
        if (typed) {
            // Real key clicks, so the field sends the same signals as for a user. -99 differs from
            // the stored -10, and it is a number the save will accept when the answer is Save.
            t.amount()->clear();
            QTest::keyClicks(t.amount(), QStringLiteral("-99"));
        }
        // Checked before leaving, so that a missing question later can be told from a change that
        // was never noticed.
        QCOMPARE(t.page.isLineChanged(), typed);
        // Drops what was recorded so far; the count below then covers the leaving alone. An answer
        // is queued only where a question is due.
        prompts.clear();
        if (typed)
            prompts.answer(answer);

        if (way == QLatin1String("line"))
            t.table()->selectRow(t.rowOfName(QStringLiteral("Bonus")));
        else if (way == QLatin1String("new"))
            t.click("newItemButton");
        else if (way == QLatin1String("payweek"))
            t.selectPayweek(QStringLiteral("01/05/2024"));
        else {
            // The whole text is selected first, so the typed date replaces the old one and is not
            // added to it. Return is what hands the date to the page.
            QLineEdit* edit = t.payweeks()->lineEdit();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("01/05/2024"));
            QTest::keyClick(edit, Qt::Key_Return);
        }

        // Exactly one question for one move. Resetting the selection after Cancel, or reloading
        // after Save, changes the selection again and must not ask a second time.
        const QList<UserPrompts::Prompt> questions = prompts.promptsOfKind(UserPrompts::Kind::Question);
        QCOMPARE(questions.size(), typed ? 1 : 0);
        if (typed)
            QCOMPARE(questions.first().text, line.isEmpty()
                                                 ? QStringLiteral("Save the new settlement line?")
                                                 : QStringLiteral("Save changes to settlement line Tolls?"));
        // No answer may be left over; one still waiting would mean that the question it was meant
        // for never came.
        QCOMPARE(prompts.pendingAnswers(), 0);
        const bool saved = answer == QMessageBox::Save;
        // The new line has no id known to the test, so it is looked up by its name. An empty
        // result is expected for Cancel, since a line that was never saved must leave no row
        // behind.
        if (line.isEmpty())
            QCOMPARE(
                Fixture::rows(dbs.trips(), QStringLiteral("SELECT settlement_date, amount FROM "
                                                          "settlement_non_trip_items WHERE name = 'Lumper'")),
                (saved ? QList<QVariantList>{{QStringLiteral("01/12/2024"), -99.0}} : QList<QVariantList>{}));
        else
            QCOMPARE(Fixture::scalar(
                         dbs.trips(),
                         QStringLiteral("SELECT amount FROM settlement_non_trip_items WHERE id = ?"), {tolls})
                         .toDouble(),
                     saved ? -99.0 : -10.0);

        // Cancel undoes the move completely: the widgets had already begun to change, so the
        // payweek and the selected row must return to where the typed line belongs. A new line
        // belongs to no row, hence -1. The checks further down are about having arrived, so the
        // test ends here.
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(t.selectedId()->text(),
                     line.isEmpty() ? QStringLiteral("(new item)") : QString::number(tolls));
            QCOMPARE(t.amount()->text(), QStringLiteral("-99"));
            QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/12/2024"));
            QCOMPARE(t.table()->currentIndex().row(),
                     line.isEmpty() ? -1 : t.rowOfName(QStringLiteral("Tolls")));
            QVERIFY(t.page.isLineChanged());
            return;
        }
        // After Save as well as after Discard the editor no longer counts as changed, and the page
        // is where the user wanted to go.
        QVERIFY(!t.page.isLineChanged());
        if (way == QLatin1String("line"))
            QCOMPARE(t.selectedId()->text(), QString::number(bonus));
        else if (way == QLatin1String("new"))
            QCOMPARE(t.selectedId()->text(), QStringLiteral("(new item)"));
        else
            QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/05/2024"));
    }

    // The list sorts by the amount's value; the row picked in the sorted list fills the editor, and a
    // save finds that line again in the sorted list.
    void sortedListFillsTheEditor()
    {
        TestDatabases dbs;
        const QString week = QStringLiteral("01/12/2024");
        addItem(dbs.trips(), week, QStringLiteral("revenue"), QStringLiteral("Bonus"), 1234.5);
        // Inserted second but the smallest amount, so after sorting its row differs from its place
        // among the inserts.
        const qint64 small =
            addItem(dbs.trips(), week, QStringLiteral("expense"), QStringLiteral("Tolls"), 50);
        addItem(dbs.trips(), week, QStringLiteral("expense"), QStringLiteral("Scale"), 999);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.page.resize(1000, 900);
        t.page.show();
        // The header positions used for the click mean something only once the window has been
        // shown and laid out. The size set above gives the amount column room to be on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&t.page));
        QHeaderView* header = t.table()->horizontalHeader();
        // Aims at the middle of the amount column's header, because near its edges a press would
        // grab the handle that resizes the column.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(4) + header->sectionSize(4) / 2, header->height() / 2));
        QStringList names;
        for (int row = 0; row < ViewCells::rows(t.table()); ++row)
            names << ViewCells::text(t.table(), row, 3);
        // Ascending by value: 50, 999, 1234.5. Sorted as text, "$1,234.50" would come first and
        // "$999.00" last.
        QCOMPARE(names, (QStringList{"Tolls", "Scale", "Bonus"}));

        // Clicks the top row as shown. Its place in the sorted view has to be translated back to
        // the right item, which the id proves.
        QTest::mouseClick(t.table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          t.table()->visualRect(ViewCells::at(t.table(), 0, 3)).center());
        QCOMPARE(t.selectedId()->text(), QString::number(small));
        QCOMPARE(t.name()->currentText(), QStringLiteral("Tolls"));
        QCOMPARE(t.amount()->text(), QStringLiteral("50.00"));

        t.amount()->setText(QStringLiteral("2000"));
        t.click("saveItemButton");
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(t.rowOfName(QStringLiteral("Tolls")), 2); // now the largest
        // The selection follows the item and not the row number: row 0, where Tolls was clicked,
        // now holds Scale.
        QCOMPARE(t.table()->currentIndex().row(), 2);
        QCOMPARE(t.selectedId()->text(), QString::number(small));
        QCOMPARE(t.amount()->text(), QStringLiteral("2000.00"));
    }

    void nameTakesTheListsLetterCase()
    {
        TestDatabases dbs;
        // The same name in two spellings and in two weeks of one year has to show as a single
        // suggestion.
        addItem(dbs.trips(), QStringLiteral("01/05/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                1);
        const qint64 lower = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"),
                                     QStringLiteral("tolls"), 2);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        QCOMPARE(t.name()->count(), 1);
        // Read from the box and not written out, since the test does not care which of the two
        // spellings the list keeps.
        const QString listed = t.name()->itemText(0);
        t.table()->selectRow(0);
        QCOMPARE(t.name()->currentText(), listed);
        // Nothing was typed. Saving is enough to write the listed spelling to the row, because
        // selecting the line already put that spelling in the editor.
        t.click("saveItemButton");
        QCOMPARE(Fixture::scalar(dbs.trips(),
                                 QStringLiteral("SELECT name FROM settlement_non_trip_items WHERE id = ?"),
                                 {lower})
                     .toString(),
                 listed);
    }

    // A line for a payweek that has no trip or line yet: the payweek is typed into the selector. A date
    // in a form drivers write is shown and stored as MM/dd/yyyy; a text that is no date is refused.
    void typedPayweekTakesANewLine_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty value means that the date must be refused and no row written.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("pressReturn");
        QTest::newRow("M/d/yy, Return") << "12/25/26"
                                        << "12/25/2026" << true;
        QTest::newRow("ISO, Return") << "2026-12-25"
                                     << "12/25/2026" << true;
        // Without Return the page has not yet taken the date in, so Save Item itself has to read
        // the text in the selector and bring it to the two-digit form before storing it.
        QTest::newRow("M/d/yyyy, straight to Save Item") << "1/2/2027"
                                                         << "01/02/2027" << false;
        QTest::newRow("canonical, straight to Save Item") << "12/25/2026"
                                                          << "12/25/2026" << false;
        // 25 cannot be a month, and the page does not turn the date round to make sense of it.
        QTest::newRow("day first, Return") << "25/12/2026"
                                           << "" << true;
        QTest::newRow("words, straight to Save Item") << "christmas"
                                                      << "" << false;
    }
    void typedPayweekTakesANewLine()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, pressReturn);
        TestDatabases dbs;
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                3);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.page.show();
        QVERIFY(t.payweeks()->isEditable());
        QLineEdit* edit = t.payweeks()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // Filled in before Return is pressed, so taking in the new payweek must not clear a line
        // that is already being written.
        t.fillEditor(QStringLiteral("expense"), QStringLiteral("Escrow"), QStringLiteral("25"));
        if (pressReturn)
            QTest::keyClick(edit, Qt::Key_Return);
        // After a refused date and Return the selector is back on 01/12/2024. Saving then would be
        // valid and would store the line there, so the click is left out in that one case.
        if (!pressReturn || !stored.isEmpty())
            t.click("saveItemButton");

        const QString warning =
            QStringLiteral("\"") + typed +
            QStringLiteral("\" is not a date. Type the payweek (the settlement date) as "
                           "MM/dd/yyyy, for example 12/18/2026; 12/18/26 and 2026-12-18 are "
                           "also read.");
        const QString storedDates =
            QStringLiteral("SELECT settlement_date FROM settlement_non_trip_items ORDER BY id");
        if (stored.isEmpty()) {
            QCOMPARE(prompts.promptsOfKind(UserPrompts::Kind::Warning).size(), 1);
            QCOMPARE(prompts.last().title, QStringLiteral("Invalid Payweek"));
            QCOMPARE(prompts.last().text, warning);
            // The one row is the Tolls line put in at the start, so the refused date stored
            // nothing.
            QCOMPARE(Fixture::rows(dbs.trips(), storedDates).size(), 1);
            // Return puts the shown payweek back; a save refused at once leaves the text to correct
            QCOMPARE(t.payweeks()->currentText(), pressReturn ? QStringLiteral("01/12/2024") : typed);
            // the line being written is not lost
            QCOMPARE(t.name()->currentText(), QStringLiteral("Escrow"));
            QCOMPARE(t.amount()->text(), QStringLiteral("25"));
            return;
        }
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // Ordered by id, so index 0 is the Tolls line from the setup and index 1 the line just
        // saved.
        const QList<QVariantList> dates = Fixture::rows(dbs.trips(), storedDates);
        QCOMPARE(dates.size(), 2);
        QCOMPARE(dates.at(1).at(0).toString(), stored);
        // the new payweek joins the list and stays shown with its line, ready for the next one
        QCOMPARE(t.payweeks()->currentText(), stored);
        QVERIFY(t.payweeks()->findText(stored) >= 0);
        QCOMPARE(ViewCells::rows(t.table()), 1);
        // The total holds the new 25.00 alone; the 3.00 of Tolls belongs to the other week.
        QCOMPARE(t.summary()->text(),
                 QStringLiteral("Summary for %1: Revenue $0.00 | Expenses $25.00 | Net -$25.00 | "
                                "Rows 1")
                     .arg(stored));
        QCOMPARE(t.kind()->currentText(), QStringLiteral("expense"));
    }

    void typedPayweekKeepsItsApr()
    {
        TestDatabases dbs;
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                3);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        QLineEdit* edit = t.payweeks()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2026-12-25"));
        // Return is enough to open a payweek that has neither a trip nor a line. The ISO date is
        // turned into the shown form, and the summary is empty but valid.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("12/25/2026"));
        QCOMPARE(
            t.summary()->text(),
            QStringLiteral("Summary for 12/25/2026: Revenue $0.00 | Expenses $0.00 | Net $0.00 | Rows 0"));
        t.apr()->setValue(7.5);
        t.click("saveAprButton");
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        // The whole table is read: one row, under the normalised date and not under the text that
        // was typed.
        QCOMPARE(
            Fixture::rows(dbs.trips(), QStringLiteral("SELECT settlement_date, apr FROM settlement_meta")),
            (QList<QVariantList>{{QStringLiteral("12/25/2026"), 7.5}}));
        // a refresh keeps the typed payweek (it has no line yet) and its APR
        t.click("refreshButton");
        // The refresh builds the list from the database again, where this week so far has only its
        // APR, so the page must not fall back to a listed week.
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("12/25/2026"));
        QCOMPARE(t.apr()->value(), 7.5);
        // choosing a listed payweek again still works
        t.selectPayweek(QStringLiteral("01/12/2024"));
        QCOMPARE(ViewCells::rows(t.table()), 1);
        // The listed week has no stored APR and has to show 0; the 7.5 of the week before must not
        // stay in the box, where Save APR would write it to the wrong week.
        QCOMPARE(t.apr()->value(), 0.0);
    }

    void kindOfTheLastSavedLineStays()
    {
        TestDatabases dbs;
        addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"), QStringLiteral("Tolls"),
                3);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        // The stored expense line does not decide this: on a freshly opened page the kind is
        // revenue, and it changes once a line is saved.
        QCOMPARE(t.kind()->currentText(), QStringLiteral("revenue"));
        t.fillEditor(QStringLiteral("expense"), QStringLiteral("Escrow"), QStringLiteral("25"));
        t.click("saveItemButton");
        QCOMPARE(t.kind()->currentText(), QStringLiteral("expense"));
        // New Item empties the editor but leaves the kind alone, so a run of expense lines can be
        // entered without choosing it each time.
        t.click("newItemButton");
        QCOMPARE(t.kind()->currentText(), QStringLiteral("expense"));
        t.fillEditor(QStringLiteral("revenue"), QStringLiteral("Bonus"), QStringLiteral("10"));
        t.click("saveItemButton");
        QCOMPARE(t.kind()->currentText(), QStringLiteral("revenue"));
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
        QCOMPARE(
            Fixture::rows(dbs.trips(),
                          QStringLiteral("SELECT kind, name FROM settlement_non_trip_items ORDER BY id")),
            (QList<QVariantList>{{QStringLiteral("expense"), QStringLiteral("Tolls")},
                                 {QStringLiteral("expense"), QStringLiteral("Escrow")},
                                 {QStringLiteral("revenue"), QStringLiteral("Bonus")}}));
    }

    void changingYearReplacesNamesAndKeepsTypedName()
    {
        TestDatabases dbs;
        addItem(dbs.trips(), QStringLiteral("01/05/2024"), QStringLiteral("expense"),
                QStringLiteral("Old Name"), 1);
        addItem(dbs.trips(), QStringLiteral("01/03/2025"), QStringLiteral("expense"),
                QStringLiteral("New Name"), 1);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        // Newest by date and not by text: as plain text "01/05/2024" would sort after "01/03/2025"
        // and be taken for the newer one.
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/03/2025"));
        QCOMPARE(t.name()->itemText(0), QStringLiteral("New Name"));
        t.name()->setEditText(QStringLiteral("Typed"));
        // Index 1 is the older week, in another year. The suggestions belong to the year of the
        // shown payweek, so New Name has to go when Old Name comes in.
        t.payweeks()->setCurrentIndex(1);
        QCOMPARE(t.name()->count(), 1);
        QCOMPARE(t.name()->itemText(0), QStringLiteral("Old Name"));
        // the item list refresh leaves the editor in new-item mode, which clears the name again
        QCOMPARE(t.selectedId()->text(), QStringLiteral("(new item)"));
        t.name()->setEditText(QStringLiteral("Typed"));
        // Refilling a combo box can overwrite its edit text, so the page has to put back what was
        // typed. Called directly here, without the payweek change that clears the name by itself.
        t.page.reloadItemNames();
        QCOMPARE(t.name()->currentText(), QStringLiteral("Typed"));
    }

    void deleteAsksThenDeletes()
    {
        TestDatabases dbs;
        const qint64 id = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"),
                                  QStringLiteral("Tolls"), 3);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.table()->selectRow(0);

        // The first round answers No and must leave the row; the second uses the same selection,
        // so declining must not have dropped it.
        prompts.answer(QMessageBox::No);
        t.click("deleteSelectedButton");
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Question);
        QCOMPARE(prompts.last().title, QStringLiteral("Confirm Delete"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("Delete selected settlement item?\n\nID: %1\nName: Tolls\n\nThis "
                                "deletes only this one non-trip settlement row.")
                     .arg(id));
        QCOMPARE(prompts.last().buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default button, so pressing Return by reflex does not delete anything.
        QCOMPARE(prompts.last().defaultButton, QMessageBox::No);
        QCOMPARE(
            Fixture::scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items"))
                .toInt(),
            1);

        prompts.answer(QMessageBox::Yes);
        t.click("deleteSelectedButton");
        QCOMPARE(
            Fixture::scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items"))
                .toInt(),
            0);
        // the save's own sentence is the last status, not the reloaded list's
        QCOMPARE(t.statuses.last(), QStringLiteral("Deleted settlement item: Tolls"));
        QCOMPARE(ViewCells::rows(t.table()), 0);
        QCOMPARE(t.selectedId()->text(), QStringLiteral("(new item)"));
        // One question for each click. The successful delete is told in the status line and brings
        // no message box of its own.
        QCOMPARE(prompts.prompts().size(), 2);
    }

    void deleteOfVanishedItemFails()
    {
        TestDatabases dbs;
        // The trip keeps 01/12/2024 a payweek after its only settlement line is gone.
        Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/12/2024"));
        const qint64 id = addItem(dbs.trips(), QStringLiteral("01/12/2024"), QStringLiteral("expense"),
                                  QStringLiteral("Tolls"), 3);
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        t.table()->selectRow(0);
        // Removed after the row was selected, so the page still offers a line that no longer
        // exists. The user confirms, and the delete that matches no row must be reported as a
        // failure.
        Fixture::exec(dbs.trips(), QStringLiteral("DELETE FROM settlement_non_trip_items WHERE id = ?"),
                      {id});
        prompts.answer(QMessageBox::Yes);
        t.click("deleteSelectedButton");
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Delete Settlement Item Failed"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("No settlement item was deleted. It may have already been deleted."));
    }

    void warningsBeforeActions_data()
    {
        // closed is a page without a database, empty a database with neither trips nor lines, and
        // payweek a database with one trip, so that a week is selected.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Taken from the constant the program uses, so the row checks which message appears and
        // not its exact words.
        const QString noDb = DatabaseLocator::kOpenTripsFirstText;
        const QString noPw = QStringLiteral("Select a settlement / payweek first.");
        QTest::newRow("save item without database") << "closed"
                                                    << "saveItemButton"
                                                    << "No Database" << noDb;
        QTest::newRow("save APR without database") << "closed"
                                                   << "saveAprButton"
                                                   << "No Database" << noDb;
        QTest::newRow("delete without database") << "closed"
                                                 << "deleteSelectedButton"
                                                 << "No Database" << noDb;
        QTest::newRow("save item without payweek") << "empty"
                                                   << "saveItemButton"
                                                   << "Missing Payweek" << noPw;
        QTest::newRow("save APR without payweek") << "empty"
                                                  << "saveAprButton"
                                                  << "Missing Payweek" << noPw;
        QTest::newRow("save item without name") << "payweek"
                                                << "saveItemButton"
                                                << "Missing Name"
                                                << "Settlement item name is required.";
        QTest::newRow("delete without selection") << "payweek"
                                                  << "deleteSelectedButton"
                                                  << "No Selection"
                                                  << "Select a settlement item first.";
    }
    void warningsBeforeActions()
    {
        QFETCH(QString, state);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TestDatabases dbs;
        if (state == QLatin1String("payweek"))
            Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/12/2024"));
        ScriptedPrompts prompts;
        // In the empty and payweek states the page opens the file right here, so the trip has to
        // be inserted before this line.
        PageUnderTest t(dbs, state != QLatin1String("closed"));
        if (state == QLatin1String("closed"))
            QCOMPARE(t.summary()->text(), QStringLiteral("Summary: open trips.db and choose a payweek."));
        if (state == QLatin1String("empty"))
            QCOMPARE(t.summary()->text(), QStringLiteral("Summary: no payweek selected."));
        // The name is made of blanks only and counts as missing. Kind and amount are valid, so in
        // the payweek state the name is the one thing that stops the save.
        t.fillEditor(QStringLiteral("expense"), QStringLiteral("   "), QStringLiteral("5"));
        t.child<QPushButton>(qPrintable(button))->click();
        // A single warning although several things may be wrong: in the closed state there is also
        // no payweek and no name. The save therefore checks the database first, then the payweek,
        // then the name, and stops at the first failure.
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Warning);
        QCOMPARE(prompts.last().title, title);
        QCOMPARE(prompts.last().text, text);
        QCOMPARE(
            Fixture::scalar(dbs.trips(), QStringLiteral("SELECT COUNT(*) FROM settlement_non_trip_items"))
                .toInt(),
            0);
    }

    void aprLoadsAndSaves_data() { StorageRows::bothStorages(); }
    void aprLoadsAndSaves()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        TestStorage dbs(kind);
        QVERIFY(dbs.isValid());
        Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/05/2024"));
        Fixture::insertTrip(dbs.trips(), QStringLiteral("2"), QStringLiteral("01/12/2024"));
        // The date is stored with blanks around it, as another program might leave it, and still
        // has to be found for 01/05/2024.
        Fixture::insertRow(dbs.trips(), QStringLiteral("settlement_meta"),
                           {{QStringLiteral("settlement_date"), QStringLiteral(" 01/05/2024 ")},
                            {QStringLiteral("apr"), 7.5}});
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        // The page starts on 01/12/2024, which has no row in settlement_meta, so the box shows 0.
        QCOMPARE(t.apr()->value(), 0.0);
        t.selectPayweek(QStringLiteral("01/05/2024"));
        QCOMPARE(t.apr()->value(), 7.5);

        t.apr()->setValue(0.0);
        t.click("saveAprButton");
        QCOMPARE(t.statuses.last(), QStringLiteral("Saved APR 0.00% for 01/05/2024"));
        // One row is left and it holds 0.0. The padded row was therefore brought up to date: a
        // second row beside it would make two here, and treating 0 as nothing to store would leave
        // 7.5 or no row.
        QCOMPARE(Fixture::rows(dbs.trips(), QStringLiteral("SELECT apr FROM settlement_meta")),
                 (QList<QVariantList>{{0.0}}));

        t.selectPayweek(QStringLiteral("01/12/2024"));
        t.apr()->setValue(12.5);
        t.click("saveAprButton");
        QCOMPARE(t.statuses.last(), QStringLiteral("Saved APR 12.50% for 01/12/2024"));
        // This week had no row yet, so the save has to add one, under the plain date without
        // blanks.
        QCOMPARE(Fixture::scalar(dbs.trips(), QStringLiteral("SELECT apr FROM settlement_meta WHERE "
                                                             "settlement_date = '01/12/2024'"))
                     .toDouble(),
                 12.5);
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.describe()));
    }

    void databaseFailures()
    {
        TestDatabases dbs;
        Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/12/2024"));
        ScriptedPrompts prompts;
        PageUnderTest t(dbs);
        // SQLite creates a missing file but not a missing folder, so this path fails to open for
        // certain.
        QVERIFY(!t.page.openTripsDatabase(dbs.dir() + QStringLiteral("/missing/folder/trips.db")));
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Database Error"));
        prompts.clear();

        // A failed open must not leave the page unusable; the good file opens normally afterwards.
        QVERIFY(t.page.openTripsDatabase(dbs.tripsPath()));
        Fixture::exec(dbs.trips(), QStringLiteral("DROP TABLE settlement_non_trip_items"));
        t.click("refreshButton");
        // The refresh reads twice, first the payweeks and then the lines, and each failed read
        // reports under its own title. The first failure does not keep the second read from being
        // tried.
        QCOMPARE(prompts.prompts().size(), 2);
        QCOMPARE(prompts.prompts().at(0).title, QStringLiteral("Settlement Payweek Error"));
        QVERIFY(prompts.prompts().at(0).text.contains(QStringLiteral("no such table")));
        QCOMPARE(prompts.prompts().at(1).title, QStringLiteral("Settlement Query Error"));
        // The payweek stays selected although the list could not be read, so the user does not
        // lose their place.
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/12/2024"));
        // A read that failed is not the same as a week without lines, so the text about no items
        // found must not appear.
        QVERIFY(t.emptyLabel()->isHidden());
    }

    void openButtonUsesFileDialog()
    {
        TestDatabases dbs;
        Fixture::insertTrip(dbs.trips(), QStringLiteral("1"), QStringLiteral("01/12/2024"));
        ScriptedPrompts prompts;
        PageUnderTest t(dbs, false);
        // An empty file name is what a cancelled file dialog returns. The page has to take it as
        // no choice and stay without payweeks.
        prompts.answerFile(QString());
        t.click("openTripsButton");
        QCOMPARE(t.payweeks()->count(), 0);
        prompts.answerFile(dbs.tripsPath());
        t.click("openTripsButton");
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::OpenFile);
        QCOMPARE(prompts.last().title, QStringLiteral("Open trips.db"));
        QCOMPARE(prompts.last().filter, QStringLiteral("SQLite Database (*.db);;All Files (*.*)"));
        QCOMPARE(t.payweeks()->currentText(), QStringLiteral("01/12/2024"));
    }
};

QTEST_MAIN(TestEditSettlementPage)
#include "tst_editsettlementpage.moc"
