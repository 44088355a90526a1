/*
 * Measures whether text and lines stand out enough from what they are drawn on, for a light theme,
 * a dark theme and printed paper. The contrast formula is first checked against known colour
 * pairs, since the later tests rely on it. Helpers then turn each palette into rows of text and
 * background colours, and one slot holds every such row to the same minimum ratio. The remaining
 * tests cover what a ratio alone can't show: that a dark chart really is dark, that paper ignores
 * the screen's theme, and that an adjusted colour keeps its hue.
 */
#include "common/ThemeColors.h"

#include "support/ThemePalettes.h"

#include <QApplication>
#include <QTest>

using namespace ThemeColors;

namespace {

struct MarkName
{
    RowMark mark;
    const char* name;
};

// A row mark gets its contrast test only through an entry here, so a mark added to the program
// needs one too. The name ends up in the test row's name and tells which tint failed.
const MarkName kMarkNames[] = {
    {RowMark::NeedsLook, "statement row to check"},
    {RowMark::Mended, "statement row put right"},
    {RowMark::AlreadyStored, "statement row stored"},
    {RowMark::Refused, "CSV row refused"},
    {RowMark::Duplicate, "CSV row already in the file"},
    {RowMark::ChooseTrip, "CSV row waiting for a trip"},
    {RowMark::Accepted, "CSV row taken"},
};

// Fills one row in the order text, then background. It must run after a data slot has added
// exactly those two QColor columns, or the values won't match the table.
void addPair(const QString& theme, const char* what, const QColor& text, const QColor& background)
{
    QTest::addRow("%s: %s", qPrintable(theme), what) << text << background;
}

void addChartRows(const QString& theme, const QPalette& palette)
{
    const ChartColours chart = chartColours(palette);
    addPair(theme, "report chart text on its background", chart.text, chart.background);
    addPair(theme, "report chart text on its plot", chart.text, chart.plot);
    // Series are tested by index, so a colour added to the chart gets its rows without a change
    // here. Each is held against both the plot and the background around it, where its axis text
    // stands.
    for (int s = 0; s < chart.series.size(); ++s) {
        // a series colour is also the text of its own axis
        QTest::addRow("%s: report chart series %d on its plot", qPrintable(theme), s)
            << chart.seriesColour(s) << chart.plot;
        QTest::addRow("%s: report chart series %d on its background", qPrintable(theme), s)
            << chart.seriesColour(s) << chart.background;
    }
}

} // namespace

class TestThemeColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contrastOfKnownPairs_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance. White is 1 and
        // black 0, which gives 1.05 / 0.05 = 21, the upper end of the scale.
        QTest::newRow("black on white is the most") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("a colour on itself is the least") << QColor(90, 40, 200) << QColor(90, 40, 200) << 1.0;
        // the grey that just misses 4.5 : 1 on white, and the one that just makes it
        QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("pure blue on white") << QColor(Qt::blue) << QColor(Qt::white) << 8.59;
    }
    void contrastOfKnownPairs()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        // The expected ratios are given to two decimals, so the comparison allows for a difference
        // under 0.01.
        QVERIFY2(qAbs(contrastRatio(first, second) - ratio) < 0.01,
                 qPrintable(QString::number(contrastRatio(first, second))));
        QCOMPARE(contrastRatio(second, first), contrastRatio(first, second));
    }

    // every colour the program sets, against the background it is drawn on, on a light and a dark theme
    void everyColourReads_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            const QPalette palette = ThemePalettes::named(theme);
            const QColor text = palette.color(QPalette::Text);
            for (const MarkName& mark : kMarkNames)
                addPair(theme, mark.name, text, rowTint(palette, mark.mark));
            // One warning colour serves three backgrounds, so it has to read on the window, the
            // plain rows and the alternate rows alike. A colour tuned for one of them could fail
            // on another.
            addPair(theme, "shortfall red on the window", warningColor(palette),
                    palette.color(QPalette::Window));
            addPair(theme, "shortfall red on a table row", warningColor(palette),
                    palette.color(QPalette::Base));
            addPair(theme, "shortfall red on an alternate row", warningColor(palette),
                    palette.color(QPalette::AlternateBase));
            addPair(theme, "link on a table row", linkColor(palette), palette.color(QPalette::Base));
            addPair(theme, "link on an alternate row", linkColor(palette),
                    palette.color(QPalette::AlternateBase));
            addChartRows(theme, palette);
            const LineChartColours totals = lineChartColours(palette);
            addPair(theme, "totals chart text", totals.text, totals.background);
            addPair(theme, "totals chart line", totals.line, totals.background);
        }
        // Paper has a palette of its own that doesn't depend on the theme, so its rows are added
        // once, outside the loop.
        addChartRows(QStringLiteral("paper"), paperPalette());
        const QPalette paper = paperPalette();
        addPair(QStringLiteral("paper"), "table text on its header", paper.color(QPalette::Text),
                paper.color(QPalette::Button));
        addPair(QStringLiteral("paper"), "the printed line", paper.color(QPalette::Dark),
                paper.color(QPalette::Base));
    }
    void everyColourReads()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const double ratio = contrastRatio(text, background);
        // A failure prints both colours and the measured ratio, enough to see how far the pair
        // falls short.
        QVERIFY2(ratio >= kReadableContrast, qPrintable(QStringLiteral("%1 on %2: %3 : 1")
                                                            .arg(text.name(), background.name())
                                                            .arg(ratio, 0, 'f', 2)));
    }

    void darkThemeGivesADarkChartWithLightLines()
    {
        // Relative luminance runs from 0 for black to 1 for white. Text that reads well on a light
        // chart would also pass the contrast test, so the darkness of the surfaces is checked by
        // itself.
        const ChartColours dark = chartColours(ThemePalettes::dark());
        QVERIFY(relativeLuminance(dark.background) < 0.05);
        QVERIFY(relativeLuminance(dark.plot) < 0.05);
        QVERIFY(relativeLuminance(dark.text) > 0.5);
        for (const QColor& series : dark.series)
            QVERIFY2(relativeLuminance(series) > relativeLuminance(dark.plot) * 4, qPrintable(series.name()));
        // the grid sits between the plot and its text, fainter than the zero line
        QVERIFY(relativeLuminance(dark.grid) > relativeLuminance(dark.plot));
        QVERIFY(relativeLuminance(dark.grid) < relativeLuminance(dark.zeroLine));
    }

    void paperStaysWhiteWhateverTheScreen()
    {
        // The scope object has a name so that it lives until the end of the test; as an unnamed
        // temporary it would be gone before paperPalette() is called.
        ThemePalettes::AppPaletteScope darkScreen(ThemePalettes::dark());
        const QPalette paper = paperPalette();
        QCOMPARE(paper.color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(paper.color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(paper.color(QPalette::Text), QColor(Qt::black));
        const ChartColours chart = chartColours(paper);
        QCOMPARE(chart.background, QColor(Qt::white));
        QCOMPARE(chart.text, QColor(Qt::black));
    }

    void readableOnKeepsAHueThatAlreadyReads()
    {
        // a colour that already reads is left as it is; one that does not keeps its hue
        const QColor blue(30, 90, 180);
        // On white this blue already has a ratio of about 6.6, so it must come back exactly as
        // given. On the dark grey below it has only about 2.4 and has to be changed.
        QCOMPARE(readableOn(blue, {QColor(Qt::white)}), blue);
        const QColor lifted = readableOn(blue, {QColor(35, 35, 35)});
        QVERIFY(contrastRatio(lifted, QColor(35, 35, 35)) >= kReadableContrast);
        // Lifting the colour all the way to white or grey would also give enough contrast, but
        // would make red and blue equal. More blue than red shows that the hue survived.
        QVERIFY(lifted.blue() > lifted.red());
    }
};

QTEST_MAIN(TestThemeColors)
#include "tst_themecolors.moc"
