#pragma once

#include "common/TableRoles.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

// A table of typed records: each column says how a record shows (display role) and sorts (SortRole);
// the model's key function says which key a row carries (KeyRole, in every column). A page keeps its
// records here instead of turning cells back into numbers or keys.
template <typename Record> class RecordTableModel : public QAbstractTableModel
{
public:
    struct Column
    {
        QString header;
        std::function<QString(const Record&)> text;
        std::function<QVariant(const Record&)> sortValue; // empty: the text
    };

    explicit RecordTableModel(QList<Column> columns, std::function<QVariant(const Record&)> key = {},
                              QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_columns(std::move(columns)), m_key(std::move(key))
    {
    }

    void setRecords(QList<Record> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }
    void clear() { setRecords({}); }
    // further roles a whole row answers alike (a tint and tooltip for a row to check, ...)
    void setRowData(std::function<QVariant(const Record&, int role)> rowData)
    {
        m_rowData = std::move(rowData);
    }
    const QList<Record>& records() const { return m_records; }
    const Record* recordAt(int row) const
    {
        return row >= 0 && row < m_records.size() ? &m_records.at(row) : nullptr;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        const Record* record = index.isValid() ? recordAt(index.row()) : nullptr;
        if (!record || index.column() >= m_columns.size())
            return QVariant();
        const Column& column = m_columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return column.text(*record);
        case TableRoles::SortRole:
            return column.sortValue ? column.sortValue(*record) : QVariant(column.text(*record));
        case TableRoles::KeyRole:
            return m_key ? m_key(*record) : QVariant();
        default:
            return m_rowData ? m_rowData(*record, role) : QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= m_columns.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        const QString shown = m_headerTexts.value(section);
        return shown.isNull() ? m_columns.at(section).header : shown;
    }
    // the shown header text (table scaling adds its arrow marks this way); the column's own stays
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override
    {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
            section < 0 || section >= m_columns.size())
            return false;
        while (m_headerTexts.size() <= section)
            m_headerTexts.append(QString());
        m_headerTexts[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QList<Column> m_columns;
    std::function<QVariant(const Record&)> m_key;
    std::function<QVariant(const Record&, int)> m_rowData;
    QList<Record> m_records;
    QStringList m_headerTexts;
};
