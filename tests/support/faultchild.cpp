// A child process for the fault tests: it holds a lock on a database, or runs one import, export or
// trip save, so that the test can kill it at any moment or let it block the file.
#include "app/OfficeFigures.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSession.h"
#include "data/OfficeTransfer.h"
#include "support/ScriptedPrompts.h"
#include "trips/ItemsEditor.h"
#include "trips/TripsPage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

// The flush matters because output to a pipe is normally held back in a buffer. Without it the
// parent could wait for "held" or "start" long after that point was reached.
void say(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// hold PATH exclusive|immediate: takes the lock, writes an uncommitted row, says "held" and keeps the
// lock until its input closes.
int holdLock(const QString& path, const QString& mode)
{
    QString error;
    QSqlDatabase db =
        DatabaseLocator::openShortLivedConnection(QStringLiteral("fault_child_lock"), path, error);
    if (!db.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QSqlQuery query(db);
    // In SQLite an immediate transaction blocks other writers but lets readers go on, while an
    // exclusive one also shuts out readers unless the database is in WAL mode. Any mode other than
    // "exclusive" gets the immediate lock.
    const QString begin = mode == QLatin1String("exclusive") ? QStringLiteral("BEGIN EXCLUSIVE")
                                                             : QStringLiteral("BEGIN IMMEDIATE");
    // The file name picks the table: a path ending in /locations.db gets a locations row, any
    // other name a trips row.
    if (!query.exec(begin) || !query.exec(QStringLiteral("INSERT INTO ") +
                                          (QFileInfo(path).fileName() == QLatin1String("locations.db")
                                               ? QStringLiteral("locations (code) VALUES ('UNCOMMITTED')")
                                               : QStringLiteral("trips (trip_no) VALUES ('UNCOMMITTED')")))) {
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return 2;
    }
    // Sent only after both statements succeeded, so a parent that has read it can count on the
    // lock.
    say("held");
    std::string line;
    // Lines that arrive are dropped; only the end of the input leaves the loop.
    while (std::getline(std::cin, line)) {
    }
    // Takes back the UNCOMMITTED row, so a normal end leaves the data as it was. finish() then
    // releases the statement before the connection is removed.
    query.exec(QStringLiteral("ROLLBACK"));
    query.finish();
    DatabaseLocator::removeShortLivedConnection(db, QStringLiteral("fault_child_lock"));
    return 0;
}

// save FOLDER ITEMS: the Trips page on FOLDER's trips.db saves trip "CRASH" with ITEMS pay items.
int saveTrip(const QString& folder, int items)
{
    // Has to come before autoOpenDatabases(), since the folder reaches the page in no other way.
    QDir::setCurrent(folder);
    // Keeps a message box from waiting for a user who is not there, and its record decides the
    // result below.
    ScriptedPrompts prompts;
    DatabaseSession pageSession;
    TripsPage page{&pageSession};
    page.autoOpenDatabases();
    if (!page.tripsDatabase().isOpen())
        return 2;
    page.findChild<QLineEdit*>(QStringLiteral("tripNumberEdit"))->setText(QStringLiteral("CRASH"));
    page.findChild<QLineEdit*>(QStringLiteral("payweekEdit"))->setText(QStringLiteral("01/05/2024"));
    page.findChild<QLineEdit*>(QStringLiteral("linehaulEdit"))->setText(QStringLiteral("1000"));
    page.findChild<QLineEdit*>(QStringLiteral("loadedMilesEdit"))->setText(QStringLiteral("500"));
    ItemsEditor* pay = page.findChild<ItemsEditor*>(QStringLiteral("payItemsGroup"));
    // ITEMS of 3 adds Item 0, Item 1 and Item 2 at 1.0 each; 0 adds none.
    for (int i = 0; i < items; ++i)
        pay->appendItem(QStringLiteral("Item %1").arg(i), 1.0);
    // Printed once the form is filled, so the time after it belongs to the save and not to the
    // start-up.
    say("start");
    page.findChild<QPushButton*>(QStringLiteral("saveTripButton"))->click();
    // Any prompt at all, whatever its kind, counts as a save that did not go through quietly: its
    // text replaces "done" and the exit code is 1.
    say(prompts.prompts().isEmpty() ? "done" : qPrintable(prompts.last().text));
    return prompts.prompts().isEmpty() ? 0 : 1;
}

} // namespace

// window PATH: a window of the program on trips.db PATH: says "owned" (or "read-only"), says "summoned"
// whenever another window asks for it, and ends when its input closes.
int ownWindow(QApplication& app, const QString& path)
{
    DatabaseSession session;
    session.setTripsPath(path);
    QObject::connect(&session, &DatabaseSession::raiseRequested, [] { say("summoned"); });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
        char buffer[256];
        if (::read(0, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    say(session.readOnlyReason().isEmpty() ? "owned" : "read-only");
    return app.exec();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("hold"))
        return holdLock(args.value(2), args.value(3));
    if (mode == QLatin1String("window"))
        return ownWindow(app, args.value(2));
    if (mode == QLatin1String("save"))
        return saveTrip(args.value(2), args.value(3).toInt());
    if (mode == QLatin1String("import") || mode == QLatin1String("export")) {
        say("start");
        QElapsedTimer timer;
        timer.start();
        QString error;
        const bool ok = mode == QLatin1String("import")
                            ? DatabaseFileTransfer::replaceDatabaseFile(args.value(2), args.value(3), error)
                            : DatabaseFileTransfer::copyDatabaseFile(args.value(2), args.value(3), error);
        std::printf("%s %lld\n", ok ? "done" : qPrintable(error), static_cast<long long>(timer.elapsed()));
        std::fflush(stdout);
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("backup")) {
        // backup TRIPS LOCATIONS STAMP: the program's start, at the moment STAMP (ISO date and time)
        say("start");
        QElapsedTimer timer;
        timer.start();
        DatabaseBackups::removeLeftovers(args.value(2), args.value(3));
        bool made = false;
        QString error;
        const bool ok = DatabaseBackups::backupAtStart(
            args.value(2), args.value(3), QDateTime::fromString(args.value(4), Qt::ISODate), made, error);
        std::printf("%s %lld\n", ok ? "done" : qPrintable(error), static_cast<long long>(timer.elapsed()));
        std::fflush(stdout);
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("copyin")) {
        // copyin TRIPS LOCATIONS CONNECTION: the copy into an office database, saying each step of rows
        OfficeTransfer::Options options;
        options.readFigures = &OfficeFigures::read;
        options.progress = [](qint64 done, qint64 total) {
            std::printf("rows %lld of %lld\n", static_cast<long long>(done), static_cast<long long>(total));
            std::fflush(stdout);
            return true;
        };
        const OfficeTransfer::Result result =
            OfficeTransfer::copyIn(args.value(2), args.value(3), args.value(4), QString(), options);
        say(result.ok ? "done" : qPrintable(result.errorText));
        return result.ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: quillmere-faultchild hold|window|import|export|save|backup|copyin ...\n");
    return 2;
}
