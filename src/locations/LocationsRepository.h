#pragma once

#include "common/StoredNumber.h"
#include "data/RowRevision.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One location as stored: texts as they are, the coordinates as the numbers (or texts) the file holds.
struct LocationRow
{
    enum Column { Code, Name, Street, City, State, Zip, Lat, Lon, Notes, ColumnCount };
    QString code;
    QString name;
    QString street;
    QString city;
    QString state;
    QString zip;
    StoredNumber lat;
    StoredNumber lon;
    QString notes;

    // the column's text as the table shows it (a coordinate in its shortest decimal form, NULL as "")
    QString text(int column) const;
};

// A location as typed into the form, before it is stored.
struct LocationEdit
{
    QString code, name, street, city, state, zip, lat, lon, notes;
};

// The only code that reads and writes the locations table.
namespace LocationsRepository {

bool listLocations(QSqlDatabase& db, QList<LocationRow>& rows, QString& errorText);
bool listLocationCodes(QSqlDatabase& db, QStringList& codes, QString& errorText);
bool upsertLocation(QSqlDatabase& db, const QString& code, const QString& name, const QString& street,
                    const QString& city, const QString& state, const QString& zip, const QString& lat,
                    const QString& lon, const QString& notes, QString& errorText);
bool updateLocation(QSqlDatabase& db, const QString& oldCode, const QString& newCode, const QString& name,
                    const QString& street, const QString& city, const QString& state, const QString& zip,
                    const QString& lat, const QString& lon, const QString& notes, QString& errorText);

// The location of code as stored now and its fingerprint (the one a guarded update compares with);
// found false and the revision empty when there is none.
bool readLocation(QSqlDatabase& db, const QString& code, LocationRow& row, bool& found, QByteArray& revision,
                  QString& errorText);
// updateLocation in one transaction that first compares the row of oldCode with loadedRevision (empty:
// overwrite whatever is stored). Changed: nothing written. Gone: nothing written, errorText says so.
// Same: written, revision the row's new fingerprint. Failed: errorText says why.
RowRevision::State updateLoadedLocation(QSqlDatabase& db, const QByteArray& loadedRevision,
                                        const QString& oldCode, const LocationEdit& typed,
                                        QByteArray& revision, QString& errorText);
// Deletes exactly the location code (letter case counts: "abc" is not "ABC").
bool deleteLocation(QSqlDatabase& db, const QString& code, QString& errorText);

} // namespace LocationsRepository
