/*
 * Holds the trip list as compact records and makes cell texts when they are asked for. A record
 * points by offset or index into shared side storage: a pool of trip number characters, a list of
 * distinct payweeks and a list of rows kept whole. pack fills these, so records and side storage
 * must be replaced together, as load and clear do. noteWidths runs after pack and gathers what
 * widestTexts needs to size columns. The proxy at the end sorts and filters by calling the model
 * with source row numbers.
 */
#include "trips/TripListModel.h"

#include "common/PayweekDate.h"

#include <algorithm>
#include <cmath>

namespace {

// Figure columns run from here to ColumnCount without a gap: column - kFirstFigure is both the
// index into figures and the bit in the 16-bit nullMask.
constexpr int kFirstFigure = TripListRow::EmptyMiles;

const QString kArrowAscending = QStringLiteral(" \u25B2");
const QString kArrowDescending = QStringLiteral(" \u25BC");
const QString kArrowUnsorted = QStringLiteral(" \u2195");

bool isMoneyColumn(int column)
{
    return column == TripListRow::Linehaul || column == TripListRow::Fusu ||
           column == TripListRow::TotalRevenue || column == TripListRow::TotalCost ||
           column == TripListRow::NetRevenue || column == TripListRow::NetPerHour;
}

// These two columns can show values computed from the stops instead of stored figures; NetPerHour
// is a money column as well.
bool isHoursColumn(int column)
{
    return column == TripListRow::TripHours || column == TripListRow::NetPerHour;
}

// digits before the point of a non-negative number below 1e15
int integerDigits(double magnitude)
{
    // Starts at one because a value below 1 still shows a zero before the point.
    int digits = 1;
    for (double power = 10.0; magnitude >= power && digits < 16; power *= 10.0)
        ++digits;
    return digits;
}

// The slot (sign, point) and digit count of a number's text without making the text: decimals is 2 for
// the list's fixed forms, -1 for the stored form. False for the rare number whose text must be made.
bool numberShape(double value, int decimals, int& slot, int& digits)
{
    Q_ASSERT(decimals == 2 || decimals == -1);
    // Digits are counted after rounding, since rounding can add one: 9.999 is shown with the four
    // digits of 10.00.
    if (decimals >= 0) {
        // roundTo without its pow: the list's fixed forms have two decimals
        const double rounded = std::round(value * 100.0) / 100.0;
        if (!std::isfinite(rounded) || std::fabs(rounded) >= 1e15)
            return false;
        // a leftover that rounds to zero shows no sign
        slot = (rounded < 0 ? 1 : 0) + (decimals > 0 ? 2 : 0);
        digits = integerDigits(std::fabs(rounded)) + decimals;
        return true;
    }
    if (!std::isfinite(value))
        return false;
    const double magnitude = std::fabs(value);
    // Finds the fewest decimals, up to two, that give back the same double: 12.5 needs one, so
    // slot 2 and three digits. A value needing more leaves places at -1, and the caller measures
    // its real text.
    int places = -1;
    if (magnitude == std::floor(magnitude) && magnitude < 1e15)
        places = 0;
    else if (magnitude < 1e12 && std::round(value * 10.0) / 10.0 == value)
        places = 1;
    else if (magnitude < 1e12 && std::round(value * 100.0) / 100.0 == value)
        places = 2;
    if (places < 0)
        return false;
    slot = (std::signbit(value) ? 1 : 0) + (places > 0 ? 2 : 0);
    digits = integerDigits(magnitude) + places;
    return true;
}

// ASCII digits drawn alike: the width of the shape is the width of every text of that shape (other
// digits keep their own glyphs)
QString digitShape(const QString& text)
{
    QString shape = text;
    for (QChar& c : shape)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QLatin1Char('0');
    return shape;
}

// True for an empty text too; noteWidths then records length 0, which leaves its maximum
// unchanged.
bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A trip number of up to 15 digits read without the general parser: the same double, exactly
double plainNumber(const QString& text, bool& ok)
{
    // Fifteen digits stay below 2^53, so the integer converts to double without loss. The loop
    // ends at the first character that is no ASCII digit, because ok turns false.
    ok = !text.isEmpty() && text.size() <= 15;
    qint64 value = 0;
    for (qsizetype i = 0; ok && i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        ok = c >= u'0' && c <= u'9';
        value = value * 10 + (c - u'0');
    }
    return ok ? double(value) : 0.0;
}

// A money cell shows the stored figure as money; a range text is shown as it is.
QString moneyText(const QString& stored)
{
    return stored.contains(QStringLiteral(" - ")) ? stored : formatMoney(parseDisplayNumber(stored));
}

} // namespace

