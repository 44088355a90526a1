/*
 * Turns the text and word boxes taken from a settlement PDF into fuel and DEF review rows, with
 * the truck number, the payweek, the statement's sums and a log. parseStatement and
 * parseWithLayout share readStatement, which groups words into lines, takes the rows of the first
 * reader that yields some, and checks each row's arithmetic against the figures as printed. On a
 * scan, a figure with a single possible repair is mended; other doubts are written into the row's
 * suspectReason. Checking comes before summing, and rows get their ids before the log quotes them.
 * parseFuelDefOnly and the text form of scanTripFuel work line by line on plain text and skip the
 * arithmetic repair.
 */
#include "statements/SettlementParser.h"

#include "common/Money.h"
#include "common/PayweekDate.h"
#include "statements/PdfTextExtractor.h"
#include "statements/StatementRecordReader.h"
#include "statements/StatementTableReader.h"

#include <QDate>
#include <QRegularExpression>

#include <array>
#include <cmath>

// A row without an id (0 or less) takes the next free one; a row that brings its own pushes the
// counter past it, so later ids cannot collide with it. With nextRowId at 4, a row with id 9 keeps
// 9 and the next unnumbered row gets 10.
void SettlementParseResult::addRow(ReviewRow row)
{
    if (row.id <= 0)
        row.id = nextRowId++;
    else if (row.id >= nextRowId)
        nextRowId = row.id + 1;
    rows.append(row);
}

// Assigning a fresh object resets every member at once, the id counter included, so numbering
// starts over.
void SettlementParseResult::clear()
{
    *this = SettlementParseResult();
}

