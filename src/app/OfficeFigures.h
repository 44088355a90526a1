#pragma once

#include "data/OfficeTransfer.h"

#include <QSqlDatabase>
#include <QString>

// What the pages show, read through their own repositories, for the copy to and from the office database
// to compare: every payweek's View Payweek figures, every year's and payweek's Pay Totals, the trip list's
// stored figures, and the locations' coordinates. Texts are the keys the pages list (payweeks, years, trip
// numbers as the program reads them, trimmed), not the stored forms the copy canonicalises.
namespace OfficeFigures {

bool read(QSqlDatabase& db, bool trips, OfficeTransfer::FigureReading& reading, QString& errorText);

} // namespace OfficeFigures
