/*
 * Turns the text of a CSV or TSV file into trips, settlement lines or fuel purchases and stores
 * them in the database. Text is decoded and squared into a table, readRows turns each table row
 * into an import row that carries its own problem text, dryRun gives each import row a verdict
 * against what is stored, and apply writes the rows it takes. The rows, their checks and the write
 * flags are parallel lists, so an index means the same row in all three. Duplicates are found by
 * text keys, built by the same functions for stored and for incoming rows. The dry run adds the
 * keys of accepted rows as it goes, so row order matters. apply repeats the dry run inside its
 * transaction and goes by that result.
 */
#include "csvimport/CsvImportRepository.h"

#include "common/FuelKinds.h"
#include "common/Money.h"
#include "common/PayweekDate.h"
#include "common/TextLimits.h"
#include "data/DatabaseBackups.h"
#include "data/DatabaseChecks.h"
#include "data/DatabaseLocator.h"
#include "data/DatabaseSchema.h"
#include "data/SqlDialect.h"
#include "data/TransactionScope.h"
#include "trips/StoredTripFigures.h"
#include "trips/TripFigures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace CsvImportRepository {
namespace {

// Returns false in every case, so a caller can report an error and leave with a single return.
bool fail(const QSqlQuery& query, QString& errorText)
{
    errorText = query.lastError().text();
    return false;
}

// The error text is touched only when the prepare fails, because the right side of the or runs
// only then. The run helper below works the same way.
bool prepare(QSqlQuery& query, const QString& sql, QString& errorText)
{
    return query.prepare(sql) || fail(query, errorText);
}

bool run(QSqlQuery& query, const QVariantList& values, QString& errorText)
{
    // Values are bound by position, so their order in the list must be the order of the question
    // marks in the SQL. One prepared query can be run again and again with a new list for each
    // row.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec() || fail(query, errorText);
}

// an empty text is stored as '', never as NULL, as the Trips page stores a stop
QString storedText(const QString& text)
{
    // Qt binds a null QString as SQL NULL, but an empty one that is not null as ''. That is why
    // the test is isNull and not isEmpty.
    return text.isNull() ? QStringLiteral("") : text;
}

// Amounts are compared as text with two decimals, so 12.5 and 12.50 give the same key, and noise
// in the last bits of a double cannot make two equal amounts look different.
QString moneyKey(double value)
{
    return formatFixed(value, 2);
}

// The line break keeps the two parts apart: without it trip 12 with a payweek text starting in 3
// would run together with trip 123. The payweek must already be in its canonical form, since it is
// compared letter by letter.
QString tripKey(const QString& tripNo, const QString& payweek)
{
    return tripNo.trimmed() + QLatin1Char('\n') + payweek;
}

// The name is compared without regard to case or outer blanks, so " Insurance" and "insurance"
// match. The kind goes in as given, so callers must pass it in lower case: the loading query
// lowers it and readLineKind sets lower-case words.
QString lineKey(const QString& payweek, const QString& kind, const QString& name, double amount)
{
    return payweek + QLatin1Char('\n') + kind + QLatin1Char('\n') + name.trimmed().toLower() +
           QLatin1Char('\n') + moneyKey(amount);
}

// The trip comes first, so the same fill on two trips is no duplicate. Gallons count to three
// decimals and cost to two. Neither date nor discount is part of the key, so two fills of one trip
// with equal product, gallons and cost count as the same purchase.
QString fuelKey(int tripId, const QString& type, double gallons, double cost)
{
    return QString::number(tripId) + QLatin1Char('\n') + type.toLower() + QLatin1Char('\n') +
           formatFixed(gallons, 3) + QLatin1Char('\n') + moneyKey(cost);
}

// The first day a trip's stops start and the last day they end, for finding the trip of a purchase; the
// instants tell apart two trips of one day.
struct TripSpan
{
    int id = 0;
    QString tripNo;
    QDate first;
    QDate last;
    QDateTime start;
    QDateTime end;
};

// Folds the stops of each trip into one span with a single query instead of one query per trip.
// The spans are what tripsCovering and nearestTrips search for the trip of a fuel purchase.
bool loadTripSpans(QSqlDatabase& db, QList<TripSpan>& spans, QString& errorText)
{
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("SELECT s.trip_id, s.appt, COALESCE(s.has_appointment_window, 0), "
                           "COALESCE(s.appt_latest, ''), TRIM(COALESCE(t.trip_no, '')) FROM trip_stops s "
                           "JOIN trips t ON t.id = s.trip_id ORDER BY s.trip_id")))
        return fail(query, errorText);
    // Holds the position of each trip's span in the list rather than a pointer to it, because a
    // later append may move the spans in memory.
    QHash<int, int> index;
    while (query.next()) {
        const int id = query.value(0).toInt();
        const StopTiming timing = stopTimingFromTexts(QString(), query.value(1).toString(),
                                                      query.value(2).toInt() != 0, query.value(3).toString());
        // A stop without a readable time adds nothing. A trip whose stops all lack one gets no
        // span, so a purchase can reach it by its trip number or by the driver's choice but not by
        // date.
        if (!timing.earliest.isValid())
            continue;
        // A window that ends before it begins is treated as ending at its start, so a span cannot
        // end before it starts. With an earliest time of 08:00 and a latest of 06:00, the stop
        // ends at 08:00.
        const QDateTime latest = std::max(timing.latest, timing.earliest);
        auto it = index.find(id);
        if (it == index.end()) {
            it = index.insert(id, int(spans.size()));
            spans.append({id, query.value(4).toString(), timing.earliest.date(), latest.date(),
                          timing.earliest, latest});
        }
        // For a span appended just above, these four lines change nothing; for a later stop of the
        // same trip they widen it. Stops may therefore come in any order within a trip.
        TripSpan& span = spans[*it];
        span.first = std::min(span.first, timing.earliest.date());
        span.last = std::max(span.last, latest.date());
        span.start = std::min(span.start, timing.earliest);
        span.end = std::max(span.end, latest);
    }
    return true;
}

// What the row checks compare against. loadStoredState fills just the members its kind of import
// needs and leaves the others empty. The checks then add to the keys and the APR payweeks, so one
// state serves one pass over the rows and must not be reused for a second.
struct StoredState
{
    QHash<QString, QList<int>> tripIds; // trimmed trip number: its trips, oldest first
    QSet<QString> keys;                 // the duplicate keys of what is stored
    // Payweeks that have a row in settlement_meta. An APR is a duplicate by payweek alone,
    // whatever its rate.
    QSet<QString> aprPayweeks;
    QList<TripSpan> spans;
    // Every stored trip, with or without stop times, so that a trip picked by the driver can be
    // confirmed even when it has no span.
    QSet<int> allTripIds;
};

// Builds the keys with the same functions the row checks use. A change to how a key is put
// together, or to how a value is normalized before it goes in, has to hold on both sides, or
// stored rows stop being recognized as duplicates.
bool loadStoredState(QSqlDatabase& db, Kind kind, StoredState& state, QString& errorText)
{
    QSqlQuery query(db);
    switch (kind) {
    case Kind::Trips:
        if (!query.exec(
                QStringLiteral("SELECT TRIM(COALESCE(trip_no,'')), TRIM(COALESCE(payweek,'')) FROM trips")))
            return fail(query, errorText);
        while (query.next()) {
            // When the stored payweek cannot be put into canonical form, its own text goes into
            // the key. Otherwise all such trips would share an empty payweek, and those with equal
            // trip numbers would fall together.
            const QString payweek = canonicalPayweek(query.value(1).toString());
            state.keys.insert(
                tripKey(query.value(0).toString(), payweek.isEmpty() ? query.value(1).toString() : payweek));
        }
        return true;
    case Kind::SettlementLines:
        if (!query.exec(
                QStringLiteral("SELECT TRIM(COALESCE(settlement_date,'')), LOWER(TRIM(COALESCE(kind,''))), "
                               "COALESCE(name,''), amount FROM settlement_non_trip_items")))
            return fail(query, errorText);
        while (query.next())
            state.keys.insert(lineKey(canonicalPayweek(query.value(0).toString()), query.value(1).toString(),
                                      query.value(2).toString(), storedNumber(query.value(3))));
        if (!query.exec(QStringLiteral("SELECT TRIM(COALESCE(settlement_date,'')) FROM settlement_meta")))
            return fail(query, errorText);
        while (query.next())
            state.aprPayweeks.insert(canonicalPayweek(query.value(0).toString()));
        return true;
    case Kind::FuelPurchases:
        break;
    }
    // The order by id is what puts the trips of one number oldest first in tripIds.
    if (!query.exec(QStringLiteral("SELECT TRIM(COALESCE(trip_no,'')), id FROM trips ORDER BY id ASC")))
        return fail(query, errorText);
    while (query.next()) {
        state.tripIds[query.value(0).toString()] << query.value(1).toInt();
        state.allTripIds.insert(query.value(1).toInt());
    }
    if (!query.exec(QStringLiteral("SELECT trip_id, item_type, cost, gallons FROM trip_detail_items WHERE "
                                   "LOWER(TRIM(COALESCE(group_name,''))) = 'fuel'")))
        return fail(query, errorText);
    // The query returns cost before gallons while fuelKey takes gallons before cost, hence column
    // 3 ahead of column 2. The stored type is normalized first so that it can match the product
    // type given to a file's row.
    while (query.next())
        state.keys.insert(fuelKey(query.value(0).toInt(),
                                  FuelCostItems::normalizeFuelItemType(query.value(1).toString()),
                                  storedNumber(query.value(3)), storedNumber(query.value(2))));
    return loadTripSpans(db, state.spans, errorText);
}

