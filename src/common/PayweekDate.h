#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Payweeks and settlement dates. The files keep them as "MM/dd/yyyy"; drivers and other programs
// also write M/d/yyyy, M/d/yy, MM-dd-yyyy, yyyy-MM-dd and yyyy/MM/dd. Blanks around the text
// (spaces, tabs, line breaks, no-break spaces) do not count.

// The date of such a text; invalid when it is no date in one of those forms. Two-digit years
// are 2000 to 2099.
QDate parsePayweekDate(const QString& text);
// The canonical "MM/dd/yyyy" form, or an empty text when the text is no date.
QString canonicalPayweek(const QString& text);
inline QString payweekText(const QDate& date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}
// The warning for a typed payweek or settlement date that is no date.
QString invalidPayweekText(const QString& typed);

// The weekday (1 Monday .. 7 Sunday) on which at least nine in ten of the payweeks fall, or 0 when there
// are none or they fall on several weekdays. Texts that are no date do not count.
int usualPayweekWeekday(const QStringList& payweeks);
// The date on weekday nearest to date (at most three days away).
QDate nearestOnWeekday(const QDate& date, int weekday);
// "Friday", "Fridays"
QString weekdayName(int weekday, bool plural = false);
