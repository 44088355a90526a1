#pragma once

#include "trips/TripEditorTable.h"
#include "trips/TripFigures.h"
#include "trips/TripWrites.h"

#include <QGroupBox>

#include <QSqlDatabase>
#include <QStringList>

class DatabaseSession;
class QStringListModel;
class TripEditor;
class FigureLabel;
class QPushButton;
class QTableWidget;

// The "Stops" group: the ordered stops of the loaded trip, their location codes from locations.db (on
// the page's stop-code connection) and the trip hours they give.
class StopsEditor : public QGroupBox
{
    Q_OBJECT
public:
    enum Column { TypeColumn, CodeColumn, WindowColumn, EarliestColumn, LatestColumn, OrderColumn };
    static const QString kConnectionName;

    // session: the locations.db of the stop codes
    StopsEditor(TripEditor* trip, DatabaseSession* session, QWidget* parent = nullptr);
    ~StopsEditor() override;

    void openStopCodeDatabase();
    void reloadLocationCodes();
    bool ensureLocationCode(const QString& code);
    // the loaded trip's stops, read through the trip
    void loadStops();
    // Replaces the loaded trip's stored stops with the table rows, all or nothing.
    bool saveStops();
    // The table's rows as they are stored; false after a warning about a row that cannot be stored.
    bool collectStops(QList<TripWrites::StopRow>& stops);
    // Makes sure trip_stops has the window columns; false after its critical message.
    bool prepareStopsTable();
    // the table's stops reduced to what the hours need, read without a local-time lookup per time
    QList<StopMoment> stopMomentsFromTable() const;
    void refreshStopsSummary();
    void clearStops();

    void addStopRow();
    void removeSelectedStop();
    void saveStopsClicked();

    void setUiPercent(int percent) { m_uiPercent = percent; }
    void applyColumnWidths();

    TripEditorTable* table() const { return m_table; }
    QSqlDatabase& locationsDatabase() { return m_locationsDb; }
    const QStringList& locationCodes() const { return m_locationCodes; }

private:
    void appendRow(const QString& type, const QString& code, bool window, const QString& earliest,
                   const QString& latest, const QString& order);
    // fills a row's cells, reusing the items it already has
    void fillRow(int row, const QString& type, const QString& code, bool window, const QString& earliest,
                 const QString& latest, const QString& order);
    void setLocationCodes(const QStringList& codes);
    void setLatestEditable(int row, bool editable);
    // the driver ticked or cleared a stop's window
    void windowToggled(int row);
    bool windowChecked(int row) const;
    QString cellText(int row, int column) const;

    TripEditor* m_trip = nullptr;
    DatabaseSession* m_session = nullptr;
    QSqlDatabase m_locationsDb;
    QStringList m_locationCodes;
    QStringListModel* m_codesModel = nullptr; // the codes the code cells' editor offers
    TripEditorTable* m_table = nullptr;
    FigureLabel* m_summary = nullptr;
    int m_uiPercent = 100;
};
