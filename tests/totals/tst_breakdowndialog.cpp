/*
 * Checks the breakdown dialog from outside: its widgets found by object name, their order, its
 * size at different UI scales and the result it ends with. The saved scale is shared state that
 * the dialog reads, so init() resets it and the size test sets it before building a dialog. The
 * scaling rule is also tested directly through resizeForUiScale(), with figures chosen to hit its
 * limits and its rounding.
 */
#include "totals/BreakdownDialog.h"

#include "common/AppSettings.h"
#include "totals/SharedLineChartWidget.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

class TestBreakdownDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a scale of 175 saved by
    // one row does not reach the next.
    void init() { AppSettings::saveUiScalePercent(100); }

    void showsSeriesTableAndText()
    {
        QList<ChartPoint> series;
        // Week 1 breaks the pattern with 3.0 instead of 1.5, the others are week * 1.5; week 51
        // gives the 76.5000 expected below.
        for (int week = 0; week < 52; ++week)
            series.append(ChartPoint{QStringLiteral("W%1").arg(week), week == 1 ? 3.0 : week * 1.5});
        BreakdownDialog dialog(QStringLiteral("Trip Count \u2014 Weekly Breakdown \u2014 2025"), series,
                               QStringLiteral("report\ntext"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Trip Count \u2014 Weekly Breakdown \u2014 2025"));
        QCOMPARE(dialog.size(), QSize(900, 680));

        auto* title = dialog.findChild<QLabel*>(QStringLiteral("breakdownTitleLabel"));
        QVERIFY(title);
        QVERIFY(title->font().bold());
        // Compared with a fresh label's font, not a fixed number, so the check holds whatever the
        // platform's default size is.
        QCOMPARE(title->font().pointSize(), QLabel().font().pointSize() + 3);

        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("breakdownTable"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 52);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Payweek"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("W1"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("3.0000"));
        QCOMPARE(table->item(51, 1)->text(), QStringLiteral("76.5000"));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);

        auto* text = dialog.findChild<QTextEdit*>(QStringLiteral("breakdownText"));
        QVERIFY(text);
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->toPlainText(), QStringLiteral("report\ntext"));
        QVERIFY(text->minimumHeight() >= 120);

        // top to bottom: title, chart, table (the only stretching one), text, buttons
        auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
        QVERIFY(layout);
        // The exact count also catches a widget added to the layout, which the position checks
        // alone could miss.
        QCOMPARE(layout->count(), 5);
        QCOMPARE(layout->itemAt(0)->widget(), title);
        QVERIFY(qobject_cast<SharedLineChartWidget*>(layout->itemAt(1)->widget()));
        QCOMPARE(layout->itemAt(2)->widget(), table);
        QCOMPARE(layout->stretch(2), 1);
        QCOMPARE(layout->itemAt(3)->widget(), text);
        QVERIFY(qobject_cast<QDialogButtonBox*>(layout->itemAt(4)->widget()));
    }

    void sizeFollowsTheSavedScale_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QSize>("size");
        // The base is 900 x 680: 900 * 75 / 100 = 675 and 680 * 75 / 100 = 510.
        QTest::newRow("75 %") << 75 << QSize(675, 510);
        QTest::newRow("175 %") << 175 << QSize(1575, 1190);
        QTest::newRow("stored 300 clamps to 175 %") << 300 << QSize(1575, 1190);
    }
    void sizeFollowsTheSavedScale()
    {
        QFETCH(int, percent);
        QFETCH(QSize, size);
        AppSettings::saveUiScalePercent(percent);
        BreakdownDialog dialog(QStringLiteral("t"), {}, QString());
        QCOMPARE(dialog.size(), size);
    }

    void resizeRule_data()
    {
        QTest::addColumn<QSize>("base");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QSize>("size");
        // 300 x 200 would stay as it is at 100 %, but the result is raised to the minimum of 320 x
        // 240.
        QTest::newRow("minimums at 100 %") << QSize(300, 200) << 100 << QSize(320, 240);
        // 901 * 75 / 100 is 675.75 and 521 * 75 / 100 is 390.75; rounding to nearest would give
        // 676 x 391 and fail here.
        QTest::newRow("truncating division") << QSize(901, 521) << 75 << QSize(675, 390);
        // 10 counts as 75, so 980 becomes 735 and 560 becomes 420.
        QTest::newRow("below 75 clamps") << QSize(980, 560) << 10 << QSize(735, 420);
        QTest::newRow("above 175 clamps") << QSize(900, 520) << 500 << QSize(1575, 910);
    }
    void resizeRule()
    {
        QFETCH(QSize, base);
        QFETCH(int, percent);
        QFETCH(QSize, size);
        QWidget window;
        resizeForUiScale(&window, base.width(), base.height(), percent);
        QCOMPARE(window.size(), size);
        // A null window must be accepted; getting past this call without a crash is the whole
        // check.
        resizeForUiScale(nullptr, 100, 100, 100);
    }

    void closeEndsRejected_data()
    {
        QTest::addColumn<bool>("viaButton");
        QTest::newRow("Close button") << true;
        QTest::newRow("window close") << false;
    }
    void closeEndsRejected()
    {
        QFETCH(bool, viaButton);
        BreakdownDialog dialog(QStringLiteral("t"), {ChartPoint{QStringLiteral("a"), 1}}, QString());
        // exec() does not return until the dialog closes, so the closing is queued first and runs
        // once the dialog's event loop has started.
        QTimer::singleShot(0, &dialog, [&dialog, viaButton] {
            if (viaButton)
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
            else
                dialog.close();
        });
        // Both ways of closing must give the same result, so a caller cannot mistake either for
        // acceptance.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestBreakdownDialog)
#include "tst_breakdowndialog.moc"
