#pragma once

#include <QDateTime>
#include <QString>

// Copies whole database files: a copy for export, and a replacement with a timestamped safety backup
// for import. A database is copied through SQLite so that committed rows still sitting in its -wal
// file travel with it. The caller closes the program's connections before replacing a file in use.
// On failure the error text is set; on success it is left as the caller had it.
namespace DatabaseFileTransfer {

bool copyDatabaseFile(const QString& source, const QString& target, QString& error);
bool replaceDatabaseFile(const QString& source, const QString& target, QString& error);
// The same replacement with the backup stamp taken from now (tests pin the clock with it).
bool replaceDatabaseFileAt(const QString& source, const QString& target, const QDateTime& now, QString& error);

QString backupPathFor(const QString& target, const QDateTime& now);

// True when the file starts with the SQLite header, opens, and passes a quick integrity check.
bool isSqliteDatabase(const QString& path, QString* reason = nullptr);

} // namespace DatabaseFileTransfer
