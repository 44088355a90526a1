/*
 * Checks the font, row, column and header scaling of the TableScaling functions, and the column
 * fit they share with FittedTableView, on small tables built in memory. Each test makes its own
 * parent widget, calls the function under test and compares sizes, texts or dynamic properties
 * with fixed numbers or with a second table that Qt measured. Tests that come with a _data
 * function run once for each of its rows. The sorting tests depend on the order of their steps,
 * because the sort state and the base header labels are kept as properties on the table between
 * calls.
 */
#include "widgets/TableScaling.h"

#include "widgets/FittedTableView.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace TableScaling;

namespace {

// The labels give the column count and nothing else: no header item is created, so tests that need
// header texts set them themselves. The table belongs to the parent and the items to the table, so
// nothing here is deleted by hand. A row list shorter than the labels leaves its last cells
// without an item.
QTableWidget* filledTable(QWidget* parent, const QStringList& labels, const QList<QStringList>& rows)
{
    auto* table = new QTableWidget(int(rows.size()), int(labels.size()), parent);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    return table;
}

// A column without a header item is read as an empty text, since horizontalHeaderItem() returns
// null for it.
QStringList headerTexts(const QTableWidget* table)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->horizontalHeaderItem(c) ? table->horizontalHeaderItem(c)->text() : QString());
    return texts;
}

// Needs an item in every cell of the column, because item() returns null for an unset cell and the
// result is used directly.
QStringList columnTexts(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, column)->text();
    return texts;
}

// Qt signals are public, so the test can emit this one from outside the header. The table needs no
// geometry and doesn't have to be shown, as it would for a simulated mouse click.
void clickHeader(QTableWidget* table, int column)
{
    // the click handler listens to sectionClicked, which a real click on the header emits
    emit table->horizontalHeader()->sectionClicked(column);
}

} // namespace

