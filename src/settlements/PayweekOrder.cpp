/*
 * Pairs each payweek text with its parsed date, sorts the pairs and writes the texts back, so the
 * entries stay the same, duplicates included, and just their order changes.
 */
#include "settlements/PayweekOrder.h"

#include <algorithm>

namespace PayweekOrder {

void sortDatesFirst(QStringList& payweeks, DateParser parse, bool newestFirst)
{
    struct Entry
    {
        QDate date;
        QString text;
    };
    QList<Entry> entries;
    entries.reserve(payweeks.size());
    for (const QString& text : std::as_const(payweeks))
        entries.append({parse(text), text});
    std::stable_sort(entries.begin(), entries.end(), [newestFirst](const Entry& a, const Entry& b) {
        // Exactly one of the two is a date here, and it goes first whatever newestFirst says.
        if (a.date.isValid() != b.date.isValid())
            return a.date.isValid();
        if (a.date.isValid())
            return newestFirst ? a.date > b.date : a.date < b.date;
        return newestFirst ? a.text > b.text : a.text < b.text;
    });
    payweeks.clear();
    for (const Entry& entry : std::as_const(entries))
        payweeks.append(entry.text);
}

} // namespace PayweekOrder
