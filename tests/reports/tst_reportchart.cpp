/*
 * Checks the report chart from the painter's arithmetic up to the page that shows it. The first
 * part builds small reports by hand, paints them without a page and compares value ranges, target
 * positions and single pixels with figures worked out from the layout. The second part opens
 * ReportsPage on temporary databases and checks theme changes, the paper version, the details
 * table and the tooltips, driven by mouse events sent straight to the chart's viewport. Hover
 * targets link the two parts: the painter returns them with the image, and the page looks them up
 * under the mouse.
 */
#include "common/Money.h"
#include "common/ThemeColors.h"
#include "data/DatabaseSession.h"
#include "reports/ReportChart.h"
#include "reports/ReportsPage.h"
#include "widgets/PageConnection.h"

#include "ReportFixtures.h"
#include "support/ThemePalettes.h"

#include <QApplication>

#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace {

// Taken from the fixed paper palette, so exact pixel colours do not depend on the desktop's theme.
ThemeColors::ChartColours paperColours()
{
    return ThemeColors::chartColours(ThemeColors::paperPalette());
}

// Finds light text on a dark ground: one bright pixel is enough to raise the result. The area has
// to lie inside the image, its last row and column are included, and an empty area gives 0.
int lightestIn(const QImage& image, const QRect& area)
{
    int lightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lightest = std::max(lightest, image.pixelColor(x, y).lightness());
    return lightest;
}

// The counterpart for dark text on a light ground; an empty area gives 255.
int darkestIn(const QImage& image, const QRect& area)
{
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    return darkest;
}

// Takes the first pixmap item in the scene, so it relies on the page showing its chart as one
// picture; without a pixmap the image is null.
QImage shownChart(ReportsPage& page)
{
    for (QGraphicsItem* item : page.chartScene()->items())
        if (auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(item))
            return pixmap->pixmap().toImage();
    return QImage();
}

// Goes past the page and its palette, so size, positions and colours follow from the arguments
// alone.
ReportChart::Chart onPaper(const ReportData& report, const QString& kind, const QSize& viewport)
{
    return ReportChart::paintChart(report, kind, viewport, paperColours());
}

// Payweeks start at 01/03/2025 and run in steps of seven days, so week 1 is 01/10/2025 and week 2
// is 01/17/2025. Names and values are paired by index, so values needs at least as many lists as
// there are names.
ReportData makeReport(const QStringList& names, const QList<QList<double>>& values, int weeks)
{
    ReportData report;
    report.title = QStringLiteral("Test");
    for (int i = 0; i < weeks; ++i)
        report.payweeks << QDate(2025, 1, 3).addDays(7 * i).toString(QStringLiteral("MM/dd/yyyy"));
    for (int s = 0; s < names.size(); ++s)
        report.series.insert(names.at(s), values.at(s));
    return report;
}

QList<double> constant(int count, double value)
{
    return QList<double>(count, value);
}

const QSize kSmallViewport(100, 100); // gives the smallest image, 760 x 620

