/*
 * Shows a parsed CSV file as an editable table with a row for the chosen fields above the data and
 * a column for the check results before it, so file cell (r, c) sits at model cell (r + 1, c + 1).
 * setSource starts over with a new table and drops labels and checks, which setFieldLabel and
 * setChecks then supply. Edits go straight into the held table and are announced by cellEdited.
 * For sizing columns, a few of the longest texts per column are gathered, so a view need not
 * measure every cell.
 */
#include "csvimport/CsvImportGridModel.h"

#include "common/ThemeColors.h"

#include <QColor>
#include <QGuiApplication>

using namespace CsvImportRepository;

namespace {

// a text this long is past the widest column the grid gives, in any font
constexpr qsizetype kLongEnough = 120;
// Limits how many texts of nearly the same length are kept for one column, however many rows the
// file has.
constexpr int kCandidates = 8;

// the palette's text stays on a hue mixed into its own base, in light and dark themes alike
QVariant tintOf(Verdict verdict)
{
    using ThemeColors::RowMark;
    // Read on every call, so the tint follows a changed palette without anything stored in the
    // model.
    const QPalette palette = QGuiApplication::palette();
    switch (verdict) {
    case Verdict::Refused:
        return ThemeColors::rowTint(palette, RowMark::Refused);
    case Verdict::Duplicate:
        return ThemeColors::rowTint(palette, RowMark::Duplicate);
    case Verdict::ChooseTrip:
        return ThemeColors::rowTint(palette, RowMark::ChooseTrip);
    case Verdict::New:
        break;
    }
    return ThemeColors::rowTint(palette, RowMark::Accepted);
}

} // namespace

// The longest texts seen so far: a text a character shorter than the longest may still be the widest in
// pixels, so those stay too.
struct CsvImportGridModel::Longest
{
    // The greatest length offered so far; it can only grow.
    qsizetype length = 0;
    QStringList texts;

    // true when a text of this length is to be kept
    bool offer(qsizetype size)
    {
        // With a longest of 10, a text of 9 still counts and one of 8 does not.
        if (size + 1 < length)
            return false;
        // Going from 10 to 12, everything kept is at least two characters short and goes. Going
        // from 10 to 11, only the texts of 9 go.
        if (size > length + 1)
            texts.clear();
        else if (size > length)
            texts.erase(std::remove_if(texts.begin(), texts.end(),
                                       [size](const QString& kept) { return kept.size() + 1 < size; }),
                        texts.end());
        length = std::max(length, size);
        return texts.size() < kCandidates;
    }
    // To be called only after offer returned true for this text. Offering the length alone spares
    // building a text that would not be kept.
    void keep(const QString& text) { texts << text; }
};

CsvImportGridModel::CsvImportGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Hands the former table back to the caller by moving it. A given list of longest texts must
// belong to the new table, one entry per file column; without it the table is scanned here.
SourceTable CsvImportGridModel::setSource(SourceTable table, std::optional<QList<QStringList>> longest)
{
    beginResetModel();
    SourceTable previous = std::exchange(m_table, std::move(table));
    // The parameter has been moved from by now, so the scan has to read m_table.
    m_longest = longest ? std::move(*longest) : longestCells(m_table);
    // Labels and checks go by position in the old file, so they are dropped inside the reset,
    // before a view can read them against the new one.
    m_fieldLabels = QStringList();
    m_checks.clear();
    endResetModel();
    return previous;
}