// The position in this list is the TripListRow column number, so the order must follow that enum.
const QStringList& TripListModel::headers()
{
    static const QStringList labels{QStringLiteral("ID"),         QStringLiteral("Trip #"),
                                    QStringLiteral("Payweek"),    QStringLiteral("Empty"),
                                    QStringLiteral("Loaded"),     QStringLiteral("Total Miles"),
                                    QStringLiteral("Linehaul"),   QStringLiteral("FUSU"),
                                    QStringLiteral("Carrier %"),  QStringLiteral("Total Revenue"),
                                    QStringLiteral("Total Cost"), QStringLiteral("Net Revenue"),
                                    QStringLiteral("CPM"),        QStringLiteral("Trip Hours"),
                                    QStringLiteral("Net/Hour")};
    return labels;
}

TripListModel::TripListModel(QObject* parent) : QAbstractTableModel(parent) {}

QModelIndex TripListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= m_rows.size() ||
        column >= TripListRow::ColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

int TripListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TripListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(TripListRow::ColumnCount);
}

QVariant TripListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= TripListRow::ColumnCount)
        return QVariant();
    const Packed& packed = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(packed, column);
    case Qt::TextAlignmentRole:
        // No answer for the payweek leaves its alignment to the view; the other columns hold
        // numbers and align right.
        if (column == TripListRow::Payweek)
            return QVariant();
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case SortRole:
        if (column == TripListRow::Payweek) {
            // A dateKey of 0 stands for an unreadable payweek and is given out as a null date.
            const int key = m_payweeks.at(packed.payweekIndex).dateKey;
            return key ? QDate::fromJulianDay(key) : QDate();
        }
        return sortNumber(packed, column);
    case TripIdRole:
        return packed.id;
    case PayweekRole:
        if (column == TripListRow::Payweek)
            return m_payweeks.at(packed.payweekIndex).text;
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TripListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= headers().size())
        return QVariant();
    // Sections that are not sorted carry the two-way arrow, so a sortable header is never without
    // a mark.
    QString mark = kArrowUnsorted;
    if (section == m_sortSection)
        mark = m_sortOrder == Qt::AscendingOrder ? kArrowAscending : kArrowDescending;
    return QString(headers().at(section) + mark);
}

void TripListModel::setSortMarks(int section, Qt::SortOrder order)
{
    if (section == m_sortSection && order == m_sortOrder)
        return;
    m_sortSection = section;
    m_sortOrder = order;
    // All headers are announced, because both the section that loses its arrow and the one that
    // gains it change.
    emit headerDataChanged(Qt::Horizontal, 0, TripListRow::ColumnCount - 1);
}

// Gives the position of a payweek text in m_payweeks, adding it when new, so its date is parsed
// once however many trips share it. Entries are not removed when a trip goes, which keeps the
// indexes in other records valid.
quint32 TripListModel::payweekIndex(const QString& payweek)
{
    // rows come in id order, and trips of one payweek mostly sit side by side
    if (m_lastPayweek < quint32(m_payweeks.size()) && m_payweeks.at(m_lastPayweek).text == payweek)
        return m_lastPayweek;
    const auto found = m_payweekIndex.constFind(payweek);
    if (found != m_payweekIndex.constEnd())
        return m_lastPayweek = found.value();
    const QDate date = parsePayweekDate(payweek);
    m_payweeks.append(Payweek{payweek, date.isValid() ? int(date.toJulianDay()) : 0});
    const quint32 index = quint32(m_payweeks.size() - 1);
    m_payweekIndex.insert(payweek, index);
    return m_lastPayweek = index;
}

