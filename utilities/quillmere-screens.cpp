// quillmere-screens [--screen WxH] [--window WxH] [--ui-scale P] [--scale-factor F] [--palette light|dark]
//                   [--sample-review] DATA_FOLDER OUT_FOLDER
// Starts the real main window on the trips.db and locations.db of DATA_FOLDER, on an offscreen screen of
// the given size, walks the navigation list and saves a picture of every page as a PNG in OUT_FOLDER.
// The user's settings are never read or written: the scale lives in a temporary settings folder.
// --palette dark shows the program as a dark desktop theme gives it (Fusion with a dark palette);
// --sample-review fills the statement review with a few rows, some to check and one put right.

#include "app/QuillmereDesk.h"
#include "common/AppSettings.h"
#include "pdfimport/ImportPdfPage.h"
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
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Plain C output, because it is also called before the QApplication exists. 2 stands for a run
// that couldn't start; a picture that couldn't be saved gives 1 through Pictures::status().
int fail(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    return 2;
}

// Both numbers must be read and be above 0: "1366x768" passes, "1366" yields one number and fails,
// "0x768" fails the range. width may already be changed when it returns false, so the caller must
// give up then.
bool parseSize(const char* text, int& width, int& height)
{
    return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

// Row 2 with "Fuel / Miles" becomes "03-fuel-miles.png": the row is counted from 1 and padded to
// two digits, so the files sort in navigation order, and a run of other characters gives a single
// dash because a second one is not added after the first.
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

// a dark desktop theme: dark window, base and buttons, light text, a bright highlight and link
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), accent(42, 130, 218);
    const QList<QPair<QPalette::ColorRole, QColor>> roles{{QPalette::Window, window},
                                                          {QPalette::WindowText, text},
                                                          {QPalette::Base, base},
                                                          {QPalette::AlternateBase, QColor(45, 45, 45)},
                                                          {QPalette::ToolTipBase, base},
                                                          {QPalette::ToolTipText, text},
                                                          {QPalette::Text, text},
                                                          {QPalette::PlaceholderText, QColor(150, 150, 150)},
                                                          {QPalette::Button, window},
                                                          {QPalette::ButtonText, text},
                                                          {QPalette::Light, QColor(80, 80, 80)},
                                                          {QPalette::Midlight, QColor(66, 66, 66)},
                                                          {QPalette::Mid, QColor(40, 40, 40)},
                                                          {QPalette::Dark, QColor(25, 25, 25)},
                                                          {QPalette::Shadow, QColor(0, 0, 0)},
                                                          {QPalette::Highlight, accent},
                                                          {QPalette::HighlightedText, QColor(255, 255, 255)},
                                                          {QPalette::Link, accent}};
    for (const auto& [role, colour] : roles)
        palette.setColor(role, colour);
    // Must follow the loop above, which sets each colour for all groups, the disabled one
    // included. Run earlier, these greys would be overwritten and disabled text would look like
    // enabled text.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return palette;
}