// false: the check is final (refused), and the row adds no key
bool refuse(RowCheck& check, const QString& reason)
{
    check.verdict = Verdict::Refused;
    check.reason = reason;
    return false;
}

// Returns nothing, unlike refuse: a duplicate is not final. Its check goes on and still hands over
// its key, because the row may yet be written if the user chose to add duplicates.
void markDuplicate(RowCheck& check, const QString& reason)
{
    check.verdict = Verdict::Duplicate;
    check.reason = reason;
}

// Returns true when key holds a key for checkRow to add, which is so for new rows and duplicates
// alike. A duplicate can be told from the verdict, not from the return value; checkLine and
// checkFuel keep the same rule.
bool checkTrip(const ImportRow& row, const StoredState& state, RowCheck& check, QString& key)
{
    if (row.tripNo.trimmed().isEmpty())
        return refuse(check, QStringLiteral("Trip # is blank."));
    if (row.payweek.isEmpty())
        return refuse(check, QStringLiteral("Payweek is blank."));
    key = tripKey(row.tripNo, row.payweek);
    if (state.keys.contains(key))
        markDuplicate(check, QStringLiteral("trip %1 of payweek %2").arg(row.tripNo.trimmed(), row.payweek));
    return true;
}

// an APR is one a payweek, kept apart from the keys
bool checkLine(const ImportRow& row, StoredState& state, RowCheck& check, QString& key)
{
    if (row.payweek.isEmpty())
        return refuse(check, QStringLiteral("Payweek is blank."));
    // The payweek is added after the test, so of two APR rows for one payweek in the same file the
    // first can be new and the second is a duplicate. False is returned here because no key was
    // built, not because the row is refused.
    if (row.lineKind == QLatin1String("apr")) {
        if (state.aprPayweeks.contains(row.payweek))
            markDuplicate(check, QStringLiteral("the APR of payweek %1").arg(row.payweek));
        state.aprPayweeks.insert(row.payweek);
        return false;
    }
    if (row.name.trimmed().isEmpty())
        return refuse(check, QStringLiteral("Name is blank."));
    key = lineKey(row.payweek, row.lineKind, row.name, row.amount);
    if (state.keys.contains(key))
        markDuplicate(check,
                      QStringLiteral("%1 %2 of %3 in payweek %4")
                          .arg(row.name.trimmed(), row.lineKind, formatMoney(row.amount), row.payweek));
    return true;
}

// the trips on the road on the date, of those among (any trip where among is empty)
QList<const TripSpan*> tripsCovering(const StoredState& state, const QDate& date, const QList<int>& among)
{
    // The result points into state.spans, so that list must not change while the pointers are in
    // use. An invalid date gives an empty result. An empty among means any trip, so a caller with
    // no candidates must not pass its empty list expecting none back.
    QList<const TripSpan*> covering;
    if (date.isValid())
        for (const TripSpan& span : state.spans)
            if (span.first <= date && date <= span.last && (among.isEmpty() || among.contains(span.id)))
                covering << &span;
    return covering;
}

// of trips on the road that day, those whose stops hold the purchase's time; all of them without a time
QList<const TripSpan*> narrowByTime(const QList<const TripSpan*>& covering, const QDateTime& when)
{
    // A single trip is returned even when the time lies outside its stops, since there is nothing
    // to tell it apart from.
    if (!when.isValid() || covering.size() < 2)
        return covering;
    QList<const TripSpan*> holding;
    for (const TripSpan* span : covering)
        if (span->start <= when && when <= span->end)
            holding << span;
    // When no span holds the time, the full list goes back, so the driver is offered all trips of
    // that day instead of none.
    return holding.isEmpty() ? covering : holding;
}

QString spanLabel(const TripSpan& span, const QString& distance)
{
    // Builds labels such as "trip 4711, 01/05–01/07, 3 h before". A trip without a number is shown
    // by its id, and a trip of one day shows that day once.
    const QString number = span.tripNo.isEmpty() ? QStringLiteral("ID %1").arg(span.id) : span.tripNo;
    const QString days = span.first == span.last
                             ? span.first.toString(QStringLiteral("MM/dd"))
                             : span.first.toString(QStringLiteral("MM/dd")) + QStringLiteral("–") +
                                   span.last.toString(QStringLiteral("MM/dd"));
    return distance.isEmpty() ? QStringLiteral("trip %1, %2").arg(number, days)
                              : QStringLiteral("trip %1, %2, %3").arg(number, days, distance);
}

QString distanceText(qint64 seconds, bool before)
{
    // Hours are rounded up, so one second reads as 1 h and 3601 seconds as 2 h. From 48 hours on
    // the text gives days rounded to the nearest: 59 hours is (59 + 12) / 24 = 2 days, 60 hours is
    // 72 / 24 = 3 days.
    const qint64 hours = (std::abs(seconds) + 3599) / 3600;
    const QString amount =
        hours < 48 ? QStringLiteral("%1 h").arg(hours) : QStringLiteral("%1 days").arg((hours + 12) / 24);
    return amount + (before ? QStringLiteral(" before") : QStringLiteral(" after"));
}

// the trips of the nearest dates: the last to end before the purchase and the first to start after it
QList<TripChoice> nearestTrips(const StoredState& state, const QDateTime& when)
{
    // One pass finds the latest end at or before the purchase and the earliest start after it. A
    // trip that is under way at that moment fits neither side. The result holds up to two choices,
    // and none when no trip lies on either side.
    const TripSpan* before = nullptr;
    const TripSpan* after = nullptr;
    for (const TripSpan& span : state.spans) {
        if (span.end <= when && (!before || span.end > before->end))
            before = &span;
        if (span.start > when && (!after || span.start < after->start))
            after = &span;
    }
    QList<TripChoice> choices;
    if (before)
        choices << TripChoice{before->id, spanLabel(*before, distanceText(before->end.secsTo(when), true))};
    if (after)
        choices << TripChoice{after->id, spanLabel(*after, distanceText(when.secsTo(after->start), false))};
    return choices;
}

QList<TripChoice> choicesOf(const QList<const TripSpan*>& spans)
{
    QList<TripChoice> choices;
    for (const TripSpan* span : spans)
        choices << TripChoice{span->id, spanLabel(*span, QString())};
    return choices;
}

// waiting for the driver's click: not refused, and the row adds no key
bool waitForChoice(RowCheck& check, const QString& reason, const QList<TripChoice>& choices)
{
    // ChooseTrip differs from a refusal in that the row can still be stored: once the driver picks
    // one of the choices, the pick comes back as chosenTripId and the row is checked again.
    check.verdict = Verdict::ChooseTrip;
    check.reason = reason;
    check.choices = choices;
    return false;
}

// The purchase's trip: the one the driver chose; else by its number, the date telling apart trips of one
// number; else the one trip on the road at the time, never a guess. 0 with check final when none is.
int tripOfPurchase(const ImportRow& row, const StoredState& state, RowCheck& check)
{
    // The driver's pick goes before the trip number and the date. It is looked up again because
    // the trip may have been deleted between the click and this check, and the dry run inside
    // apply takes the same path.
    if (row.chosenTripId != 0) {
        if (state.allTripIds.contains(row.chosenTripId))
            return row.chosenTripId;
        refuse(check, QStringLiteral("The trip chosen for this purchase is no longer stored."));
        return 0;
    }
    const QString tripNo = row.tripNo.trimmed();
    const QList<int> numbered = tripNo.isEmpty() ? QList<int>() : state.tripIds.value(tripNo);
    // A number that belongs to exactly one trip settles it without a look at the date. A purchase
    // made the day after the last stop still goes to that trip.
    if (numbered.size() == 1)
        return numbered.first();
    const QDate date = parsePayweekDate(row.date);
    // Noon stands in for a missing time, and only to measure how far the neighbouring trips are.
    const QDateTime when(date, row.time.isEmpty() ? QTime(12, 0) : QTime::fromString(row.time, Qt::ISODate));
    // Stays invalid without a time of its own, so narrowByTime leaves the list alone. Passing the
    // assumed noon instead would pick between two trips of one day on a made-up time.
    const QDateTime exact = row.time.isEmpty() ? QDateTime() : when;
    if (numbered.size() > 1) {
        const QList<const TripSpan*> covering = narrowByTime(tripsCovering(state, date, numbered), exact);
        if (covering.size() == 1)
            return covering.first()->id;
        // When none of the trips with this number was on the road that day, the choices offered
        // are the nearest of all trips, not just of those with the number.
        waitForChoice(check,
                      QStringLiteral("%1 trips have trip number %2 and the date %3 does not tell which.")
                          .arg(numbered.size())
                          .arg(tripNo, row.date),
                      covering.isEmpty() ? nearestTrips(state, when) : choicesOf(covering));
        return 0;
    }
    // a unit number or no number: the trip on the road that day
    const QList<const TripSpan*> covering = narrowByTime(tripsCovering(state, date, {}), exact);
    if (covering.size() == 1)
        return covering.first()->id;
    if (covering.size() > 1) {
        waitForChoice(check, QStringLiteral("%1 trips have stops on %2.").arg(covering.size()).arg(row.date),
                      choicesOf(covering));
        return 0;
    }
    const QString none =
        tripNo.isEmpty() ? QStringLiteral("No trip has stops on %1.").arg(row.date)
                         : QStringLiteral("No trip %1, and no trip has stops on %2.").arg(tripNo, row.date);
    // With no trip on either side there is nothing to click, so the row is refused; otherwise it
    // waits for a choice.
    const QList<TripChoice> nearest = nearestTrips(state, when);
    if (nearest.isEmpty())
        refuse(check, none + QStringLiteral(" Import the trips first or give the trip number."));
    else
        waitForChoice(check, none + QStringLiteral(" Choose its trip."), nearest);
    return 0;
}

