#include "app/QuillmereDesk.h"

#include "app/AboutDialog.h"
#include "common/AppSettings.h"
#include "widgets/UserPrompts.h"
#include "app/SettingsPage.h"
#include "app/StartScreen.h"
#include "csvimport/CsvImportPage.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "pdfimport/ImportPdfPage.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "trips/StopsEditor.h"
#include "trips/TripsPage.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>

namespace {
const QString kWindowTitle = QStringLiteral("Quillmere Trip Organizer");
const QString kTitlePrefix = QStringLiteral("Quillmere Trip Organizer - ");
} // namespace

QuillmereDesk::QuillmereDesk(QWidget* parent) : QMainWindow(parent)
{
    resize(600, 400);
    menuBar();
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    addToolBar(Qt::TopToolBarArea, toolBar);
    statusBar();
    setWindowTitle(kWindowTitle);

    buildUi();
    // the row was set to 0 inside buildUi, so the handler does not run for the first page
    connect(m_navigation, &QListWidget::currentRowChanged, this, &QuillmereDesk::onNavigationRowChanged);
    showStatus(QStringLiteral("Ready"));
    openDatabasesAtStart();
}

void QuillmereDesk::buildUi()
{
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    m_navigation = new QListWidget(central);
    m_navigation->setObjectName(QStringLiteral("navigationList"));
    m_navigation->setMinimumWidth(190);
    m_navigation->setMaximumWidth(260);
    m_navigation->addItems({QStringLiteral("Start Screen"), QStringLiteral("Trips"), QStringLiteral("Locations"),
                            QStringLiteral("Edit Settlement"), QStringLiteral("View Payweek"),
                            QStringLiteral("Totals"), QStringLiteral("Reports"),
                            QStringLiteral("Database Activity History"), QStringLiteral("Settings"),
                            // appended last so that every other row keeps its place
                            QStringLiteral("Import Settlement PDF"), QStringLiteral("Import CSV")});

    m_stack = new QStackedWidget(central);
    m_stack->setObjectName(QStringLiteral("pageStack"));

    m_startScreen = new StartScreen(central);
    m_tripsPage = new TripsPage(central);
    m_tripsPage->applyUiScale(AppSettings::loadUiScalePercent());
    m_locationsPage = new LocationsPage(central);
    m_editSettlementPage = new EditSettlementPage(central);
    m_viewPayweekPage = new ViewPayweekPage(central);
    m_payTotalsPage = new PayTotalsPage(central);
    m_reportsPage = new ReportsPage(central);
    m_importPdfPage = new ImportPdfPage(central);
    m_importHistoryPage = new ImportHistoryPage(central);
    m_csvImportPage = new CsvImportPage(central);
    m_settingsPage = new SettingsPage(central);

    const StatusCallback status = [this](const QString& text) { showStatus(text); };
    m_tripsPage->statusCallback = status;
    m_locationsPage->statusCallback = status;
    m_editSettlementPage->statusCallback = status;
    m_viewPayweekPage->statusCallback = status;
    m_payTotalsPage->statusCallback = status;
    m_reportsPage->statusCallback = status;
    m_importHistoryPage->statusCallback = status;
    m_csvImportPage->statusCallback = status;
    m_tripsPage->openPayweekCallback = [this](const QString& payweek) { openPayweekRequested(payweek); };
    m_viewPayweekPage->openTripCallback = [this](int tripId, const QString& label) {
        openTripRequested(tripId, label);
    };
    m_viewPayweekPage->payweekShownCallback = [this](const QString& payweek) { payweekShown(payweek); };

    connect(m_settingsPage, &SettingsPage::uiScaleChanged, this, &QuillmereDesk::uiScaleChanged);
    connect(m_importPdfPage, &ImportPdfPage::importAppliedSuccessfully, m_importHistoryPage,
            &ImportHistoryPage::refreshHistory);
    connect(m_csvImportPage, &CsvImportPage::importApplied, this, &QuillmereDesk::refreshPagesAfterImport);

    m_stack->addWidget(m_startScreen);
    m_stack->addWidget(m_tripsPage);
    m_stack->addWidget(m_locationsPage);
    m_stack->addWidget(m_editSettlementPage);
    m_stack->addWidget(m_viewPayweekPage);
    m_stack->addWidget(m_payTotalsPage);
    m_stack->addWidget(m_reportsPage);
    m_stack->addWidget(m_importHistoryPage);
    m_stack->addWidget(m_settingsPage);
    m_stack->addWidget(m_importPdfPage);
    m_stack->addWidget(m_csvImportPage);

    auto* splitter = new QSplitter(Qt::Horizontal, central);
    splitter->addWidget(m_navigation);
    splitter->addWidget(m_stack);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* create = file->addAction(QStringLiteral("&Create Missing Databases"));
    create->setObjectName(QStringLiteral("createDatabasesAction"));
    create->setStatusTip(QStringLiteral("Create an empty trips.db or locations.db beside the application when "
                                        "none is found."));
    connect(create, &QAction::triggered, this,
            [this] { createMissingDatabases(DatabaseLocator::creationDirectory()); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About Quillmere Trip Organizer"));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &QuillmereDesk::showAboutDialog);

    m_statusLabel = new QLabel(QStringLiteral("Ready"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(m_statusLabel, 1);

    m_navigation->setCurrentRow(0);
    applyUiScale(AppSettings::loadUiScalePercent());
}

void QuillmereDesk::showStatus(const QString& text)
{
    m_statusLabel->setText(text);
    statusBar()->showMessage(text);
}

void QuillmereDesk::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // a message set before the window was visible does not yet cover the label; set it again so
    // the status bar shows the text once, not twice on top of each other
    const QString message = statusBar()->currentMessage();
    statusBar()->clearMessage();
    statusBar()->showMessage(message);
}

void QuillmereDesk::applyUiScale(int percent)
{
    percent = AppSettings::clampUiScalePercent(percent);
    QFont font = qApp ? QApplication::font() : this->font();
    font.setPointSize(AppSettings::uiFontPointSize(percent));
    QApplication::setFont(font);
    setFont(font);
    m_navigation->setFont(font);
    m_statusLabel->setFont(font);
    m_tripsPage->applyUiScale(percent);
    m_payTotalsPage->applyUiScale(percent);
}

void QuillmereDesk::openDatabasesAtStart()
{
    m_tripsPage->autoOpenDatabases();

    const QString locations = DatabaseLocator::findDatabaseFile(DatabaseLocator::kLocationsFileName);
    if (!locations.isEmpty())
        m_locationsPage->openLocationsDatabase(locations);

    const QString trips = DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName);
    if (!trips.isEmpty()) {
        m_editSettlementPage->openTripsDatabase(trips);
        m_viewPayweekPage->openTripsDatabase(trips);
        m_payTotalsPage->openTripsDatabase(trips);
    }

    m_reportsPage->refresh();
    const QString refreshed = QStringLiteral("Reports refreshed.");
    m_reportsPage->statusLabel()->setText(refreshed);
    if (m_reportsPage->statusCallback)
        m_reportsPage->statusCallback(refreshed);

    m_startScreen->refreshStartScreen();
}

void QuillmereDesk::onNavigationRowChanged(int row)
{
    if (row < 0 || row >= m_stack->count())
        return;
    m_stack->setCurrentIndex(row);
    const QString text = m_navigation->item(row)->text();
    if (text == QLatin1String("Start Screen")) {
        m_startScreen->refreshStartScreen();
        setWindowTitle(kWindowTitle);
    } else if (text == QLatin1String("View Payweek")) {
        updateViewPayweekTitle(m_viewPayweekPage->currentPayweekText().trimmed());
    } else {
        setWindowTitle(kTitlePrefix + text);
    }
    if (text == QLatin1String("Database Activity History"))
        m_importHistoryPage->refreshHistory();
    showStatus(QStringLiteral("Current Page: ") + text);
}

void QuillmereDesk::updateViewPayweekTitle(const QString& payweek)
{
    const QString trimmed = payweek.trimmed();
    if (trimmed.isEmpty())
        setWindowTitle(QStringLiteral("Quillmere Trip Organizer - View Payweek"));
    else
        setWindowTitle(QStringLiteral("Quillmere Trip Organizer - View Payweek - ") + trimmed);
}

void QuillmereDesk::openTripRequested(int tripId, const QString& tripLabel)
{
    const int index = m_stack->indexOf(m_tripsPage);
    if (index >= 0) {
        m_navigation->setCurrentRow(index);
        m_stack->setCurrentIndex(index);
    }
    m_tripsPage->openTripById(tripId);
    if (!tripLabel.trimmed().isEmpty())
        showStatus(QStringLiteral("Opened trip ") + tripLabel + QStringLiteral(" from View Payweek"));
}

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
    if (m_stack->currentWidget() == m_viewPayweekPage)
        updateViewPayweekTitle(payweek);
}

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
    QStringList created;
    QStringList createdNames;
    bool madeTrips = false;
    bool madeLocations = false;
    bool failed = false;
    for (const QString& name : {DatabaseLocator::kTripsFileName, DatabaseLocator::kLocationsFileName}) {
        if (!DatabaseLocator::findDatabaseFile(name).isEmpty())
            continue;
        const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(name));
        bool made = false;
        QString error;
        if (!DatabaseSchema::createDatabaseFileIfMissing(path, name == DatabaseLocator::kTripsFileName, &made,
                                                         error)) {
            UserPrompts::critical(this, title, QStringLiteral("Could not create ") + name + QStringLiteral(":\n") +
                                                   path + QStringLiteral("\n\n") + error);
            failed = true;  // a file made before this one is still opened below
            break;
        }
        if (!made)
            continue;
        created << path;
        createdNames << name;
        (name == DatabaseLocator::kTripsFileName ? madeTrips : madeLocations) = true;
    }
    if (failed && created.isEmpty())
        return false;
    if (created.isEmpty()) {
        UserPrompts::information(this, title,
                                 QStringLiteral("trips.db and locations.db were both found; nothing was created."));
        return true;
    }
    // only the pages of a new file open it; the others keep their connection and any unsaved edits
    const QString trips = DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName);
    if (madeTrips && !trips.isEmpty()) {
        m_tripsPage->autoOpenDatabases();
        m_editSettlementPage->openTripsDatabase(trips);
        m_viewPayweekPage->openTripsDatabase(trips);
        m_payTotalsPage->openTripsDatabase(trips);
        m_reportsPage->refresh();
    }
    const QString locations = DatabaseLocator::findDatabaseFile(DatabaseLocator::kLocationsFileName);
    if (madeLocations && !locations.isEmpty()) {
        m_tripsPage->stopsEditor()->openStopCodeDatabase();
        m_locationsPage->openLocationsDatabase(locations);
    }
    m_startScreen->refreshStartScreen();
    // say where they went: a file made where the driver does not look is as good as lost
    showStatus(QStringLiteral("Created empty %1 in %2")
                   .arg(createdNames.join(QStringLiteral(" and ")),
                        QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()))));
    return !failed;
}

void QuillmereDesk::refreshPagesAfterImport()
{
    m_tripsPage->reloadPayweekFilter();
    m_tripsPage->refreshTrips();
    m_editSettlementPage->reloadPayweeks();
    m_viewPayweekPage->reloadPayweeks();
    m_payTotalsPage->reloadPayweeks();
    m_payTotalsPage->refreshTotals();
    m_reportsPage->refresh();
    m_importHistoryPage->refreshHistory();
    m_startScreen->refreshStartScreen();
}