// a statement read by hand: one row as read, one whose figures do not add up, one OCR misread put right
SettlementParseResult sampleReview()
{
    SettlementParseResult review;
    review.pdfPath = QStringLiteral("sample-statement.pdf");
    review.truckNumber = QStringLiteral("4821");
    review.payweek = QStringLiteral("07/04/2025");
    review.rawText = QStringLiteral("sample statement");
    review.readerUsed = QStringLiteral("table");
    // Adds one fuel row; the lambda writes into review through its reference. The amount is
    // derived, so the first row gets 1204.50 - 41.05 = 1163.45. The source line is put together
    // from the same values, for that row "1234567 Truck Fuel 1204.5".
    const auto add = [&review](const QString& trip, const QString& kind, double cost, double discount,
                               double gallons, const QString& why, bool mended) {
        ReviewRow row;
        row.dataset = QStringLiteral("Deduction Fuel");
        row.route = QStringLiteral("fuel_detail");
        row.trip_no = trip;
        row.description = kind;
        row.cost = cost;
        row.discount = discount;
        row.amount = cost - discount;
        row.gallons = gallons;
        row.date = QStringLiteral("06/30/2025");
        row.location = QStringLiteral("Joplin MO");
        row.source_line = QStringLiteral("%1 %2 %3").arg(trip, kind).arg(cost);
        row.suspectReason = why;
        row.mended = mended;
        review.addRow(row);
    };
    add(QStringLiteral("1234567"), QStringLiteral("Truck Fuel"), 1204.5, 41.05, 328.6, QString(), false);
    // The figures here agree, 40.00 - 1.00 = 39.00; the mismatch is told by the reason text alone.
    // With a reason and mended false, this is the row to check.
    add(QStringLiteral("2345678"), QStringLiteral("Truck Fuel"), 40.0, 1.0, 10.0,
        QStringLiteral("Cost 40.00 less discount 1.00 is 39.00, but the line charges 38.00."), false);
    // Has a reason too, but mended is true: the corrected 6.5 gallons fit the cost, as 6.5 x 3.499
    // = 22.7435, rounded to 22.74.
    add(QStringLiteral("1234567"), QStringLiteral("Def"), 22.74, 0.0, 6.5,
        QStringLiteral("Gallons read as 65; 6.5 x 3.499 = 22.74."), true);
    add(QStringLiteral("2345678"), QStringLiteral("Reefer Fuel"), 310.2, 12.4, 84.1, QString(), false);
    StatementSum total;
    total.label = QStringLiteral("Total Fuel");
    // Both totals are typed in, not added up from the rows. They differ by 2.00, so the review
    // also has a sum that doesn't agree with its statement.
    total.stated = 1520.0;
    total.read = 1522.0;
    review.sums << total;
    return review;
}

// Handling events can post new ones, such as layout requests after a page change, so several
// passes are made before a picture is taken. It doesn't wait for time to pass: a timer with a real
// delay may not have fired when it returns.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The defaults describe a run without options. A window width of 0 means that no size was given
// and the window fills the screen.
struct Options
{
    int screenWidth = 1366;
    int screenHeight = 768;
    int windowWidth = 0;
    int windowHeight = 0;
    int uiScale = 100;
    // Points into argv and owns nothing. Null means that the option wasn't given, and the
    // environment is then left as it is.
    const char* scaleFactor = nullptr;
    bool dark = false;
    bool sample = false;
    QStringList folders;
};

// the options of the command line; an error text when they are wrong, else nullptr
const char* parseOptions(int argc, char* argv[], Options& options)
{
    // Works on argv because it runs before the application exists. An option that takes a value
    // moves i past it. As the last argument it has no value, matches none of those branches and
    // ends as an unknown option.
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--screen") && hasValue) {
            if (!parseSize(argv[++i], options.screenWidth, options.screenHeight))
                return "--screen needs WIDTHxHEIGHT";
        } else if (!std::strcmp(argv[i], "--window") && hasValue) {
            if (!parseSize(argv[++i], options.windowWidth, options.windowHeight))
                return "--window needs WIDTHxHEIGHT";
        } else if (!std::strcmp(argv[i], "--ui-scale") && hasValue) {
            options.uiScale = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--scale-factor") && hasValue) {
            options.scaleFactor = argv[++i];
        } else if (!std::strcmp(argv[i], "--palette") && hasValue) {
            const std::string name = argv[++i];
            if (name != "light" && name != "dark")
                return "--palette needs light or dark";
            options.dark = name == "dark";
        } else if (!std::strcmp(argv[i], "--sample-review")) {
            options.sample = true;
        } else if (argv[i][0] == '-') {
            // Comes after the known options, so whatever still starts with a dash is refused and
            // not taken for a folder. A folder with such a name can be given as ./-name.
            return "unknown option";
        } else {
            // argv holds bytes in the system's encoding, so they are converted here, once, before
            // they are used as paths.
            options.folders << QString::fromLocal8Bit(argv[i]);
        }
    }
    if (options.folders.size() != 2)
        return "usage: quillmere-screens [--screen WxH] [--window WxH] [--ui-scale P] [--scale-factor F] "
               "[--palette light|dark] [--sample-review] DATA_FOLDER OUT_FOLDER";
    return nullptr;
}

