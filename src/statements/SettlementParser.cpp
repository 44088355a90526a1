/*
 * Turns the text of a settlement statement into proposed fuel and DEF rows by reading it line by
 * line with regular expressions. parseFuelDefOnly runs the whole pass: it takes the truck number
 * and the date from the full text, lets parseFuelDefRows build the rows, has markUnsureWords add
 * the OCR doubts, and then numbers the rows through addRow. scanTripFuel uses the same row parser
 * but keeps one trip's rows and gives them no ids. Nothing is rejected for odd figures: such a row
 * is kept and carries a suspectReason for the user to judge.
 */
#include "statements/SettlementParser.h"

#include "common/Money.h"

#include <QRegularExpression>

#include <cmath>

// A row without an id gets the next free one, and a row that brings its own pushes the counter
// past it. With nextRowId at 1, adding a row with id 7 moves the counter to 8, so the next new row
// cannot collide with it.
void SettlementParseResult::addRow(ReviewRow row)
{
    if (row.id <= 0)
        row.id = nextRowId++;
    else if (row.id >= nextRowId)
        nextRowId = row.id + 1;
    rows.append(row);
}

// Assigning a fresh object also puts nextRowId back to 1, so ids start over with the next
// statement.
void SettlementParseResult::clear()
{
    *this = SettlementParseResult();
}

namespace SettlementParser {
namespace {

// The patterns passed in are written in lower case and match case-sensitively, so the line must be
// lowered first.
bool hasWord(const QString& lower, const QRegularExpression& word)
{
    return word.match(lower).hasMatch();
}

// The fuel kind of a line, or empty when it is no fuel purchase. Words are matched whole, so
// "deferred" is no DEF and "surcharge" pay is no fuel.
QString classify(const QString& lower)
{
    // OCR of a tight font may glue "TRUCKFUEL" and "REEFERFUEL" together
    static const QRegularExpression fuel(QStringLiteral("(?:\\b|truck|tractor|reefer)fuel"));
    static const QRegularExpression surcharge(
        QStringLiteral("\\bfuel\\s*(?:sur\\s*charge|surchg|sc)\\b|\\bfsc\\b"));
    static const QRegularExpression reefer(QStringLiteral("\\b(?:reefer|refrigerated|refrig)(?:\\b|fuel)"));
    static const QRegularExpression truck(QStringLiteral("\\b(?:truck|tractor)\\s*fuel\\b"));
    static const QRegularExpression def(
        QStringLiteral("\\bdef\\b|\\bd\\.e\\.f\\b|diesel\\s+exhaust\\s+fluid"));
    // The order of the tests decides the kind. Surcharge comes first because "fuel surcharge" also
    // holds the word fuel and would otherwise become a purchase.
    if (hasWord(lower, surcharge))
        return QString();
    // Tested before the reefer words, so a line that says "truck fuel" stays truck fuel even when
    // it mentions a reefer elsewhere.
    if (hasWord(lower, truck))
        return QStringLiteral("Truck Fuel");
    // Fuel with no vehicle named counts as truck fuel.
    if (hasWord(lower, fuel))
        return hasWord(lower, reefer) ? QStringLiteral("Reefer Fuel") : QStringLiteral("Truck Fuel");
    if (hasWord(lower, def))
        return QStringLiteral("Def");
    return QString();
}

// A number with the place where its match began, so a caller can tell two equal values on one line
// apart.
struct NumberToken
{
    int start = 0;
    double value = 0.0;
};

// Whole numbers of a line: never a piece of a longer number, of a date (06/30) or of a time.
// Accounting negatives "(12.30)", "($12.30)", "$(12.30)" and "-12.30" are negative.
QList<NumberToken> numberTokens(const QString& s)
{
    // The look-behind and look-ahead refuse a match that touches more of the same figure. In
    // "12:30" neither half is taken, "10%" is skipped, and "1,2345" gives nothing at all instead
    // of a stray 1 or 2345. A full stop that merely ends a sentence is allowed.
    static const QRegularExpression number(QStringLiteral(
        "(?<![\\w.,/"
        ":-])(?:\\(\\s?)?\\$?\\s?(?:\\(\\s?)?-?\\$?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?(?:\\s?\\))?"
        "(?![\\w/:%]|[.,]\\d)"));
    QList<NumberToken> tokens;
    QRegularExpressionMatchIterator it = number.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString text = match.captured(0);
        // The pattern lets a space stand inside the brackets or after the dollar sign, so "$ (
        // 12.30 )" becomes "$(12.30)" before it is parsed.
        text.remove(QLatin1Char(' '));
        // a bracket only on one side is punctuation, not a sign
        if (text.contains(QLatin1Char('(')) != text.endsWith(QLatin1Char(')'))) {
            text.remove(QLatin1Char('('));
            text.remove(QLatin1Char(')'));
        }
        bool ok = false;
        const double value = parseTypedNumber(text, &ok, DollarSign | Parentheses);
        if (ok)
            tokens.append({int(match.capturedStart(0)), value});
    }
    return tokens;
}

// Both sides are rounded to cents first. The tolerance of half a cent then absorbs binary rounding
// noise, while amounts a whole cent apart still differ.
bool sameCents(double a, double b)
{
    return std::fabs(roundCents(a) - roundCents(b)) < 0.005;
}

} // namespace

