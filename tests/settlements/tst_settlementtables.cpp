#include "settlements/SettlementTables.h"

#include <QFont>
#include <QHeaderView>
#include <QTest>

namespace {

struct Line
{
    QString text;
};

RecordTableModel<Line>* lineModel(const QStringList& texts, QObject* parent)
{
    auto* model = new RecordTableModel<Line>(
        {{QStringLiteral("Text"), [](const Line& l) { return l.text; }, {}},
         {QStringLiteral("Twice"), [](const Line& l) { return l.text + l.text; }, {}}},
        {}, parent);
    QList<Line> lines;
    for (const QString& text : texts)
        lines << Line{text};
    model->setRecords(lines);
    return model;
}

QList<int> fittedWidths(QTableView& view)
{
    view.resizeColumnsToContents();
    QList<int> widths;
    for (int column = 0; column < view.model()->columnCount(); ++column)
        widths << view.columnWidth(column);
    return widths;
}

} // namespace

class TestSettlementTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The fitted view measures only the widest texts; its columns must come out exactly as wide as a
    // plain view makes them by measuring every cell.
    void fitMatchesEveryCellMeasured_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("figures of one length")
            << QStringList{"$1,234.50", "$9,999.99", "$1,111.11", "-$0.01"} << 10;
        QTest::newRow("narrow and wide letters")
            << QStringList{"iiiiiiii", "WWW", "llllllllllll", "MMMM"} << 12;
        QTest::newRow("a line break and a tab")
            << QStringList{"short", "two\nlines that are long", "a\tb"} << 10;
        QTest::newRow("blank and empty") << QStringList{"", "   ", "x"} << 9;
        QTest::newRow("trailing blanks wider than the text")
            << QStringList{"ab          ", "abcdefgh", "abc "} << 10;
        QTest::newRow("digits of one width")
            << QStringList{"$1,111.11", "$8,888.88", "$4,040.40", "$0.45/mi", "$31.20/hr", "1234.5"} << 11;
        QTest::newRow("header wider than cells") << QStringList{"1", "2"} << 10;
    }
    void fitMatchesEveryCellMeasured()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, pointSize);
        QWidget parent;
        QFont font = parent.font();
        font.setPointSize(pointSize);
        parent.setFont(font);
        QTableView plain(&parent);
        FittedTableView fitted(&parent);
        plain.setModel(lineModel(texts, &plain));
        fitted.setModel(lineModel(texts, &fitted));
        QCOMPARE(fittedWidths(fitted), fittedWidths(plain));
    }

    // Figures sort by value ahead of the texts that are none, texts by their plain text.
    void figuresSortBeforeTexts()
    {
        using Row = StoredNumber;
        RecordTableModel<Row> model(
            {{QStringLiteral("Amount"), [](const Row& r) { return r.storedText(); },
              [](const Row& r) { return r.value() ? QVariant(*r.value()) : QVariant(r.storedText()); }}});
        model.setRecords({Row::fromShownValue(QStringLiteral("n/a")), Row::fromShownValue(1000.0),
                          Row::fromShownValue(QStringLiteral("B")), Row::fromShownValue(QStringLiteral("-5")),
                          Row::fromShownValue(90.0)});
        FigureSortProxy proxy(&model);
        proxy.sort(0, Qt::AscendingOrder);
        QStringList order;
        for (int row = 0; row < proxy.rowCount(); ++row)
            order << proxy.index(row, 0).data().toString();
        QCOMPARE(order, (QStringList{"-5", "90", "1000", "B", "n/a"}));
    }
};

QTEST_MAIN(TestSettlementTables)
#include "tst_settlementtables.moc"
