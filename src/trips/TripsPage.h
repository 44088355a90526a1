#pragma once

#include "widgets/PageCallbacks.h"
#include "trips/TripEditorContext.h"
#include "trips/TripFigures.h"

#include <QSqlDatabase>
#include <QWidget>

class FuelEditor;
class ItemsEditor;
class QComboBox;
class QLabel;
class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class StopsEditor;

// Lists, opens, creates, saves and deletes trips, and hosts the stops, pay, cost and fuel editors.
class TripsPage : public QWidget
{
    Q_OBJECT
public:
    static const QString kConnectionName;
    static const QStringList& tripListHeaders();

    explicit TripsPage(QWidget* parent = nullptr);
    ~TripsPage() override;

    void autoOpenDatabases();
    bool openTripsDatabase(const QString& path);
    void openTripById(int tripId);
    void applyUiScale(int percent);

    void refreshTrips();
    void reloadPayweekFilter();
    void loadTripFromRow(int row);
    void newTrip();
    void saveTrip();
    void deleteTrip();
    int currentTripId() const;

    QSqlDatabase& tripsDatabase() { return m_tripsDb; }
    QTableWidget* tripsTable() const { return m_tripsTable; }
    StopsEditor* stopsEditor() const { return m_stops; }
    ItemsEditor* payItemsEditor() const { return m_payItems; }
    ItemsEditor* costItemsEditor() const { return m_costItems; }
    FuelEditor* fuelEditor() const { return m_fuel; }
    QSplitter* splitter() const { return m_splitter; }
    QTabWidget* editorTabs() const { return m_editorTabs; }
    // brings the editor tab holding widget to the front, so the driver sees what a message is about
    void showEditorOf(const QWidget* widget);

    StatusCallback statusCallback;
    OpenPayweekCallback openPayweekCallback;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitFormFields();
    void arrangeTripPane();
    void placeFormFields(int pairsPerRow);
    int formWidth(int pairsPerRow) const;
    void fitSplitter();
    void report(const QString& text) const;
    bool tripsOpen() const;
    void reloadItemNameHistories();
    void openTripsFileChosen();
    void tripCellClicked(int row, int column);
    void updateHeaderArrows();
    void showDetails(const TripFigures& figures, const TripHours& hours, int row);
    void resetDetailsHeight();
    void setTripTitle(const QString& tripNumber);
    void setTitleFont(const QFont& pageFont);
    int findTripRow(int tripId) const;
    QString listText(int row, int column) const;
    TripEditorContext editorContext();

    QSqlDatabase m_tripsDb;
    QString m_tripsFile;  // canonical path of the last file opened, the one a loaded trip id belongs to
    int m_uiPercent = 100;

    QLabel* m_title = nullptr;
    QComboBox* m_payweekFilter = nullptr;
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
    QTableWidget* m_tripsTable = nullptr;
    QLabel* m_loadedTripId = nullptr;
    QLineEdit* m_tripNumber = nullptr;
    QLineEdit* m_payweek = nullptr;
    QLineEdit* m_emptyMiles = nullptr;
    QLineEdit* m_loadedMiles = nullptr;
    QLineEdit* m_linehaul = nullptr;
    QLineEdit* m_fusu = nullptr;
    QLineEdit* m_carrierPct = nullptr;
    QLabel* m_tripHours = nullptr;
    QLabel* m_netPerHour = nullptr;
    QTextEdit* m_details = nullptr;
    StopsEditor* m_stops = nullptr;
    ItemsEditor* m_payItems = nullptr;
    ItemsEditor* m_costItems = nullptr;
    FuelEditor* m_fuel = nullptr;
};