// Besides building the record, this appends to the character pool and, when needed, to the
// payweeks and odd rows. It adds at the end and moves no earlier entry, so existing records stay
// valid; each call appends again, even for a trip already listed.
TripListModel::Packed TripListModel::pack(const TripListRow& row)
{
    Packed packed{};
    packed.id = row.id;
    packed.tripNoOffset = quint32(m_tripNoPool.size());
    // The length has 16 bits, so a longer number is cut in the pool. The row is then marked odd
    // and its full text is kept in m_odd.
    packed.tripNoLength = quint16(std::min<qsizetype>(row.tripNo.size(), 0xFFFF));
    m_tripNoPool.append(QStringView(row.tripNo).left(packed.tripNoLength));
    // most trip numbers are plain numbers: read those directly, everything else as the list shows numbers
    bool plain = false;
    packed.tripNoKey = plainNumber(row.tripNo, plain);
    if (!plain)
        packed.tripNoKey = row.tripNo.toDouble(&plain);
    if (!plain || !std::isfinite(packed.tripNoKey))
        packed.tripNoKey = parseDisplayNumber(row.tripNo);
    packed.payweekIndex = payweekIndex(row.payweek);
    // Without a positive id the row is kept whole; cellText then leaves its ID cell blank.
    bool odd = row.id <= 0 || packed.tripNoLength < row.tripNo.size();
    for (int column = kFirstFigure; column < TripListRow::ColumnCount; ++column) {
        const StoredNumber& figure = row.figure(column);
        if (figure.kind == StoredNumber::Kind::Null)
            packed.nullMask |= quint16(1u << (column - kFirstFigure));
        else if (figure.kind == StoredNumber::Kind::Text)
            odd = true;
        // The number is copied for a null figure too, because sortNumber and the money cells read
        // it without looking at nullMask.
        packed.figures[column - kFirstFigure] = figure.number;
    }
    if (row.hoursFromStops) {
        packed.flags |= HoursFromStops;
        if (row.hours.isRange) {
            packed.flags |= HoursRange;
            packed.hoursLow = row.hours.minHours;
            packed.hoursHigh = row.hours.maxHours;
            packed.perHourLow = row.hours.netPerHourLow;
            packed.perHourHigh = row.hours.netPerHourHigh;
        } else {
            // A single duration fills both ends, so readers can take the low end without asking
            // whether it is a range.
            packed.hoursLow = packed.hoursHigh = row.hours.hours;
            packed.perHourLow = packed.perHourHigh = row.hours.netPerHour;
        }
    }
    if (odd) {
        // the rare row that holds texts keeps them whole beside the packed rows
        m_odd.append(row);
        // Taken after the append, so the index counts from one and 0 can mean that the record has
        // no whole row.
        packed.oddIndex = quint32(m_odd.size());
    }
    return packed;
}

// Must run after pack, since it reads the pool and side lists through the record. The extents grow
// and never shrink between loads: replacing or removing a row leaves its widths counted.
void TripListModel::noteWidths(const Packed& packed)
{
    if (packed.oddIndex) {
        // a row that keeps texts is rare: every cell of it counts as it is shown
        for (int column = TripListRow::TripNo; column < TripListRow::ColumnCount; ++column)
            m_widths.texts[column].insert(digitShape(cellText(packed, column)));
        return;
    }
    // decimals: 2 for the list's fixed forms, -1 for a figure shown as stored
    const auto note = [this](NumberExtent& extent, int column, double value, int decimals) {
        int slot = 0;
        int digits = 0;
        if (!numberShape(value, decimals, slot, digits)) {
            const QString text = decimals < 0            ? databaseValueText(QVariant(value))
                                 : isMoneyColumn(column) ? formatMoney(value)
                                                         : formatNumber2(value);
            m_widths.texts[column].insert(digitShape(text));
            return;
        }
        // One sample value is kept per slot, the one with the most digits: 1200.00 replaces
        // 950.00, while 1300.00 would not replace 1200.00. Digits are taken as equally wide, so
        // equal counts need no second sample.
        if (!extent.seen[slot] || digits > extent.digits[slot]) {
            extent.seen[slot] = true;
            extent.digits[slot] = digits;
            extent.value[slot] = value;
        }
    };
    if (allDigits(QStringView(m_tripNoPool).mid(packed.tripNoOffset, packed.tripNoLength)))
        m_widths.digitTripNo = std::max(m_widths.digitTripNo, int(packed.tripNoLength));
    else
        m_widths.texts[TripListRow::TripNo].insert(digitShape(tripNo(packed)));
    for (int column = kFirstFigure; column < TripListRow::ColumnCount; ++column) {
        if (isHoursColumn(column) && (packed.flags & HoursFromStops)) {
            const bool hours = column == TripListRow::TripHours;
            if (packed.flags & HoursRange) {
                // The ends of a range are noted apart, because the longest low end and the longest
                // high end may come from different rows.
                note(m_widths.ranges[column].low, column, hours ? packed.hoursLow : packed.perHourLow, 2);
                note(m_widths.ranges[column].high, column, hours ? packed.hoursHigh : packed.perHourHigh, 2);
            } else {
                note(m_widths.fromStops[column], column, hours ? packed.hoursLow : packed.perHourLow, 2);
            }
            continue;
        }
        if (!(packed.nullMask & (1u << (column - kFirstFigure))))
            note(m_widths.stored[column], column, packed.figures[column - kFirstFigure],
                 isMoneyColumn(column) ? 2 : -1);
    }
}

