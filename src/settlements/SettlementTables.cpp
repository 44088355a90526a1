/*
 * Builds the models and views behind the settlement tables. Fields of a row struct become columns,
 * each with a header, a text to show and, for figures, a separate value to sort by. sortValue
 * makes that value a double when the stored text reads as a number and a string when it does not,
 * and FigureSortProxy tells the two apart by that type. newSortedView sets the proxy between a
 * source model and its table, so views deal in proxy indexes while records are set on the source.
 */
#include "settlements/SettlementTables.h"

#include "common/Money.h"
#include "common/ThemeColors.h"
#include "widgets/FittedTableView.h"
#include "widgets/TableScaling.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>

namespace {

using TripColumn = RecordTableModel<PayweekTripRow>::Column;

// The type of the result matters as much as its value: FigureSortProxy::lessThan takes only a
// QVariant holding a double for a number.
QVariant sortValue(const StoredNumber& figure)
{
    const std::optional<double> number = figure.value();
    return number ? QVariant(*number) : QVariant(figure.storedText());
}

// the stored text, or the number in its shown form when the text reads as one
QString shown(const StoredNumber& figure, QString (*format)(double))
{
    const std::optional<double> number = figure.value();
    return number ? format(*number) : figure.storedText();
}

QString money(double value)
{
    return formatSignedMoney(value);
}

// the stored figure is cents per mile
QString perMile(double centsPerMile)
{
    return formatPerMile(dollarsPerMile(centsPerMile));
}

QString perHour(double value)
{
    // The suffix is in the shown text only; the column sorts on the bare number.
    return formatSignedMoney(value) + QStringLiteral("/hr");
}

TripColumn textColumn(const QString& header, QString PayweekTripRow::*field)
{
    return {header, [field](const PayweekTripRow& row) { return row.*field; }, {}};
}

// a figure shown as stored
TripColumn storedColumn(const QString& header, StoredNumber PayweekTripRow::*field)
{
    // Text and order come from different values: "900" and "1000" show as stored but sort as
    // numbers, 900 first, and a text that is no number comes after both.
    return {header, [field](const PayweekTripRow& row) { return (row.*field).storedText(); },
            [field](const PayweekTripRow& row) { return sortValue(row.*field); }};
}

TripColumn figureColumn(const QString& header, StoredNumber PayweekTripRow::*field, QString (*format)(double))
{
    return {header, [field, format](const PayweekTripRow& row) { return shown(row.*field, format); },
            [field](const PayweekTripRow& row) { return sortValue(row.*field); }};
}

} // namespace

FigureSortProxy::FigureSortProxy(QAbstractItemModel* source, QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(TableRoles::SortRole);
    setSourceModel(source);
}

bool FigureSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(TableRoles::SortRole);
    const QVariant b = right.data(TableRoles::SortRole);
    const bool aNumber = a.typeId() == QMetaType::Double;
    const bool bNumber = b.typeId() == QMetaType::Double;
    if (aNumber && bNumber)
        return a.toDouble() < b.toDouble();
    // In a mixed pair the left side is less exactly when it is the number, so ascending order ends
    // with the texts and descending order begins with them.
    if (aNumber != bNumber)
        return aNumber;
    // QString compares by character code, so capitals come ahead of small letters: "Tolls" before
    // "fuel".
    return a.toString() < b.toString();
}

bool FigureSortProxy::filterAcceptsColumn(int, const QModelIndex&) const
{
    // The answer is the same for every column, so a column has the same number in the proxy as in
    // the source.
    return m_columnsShown;
}

// The columns must stay in the order of the Column enum, because data, headerData and the page's
// click handler find them by those numbers.
PayweekTripModel::PayweekTripModel(QObject* parent)
    : RecordTableModel<PayweekTripRow>(
          {textColumn(QStringLiteral("Trip #"), &PayweekTripRow::tripNo),
           textColumn(QStringLiteral("Payweek"), &PayweekTripRow::payweek),
           storedColumn(QStringLiteral("Miles"), &PayweekTripRow::miles),
           figureColumn(QStringLiteral("Revenue"), &PayweekTripRow::revenue, &money),
           figureColumn(QStringLiteral("Cost"), &PayweekTripRow::cost, &money),
           figureColumn(QStringLiteral("Net"), &PayweekTripRow::net, &money),
           figureColumn(kCpmHeader, &PayweekTripRow::cpm, &perMile),
           storedColumn(QStringLiteral("Hours"), &PayweekTripRow::hours),
           figureColumn(QStringLiteral("Net/Hour"), &PayweekTripRow::netPerHour, &perHour)},
          [](const PayweekTripRow& row) { return QVariant(row.id); }, parent)
{
}

