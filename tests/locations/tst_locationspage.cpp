/*
 * Drives a LocationsPage through simulated clicks and keystrokes, then compares four things: the
 * page's state, the prompts it raised, its status messages and the rows really stored. Most tests
 * build a fresh PageFixture, which stores two locations, opens the page on them and offers helpers
 * that find widgets by object name. A click runs its handler before it returns, so an answer to a
 * question has to be queued before the click that raises it. Tests with a matching _data slot run
 * once for each of its rows and read the columns with QFETCH.
 */
#include "common/CsvReader.h"
#include "data/DatabaseSession.h"
#include "data/SqlDialect.h"
#include "locations/LocationsPage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabases.h"
#include "support/TestStorage.h"
#include "widgets/TableExport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Hands back the id of the new row, which lets a test tell an updated row from a deleted and
// reinserted one. City, state and latitude are the same for each location; opensAndLists looks for
// the 41.5 in the table.
qint64 insertLocation(QSqlDatabase& db, const QString& code, const QString& name)
{
    return Fixture::insertRow(db, QStringLiteral("locations"),
                              {{QStringLiteral("code"), code},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("city"), QStringLiteral("Joliet")},
                               {QStringLiteral("state"), QStringLiteral("IL")},
                               {QStringLiteral("lat"), 41.5}});
}

