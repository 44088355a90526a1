/*
 * Asks the server what a login may do and whether an open connection still answers. The first
 * question gets a short-lived connection of its own, closed again whatever the answer; the second
 * runs on the caller's handle and leaves it open.
 */
#include "data/ServerAccess.h"

#include "data/DatabaseLocator.h"
#include "data/PostgresSchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ServerAccess {

bool probe(const QString& connectionString, const QString& password, Rights& rights, QString& errorText)
{
    // Reset first, so that a failed probe leaves no write right behind from an earlier call.
    rights = Rights{};
    const QString name = QStringLiteral("server_access_probe_connection");
    bool ok = false;
    {
        QSqlDatabase db;
        if (DatabaseLocator::openServerConnection(db, name, connectionString, password,
                                                  PostgresSchema::kTripsSchema, errorText)) {
            // to_regclass gives NULL for a missing table, and the CASE then skips
            // has_table_privilege, which would raise an error. The query lives in this inner block
            // so that it is gone before the connection is closed.
            QSqlQuery query(db);
            // a database without the program's schema is not an office database (yet): say so now, not
            // as a failed query on every page
            if (!query.exec(QStringLiteral("SELECT to_regclass('trips.trips') IS NOT NULL, "
                                           "CASE WHEN to_regclass('trips.trips') IS NULL THEN false ELSE "
                                           "has_table_privilege('trips.trips', 'INSERT') AND "
                                           "has_table_privilege('trips.trips', 'UPDATE') END")) ||
                !query.next())
                errorText = query.lastError().text();
            else if (!query.value(0).toBool())
                errorText =
                    QStringLiteral("This database holds no trips of the program. Set it up first with "
                                   "quillmere-dbinit --postgres.");
            else {
                rights.mayWrite = query.value(1).toBool();
                ok = true;
            }
        }
        DatabaseLocator::closeNamedConnection(db, name);
    }
    return ok;
}

bool stillConnected(QSqlDatabase& db, QString& errorText)
{
    errorText.clear();
    if (!db.isOpen()) {
        errorText = db.lastError().text();
        return false;
    }
    // isOpen knows only the local handle's state; a dropped connection shows up when a statement
    // has to travel.
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT 1")) && query.next())
        return true;
    errorText = query.lastError().text().trimmed();
    if (errorText.isEmpty())
        errorText = QStringLiteral("The server does not answer.");
    return false;
}

} // namespace ServerAccess