// Looks through the whole text for a truck or tractor label before it tries a unit label. "Truck
// #: T-118" gives "T-118". "TRUCK FUEL" matches too, but its value holds no digit, so the search
// moves on to the next match. Empty when no label has a usable value.
QString findTruckNumber(const QString& text)
{
    // a labelled field at a word boundary, its value on the same line and holding a digit
    static const QRegularExpression truck(
        QStringLiteral("\\b(?:TRUCK|TRACTOR)\\b[ \\t]*(?:(?:NO\\b\\.?|NUMBER\\b|NUM\\b\\.?|ID\\b|#)[ "
                       "\\t]*)?[:\\-]?[ \\t]*"
                       "([A-Z0-9][A-Z0-9\\-]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unit(
        QStringLiteral("\\bUNIT\\b[ \\t]*(?:(?:NO\\b\\.?|NUMBER\\b|NUM\\b\\.?|ID\\b|#)[ \\t]*)?[:\\-]?[ \\t]*"
                       "([A-Z0-9][A-Z0-9\\-]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digit(QStringLiteral("\\d"));
    for (const QRegularExpression* pattern : {&truck, &unit}) {
        QRegularExpressionMatchIterator it = pattern->globalMatch(text);
        while (it.hasNext()) {
            const QString value = it.next().captured(1).trimmed();
            if (value.contains(digit))
                return value;
        }
    }
    return QString();
}

// Returns the date as MM/DD/YYYY, or empty when no labelled date is found. The label and its date
// may stand on different lines, since the gaps between them match line breaks too.
QString findSettlementDate(const QString& text)
{
    // Three pairs of digits are read year first. The closing look-ahead keeps "06/30/2024" from
    // being taken here as 06/30/20.
    static const QRegularExpression twoDigitYear(
        QStringLiteral("SETTLEMENT\\s+DATE\\s*[:\\-]?\\s*(\\d{2})/(\\d{2})/(\\d{2})(?!\\d)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fourDigitYear(
        QStringLiteral("SETTLEMENT\\s+DATE\\s*[:\\-]?\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})"),
        QRegularExpression::CaseInsensitiveOption);

    QRegularExpressionMatch match = twoDigitYear.match(text);
    if (match.hasMatch()) {
        const int shortYear = match.captured(1).toInt();
        // Short years below 70 belong to the 2000s and the others to the 1900s: "24/06/30" becomes
        // "06/30/2024", while 85 would become 1985.
        const int year = shortYear < 70 ? shortYear + 2000 : shortYear + 1900;
        return QStringLiteral("%1/%2/%3").arg(match.captured(2), match.captured(3), QString::number(year));
    }
    match = fourDigitYear.match(text);
    if (match.hasMatch()) {
        // Month and day are padded to two digits, so "6/3/2024" comes out as "06/03/2024" and both
        // branches return the same form.
        return QStringLiteral("%1/%2/%3")
            .arg(match.captured(1).rightJustified(2, QLatin1Char('0')),
                 match.captured(2).rightJustified(2, QLatin1Char('0')), match.captured(3));
    }
    return QString();
}

// Builds one row for each line that classify accepts, in the order of the text. The ids stay 0
// here, as addRow hands them out later.
QList<ReviewRow> parseFuelDefRows(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    // A trip number is the first free-standing run of 5 to 9 digits. A dollar sign in front or
    // decimals behind rule a figure out, so "12345.67" is not taken for a trip.
    static const QRegularExpression tripPattern(
        QStringLiteral("(?<![\\w.,$/:-])(\\d{5,9})(?![\\w/:]|[.,]\\d)"));
    static const QRegularExpression gallonsPattern(
        QStringLiteral(
            "(?<![\\w.,])(\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?|\\d+(?:\\.\\d+)?)\\s*GAL(?:LONS?|S)?(?![A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);

    QList<ReviewRow> rows;
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Runs of blanks shrink to one space, which the number patterns rely on. Every position
        // found below refers to this shortened line, while source_line keeps the original spacing.
        const QString s = line.simplified();
        if (s.size() <= 7)
            continue;
        const QString kind = classify(s.toLower());
        if (kind.isEmpty())
            continue;

        ReviewRow row;
        row.enabled = true;
        row.dataset = QStringLiteral("Deduction Fuel");
        row.route = QStringLiteral("fuel_detail");
        row.description = kind;
        row.source_line = line.trimmed();

        const QRegularExpressionMatch trip = tripPattern.match(s);
        const int tripStart = trip.hasMatch() ? int(trip.capturedStart(1)) : -1;
        row.trip_no = trip.hasMatch() ? trip.captured(1) : QString();
        const QRegularExpressionMatch gallons = gallonsPattern.match(s);
        const int gallonsStart = gallons.hasMatch() ? int(gallons.capturedStart(1)) : -1;
        if (gallons.hasMatch())
            row.gallons = parseTypedNumber(gallons.captured(1), nullptr, PlainNumber);

        // the money columns: every number but the trip number and the gallons
        QList<double> amounts;
        for (const NumberToken& token : numberTokens(s)) {
            // Compared by position and not by value, so in "100 GAL 100.00" the gallons drop out
            // and the equal amount stays.
            if (token.start == tripStart || token.start == gallonsStart)
                continue;
            amounts << token.value;
        }
        if (amounts.isEmpty()) {
            // a heading such as "FUEL AND DEF" is no row; a row that lost its amount is shown for a look
            if (row.trip_no.isEmpty() && row.gallons == 0.0)
                continue;
            row.suspectReason = QStringLiteral("No amount was found on the line.");
            rows << row;
            continue;
        }
        // "cost (discount) net": the last amount is what the statement charged, a negative one before it
        // the discount, and the amount before that the cost before the discount
        row.amount = amounts.last();
        row.cost = row.amount;
        const int n = int(amounts.size());
        // For "412.50 (12.30) 400.20" the amounts are 412.50, -12.30 and 400.20. That gives a
        // discount of 12.30, a cost of 412.50 and a net of 400.20, which add up. Without a
        // negative figure before the last one, cost equals amount and the discount stays 0.
        if (n >= 2 && amounts.at(n - 2) < 0) {
            row.discount = roundCents(-amounts.at(n - 2));
            if (n >= 3 && amounts.at(n - 3) > 0) {
                row.cost = amounts.at(n - 3);
                // A mismatch changes none of the figures. They stay as read, and only the reason
                // is set.
                if (!sameCents(row.cost - row.discount, row.amount))
                    row.suspectReason =
                        QStringLiteral("Cost %1 less discount %2 is %3, but the line charges %4.")
                            .arg(formatFixed(row.cost, 2), formatFixed(row.discount, 2),
                                 formatFixed(row.cost - row.discount, 2), formatFixed(row.amount, 2));
            } else {
                // No cost was printed before the discount, so it is worked back from the net:
                // "(12.30) 400.20" gives 412.50.
                row.cost = roundCents(row.amount + row.discount);
            }
        }
        rows << row;
    }
    return rows;
}

// Splits each source line at spaces and looks for words that equal an unsure word exactly, signs
// and brackets included. A word that occurs twice is named once. The reason is added behind an
// existing one, so a second call on the same rows would repeat it.
void markUnsureWords(QList<ReviewRow>& rows, const QStringList& unsureWords)
{
    for (ReviewRow& row : rows) {
        const QStringList words = row.source_line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList unsure;
        for (const QString& word : words)
            if (unsureWords.contains(word) && !unsure.contains(word))
                unsure << word;
        if (unsure.isEmpty())
            continue;
        const QString reason = QStringLiteral("OCR was unsure of %1; compare with the statement.")
                                   .arg(unsure.join(QStringLiteral(", ")));
        row.suspectReason =
            row.suspectReason.isEmpty() ? reason : row.suspectReason + QLatin1Char(' ') + reason;
    }
}

SettlementParseResult parseFuelDefOnly(const QString& pdfPath, const QString& text, const QStringList& pages,
                                       const QStringList& unsureWords)
{
    SettlementParseResult result;
    result.clear();
    result.pdfPath = pdfPath;
    result.rawText = text;
    result.pages = pages;
    result.truckNumber = findTruckNumber(text);
    result.payweek = findSettlementDate(text);
    const QString notFound = QStringLiteral("(not found)");
    result.log << QStringLiteral("Fuel/DEF-only SettlementParser started.")
               << QStringLiteral("Truck: ") + (result.truckNumber.isEmpty() ? notFound : result.truckNumber)
               << QStringLiteral("Payweek: ") + (result.payweek.isEmpty() ? notFound : result.payweek);
    QList<ReviewRow> rows = parseFuelDefRows(text);
    // Marking comes before addRow, which stores copies: a mark set on this list afterwards would
    // not reach the result.
    markUnsureWords(rows, unsureWords);
    for (const ReviewRow& row : rows)
        result.addRow(row);
    result.log << QStringLiteral("Parsed %1 Fuel/DEF candidate row(s). Non-fuel settlement rows were ignored.")
                      .arg(result.rows.size());
    // Reads the stored rows and not the local list, because only they carry the ids that the log
    // lines quote.
    for (const ReviewRow& row : result.rows)
        if (!row.suspectReason.isEmpty())
            result.log << QStringLiteral("Check row %1 (%2 %3): %4")
                              .arg(QString::number(row.id), row.description, row.trip_no, row.suspectReason);
    return result;
}

QList<ReviewRow> scanTripFuel(const QString& tripNumber, const QString& text, const QStringList& unsureWords)
{
    const QString wanted = tripNumber.trimmed();
    QList<ReviewRow> rows;
    // Rows without a trip number have an empty trip_no, so an empty search would return all of
    // those.
    if (wanted.isEmpty())
        return rows;
    QList<ReviewRow> all = parseFuelDefRows(text);
    markUnsureWords(all, unsureWords);
    // Works on a copy of each row. Trip numbers are compared as text, so a leading zero makes a
    // different trip.
    for (ReviewRow row : all) {
        if (row.trip_no.trimmed() != wanted)
            continue;
        row.enabled = true;
        row.route = QStringLiteral("fuel_detail");
        row.dataset = QStringLiteral("Trip Fuel Scan");
        rows << row;
    }
    return rows;
}

} // namespace SettlementParser
