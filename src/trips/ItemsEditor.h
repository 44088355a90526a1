#pragma once

#include "trips/TripEditorTable.h"
#include "trips/TripWrites.h"

#include "trips/EditableHistoryComboDelegate.h"

#include <QGroupBox>

#include <QHash>
#include <QPointer>
#include <QStringList>

class FigureLabel;
class TripEditor;
class QStringListModel;
class QTableWidget;

// The texts and statements that tell the pay items editor from its cost items twin.
struct ItemsEditorTexts
{
    QString objectPrefix; // "payItems" or "costItems": object names of the widgets
    QString groupTitle;
    QString addButton, removeButton, saveButton;
    QString initialSummary;
    QString summaryFormat; // %1 rows, %2 total
    QString sqlTable;
    QString loadFailedTitle, saveFailedTitle;
    QString missingNameTitle, missingNameText;
    QString nameQueryErrorTitle;
    QString addedStatus, removedStatus;
    QString noSelectionTitle, noSelectionText;
    QString saveWithoutTripTitle, saveWithoutTripText;
    QString savedStatus;

    static ItemsEditorTexts payItems();
    static ItemsEditorTexts costItems();
};

// A name/amount list of the loaded trip (extra pay, or costs) with a history of the names used before.
class ItemsEditor : public QGroupBox
{
    Q_OBJECT
public:
    enum Column { NameColumn, AmountColumn };

    ItemsEditor(const ItemsEditorTexts& texts, TripEditor* trip, QWidget* parent = nullptr);

    const ItemsEditorTexts& texts() const { return m_texts; }

    // the loaded trip's items, read through the trip
    void loadItems();
    // Replaces the loaded trip's stored items with the table rows, all or nothing.
    bool saveItems();
    // The rows as they are stored; false after the warning about an amount without a name.
    bool collectItems(QList<TripWrites::ItemRow>& items);
    // After the rows were stored: the name history and the summary line follow.
    void itemsSaved();
    double itemsTotal() const;
    void refreshItemsSummary();
    void clearItems();

    // Reads the name history from the trips file; false after showing the failure.
    bool reloadNameHistory();
    // Puts the history into the shared model the name cells' editor offers, and shows every row's name
    // as the history writes it.
    void setNameHistory(const QStringList& history);
    QStringList nameHistory() const;
    EditableHistoryComboDelegate* nameDelegate() const { return m_delegate; }

    void appendItem(const QString& name, double amount);
    // Appends many rows in one step.
    void appendItems(const QList<QPair<QString, double>>& items);
    QString rowName(int row) const;
    int rowCount() const;
    void removeItemRow(int row);

    void addItemRow();
    void removeSelectedItem();
    void saveItemsClicked();

    void setUiPercent(int percent) { m_uiPercent = percent; }
    void applyColumnWidths();
    TripEditorTable* table() const { return m_table; }

private:
    // replaces the rows with these, reusing the items of the rows already there
    void showItems(const QList<QPair<QString, double>>& items);
    void fillRow(int row, const QString& name, double amount);
    void setNameCell(int row, const QString& name);
    // the first history row that matches ignoring case, or -1
    int historyRowOf(const QString& name) const;
    void onItemChanged(int row, int column);
    // the amount of a row as its text reads; ok false when it does not convert
    double rowAmount(int row, bool* ok) const;

    ItemsEditorTexts m_texts;
    TripEditor* m_trip = nullptr;
    QStringListModel* m_historyModel = nullptr;
    QHash<QString, int> m_historyRows; // case-folded name -> first row
    QPointer<EditableHistoryComboDelegate> m_delegate;
    TripEditorTable* m_table = nullptr;
    FigureLabel* m_summary = nullptr;
    int m_uiPercent = 100;
};
