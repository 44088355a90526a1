#include "common/AppSettings.h"

#include <QSettings>
#include <QTest>

class TestAppSettings : public QObject
{
    Q_OBJECT

private:
    static QSettings store()
    {
        return QSettings(QStringLiteral("Tarnwick LLC"), QStringLiteral("Quillmere Trip Organizer"));
    }

private Q_SLOTS:
    void clampAndFont_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("desktop");
        QTest::addColumn<int>("clamped");
        QTest::addColumn<int>("points");
        QTest::newRow("100 is the desktop's 10") << 100 << 10.0 << 100 << 10;
        QTest::newRow("100 is the desktop's 11") << 100 << 11.0 << 100 << 11;
        QTest::newRow("100 keeps a large desktop font") << 100 << 14.0 << 100 << 14;
        QTest::newRow("150 of 9 rounds to 14") << 150 << 9.0 << 150 << 14;
        QTest::newRow("125 of 10 rounds to 13") << 125 << 10.0 << 125 << 13;
        QTest::newRow("below range gives 75") << 10 << 10.0 << 75 << 8;
        QTest::newRow("300 clamps to 175") << 300 << 10.0 << 175 << 18;
        QTest::newRow("a tiny desktop font stays legible") << 75 << 5.0 << 75 << 6;
    }
    void clampAndFont()
    {
        QFETCH(int, percent);
        QFETCH(double, desktop);
        QFETCH(int, clamped);
        QFETCH(int, points);
        QCOMPARE(AppSettings::clampUiScalePercent(percent), clamped);
        QCOMPARE(AppSettings::uiFontPointSize(percent, desktop), points);
    }

    void storedValue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty store starts at 100") << QVariant() << 100;
        QTest::newRow("stored abc starts at 75") << QVariant(QStringLiteral("abc")) << 75;
        QTest::newRow("stored 300 starts at 175") << QVariant(300) << 175;
        QTest::newRow("stored 10 starts at 75") << QVariant(10) << 75;
        QTest::newRow("stored 125 is kept") << QVariant(125) << 125;
    }
    void storedValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        {
            QSettings settings = store();
            settings.clear();
            if (stored.isValid())
                settings.setValue(QStringLiteral("appearance/uiScalePercent"), stored);
            settings.sync();
        }
        QCOMPARE(AppSettings::loadUiScalePercent(), expected);
        // a stored value outside the range is not rewritten by reading it
        if (stored.isValid())
            QCOMPARE(store().value(QStringLiteral("appearance/uiScalePercent")), stored);
    }

    void saveClampsAndPersists_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("read");
        QTest::newRow("76 round trip") << 76 << 76;
        QTest::newRow("74 stored as 75") << 74 << 75;
        QTest::newRow("200 stored as 175") << 200 << 175;
    }
    void saveClampsAndPersists()
    {
        QFETCH(int, saved);
        QFETCH(int, read);
        AppSettings::saveUiScalePercent(saved);
        QCOMPARE(store().value(QStringLiteral("appearance/uiScalePercent")).toInt(), read);
        QCOMPARE(AppSettings::loadUiScalePercent(), read);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