// Qt Test finds the tests as private slots. A slot named like a test with _data added is run
// before it and fills the table that QFETCH reads, so column names and types there must match
// those in the test.
class TestTableScaling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scaledFontSizes_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("points");
        // The result is cut to whole points and then held at 8 or more: 10 x 0.75 = 7.5 becomes 7
        // and is raised to 8, while 10 x 1.75 = 17.5 becomes 17. The percentage is clamped first,
        // so 10 % of 12 is worked out as 75 % of 12 = 9.
        QTest::newRow("75 % of 10 is 7, raised to 8") << 75 << 10 << 8;
        QTest::newRow("100 %") << 100 << 10 << 10;
        QTest::newRow("175 % of 10 is 17") << 175 << 10 << 17;
        QTest::newRow("below range clamps to 75 %") << 10 << 12 << 9;
        QTest::newRow("above range clamps to 175 %") << 400 << 10 << 17;
        QTest::newRow("base below 1 uses the widget's own size") << 150 << 0 << 18;
    }
    void scaledFontSizes()
    {
        QFETCH(int, percent);
        QFETCH(int, base);
        QFETCH(int, points);
        QWidget widget;
        // The widget is given 12 points so that the row with base 0 has a known size to fall back
        // on: 12 x 1.5 = 18. In the other rows the base is given and this size must not matter.
        QFont font = widget.font();
        font.setPointSize(12);
        widget.setFont(font);
        QCOMPARE(scaledFont(&widget, percent, base).pointSize(), points);
    }

    void tableRowsAndHeaders_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("header");
        // Heights are cut, not rounded: at 110 % the header is 26 x 1.1 = 28.6, so 28, and at 175
        // % it is 45.5, so 45. At 75 % the plain results, 18 and 19.5, fall below the minimums 22
        // and 24.
        QTest::newRow("75 %: minimums") << 75 << 22 << 24;
        QTest::newRow("100 %") << 100 << 24 << 26;
        QTest::newRow("110 %") << 110 << 26 << 28;
        QTest::newRow("175 %") << 175 << 42 << 45;
    }
    void tableRowsAndHeaders()
    {
        QFETCH(int, percent);
        QFETCH(int, row);
        QFETCH(int, header);
        QWidget parent;
        QTableWidget* table = filledTable(&parent, {"A", "B"}, {{"1", "2"}, {"3", "4"}});
        const QFont font = scaledFont(table, percent, 10);
        scaleTable(table, font, percent);
        QCOMPARE(table->verticalHeader()->defaultSectionSize(), row);
        // The default size counts for rows added later; a row that is already there is checked as
        // well, since both must follow the scale.
        QCOMPARE(table->rowHeight(1), row);
        QCOMPARE(table->horizontalHeader()->minimumHeight(), header);
        QCOMPARE(table->item(1, 1)->font().pointSize(), font.pointSize());
        QCOMPARE(table->horizontalHeader()->font().pointSize(), font.pointSize());
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("minimumSection");
        QTest::newRow("120 at 75 % is 90") << 75 << QList<int>{120} << QList<int>{90} << 60;
        QTest::newRow("50 at 100 % is raised to 60") << 100 << QList<int>{50} << QList<int>{60} << 60;
        // Widths are rounded, unlike the row heights: 125 x 1.1 = 137.5 becomes 138. 45 x 1.1 =
        // 49.5 gives 50, which the section minimum then raises to 60.
        QTest::newRow("halves round away from zero")
            << 110 << QList<int>{125, 45} << QList<int>{138, 60} << 60;
        QTest::newRow("175 %: the section minimum grows") << 175 << QList<int>{220} << QList<int>{385} << 84;
    }
    void columnWidths()
    {
        QFETCH(int, percent);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, expected);
        QFETCH(int, minimumSection);
        QWidget parent;
        QTableWidget* table = filledTable(&parent, {"A", "B", "C"}, {});
        // The third column gets a width of its own and the stretch is switched on beforehand, so
        // the checks below can tell whether applyColumnWidths() left the one alone and switched
        // the other off.
        table->setColumnWidth(2, 77);
        table->horizontalHeader()->setStretchLastSection(true);
        applyColumnWidths(table, widths, percent);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(table->columnWidth(i), expected[i]);
        QCOMPARE(table->horizontalHeader()->minimumSectionSize(), minimumSection);
        QVERIFY(!table->horizontalHeader()->stretchLastSection());
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
        // The width lists have one or two entries, so column 2 is past their end. It stays at 77
        // unless the section minimum is larger: at 175 % the minimum is 84 and the column has to
        // grow to that.
        if (expected.size() < 3)
            QCOMPARE(table->columnWidth(2), std::max(77, minimumSection)); // beyond the list keeps its width
    }

    void headerClicksSortAndMoveTheArrows()
    {
        QWidget parent;
        QTableWidget* table = filledTable(&parent, {"Name", "City"}, {{"b", "x"}, {"c", "z"}, {"a", "y"}});
        // The blank at the end of "Name " is deliberate: the header must come out as "Name", one
        // blank and the arrow, so the label has to be trimmed before the arrow is added.
        installSortableHeaders(table, {QStringLiteral("Name "), QStringLiteral("City")});
        // Qt's own sorting must stay off, because with it on a table reorders its rows while items
        // are being set, and the rows would move under the code that fills them.
        QVERIFY(!table->isSortingEnabled());
        QCOMPARE(headerTexts(table), (QStringList{"Name \u2195", "City \u2195"}));

        clickHeader(table, 0);
        QCOMPARE(columnTexts(table, 0), (QStringList{"a", "b", "c"}));
        QCOMPARE(headerTexts(table), (QStringList{"Name \u25B2", "City \u2195"}));
        clickHeader(table, 0);
        QCOMPARE(columnTexts(table, 0), (QStringList{"c", "b", "a"}));
        QCOMPARE(headerTexts(table), (QStringList{"Name \u25BC", "City \u2195"}));
        clickHeader(table, 0);
        QCOMPARE(columnTexts(table, 0), (QStringList{"a", "b", "c"}));
        QCOMPARE(headerTexts(table), (QStringList{"Name \u25B2", "City \u2195"}));
        clickHeader(table, 1); // another column starts ascending
        QCOMPARE(columnTexts(table, 1), (QStringList{"x", "y", "z"}));
        QCOMPARE(headerTexts(table), (QStringList{"Name \u2195", "City \u25B2"}));
        // The column and direction are kept on the table as dynamic properties, and other code can
        // find them by these exact names. The separate "has" flag is needed because an unset
        // column property also reads as 0, a valid column.
        QCOMPARE(table->property("uiScaleHelperSortColumn").toInt(), 1);
        QCOMPARE(table->property("uiScaleHelperSortAscending").toBool(), true);
        QCOMPARE(table->property("uiScaleHelperHasSortColumn").toBool(), true);
    }

    void repeatedInstallsConnectOnce()
    {
        QWidget parent;
        // The rows start as 2, 1, 3, neither ascending nor descending, so a click that does
        // nothing and a click handled twice both give an order different from the expected one.
        QTableWidget* table = filledTable(&parent, {"N"}, {{"2"}, {"1"}, {"3"}});
        installSortableHeaders(table, {QStringLiteral("N")});
        installSortableHeaders(table, {QStringLiteral("N")});
        installSortableHeaders(table, {QStringLiteral("Number")});
        QCOMPARE(table->property("uiScaleHelperBaseHeaders").toStringList(), QStringList{"Number"});
        // two connections would sort ascending and then straight back to descending on one click
        clickHeader(table, 0);
        QCOMPARE(columnTexts(table, 0), (QStringList{"1", "2", "3"}));
        QCOMPARE(headerTexts(table), QStringList{"Number \u25B2"});

        // a refilled table keeps its stored base labels
        table->setRowCount(0);
        // Setting new labels overwrites the arrow too. refreshSortArrows() must bring back the
        // stored "Number" and, since the sort state outlives the rows, the ascending arrow with
        // it.
        table->setHorizontalHeaderLabels({QStringLiteral("Something else")});
        refreshSortArrows(table);
        QCOMPARE(headerTexts(table), QStringList{"Number \u25B2"});
    }

    void arrowsWithoutStoredLabelsUseTheHeaders()
    {
        QWidget parent;
        QTableWidget* table = filledTable(&parent, {"A", "B"}, {});
        // Column 1 is left without a header item on purpose. Its label counts as empty, so its
        // header becomes a blank and the arrow, and the empty label is stored to keep the list in
        // step with the columns.
        table->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("First")));
        refreshSortArrows(table);
        QCOMPARE(headerTexts(table), (QStringList{"First \u2195", " \u2195"}));
        QCOMPARE(table->property("uiScaleHelperBaseHeaders").toStringList(), (QStringList{"First", ""}));
    }

    void childWidgetsFollowTheScale()
    {
        QWidget root;
        auto* layout = new QVBoxLayout(&root);
        auto* title = new QLabel(QStringLiteral("Pay Totals for 2024"), &root);
        auto* plain = new QLabel(QStringLiteral("Year:"), &root);
        auto* edit = new QLineEdit(&root);
        auto* button = new QPushButton(QStringLiteral("Go"), &root);
        auto* group = new QGroupBox(QStringLiteral("Group"), &root);
        auto* inner = new QLineEdit(group);
        for (QWidget* w :
             {static_cast<QWidget*>(title), static_cast<QWidget*>(plain), static_cast<QWidget*>(edit),
              static_cast<QWidget*>(button), static_cast<QWidget*>(group)})
            layout->addWidget(w);
        const QFont font = scaledFont(&root, 100, 10);
        scaleChildWidgets(&root, font, 100, QStringLiteral("Pay Totals"));
        QCOMPARE(title->font().pointSize(), 14);
        QVERIFY(title->font().bold());
        QCOMPARE(plain->font().pointSize(), 10);
        QVERIFY(!plain->font().bold());
        QCOMPARE(edit->minimumHeight(), 30);
        QCOMPARE(inner->minimumHeight(), 30); // found at any depth
        QCOMPARE(button->minimumHeight(), 32);

        // Scaling is repeated on the same widgets, so every result must come from the percentage
        // and not from the last size: at 75 % a line edit's 30 becomes 22.5, which is raised to
        // 26, and a button's 24 is raised to 28.
        scaleChildWidgets(&root, scaledFont(&root, 75, 10), 75, QStringLiteral("Pay Totals"));
        QCOMPARE(title->font().pointSize(), 11); // 8 + 3
        QCOMPARE(edit->minimumHeight(), 26);
        QCOMPARE(button->minimumHeight(), 28);
        scaleChildWidgets(&root, scaledFont(&root, 175, 10), 175);
        QCOMPARE(title->font().pointSize(), 17); // no highlight text: the plain font
        QCOMPARE(edit->minimumHeight(), 52);
        QCOMPARE(button->minimumHeight(), 56);
    }
    // Fitting measures only the widest texts; the columns must come out exactly as wide as a plain
    // table makes them by measuring every cell, whether fitted by the free function or by the view.
    void fitMatchesEveryCellMeasured_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("hiddenRow"); // -1: none
        QTest::newRow("figures of one length")
            << QStringList{"$1,234.50", "$9,999.99", "$1,111.11", "-$0.01"} << 10 << -1;
        // In a proportional font the number of characters says little about the width: three W can
        // be wider than eight i. A fit that picked the longest string could choose the wrong cell.
        QTest::newRow("narrow and wide letters")
            << QStringList{"iiiiiiii", "WWW", "llllllllllll", "MMMM"} << 12 << -1;
        QTest::newRow("a line break and a tab")
            << QStringList{"short", "two\nlines that are long", "a\tb"} << 10 << -1;
        QTest::newRow("blank and empty") << QStringList{"", "   ", "x"} << 9 << -1;
        QTest::newRow("trailing blanks wider than the text")
            << QStringList{"ab          ", "abcdefgh", "abc "} << 10 << -1;
        QTest::newRow("digits of one width")
            << QStringList{"$1,111.11", "$8,888.88", "$4,040.40", "$0.45/mi", "$31.20/hr", "1234.5"} << 11
            << -1;
        QTest::newRow("header wider than cells") << QStringList{"1", "2"} << 10 << -1;
        QTest::newRow("a hidden row's wide text takes no room")
            << QStringList{"a very long text that is hidden", "short", "mid length"} << 10 << 0;
        QTest::newRow("no rows") << QStringList{} << 10 << -1;
    }
    void fitMatchesEveryCellMeasured()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, pointSize);
        QFETCH(int, hiddenRow);
        QWidget parent;
        QFont font = parent.font();
        font.setPointSize(pointSize);
        parent.setFont(font);
        QList<QStringList> rows;
        for (const QString& text : texts)
            rows << QStringList{text, text + text};
        QTableWidget* measured = filledTable(&parent, {"Text", "Twice as long"}, rows);
        measured->setHorizontalHeaderLabels({"Text", "Twice as long"});
        QTableWidget* fitted = filledTable(&parent, {"Text", "Twice as long"}, rows);
        fitted->setHorizontalHeaderLabels({"Text", "Twice as long"});
        // The view shares the model of the measured table, but hidden rows and column widths
        // belong to each view, so the row is hidden in all three. Being declared after the parent,
        // the view is destroyed before the parent deletes the table that owns the model.
        FittedTableView view(&parent);
        view.setModel(measured->model());
        if (hiddenRow >= 0)
            for (QTableView* table : {static_cast<QTableView*>(measured), static_cast<QTableView*>(fitted),
                                      static_cast<QTableView*>(&view)})
                table->setRowHidden(hiddenRow, true);

        measured->resizeColumnsToContents();
        fitColumnsToWidestTexts(fitted);
        view.resizeColumnsToContents();
        for (int column = 0; column < 2; ++column) {
            QCOMPARE(fitted->columnWidth(column), measured->columnWidth(column));
            QCOMPARE(view.columnWidth(column), measured->columnWidth(column));
        }
        if (hiddenRow >= 0) {
            // and the hidden text would have made the column wider
            measured->setRowHidden(hiddenRow, false);
            // The fitted table still has its row hidden, so its width serves as the one without
            // the long text. Measuring again with the row shown must give more, or the hidden-row
            // case would prove nothing.
            const int shown = fitted->columnWidth(0);
            measured->resizeColumnsToContents();
            QVERIFY(measured->columnWidth(0) > shown);
        }
    }

    // A stretched last column fills the width left over after the fit, as it did before.
    void fitKeepsTheLastColumnStretched()
    {
        QWidget parent;
        QTableWidget* table = filledTable(&parent, {"A", "B"}, {{"x", "y"}});
        table->horizontalHeader()->setStretchLastSection(true);
        table->resize(600, 200);
        // The stretched section gets its width when the table is laid out, so the parent is shown
        // before the fit and the viewport has its real width.
        parent.show();
        fitColumnsToWidestTexts(table);
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        QCOMPARE(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
    }
};

QTEST_MAIN(TestTableScaling)
#include "tst_tablescaling.moc"
