// quillmere-dbinit [--demo-years N [--copies C]] [--] FOLDER
// Makes sure FOLDER holds trips.db and locations.db, creating empty ones with the schema when they
// are missing. An existing file is never touched. With --demo-years the newly made files are filled
// with N years of deterministic demo data; --copies C makes that driver's data C times over, as a
// fleet's file (trip numbers kept unique), for timing the program at scale.

#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "demo/DemoData.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

const char* const kUsage =
    "Usage: quillmere-dbinit [--demo-years N [--copies C]] [--] FOLDER\n"
    "Makes sure FOLDER holds trips.db and locations.db, creating empty ones with the schema when they\n"
    "are missing. An existing file is never touched.\n"
    "\n"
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    int demoYears = 0;
    int copies = 1;
    QString folder;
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
        } else if (isOption) {
            return usageError(QStringLiteral("Unknown option: ") + arg);
        } else if (folder.isEmpty()) {
            folder = arg;
        } else {
            return usageError(QStringLiteral("Give exactly one folder."));
        }
    }
    if (folder.isEmpty())
        return usageError(QStringLiteral("Give the folder for trips.db and locations.db."));
    if (copies > 1 && demoYears == 0)
        return usageError(QStringLiteral("--copies needs --demo-years."));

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
