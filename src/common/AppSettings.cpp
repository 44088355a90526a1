/*
 * Reads and writes the preferences through a QSettings object made for each call from the same two
 * names, so all calls reach one store. The scale is clamped both on saving and on loading, which
 * also covers a value edited by hand.
 */
#include "common/AppSettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace AppSettings {
namespace {
const char* const kOrganization = "Tarnwick LLC";
const char* const kApplication = "Quillmere Trip Organizer";
const char* const kUiScaleKey = "appearance/uiScalePercent";
} // namespace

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
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    // a stored text that is not a number reads as 0 and so clamps to 75, not to the default
    const int stored = settings.value(QString::fromLatin1(kUiScaleKey), kDefaultUiScalePercent).toInt();
    return clampUiScalePercent(stored);
}

void saveUiScalePercent(int percent)
{
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    settings.setValue(QString::fromLatin1(kUiScaleKey), clampUiScalePercent(percent));
    // Writes the change out now instead of at some later moment.
    settings.sync();
}

int uiFontPointSize(int percent)
{
    // Integer division rounds down: 100 gives 10 points, 125 gives 12 and 175 gives 17. At 75 the
    // quotient is 7, which the next line raises to 8.
    const int size = (clampUiScalePercent(percent) * 10) / 100;
    return size < 9 ? 8 : size;
}

QByteArray loadWindowValue(const QString& key)
{
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    // A key that was never saved gives an empty array.
    return settings.value(QStringLiteral("window/") + key).toByteArray();
}

void saveWindowValue(const QString& key, const QByteArray& value)
{
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    settings.setValue(QStringLiteral("window/") + key, value);
    settings.sync();
}

} // namespace AppSettings