// Returns candidate texts rather than one winner, since which of them is widest depends on the
// font; the caller has to measure them. The ID column and an empty model give no candidates.
QStringList TripListModel::widestTexts(int column) const
{
    QStringList texts;
    if (column <= TripListRow::Id || column >= TripListRow::ColumnCount || m_rows.isEmpty())
        return texts;
    if (column == TripListRow::Payweek) {
        // Dates that differ just in their digits share one shape, so 01/05/2024 and 12/19/2024 are
        // measured once.
        QSet<QString> shapes;
        for (const Payweek& payweek : m_payweeks)
            shapes.insert(digitShape(payweek.text));
        return QStringList(shapes.cbegin(), shapes.cend());
    }
    // Zeros stand in for the longest trip number made up of digits; other trip numbers are in the
    // texts added at the end.
    if (column == TripListRow::TripNo && m_widths.digitTripNo > 0)
        texts << QString(m_widths.digitTripNo, QLatin1Char('0'));
    const bool money = isMoneyColumn(column);
    const auto stopsText = [money](double value) {
        return money ? formatMoney(value) : formatNumber2(value);
    };
    const auto collect = [&texts](const NumberExtent& extent, const auto& textOf) {
        for (int slot = 0; slot < 4; ++slot)
            if (extent.seen[slot])
                texts << textOf(extent.value[slot]);
    };
    collect(m_widths.stored[column], [money](double value) {
        return money ? formatMoney(value) : databaseValueText(QVariant(value));
    });
    collect(m_widths.fromStops[column], stopsText);
    const RangeExtent& range = m_widths.ranges[column];
    // Pairs each seen low shape with each seen high shape, at most 16 texts. A pair may match no
    // actual row, but together they cover the ranges noted.
    for (int low = 0; low < 4; ++low)
        for (int high = 0; high < 4; ++high)
            if (range.low.seen[low] && range.high.seen[high])
                texts << stopsText(range.low.value[low]) + QStringLiteral(" - ") +
                             stopsText(range.high.value[high]);
    for (const QString& shape : m_widths.texts[column])
        texts << shape;
    return texts;
}

bool TripListModel::load(QSqlDatabase& db, const QString& payweekFilter, QString& errorText)
{
    QList<Packed> rows;
    QString pool;
    QList<Payweek> payweeks;
    QHash<QString, quint32> payweekIndexes;
    QList<TripListRow> odd;
    Widths widths;
    // build into fresh storage, so a failed read leaves the shown rows untouched
    std::swap(rows, m_rows);
    std::swap(pool, m_tripNoPool);
    std::swap(payweeks, m_payweeks);
    std::swap(payweekIndexes, m_payweekIndex);
    std::swap(odd, m_odd);
    std::swap(widths, m_widths);
    QList<Packed> fresh;
    // pack writes into the members, which are empty after the swaps, while the old contents wait
    // in the locals. The records themselves gather in fresh and reach m_rows inside the model
    // reset.
    const bool ok = TripsRepository::readTrips(
        db, payweekFilter,
        [this, &fresh](const TripListRow& row) {
            fresh.append(pack(row));
            noteWidths(fresh.constLast());
        },
        errorText);
    // All six go back together: the old records hold offsets and indexes that fit the old side
    // storage and no other.
    if (!ok) {
        std::swap(rows, m_rows);
        std::swap(pool, m_tripNoPool);
        std::swap(payweeks, m_payweeks);
        std::swap(payweekIndexes, m_payweekIndex);
        std::swap(odd, m_odd);
        std::swap(widths, m_widths);
        return false;
    }
    beginResetModel();
    // Lists grow by reserving spare room; it is released here because the size is now known.
    fresh.squeeze();
    m_tripNoPool.squeeze();
    m_rows = std::move(fresh);
    endResetModel();
    return true;
}

void TripListModel::clear()
{
    // assigned empty, not cleared: a cleared list keeps its capacity
    beginResetModel();
    m_rows = QList<Packed>();
    m_tripNoPool = QString();
    m_payweeks = QList<Payweek>();
    m_payweekIndex = QHash<QString, quint32>();
    m_odd = QList<TripListRow>();
    m_widths = Widths();
    endResetModel();
}

