/*
 * Runs the SQL for the locations table and hands results back as plain rows, code lists and status
 * values. Its public functions share one shape: clear errorText, stop if the database is not open,
 * run the statement, and return failure with the driver's text. For an edit, readLocation supplies
 * a row with its fingerprint, and updateLoadedLocation later compares that fingerprint before it
 * writes through updateLocation. updateLocation falls back to upsertLocation when there is no old
 * row to change. Codes are trimmed on the way in, so a lookup after a save has to use the trimmed
 * code.
 */
#include "locations/LocationsRepository.h"

#include "common/Money.h"
#include "data/DatabaseChecks.h"
#include "data/DatabaseLocator.h"
#include "data/SqlDialect.h"
#include "data/TransactionScope.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

// The argument is a Column value. Anything else, ColumnCount included, gives an empty string, so a
// table loop that runs too far shows blanks.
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

// Gives the functions below the same refusal text. They clear errorText before calling it, so an
// older message does not survive into a new call.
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
    // An overflow such as "1e999" converts to infinity and is stored as 0.0 as well.
    return std::isfinite(value) ? value : 0.0;
}

// Runs a fixed SELECT without bound values. On success the query stands before the first row, so
// callers start with next().
bool listQuery(QSqlDatabase& db, const QString& sql, QSqlQuery& query, QString& errorText)
{
    // The callers pass a default-constructed query, which is not tied to db; this assignment ties
    // it to the right connection before exec.
    query = QSqlQuery(db);
    if (!query.exec(sql)) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

// rowOf reads these columns by position, 0 for code up to 8 for notes. Adding or moving a column
// here means changing the indexes there too.
const QString kColumns = QStringLiteral("code, name, street, city, state, zip, lat, lon, notes");

// a row of a query over kColumns
LocationRow rowOf(const QSqlQuery& query)
{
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
    return row;
}

} // namespace

// Replaces the content of rows, also on failure: a closed database or a failed query leaves the
// list empty. The order ignores letter case, in the form the database's own dialect needs.
bool listLocations(QSqlDatabase& db, QList<LocationRow>& rows, QString& errorText)
{
    rows.clear();
    errorText.clear();
    if (!isOpen(db, errorText))
        return false;
    QSqlQuery query;
    if (!listQuery(db,
                   QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM locations ORDER BY ") +
                       SqlDialect::of(db).orderNoCase(QStringLiteral("code")),
                   query, errorText))
        return false;
    while (query.next())
        rows << rowOf(query);
    return true;
}

// Gives the usable codes only, trimmed. COALESCE turns a NULL code into '' so that the same test
// drops NULL and blank codes.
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
        // SQL TRIM removes spaces only, while trimmed() also removes tabs and line breaks. A code
        // holding just a tab passes the WHERE clause and is dropped here.
        const QString code = query.value(0).toString().trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return true;
}

// Inserts the location, or replaces every other field of the row that already has this code. Blank
// fields replace stored ones too; nothing is merged.
bool upsertLocation(QSqlDatabase& db, const QString& code, const QString& name, const QString& street,
                    const QString& city, const QString& state, const QString& zip, const QString& lat,
                    const QString& lon, const QString& notes, QString& errorText)
{
    errorText.clear();
    if (!isOpen(db, errorText))
        return false;
    // a save waits for a running damage check of the file, and writes nothing into a damaged one
    errorText = DatabaseChecks::refusalBeforeWrite(db.databaseName());
    if (!errorText.isEmpty())
        return false;
    QSqlQuery query(db);
    // ON CONFLICT(code) needs a unique index or primary key on code; without one the database
    // rejects the statement.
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
    // The order must match the nine question marks, since values are bound by position from 0.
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

// Changes the row of oldCode and can rename it in the same statement. A blank oldCode means there
// is nothing to rename, so the location goes through the upsert instead.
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
    // The first nine values fill the SET list; the tenth, the old code, belongs to the WHERE
    // clause and has to stay last.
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
    // Example: renaming A1 to B2 after A1 was deleted matches 0 rows. A driver that cannot tell
    // the count reports -1, which does not lead to the upsert.
    if (query.numRowsAffected() == 0) {
        // the old code was removed meanwhile: store the location under its new code
        return upsertLocation(db, to, name, street, city, state, zip, lat, lon, notes, errorText);
    }
    return true;
}

