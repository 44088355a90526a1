/*
 * Holds the trip list in memory and works out shown text, sort values, export text and search
 * matches from the stored rows on request. A load or a single-trip update turns each trip into a
 * row with ready sort keys and notes the shapes of its texts, from which candidates for the column
 * widths are later made. Lookups by trip id are binary searches, so the rows must stay in
 * descending id order. The payweek days are cached by text, and a row's search text is built when
 * first needed. The proxy sorts and filters by asking the model about row numbers.
 */
#include "trips/TripListModel.h"

#include "common/CsvWriter.h"
#include "common/Money.h"
#include "common/SortMarks.h"

#include "common/PayweekDate.h"

#include <algorithm>
#include <cmath>

namespace {

// Cpm is not in this group because it is written per mile with its own unit. NetPerHour is in both
// groups, so callers test for hours worked out from stops first.
bool isMoneyColumn(int column)
{
    return column == TripListRow::Linehaul || column == TripListRow::Fusu ||
           column == TripListRow::TotalRevenue || column == TripListRow::TotalCost ||
           column == TripListRow::NetRevenue || column == TripListRow::NetPerHour;
}

// These two columns have two sources: the hours worked out from the stops when hoursFromStops is
// set, otherwise the stored figure. Callers therefore pair this test with that flag.
bool isHoursColumn(int column)
{
    return column == TripListRow::TripHours || column == TripListRow::NetPerHour;
}

// digits before the point of a non-negative number below 1e15
int integerDigits(double magnitude)
{
    // Starts at 1 because zero and fractions still have one digit before the point: 0.45 gives 1,
    // while 1234.5 passes 10, 100 and 1000 and gives 4.
    int digits = 1;
    for (double power = 10.0; magnitude >= power && digits < 16; power *= 10.0)
        ++digits;
    return digits;
}

// The width key of a number as the list writes it (decimals 2: the fixed forms, -1: as stored), or -1
// for the rare number whose text must be looked at: too long, or finer than three decimals.
int widthKey(double value, int decimals)
{
    double magnitude = std::fabs(value);
    bool minus = std::signbit(value);
    int places = 2;
    if (decimals >= 0) {
        // Rounding comes before the digits are counted, since it can add one: 999.996 is written
        // as 1000.00 and needs four digits, not three.
        const double rounded = std::round(value * 100.0) / 100.0;
        magnitude = std::fabs(rounded);
        minus = rounded < 0; // a leftover that rounds to zero shows no sign
    } else {
        // A whole number has no decimals. Otherwise the smallest scale that gives the value back
        // unchanged wins: 12.5 passes at 10 and has one place, 0.125 needs 1000 and has three, and
        // 12.3456 passes none and stays at -1.
        places = magnitude == std::floor(magnitude) ? 0 : -1;
        static constexpr double kScales[] = {10.0, 100.0, 1000.0};
        for (int tried = 1; tried <= 3 && places < 0; ++tried) {
            const double scale = kScales[tried - 1];
            if (magnitude < 1e12 && std::round(value * scale) / scale == value)
                places = tried;
        }
    }
    if (!std::isfinite(magnitude) || magnitude >= 1e15 || places < 0)
        return -1;
    // The low two bits hold the decimals, the bits above them the digit count and 0x100 the minus.
    // So -1234.50 in fixed form gives 0x100 | 4 << 2 | 2 = 0x112. At most 15 digits get here, so
    // the count cannot run into the sign bit.
    return (minus ? 0x100 : 0) | (integerDigits(magnitude) << 2) | places;
}

// A text of the key's width: the digits are drawn alike, so any number of that shape serves.
QString widthKeyText(int key, int decimals, bool money)
{
    const int digits = (key >> 2) & 0x3F;
    const double value = std::pow(10.0, digits - 1) * ((key & 0x100) ? -1.0 : 1.0);
    // The fixed forms go through the formatters that write the cells, so any symbols those add
    // count towards the width. Key 0x112 is rebuilt as -1000, which has the same four digits and
    // minus.
    if (decimals >= 0)
        return money ? formatMoney(value) : formatNumber2(value);
    QString text = QString(digits, QLatin1Char('0'));
    if ((key & 3) > 0)
        text += QLatin1Char('.') + QString(key & 3, QLatin1Char('0'));
    return (key & 0x100) ? QStringLiteral("-") + text : text;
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

// True for an empty text as well: an empty trip number then counts as zero digits and leaves the
// noted digit count as it was.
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
    // Fifteen digits stay below 2^53, so the sum cannot overflow and the double holds it exactly.
    // Leading zeros are accepted: 00123 reads as 123.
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

const QStringList& TripListModel::headers()
{
    // The position in this list is the column number, so the order must follow the columns of
    // TripListRow; headerData looks labels up by section.
    static const QStringList labels{QStringLiteral("ID"),
                                    QStringLiteral("Trip #"),
                                    QStringLiteral("Payweek"),
                                    QStringLiteral("Empty"),
                                    QStringLiteral("Loaded"),
                                    QStringLiteral("Total Miles"),
                                    QStringLiteral("Linehaul"),
                                    QStringLiteral("FUSU"),
                                    QStringLiteral("Carrier %"),
                                    QStringLiteral("Total Revenue"),
                                    QStringLiteral("Total Cost"),
                                    QStringLiteral("Net Revenue"),
                                    kCpmHeader,
                                    QStringLiteral("Trip Hours"),
                                    QStringLiteral("Net/Hour")};
    return labels;
}

TripListModel::TripListModel(QObject* parent) : QAbstractTableModel(parent) {}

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
    const Row& row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::TextAlignmentRole:
        if (column == TripListRow::Payweek)
            return QVariant();
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case TableRoles::SortRole:
        // Day 0 marks a payweek that could not be read; it is handed out as an invalid date.
        if (column == TripListRow::Payweek)
            return row.payweekDay ? QDate::fromJulianDay(row.payweekDay) : QDate();
        return sortNumber(row, column);
    case TableRoles::KeyRole:
        return row.trip.id;
    case TableRoles::PayweekRole:
        if (column == TripListRow::Payweek)
            return row.trip.payweek;
        return QVariant();
    case TableRoles::ExportTextRole:
        return exportText(row, column);
    case TableRoles::ExportUnitRole:
        return exportUnit(row, column);
    default:
        return QVariant();
    }
}

