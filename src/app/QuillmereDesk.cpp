/*
 * Ties one DatabaseSession to a navigation list and a stack of pages, and runs what concerns them
 * together: menus, titles, status, backups, restore and changing the data folder. A navigation
 * row, a stack index and a LazyPages row are the same number, so selecting a row is the way to
 * change pages; its handler builds the page if needed, shows it and reloads stale data. A page is
 * wired up in pageBuilt, once it exists, so code that must not build one asks the member's
 * existing() instead of the member itself. Startup builds the widgets and connects the session
 * before the files are located, and leaves the file checks and the day's backup until the window
 * is shown. Work that replaces or moves the files asks about unsaved typing first and then points
 * the session at the result.
 */
#include "app/QuillmereDesk.h"

#include "app/AboutDialog.h"
#include "app/AfterFirstFrame.h"
#include "app/DailyBackup.h"
#include "app/DataFolderBar.h"
#include "app/FirstPaintProbe.h"
#include "app/LazyPages.h"
#include "app/OfficeDatabase.h"
#include "app/OfficeTransferDialog.h"
#include "app/OpenElsewhere.h"
#include "app/PagePrinting.h"
#include "app/RecentFilesMenu.h"
#include "app/RestoreBackupDialog.h"
#include "app/SettingsPage.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "common/WindowPlacement.h"
#include "csvimport/CsvImportPage.h"
#include "data/DataFolder.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseChecks.h"
#include "data/DatabaseFileTransfer.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "data/SchemaAudit.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "pdfimport/ImportPdfPage.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "trips/StopsEditor.h"
#include "trips/TripsPage.h"
#include "widgets/BackupGuard.h"
#include "widgets/PageActions.h"
#include "widgets/PageConnection.h"
#include "widgets/SchemaGuard.h"
#include "widgets/TableExport.h"
#include "widgets/UnsavedChanges.h"
#include "widgets/UserPrompts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

namespace {

const QString kWindowTitle = QStringLiteral("Quillmere Trip Organizer");
// The navigation entry's text is appended to this for pages other than the Start Screen; View
// Payweek adds its payweek too.
const QString kTitlePrefix = QStringLiteral("Quillmere Trip Organizer - ");
const QString kNothingToPrint = QStringLiteral("Open View Payweek or Totals to print what you were paid.");
} // namespace

// The session is a child of the window, so Qt deletes it with the window. It has to exist before
// startUp, which connects its signals and passes it to the pages.
QuillmereDesk::QuillmereDesk(QWidget* parent) : QMainWindow(parent), m_session(new DatabaseSession(this))
{
    startUp();
}

QuillmereDesk::QuillmereDesk(const DataFolder::Inputs& start, QWidget* parent)
    : QMainWindow(parent), m_session(new DatabaseSession(this))
{
    // The inputs go in before startUp, because locateFiles is called there and the choice of files
    // is made from then on.
    m_session->setStartInputs(start);
    // A start that names a file or a folder works on that one: startUp then skips reopening the
    // office database.
    m_startNamesFiles = !start.fileArgument.isEmpty() || !start.folderArgument.isEmpty();
    startUp();
}

// The order matters. buildUi creates the label, menus and office object that the later steps use,
// and connects the session's signals before locateFiles can open anything. runStartBackup creates
// the backup object that showEvent and closeEvent rely on. The saved window state comes last, so
// that it replaces the default size and place set by fitIntoScreen.
void QuillmereDesk::startUp()
{
    resize(600, 400);
    // Called for its effect: QMainWindow creates its menu bar on the first request, and the status
    // bar below likewise.
    menuBar();
    auto* toolBar = new QToolBar(this);
    // saveState and restoreState recognise a toolbar by its object name, so a changed name loses
    // the saved position.
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    addToolBar(Qt::TopToolBarArea, toolBar);
    statusBar();
    // Runs before buildMenus has made m_office, which is why showUnsavedMark tests that pointer
    // before asking for a suffix.
    setPageTitle(kWindowTitle);

    buildUi();
    // Comes after buildUi because the size is held to minimumSizeHint, which depends on the
    // finished contents.
    fitIntoScreen();
    // the row was set to 0 inside buildUi, so the handler does not run for the first page
    connect(m_navigation, &QListWidget::currentRowChanged, this, &QuillmereDesk::onNavigationRowChanged);
    showStatus(QStringLiteral("Ready"));
    // the files are placed first: the start backup is made of the files this run works on
    m_session->locateFiles();
    // a save that waits for the damage check of its file says so where the driver looks
    DatabaseChecks::setWaitNote([window = QPointer<QuillmereDesk>(this)](const QString& text) {
        // The callback is handed to DatabaseChecks, not owned by the window, so it holds a
        // QPointer: once the window is destroyed the pointer reads null and the note is dropped.
        if (window)
            window->showStatus(text);
    });
    runStartBackup();
    showOpenedFiles();
    if (!m_startNamesFiles)
        m_office->reopenAtStart();
    restoreWindowState();
}