bool checkFuel(const ImportRow& row, const StoredState& state, RowCheck& check, QString& key)
{
    const int id = tripOfPurchase(row, state, check);
    // Zero means no trip was settled. tripOfPurchase has then already set the verdict and the
    // reason, so nothing is added here.
    if (id == 0)
        return false;
    // writeFuel takes the trip from this field, not from the row, so it must be set for every
    // purchase that may be written, duplicates included.
    check.tripId = id;
    key = fuelKey(id, row.product, row.gallons, row.cost);
    if (state.keys.contains(key)) {
        const QString tripNo = row.tripNo.trimmed();
        markDuplicate(check, QStringLiteral("%1, %2 gal, %3 on trip %4")
                                 .arg(row.product, formatFixed(row.gallons, 3), formatMoney(row.cost),
                                      tripNo.isEmpty() ? QStringLiteral("ID %1").arg(id) : tripNo));
    }
    return true;
}

RowCheck checkRow(Kind kind, const ImportRow& row, StoredState& state)
{
    RowCheck check; // a duplicate's reason names what it matches
    // A problem found while the cells were read ends the check at once. The stored data is not
    // consulted, and the row's key is not added, so a later correct row with the same values is
    // not held to be its duplicate.
    if (!row.problem.isEmpty()) {
        refuse(check, row.problem);
        return check;
    }
    QString key;
    // Set by the check of the kind; it stays false for refused rows, for APR lines and for
    // purchases waiting for a trip, none of which may add a key.
    bool keyed = false;
    switch (kind) {
    case Kind::Trips:
        keyed = checkTrip(row, state, check, key);
        break;
    case Kind::SettlementLines:
        keyed = checkLine(row, state, check, key);
        break;
    case Kind::FuelPurchases:
        keyed = checkFuel(row, state, check, key);
        break;
    }
    // a second row of the same file with the same key matches the first
    if (keyed)
        state.keys.insert(key);
    return check;
}

// Runs before any stored rows are read, in a preview as well as in an apply, because the queries
// that follow name these tables and their columns. Only the statements that statementsToRun hands
// back are executed.
bool ensureTables(QSqlDatabase& db, QString& errorText)
{
    QStringList statements{DatabaseSchema::importTripDetailItemsStatements().value(0),
                           DatabaseSchema::importLogTableStatement()};
    statements << DatabaseSchema::importLogIndexStatements(false);
    QStringList toRun;
    if (!DatabaseSchema::statementsToRun(db, statements, toRun, errorText))
        return false;
    for (const QString& statement : std::as_const(toRun)) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return fail(query, errorText);
    }
    QString upgradeError;
    if (!DatabaseSchema::upgradeTripStops(db, upgradeError)) {
        errorText = upgradeError;
        return false;
    }
    return true;
}

// The figures of the import as one compact JSON object for the history row. The refused count
// includes purchases still waiting for their trip, as apply counts them.
QByteArray countsJson(const ApplyResult& result)
{
    QJsonObject counts;
    counts.insert(QStringLiteral("added"), result.added);
    counts.insert(QStringLiteral("duplicates_added"), result.duplicatesAdded);
    counts.insert(QStringLiteral("duplicates_skipped"), result.duplicatesSkipped);
    counts.insert(QStringLiteral("refused"), result.refused);
    counts.insert(QStringLiteral("trips_updated"), result.tripsUpdated);
    return QJsonDocument(counts).toJson(QJsonDocument::Compact);
}

// "yyyy-MM-ddTHH:mm:ss" read by hand: the stored form of every stop time, and the exporter's.
bool readIsoStopTime(const QString& text, QDate& date, QTime& time)
{
    // The length and the five separators are checked first, so the fixed positions used below are
    // within the text.
    if (text.size() != 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-') ||
        text.at(10) != QLatin1Char('T') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return false;
    // The digits are tested one by one because toInt would also take a sign or a blank, such as
    // "+5" for a month.
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!text.at(i).isDigit())
            return false;
    // isDigit is true for the digits of other scripts as well, so the conversions still need their
    // own check.
    bool ok[6] = {};
    const int y = QStringView(text).mid(0, 4).toInt(&ok[0]);
    const int mo = QStringView(text).mid(5, 2).toInt(&ok[1]);
    const int d = QStringView(text).mid(8, 2).toInt(&ok[2]);
    const int h = QStringView(text).mid(11, 2).toInt(&ok[3]);
    const int mi = QStringView(text).mid(14, 2).toInt(&ok[4]);
    const int se = QStringView(text).mid(17, 2).toInt(&ok[5]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5]))
        return false;
    // Digits in the right places can still be no date or time: February 30 and 24:00:00 end here
    // as invalid. Both outputs are written before the result is known, so callers must not use
    // them after false.
    date = QDate(y, mo, d);
    time = QTime(h, mi, se);
    return date.isValid() && time.isValid();
}

// Stop times as the instants the Trips page computes with (local time), at one time-zone lookup per
// day instead of one per stop: a day whose offset is the same at its start and its end has one offset;
// a day of a clock change goes the slow way.
class StopInstants
{
public:
    // For an ordinary day the result is in UTC. At an offset of -21600 seconds, 08:00 becomes
    // 08:00 UTC plus 21600 seconds, which is 14:00 UTC and the same instant. Use it for comparing
    // and for differences, not for display or for the local day. Text in another form goes to
    // parseAppointment.
    QDateTime instant(const QString& text)
    {
        QDate date;
        QTime time;
        if (!readIsoStopTime(text, date, time))
            return parseAppointment(text);
        auto it = m_offsets.constFind(date.toJulianDay());
        if (it == m_offsets.constEnd()) {
            // The offsets at the first and last second of the day are compared. If they differ,
            // the day is marked and each of its times is resolved on its own by the time zone.
            const int start = QDateTime(date, QTime(0, 0)).offsetFromUtc();
            const int end = QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
            it = m_offsets.insert(date.toJulianDay(), start == end ? start : kChanging);
        }
        if (*it == kChanging)
            return QDateTime(date, time);
        return QDateTime(date, time, Qt::UTC).addSecs(-*it);
    }
    // Without a window, or with a latest time that cannot be read, the latest is the earliest, so
    // a plain appointment is a window of no length.
    StopTiming timing(const StopEntry& stop)
    {
        StopTiming result;
        result.stopType = stop.type;
        result.hasWindow = stop.hasWindow;
        result.earliest = stop.appt.isEmpty() ? QDateTime() : instant(stop.appt);
        const QDateTime latest =
            stop.hasWindow && !stop.latest.isEmpty() ? instant(stop.latest) : QDateTime();
        result.latest = stop.hasWindow && latest.isValid() ? latest : result.earliest;
        return result;
    }

private:
    // The smallest int serves as the mark because no real offset from UTC comes near it.
    static constexpr int kChanging = std::numeric_limits<int>::min();
    QHash<qint64, int> m_offsets;
};

