#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The only code that reads and writes the locations table. A location row is nine texts in the
// order code, name, street, city, state, zip, lat, lon, notes.
namespace LocationsRepository {

bool listLocations(QSqlDatabase& db, QList<QStringList>& rows, QString& errorText);
bool listLocationCodes(QSqlDatabase& db, QStringList& codes, QString& errorText);
bool upsertLocation(QSqlDatabase& db, const QString& code, const QString& name, const QString& street,
                    const QString& city, const QString& state, const QString& zip, const QString& lat,
                    const QString& lon, const QString& notes, QString& errorText);
bool updateLocation(QSqlDatabase& db, const QString& oldCode, const QString& newCode, const QString& name,
                    const QString& street, const QString& city, const QString& state, const QString& zip,
                    const QString& lat, const QString& lon, const QString& notes, QString& errorText);

} // namespace LocationsRepository