// Later steps lean on earlier ones: addPages needs the stack and the start screen, buildMenus
// reads the navigation entries, and applyUiScale at the end sets fonts on the list and the status
// label and sizes the splitter. Moving it up would reach widgets that do not exist yet.
void QuillmereDesk::buildUi()
{
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    m_navigation = new QListWidget(central);
    m_navigation->setObjectName(QStringLiteral("navigationList"));
    m_navigation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The order must match the registrations in addPages, since the row number selects the page.
    // The texts matter as well: onNavigationRowChanged compares three of them literally, and they
    // serve as window titles, View menu entries and the names given to table exports.
    m_navigation->addItems(
        {QStringLiteral("Start Screen"), QStringLiteral("Trips"), QStringLiteral("Locations"),
         QStringLiteral("Edit Settlement"), QStringLiteral("View Payweek"), QStringLiteral("Totals"),
         QStringLiteral("Reports"), QStringLiteral("Database Activity History"), QStringLiteral("Settings"),
         // appended last so that every other row keeps its place
         QStringLiteral("Import Settlement PDF"), QStringLiteral("Import CSV")});

    m_stack = new QStackedWidget(central);
    m_stack->setObjectName(QStringLiteral("pageStack"));

    // the files' damage check grows with them: it runs in a worker once the window is shown, never before
    m_startScreen = new StartScreen(m_session, central, StartScreen::HealthChecks::InWorker);
    // The bar is a child of the start screen and is put directly under its guide label: with the
    // label at index 2 of the column, the bar goes in at 3. The label is found by object name, so
    // renaming it there leaves the bar out of the layout.
    m_dataFolderBar = new DataFolderBar(m_startScreen);
    if (auto* guide = m_startScreen->findChild<QLabel*>(QStringLiteral("startGuideLabel"))) {
        auto* column = qobject_cast<QBoxLayout*>(guide->parentWidget()->layout());
        if (column)
            column->insertWidget(column->indexOf(guide) + 1, m_dataFolderBar);
    }
    connect(m_dataFolderBar, &DataFolderBar::otherFolderRequested, this, &QuillmereDesk::chooseDataFolder);
    addPages();
    connectPages();

    m_splitter = new QSplitter(Qt::Horizontal, central);
    // The name is also part of the settings key, "splitters/mainSplitter", under which the
    // divider's position is saved and restored.
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    // Keeps a drag from closing either side completely; the list would otherwise be able to
    // vanish.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_navigation);
    m_splitter->addWidget(m_stack);
    // With factors 0 and 1, width gained by enlarging the window goes to the pages while the list
    // keeps its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter);
    setCentralWidget(central);

    // The navigation list must be filled by now, as the View menu is made from its rows.
    buildMenus();

    m_statusLabel = new QLabel(QStringLiteral("Ready"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(m_statusLabel, 1);
    // the bar draws its message itself; the label shows only when no message covers it, never beneath one
    connect(statusBar(), &QStatusBar::messageChanged, m_statusLabel,
            [this](const QString& message) { m_statusLabel->setVisible(message.isEmpty()); });

    m_navigation->setCurrentRow(0);
    applyUiScale(AppSettings::loadUiScalePercent());
}

// Fills the stack in the navigation list's order: the start screen is ready-made as row 0, the
// others are registered as functions that build them later. A new page needs its entry at the same
// position in both places, and a branch in connectPage if it emits signals the window must hear.
void QuillmereDesk::addPages()
{
    m_pages = new LazyPages(m_stack, this);
    m_pages->addBuilt(m_startScreen);
    // Registers a builder with LazyPages and binds the member to what addLater returns, so the
    // typed member and the row stand for the same page. The builder is captured by copy because it
    // runs long after this function has returned; the session is read through this at that time.
    const auto later = [this](auto& member, auto make) {
        member.bind(m_pages,
                    m_pages->addLater([this, make](QWidget* parent) { return make(m_session, parent); }));
    };
    // in the navigation list's order; each built when first shown or asked for
    later(m_tripsPage, [](DatabaseSession* s, QWidget* p) { return new TripsPage(s, p); });
    later(m_locationsPage, [](DatabaseSession* s, QWidget* p) { return new LocationsPage(s, p); });
    later(m_editSettlementPage, [](DatabaseSession* s, QWidget* p) { return new EditSettlementPage(s, p); });
    later(m_viewPayweekPage, [](DatabaseSession* s, QWidget* p) { return new ViewPayweekPage(s, p); });
    later(m_payTotalsPage, [](DatabaseSession* s, QWidget* p) { return new PayTotalsPage(s, p); });
    later(m_reportsPage, [](DatabaseSession* s, QWidget* p) { return new ReportsPage(s, p); });
    later(m_importHistoryPage, [](DatabaseSession* s, QWidget* p) { return new ImportHistoryPage(s, p); });
    later(m_settingsPage, [](DatabaseSession* s, QWidget* p) { return new SettingsPage(s, p); });
    // The two import pages are registered last, as rows 9 and 10, matching the end of the
    // navigation list.
    later(m_importPdfPage, [](DatabaseSession* s, QWidget* p) { return new ImportPdfPage(s, p); });
    later(m_csvImportPage, [](DatabaseSession* s, QWidget* p) { return new CsvImportPage(s, p); });
    // Connected here, before a row can be chosen, so that no page built on demand misses its
    // wiring.
    connect(m_pages, &LazyPages::pageBuilt, this, &QuillmereDesk::pageBuilt);
    connect(m_startScreen, &StartScreen::databaseRestored, this, &QuillmereDesk::reopenDatabases);
}

// These getters go through the lazy member and so ask for the page, which builds it if it was not
// yet built. Code that merely wants to know whether a page is there uses existing().
TripsPage* QuillmereDesk::tripsPage() const
{
    return m_tripsPage;
}
LocationsPage* QuillmereDesk::locationsPage() const
{
    return m_locationsPage;
}
EditSettlementPage* QuillmereDesk::editSettlementPage() const
{
    return m_editSettlementPage;
}
ViewPayweekPage* QuillmereDesk::viewPayweekPage() const
{
    return m_viewPayweekPage;
}
PayTotalsPage* QuillmereDesk::payTotalsPage() const
{
    return m_payTotalsPage;
}
ReportsPage* QuillmereDesk::reportsPage() const
{
    return m_reportsPage;
}
ImportPdfPage* QuillmereDesk::importPdfPage() const
{
    return m_importPdfPage;
}
ImportHistoryPage* QuillmereDesk::importHistoryPage() const
{
    return m_importHistoryPage;
}
CsvImportPage* QuillmereDesk::csvImportPage() const
{
    return m_csvImportPage;
}
SettingsPage* QuillmereDesk::settingsPage() const
{
    return m_settingsPage;
}

// Gives null while addPages has not run yet; after that the row is passed on to LazyPages.
QWidget* QuillmereDesk::page(int row) const
{
    return m_pages ? m_pages->page(row) : nullptr;
}

// Finishes a page that has just been built: signals, export actions, printing, scale and dividers.
// The comparisons with existing() here and in connectPage and connectPrinting depend on the member
// already knowing the page when pageBuilt is emitted; otherwise no branch would match and the page
// would stay unconnected.
void QuillmereDesk::pageBuilt(int row, QWidget* page)
{
    connectPage(page);
    // Delete is each page's own: its action acts while the page's list has the focus
    TableExport::addExportActions(page, m_navigation->item(row)->text(),
                                  [this](const QString& text) { showStatus(text); });
    // The page's own Print and Save as PDF actions are joined to the window here; the File menu
    // just triggers those actions.
    connectPrinting(page);
    if (page == m_tripsPage.existing())
        m_tripsPage.existing()->applyUiScale(m_uiScalePercent);
    else if (page == m_payTotalsPage.existing())
        m_payTotalsPage.existing()->applyUiScale(m_uiScalePercent);
    // the page's dividers where the driver left them
    for (QSplitter* splitter : page->findChildren<QSplitter*>()) {
        // A divider without a name would share the bare key "splitters/" with others like it, so
        // it is left at its default.
        if (splitter->objectName().isEmpty())
            continue;
        // The same key that saveWindowState writes. restoreWindowState cannot do this for a page
        // built later, because it looks at the dividers that exist at startup.
        const QByteArray sizes =
            AppSettings::loadWindowValue(QStringLiteral("splitters/") + splitter->objectName());
        if (!sizes.isEmpty())
            splitter->restoreState(sizes);
    }
}

// Finds out which page this is by comparing it with the pages that exist. An unbuilt page gives
// null, which cannot equal the page passed in, so asking about the others builds none of them. One
// branch runs at most.
void QuillmereDesk::connectPage(QWidget* page)
{
    if (auto* trips = m_tripsPage.existing(); trips == page) {
        connect(trips, &TripsPage::statusMessage, this, &QuillmereDesk::showStatus);
        connect(trips, &TripsPage::windowTitleRequested, this, &QuillmereDesk::setPageTitle);
        // a trip, settlement line or location typed into and not saved marks the window, as desktop programs
        // do
        connect(trips->tripEditor(), &TripEditor::changedStateChanged, this, &QuillmereDesk::showUnsavedMark);
        // The two directions between trips and pay: a trip asks for its payweek here, and View
        // Payweek asks for a trip in its own branch.
        connect(trips, &TripsPage::openPayweekRequested, this, &QuillmereDesk::openPayweekRequested);
    } else if (auto* settlement = m_editSettlementPage.existing(); settlement == page) {
        connect(settlement, &EditSettlementPage::changedStateChanged, this, &QuillmereDesk::showUnsavedMark);
        connect(settlement, &EditSettlementPage::statusMessage, this, &QuillmereDesk::showStatus);
    } else if (auto* locations = m_locationsPage.existing(); locations == page) {
        connect(locations, &LocationsPage::changedStateChanged, this, &QuillmereDesk::showUnsavedMark);
        connect(locations, &LocationsPage::statusMessage, this, &QuillmereDesk::showStatus);
    } else if (auto* payweek = m_viewPayweekPage.existing(); payweek == page) {
        connect(payweek, &ViewPayweekPage::statusMessage, this, &QuillmereDesk::showStatus);
        connect(payweek, &ViewPayweekPage::openTripRequested, this, &QuillmereDesk::openTripRequested);
        // Lets the title follow the payweek chosen on the page, not just the one that was there
        // when the page was opened.
        connect(payweek, &ViewPayweekPage::payweekShown, this, &QuillmereDesk::payweekShown);
    } else if (auto* totals = m_payTotalsPage.existing(); totals == page) {
        connect(totals, &PayTotalsPage::statusMessage, this, &QuillmereDesk::showStatus);
    } else if (auto* reports = m_reportsPage.existing(); reports == page) {
        connect(reports, &ReportsPage::statusMessage, this, &QuillmereDesk::showStatus);
    } else if (auto* history = m_importHistoryPage.existing(); history == page) {
        connect(history, &ImportHistoryPage::statusMessage, this, &QuillmereDesk::showStatus);
    } else if (auto* csv = m_csvImportPage.existing(); csv == page) {
        connect(csv, &CsvImportPage::statusMessage, this, &QuillmereDesk::showStatus);
        connect(csv, &CsvImportPage::importApplied, this, &QuillmereDesk::refreshPagesAfterImport);
    } else if (auto* pdf = m_importPdfPage.existing(); pdf == page) {
        connect(pdf, &ImportPdfPage::statusMessage, this, &QuillmereDesk::showStatus);
        // imported fuel rows change what the trip pages show; the history lists the import when next shown
        connect(pdf, &ImportPdfPage::importAppliedSuccessfully, this,
                [this, pdf] { m_session->notifyTripsDataChanged(pdf); });
    } else if (auto* settings = m_settingsPage.existing(); settings == page) {
        connect(settings, &SettingsPage::uiScaleChanged, this, &QuillmereDesk::uiScaleChanged);
    }
}

// Listens to the session for the whole life of the window. Called from buildUi, so these handlers
// are in place before startUp locates the files and the first open is not missed.
void QuillmereDesk::connectPages()
{
    // another copy of the program asked for the window that has this trips.db open
    connect(m_session, &DatabaseSession::raiseRequested, this, [this] {
        // raise and activateWindow do not bring back a minimized window, so it is restored first.
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    });
    // the title says "(read-only)" while the file is another window's
    connect(m_session, &DatabaseSession::tripsFileOpened, this, [this](const QString& path) {
        // Whether the window only reads may differ for the file just opened, so the title is put
        // together again.
        showUnsavedMark();
        // opened again at the next start, and listed under File > Open Recent
        if (QFileInfo(path).isFile())
            AppSettings::rememberOpenedTrips(path);
        showDataFolder();
    });
    connect(m_session, &DatabaseSession::locationsFileOpened, this, &QuillmereDesk::showDataFolder);
    connect(m_session, &DatabaseSession::tripsOpenedReadOnly, this,
            [this](const QString& path, const QString& holder) {
                // asked once the window is up, not in the middle of the open
                QTimer::singleShot(
                    0, this, [this, path, holder] { OpenElsewhere::sayOpenedReadOnly(this, path, holder); });
            });
}

// Sets the default size and place. On an available area of 1920 x 1040 the limit less the frame is
// 1904 x 992, so the preferred 1400 x 900 stands, placed 252 from the left and 46 from the top. On
// 1366 x 728 the size becomes 1350 x 680 and both margins are 0.
void QuillmereDesk::fitIntoScreen()
{
    const QScreen* shown = screen();
    if (!shown)
        return;
    // roomy where the screen allows, never larger than it: a laptop gets the whole screen less the frame
    const QRect available = shown->availableGeometry();
    const QSize preferred(1400, 900);
    const QSize frame(16, 48);
    const QSize size = preferred.boundedTo(available.size() - frame).expandedTo(minimumSizeHint());
    resize(size);
    // If the minimum size is larger than the screen allows, the centred offset would be negative;
    // the limit of 0 keeps the top left corner and with it the title bar's start on the screen.
    move(available.left() + std::max(0, (available.width() - size.width() - frame.width()) / 2),
         available.top() + std::max(0, (available.height() - size.height() - frame.height()) / 2));
}

// Measures with the list's current font, so the font has to be set before this is called, as
// applyUiScale does.
void QuillmereDesk::fitNavigationWidth()
{
    // as wide as its longest entry at the current scale: every name readable, no width wasted
    const QFontMetrics metrics(m_navigation->font());
    int widest = 0;
    for (int row = 0; row < m_navigation->count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(m_navigation->item(row)->text()));
    // Text plus both frame edges, three average characters of air and room for a scroll bar. A
    // widest name of 200 pixels with a frame of 1, characters of 8 and a bar of 14 gives 200 + 2 +
    // 24 + 14 = 240; the list may then be between 240 and 480 wide. A sum of 140 is raised to 150,
    // with 400 as the upper limit.
    const int width = widest + 2 * m_navigation->frameWidth() + 3 * metrics.averageCharWidth() +
                      m_navigation->verticalScrollBar()->sizeHint().width();
    // never narrower than its names; wider only when the driver drags the divider (remembered by the window)
    const int fitted = std::max(150, width);
    m_navigation->setMinimumWidth(fitted);
    m_navigation->setMaximumWidth(std::max(2 * fitted, 400));
    // Runs for the first fit alone, which buildUi causes before the saved state is restored. Later
    // changes of scale move just the limits, so they do not reset a divider the driver has
    // dragged.
    if (m_splitter && !m_navigationSized) {
        // until the window's saved sizes are restored, the list takes its names' width and the page the rest
        m_navigationSized = true;
        // QSplitter shares out its real width in proportion to these numbers. The huge second one
        // gives the page all it can get, while the minimum width set above stops the list from
        // shrinking below its fitted width.
        m_splitter->setSizes({fitted, QWIDGETSIZE_MAX / 2});
    }
}

// The text goes to the label as well as to the bar's message. When Qt clears the message, as it
// does after a menu entry's status tip, the messageChanged handler uncovers the label and the last
// status is still readable. Needs m_statusLabel, so it cannot be called before buildUi has made
// it.
void QuillmereDesk::showStatus(const QString& text)
{
    m_statusLabel->setText(text);
    statusBar()->showMessage(text);
}

// Show events can come more than once in a window's life. The first starts the file checks and
// then the day's backup; later ones repeat the checks alone.
void QuillmereDesk::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // the files' check and the day's set start once the window is up, not before it
    if (!m_dailyBackupAsked) {
        // Set before the timer is queued, so a second show event arriving before the timer runs
        // cannot start the backup twice.
        m_dailyBackupAsked = true;
        FirstPaintProbe::watchIfAsked(this);
        // A timer of 0 runs when control is back in the event loop, after this show event has been
        // handled.
        QTimer::singleShot(0, this, [this] {
            m_startScreen->checkFilesInBackground();
            startDailyBackup();
        });
    } else {
        QTimer::singleShot(0, m_startScreen, &StartScreen::checkFilesInBackground);
    }
    // a message set before the window was visible does not yet cover the label; set it again so
    // the status bar shows the text once, not twice on top of each other
    const QString message = statusBar()->currentMessage();
    // The message was copied above because this drops it. Clearing and setting it again changes
    // the message, and that runs the handler that hides the label.
    statusBar()->clearMessage();
    statusBar()->showMessage(message);
}

// Sets the font for the program, the window and the list, and passes the scale to the two pages
// that have scaling of their own. They are reached through existing() so that a change of scale
// does not build them; pageBuilt hands them the stored percentage when they appear.
void QuillmereDesk::applyUiScale(int percent)
{
    // From here on the value is within the range AppSettings accepts, including the one kept in
    // m_uiScalePercent.
    percent = AppSettings::clampUiScalePercent(percent);
    // The current application font is the base and just its point size is replaced, so family and
    // style stay as they are.
    QFont font = qApp ? QApplication::font() : this->font();
    font.setPointSize(AppSettings::uiFontPointSize(percent));
    QApplication::setFont(font);
    setFont(font);
    m_navigation->setFont(font);
    // Must follow the list's setFont, or the width would be measured with the previous size.
    fitNavigationWidth();
    m_statusLabel->setFont(font);
    m_uiScalePercent = percent;
    if (m_tripsPage.existing())
        m_tripsPage.existing()->applyUiScale(percent);
    if (m_payTotalsPage.existing())
        m_payTotalsPage.existing()->applyUiScale(percent);
}

// Also the second half of reopenDatabases, so it runs after a restore as well as its name suggests
// at the start. It must therefore hold nothing that may be done just once.
void QuillmereDesk::openDatabasesAtStart()
{
    // only the files are found here: each page opens and loads them the first time it is shown
    m_session->locateFiles();
    showOpenedFiles();
}

// Reports the state of the files and queues the questions about them. The questions are put off to
// the event loop, because a dialog opened right here would hold up the caller, which may still be
// building the window.
void QuillmereDesk::showOpenedFiles()
{
    if (!m_session->readOnlyReason().isEmpty())
        showStatus(QStringLiteral("Read-only: ") + m_session->readOnlyReason());
    m_startScreen->refreshStartScreen();
    // During startup the offer waits for the first frame and is made through offerDataOnlyOnce.
    // When files are reopened later the flag is already set, and the files may be different ones,
    // so the offer is made again without that guard.
    if (m_dataOnlyOffered)
        QTimer::singleShot(0, this, &QuillmereDesk::offerDataOnlyAtStart);
    else
        AfterFirstFrame::run(this, [this] { offerDataOnlyOnce(); });
    // Set after the read-only text, so this one stays in the status bar if both apply.
    if (m_startScreen->tripsInUse()) {
        showStatus(QStringLiteral("trips.db is in use by another program."));
        // said once, after the window is up; the pages try again whenever they are shown
        QTimer::singleShot(0, this, &QuillmereDesk::sayTripsInUse);
    }
}

void QuillmereDesk::offerDataOnlyOnce()
{
    // exchange stores true and returns the old value: the first call gets false and makes the
    // offer, a second one gets true and does nothing. This matters when the files are reopened
    // before the first frame and two calls are waiting.
    if (!std::exchange(m_dataOnlyOffered, true))
        offerDataOnlyAtStart();
}

// Offers, for each of the two files the session has, to keep its data alone. The last argument of
// offerDataOnlyInPlace tells the trips file (true) from the locations file (false).
void QuillmereDesk::offerDataOnlyAtStart()
{
    if (!m_session->readOnlyReason().isEmpty())
        return; // the window that has the file open may replace it, not this one
    bool replaced = false;
    if (m_session->hasTrips() && SchemaGuard::offerDataOnlyInPlace(this, m_session->tripsPath(), true)) {
        // The path is unchanged but the file behind it has been replaced, so the session is given
        // it again.
        m_session->setTripsPath(m_session->tripsPath());
        replaced = true;
    }
    if (m_session->hasLocations() &&
        SchemaGuard::offerDataOnlyInPlace(this, m_session->locationsPath(), false)) {
        m_session->setLocationsPath(m_session->locationsPath());
        replaced = true;
    }
    if (replaced) {
        showStatus(
            QStringLiteral("Kept only the data of the database; the file as it was is its safety backup."));
        m_startScreen->refreshStartScreen();
    }
}

void QuillmereDesk::sayTripsInUse()
{
    UserPrompts::warning(
        this, QStringLiteral("Database In Use"),
        QStringLiteral("trips.db is in use by another program:\n") + m_session->tripsPath() +
            QStringLiteral("\n\nThe pages load its data when it is free; open a page again to "
                           "retry."));
}

// The one place where a change of row becomes a change of page. It builds the page, shows it,
// reloads it if its data is stale, and then sets title and status. Those come last so that they
// stand over messages the page gave while loading.
void QuillmereDesk::onNavigationRowChanged(int row)
{
    // QListWidget reports row -1 when nothing is current; there is no page to show for that.
    if (row < 0 || row >= m_stack->count())
        return;
    // The result is not needed here. The call makes sure the page is built, so that the lookup of
    // its PageConnection below searches the real page.
    m_pages->page(row);
    m_stack->setCurrentIndex(row);
    // a page loads the first time it is shown, and again after the session reported changed data
    auto* connection =
        m_stack->widget(row)->findChild<PageConnection*>(QString(), Qt::FindDirectChildrenOnly);
    // A page without a PageConnection among its direct children is simply not reloaded here.
    // PageConnection itself decides whether anything is stale.
    if (connection)
        connection->refreshIfStale();
    const QString text = m_navigation->item(row)->text();
    if (text == QLatin1String("Start Screen")) {
        m_startScreen->refreshStartScreen();
        setPageTitle(kWindowTitle);
    } else if (text == QLatin1String("View Payweek")) {
        // This page's title carries the payweek it shows, so the text is read after the reload
        // above.
        updateViewPayweekTitle(m_viewPayweekPage->currentPayweekText().trimmed());
    } else {
        setPageTitle(kTitlePrefix + text);
    }
    // The history is read again on each visit, whether or not the session reported a change.
    if (text == QLatin1String("Database Activity History"))
        m_importHistoryPage->refreshHistory();
    showStatus(QStringLiteral("Current Page: ") + text);
    // If the page could not load because its file is in use, the plain status is replaced by one
    // that says so; coming back to the page tries again.
    if (connection && connection->waitingForFile())
        showStatus(QStringLiteral("Current Page: ") + text + QStringLiteral(" - ") +
                   PageConnection::inUseText());
}

// Blank text counts as no payweek. " 05/09 " gives a title ending in "View Payweek - 05/09", while
// "  " gives one ending in "View Payweek" without a trailing dash.
void QuillmereDesk::updateViewPayweekTitle(const QString& payweek)
{
    const QString trimmed = payweek.trimmed();
    if (trimmed.isEmpty())
        setPageTitle(QStringLiteral("Quillmere Trip Organizer - View Payweek"));
    else
        setPageTitle(QStringLiteral("Quillmere Trip Organizer - View Payweek - ") + trimmed);
}

// The list behind the title's mark and the questions before quitting, restoring and changing
// folders. A further page that can hold unsaved typing has to be added here, or it would be left
// out of all of them.
QList<PageWithUnsavedChanges*> QuillmereDesk::pagesWithUnsavedChanges() const
{
    // only a page that was built holds anything typed
    QList<PageWithUnsavedChanges*> pages;
    if (m_tripsPage.existing())
        pages << m_tripsPage.existing();
    if (m_editSettlementPage.existing())
        pages << m_editSettlementPage.existing();
    if (m_locationsPage.existing())
        pages << m_locationsPage.existing();
    return pages;
}

// Keeps the bare title, without office suffix, read-only note or mark, so that showUnsavedMark can
// put the full one together again whenever one of these changes.
void QuillmereDesk::setPageTitle(const QString& title)
{
    m_pageTitle = title;
    showUnsavedMark();
}

// Builds the window title from its parts. A read-only window on the Trips page with typing in it
// gets "Quillmere Trip Organizer - Trips (read-only)[*]", and Qt draws the [*] as an asterisk
// while the window is marked modified.
void QuillmereDesk::showUnsavedMark()
{
    bool unsaved = false;
    for (const PageWithUnsavedChanges* page : pagesWithUnsavedChanges())
        unsaved = unsaved || (page && !page->unsavedChanges().isEmpty());
    // the title holds the mark's place only while there is something to mark; a window that only reads
    // its file says so where the driver looks first
    const QString title =
        m_pageTitle + (m_office ? m_office->titleSuffix() : QString()) +
        (m_session->readOnlyReason().isEmpty() ? QString() : QStringLiteral(" (read-only)"));
    // The title is set before the modified flag, because Qt expects the [*] placeholder to be in
    // the title when a window is marked as modified.
    setWindowTitle(unsaved ? title + QStringLiteral("[*]") : title);
    setWindowModified(unsaved);
}

// Follows a trip from View Payweek to the Trips page. Leaving another trip that has unsaved typing
// is asked about first, and a refusal ends the request before the page changes.
void QuillmereDesk::openTripRequested(int tripId, const QString& tripLabel)
{
    // the trip being typed stays as typed when it is the one asked for
    if (tripId != m_tripsPage->currentTripId() && !UnsavedChanges::mayLeave(this, *m_tripsPage))
        return;
    // a Trips page that loads on the way shows this trip before its whole list
    m_tripsPage->announceTripOpen(tripId);
    // Selecting the row runs onNavigationRowChanged, which may load the page at once. The
    // announcement above therefore has to come first, and openTripById afterwards, when the page
    // has its data.
    const int index = m_stack->indexOf(m_tripsPage);
    if (index >= 0) {
        m_navigation->setCurrentRow(index);
        m_stack->setCurrentIndex(index);
    }
    m_tripsPage->openTripById(tripId);
    // Said last, because the change of page has just set the status to "Current Page: Trips".
    if (!tripLabel.trimmed().isEmpty())
        showStatus(QStringLiteral("Opened trip ") + tripLabel + QStringLiteral(" from View Payweek"));
}

// Shows the page first and selects the payweek second. The row change titles the window with the
// payweek the page had until then, so the title is set once more after showPayweek.
void QuillmereDesk::openPayweekRequested(const QString& payweek)
{
    const int index = m_stack->indexOf(m_viewPayweekPage);
    if (index >= 0) {
        m_navigation->setCurrentRow(index);
        m_stack->setCurrentIndex(index);
    }
    m_viewPayweekPage->showPayweek(payweek);
    updateViewPayweekTitle(m_viewPayweekPage->currentPayweekText().trimmed());
}

void QuillmereDesk::payweekShown(const QString& payweek)
{
    // The payweek can change while another page is in front; without this test that page's title
    // would be overwritten.
    if (m_stack->currentWidget() == m_viewPayweekPage)
        updateViewPayweekTitle(payweek);
}

// Comes from the Settings page, which need not be on the screen's scale yet; applyUiScale brings
// the whole window along.
void QuillmereDesk::uiScaleChanged(int percent)
{
    applyUiScale(percent);
    showStatus(QStringLiteral("UI scale set to %1%").arg(percent));
}

void QuillmereDesk::showAboutDialog()
{
    // window-modal but not blocking: the dialog deletes itself when closed
    auto* dialog = new AboutDialog(this);
    dialog->setObjectName(QStringLiteral("aboutDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

bool QuillmereDesk::createMissingDatabases(const QString& folder)
{
    const QString title = QStringLiteral("Create Missing Databases");
    // the file that exists is saved before its missing partner is made beside it
    auto exists = [this](const QString& name) {
        return QFileInfo(name == DatabaseLocator::kTripsFileName ? m_session->tripsTarget()
                                                                 : m_session->locationsTarget())
            .isFile();
    };
    // With neither file missing no backup is made, and the function ends with the message that
    // nothing was created.
    const bool anyMissing =
        !exists(DatabaseLocator::kTripsFileName) || !exists(DatabaseLocator::kLocationsFileName);
    if (anyMissing && !BackupGuard::backupBefore(this, QStringLiteral("creating the missing databases"),
                                                 m_session->tripsPath(), m_session->locationsPath()))
        return false;
    QStringList created;
    QStringList createdNames;
    bool madeTrips = false;
    bool madeLocations = false;
    bool failed = false;
    // trips.db comes first, and the lookups in the created list further down depend on this order.
    for (const QString& name : {DatabaseLocator::kTripsFileName, DatabaseLocator::kLocationsFileName}) {
        if (exists(name))
            continue;
        const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(name));
        bool made = false;
        QString error;
        // The second argument chooses the tables: true for the trips file, false for the locations
        // file.
        if (!DatabaseSchema::createDatabaseFileIfMissing(path, name == DatabaseLocator::kTripsFileName, &made,
                                                         error)) {
            UserPrompts::critical(this, title,
                                  QStringLiteral("Could not create ") + name + QStringLiteral(":\n") + path +
                                      QStringLiteral("\n\n") + error);
            failed = true; // a file made before this one is still opened below
            break;
        }
        // Success without made means the file was there already. It is not counted as created, so
        // the session is not moved to it.
        if (!made)
            continue;
        // With both made the list is trips, locations, so constFirst and constLast pick the right
        // one. With one made both refer to that single entry, and the two flags decide which path
        // of the session is set.
        created << path;
        createdNames << name;
        (name == DatabaseLocator::kTripsFileName ? madeTrips : madeLocations) = true;
    }
    // The reason has been shown already, and with nothing created there is nothing to open.
    if (failed && created.isEmpty())
        return false;
    if (created.isEmpty()) {
        UserPrompts::information(
            this, title, QStringLiteral("trips.db and locations.db were both found; nothing was created."));
        return true;
    }
    // only a new file moves the pages; the others keep their connection and any unsaved edits
    if (madeTrips)
        m_session->setTripsPath(created.constFirst());
    if (madeLocations)
        m_session->setLocationsPath(created.constLast());
    m_startScreen->refreshStartScreen();
    // say where they went: a file made where the driver does not look is as good as lost
    showStatus(QStringLiteral("Created empty %1 in %2")
                   .arg(createdNames.join(QStringLiteral(" and ")),
                        QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()))));
    return !failed;
}

// Needs the filled navigation list for the View menu and creates m_office, which startUp and the
// title use. Most commands do no work of their own: they trigger the matching action of the page
// in front, so each page decides what New, Save or Print means there.
void QuillmereDesk::buildMenus()
{
    // Gives the action its object name, sets a shortcut if there is one, and connects it with the
    // window as context, so the connection ends with the window.
    auto addAction = [this](QMenu* menu, const QString& text, const QString& name, const QKeySequence& keys,
                            auto slot) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        if (!keys.isEmpty())
            action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // After goToPage the Trips page is the current one, so its own Open action is the one
    // triggered, with its questions and checks.
    addAction(file, QStringLiteral("&Open trips.db..."), QStringLiteral("openTripsAction"),
              QKeySequence::Open, [this] {
                  goToPage(m_tripsPage);
                  triggerOnCurrentPage(PageAction::OpenFile);
              });
    RecentFilesMenu::add(file, [this](const QString& path) { openRecentTrips(path); });
    // A child of the window, created here because its entries belong at this point of the File
    // menu.
    m_office = new OfficeDatabase(this);
    m_office->addMenuActions(file);
    file->addSeparator();
    addAction(file, QStringLiteral("&Export CSV..."), QStringLiteral("exportCsvMenuAction"),
              QKeySequence(QStringLiteral("Ctrl+E")), [this] { exportFromCurrentPage(); });
    // The chain is this entry, then the page's Print action, then printPage, which connectPrinting
    // attached to that action. A page without such an action gets the hint text.
    addAction(file, QStringLiteral("&Print..."), QStringLiteral("printAction"), QKeySequence::Print,
              [this] { runOnCurrentPage(PageAction::Print, QStringLiteral("Print"), kNothingToPrint); });
    addAction(
        file, QStringLiteral("Save as P&DF..."), QStringLiteral("savePdfAction"), QKeySequence(),
        [this] { runOnCurrentPage(PageAction::SavePdf, QStringLiteral("Save as PDF"), kNothingToPrint); });
    file->addSeparator();
    addAction(file, QStringLiteral("&Restore from Backup..."), QStringLiteral("restoreBackupAction"),
              QKeySequence(), [this] { restoreFromBackup(); });
    addAction(file, QStringLiteral("Copy My Files to the Office Database..."),
              QStringLiteral("copyToOfficeAction"), QKeySequence(),
              [this] { OfficeTransferDialog::copyFilesToOffice(this, *m_session); });
    addAction(file, QStringLiteral("Make Files from the Office Database..."),
              QStringLiteral("makeFilesFromOfficeAction"), QKeySequence(),
              [this] { OfficeTransferDialog::makeFilesFromOffice(this, *m_session); });
    addAction(file, QStringLiteral("Back Up the Office Database"), QStringLiteral("backUpOfficeAction"),
              QKeySequence(), [this] { OfficeTransferDialog::backUpOffice(this, *m_session); });
    // The folder is asked for when the command runs, so it is the one in use then and not the one
    // from startup.
    QAction* create =
        addAction(file, QStringLiteral("&Create Missing Databases"), QStringLiteral("createDatabasesAction"),
                  QKeySequence(), [this] { createMissingDatabases(m_session->dataFolder()); });
    create->setStatusTip(
        QStringLiteral("Create an empty trips.db or locations.db in the folder your data is kept in when "
                       "none is found."));
    file->addSeparator();
    // Goes through close(), so that closeEvent asks about unsaved typing and makes the backup at
    // quit.
    QAction* quit = addAction(file, QStringLiteral("&Quit"), QStringLiteral("quitAction"),
                              QKeySequence(QStringLiteral("Ctrl+Q")), [this] { close(); });
    // On macOS this role moves the entry to the application menu.
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The second attempt is made just when the current page has no New action at all. If it has
    // one that is disabled, the first call returns true and the driver stays on the page.
    addAction(edit, QStringLiteral("&New"), QStringLiteral("newAction"), QKeySequence::New, [this] {
        // a new settlement item or location on those pages, otherwise a new trip
        if (triggerOnCurrentPage(PageAction::New))
            return;
        goToPage(m_tripsPage);
        triggerOnCurrentPage(PageAction::New);
    });
    addAction(edit, QStringLiteral("&Save"), QStringLiteral("saveAction"), QKeySequence::Save, [this] {
        if (!triggerOnCurrentPage(PageAction::Save))
            showStatus(QStringLiteral("Nothing to save on this page."));
    });
    addAction(edit, QStringLiteral("&Find Trip"), QStringLiteral("findAction"), QKeySequence::Find,
              [this] { findRequested(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    addAction(view, QStringLiteral("&Refresh"), QStringLiteral("refreshAction"), QKeySequence(Qt::Key_F5),
              [this] {
                  if (!triggerOnCurrentPage(PageAction::Refresh))
                      showStatus(QStringLiteral("Nothing to refresh on this page."));
              });
    view->addSeparator();
    // The first ten rows get Ctrl with a digit: row 0 has Ctrl+1, row 8 has Ctrl+9 and row 9 has
    // Ctrl+0. Row 10, Import CSV, finds no digit left and is reached through the list.
    for (int row = 0; row < m_navigation->count() && row < 10; ++row) {
        const int key = row == 9 ? Qt::Key_0 : Qt::Key_1 + row;
        addAction(view, m_navigation->item(row)->text(), QStringLiteral("goToPageAction%1").arg(row),
                  QKeySequence(int(Qt::CTRL) | key), [this, row] { m_navigation->setCurrentRow(row); });
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About Quillmere Trip Organizer"));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &QuillmereDesk::showAboutDialog);
}

QWidget* QuillmereDesk::currentPage() const
{
    return m_stack->currentWidget();
}

// Moves the navigation row and leaves the change of page to onNavigationRowChanged, so title,
// status and reload are handled as for a click. Nothing happens for a page already selected or one
// that is not in the stack.
void QuillmereDesk::goToPage(QWidget* page)
{
    const int index = m_stack->indexOf(page);
    if (index >= 0 && m_navigation->currentRow() != index)
        m_navigation->setCurrentRow(index);
}

// PageWithActions is an interface beside QWidget, hence the dynamic_cast. The result is null for a
// null page, for a page without that interface and for one that lacks this action.
QAction* QuillmereDesk::pageAction(QWidget* page, PageAction id)
{
    auto* withActions = dynamic_cast<PageWithActions*>(page);
    return withActions ? withActions->action(id) : nullptr;
}

// The result tells whether the page has the command, not whether it ran: a disabled action gives
// true. Callers use false to say that the page has no such command, or to go to another page.
bool QuillmereDesk::triggerOnCurrentPage(PageAction id)
{
    QAction* action = pageAction(currentPage(), id);
    if (!action)
        return false;
    // a command the page has but cannot do now is still the page's: nothing happens, nothing is said
    if (action->isEnabled())
        action->trigger();
    return true;
}

// Searching belongs to trips, so this changes to the Trips page from wherever the driver is
// instead of trying the current page.
void QuillmereDesk::findRequested()
{
    goToPage(m_tripsPage);
    if (QAction* find = pageAction(m_tripsPage, PageAction::Find))
        find->trigger();
}

// The message appears when the page lacks the action altogether; a disabled one stays silent.
void QuillmereDesk::runOnCurrentPage(PageAction id, const QString& title, const QString& noneText)
{
    if (!triggerOnCurrentPage(id))
        UserPrompts::information(this, title, noneText);
}

// The action looked for is the one TableExport added when the page was built.
void QuillmereDesk::exportFromCurrentPage()
{
    runOnCurrentPage(PageAction::ExportCsv, QStringLiteral("Export CSV"),
                     QStringLiteral("There is no table on this page to export."));
}

namespace {
// Collects what is to be printed and a proposed file name. Returns false with the reason in why if
// there is nothing to print; both callers then show that text and stop.
bool printableContent(QWidget* page, ViewPayweekPage* payweek, PayTotalsPage* totals, ReportsPage* reports,
                      PrintableReport::Content& content, QString& why, QString& fileName)
{
    // The slashes of the payweek become dashes, because they would separate folders in a file
    // name: "05/09" gives "payweek-05-09.pdf".
    if (page == payweek) {
        fileName = QStringLiteral("payweek-") +
                   payweek->currentPayweekText().trimmed().replace(QLatin1Char('/'), QLatin1Char('-')) +
                   QStringLiteral(".pdf");
        return PagePrinting::payweekContent(*payweek, content, why);
    }
    // Totals and Reports share this branch: both print the totals, with the Reports page passed
    // along. It therefore needs the Totals page even when the command came from Reports.
    fileName = QStringLiteral("pay-totals.pdf");
    return PagePrinting::totalsContent(*totals, reports, content, why);
}
} // namespace

// Joins the three pages that can be printed to the window. printableContent treats whatever is not
// View Payweek as totals, so a further printable page needs a case there as well as here.
void QuillmereDesk::connectPrinting(QWidget* page)
{
    if (page == m_viewPayweekPage.existing() || page == m_payTotalsPage.existing() ||
        page == m_reportsPage.existing()) {
        if (QAction* print = pageAction(page, PageAction::Print))
            connect(print, &QAction::triggered, this, [this, page] { printPage(page); });
        if (QAction* pdf = pageAction(page, PageAction::SavePdf))
            connect(pdf, &QAction::triggered, this, [this, page] { savePageAsPdf(page); });
    }
}

// The three members are passed as the pages themselves, so a page not yet built is asked for here.
void QuillmereDesk::printPage(QWidget* page)
{
    PrintableReport::Content content;
    QString why;
    QString fileName;
    if (!printableContent(page, m_viewPayweekPage, m_payTotalsPage, m_reportsPage, content, why, fileName)) {
        UserPrompts::information(this, QStringLiteral("Print"), why);
        return;
    }
    PagePrinting::showPrintPreview(this, content);
}

// False means that there was nothing to print or that savePdf did not write a file. fileName is
// the proposal; path receives the place the file really went to, and that is what the status
// names.
bool QuillmereDesk::savePageAsPdf(QWidget* page)
{
    PrintableReport::Content content;
    QString why;
    QString fileName;
    if (!printableContent(page, m_viewPayweekPage, m_payTotalsPage, m_reportsPage, content, why, fileName)) {
        UserPrompts::information(this, QStringLiteral("Save as PDF"), why);
        return false;
    }
    QString path;
    if (!PagePrinting::savePdf(this, content, fileName, &path))
        return false;
    showStatus(QStringLiteral("Saved PDF: ") + QDir::toNativeSeparators(path));
    return true;
}

// Prepares the day's backup without starting it. startDailyBackup does that once the window is
// shown, so the object and its finished handler are in place by then.
void QuillmereDesk::runStartBackup()
{
    // what a killed import, export, restore or backup left behind goes before the day's set is made
    DatabaseBackups::removeLeftovers(m_session->tripsPath(), m_session->locationsPath());
    m_dailyBackup = new DailyBackup(this);
    connect(m_dailyBackup, &DailyBackup::finished, this, [this](bool made, const QString& text) {
        // A text from the backup is shown in any case. Without one, "Ready" replaces the status
        // just if the bar still holds the running text, so a message that came in meanwhile is not
        // wiped out.
        m_startBackupText = text;
        // the result takes the line the backup had; the start screen's Last Backup shows a new set
        if (!text.isEmpty() || statusBar()->currentMessage() == DailyBackup::runningText())
            showStatus(text.isEmpty() ? QStringLiteral("Ready") : text);
        if (made)
            m_startScreen->refreshStartScreen();
    });
}

// The running text is shown when start reports that a backup was begun; otherwise the status stays
// as it was.
void QuillmereDesk::startDailyBackup()
{
    if (m_dailyBackup->start(m_session->tripsPath(), m_session->locationsPath(),
                             QDateTime::currentDateTime()))
        showStatus(DailyBackup::runningText());
}

// Used after a restore, from the start screen or from the File menu. The stops editor opens its
// stop code database separately, so it is told on its own, but just when the Trips page exists.
void QuillmereDesk::reopenDatabases()
{
    openDatabasesAtStart();
    if (m_tripsPage.existing())
        m_tripsPage.existing()->stopsEditor()->openStopCodeDatabase();
}

// Lists the backup sets and lets the driver choose one; the restore itself is done by
// restoreChosenBackup after the dialog is accepted. A window that only reads its file is turned
// away first, since replacing that file is up to the window that holds it.
void QuillmereDesk::restoreFromBackup()
{
    const QString title = QStringLiteral("Restore from Backup");
    if (!m_session->readOnlyReason().isEmpty()) {
        UserPrompts::information(this, title,
                                 m_session->readOnlyReason() +
                                     QStringLiteral(" This window only reads it; restore from that window."));
        return;
    }
    const QString trips = m_session->tripsTarget();
    const QString locations = m_session->locationsTarget();
    QString folder = DatabaseBackups::backupFolderFor(trips, locations);
    // Without a known backup folder the usual one beside trips.db is tried, so the message about
    // missing backups can name a place to look.
    if (folder.isEmpty())
        folder = QDir(QFileInfo(trips).absolutePath()).filePath(DatabaseBackups::kFolderName);
    const QList<DatabaseBackups::BackupSet> sets = DatabaseBackups::listBackups(folder, true);
    if (sets.isEmpty()) {
        UserPrompts::information(
            this, title, QStringLiteral("No backups were found in:\n") + QDir::toNativeSeparators(folder));
        return;
    }
    // not blocking: the dialog deletes itself when closed
    auto* dialog = new RestoreBackupDialog(folder, sets, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Just the folder is passed on. restoreChosenBackup looks the set up again and reports it if
    // it has disappeared meanwhile.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const DatabaseBackups::BackupSet set = dialog->selectedSet();
        if (!set.folder.isEmpty())
            restoreChosenBackup(set.folder);
    });
    dialog->open();
}

namespace {

// One takes the singular and other numbers the plural: "1 trip", "0 trips", "3 lines".
QString countOf(int count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// What a restore takes away, counted before the driver says yes.
QString lossByRestoreText(const DatabaseBackups::BackupSet& set, const QString& trips)
{
    const QString since = set.stamp.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
    int lostTrips = 0;
    int lostLines = 0;
    QString error;
    // A failed count must not look like a loss of nothing, so the text then gives the reason and
    // says that later entries will be gone.
    if (!DatabaseBackups::countLostByRestore(set, trips, lostTrips, lostLines, error))
        return QStringLiteral("What was entered after ") + since + QStringLiteral(" could not be counted (") +
               error + QStringLiteral("); it will be gone, and changes made since then are undone.");
    return QStringLiteral("Trips and settlement lines entered after ") + since +
           QStringLiteral(" will be gone: ") +
           countOf(lostTrips, QStringLiteral("trip"), QStringLiteral("trips")) + QStringLiteral(", ") +
           countOf(lostLines, QStringLiteral("line"), QStringLiteral("lines")) +
           QStringLiteral(", as counted now. Changes made since then to older ones are undone too.");
}

} // namespace

// Nothing is replaced until the questions are answered and any clean copies are made, so each
// return before that leaves the databases as they are. After that the order is to close the
// connections, restore, reopen, and then report.
void QuillmereDesk::restoreChosenBackup(const QString& backupSetFolder)
{
    const QString title = QStringLiteral("Restore from Backup");
    // Starts out empty and is filled when the folder is found among the sets beside it. An empty
    // folder after the loop therefore means that the set no longer exists.
    DatabaseBackups::BackupSet set;
    // the chosen set only is read (for what it would take away), not every set's trips counted again
    for (const DatabaseBackups::BackupSet& candidate :
         DatabaseBackups::listBackups(QFileInfo(backupSetFolder).absolutePath()))
        if (QFileInfo(candidate.folder) == QFileInfo(backupSetFolder))
            set = candidate;
    if (set.folder.isEmpty()) {
        UserPrompts::critical(this, QStringLiteral("Restore Failed"),
                              QStringLiteral("The backup is no longer there:\n") + backupSetFolder);
        return;
    }
    // what is typed and unsaved is saved (and so kept in the safety copies) or let go before the files change
    if (!UnsavedChanges::mayLeaveAll(this, pagesWithUnsavedChanges(), QStringLiteral("before restoring")))
        return;
    const QString when = set.stamp.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    const QString trips = m_session->tripsTarget();
    const QString locations = m_session->locationsTarget();
    const QString text =
        QStringLiteral("Restore the backup of ") + when +
        (set.reason.isEmpty() ? QString() : QStringLiteral(" (") + set.reason + QLatin1Char(')')) +
        QStringLiteral("?\n\n") + lossByRestoreText(set, trips) +
        QStringLiteral("\n\nThe current databases are replaced by the backup; a safety copy of "
                       "each is kept beside it.\n\ntrips.db:\n") +
        trips + QStringLiteral("\n\nlocations.db:\n") + locations + QStringLiteral("\n\nContinue?");
    // Anything but Yes, closing the question included, leaves without a restore.
    if (UserPrompts::question(this, title, text) != QMessageBox::Yes)
        return;
    // a set copied from a file with triggers of its own holds them too: it comes back as data only, or not
    QTemporaryDir cleanCopies(QDir::tempPath() + QStringLiteral("/quillmere-data-XXXXXX"));
    for (const bool ofTrips : {true, false}) {
        // A reference into the set: assigning the clean copy's path to it below makes
        // restoreBackup take that copy instead of the file in the backup. The backup set on disk
        // is not changed by this.
        QString& file = ofTrips ? set.tripsPath : set.locationsPath;
        // A set may hold one of the two files; the absent one needs no question.
        if (file.isEmpty())
            continue;
        const SchemaGuard::Choice choice = SchemaGuard::askBeforeImport(this, title, file, ofTrips);
        if (choice == SchemaGuard::Choice::Cancel)
            return;
        if (choice != SchemaGuard::Choice::DataOnly)
            continue;
        const QString clean = cleanCopies.filePath(ofTrips ? DatabaseLocator::kTripsFileName
                                                           : DatabaseLocator::kLocationsFileName);
        QString copyError;
        // If the temporary folder could not be made, copyDataOnly is not called and copyError
        // stays empty; the message then takes the folder's own error text.
        if (!cleanCopies.isValid() || !SchemaAudit::copyDataOnly(file, clean, ofTrips, copyError)) {
            UserPrompts::critical(this, QStringLiteral("Restore Failed"),
                                  QStringLiteral("Could not copy the data of:\n") + file +
                                      QStringLiteral("\n\n") +
                                      (copyError.isEmpty() ? cleanCopies.errorString() : copyError));
            return;
        }
        // The copy lies in cleanCopies, which deletes its folder when this function ends. It has
        // to live until restoreBackup has read the file.
        file = clean;
    }
    // No connection of this program may hold the files open while they are replaced underneath it.
    DatabaseLocator::closeAllSqliteConnections();
    QString error;
    // The result is kept and reported after the pages are reopened, so the window has its
    // connections again before a message waits for an answer.
    const bool ok = DatabaseBackups::restoreBackup(set, trips, locations, error);
    // the pages come back on whatever is in place now, restored or not
    reopenDatabases();
    if (!ok) {
        UserPrompts::critical(this, QStringLiteral("Restore Failed"), error);
        return;
    }
    showStatus(QStringLiteral("Restored the backup of ") + when + QLatin1Char('.'));
    UserPrompts::information(this, QStringLiteral("Backup Restored"),
                             QStringLiteral("The backup of ") + when + QStringLiteral(" was restored."));
}

// Applies the saved geometry, then toolbars, then dividers, and last checks that the window can be
// seen. An empty value means that nothing was saved, and the default from startup stays.
void QuillmereDesk::restoreWindowState()
{
    const QByteArray geometry = AppSettings::loadWindowValue(QStringLiteral("geometry"));
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray state = AppSettings::loadWindowValue(QStringLiteral("state"));
    if (!state.isEmpty())
        restoreState(state);
    // Reaches the dividers that exist at startup; pageBuilt does the same for pages built later.
    for (QSplitter* splitter : findChildren<QSplitter*>()) {
        if (splitter->objectName().isEmpty())
            continue;
        const QByteArray sizes =
            AppSettings::loadWindowValue(QStringLiteral("splitters/") + splitter->objectName());
        if (!sizes.isEmpty())
            splitter->restoreState(sizes);
    }
    // a window saved on a screen that is gone comes back on one that is there
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    // The primary screen was added above, so it is skipped here and stands first in the list,
    // once.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    // geometry() leaves out the window's frame, despite the variable's name. setGeometry below
    // works in the same terms, so the two can be compared and exchanged.
    const QRect frame = this->geometry();
    const QRect placed = WindowPlacement::placeOnScreens(frame, screens);
    if (placed != frame) {
        // A maximized or full-screen window takes its size from that state, so it goes back to
        // normal before it is given a place.
        if (isMaximized() || isFullScreen())
            showNormal();
        setGeometry(placed);
    }
}

// Called when the window is really closing. Dividers of pages not built in this run are not found
// here, so the values saved for them earlier are left alone.
void QuillmereDesk::saveWindowState() const
{
    AppSettings::saveWindowValue(QStringLiteral("geometry"), saveGeometry());
    AppSettings::saveWindowValue(QStringLiteral("state"), saveState());
    for (QSplitter* splitter : findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty())
            AppSettings::saveWindowValue(QStringLiteral("splitters/") + splitter->objectName(),
                                         splitter->saveState());
}

// The question comes first, since ignoring the event keeps the window open and nothing may have
// been stopped or saved by then. After that the layout is saved, the running backup ended and the
// one for the quit made.
void QuillmereDesk::closeEvent(QCloseEvent* event)
{
    // one question for everything unsaved; Cancel (or a save that failed) keeps the window
    if (!UnsavedChanges::mayLeaveAll(this, pagesWithUnsavedChanges(), QStringLiteral("before quitting"))) {
        event->ignore();
        return;
    }
    saveWindowState();
    // a set half made at quit is removed; the quit's own set follows
    m_dailyBackup->stopAndWait();
    // The day's backup has been waited for above, so two backups do not work on the same files at
    // once.
    backupAtQuit();
    QMainWindow::closeEvent(event);
}

// Copies the open files on the way out. A failure is written to the log and does not keep the
// window from closing.
void QuillmereDesk::backupAtQuit()
{
    // the day's typing is in a set before the next start; a window that only reads leaves it to the other
    if (!m_session->readOnlyReason().isEmpty())
        return;
    const QString trips = m_session->tripsPath();
    const QString locations = m_session->locationsPath();
    if (trips.isEmpty() && locations.isEmpty())
        return;
    // Ends the connections of the whole program, the pages' included, so this belongs at the very
    // end of the window's life.
    DatabaseLocator::closeAllSqliteConnections();
    // a copy of a large file takes seconds: the window says so and stays painted meanwhile
    showStatus(DailyBackup::quitText());
    bool made = false;
    QString error;
    if (!DailyBackup::backUpAtQuit(trips, locations, QDateTime::currentDateTime(), made, error))
        qWarning("Backup at quit failed: %s", qPrintable(error));
}

// The pages are not reloaded here. The session's notice marks the data as changed, and
// onNavigationRowChanged has a page refresh when it is next selected. The start screen is
// refreshed directly.
void QuillmereDesk::refreshPagesAfterImport()
{
    // the pages on trips.db read it again when they are next shown, the history too; the import's result
    // stays the last status
    m_session->notifyTripsDataChanged(m_csvImportPage);
    m_startScreen->refreshStartScreen();
}

// Runs whenever the session opens a trips or a locations file, so the bar follows the files no
// matter which command opened them.
void QuillmereDesk::showDataFolder()
{
    if (m_dataFolderBar)
        m_dataFolderBar->showFolder(m_session->dataFolder());
}

void QuillmereDesk::openRecentTrips(const QString& path)
{
    // A file in the recent list may have been moved or deleted since. It is checked before the
    // page changes, so a dead entry leaves the driver where he was.
    if (!QFileInfo(path).isFile()) {
        UserPrompts::warning(this, QStringLiteral("Open Recent"),
                             QStringLiteral("This trips.db is no longer there:\n") +
                                 QDir::toNativeSeparators(path));
        return;
    }
    // as Ctrl+O: on the Trips page, after asking about the trip being typed
    goToPage(m_tripsPage);
    if (!UnsavedChanges::mayLeave(this, *m_tripsPage))
        return;
    m_tripsPage->openTripsDatabase(path);
}

// An empty result means that the folder dialog was cancelled, and the present folder stays in use.
void QuillmereDesk::chooseDataFolder()
{
    const QString folder =
        UserPrompts::existingFolder(this, QStringLiteral("Use Another Folder"), m_session->dataFolder());
    if (!folder.isEmpty())
        useDataFolder(folder);
}

namespace {

// The files missing in folder: copies of the open ones, or empty ones. False when the driver cancelled or a
// file could not be made (said already).
bool provideFilesIn(QWidget* parent, const QString& folder, const QString& openTrips,
                    const QString& openLocations)
{
    const QString title = QStringLiteral("Use Another Folder");
    // Stays false if neither file in use exists: there is nothing to copy, so no question is asked
    // and empty files are made.
    bool copy = false;
    if (QFileInfo(openTrips).isFile() || QFileInfo(openLocations).isFile()) {
        const QMessageBox::StandardButton answer = UserPrompts::choose(
            parent, title,
            QDir::toNativeSeparators(folder) +
                QStringLiteral(
                    " holds no trips.db or locations.db yet.\n\nCopy the files you work on now there, "
                    "or start there with empty ones? The files you work on now stay where they are."),
            {{QMessageBox::Yes, QStringLiteral("Copy My Data There")},
             {QMessageBox::No, QStringLiteral("Start Empty There")},
             {QMessageBox::Cancel, QStringLiteral("Cancel")}},
            QMessageBox::Yes);
        if (answer == QMessageBox::Cancel)
            return false;
        copy = answer == QMessageBox::Yes;
    }
    for (const bool trips : {true, false}) {
        const QString name = trips ? DatabaseLocator::kTripsFileName : DatabaseLocator::kLocationsFileName;
        const QString target = QDir(folder).filePath(name);
        const QString source = trips ? openTrips : openLocations;
        // A file already in the folder is kept as it is. If the folder has a trips.db alone, just
        // locations.db is provided.
        if (QFileInfo(target).isFile())
            continue;
        QString error;
        // Decided for each file: if copying was chosen but one of the files in use does not exist,
        // that one is created empty and the other is copied.
        const bool ok = copy && QFileInfo(source).isFile()
                            ? DatabaseFileTransfer::copyDatabaseSafely(source, target, error)
                            : DatabaseSchema::createDatabaseFileIfMissing(target, trips, nullptr, error);
        if (!ok) {
            UserPrompts::critical(parent, title,
                                  QStringLiteral("Could not make ") + name + QStringLiteral(":\n") +
                                      QDir::toNativeSeparators(target) + QStringLiteral("\n\n") + error);
            // A file made before the failure stays in the folder, but the caller stops on false
            // and goes on with the old files.
            return false;
        }
    }
    return true;
}

} // namespace

// Moves the program to the two files of another folder. Checking the folder, asking about unsaved
// typing and providing missing files each may end it with false, and until they are done neither
// the setting nor the session has changed.
bool QuillmereDesk::useDataFolder(const QString& folder)
{
    const QString title = QStringLiteral("Use Another Folder");
    const QString problem = DataFolder::problemWithFolder(folder);
    if (!problem.isEmpty()) {
        UserPrompts::critical(this, title, problem);
        return false;
    }
    // the pages move to the folder's files: what is typed and unsaved is saved or let go first
    if (!UnsavedChanges::mayLeaveAll(this, pagesWithUnsavedChanges(),
                                     QStringLiteral("before using another folder")))
        return false;
    const QDir dir(folder);
    const QString trips = QDir::cleanPath(dir.absoluteFilePath(DatabaseLocator::kTripsFileName));
    const QString locations = QDir::cleanPath(dir.absoluteFilePath(DatabaseLocator::kLocationsFileName));
    if ((!QFileInfo(trips).isFile() || !QFileInfo(locations).isFile()) &&
        !provideFilesIn(this, folder, m_session->tripsPath(), m_session->locationsPath()))
        return false;
    // Reached when both files exist in the folder, so the next start is not sent to a folder
    // without them.
    AppSettings::saveChosenDataFolder(folder);
    // Both paths are set before the start screen is refreshed, so it does not show one file from
    // each folder.
    m_session->setTripsPath(trips);
    m_session->setLocationsPath(locations);
    m_startScreen->refreshStartScreen();
    showStatus(QStringLiteral("Your data is now kept in ") +
               QDir::toNativeSeparators(QDir::cleanPath(folder)));
    return true;
}