// the offscreen screen of the run, in a file the platform reads
bool writeScreenConfig(const QString& configPath, const Options& options)
{
    // The keys are those Qt's offscreen platform looks for. The logical DPI equals its base and
    // the pixel ratio is 1, so the screen itself adds no scaling and any enlargement comes from
    // --scale-factor.
    QJsonObject screen{{QStringLiteral("name"), QStringLiteral("screen")},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), 0},
                       {QStringLiteral("width"), options.screenWidth},
                       {QStringLiteral("height"), options.screenHeight},
                       {QStringLiteral("logicalDpi"), 96},
                       {QStringLiteral("logicalBaseDpi"), 96},
                       {QStringLiteral("dpr"), 1}};
    const QJsonObject config{{QStringLiteral("screens"), QJsonArray{screen}}};
    // The file is closed, and its buffer written out, when this object goes out of scope on
    // return, well before the application starts and reads it.
    QFile configFile(configPath);
    return configFile.open(QIODevice::WriteOnly) && configFile.write(QJsonDocument(config).toJson()) >= 0;
}

// Saves the pictures of one run; status() is 1 once a picture could not be saved.
class Pictures
{
public:
    // The window is held by reference and must outlive this object; main() declares it first in
    // the same block. The folder is copied.
    Pictures(QuillmereDesk& window, const QDir& out) : m_window(window), m_out(out), m_console(stdout) {}

    QTextStream& console() { return m_console; }
    int status() const { return m_status; }

    // A failed picture doesn't end the run: the remaining pages are still saved, and the status
    // stays 1 from then on, since no code sets it back.
    void save(const QString& name)
    {
        const QString path = m_out.filePath(name);
        if (m_window.grab().save(path)) {
            m_console << "saved " << QDir::toNativeSeparators(path) << Qt::endl;
        } else {
            m_console << "could not save " << path << Qt::endl;
            m_status = 1;
        }
    }

    // the sample review, scrolled to its grid, where the tinted rows are
    void showSampleReview()
    {
        m_window.importPdfPage()->setReviewForTest(sampleReview());
        settle();
        auto* grid = m_window.importPdfPage()->findChild<QTableView*>(QStringLiteral("reviewGrid"));
        auto* scroll = m_window.importPdfPage()->findChild<QScrollArea*>();
        // Both are looked up in the widget tree and may be null; the page is then pictured
        // unscrolled.
        if (grid && scroll) {
            scroll->ensureWidgetVisible(grid, 0, 0);
            // Bringing the grid into view may also scroll sideways, so the left edge is restored
            // afterwards.
            scroll->horizontalScrollBar()->setValue(0);
            settle();
        }
    }

    // the chart with two axes, dollars and miles
    void saveTwoAxisChart(int row, const QString& page)
    {
        auto* kinds = m_window.reportsPage()->findChild<QComboBox*>(QStringLiteral("reportKindCombo"));
        // The kind is looked up by its data key and not by the shown text, so a reworded label
        // still finds it. Without the combo box or the entry the index is -1 and the extra picture
        // is left out.
        const int index = kinds ? kinds->findData(QStringLiteral("revenue_vs_miles")) : -1;
        if (index < 0)
            return;
        const int before = kinds->currentIndex();
        kinds->setCurrentIndex(index);
        settle();
        // Uses the row of its page, so the file sorts beside the page's own picture; the report's
        // label makes the name different.
        save(fileNameOf(row, page + QStringLiteral(" ") + kinds->itemText(index)));
        kinds->setCurrentIndex(before);
        settle();
    }

    void saveTripTabs(int row, const QString& page)
    {
        QTabWidget* tabs = m_window.tripsPage()->editorTabs();
        // Starts at 1 because walk() has already saved the page as it first shows. The first tab
        // is selected again at the end, so the page is left as it was found.
        for (int tab = 1; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            settle();
            save(fileNameOf(row, page + QLatin1Char(' ') + tabs->tabText(tab)));
        }
        tabs->setCurrentIndex(0);
    }