// Inserts each flagged trip with its stops, pay items and cost items. It opens no transaction of
// its own and stops at the first error, so the caller must roll back to avoid half a trip. The
// four statements are prepared once and run again for each row.
bool writeTrips(QSqlDatabase& db, const QList<ImportRow>& rows, const QList<bool>& write, QString& errorText)
{
    QSqlQuery trip(db), stop(db), pay(db), cost(db);
    const SqlDialect dialect = SqlDialect::of(db);
    if (!prepare(trip,
                 QStringLiteral(
                     "INSERT INTO trips (trip_no, payweek, empty_miles, loaded_miles, total_miles, "
                     "linehaul, fusu, carrier_pct, carrier_make, total_revenue, total_cost, net_revenue, "
                     "cpm, trip_hours, net_per_hour, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "?, ?, ?, ?, ?, ") +
                     dialect.currentTimestamp() + QStringLiteral(")") + dialect.returningId(),
                 errorText) ||
        !prepare(
            stop,
            QStringLiteral("INSERT INTO trip_stops (trip_id, stop_type, location_code, appt, stop_order, "
                           "has_appointment_window, appt_latest) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            errorText) ||
        !prepare(pay, QStringLiteral("INSERT INTO trip_pay_items (trip_id, name, amount) VALUES (?, ?, ?)"),
                 errorText) ||
        !prepare(cost, QStringLiteral("INSERT INTO trip_cost_items (trip_id, name, amount) VALUES (?, ?, ?)"),
                 errorText))
        return false;
    // Kept outside the loop so that all trips of the file share the offsets looked up for a day.
    StopInstants instants;
    for (int i = 0; i < rows.size(); ++i) {
        if (!write.at(i))
            continue;
        const ImportRow& row = rows.at(i);
        // what the Trips page stores on save: a new trip has no fuel rows, so its cost items stay as given
        const QList<FuelCostItems::CostTotal> costs =
            FuelCostItems::mirrorFuelIntoCostItems(row.costItems, {}, false);
        double payTotal = 0.0, costTotal = 0.0;
        for (const auto& item : row.payItems)
            payTotal += item.amount;
        for (const auto& item : costs)
            costTotal += item.amount;
        // Totals, revenue and rates are computed here from the row's inputs and item sums, not
        // read from the file. The hours come after this step because the net per hour needs the
        // net revenue.
        const TripFigures figures = computeTripFigures(row.emptyMiles, row.loadedMiles, row.linehaul,
                                                       row.fusu, row.carrierPct, payTotal, costTotal);
        QList<StopTiming> timings;
        for (const StopEntry& s : row.stops)
            timings << instants.timing(s);
        const TripHours hours = computeTripHours(timings, figures.netRevenue, kTripBufferHours);
        if (!run(trip,
                 {row.tripNo.trimmed(), row.payweek, row.emptyMiles, row.loadedMiles, figures.totalMiles,
                  row.linehaul, row.fusu, row.carrierPct, figures.carrierMake, figures.totalRevenue,
                  figures.totalCost, figures.netRevenue, figures.cpm, hours.hours, hours.netPerHour},
                 errorText))
            return false;
        // The new id has to be taken before the children are written, since each stop, pay item
        // and cost item refers to it.
        const QVariant id = dialect.newId(trip);
        // The stop order is the position in the row, counted from 0.
        for (int s = 0; s < row.stops.size(); ++s) {
            const StopEntry& entry = row.stops.at(s);
            // The last value is an empty text rather than a default QString, so a stop without a
            // window stores '' and not NULL.
            if (!run(stop,
                     {id, entry.type, storedText(entry.code), storedText(entry.appt), s,
                      entry.hasWindow ? 1 : 0,
                      entry.hasWindow ? storedText(entry.latest) : QString(QLatin1String(""))},
                     errorText))
                return false;
        }
        for (const auto& item : row.payItems)
            if (!run(pay, {id, item.name, item.amount}, errorText))
                return false;
        for (const auto& item : costs)
            if (!run(cost, {id, item.name, item.amount}, errorText))
                return false;
    }
    return true;
}

bool writeLines(QSqlDatabase& db, const QList<ImportRow>& rows, const QList<bool>& write, QString& errorText)
{
    QSqlQuery item(db), removeApr(db), apr(db);
    if (!prepare(item,
                 QStringLiteral(
                     "INSERT INTO settlement_non_trip_items (settlement_date, kind, name, amount) VALUES "
                     "(?, ?, ?, ?)"),
                 errorText) ||
        !prepare(removeApr,
                 QStringLiteral("DELETE FROM settlement_meta WHERE TRIM(COALESCE(settlement_date,'')) = ?"),
                 errorText) ||
        !prepare(apr, QStringLiteral("INSERT INTO settlement_meta (settlement_date, apr) VALUES (?, ?)"),
                 errorText))
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        if (!write.at(i))
            continue;
        const ImportRow& row = rows.at(i);
        // An APR gets this far as a new row or as a duplicate the user chose to add. If two rows
        // of one file give the same payweek and both are written, the second deletes the first, so
        // the later row's rate stands.
        if (row.lineKind == QLatin1String("apr")) {
            // one APR per payweek: a stored one is replaced
            if (!run(removeApr, {row.payweek}, errorText) || !run(apr, {row.payweek, row.amount}, errorText))
                return false;
        } else if (!run(item, {row.payweek, row.lineKind, row.name.trimmed(), row.amount}, errorText)) {
            return false;
        }
    }
    return true;
}

// Adds the purchases to their trips and then brings those trips' stored figures up to date. checks
// must come from the dry run over these same rows, since the trip of each purchase is read from it
// by index.
bool writeFuel(QSqlDatabase& db, const QList<ImportRow>& rows, const QList<bool>& write,
               const QList<RowCheck>& checks, int& tripsUpdated, QString& errorText)
{
    QSqlQuery fuel(db);
    if (!prepare(
            fuel,
            QStringLiteral("INSERT INTO trip_detail_items (trip_id, group_name, item_type, cost, discount, "
                           "gallons, created_at) VALUES (?, 'fuel', ?, ?, ?, ?, ") +
                SqlDialect::of(db).currentTimestamp() + QStringLiteral(")"),
            errorText))
        return false;
    QList<int> touched;
    for (int i = 0; i < rows.size(); ++i) {
        if (!write.at(i))
            continue;
        const ImportRow& row = rows.at(i);
        const int tripId = checks.at(i).tripId;
        if (!run(fuel, {tripId, row.product, row.cost, row.discount, row.gallons}, errorText))
            return false;
        if (!touched.contains(tripId))
            touched << tripId;
    }
    // The figures are refreshed after all purchases are in, once per trip: five fills on one trip
    // cost one recalculation, and it sees all five.
    for (const int tripId : touched)
        if (!StoredTripFigures::refreshStoredTrip(db, tripId, errorText))
            return false;
    tripsUpdated = int(touched.size());
    return true;
}

// Digit grouping only in its place: "1,234.50" yes; "1.234,50" (a European amount) and "12,5" never,
// since dropping their commas would read a different number.
bool groupingInPlace(const QString& text)
{
    // Without a comma there is no grouping to judge; whether the text is a number is left to the
    // caller's own parse.
    if (!text.contains(QLatin1Char(',')))
        return true;
    // Takes the number out of its surroundings first, so "($1,234.50)" is judged as "1,234.50".
    // The second pattern then wants one to three digits and groups of exactly three: "1,234,567"
    // passes, while in "12,5" the group after the comma is too short.
    static const QRegularExpression digits(QStringLiteral("[0-9][0-9.,]*"));
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]*)?$"));
    const QRegularExpressionMatch number = digits.match(text);
    return number.hasMatch() && grouped.match(number.captured(0)).hasMatch();
}

} // namespace

bool parseSource(const QString& text, QChar delimiter, SourceTable& table, QString& errorText,
                 const ReadOptions& options, bool* cancelled)
{
    // Headers and rows are emptied up front so that a failed read leaves no rows of an earlier
    // file. The path and the encoding are not touched here; readSource sets them.
    errorText.clear();
    table.headers.clear();
    table.rows.clear();
    table.delimiter = delimiter;
    QList<QStringList> records;
    CsvReader::ReadLimits limits;
    limits.maxCellLength = kMaxCellLength;
    limits.maxFilledCells = kMaxFilledCells;
    limits.maxColumns = kMaxColumns;
    limits.refuseControls = true;
    limits.cancel = options.cancel;
    // Without a progress function none is handed on. The lambda holds options by reference, which
    // works because limits lives no longer than this call. A total of 0 reports 0 percent instead
    // of dividing by it.
    if (options.progress)
        limits.progress = [&options](qint64 done, qint64 total) {
            options.progress(total > 0 ? int(done * 100 / total) : 0);
        };
    if (!CsvReader::parse(text, delimiter, limits, records, errorText, cancelled))
        return false;
    // A record of no cells or of blank cells alone is dropped wherever it stands, so the position
    // of a row in the table can differ from its line in the file.
    const auto blank = [](const QStringList& record) {
        return std::all_of(record.cbegin(), record.cend(),
                           [](const QString& f) { return f.trimmed().isEmpty(); });
    };
    qsizetype width = 0;
    for (const QStringList& record : records) {
        if (blank(record))
            continue;
        // The first record that is not blank becomes the header, even when empty lines come before
        // it.
        if (table.headers.isEmpty()) {
            for (const QString& header : record)
                table.headers << header.trimmed();
            width = table.headers.size();
            continue;
        }
        table.rows << record;
        width = std::max(width, record.size());
    }
    records.clear();
    if (table.headers.isEmpty()) {
        errorText = QStringLiteral("The file holds no header line and no rows.");
        return false;
    }
    // Rows may be wider than the header. With 3 headers and a widest row of 5 cells, "Column 4"
    // and "Column 5" are added. Together with the padding below, this gives every row exactly as
    // many cells as there are headers.
    for (qsizetype c = table.headers.size(); c < width; ++c)
        table.headers << QStringLiteral("Column %1").arg(c + 1);
    for (QStringList& row : table.rows)
        while (row.size() < width)
            row << QString();
    return true;
}

