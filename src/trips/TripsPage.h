#pragma once

#include "trips/TripEditor.h"
#include "trips/TripFigures.h"
#include "widgets/PageActions.h"
#include "widgets/UnsavedChanges.h"

#include <QMessageBox>
#include <QSqlDatabase>
#include <QWidget>

#include <optional>

class DatabaseSession;
class FuelEditor;
class PageConnection;
class ItemsEditor;
class FigureLabel;
class QComboBox;
class QLabel;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QModelIndex;
class QTableView;
class QTimer;
struct TripListRow;
class TripListModel;
class TripListProxyModel;
class QSplitter;
class QTabWidget;
class QTextEdit;
class StopsEditor;

// Lists, opens, creates, saves and deletes trips, and hosts the stops, pay, cost and fuel editors.
class TripsPage : public QWidget, public PageWithActions, public PageWithUnsavedChanges
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    static const QString kConnectionName;
    static const QStringList& tripListHeaders();
    static constexpr int kSearchDelayMs = 150;

    explicit TripsPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~TripsPage() override;

    void autoOpenDatabases();
    bool openTripsDatabase(const QString& path);
    void openTripById(int tripId);
    // The next openTripById opens this trip: should the page load on the way there, the trip shows
    // before the whole list, which fills right after.
    void announceTripOpen(int tripId) { m_tripToOpen = tripId; }
    void applyUiScale(int percent);

    void refreshTrips();
    void reloadPayweekFilter();
    void loadTripFromRow(int row);
    void newTrip();
    void saveTrip();
    void deleteTrip();
    int currentTripId() const;

    QSqlDatabase& tripsDatabase();
    PageConnection* connection() const { return m_connection; }
    QTableView* tripsTable() const { return m_tripsTable; }
    TripListModel* tripListModel() const { return m_tripModel; }
    TripListProxyModel* tripListProxy() const { return m_tripProxy; }
    StopsEditor* stopsEditor() const { return m_stops; }
    ItemsEditor* payItemsEditor() const { return m_payItems; }
    ItemsEditor* costItemsEditor() const { return m_costItems; }
    FuelEditor* fuelEditor() const { return m_fuel; }
    QSplitter* splitter() const { return m_splitter; }
    QTabWidget* editorTabs() const { return m_editorTabs; }
    TripEditor* tripEditor() const { return m_trip; }
    // the trip in the form, typed and not yet saved
    void commitOpenEdits() override;
    QString unsavedChanges() const override;
    bool saveChanges() override;
    void discardChanges() override;

    // brings the editor tab holding widget to the front, so the driver sees what a message is about
    void showEditorOf(const QWidget* widget);