QVariant TripListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == TripListRow::Cpm)
        return cpmDefinition();
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= headers().size())
        return QVariant();
    QString mark = SortMarks::kUnsorted;
    if (section == m_sortSection)
        mark = m_sortOrder == Qt::AscendingOrder ? SortMarks::kAscending : SortMarks::kDescending;
    return QString(headers().at(section) + mark);
}

void TripListModel::setSortMarks(int section, Qt::SortOrder order)
{
    if (section == m_sortSection && order == m_sortOrder)
        return;
    m_sortSection = section;
    m_sortOrder = order;
    // The whole header is announced because two sections can change at once: the one that loses
    // its mark and the one that gains it.
    emit headerDataChanged(Qt::Horizontal, 0, TripListRow::ColumnCount - 1);
}

TripListModel::Row TripListModel::makeRow(TripListRow trip) const
{
    // The trip is moved into the row, so from here on it is read through kept and no longer
    // through the parameter.
    Row row{std::move(trip), 0.0, 0, {}};
    const TripListRow& kept = row.trip;
    // most trip numbers are plain numbers: read those directly, everything else as the list shows numbers
    bool plain = false;
    row.tripNoKey = plainNumber(kept.tripNo, plain);
    if (!plain)
        row.tripNoKey = kept.tripNo.toDouble(&plain);
    if (!plain || !std::isfinite(row.tripNoKey))
        row.tripNoKey = parseDisplayNumber(kept.tripNo);
    // trips of one payweek mostly sit side by side
    if (!m_rows.isEmpty() && m_rows.constLast().trip.payweek == kept.payweek) {
        // Equal text means an equal day, so this shortcut holds whichever row is last, during a
        // load and for a single update alike.
        row.payweekDay = m_rows.constLast().payweekDay;
    } else {
        // a fleet's list holds a few thousand payweeks over a hundred thousand trips: each is read once
        auto known = m_payweekDays.constFind(kept.payweek);
        if (known == m_payweekDays.cend()) {
            const QDate date = parsePayweekDate(kept.payweek);
            // A text that is no date is cached too, as 0, so it is not parsed again for the next
            // trip that carries it.
            known = m_payweekDays.insert(kept.payweek, date.isValid() ? int(date.toJulianDay()) : 0);
        }
        row.payweekDay = known.value();
    }
    return row;
}

