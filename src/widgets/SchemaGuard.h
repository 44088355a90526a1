#pragma once

#include <QString>

class QWidget;

// The driver's side of a database file that holds triggers or views the program did not make, or
// columns it cannot use: such a file is never taken in whole, but its data can be.
namespace SchemaGuard {

enum class Choice {
    Whole,    // the schema is the program's own (or could not be read; the later checks say why)
    DataOnly, // the driver chose to take only the rows of the program's tables
    Cancel    // nothing is to change
};

// Before a file from elsewhere replaces one of the program's: says what the file holds and asks
// "Import only the data?" (No the default).
Choice askBeforeImport(QWidget* parent, const QString& title, const QString& path, bool trips);

// A file in place that holds such things is opened read-only. Asks, once per file in a run, whether to
// keep only its data; on Yes the file is replaced by a clean copy of its rows (the file itself kept as
// a safety backup beside it). True when it was replaced. The caller closes its connection first; every
// other SQLite connection is closed here before the replacement.
bool offerDataOnlyInPlace(QWidget* parent, const QString& path, bool trips);

// The next offer for path asks again (a file the driver opens on purpose).
void forget(const QString& path);
// Forgets which files were asked about (tests).
void resetAsked();

} // namespace SchemaGuard
