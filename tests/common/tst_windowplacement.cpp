/*
 * Feeds WindowPlacement::placeOnScreens a saved window rectangle with a list of screens and
 * compares the rectangle it gives back. A window well on a screen comes back untouched; otherwise
 * it is centred on the screen that is left, and shrunk first if it is too large. With no screens
 * to judge by, the saved rectangle stands.
 */
#include "common/WindowPlacement.h"

#include <QtTest>

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void placesOntoAScreenThatExists_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QRect laptop(0, 0, 1366, 740);
        const QRect right(1366, 0, 1920, 1050);
        QTest::newRow("on the laptop stays")
            << QRect(100, 80, 900, 600) << QList<QRect>{laptop} << QRect(100, 80, 900, 600);
        QTest::newRow("on the second monitor while plugged in stays")
            << QRect(1500, 100, 1000, 700) << QList<QRect>{laptop, right} << QRect(1500, 100, 1000, 700);
        // Centring gives x = (1366 - 1000) / 2 = 183 and y = (740 - 700) / 2 = 20.
        QTest::newRow("second monitor unplugged: centred on the laptop")
            << QRect(1500, 100, 1000, 700) << QList<QRect>{laptop} << QRect(183, 20, 1000, 700);
        QTest::newRow("larger than the screen left: shrunk to it")
            << QRect(2000, 0, 1900, 1000) << QList<QRect>{laptop} << QRect(0, 0, 1366, 740);
        QTest::newRow("title bar above the screen: moved")
            << QRect(100, -300, 800, 600) << QList<QRect>{laptop} << QRect(283, 70, 800, 600);
        // From x = 1300 just 66 of the window's 800 pixels reach onto the 1366 wide laptop, so it
        // is moved as if it were off the screen.
        QTest::newRow("a sliver at the edge is not enough")
            << QRect(1300, 100, 800, 600) << QList<QRect>{laptop} << QRect(283, 70, 800, 600);
        QTest::newRow("no screens known: as saved")
            << QRect(5000, 5000, 800, 600) << QList<QRect>{} << QRect(5000, 5000, 800, 600);
    }

    void placesOntoAScreenThatExists()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::placeOnScreens(saved, screens), placed);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
