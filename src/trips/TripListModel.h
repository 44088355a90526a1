#pragma once

#include "trips/TripsRepository.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

// The trip list of the Trips page. Rows are kept packed (numbers as numbers, trip numbers in one text
// pool, each payweek once), because a fleet's file lists well over a hundred thousand trips.
// Display role: the cell text as the list shows it; SortRole: the number or date the column sorts by;
// TripIdRole (every column): the trip id; PayweekRole (Payweek column): the payweek as stored.
class TripListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { PayweekRole = Qt::UserRole, SortRole = Qt::UserRole + 1, TripIdRole = Qt::UserRole + 2 };

    static const QStringList& headers();

    explicit TripListModel(QObject* parent = nullptr);

    // without the virtual row and column counts of the base: the sort asks for two indexes per comparison
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Replaces every row by what the repository reads; false with the driver text leaves the rows as they
    // were.
    bool load(QSqlDatabase& db, const QString& payweekFilter, QString& errorText);
    void clear();
    // Puts one trip's row in place (or adds it at the top when it is new to the list) / takes it out.
    void upsertRow(const TripListRow& row);
    void removeTrip(int tripId);

    int rowOfTrip(int tripId) const;
    int tripIdAt(int row) const;
    TripListRow rowAt(int row) const;
    QString displayText(int row, int column) const;
    // The number a cell shows, as the form and the figures read it.
    double shownNumber(int row, int column) const;

    // Header arrows: the sorted column gets the ascending or descending mark, every other the unsorted one.
    void setSortMarks(int section, Qt::SortOrder order);

    // Texts at least as wide as every cell of the column once each digit is drawn as the font's widest
    // digit: the longest number of each sign and form, each distinct shape of the other texts. Kept up
    // while rows are read, so a fleet's list is sized without measuring every cell.
    QStringList widestTexts(int column) const;

    bool lessThan(int leftRow, int rightRow, int column) const;
    // Case-insensitive search in the trip number, the payweek and every shown text of the row.
    bool matches(int row, const QString& needle) const;

private:
    struct Packed
    {
        double figures[TripListRow::ColumnCount - TripListRow::EmptyMiles]; // as stored; NULL as 0
        double hoursLow;
        double hoursHigh;
        double perHourLow;
        double perHourHigh;
        double tripNoKey;
        qint32 id;
        quint32 tripNoOffset;
        quint32 payweekIndex;
        quint32 oddIndex; // 1-based index into m_odd for a row with a text figure or no readable id, else 0
        quint16 tripNoLength;
        quint16 nullMask; // bit per figure column
        quint8 flags;
    };
    enum Flag : quint8 { HoursFromStops = 1, HoursRange = 2 };
    struct Payweek
    {
        QString text;
        int dateKey; // julian day, 0 when it reads as no date
    };

    // The longest number of each sign (and, for stored texts, with and without decimals) a column shows.
    struct NumberExtent
    {
        bool seen[4] = {};
        double value[4] = {};
        int digits[4] = {};
    };
    struct RangeExtent
    {
        NumberExtent low;
        NumberExtent high;
    };
    struct Widths
    {
        NumberExtent stored[TripListRow::ColumnCount];    // figures as the list shows them from trips
        NumberExtent fromStops[TripListRow::ColumnCount]; // hours and net per hour from the stops
        RangeExtent ranges[TripListRow::ColumnCount];
        int digitTripNo = 0;                           // the longest trip number of digits only
        QSet<QString> texts[TripListRow::ColumnCount]; // distinct shapes of what is not a plain number
    };

    Packed pack(const TripListRow& row);
    void noteWidths(const Packed& packed);
    quint32 payweekIndex(const QString& payweek);
    QString tripNo(const Packed& packed) const;
    QString cellText(const Packed& packed, int column) const;
    QString storedText(const Packed& packed, int column) const;
    double sortNumber(const Packed& packed, int column) const;
    int insertPosition(int tripId) const;

    QList<Packed> m_rows;
    QString m_tripNoPool;
    QList<Payweek> m_payweeks;
    QHash<QString, quint32> m_payweekIndex;
    quint32 m_lastPayweek = 0;
    QList<TripListRow> m_odd;
    Widths m_widths;
    int m_sortSection = TripListRow::Id;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};

// The sort and search in front of the trip list: sorts through the model's own comparison (no
// variants at a hundred thousand rows) and keeps the rows that match the search text.
class TripListProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TripListProxyModel(TripListModel* source, QObject* parent = nullptr);

    void setSearchText(const QString& text);
    QString searchText() const { return m_needle; }
    TripListModel* tripModel() const { return m_model; }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    TripListModel* m_model;
    QString m_needle;
};
