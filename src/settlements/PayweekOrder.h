#pragma once

#include <QDate>
#include <QStringList>

// Orders payweek texts when some are dates and some are not. Comparing by date for some pairs and by
// text for others is no ordering a sort may rely on, so the dates form one group ahead of the other
// texts: dates by date, the rest as plain case-sensitive text, each newest (greatest) or oldest
// (smallest) first. Entries that compare equal keep their order.
namespace PayweekOrder {

using DateParser = QDate (*)(const QString&);

void sortDatesFirst(QStringList& payweeks, DateParser parse, bool newestFirst);

} // namespace PayweekOrder
