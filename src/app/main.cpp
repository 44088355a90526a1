#include "app/OpenElsewhere.h"
#include "app/QuillmereDesk.h"
#include "common/AppSettings.h"
#include "data/DatabaseLocator.h"
#include "statements/PdfTextExtractor.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarnwick LLC"));
    QApplication::setApplicationName(QStringLiteral("Quillmere Trip Organizer"));
    // the work folders of a run that was killed while reading a PDF
    PdfTextExtractor::removeLeftoverTempFolders();

    const int percent = AppSettings::loadUiScalePercent();
    QFont font = QApplication::font();
    font.setPointSize(AppSettings::uiFontPointSize(percent));
    QApplication::setFont(font);

    const QIcon icon(QStringLiteral(":/QuillmereDesk/QuillmereTripOrganizer.ico"));
    QApplication::setWindowIcon(icon);

    // one window writes a trips.db: a second copy brings that window forward or only reads the file
    const OpenElsewhere::Outcome held =
        OpenElsewhere::askAtStart(DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName),
                                  DatabaseLocator::findDatabaseFile(DatabaseLocator::kLocationsFileName));
    if (held == OpenElsewhere::Outcome::BroughtForward || held == OpenElsewhere::Outcome::Cancelled)
        return 0;

    int exitCode = 0;
    {
        QuillmereDesk window;
        window.setWindowIcon(icon);
        window.show();
        exitCode = QApplication::exec();
    }
    return exitCode;
}
