// quillmere-dbinit [--demo-years N [--copies C]] [--] FOLDER, or --help, or --version
// quillmere-dbinit --postgres CONNECTION [--demo-years N [--copies C]]
// Makes sure FOLDER holds trips.db and locations.db, creating empty ones with the schema when they
// are missing. An existing file is never touched. With --demo-years the newly made files are filled
// with N years of deterministic demo data; --copies C makes that driver's data C times over, as a
// fleet's file (trip numbers kept unique), for timing the program at scale. With --postgres the same is
// done in an office database: its two schemas and the office's two roles.

#include "common/AppIdentity.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/PostgresSchema.h"
#include "data/ServerConnection.h"
#include "data/SqlHelpers.h"
#include "demo/DemoData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

// Returns the exit code so that callers can write return fail(...). 1 means the work itself
// failed; a wrong command line ends with 2 in usageError().
int fail(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl;
    return 1;
}

// Opens the file under a connection name of its own, fills it and closes it again, also when
// opening or filling failed. The same name can therefore be used for trips.db and then for
// locations.db. The fill is skipped when the file can't be opened, and errorText is handed to both
// steps.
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
    // Has to be asked before createSchemas(), after which the table would be there in either case.
    // The answer decides the message below and, above all, keeps demo data out of a database that
    // already has trips.
    const bool existed = SqlHelpers::tableExists(db, QStringLiteral("trips"));
    // Both steps run for an existing database too, so running the program again renews the roles'
    // rights without filling anything. The roles come second because their rights are given on the
    // schemas.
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
        // The first connection was opened on the trips schema, so the locations are filled through
        // a second one, opened on their own schema under another name.
        QSqlDatabase locations;
        const QString locationsName = QStringLiteral("dbinit_server_locations");
        ok = DemoData::fillTrips(db, options, counts, errorText) &&
             DatabaseLocator::openServerConnection(locations, locationsName, connection, QString(),
                                                   PostgresSchema::kLocationsSchema, errorText) &&
             DemoData::fillLocations(locations, counts, errorText);
        // Reached as well when filling the trips failed and the second connection was never
        // opened; the && chain above skips the later steps but not this one.
        DatabaseLocator::closeNamedConnection(locations, locationsName);
        if (ok)
            out << "  demo data: " << counts.trips << " trips, " << counts.fuelRows << " fuel rows, "
                << counts.nonTripItems << " settlement items" << Qt::endl;
    }
    DatabaseLocator::closeNamedConnection(db, name);
    return ok ? 0 : fail(QStringLiteral("Could not set up the office database: ") + errorText);
}

// What readCommandLine() hands to main(). A non-empty server selects the office database and
// leaves folder unused. demoYears 0 means no demo data; as an option the number must be at least
// 1, so 0 can only mean that it wasn't given.
struct CommandLine
{
    int demoYears = 0;
    int copies = 1;
    QString folder;
    QString server;
};

// the usage names the program as it is typed, not by the path it was started from
QString usageText(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    const QString started = QCoreApplication::arguments().constFirst();
    // The 7 is the length of "Usage: ". Started as ./build/quillmere-dbinit, the text "Usage:
    // ./build/quillmere-dbinit [options]" becomes "Usage: quillmere-dbinit [options]". A help text
    // that begins differently is returned as it is, so the replacement can't cut into other words.
    if (text.startsWith(QStringLiteral("Usage: ") + started))
        text.replace(7, started.size(), QCoreApplication::applicationName());
    return text;
}

// a wrong command line is refused with the usage, and nothing is created
int usageError(const QCommandLineParser& parser, const QString& text)
{
    QTextStream(stderr) << text << Qt::endl << Qt::endl << usageText(parser);
    return 2;
}

// Accepts whole numbers from 1 to most. "12x" and "abc" fail in toInt(), 0 and 101 fail the range
// for --demo-years. The number is written even when it is refused, so the caller must stop on
// false, as both calls below do.
bool readNumber(const QCommandLineParser& parser, const QCommandLineOption& option, int most, int& number)
{
    bool ok = false;
    number = parser.value(option).toInt(&ok);
    return ok && number >= 1 && number <= most;
}