// A cell without an item reads as a visible marker, so a failed comparison shows it instead of
// crashing on a null pointer.
QString cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// sendEvent delivers the move before it returns, so the page's hover state can be checked on the
// next line. The real mouse pointer does not move.
void moveMouse(QWidget* viewport, const QPointF& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

class TestReportChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueText_data()
    {
        QTest::addColumn<bool>("currency");
        QTest::addColumn<bool>("miles");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The half tells the rounding rules apart: rounding to the nearest even number would give
        // 1,234.
        QTest::newRow("miles half rounds up") << false << true << 1234.5 << "1,235";
        QTest::newRow("negative miles half rounds away from zero") << false << true << -0.5 << "-1";
        // With both flags set the value must lose its decimals and carry no dollar sign.
        QTest::newRow("miles win over currency") << true << true << 10.4 << "10";
        // 1300 / 600 is 2.1666..., the same quotient that the weighted row of the details table
        // shows further down.
        QTest::newRow("currency") << true << false << 1300.0 / 600.0 << "$2.17";
        QTest::newRow("negative currency") << true << false << -12.5 << "-$12.50";
        QTest::newRow("large currency is grouped") << true << false << 123456.0 << "$123,456.00";
        QTest::newRow("plain number") << false << false << 3.14159 << "3.14";
    }
    void valueText()
    {
        QFETCH(bool, currency);
        QFETCH(bool, miles);
        QFETCH(double, value);
        QFETCH(QString, text);
        ReportData report;
        report.isCurrency = currency;
        report.isMiles = miles;
        QCOMPARE(ReportChart::valueText(report, value), text);
    }

    void tooltipsAndDescriptions()
    {
        ReportData report = makeReport({QStringLiteral("Total Miles")}, {{1234.5}}, 1);
        report.isMiles = true;
        QCOMPARE(ReportsPage::pointTooltip(report, QStringLiteral("Total Miles"), 0, 1234.5),
                 QStringLiteral("Total Miles\nPayweek: 01/03/2025\nValue: 1,235"));
        // Index 3 lies beyond the report's single payweek; the date then stays empty and the value
        // is still shown.
        QCOMPARE(ReportsPage::pointTooltip(report, QStringLiteral("Total Miles"), 3, 2.0),
                 QStringLiteral("Total Miles\nPayweek: \nValue: 2"));
        // The lower-case name has to find the same text, so the lookup may not depend on case.
        QCOMPARE(ReportsPage::metricDescription(QStringLiteral("total revenue cpm")),
                 totalRevenueCpmDefinition());
        QCOMPARE(ReportsPage::metricDescription(QStringLiteral("Net Revenue")),
                 QStringLiteral("Total Revenue - Total Cost"));
        // A name without a description of its own falls back to a general sentence with the name
        // in it.
        QCOMPARE(ReportsPage::metricDescription(QStringLiteral("Fuel")),
                 QStringLiteral("Reported value for Fuel"));
    }

    void valueRange_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("bars");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // Equal values have no spread to take a percentage of. A tenth of 5 would add just 0.5,
        // yet the range opens by 1 on both sides; compare the flat 500 in the last row, where a
        // tenth is 50.
        QTest::newRow("lines all 5 widen to 4..6") << QList<double>{5, 5, 5} << false << 4.0 << 6.0;
        // Bars grow from zero, so zero has to be one end of the range, and no padding is added
        // beyond the 5.
        QTest::newRow("bars all 5 run from zero") << QList<double>{5, 5} << true << 0.0 << 5.0;
        // Lowest and highest would both be 0 here, and a range without height cannot be used to
        // scale values, so it becomes -1 to 1.
        QTest::newRow("bars all zero") << QList<double>{0, 0} << true << -1.0 << 1.0;
        QTest::newRow("lines all zero") << QList<double>{0} << false << -1.0 << 1.0;
        // The spread is 50 and 12 percent of it is 6, which gives -20 - 6 = -26 and 30 + 6 = 36.
        QTest::newRow("lines padded by 12 percent") << QList<double>{-20, 30} << false << -26.0 << 36.0;
        QTest::newRow("bars keep zero in range") << QList<double>{-20, 30} << true << -20.0 << 30.0;
        QTest::newRow("bars all negative reach zero") << QList<double>{-4, -2} << true << -4.0 << 0.0;
        QTest::newRow("flat large value pads by a tenth") << QList<double>{500} << false << 450.0 << 550.0;
    }
    void valueRange()
    {
        QFETCH(QList<double>, values);
        QFETCH(bool, bars);
        QFETCH(double, low);
        QFETCH(double, high);
        const ReportData report = makeReport({QStringLiteral("A")}, {values}, int(values.size()));
        const ReportChart::ValueRange range = ReportChart::valueRange(report, bars);
        QCOMPARE(range.min, low);
        QCOMPARE(range.max, high);
    }

    void barGeometryOf52Weeks()
    {
        // The values run from 100 to 151, so even the lowest bar is tall enough for the pixel
        // check near the baseline.
        QList<double> values;
        for (int i = 0; i < 52; ++i)
            values << 100.0 + i;
        const ReportData report = makeReport({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                             {values, values, values}, 52);
        const ReportChart::Chart chart = onPaper(report, QStringLiteral("rev_cost_net"), kSmallViewport);
        QCOMPARE(chart.image.size(), QSize(760, 620));
        // The margins follow from the numbers: 86 left, 54 above, 760 - 86 - 638 = 36 right and
        // 620 - 54 - 416 = 150 below.
        QCOMPARE(chart.plot, QRectF(86, 54, 638, 416));
        QVERIFY(chart.bars);
        // Targets are stored series by series, 52 weeks each, which is why s * 52 + i finds one
        // below.
        QCOMPARE(chart.targets.size(), 3 * 52);

        const double slot = 638.0 / 52;   // 12.27
        const double group = 14.0;        // 0.76 * slot is below the minimum
        const double barStep = group / 3; // 4.67, bars 3.67 wide
        for (int s = 0; s < 3; ++s) {
            // First, middle and last week are enough to catch both a wrong start and an error that
            // grows along the axis.
            for (int i : {0, 25, 51}) {
                const QRectF area = chart.targets.at(s * 52 + i).area;
                // The group is centred in its week's slot and the bars follow from its left edge.
                // For series 0 in week 0 that is 86 + 6.13 - 7 = 85.13, and with half of the 3.67
                // pixel bar the centre comes to about 86.97. The last pixel of each step is the
                // gap to the next bar.
                const double barLeft = 86 + (i + 0.5) * slot - group / 2 + s * barStep;
                QVERIFY2(qAbs(area.center().x() - (barLeft + (barStep - 1) / 2)) < 1e-9,
                         qPrintable(
                             QStringLiteral("series %1 week %2 at %3").arg(s).arg(i).arg(area.center().x())));
                // a 3.67 pixel bar grown by 8 on each side is still narrower than 24, so it is widened
                QCOMPARE(area.width(), 24.0);
                // The plot ends at 54 + 416 = 470, where zero lies; the extra 8 pixels let the
                // mouse hit slightly below the bar.
                QCOMPARE(area.bottom(), 470.0 + 8);
                // Ten pixels above the baseline the bar must cover the plot's background. Even the
                // value 100 in a range up to 151 is about 275 pixels high, so this holds for all
                // the sampled weeks.
                QVERIFY(chart.image.pixelColor(int(area.center().x()), 460) != QColor(250, 250, 250));
            }
        }
    }

    void singlePayweekLineMarkerSitsInTheMiddle()
    {
        const ReportData report = makeReport({QStringLiteral("A"), QStringLiteral("B")}, {{2.0}, {3.0}}, 1);
        const ReportChart::Chart chart = onPaper(report, QStringLiteral("cpms"), kSmallViewport);
        QVERIFY(!chart.bars);
        QCOMPARE(chart.targets.size(), 2);
        for (const ReportChart::HoverTarget& target : chart.targets) {
            // One week takes the whole plot width as its slot, so its middle is 86 + 319 = 405;
            // spacing computed from the number of gaps between weeks would divide by zero here.
            QCOMPARE(target.area.center().x(), 86 + 638 * 0.5);
            QCOMPARE(target.area.size(), QSizeF(28, 28));
        }
        // y grows downwards, so the smaller value, 2.0, has the larger y.
        QVERIFY(chart.targets.at(0).area.center().y() > chart.targets.at(1).area.center().y());
    }

    void allZeroValuesLieOnTheMiddleZeroLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("centreY");
        // the range is -1 to 1, so zero is half way down the 416 pixel plot; a bar is 1 pixel high
        QTest::newRow("bars") << "miles" << 54 + 208 + 0.5;
        QTest::newRow("lines") << "cpms" << 54 + 208.0;
    }
    void allZeroValuesLieOnTheMiddleZeroLine()
    {
        QFETCH(QString, kind);
        QFETCH(double, centreY);
        const ReportData report = makeReport({QStringLiteral("A")}, {constant(3, 0.0)}, 3);
        const ReportChart::Chart chart = onPaper(report, kind, kSmallViewport);
        QCOMPARE(chart.range.min, -1.0);
        QCOMPARE(chart.range.max, 1.0);
        // Enlarging a target for the mouse must leave its centre where the mark is, so the centre
        // tells the height of the zero line: 262 for a line marker and 262.5 for the bar.
        for (const ReportChart::HoverTarget& target : chart.targets)
            QCOMPARE(target.area.center().y(), centreY);
    }

    void revenueAndMilesEachFollowTheirOwnAxis()
    {
        // revenue about three times the miles: on one axis the miles line would sit far below
        const ReportData report = makeReport({QStringLiteral("Total Miles"), QStringLiteral("Total Revenue")},
                                             {{1000.0, 2000.0, 1500.0}, {3000.0, 6000.0, 4500.0}}, 3);
        // Revenue is exactly three times the miles in every week. Once each series is scaled to
        // its own range, both fall on the same heights, and the check below allows half a pixel
        // between them.
        const ReportChart::Chart chart = onPaper(report, QStringLiteral("revenue_vs_miles"), kSmallViewport);
        QCOMPARE(chart.targets.size(), 6);
        for (int i = 0; i < 3; ++i) {
            // Three weeks per series: indexes 0 to 2 are the miles, 3 to 5 the revenue of the same
            // weeks.
            const ReportChart::HoverTarget& miles = chart.targets.at(i);
            const ReportChart::HoverTarget& revenue = chart.targets.at(3 + i);
            QVERIFY(std::fabs(miles.area.center().y() - revenue.area.center().y()) < 0.5);
            QVERIFY(chart.plot.contains(miles.area.center()));
        }
        // each tooltip speaks its own unit
        QVERIFY(chart.targets.at(1).text.endsWith(QStringLiteral("Value: 2,000")));
        QVERIFY(chart.targets.at(4).text.endsWith(QStringLiteral("Value: $6,000.00")));

        // the same series in another chart kind share one axis
        const ReportChart::Chart shared = onPaper(report, QStringLiteral("cpms"), kSmallViewport);
        // On one axis the values span 1000 to 6000, padded to 400 to 6600. The second week's 2000
        // and 6000 then lie about 268 pixels apart, well beyond the 50 asked for.
        QVERIFY(shared.targets.at(1).area.center().y() > shared.targets.at(4).area.center().y() + 50);
    }

    void lineChartLeavesTheAreaUnderItsPathUnfilled()
    {
        // up and down again: a brush would fill the triangle between the path and its closing chord
        const ReportData report = makeReport({QStringLiteral("A")}, {{0.0, 10.0, 0.0}}, 3);
        // The range is padded to -1.2 to 11.2, so the peak lies at y of about 94 and the zero
        // points at about 430. The middle week is at x = 405, so both sampled pixels sit straight
        // below the peak, inside the triangle a fill would cover.
        const ReportChart::Chart chart = onPaper(report, QStringLiteral("cpms"), kSmallViewport);
        QCOMPARE(chart.image.pixelColor(405, 320), QColor(250, 250, 250));
        QCOMPARE(chart.image.pixelColor(405, 360), QColor(250, 250, 250));
        // while the line itself is painted
        const QPointF apex = chart.targets.at(1).area.center();
        QCOMPARE(chart.image.pixelColor(apex.toPoint() + QPoint(0, 4)), paperColours().seriesColour(0));
    }

    void biggerViewportGivesBiggerImage()
    {
        const ReportData report = makeReport({QStringLiteral("A")}, {{1.0}}, 1);
        const ReportChart::Chart chart = onPaper(report, QStringLiteral("miles"), QSize(1208, 908));
        // The image is 8 pixels smaller than the viewport both ways once that exceeds the minimum.
        // The margins do not grow with it: 1200 - 86 - 36 = 1078 and 900 - 54 - 150 = 696.
        QCOMPARE(chart.image.size(), QSize(1200, 900));
        QCOMPARE(chart.plot, QRectF(86, 54, 1078, 696));
    }

    void darkThemeChartAndWhitePaper()
    {
        // Has to be in place before the page is made, so that its first chart is already painted
        // in dark colours.
        ThemePalettes::AppPaletteScope theme(ThemePalettes::dark());
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("01/03/2025"), 500, 1000);
        addReportTrip(fx.trips(), QStringLiteral("B"), QStringLiteral("01/10/2025"), 100, 300);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        const QImage screen = shownChart(page);
        QVERIFY(!screen.isNull());
        // the screen's chart is dark, with its title in light text
        QVERIFY(screen.pixelColor(4, 4).lightness() < 60);
        // The title band, rows 14 to 43; it returns doubled as rows 28 to 87 when the paper chart
        // is checked.
        QVERIFY(lightestIn(screen, QRect(0, 14, screen.width(), 30)) > 200);

        // back to a light theme while the page is open: the chart follows
        page.setPalette(ThemePalettes::light());
        QVERIFY(shownChart(page).pixelColor(4, 4).lightness() > 200);

        const QImage paper = page.paperChart();
        // The paper chart has twice the pixels both ways, so positions taken from the screen have
        // to be doubled.
        QCOMPARE(paper.size(), screen.size() * 2);
        // Paper gets pure white while the application's palette is still the dark one.
        QCOMPARE(paper.pixelColor(4, 4), QColor(Qt::white));
        QVERIFY(darkestIn(paper, QRect(0, 28, paper.width(), 60)) < 60);
    }

    void emptyReportShowsNoData()
    {
        TestDatabases fx;
        // One real trip gives the page hover targets first, so the later check that they are gone
        // proves that the empty report cleared them.
        addReportTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("02/07/2025"), 100, 300);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        // The year matters further down: it is part of the message in the empty table, although
        // the empty report does not carry it.
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("reportYearCombo"))->currentText(),
                 QStringLiteral("2025"));
        QVERIFY(!page.hoverTargets().isEmpty());

        ReportData empty;
        empty.title = QStringLiteral("Compare CPMs");
        const ReportChart::Chart chart = onPaper(empty, QStringLiteral("cpms"), kSmallViewport);
        QVERIFY(!chart.hasData);
        QVERIFY(chart.targets.isEmpty());
        bool textInMiddle = false;
        // Looks along the middle row of the 620 pixel high image, 50 pixels to either side of x =
        // 380, for a dark stroke of the message. It stops at the first one.
        for (int x = 330; x < 430 && !textInMiddle; ++x)
            textInMiddle = chart.image.pixelColor(x, 310).lightness() < 128;
        QVERIFY(textInMiddle);

        // Chart and table are filled by separate calls, so both are needed to bring the page into
        // its empty state.
        page.renderChart(empty);
        page.fillReportTable(empty);
        QVERIFY(page.hoverTargets().isEmpty());
        // One item means that the former chart was removed and not just covered by the new one.
        QCOMPARE(page.chartScene()->items().size(), 1);
        QCOMPARE(page.chartScene()->sceneRect(), QRectF(0, 0, 760, 620));
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Details"));
        QCOMPARE(cell(table, 0, 0), QStringLiteral("Compare CPMs - Year 2025: No data."));
    }

    void weightedCostPerMileRow()
    {
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("01/03/2025"), 500, 1000);
        addReportTrip(fx.trips(), QStringLiteral("B"), QStringLiteral("01/10/2025"), 100, 300);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        // The payweek column and three CPM columns, for the report kind the page starts with.
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Total Revenue CPM ($/mi)"));
        // the mark beside an explained header is a painted icon, not a glyph a font may lack
        for (int c = 1; c < table->columnCount(); ++c) {
            const QIcon mark = table->horizontalHeaderItem(c)->icon();
            QVERIFY(!mark.isNull());
            const QImage drawn = mark.pixmap(16).toImage();
            // Counts pixels that are more than half opaque, so soft edges do not add to the
            // figure.
            int inked = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    inked += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
            // An empty icon fails the lower limit and a filled block the upper one; at 16 x 16 the
            // count has to lie between 21 and 127.
            QVERIFY2(inked > 20 && inked < drawn.width() * drawn.height() / 2,
                     qPrintable(QString::number(inked)));
        }
        QVERIFY(table->horizontalHeaderItem(0)->icon().isNull());
        QCOMPARE(table->horizontalHeaderItem(1)->toolTip(), cpmDefinition());
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(cell(table, 0, 2), QStringLiteral("$2.00/mi"));
        QCOMPARE(cell(table, 1, 2), QStringLiteral("$3.00/mi"));
        QCOMPARE(cell(table, 2, 0), QStringLiteral("Weighted Avg"));
        QCOMPARE(
            table->item(2, 0)->toolTip(),
            QStringLiteral("Total dollars across displayed weeks \u00F7 Total miles across displayed weeks"));
        // 1300 dollars over 600 miles, not the plain mean of 2.50
        QCOMPARE(cell(table, 2, 2), QStringLiteral("$2.17/mi"));

        // a week without miles shows zero and leaves the weighted row alone
        addReportTrip(fx.trips(), QStringLiteral("C"), QStringLiteral("01/17/2025"), 0, 450);
        // The new week sorts in before the summary, so it takes row 2 and the weighted row moves
        // to row 3.
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("refreshReportButton")),
                          Qt::LeftButton);
        QCOMPARE(table->rowCount(), 4);
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(cell(table, 2, c), QStringLiteral("$0.00/mi"));
        // The week's 450 dollars are left out together with its missing miles; counting them would
        // give 1750 / 600, or $2.92/mi.
        QCOMPARE(cell(table, 3, 2), QStringLiteral("$2.17/mi"));
        QCOMPARE(table->item(3, 2)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("01/03/2025"));
    }

    void plainAverageRow()
    {
        DatabaseSession pageSession;
        // The session has no database; the table is filled from the handmade report alone.
        ReportsPage page{&pageSession};
        auto* kinds = page.findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        // fillReportTable takes no kind as an argument, so the page's own choice is set before the
        // call.
        kinds->setCurrentIndex(kinds->findData(QStringLiteral("miles")));
        ReportData report = makeReport({QStringLiteral("Loaded Miles"), QStringLiteral("Total Miles")},
                                       {{1234.5, -0.5}, {10.0, 20.0}}, 2);
        report.title = QStringLiteral("Miles (Loaded / Empty / Total)");
        report.isMiles = true;
        page.fillReportTable(report);
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("reportDetailsTable"));
        QCOMPARE(cell(table, 0, 1), QStringLiteral("1,235"));
        QCOMPARE(cell(table, 1, 1), QStringLiteral("-1"));
        QCOMPARE(cell(table, 2, 0), QStringLiteral("Average"));
        // The plain average needs no explanation, unlike the weighted one, whose first cell
        // carries the formula.
        QVERIFY(table->item(2, 0)->toolTip().isEmpty());
        // (1234.5 - 0.5) / 2 = 617, and (10 + 20) / 2 = 15 in the next column.
        QCOMPARE(cell(table, 2, 1), QStringLiteral("617"));
        QCOMPARE(cell(table, 2, 2), QStringLiteral("15"));
        QCOMPARE(table->horizontalHeaderItem(1)->toolTip(),
                 QStringLiteral("Total loaded miles for displayed payweeks"));
    }

    void hoverTooltips()
    {
        TestDatabases fx;
        // the weeks' revenue comes from settlement lines that their expenses cancel: the Total Revenue
        // CPM line stands alone above the Trip and Net lines at zero
        const QList<std::pair<QString, double>> weeks{{QStringLiteral("01/03/2025"), 500},
                                                      {QStringLiteral("01/10/2025"), 100},
                                                      {QStringLiteral("01/17/2025"), 400}};
        const QList<double> revenue{1000, 300, 600};
        // The trips bring miles but no revenue. Revenue and expense lines of equal size cancel
        // out, so net stays at zero while total revenue per mile is 1000 / 500 = 2.00, 300 / 100 =
        // 3.00 and 600 / 400 = 1.50.
        for (int i = 0; i < weeks.size(); ++i) {
            addReportTrip(fx.trips(), QString::number(i), weeks.at(i).first, weeks.at(i).second, 0);
            addSettlementLine(fx.trips(), weeks.at(i).first, QStringLiteral("revenue"), revenue.at(i));
            addSettlementLine(fx.trips(), weeks.at(i).first, QStringLiteral("expense"), revenue.at(i));
        }
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        page.resize(1000, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Painted again after the window is on screen, because the chart's size follows the
        // viewport; targets from before would belong to another layout.
        page.refresh();
        QGraphicsView* view = page.chartView();
        QWidget* viewport = view->viewport();
        // Three lines over three weeks, stored line by line, so indexes 3 to 5 belong to the
        // second line.
        QCOMPARE(page.hoverTargets().size(), 9);

        // the Total Revenue CPM markers of the first and second week
        const ReportChart::HoverTarget first = page.hoverTargets().at(3);
        const ReportChart::HoverTarget second = page.hoverTargets().at(4);
        QCOMPARE(first.text, QStringLiteral("Total Revenue CPM\nPayweek: 01/03/2025\nValue: $2.00/mi"));
        // Targets are kept in scene coordinates while mouse events use those of the viewport, so
        // positions have to be converted before they are sent.
        const QPointF firstPos = view->mapFromScene(first.area.center());
        const QPointF secondPos = view->mapFromScene(second.area.center());

        // A few pixels off the centre, to show that the whole area answers and that the tooltip's
        // rectangle follows the mouse and not the marker.
        moveMouse(viewport, firstPos + QPointF(3, 2));
        QCOMPARE(page.hoverText(), first.text);
        // The hover text is set during the event, but the tooltip window may appear later, hence
        // the waiting check.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), first.text);
        QVERIFY(page.tooltipTimer()->isActive());
        QCOMPARE(page.tooltipTimer()->interval(), 1200);
        // A rectangle of 72 x 56 centred on the mouse, so its corner lies 36 to the left and 28
        // above.
        QCOMPARE(page.tooltipRect(),
                 QRect((firstPos + QPointF(3, 2)).toPoint() - QPoint(36, 28), QSize(72, 56)));

        // Goes straight from one marker to the next, so the text has to change without the tooltip
        // being hidden in between.
        moveMouse(viewport, secondPos);
        QCOMPARE(page.hoverText(), second.text);
        QCOMPARE(QToolTip::text(), second.text);

        // just outside every target's search area but within the kept area, the tooltip stays
        const QPointF aside = secondPos + QPointF(0, 30);
        // A marker's area reaches 14 pixels from its centre and the search adds another 14, so 30
        // below the centre is just past the 28. The loop makes sure that no other target catches
        // the point either.
        bool inAnySearch = false;
        for (const ReportChart::HoverTarget& target : page.hoverTargets())
            inAnySearch = inAnySearch ||
                          target.area.adjusted(-14, -14, 14, 14).contains(view->mapToScene(aside.toPoint()));
        QVERIFY(!inAnySearch);
        {
            moveMouse(viewport, aside);
            QCOMPARE(page.hoverText(), second.text);
            QVERIFY(page.tooltipTimer()->isActive());
        }

        // far from every marker: hidden
        moveMouse(viewport, QPointF(5, 5));
        QVERIFY(page.hoverText().isEmpty());
        QVERIFY(!page.tooltipTimer()->isActive());
        QTRY_VERIFY(!QToolTip::isVisible());

        // The tooltip has to be visible again first, otherwise the leave event would have nothing
        // to hide.
        moveMouse(viewport, firstPos);
        QTRY_VERIFY(QToolTip::isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport, &leave);
        QVERIFY(page.hoverText().isEmpty());
        // The rectangle has to be cleared with the text, or a later move inside the old area could
        // still count as staying on the tooltip.
        QVERIFY(page.tooltipRect().isEmpty());
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void timerShowsTheTooltipAgain()
    {
        TestDatabases fx;
        addReportTrip(fx.trips(), QStringLiteral("A"), QStringLiteral("01/03/2025"), 500, 1000);
        DatabaseSession pageSession;
        pageSession.setTripsPath(fx.tripsPath());
        ReportsPage page{&pageSession};
        QVERIFY(page.connection()->ensureOpen());
        page.resize(1000, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const ReportChart::HoverTarget target = page.hoverTargets().at(0);
        moveMouse(page.chartView()->viewport(), page.chartView()->mapFromScene(target.area.center()));
        QTRY_VERIFY(QToolTip::isVisible());
        // Hides the tooltip behind the page's back: the mouse has not moved, so the page still
        // regards the target as hovered.
        QToolTip::hideText();
        // Waits until it is really gone; otherwise the next check could pass on the old tooltip.
        QTRY_VERIFY(!QToolTip::isVisible());
        // Nothing but the repeating timer can bring it back here. At an interval of 1200 ms, 4000
        // ms leave room for three rounds.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 4000);
        QCOMPARE(QToolTip::text(), target.text);

        // a new chart forgets the hover state
        page.refresh();
        // The old target belongs to a chart that no longer exists, so a timer left running would
        // bring up its text over the new one.
        QVERIFY(page.hoverText().isEmpty());
        QVERIFY(!page.tooltipTimer()->isActive());
    }
};

QTEST_MAIN(TestReportChart)
#include "tst_reportchart.moc"
