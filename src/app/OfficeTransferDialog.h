#pragma once

#include <QString>

#include <functional>

class DatabaseSession;
class QWidget;

// The File menu's moves between a driver's two files and an office database: the copy of the open files
// into an empty office database, and new files made from the office database for a driver who leaves. Each
// runs in a thread of its own behind a progress dialog that can stop it; the forms the copy changes are
// shown, and must be accepted, before anything is written.
namespace OfficeTransferDialog {

void copyFilesToOffice(QWidget* parent, DatabaseSession& session);
void makeFilesFromOffice(QWidget* parent, DatabaseSession& session);
// A pg_dump set of the office database in the backups folder of the session's data folder.
void backUpOffice(QWidget* parent, DatabaseSession& session);

// Asks for the office database when the session has none open: a connection text as quillmere-dbinit
// takes it and a password (may be empty: libpq's PGPASSFILE then). False when cancelled. Tests replace it.
using ConnectionAsker = std::function<bool(QWidget* parent, QString& connectionString, QString& password)>;
void setConnectionAsker(ConnectionAsker asker); // an empty one restores the dialog

} // namespace OfficeTransferDialog
