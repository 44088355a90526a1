#pragma once

#include "common/RecordTableModel.h"
#include "settlements/PayweekRepository.h"
#include "settlements/SettlementRepository.h"

#include <QSortFilterProxyModel>
#include <QTableView>

class QWidget;

// Sorts the settlement tables on TableRoles::SortRole: figures by value ahead of the texts that are no
// figure, texts by their plain text. A blank table shows no columns at all, as before any week is shown.
class FigureSortProxy : public QSortFilterProxyModel
{
public:
    explicit FigureSortProxy(QAbstractItemModel* source, QObject* parent = nullptr);
    // takes effect at the source's next reset
    void setColumnsShown(bool shown) { m_columnsShown = shown; }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    bool m_columnsShown = true;
};

// The trips of a payweek on View Payweek: the trip number reads as a link that opens the trip.
class PayweekTripModel : public RecordTableModel<PayweekTripRow>
{
public:
    enum Column {
        TripNoColumn,
        PayweekColumn,
        MilesColumn,
        RevenueColumn,
        CostColumn,
        NetColumn,
        CpmColumn,
        HoursColumn,
        NetPerHourColumn
    };
    explicit PayweekTripModel(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

namespace SettlementTables {

// The non-trip lines of a payweek on View Payweek; KeyRole is the line's id.
RecordTableModel<PayweekItemRow>* newPayweekItemModel(QObject* parent);
// The lines Edit Settlement lists and edits; KeyRole is the line's id.
RecordTableModel<SettlementItem>* newSettlementItemModel(QObject* parent);
// an Edit Settlement amount as the list shows it ("-$250.50")
QString settlementAmountText(double amount);

// A read-only table of rows over the model through a sorting proxy, one row selected at a time, with the
// click-to-sort header.
QTableView* newSortedView(QAbstractItemModel* source, const QString& objectName, QWidget* parent);

} // namespace SettlementTables
