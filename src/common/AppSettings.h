#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

// The program's saved preferences: the UI scale and the window's size, place and splitters. Every call opens
// the settings store anew, so a dialog opened after a change sees the new value.
namespace AppSettings {

// The names the settings and the data are kept under. Without spaces, as desktop programs name their
// folders: ~/.config/tarnwick/quillmere-trip-organizer.conf and
// ~/.local/share/tarnwick/quillmere-trip-organizer.
inline const QString kOrganization = QStringLiteral("tarnwick");
inline const QString kApplication = QStringLiteral("quillmere-trip-organizer");
// what the driver reads in titles and the About box
inline const QString kDisplayName = QStringLiteral("Quillmere Trip Organizer");
// the names of earlier versions, whose settings are read once into the new store
inline const QString kOldOrganization = QStringLiteral("Tarnwick LLC");
inline const QString kOldApplication = QStringLiteral("Quillmere Trip Organizer");

inline constexpr int kMinUiScalePercent = 75;
inline constexpr int kMaxUiScalePercent = 175;
inline constexpr int kDefaultUiScalePercent = 100;
inline constexpr int kRecentFilesKept = 6;

// Gives QCoreApplication the names above, so QSettings() and QStandardPaths use the same folders.
void useProgramNames();
// The program's settings store.
QSettings store();
// Copies the settings of an earlier version (kept under the old names) into the store, once: a key the store
// already has is kept. The old file is left as it was. True when anything was copied.
bool migrateOldSettings();

int clampUiScalePercent(int percent);
int loadUiScalePercent();
void saveUiScalePercent(int percent);
// The UI's point size at this scale: 100% is the desktop's own font size.
int uiFontPointSize(int percent);
int uiFontPointSize(int percent, double desktopPointSize);

// Saved window states under "window/" + key; empty when none was saved.
QByteArray loadWindowValue(const QString& key);
void saveWindowValue(const QString& key, const QByteArray& value);

// The trips.db files opened, newest first (at most kRecentFilesKept); the first is opened again at the next
// start unless the command line or the working folder names another.
QStringList recentTripsFiles();
QString lastOpenedTrips();
void rememberOpenedTrips(const QString& path);
// Empties the recent list; the file last opened is still opened at the next start.
void clearRecentTripsFiles();

// The folder the driver chose for the data ("Use Another Folder..."); empty when none was chosen.
QString chosenDataFolder();
void saveChosenDataFolder(const QString& folder);

// The office database connected to last (its connection text, never a password), kept beside the recent
// files; empty when none. officeInUse: it was the storage open when the program ended, so the next start
// opens it again. Going back to the files keeps the text for the next File > Connect to Office Database.
QString officeConnection();
bool officeInUse();
void rememberOfficeConnection(const QString& connectionString);
void rememberFilesInUse();

} // namespace AppSettings
