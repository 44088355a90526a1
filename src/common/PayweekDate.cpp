/*
 * Reads payweek dates in several spellings and works out which weekday they usually fall on.
 * parsePayweekDate is the base: canonicalPayweek and usualPayweekWeekday both go through it and
 * treat an invalid QDate as no date. The weekday found can be handed to nearestOnWeekday, which
 * accepts the 0 that means no usual day.
 */
#include "common/PayweekDate.h"

#include <QRegularExpression>

namespace {

QString withoutBlanks(const QString& text)
{
    // QString::trimmed drops tabs and line breaks but keeps a no-break space
    QString trimmed = text;
    trimmed.replace(QChar(0x00A0), QLatin1Char(' '));
    return trimmed.trimmed();
}

} // namespace

QDate parsePayweekDate(const QString& text)
{
    const QString trimmed = withoutBlanks(text);
    if (trimmed.isEmpty())
        return QDate();
    // "M" and "d" also take two digits, so these cover MM/dd/yyyy, MM-dd-yyyy and yyyy-MM-dd
    for (const char* format : {"M/d/yyyy", "M-d-yyyy", "yyyy-M-d", "yyyy/M/d"}) {
        // The first valid reading wins, and slashed dates are month first: 05/06/2026 is May 6.
        const QDate date = QDate::fromString(trimmed, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    static const QRegularExpression shortYear(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
    const QRegularExpressionMatch match = shortYear.match(trimmed);
    // 12/18/26 gives 2026, 12, 18. The pattern checks digits only; 13/45/26 matches too, but QDate
    // makes an invalid date of it.
    if (match.hasMatch())
        return QDate(2000 + match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
    return QDate();
}

QString canonicalPayweek(const QString& text)
{
    const QDate date = parsePayweekDate(text);
    return date.isValid() ? payweekText(date) : QString();
}

QString invalidPayweekText(const QString& typed)
{
    return QStringLiteral("\"%1\" is not a date. Type the payweek (the settlement date) as MM/dd/yyyy, for "
                          "example 12/18/2026; 12/18/26 and 2026-12-18 are also read.")
        .arg(typed.trimmed());
}

int usualPayweekWeekday(const QStringList& payweeks)
{
    int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int dated = 0;
    for (const QString& payweek : payweeks) {
        const QDate date = parsePayweekDate(payweek);
        if (!date.isValid())
            continue;
        ++counts[date.dayOfWeek()];
        ++dated;
    }
    // Whole-number form of nine tenths: 9 Fridays of 10 dates give 90 >= 90 and return 5, 8 of 9
    // give 80 >= 81 and return 0. Without the dated test, an empty list would return Monday.
    for (int day = 1; day <= 7; ++day)
        if (dated > 0 && counts[day] * 10 >= dated * 9)
            return day;
    return 0;
}

QDate nearestOnWeekday(const QDate& date, int weekday)
{
    if (!date.isValid() || weekday < 1 || weekday > 7)
        return date;
    // Adding 7 keeps the remainder from going negative. From a Monday to Friday it is 4, more than
    // 3, so the result is the Friday 3 days back; from a Wednesday it is 2 days on.
    int ahead = (weekday - date.dayOfWeek() + 7) % 7; // 0..6 days on
    return date.addDays(ahead <= 3 ? ahead : ahead - 7);
}

QString weekdayName(int weekday, bool plural)
{
    static const char* const names[] = {"",         "Monday", "Tuesday",  "Wednesday",
                                        "Thursday", "Friday", "Saturday", "Sunday"};
    const QString name = QString::fromLatin1(names[weekday >= 1 && weekday <= 7 ? weekday : 0]);
    return plural && !name.isEmpty() ? name + QLatin1Char('s') : name;
}
