#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Moving a driver's two files into an office database, and back out into two new files for a driver who
// leaves. Each way is all or nothing: the rows are copied in one transaction, the row counts of every
// table and the figures of every page are compared on both sides, and only when they agree is the copy
// committed (copy-in) or are the new files put in place (copy-out). An office database that already holds
// rows is refused: the copy goes only into an empty one.
namespace OfficeTransfer {

// A stored value whose form the server cannot keep as it was, changed into the form the program reads it
// as: a figure stored as text becomes its number, a payweek or trip number loses the blanks the program
// trims, a number in a text column becomes its text.
struct ChangedForm
{
    QString table;
    qint64 row = 0; // the row's id (its rowid where the table has no id)
    QString column;
    QString before;
    QString after;
};

// One side's figures, flat and named, so that the two sides compare double for double.
struct FigureReading
{
    QStringList figureNames;
    QList<double> figures;
    QStringList textNames;
    QStringList texts;

    void add(const QString& name, double figure);
    void addText(const QString& name, const QString& text);
};

// Reads every page's figures of one side: trips true on the trips tables, else on the locations table.
// The same reader runs on the files and on the server, through the repositories the pages use.
using FigureReader =
    std::function<bool(QSqlDatabase& db, bool trips, FigureReading& reading, QString& errorText)>;

struct Options
{
    FigureReader readFigures; // none: only the row counts are compared
    // Told the rows copied so far of all there are; false stops the copy (nothing is kept).
    std::function<bool(qint64 done, qint64 total)> progress;
};

struct Result
{
    bool ok = false;
    bool stopped = false; // the caller's progress said stop
    QString errorText;
    QList<ChangedForm> changes;
    // each disagreement between the two sides ("trips: 12 rows in the files, 11 on the server")
    QStringList differences;
    QMap<QString, qint64> rowCounts; // "trips.trips", "locations.locations", ... as copied
};

inline const QString kStoppedText = QStringLiteral("The copy was stopped; nothing was kept.");

// The forms copyIn would change, read from the files alone (what the driver is shown before the copy).
bool previewCopyIn(const QString& tripsPath, const QString& locationsPath, QList<ChangedForm>& changes,
                   QString& errorText);

// Copies both files into the office database's two schemas (made when missing) in one transaction.
Result copyIn(const QString& tripsPath, const QString& locationsPath, const QString& connectionString,
              const QString& password, const Options& options);

// Makes a new trips.db and locations.db from the office database. Neither target may exist: the files are
// written under hidden names beside them and take their names only once the comparison agrees.
Result copyOut(const QString& connectionString, const QString& password, const QString& tripsTarget,
               const QString& locationsTarget, const Options& options);

// One line per change, for the list shown to the driver.
QString describe(const ChangedForm& change);

} // namespace OfficeTransfer
