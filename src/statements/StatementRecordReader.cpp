#include "statements/StatementRecordReader.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace StatementRecordReader {

StatementField fieldOfLine(const QString& line, QString* value)
{
    static const QRegularExpression colons(QStringLiteral("^[\\s:;.=-]+"));
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // the longest run of leading words that is a label, the rest the value: "Net Amount: 1.00" is Net
    for (int length = std::min(3, int(words.size())); length >= 1; --length) {
        QStringList labelWords = words.mid(0, length);
        QString rest = words.mid(length).join(QLatin1Char(' '));
        // a colon glued to the value ("Gallons :112.4") or the label ("Unit #::") is no part of either
        const QString label = labelWords.join(QLatin1Char(' '));
        const int colon = label.indexOf(QLatin1Char(':'));
        if (colon >= 0 && colon < label.size() - 1 &&
            label.mid(colon).remove(QLatin1Char(':')).trimmed().size() > 0)
            continue; // "Date:12/18" read as one word holds its value; tried below
        const StatementField field = StatementWords::fieldOfHeader(label);
        if (field == StatementField::None)
            continue;
        rest.remove(colons);
        if (rest.isEmpty())
            continue;
        if (value)
            *value = rest.trimmed();
        return field;
    }
    // a label and its value glued by the colon: "Gallons:112.40"
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const StatementField field = StatementWords::fieldOfHeader(line.left(colon));
        QString rest = line.mid(colon);
        rest.remove(colons);
        if (field != StatementField::None && !rest.trimmed().isEmpty()) {
            if (value)
                *value = rest.trimmed();
            return field;
        }
    }
    return StatementField::None;
}

namespace {

// the purchase block being gathered line by line, and a garbled trip line waiting above the next block
struct BlockReader
{
    StatementReading reading;
    QHash<StatementField, QString> block;
    QStringList blockLines;
    int blockPage = 0;
    // where the blocks name their trips on a line of their own, a line of one trip-like number under a
    // label OCR garbled ("Titel! Die 2612202") at the head of a block is that block's trip line
    bool tripLines = false;
    QString headTrip;
    QStringList headLines;
    QString garbledTrip; // the garbled line the block's trip was taken from

    // the block ends: it becomes a row, a left-out line, or nothing
    void finish()
    {
        // a block that names no product and no gallons is no purchase ("Total: 12.00" alone)
        if (!block.contains(StatementField::Product) && !block.contains(StatementField::Gallons))
            block.clear();
        if (!block.isEmpty())
            keepBlock();
        block.clear();
        blockLines.clear();
        garbledTrip.clear();
    }

    void keepBlock()
    {
        StatementFigureTexts figures;
        ReviewRow row = StatementTableReader::rowFromCells(block, blockLines.join(QStringLiteral(" ")),
                                                           block.contains(StatementField::Product), &figures);
        if (row.description.isEmpty() && (row.amount != 0.0 || row.cost != 0.0)) {
            reading.leftOut << row;
        } else if (!row.description.isEmpty()) {
            if (!garbledTrip.isEmpty())
                row.suspectReason =
                    QStringLiteral("The scan garbled the label of the line \"%1\"; its number was "
                                   "taken for the trip.")
                        .arg(garbledTrip);
            row.page = blockPage;
            reading.rows << row;
            reading.figures << figures;
            if (reading.firstPage == 0)
                reading.firstPage = blockPage;
            reading.lastPage = blockPage;
        }
    }

