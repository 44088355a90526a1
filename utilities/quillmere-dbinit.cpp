// quillmere-dbinit [--demo-years N [--copies C]] [--] FOLDER
// quillmere-dbinit --postgres CONNECTION [--demo-years N [--copies C]]
// Makes sure FOLDER holds trips.db and locations.db, creating empty ones with the schema when they
// are missing. An existing file is never touched. With --demo-years the newly made files are filled
// with N years of deterministic demo data; --copies C makes that driver's data C times over, as a
// fleet's file (trip numbers kept unique), for timing the program at scale. With --postgres the same is
// done in an office database: its two schemas and the office's two roles.

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/PostgresSchema.h"
#include "data/ServerConnection.h"
#include "data/SqlHelpers.h"
#include "demo/DemoData.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

const char* const kUsage =
    "Usage: quillmere-dbinit [--demo-years N [--copies C]] [--] FOLDER\n"
    "       quillmere-dbinit --postgres CONNECTION [--demo-years N [--copies C]]\n"
    "Makes sure FOLDER holds trips.db and locations.db, creating empty ones with the schema when they\n"
    "are missing. An existing file is never touched.\n"
    "\n"
    "  --postgres CONNECTION  an office database instead, as a libpq connection text (\"host=office\n"
    "                  dbname=fleet user=owner\"): its schemas trips and locations when they are missing,\n"
    "                  and the roles quillmere_office (read and write) and quillmere_viewer (read only).\n"
    "                  Run it as the database's owner, with the right to create roles. The password is\n"
    "                  never given here: libpq reads it from PGPASSFILE (~/.pgpass) or PGPASSWORD.\n"
    "  --demo-years N  fill the newly made files with N years (1 to 100) of deterministic demo data\n"
    "  --copies C      with --demo-years: that driver's data C times (1 to 100) over, as a fleet's\n"
    "                  file, each copy's trip numbers its own\n"
    "  -h, --help      show this text\n"
    "  --              end of options: a FOLDER that starts with \"-\" follows\n";

int fail(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl;
    return 1;
}

// a wrong command line is refused with the usage, and nothing is created
int usageError(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl << Qt::endl << kUsage;
    return 2;
}

bool fillDemo(const QString& path, bool trips, const DemoData::Options& options, QString& errorText)
{
    const QString name = QStringLiteral("dbinit_demo");
    QSqlDatabase db;
    DemoData::Counts counts;
    bool ok = DatabaseLocator::openNamedConnection(db, name, path, errorText) &&
              (trips ? DemoData::fillTrips(db, options, counts, errorText)
                     : DemoData::fillLocations(db, counts, errorText));
    DatabaseLocator::closeNamedConnection(db, name);
    if (ok && trips)
        QTextStream(stdout) << "  demo data: " << counts.trips << " trips, " << counts.fuelRows
                            << " fuel rows, " << counts.nonTripItems << " settlement items" << Qt::endl;
    return ok;
}

