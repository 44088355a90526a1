/*
 * Keeps one trip in memory as a row of values, four lists and a fingerprint of the stored row, and
 * moves them between the form and the database. Typed text passes through checkValues into Values;
 * save then writes the row and all lists, while saveStops, saveItems and saveFuelRows go through
 * writeList, which replaces lists and refreshes the stored totals. Each write runs in a
 * transaction, and the members follow only after the commit, so a failed write leaves them
 * matching what was there before. setLoaded empties the lists and the fingerprint, so the read
 * methods have to run after it.
 */
#include "trips/TripEditor.h"

#include "common/Money.h"
#include "common/PayweekDate.h"
#include "common/TextLimits.h"
#include "data/RowRevision.h"
#include "data/TransactionScope.h"
#include "trips/StoredTripFigures.h"

#include <algorithm>

TripEditor::TripEditor(QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db) {}

// Sums the two item lists, derives the money and mile figures, and only then the hours, because
// the net per hour needs the net revenue of the first step. It touches no member and no database,
// so it can be called for values that are not saved yet.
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
    // The sort has to be stable: stops with the same order number keep their place in the list.
    // computeTripHours takes the first dated shipper and the last dated receiver, so the sequence
    // decides which stops count.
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

// Checks the fields one after another and returns the first problem. By then values is already
// reset and partly filled, so it may be used only when nullopt comes back.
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
    // An empty canonical form is the sign that the text could not be read as a payweek; the
    // message quotes the text as typed.
    if (values.payweek.isEmpty())
        return Problem{QStringLiteral("Invalid Payweek"), invalidPayweekText(typedPayweek)};
    // a figure that overflows would be stored as infinity and spread into every total; one that is no
    // number must not be stored as 0
    const QList<std::pair<QString, std::pair<const QString*, double*>>> figures{
        {QStringLiteral("Empty Miles"), {&typed.emptyMiles, &values.emptyMiles}},
        {QStringLiteral("Loaded Miles"), {&typed.loadedMiles, &values.loadedMiles}},
        {QStringLiteral("Linehaul"), {&typed.linehaul, &values.linehaul}},
        {QStringLiteral("FUSU"), {&typed.fusu, &values.fusu}},
        {QStringLiteral("Carrier %"), {&typed.carrierPct, &values.carrierPct}}};
    // Each entry points into typed and values, so a figure that reads well lands directly in its
    // field. The order of the table decides which of several bad figures is reported.
    for (const auto& figure : figures)
        if (std::optional<Problem> problem =
                readFigure(figure.first, *figure.second.first, *figure.second.second))
            return problem;
    return std::nullopt;
}

std::optional<TripEditor::Problem> TripEditor::readFigure(const QString& fieldName, const QString& text,
                                                          double& value)
{
    QString errorText;
    if (readTypedFigure(fieldName, text, value, errorText))
        return std::nullopt;
    return Problem{refusedFigureTitle(text), errorText};
}

bool TripEditor::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

// Any id of 0 or below becomes 0, the mark of a new trip that save will insert. The old trip's
// lists and fingerprint go too, or they would be compared and shown under the new id.
void TripEditor::setLoaded(int tripId, const Values& values)
{
    m_tripId = tripId > 0 ? tripId : 0;
    m_values = values;
    m_lists = Lists();
    m_revision.clear();
    setChanged(false);
}

// False means only that the stored payweeks could not be read. True with an invalid usual means
// there is nothing to suggest.
bool TripEditor::usualPayweekDate(const QString& payweek, QDate& usual, QString& errorText)
{
    usual = QDate();
    QStringList payweeks;
    if (!TripsRepository::listPayweeks(m_db, payweeks, errorText))
        return false;
    const QDate typed = parsePayweekDate(payweek);
    const int weekday = usualPayweekWeekday(payweeks);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and a weekday of 0 or less means no usual
    // day. With a typed Wednesday (3) and a usual Friday (5), the days differ and the nearest
    // Friday is proposed.
    if (typed.isValid() && weekday > 0 && typed.dayOfWeek() != weekday)
        usual = nearestOnWeekday(typed, weekday);
    return true;
}

// A new trip has no row, so an empty fingerprint counts as success; checkRevision then lets the
// save go on without comparing.
bool TripEditor::readRevision(QString& errorText)
{
    m_revision.clear();
    if (m_tripId <= 0)
        return true;
    return RowRevision::read(m_db, QStringLiteral("trips"), QStringLiteral("id"), m_tripId, m_revision,
                             errorText);
}

// Saved means here that the write may go ahead, not that anything was written. Overwrite lifts
// only the Changed case: a row that is gone fails either way, as there is nothing left to update.
TripEditor::SaveResult TripEditor::checkRevision(WhenChanged whenChanged, QString& errorText)
{
    // a trip whose row could not be read when loaded has nothing to compare with
    if (m_tripId <= 0 || m_revision.isEmpty())
        return SaveResult::Saved;
    switch (RowRevision::check(m_db, QStringLiteral("trips"), QStringLiteral("id"), m_tripId, m_revision,
                               errorText)) {
    case RowRevision::State::Same:
        return SaveResult::Saved;
    case RowRevision::State::Changed:
        return whenChanged == WhenChanged::Overwrite ? SaveResult::Saved : SaveResult::ChangedElsewhere;
    case RowRevision::State::Gone:
        errorText = QStringLiteral("Trip ID %1 no longer exists in trips.db.").arg(m_tripId);
        return SaveResult::Failed;
    case RowRevision::State::Failed:
        break;
    }
    return SaveResult::Failed;
}