signals:
    void statusMessage(const QString& text);
    void openPayweekRequested(const QString& payweek);
    // the window's title for the trip in the form; the window sets it
    void windowTitleRequested(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageActions m_actions{this};
    // the parts the constructor puts together
    void buildButtonRow(QWidget* content, QBoxLayout* layout);
    QWidget* buildListPane();
    void buildForm();
    void buildEditorTabs();
    void buildDetailsTab();
    void connectListSignals();
    void connectTripEditor();
    // the form as it is stored, or false after the warning that refuses it
    bool readForm(TripEditor::Values& values);
    // every list checked before anything is written, or false after the editor's warning
    bool collectLists(TripEditor::Lists& lists);
    // a typed payweek off the file's usual weekday: the driver moves it, keeps it, or stops the save
    bool confirmPayweekWeekday(TripEditor::Values& values);
    // Reload (Yes), Keep Mine (Save) or Cancel for a trip row someone else changed since it was loaded
    QMessageBox::StandardButton askChangedElsewhere();
    void reloadStoredTrip(int tripId);
    // the trip's list row read again from the file, in place
    void refreshListedRow(int tripId);
    // the trip selected in the list and loaded into the form, the list made to show it
    bool showTrip(int tripId);
    void showSavedTrip(const TripEditor::Lists& lists, const TripHours& hours, bool inserted);
    void showHours(const TripHours& hours);
    void fitFormFields();
    void arrangeTripPane();
    void placeFormFields(int pairsPerRow);
    int formWidth(int pairsPerRow) const;
    void fitSplitter();
    void report(const QString& text);
    void setLoadedTrip(int tripId);
    bool tripsOpen() const;
    void reloadItemNameHistories();
    void openTripsFileChosen();
    // before another trip (or none, 0) takes the form: false while the driver keeps the one there
    bool mayLeaveTripFor(int tripId);
    void tripCellClicked(const QModelIndex& index);
    void updateHeaderArrows();
    // each list column as wide as its widest text (or its header), from what the model read
    void fitListColumns();
    void applySearch();
    void reportShownCount();
    void loadTripFromSourceRow(int sourceRow);
    void showDetails(const TripFigures& figures, const TripHours& hours, int sourceRow);
    // after a save or delete: the one row is read again (or dropped) instead of the whole list
    void updateListRow(int tripId);
    // after an editor stored one list of the trip: its list row and the figures that list changed
    void showStoredFiguresOf(int tripId);
    // readTrip, after the stops table is upgraded again when a file lost its window columns since it opened
    bool readListedTrip(int tripId, TripListRow& row, bool& found, QString& errorText);
    void refreshAfterWrite(int tripId);
    bool listedInFilter(const TripListRow& row) const;
    void resetDetailsHeight();
    void applyDetails(const QString& text);
    void setTripTitle(const QString& tripNumber);
    void setTitleFont(const QFont& pageFont);
    int viewRowOfTrip(int tripId) const;
    int sourceRow(int viewRow) const;
    void prepareOpenedFile(const QString& path);
    void reloadAll();
    // the list, filled after an opened trip was shown first
    void fillListAfterOpen();
    void selectListedTrip(int tripId);

    DatabaseSession* m_session = nullptr;
    PageConnection* m_connection = nullptr;
    QString m_tripsFile; // canonical path of the last file opened, the one a loaded trip id belongs to
    int m_uiPercent = 100;

    QLabel* m_title = nullptr;
    QComboBox* m_payweekFilter = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QTableView* m_tripsTable = nullptr;
    TripListModel* m_tripModel = nullptr;
    TripListProxyModel* m_tripProxy = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    TripEditor* m_trip = nullptr; // the trip in the form; the id label only shows it
    int m_tripToOpen = 0;         // announced by announceTripOpen, until openTripById runs
    bool m_listFillQueued = false;
    bool m_readingTrip = false; // the reads of one trip run in one read transaction
    QSplitter* m_splitter = nullptr;
    QWidget* m_tripPane = nullptr;
    QBoxLayout* m_tripPaneLayout = nullptr;
    QGroupBox* m_form = nullptr;
    QTabWidget* m_editorTabs = nullptr;
    QGridLayout* m_formGrid = nullptr;
    QList<QPair<QLabel*, QWidget*>> m_formFields;
    int m_formPairsPerRow = 0;
    bool m_fitSplitterQueued = false;
    bool m_splitterUserSized = false; // a divider the driver moved (now or in an earlier run) stays put
    FigureLabel* m_loadedTripId = nullptr;
    QLineEdit* m_tripNumber = nullptr;
    QLineEdit* m_payweek = nullptr;
    QLineEdit* m_emptyMiles = nullptr;
    QLineEdit* m_loadedMiles = nullptr;
    QLineEdit* m_linehaul = nullptr;
    QLineEdit* m_fusu = nullptr;
    QLineEdit* m_carrierPct = nullptr;
    FigureLabel* m_tripHours = nullptr;
    FigureLabel* m_netPerHour = nullptr;
    QTextEdit* m_details = nullptr;
    QString m_detailsText;                   // what showDetails last put into m_details
    int m_detailsWidth = 0;                  // the width its height was measured at
    bool m_detailsShown = false;             // m_details holds m_detailsText at the height measured for it
    std::optional<QString> m_pendingDetails; // the trip's figures, kept while their tab is hidden
    StopsEditor* m_stops = nullptr;
    ItemsEditor* m_payItems = nullptr;
    ItemsEditor* m_costItems = nullptr;
    FuelEditor* m_fuel = nullptr;
};
