#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One computed weekly report of a year: the payweeks in text order and one value per payweek in
// each series. The series map keeps its names in ascending, case-sensitive order: that order is the
// order of drawing, colours and table columns.
struct ReportData
{
    QString title = QStringLiteral("Reports");
    QStringList payweeks;
    QMap<QString, QList<double>> series;
    // cost-per-mile series only: dollars and miles of the weeks that had miles
    QMap<QString, double> weightedNumerators;
    QMap<QString, double> weightedDenominators;
    bool isCurrency = false;
    bool isMiles = false;
    bool isPerMile = false; // dollars per mile, shown "$0.98/mi"
};

// Weekly report data read from the trips table over the caller's connection. It only reads; a failed
// read is false with the driver's reason, never a report without data.
namespace ReportsRepository {

bool listReportYears(QSqlDatabase& db, QStringList& years, QString& errorText);
// A blank year is an empty report (and true).
bool weeklyReport(QSqlDatabase& db, const QString& year, const QString& kind, ReportData& report,
                  QString& errorText);

} // namespace ReportsRepository