// Shapes are only ever added here. Replacing or removing a trip does not take its shapes out, so a
// column may keep room for a text that is gone until the next load or clear.
void TripListModel::noteWidths(const Row& row)
{
    const TripListRow& trip = row.trip;
    if (allDigits(trip.tripNo))
        m_widths[TripListRow::TripNo].digitsOnly =
            std::max(m_widths[TripListRow::TripNo].digitsOnly, int(trip.tripNo.size()));
    else
        m_widths[TripListRow::TripNo].shapes.insert(digitShape(trip.tripNo));
    // trips of one payweek sit side by side: its shape is made once
    if (m_rows.size() < 2 || m_rows.at(m_rows.size() - 2).trip.payweek != trip.payweek) {
        // During a load the row is already in the list when this runs, which is why the trip
        // before it is found at size - 2.
        const QString payweekShape = digitShape(trip.payweek);
        if (payweekShape != m_lastPayweekShape) {
            m_widths[TripListRow::Payweek].shapes.insert(payweekShape);
            m_lastPayweekShape = payweekShape;
        }
    }
    for (int column = TripListRow::EmptyMiles; column < TripListRow::ColumnCount; ++column) {
        ColumnWidths& widths = m_widths[column];
        bool noted = true;
        // Neighbouring rows often repeat a key, so the set is touched only when the key differs
        // from the column's last one. The 0x200 tag keeps the two sets apart: the same key stands
        // for a formatted text in one and a stored text in the other, and must be noted in both.
        const auto note = [&noted, &widths](QSet<int>& keys, double value, int decimals) {
            const int key = widthKey(value, decimals);
            if (key < 0) {
                noted = false;
            } else if ((key | (decimals < 0 ? 0x200 : 0)) != widths.lastKey) {
                keys.insert(key);
                widths.lastKey = key | (decimals < 0 ? 0x200 : 0); // which of the two sets it went to
            }
        };
        if (isHoursColumn(column) && trip.hoursFromStops) {
            const bool hours = column == TripListRow::TripHours;
            const ::TripHours& h = trip.hours;
            if (h.isRange) {
                const int low = widthKey(hours ? h.minHours : h.netPerHourLow, 2);
                const int high = widthKey(hours ? h.maxHours : h.netPerHourHigh, 2);
                noted = low >= 0 && high >= 0;
                // Both ends share one 64-bit entry, the low end in the upper half: 8.50 - 12.25
                // has keys 6 and 10 and is noted as 6 << 32 | 10. If either end has no key, the
                // range falls back to its text shape below.
                if (noted)
                    widths.ranges.insert(qint64(low) << 32 | high);
            } else {
                note(widths.fixed, hours ? h.hours : h.netPerHour, 2);
            }
        } else {
            // These branches must choose the same form as cellText, or the noted width belongs to
            // another text. A null in a money column is noted through its number; in the other
            // columns it notes nothing.
            const StoredNumber figure = trip.figure(column);
            if (figure.kind == StoredNumber::Kind::Text)
                noted = false;
            else if (isMoneyColumn(column))
                note(widths.fixed, figure.number, 2);
            else if (column == TripListRow::Cpm && figure.kind == StoredNumber::Kind::Number)
                note(widths.fixed, dollarsPerMile(figure.number), 2);
            else if (figure.kind == StoredNumber::Kind::Number)
                note(widths.stored, figure.number, -1);
        }
        // The costly way, taken only for stored texts and numbers without a key: the cell is
        // formatted and its digits levelled.
        if (!noted)
            widths.shapes.insert(digitShape(cellText(row, column)));
    }
}

// Returns one text for each noted shape rather than the widest alone, because which one is widest
// depends on the font, and the model does not know it. The list is empty for Id, for a column out
// of range and for a model without rows.
QStringList TripListModel::widestTexts(int column) const
{
    QStringList texts;
    if (column <= TripListRow::Id || column >= TripListRow::ColumnCount || m_rows.isEmpty())
        return texts;
    const ColumnWidths& widths = m_widths[column];
    if (widths.digitsOnly > 0)
        texts << QString(widths.digitsOnly, QLatin1Char('0'));
    const bool money = isMoneyColumn(column);
    for (const int key : widths.stored)
        texts << widthKeyText(key, -1, money);
    const QString unit = column == TripListRow::Cpm ? QStringLiteral("/mi") : QString();
    for (const int key : widths.fixed)
        texts << widthKeyText(key, 2, money || !unit.isEmpty()) + unit;
    for (const qint64 keys : widths.ranges)
        texts << widthKeyText(int(keys >> 32), 2, money) + QStringLiteral(" - ") +
                     widthKeyText(int(keys & 0xFFFFFFFF), 2, money);
    for (const QString& shape : widths.shapes)
        texts << shape;
    return texts;
}