    // "Total Fuel: 1,234.56" or "Subtotal DEF: 35.00" is the statement's own sum; a lone "Total" in a
    // block is the purchase's amount. True when the line is such a sum, read or not.
    bool readSumLine(const QString& line)
    {
        static const QRegularExpression lastFigure(
            QStringLiteral("[-($]*(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?[-)]?(?:\\s*(?:CR|DR)\\b)?"
                           "(?:\\s+[^\\d\\s]{1,3})*\\s*$"), // OCR's stray marks may follow
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch figure = lastFigure.match(line);
        const bool sumLine = StatementTableReader::isSumLabel(line) && figure.hasMatch() &&
                             StatementWords::normalizedHeader(line.left(int(figure.capturedStart(0)))) !=
                                 QLatin1String("total");
        if (!sumLine)
            return false;
        bool ok = false;
        const double stated = StatementTableReader::figureOf(figure.captured(0), &ok);
        if (!ok)
            return true;
        finish();
        StatementSum sum;
        sum.label =
            line.left(int(figure.capturedStart(0))).remove(QRegularExpression(QStringLiteral("[:;\\s]+$")));
        sum.kind = StatementTableReader::sumKind(sum.label);
        sum.field = StatementWords::normalizedHeader(sum.label).contains(QLatin1String("gal"))
                        ? StatementField::Gallons
                        : StatementField::Net;
        sum.stated = stated;
        static const QRegularExpression subtotal(QStringLiteral("\\bsub"),
                                                 QRegularExpression::CaseInsensitiveOption);
        StatementTableReader::addStatedSum(reading, sum, subtotal.match(sum.label).hasMatch());
        return true;
    }

    // a line of no label: a lone trip number at the head of a block is kept for the block below it
    void readUnlabelled(const QString& line)
    {
        static const QRegularExpression garbledLabel(QStringLiteral("^[^\\d]{0,16}$"));
        int at = -1;
        const QString trip = tripLines ? StatementTableReader::tripOnLine(line, &at) : QString();
        const bool loneNumber =
            !trip.isEmpty() && garbledLabel.match(line.left(at)).hasMatch() &&
            !line.mid(at + trip.size()).contains(QRegularExpression(QStringLiteral("\\d")));
        const bool atHead = std::none_of(block.keyBegin(), block.keyEnd(),
                                         [](StatementField f) { return f != StatementField::Truck; }) ||
                            block.contains(StatementField::Amount) || block.contains(StatementField::Net);
        if (!loneNumber || !atHead)
            return;
        if (!block.isEmpty() && !std::all_of(block.keyBegin(), block.keyEnd(),
                                             [](StatementField f) { return f == StatementField::Truck; }))
            finish();
        headTrip = trip;
        headLines = QStringList{line};
    }

    // a labelled line joins the block; a label the block already has starts the next one
    void addField(StatementField field, const QString& value, const QString& line, int page)
    {
        if (field == StatementField::Trip && !garbledTrip.isEmpty()) {
            // the block names its trip after all: the garbled line was something else
            block.remove(StatementField::Trip);
            garbledTrip.clear();
        }
        if (block.contains(field))
            finish();
        if (!headTrip.isEmpty()) {
            // the block below a garbled trip line takes its number, unless it names a trip of its own
            if (field != StatementField::Trip) {
                if (block.isEmpty())
                    blockPage = page;
                block.insert(StatementField::Trip, headTrip);
                blockLines << headLines;
                garbledTrip = headLines.join(QLatin1Char(' '));
            }
            headTrip.clear();
            headLines.clear();
        }
        if (block.isEmpty())
            blockPage = page;
        block.insert(field, value);
        blockLines << line;
    }
};

} // namespace

StatementReading read(const QStringList& lines, const QList<int>& pages)
{
    BlockReader reader;
    for (const QString& line : lines)
        reader.tripLines = reader.tripLines || fieldOfLine(line, nullptr) == StatementField::Trip;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).simplified();
        // a line of a few marks is a scan's speck, as good as a blank line
        if (line.size() <= 4 && fieldOfLine(line, nullptr) == StatementField::None) {
            // a blank line ends a purchase that has its amount; one inside a block is OCR's spacing
            if (reader.block.contains(StatementField::Amount) || reader.block.contains(StatementField::Net))
                reader.finish();
            continue;
        }
        QString value;
        const StatementField field = fieldOfLine(line, &value);
        if (reader.readSumLine(line))
            continue;
        if (field == StatementField::None)
            reader.readUnlabelled(line);
        else
            reader.addField(field, value, line, pages.value(i, 0));
    }
    reader.finish();
    StatementTableReader::sumRows(reader.reading);
    return std::move(reader.reading);
}

} // namespace StatementRecordReader
