/*
 * Builds the table cells for numbers and payweeks and gives them their order. Each factory stores
 * a sort kind and a typed key in the item's data roles, and operator< reads them back, so the
 * displayed text can be formatted freely without changing how rows sort.
 */
#include "trips/TripsTableItem.h"

#include "common/PayweekDate.h"
#include "trips/TripFigures.h"

TripsTableItem::TripsTableItem(const QString& text) : QTableWidgetItem(text) {}

TripsTableItem* TripsTableItem::numberItem(const QString& displayText, const QString& sortText)
{
    auto* item = new TripsTableItem(displayText);
    item->setData(SortKindRole, int(NumberSort));
    item->setData(NumberKeyRole, parseDisplayNumber(sortText));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

TripsTableItem* TripsTableItem::payweekItem(const QString& payweek)
{
    auto* item = new TripsTableItem(payweek);
    item->setData(Qt::UserRole, payweek);
    item->setData(SortKindRole, int(DateSort));
    item->setData(DateKeyRole, payweekSortDate(payweek));
    return item;
}

bool TripsTableItem::operator<(const QTableWidgetItem& other) const
{
    // An item without a stored kind reads as 0, which is TextSort. Items of different kinds have
    // no common key, so they fall through to the text comparison.
    const int kind = data(SortKindRole).toInt();
    if (kind == other.data(SortKindRole).toInt()) {
        if (kind == NumberSort)
            return data(NumberKeyRole).toDouble() < other.data(NumberKeyRole).toDouble();
        if (kind == DateSort) {
            const QDate mine = data(DateKeyRole).toDate();
            const QDate theirs = other.data(DateKeyRole).toDate();
            // an unreadable payweek sorts before every readable one
            if (!mine.isValid() || !theirs.isValid())
                return !mine.isValid() && theirs.isValid();
            return mine < theirs;
        }
    }
    return QString::localeAwareCompare(text(), other.text()) < 0;
}

QDate payweekSortDate(const QString& text)
{
    return parsePayweekDate(text);
}
