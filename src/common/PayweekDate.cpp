/*
 * Reads a date typed in several forms by trying four-digit-year formats first and a two-digit-year
 * pattern last, and canonicalPayweek writes the result back in one form. An invalid QDate is the
 * failure signal throughout, which canonicalPayweek turns into an empty text.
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
        const QDate date = QDate::fromString(trimmed, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    // QDate::fromString would place a two-digit year in the 1900s, so the parts are read by hand:
    // "12/18/26" gives 2026. An impossible day such as "13/40/26" still yields an invalid date.
    static const QRegularExpression shortYear(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
    const QRegularExpressionMatch match = shortYear.match(trimmed);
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
