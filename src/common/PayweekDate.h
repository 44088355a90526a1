#pragma once

#include <QDate>
#include <QString>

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
