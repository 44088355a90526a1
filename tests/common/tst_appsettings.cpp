/*
 * Checks that the UI scale, window values and the list of recent files survive being stored, and
 * that a scale out of range comes back clamped. Some tests write straight into the store and read
 * through AppSettings, others do the reverse, so a fault in writing is not hidden by a matching
 * one in reading. The migration and recent-file tests create a ScratchSettings before they touch a
 * setting and keep it until they end.
 */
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
    // QSettings cannot be copied; this return works because C++17 builds the temporary directly in
    // the caller. Each call makes a new object, so a check does not read through the object that
    // did the writing.
    static QSettings store() { return AppSettings::store(); }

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
        // Halves round up: 9 * 1.50 = 13.5 gives 14, and 10 * 1.25 = 12.5 in the next row gives
        // 13.
        QTest::newRow("150 of 9 rounds to 14") << 150 << 9.0 << 150 << 14;
        QTest::newRow("125 of 10 rounds to 13") << 125 << 10.0 << 125 << 13;
        // The percentage is clamped before the font is scaled: 10 becomes 75, and 10 * 0.75 = 7.5
        // rounds to 8. The raw 10 percent would give 1 point.
        QTest::newRow("below range gives 75") << 10 << 10.0 << 75 << 8;
        QTest::newRow("300 clamps to 175") << 300 << 10.0 << 175 << 18;
        // 5 * 0.75 = 3.75 would round to 4, so the result has a lower bound of its own, apart from
        // the clamped percentage.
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
        // Text that is no number converts to 0 and is then clamped to 75. The default of 100 is
        // for a missing key.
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
            // The row without a value relies on clear(), because it sets nothing itself. The block
            // ends this object before the scale is loaded.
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
        // Looks at the raw number, since loading clamps too: a 74 stored unclamped would still
        // load as 75 and go unnoticed.
        QCOMPARE(store().value(QStringLiteral("appearance/uiScalePercent")).toInt(), read);
        QCOMPARE(AppSettings::loadUiScalePercent(), read);
    }

    // a driver who updates keeps his UI scale, window placement and remembered choices
    void earlierSettingsAreReadOnce()
    {
        ScratchSettings scratch;
        // The length is given because the bytes contain a NUL, where a plain C string would end.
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
        // The old store still holds 125, so a second takeover would undo the 90 just saved.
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
        // The fixed paths below fit a limit of 6: files 1 to 8 are opened, 8 down to 3 stay, and
        // reopening 5 gives 5, 8, 7, 6, 4, 3. A changed limit needs other numbers here.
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
