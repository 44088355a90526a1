#include "statements/SettlementParser.h"

#include "common/Money.h"

#include <QRegularExpression>

void SettlementParseResult::addRow(ReviewRow row)
{
    if (row.id <= 0)
        row.id = nextRowId++;
    else if (row.id >= nextRowId)
        nextRowId = row.id + 1;
    rows.append(row);
}

void SettlementParseResult::clear()
{
    *this = SettlementParseResult();
}

namespace SettlementParser {
namespace {

QString firstCapture(const QRegularExpression& pattern, const QString& text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

double amountOf(const QString& matched)
{
    return parseTypedNumber(matched, nullptr, DollarSign | Parentheses);
}

QString classify(const QString& lower)
{
    if (lower.contains(QLatin1String("truck fuel")) ||
        (lower.contains(QLatin1String("fuel")) && !lower.contains(QLatin1String("reefer"))))
        return QStringLiteral("Truck Fuel");
    if (lower.contains(QLatin1String("reefer fuel")) || lower.contains(QLatin1String("refrigerated fuel")))
        return QStringLiteral("Reefer Fuel");
    if (lower.contains(QLatin1String("def")) || lower.contains(QLatin1String("diesel exhaust fluid")))
        return QStringLiteral("Def");
    return QString();
}

} // namespace

QString findTruckNumber(const QString& text)
{
    static const QRegularExpression truck(
        QStringLiteral("(?:TRUCK|TRACTOR)\\s*(?:NO\\.?|NUMBER|#)?\\s*[:\\-]?\\s*([A-Z0-9\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unit(QStringLiteral("UNIT\\s*(?:NO\\.?|NUMBER|#)?\\s*[:\\-]?\\s*([A-Z0-9\\-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&truck, &unit}) {
        const QRegularExpressionMatch match = pattern->match(text);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return QString();
}

QString findSettlementDate(const QString& text)
{
    static const QRegularExpression twoDigitYear(
        QStringLiteral("SETTLEMENT\\s+DATE\\s*[:\\-]?\\s*(\\d{2})/(\\d{2})/(\\d{2})(?!\\d)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fourDigitYear(
        QStringLiteral("SETTLEMENT\\s+DATE\\s*[:\\-]?\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})"),
        QRegularExpression::CaseInsensitiveOption);

    QRegularExpressionMatch match = twoDigitYear.match(text);
    if (match.hasMatch()) {
        const int shortYear = match.captured(1).toInt();
        const int year = shortYear < 70 ? shortYear + 2000 : shortYear + 1900;
        return QStringLiteral("%1/%2/%3").arg(match.captured(2), match.captured(3), QString::number(year));
    }
    match = fourDigitYear.match(text);
    if (match.hasMatch()) {
        return QStringLiteral("%1/%2/%3")
            .arg(match.captured(1).rightJustified(2, QLatin1Char('0')),
                 match.captured(2).rightJustified(2, QLatin1Char('0')), match.captured(3));
    }
    return QString();
}

QList<ReviewRow> parseFuelDefRows(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression tripPattern(QStringLiteral("\\b(\\d{5,9})\\b"));
    static const QRegularExpression gallonsPattern(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s+GALS?\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // the plain decimal form comes first so that 1234.50 is read whole instead of as 123 and 4.50
    static const QRegularExpression amountPattern(
        QStringLiteral("\\$?\\(?-?\\d+\\.\\d{2}\\)?|\\$?\\(?-?\\d{1,3}(?:,\\d{3})*(?:\\.\\d{2})?\\)?"));

    QList<ReviewRow> rows;
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString s = line.simplified();
        if (s.size() <= 7)
            continue;
        const QString kind = classify(s.toLower());
        if (kind.isEmpty())
            continue;

        ReviewRow row;
        row.enabled = true;
        row.dataset = QStringLiteral("Deduction Fuel");
        row.route = QStringLiteral("fuel_detail");
        row.description = kind;
        row.source_line = line.trimmed();
        row.trip_no = firstCapture(tripPattern, s);
        const QString gallons = firstCapture(gallonsPattern, s);
        row.gallons = gallons.isEmpty() ? 0.0 : gallons.toDouble();

        QList<double> amounts;
        QRegularExpressionMatchIterator it = amountPattern.globalMatch(s);
        while (it.hasNext())
            amounts << amountOf(it.next().captured(0));
        if (!amounts.isEmpty()) {
            row.amount = amounts.last();
            row.cost = amounts.last();
            if (amounts.size() >= 2 && amounts.at(amounts.size() - 2) < 0)
                row.discount = amounts.at(amounts.size() - 2);
        }
        rows << row;
    }
    return rows;
}

SettlementParseResult parseFuelDefOnly(const QString& pdfPath, const QString& text, const QStringList& pages)
{
    SettlementParseResult result;
    result.clear();
    result.pdfPath = pdfPath;
    result.rawText = text;
    result.pages = pages;
    result.truckNumber = findTruckNumber(text);
    result.payweek = findSettlementDate(text);
    const QString notFound = QStringLiteral("(not found)");
    result.log << QStringLiteral("Fuel/DEF-only SettlementParser started.")
               << QStringLiteral("Truck: ") + (result.truckNumber.isEmpty() ? notFound : result.truckNumber)
               << QStringLiteral("Payweek: ") + (result.payweek.isEmpty() ? notFound : result.payweek);
    const QList<ReviewRow> rows = parseFuelDefRows(text);
    for (const ReviewRow& row : rows)
        result.addRow(row);
    result.log << QStringLiteral("Parsed %1 Fuel/DEF candidate row(s). Non-fuel settlement rows were ignored.")
                      .arg(result.rows.size());
    return result;
}

QList<ReviewRow> scanTripFuel(const QString& tripNumber, const QString& text)
{
    const QString wanted = tripNumber.trimmed();
    QList<ReviewRow> rows;
    if (wanted.isEmpty())
        return rows;
    const QList<ReviewRow> all = parseFuelDefRows(text);
    for (ReviewRow row : all) {
        if (row.trip_no.trimmed() != wanted)
            continue;
        row.enabled = true;
        row.route = QStringLiteral("fuel_detail");
        row.dataset = QStringLiteral("Trip Fuel Scan");
        rows << row;
    }
    return rows;
}

} // namespace SettlementParser