// A Locations page with ABC and XYZ in it: on the fixture's locations.db, opened as the driver opens it,
// or on the server database, which the page opens when it is first shown.
struct PageFixture
{
    // The order matters. Both rows are stored before the page opens, so its first load already
    // lists them, and statusMessage is connected before opening, so the messages of that first
    // load are collected too.
    explicit PageFixture(TestStorage::Kind kind = TestStorage::Kind::Sqlite) : storage(kind)
    {
        abcId = insertLocation(storage.locations(), QStringLiteral("ABC"), QStringLiteral("Acme Dock"));
        insertLocation(storage.locations(), QStringLiteral("XYZ"), QStringLiteral("Xylo Foods"));
        // The lambda captures this, so the fixture has to stay where it was built; passing the
        // page as context ends the connection with the page.
        QObject::connect(&page, &LocationsPage::statusMessage, &page,
                         [this](const QString& text) { statuses << text; });
        // clickRow aims at a pixel inside the table's viewport, so the page needs enough height
        // and width for the rows to lie within it.
        page.resize(900, 900);
        if (kind == TestStorage::Kind::Sqlite) {
            // The SQLite case takes its result from the open call. The server case has no such
            // call to ask, so a listed row counts as proof that showing the page loaded it; if
            // attach fails, the page is not shown and opened stays false.
            opened = page.openLocationsDatabase(storage.locationsPath());
        } else if (storage.attach(pageSession)) {
            page.show();
            opened = page.table()->rowCount() > 0;
        }
    }
    // what the page shows as the open database
    QString openedName() const
    {
        return storage.kind() == TestStorage::Kind::Sqlite ? storage.locationsPath()
                                                           : pageSession.storageName();
    }
    // Looks through all descendants of the page for a widget of type T with this object name. A
    // name that matches nothing is reported as a test failure carrying the name, so renaming a
    // widget in the page shows up here by name.
    template <typename T> T* child(const char* name)
    {
        T* widget = page.findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            QTest::qFail(name, __FILE__, __LINE__);
        return widget;
    }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    // Compares the code column by exact text, so "abc" and "ABC" are different rows. It clicks the
    // cell beside the code, and a code that is not listed fails the test.
    void clickRow(const QString& code)
    {
        QTableWidget* table = page.table();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == code) {
                // visualItemRect gives viewport coordinates, so the click has to go to the
                // viewport and not to the table itself, whose origin also covers headers and
                // frame.
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  table->visualItemRect(table->item(row, 1)).center());
                return;
            }
        }
        QTest::qFail(qPrintable(QStringLiteral("no row ") + code), __FILE__, __LINE__);
    }
    // Replaces the text the way a user would: the keys pass through the line edit's own event
    // handling, so textEdited fires. A read-only edit ignores keys, so Edit or New has to be
    // clicked before typing.
    void type(const char* edit, const QString& text)
    {
        QLineEdit* line = child<QLineEdit>(edit);
        line->clear();
        QTest::keyClicks(line, text);
    }
    // Reads the table directly and not through the page, so it shows what was written whatever the
    // form displays. Ordering without regard to case keeps ABC at index 0 and XYZ at index 1,
    // which the tests rely on.
    QList<QVariantList> stored()
    {
        return Fixture::rows(storage.locations(),
                             QStringLiteral("SELECT id, code, name FROM locations ORDER BY ") +
                                 SqlDialect::of(storage.locations()).orderNoCase(QStringLiteral("code")));
    }

    TestStorage storage;
    ScriptedPrompts prompts;
    // Has to be declared before page, which is given its address: members are built in order and
    // destroyed in reverse, so the session exists before the page and outlives it.
    DatabaseSession pageSession;
    LocationsPage page{&pageSession};
    QStringList statuses;
    // The id of the ABC row, compared after saves to prove that the same row was changed in place.
    qint64 abcId = 0;
    bool opened = false;
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table. No state is kept in the class, so the tests do not depend on their order.
class TestLocationsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAndLists_data() { StorageRows::bothStorages(); }
    void opensAndLists()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        PageFixture f(kind);
        QVERIFY(f.opened);
        QTableWidget* table = f.page.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 9);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("ABC"));
        // The 41.5 stored by insertLocation has to come back as plain text, without padding or
        // rounding.
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("41.5"));
        QVERIFY(table->horizontalHeaderItem(0)->text().startsWith(QStringLiteral("Code")));
        // Compares the whole list, so the order counts and an extra message fails: the count of
        // loaded rows is reported before the name of the opened database.
        QCOMPARE(f.statuses, (QStringList{QStringLiteral("Loaded 2 locations"),
                                          QStringLiteral("Opened locations DB: ") + f.openedName()}));
    }

    // An empty code means that no stored location is loaded. In these rows Save is enabled exactly
    // when the form is editable, Edit is enabled only while viewing, and editing and creatingNew
    // are not true together. Opening and deleting both end in the same state as clicking New.
    void states_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("creatingNew");
        QTest::addColumn<bool>("formEditable");
        QTest::addColumn<bool>("editEnabled");
        QTest::addColumn<bool>("saveEnabled");
        QTest::newRow("ready for a new location after opening")
            << ""
            << "" << false << true << true << false << true;
        QTest::newRow("viewing a location") << "view"
                                            << "ABC" << false << false << false << true << false;
        QTest::newRow("editing a location") << "edit"
                                            << "ABC" << true << false << true << false << true;
        QTest::newRow("new location") << "new"
                                      << "" << false << true << true << false << true;
        QTest::newRow("ready for a new location after delete")
            << "delete"
            << "" << false << true << true << false << true;
    }
    void states()
    {
        QFETCH(QString, action);
        QFETCH(QString, code);
        QFETCH(bool, editing);
        QFETCH(bool, creatingNew);
        QFETCH(bool, formEditable);
        QFETCH(bool, editEnabled);
        QFETCH(bool, saveEnabled);
        PageFixture f;
        // View, edit and delete start from a loaded ABC. The view case needs nothing further,
        // while the other two click their button next.
        if (action != QLatin1String("") && action != QLatin1String("new"))
            f.clickRow(QStringLiteral("ABC"));
        if (action == QLatin1String("edit"))
            f.click("editButton");
        if (action == QLatin1String("new"))
            f.click("newButton");
        if (action == QLatin1String("delete")) {
            // The confirmation is asked inside the click below, so the answer has to be waiting by
            // then.
            f.prompts.answer(QMessageBox::Yes);
            f.click("deleteButton");
        }
        QCOMPARE(f.page.currentCode(), code);
        QCOMPARE(f.page.isEditing(), editing);
        QCOMPARE(f.page.isCreatingNew(), creatingNew);
        for (const char* edit : {"codeEdit", "nameEdit", "zipEdit", "lonEdit"})
            QCOMPARE(f.child<QLineEdit>(edit)->isReadOnly(), !formEditable);
        QCOMPARE(f.child<QPlainTextEdit>("notesEdit")->isReadOnly(), !formEditable);
        QCOMPARE(f.child<QPushButton>("editButton")->isEnabled(), editEnabled);
        QCOMPARE(f.child<QPushButton>("saveButton")->isEnabled(), saveEnabled);
        // Delete stays enabled in each of these states, even with no code in the form;
        // declinedOrEmptyDeleteKeepsEverything covers what a click does then.
        QVERIFY(f.child<QPushButton>("deleteButton")->isEnabled());
        if (action == QLatin1String("view"))
            QCOMPARE(f.child<QLineEdit>("nameEdit")->text(), QStringLiteral("Acme Dock"));
    }

    // A location typed into and then left for another row or New asks first: Save stores it and goes on,
    // Discard goes on without it, Cancel keeps it as typed. An untouched form is left without a word.
    void leavingATypedLocationAsks_data()
    {
        QTest::addColumn<bool>("newLocation");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QMessageBox::StandardButton>("answer"); // NoButton: nothing typed
        QTest::newRow("ABC, another row, Save") << false << "row" << QMessageBox::Save;
        QTest::newRow("ABC, another row, Discard") << false << "row" << QMessageBox::Discard;
        QTest::newRow("ABC, another row, Cancel") << false << "row" << QMessageBox::Cancel;
        QTest::newRow("ABC, New, Discard") << false << "new" << QMessageBox::Discard;
        QTest::newRow("ABC, New, Cancel") << false << "new" << QMessageBox::Cancel;
        QTest::newRow("new location, another row, Save") << true << "row" << QMessageBox::Save;
        QTest::newRow("new location, New, Cancel") << true << "new" << QMessageBox::Cancel;
        QTest::newRow("untouched ABC, another row") << false << "row" << QMessageBox::NoButton;
        QTest::newRow("untouched ABC, New") << false << "new" << QMessageBox::NoButton;
    }
    void leavingATypedLocationAsks()
    {
        QFETCH(bool, newLocation);
        QFETCH(QString, way);
        QFETCH(QMessageBox::StandardButton, answer);
        PageFixture f;
        QVERIFY(f.opened);
        f.page.show();
        f.page.refreshTable();
        // NoButton doubles as the mark for an untouched form: such a row only views ABC, types
        // nothing and queues no answer. Both new-location rows carry a real answer, so they are
        // always typed into.
        const bool typed = answer != QMessageBox::NoButton;
        if (newLocation) {
            f.click("newButton");
            f.type("codeEdit", QStringLiteral("NEW1"));
        } else {
            f.clickRow(QStringLiteral("ABC"));
            if (typed)
                f.click("editButton");
        }
        if (typed)
            f.type("nameEdit", QStringLiteral("Typed Dock"));
        QCOMPARE(f.page.isFormChanged(), typed);
        // Drops whatever was recorded while setting up, so the count below covers only the act of
        // leaving the form.
        f.prompts.clear();
        if (typed)
            f.prompts.answer(answer);

        if (way == QLatin1String("row"))
            f.clickRow(QStringLiteral("XYZ"));
        else
            f.click("newButton");

        const QList<UserPrompts::Prompt> questions = f.prompts.promptsOfKind(UserPrompts::Kind::Question);
        QCOMPARE(questions.size(), typed ? 1 : 0);
        if (typed)
            QCOMPARE(questions.first().text, newLocation ? QStringLiteral("Save the new location?")
                                                         : QStringLiteral("Save changes to location ABC?"));
        // Nothing left in the queue shows that the question really took the answer.
        QCOMPARE(f.prompts.pendingAnswers(), 0);
        const bool saved = answer == QMessageBox::Save;
        const QString code = newLocation ? QStringLiteral("NEW1") : QStringLiteral("ABC");
        // Reads the store past the page. Save leaves "Typed Dock" under either code. Without it
        // ABC keeps "Acme Dock", and NEW1 has no row at all, so the scalar turns into an empty
        // string.
        QCOMPARE(Fixture::scalar(f.storage.locations(),
                                 QStringLiteral("SELECT name FROM locations WHERE code = ?"), {code})
                     .toString(),
                 saved         ? QStringLiteral("Typed Dock")
                 : newLocation ? QString()
                               : QStringLiteral("Acme Dock"));

        // The click on XYZ lands in the table before the user cancels, so the page has to move the
        // current row back to ABC, or to none for a new location. The checks after this block
        // assume that the form was left, hence the early return.
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(f.page.currentCode(), newLocation ? QString() : QStringLiteral("ABC"));
            QCOMPARE(f.child<QLineEdit>("nameEdit")->text(), QStringLiteral("Typed Dock"));
            QVERIFY(f.page.isFormChanged());
            // the list shows the location the form keeps
            const int currentRow = f.page.table()->currentRow();
            const QTableWidgetItem* current = currentRow >= 0 ? f.page.table()->item(currentRow, 0) : nullptr;
            QCOMPARE(current ? current->text() : QString(), newLocation ? QString() : QStringLiteral("ABC"));
            QCOMPARE(f.page.table()->selectedItems().isEmpty(), newLocation);
            return;
        }
        QVERIFY(!f.page.isFormChanged());
        // Having left, the form holds the clicked row, or no stored location after New.
        QCOMPARE(f.page.currentCode(), way == QLatin1String("row") ? QStringLiteral("XYZ") : QString());
    }

    void newLocationUnderAnExistingCodeOverwritesIt_data() { StorageRows::bothStorages(); }
    // New mode saves by code: typing the code of a stored location updates that row without a
    // question. The typed " ABC " also shows that surrounding spaces are dropped, since the row is
    // found and stored as "ABC".
    void newLocationUnderAnExistingCodeOverwritesIt()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        PageFixture f(kind);
        f.click("newButton");
        QCOMPARE(f.statuses.last(), QStringLiteral("Location form cleared for new location entry."));
        f.type("codeEdit", QStringLiteral(" ABC "));
        f.type("nameEdit", QStringLiteral("Acme North"));
        f.click("saveButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        const QList<QVariantList> rows = f.stored();
        QCOMPARE(rows.size(), 2);
        // The unchanged id shows that the existing row was updated; a delete and insert would have
        // given it another one.
        QCOMPARE(rows.at(0), (QVariantList{f.abcId, "ABC", "Acme North"}));
        QVERIFY(f.statuses.contains(QStringLiteral("Saved location: ABC")));
        QCOMPARE(f.page.currentCode(), QStringLiteral("ABC"));
        QVERIFY(!f.page.isCreatingNew());
        QCOMPARE(f.page.table()->selectedItems().first()->text(), QStringLiteral("ABC"));
    }

    void renameUpdatesInPlace_data() { StorageRows::bothStorages(); }
    // Edit mode saves to the row that was loaded, so changing the code renames that row and adds
    // none. Its message starts with "Updated", whereas a save from new mode says "Saved".
    void renameUpdatesInPlace()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        PageFixture f(kind);
        f.clickRow(QStringLiteral("ABC"));
        f.click("editButton");
        QCOMPARE(f.statuses.last(), QStringLiteral("Editing location: ABC"));
        f.type("codeEdit", QStringLiteral("abd"));
        f.click("saveButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        // The rename stays at index 0 because stored() ignores case: "abd" sorts before "XYZ",
        // while a plain byte order would put the capital X first.
        QCOMPARE(f.stored().at(0), (QVariantList{f.abcId, "abd", "Acme Dock"}));
        QCOMPARE(f.stored().size(), 2);
        QVERIFY(f.statuses.contains(QStringLiteral("Updated location: abd")));
        QCOMPARE(f.page.currentCode(), QStringLiteral("abd"));
        QCOMPARE(f.page.table()->selectedItems().first()->text(), QStringLiteral("abd"));
    }

    void savedLocationStaysLoadedBesideACodeOfAnotherCase_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("rename XYZ to abc") << true;
        QTest::newRow("new location abc") << false;
    }
    void savedLocationStaysLoadedBesideACodeOfAnotherCase()
    {
        QFETCH(bool, rename);
        PageFixture f;
        if (rename) {
            f.clickRow(QStringLiteral("XYZ"));
            f.click("editButton");
        } else {
            f.click("newButton");
        }
        f.type("codeEdit", QStringLiteral("abc"));
        f.type("nameEdit", QStringLiteral("Lower Dock"));
        f.click("saveButton");
        QVERIFY2(f.prompts.prompts().isEmpty(), qPrintable(f.prompts.describe()));
        // the database keeps codes apart by exact text, so ABC and abc are two locations
        QCOMPARE(f.stored().size(), rename ? 2 : 3);
        // the form and the selection show the location just saved, not its namesake of another case
        QCOMPARE(f.page.currentCode(), QStringLiteral("abc"));
        QCOMPARE(f.child<QLineEdit>("nameEdit")->text(), QStringLiteral("Lower Dock"));
        QCOMPARE(f.page.table()->item(f.page.table()->currentRow(), 0)->text(), QStringLiteral("abc"));
        // editing it again changes abc, never ABC
        f.click("editButton");
        f.type("nameEdit", QStringLiteral("Lower Dock 2"));
        f.click("saveButton");
        QCOMPARE(Fixture::scalar(f.storage.locations(),
                                 QStringLiteral("SELECT name FROM locations WHERE code = 'ABC'"))
                     .toString(),
                 QStringLiteral("Acme Dock"));
        QCOMPARE(Fixture::scalar(f.storage.locations(),
                                 QStringLiteral("SELECT name FROM locations WHERE code = 'abc'"))
                     .toString(),
                 QStringLiteral("Lower Dock 2"));
    }

    // Unlike new mode, an edit keeps writing to the loaded row. Giving ABC's row the code XYZ
    // therefore breaks the unique constraint instead of overwriting XYZ, and the box passes on
    // SQLite's own message, recognised here by the word UNIQUE.
    void renameOntoAnotherCodeShowsTheDriverText()
    {
        PageFixture f;
        f.clickRow(QStringLiteral("ABC"));
        f.click("editButton");
        f.type("codeEdit", QStringLiteral("XYZ"));
        f.click("saveButton");
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Save Error"));
        QVERIFY2(f.prompts.last().text.contains(QStringLiteral("UNIQUE")), qPrintable(f.prompts.last().text));
        // nothing changed, and the form still holds the edit
        QCOMPARE(f.stored().at(0), (QVariantList{f.abcId, "ABC", "Acme Dock"}));
        QVERIFY(f.page.isEditing());
        QCOMPARE(f.child<QLineEdit>("codeEdit")->text(), QStringLiteral("XYZ"));
    }

    void deleteByTypedCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("remaining");
        QTest::newRow("stored code typed in new mode") << "XYZ" << 1;
        QTest::newRow("code that does not exist") << "NOPE" << 2;
    }
    // With no location loaded, Delete goes by the code typed in the form. XYZ leaves one of the
    // two rows. NOPE matches none and leaves both, yet the page goes through the same
    // confirmation, the same "Deleted location" message and the same reload.
    void deleteByTypedCode()
    {
        QFETCH(QString, code);
        QFETCH(int, remaining);
        PageFixture f;
        f.click("newButton");
        f.type("codeEdit", code);
        f.prompts.answer(QMessageBox::Yes);
        f.click("deleteButton");
        QCOMPARE(f.prompts.last().title, QStringLiteral("Confirm Delete"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Delete location '") + code + QStringLiteral("'?"));
        // No is the default, so pressing Enter on the question does not delete.
        QCOMPARE(f.prompts.last().defaultButton, QMessageBox::No);
        QCOMPARE(f.stored().size(), remaining);
        QCOMPARE(f.page.table()->rowCount(), remaining);
        QVERIFY(f.statuses.contains(QStringLiteral("Deleted location: ") + code));
        QCOMPARE(f.statuses.last(), QStringLiteral("Loaded %1 locations").arg(remaining));
        // the emptied form takes the next location straight away
        QVERIFY(f.page.isCreatingNew());
    }

    // codes that differ only in letter case are two locations
    void deletingLowerCaseKeepsUpperCase_data() { StorageRows::bothStorages(); }
    void deletingLowerCaseKeepsUpperCase()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        PageFixture f(kind);
        insertLocation(f.storage.locations(), QStringLiteral("abc"), QStringLiteral("Lower Dock"));
        // The row was inserted behind the page's back after opening, so clickRow would not find
        // abc without this reload.
        f.page.refreshTable();
        f.clickRow(QStringLiteral("abc"));
        f.prompts.answer(QMessageBox::Yes);
        f.click("deleteButton");
        QCOMPARE(f.prompts.last().text, QStringLiteral("Delete location 'abc'?"));
        // XYZ has the id after ABC because the fixture inserts the two one after the other.
        // Comparing the full list shows that only abc went.
        QCOMPARE(f.stored(),
                 (QList<QVariantList>{{f.abcId, "ABC", "Acme Dock"}, {f.abcId + 1, "XYZ", "Xylo Foods"}}));
    }

    // another window renames the dock while this one edits it
    void aLocationChangedElsewhereAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("asksAgain");
        QTest::newRow("Reload shows the stored location") << int(QMessageBox::Yes) << "Acme Freight"
                                                          << "Acme Freight" << false;
        QTest::newRow("Keep Mine overwrites") << int(QMessageBox::Save) << "Acme North"
                                              << "Acme North" << false;
        QTest::newRow("Cancel writes nothing and keeps the typing")
            << int(QMessageBox::Cancel) << "Acme Freight"
            << "Acme North" << true;
    }
    // ABC is opened as "Acme Dock" and typed over with "Acme North", while the store is changed to
    // "Acme Freight" before Save. Reload ends with Freight in both places, Keep Mine with North in
    // both, and Cancel with Freight stored and North still in the form.
    void aLocationChangedElsewhereAsks()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, asksAgain);
        PageFixture f;
        f.clickRow(QStringLiteral("ABC"));
        f.click("editButton");
        f.type("nameEdit", QStringLiteral("Acme North"));
        // Writes straight to the store, so the page can learn of the change only when it saves.
        QVERIFY(
            Fixture::exec(f.storage.locations(),
                          QStringLiteral("UPDATE locations SET name = 'Acme Freight' WHERE code = 'ABC'")));
        f.prompts.answer(QMessageBox::StandardButton(answer));
        f.click("saveButton");
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().kind, UserPrompts::Kind::Question);
        QVERIFY2(f.prompts.last().text.startsWith(
                     QStringLiteral("Location 'ABC' was changed elsewhere since you opened it.")),
                 qPrintable(f.prompts.last().text));
        // The standard buttons carry other texts here: Yes stands for Reload and Save for Keep
        // Mine, which is why the data rows use those values.
        QCOMPARE(f.prompts.last().buttonTexts,
                 (UserPrompts::ButtonTexts{{QMessageBox::Yes, QStringLiteral("Reload")},
                                           {QMessageBox::Save, QStringLiteral("Keep Mine")},
                                           {QMessageBox::Cancel, QStringLiteral("Cancel")}}));
        QCOMPARE(f.stored().at(0), (QVariantList{f.abcId, "ABC", stored}));
        QCOMPARE(f.child<QLineEdit>("nameEdit")->text(), shown);

        // after a reload or a save the form knows the location as stored
        f.prompts.clear();
        // After Cancel the form is still being edited and still holds the old state, so the next
        // save asks again and needs another answer. The other two choices end the edit, so Edit is
        // clicked before typing.
        if (asksAgain)
            f.prompts.answer(QMessageBox::Cancel);
        else
            f.click("editButton");
        f.type("nameEdit", QStringLiteral("Acme Again"));
        f.click("saveButton");
        QCOMPARE(f.prompts.promptsOfKind(UserPrompts::Kind::Question).size(), asksAgain ? 1 : 0);
    }

    void aLocationDeletedElsewhereIsSaidSo_data() { StorageRows::bothStorages(); }
    // Saving an edit whose row has vanished must not bring it back as a new row: only XYZ remains,
    // and the form stays in edit mode with the typed text. The message names locations.db on both
    // kinds of storage.
    void aLocationDeletedElsewhereIsSaidSo()
    {
        QFETCH(TestStorage::Kind, kind);
        QM_REQUIRE_STORAGE(kind);
        PageFixture f(kind);
        f.clickRow(QStringLiteral("ABC"));
        f.click("editButton");
        f.type("nameEdit", QStringLiteral("Acme North"));
        QVERIFY(
            Fixture::exec(f.storage.locations(), QStringLiteral("DELETE FROM locations WHERE code = 'ABC'")));
        f.click("saveButton");
        QCOMPARE(f.prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(f.prompts.last().text, QStringLiteral("Location 'ABC' no longer exists in locations.db."));
        QCOMPARE(f.stored().size(), 1);
        QVERIFY(f.page.isEditing());
    }

    // First a refused confirmation keeps both rows. Then New empties the form, and Delete stops at
    // a warning before it reaches its question, so no answer is queued for it. Save refuses an
    // empty code as well.
    void declinedOrEmptyDeleteKeepsEverything()
    {
        PageFixture f;
        f.clickRow(QStringLiteral("ABC"));
        f.prompts.answer(QMessageBox::No);
        f.click("deleteButton");
        QCOMPARE(f.stored().size(), 2);
        f.click("newButton");
        f.click("deleteButton");
        QCOMPARE(f.prompts.last().kind, UserPrompts::Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Missing Code"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Select or enter a location code first."));
        f.click("saveButton");
        QCOMPARE(f.prompts.last().text, QStringLiteral("Location code is required."));
        QCOMPARE(f.stored().size(), 2);
    }

    // Calls the page's methods directly, since a click on a disabled button would do nothing. The
    // count of one also shows that opening the page raised no prompt of its own.
    void guidanceBoxes()
    {
        PageFixture f;
        QVERIFY(!f.child<QPushButton>("editButton")->isEnabled());
        f.page.beginEdit(); // the button is disabled while idle; the guard still holds
        QCOMPARE(f.prompts.prompts().size(), 1);
        QCOMPARE(f.prompts.last().kind, UserPrompts::Kind::Information);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Edit Location"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Select an existing location before editing."));
        f.clickRow(QStringLiteral("XYZ"));
        f.page.saveLocation(); // the button is disabled while viewing; the guard still holds
        QCOMPARE(f.prompts.last().title, QStringLiteral("Save Location"));
        QCOMPARE(f.prompts.last().text,
                 QStringLiteral("Click Edit Location before changing and saving an existing location."));
    }

    // Selecting trims the code and ignores case, whereas saving and deleting keep codes of
    // different case apart. " abc " loads ABC, and a blank code leaves the loaded location as it
    // was.
    void selectCodeIgnoresLetterCase()
    {
        PageFixture f;
        f.page.selectCode(QStringLiteral(" abc "));
        QCOMPARE(f.page.currentCode(), QStringLiteral("ABC"));
        QCOMPARE(f.page.table()->currentRow(), 0);
        QCOMPARE(f.child<QLineEdit>("nameEdit")->text(), QStringLiteral("Acme Dock"));
        f.page.selectCode(QStringLiteral("   "));
        QCOMPARE(f.page.currentCode(), QStringLiteral("ABC"));
    }

    // Text that is no number is stored as 0.0, while a blank field becomes NULL. typeof is asked
    // as well because it tells a real 0.0 from an integer or a piece of text; it is a SQLite
    // function, so the test runs on that storage only.
    void coordinatesAreStoredAsNumbersOrNull()
    {
        PageFixture f;
        f.click("newButton");
        f.type("codeEdit", QStringLiteral("LAT"));
        f.type("latEdit", QStringLiteral("abc"));
        f.type("lonEdit", QStringLiteral("   "));
        f.click("saveButton");
        const QList<QVariantList> rows = Fixture::rows(
            f.storage.locations(),
            QStringLiteral("SELECT typeof(lat), lat, typeof(lon) FROM locations WHERE code = 'LAT'"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (QVariantList{"real", 0.0, "null"}));
    }

    // Builds the page by hand because PageFixture would open a database at once. The same page
    // goes through three stages: nothing open, a failed open, and a successful open through the
    // button.
    void withoutDatabaseTheActionsAsk()
    {
        TestDatabases files;
        ScriptedPrompts prompts;
        DatabaseSession pageSession;
        LocationsPage page{&pageSession};
        page.refreshTable();
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Warning);
        QCOMPARE(prompts.last().title, QStringLiteral("No Database"));
        QCOMPARE(prompts.last().text, QStringLiteral("Open locations.db first."));
        // SQLite can create a missing file but not a missing folder, so this open fails.
        QVERIFY(!page.openLocationsDatabase(files.filePath(QStringLiteral("missing/folder/locations.db"))));
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Database Error"));
        QVERIFY(!prompts.last().text.isEmpty());

        prompts.answerFile(files.locationsPath());
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("openButton")), Qt::LeftButton);
        // The file dialog is still the last prompt, so opening the chosen file raised no warning
        // or error after it.
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::OpenFile);
        QCOMPARE(prompts.last().title, QStringLiteral("Open locations.db"));
        QCOMPARE(prompts.last().filter, QStringLiteral("SQLite Database (*.db);;All Files (*.*)"));
        QCOMPARE(page.table()->rowCount(), 0);
        QCOMPARE(page.table()->columnCount(), 9);
    }
    // a cell the table shortens leaves the CSV export whole, as the file holds it
    void exportWritesAShortenedCellWhole()
    {
        TestDatabases files;
        // The note is 304 characters long, 300 times n and then " end", so a cut at the tail
        // cannot go unnoticed.
        const QString note = QString(300, QLatin1Char('n')) + QStringLiteral(" end");
        Fixture::insertRow(
            files.locations(), QStringLiteral("locations"),
            {{QStringLiteral("code"), QStringLiteral("DC1")}, {QStringLiteral("notes"), note}});
        ScriptedPrompts prompts;
        DatabaseSession pageSession;
        LocationsPage page{&pageSession};
        QVERIFY(page.openLocationsDatabase(files.locationsPath()));
        QCOMPARE(page.table()->rowCount(), 1);
        // Joins the texts of all columns, so the check does not depend on which column holds the
        // note.
        QString shown;
        for (int column = 0; column < page.table()->columnCount(); ++column)
            shown += page.table()->item(0, column)->text();
        QVERIFY(!shown.contains(note)); // the table shows the note cut short

        const QString path = files.filePath(QStringLiteral("locations.csv"));
        QString error;
        QVERIFY2(TableExport::writeViewCsv(*page.table(), path, error), qPrintable(error));
        QList<QStringList> rows;
        QVERIFY2(CsvReader::readFile(path, rows, error), qPrintable(error));
        // One row for the header and one for the location.
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.at(1).contains(QStringLiteral("DC1")));
        // contains on a string list compares whole entries, so one cell has to equal the full
        // note; a shortened one fails.
        QVERIFY2(rows.at(1).contains(note), qPrintable(rows.at(1).join(QLatin1Char('|'))));
    }
};

// Creates the QApplication that widgets need and runs the test slots. The class with Q_OBJECT
// lives in this .cpp, so its moc code has to be included after it.
QTEST_MAIN(TestLocationsPage)
#include "tst_locationspage.moc"