QVariant PayweekTripModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && index.column() == TripNoColumn) {
        switch (role) {
        case Qt::ToolTipRole:
            return QStringLiteral("Open this trip on the Trips page");
        case Qt::FontRole: {
            // only the underline: the size and family stay the view's
            QFont font;
            font.setUnderline(true);
            return font;
        }
        // Asked for at each call, so the link follows the palette in force.
        case Qt::ForegroundRole:
            return ThemeColors::linkColor(QGuiApplication::palette());
        default:
            break;
        }
    }
    return RecordTableModel<PayweekTripRow>::data(index, role);
}

QVariant PayweekTripModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == CpmColumn && role == Qt::ToolTipRole)
        return cpmDefinition();
    return RecordTableModel<PayweekTripRow>::headerData(section, orientation, role);
}

namespace SettlementTables {

RecordTableModel<PayweekItemRow>* newPayweekItemModel(QObject* parent)
{
    using Row = PayweekItemRow;
    // The id is sorted as a double because lessThan counts no other type as a number; an integer
    // QVariant would be compared as text, with 10 ahead of 9.
    return new RecordTableModel<Row>(
        {{QStringLiteral("ID"), [](const Row& r) { return QString::number(r.id); },
          [](const Row& r) { return QVariant(double(r.id)); }},
         {QStringLiteral("Payweek"), [](const Row& r) { return r.payweek; }, {}},
         {QStringLiteral("Kind"), [](const Row& r) { return r.kind; }, {}},
         {QStringLiteral("Name"), [](const Row& r) { return r.name; }, {}},
         {QStringLiteral("Amount"), [](const Row& r) { return shown(r.amount, &money); },
          [](const Row& r) { return sortValue(r.amount); }}},
        [](const Row& r) { return QVariant(r.id); }, parent);
}

QString settlementAmountText(double amount)
{
    // the list has always shown the amount rounded to cents first, then in money form
    const QString cents = formatFixed(amount, 2);
    // For example, -250.5 becomes "-250.50", is read back as a number and shows as "-$250.50".
    // Text that cannot be read back is returned as it is.
    bool ok = false;
    const double value = parseTypedNumber(cents, &ok);
    return ok ? formatSignedMoney(value) : cents;
}

RecordTableModel<SettlementItem>* newSettlementItemModel(QObject* parent)
{
    using Row = SettlementItem;
    // Amounts sort on their value rounded to cents, in step with the text, so a hidden fraction
    // does not order two lines that look alike.
    return new RecordTableModel<Row>(
        {{QStringLiteral("ID"), [](const Row& r) { return QString::number(r.id); },
          [](const Row& r) { return QVariant(double(r.id)); }},
         {QStringLiteral("Payweek"), [](const Row& r) { return r.payweek; }, {}},
         {QStringLiteral("Kind"), [](const Row& r) { return r.kind; }, {}},
         {QStringLiteral("Name"), [](const Row& r) { return r.name; }, {}},
         {QStringLiteral("Amount"), [](const Row& r) { return settlementAmountText(r.amount); },
          [](const Row& r) { return QVariant(roundCents(r.amount)); }}},
        [](const Row& r) { return QVariant(r.id); }, parent);
}

QTableView* newSortedView(QAbstractItemModel* source, const QString& objectName, QWidget* parent)
{
    auto* view = new FittedTableView(parent);
    view->setObjectName(objectName);
    // The view owns the proxy, while the source stays with its own parent. View Payweek casts
    // view->model() back to FigureSortProxy, so a different proxy here would break that cast.
    view->setModel(new FigureSortProxy(source, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableScaling::installSortableHeaders(view);
    return view;
}

} // namespace SettlementTables