bool readSource(const QString& path, const ReadOptions& options, SourceTable& table, QString& errorText,
                bool* cancelled)
{
    errorText.clear();
    // A cancelled read and a refused one both return false, and this flag tells them apart. It is
    // cleared first so that an early return for an unreadable file is not taken for a cancel.
    if (cancelled)
        *cancelled = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText =
            QStringLiteral("Could not read the file:\n") + path + QStringLiteral("\n\n") + file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // UTF-8 is assumed when no encoding was chosen. Only UTF-8 is checked for invalid bytes;
    // another encoding is a deliberate choice and is decoded as it is.
    table.encoding = options.encoding.value_or(CsvReader::TextEncoding::Utf8);
    if (table.encoding == CsvReader::TextEncoding::Utf8) {
        // a wrong guess would store every accented letter garbled; the driver knows the file's encoding
        const qsizetype bad = CsvReader::firstInvalidUtf8(bytes);
        if (bad >= 0) {
            errorText = QStringLiteral("Line %1 is not UTF-8; choose the encoding of the file under Text "
                                       "(Windows-1252 for a spreadsheet saved on Windows).")
                            .arg(CsvReader::lineOfOffset(bytes, bad));
            return false;
        }
    }
    QString text = CsvReader::decodeText(bytes, table.encoding);
    // Drops the raw bytes before parsing, so a large file is not held as bytes, as text and as
    // cells at the same time.
    bytes = QByteArray();
    table.path = path;
    // detected only when not given: value_or would scan the text every time
    const QChar delimiter = options.delimiter ? *options.delimiter : CsvReader::detectDelimiter(text);
    return parseSource(text, delimiter, table, errorText, options, cancelled);
}

// A shorter way in for callers that neither show progress nor cancel. A null encoding means UTF-8
// and a null delimiter means that it is detected from the text.
bool readSource(const QString& path, SourceTable& table, QString& errorText,
                const CsvReader::TextEncoding* encoding, const QChar* delimiter)
{
    ReadOptions options;
    if (encoding)
        options.encoding = *encoding;
    if (delimiter)
        options.delimiter = *delimiter;
    return readSource(path, options, table, errorText);
}

FileSize measureFile(const QString& path)
{
    FileSize size;
    QFile file(path);
    size.bytes = file.size();
    // Size alone decides here, and the lines are not counted, so the line count says nothing for
    // such a file.
    if (size.bytes > kLargeFileBytes) {
        size.large = true;
        return size;
    }
    if (!file.open(QIODevice::ReadOnly))
        return size; // the read says why
    // Starting with a line break makes an empty file count as no lines, because the step after the
    // loop then adds nothing.
    char last = '\n';
    // Counting ends soon after the answer is known, so the count of a large file is a lower bound.
    // If the limit were 10 rows, reading could stop at 12 lines, which is a header and 11 rows.
    while (!file.atEnd() && size.lines <= kLargeFileRows + 1) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            break;
        size.lines += std::count(chunk.cbegin(), chunk.cend(), '\n');
        last = chunk.back();
    }
    // A last line without a line break still counts: "a", a break and "b" hold one break but two
    // lines. Breaks inside quoted cells are counted too, so the figure is an estimate of the rows.
    if (last != '\n')
        ++size.lines;
    size.large = size.lines - 1 > kLargeFileRows; // the header is no row
    return size;
}

QString quotedText(const QString& text)
{
    // Keeps messages short: a text over the limit is cut to its first 40 characters, and its full
    // length is named instead.
    if (text.size() <= kMaxQuotedLength)
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    return QStringLiteral("'%1…' (%2 characters)").arg(text.left(40), formatCount(text.size()));
}

// A blank text reads as 0 and succeeds, so a caller that must tell a missing amount from a zero
// has to look at the text itself, as the have flags of RowReader do. After a failure the value is
// 0 and not a half-read figure.
bool readMoney(const QString& text, double& value)
{
    value = 0.0;
    if (text.trimmed().isEmpty())
        return true;
    bool ok = false;
    value = parseTypedNumber(text, &ok, DollarSign | Parentheses);
    if (!ok || !groupingInPlace(text)) {
        value = 0.0;
        return false;
    }
    return true;
}

bool readNumber(const QString& text, double& value)
{
    value = 0.0;
    QString cleaned = text.trimmed();
    // One percent sign at the end is dropped and the number is kept as written: "88%" gives 88,
    // not 0.88. A lone "%" then counts as blank and gives 0.
    if (cleaned.endsWith(QLatin1Char('%')))
        cleaned.chop(1);
    if (cleaned.trimmed().isEmpty())
        return true;
    bool ok = false;
    value = parseTypedNumber(cleaned, &ok, PlainNumber);
    if (!ok || !groupingInPlace(cleaned)) {
        value = 0.0;
        return false;
    }
    return true;
}

namespace {

// "14:32", "14:32:05", "14:32:05.123", "2:32 PM", with a "Z" or an offset as ISO times carry.
bool isTimeOfDay(const QString& text)
{
    // Group 1 is the hour, 2 the minutes, 3 the seconds and 4 the AM or PM mark. A zone after the
    // time is accepted but not captured, so it has no effect on the check.
    static const QRegularExpression time(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d{1,6})?)?\\s*([AaPp]\\.?[Mm]\\.?)?\\s*(?:Z|"
                       "[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch())
        return false;
    const int hour = match.captured(1).toInt();
    // With AM or PM the hour must be 1 to 12, so "13:00 PM" and "0:30 AM" are no times; without it
    // the hour may be 0 to 23.
    const bool twelveHour = !match.captured(4).isEmpty();
    if (twelveHour ? (hour < 1 || hour > 12) : hour > 23)
        return false;
    // Missing seconds are an empty capture, which converts to 0 and passes.
    return match.captured(2).toInt() <= 59 && match.captured(3).toInt() <= 59;
}

} // namespace

bool readDate(const QString& text, QString& canonical, QString* problem)
{
    canonical.clear();
    // The reasons start with a verb because RowReader puts the label and the quoted text before
    // them, as in "Payweek 'abc' is no date". The pointer may be null when the caller wants no
    // reason.
    const auto refuse = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    const QString trimmed = text.trimmed();
    QDate date = parsePayweekDate(trimmed);
    if (!date.isValid()) {
        // a purchase time after the date: "01/05/2024 14:32", "2024-01-05T14:32:00"
        static const QRegularExpression cut(QStringLiteral("[ T]"));
        // In "01/05/2024 14:32" the cut is at 10, so the first ten characters are read as the date
        // and "14:32" as the time. With no cut, or one at the very start, the date stays invalid
        // and the text is refused, so the time check below is reached only with a real cut.
        const qsizetype at = trimmed.indexOf(cut);
        if (at > 0)
            date = parsePayweekDate(trimmed.left(at));
        if (!date.isValid())
            return refuse(QStringLiteral("is no date (MM/dd/yyyy, M/d/yy or yyyy-MM-dd)"));
        if (!isTimeOfDay(trimmed.mid(at + 1).trimmed()))
            return refuse(QStringLiteral("has no time of day after its date"));
    }
    // A text can be a valid date and still be a typing error; years outside the bounds are refused
    // and canonical stays empty.
    if (date.year() < kFirstYear || date.year() > kLastYear)
        return refuse(QStringLiteral("has a year outside %1 to %2").arg(kFirstYear).arg(kLastYear));
    canonical = payweekText(date);
    return true;
}

QString fuelProductType(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Truck Fuel"); // a fuel card's line without a product is diesel
    // The result is empty when the text names no known fuel, and RowReader::finish turns that into
    // a problem.
    return FuelKinds::itemType(FuelKinds::kindOf(text));
}

bool readStops(const QString& text, QList<StopEntry>& stops, QString& problem)
{
    stops.clear();
    problem.clear();
    // The format is stops split by semicolons, each with type, code, earliest and latest time
    // split by bars, such as "shipper|ABC|2024-01-05T08:00:00|". Fields left off at the end read
    // as empty. After a failure, stops still holds those before the faulty one, so the result must
    // be checked before the list is used.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part.trimmed().isEmpty())
            continue;
        const QStringList fields = part.split(QLatin1Char('|'));
        StopEntry entry;
        entry.type = fields.value(0).trimmed().toLower();
        entry.code = fields.value(1).trimmed();
        if (entry.type != QLatin1String("shipper") && entry.type != QLatin1String("receiver")) {
            problem =
                QStringLiteral("Stop %1 is neither shipper nor receiver.").arg(quotedText(part.trimmed()));
            return false;
        }
        if (entry.code.size() > TextLimits::kLocationCode) {
            problem = QStringLiteral("A stop's location code has %1 characters; a location code may have at "
                                     "most %2.")
                          .arg(formatCount(entry.code.size()))
                          .arg(TextLimits::kLocationCode);
            return false;
        }
        // Both times go through the same steps, each with the member it fills; a blank one leaves
        // its member empty.
        for (const auto& [source, target] : {std::pair<QString, QString*>{fields.value(2), &entry.appt},
                                             std::pair<QString, QString*>{fields.value(3), &entry.latest}}) {
            const QString trimmed = source.trimmed();
            if (trimmed.isEmpty())
                continue;
            QDate date;
            QTime time;
            // The fixed form is tried first by hand and spares the general parser for the files
            // this program writes itself.
            const bool stored = readIsoStopTime(trimmed, date, time);
            const QDateTime when = stored ? QDateTime() : parseAppointment(trimmed);
            if (!stored && !when.isValid()) {
                problem = QStringLiteral("Stop time %1 is no date and time.").arg(quotedText(trimmed));
                return false;
            }
            const int year = stored ? date.year() : when.date().year();
            if (year < kFirstYear || year > kLastYear) {
                problem = QStringLiteral("Stop time %1 has a year outside %2 to %3.")
                              .arg(quotedText(trimmed))
                              .arg(kFirstYear)
                              .arg(kLastYear);
                return false;
            }
            // the stored form kept as it is
            *target = stored ? trimmed : when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        }
        // A latest time is what makes a window; there is no separate mark for it in the text.
        entry.hasWindow = !entry.latest.isEmpty();
        stops << entry;
    }
    return true;
}

