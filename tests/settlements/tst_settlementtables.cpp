#include "settlements/SettlementTables.h"

#include <QTest>

class TestSettlementTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Figures sort by value ahead of the texts that are none, texts by their plain text.
    void figuresSortBeforeTexts()
    {
        using Row = StoredFigure;
        RecordTableModel<Row> model(
            {{QStringLiteral("Amount"), [](const Row& r) { return r.text; },
              [](const Row& r) { return r.number ? QVariant(*r.number) : QVariant(r.text); }}});
        model.setRecords({{QStringLiteral("n/a"), {}},
                          {QStringLiteral("1000"), 1000.0},
                          {QStringLiteral("B"), {}},
                          {QStringLiteral("-5"), -5.0},
                          {QStringLiteral("90"), 90.0}});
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