bool TripListModel::load(QSqlDatabase& db, const QString& payweekFilter, QString& errorText)
{
    // built into fresh rows, so a failed read leaves the shown rows untouched
    QList<Row> shown;
    // makeRow and noteWidths look at the end of m_rows, so the new trips are gathered in m_rows
    // itself while the old rows and widths wait in locals for the outcome.
    std::swap(shown, m_rows);
    ColumnWidths shownWidths[TripListRow::ColumnCount];
    std::swap(shownWidths, m_widths);
    m_lastPayweekShape.clear();
    m_payweekDays.clear();
    m_rows.reserve(shown.size()); // a refresh mostly reads as many trips as it showed
    const bool ok = TripsRepository::readTrips(
        db, payweekFilter,
        [this](TripListRow& trip) {
            // The row is appended before its widths are noted; noteWidths counts on finding it
            // last in the list.
            m_rows.append(makeRow(std::move(trip)));
            noteWidths(m_rows.constLast());
        },
        errorText);
    QList<Row> fresh;
    std::swap(fresh, m_rows);
    if (!ok) {
        // Rows and widths come back together because the widths describe just those rows. The
        // partly read rows go away with fresh, and no reset is signalled.
        std::swap(shown, m_rows);
        std::swap(shownWidths, m_widths);
        return false;
    }
    beginResetModel();
    fresh.squeeze();
    m_rows = std::move(fresh);
    // Records whether the query delivered descending ids, which lets lessThan sort the Id column
    // by row number alone. An empty list counts as sorted.
    m_idsDescending = std::is_sorted(m_rows.cbegin(), m_rows.cend(),
                                     [](const Row& a, const Row& b) { return a.trip.id > b.trip.id; });
    endResetModel();
    return true;
}

void TripListModel::clear()
{
    // assigned empty, not cleared: a cleared list keeps its capacity
    beginResetModel();
    m_rows = QList<Row>();
    for (ColumnWidths& widths : m_widths)
        widths = ColumnWidths();
    m_lastPayweekShape.clear();
    m_payweekDays.clear();
    endResetModel();
}

// Finds the first row whose id is not greater than the given one, which is both where that trip
// stands and where it would be inserted. With ids 9, 7, 4 it gives 1 for 7, 2 for 5 and 3, the
// end, for 1.
int TripListModel::insertPosition(int tripId) const
{
    // rows stay in the query's order, highest id first
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), tripId,
                                     [](const Row& row, int id) { return row.trip.id > id; });
    return int(at - m_rows.cbegin());
}

void TripListModel::upsertRow(const TripListRow& trip)
{
    // A trip without a positive id matches no row and is inserted behind all positive ids.
    const int existing = trip.id > 0 ? rowOfTrip(trip.id) : -1;
    Row row = makeRow(trip);
    noteWidths(row);
    if (existing >= 0) {
        // The id is unchanged, so the row keeps its place. The fresh row has no search text yet,
        // so the next search builds it from the new values.
        m_rows[existing] = std::move(row);
        emit dataChanged(index(existing, 0), index(existing, TripListRow::ColumnCount - 1));
        return;
    }
    const int at = insertPosition(trip.id);
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(at, std::move(row));
    endInsertRows();
}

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
    // The search also gives a position for an id that is not in the list, so the id found there
    // has to be compared, after the check for the end.
    return at < m_rows.size() && m_rows.at(at).trip.id == tripId ? at : -1;
}

// Gives 0 for a row out of range, which the lookups by id treat as no trip.
int TripListModel::tripIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).trip.id : 0;
}

TripListRow TripListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).trip : TripListRow();
}