QString stopsText(const QList<StopEntry>& stops)
{
    QStringList parts;
    // Writes the form readStops takes back. Each stop gets four fields even when some are empty,
    // and the latest time appears only for a stop with a window, so reading the text again gives
    // the same window flag.
    for (const StopEntry& stop : stops)
        parts << QStringList{stop.type, stop.code, stop.appt, stop.hasWindow ? stop.latest : QString()}.join(
            QLatin1Char('|'));
    return parts.join(QLatin1Char(';'));
}

namespace {

// The apostrophe an exporter puts before text a spreadsheet would run as a formula is not part of it.
QString withoutFormulaGuard(const QString& text)
{
    // The apostrophe goes only when a formula sign follows: "'-5" becomes "-5", while "'tis" and a
    // lone apostrophe stay as they are.
    if (text.size() > 1 && text.at(0) == QLatin1Char('\'') && QStringLiteral("=+-@").contains(text.at(1)))
        return text.mid(1);
    return text;
}

} // namespace

namespace {

// a cent either way: a card rounds each figure on its own
constexpr double kCent = 0.01 + 1e-9;

// "14:32", "2:32 PM", "143205" as "HH:mm:ss"; empty when it is no time of day
QString timeOfDayText(const QString& text)
{
    // Capitals and the removal of dots bring "2:32 p.m." to "2:32 PM", so the forms below need not
    // list each spelling. The first form that fits the whole text wins: "143205" becomes
    // "14:32:05" and "1432" becomes "14:32:00".
    const QString trimmed = text.trimmed().toUpper().remove(QLatin1Char('.'));
    for (const QString& form :
         {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss"), QStringLiteral("h:mm AP"),
          QStringLiteral("h:mm:ss AP"), QStringLiteral("h:mmAP"), QStringLiteral("HHmmss"),
          QStringLiteral("HHmm"), QStringLiteral("H:mm:ss.zzz")}) {
        const QTime time = QTime::fromString(trimmed, form);
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm:ss"));
    }
    return QString();
}

// One row of the file read into an import row: each cell by the field of its column, every problem noted.
struct RowReader
{
    ImportRow row;
    // Problems are collected, not returned at the first one, so the user sees everything wrong
    // with a row at once. finish joins them into the row's problem.
    QStringList problems;
    // These flags record that a cell was filled in. The figures alone cannot tell, since a blank
    // cell and a zero both read as 0.0. They are set for unreadable text too, which has its own
    // problem by then.
    bool haveAmount = false;
    bool haveNet = false;
    // The net and the price have no place in the import row; they serve to derive and check the
    // cost and the discount.
    double net = 0.0;
    bool haveDiscount = false;
    bool havePrice = false;
    bool haveGallons = false;
    double price = 0.0;
    // Kept as text until finish, so that a file with no product column gets the default product as
    // well.
    QString productText;
    // a trips file's pickup and delivery: date, time of day (from its own column or after the date)
    QString pickupDate, pickupTime, deliveryDate, deliveryTime;
    // Set as soon as the file has a stops column, even if its cell is blank. makeStops then leaves
    // the stops alone and does not build a second version from the pickup and delivery columns.
    bool stopsColumn = false;

    // a cell typed or pasted into the grid is held to the file's bounds
    bool withinBounds(int c, const QString& cell)
    {
        // On false the problem is already noted and readRows skips the cell, so its field keeps
        // its default.
        if (cell.size() > kMaxCellLength) {
            problems << QStringLiteral("Column %1 has %2 characters; a cell may have at most %3.")
                            .arg(c + 1)
                            .arg(formatCount(cell.size()), formatCount(kMaxCellLength));
            return false;
        }
        // Line breaks are let through because a quoted cell may hold them.
        if (std::any_of(cell.cbegin(), cell.cend(), [](QChar ch) {
                return ch != QLatin1Char('\n') && ch != QLatin1Char('\r') &&
                       CsvReader::isControlCharacter(ch);
            })) {
            problems << QStringLiteral("Column %1 holds a control character.").arg(c + 1);
            return false;
        }
        return true;
    }

    void money(const QString& value, double& target, const QString& label)
    {
        if (!readMoney(value, target))
            problems << QStringLiteral("%1 %2 is no amount.").arg(label, quotedText(value));
    }

    void number(const QString& value, double& target, const QString& label)
    {
        if (!readNumber(value, target))
            problems << QStringLiteral("%1 %2 is no number.").arg(label, quotedText(value));
    }

    void date(const QString& value, QString& target, const QString& label)
    {
        QString why;
        if (!readDate(value, target, &why))
            problems << QStringLiteral("%1 %2 %3.").arg(label, quotedText(value), why);
    }

    // a text longer than the form takes is refused, never cut
    bool longerThan(const QString& text, int limit, const QString& what)
    {
        // Only reports; the callers empty the field themselves or drop the item.
        if (text.size() <= limit)
            return false;
        problems << QStringLiteral("%1 has %2 characters; it may have at most %3.")
                        .arg(what, formatCount(text.size()))
                        .arg(limit);
        return true;
    }

    void readCell(const ColumnMatch& match, int c, const QString& cell)
    {
        const QString value = cell.trimmed();
        switch (match.field) {
        case Field::TripNumber:
            // The guard is removed before the length is measured, so an added apostrophe cannot
            // push a number of full length over the limit.
            row.tripNo = withoutFormulaGuard(value);
            if (longerThan(row.tripNo, TextLimits::kTripNumber, QStringLiteral("Trip #")))
                row.tripNo.clear();
            break;
        case Field::Payweek:
            // A blank payweek is not noted here. It stays empty and is refused later by checkTrip
            // or checkLine with a reason of its own.
            if (!value.isEmpty())
                date(value, row.payweek, QStringLiteral("Payweek"));
            break;
        case Field::Date:
            if (value.isEmpty())
                problems << QStringLiteral("Date is blank.");
            else
                stopDate(value, row.date, row.time, QStringLiteral("Date"));
            break;
        case Field::PayItem:
        case Field::CostItem:
            readItem(match, c, value);
            break;
        case Field::Stops: {
            stopsColumn = true;
            QString problem;
            // Gets the cell as it stands, since readStops trims each part on its own.
            if (!readStops(cell, row.stops, problem))
                problems << problem;
            break;
        }
        case Field::LineKind:
            readLineKind(value);
            break;
        case Field::Name:
            row.name = withoutFormulaGuard(value);
            if (longerThan(row.name, TextLimits::kItemName, QStringLiteral("Name")))
                row.name.clear();
            break;
        case Field::Location:
            // a card's City and State columns are joined to its location name
            if (!row.location.isEmpty() && !value.isEmpty())
                row.location += QStringLiteral(", ");
            row.location += value;
            break;
        case Field::Truck:
            row.truck = value;
            break;
        case Field::Origin:
        case Field::Destination:
        case Field::PickupDate:
        case Field::DeliveryDate:
        case Field::PickupTime:
        case Field::DeliveryTime:
            readStopCell(match.field, value);
            break;
        case Field::Time:
            timeOfDay(value, row.time, QStringLiteral("Time"));
            break;
        case Field::Product:
            productText = value;
            break;
        default:
            readFigure(match.field, value);
            break;
        }
    }

    // a trips sheet's first and last stop, one cell at a time
    void readStopCell(Field field, const QString& value)
    {
        switch (field) {
        case Field::Origin:
            row.origin = value;
            break;
        case Field::Destination:
            row.destination = value;
            break;
        case Field::PickupDate:
            stopDate(value, pickupDate, pickupTime, QStringLiteral("Pickup Date"));
            break;
        case Field::DeliveryDate:
            stopDate(value, deliveryDate, deliveryTime, QStringLiteral("Delivery Date"));
            break;
        case Field::PickupTime:
            timeOfDay(value, pickupTime, QStringLiteral("Pickup Time"));
            break;
        case Field::DeliveryTime:
            timeOfDay(value, deliveryTime, QStringLiteral("Delivery Time"));
            break;
        default:
            break;
        }
    }

