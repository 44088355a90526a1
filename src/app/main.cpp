#include "app/AfterFirstFrame.h"
#include "app/OpenElsewhere.h"
#include "app/QuillmereDesk.h"
#include "common/AppIdentity.h"
#include "common/AppSettings.h"
#include "data/DataFolder.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "statements/PdfTextExtractor.h"
#include "widgets/UserPrompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTextStream>

#include <cstring>

namespace {

struct StartOptions
{
    QString file;
    QString folder;
};

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Trips, settlements and pay totals of a truck driver paid through weekly settlements."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        QCommandLineOption(QStringLiteral("data-folder"),
                           QStringLiteral("Keep trips.db and locations.db in <folder> (made there "
                                          "when missing)."),
                           QStringLiteral("folder")));
    parser.addPositionalArgument(QStringLiteral("trips.db"),
                                 QStringLiteral("The trips.db to open; the locations.db beside it is used "
                                                "when there is one."),
                                 QStringLiteral("[trips.db]"));
}

// --help and --version print and end before any window: they work without a display
bool asksOnlyForText(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

void useProgramIdentity()
{
    AppSettings::useProgramNames();
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
}

// A bad argument is said on the terminal and in a box (a start from the menu has no terminal); nothing is
// opened or made.
int refuse(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl;
    UserPrompts::critical(nullptr, AppSettings::kDisplayName, text);
    return 2;
}

QString checkOptions(const QCommandLineParser& parser, StartOptions& options)
{
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return QStringLiteral("Give one trips.db to open, not %1 files.").arg(files.size());
    options.file = files.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(files.first()).absoluteFilePath());
    options.folder = parser.value(QStringLiteral("data-folder"));
    if (!options.folder.isEmpty()) {
        options.folder = QDir::cleanPath(QFileInfo(options.folder).absoluteFilePath());
        const QString problem = DataFolder::problemWithFolder(options.folder);
        if (!problem.isEmpty())
            return problem;
    }
    return options.file.isEmpty() ? QString() : DataFolder::problemWithFile(options.file);
}

// The very first start: no file found near the program, none opened before.
bool isFirstStart(const DataFolder::Inputs& inputs, const DataFolder::Placement& placement)
{
    return placement.source == DataFolder::Source::DataLocation && inputs.lastOpened.isEmpty() &&
           placement.tripsPath.isEmpty() && placement.locationsPath.isEmpty();
}

// A first start and a named data folder get empty files in the folder, so that the data lands there and
// nowhere else. False when a file could not be made.
bool makeFirstFiles(const DataFolder::Placement& placement, bool firstStart, QString& error)
{
    if (!firstStart && placement.source != DataFolder::Source::FolderArgument)
        return true;
    if (!QDir().mkpath(placement.folder)) {
        error = QStringLiteral("The folder %1 could not be made.")
                    .arg(QDir::toNativeSeparators(placement.folder));
        return false;
    }
    for (const bool trips : {true, false}) {
        const QString path =
            QDir(placement.folder)
                .filePath(trips ? DatabaseLocator::kTripsFileName : DatabaseLocator::kLocationsFileName);
        if (!DatabaseSchema::createDatabaseFileIfMissing(path, trips, nullptr, error))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    useProgramIdentity();
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        QCommandLineParser parser;
        addOptions(parser);
        parser.process(textOnly); // prints the help or version and ends, or says what is wrong
        return 0;
    }

    QApplication app(argc, argv);
    // no display name: X11 would append it to every window title, which names the program already
    // ties the windows to the desktop entry and its icon (Wayland asks for it)
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLMERE_APP_ID));
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    StartOptions options;
    const QString problem = checkOptions(parser, options);
    if (!problem.isEmpty())
        return refuse(problem);

    // the settings of an earlier version (kept under other names) come along once
    AppSettings::migrateOldSettings();
    // the work folders of a run that was killed while reading a PDF
    PdfTextExtractor::removeLeftoverTempFolders();

    const int percent = AppSettings::loadUiScalePercent();
    QFont font = QApplication::font();
    font.setPointSize(AppSettings::uiFontPointSize(percent));
    QApplication::setFont(font);

    const DataFolder::Inputs inputs = DataFolder::startInputs(options.file, options.folder);
    DataFolder::Placement placement = DataFolder::place(inputs);
    const bool firstStart = isFirstStart(inputs, placement);
    QString error;
    if (!makeFirstFiles(placement, firstStart, error))
        return refuse(QStringLiteral("The data folder could not be set up:\n") + error);
    placement = DataFolder::place(inputs);

    // one window writes a trips.db: a second copy brings that window forward or only reads the file
    const OpenElsewhere::Outcome held =
        OpenElsewhere::askAtStart(placement.tripsPath, placement.locationsPath);
    if (held == OpenElsewhere::Outcome::BroughtForward || held == OpenElsewhere::Outcome::Cancelled)
        return 0;

    int exitCode = 0;
    {
        QuillmereDesk window(inputs);
        // reading the icon's images takes longer than the first frame: it follows that frame
        AfterFirstFrame::run(&window, [&window] {
            const QIcon icon(QStringLiteral(":/QuillmereDesk/QuillmereTripOrganizer.ico"));
            QApplication::setWindowIcon(icon);
            window.setWindowIcon(icon);
        });
        if (firstStart)
            window.showStatus(QStringLiteral("Your data is kept in ") +
                              QDir::toNativeSeparators(placement.folder) +
                              QStringLiteral(" (Start Screen: Use Another Folder... keeps it elsewhere)."));
        window.show();
        exitCode = QApplication::exec();
    }
    return exitCode;
}
