/*
 * Hashes one row, found by its key, into a short fingerprint, and compares a fresh fingerprint
 * with one taken earlier. Both public functions go through readRow, which feeds the columns to
 * addValue in the order the query returns them; check alone adds the dialect's row-locking suffix.
 * A caller keeps what read gave it and hands it to check inside the saving transaction, before
 * writing the row, since its own write would change the fingerprint too.
 */
#include "data/RowRevision.h"

#include "data/SqlDialect.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace RowRevision {
namespace {

// table and column names come from the program's own code, never from a file or the driver
QString quoted(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The separator bytes keep name, type and value apart, so a character that moves from one to the
// next changes the hashed bytes.
void addValue(QCryptographicHash& hash, const QString& column, const QVariant& value)
{
    hash.addData(column.toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    // 12 and "12" are different rows to SQLite, and so to us; NULL is neither
    const QByteArray type = value.isNull() ? QByteArrayLiteral("null") : QByteArray(value.typeName());
    hash.addData(type);
    hash.addData(QByteArrayView("\x1f", 1));
    // 17 significant digits tell any two different finite doubles apart.
    if (value.typeId() == QMetaType::Double)
        hash.addData(QByteArray::number(value.toDouble(), 'g', 17));
    else if (value.typeId() == QMetaType::QByteArray)
        hash.addData(value.toByteArray());
    else if (!value.isNull())
        hash.addData(value.toString().toUtf8());
    hash.addData(QByteArrayView("\x1e", 1));
}

bool readRow(QSqlDatabase& db, const QString& table, const QString& keyColumn, const QVariant& key,
             const QString& suffix, QByteArray& revision, QString& errorText)
{
    revision.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT * FROM ") + quoted(table) + QStringLiteral(" WHERE ") +
                       quoted(keyColumn) + QStringLiteral(" = ?") + suffix)) {
        errorText = query.lastError().text();
        return false;
    }
    query.addBindValue(key);
    if (!query.exec()) {
        errorText = query.lastError().text();
        return false;
    }
    // No row is a success with an empty revision, which check turns into Gone; only a valid error
    // after next() makes this a failure.
    if (!query.next())
        return query.lastError().isValid() ? (errorText = query.lastError().text(), false) : true;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        addValue(hash, record.fieldName(i), query.value(i));
    // Half of the 32-byte digest is kept, so a row that exists gives 16 bytes and cannot be
    // mistaken for a missing one.
    revision = hash.result().left(16);
    return true;
}

} // namespace

bool read(QSqlDatabase& db, const QString& table, const QString& keyColumn, const QVariant& key,
          QByteArray& revision, QString& errorText)
{
    return readRow(db, table, keyColumn, key, QString(), revision, errorText);
}

State check(QSqlDatabase& db, const QString& table, const QString& keyColumn, const QVariant& key,
            const QByteArray& loaded, QString& errorText)
{
    QByteArray now;
    // the row stays locked until the save commits: a second save of it waits here, then sees this one
    if (!readRow(db, table, keyColumn, key, SqlDialect::of(db).lockRowsSuffix(), now, errorText))
        return State::Failed;
    if (now.isEmpty())
        return State::Gone;
    return now == loaded ? State::Same : State::Changed;
}

} // namespace RowRevision