QString TripListModel::cellText(const Row& row, int column) const
{
    const TripListRow& trip = row.trip;
    switch (column) {
    case TripListRow::Id:
        return trip.id <= 0 ? QString() : QString::number(trip.id);
    case TripListRow::TripNo:
        return trip.tripNo;
    case TripListRow::Payweek:
        return trip.payweek;
    default:
        break;
    }
    if (isHoursColumn(column) && trip.hoursFromStops) {
        // ::TripHours is the struct with the figures; TripListRow::TripHours, used beside it, is a
        // column number.
        const ::TripHours& h = trip.hours;
        if (column == TripListRow::TripHours)
            return h.isRange ? formatNumber2(h.minHours) + QStringLiteral(" - ") + formatNumber2(h.maxHours)
                             : formatNumber2(h.hours);
        return h.isRange
                   ? formatMoney(h.netPerHourLow) + QStringLiteral(" - ") + formatMoney(h.netPerHourHigh)
                   : formatMoney(h.netPerHour);
    }
    const StoredNumber figure = trip.figure(column);
    if (isMoneyColumn(column))
        return figure.kind == StoredNumber::Kind::Text ? moneyText(figure.text) : formatMoney(figure.number);
    // The stored figure is in cents per mile, so 145 is shown as 1.45 dollars. A stored text in
    // this column is shown unchanged.
    if (column == TripListRow::Cpm && figure.kind == StoredNumber::Kind::Number)
        return formatPerMile(dollarsPerMile(figure.number));
    return figure.storedText();
}

// the same text as the shown cell's figure made plain: "$-12.50" and "-$0.45/mi" leave as -12.50, -0.45
QVariant TripListModel::exportText(const Row& row, int column) const
{
    const TripListRow& trip = row.trip;
    switch (column) {
    case TripListRow::Id:
        return trip.id <= 0 ? QString() : QString::number(trip.id);
    case TripListRow::TripNo:
        return CsvWriter::fieldText(trip.tripNo);
    case TripListRow::Payweek:
        return CsvWriter::fieldText(trip.payweek);
    default:
        break;
    }
    if (isHoursColumn(column) && trip.hoursFromStops) {
        const ::TripHours& h = trip.hours;
        // A range such as 8.50 - 12.25 is no single figure, so it yields an invalid QVariant, as
        // stored texts and non-finite numbers do further down.
        if (h.isRange)
            return QVariant();
        const double value = column == TripListRow::TripHours ? h.hours : h.netPerHour;
        return std::isfinite(value) ? QVariant(formatNumber2(value)) : QVariant();
    }
    const StoredNumber figure = trip.figure(column);
    if (figure.kind == StoredNumber::Kind::Text || !std::isfinite(figure.number))
        return QVariant();
    if (isMoneyColumn(column))
        return formatNumber2(figure.number);
    if (column == TripListRow::Cpm && figure.kind == StoredNumber::Kind::Number) {
        const double perMile = dollarsPerMile(figure.number);
        // The minus is added by hand, and only if it survives rounding: -0.45 leaves as -0.45, but
        // -0.004 leaves as 0.00 and not as -0.00.
        const bool negative = perMile < 0 && roundCents(perMile) != 0;
        return QString((negative ? QStringLiteral("-") : QString()) + formatNumber2(std::fabs(perMile)));
    }
    return figure.storedText();
}

QVariant TripListModel::exportUnit(const Row& row, int column) const
{
    const TripListRow& trip = row.trip;
    if (column == TripListRow::Id || column == TripListRow::TripNo || column == TripListRow::Payweek)
        return QVariant();
    if (isHoursColumn(column) && trip.hoursFromStops) {
        if (trip.hours.isRange)
            return QVariant();
        // An empty string means a number without a unit, unlike the invalid QVariant, which means
        // there is no figure to give a unit to.
        return column == TripListRow::NetPerHour ? QStringLiteral("$") : QString();
    }
    const StoredNumber figure = trip.figure(column);
    if (figure.kind == StoredNumber::Kind::Text || !std::isfinite(figure.number))
        return QVariant();
    if (isMoneyColumn(column))
        return QStringLiteral("$");
    if (figure.kind == StoredNumber::Kind::Null)
        return QVariant(); // a blank
    return column == TripListRow::Cpm ? QStringLiteral("$/mi") : QString();
}

double TripListModel::sortNumber(const Row& row, int column) const
{
    const TripListRow& trip = row.trip;
    switch (column) {
    case TripListRow::Id:
        return trip.id;
    case TripListRow::TripNo:
        return row.tripNoKey;
    default:
        break;
    }
    if (isHoursColumn(column) && trip.hoursFromStops) {
        const ::TripHours& h = trip.hours;
        // A range is sorted by its low end, so 8.50 - 12.25 stands where 8.50 would.
        if (column == TripListRow::TripHours)
            return h.isRange ? h.minHours : h.hours;
        return h.isRange ? h.netPerHourLow : h.netPerHour;
    }
    const StoredNumber figure = trip.figure(column);
    return figure.kind == StoredNumber::Kind::Text ? parseDisplayNumber(figure.text) : figure.number;
}

