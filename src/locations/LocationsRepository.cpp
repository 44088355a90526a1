#include "locations/LocationsRepository.h"

#include "common/Money.h"
#include "data/DatabaseLocator.h"
#include "data/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

QString LocationRow::text(int column) const
{
    switch (column) {
    case Code:
        return code;
    case Name:
        return name;
    case Street:
        return street;
    case City:
        return city;
    case State:
        return state;
    case Zip:
        return zip;
    case Lat:
        return lat.storedText();
    case Lon:
        return lon.storedText();
    case Notes:
        return notes;
    default:
        return QString();
    }
}

namespace LocationsRepository {
namespace {

const QString kNotOpen = QStringLiteral("Locations database is not open.");

bool isOpen(const QSqlDatabase& db, QString& errorText)
{
    return DatabaseLocator::requireOpen(db, errorText, kNotOpen);
}

// blank gives NULL; text that is not a number is stored as 0.0
QVariant coordinate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QVariant(QMetaType(QMetaType::Double));
    // nan and inf are no coordinates either
    const double value = trimmed.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

bool listQuery(QSqlDatabase& db, const QString& sql, QSqlQuery& query, QString& errorText)
{
    query = QSqlQuery(db);
    if (!query.exec(sql)) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool listLocations(QSqlDatabase& db, QList<LocationRow>& rows, QString& errorText)
{
    rows.clear();
    errorText.clear();
    if (!isOpen(db, errorText))
        return false;
    QSqlQuery query;
    if (!listQuery(
            db,
            QStringLiteral("SELECT code, name, street, city, state, zip, lat, lon, notes FROM locations "
                           "ORDER BY ") +
                SqlDialect::of(db).orderNoCase(QStringLiteral("code")),
            query, errorText))
        return false;
    while (query.next()) {
        LocationRow row;
        row.code = databaseValueText(query.value(0));
        row.name = databaseValueText(query.value(1));
        row.street = databaseValueText(query.value(2));
        row.city = databaseValueText(query.value(3));
        row.state = databaseValueText(query.value(4));
        row.zip = databaseValueText(query.value(5));
        row.lat = StoredNumber::fromValue(query.value(6));
        row.lon = StoredNumber::fromValue(query.value(7));
        row.notes = databaseValueText(query.value(8));
        rows << row;
    }
    return true;
}

bool listLocationCodes(QSqlDatabase& db, QStringList& codes, QString& errorText)
{
    codes.clear();
    errorText.clear();
    if (!isOpen(db, errorText))
        return false;
    QSqlQuery query;
    if (!listQuery(
            db,
            QStringLiteral("SELECT code FROM locations WHERE TRIM(COALESCE(code, '')) <> '' ORDER BY ") +
                SqlDialect::of(db).orderNoCase(QStringLiteral("code")),
            query, errorText))
        return false;
    while (query.next()) {
        const QString code = query.value(0).toString().trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return true;
}

bool upsertLocation(QSqlDatabase& db, const QString& code, const QString& name, const QString& street,
                    const QString& city, const QString& state, const QString& zip, const QString& lat,
                    const QString& lon, const QString& notes, QString& errorText)
{
    errorText.clear();
    if (!isOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    const bool prepared = query.prepare(QStringLiteral(
        "INSERT INTO locations (code, name, street, city, state, zip, lat, lon, notes) VALUES (?, ?, ?, ?, "
        "?, ?, "
        "?, ?, ?) ON CONFLICT(code) DO UPDATE SET name = excluded.name, street = excluded.street, city = "
        "excluded.city, state = excluded.state, zip = excluded.zip, lat = excluded.lat, lon = excluded.lon, "
        "notes = excluded.notes"));
    // the driver's reason (no such table, read-only file), not "Parameter count mismatch"
    if (!prepared) {
        errorText = query.lastError().text();
        return false;
    }
    const QVariantList values{code.trimmed(),  name.trimmed(),  street.trimmed(),
                              city.trimmed(),  state.trimmed(), zip.trimmed(),
                              coordinate(lat), coordinate(lon), notes.trimmed()};
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

bool updateLocation(QSqlDatabase& db, const QString& oldCode, const QString& newCode, const QString& name,
                    const QString& street, const QString& city, const QString& state, const QString& zip,
                    const QString& lat, const QString& lon, const QString& notes, QString& errorText)
{
    errorText.clear();
    if (!isOpen(db, errorText))
        return false;
    const QString from = oldCode.trimmed();
    const QString to = newCode.trimmed();
    if (from.isEmpty())
        return upsertLocation(db, to, name, street, city, state, zip, lat, lon, notes, errorText);
    if (to.isEmpty()) {
        errorText = QStringLiteral("Location code is required.");
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("UPDATE locations SET code = ?, name = ?, street = ?, city = ?, state = ?, "
                           "zip = ?, lat = ?, lon = ?, notes = ? WHERE code = ?"))) {
        errorText = query.lastError().text();
        return false;
    }
    const QVariantList values{to,
                              name.trimmed(),
                              street.trimmed(),
                              city.trimmed(),
                              state.trimmed(),
                              zip.trimmed(),
                              coordinate(lat),
                              coordinate(lon),
                              notes.trimmed(),
                              from};
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        errorText = query.lastError().text();
        return false;
    }
    if (query.numRowsAffected() == 0) {
        // the old code was removed meanwhile: store the location under its new code
        return upsertLocation(db, to, name, street, city, state, zip, lat, lon, notes, errorText);
    }
    return true;
}

} // namespace LocationsRepository
