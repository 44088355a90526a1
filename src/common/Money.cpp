/*
 * Rounds, reads and prints the program's amounts, miles and rates. Text comes in through
 * parseTypedNumber, which the field and display readers call with different form flags;
 * readTypedFigure adds the size limit and the error message. Numbers go out through formatFixed,
 * which rounds with roundTo before printing; formatGrouped then adds the commas and formatMoney
 * the dollar sign. The functions share no changing state, so they can be called in any order.
 */
#include "common/Money.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

// Scaling moves the last kept decimal to the units place, where std::round takes halves away from
// zero: 2.675 times 100 lands on 267.5 as a double, goes to 268 and comes back as 2.68. Scaling
// can overflow for a huge value; formatFixed checks for that.
double roundTo(double value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    return std::round(value * factor) / factor;
}

double roundCents(double value)
{
    return roundTo(value, 2);
}

double perMile(double amount, double miles, PerMileUnit unit)
{
    if (miles <= 0)
        return 0.0;
    if (unit == PerMileUnit::Dollars)
        return amount / miles;
    // Scaled to cents before rounding: 1000 dollars over 1100 miles is 90.909... and becomes
    // 90.91, where the Dollars branch returns 0.90909... as it is.
    return roundCents(amount / miles * 100.0);
}

QString formatPerMile(double dollarsPerMile)
{
    // The sign is decided on the rounded figure, so -0.001 prints "$0.00/mi" while -0.45 prints
    // "-$0.45/mi".
    const bool negative = dollarsPerMile < 0 && roundCents(dollarsPerMile) != 0;
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) +
           formatFixed(std::fabs(dollarsPerMile), 2) + QStringLiteral("/mi");
}

QString cpmDefinition()
{
    return QStringLiteral("CPM in dollars per mile: net revenue \u00F7 total miles. Revenue is linehaul + "
                          "fuel surcharge + pay items, net revenue is revenue \u2212 cost items; a week's or "
                          "a year's figure also counts its non-trip settlement lines.");
}

QString totalRevenueCpmDefinition()
{
    return QStringLiteral("Dollars per mile: trip revenue (linehaul + fuel surcharge + pay items) + non-trip "
                          "settlement revenue, \u00F7 total miles");
}

namespace {

// "," only between groups of three digits before the point: "12,5" (a decimal comma) and "1.234,50"
// would otherwise read as 125 and 1.2345
bool groupedAsShown(const QString& typed)
{
    if (!typed.contains(QLatin1Char(',')))
        return true;
    // The tail allows a closing parenthesis and a unit because this test sees the text before
    // those are stripped: "$1,234.50/mi" splits into "$", "1", ",234", ".50" and "/mi". "1234,567"
    // fails, since at most three digits may stand before the first comma.
    static const QRegularExpression grouped(
        QStringLiteral("^[\\s$(\\-]*\\d{1,3}(,\\d{3})+(\\.\\d*)?[\\s)]*(/?(mi|hr|gal)\\s*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return grouped.match(typed).hasMatch();
}

} // namespace

double parseTypedNumber(const QString& text, bool* ok, unsigned forms)
{
    QString cleaned = text.trimmed();
    if (!groupedAsShown(cleaned)) {
        if (ok)
            *ok = false;
        return 0.0;
    }
    cleaned.remove(QLatin1Char(','));
    if (forms & Units) {
        // The slashed forms go first; removing "mi" first would leave "1.25/" of "1.25/mi", which
        // does not convert.
        for (const char* unit : {"/mi", "/hr", "mi", "hr"})
            cleaned.remove(QLatin1String(unit), Qt::CaseInsensitive);
        cleaned = cleaned.trimmed();
    }
    bool negative = false;
    if (forms & Parentheses) {
        // "$(12.30)" becomes "(12.30)", so the next test finds the parenthesis in front;
        // "($12.30)" loses its "$" further down. Both end as -12.30.
        if (cleaned.startsWith(QLatin1String("$(")))
            cleaned.remove(0, 1);
        if (cleaned.size() >= 2 && cleaned.startsWith(QLatin1Char('(')) &&
            cleaned.endsWith(QLatin1Char(')'))) {
            cleaned = cleaned.mid(1, cleaned.size() - 2).trimmed();
            negative = true;
        }
    }
    if (forms & DollarSign)
        cleaned.remove(QLatin1Char('$'));
    bool converted = false;
    double value = cleaned.trimmed().toDouble(&converted);
    // "nan" and "inf" read as numbers but are no amounts
    converted = converted && std::isfinite(value);
    // Parentheses already mean a negative, so "(-5)" carries two signs and is refused rather than
    // turned into 5.
    if (negative && value < 0)
        converted = false;
    if (ok)
        *ok = converted;
    if (!converted)
        return 0.0;
    return negative ? -value : value;
}

double parseDisplayNumber(const QString& text)
{
    QString cleaned = text;
    // The blanks around the dash are part of the search, so the sign in "-$12.50" is not taken for
    // a range; "$10.00 - $12.00" is cut to "$10.00".
    const qsizetype range = cleaned.indexOf(QLatin1String(" - "));
    if (range >= 0)
        cleaned = cleaned.left(range);
    return parseShownNumber(cleaned);
}

double parseNumberField(const QString& text)
{
    // miles and percentages keep a "$" and read as no number
    return parseTypedNumber(text, nullptr, PlainNumber);
}

double parseMoneyField(const QString& text)
{
    return parseTypedNumber(text);
}

// value is written only on the two paths that return true. The size limit is tested after the text
// has proved to be a number, so each refusal gets its own message.
bool readTypedFigure(const QString& fieldName, const QString& text, double& value, QString& errorText)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        value = 0.0;
        return true;
    }
    bool ok = false;
    const double number = parseTypedNumber(typed, &ok, DollarSign | Parentheses);
    if (!ok || !groupedAsShown(typed)) {
        QString shown = typed;
        if (shown.size() > 40)
            shown = shown.left(40) + QChar(0x2026);
        errorText = fieldName + QStringLiteral(": '") + shown + QStringLiteral("' is not a number");
        return false;
    }
    if (!isStorableFigure(number)) {
        errorText = figureTooLargeText(fieldName, typed);
        return false;
    }
    value = number;
    return true;
}

