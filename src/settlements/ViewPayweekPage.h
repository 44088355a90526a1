#pragma once

#include "settlements/PayweekRepository.h"
#include "widgets/PageActions.h"

#include <QSqlDatabase>
#include <QWidget>

class DatabaseSession;
class PageConnection;
class QComboBox;
class QGroupBox;
class QLabel;
class PayweekTripModel;
class QModelIndex;
class QTableView;
class QTextEdit;
template <typename Record> class RecordTableModel;

// Every figure of one payweek that the summary prints.
struct PayweekSummaryFigures
{
    PayweekTripTotals trips;
    PayweekItemTotals items;
    PayweekBasics basics;
    FundActivity emergencyFund;
    FundActivity tireFund;
    FundActivity performanceBond;
    PayweekFuelSummary fuel;
    CarryoverInterest carryover;
};

// Read-only review of one payweek: a summary of trips, items, funds, fuel, carry-over and
// interest, the payweek's trips (the trip number opens the trip) and its non-trip items.
class ViewPayweekPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    explicit ViewPayweekPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~ViewPayweekPage() override;

    bool openTripsDatabase(const QString& path);
    PageConnection* connection() const { return m_connection; }
    void showPayweek(const QString& payweek);
    void reloadPayweeks();
    void loadSelectedPayweek();
    // the selector's current text, untrimmed
    QString currentPayweekText() const;
    // what Print and Save as PDF put on paper
    QTextEdit* summaryView() const { return m_summary; }
    QTableView* tripsTable() const { return m_tripsTable; }
    QTableView* itemsTable() const { return m_itemsTable; }

    // Reads a number back from a cell text ("$1,234.50", "$0.45/mi", "31.2 hr"); ok false when it is none.
    // Not the trip list's reader: that one turns a failure into 0 and a range into its low end, while a
    // cell here that is no number (n/a, a range) must keep its own text.
    static double parseDisplayNumber(const QString& text, bool* ok);

    // the plain-text summary of a payweek
    static QString summaryText(const QString& payweek, const PayweekSummaryFigures& figures);

Q_SIGNALS:
    void statusMessage(const QString& text);
    // the trip number of a row was clicked
    void openTripRequested(int tripId, const QString& tripLabel);
    // the payweek now shown, empty when none is
    void payweekShown(const QString& payweek);

protected:
    void changeEvent(QEvent* event) override;

private:
    PageActions m_actions{this};
    void reportStatus(const QString& text);
    bool hasConnection() const;
    void clearTables();
    // the trip number opens the trip (the view's clicked signal on that cell)
    void onTripClicked(const QModelIndex& index);
    void showKeyFigures(const PayweekSummaryFigures* figures); // null: no week shown
    void colourKeyFigures();

    PageConnection* m_connection = nullptr;
    QComboBox* m_payweekSelector = nullptr;
    QLabel* m_infoLabel = nullptr;
    QGroupBox* m_keyFigures = nullptr;
    QList<QLabel*> m_keyValues;
    QList<double> m_keyFiguresShown; // beside m_keyValues; empty when no week is shown
    QTextEdit* m_summary = nullptr;
    PayweekTripModel* m_tripModel = nullptr;
    RecordTableModel<PayweekItemRow>* m_itemModel = nullptr;
    QTableView* m_tripsTable = nullptr;
    QTableView* m_itemsTable = nullptr;
};