QString TripListModel::displayText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= TripListRow::ColumnCount)
        return QString();
    return cellText(m_rows.at(row), column);
}

double TripListModel::shownNumber(int row, int column) const
{
    // Reads the number back from the cell's text, so it is rounded as shown: a stored revenue of
    // 12.346 comes back as 12.35.
    return parseDisplayNumber(displayText(row, column));
}

bool TripListModel::lessThan(int leftRow, int rightRow, int column) const
{
    // the rows stand highest id first (the query's order, kept by every insert): the id order is the
    // rows' own, found without a look at a row
    if (column == TripListRow::Id && m_idsDescending)
        return leftRow > rightRow;
    // Row numbers are not checked here, unlike in displayText, so both must be rows of this model;
    // the proxy passes source rows.
    const Row& left = m_rows.at(leftRow);
    const Row& right = m_rows.at(rightRow);
    // Two unreadable payweeks count as equal, with neither less than the other, which keeps the
    // order consistent for the sort.
    if (column == TripListRow::Payweek) {
        // an unreadable payweek sorts before every readable one
        if (!left.payweekDay || !right.payweekDay)
            return !left.payweekDay && right.payweekDay;
        return left.payweekDay < right.payweekDay;
    }
    return sortNumber(left, column) < sortNumber(right, column);
}

namespace {

// between two cells of a search text: no needle from the Find box holds it, so no match spans two cells
constexpr char kCellSeparator = '\x1f';

} // namespace

const QByteArray& TripListModel::searchText(const Row& row) const
{
    // Empty means not built yet. A built text is never empty, because a separator follows each
    // cell even when the cell is blank.
    if (row.searchText.isEmpty()) {
        QString joined;
        joined.reserve(160);
        // The loop starts after Id, so a search does not look at trip ids.
        for (int column = TripListRow::TripNo; column < TripListRow::ColumnCount; ++column) {
            joined += cellText(row, column);
            joined += QLatin1Char(kCellSeparator);
        }
        // folded as a case-insensitive comparison folds each character; in UTF-8 a byte match is a
        // character match, at half the memory of the text's own form
        row.searchText = joined.toCaseFolded().toUtf8();
        row.searchText.squeeze();
    }
    return row.searchText;
}

QByteArray TripListModel::searchKey(const QString& needle)
{
    // Must fold and encode just as searchText does, since the two are compared byte by byte.
    return needle.toCaseFolded().toUtf8();
}

bool TripListModel::matchesKey(int row, const QByteArray& key) const
{
    // An empty key accepts the row before any search text is built, so an unfiltered list does not
    // pay for them.
    if (key.isEmpty())
        return true;
    if (key.contains(kCellSeparator)) {
        // a needle with the separator in it is looked for cell by cell, as the list shows them
        const QString needle = QString::fromUtf8(key);
        const Row& shown = m_rows.at(row);
        for (int column = TripListRow::TripNo; column < TripListRow::ColumnCount; ++column)
            if (cellText(shown, column).contains(needle, Qt::CaseInsensitive))
                return true;
        return false;
    }
    return searchText(m_rows.at(row)).contains(key);
}

bool TripListModel::matches(int row, const QString& needle) const
{
    // Makes the key anew for each call. For a pass over many rows, make it once and use
    // matchesKey, as the proxy does.
    return matchesKey(row, searchKey(needle));
}

TripListProxyModel::TripListProxyModel(TripListModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_model(source)
{
    setSourceModel(source);
    setSortRole(TableRoles::SortRole);
}

void TripListProxyModel::setSearchText(const QString& text)
{
    const QString needle = text.trimmed();
    // Compared after trimming, so typing a space at either end does not filter and sort the list
    // again.
    if (needle == m_needle)
        return;
    m_needle = needle;
    m_key = TripListModel::searchKey(needle);
    // Comes last because it makes the proxy filter again, and filterAcceptsRow reads the new key.
    invalidate();
}

bool TripListProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Goes straight to the model's rows instead of the sort role, which spares two QVariants for
    // each comparison.
    return m_model->lessThan(left.row(), right.row(), left.column());
}

bool TripListProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return m_model->matchesKey(sourceRow, m_key);
}