    // For each navigation entry the page is opened, prepared, saved, and then followed by its
    // extra pictures. The preparation has to come before save(), and settle() follows every change
    // so that the picture shows its effect. Pages are recognised by their widget, not by their
    // label, which is used for file names alone.
    void walk(bool sample)
    {
        QListWidget* navigation = m_window.navigationList();
        for (int row = 0; row < navigation->count(); ++row) {
            navigation->setCurrentRow(row);
            settle();
            const QString page = navigation->item(row)->text();
            QWidget* shown = m_window.pageStack()->currentWidget();
            if (sample && shown == m_window.importPdfPage())
                showSampleReview();
            if (shown == m_window.tripsPage()) {
                // a trip loaded shows the form and the editors filled, as the driver sees them
                QTableView* list = m_window.tripsPage()->tripsTable();
                // An empty trip list has no row to select, and the page is then pictured with
                // nothing loaded.
                if (list->model()->rowCount() > 0) {
                    list->selectRow(0);
                    settle();
                }
            }
            save(fileNameOf(row, page));
            if (shown == m_window.reportsPage())
                saveTwoAxisChart(row, page);
            if (shown == m_window.tripsPage())
                saveTripTabs(row, page);
        }
    }

private:
    QuillmereDesk& m_window;
    QDir m_out;
    QTextStream m_console;
    int m_status = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    Options options;
    if (const char* wrong = parseOptions(argc, argv, options))
        return fail(wrong);

    // the screen and the settings are this run's own, set before the application reads them
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail("no temporary folder");
    const QString configPath = scratch.filePath(QStringLiteral("screen.json"));
    if (!writeScreenConfig(configPath, options))
        return fail("cannot write the screen configuration");
    // The application picks its platform and reads the scale factor while it is constructed, so
    // these variables must be set before the QApplication line; later they would have no effect on
    // this run.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(configPath));
    // On Unix, QSettings keeps its user files below this folder. Pointing it into the temporary
    // one keeps the scale saved below out of the user's own settings, and the folder is deleted at
    // the end of main().
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    if (options.scaleFactor)
        qputenv("QT_SCALE_FACTOR", options.scaleFactor);

    QApplication app(argc, argv);
    AppSettings::useProgramNames();
    // Saved before the main window is built, as are the palette and font below, so the window
    // starts with them and needs no change afterwards.
    AppSettings::saveUiScalePercent(options.uiScale);
    if (options.dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }
    QFont font = QApplication::font();
    font.setPointSize(AppSettings::uiFontPointSize(options.uiScale));
    QApplication::setFont(font);

    const QDir data(QFileInfo(options.folders.at(0)).absoluteFilePath());
    // Both folders are made absolute before the current folder changes below. Given "data
    // pictures" in /work, the pictures go to /work/pictures; resolved after the change they would
    // land in /work/data/pictures.
    const QDir out(QFileInfo(options.folders.at(1)).absoluteFilePath());
    if (!data.exists(QStringLiteral("trips.db")))
        return fail("DATA_FOLDER holds no trips.db");
    if (!QDir().mkpath(out.absolutePath()))
        return fail("cannot make OUT_FOLDER");
    // The main window is constructed without a path, so the current folder is what leads it to the
    // data, and it has to be set first.
    QDir::setCurrent(data.absolutePath());

    // a picture run answers no question: a box that would appear is named on the console instead
    UserPrompts::setHandler([](const UserPrompts::Prompt& prompt) {
        QTextStream(stderr) << "prompt during screenshots: " << prompt.title << ": " << prompt.text
                            << Qt::endl;
        // Returning a default answer at once lets the run go on; a real box would wait for a user
        // who isn't there.
        return UserPrompts::Answer();
    });

    int status = 0;
    {
        // The block ends the window's life before the handler is removed below, so a prompt raised
        // while it closes is still caught and can't stop the run.
        QuillmereDesk window;
        // without a size the window fills the screen, as a driver's laptop shows it maximized
        if (options.windowWidth > 0)
            window.resize(options.windowWidth, options.windowHeight);
        else
            window.setGeometry(window.screen()->availableGeometry());
        window.show();
        settle();
        Pictures pictures(window, out);
        // The logical size differs from the one asked for when a scale factor is set: with
        // --scale-factor 2 a 1366x768 screen offers 683x384. Printing both, with the window's
        // minimum, shows whether the window can fit.
        const QSize logical = window.screen()->availableGeometry().size();
        pictures.console() << "screen " << options.screenWidth << "x" << options.screenHeight << " ("
                           << logical.width() << "x" << logical.height() << " logical), window "
                           << window.width() << "x" << window.height() << ", minimum "
                           << window.minimumSizeHint().width() << "x" << window.minimumSizeHint().height()
                           << Qt::endl;
        pictures.walk(options.sample);
        // Copied out because pictures ends with the block, while the exit code is returned after
        // it.
        status = pictures.status();
    }
    UserPrompts::setHandler({});
    return status;
}
