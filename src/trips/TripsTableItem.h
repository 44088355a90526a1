#pragma once

#include <QDate>
#include <QTableWidgetItem>

// An item of the trip list that sorts numbers as numbers and payweeks as dates.
class TripsTableItem : public QTableWidgetItem
{
public:
    enum SortKind { TextSort = 0, NumberSort = 1, DateSort = 2 };
    static constexpr int SortKindRole = Qt::UserRole + 100;
    static constexpr int NumberKeyRole = Qt::UserRole + 101;
    static constexpr int DateKeyRole = Qt::UserRole + 102;

    explicit TripsTableItem(const QString& text = QString());

    // A number cell: the key is the number of the text before it was formatted for display.
    static TripsTableItem* numberItem(const QString& displayText, const QString& sortText);
    // A payweek cell: sorts by date and keeps the raw payweek in Qt::UserRole.
    static TripsTableItem* payweekItem(const QString& payweek);

    bool operator<(const QTableWidgetItem& other) const override;
};

// The payweek's date in the first of the accepted forms that reads; invalid when none does.
QDate payweekSortDate(const QString& text);