    void readFigure(Field field, const QString& value)
    {
        switch (field) {
        case Field::EmptyMiles:
            number(value, row.emptyMiles, QStringLiteral("Empty Miles"));
            break;
        case Field::LoadedMiles:
            number(value, row.loadedMiles, QStringLiteral("Loaded Miles"));
            break;
        case Field::CarrierPct:
            number(value, row.carrierPct, QStringLiteral("Carrier %"));
            break;
        case Field::Gallons:
            number(value, row.gallons, QStringLiteral("Gallons"));
            haveGallons = !value.isEmpty();
            break;
        case Field::Price:
            number(value, price, QStringLiteral("Price"));
            havePrice = !value.isEmpty();
            break;
        case Field::Linehaul:
            money(value, row.linehaul, QStringLiteral("Linehaul"));
            break;
        case Field::FuelSurcharge:
            money(value, row.fusu, QStringLiteral("FUSU"));
            break;
        case Field::Amount:
            money(value, row.amount, QStringLiteral("Amount"));
            haveAmount = !value.isEmpty();
            break;
        case Field::Discount:
            money(value, row.discount, QStringLiteral("Discount"));
            haveDiscount = !value.isEmpty();
            break;
        case Field::Net:
            money(value, net, QStringLiteral("Net"));
            haveNet = !value.isEmpty();
            break;
        default:
            break;
        }
    }

    // a pay or cost item column: its amount under the column's item name; a zero is no item
    void readItem(const ColumnMatch& match, int c, const QString& value)
    {
        // A blank cell ends this before the name is looked at, so an item column without a name is
        // a problem only for rows that have something in it.
        if (value.isEmpty())
            return;
        const QString name = match.itemName.trimmed();
        if (longerThan(name, TextLimits::kItemName, QStringLiteral("The item name of column %1").arg(c + 1)))
            return;
        double amount = 0.0;
        if (!readMoney(value, amount)) {
            problems << QStringLiteral("%1 %2 is no amount.").arg(name, quotedText(value));
            return;
        }
        if (name.isEmpty()) {
            problems << QStringLiteral("An item column has no name.");
            return;
        }
        // The field of the match decides whether the amount goes to the pay items or the cost
        // items.
        if (amount != 0.0)
            (match.field == Field::PayItem ? row.payItems : row.costItems).append({name, amount});
    }

    void readLineKind(const QString& value)
    {
        // Maps the words banks and carriers use onto the three kinds that are stored. A blank cell
        // falls to the last branch and is noted as a problem.
        const QString kindText = value.toLower();
        if (kindText == QLatin1String("revenue") || kindText == QLatin1String("income") ||
            kindText == QLatin1String("credit"))
            row.lineKind = QStringLiteral("revenue");
        else if (kindText == QLatin1String("expense") || kindText == QLatin1String("deduction") ||
                 kindText == QLatin1String("debit"))
            row.lineKind = QStringLiteral("expense");
        else if (kindText == QLatin1String("apr"))
            row.lineKind = QStringLiteral("apr");
        else
            problems << QStringLiteral("Kind %1 is not revenue, expense or apr.").arg(quotedText(value));
    }

    // a date with its time of day after it: the time kept unless a column of its own gives one
    void stopDate(const QString& value, QString& target, QString& time, const QString& label)
    {
        if (value.isEmpty())
            return;
        date(value, target, label);
        // date leaves the target empty when it fails, so a time is taken only from a date that was
        // read. A time already there is kept, and timeOfDay overwrites with the value of its own
        // column, so that column wins whichever of the two comes first in the file.
        static const QRegularExpression cut(QStringLiteral("[ T]"));
        const qsizetype at = value.indexOf(cut);
        if (!target.isEmpty() && at > 0 && time.isEmpty())
            time = timeOfDayText(value.mid(at + 1).trimmed());
    }

    void timeOfDay(const QString& value, QString& target, const QString& label)
    {
        // A blank time cell leaves the target alone, so a time found after the date is not wiped
        // out.
        if (value.isEmpty())
            return;
        target = timeOfDayText(value);
        if (target.isEmpty())
            problems << QStringLiteral("%1 %2 is no time of day.").arg(label, quotedText(value));
    }

    // the first stop (shipper) and the last (receiver) from the pickup and delivery columns
    void makeStops()
    {
        if (stopsColumn || (pickupDate.isEmpty() && deliveryDate.isEmpty() && row.origin.isEmpty() &&
                            row.destination.isEmpty()))
            return;
        // The place goes into the code as written in the file; resolveStopCodes later replaces it
        // by a location code where it knows one. A day without a time becomes midnight, and a stop
        // without a day keeps an empty appointment.
        const auto stop = [](const QString& type, const QString& place, const QString& day,
                             const QString& at) {
            StopEntry entry;
            entry.type = type;
            entry.code = place;
            if (!day.isEmpty())
                entry.appt = QDateTime(parsePayweekDate(day),
                                       at.isEmpty() ? QTime(0, 0) : QTime::fromString(at, Qt::ISODate))
                                 .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            return entry;
        };
        // Both stops are made even if the file fills in just one side, so a trip built this way
        // has a shipper at position 0 and a receiver at position 1.
        row.stops = {stop(QStringLiteral("shipper"), row.origin, pickupDate, pickupTime),
                     stop(QStringLiteral("receiver"), row.destination, deliveryDate, deliveryTime)};
        // Plain text comparison is enough here, because the fixed-width form with the year first
        // sorts as the times do.
        if (!pickupDate.isEmpty() && !deliveryDate.isEmpty() &&
            row.stops.last().appt < row.stops.first().appt)
            problems << QStringLiteral("Delivery %1 is before pickup %2.").arg(deliveryDate, pickupDate);
    }

    // a card's own figures must agree: amount less discount is the net, gallons at the price the amount
    void crossCheckFuel()
    {
        // With amount 100.00 and net 92.00 and no discount given, the discount becomes 8.00.
        if (haveAmount && haveNet && !haveDiscount)
            row.discount = roundCents(row.amount - net);
        // With only gallons and price, the cost is their product: 100 gallons at 3.50 give 350.00.
        // This must come before the comparison with the cost further down.
        if (!haveAmount && havePrice && haveGallons && !haveNet)
            row.cost = roundCents(row.gallons * price);
        // Amount 400.00 less discount 20.00 is 380.00, so a net of 375.00 is reported. A
        // difference of exactly one cent passes, and the tiny addition in kCent keeps binary
        // rounding from turning that cent into a failure. A discount derived above agrees by
        // itself.
        if (haveAmount && haveNet && std::abs(roundCents(row.amount - row.discount) - net) > kCent)
            problems << QStringLiteral("Amount %1 less discount %2 is %3, not the net %4.")
                            .arg(formatMoney(row.amount), formatMoney(row.discount),
                                 formatMoney(roundCents(row.amount - row.discount)), formatMoney(net));
        // By now the cost is the amount, or the net plus the discount where no amount was given,
        // so the check also covers files that carry only the net.
        if (havePrice && haveGallons && (haveAmount || haveNet) &&
            std::abs(roundCents(row.gallons * price) - row.cost) > kCent)
            problems << QStringLiteral("%1 gal at %2 is %3, not the amount %4.")
                            .arg(formatFixed(row.gallons, 3), formatFixed(price, 3),
                                 formatMoney(roundCents(row.gallons * price)), formatMoney(row.cost));
    }

    // what a row of its kind needs beyond its cells: a line's kind, a purchase's fuel and its cost
    void finish(Kind kind)
    {
        // Covers a file with no kind column. A blank cell in such a column was already reported by
        // readLineKind, and the test for other problems keeps it from being told twice.
        if (kind == Kind::SettlementLines && row.lineKind.isEmpty() && problems.isEmpty())
            problems << QStringLiteral("Kind is blank (revenue, expense or apr).");
        if (kind == Kind::Trips)
            makeStops();
        if (kind == Kind::FuelPurchases) {
            row.product = fuelProductType(productText);
            if (row.product.isEmpty())
                problems << QStringLiteral("Product %1 is no fuel (diesel, reefer or DEF).")
                                .arg(quotedText(productText));
            // a card shows its discount as a negative amount as often as a positive one
            row.discount = std::abs(row.discount);
            // The stored cost is the figure before the discount: net 92.00 and discount 8.00 give
            // 100.00. The sign of the discount has to be settled before this line, and the
            // cross-check needs both values, so the three steps keep this order.
            row.cost = haveAmount ? row.amount : (haveNet ? roundCents(net + row.discount) : 0.0);
            crossCheckFuel();
            // Gallons with a price are enough, since crossCheckFuel derives the cost from them.
            // Without those a missing amount is named only when nothing else is wrong, as it may
            // just follow from another problem.
            if (!haveAmount && !haveNet && !(havePrice && haveGallons) && problems.isEmpty())
                problems << QStringLiteral("Amount is blank.");
        }
        // An empty text means the row was read without a problem; anything else makes checkRow
        // refuse it.
        row.problem = problems.join(QLatin1Char(' '));
    }
};

} // namespace

