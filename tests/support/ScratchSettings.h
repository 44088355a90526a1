#pragma once

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

// The user's settings kept in a folder of the test's own while the object lives: nothing remembered by
// an earlier test (recent files, a chosen folder) carries over, and nothing carries on.
class ScratchSettings
{
public:
    ScratchSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }
    ~ScratchSettings()
    {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config);
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
