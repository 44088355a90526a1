#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One proposed fuel/DEF row of a settlement statement.
struct ReviewRow
{
    int id = 0;
    bool enabled = true;
    QString dataset;
    QString trip_no;
    QString description;
    QString route;
    double amount = 0.0;
    double cost = 0.0;
    double discount = 0.0;
    double gallons = 0.0;
    QString source_line;
    // why the row needs a look before it is applied (figures that do not add up, an unsure OCR
    // reading); empty when nothing is wrong. Not part of the fingerprints.
    QString suspectReason;
};

// The state of one review of a statement.
struct SettlementParseResult
{
    QString pdfPath;
    QString truckNumber;
    QString payweek;
    QString rawText;
    QStringList pages;
    QStringList log;
    QList<ReviewRow> rows;
    int nextRowId = 1;

    void addRow(ReviewRow row);
    void clear();
};

namespace SettlementParser {

// unsureWords: numbers the OCR read with low confidence; rows holding one are marked suspect
SettlementParseResult parseFuelDefOnly(const QString& pdfPath, const QString& text, const QStringList& pages,
                                       const QStringList& unsureWords = {});
QList<ReviewRow> scanTripFuel(const QString& tripNumber, const QString& text,
                              const QStringList& unsureWords = {});
QString findTruckNumber(const QString& text);
QString findSettlementDate(const QString& text);
QList<ReviewRow> parseFuelDefRows(const QString& text);
// Marks the rows whose source line holds one of the given words (numbers OCR was unsure of).
void markUnsureWords(QList<ReviewRow>& rows, const QStringList& unsureWords);

} // namespace SettlementParser
