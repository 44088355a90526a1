/*
 * Keeps the program's preferences in QSettings. Each load or save asks store() for a new object,
 * so no value is cached here, and a save ends in sync() to push its change out at once. The UI
 * scale is clamped both when written and when read, and file and folder paths are made absolute
 * before they are kept. migrateOldSettings() belongs before the first save: a key already in the
 * new store wins over the old value.
 */
#include "common/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace AppSettings {
namespace {
const QString kUiScaleKey = QStringLiteral("appearance/uiScalePercent");
const QString kMigratedKey = QStringLiteral("settings/readFromEarlierVersion");
const QString kRecentKey = QStringLiteral("files/recentTrips");
const QString kLastKey = QStringLiteral("files/lastTrips");
const QString kChosenFolderKey = QStringLiteral("files/chosenDataFolder");

// Blank input gives an empty string. Anything else is resolved against the working folder and
// tidied, so "a/../trips.db" under /home/x becomes "/home/x/trips.db" and one file is not
// remembered under two spellings. Symbolic links are not followed.
QString cleanAbsolute(const QString& path)
{
    return path.trimmed().isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

void useProgramNames()
{
    QCoreApplication::setOrganizationName(kOrganization);
    QCoreApplication::setApplicationName(kApplication);
}

QSettings store()
{
    return QSettings(kOrganization, kApplication);
}

bool migrateOldSettings()
{
    QSettings current = store();
    if (current.value(kMigratedKey).toBool())
        return false;
    QSettings old(kOldOrganization, kOldApplication);
    // An old store without keys gives an empty list; the marker is still set below, so later
    // starts do not look again.
    const QStringList keys = old.allKeys();
    for (const QString& key : keys)
        if (!current.contains(key))
            current.setValue(key, old.value(key));
    // once only: a setting changed later is never overwritten by the old file again
    current.setValue(kMigratedKey, true);
    current.sync();
    return !keys.isEmpty();
}

// Both ends are allowed values: 60 becomes 75, 200 becomes 175, and 175 stays.
int clampUiScalePercent(int percent)
{
    if (percent < kMinUiScalePercent)
        return kMinUiScalePercent;
    if (percent > kMaxUiScalePercent)
        return kMaxUiScalePercent;
    return percent;
}

int loadUiScalePercent()
{
    // a stored text that is not a number reads as 0 and so clamps to 75, not to the default
    const int stored = store().value(kUiScaleKey, kDefaultUiScalePercent).toInt();
    return clampUiScalePercent(stored);
}

void saveUiScalePercent(int percent)
{
    QSettings settings = store();
    settings.setValue(kUiScaleKey, clampUiScalePercent(percent));
    settings.sync();
}

int uiFontPointSize(int percent)
{
    // the platform's general font, whatever the program set as its own since
    double desktop = 10.0;
    // QFontDatabase needs a QGuiApplication. Under a plain QCoreApplication, or before any
    // application exists, the 10 points above are used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const double points = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
        // pointSizeF() is -1 for a font whose size is set in pixels; the 10 points then stay.
        if (points > 0)
            desktop = points;
    }
    return uiFontPointSize(percent, desktop);
}

int uiFontPointSize(int percent, double desktopPointSize)
{
    // At 125% a 10 point font gives 12.5, rounded to 13. At 75% a 7 point font gives 5.25, rounded
    // to 5 and lifted to the floor of 6.
    return std::max(6, int(std::lround(desktopPointSize * clampUiScalePercent(percent) / 100.0)));
}

QByteArray loadWindowValue(const QString& key)
{
    return store().value(QStringLiteral("window/") + key).toByteArray();
}

void saveWindowValue(const QString& key, const QByteArray& value)
{
    QSettings settings = store();
    settings.setValue(QStringLiteral("window/") + key, value);
    settings.sync();
}

QStringList recentTripsFiles()
{
    // Cut on reading too, so a longer list already in the store still yields at most
    // kRecentFilesKept entries.
    return store().value(kRecentKey).toStringList().mid(0, kRecentFilesKept);
}

QString lastOpenedTrips()
{
    return store().value(kLastKey).toString();
}

void rememberOpenedTrips(const QString& path)
{
    const QString file = cleanAbsolute(path);
    if (file.isEmpty())
        return;
    QSettings settings = store();
    const QStringList before = settings.value(kRecentKey).toStringList();
    QStringList recent = before;
    // Removing before prepending moves a known file to the front instead of listing it twice: a,
    // b, c with c opened again becomes c, a, b. A new file added to a full list pushes the oldest
    // off the end.
    recent.removeAll(file);
    recent.prepend(file);
    recent = recent.mid(0, kRecentFilesKept);
    // the file opened last time, opened again: nothing to write (a start need not wait for the disk)
    if (recent == before && settings.value(kLastKey).toString() == file)
        return;
    settings.setValue(kRecentKey, recent);
    settings.setValue(kLastKey, file);
    settings.sync();
}

void clearRecentTripsFiles()
{
    QSettings settings = store();
    settings.remove(kRecentKey);
    settings.sync();
}

QString chosenDataFolder()
{
    return store().value(kChosenFolderKey).toString();
}

void saveChosenDataFolder(const QString& folder)
{
    QSettings settings = store();
    // A blank folder is stored as an empty string, which reads back the same as no choice.
    settings.setValue(kChosenFolderKey, cleanAbsolute(folder));
    settings.sync();
}

QString officeConnection()
{
    return store().value(QStringLiteral("files/officeConnection")).toString();
}

bool officeInUse()
{
    // The flag alone is not enough: without a connection text there is nothing to reopen, so the
    // answer is false.
    return store().value(QStringLiteral("files/officeInUse"), false).toBool() &&
           !officeConnection().isEmpty();
}

void rememberOfficeConnection(const QString& connectionString)
{
    QSettings settings = store();
    settings.setValue(QStringLiteral("files/officeConnection"), connectionString);
    settings.setValue(QStringLiteral("files/officeInUse"), true);
    settings.sync();
}

void rememberFilesInUse()
{
    QSettings settings = store();
    settings.setValue(QStringLiteral("files/officeInUse"), false);
    settings.sync();
}

} // namespace AppSettings
