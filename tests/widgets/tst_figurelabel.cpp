/*
 * Checks that FigureLabel keeps the width its widest text needed and still shows each new text
 * whole. Column puts one label into a widget of fixed width inside a larger window; the tests then
 * change the text, the font or the width, let the layouts catch up through settle() and measure
 * the label. The measure comes from the label's own font: a wrapped text must get exactly the
 * height it needs, an unwrapped one at least its width.
 */
#include "widgets/FigureLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A figure line in a column of fixed width, as an editor's totals sit below its table.
struct Column
{
    // Comes first because the two members below are built as its child and grandchild, in the
    // order of declaration. It also owns them: they are deleted with it.
    QWidget outer;
    QWidget* inner = new QWidget(&outer);
    FigureLabel* figures = new FigureLabel(QString(), inner);

    Column(bool wrap, const QString& text, int width)
    {
        figures->setWordWrap(wrap);
        figures->setText(text);
        auto* innerLayout = new QVBoxLayout(inner);
        innerLayout->addWidget(figures);
        // The stretch takes the spare height, so the label gets only the height it asks for.
        // Without it the label could be given the rest of the column, and the height checks would
        // measure the window.
        innerLayout->addStretch(1);
        auto* outerLayout = new QHBoxLayout(&outer);
        outerLayout->setContentsMargins(0, 0, 0, 0);
        outerLayout->addWidget(inner);
        outerLayout->addStretch(1);
        inner->setFixedWidth(width);
        outer.resize(width + 300, 400);
        outer.show();
        settle();
    }
    static void settle()
    {
        // One round may not be enough, as handling a layout request can post further ones to the
        // parent widgets; the sizes are read only after several rounds.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The height the text needs when wrapped at the label's present inner width. The 100000 is
    // merely a height no text here reaches, so that only the width limits the lines.
    int textHeight(const QString& text) const
    {
        const QFontMetrics metrics(figures->font());
        return metrics
            .boundingRect(QRect(0, 0, figures->contentsRect().width(), 100000),
                          Qt::AlignLeft | Qt::TextWordWrap, text)
            .height();
    }
};

} // namespace

class TestFigureLabel : public QObject
{
    Q_OBJECT

private slots:
    void widthNeverShrinksAndTextShowsWhole_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("hidden"); // the text comes while its tab is in the back
        const QString fuel =
            QStringLiteral("Fuel totals: Rows 12 | Cost $1,234.56 | Discount $12.34 | Net "
                           "$1,222.22 | Gallons 345.678 | Truck avg $3.5360/gal | Reefer avg n/a");
        const struct
        {
            const char* name;
            bool wrap;
            QString before;
            QString after;
        } cases[] = {
            {"same width", false, QStringLiteral("25.00 - 29.00"), QStringLiteral("31.50 - 36.25")},
            {"narrower", false, QStringLiteral("$1,234.56 - $2,345.67"), QStringLiteral("$0.00")},
            {"wider", false, QStringLiteral("0.00"), QStringLiteral("$12,345.67 - $23,456.78")},
            {"wrapped, still one line", true, QStringLiteral("Stops: Rows 2 | Total Hours 10.00"),
             QStringLiteral("Stops: Rows 3 | Total Hours 31.25")},
            {"wrapped, more lines", true, QStringLiteral("Stops: Rows 2"), fuel},
            {"wrapped, fewer lines", true, fuel, QStringLiteral("Fuel totals: no rows")},
        };
        // Each of the six cases runs twice, visible and hidden, which makes twelve rows.
        for (const auto& c : cases)
            for (const bool hidden : {false, true})
                QTest::addRow("%s%s", c.name, hidden ? ", set while hidden" : "")
                    << c.wrap << c.before << c.after << hidden;
    }

    void widthNeverShrinksAndTextShowsWhole()
    {
        QFETCH(bool, wrap);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, hidden);
        Column column(wrap, before, 260);
        // The constructor has already settled the layout, so these are the final sizes for the
        // first text.
        const int widthBefore = column.figures->width();
        const int minimumBefore = column.figures->minimumSizeHint().width();
        // A layout leaves hidden widgets alone, so the new text has to be measured again when the
        // column comes back.
        if (hidden)
            column.inner->hide();
        column.figures->setText(after);
        QCOMPARE(column.figures->text(), after);
        Column::settle();
        if (hidden) {
            column.inner->show();
            Column::settle();
        }
        // a shorter figure keeps the room the longer one had: the fields beside it stay where they are
        QVERIFY(column.figures->minimumSizeHint().width() >= minimumBefore);
        if (!wrap)
            QVERIFY(column.figures->width() >= widthBefore);
        // whichever way, the whole text has room: nothing is cut off
        if (wrap) {
            // Equal, not just at least: going from the long fuel line to "Fuel totals: no rows"
            // must also give the extra lines back.
            QCOMPARE(column.figures->height(), column.textHeight(after));
        } else {
            QVERIFY(column.figures->width() >= QFontMetrics(column.figures->font()).horizontalAdvance(after));
        }
    }

    // Beside other fields in a row, as the trip hours sit beside their caption: the line stays as wide
    // as its widest figure while shorter ones come and go.
    void fieldsBesideAShorterFigureStayInPlace()
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* figures = new FigureLabel(QStringLiteral("$12,345.67 - $23,456.78"), &row);
        auto* after = new QLabel(QStringLiteral("Net / Hour:"), &row);
        layout->addWidget(figures);
        layout->addWidget(after);
        // The stretch takes what is left of the 600 pixels, so the caption moves only when the
        // figure label changes its width.
        layout->addStretch(1);
        row.resize(600, 60);
        row.show();
        Column::settle();
        const int x = after->x();
        // The empty text belongs here too: even with nothing to show, the label holds the room of
        // "$12,345.67 - $23,456.78".
        for (const QString& text : {QStringLiteral("$0.00"), QString(), QStringLiteral("1.00 - 2.00")}) {
            figures->setText(text);
            Column::settle();
            QCOMPARE(after->x(), x);
        }
    }

    void aNewWidthWrapsTheTextAgain()
    {
        const QString text =
            QStringLiteral("Cost totals: Rows 4 | Total Cost $2,234.50 | and a few more words");
        Column column(true, text, 420);
        const int wide = column.figures->height();
        // Going from 420 to 120 pixels forces more lines though the text stays the same, so a
        // height kept from the last setText() would be too small.
        column.inner->setFixedWidth(120);
        Column::settle();
        QVERIFY(column.figures->height() > wide);
        QCOMPARE(column.figures->height(), column.textHeight(text));
    }

    void aLargerFontMeasuresAgain()
    {
        Column column(false, QStringLiteral("$1,234.56"), 300);
        const int before = column.figures->sizeHint().width();
        QFont font = column.figures->font();
        // At twice the size the same text needs more room, so a width remembered from the old font
        // would cut it off.
        font.setPointSize(font.pointSize() * 2);
        column.figures->setFont(font);
        Column::settle();
        QVERIFY(column.figures->sizeHint().width() > before);
        QVERIFY(column.figures->width() >= QFontMetrics(font).horizontalAdvance(QStringLiteral("$1,234.56")));
    }
};

QTEST_MAIN(TestFigureLabel)
#include "tst_figurelabel.moc"
