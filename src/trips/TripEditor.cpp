#include "trips/TripEditor.h"

#include "common/Money.h"
#include "common/PayweekDate.h"
#include "common/TextLimits.h"
#include "data/TransactionScope.h"
#include "trips/StoredTripFigures.h"

#include <algorithm>

TripEditor::TripEditor(QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db) {}

TripEditor::StoredFigures TripEditor::storedFigures(const Values& values, const Lists& lists)
{
    double payTotal = 0.0;
    for (const TripWrites::ItemRow& item : lists.payItems)
        payTotal += item.amount;
    double costTotal = 0.0;
    for (const TripWrites::ItemRow& item : lists.costItems)
        costTotal += item.amount;
    StoredFigures stored;
    stored.figures = computeTripFigures(values.emptyMiles, values.loadedMiles, values.linehaul, values.fusu,
                                        values.carrierPct, payTotal, costTotal);
    // the file gives the stops back by their order (then as written): the hours count them so
    QList<TripWrites::StopRow> ordered = lists.stops;
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const TripWrites::StopRow& a, const TripWrites::StopRow& b) { return a.order < b.order; });
    QList<StopTiming> timings;
    timings.reserve(ordered.size());
    for (const TripWrites::StopRow& stop : std::as_const(ordered))
        timings << stopTimingFromTexts(stop.stopType, stop.earliestIso, stop.window, stop.latestIso);
    stored.hours = computeTripHours(timings, stored.figures.netRevenue, kTripBufferHours);
    return stored;
}

std::optional<TripEditor::Problem> TripEditor::checkValues(const TypedValues& typed, Values& values)
{
    values = Values();
    values.tripNumber = typed.tripNumber.trimmed();
    if (values.tripNumber.isEmpty())
        return Problem{QStringLiteral("Missing Trip #"), QStringLiteral("Trip # is required.")};
    if (values.tripNumber.size() > TextLimits::kTripNumber)
        return Problem{QStringLiteral("Trip # Too Long"),
                       QStringLiteral("Trip # may have at most %1 characters.").arg(TextLimits::kTripNumber)};
    const QString typedPayweek = typed.payweek.trimmed();
    if (typedPayweek.isEmpty())
        return Problem{QStringLiteral("Missing Payweek"), QStringLiteral("Payweek is required.")};
    // the year totals and reports read the year by position, so only MM/dd/yyyy is stored
    values.payweek = canonicalPayweek(typedPayweek);
    if (values.payweek.isEmpty())
        return Problem{QStringLiteral("Invalid Payweek"), invalidPayweekText(typedPayweek)};
    // a figure that overflows would be stored as infinity and spread into every total
    const QList<QPair<QString, QString>> figures{{QStringLiteral("Empty Miles"), typed.emptyMiles},
                                                 {QStringLiteral("Loaded Miles"), typed.loadedMiles},
                                                 {QStringLiteral("Linehaul"), typed.linehaul},
                                                 {QStringLiteral("FUSU"), typed.fusu},
                                                 {QStringLiteral("Carrier %"), typed.carrierPct}};
    for (const auto& figure : figures)
        if (!isStorableFigure(parseMoneyField(figure.second)))
            return Problem{QStringLiteral("Figure Too Large"),
                           figureTooLargeText(figure.first, figure.second)};
    values.emptyMiles = parseNumberField(typed.emptyMiles);
    values.loadedMiles = parseNumberField(typed.loadedMiles);
    values.carrierPct = parseNumberField(typed.carrierPct);
    values.linehaul = parseMoneyField(typed.linehaul);
    values.fusu = parseMoneyField(typed.fusu);
    return std::nullopt;
}

bool TripEditor::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void TripEditor::setLoaded(int tripId, const Values& values)
{
    m_tripId = tripId > 0 ? tripId : 0;
    m_values = values;
    m_lists = Lists();
    setChanged(false);
}

void TripEditor::markChanged()
{
    setChanged(true);
}

void TripEditor::setChanged(bool changed)
{
    if (m_changed == changed)
        return;
    m_changed = changed;
    emit changedStateChanged(changed);
}

bool TripEditor::readStops(QList<TripsRepository::StoredStop>& stops, QString& errorText)
{
    if (!TripsRepository::readStops(m_db, m_tripId, stops, errorText))
        return false;
    m_lists.stops.clear();
    for (const TripsRepository::StoredStop& stored : std::as_const(stops))
        m_lists.stops << stored.stop;
    return true;
}

