#pragma once

#include "csvimport/CsvImportRepository.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Import CSV grid over the file as read: the rows stay in the one table the read made (moved in, never
// copied), an edited cell is written into it, so the dry run and the apply read what the grid shows. The
// first row holds the field chosen for each column, the first column the dry run's mark of each row.
class CsvImportGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kCheckColumn = 0; // the file's columns follow
    static constexpr int kFieldRow = 0;    // the file's rows follow

    explicit CsvImportGridModel(QObject* parent = nullptr);

    // The rows shown; an empty table shows nothing, not even the field row. longest is longestCells of the
    // table when the caller has it (a read in the background works it out there). Returns the table shown
    // before, for the caller to free where it suits.
    [[nodiscard]] CsvImportRepository::SourceTable
    setSource(CsvImportRepository::SourceTable table,
              std::optional<QList<QStringList>> longest = std::nullopt);
    const CsvImportRepository::SourceTable& source() const { return m_table; }

    // What the field row says under a column of the file (its chooser covers it; an export writes it).
    void setFieldLabel(int fileColumn, const QString& label);
    // The dry run's marks, one per row of the file in order; empty clears them.
    void setChecks(const QList<CsvImportRepository::RowCheck>& checks);
    QString checkText(int fileRow) const;

    // The longest texts of each column of the file, in characters: the few a width is measured from,
    // without looking at every cell's pixels.
    static QList<QStringList> longestCells(const CsvImportRepository::SourceTable& table);
    // The same for a column of the grid, the marks' column included, as the file was read and checked.
    QStringList longestTexts(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The driver changed a cell of the file.
    void cellEdited();

private:
    struct Longest;
    CsvImportRepository::SourceTable m_table;
    QList<QStringList> m_longest;
    QStringList m_fieldLabels;
    QList<CsvImportRepository::RowCheck> m_checks;
};
