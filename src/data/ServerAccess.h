#pragma once

#include <QSqlDatabase>
#include <QString>

// What a login may do on an office database, asked of the server itself: the rights are the server's to
// check, the program only shows what it is allowed.
namespace ServerAccess {

struct Rights
{
    bool mayWrite = false;
};

// Opens a connection of its own to the trips schema, checks that the program's tables are there and reads
// whether this login may write them. False with errorText when the server cannot be reached, refuses the
// login, or holds no office database.
bool probe(const QString& connectionString, const QString& password, Rights& rights, QString& errorText);

// One round trip on an open connection: false with the server's reason once the connection is gone.
bool stillConnected(QSqlDatabase& db, QString& errorText);

} // namespace ServerAccess