bool TripEditor::readItems(const QString& table, QList<TripWrites::ItemRow>& items, QString& errorText)
{
    if (!TripsRepository::readItems(m_db, table, m_tripId, items, errorText))
        return false;
    (table == QLatin1String("trip_pay_items") ? m_lists.payItems : m_lists.costItems) = items;
    return true;
}

bool TripEditor::readFuelRows(QList<TripsRepository::StoredFuelRow>& rows, QString& errorText)
{
    if (!TripsRepository::readFuelRows(m_db, m_tripId, rows, errorText))
        return false;
    m_lists.fuelRows.clear();
    for (const TripsRepository::StoredFuelRow& row : std::as_const(rows))
        m_lists.fuelRows << row.fuel;
    return true;
}

bool TripEditor::save(const Values& values, const Lists& lists, StoredFigures& stored, QString& errorText)
{
    stored = storedFigures(values, lists);
    const QVariantList row = TripWrites::tripRowValues(values.tripNumber, values.payweek, values.emptyMiles,
                                                       values.loadedMiles, values.linehaul, values.fusu,
                                                       values.carrierPct, stored.figures, stored.hours);
    int id = m_tripId;
    // the trip row and its four lists are one change: any failure leaves all of them as they were
    TransactionScope transaction(m_db);
    errorText = transaction.errorText();
    bool saved = transaction.isActive();
    if (saved)
        saved = id <= 0 ? TripWrites::insertTrip(m_db, row, id, errorText)
                        : TripWrites::updateTrip(m_db, id, row, errorText);
    saved =
        saved && TripWrites::replaceStops(m_db, id, lists.stops, errorText) &&
        TripWrites::replaceItems(m_db, QStringLiteral("trip_pay_items"), id, lists.payItems, errorText) &&
        TripWrites::replaceItems(m_db, QStringLiteral("trip_cost_items"), id, lists.costItems, errorText) &&
        TripWrites::replaceFuelRows(m_db, id, lists.fuelRows, errorText) && transaction.commit(errorText);
    if (!saved) {
        transaction.rollback();
        return false;
    }
    m_tripId = id;
    m_values = values;
    m_lists = lists;
    setChanged(false);
    return true;
}

template <typename Write> bool TripEditor::writeList(Write write, QString& errorText)
{
    errorText.clear();
    if (!isOpen() || m_tripId <= 0) {
        errorText = QStringLiteral("No trip is loaded.");
        return false;
    }
    // a row that fails must not leave the trip's list half replaced; the stored totals follow the list,
    // or the trip list and the other pages show old ones
    TransactionScope transaction(m_db);
    errorText = transaction.errorText();
    const bool saved = transaction.isActive() && write() &&
                       StoredTripFigures::refreshStoredTotals(m_db, m_tripId, errorText) &&
                       transaction.commit(errorText);
    if (!saved)
        transaction.rollback();
    return saved;
}

bool TripEditor::saveStops(const QList<TripWrites::StopRow>& stops, QString& errorText)
{
    const bool saved =
        writeList([&] { return TripWrites::replaceStops(m_db, m_tripId, stops, errorText); }, errorText);
    if (saved)
        m_lists.stops = stops;
    return saved;
}

bool TripEditor::saveItems(const QString& table, const QList<TripWrites::ItemRow>& items, QString& errorText)
{
    const bool saved = writeList(
        [&] { return TripWrites::replaceItems(m_db, table, m_tripId, items, errorText); }, errorText);
    if (saved)
        (table == QLatin1String("trip_pay_items") ? m_lists.payItems : m_lists.costItems) = items;
    return saved;
}

bool TripEditor::saveFuelRows(const QList<TripWrites::ItemRow>& costItems, const QList<FuelRow>& rows,
                              QString& errorText)
{
    const bool saved = writeList(
        [&] {
            return TripWrites::replaceItems(m_db, QStringLiteral("trip_cost_items"), m_tripId, costItems,
                                            errorText) &&
                   TripWrites::replaceFuelRows(m_db, m_tripId, rows, errorText);
        },
        errorText);
    if (saved) {
        m_lists.costItems = costItems;
        m_lists.fuelRows = rows;
    }
    return saved;
}

bool TripEditor::remove(QString& errorText)
{
    TransactionScope transaction(m_db);
    if (!transaction.isActive()) {
        errorText = transaction.errorText();
        return false;
    }
    if (!TripsRepository::deleteTrip(m_db, m_tripId, errorText)) {
        transaction.rollback();
        return false;
    }
    if (!transaction.commit(errorText))
        return false;
    setLoaded(0, Values());
    return true;
}

void TripEditor::listSaved(const QString& status)
{
    emit rowsStored(m_tripId);
    emit statusMessage(status);
    emit dataChanged();
}
