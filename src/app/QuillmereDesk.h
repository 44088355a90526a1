#pragma once

#include "app/LazyPages.h"

#include <QMainWindow>

class DailyBackup;
class DatabaseSession;
class DataFolderBar;
namespace DataFolder {
struct Inputs;
}
class QAction;
class PageWithUnsavedChanges;
enum class PageAction;
class QLabel;
class QListWidget;
class QSplitter;
class QStackedWidget;
class StartScreen;
class TripsPage;
class LocationsPage;
class OfficeDatabase;
class EditSettlementPage;
class ViewPayweekPage;
class PayTotalsPage;
class ReportsPage;
class ImportPdfPage;
class ImportHistoryPage;
class CsvImportPage;
class SettingsPage;

// The main window: navigation list, page stack, status bar, Help menu, and the one place where
// the pages' requests to each other meet.
class QuillmereDesk : public QMainWindow
{
    Q_OBJECT
public:
    // Works on the files found near the program (the working folder first).
    explicit QuillmereDesk(QWidget* parent = nullptr);
    // Works on the files the start rule places (the program's start: command line, remembered files).
    explicit QuillmereDesk(const DataFolder::Inputs& start, QWidget* parent = nullptr);

    void showStatus(const QString& text);
    void applyUiScale(int percent);
    void openDatabasesAtStart();
    // what the start screen and the status bar say of the files just placed
    void showOpenedFiles();
    void onNavigationRowChanged(int row);
    void updateViewPayweekTitle(const QString& payweek);
    // Creates trips.db / locations.db in folder when the program finds none, then opens the pages
    // again. Returns false after showing why a file could not be made.
    bool createMissingDatabases(const QString& folder);

    DatabaseSession* session() const { return m_session; }
    // File > Connect to Office Database... and what belongs to it
    OfficeDatabase* office() const { return m_office; }
    // the title again after the storage changed (its name, the read-only mark)
    void refreshTitle() { showUnsavedMark(); }
    // File menu targets
    // File > Open Recent: opens path as Ctrl+O does, after asking about the trip being typed.
    void openRecentTrips(const QString& path);
    // "Use Another Folder...": a folder chooser, then useDataFolder.
    void chooseDataFolder();
    // Keeps the data in folder from now on (remembered): its files, or copies of the open ones, or new
    // empty ones. False when the driver cancelled or the folder cannot hold them.
    bool useDataFolder(const QString& folder);
    DataFolderBar* dataFolderBar() const { return m_dataFolderBar; }
    void restoreFromBackup();
    void restoreChosenBackup(const QString& backupSetFolder);
    // the window's saved size, place and splitters, put back onto a screen that exists now
    void restoreWindowState();
    void saveWindowState() const;
    QString startBackupText() const { return m_startBackupText; }
    // the day's first set, made in a worker once the window is shown
    DailyBackup* dailyBackup() const { return m_dailyBackup; }

    QListWidget* navigationList() const { return m_navigation; }
    QStackedWidget* pageStack() const { return m_stack; }
    QLabel* statusLabel() const { return m_statusLabel; }
    StartScreen* startScreen() const { return m_startScreen; }
    // each page is built when first asked for (here, by a click or a command), the start screen at once
    TripsPage* tripsPage() const;
    LocationsPage* locationsPage() const;
    EditSettlementPage* editSettlementPage() const;
    ViewPayweekPage* viewPayweekPage() const;
    PayTotalsPage* payTotalsPage() const;
    ReportsPage* reportsPage() const;
    ImportPdfPage* importPdfPage() const;
    ImportHistoryPage* importHistoryPage() const;
    CsvImportPage* csvImportPage() const;
    SettingsPage* settingsPage() const;
    // the page of the navigation row, built when it is not yet
    QWidget* page(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void backupAtQuit();

private:
    void startUp();
    void buildUi();
    void showDataFolder();
    // the pages' signals to the window and to each other
    void connectPages();
    void connectPage(QWidget* page);
    void addPages();
    // a page just built: its signals, commands, scale and splitters
    void pageBuilt(int row, QWidget* page);
    void fitIntoScreen();
    void fitNavigationWidth();
    void buildMenus();
    void runStartBackup();
    void startDailyBackup();
    void reopenDatabases();
    void goToPage(QWidget* page);
    // the page's own action for id; nullptr where it has none
    static QAction* pageAction(QWidget* page, PageAction id);
    // triggers the current page's action for id; false when the page has none
    bool triggerOnCurrentPage(PageAction id);
    // the current page's command, or the information prompt title/text when the page has none
    void runOnCurrentPage(PageAction id, const QString& title, const QString& noneText);
    // Print and Save as PDF of the pages that have them
    void connectPrinting(QWidget* page);
    void printPage(QWidget* page);
    bool savePageAsPdf(QWidget* page);
    void exportFromCurrentPage();
    void findRequested();
    QWidget* currentPage() const;
    void openTripRequested(int tripId, const QString& tripLabel);
    void openPayweekRequested(const QString& payweek);
    void payweekShown(const QString& payweek);
    void uiScaleChanged(int percent);
    void showAboutDialog();
    // after an import wrote into trips.db, every page that shows its data reads it again
    void refreshPagesAfterImport();

    void sayTripsInUse();
    // A file that holds triggers or views of its own is read-only until only its data is kept.
    void offerDataOnlyAtStart();
    // the start's offer, made once the first frame is painted
    void offerDataOnlyOnce();
    // the pages that hold typed work: asked before a quit or a restore
    QList<PageWithUnsavedChanges*> pagesWithUnsavedChanges() const;
    // the page's title, marked while anything typed is unsaved
    void setPageTitle(const QString& title);
    void showUnsavedMark();

    DatabaseSession* m_session = nullptr;
    OfficeDatabase* m_office = nullptr;
    bool m_startNamesFiles = false; // the command line named a file or folder: no office database at start
    QListWidget* m_navigation = nullptr;
    bool m_navigationSized = false;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_statusLabel = nullptr;
    QSplitter* m_splitter = nullptr;
    QString m_startBackupText;
    DailyBackup* m_dailyBackup = nullptr;
    bool m_dailyBackupAsked = false;
    bool m_dataOnlyOffered = false;
    QString m_pageTitle;
    StartScreen* m_startScreen = nullptr;
    DataFolderBar* m_dataFolderBar = nullptr;
    LazyPages* m_pages = nullptr;
    int m_uiScalePercent = 100;
    LazyPage<TripsPage> m_tripsPage;
    LazyPage<LocationsPage> m_locationsPage;
    LazyPage<EditSettlementPage> m_editSettlementPage;
    LazyPage<ViewPayweekPage> m_viewPayweekPage;
    LazyPage<PayTotalsPage> m_payTotalsPage;
    LazyPage<ReportsPage> m_reportsPage;
    LazyPage<ImportPdfPage> m_importPdfPage;
    LazyPage<ImportHistoryPage> m_importHistoryPage;
    LazyPage<CsvImportPage> m_csvImportPage;
    LazyPage<SettingsPage> m_settingsPage;
};
