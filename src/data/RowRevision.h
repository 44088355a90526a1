#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What a row holds when it is loaded, as a short fingerprint of every column's type and value. A save
// reads it again inside its transaction: a different fingerprint means someone else (another window,
// another program, a restored copy) changed the row since it was loaded, whatever wrote it, and without
// any column or trigger of our own in the file.
namespace RowRevision {

enum class State { Same, Changed, Gone, Failed };

// The fingerprint of the row of table whose keyColumn is key; empty when there is no such row.
// False with errorText when it cannot be read.
bool read(QSqlDatabase& db, const QString& table, const QString& keyColumn, const QVariant& key,
          QByteArray& revision, QString& errorText);
// Compares the stored row with the fingerprint taken when it was loaded. Inside a transaction on the
// server the row stays locked until it ends, so the save that follows cannot race another one.
State check(QSqlDatabase& db, const QString& table, const QString& keyColumn, const QVariant& key,
            const QByteArray& loaded, QString& errorText);

} // namespace RowRevision
