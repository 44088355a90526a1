/*
 * Checks how text becomes numbers, amounts and payweek dates, and how numbers are written back as
 * text, by running the functions against tables of inputs and expected results. Each checking slot
 * has a partner ending in _data that Qt Test runs first; the checking slot then runs once per row
 * and fetches its columns by name, so column names and types must agree between the two. Refusals
 * are tabled beside successes, because a misread figure does more harm than one turned down. The
 * rows stand alone except in the formatting test, which switches the process-wide default locale
 * and puts it back.
 */
#include "common/Money.h"
#include "common/PayweekDate.h"
#include "common/StoredNumber.h"

#include <QLocale>
#include <QTest>

#include <limits>

class TestMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The three columns go from the most lenient reader to the strictest. "$1,234.50/hr" is 1234.5
    // for display but 0 as money because of the unit, and "$1,234.50" is 1234.5 as money but 0 for
    // the plain number field because of the dollar sign. Text that a reader refuses comes back as
    // 0, so a caller of these three can't tell it from a real zero by the result.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("display");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("number");
        QTest::newRow("money with grouping") << "$1,234.50" << 1234.5 << 1234.5 << 0.0;
        // Only the display reader accepts a range, and it stops at the first amount: "$10.00 -
        // $12.00" gives 10, neither the upper end nor an average.
        QTest::newRow("range keeps the first part") << "$10.00 - $12.00" << 10.0 << 0.0 << 0.0;
        QTest::newRow("per hour") << "$45.10/hr" << 45.1 << 0.0 << 0.0;
        QTest::newRow("per mile") << "1.25/mi" << 1.25 << 0.0 << 0.0;
        QTest::newRow("grouped miles") << " 1,200 " << 1200.0 << 1200.0 << 1200.0;
        QTest::newRow("grouped per hour") << "$1,234.50/hr" << 1234.5 << 0.0 << 0.0;
        // The minus stands before the dollar sign here, so the sign, the "$", the grouping and the
        // unit all have to be taken off together to reach -1002.45.
        QTest::newRow("grouped negative per mile") << "-$1,002.45/mi" << -1002.45 << 0.0 << 0.0;
        // a decimal comma is no number in any field, never a figure ten times larger
        QTest::newRow("decimal comma") << "12,5" << 0.0 << 0.0 << 0.0;
        QTest::newRow("German money") << "$2.424,68" << 0.0 << 0.0 << 0.0;
        QTest::newRow("not a number") << "abc" << 0.0 << 0.0 << 0.0;
        QTest::newRow("empty") << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("negative") << "-12.5" << -12.5 << -12.5 << -12.5;
        // Exponent form counts as a number in all three fields, so a check that admits only
        // digits, points and commas would break this row.
        QTest::newRow("exponent") << "1e3" << 1000.0 << 1000.0 << 1000.0;
        QTest::newRow("dollar and minus alone") << "$-" << 0.0 << 0.0 << 0.0;
        // words the number reader would take as not-a-number or infinity are no amounts
        QTest::newRow("nan") << "nan" << 0.0 << 0.0 << 0.0;
        QTest::newRow("inf") << "inf" << 0.0 << 0.0 << 0.0;
        QTest::newRow("-infinity") << "-infinity" << 0.0 << 0.0 << 0.0;
        QTest::newRow("beyond double range") << "1e400" << 0.0 << 0.0 << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(double, display);
        QFETCH(double, money);
        QFETCH(double, number);
        QCOMPARE(parseDisplayNumber(text), display);
        QCOMPARE(parseMoneyField(text), money);
        QCOMPARE(parseNumberField(text), number);
    }

    // one form whatever the locale: "," groups, "." is the point, the sign stands before the "$"
    void formats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("grouped");
        // The same rows run under four locales. German and French write grouping and decimal marks
        // differently from English, so a formatter that leans on the default locale fails there
        // even if it passes under en_US.
        const QList<QPair<QString, QLocale>> locales{
            {QStringLiteral("en_US"), QLocale(QLocale::English, QLocale::UnitedStates)},
            {QStringLiteral("de_DE"), QLocale(QLocale::German, QLocale::Germany)},
            {QStringLiteral("fr_FR"), QLocale(QLocale::French, QLocale::France)},
            {QStringLiteral("C"), QLocale::c()}};
        for (const auto& locale : locales) {
            const QByteArray name = locale.first.toLatin1();
            // The lambda captures the locale entry and its name by reference, which is sound
            // because it is called only within the same pass of the loop. The locale name goes in
            // front of each row name, so the four sets of rows stay distinct.
            const auto row = [&](const char* what, double value, const char* money, const char* grouped) {
                QTest::addRow("%s: %s", name.constData(), what)
                    << locale.first << value << QString::fromLatin1(money) << QString::fromLatin1(grouped);
            };
            row("thousands", 1234.5, "$1,234.50", "1,234.50");
            row("negative", -12.5, "-$12.50", "-12.50");
            row("negative thousands", -2424.68, "-$2,424.68", "-2,424.68");
            row("zero", 0.0, "$0.00", "0.00");
            row("hundreds have no mark", 999.99, "$999.99", "999.99");
            // The third decimal is rounded away and both grouping marks appear: 1234567.891
            // becomes 1,234,567.89.
            row("millions", 1234567.891, "$1,234,567.89", "1,234,567.89");
            // Sums of doubles can leave a tiny negative remainder. It has to be rounded before the
            // sign is chosen, or -1e-13 would show as "-$0.00".
            row("negative leftover that rounds to zero", -1e-13, "$0.00", "0.00");
            // The counterpart of the row above: half a cent rounds away from zero, so -0.005
            // becomes -0.01 and keeps its minus.
            row("half a cent below zero still shows", -0.005, "-$0.01", "-0.01");
        }
    }
    // Besides comparing the text, this reads the money form back with parseMoneyField and expects
    // the value rounded to cents: 1234567.891 is written as "$1,234,567.89" and returns as
    // 1234567.89. A change to the written form therefore has to be matched in the reader.
    void formats()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, money);
        QFETCH(QString, grouped);
        // A default-constructed QLocale takes the current default, so this must come before
        // setDefault for the last line to have the earlier locale to restore.
        const QLocale previous;
        QLocale::setDefault(locale == QLatin1String("C") ? QLocale::c() : QLocale(locale));
        QCOMPARE(formatMoney(value), money);
        QCOMPARE(formatSignedMoney(value), money);
        QCOMPARE(formatGrouped(value, 2), grouped);
        // A price per gallon keeps four decimals where money keeps two, so 3.93333 shows as
        // $3.9333.
        QCOMPARE(formatPricePerGallon(3.93333), QStringLiteral("$3.9333"));
        QCOMPARE(formatCount(1234567), QStringLiteral("1,234,567"));
        // the form read back is the form written
        QCOMPARE(parseMoneyField(money), roundCents(value) == 0 ? 0.0 : roundCents(value));
        QLocale::setDefault(previous);
    }

    // The forms column is a set of bit flags naming the extra notations a caller allows. The same
    // text can pass or fail by the flags alone: "(12.30)" is -12.3 with Parentheses set and is
    // refused with DollarSign only.
    void typedForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<unsigned>("forms");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const unsigned statement = DollarSign | Parentheses;
        QTest::newRow("accounting negative") << "(12.30)" << statement << true << -12.3;
        QTest::newRow("accounting negative, dollar inside") << "($11.84)" << statement << true << -11.84;
        QTest::newRow("accounting negative, dollar outside") << "$(11.84)" << statement << true << -11.84;
        QTest::newRow("grouped statement amount") << "1,204.50" << statement << true << 1204.5;
        QTest::newRow("parentheses are no number in typed money")
            << "(12.30)" << unsigned(DollarSign) << false << 0.0;
        // Parentheses already mean a negative, so a minus inside them is refused instead of being
        // read as -5 or turned back into +5.
        QTest::newRow("a negative in parentheses is no number") << "(-5)" << statement << false << 0.0;
        QTest::newRow("empty parentheses") << "()" << statement << false << 0.0;
        QTest::newRow("unit in capitals") << "40 HR" << unsigned(DollarSign | Units) << true << 40.0;
        QTest::newRow("nan is no number") << "nan" << statement << false << 0.0;
    }
    void typedForms()
    {
        QFETCH(QString, text);
        QFETCH(unsigned, forms);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // Starts as the opposite of the expected result, so a parser that never sets the flag
        // fails on accepted and refused rows alike.
        bool parsed = !ok;
        QCOMPARE(parseTypedNumber(text, &parsed, forms), value);
        QCOMPARE(parsed, ok);
    }

    // values read back from the files, some written by other programs
    void storedNumbers_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("value");
        QTest::newRow("real") << QVariant(-12.5) << -12.5;
        QTest::newRow("integer") << QVariant(qlonglong(42)) << 42.0;
        QTest::newRow("number text with blanks") << QVariant(QStringLiteral(" 19.99 ")) << 19.99;
        // Building a QVariant from a type alone gives a null value that still has the type double,
        // which is how an empty number column can look. It reads as 0.
        QTest::newRow("NULL") << QVariant(QMetaType(QMetaType::Double)) << 0.0;
        QTest::newRow("words") << QVariant(QStringLiteral("abc")) << 0.0;
        QTest::newRow("inf text") << QVariant(QStringLiteral("inf")) << 0.0;
        QTest::newRow("-Infinity text") << QVariant(QStringLiteral("-Infinity")) << 0.0;
        QTest::newRow("nan text") << QVariant(QStringLiteral("nan")) << 0.0;
        // Infinity and not-a-number can also arrive as real doubles, not just as words. They must
        // become 0 here, since a single one would spoil any sum it enters.
        QTest::newRow("infinite real") << QVariant(std::numeric_limits<double>::infinity()) << 0.0;
        QTest::newRow("nan real") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 0.0;
    }
    void storedNumbers()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, value);
        QCOMPARE(storedNumber(stored), value);
    }

    // The payweek tables show a stored figure as the file holds it, and format and sort by the number
    // that text reads as: a text in a shown form still counts, a word or an infinite value does not.
    void shownStoredFigures_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("number");
        // A plain conversion with six significant digits would give "1e+06"; the shown text has to
        // stay "1000000".
        QTest::newRow("real in its shortest form") << QVariant(1000000.0) << "1000000" << true << 1e6;
        QTest::newRow("integer") << QVariant(qlonglong(42)) << "42" << true << 42.0;
        QTest::newRow("money text") << QVariant(QStringLiteral("$1,234.50")) << "$1,234.50" << true << 1234.5;
        QTest::newRow("per mile text") << QVariant(QStringLiteral("0.45/mi")) << "0.45/mi" << true << 0.45;
        QTest::newRow("plain decimal text") << QVariant(QStringLiteral("-5")) << "-5" << true << -5.0;
        QTest::newRow("word") << QVariant(QStringLiteral("n/a")) << "n/a" << false << 0.0;
        QTest::newRow("blank text") << QVariant(QStringLiteral("")) << "" << false << 0.0;
        QTest::newRow("NULL") << QVariant(QMetaType(QMetaType::Double)) << "" << false << 0.0;
        // Text and number part ways here: the figure still shows "inf" as stored, yet it has no
        // value to format or sort by.
        QTest::newRow("infinite real")
            << QVariant(std::numeric_limits<double>::infinity()) << "inf" << false << 0.0;
    }
    void shownStoredFigures()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, number);
        const StoredNumber figure = StoredNumber::fromShownValue(stored);
        QCOMPARE(figure.storedText(), text);
        QCOMPARE(figure.value().has_value(), reads);
        // The number is compared only where one is expected, because reading through an empty
        // optional is undefined.
        if (reads)
            QCOMPARE(*figure.value(), number);
        // the trips list keeps its own reading: a text there is never a number
        if (stored.typeId() == QMetaType::QString)
            QVERIFY(!StoredNumber::fromValue(stored).value());
    }

    // One rule for every money-per-mile figure: the trip's and the payweek's stored CPM are cents rounded
    // to the cent, the totals' and reports' dollars unrounded; both show as the same dollars per mile.
    void perMileFigures_data()
    {
        // The cents and dollars columns come from the same division. 100 over 3 miles is
        // 33.3333... dollars, kept unrounded, and 3333.33 cents after rounding to two decimals of
        // a cent.
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("miles");
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("dollars");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << 2000.5 << 1000.0 << 200.05 << 2.0005 << "$2.00/mi";
        QTest::newRow("cents rounded down, dollars kept")
            << 100.0 << 3.0 << 3333.33 << 100.0 / 3.0 << "$33.33/mi";
        QTest::newRow("cents rounded up") << 200.0 << 3.0 << 6666.67 << 200.0 / 3.0 << "$66.67/mi";
        QTest::newRow("a loss rounds away from zero")
            << -200.0 << 3.0 << -6666.67 << -200.0 / 3.0 << "-$66.67/mi";
        // 1967.5 / 2000 is 0.98375 dollars, or 98.375 cents. That sits halfway between 98.37 and
        // 98.38 and goes up to 98.38, while the shown dollars still read $0.98.
        QTest::newRow("a half cent of a dollar rounds away from zero")
            << 1967.5 << 2000.0 << 98.38 << 0.98375 << "$0.98/mi";
        // -1 over 1000 miles is -0.1 cents, which is stored with its sign, but at two decimals of
        // a dollar nothing is left and the minus must go too.
        QTest::newRow("a loss that rounds to nothing has no sign")
            << -1.0 << 1000.0 << -0.1 << -0.001 << "$0.00/mi";
        // Zero or negative miles give 0 in both units, so a trip without miles never leads to a
        // division by zero or a figure with its sign flipped.
        QTest::newRow("no miles") << 500.0 << 0.0 << 0.0 << 0.0 << "$0.00/mi";
        QTest::newRow("negative miles count as none") << 500.0 << -10.0 << 0.0 << 0.0 << "$0.00/mi";
    }
    void perMileFigures()
    {
        QFETCH(double, amount);
        QFETCH(double, miles);
        QFETCH(double, cents);
        QFETCH(double, dollars);
        QFETCH(QString, shown);
        QCOMPARE(perMile(amount, miles, PerMileUnit::RoundedCents), cents);
        QCOMPARE(perMile(amount, miles, PerMileUnit::Dollars), dollars);
        // a stored trip figure and a week's unrounded one read the same
        QCOMPARE(formatPerMile(dollarsPerMile(cents)), shown);
        QCOMPARE(formatPerMile(dollars), shown);
    }

    // Whatever form is accepted, the canonical text is MM/dd/yyyy with leading zeros. An empty
    // canonical text stands for a date that doesn't read.
    void payweekDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("canonical") << " 01/05/2024 "
                                   << "01/05/2024";
        QTest::newRow("M/d/yyyy") << "1/5/2024"
                                  << "01/05/2024";
        // A two-digit year belongs to this century: 26 becomes 2026, not 1926.
        QTest::newRow("M/d/yy") << "12/18/26"
                                << "12/18/2026";
        QTest::newRow("ISO") << "2026-12-18"
                             << "12/18/2026";
        QTest::newRow("yyyy/MM/dd") << "2024/01/05"
                                    << "01/05/2024";
        QTest::newRow("MM-dd-yyyy") << "01-05-2024"
                                    << "01/05/2024";
        QTest::newRow("tab and line feed around") << "\t12/18/2026\r\n"
                                                  << "12/18/2026";
        QTest::newRow("no-break spaces around")
            << QString(QChar(0xA0)) + "12/18/2026" + QChar(0xA0) << "12/18/2026";
        // The month comes first, so 18 can't be one. The text is refused and not retried as the
        // 18th of April.
        QTest::newRow("day first does not read") << "18/04/2026"
                                                 << "";
        QTest::newRow("no day 31 in April") << "04/31/2026"
                                            << "";
        QTest::newRow("three-digit year") << "1/5/202"
                                          << "";
        QTest::newRow("words") << "next friday"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void payweekDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QCOMPARE(canonicalPayweek(text), canonical);
        // The parser and the canonical form must agree on what counts as a date, so a text that
        // yields a valid date also yields a non-empty text, and the reverse.
        QCOMPARE(parsePayweekDate(text).isValid(), !canonical.isEmpty());
    }

    // What a driver types into a figure field: the forms a number takes, and a clear refusal.
    void typedFigures_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("grouped") << "1,234.50" << true << 1234.5 << "";
        QTest::newRow("dollar grouped") << "$1,234.50" << true << 1234.5 << "";
        QTest::newRow("accounting negative") << "(12.30)" << true << -12.3 << "";
        QTest::newRow("minus") << "-12.30" << true << -12.3 << "";
        // A field left blank is accepted as 0 and not reported as an error.
        QTest::newRow("blank") << "   " << true << 0.0 << "";
        QTest::newRow("letters") << "abc" << false << 0.0 << "Empty Miles: 'abc' is not a number";
        QTest::newRow("number then words")
            << "12 miles" << false << 0.0 << "Empty Miles: '12 miles' is not a number";
        QTest::newRow("two points") << "1.2.3" << false << 0.0 << "Empty Miles: '1.2.3' is not a number";
        // "," groups thousands whatever the locale: a decimal comma is refused, never read as a larger figure
        QTest::newRow("decimal comma") << "12,5" << false << 0.0 << "Empty Miles: '12,5' is not a number";
        QTest::newRow("German grouping")
            << "1.234,50" << false << 0.0 << "Empty Miles: '1.234,50' is not a number";
        QTest::newRow("a group of four")
            << "1,2345" << false << 0.0 << "Empty Miles: '1,2345' is not a number";
        QTest::newRow("millions grouped") << "$1,234,567.5" << true << 1234567.5 << "";
        QTest::newRow("grouped accounting negative") << "($1,204.50)" << true << -1204.5 << "";
        QTest::newRow("grouped negative") << "-1,204" << true << -1204.0 << "";
        QTest::newRow("infinity word") << "inf" << false << 0.0 << "Empty Miles: 'inf' is not a number";
        // 1e13 is a well-formed number, so it is turned down for its size and gets a message of
        // its own. The expected text is taken from the helper that words it.
        QTest::newRow("too large") << "1e13" << false << 0.0
                                   << figureTooLargeText(QStringLiteral("Empty Miles"),
                                                         QStringLiteral("1e13"));
    }
    void typedFigures()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        QFETCH(QString, error);
        // No accepted row expects -1, so this start value shows both faults: a refusal that
        // overwrites the caller's number and an acceptance that fails to write it.
        double read = -1.0;
        QString errorText;
        QCOMPARE(readTypedFigure(QStringLiteral("Empty Miles"), typed, read, errorText), accepted);
        QCOMPARE(errorText, error);
        QCOMPARE(read, accepted ? value : -1.0); // a refused text leaves the value alone
        if (!accepted && !error.contains(QLatin1String("too large")))
            QCOMPARE(refusedFigureTitle(typed), QStringLiteral("Not a Number"));
    }

    // The weekday most payweeks fall on, and the nearest date on it.
    void usualWeekday_data()
    {
        // Weekdays use Qt's numbering, Monday 1 to Sunday 7, so 5 is Friday. 0 means that no
        // weekday stands out, as with an empty list.
        QTest::addColumn<QStringList>("payweeks");
        QTest::addColumn<int>("weekday");
        QTest::newRow("none") << QStringList() << 0;
        QTest::newRow("all fridays") << QStringList{"01/01/2027", "01/08/2027", "12/25/2026"} << 5;
        // Nine Fridays and one Thursday still give Friday, so a single odd payweek doesn't undo
        // the habit. The next row has one of each and gives 0, as neither prevails.
        QTest::newRow("one stray in ten")
            << QStringList{"01/01/2027", "01/08/2027", "01/15/2027", "01/22/2027", "01/29/2027",
                           "02/05/2027", "02/12/2027", "02/19/2027", "02/26/2027", "01/07/2027"}
            << 5;
        QTest::newRow("two weekdays") << QStringList{"01/01/2027", "01/07/2027"} << 0;
        QTest::newRow("odd forms count")
            << QStringList{"1/1/27", "2027-01-08", " 01/15/2027 ", "not a date"} << 5;
    }
    void usualWeekday()
    {
        QFETCH(QStringList, payweeks);
        QFETCH(int, weekday);
        QCOMPARE(usualPayweekWeekday(payweeks), weekday);
    }
    // The target is Friday throughout, and the move goes whichever way is shorter. Monday the 11th
    // goes back three days to the 8th, while Tuesday the 12th goes on three days to the 15th
    // because going back would take four. With seven days in a week there is never a tie.
    void nearestWeekday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("nearest");
        QTest::newRow("thursday to friday") << QDate(2027, 1, 7) << QDate(2027, 1, 8);
        QTest::newRow("saturday back to friday") << QDate(2027, 1, 9) << QDate(2027, 1, 8);
        QTest::newRow("monday back to friday") << QDate(2027, 1, 11) << QDate(2027, 1, 8);
        QTest::newRow("tuesday on to friday") << QDate(2027, 1, 12) << QDate(2027, 1, 15);
        QTest::newRow("friday stays") << QDate(2027, 1, 8) << QDate(2027, 1, 8);
    }
    void nearestWeekday()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, nearest);
        QCOMPARE(nearestOnWeekday(date, 5), nearest);
        QCOMPARE(weekdayName(5, true), QStringLiteral("Fridays"));
    }
};

// These tests need no windows or fonts, so the guiless main runs them under a QCoreApplication.
// The moc include after it is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
