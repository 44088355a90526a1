#pragma once

#include <QString>

// Where the program's trips.db and locations.db live, decided once at start. In order, the first that
// applies wins:
//   1. a trips.db named on the command line (or by the desktop entry's %f): that file, the locations.db
//      beside it if there is one, else the one the rest of the order finds;
//   2. --data-folder DIR: the files in DIR, made there when missing;
//   3. a working folder (or the program's folder, or up to three above it) that already holds trips.db or
//      locations.db: those files, as before (the run script starts in userdata/, existing drivers keep
//      their files in place);
//   4. the trips.db opened last time, while it is still there (with the locations.db beside it, else the
//      one of the folder below);
//   5. the folder chosen with "Use Another Folder..." (a synced one, say);
//   6. the program's own data location (QStandardPaths::AppDataLocation).
// The files missing in the folder found are made there (File > Create Missing Databases), never in the
// working folder by accident; the backups go into its "backups" folder.
namespace DataFolder {

enum class Source { FileArgument, FolderArgument, WorkingFolder, LastOpened, ChosenFolder, DataLocation };

struct Inputs
{
    QString fileArgument;
    QString folderArgument;
    QString workingDir;
    QString applicationDir;
    QString lastOpened;
    QString chosenFolder;
    // empty: the working folder takes its place (a window made without the program's start, as in tests)
    QString dataLocation;
};

struct Placement
{
    QString tripsPath; // empty while the file is missing
    QString locationsPath;
    QString folder; // where a missing file is made
    Source source = Source::DataLocation;
};

Placement place(const Inputs& inputs);
// What the start of the program weighs besides the command line: the working and program folders, the
// remembered file and folder, the program's data location.
Inputs startInputs(const QString& fileArgument, const QString& folderArgument);
// The same without the remembered choices and with the working folder as the data location: the files
// found near the program, as a window made without the program's start finds them.
Inputs nearbyInputs();
QString standardDataLocation();

// Why a trips.db named on the command line cannot be opened (missing, a folder, not an SQLite database);
// empty when it can.
QString problemWithFile(const QString& path);
// Why --data-folder DIR cannot hold the data (a file, cannot be made, not writable); empty when it can. A
// missing folder is made.
QString problemWithFolder(const QString& dir);

} // namespace DataFolder