// A missing location is not an error: the result is true with found false. False is kept for a
// closed database or a failed query.
bool readLocation(QSqlDatabase& db, const QString& code, LocationRow& row, bool& found, QByteArray& revision,
                  QString& errorText)
{
    errorText.clear();
    found = false;
    revision.clear();
    row = LocationRow();
    if (!isOpen(db, errorText))
        return false;
    // the fingerprint before the row: a write in between makes the save ask, never overwrite unseen
    if (!RowRevision::read(db, QStringLiteral("locations"), QStringLiteral("code"), code, revision,
                           errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT ") + kColumns +
                       QStringLiteral(" FROM locations WHERE code = ?"))) {
        errorText = query.lastError().text();
        return false;
    }
    query.addBindValue(code);
    // next() returns false both for no row and for a failed fetch; only a valid lastError makes it
    // a failure.
    if (!query.exec() || (!query.next() && query.lastError().isValid())) {
        errorText = query.lastError().text();
        return false;
    }
    if (!query.isValid())
        return true;
    found = true;
    row = rowOf(query);
    return true;
}

// Comparison, write and new fingerprint share one transaction. The early returns leave it without
// a commit.
RowRevision::State updateLoadedLocation(QSqlDatabase& db, const QByteArray& loadedRevision,
                                        const QString& oldCode, const LocationEdit& typed,
                                        QByteArray& revision, QString& errorText)
{
    errorText.clear();
    revision.clear();
    if (!isOpen(db, errorText))
        return RowRevision::State::Failed;
    TransactionScope transaction(db);
    if (!transaction.isActive()) {
        errorText = transaction.errorText();
        return RowRevision::State::Failed;
    }
    const QString from = oldCode.trimmed();
    // An empty loadedRevision skips the comparison and counts as Same, which is how a caller
    // overwrites on purpose.
    const RowRevision::State state =
        loadedRevision.isEmpty() ? RowRevision::State::Same
                                 : RowRevision::check(db, QStringLiteral("locations"), QStringLiteral("code"),
                                                      from, loadedRevision, errorText);
    if (state == RowRevision::State::Gone)
        errorText = QStringLiteral("Location '%1' no longer exists in locations.db.").arg(from);
    if (state != RowRevision::State::Same)
        return state;
    // The order matters: write, read the new fingerprint inside the transaction, then commit. The
    // || chain stops at the first failure, so a failed step is never followed by the commit. The
    // fingerprint is looked up under the trimmed new code, as updateLocation stored it.
    if (!updateLocation(db, from, typed.code, typed.name, typed.street, typed.city, typed.state, typed.zip,
                        typed.lat, typed.lon, typed.notes, errorText) ||
        !RowRevision::read(db, QStringLiteral("locations"), QStringLiteral("code"), typed.code.trimmed(),
                           revision, errorText) ||
        !transaction.commit(errorText)) {
        // The fingerprint may already be filled when the commit fails; clearing it keeps the
        // caller from holding one for a row that was not stored.
        revision.clear();
        return RowRevision::State::Failed;
    }
    return RowRevision::State::Same;
}

// Returns true when the statement ran, also when no row had this code.
bool deleteLocation(QSqlDatabase& db, const QString& code, QString& errorText)
{
    errorText.clear();
    if (!isOpen(db, errorText))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM locations WHERE code = ?"))) {
        errorText = query.lastError().text();
        return false;
    }
    query.addBindValue(code);
    if (!query.exec()) {
        errorText = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace LocationsRepository