// The office database: its schemas when it has none yet (then the demo data, when asked for), and the
// roles' rights on them in any case.
int initServer(const QString& connection, int demoYears, int copies)
{
    const QString name = QStringLiteral("dbinit_server");
    QSqlDatabase db;
    QString errorText;
    if (!DatabaseLocator::openServerConnection(db, name, connection, QString(), PostgresSchema::kTripsSchema,
                                               errorText))
        return fail(QStringLiteral("Could not connect to the office database: ") + errorText);
    const bool existed = SqlHelpers::tableExists(db, QStringLiteral("trips"));
    bool ok = PostgresSchema::createSchemas(db, errorText) && PostgresSchema::createRoles(db, errorText);
    QTextStream out(stdout);
    if (ok)
        out << (existed ? "kept existing schemas trips and locations" : "created schemas trips and locations")
            << Qt::endl;
    if (ok && !existed && demoYears > 0) {
        DemoData::Options options;
        options.years = demoYears;
        options.copies = copies;
        DemoData::Counts counts;
        QSqlDatabase locations;
        const QString locationsName = QStringLiteral("dbinit_server_locations");
        ok = DemoData::fillTrips(db, options, counts, errorText) &&
             DatabaseLocator::openServerConnection(locations, locationsName, connection, QString(),
                                                   PostgresSchema::kLocationsSchema, errorText) &&
             DemoData::fillLocations(locations, counts, errorText);
        DatabaseLocator::closeNamedConnection(locations, locationsName);
        if (ok)
            out << "  demo data: " << counts.trips << " trips, " << counts.fuelRows << " fuel rows, "
                << counts.nonTripItems << " settlement items" << Qt::endl;
    }
    DatabaseLocator::closeNamedConnection(db, name);
    return ok ? 0 : fail(QStringLiteral("Could not set up the office database: ") + errorText);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    int demoYears = 0;
    int copies = 1;
    QString folder;
    QString server;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool isOption = !optionsEnded && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-");
        if (isOption && (arg == QLatin1String("-h") || arg == QLatin1String("--help"))) {
            QTextStream(stdout) << kUsage;
            return 0;
        } else if (isOption && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (isOption && arg == QLatin1String("--demo-years")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--demo-years needs a number from 1 to 100."));
            bool ok = false;
            demoYears = args.at(++i).toInt(&ok);
            if (!ok || demoYears < 1 || demoYears > 100)
                return usageError(QStringLiteral("--demo-years needs a number from 1 to 100."));
        } else if (isOption && arg == QLatin1String("--copies")) {
            const QString needs =
                QStringLiteral("--copies needs a number from 1 to %1.").arg(DemoData::kMaxCopies);
            if (i + 1 >= args.size())
                return usageError(needs);
            bool ok = false;
            copies = args.at(++i).toInt(&ok);
            if (!ok || copies < 1 || copies > DemoData::kMaxCopies)
                return usageError(needs);
        } else if (isOption && arg == QLatin1String("--postgres")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--postgres needs a connection text."));
            server = args.at(++i);
            QMap<QString, QString> parts;
            QString errorText;
            if (!ServerConnection::parse(server, parts, errorText))
                return usageError(errorText);
        } else if (isOption) {
            return usageError(QStringLiteral("Unknown option: ") + arg);
        } else if (folder.isEmpty()) {
            folder = arg;
        } else {
            return usageError(QStringLiteral("Give exactly one folder."));
        }
    }
    if (copies > 1 && demoYears == 0)
        return usageError(QStringLiteral("--copies needs --demo-years."));
    if (!server.isEmpty() && !folder.isEmpty())
        return usageError(QStringLiteral("Give a folder or --postgres, not both."));
    if (!server.isEmpty())
        return initServer(server, demoYears, copies);
    if (folder.isEmpty())
        return usageError(QStringLiteral("Give the folder for trips.db and locations.db."));

    QTextStream out(stdout);
    const QDir dir(folder);
    for (const bool trips : {true, false}) {
        const QString path = dir.absoluteFilePath(trips ? DatabaseLocator::kTripsFileName
                                                        : DatabaseLocator::kLocationsFileName);
        bool created = false;
        QString errorText;
        if (!DatabaseSchema::createDatabaseFileIfMissing(path, trips, &created, errorText))
            return fail(QStringLiteral("Could not create ") + path + QStringLiteral(": ") + errorText);
        if (!created) {
            out << "kept existing " << QDir::toNativeSeparators(path) << Qt::endl;
            continue;
        }
        out << "created " << QDir::toNativeSeparators(path) << Qt::endl;
        if (demoYears > 0) {
            DemoData::Options options;
            options.years = demoYears;
            options.copies = copies;
            if (!fillDemo(path, trips, options, errorText))
                return fail(QStringLiteral("Could not fill ") + path + QStringLiteral(": ") + errorText);
        }
    }
    return 0;
}
