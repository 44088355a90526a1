/*
 * Builds a small record model with one column and sorts it through FigureSortProxy, to pin how
 * numbers and plain texts mix in one column.
 */
#include "settlements/SettlementTables.h"

#include <QTest>

class TestSettlementTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Figures sort by value ahead of the texts that are none, texts by their plain text.
    void figuresSortBeforeTexts()
    {
        using Row = StoredNumber;
        // The second function gives the sort value: a number if the record has one, otherwise its
        // text.
        RecordTableModel<Row> model(
            {{QStringLiteral("Amount"), [](const Row& r) { return r.storedText(); },
              [](const Row& r) { return r.value() ? QVariant(*r.value()) : QVariant(r.storedText()); }}});
        // "-5" arrives as text but sorts as a number, ahead of 90.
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
