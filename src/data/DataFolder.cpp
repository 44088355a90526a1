/*
 * Decides which trips.db and locations.db the program uses and which folder a missing one belongs
 * to. The inputs are gathered first, and place() then works on them from the command line down to
 * the data location, each step handing on to the next when it does not apply. An empty path in the
 * result means the file was not found. Apart from problemWithFolder(), which may create a folder,
 * the code only looks at the disk.
 */
#include "data/DataFolder.h"

#include "common/AppSettings.h"
#include "data/DatabaseLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataFolder {
namespace {

// Blank stays empty instead of becoming an absolute path, because callers read an empty path as
// "no file".
QString clean(const QString& path)
{
    return path.trimmed().isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A folder that happens to have the file's name counts as missing, since only a regular file or a
// link to one passes isFile().
QString existingIn(const QString& folder, const QString& fileName)
{
    const QString path = QDir(folder).filePath(fileName);
    return QFileInfo(path).isFile() ? clean(path) : QString();
}

// The folder is returned even when neither file is in it, so that the caller knows where to make
// them.
Placement inFolder(const QString& folder, Source source)
{
    return {existingIn(folder, DatabaseLocator::kTripsFileName),
            existingIn(folder, DatabaseLocator::kLocationsFileName), clean(folder), source};
}

// The order from the remembered choices down: the chosen folder, then the data location.
Placement placeFromChosen(const Inputs& inputs)
{
    // The chosen folder is taken without a look at whether it exists; it still wins over the data
    // location.
    if (!inputs.chosenFolder.trimmed().isEmpty())
        return inFolder(inputs.chosenFolder, Source::ChosenFolder);
    return inFolder(inputs.dataLocation.isEmpty() ? inputs.workingDir : inputs.dataLocation,
                    Source::DataLocation);
}

// A trips.db that comes with its folder: the locations.db beside it, else the one the rest finds.
Placement withFile(const QString& trips, Source source, const Placement& rest)
{
    // The folder follows the trips file even when locations.db comes from elsewhere through rest.
    const QString folder = QFileInfo(clean(trips)).absolutePath();
    const QString beside = existingIn(folder, DatabaseLocator::kLocationsFileName);
    return {clean(trips), beside.isEmpty() ? rest.locationsPath : beside, folder, source};
}

Placement placeFromWorkingFolder(const Inputs& inputs)
{
    const QString trips = DatabaseLocator::findDatabaseFileIn(DatabaseLocator::kTripsFileName,
                                                              inputs.workingDir, inputs.applicationDir);
    const QString locations = DatabaseLocator::findDatabaseFileIn(DatabaseLocator::kLocationsFileName,
                                                                  inputs.workingDir, inputs.applicationDir);
    // One file found is enough to settle on this source, and the other path then stays empty. The
    // two names are looked up separately; the folder is that of trips.db when both are found.
    if (!trips.isEmpty() || !locations.isEmpty())
        return {trips, locations, QFileInfo(trips.isEmpty() ? locations : trips).absolutePath(),
                Source::WorkingFolder};
    // An empty or vanished lastOpened is no file and falls through to the remembered folder.
    if (QFileInfo(inputs.lastOpened).isFile())
        return withFile(inputs.lastOpened, Source::LastOpened, placeFromChosen(inputs));
    return placeFromChosen(inputs);
}

} // namespace

// With both arguments the file wins and the folder only fills in. For /a/trips.db with folder /b,
// locations.db is taken from /a if it is there, else from /b, and the placement's folder is /a.
Placement place(const Inputs& inputs)
{
    if (!inputs.folderArgument.trimmed().isEmpty()) {
        const Placement folder = inFolder(inputs.folderArgument, Source::FolderArgument);
        return inputs.fileArgument.trimmed().isEmpty()
                   ? folder
                   : withFile(inputs.fileArgument, Source::FileArgument, folder);
    }
    if (!inputs.fileArgument.trimmed().isEmpty())
        return withFile(inputs.fileArgument, Source::FileArgument, placeFromWorkingFolder(inputs));
    return placeFromWorkingFolder(inputs);
}

QString standardDataLocation()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

Inputs startInputs(const QString& fileArgument, const QString& folderArgument)
{
    // Starts from the nearby folders; the settings and the data location are then laid over them.
    Inputs inputs = nearbyInputs();
    inputs.fileArgument = fileArgument;
    inputs.folderArgument = folderArgument;
    inputs.lastOpened = AppSettings::lastOpenedTrips();
    inputs.chosenFolder = AppSettings::chosenDataFolder();
    inputs.dataLocation = standardDataLocation();
    return inputs;
}

// dataLocation is left empty on purpose: placeFromChosen() then uses workingDir in its place.
Inputs nearbyInputs()
{
    Inputs inputs;
    inputs.workingDir = QDir::currentPath();
    inputs.applicationDir = QCoreApplication::applicationDirPath();
    return inputs;
}

// The checks run from the general to the particular, so a folder or a locations.db gets its own
// message before the content is looked at.
QString problemWithFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("There is no file %1.").arg(QDir::toNativeSeparators(path));
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a trips.db file. To keep the data in that folder, start "
                              "with --data-folder %1.")
            .arg(QDir::toNativeSeparators(path));
    if (info.fileName().compare(DatabaseLocator::kLocationsFileName, Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1 holds the locations, not the trips: start with the trips.db beside it.")
            .arg(QDir::toNativeSeparators(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    // every SQLite database starts with this header; an empty file would be taken for a new database
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("%1 is not a database file.").arg(QDir::toNativeSeparators(path));
    return QString();
}

QString problemWithFolder(const QString& dir)
{
    const QFileInfo info(dir);
    const QString shown = QDir::toNativeSeparators(dir);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is a file, not a folder.").arg(shown);
    // mkpath also makes missing parent folders, and succeeds if the folder has appeared meanwhile.
    if (!info.exists() && !QDir().mkpath(dir))
        return QStringLiteral("The folder %1 could not be made.").arg(shown);
    // the files, their journals and the backups are written there
    const QFileInfo made(dir);
    // Asked of a fresh QFileInfo, because info may have cached the state from before the folder
    // was made.
    if (!made.isWritable())
        return QStringLiteral("The folder %1 cannot be written to.").arg(shown);
    return QString();
}

} // namespace DataFolder