// Binary search for the first row whose id is not greater than tripId, so the rows must stay in
// descending id order. With ids 30, 20, 10 it gives 1 for both 20 and 25, and 3 for 5. It serves
// lookup and insertion alike.
int TripListModel::insertPosition(int tripId) const
{
    // rows stay in the query's order, highest id first
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), tripId,
                                     [](const Packed& row, int id) { return row.id > id; });
    return int(at - m_rows.cbegin());
}

void TripListModel::upsertRow(const TripListRow& row)
{
    // A row without a positive id never matches an existing one and is inserted as new, behind the
    // positive ids.
    const int existing = row.id > 0 ? rowOfTrip(row.id) : -1;
    if (existing >= 0) {
        // The id is unchanged, so the record can be replaced in place without breaking the order.
        m_rows[existing] = pack(row);
        noteWidths(m_rows.at(existing));
        emit dataChanged(index(existing, 0), index(existing, TripListRow::ColumnCount - 1));
        return;
    }
    const int at = insertPosition(row.id);
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(at, pack(row));
    noteWidths(m_rows.at(at));
    endInsertRows();
}

// Removes the record alone. Its pool characters, payweek and whole row stay until the next load or
// clear, so the offsets in other records need no adjusting.
void TripListModel::removeTrip(int tripId)
{
    const int row = rowOfTrip(tripId);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

int TripListModel::rowOfTrip(int tripId) const
{
    if (tripId <= 0)
        return -1;
    const int at = insertPosition(tripId);
    // The position can be the end of the list or the next lower id, so both the bound and the id
    // are checked.
    return at < m_rows.size() && m_rows.at(at).id == tripId ? at : -1;
}

int TripListModel::tripIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

QString TripListModel::tripNo(const Packed& packed) const
{
    // The whole row is preferred because the pool copy may have been cut to the length limit.
    if (packed.oddIndex)
        return m_odd.at(packed.oddIndex - 1).tripNo;
    return m_tripNoPool.mid(packed.tripNoOffset, packed.tripNoLength);
}

// Rebuilds a full row from its record, or copies the one kept whole. A row number out of range
// gives a default row.
TripListRow TripListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return TripListRow();
    const Packed& packed = m_rows.at(row);
    if (packed.oddIndex) {
        TripListRow whole = m_odd.at(packed.oddIndex - 1);
        return whole;
    }
    TripListRow result;
    result.id = packed.id;
    result.tripNo = tripNo(packed);
    result.payweek = m_payweeks.at(packed.payweekIndex).text;
    for (int column = kFirstFigure; column < TripListRow::ColumnCount; ++column)
        result.figure(column) = (packed.nullMask & (1u << (column - kFirstFigure)))
                                    ? StoredNumber()
                                    : StoredNumber::of(packed.figures[column - kFirstFigure]);
    result.hoursFromStops = packed.flags & HoursFromStops;
    if (result.hoursFromStops) {
        result.hours.isRange = packed.flags & HoursRange;
        result.hours.minHours = packed.hoursLow;
        result.hours.maxHours = packed.hoursHigh;
        // As in computeTripHours, the single duration equals the longest one.
        result.hours.hours = packed.hoursHigh;
        result.hours.netPerHourLow = packed.perHourLow;
        result.hours.netPerHourHigh = packed.perHourHigh;
        result.hours.netPerHour = result.hours.isRange ? 0.0 : packed.perHourLow;
        if (result.hours.isRange) {
            // only the range texts are shown for a range; netPerHour is the figure of the longest time
            const double net = result.figure(TripListRow::NetRevenue).number;
            // The record has no room for this figure of a range, so it is worked out again: a net
            // of 1650 over a longest time of 15 hours gives 110.00.
            result.hours.netPerHour = result.hours.hours <= 0 ? 0.0 : roundCents(net / result.hours.hours);
        }
    }
    return result;
}

// Valid for figure columns alone: for a lower column, the shift and the array index would be
// negative. A null figure gives an empty text.
QString TripListModel::storedText(const Packed& packed, int column) const
{
    if (packed.oddIndex)
        return m_odd.at(packed.oddIndex - 1).figure(column).storedText();
    if (packed.nullMask & (1u << (column - kFirstFigure)))
        return QString();
    return databaseValueText(QVariant(packed.figures[column - kFirstFigure]));
}

