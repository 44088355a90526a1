#pragma once

#include "statements/StatementWords.h"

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
    // what the statement gives beside the figures (the table and record readers fill them)
    QString date;
    QString location;
    double price = 0.0; // per gallon; 0 when the statement gives none
    int page = 0;       // 1-based; 0 when not known
    // a figure OCR misread and the readers put right (a lost or extra decimal point); said in suspectReason
    bool mended = false;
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
    // the statement's own subtotals and totals beside the rows read for them
    QList<StatementSum> sums;
    // which reader read the rows: "table", "records", "lines", or the taught layout's name
    QString readerUsed;
    // the statement's words with their places, for teaching a layout
    QList<StatementPage> words;

    void addRow(ReviewRow row);
    void clear();
};

struct PdfExtractionResult;

namespace SettlementParser {

// The whole read of a statement: the taught layout that fits, else the table reader, the record reader
// and the line reader in turn; the rows reconciled with the statement's own sums and checked one by one
// (cost - discount = net, gallons x price = cost), a lost or extra OCR decimal point mended where exactly
// one placement passes.
SettlementParseResult parseStatement(const QString& pdfPath, const PdfExtractionResult& extraction,
                                     const QList<StatementLayout>& taught = {});
// The rows of a statement read with one layout (the driver's teaching, before it is saved).
SettlementParseResult parseWithLayout(const QString& pdfPath, const PdfExtractionResult& extraction,
                                      const StatementLayout& layout);
// A settlement date in any common written form ("Dec 18, 2026", "18-Dec-2026", "2026-12-18", "12/18/26")
// as the canonical payweek "MM/dd/yyyy"; empty when it is none.
QString canonicalDate(const QString& text);
// A money figure as carriers write it: "14.23-", "14.23 CR", "(14.23)", "-$14.23", "$-14.23", "1,234.50";
// ok false when it is none.
double carrierAmount(const QString& text, bool* ok);

// unsureWords: numbers the OCR read with low confidence; rows holding one are marked suspect
SettlementParseResult parseFuelDefOnly(const QString& pdfPath, const QString& text, const QStringList& pages,
                                       const QStringList& unsureWords = {});
QList<ReviewRow> scanTripFuel(const QString& tripNumber, const QString& text,
                              const QStringList& unsureWords = {});
// The same from a whole extraction: the statement readers (taught layouts first) where it has word boxes,
// the lines of its text otherwise or where they find no row of the trip.
QList<ReviewRow> scanTripFuel(const QString& tripNumber, const PdfExtractionResult& extraction);
QString findTruckNumber(const QString& text);
QString findSettlementDate(const QString& text);
QList<ReviewRow> parseFuelDefRows(const QString& text);
// Marks the rows whose source line holds one of the given words (numbers OCR was unsure of).
void markUnsureWords(QList<ReviewRow>& rows, const QStringList& unsureWords);

} // namespace SettlementParser
