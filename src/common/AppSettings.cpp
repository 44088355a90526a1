#include "common/AppSettings.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSettings>

#include <algorithm>
#include <cmath>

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
    settings.sync();
}

int uiFontPointSize(int percent)
{
    // the platform's general font, whatever the program set as its own since
    double desktop = 10.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const double points = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
        if (points > 0)
            desktop = points;
    }
    return uiFontPointSize(percent, desktop);
}

int uiFontPointSize(int percent, double desktopPointSize)
{
    return std::max(6, int(std::lround(desktopPointSize * clampUiScalePercent(percent) / 100.0)));
}

QByteArray loadWindowValue(const QString& key)
{
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    return settings.value(QStringLiteral("window/") + key).toByteArray();
}

void saveWindowValue(const QString& key, const QByteArray& value)
{
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    settings.setValue(QStringLiteral("window/") + key, value);
    settings.sync();
}

} // namespace AppSettings
