#pragma once

#include "common/StoredNumber.h"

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

} // namespace LocationsRepository
