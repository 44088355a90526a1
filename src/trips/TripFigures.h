#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include "common/Money.h"

// The economics of a trip, its hours from the stops and its fuel totals.

struct TripFigures
{
    double totalMiles = 0.0;
    double carrierMake = 0.0;
    double totalRevenue = 0.0;
    double totalCost = 0.0;
    double netRevenue = 0.0;
    double cpm = 0.0; // net cents per mile, as the trips' cpm column stores it; shown with formatPerMile
};

struct StopTiming
{
    QString stopType;
    QDateTime earliest;
    bool hasWindow = false;
    QDateTime latest;
};

// A stop reduced to what the hours need: its role and its times as milliseconds since the epoch.
struct StopMoment
{
    enum Role : quint8 { OtherStop, Shipper, Receiver };
    Role role = OtherStop;
    bool valid = false; // the earliest time read as a time
    bool hasWindow = false;
    qint64 earliest = 0;
    qint64 latest = 0;

    static Role roleOf(const QString& stopType);
    static StopMoment of(const StopTiming& timing);
};

// Reads many stored appointment times quickly, with the same results as parseAppointment: the stored
// ISO form and the stops table's MM/dd/yyyy HH:mm are read by hand and the local time's offset is
// looked up once per day; every other form, and a day on which the clocks change, goes through
// parseAppointment.
// The day offsets are kept for the program's run (a list refresh reads the same days again), and
// dropped when the system's time zone changes.
class AppointmentReader
{
public:
    AppointmentReader();
    StopMoment moment(const QString& stopType, const QString& earliest, bool hasWindow,
                      const QString& latest);
    // the same for a caller that has the role already
    StopMoment moment(StopMoment::Role role, const QString& earliest, bool hasWindow, const QString& latest);

private:
    bool read(const QString& text, qint64& msecs);
    // false for a time that is no plain time of a day without a clock change
    bool localMsecs(int year, int month, int day, int hour, int minute, int second, qint64& msecs);
    QHash<qint64, qint64>& m_dayOffsets; // julian day -> seconds east of UTC, or "the clocks change"
    // the day read last: stops come in trip order, and a trip's stops mostly fall on few days
    qint64 m_lastDay = 0;
    qint64 m_lastOffset = 0;
};

struct TripHours
{
    double hours = 0.0;
    double netPerHour = 0.0;
    double minHours = 0.0;
    double maxHours = 0.0;
    double netPerHourLow = 0.0;
    double netPerHourHigh = 0.0;
    bool isRange = false;
};

struct FuelRow
{
    QString itemType;
    double cost = 0.0;
    double discount = 0.0;
    double gallons = 0.0;
};

struct FuelSummary
{
    int rowCount = 0;
    double totalCost = 0.0;
    double totalDiscount = 0.0;
    double netCost = 0.0;
    double truckNet = 0.0;
    double reeferNet = 0.0;
    double totalGallons = 0.0;
    double truckGallons = 0.0;
    double reeferGallons = 0.0;
    double truckPricePerGallon = 0.0;
    double reeferPricePerGallon = 0.0;
};

// Every caller adds three hours to a computed trip duration.
inline constexpr double kTripBufferHours = 3.0;

TripFigures computeTripFigures(double emptyMiles, double loadedMiles, double linehaul, double fuelSurcharge,
                               double carrierPct, double payItemsTotal, double costItemsTotal);
TripHours computeTripHours(const QList<StopTiming>& stops, double netRevenue, double bufferHours);
TripHours computeTripHours(const QList<StopMoment>& stops, double netRevenue, double bufferHours);

QDateTime parseAppointment(const QString& text);
// A stop's timing from its texts: the latest time counts only with a window and when it parses,
// otherwise it equals the earliest.
StopTiming stopTimingFromTexts(const QString& stopType, const QString& earliest, bool hasWindow,
                               const QString& latest);
QString formatHoursText(const TripHours& hours);
QString formatNetPerHourText(const TripHours& hours);

bool isFuelPerGallonType(const QString& type);
FuelSummary summarizeFuelRows(const QList<FuelRow>& rows);
