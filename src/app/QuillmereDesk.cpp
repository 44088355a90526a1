#include "app/QuillmereDesk.h"

#include "app/AboutDialog.h"
#include "app/SettingsPage.h"
#include "app/StartScreen.h"
#include "common/AppSettings.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/DatabaseSession.h"
#include "locations/LocationsPage.h"
#include "pdfimport/ImportHistoryPage.h"
#include "pdfimport/ImportPdfPage.h"
#include "reports/ReportsPage.h"
#include "settlements/EditSettlementPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "trips/StopsEditor.h"
#include "trips/TripsPage.h"
#include "widgets/PageConnection.h"
#include "widgets/UserPrompts.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {
const QString kWindowTitle = QStringLiteral("Quillmere Trip Organizer");
const QString kTitlePrefix = QStringLiteral("Quillmere Trip Organizer - ");
} // namespace

QuillmereDesk::QuillmereDesk(QWidget* parent) : QMainWindow(parent), m_session(new DatabaseSession(this))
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
                            QStringLiteral("Import Settlement PDF")});

    m_stack = new QStackedWidget(central);
    m_stack->setObjectName(QStringLiteral("pageStack"));

    m_startScreen = new StartScreen(m_session, central);
    m_tripsPage = new TripsPage(m_session, central);
    m_tripsPage->applyUiScale(AppSettings::loadUiScalePercent());
    m_locationsPage = new LocationsPage(m_session, central);
    m_editSettlementPage = new EditSettlementPage(m_session, central);
    m_viewPayweekPage = new ViewPayweekPage(m_session, central);
    m_payTotalsPage = new PayTotalsPage(m_session, central);
    m_reportsPage = new ReportsPage(m_session, central);
    m_importPdfPage = new ImportPdfPage(central);
    m_importHistoryPage = new ImportHistoryPage(central);
    m_settingsPage = new SettingsPage(central);
    m_settingsPage->setDatabaseSession(m_session);
    m_importPdfPage->setDatabaseSession(m_session);
    m_importHistoryPage->setDatabaseSession(m_session);

    const StatusCallback status = [this](const QString& text) { showStatus(text); };
    m_tripsPage->statusCallback = status;
    m_locationsPage->statusCallback = status;
    m_editSettlementPage->statusCallback = status;
    m_viewPayweekPage->statusCallback = status;
    m_payTotalsPage->statusCallback = status;
    m_reportsPage->statusCallback = status;
    m_importHistoryPage->statusCallback = status;
    m_tripsPage->openPayweekCallback = [this](const QString& payweek) { openPayweekRequested(payweek); };
    m_viewPayweekPage->openTripCallback = [this](int tripId, const QString& label) {
        openTripRequested(tripId, label);
    };
    m_viewPayweekPage->payweekShownCallback = [this](const QString& payweek) { payweekShown(payweek); };

    connect(m_settingsPage, &SettingsPage::uiScaleChanged, this, &QuillmereDesk::uiScaleChanged);
    connect(m_importPdfPage, &ImportPdfPage::importAppliedSuccessfully, m_importHistoryPage,
            &ImportHistoryPage::refreshHistory);
    // imported fuel rows change what the trip pages show
    connect(m_importPdfPage, &ImportPdfPage::importAppliedSuccessfully, this,
            [this] { m_session->notifyTripsDataChanged(m_importPdfPage); });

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
    // only the files are found here: each page opens and loads them the first time it is shown
    m_session->locateFiles();
    m_startScreen->refreshStartScreen();
    if (m_startScreen->tripsInUse()) {
        showStatus(QStringLiteral("trips.db is in use by another program."));
        // said once, after the window is up; the pages try again whenever they are shown
        QTimer::singleShot(0, this, &QuillmereDesk::sayTripsInUse);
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

void QuillmereDesk::onNavigationRowChanged(int row)
{
    if (row < 0 || row >= m_stack->count())
        return;
    m_stack->setCurrentIndex(row);
    // a page loads the first time it is shown, and again after the session reported changed data
    auto* connection =
        m_stack->widget(row)->findChild<PageConnection*>(QString(), Qt::FindDirectChildrenOnly);
    if (connection)
        connection->refreshIfStale();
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
    if (connection && connection->waitingForFile())
        showStatus(QStringLiteral("Current Page: ") + text + QStringLiteral(" - ") +
                   PageConnection::inUseText());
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
    // only a new file moves the pages; the others keep their connection and any unsaved edits
    if (madeTrips)
        m_session->setTripsPath(DatabaseLocator::findDatabaseFile(DatabaseLocator::kTripsFileName));
    if (madeLocations)
        m_session->setLocationsPath(DatabaseLocator::findDatabaseFile(DatabaseLocator::kLocationsFileName));
    m_startScreen->refreshStartScreen();
    // say where they went: a file made where the driver does not look is as good as lost
    showStatus(QStringLiteral("Created empty %1 in %2")
                   .arg(createdNames.join(QStringLiteral(" and ")),
                        QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()))));
    return !failed;
}
