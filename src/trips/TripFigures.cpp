/*
 * Computes a trip's money figures, its hours from pickup to delivery and its fuel summary, and
 * reads the appointment texts those hours rest on. Stop texts become StopMoment values by one of
 * two routes: through StopTiming and QDateTime, or through AppointmentReader, which works out
 * common forms by arithmetic and falls back to parseAppointment. Both routes end in the same
 * computeTripHours. The one lasting state is a cache of UTC offsets by day, emptied when the
 * system time zone changes.
 */
#include "trips/TripFigures.h"

#include "common/FuelKinds.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

// Money is rounded to cents at each step, so the net is exactly the shown revenue less the shown
// cost. With linehaul 1000, surcharge 200, pay items 50, cost items 300 and 80 percent,
// carrierMake is 800, revenue 1250 and net 950; carrierMake does not enter the net.
TripFigures computeTripFigures(double emptyMiles, double loadedMiles, double linehaul, double fuelSurcharge,
                               double carrierPct, double payItemsTotal, double costItemsTotal)
{
    TripFigures figures;
    figures.totalMiles = emptyMiles + loadedMiles;
    figures.carrierMake = carrierPct > 0 ? roundCents(carrierPct / 100.0 * linehaul) : 0.0;
    figures.totalRevenue = roundCents(linehaul + fuelSurcharge + payItemsTotal);
    figures.totalCost = roundCents(costItemsTotal);
    figures.netRevenue = roundCents(figures.totalRevenue - figures.totalCost);
    figures.cpm = perMile(figures.netRevenue, figures.totalMiles, PerMileUnit::RoundedCents);
    return figures;
}

TripHours computeTripHours(const QList<StopTiming>& stops, double netRevenue, double bufferHours)
{
    QList<StopMoment> moments;
    moments.reserve(stops.size());
    for (const StopTiming& stop : stops)
        moments << StopMoment::of(stop);
    return computeTripHours(moments, netRevenue, bufferHours);
}

// Case and outer spaces do not matter. Every other type becomes OtherStop, which the hours ignore.
StopMoment::Role StopMoment::roleOf(const QString& stopType)
{
    const QString type = stopType.trimmed();
    if (type.compare(QLatin1String("shipper"), Qt::CaseInsensitive) == 0)
        return Shipper;
    if (type.compare(QLatin1String("receiver"), Qt::CaseInsensitive) == 0)
        return Receiver;
    return OtherStop;
}

StopMoment StopMoment::of(const StopTiming& timing)
{
    StopMoment moment;
    moment.role = roleOf(timing.stopType);
    moment.valid = timing.earliest.isValid();
    moment.hasWindow = timing.hasWindow;
    if (moment.valid)
        moment.earliest = timing.earliest.toMSecsSinceEpoch();
    // Without a latest time the stop is a single moment, so latest equals earliest. If earliest is
    // invalid too, valid is false and computeTripHours passes the stop over.
    moment.latest = timing.latest.isValid() ? timing.latest.toMSecsSinceEpoch() : moment.earliest;
    return moment;
}

// Measures from the first valid shipper to the last valid receiver; stops between them do not
// count. The shortest span runs from the latest pickup to the earliest delivery, the longest from
// the earliest pickup to the latest delivery. With pickup 08:00-10:00, delivery 18:00-20:00 the
// same day, a buffer of 2 and a net of 1000, the spans are 8 and 12 hours, the range 10 to 14
// hours, and the net per hour 71.43 to 100.
TripHours computeTripHours(const QList<StopMoment>& stops, double netRevenue, double bufferHours)
{
    TripHours result;
    const StopMoment* shipper = nullptr;
    for (const StopMoment& stop : stops) {
        if (stop.role == StopMoment::Shipper && stop.valid) {
            shipper = &stop;
            break;
        }
    }
    const StopMoment* receiver = nullptr;
    for (auto it = stops.crbegin(); it != stops.crend(); ++it) {
        if (it->role == StopMoment::Receiver && it->valid) {
            receiver = &*it;
            break;
        }
    }
    if (!shipper || !receiver)
        return result;
    const bool anyWindow = shipper->hasWindow || receiver->hasWindow;

    // whole seconds, as QDateTime::secsTo counts them
    const double shortSeconds = static_cast<double>((receiver->earliest - shipper->latest) / 1000);
    const double longSeconds = static_cast<double>((receiver->latest - shipper->earliest) / 1000);
    double m = 0.0;
    double l = 0.0;
    if (shortSeconds > 0) {
        m = shortSeconds / 3600.0;
        l = longSeconds > 0 ? longSeconds / 3600.0 : m;
    } else if (longSeconds > 0) {
        // The windows overlap, so the shortest span counts as zero and only the buffer remains.
        // Pickup 08:00-14:00 and delivery 12:00-18:00 give -2 and 10 hours; with a buffer of 2 the
        // range is 2 to 12.
        m = 0.0;
        l = longSeconds / 3600.0;
    } else {
        // a delivery at or before the pickup gives no hours
        return result;
    }

    result.minHours = roundCents(bufferHours + m);
    result.maxHours = roundCents(std::max(l, m) + bufferHours);
    result.hours = result.maxHours;
    // Both ends are already rounded to hundredths, so a real difference is at least 0.01; the half
    // step keeps floating point noise from making a range.
    result.isRange = anyWindow && std::fabs(result.maxHours - result.minHours) >= 0.005;
    result.netPerHour = result.hours <= 0 ? 0.0 : roundCents(netRevenue / result.hours);
    if (result.minHours > 0) {
        const double a = roundCents(netRevenue / result.minHours);
        const double b = result.maxHours <= 0 ? 0.0 : roundCents(netRevenue / result.maxHours);
        // The longer time gives the lower rate only while the net is positive. A net of -1000 over
        // 10 and 14 hours gives -100 and -71.43, so the ends are ordered here by value.
        result.netPerHourLow = std::min(a, b);
        result.netPerHourHigh = std::max(a, b);
    } else {
        result.netPerHourLow = result.netPerHour;
        result.netPerHourHigh = result.netPerHour;
    }
    return result;
}

