#pragma once

#include "common/TableRoles.h"
#include "trips/TripsRepository.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

// The trip list of the Trips page, one row per trip as the repository reads it; the cell texts are made
// when a cell is shown, and a row's search text (all its shown texts) at the first search that reads it.
// Display role: the cell text as the list shows it; TableRoles::SortRole: the number or date the column sorts
// by; TableRoles::KeyRole (every column): the trip id; TableRoles::PayweekRole (Payweek column): the payweek
// as stored; TableRoles::ExportTextRole and ExportUnitRole: the cell as a CSV export writes it, from the
// stored figure.
class TripListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static const QStringList& headers();

    explicit TripListModel(QObject* parent = nullptr);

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
    // digit. Kept up while rows are read, so a fleet's list is sized without measuring every cell.
    QStringList widestTexts(int column) const;

    bool lessThan(int leftRow, int rightRow, int column) const;
    // Case-insensitive search in the trip number, the payweek and every shown text of the row.
    bool matches(int row, const QString& needle) const;
    // The same search with the needle turned once into the form the rows' search texts are kept in.
    static QByteArray searchKey(const QString& needle);
    bool matchesKey(int row, const QByteArray& key) const;

private:
    struct Row
    {
        TripListRow trip;
        double tripNoKey = 0.0; // the trip number as the column sorts it
        int payweekDay = 0;     // julian day of the payweek, 0 when it reads as no date
        // what the row's cells show from the trip number on, case-folded, as UTF-8, one separator
        // between cells; made at the first search that looks at the row, made anew with the row
        mutable QByteArray searchText;
    };
    // What sets a number's width in the list: its sign, its digits before the point and its decimals
    // (each digit is drawn as the widest one), one small key per kind of number a column shows.
    struct ColumnWidths
    {
        QSet<int> stored;     // figures shown as trips holds them
        QSet<int> fixed;      // money and the hours from the stops, two decimals
        QSet<qint64> ranges;  // a range from the stops: the keys of its two ends
        int lastKey = -1;     // the key noted last: neighbouring rows mostly share it
        int digitsOnly = 0;   // trip number: the longest of digits only
        QSet<QString> shapes; // the texts that are not plain numbers, digits drawn alike
    };

    Row makeRow(TripListRow trip) const;
    void noteWidths(const Row& row);
    QString cellText(const Row& row, int column) const;
    // What an export writes and the unit the shown figure carries, made from the stored figure
    // without its shown text; none where only the shown text tells (a text figure, a range).
    QVariant exportText(const Row& row, int column) const;
    QVariant exportUnit(const Row& row, int column) const;
    const QByteArray& searchText(const Row& row) const;
    double sortNumber(const Row& row, int column) const;
    int insertPosition(int tripId) const;

    QList<Row> m_rows;
    // ids never grow from one row to the next (the query's order, kept by every insert)
    bool m_idsDescending = true;
    // the day of each payweek text read so far in a load
    mutable QHash<QString, int> m_payweekDays;
    ColumnWidths m_widths[TripListRow::ColumnCount];
    QString m_lastPayweekShape; // rows of one payweek sit side by side: its shape is noted once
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
    QByteArray m_key; // the needle as the rows' search texts are compared with it
};