// Meant for text that readTypedFigure has refused, and reads it with the same forms so that title
// and message agree: "1e308" converts and is too large, "abc" does not convert. It does not test
// the size itself.
QString refusedFigureTitle(const QString& text)
{
    bool number = false;
    parseTypedNumber(text.trimmed(), &number, DollarSign | Parentheses);
    return number && groupedAsShown(text.trimmed()) ? QStringLiteral("Figure Too Large")
                                                    : QStringLiteral("Not a Number");
}

QString formatFixed(double value, int decimals)
{
    // halves go away from zero here too, so a shown 2.675 reads as the 2.68 that roundCents makes of it
    const double rounded = roundTo(value, decimals);
    // If scaling overflowed in roundTo, the unrounded value is printed instead of an infinity.
    QString text = QString::number(std::isfinite(rounded) ? rounded : value, 'f', decimals);
    // a tiny negative leftover that rounds to zero reads 0.00, never -0.00
    if (text.startsWith(QLatin1Char('-')) && !text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        text.remove(0, 1);
    return text;
}

QString formatGrouped(double value, int decimals)
{
    QString text = formatFixed(value, decimals);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype digitsStart = negative ? 1 : 0;
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = text.size();
    // only plain digits are grouped: an infinite or not-a-number text stays as it is
    for (qsizetype i = digitsStart; i < point; ++i)
        if (!text.at(i).isDigit())
            return text;
    // Going from right to left keeps the positions still to come valid: 1234567.80 gets a comma at
    // 4, then at 1. The strict comparison keeps one from landing before the first digit, as in
    // "-,123.00".
    for (qsizetype at = point - 3; at > digitsStart; at -= 3)
        text.insert(at, QLatin1Char(','));
    return text;
}

QString formatCount(qint64 count)
{
    return formatGrouped(double(count), 0);
}

QString formatMoney(double value)
{
    // the sign follows the amount as shown: -0.001 reads $0.00, not -$0.00
    const QString digits = formatGrouped(value, 2);
    if (digits.startsWith(QLatin1Char('-')))
        return QStringLiteral("-$") + digits.mid(1);
    return QStringLiteral("$") + digits;
}

QString formatSignedMoney(double value)
{
    return formatMoney(value);
}

QString formatPricePerGallon(double value)
{
    const QString digits = formatFixed(value, 4);
    if (digits.startsWith(QLatin1Char('-')))
        return QStringLiteral("-$") + digits.mid(1);
    return QStringLiteral("$") + digits;
}

QString databaseValueText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return value.toString();
}

bool isStorableFigure(double value)
{
    return std::isfinite(value) && std::fabs(value) < kLargestStoredFigure;
}

// The limit is spelled out in this text, so it must change together with kLargestStoredFigure.
QString figureTooLargeText(const QString& what, const QString& typed)
{
    QString shown = typed.trimmed();
    if (shown.size() > 40)
        shown = shown.left(40) + QChar(0x2026);
    return what + QStringLiteral(" \"") + shown +
           QStringLiteral("\" is too large to store. Amounts, miles and percentages must stay below "
                          "1,000,000,000,000.");
}

double storedNumber(const QVariant& value)
{
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}