// -1 when the folder is to be filled, else the exit code (help and version end with 0)
int readCommandLine(const QStringList& arguments, CommandLine& line)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes sure FOLDER holds trips.db and locations.db, creating empty ones with the schema when\n"
        "they are missing. An existing file is never touched."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption demoYears(
        QStringLiteral("demo-years"),
        QStringLiteral("Fill the newly made files with N years (1 to 100) of deterministic demo data."),
        QStringLiteral("N"));
    const QCommandLineOption copies(
        QStringLiteral("copies"),
        QStringLiteral("With --demo-years: that driver's data C times (1 to %1) over, "
                       "as a fleet's file, each copy's trip numbers its own.")
            .arg(DemoData::kMaxCopies),
        QStringLiteral("C"));
    const QCommandLineOption postgres(
        QStringLiteral("postgres"),
        QStringLiteral("An office database instead, as a libpq connection text (\"host=office dbname=fleet "
                       "user=owner\"): its schemas trips and locations when they are missing, and the roles "
                       "quillmere_office (read and write) and quillmere_viewer (read only). Run it as the "
                       "database's owner, with the right to create roles. The password is never given here: "
                       "libpq reads it from PGPASSFILE (~/.pgpass) or PGPASSWORD."),
        QStringLiteral("CONNECTION"));
    parser.addOption(demoYears);
    parser.addOption(copies);
    parser.addOption(postgres);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder for trips.db and locations.db; after --, a "
                                                "FOLDER that starts with \"-\"."),
                                 QStringLiteral("[--] FOLDER"));

    // parse() reports errors and leaves the exit to the caller, where process() would print and
    // end the program itself. That keeps the usage text and the exit codes in this function's
    // hands.
    if (!parser.parse(arguments))
        return usageError(parser, parser.errorText());
    // the program has no options of Qt's own to add for --help-all
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << usageText(parser);
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    if (parser.isSet(demoYears) && !readNumber(parser, demoYears, 100, line.demoYears))
        return usageError(parser, QStringLiteral("--demo-years needs a number from 1 to 100."));
    if (parser.isSet(copies) && !readNumber(parser, copies, DemoData::kMaxCopies, line.copies))
        return usageError(parser,
                          QStringLiteral("--copies needs a number from 1 to %1.").arg(DemoData::kMaxCopies));
    // --copies 1 alone passes, since it equals the default and asks for nothing; --copies 2
    // without --demo-years would have no data to multiply and is refused.
    if (line.copies > 1 && line.demoYears == 0)
        return usageError(parser, QStringLiteral("--copies needs --demo-years."));
    const QStringList folders = parser.positionalArguments();
    if (parser.isSet(postgres)) {
        line.server = parser.value(postgres);
        QMap<QString, QString> parts;
        QString errorText;
        // The parse serves as a check at this point: the parts are dropped and the text goes on to
        // initServer() as it was typed. A malformed text is thus answered with the usage before
        // any connection is tried.
        if (!ServerConnection::parse(line.server, parts, errorText))
            return usageError(parser, errorText);
        if (!folders.isEmpty())
            return usageError(parser, QStringLiteral("Give a folder or --postgres, not both."));
        return -1;
    }
    if (folders.isEmpty())
        return usageError(parser, QStringLiteral("Give the folder for trips.db and locations.db."));
    if (folders.size() > 1)
        return usageError(parser, QStringLiteral("Give exactly one folder."));
    line.folder = folders.first();
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The name and version must be set before readCommandLine(), which prints them in the usage
    // and for --version.
    QCoreApplication::setApplicationName(QStringLiteral("quillmere-dbinit"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
    CommandLine line;
    // Any code from 0 up ends the program here; -1 is the one value that lets it go on.
    if (const int exitCode = readCommandLine(QCoreApplication::arguments(), line); exitCode >= 0)
        return exitCode;
    if (!line.server.isEmpty())
        return initServer(line.server, line.demoYears, line.copies);

    QTextStream out(stdout);
    const QDir dir(line.folder);
    // The two files are handled one after the other and independently: a folder that already has
    // trips.db keeps it and still gets a new locations.db. An error stops the loop, and what the
    // first pass made stays.
    for (const bool trips : {true, false}) {
        const QString path = dir.absoluteFilePath(trips ? DatabaseLocator::kTripsFileName
                                                        : DatabaseLocator::kLocationsFileName);
        bool created = false;
        QString errorText;
        if (!DatabaseSchema::createDatabaseFileIfMissing(path, trips, &created, errorText))
            return fail(QStringLiteral("Could not create ") + path + QStringLiteral(": ") + errorText);
        // An existing file leaves the loop body here, before the demo data, which is how
        // --demo-years never reaches a file that was there already.
        if (!created) {
            out << "kept existing " << QDir::toNativeSeparators(path) << Qt::endl;
            continue;
        }
        out << "created " << QDir::toNativeSeparators(path) << Qt::endl;
        if (line.demoYears > 0) {
            DemoData::Options options;
            options.years = line.demoYears;
            options.copies = line.copies;
            if (!fillDemo(path, trips, options, errorText))
                return fail(QStringLiteral("Could not fill ") + path + QStringLiteral(": ") + errorText);
        }
    }
    return 0;
}
