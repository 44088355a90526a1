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
};

// Weekly report data read from the trips table over the caller's connection. It only reads and treats
// every failure as "no data".
namespace ReportsRepository {

QStringList listReportYears(QSqlDatabase& db);
ReportData weeklyReport(QSqlDatabase& db, const QString& year, const QString& kind);

} // namespace ReportsRepository
