/*
 * Paints a line chart widget into an image and checks it by counting pixels per colour.
 * makeChart() sets the palette, size and visibility, render() takes the picture, and countInk()
 * and inkBounds() look for frame, text or line pixels in a rectangle. The tooltip tests send mouse
 * events straight to the widget and read the application-wide QToolTip text. Tooltip and saved UI
 * scale outlive a single test, so init() resets both first, and the expected pixel positions
 * follow from the layout at 100 %.
 */
#include "totals/SharedLineChartWidget.h"

#include "common/AppSettings.h"
#include "common/Money.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// Each value stands for one palette role set in usePlainPalette(): Frame is Mid (red), Text is
// Text (blue), Line is Highlight (green). The two must change together.
enum class Ink { Frame, Text, Line };

// distinct palette colours, so a pixel tells what drew it
void usePlainPalette(QWidget& widget)
{
    QPalette palette = widget.palette();
    // White has three equal channels, so isInk() never counts the background as ink.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Mid, QColor(255, 0, 0));
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    palette.setColor(QPalette::Highlight, QColor(0, 255, 0));
    widget.setPalette(palette);
}

bool isInk(QRgb rgb, Ink ink)
{
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    // One channel must lead both others by more than 60, which also catches antialiased edges:
    // pure red at 25 % over white is (255, 191, 191), a lead of 64, and counts; at 20 % the lead
    // is 51 and does not.
    switch (ink) {
    case Ink::Frame:
        return r - g > 60 && r - b > 60;
    case Ink::Text:
        return b - r > 60 && b - g > 60;
    case Ink::Line:
        return g - r > 60 && g - b > 60;
    }
    return false;
}

int countInk(const QImage& image, const QRect& area, Ink ink)
{
    int count = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside becomes an empty rectangle
    // and the loops do not run.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += isInk(image.pixel(x, y), ink) ? 1 : 0;
    return count;
}