QHash<QString, QString> locationCodesByName(const QList<LocationRow>& locations)
{
    QHash<QString, QString> codes;
    const auto add = [&codes](const QString& key, const QString& code) {
        const QString lower = key.trimmed().toLower();
        // The first entry for a key stays, so when two locations share a name or a city, the
        // earlier one in the list is used.
        if (!lower.isEmpty() && !codes.contains(lower))
            codes.insert(lower, code);
    };
    // All codes go in before any name. In a single loop, a location named like another one's code
    // could take that key, and a stop given by its code would be sent to the wrong place.
    for (const LocationRow& location : locations)
        add(location.code, location.code);
    for (const LocationRow& location : locations) {
        add(location.name, location.code);
        if (!location.city.trimmed().isEmpty())
            add(location.city.trimmed() + QStringLiteral(", ") + location.state.trimmed(), location.code);
    }
    return codes;
}

void resolveStopCodes(QList<ImportRow>& rows, const QHash<QString, QString>& codesByName)
{
    for (ImportRow& row : rows)
        for (StopEntry& stop : row.stops) {
            // The lookup uses the same trimming and lower case as the keys were built with. A
            // place that is not found is kept as typed if it is short enough for a code. Call this
            // after readRows and before dryRun, which reads the problem text set here.
            const QString code = codesByName.value(stop.code.trimmed().toLower());
            if (!code.isEmpty())
                stop.code = code;
            else if (stop.code.size() > TextLimits::kLocationCode && row.problem.isEmpty())
                row.problem = QStringLiteral("Place %1 names no stored location and is longer than a "
                                             "location code (%2 characters).")
                                  .arg(quotedText(stop.code))
                                  .arg(TextLimits::kLocationCode);
        }
}

QList<ImportRow> readRows(Kind kind, const QList<QStringList>& rows, const QList<ColumnMatch>& matches)
{
    QList<ImportRow> result;
    result.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& cells = rows.at(r);
        RowReader reader;
        // The number counts the rows handed in, from 1. It is not the line of the file, because
        // the header and blank records are not in the list.
        reader.row.line = r + 1;
        for (int c = 0; c < matches.size() && c < cells.size(); ++c) {
            const ColumnMatch& match = matches.at(c);
            const QString& cell = cells.at(c);
            // A column set to ignore is not even checked for length or control characters, so an
            // odd cell there does not refuse the row.
            if (match.field != Field::Ignore && reader.withinBounds(c, cell))
                reader.readCell(match, c, cell);
        }
        reader.finish(kind);
        // Every input row gives one result, faulty or not, which keeps the list in step with the
        // grid and with the checks.
        result << reader.row;
    }
    return result;
}

bool dryRun(QSqlDatabase& db, Kind kind, const QList<ImportRow>& rows, DryRunResult& result,
            QString& errorText)
{
    errorText.clear();
    result = DryRunResult();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    StoredState state;
    // the program's own tables and columns, as the PDF import's dry run makes sure of them
    if (!ensureTables(db, errorText))
        return false;
    if (!loadStoredState(db, kind, state, errorText))
        return false;
    for (const ImportRow& row : rows) {
        // The call changes state, so rows are checked strictly in file order: of two equal rows
        // the first may be new and the second is a duplicate. One check is appended per row at the
        // same index, and apply relies on that.
        const RowCheck check = checkRow(kind, row, state);
        result.checks << check;
        switch (check.verdict) {
        case Verdict::New:
            ++result.newRows;
            break;
        case Verdict::Duplicate:
            ++result.duplicates;
            break;
        case Verdict::Refused:
            ++result.refused;
            break;
        case Verdict::ChooseTrip:
            ++result.waiting;
            break;
        }
    }
    return true;
}

bool safetyCopy(QSqlDatabase& db, QString& backupPath, QString& errorText)
{
    errorText.clear();
    backupPath.clear();
    DatabaseBackups::BackupSet made;
    if (!DatabaseBackups::backupNow(db.databaseName(), QString(), QDateTime::currentDateTime(), errorText,
                                    &made))
        return false;
    // The path is set only after the copy succeeded, so an empty path means there is no copy.
    backupPath = made.tripsPath;
    return true;
}

bool apply(QSqlDatabase& db, Kind kind, const QList<ImportRow>& rows, const ApplyOptions& options,
           ApplyResult& result, QString& errorText)
{
    errorText.clear();
    result = ApplyResult();
    if (!DatabaseLocator::requireOpen(db, errorText))
        return false;
    // the import waits for a running damage check of the file, and writes nothing into a damaged one
    errorText = DatabaseChecks::refusalBeforeWrite(db.databaseName());
    // An empty text means that writing may go on; otherwise the text is already the message for
    // the user.
    if (!errorText.isEmpty())
        return false;
    if (!ensureTables(db, errorText))
        return false;
    // Made before the transaction opens, so the copy holds the data as it was before any row of
    // this import. A failed copy ends the import with nothing imported.
    if (options.safetyCopy && !safetyCopy(db, result.backupPath, errorText)) {
        errorText =
            QStringLiteral("Could not back up trips.db before the import; nothing was imported.\n\n") +
            errorText;
        return false;
    }
    if (!TransactionScope::begin(db, errorText))
        return false;
    // Undoes the writes and resets the counts, which would otherwise report rows that are no
    // longer there. The backup path survives because the copy stays on disk. The error text is
    // left as the failing step set it.
    const auto rollBack = [&db, &result] {
        db.rollback();
        const QString backup = result.backupPath;
        result = ApplyResult();
        result.backupPath = backup;
        return false;
    };
    // two people applying the same file at once: the second checks only after the first committed
    if (!SqlDialect::of(db).lockUntilCommit(
            db, QStringLiteral("csv import ") + CsvImportFields::kindLabel(kind), errorText))
        return rollBack();
    // checked again inside the transaction: what is stored now decides, not what the preview saw
    DryRunResult checks;
    if (!dryRun(db, kind, rows, checks, errorText))
        return rollBack();
    // One flag per row. With five new rows, two duplicates, one refused and one waiting, choosing
    // to add gives added 7, of which 2 are duplicates, and refused 2. Otherwise added is 5,
    // skipped 2 and refused 2.
    QList<bool> write;
    write.reserve(rows.size());
    for (const RowCheck& check : checks.checks) {
        const bool duplicate = check.verdict == Verdict::Duplicate;
        const bool take =
            check.verdict == Verdict::New || (duplicate && options.duplicates == DuplicateChoice::Add);
        write << take;
        if (take)
            ++result.added;
        if (duplicate)
            ++(take ? result.duplicatesAdded : result.duplicatesSkipped);
        // a purchase still waiting for its trip is left out as a refused row is
        if (check.verdict == Verdict::Refused || check.verdict == Verdict::ChooseTrip)
            ++result.refused;
    }
    bool written = false;
    switch (kind) {
    case Kind::Trips:
        written = writeTrips(db, rows, write, errorText);
        break;
    case Kind::SettlementLines:
        written = writeLines(db, rows, write, errorText);
        break;
    case Kind::FuelPurchases:
        written = writeFuel(db, rows, write, checks.checks, result.tripsUpdated, errorText);
        break;
    }
    if (!written)
        return rollBack();
    // The history row belongs to the same transaction, so there is no entry for an import that was
    // undone. It is written even when no row was taken, with its counts at zero for what was
    // added.
    const QString source = QFileInfo(options.sourcePath).absoluteFilePath();
    QSqlQuery log(db);
    if (!prepare(
            log,
            QStringLiteral("INSERT INTO settlement_import_log (truck_number, payweek, pdf_name, source_hash, "
                           "created_at, import_mode, counts_json, payload_json) VALUES (?, '', ?, "
                           "'database_activity', ") +
                SqlDialect::of(db).currentTimestamp() + QStringLiteral(", ?, ?, ?)") +
                SqlDialect::of(db).returningId(),
            errorText) ||
        !run(log,
             {QFileInfo(db.databaseName()).fileName(), source,
              QString(QStringLiteral("CSV Import - ") + CsvImportFields::kindLabel(kind)),
              QString::fromUtf8(countsJson(result)), source},
             errorText))
        return rollBack();
    result.historyId = SqlDialect::of(db).newId(log).toInt();
    // Closes the insert before the commit, since SQLite can refuse to commit while a writing
    // statement still has results to hand out. The id is read before this because it may come from
    // that statement.
    log.finish();
    if (!SqlDialect::of(db).sendChangeNotice(db, errorText))
        return rollBack();
    if (!db.commit()) {
        // The error is read before the rollback, whose own outcome could replace the last error of
        // the connection.
        errorText = db.lastError().text();
        return rollBack();
    }
    return true;
}

QString verdictLabel(Verdict verdict)
{
    // There is no default branch, so a compiler can warn when a new verdict is added without a
    // label. Refused leaves the switch and gets the text at the end.
    switch (verdict) {
    case Verdict::New:
        return QStringLiteral("New");
    case Verdict::Duplicate:
        return QStringLiteral("Already stored");
    case Verdict::ChooseTrip:
        return QStringLiteral("Choose its trip");
    case Verdict::Refused:
        break;
    }
    return QStringLiteral("Refused");
}

} // namespace CsvImportRepository