// Makes the text of any cell. Display, search and shownNumber all go through it, so what is
// searched is what is shown.
QString TripListModel::cellText(const Packed& packed, int column) const
{
    switch (column) {
    case TripListRow::Id:
        return packed.oddIndex && packed.id <= 0 ? QString() : QString::number(packed.id);
    case TripListRow::TripNo:
        return tripNo(packed);
    case TripListRow::Payweek:
        return m_payweeks.at(packed.payweekIndex).text;
    default:
        break;
    }
    // Hours computed from the stops take precedence over the stored figures, so this test has to
    // come before the money and stored cases.
    if (isHoursColumn(column) && (packed.flags & HoursFromStops)) {
        const bool range = packed.flags & HoursRange;
        if (column == TripListRow::TripHours)
            return range ? formatNumber2(packed.hoursLow) + QStringLiteral(" - ") +
                               formatNumber2(packed.hoursHigh)
                         : formatNumber2(packed.hoursLow);
        return range
                   ? formatMoney(packed.perHourLow) + QStringLiteral(" - ") + formatMoney(packed.perHourHigh)
                   : formatMoney(packed.perHourLow);
    }
    if (isMoneyColumn(column)) {
        // An ordinary record holds nothing but numbers and is formatted directly. A row kept whole
        // may hold a range text, which moneyText passes through.
        if (!packed.oddIndex)
            return formatMoney(packed.figures[column - kFirstFigure]);
        return moneyText(storedText(packed, column));
    }
    return storedText(packed, column);
}

// Not for the payweek column, which is no figure and would give a negative index; data and
// lessThan handle it before calling here.
double TripListModel::sortNumber(const Packed& packed, int column) const
{
    switch (column) {
    case TripListRow::Id:
        return packed.id;
    case TripListRow::TripNo:
        return packed.tripNoKey;
    default:
        break;
    }
    // A range sorts by its low end, so 11.00 - 15.00 comes before a plain 12.00.
    if (isHoursColumn(column) && (packed.flags & HoursFromStops))
        return column == TripListRow::TripHours ? packed.hoursLow : packed.perHourLow;
    // A figure in a row kept whole may be text, so its number is read from that text.
    if (packed.oddIndex)
        return parseDisplayNumber(storedText(packed, column));
    return packed.figures[column - kFirstFigure];
}

QString TripListModel::displayText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= TripListRow::ColumnCount)
        return QString();
    return cellText(m_rows.at(row), column);
}

double TripListModel::shownNumber(int row, int column) const
{
    // Reads the number back from the cell's text, so the result carries the rounding the user sees
    // rather than the stored precision.
    return parseDisplayNumber(displayText(row, column));
}

// Row numbers are used unchecked and must be rows of this model, not of the sorted proxy.
bool TripListModel::lessThan(int leftRow, int rightRow, int column) const
{
    const Packed& left = m_rows.at(leftRow);
    const Packed& right = m_rows.at(rightRow);
    if (column == TripListRow::Payweek) {
        // Two unreadable payweeks both have key 0 and neither sorts before the other, which keeps
        // the order consistent for sorting.
        const int mine = m_payweeks.at(left.payweekIndex).dateKey;
        const int theirs = m_payweeks.at(right.payweekIndex).dateKey;
        // an unreadable payweek sorts before every readable one
        if (!mine || !theirs)
            return !mine && theirs;
        return mine < theirs;
    }
    return sortNumber(left, column) < sortNumber(right, column);
}

bool TripListModel::matches(int row, const QString& needle) const
{
    if (needle.isEmpty())
        return true;
    const Packed& packed = m_rows.at(row);
    // The search starts at the trip number, so a match in the ID column alone does not keep a row.
    for (int column = TripListRow::TripNo; column < TripListRow::ColumnCount; ++column)
        if (cellText(packed, column).contains(needle, Qt::CaseInsensitive))
            return true;
    return false;
}

TripListProxyModel::TripListProxyModel(TripListModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_model(source)
{
    setSourceModel(source);
    setSortRole(TripListModel::SortRole);
}

void TripListProxyModel::setSearchText(const QString& text)
{
    const QString needle = text.trimmed();
    // Text that differs just in outer spaces leaves the filter alone and saves a pass over all
    // rows.
    if (needle == m_needle)
        return;
    // Must be set before the filter is invalidated, because filterAcceptsRow reads it while the
    // rows are tested again.
    m_needle = needle;
    invalidateRowsFilter();
}

bool TripListProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Both indexes belong to the source model and share a column. Comparing by row number avoids
    // wrapping each value in a QVariant.
    return m_model->lessThan(left.row(), right.row(), left.column());
}

bool TripListProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return m_model->matches(sourceRow, m_needle);
}
