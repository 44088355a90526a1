// quillmere-dbinit [--demo-years N [--copies C]] FOLDER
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

int fail(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl;
    return 1;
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
        QTextStream(stdout) << "  demo data: " << counts.trips << " trips, " << counts.fuelRows << " fuel rows, "
                            << counts.nonTripItems << " settlement items" << Qt::endl;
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
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--demo-years") && i + 1 < args.size()) {
            bool ok = false;
            demoYears = args.at(++i).toInt(&ok);
            if (!ok || demoYears < 1 || demoYears > 100)
                return fail(QStringLiteral("--demo-years needs a number from 1 to 100."));
        } else if (args.at(i) == QLatin1String("--copies") && i + 1 < args.size()) {
            bool ok = false;
            copies = args.at(++i).toInt(&ok);
            if (!ok || copies < 1 || copies > DemoData::kMaxCopies)
                return fail(QStringLiteral("--copies needs a number from 1 to %1.").arg(DemoData::kMaxCopies));
        } else if (args.at(i).startsWith(QLatin1String("--"))) {
            return fail(QStringLiteral("Unknown option: ") + args.at(i));
        } else if (folder.isEmpty()) {
            folder = args.at(i);
        } else {
            return fail(QStringLiteral("Give exactly one folder."));
        }
    }
    if (folder.isEmpty())
        return fail(QStringLiteral("Usage: quillmere-dbinit [--demo-years N [--copies C]] FOLDER"));
    if (copies > 1 && demoYears == 0)
        return fail(QStringLiteral("--copies needs --demo-years."));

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
