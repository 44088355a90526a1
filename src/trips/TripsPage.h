#pragma once

#include "widgets/PageCallbacks.h"
#include "trips/TripEditorContext.h"
#include "trips/TripFigures.h"

#include <QSqlDatabase>
#include <QWidget>

class DatabaseSession;
class FuelEditor;
class PageConnection;
class ItemsEditor;
class QComboBox;
class QLabel;
class QLineEdit;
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

    explicit TripsPage(DatabaseSession* session, QWidget* parent = nullptr);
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

    QSqlDatabase& tripsDatabase();
    PageConnection* connection() const { return m_connection; }
    QTableWidget* tripsTable() const { return m_tripsTable; }
    StopsEditor* stopsEditor() const { return m_stops; }
    ItemsEditor* payItemsEditor() const { return m_payItems; }
    ItemsEditor* costItemsEditor() const { return m_costItems; }
    FuelEditor* fuelEditor() const { return m_fuel; }

    StatusCallback statusCallback;
    OpenPayweekCallback openPayweekCallback;

private:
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
    void prepareOpenedFile(const QString& path);
    void reloadAll();
    void selectListedTrip(int tripId);
    bool writeTrip(int& id, const QVariantList& values, QString& errorText, QString& failureTitle);

    DatabaseSession* m_session = nullptr;
    PageConnection* m_connection = nullptr;
    QString m_tripsFile;  // canonical path of the last file opened, the one a loaded trip id belongs to
    int m_uiPercent = 100;

    QLabel* m_title = nullptr;
    QComboBox* m_payweekFilter = nullptr;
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
