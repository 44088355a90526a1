#pragma once

#include <QString>

class DatabaseSession;
class QWidget;

// What the driver chooses when trips.db is open in another window of the program: bring that window
// forward, or read the file here without writing it.
namespace OpenElsewhere {

enum class Outcome { NotHeld, BroughtForward, ReadOnly, Cancelled };

// Before the window is made: asks when another window holds tripsPath. ReadOnly marks both files to be
// opened read-only by the session that opens them next; BroughtForward and Cancelled mean this copy of
// the program should end.
Outcome askAtStart(const QString& tripsPath, const QString& locationsPath);

// After a file the session opened turned out to be held elsewhere (it is read-only already): says so and
// offers to bring the other window forward.
void sayOpenedReadOnly(QWidget* parent, const QString& tripsPath, const QString& holder);

} // namespace OpenElsewhere