void CsvImportGridModel::setFieldLabel(int fileColumn, const QString& label)
{
    if (fileColumn < 0 || fileColumn >= m_table.headers.size())
        return;
    // Columns before this one may not have a label yet; empty ones fill the gap so labels can
    // arrive in any order.
    while (m_fieldLabels.size() <= fileColumn)
        m_fieldLabels.append(QString());
    m_fieldLabels[fileColumn] = label;
    const QModelIndex cell = index(kFieldRow, fileColumn + 1);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void CsvImportGridModel::setChecks(const QList<RowCheck>& checks)
{
    if (m_checks.isEmpty() && checks.isEmpty())
        return;
    // An entry belongs to the file row at the same position. The list may be shorter than the
    // file; rows past its end show no check.
    m_checks = checks;
    // With only the field row present, the range would run from row 1 to row 0.
    if (rowCount() > 1)
        emit dataChanged(index(1, kCheckColumn), index(rowCount() - 1, kCheckColumn));
}

QString CsvImportGridModel::checkText(int fileRow) const
{
    if (fileRow < 0 || fileRow >= m_checks.size())
        return QString();
    const RowCheck& check = m_checks.at(fileRow);
    const QString label = verdictLabel(check.verdict);
    return check.reason.isEmpty() ? label : label + QStringLiteral(": ") + check.reason;
}

// Every row must have at least as many cells as there are headers, since the cells are read by
// header position without a check.
QList<QStringList> CsvImportGridModel::longestCells(const SourceTable& table)
{
    const qsizetype columns = table.headers.size();
    QList<Longest> longest(columns);
    qsizetype open = columns; // columns with no text past kLongEnough yet
    // row by row, so each row's cells are visited once while they are at hand
    for (qsizetype r = 0; r < table.rows.size() && open > 0; ++r) {
        const QStringList& cells = table.rows.at(r);
        for (qsizetype c = 0; c < columns; ++c) {
            Longest& column = longest[c];
            // A finished column is passed over, which also keeps it from being subtracted from
            // open twice. Once open is 0, the remaining rows are not read.
            if (column.length >= kLongEnough)
                continue;
            if (column.offer(cells.at(c).size()))
                column.keep(cells.at(c));
            if (column.length >= kLongEnough)
                --open;
        }
    }
    QList<QStringList> texts;
    texts.reserve(columns);
    for (const Longest& column : longest)
        texts << column.texts;
    return texts;
}

QStringList CsvImportGridModel::longestTexts(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    if (column != kCheckColumn)
        return m_longest.value(column - 1);
    Longest longest;
    for (qsizetype r = 0; r < m_checks.size() && longest.length < kLongEnough; ++r) {
        const RowCheck& check = m_checks.at(r);
        // Has to equal the length of what checkText builds, the 2 being its ": ": a label of 7 and
        // a reason of 10 give 19.
        if (longest.offer(verdictLabel(check.verdict).size() +
                          (check.reason.isEmpty() ? 0 : 2 + check.reason.size())))
            longest.keep(checkText(int(r)));
    }
    return longest.texts;
}

int CsvImportGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows. Without headers even the field row is absent, while a file with
    // headers and no data still has that one row.
    if (parent.isValid() || m_table.headers.isEmpty())
        return 0;
    return int(m_table.rows.size()) + 1;
}

int CsvImportGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_table.headers.isEmpty())
        return 0;
    return int(m_table.headers.size()) + 1;
}

QVariant CsvImportGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int fileRow = index.row() - 1;
    const int fileColumn = index.column() - 1;
    // Comes before any access to the file's rows, because fileRow is -1 here.
    if (index.row() == kFieldRow) {
        if (index.column() != kCheckColumn && (role == Qt::DisplayRole || role == Qt::EditRole))
            return m_fieldLabels.value(fileColumn);
        return QVariant();
    }
    if (index.column() == kCheckColumn) {
        if (fileRow >= m_checks.size())
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return checkText(fileRow);
        case Qt::BackgroundRole:
            return tintOf(m_checks.at(fileRow).verdict);
        default:
            return QVariant();
        }
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_table.rows.at(fileRow).at(fileColumn);
    // a row left out is tinted across, its reason on every cell, as the statement review shows it
    if (fileRow < m_checks.size() && (role == Qt::BackgroundRole || role == Qt::ToolTipRole)) {
        const RowCheck& check = m_checks.at(fileRow);
        // A duplicate is tinted in the check column only; its other cells look like those of a new
        // row.
        if (check.verdict == Verdict::Refused || check.verdict == Verdict::ChooseTrip)
            return role == Qt::ToolTipRole ? QVariant(checkText(fileRow)) : tintOf(check.verdict);
    }
    return QVariant();
}

QVariant CsvImportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount())
            return QVariant();
        // The field row takes section 0, so the section number is already the file row counted
        // from 1.
        return section == kFieldRow ? QStringLiteral("Field") : QString::number(section);
    }
    if (section < 0 || section >= columnCount())
        return QVariant();
    return section == kCheckColumn ? QStringLiteral("Check") : m_table.headers.at(section - 1);
}

Qt::ItemFlags CsvImportGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.row() == kFieldRow)
        return Qt::ItemIsEnabled; // the field chooser covers the cell
    if (index.column() == kCheckColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool CsvImportGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags refuses an invalid index, the field row and the check column, so taking 1 off the row
    // and the column below cannot go negative.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QString& cell = m_table.rows[index.row() - 1][index.column() - 1];
    const QString text = value.toString();
    // Confirming a cell without a change counts as success but sends no signal, so listeners to
    // cellEdited are not set to work for nothing.
    if (cell == text)
        return true;
    cell = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    // Sent after the new text is in the table, so a listener that reads the table sees it. The
    // checks stay as they are until setChecks is called.
    emit cellEdited();
    return true;
}
