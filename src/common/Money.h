#pragma once

#include <QString>
#include <QVariant>

// The one home of the rounding rule (halves away from zero), of reading typed and shown numbers,
// and of the money and number text forms.

// Rounding: multiply by 10^decimals, round halves away from zero, divide.
double roundTo(double value, int decimals);
double roundCents(double value);

// The unit of a money-per-mile figure: a trip's cpm column stores cents per mile rounded to the cent
// (as every file written so far holds it); the totals and reports keep dollars per mile unrounded, to
// weigh them on. Every page and export shows dollars per mile: formatPerMile.
enum class PerMileUnit { RoundedCents, Dollars };
// amount / miles in that unit; 0 when there are no miles (zero or fewer).
double perMile(double amount, double miles, PerMileUnit unit);
// A stored cents-per-mile figure in dollars per mile.
inline double dollarsPerMile(double storedCents)
{
    return storedCents / 100.0;
}
// Dollars per mile as every page shows it: "$0.98/mi", "-$0.45/mi"; an export writes it as 0.98 under
// kCpmHeader.
QString formatPerMile(double dollarsPerMile);
// The one name and the one definition of CPM, for column headers and their tooltips.
inline const QString kCpmHeader = QStringLiteral("CPM ($/mi)");
QString cpmDefinition();
// The same for the total revenue CPM of a week or a year (Totals, Reports).
QString totalRevenueCpmDefinition();

// What a number text may carry besides the number; blanks around it and the "," digit grouping
// are always dropped.
enum NumberForm : unsigned {
    PlainNumber = 0,
    DollarSign = 1,  // "$12.30", "-$12.30"
    Parentheses = 2, // accounting negatives "(12.30)", "($12.30)", "$(12.30)"
    Units = 4,       // "/mi", "/hr", "mi" or "hr" in any case
};

// The one reader of typed, shown and printed numbers. Words the number reader would take as
// not-a-number or infinity, and values beyond the double range, are no numbers. ok (when given)
// says whether the text held a number; otherwise the result is 0.
double parseTypedNumber(const QString& text, bool* ok = nullptr, unsigned forms = DollarSign);
// A shown figure: "$", digit grouping and a unit dropped.
inline double parseShownNumber(const QString& text, bool* ok = nullptr)
{
    return parseTypedNumber(text, ok, DollarSign | Units);
}
// A shown figure, or the low end of a shown range "$10.00 - $12.00" (the trip list sorts by it);
// 0 when it holds no number.
double parseDisplayNumber(const QString& text);
// Typed miles and percentages (grouping only), typed amounts (also "$"); 0 when blank or no number.
double parseNumberField(const QString& text);
double parseMoneyField(const QString& text);

// A figure field as the driver typed it (miles, percentages, amounts): blank is 0; "1,234.50",
// "$1,234.50", "(12.30)" and "-12.30" are numbers, in the one form whatever the locale: a "," that groups
// no thousands ("12,5", "1.234,50") makes no number. Anything else is refused: false, value untouched, and
// errorText "Empty Miles: 'abc' is not a number" (fieldName first). A figure too large to store is
// refused too (figureTooLargeText).
bool readTypedFigure(const QString& fieldName, const QString& text, double& value, QString& errorText);
// The title of the warning for a figure readTypedFigure refused: "Figure Too Large" for a number too
// large to store, else "Not a Number".
QString refusedFigureTitle(const QString& text);

// The largest magnitude a typed amount, mile count or percentage may have: a year of sums stays far
// from overflow, and "1e308" as linehaul cannot turn a net into infinity.
inline constexpr double kLargestStoredFigure = 1e12;
// Finite and below kLargestStoredFigure in magnitude.
bool isStorableFigure(double value);
// The warning for a refused figure: what (for example "Linehaul") and the text as typed.
QString figureTooLargeText(const QString& what, const QString& typed);

// The one money and number form of every page, print, PDF and export, whatever the locale: "," groups
// the thousands, "." is the decimal point, and a negative amount puts its sign before the "$".
// "$1,234.50", "-$12.50"; -0.001 reads "$0.00".
QString formatMoney(double value);
// The same form as formatMoney (kept for the pages that asked for a signed amount).
QString formatSignedMoney(double value);
// Fixed notation, "." as decimal point, no grouping (miles, CPM, hours: 2; gallons: 3; prices: 4): the
// form of a figure put back into a field to edit.
QString formatFixed(double value, int decimals);
inline QString formatNumber2(double value)
{
    return formatFixed(value, 2);
}
// formatFixed with "," grouping the thousands: "1,234.50", "-12,345.6".
QString formatGrouped(double value, int decimals);
// A count with "," grouping: "1,234".
QString formatCount(qint64 count);
// Price per gallon "$1.2345"; in the fuel summary with "/gal".
QString formatPricePerGallon(double value);

// A stored value as plain text: NULL gives "", a real its shortest decimal form without an exponent
// (1234.5, 1000000), anything else the driver's text.
QString databaseValueText(const QVariant& value);

// A number read back from the files: NULL, a text that is no number, and "inf", "nan" or an infinite
// real (files written by other programs) all read as 0, so no figure shown or summed is ever infinite.
double storedNumber(const QVariant& value);
