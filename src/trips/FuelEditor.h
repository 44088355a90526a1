#pragma once

#include "trips/TripEditorTable.h"
#include "trips/TripFigures.h"

#include <QGroupBox>

class ItemsEditor;
class TripEditor;
class FigureLabel;
class QPushButton;
class QTableWidget;

// The "Fuel / DEF Details" group: the fuel purchases of the loaded trip, read-only until "Edit Fuel Rows",
// mirrored into the cost items by category.
class FuelEditor : public QGroupBox
{
    Q_OBJECT
public:
    enum Column { TypeColumn, CostColumn, DiscountColumn, GallonsColumn, PricePerGallonColumn };
    static const QStringList& fuelItemTypes();

    FuelEditor(TripEditor* trip, ItemsEditor* costItems, QWidget* parent = nullptr);

    static QString normalizeFuelItemType(const QString& text);
    static QString costItemNameForFuelType(const QString& text);
    static bool isFuelItemType(const QString& type);

    void setFuelEditing(bool on);
    bool fuelEditing() const { return m_editing; }
    // the loaded trip's fuel rows, read through the trip; none for a new trip
    void loadFuelRows();
    // After the rows were stored: whether the trip now has fuel rows that its cost items follow.
    void fuelRowsStored(const QList<FuelRow>& rows);
    // The rows that count, as they are stored; false after a warning about a row without a valid type.
    bool collectFuelRows(QList<FuelRow>& rows);
    // Makes sure trip_detail_items exists; false after its critical message.
    bool prepareFuelTable();
    void syncFuelIntoCostItems();
    void updateRowPricePerGallon(int row);
    void refreshFuelSummary();
    void addFuelRow(const QString& type, double cost, double discount, const QString& gallonsText);
    void clearFuelRows();
    int rowCount() const;
    QList<FuelRow> fuelRows() const;

    void addRowClicked();
    void deleteSelectedRow();
    void saveFuelRowsClicked();

    void setUiPercent(int percent) { m_uiPercent = percent; }
    void applyColumnWidths();
    TripEditorTable* table() const { return m_table; }
    QPushButton* scanButton() const { return m_scanButton; }

private:
    // fills a row's cells, reusing the items it already has
    void fillRow(int row, const QString& type, double cost, double discount, const QString& gallonsText);
    QString rowType(int row) const;
    double cellNumber(int row, int column) const;
    // every cost, discount and gallons text is a figure, or false after the warning naming it
    bool checkTypedFigures();
    void setMoneyCell(int row, int column, double value);
    void onItemChanged(int row, int column);
    void applyItemFlags(int row);

    TripEditor* m_trip = nullptr;
    ItemsEditor* m_costItems = nullptr;
    TripEditorTable* m_table = nullptr;
    FigureLabel* m_summary = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_scanButton = nullptr;
    bool m_editing = false;
    bool m_writingPriceCell = false;
    // the loaded trip has stored fuel rows: its fuel cost items follow them even when all are removed
    bool m_hadStoredFuelRows = false;
    int m_uiPercent = 100;
};