QRect inkBounds(const QImage& image, const QRect& area, Ink ink)
{
    // Starts as a null rectangle, which a union ignores, so the first hit sets the bounds. It
    // stays null without any ink, hence the isEmpty() checks in the tests.
    QRect bounds;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (isInk(image.pixel(x, y), ink))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QList<ChartPoint> series(const QList<double>& values)
{
    QList<ChartPoint> points;
    for (int i = 0; i < values.size(); ++i)
        points.append(ChartPoint{QStringLiteral("P%1").arg(i), values.at(i)});
    return points;
}

// 760 x 400 at 100 % gives the plot left 86, top 22, width 600, height 290
std::unique_ptr<SharedLineChartWidget> makeChart(const QList<ChartPoint>& points,
                                                 QSize size = QSize(760, 400))
{
    auto chart = std::make_unique<SharedLineChartWidget>(points);
    usePlainPalette(*chart);
    chart->resize(size);
    chart->show();
    return chart;
}

QImage render(QWidget& widget)
{
    // grab() paints at once, without waiting for the event loop. The tests use widget coordinates
    // as image coordinates, which needs a device pixel ratio of 1.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void moveMouse(QWidget& widget, QPoint pos)
{
    // A hover without buttons. sendEvent() returns after the widget has handled it, so the tooltip
    // text can be read right away; the real cursor stays where it is.
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(widget.mapToGlobal(pos)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

// Qt Test runs a slot with a matching _data slot once per row, and init() runs before each row.
class TestSharedLineChartWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // marginsFollowTheScale() saves 175, which would shift every position the other tests
        // expect.
        AppSettings::saveUiScalePercent(100);
        QToolTip::hideText();
        // hideText() takes effect after a short delay, so wait, or the last test's text could
        // still be read.
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    void emptySeriesShowsTextInFrame()
    {
        auto chart = makeChart({});
        QCOMPARE(chart->minimumHeight(), 260);
        const QImage image = render(*chart);
        const QRect text = inkBounds(image, image.rect(), Ink::Text);
        QVERIFY(!text.isEmpty());
        // The text is centred in the whole widget, 760 / 2 and 400 / 2, not in the plot, whose
        // centre is 386,167.
        QVERIFY2(qAbs(text.center().x() - 380) <= 3 && qAbs(text.center().y() - 200) <= 3,
                 qPrintable(
                     QStringLiteral("text centred at %1,%2").arg(text.center().x()).arg(text.center().y())));
        // The frame's sides lie at x 86 and 86 + 600 = 686; two pixels are probed because a line
        // on the edge may fall on either side of it.
        QVERIFY(countInk(image, QRect(85, 100, 2, 1), Ink::Frame) > 0);
        QVERIFY(countInk(image, QRect(685, 100, 2, 1), Ink::Frame) > 0);
        QCOMPARE(countInk(image, image.rect(), Ink::Line), 0);
        moveMouse(*chart, QPoint(380, 200));
        QVERIFY(QToolTip::text().isEmpty());
    }

    void singlePointIsCentredWithoutLine()
    {
        auto chart = makeChart({ChartPoint{QStringLiteral("01/03/2025"), 5.0}});
        const QImage image = render(*chart);
        // Starts above the plot's top at 22, because the only value is also the maximum and half
        // its marker sticks out over the edge.
        const QRect marker = inkBounds(image, QRect(86, 0, 600, 320), Ink::Line);
        QVERIFY(!marker.isEmpty());
        QVERIFY2(qAbs(marker.center().x() - 386) <= 1, qPrintable(QString::number(marker.center().x())));
        QVERIFY2(qAbs(marker.center().y() - 22) <= 1, qPrintable(QString::number(marker.center().y())));
        // A marker is this narrow; a line drawn to anywhere would widen the bounds.
        QVERIFY(marker.width() <= 10);
    }

    // where the dashed zero line lies: -1 when there is none
    void zeroLine_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("zeroRow");
        // Row = top 22 + 290 times the share of the range above zero: for -20..30 that is 30 / 50,
        // so 174 and row 196.
        QTest::newRow("-20 and 30: 40 % above the bottom") << QList<double>{-20, 30} << 22 + 174;
        QTest::newRow("zero alone: range -1..1, line through the middle") << QList<double>{0} << 22 + 145;
        QTest::newRow("all 5: zero is the bottom, no line") << QList<double>{5, 5} << -1;
        QTest::newRow("all negative: zero is the top, no line") << QList<double>{-3, -8} << -1;
    }
    void zeroLine()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, zeroRow);
        auto chart = makeChart(series(values));
        const QImage image = render(*chart);
        // text-coloured pixels inside the plot come only from the zero line
        const QRect inside(100, 25, 570, 284);
        if (zeroRow < 0) {
            QCOMPARE(countInk(image, inside, Ink::Text), 0);
            return;
        }
        const QRect bounds = inkBounds(image, inside, Ink::Text);
        // The dashes may start or end with a gap, so less than the full 570 pixels is accepted.
        QVERIFY(bounds.width() > 500);
        QVERIFY2(bounds.top() >= zeroRow - 1 && bounds.bottom() <= zeroRow,
                 qPrintable(QStringLiteral("rows %1..%2").arg(bounds.top()).arg(bounds.bottom())));
        // True only for the row with the lone zero, whose point sits at x 386, inside the 12
        // pixels probed.
        if (values.at(0) == 0) {
            // the points lie on the line
            QVERIFY(countInk(image, QRect(380, zeroRow - 3, 12, 6), Ink::Line) > 0);
        }
    }

    // 53 points over a 600-pixel plot: one label every 9 points
    void xLabelsThinned_data()
    {
        // 52 gaps over 600 pixels are about 11.5 each, so labels 9 points apart have some 104
        // pixels. Index 52 is no multiple of 9: the last point gets no label of its own.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("drawn");
        for (int index : {0, 9, 18, 27, 36, 45})
            QTest::addRow("label %d drawn", index) << index << true;
        for (int index : {1, 8, 10, 44, 46, 52})
            QTest::addRow("label %d skipped", index) << index << false;
    }
    void xLabelsThinned()
    {
        QFETCH(int, index);
        QFETCH(bool, drawn);
        QList<ChartPoint> points;
        // Only the point under test has a label, so text found below the plot can come from no
        // other point.
        for (int i = 0; i < 53; ++i)
            points.append(ChartPoint{i == index ? QStringLiteral("WWWWWW") : QString(), double(i % 7)});
        auto chart = makeChart(points);
        const QImage image = render(*chart);
        const QRect belowPlot(0, 22 + 290 + 12, 760, 400 - 324);
        QCOMPARE(countInk(image, belowPlot, Ink::Text) > 0, drawn);
    }

    void tooltipWithinRadius_data()
    {
        // The limit is a straight distance between 9 and 11 pixels. The diagonal row tells it from
        // a check per axis: 8 and 8 would each pass, but the root of 128 is 11.3.
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("shown");
        QTest::newRow("9 pixels right") << 9 << 0 << true;
        QTest::newRow("9 pixels below") << 0 << 9 << true;
        QTest::newRow("on the point") << 0 << 0 << true;
        QTest::newRow("11 pixels right") << 11 << 0 << false;
        QTest::newRow("8 and 8 diagonally is 11.3") << 8 << 8 << false;
    }
    void tooltipWithinRadius()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, shown);
        auto chart = makeChart({ChartPoint{QStringLiteral("01/10/2025"), 12.5}});
        render(*chart);
        // the single point sits at the plot's horizontal centre, at the top (the maximum)
        moveMouse(*chart, QPoint(386 + dx, 22 + dy));
        if (shown)
            QCOMPARE(QToolTip::text(), QStringLiteral("01/10/2025\n") + formatMoney(12.5));
        else
            QVERIFY(QToolTip::text().isEmpty());
    }

    void tooltipPicksNearestAndHidesOnLeave()
    {
        auto chart =
            makeChart({ChartPoint{QStringLiteral("first"), 0}, ChartPoint{QStringLiteral("second"), 0}});
        render(*chart);
        // Two zeros give the range -1..1, so both points lie at y 22 + 145 = 167, at x 86 and 686.
        // The pointer is 4 pixels from the second.
        moveMouse(*chart, QPoint(686 - 4, 167));
        QCOMPARE(QToolTip::text(), QStringLiteral("second\n") + formatMoney(0.0));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart.get(), &leave);
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    void marginsFollowTheScale()
    {
        AppSettings::saveUiScalePercent(175);
        auto chart = makeChart({}, QSize(800, 600));
        QCOMPARE(chart->minimumHeight(), 455);
        const QImage image = render(*chart);
        // Margins at 100 % times 1.75, fractions dropped: left 86 gives 150, top 22 gives 38,
        // right 760 - 686 = 74 gives 129, bottom 400 - 312 = 88 gives 154.
        const int left = 150, top = 38, right = 800 - 129, bottom = 600 - 154;
        QVERIFY(countInk(image, QRect(left - 1, 300, 2, 1), Ink::Frame) > 0);
        // Each edge is checked twice, ink on it and none 3 to 5 pixels further out, so a frame
        // with too small a margin fails as well.
        QCOMPARE(countInk(image, QRect(left - 5, 300, 3, 1), Ink::Frame), 0);
        QVERIFY(countInk(image, QRect(400, top - 1, 1, 2), Ink::Frame) > 0);
        QCOMPARE(countInk(image, QRect(400, top - 5, 1, 3), Ink::Frame), 0);
        QVERIFY(countInk(image, QRect(right - 1, 300, 2, 1), Ink::Frame) > 0);
        QCOMPARE(countInk(image, QRect(right + 3, 300, 3, 1), Ink::Frame), 0);
        QVERIFY(countInk(image, QRect(400, bottom - 1, 1, 2), Ink::Frame) > 0);
        QCOMPARE(countInk(image, QRect(400, bottom + 3, 1, 3), Ink::Frame), 0);
    }
};

QTEST_MAIN(TestSharedLineChartWidget)
#include "tst_sharedlinechartwidget.moc"