// Blank and unreadable text both give an invalid QDateTime, so callers test isValid. ISO text is
// tried first, then the formats in their order until one fits.
QDateTime parseAppointment(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDateTime();
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (parsed.isValid())
        return parsed;
    static const char* const formats[] = {"MM/dd/yyyy HH:mm",    "M/d/yyyy H:mm",      "MM/dd/yyyy HH:mm:ss",
                                          "M/d/yyyy H:mm:ss",    "MM/dd/yyyy h:mm AP", "M/d/yyyy h:mm AP",
                                          "MM/dd/yyyy h:mm ap",  "M/d/yyyy h:mm ap",   "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"};
    for (const char* format : formats) {
        parsed = QDateTime::fromString(trimmed, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime();
}

namespace {

// Marks a day on which the clocks change; no real UTC offset can have this value.
constexpr qint64 kChanging = std::numeric_limits<qint64>::min();
constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

// Returns -1 at the first character that is not 0 to 9. localMsecs refuses negative parts, so read
// can pass the results on unchecked.
int digits(const QChar* text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

struct DayOffsets
{
    QByteArray zone;
    QHash<qint64, qint64> offsets;
};

DayOffsets& dayOffsets()
{
    static DayOffsets cache;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone != cache.zone) {
        cache.zone = zone;
        cache.offsets.clear();
    }
    return cache;
}

} // namespace

AppointmentReader::AppointmentReader() : m_dayOffsets(dayOffsets().offsets) {}

// Turns local date parts into epoch milliseconds without building a QDateTime for each call. False
// means either a part out of range or a day whose offset changes; read then leaves the text to
// parseAppointment.
bool AppointmentReader::localMsecs(int year, int month, int day, int hour, int minute, int second,
                                   qint64& msecs)
{
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour >= 24 || minute < 0 || minute >= 60 ||
        second < 0 || second >= 60 || !QDate::isValid(year, month, day))
        return false;
    const QDate date(year, month, day);
    const qint64 julian = date.toJulianDay();
    // Consecutive times on the same day reuse the last offset and skip the hash lookup.
    if (julian != m_lastDay) {
        auto offset = m_dayOffsets.constFind(julian);
        if (offset == m_dayOffsets.constEnd()) {
            // one offset for the whole day, unless the clocks change on it
            const int atStart = QDateTime(date, QTime(0, 0)).offsetFromUtc();
            const int atEnd = QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
            offset = m_dayOffsets.insert(julian, atStart == atEnd ? qint64(atStart) : kChanging);
        }
        m_lastDay = julian;
        m_lastOffset = offset.value();
    }
    if (m_lastOffset == kChanging)
        return false;
    const qint64 seconds = (julian - kEpochJulianDay) * 86400 + hour * 3600 + minute * 60 + second;
    // Local time less the offset gives UTC. For 1970-01-02 00:00 at an offset of -18000 seconds,
    // 86400 + 18000 = 104400 seconds, or 104400000 milliseconds.
    msecs = (seconds - m_lastOffset) * 1000;
    return true;
}

bool AppointmentReader::read(const QString& text, qint64& msecs)
{
    // Text of 19 or 16 characters is taken untrimmed to save the work. If it does hold outer
    // spaces, the layout tests fail and parseAppointment trims it.
    const QString trimmed = text.size() == 19 || text.size() == 16 ? text : text.trimmed();
    const QChar* c = trimmed.constData();
    // the form the program stores: yyyy-MM-ddTHH:mm:ss
    if (trimmed.size() == 19 && c[4] == u'-' && c[7] == u'-' && c[10] == u'T' && c[13] == u':' &&
        c[16] == u':' &&
        localMsecs(digits(c, 4), digits(c + 5, 2), digits(c + 8, 2), digits(c + 11, 2), digits(c + 14, 2),
                   digits(c + 17, 2), msecs))
        return true;
    // the form the stops table shows: MM/dd/yyyy HH:mm
    if (trimmed.size() == 16 && c[2] == u'/' && c[5] == u'/' && c[10] == u' ' && c[13] == u':' &&
        localMsecs(digits(c + 6, 4), digits(c, 2), digits(c + 3, 2), digits(c + 11, 2), digits(c + 14, 2), 0,
                   msecs))
        return true;
    const QDateTime parsed = parseAppointment(trimmed);
    if (!parsed.isValid())
        return false;
    msecs = parsed.toMSecsSinceEpoch();
    return true;
}

StopMoment AppointmentReader::moment(const QString& stopType, const QString& earliest, bool hasWindow,
                                     const QString& latest)
{
    return moment(StopMoment::roleOf(stopType), earliest, hasWindow, latest);
}

StopMoment AppointmentReader::moment(StopMoment::Role role, const QString& earliest, bool hasWindow,
                                     const QString& latest)
{
    StopMoment moment;
    moment.role = role;
    moment.hasWindow = hasWindow;
    moment.valid = read(earliest, moment.earliest);
    qint64 latestTime = 0;
    // The latest time counts only when the stop has a window and the text can be read; otherwise
    // the stop is a single moment. stopTimingFromTexts keeps the same rule, and the two must stay
    // alike or the same stops would give different hours.
    moment.latest = hasWindow && read(latest, latestTime) ? latestTime : moment.earliest;
    return moment;
}

StopTiming stopTimingFromTexts(const QString& stopType, const QString& earliest, bool hasWindow,
                               const QString& latest)
{
    StopTiming timing;
    timing.stopType = stopType.trimmed();
    timing.hasWindow = hasWindow;
    timing.earliest = parseAppointment(earliest);
    const QDateTime latestTime = parseAppointment(latest);
    timing.latest = hasWindow && latestTime.isValid() ? latestTime : timing.earliest;
    return timing;
}

QString formatHoursText(const TripHours& hours)
{
    if (hours.isRange)
        return formatNumber2(hours.minHours) + QStringLiteral(" - ") + formatNumber2(hours.maxHours);
    return formatNumber2(hours.hours);
}

QString formatNetPerHourText(const TripHours& hours)
{
    // Uses the same isRange as formatHoursText, so both texts show a range or a single figure
    // together. The single figure belongs to the longest time.
    if (hours.isRange)
        return formatMoney(hours.netPerHourLow) + QStringLiteral(" - ") + formatMoney(hours.netPerHourHigh);
    return formatMoney(hours.netPerHour);
}

// A blank type counts as priced per gallon, although summarizeFuelRows puts such a row under
// neither truck nor reefer fuel.
bool isFuelPerGallonType(const QString& type)
{
    if (type.trimmed().isEmpty())
        return true;
    const FuelKinds::Kind kind = FuelKinds::kindOf(type);
    return kind == FuelKinds::Kind::TruckFuel || kind == FuelKinds::Kind::ReeferFuel;
}

FuelSummary summarizeFuelRows(const QList<FuelRow>& rows)
{
    FuelSummary summary;
    double totalCost = 0, totalDiscount = 0, totalGallons = 0;
    double truckNet = 0, truckGallons = 0, reeferNet = 0, reeferGallons = 0;
    for (const FuelRow& row : rows) {
        const QString type = row.itemType.trimmed();
        // Only a row with no type and all zeros is skipped; a row with a type but no figures still
        // adds to rowCount.
        if (type.isEmpty() && row.cost == 0 && row.discount == 0 && row.gallons == 0)
            continue;
        ++summary.rowCount;
        totalCost += row.cost;
        totalDiscount += row.discount;
        totalGallons += row.gallons;
        // Rows without gallons enter the overall totals but not the truck or reefer sums, where
        // their cost would raise the price per gallon.
        if (row.gallons > 0) {
            const FuelKinds::Kind kind = FuelKinds::kindOf(type);
            if (kind == FuelKinds::Kind::TruckFuel) {
                truckNet += row.cost - row.discount;
                truckGallons += row.gallons;
            } else if (kind == FuelKinds::Kind::ReeferFuel) {
                reeferNet += row.cost - row.discount;
                reeferGallons += row.gallons;
            }
        }
    }
    summary.totalCost = roundCents(totalCost);
    summary.totalDiscount = roundCents(totalDiscount);
    // Taken from the rounded sums, so that cost less discount matches the net to the cent.
    summary.netCost = roundCents(summary.totalCost - summary.totalDiscount);
    summary.totalGallons = roundTo(totalGallons, 3);
    summary.truckNet = roundCents(truckNet);
    summary.reeferNet = roundCents(reeferNet);
    summary.truckGallons = roundTo(truckGallons, 3);
    summary.reeferGallons = roundTo(reeferGallons, 3);
    // Divides the unrounded sums and gives 0 when there are no gallons. Truck fuel of 400 with a
    // discount of 20 over 100 gallons gives 3.8 per gallon.
    summary.truckPricePerGallon = truckGallons <= 0 ? 0.0 : roundTo(truckNet / truckGallons, 4);
    summary.reeferPricePerGallon = reeferGallons <= 0 ? 0.0 : roundTo(reeferNet / reeferGallons, 4);
    return summary;
}