namespace SettlementParser {
namespace {

// The fuel kind of a line, or empty when it is no fuel purchase. Words are matched whole, so
// "deferred" is no DEF and "surcharge" pay is no fuel.
QString classify(const QString& lower)
{
    // Tested before lineKind because a surcharge line contains the word "fuel" without being a
    // purchase. The pattern has no case-insensitive option, so the caller must pass lower-case
    // text.
    static const QRegularExpression surcharge(
        QStringLiteral("\\bfuel\\s*(?:sur\\s*charge|surchg|sc)\\b|\\bfsc\\b"));
    if (surcharge.match(lower).hasMatch())
        return QString();
    return StatementTableReader::lineKind(lower);
}

struct NumberToken
{
    // Where the match begins in the line, any sign or bracket included. parseFuelDefRows compares
    // it with the trip number's and the gallons' positions to leave those two out of the money
    // columns.
    int start = 0;
    double value = 0.0;
};

// Whole numbers of a line: never a piece of a longer number, of a date (06/30) or of a time.
// Accounting negatives "(12.30)", "($12.30)", "$(12.30)" and "-12.30" are negative.
QList<NumberToken> numberTokens(const QString& s)
{
    // The lookahead rejects shortened matches as well as whole ones: in "12.5%" the engine backs
    // off from "12.5" to "12" and "1", and each is refused by what follows it. In "06/30" the
    // slash rules out both halves.
    static const QRegularExpression number(QStringLiteral(
        "(?<![\\w.,/"
        ":-])(?:\\(\\s?)?\\$?\\s?(?:\\(\\s?)?-?\\$?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?(?:\\s?\\))?"
        "(?![\\w/:%]|[.,]\\d)"));
    QList<NumberToken> tokens;
    QRegularExpressionMatchIterator it = number.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString text = match.captured(0);
        // The pattern lets a blank stand after a bracket or dollar sign, as in "( $12.30 )", so
        // blanks go before the bracket test and the parsing.
        text.remove(QLatin1Char(' '));
        // a bracket only on one side is punctuation, not a sign
        if (text.contains(QLatin1Char('(')) != text.endsWith(QLatin1Char(')'))) {
            // In "(DEF 12.30)" the match is "12.30)"; without dropping the lone bracket the value
            // could not be read as a plain positive 12.30.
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

// Both sides are rounded to whole cents first, so they differ by nothing or by at least 0.01; the
// 0.005 absorbs what binary fractions leave over.
bool sameCents(double a, double b)
{
    return std::fabs(roundCents(a) - roundCents(b)) < 0.005;
}

} // namespace

// Goes through every TRUCK or TRACTOR label in the text before looking at any UNIT label, and
// returns the first value that holds a digit. In "Truck stop ... Unit # 4406" the first pattern
// captures "stop", which has no digit, so the search goes on and the second pattern gives 4406.
// Empty when no label has such a value.
QString findTruckNumber(const QString& text)
{
    // a labelled field at a word boundary, its value on the same line and holding a digit; OCR may double
    // the colon ("Unit #:: 4406")
    static const QRegularExpression truck(
        QStringLiteral("\\b(?:TRUCK|TRACTOR)\\b[ \\t]*(?:(?:NO\\b\\.?|NUMBER\\b|NUM\\b\\.?|ID\\b|#)[ "
                       "\\t]*)?[:;\\-]*[ \\t]*"
                       "([A-Z0-9][A-Z0-9\\-]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unit(
        QStringLiteral(
            "\\bUNIT\\b[ \\t]*(?:(?:NO\\b\\.?|NUMBER\\b|NUM\\b\\.?|ID\\b|#)[ \\t]*)?[:;\\-]*[ \\t]*"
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

namespace {

// Month number from 1 to 12 for a full name or any beginning of one with at least three letters,
// else 0. Three letters are the least that tell the months apart: "ma" would fit March and May,
// "ju" June and July.
int monthOfName(const QString& word)
{
    static const QStringList months{"january", "february", "march",     "april",   "may",      "june",
                                    "july",    "august",   "september", "october", "november", "december"};
    const QString lower = word.toLower();
    if (lower.size() < 3)
        return 0;
    for (int i = 0; i < months.size(); ++i)
        if (months.at(i).startsWith(lower) || (lower == QLatin1String("sept") && i == 8))
            return i + 1;
    return 0;
}

// Expects the two or four digits the date patterns capture. Two digits turn at 70: "69" becomes
// 2069 and "70" becomes 1970.
int fullYear(const QString& digits)
{
    const int year = digits.toInt();
    if (digits.size() == 4)
        return year;
    return year < 70 ? year + 2000 : year + 1900;
}

// An impossible date such as month 13 or 02/30 gives an empty string, which dateAtStart takes as
// the signal to try its next form.
QString canonical(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? payweekText(date) : QString();
}

// The date written at the start of text, and how many characters it takes; empty when none stands there.
// yearFirstToo also reads the two-digit year first ("25/07/04") where month first cannot be.
QString dateAtStart(const QString& text, int* length, bool yearFirstToo)
{
    // The lookahead keeps the two-digit year from matching the front of a longer number:
    // "07/04/20255" fails with 2025 and again with 20, so it is no date here.
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4}|\\d{2})(?![\\d/-])"));
    static const QRegularExpression isoForm(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?!\\d)"));
    static const QRegularExpression monthFirst(QStringLiteral(
        "^([A-Za-z]{3,9})\\.?[ \\t]*(\\d{1,2})(?:st|nd|rd|th)?,?[ \\t]*(\\d{4}|\\d{2})(?!\\d)"));
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})[ \\t-]*([A-Za-z]{3,9})\\.?[ \\t,-]*(\\d{4}|\\d{2})(?!\\d)"));
    QString found;
    QRegularExpressionMatch match = numeric.match(text);
    if (match.hasMatch()) {
        found = canonical(fullYear(match.captured(3)), match.captured(1).toInt(), match.captured(2).toInt());
        // Tried after month-first has failed, so an ambiguous date keeps its month-first meaning.
        // "25/07/04" has no month 25 and becomes July 4, 2025, while "05/07/04" stays May 7, 2004.
        if (found.isEmpty() && yearFirstToo && match.captured(3).size() == 2 && match.captured(1).size() == 2)
            found =
                canonical(fullYear(match.captured(1)), match.captured(2).toInt(), match.captured(3).toInt());
    }
    // Each later form is matched only while nothing has been found, and the match is assigned
    // inside the condition. Once a form succeeds, match is therefore not overwritten.
    if (found.isEmpty() && (match = isoForm.match(text)).hasMatch())
        found = canonical(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (found.isEmpty() && (match = monthFirst.match(text)).hasMatch()) {
        // The pattern accepts any word of three to nine letters, so the month lookup is what
        // rejects ordinary words followed by numbers.
        const int month = monthOfName(match.captured(1));
        if (month > 0)
            found = canonical(fullYear(match.captured(3)), month, match.captured(2).toInt());
    }
    if (found.isEmpty() && (match = dayFirst.match(text)).hasMatch()) {
        const int month = monthOfName(match.captured(2));
        if (month > 0)
            found = canonical(fullYear(match.captured(3)), month, match.captured(1).toInt());
    }
    // match still holds the form that produced found, so its length is the length of the date. A
    // failed search reports 0, whatever the last pattern matched.
    if (length)
        *length = found.isEmpty() ? 0 : int(match.capturedLength(0));
    return found;
}

} // namespace

// Accepts a text that is a date and nothing else: the length dateAtStart consumed must equal the
// whole simplified text, so "07/04/2025 paid" gives an empty string. Year-first with two digits is
// off here, so "25/07/04" is refused too.
QString canonicalDate(const QString& text)
{
    const QString trimmed = text.simplified();
    int length = 0;
    const QString found = dateAtStart(trimmed, &length, false);
    return length == trimmed.size() ? found : QString();
}

// The order of the labels is their priority, across the whole text: a settlement date on the last
// page wins over a check date on the first. Within one label, the first occurrence directly
// followed by a readable date is taken; one without a date is passed over.
QString findSettlementDate(const QString& text)
{
    // the settlement date first, then the names other carriers give the same date
    static const QList<QRegularExpression> labels{
        // OCR takes the l for an i or a 1 now and then ("Settiement")
        QRegularExpression(QStringLiteral("\\bSETT[LI1|]EMENT\\s+DATE\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\bSTATEMENT\\s+DATE\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\bPAY\\s+DATE\\b"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\b(?:PAY\\s+)?(?:PERIOD|WEEK)\\s+END(?:ING|ED|\\s+DATE)?\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\bCHECK\\s+DATE\\b"), QRegularExpression::CaseInsensitiveOption),
    };
    // Strips blanks and punctuation between label and date but no line break, so a date on the
    // line below the label is not picked up.
    static const QRegularExpression separator(QStringLiteral("^[ \\t]*[:;.\\-]*[ \\t]*"));
    for (const QRegularExpression& label : labels) {
        QRegularExpressionMatchIterator it = label.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // dateAtStart is anchored, so the date must open this piece; 40 characters are plenty
            // for the longest form it reads.
            QString rest = text.mid(match.capturedEnd(0), 40);
            rest.remove(separator);
            int length = 0;
            const QString found = dateAtStart(rest, &length, true);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

double carrierAmount(const QString& text, bool* ok)
{
    // sign marks in every place carriers put them: (1.00) -1.00 $-1.00 -$1.00 1.00- 1.00 CR; DR is a charge
    static const QRegularExpression form(
        QStringLiteral("^(\\()?\\s*([-\\x{2212}\\x{2013}\\x{2014}])?\\s*\\$?\\s*([-\\x{2212}\\x{2013}\\x{"
                       "2014}])?\\s*(\\d{1,3}(?:,\\d{3})+|\\d+)?"
                       "(\\.\\d*)?\\s*(\\))?"
                       "\\s*([-\\x{2212}\\x{2013}\\x{2014}])?\\s*(CR|DR)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (ok)
        *ok = false;
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch() || trimmed.isEmpty())
        return 0.0;
    // Both parts are optional in the pattern so that ".50" reads as 0.50; the next test then
    // refuses a lone "." or a bare sign, where the fraction is shorter than two characters.
    const QString whole = match.captured(4);
    const QString fraction = match.captured(5);
    if (whole.isEmpty() && fraction.size() < 2)
        return 0.0; // no digit at all
    if (match.hasCaptured(1) != match.hasCaptured(6))
        return 0.0; // a bracket on one side only
    // Minuses can stand before the dollar sign, after it or at the end. One is a sign; two, as in
    // "-1.00-", make the cell unreadable instead of cancelling out.
    const int minuses =
        (match.hasCaptured(2) ? 1 : 0) + (match.hasCaptured(3) ? 1 : 0) + (match.hasCaptured(7) ? 1 : 0);
    if (minuses > 1)
        return 0.0;
    QString digits = whole;
    digits.remove(QLatin1Char(','));
    bool parsed = false;
    double value = QString((digits.isEmpty() ? QStringLiteral("0") : digits) + fraction).toDouble(&parsed);
    if (!parsed || !std::isfinite(value))
        return 0.0;
    // Bracket, minus and CR each mean negative and do not cancel one another: "(-1.00)" and "-1.00
    // CR" are both -1.00.
    const bool negative = match.hasCaptured(1) || minuses == 1 ||
                          match.captured(8).compare(QLatin1String("CR"), Qt::CaseInsensitive) == 0;
    if (ok)
        *ok = true;
    return negative ? -value : value;
}

// Reads purchases from plain text alone, one row for each line that names a fuel kind. This is the
// last resort of readWithoutForcedLayout and the sole reader of parseFuelDefOnly. It sets no
// price, since on a bare line nothing tells a price from another amount.
QList<ReviewRow> parseFuelDefRows(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    // The letter test after GAL keeps a place name out: "5 Galveston" is no count of gallons.
    // "22." is accepted with its bare point, as a scan may lose the decimals.
    static const QRegularExpression gallonsPattern(
        QStringLiteral(
            "(?<![\\w.,])(\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?|\\d+(?:\\.\\d*)?)\\s*GAL(?:LONS?|S)?(?![A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);

    QList<ReviewRow> rows;
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString s = line.simplified();
        // Short scraps are dropped before the costlier matching; "DEF 9.99", at eight characters,
        // still gets through.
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
        // Kept as the line stood, because markUnsureWords later looks for doubtful words in it and
        // checkLineRow reads the printed gallons from it.
        row.source_line = line.trimmed();

        // -1 cannot equal a token's start, so a line without a trip number loses none of its
        // amounts. The same goes for gallonsStart.
        int tripStart = -1;
        row.trip_no = StatementTableReader::tripOnLine(s, &tripStart);
        const QRegularExpressionMatch gallons = gallonsPattern.match(s);
        const int gallonsStart = gallons.hasMatch() ? int(gallons.capturedStart(1)) : -1;
        if (gallons.hasMatch())
            row.gallons = parseTypedNumber(gallons.captured(1), nullptr, PlainNumber);

        // the money columns: every number but the trip number and the gallons
        QList<double> amounts;
        for (const NumberToken& token : numberTokens(s)) {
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
        // Stands when no discount is found: the cost is then what the line charged.
        row.cost = row.amount;
        const int n = int(amounts.size());
        // "400.00 (20.00) 380.00" gives the amounts 400, -20 and 380: the amount is 380, the
        // discount 20 and the cost 400, and 400 less 20 matches. With 390.00 at the end the row
        // keeps its figures and gets a suspectReason.
        if (n >= 2 && amounts.at(n - 2) < 0) {
            row.discount = roundCents(-amounts.at(n - 2));
            if (n >= 3 && amounts.at(n - 3) > 0) {
                row.cost = amounts.at(n - 3);
                if (!sameCents(row.cost - row.discount, row.amount))
                    row.suspectReason =
                        QStringLiteral("Cost %1 less discount %2 is %3, but the line charges %4.")
                            .arg(formatFixed(row.cost, 2), formatFixed(row.discount, 2),
                                 formatFixed(row.cost - row.discount, 2), formatFixed(row.amount, 2));
            } else {
                // With "(20.00) 380.00" alone the cost is worked back as 400.00, so cost less
                // discount equals the amount by construction.
                row.cost = roundCents(row.amount + row.discount);
            }
        }
        rows << row;
    }
    return rows;
}

// Adds a note to each row whose source line holds a word the OCR doubted. Words are compared
// whole, so a doubtful "12.30" does not mark "112.30", and a word standing twice is named once.
// The note goes after a reason already there, so this must run after the checks that set
// suspectReason by plain assignment.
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

// The text-only route: rows come straight from parseFuelDefRows, without the figure checks and
// repairs of readStatement. Table, layouts and sums play no part.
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
    markUnsureWords(rows, unsureWords);
    // addRow gives out the ids, so the log below walks result.rows and not the local list.
    for (const ReviewRow& row : rows)
        result.addRow(row);
    result.log << QStringLiteral(
                      "Parsed %1 Fuel/DEF candidate row(s). Non-fuel settlement rows were ignored.")
                      .arg(result.rows.size());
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
    // An empty number would equal the empty trip_no of every row that names no trip, so it returns
    // nothing instead.
    if (wanted.isEmpty())
        return rows;
    QList<ReviewRow> all = parseFuelDefRows(text);
    markUnsureWords(all, unsureWords);
    for (ReviewRow row : all) {
        // The comparison is on text, so "0123" and "123" are different trips.
        if (row.trip_no.trimmed() != wanted)
            continue;
        row.enabled = true;
        row.route = QStringLiteral("fuel_detail");
        row.dataset = QStringLiteral("Trip Fuel Scan");
        rows << row;
    }
    return rows;
}

namespace {

// Digits printed after the first point: 3 for "3.459", 2 for "1,234.50", and 0 for both "22" and
// "22.".
int decimalsOf(const QString& figure)
{
    static const QRegularExpression fraction(QStringLiteral("\\.(\\d*)"));
    const QRegularExpressionMatch match = fraction.match(figure);
    return match.hasMatch() ? int(match.capturedLength(1)) : 0;
}

// The figures of a row, as numbers, with how many decimals each was printed with.
struct RowFigures
{
    double value[5] = {0, 0, 0, 0, 0}; // gallons, price, cost, discount, net
    // Tells a figure that is missing or unreadable from a printed zero; the checks ask this before
    // they use a value.
    bool present[5] = {false, false, false, false, false};
    int decimals[5] = {0, 0, 0, 0, 0};
};

// Indexes the arrays of RowFigures. The order must match the lists in figuresOf, figureTextsOf,
// mendLooseSign and figureName, which are all filled by position.
enum { Gallons, Price, Cost, Discount, Net };

RowFigures figuresOf(const StatementFigureTexts& texts)
{
    // Gallons, price and discount are stored as magnitudes, so a discount printed "(20.00)" or
    // "20.00" is subtracted the same way. Cost and net keep their sign, so a refunded purchase
    // stays negative.
    RowFigures figures;
    const QString* all[5] = {&texts.gallons, &texts.price, &texts.cost, &texts.discount, &texts.net};
    for (int i = 0; i < 5; ++i) {
        figures.value[i] = std::fabs(StatementTableReader::figureOf(*all[i], &figures.present[i]));
        if (i == Net || i == Cost)
            figures.value[i] = StatementTableReader::figureOf(*all[i], nullptr);
        figures.decimals[i] = decimalsOf(*all[i]);
    }
    return figures;
}

// The prices per gallon a purchase of fuel or DEF can have, bulk DEF and a small jug included.
constexpr double kLowestPrice = 0.75;
// The two bounds judge rows without a printed price and also narrow the decimal points tried in
// placementsThatAddUp. Widening them lets more placements pass, and a row with two passing
// placements is no longer mended.
constexpr double kHighestPrice = 12.0;

// Why the figures do not add up; empty when they do (cost - discount = net, gallons x price = cost, each
// within a cent and the rounding of the printed price and gallons).
QString whyNotAddingUp(const RowFigures& f)
{
    // A missing discount counts as zero, and a check whose figures are missing is skipped, so a
    // row with just a net amount passes. The tolerance lies a hair above one cent, so that a
    // difference of exactly 0.01 is not refused over a binary fraction.
    const double discount = f.present[Discount] ? f.value[Discount] : 0.0;
    if (f.present[Cost] && f.present[Net] && std::fabs(f.value[Cost] - discount - f.value[Net]) > 0.0100001)
        return QStringLiteral("Cost %1 less discount %2 is %3, but the row charges %4.")
            .arg(formatFixed(f.value[Cost], 2), formatFixed(discount, 2),
                 formatFixed(f.value[Cost] - discount, 2), formatFixed(f.value[Net], 2));
    const bool hasCost = f.present[Cost] || f.present[Net];
    // Without a printed cost, the net with the discount added back stands in for it.
    const double cost = f.present[Cost] ? f.value[Cost] : f.value[Net] + discount;
    if (f.present[Gallons] && f.present[Price] && hasCost && f.value[Price] > 0) {
        // With 100 gallons at a printed 3.46, the slack is 0.01 + 0.5 x 0.01 x 100 = 0.51. A cost
        // of 345.90, charged at 3.459, is 0.10 off the product 346.00 and passes; 346.60 is 0.60
        // off and fails.
        const double product = f.value[Gallons] * f.value[Price];
        // carriers often print the price rounded to fewer places than they charge it at
        const double slack = 0.0100001 + 0.5 * std::pow(10.0, -f.decimals[Price]) * f.value[Gallons];
        if (std::fabs(product - cost) > slack)
            return QStringLiteral("%1 gallons at %2 make %3, but the row costs %4.")
                .arg(formatFixed(f.value[Gallons], 3), formatFixed(f.value[Price], 3),
                     formatFixed(product, 2), formatFixed(cost, 2));
    } else if (f.present[Gallons] && f.value[Gallons] > 0 && hasCost && cost > 0) {
        // without a printed price, what the row comes to a gallon must still be something a pump asks
        const double perGallon = cost / f.value[Gallons];
        if (perGallon < kLowestPrice || perGallon > kHighestPrice)
            return QStringLiteral("%1 gallons for %2 come to %3 a gallon, which no pump asks.")
                .arg(formatFixed(f.value[Gallons], 3), formatFixed(cost, 2), formatFixed(perGallon, 2));
    }
    return QString();
}

const char* figureName(int index)
{
    static const char* const names[5] = {"gallons", "price", "cost", "discount", "net amount"};
    return names[index];
}

// gallons x price = cost to the cent, with no slack for a rounded price
bool costsExactly(double gallons, double price, double cost)
{
    // Stricter than whyNotAddingUp because it serves as proof for a repair. 30.5 gallons at 3.459
    // make 105.4995, which rounds to 105.50 and confirms that cost.
    return std::fabs(roundCents(gallons * price) - cost) < 0.005;
}

// A figure the scan lost or garbled past reading, where the row's other figures leave exactly one value
// for it: a discount is what the cost and the net differ by (the gallons at the price confirming the
// cost), gallons the one figure with the column's decimals that the price makes the cost.
bool mendLostFigure(ReviewRow& row, const RowFigures& f, const StatementFigureTexts& texts,
                    int gallonsDecimals)
{
    // Quotes the scan's reading for the message, or says "nothing" for an empty cell.
    const auto said = [](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("nothing")
                                        : QStringLiteral("\"%1\"").arg(text.trimmed());
    };
    if (!f.present[Discount] && f.present[Cost] && f.present[Net] && f.present[Gallons] && f.present[Price] &&
        costsExactly(f.value[Gallons], f.value[Price], f.value[Cost])) {
        // 100 gallons at 4.00 confirm a cost of 400.00, so a net of 380.00 leaves a discount of
        // 20.00, within the limit of 100.00. A net misread as 38.00 would leave 362.00 and is
        // turned down.
        const double lost = roundCents(f.value[Cost] - f.value[Net]);
        // money off, and no more than a discount comes to: otherwise the net itself may be misread
        if (lost > 0 && lost <= 0.25 * f.value[Cost]) {
            row.discount = lost;
            row.mended = true;
            row.suspectReason =
                QStringLiteral("The scan read the discount as %1; it was mended to %2, what the "
                               "cost %3 and the net %4 differ by.")
                    .arg(said(texts.discount), formatFixed(lost, 2), formatFixed(f.value[Cost], 2),
                         formatFixed(f.value[Net], 2));
            return true;
        }
    }
    if (!f.present[Gallons] && gallonsDecimals >= 0 && f.present[Price] && f.value[Price] >= kLowestPrice &&
        f.present[Cost] && f.value[Cost] > 0) {
        // Candidates are counted in units of the column's last decimal, so the loop steps through
        // whole numbers instead of adding up 0.1 or 0.001 with its rounding error.
        const double scale = std::pow(10.0, gallonsDecimals);
        const double near = f.value[Cost] / f.value[Price];
        int passing = 0;
        double found = 0;
        // A cost of 105.50 at 3.459 is near 30.5 gallons. With one decimal the loop tries 30.3 to
        // 30.8 and 30.5 alone passes. With three decimals 30.499, 30.500 and 30.501 all round to
        // 105.50, so nothing is mended.
        for (double g = std::floor(near * scale) - 2; g <= std::ceil(near * scale) + 2; g += 1) {
            if (g > 0 && costsExactly(g / scale, f.value[Price], f.value[Cost])) {
                ++passing;
                found = g / scale;
            }
        }
        const double discount = f.present[Discount] ? f.value[Discount] : 0.0;
        // Besides being the sole candidate, it needs a cost that agrees with the net where one is
        // printed; otherwise the cost it was worked out from may be the misread figure.
        if (passing == 1 &&
            (!f.present[Net] || std::fabs(f.value[Cost] - discount - f.value[Net]) < 0.0100001)) {
            row.gallons = found;
            row.mended = true;
            row.suspectReason =
                QStringLiteral("The scan read the gallons as %1; they were mended to %2, the one figure "
                               "with which %3 a gallon makes the cost %4.")
                    .arg(said(texts.gallons), formatFixed(found, gallonsDecimals),
                         formatFixed(f.value[Price], 3), formatFixed(f.value[Cost], 2));
            return true;
        }
    }
    return false;
}

// Returns pointers into texts, in the order of the figure enum, so texts must outlive the result.
std::array<const QString*, 5> figureTextsOf(const StatementFigureTexts& texts)
{
    return {&texts.gallons, &texts.price, &texts.cost, &texts.discount, &texts.net};
}

// A row that adds up, read from a scan, whose gallons or a money figure was no figure: mended where the
// other figures give it, noted otherwise. False when every figure read.
bool noteUnreadFigure(ReviewRow& row, const RowFigures& figures, const StatementFigureTexts& texts,
                      int gallonsDecimals)
{
    // An empty gallons cell that cannot be mended falls through to the money figures, as a row may
    // print no gallons at all. A cell with unreadable text is reported. Returning true also keeps
    // noteBareDot from overwriting the reason set here.
    if (!figures.present[Gallons]) {
        if (mendLostFigure(row, figures, texts, gallonsDecimals))
            return true;
        if (!texts.gallons.trimmed().isEmpty()) {
            row.suspectReason = QStringLiteral("The scan read the gallons as \"%1\", which is no figure.")
                                    .arg(texts.gallons.trimmed());
            return true;
        }
    }
    const auto all = figureTextsOf(texts);
    // a money figure garbled past reading that the row's other figures give
    for (const int i : {Cost, Net}) {
        if (figures.present[i] || all[i]->trimmed().isEmpty())
            continue;
        // The row already holds a value for the unreadable cell. It counts as mended if gallons
        // times price confirm the row's cost to the cent; otherwise the message names the figures
        // it was taken from and the row is left for a look. The cost is looked at before the net,
        // and the first one found ends the search.
        const double given = i == Cost ? row.cost : row.amount;
        const bool confirmed = figures.present[Gallons] && figures.present[Price] &&
                               costsExactly(figures.value[Gallons], figures.value[Price], row.cost);
        row.mended = confirmed;
        row.suspectReason =
            QStringLiteral("The scan read the %1 as \"%2\", which is no figure; it was taken as %3 from %4.")
                .arg(QLatin1String(figureName(i)), all[i]->trimmed(), formatFixed(given, 2),
                     confirmed   ? QStringLiteral("the row's other figures")
                     : i == Cost ? QStringLiteral("the net and the discount")
                                 : QStringLiteral("the cost less the discount"));
        return true;
    }
    return false;
}

// "22." adds up, but the scan may have lost what stood after the point
void noteBareDot(ReviewRow& row, const StatementFigureTexts& texts)
{
    // Matches "22." before a blank, the end, a letter, a closing bracket or a minus, but not
    // "22.5".
    static const QRegularExpression bareDot(QStringLiteral("(?<![\\d.,])\\d+\\.(?=\\s|$|[A-Za-z)-])"));
    const auto all = figureTextsOf(texts);
    for (int i = 0; i < 5; ++i)
        if (bareDot.match(*all[i]).hasMatch()) {
            row.suspectReason =
                QStringLiteral("The scan read the %1 as %2; digits after the point may be lost.")
                    .arg(QLatin1String(figureName(i)), all[i]->trimmed());
            // One note is enough; a second would replace the first.
            break;
        }
}

// The placements of a decimal point that make a failing row add up: how many, and the last one found.
struct PointPlacement
{
    // Counts every placement that passed, while the fields below describe the last one alone. They
    // are a usable repair when this is exactly 1; figure is an index of the enum, or -1 when
    // nothing passed.
    int passing = 0;
    int figure = -1;
    double value = 0;
    int decimals = 0;
};

// every other place of the point in each figure read, each tried alone
PointPlacement placementsThatAddUp(const RowFigures& figures, const StatementFigureTexts& texts)
{
    PointPlacement found;
    const auto all = figureTextsOf(texts);
    for (int i = 0; i < 5; ++i) {
        if (!figures.present[i])
            continue;
        // The digits are taken without sign, point, commas or currency sign, so every position of
        // the point can be rebuilt from one whole number.
        QString digits;
        for (const QChar c : *all[i])
            if (c.isDigit())
                digits += c;
        // Leading zeros would give the same value at several positions and make a single reading
        // count more than once.
        digits.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
        if (digits.isEmpty() || digits.size() > 9)
            continue;
        const double sign = figures.value[i] < 0 ? -1.0 : 1.0;
        // 50.5 gallons at "3459" for 174.68: the price is tried as 0.3459, 3.459, 34.59 and 345.9.
        // The price bounds leave 3.459, which makes 174.6795 and passes. No other point in the
        // gallons or the cost works, so passing ends at 1.
        for (int point = 0; point <= digits.size(); ++point) {
            const int decimals = int(digits.size()) - point;
            const double candidate = sign * digits.toDouble() / std::pow(10.0, decimals);
            if (std::fabs(candidate - figures.value[i]) < 1e-9)
                continue; // the figure as read
            // a price per gallon or a purchase no pump gives is no reading
            if ((i == Price &&
                 (std::fabs(candidate) < kLowestPrice || std::fabs(candidate) > kHighestPrice)) ||
                (i == Gallons && (std::fabs(candidate) < 0.1 || std::fabs(candidate) > 3000.0)))
                continue;
            // Works on a copy, so each trial changes one figure against the original reading. The
            // decimals change with the value because the slack in whyNotAddingUp depends on how
            // many the price has.
            RowFigures tried = figures;
            tried.value[i] = candidate;
            tried.decimals[i] = decimals;
            if (whyNotAddingUp(tried).isEmpty())
                found = {found.passing + 1, i, candidate, decimals};
        }
    }
    return found;
}

// the row takes the one placement that adds up; a cost, discount or net mended carries into the figures
// the statement left out
void applyPlacement(ReviewRow& row, const RowFigures& figures, const StatementFigureTexts& texts,
                    const PointPlacement& mend)
{
    // mend.figure is used as an index, so this may be called only with a placement that was found;
    // checkFigures makes sure by requiring passing to be 1.
    const QString readText = figureTextsOf(texts)[mend.figure]->trimmed();
    const QString mendedText = formatFixed(mend.value, mend.decimals);
    switch (mend.figure) {
    case Gallons:
        row.gallons = std::fabs(mend.value);
        break;
    case Price:
        row.price = std::fabs(mend.value);
        break;
    case Cost:
        row.cost = mend.value;
        // A net the statement did not print was derived from the cost and has to follow it; a
        // printed net stays as it is.
        if (!figures.present[Net])
            row.amount = roundCents(mend.value - row.discount);
        break;
    case Discount:
        row.discount = roundCents(std::fabs(mend.value));
        // One of cost and net may have been derived with the wrong discount. The one not printed
        // is worked out again from the other.
        if (!figures.present[Net])
            row.amount = roundCents(row.cost - row.discount);
        else if (!figures.present[Cost])
            row.cost = roundCents(row.amount + row.discount);
        break;
    case Net:
        row.amount = mend.value;
        if (!figures.present[Cost])
            row.cost = roundCents(mend.value + row.discount);
        break;
    }
    row.mended = true;
    row.suspectReason =
        QStringLiteral("The scan read the %1 as %2; it was mended to %3, the one reading with "
                       "which the row adds up.")
            .arg(QLatin1String(figureName(mend.figure)), readText, mendedText);
}

// A row whose figures fail, read from a scan: every other place of the decimal point in one figure is
// tried; exactly one placement that makes the row add up mends it. A figure lost past reading is put right
// where the others leave it one value (gallonsDecimals: how the other rows print their gallons; -1 unknown).
void checkFigures(ReviewRow& row, const RowFigures& figures, const StatementFigureTexts& texts, bool scanned,
                  int gallonsDecimals)
{
    const QString why = whyNotAddingUp(figures);
    if (why.isEmpty()) {
        // Reached when the row adds up. On a scan an unreadable figure is the weightier news; the
        // bare point is looked at if there was none.
        if (!scanned || !noteUnreadFigure(row, figures, texts, gallonsDecimals))
            noteBareDot(row, texts);
        return;
    }
    // A text PDF prints its figures exactly, so nothing is moved there: the empty placement has
    // passing 0 and the row just gets the reason.
    const PointPlacement mend = scanned ? placementsThatAddUp(figures, texts) : PointPlacement();
    // A lost figure is worked out only after no decimal point could explain the failure.
    if (mend.passing == 0 && scanned && mendLostFigure(row, figures, texts, gallonsDecimals))
        return;
    // Two passing placements are as useless as none. 100 gallons at "3459" for 345.90 add up with
    // a price of 3.459 but also with 0.100 gallons, so the row keeps its figures and is marked
    // with why they fail.
    if (mend.passing != 1) {
        row.suspectReason = why;
        return;
    }
    applyPlacement(row, figures, texts, mend);
}

// A minus a scan put apart before a charge ("- 26.93") where the row adds up only without it is a speck.
QString mendLooseSign(ReviewRow& row, RowFigures& figures, const StatementFigureTexts& texts, bool scanned)
{
    // The blank after the minus is what marks it as a possible speck; "-26.93" is taken as a real
    // negative.
    static const QRegularExpression looseSign(QStringLiteral("^[-\\x{2013}]\\s+\\$?\\d"));
    if (!scanned || whyNotAddingUp(figures).isEmpty())
        return QString();
    const QString* all[5] = {&texts.gallons, &texts.price, &texts.cost, &texts.discount, &texts.net};
    for (const int i : {Cost, Net}) {
        if (!figures.present[i] || figures.value[i] >= 0 || !looseSign.match(all[i]->trimmed()).hasMatch())
            continue;
        // A cost of 26.93 against a net of "- 26.93" is 53.86 apart; with the net's sign turned
        // the difference is 0 and the row is mended. If the row still fails, the sign stays.
        RowFigures tried = figures;
        tried.value[i] = -tried.value[i];
        if (!whyNotAddingUp(tried).isEmpty())
            continue;
        // Written back to the caller, so checkFigures goes on with the corrected sign and does not
        // report the same failure again.
        figures = tried;
        if (i == Cost) {
            row.cost = tried.value[Cost];
            if (!figures.present[Net])
                row.amount = roundCents(row.cost - row.discount);
        } else {
            row.amount = tried.value[Net];
        }
        return QStringLiteral(
                   "The scan read the %1 as \"%2\"; the minus standing apart is a speck, as the row "
                   "adds up without it.")
            .arg(QLatin1String(figureName(i)), all[i]->trimmed());
    }
    return QString();
}

// Runs the sign repair before the other checks, since they work on the figures it corrects. Its
// message is held back until checkFigures is done, because that one assigns suspectReason and
// would wipe it. The default of -1 for gallonsDecimals turns the mending of lost gallons off.
void checkRow(ReviewRow& row, const StatementFigureTexts& texts, bool scanned, int gallonsDecimals = -1)
{
    RowFigures figures = figuresOf(texts);
    const QString sign = mendLooseSign(row, figures, texts, scanned);
    checkFigures(row, figures, texts, scanned, gallonsDecimals);
    if (!sign.isEmpty()) {
        row.mended = true;
        row.suspectReason = row.suspectReason.isEmpty() ? sign : sign + QLatin1Char(' ') + row.suspectReason;
    }
}

QString grouped(double value)
{
    return formatGrouped(value, 2);
}

// Pages count from 1, so a first page of 0 means that no row knows its page and nothing is said.
QString pagesText(int first, int last)
{
    if (first <= 0)
        return QString();
    if (last <= first)
        return QStringLiteral(" on page %1").arg(first);
    return QStringLiteral(" on pages %1 to %2").arg(first).arg(last);
}

// One word below full confidence, or one unsure word, makes the whole statement a scan. This
// decides whether checkRows may mend figures or just note that they fail.
bool isScan(const QList<StatementPage>& pages, const QStringList& unsureWords)
{
    if (!unsureWords.isEmpty())
        return true;
    for (const StatementPage& page : pages)
        for (const StatementWord& word : page.words)
            if (word.confidence < 100)
                return true;
    return false;
}

// The text lines of the words, with their pages (from 1); a wide gap between lines is a blank line.
struct WordLines
{
    // Runs parallel to pages: each text, blank ones included, has its page at the same index, as
    // StatementRecordReader gets both lists together.
    QStringList texts;
    QList<int> pages;
};

WordLines wordLinesOf(const QList<StatementLine>& lines)
{
    WordLines out;
    // With a line pitch of 12 points, a step of more than 19.2 from one line's top to the next
    // puts in a blank line. A change of page does so at any distance, and that blank counts to the
    // new page.
    const double pitch = StatementWords::linePitch(lines);
    for (int i = 0; i < lines.size(); ++i) {
        const StatementLine& line = lines.at(i);
        if (i > 0 &&
            (lines.at(i - 1).page != line.page || line.box.top() - lines.at(i - 1).box.top() > pitch * 1.6)) {
            out.texts << QString();
            out.pages << line.page + 1;
        }
        out.texts << line.text();
        out.pages << line.page + 1;
    }
    return out;
}

// the words give the lines in reading order even where the text runs columns together
void findTruckAndPayweek(SettlementParseResult& result, const QString& text, const QStringList& lineTexts)
{
    result.truckNumber = findTruckNumber(text);
    const QString wordsText = lineTexts.join(QLatin1Char('\n'));
    if (result.truckNumber.isEmpty() && !lineTexts.isEmpty())
        result.truckNumber = findTruckNumber(wordsText);
    result.payweek = findSettlementDate(text);
    if (result.payweek.isEmpty() && !lineTexts.isEmpty())
        result.payweek = findSettlementDate(wordsText);
}

// The rows as one reader read them, which reader that was, and what the log says of it.
struct StatementRead
{
    StatementReading reading;
    // A layout's name, "table", "records" or "lines". checkRows compares it with "lines" to choose
    // how a row is checked, so that text is more than a label.
    QString readerUsed;
    // The middle of a sentence that rowsReadLog completes, as in "Read 3 fuel and DEF rows from
    // the table on page 1."
    QString readLog;
    QString layoutLog;
};

StatementRead readWithForcedLayout(const QList<StatementLine>& lines, const StatementLayout& forced)
{
    // No other reader steps in here: a layout that does not fit shows up as a reading without rows
    // and a note in the log.
    StatementRead read;
    read.reading = StatementTableReader::readWithLayout(lines, forced);
    read.readerUsed = forced.name;
    read.readLog = QStringLiteral("with the layout \"%1\"").arg(forced.name);
    if (read.reading.headerText.isEmpty())
        read.layoutLog =
            QStringLiteral("The header line of the layout \"%1\" was not found in this statement.")
                .arg(forced.name);
    return read;
}

// the purchase blocks of the word lines, or of the text's lines where there are no words
StatementReading readRecords(const WordLines& wordLines, const QString& text)
{
    if (!wordLines.texts.isEmpty())
        return StatementRecordReader::read(wordLines.texts, wordLines.pages);
    QStringList textLines;
    QList<int> textPages;
    int page = 1;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // A form feed opens a new page, so it is counted before the line is added: the text after
        // it belongs to the page it starts. The character itself is then removed.
        page += int(line.count(QLatin1Char('\f')));
        textLines << QString(line).remove(QLatin1Char('\f'));
        textPages << page;
    }
    return StatementRecordReader::read(textLines, textPages);
}

// a layout taught for the statement first, then the table, the purchase blocks, and line by line
StatementRead readWithoutForcedLayout(const QList<StatementLine>& lines, const WordLines& wordLines,
                                      const PdfExtractionResult& extraction,
                                      const QList<StatementLayout>& taught)
{
    StatementRead read;
    // An alias into read, so each assignment below replaces the whole reading. Each later reader
    // runs only while there are still no rows, which makes the order of the blocks the order of
    // preference.
    StatementReading& reading = read.reading;
    const int fits = StatementLayouts::findFor(taught, extraction.words);
    if (fits >= 0) {
        reading = StatementTableReader::readWithLayout(lines, taught.at(fits));
        if (!reading.rows.isEmpty()) {
            read.readerUsed = taught.at(fits).name;
            read.readLog = QStringLiteral("with the layout \"%1\" you taught").arg(taught.at(fits).name);
        } else {
            read.layoutLog = QStringLiteral("The statement looks like the layout \"%1\" you taught, but its "
                                            "header line was not found; it was read without that layout.")
                                 .arg(taught.at(fits).name);
        }
    }
    if (reading.rows.isEmpty() && !lines.isEmpty()) {
        reading = StatementTableReader::read(lines);
        read.readerUsed = QStringLiteral("table");
        read.readLog = QStringLiteral("from the table");
    }
    if (reading.rows.isEmpty()) {
        reading = readRecords(wordLines, extraction.text);
        read.readerUsed = QStringLiteral("records");
        read.readLog = QStringLiteral("from the purchase blocks");
    }
    if (reading.rows.isEmpty()) {
        StatementReading byLines;
        byLines.rows = parseFuelDefRows(extraction.text);
        // When no reader finds rows but the last one found sums, that reading is kept, so the log
        // can still show the statement's totals against nothing read.
        if (!byLines.rows.isEmpty() || reading.sums.isEmpty()) {
            reading = byLines;
            // Keeps figures as long as rows with empty entries; the printed figures of such rows
            // are taken from their source line in checkLineRow.
            reading.figures.resize(reading.rows.size());
            read.readerUsed = QStringLiteral("lines");
            read.readLog = QStringLiteral("line by line");
        }
    }
    return read;
}

// how the rows print their gallons, where most of them agree; -1 where they do not
int gallonsDecimalsOf(const StatementReading& reading)
{
    int gallonsDecimals = -1;
    QHash<int, int> counts;
    int readable = 0;
    for (const StatementFigureTexts& texts : reading.figures) {
        // Unreadable gallons have no vote, as their decimals would say nothing about the column.
        bool read = false;
        StatementTableReader::figureOf(texts.gallons, &read);
        if (read) {
            ++counts[decimalsOf(texts.gallons)];
            ++readable;
        }
    }
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            gallonsDecimals = it.key();
        }
    // Needs more than half: 3 rows of 5 decide, 2 of 4 give -1, and so does a statement without
    // readable gallons. As a tie never passes, the order in which the hash is walked has no
    // effect.
    return most * 2 <= readable ? -1 : gallonsDecimals;
}

// the line reader's figures, as far as the line shows them
void checkLineRow(ReviewRow& row, bool scanned)
{
    // parseFuelDefRows has already explained what is wrong with this row, and checkRow would
    // overwrite that reason.
    if (!row.suspectReason.isEmpty())
        return;
    static const QRegularExpression gallonsText(
        QStringLiteral("(?<![\\w.,])(\\d[\\d,]*(?:\\.\\d*)?)\\s*GAL(?:LONS?|S)?(?![A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);
    StatementFigureTexts texts;
    // Taken from the line as text, not from row.gallons, so that a bare point as in "22." is still
    // there for noteBareDot. Without a match it is empty and counts as missing.
    texts.gallons = gallonsText.match(row.source_line).captured(1);
    // Cost and net come from the row itself and no price is given, so with gallons on the line the
    // real test is whether the cost per gallon is plausible.
    texts.cost = formatFixed(row.cost, 2);
    texts.net = formatFixed(row.amount, 2);
    if (row.discount != 0.0)
        texts.discount = formatFixed(row.discount, 2);
    checkRow(row, texts, scanned);
}

void checkRows(StatementReading& reading, const QString& readerUsed, bool scanned)
{
    // Worked out once from the printed texts, so repairs made in the loop do not shift it.
    const int gallonsDecimals = gallonsDecimalsOf(reading);
    for (int i = 0; i < reading.rows.size(); ++i) {
        ReviewRow& row = reading.rows[i];
        if (readerUsed == QLatin1String("lines")) {
            checkLineRow(row, scanned);
        } else if (i < reading.figures.size()) {
            checkRow(row, reading.figures.at(i), scanned, gallonsDecimals);
            // Put before any reason from the figures, and added after checkRow because that may
            // assign suspectReason anew.
            const QString& note = reading.figures.at(i).productNote;
            if (!note.isEmpty())
                row.suspectReason =
                    row.suspectReason.isEmpty() ? note : note + QLatin1Char(' ') + row.suspectReason;
        }
    }
}

QString rowsReadLog(const QList<ReviewRow>& rows, const QString& readLog)
{
    if (rows.isEmpty())
        return QStringLiteral("No fuel or DEF rows were found in the statement.");
    int first = 0;
    int last = 0;
    for (const ReviewRow& row : rows)
        if (row.page > 0) {
            // Rows with page 0 are passed over; otherwise one of them would pull the first page
            // down to 0 and the page range would vanish from the log.
            first = first == 0 ? row.page : std::min(first, row.page);
            last = std::max(last, row.page);
        }
    return QStringLiteral("Read %1 fuel and DEF %2 %3%4.")
        .arg(rows.size())
        .arg(rows.size() == 1 ? QStringLiteral("row") : QStringLiteral("rows"), readLog,
             pagesText(first, last));
}

QString sumLog(const StatementSum& sum)
{
    const bool gallons = sum.field == StatementField::Gallons;
    const QString stated = gallons ? formatFixed(sum.stated, 3) : grouped(sum.stated);
    const QString read = gallons ? formatFixed(sum.read, 3) : grouped(sum.read);
    // A stated 500.00 against 480.00 read gives "20.00 missing"; 480.00 against 500.00 gives
    // "20.00 too many". Gallons are shown with three decimals, money with two.
    if (sum.matches())
        return QStringLiteral("%1 on the statement %2; rows read %3.").arg(sum.label, stated, read);
    return QStringLiteral("%1 on the statement %2; rows read %3: %4 %5.")
        .arg(sum.label, stated, read,
             gallons ? formatFixed(std::fabs(sum.stated - sum.read), 3)
                     : grouped(std::fabs(sum.stated - sum.read)),
             sum.stated > sum.read ? QStringLiteral("missing") : QStringLiteral("too many"));
}

// Expects the rows to be in result already, as the lines about doubtful rows quote the ids that
// addRow gave them.
void writeLog(SettlementParseResult& result, const StatementRead& read)
{
    result.log << (result.truckNumber.isEmpty()
                       ? QStringLiteral("No truck number was found on the statement.")
                       : QStringLiteral("Truck %1.").arg(result.truckNumber));
    result.log << (result.payweek.isEmpty() ? QStringLiteral("No settlement date was found on the statement.")
                                            : QStringLiteral("Payweek %1.").arg(result.payweek));
    if (!read.layoutLog.isEmpty())
        result.log << read.layoutLog;
    result.log << rowsReadLog(result.rows, read.readLog);
    for (const StatementSum& sum : result.sums)
        result.log << sumLog(sum);
    for (const ReviewRow& row : result.rows)
        if (!row.suspectReason.isEmpty())
            result.log << QStringLiteral("Check row %1 (%2%3): %4")
                              .arg(QString::number(row.id), row.description,
                                   row.trip_no.isEmpty() ? QString()
                                                         : QStringLiteral(", trip ") + row.trip_no,
                                   row.suspectReason);
}

// The shared path of parseStatement and parseWithLayout. A null forced lets the readers be tried
// in turn, the taught layouts first; with a forced layout the taught ones are not looked at.
SettlementParseResult readStatement(const QString& pdfPath, const PdfExtractionResult& extraction,
                                    const QList<StatementLayout>& taught, const StatementLayout* forced)
{
    SettlementParseResult result;
    result.pdfPath = pdfPath;
    result.rawText = extraction.text;
    result.pages = extraction.pages;
    result.words = extraction.words;

    const QList<StatementLine> lines = StatementWords::linesOf(extraction.words);
    const WordLines wordLines = wordLinesOf(lines);
    findTruckAndPayweek(result, extraction.text, wordLines.texts);

    StatementRead read = forced ? readWithForcedLayout(lines, *forced)
                                : readWithoutForcedLayout(lines, wordLines, extraction, taught);
    result.readerUsed = read.readerUsed;
    // A reference, so the repairs made by checkRows are in the rows copied into the result further
    // down.
    StatementReading& reading = read.reading;
    // a statement that names its truck only in a truck column of the rows
    if (result.truckNumber.isEmpty())
        result.truckNumber = reading.truck;

    // These steps depend on their order: the checks mend figures first, so that sumRows works on
    // the mended rows. The OCR notes come last, because checkLineRow skips a row that already has
    // a reason and checkFigures would overwrite one.
    checkRows(reading, result.readerUsed, isScan(extraction.words, extraction.unsureWords));
    StatementTableReader::sumRows(reading);
    markUnsureWords(reading.rows, extraction.unsureWords);
    for (const ReviewRow& row : reading.rows)
        result.addRow(row);
    result.sums = reading.sums;
    writeLog(result, read);
    return result;
}

} // namespace

SettlementParseResult parseStatement(const QString& pdfPath, const PdfExtractionResult& extraction,
                                     const QList<StatementLayout>& taught)
{
    return readStatement(pdfPath, extraction, taught, nullptr);
}

// Reads the whole statement through parseStatement with the stored layouts and keeps the rows of
// one trip, so these rows have been through the figure checks and repairs.
QList<ReviewRow> scanTripFuel(const QString& tripNumber, const PdfExtractionResult& extraction)
{
    const QString wanted = tripNumber.trimmed();
    QList<ReviewRow> rows;
    if (wanted.isEmpty())
        return rows;
    if (!extraction.words.isEmpty()) {
        const SettlementParseResult read = parseStatement(QString(), extraction, StatementLayouts::load());
        for (ReviewRow row : read.rows) {
            if (row.trip_no.trimmed() != wanted)
                continue;
            // The id belongs to the temporary result read above. Zero makes addRow give the row a
            // fresh one, so it cannot clash with ids already in use where it is added.
            row.id = 0;
            row.enabled = true;
            row.route = QStringLiteral("fuel_detail");
            row.dataset = QStringLiteral("Trip Fuel Scan");
            rows << row;
        }
    }
    // The plain text is read only if the words gave no row for this trip. The two readings are not
    // merged, so a purchase does not appear twice.
    return rows.isEmpty() ? scanTripFuel(wanted, extraction.text, extraction.unsureWords) : rows;
}

SettlementParseResult parseWithLayout(const QString& pdfPath, const PdfExtractionResult& extraction,
                                      const StatementLayout& layout)
{
    return readStatement(pdfPath, extraction, {}, &layout);
}

} // namespace SettlementParser
