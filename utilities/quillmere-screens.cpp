// quillmere-screens [--screen WxH] [--window WxH] [--ui-scale P] [--scale-factor F] DATA_FOLDER OUT_FOLDER
// Starts the real main window on the trips.db and locations.db of DATA_FOLDER, on an offscreen screen of
// the given size, walks the navigation list and saves a picture of every page as a PNG in OUT_FOLDER.
// The user's settings are never read or written: the scale lives in a temporary settings folder.

#include "app/QuillmereDesk.h"
#include "common/AppSettings.h"
#include "reports/ReportsPage.h"
#include "trips/TripsPage.h"
#include "widgets/UserPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fail(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    return 2;
}

bool parseSize(const char* text, int& width, int& height)
{
    return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

QString fileNameOf(int row, const QString& page)
{
    QString name;
    for (const QChar c : page.toLower())
        if (c.isLetterOrNumber())
            name += c;
        else if (!name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    return QStringLiteral("%1-%2.png").arg(row + 1, 2, 10, QLatin1Char('0')).arg(name);
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    int screenWidth = 1366, screenHeight = 768, windowWidth = 0, windowHeight = 0, uiScale = 100;
    const char* scaleFactor = nullptr;
    QStringList folders;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--screen") && hasValue) {
            if (!parseSize(argv[++i], screenWidth, screenHeight))
                return fail("--screen needs WIDTHxHEIGHT");
        } else if (!std::strcmp(argv[i], "--window") && hasValue) {
            if (!parseSize(argv[++i], windowWidth, windowHeight))
                return fail("--window needs WIDTHxHEIGHT");
        } else if (!std::strcmp(argv[i], "--ui-scale") && hasValue) {
            uiScale = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--scale-factor") && hasValue) {
            scaleFactor = argv[++i];
        } else if (argv[i][0] == '-') {
            return fail("unknown option");
        } else {
            folders << QString::fromLocal8Bit(argv[i]);
        }
    }
    if (folders.size() != 2)
        return fail(
            "usage: quillmere-screens [--screen WxH] [--window WxH] [--ui-scale P] [--scale-factor F] "
            "DATA_FOLDER OUT_FOLDER");

    // the screen and the settings are this run's own, set before the application reads them
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail("no temporary folder");
    QJsonObject screen{{QStringLiteral("name"), QStringLiteral("screen")},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), 0},
                       {QStringLiteral("width"), screenWidth},
                       {QStringLiteral("height"), screenHeight},
                       {QStringLiteral("logicalDpi"), 96},
                       {QStringLiteral("logicalBaseDpi"), 96},
                       {QStringLiteral("dpr"), 1}};
    const QJsonObject config{{QStringLiteral("screens"), QJsonArray{screen}}};
    const QString configPath = scratch.filePath(QStringLiteral("screen.json"));
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(QJsonDocument(config).toJson()) < 0)
        return fail("cannot write the screen configuration");
    configFile.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(configPath));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    if (scaleFactor)
        qputenv("QT_SCALE_FACTOR", scaleFactor);

    QApplication app(argc, argv);
    AppSettings::useProgramNames();
    AppSettings::saveUiScalePercent(uiScale);
    QFont font = QApplication::font();
    font.setPointSize(AppSettings::uiFontPointSize(uiScale));
    QApplication::setFont(font);

    const QDir data(QFileInfo(folders.at(0)).absoluteFilePath());
    const QDir out(QFileInfo(folders.at(1)).absoluteFilePath());
    if (!data.exists(QStringLiteral("trips.db")))
        return fail("DATA_FOLDER holds no trips.db");
    if (!QDir().mkpath(out.absolutePath()))
        return fail("cannot make OUT_FOLDER");
    QDir::setCurrent(data.absolutePath());

    // a picture run answers no question: a box that would appear is named on the console instead
    UserPrompts::setHandler([](const UserPrompts::Prompt& prompt) {
        QTextStream(stderr) << "prompt during screenshots: " << prompt.title << ": " << prompt.text
                            << Qt::endl;
        return UserPrompts::Answer();
    });

    int status = 0;
    {
        QuillmereDesk window;
        // without a size the window fills the screen, as a driver's laptop shows it maximized
        if (windowWidth > 0)
            window.resize(windowWidth, windowHeight);
        else
            window.setGeometry(window.screen()->availableGeometry());
        window.show();
        settle();
        QTextStream console(stdout);
        const QSize logical = window.screen()->availableGeometry().size();
        console << "screen " << screenWidth << "x" << screenHeight << " (" << logical.width() << "x"
                << logical.height() << " logical), window " << window.width() << "x" << window.height()
                << ", minimum " << window.minimumSizeHint().width() << "x"
                << window.minimumSizeHint().height() << Qt::endl;

        QListWidget* navigation = window.navigationList();
        for (int row = 0; row < navigation->count(); ++row) {
            navigation->setCurrentRow(row);
            settle();
            const QString page = navigation->item(row)->text();
            if (window.pageStack()->currentWidget() == window.tripsPage()) {
                // a trip loaded shows the form and the editors filled, as the driver sees them
                QTableView* list = window.tripsPage()->tripsTable();
                if (list->model()->rowCount() > 0) {
                    list->selectRow(0);
                    settle();
                }
            }
            const QString path = out.filePath(fileNameOf(row, page));
            if (!window.grab().save(path)) {
                console << "could not save " << path << Qt::endl;
                status = 1;
            } else {
                console << "saved " << QDir::toNativeSeparators(path) << Qt::endl;
            }
            if (window.pageStack()->currentWidget() == window.reportsPage()) {
                // the chart with two axes, dollars and miles
                auto* kinds = window.reportsPage()->findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
                const int index = kinds ? kinds->findData(QStringLiteral("revenue_vs_miles")) : -1;
                if (index >= 0) {
                    const int before = kinds->currentIndex();
                    kinds->setCurrentIndex(index);
                    settle();
                    const QString chartPath =
                        out.filePath(fileNameOf(row, page + QStringLiteral(" ") + kinds->itemText(index)));
                    if (window.grab().save(chartPath))
                        console << "saved " << QDir::toNativeSeparators(chartPath) << Qt::endl;
                    else
                        status = 1;
                    kinds->setCurrentIndex(before);
                    settle();
                }
            }
            if (window.pageStack()->currentWidget() == window.tripsPage()) {
                QTabWidget* tabs = window.tripsPage()->editorTabs();
                for (int tab = 1; tab < tabs->count(); ++tab) {
                    tabs->setCurrentIndex(tab);
                    settle();
                    const QString tabPath =
                        out.filePath(fileNameOf(row, page + QLatin1Char(' ') + tabs->tabText(tab)));
                    if (window.grab().save(tabPath))
                        console << "saved " << QDir::toNativeSeparators(tabPath) << Qt::endl;
                    else
                        status = 1;
                }
                tabs->setCurrentIndex(0);
            }
        }
    }
    UserPrompts::setHandler({});
    return status;
}
