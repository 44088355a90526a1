/*
 * Checks the commands a page offers and the CSV export reached through them. The first tests tie
 * an action to a button and expect it to follow the button's state and to click it, also by the
 * Delete key in a list. The next ones call TableExport directly for file names, headers and cells.
 * The last ones trigger the whole export command, from the choice of the table through the save
 * prompt to the written file and the status line. SmallPage supplies the widgets, and
 * ScriptedPrompts stands in for the dialogs.
 */
#include "widgets/PageActions.h"

#include "common/CsvReader.h"
#include "support/ScriptedPrompts.h"
#include "widgets/TableExport.h"

#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page with a button inside a group, a list and a text field beside it.
struct SmallPage
{
    QWidget page;
    QWidget* group = new QWidget(&page);
    QPushButton* button = new QPushButton(QStringLiteral("Delete Row"), group);
    QTableWidget* list = new QTableWidget(2, 1, &page);
    QLineEdit* edit = new QLineEdit(&page);
    // Declared last, so it is built after the widgets and destroyed before them, while the page it
    // points to still exists.
    PageActions actions{&page};

    SmallPage()
    {
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(group);
        layout->addWidget(list);
        layout->addWidget(edit);
        // The button sits in the group's own layout and is the group's child, so disabling or
        // hiding the group reaches the button without touching the button's own settings.
        new QVBoxLayout(group);
        group->layout()->addWidget(button);
    }
};

} // namespace

class TestPageActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anActionFollowsItsButton_data()
    {
        QTest::addColumn<QString>("change");
        // Whether action() still returns the command. The enabled column counts only when it does.
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("as built") << "none" << true << true;
        QTest::newRow("button disabled") << "disable button" << true << false;
        QTest::newRow("its group disabled") << "disable group" << true << false;
        // Ends in the same state as "as built", so an action that followed only the first change
        // would stay disabled and fail here.
        QTest::newRow("disabled, then enabled again") << "toggle button" << true << true;
        QTest::newRow("button hidden") << "hide button" << false << false;
        QTest::newRow("its group hidden") << "hide group" << false << false;
    }

    void anActionFollowsItsButton()
    {
        QFETCH(QString, change);
        QFETCH(bool, present);
        QFETCH(bool, enabled);
        // The page is never shown in this test, yet the untouched button must count as present.
        // Presence therefore cannot rest on isVisible(), which is false for all these widgets; it
        // is an explicit hide() on the button or its group that takes the action away.
        SmallPage page;
        QAction* own = page.actions.addForButton(PageAction::Delete, page.button);
        QCOMPARE(own->text(), page.button->text());
        // A command nobody added gives a null pointer, the same answer as for a hidden button
        // below.
        QVERIFY(!page.actions.action(PageAction::Save));

        if (change == QLatin1String("disable button"))
            page.button->setEnabled(false);
        else if (change == QLatin1String("disable group"))
            page.group->setEnabled(false);
        else if (change == QLatin1String("toggle button")) {
            page.button->setEnabled(false);
            page.button->setEnabled(true);
        } else if (change == QLatin1String("hide button"))
            page.button->hide();
        else if (change == QLatin1String("hide group"))
            page.group->hide();

        QCOMPARE(page.actions.action(PageAction::Delete) != nullptr, present);
        if (!present)
            return;
        QCOMPARE(own->isEnabled(), enabled);
        QSignalSpy clicked(page.button, &QPushButton::clicked);
        // Triggering must arrive as a click on the button, so whatever is connected to the button
        // runs for the action too. A disabled QAction ignores trigger(), hence the count of 0.
        own->trigger();
        QCOMPARE(clicked.count(), enabled ? 1 : 0);
    }

    void theDeleteKeyActsOnlyOnItsList()
    {
        SmallPage page;
        page.actions.addForButton(PageAction::Delete, page.button);
        page.actions.deleteFromList(page.list);
        page.page.show();
        // Focus and shortcuts work only in an active window, so keys sent before this could go
        // nowhere.
        QVERIFY(QTest::qWaitForWindowActive(&page.page));
        QSignalSpy clicked(page.button, &QPushButton::clicked);

        // In the text field Delete has to stay an editing key: the page's delete command must not
        // take it.
        page.edit->setFocus();
        QTest::keyClick(page.edit, Qt::Key_Delete);
        QCOMPARE(clicked.count(), 0);

        page.list->setFocus();
        QTest::keyClick(page.list, Qt::Key_Delete);
        QCOMPARE(clicked.count(), 1);

        // a button that cannot delete now makes the key do nothing
        page.button->setEnabled(false);
        QTest::keyClick(page.list, Qt::Key_Delete);
        // The spy counts on from the earlier key press, so a count still at 1 means that this
        // press did nothing.
        QCOMPARE(clicked.count(), 1);
    }
    // An export is named after the page and the table, each word once, and the day it was written.
    void exportFileNamesSayPageTableAndDay_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        // "tripsTable" splits into "trips" and "table"; the first is already in the page's name
        // and the second is dropped, which leaves "trips" once.
        QTest::newRow("the page's table adds no word") << "Trips"
                                                       << "tripsTable"
                                                       << "trips 2027-01-02.csv";
        // The page gives "view" and "payweek". Of the table's words "payweek" is a repeat and
        // "table" is dropped, so only "trips" is added.
        QTest::newRow("the table's own words follow the page's") << "View Payweek"
                                                                 << "payweekTripsTable"
                                                                 << "view payweek trips 2027-01-02.csv";
        QTest::newRow("an unnamed table") << "Totals"
                                          << ""
                                          << "totals 2027-01-02.csv";
        // With no word from either side the name falls back to "table", so the file name never
        // starts with the bare date.
        QTest::newRow("no page and no name") << ""
                                             << ""
                                             << "table 2027-01-02.csv";
    }
    void exportFileNamesSayPageTableAndDay()
    {
        QFETCH(QString, page);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        QTableWidget view;
        view.setObjectName(table);
        QCOMPARE(TableExport::suggestedFileName(page, view, QDate(2027, 1, 2)), expected);
    }

    // Figures leave plain, so a column whose figures share one unit names it in the header.
    void exportHeadersNameTheUnitTheFiguresDrop_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("expectedHeader");
        QTest::addColumn<QStringList>("expectedCells");
        // The dollar sign and the thousands comma go and the minus stays: "$1,650.00" becomes
        // "1650.00" and "-$12.50" becomes "-12.50".
        QTest::newRow("money") << "Linehaul" << QStringList{"$1,650.00", "-$12.50"} << "Linehaul ($)"
                               << QStringList{"1650.00", "-12.50"};
        QTest::newRow("per mile") << "Rate" << QStringList{"$0.98/mi", "-$0.45/mi"} << "Rate ($/mi)"
                                  << QStringList{"0.98", "-0.45"};
        QTest::newRow("a header with its unit keeps it once")
            << "CPM ($/mi)" << QStringList{"$0.98/mi", "$1.00/mi"} << "CPM ($/mi)"
            << QStringList{"0.98", "1.00"};
        // A blank has no unit and a range is no single figure, so both leave as they are and do
        // not count against the unit. "$31.20" alone settles it, and the header gets "($)".
        QTest::newRow("blanks and ranges leave the unit standing")
            << "Net/Hour" << QStringList{"", "$10.00 - $12.00", "$31.20"} << "Net/Hour ($)"
            << QStringList{"", "$10.00 - $12.00", "31.20"};
        // Two different units name none in the header, yet each cell still loses its own:
        // "$0.98/mi" becomes "0.98".
        QTest::newRow("money beside per mile is no one unit")
            << "Value" << QStringList{"$2.00", "$0.98/mi"} << "Value" << QStringList{"2.00", "0.98"};
        // The bare "3" has no unit, so "($)" over the column would be wrong for it. The header
        // stays plain while "$1.00" still becomes "1.00".
        QTest::newRow("a count is no money")
            << "Trips" << QStringList{"3", "$1.00"} << "Trips" << QStringList{"3", "1.00"};
    }
    void exportHeadersNameTheUnitTheFiguresDrop()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, shown);
        QFETCH(QString, expectedHeader);
        QFETCH(QStringList, expectedCells);
        QTableWidget table(int(shown.size()), 1);
        table.setHorizontalHeaderItem(0, new QTableWidgetItem(header));
        for (int row = 0; row < shown.size(); ++row)
            table.setItem(row, 0, new QTableWidgetItem(shown.at(row)));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        QVERIFY2(TableExport::writeViewCsv(table, path, error), qPrintable(error));
        QList<QStringList> rows;
        // Reading the file back through CsvReader undoes the quoting, so the cells are compared as
        // values and not as raw CSV text.
        QVERIFY2(CsvReader::readFile(path, rows, error), qPrintable(error));
        // One row more than the table has, for the header line.
        QCOMPARE(rows.size(), shown.size() + 1);
        QCOMPARE(rows.first(), QStringList{expectedHeader});
        for (int row = 0; row < expectedCells.size(); ++row)
            QCOMPARE(rows.at(row + 1).first(), expectedCells.at(row));
    }

    // The page's Export CSV command writes the table the driver is in, else the first one with rows,
    // names the file after the page and the table, and leaves its line for the status bar.
    void theExportCommandWritesTheTableInUse_data()
    {
        QTest::addColumn<QString>("focus"); // "second", "edit" or "none"
        QTest::addColumn<bool>("firstEmpty");
        // "a1" stands only in the first table and "b1" only in the second, so this cell tells
        // which one was written.
        QTest::addColumn<QString>("expectedCell");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("the table with the focus") << "second" << false << "b1"
                                                  << "small page second";
        QTest::newRow("focus elsewhere: the first table") << "edit" << false << "a1"
                                                          << "small page first";
        QTest::newRow("an empty first table gives way to one with rows") << "none" << true << "b1"
                                                                         << "small page second";
    }

    void theExportCommandWritesTheTableInUse()
    {
        QFETCH(QString, focus);
        QFETCH(bool, firstEmpty);
        QFETCH(QString, expectedCell);
        QFETCH(QString, expectedName);
        SmallPage page;
        page.list->setObjectName(QStringLiteral("firstTable"));
        // SmallPage builds its list with two rows; this leaves either one filled row or none at
        // all, the state in which the second table has to take over.
        page.list->setRowCount(firstEmpty ? 0 : 1);
        if (!firstEmpty)
            page.list->setItem(0, 0, new QTableWidgetItem(QStringLiteral("a1")));
        auto* second = new QTableWidget(1, 1, &page.page);
        second->setObjectName(QStringLiteral("secondTable"));
        second->setItem(0, 0, new QTableWidgetItem(QStringLiteral("b1")));
        page.page.layout()->addWidget(second);
        QStringList said;
        // The callback holds said by reference, so the list has to live until the command has been
        // triggered.
        QAction* command =
            TableExport::addExportCommand(page.actions, &page.page, QStringLiteral("Small Page"),
                                          [&said](const QString& text) { said << text; });
        QCOMPARE(page.actions.action(PageAction::ExportCsv), command);
        page.page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.page));
        // Set once the window is active, because the command looks at the focus when it is
        // triggered. The "none" row leaves the focus as it is.
        if (focus == QLatin1String("second"))
            second->setFocus();
        else if (focus == QLatin1String("edit"))
            page.edit->setFocus();

        QTemporaryDir dir;
        // The path answered to the prompt has no ending, while the file is read back as "out.csv":
        // the command has to add the ".csv" itself.
        const QString path = dir.filePath(QStringLiteral("out"));
        ScriptedPrompts prompts;
        prompts.answerFile(path);
        command->trigger();
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::SaveFile);
        const QString fileName = expectedName + QLatin1Char(' ') +
                                 QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".csv");
        // The slash in front makes the whole file name count; an extra word before it would fail
        // the check.
        QVERIFY2(prompts.last().text.endsWith(QLatin1Char('/') + fileName), qPrintable(prompts.last().text));
        QList<QStringList> rows;
        QString error;
        QVERIFY2(CsvReader::readFile(path + QStringLiteral(".csv"), rows, error), qPrintable(error));
        // The header and the single data row.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).first(), expectedCell);
        QCOMPARE(said.size(), 1);
        QVERIFY(said.first().startsWith(QStringLiteral("Exported table to ")));
    }

    void theExportCommandWithoutATableSaysSo()
    {
        QWidget page;
        PageActions actions(&page);
        int said = 0;
        QAction* command = TableExport::addExportCommand(actions, &page, QStringLiteral("Empty"),
                                                         [&said](const QString&) { ++said; });
        // No answer is scripted, since the page has no table and the command must stop before it
        // asks for a file.
        ScriptedPrompts prompts;
        command->trigger();
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.last().kind, UserPrompts::Kind::Information);
        QCOMPARE(prompts.last().text, QStringLiteral("There is no table on this page to export."));
        // The status callback stays silent: the message box has told the driver already, and
        // nothing was exported.
        QCOMPARE(said, 0);
    }
};

QTEST_MAIN(TestPageActions)
#include "tst_pageactions.moc"
