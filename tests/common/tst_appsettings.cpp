#include "common/AppSettings.h"

#include "support/ScratchSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

class TestAppSettings : public QObject
{
    Q_OBJECT

private:
    static QSettings store() { return AppSettings::store(); }

private Q_SLOTS:
    void clampAndFont_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("clamped");
        QTest::addColumn<int>("points");
        QTest::newRow("below range gives 75") << 10 << 75 << 8;
        QTest::newRow("74 is raised to 75") << 74 << 75 << 8;
        QTest::newRow("76 keeps 76 but 8 points") << 76 << 76 << 8;
        QTest::newRow("89 still 8 points") << 89 << 89 << 8;
        QTest::newRow("90 gives 9 points") << 90 << 90 << 9;
        QTest::newRow("99 truncates to 9") << 99 << 99 << 9;
        QTest::newRow("100 gives 10") << 100 << 100 << 10;
        QTest::newRow("125 gives 12") << 125 << 125 << 12;
        QTest::newRow("150 gives 15") << 150 << 150 << 15;
        QTest::newRow("175 gives 17") << 175 << 175 << 17;
        QTest::newRow("300 clamps to 175") << 300 << 175 << 17;
    }
    void clampAndFont()
    {
        QFETCH(int, percent);
        QFETCH(int, clamped);
        QFETCH(int, points);
        QCOMPARE(AppSettings::clampUiScalePercent(percent), clamped);
        QCOMPARE(AppSettings::uiFontPointSize(percent), points);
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

    // a driver who updates keeps his UI scale, window placement and remembered choices
    void earlierSettingsAreReadOnce()
    {
        ScratchSettings scratch;
        const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03", 6);
        {
            QSettings old(AppSettings::kOldOrganization, AppSettings::kOldApplication);
            old.setValue(QStringLiteral("appearance/uiScalePercent"), 125);
            old.setValue(QStringLiteral("window/geometry"), geometry);
            old.setValue(QStringLiteral("csvHeaders/abc123"), QStringList{QStringLiteral("date|")});
            old.setValue(QStringLiteral("statements/taughtLayouts"), QStringLiteral("[]"));
            old.sync();
        }
        {
            // a key the new store already holds is its own
            QSettings current = store();
            current.setValue(QStringLiteral("statements/taughtLayouts"), QStringLiteral("[{}]"));
        }
        QVERIFY(AppSettings::migrateOldSettings());
        QCOMPARE(AppSettings::loadUiScalePercent(), 125);
        QCOMPARE(AppSettings::loadWindowValue(QStringLiteral("geometry")), geometry);
        QCOMPARE(store().value(QStringLiteral("csvHeaders/abc123")).toStringList(),
                 QStringList{QStringLiteral("date|")});
        QCOMPARE(store().value(QStringLiteral("statements/taughtLayouts")).toString(),
                 QStringLiteral("[{}]"));

        // once: what the driver changes afterwards is not overwritten at the next start
        AppSettings::saveUiScalePercent(90);
        QVERIFY(!AppSettings::migrateOldSettings());
        QCOMPARE(AppSettings::loadUiScalePercent(), 90);
        // the old file is left for an older copy of the program
        QCOMPARE(QSettings(AppSettings::kOldOrganization, AppSettings::kOldApplication)
                     .value(QStringLiteral("appearance/uiScalePercent"))
                     .toInt(),
                 125);
        // the new names make folders without spaces
        QVERIFY(
            QFileInfo::exists(scratch.path() + QStringLiteral("/tarnwick/quillmere-trip-organizer.conf")));
    }

    void nothingToReadOnAFirstStart()
    {
        ScratchSettings scratch;
        QVERIFY(!AppSettings::migrateOldSettings());
        QCOMPARE(AppSettings::loadUiScalePercent(), 100);
    }

    void recentFilesKeepTheNewestFirst()
    {
        ScratchSettings scratch;
        for (int i = 1; i <= AppSettings::kRecentFilesKept + 2; ++i)
            AppSettings::rememberOpenedTrips(QStringLiteral("/data/%1/trips.db").arg(i));
        // one opened again moves to the front instead of showing twice
        AppSettings::rememberOpenedTrips(QStringLiteral("/data/5/../5/trips.db"));
        const QStringList recent = AppSettings::recentTripsFiles();
        QCOMPARE(recent.size(), AppSettings::kRecentFilesKept);
        QCOMPARE(recent.first(), QStringLiteral("/data/5/trips.db"));
        QCOMPARE(recent.at(1), QStringLiteral("/data/8/trips.db"));
        QCOMPARE(recent.count(QStringLiteral("/data/5/trips.db")), 1);
        QVERIFY(!recent.contains(QStringLiteral("/data/2/trips.db")));
        QCOMPARE(AppSettings::lastOpenedTrips(), QStringLiteral("/data/5/trips.db"));
        // clearing the list keeps the file that opens at the next start
        AppSettings::clearRecentTripsFiles();
        QVERIFY(AppSettings::recentTripsFiles().isEmpty());
        QCOMPARE(AppSettings::lastOpenedTrips(), QStringLiteral("/data/5/trips.db"));
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
