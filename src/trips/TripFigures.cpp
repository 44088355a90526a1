#include "trips/TripFigures.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

TripFigures computeTripFigures(double emptyMiles, double loadedMiles, double linehaul, double fuelSurcharge,
                               double carrierPct, double payItemsTotal, double costItemsTotal)
{
    TripFigures figures;
    figures.totalMiles = emptyMiles + loadedMiles;
    figures.carrierMake = carrierPct > 0 ? roundCents(carrierPct / 100.0 * linehaul) : 0.0;
    figures.totalRevenue = roundCents(linehaul + fuelSurcharge + payItemsTotal);
    figures.totalCost = roundCents(costItemsTotal);
    figures.netRevenue = roundCents(figures.totalRevenue - figures.totalCost);
    figures.cpm = figures.totalMiles <= 0 ? 0.0 : roundCents(figures.netRevenue / figures.totalMiles * 100.0);
    return figures;
}

TripHours computeTripHours(const QList<StopTiming>& stops, double netRevenue, double bufferHours)
{
    TripHours result;
    const StopTiming* shipper = nullptr;
    for (const StopTiming& stop : stops) {
        if (stop.stopType.trimmed().compare(QLatin1String("shipper"), Qt::CaseInsensitive) == 0 &&
            stop.earliest.isValid()) {
            shipper = &stop;
            break;
        }
    }
    const StopTiming* receiver = nullptr;
    for (auto it = stops.crbegin(); it != stops.crend(); ++it) {
        if (it->stopType.trimmed().compare(QLatin1String("receiver"), Qt::CaseInsensitive) == 0 &&
            it->earliest.isValid()) {
            receiver = &*it;
            break;
        }
    }
    if (!shipper || !receiver)
        return result;
    const bool anyWindow = shipper->hasWindow || receiver->hasWindow;

    const double shortSeconds = static_cast<double>(shipper->latest.secsTo(receiver->earliest));
    const double longSeconds = static_cast<double>(shipper->earliest.secsTo(receiver->latest));
    double m = 0.0;
    double l = 0.0;
    if (shortSeconds > 0) {
        m = shortSeconds / 3600.0;
        l = longSeconds > 0 ? longSeconds / 3600.0 : m;
    } else if (longSeconds > 0) {
        m = 0.0;
        l = longSeconds / 3600.0;
    } else {
        // a delivery at or before the pickup gives no hours
        return result;
    }

    result.minHours = roundCents(bufferHours + m);
    result.maxHours = roundCents(std::max(l, m) + bufferHours);
    result.hours = result.maxHours;
    result.isRange = anyWindow && std::fabs(result.maxHours - result.minHours) >= 0.005;
    result.netPerHour = result.hours <= 0 ? 0.0 : roundCents(netRevenue / result.hours);
    if (result.minHours > 0) {
        const double a = roundCents(netRevenue / result.minHours);
        const double b = result.maxHours <= 0 ? 0.0 : roundCents(netRevenue / result.maxHours);
        result.netPerHourLow = std::min(a, b);
        result.netPerHourHigh = std::max(a, b);
    } else {
        result.netPerHourLow = result.netPerHour;
        result.netPerHourHigh = result.netPerHour;
    }
    return result;
}

QDateTime parseAppointment(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDateTime();
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (parsed.isValid())
        return parsed;
    static const char* const formats[] = {
        "MM/dd/yyyy HH:mm",   "M/d/yyyy H:mm",     "MM/dd/yyyy HH:mm:ss", "M/d/yyyy H:mm:ss",
        "MM/dd/yyyy h:mm AP", "M/d/yyyy h:mm AP",  "MM/dd/yyyy h:mm ap",  "M/d/yyyy h:mm ap",
        "yyyy-MM-dd HH:mm",   "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"};
    for (const char* format : formats) {
        parsed = QDateTime::fromString(trimmed, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime();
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
    if (hours.isRange)
        return formatMoney(hours.netPerHourLow) + QStringLiteral(" - ") + formatMoney(hours.netPerHourHigh);
    return formatMoney(hours.netPerHour);
}

bool isFuelPerGallonType(const QString& type)
{
    const QString trimmed = type.trimmed();
    if (trimmed.isEmpty())
        return true;
    return trimmed.compare(QLatin1String("Truck Fuel"), Qt::CaseInsensitive) == 0 ||
           trimmed.compare(QLatin1String("Reefer Fuel"), Qt::CaseInsensitive) == 0;
}

FuelSummary summarizeFuelRows(const QList<FuelRow>& rows)
{
    FuelSummary summary;
    double totalCost = 0, totalDiscount = 0, totalGallons = 0;
    double truckNet = 0, truckGallons = 0, reeferNet = 0, reeferGallons = 0;
    for (const FuelRow& row : rows) {
        const QString type = row.itemType.trimmed();
        if (type.isEmpty() && row.cost == 0 && row.discount == 0 && row.gallons == 0)
            continue;
        ++summary.rowCount;
        totalCost += row.cost;
        totalDiscount += row.discount;
        totalGallons += row.gallons;
        if (row.gallons > 0) {
            if (type.compare(QLatin1String("Truck Fuel"), Qt::CaseInsensitive) == 0) {
                truckNet += row.cost - row.discount;
                truckGallons += row.gallons;
            } else if (type.compare(QLatin1String("Reefer Fuel"), Qt::CaseInsensitive) == 0) {
                reeferNet += row.cost - row.discount;
                reeferGallons += row.gallons;
            }
        }
    }
    summary.totalCost = roundCents(totalCost);
    summary.totalDiscount = roundCents(totalDiscount);
    summary.netCost = roundCents(summary.totalCost - summary.totalDiscount);
    summary.totalGallons = roundTo(totalGallons, 3);
    summary.truckNet = roundCents(truckNet);
    summary.reeferNet = roundCents(reeferNet);
    summary.truckGallons = roundTo(truckGallons, 3);
    summary.reeferGallons = roundTo(reeferGallons, 3);
    summary.truckPricePerGallon = truckGallons <= 0 ? 0.0 : roundTo(truckNet / truckGallons, 4);
    summary.reeferPricePerGallon = reeferGallons <= 0 ? 0.0 : roundTo(reeferNet / reeferGallons, 4);
    return summary;
}
