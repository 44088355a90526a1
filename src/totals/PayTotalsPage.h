#pragma once

#include "common/RecordTableModel.h"
#include "totals/PayTotalsRepository.h"
#include "widgets/PageActions.h"

#include <QSqlDatabase>
#include <QString>
#include <QWidget>

#include <functional>

class DatabaseSession;
class PageConnection;
class QComboBox;
class QDialog;
class QLabel;
class QTableView;

// The Totals page: core, non-trip and fuel/DEF figures of a year or a payweek, with week-by-week
// breakdowns and the popups listing the rows behind the totals. It only reads.
class PayTotalsPage : public QWidget, public PageWithActions
{
    Q_OBJECT
public:
    QAction* action(PageAction id) const override { return m_actions.action(id); }
    explicit PayTotalsPage(DatabaseSession* session, QWidget* parent = nullptr);
    ~PayTotalsPage() override;

    bool openTripsDatabase(const QString& path);
    PageConnection* connection() const { return m_connection; }
    void applyUiScale(int percent);
    void refreshTotals();
    void reloadYears();
    void reloadPayweeks();
    QString selectedPayweek() const;
    // what Print and Save as PDF put on paper
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* scopeLabel() const { return m_scopeLabel; }
    QTableView* coreTable() const { return m_coreTable; }
    QTableView* nonTripTable() const { return m_nonTripTable; }
    QTableView* fuelTable() const { return m_fuelTable; }

    // Runs every popup of the page; empty means a modal exec(). Tests install one to inspect and close
    // the popup instead of blocking on it.
    std::function<void(QDialog& dialog)> dialogRunner;

Q_SIGNALS:
    void statusMessage(const QString& text);

private:
    PageActions m_actions{this};
    void setStatus(const QString& text);
    QString scopeText() const;
    void showCoreTotals(const PayTotalsRepository::PayTotals& totals, const QString& scope);
    void showNonTripTotals(const QString& scope);
    void showFuelAnalytics(const QString& scope);
    // empty tables and the reason in the group texts, the status line and a message: zeros would read
    // as a scope without figures
    void showReadFailure(QString reason);
    void clearFigures();
    void openCoreBreakdown(int row);
    void openFuelWeeklyBreakdown(int row);
    void openWeeklyBreakdown(const QString& key, const QString& label, const QString& boxTitle,
                             const QString& emptyPrefix);
    void openFuelBreakdown(const QString& typeFilter);
    void openNonTripBreakdown(int row);
    void runDialog(QDialog& dialog);
    void fitTableHeights();
    bool isOpen() const;

    PageConnection* m_connection = nullptr;
    QComboBox* m_yearCombo = nullptr;
    QComboBox* m_payweekCombo = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_databaseLabel = nullptr;
    QLabel* m_scopeLabel = nullptr;
    QLabel* m_coreInfoLabel = nullptr;
    QLabel* m_nonTripInfoLabel = nullptr;
    QLabel* m_fuelInfoLabel = nullptr;

public:
    // A row of the core table: the metric key its breakdown opens (empty for a row without one).
    struct CoreRow
    {
        QString metricKey;
        QString label;
        QString valueText;
        double value = 0.0;
    };
    // A row of the fuel table: the key of its type's weekly net cost and the type's totals.
    struct FuelRow
    {
        QString metricKey;
        PayTotalsRepository::FuelTypeTotals totals;
    };

private:
    QTableView* m_coreTable = nullptr;
    QTableView* m_nonTripTable = nullptr;
    QTableView* m_fuelTable = nullptr;
    RecordTableModel<CoreRow>* m_coreModel = nullptr;
    RecordTableModel<PayTotalsRepository::NonTripGroup>* m_nonTripModel = nullptr;
    RecordTableModel<FuelRow>* m_fuelModel = nullptr;
    PayTotalsRepository::NonTripTotals m_nonTripTotals;
    PayTotalsRepository::FuelAnalytics m_fuelAnalytics;
    // why the year or payweek list could not be read, for the refresh that follows the reload
    QString m_yearsError;
    QString m_payweeksError;
    int m_uiScalePercent = 100;
};