void TripEditor::markChanged()
{
    setChanged(true);
}

// Emits only when the state flips, so repeated calls of markChanged while the driver types give
// one signal.
void TripEditor::setChanged(bool changed)
{
    if (m_changed == changed)
        return;
    m_changed = changed;
    emit changedStateChanged(changed);
}

// The caller gets the full stored rows, while m_lists keeps just the stop part of each. When the
// read fails, the list held before stays.
bool TripEditor::readStops(QList<TripsRepository::StoredStop>& stops, QString& errorText)
{
    if (!TripsRepository::readStops(m_db, m_tripId, stops, errorText))
        return false;
    m_lists.stops.clear();
    for (const TripsRepository::StoredStop& stored : std::as_const(stops))
        m_lists.stops << stored.stop;
    return true;
}

// Any table name other than trip_pay_items is kept as the cost items, so the caller must pass one
// of the two names exactly.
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

TripEditor::SaveResult TripEditor::save(const Values& values, const Lists& lists, StoredFigures& stored,
                                        QString& errorText, WhenChanged whenChanged)
{
    stored = storedFigures(values, lists);
    const QVariantList row = TripWrites::tripRowValues(values.tripNumber, values.payweek, values.emptyMiles,
                                                       values.loadedMiles, values.linehaul, values.fusu,
                                                       values.carrierPct, stored.figures, stored.hours);
    // Works on a copy of the id. A new trip's id reaches m_tripId only after the commit, so after
    // a failed save the trip is still new and the next try inserts it again.
    int id = m_tripId;
    // the trip row and its four lists are one change: any failure leaves all of them as they were
    TransactionScope transaction(m_db);
    errorText = transaction.errorText();
    if (!transaction.isActive())
        return SaveResult::Failed;
    // another window or program wrote the row since it was loaded: never overwrite it unasked
    const SaveResult current = checkRevision(whenChanged, errorText);
    if (current != SaveResult::Saved) {
        transaction.rollback();
        return current;
    }
    QByteArray revision;
    bool saved = id <= 0 ? TripWrites::insertTrip(m_db, row, id, errorText)
                         : TripWrites::updateTrip(m_db, id, row, errorText);
    // The chain stops at the first failure, and the commit comes last. The fingerprint is read
    // after the row is written but before the commit, so it describes this save's row and not one
    // written by somebody else just afterwards.
    saved =
        saved && TripWrites::replaceStops(m_db, id, lists.stops, errorText) &&
        TripWrites::replaceItems(m_db, QStringLiteral("trip_pay_items"), id, lists.payItems, errorText) &&
        TripWrites::replaceItems(m_db, QStringLiteral("trip_cost_items"), id, lists.costItems, errorText) &&
        TripWrites::replaceFuelRows(m_db, id, lists.fuelRows, errorText) &&
        RowRevision::read(m_db, QStringLiteral("trips"), QStringLiteral("id"), id, revision, errorText) &&
        transaction.commit(errorText);
    if (!saved) {
        transaction.rollback();
        return SaveResult::Failed;
    }
    m_tripId = id;
    m_values = values;
    m_lists = lists;
    m_revision = revision;
    setChanged(false);
    return SaveResult::Saved;
}

// Runs the caller's write inside a transaction, then refreshes the totals, which must come second
// because they are drawn from the new list. The caller updates m_lists itself when true comes
// back.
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
    if (!transaction.isActive())
        return false;
    // the totals rewrite the trip row: a row that was as loaded stays known as ours, one changed
    // elsewhere keeps its old fingerprint so that the next save of the form still asks
    const bool asLoaded = checkRevision(WhenChanged::Refuse, errorText) == SaveResult::Saved;
    // A changed or missing row does not by itself stop a list write, so the text checkRevision may
    // have left is dropped and errorText speaks only of the steps below.
    errorText.clear();
    QByteArray revision;
    const bool saved = write() && StoredTripFigures::refreshStoredTotals(m_db, m_tripId, errorText) &&
                       RowRevision::read(m_db, QStringLiteral("trips"), QStringLiteral("id"), m_tripId,
                                         revision, errorText) &&
                       transaction.commit(errorText);
    if (!saved) {
        transaction.rollback();
        return false;
    }
    // An empty fingerprint stays empty: filling it here would make later saves compare with a row
    // that the form was never matched against.
    if (asLoaded && !m_revision.isEmpty())
        m_revision = revision;
    return true;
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
    // Both lists are replaced in one write, so a failure in either rolls back both and the cost
    // items cannot drift from the fuel rows they mirror.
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
    // Forgets the trip only after the commit. With the id back at 0, a later save inserts a new
    // row instead of updating the deleted one.
    setLoaded(0, Values());
    return true;
}

void TripEditor::listSaved(const QString& status)
{
    emit rowsStored(m_tripId);
    emit statusMessage(status);
    emit dataChanged();
}
