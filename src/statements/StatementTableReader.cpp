#include "statements/StatementTableReader.h"

#include "common/FuelKinds.h"
#include "common/Money.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

void StatementReading::addSum(const StatementSum& sum, int first, int end, int leftFirst, int leftEnd)
{
    sums << sum;
    sumFirst << first;
    sumEnd << end;
    sumLeftFirst << leftFirst;
    sumLeftEnd << leftEnd;
}

namespace StatementTableReader {

QString lineKind(const QString& lower)
{
    return FuelKinds::itemType(FuelKinds::kindNamedOnLine(lower));
}

namespace {

struct Cell
{
    QString text;
    double left = 0;
    double right = 0;
};

QList<Cell> cellsWithPlaces(const StatementLine& line)
{
    QList<Cell> cells;
    for (const QList<StatementWord>& words : StatementWords::cellWordsOf(line)) {
        Cell cell;
        QStringList parts;
        for (const StatementWord& word : words)
            parts << word.text;
        cell.text = parts.join(QLatin1Char(' '));
        cell.left = words.first().box.left();
        cell.right = words.last().box.right();
        cells << cell;
    }
    return cells;
}

bool hasDigit(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

bool isFigureWord(const QString& text)
{
    static const QRegularExpression dateLike(QStringLiteral("\\d+[/-]\\d+"));
    bool ok = false;
    SettlementParser::carrierAmount(text, &ok);
    return ok || dateLike.match(text).hasMatch();
}

bool isFigureField(StatementField field)
{
    return field == StatementField::Gallons || field == StatementField::Price ||
           field == StatementField::Amount || field == StatementField::Discount ||
           field == StatementField::Net;
}

double overlap(double aLeft, double aRight, double bLeft, double bRight)
{
    return std::min(aRight, bRight) - std::max(aLeft, bLeft);
}

// Where column i ends and column i + 1 begins. Text stands left-aligned under its header and figures
// right-aligned under theirs, so a text column begins just before its header and a figure column ends
// just after its header; between a text column and a figure column after it, the middle of the gap.
double boundaryAfter(const QList<StatementColumn>& columns, int i)
{
    const StatementColumn& left = columns.at(i);
    const StatementColumn& right = columns.at(i + 1);
    if (left.end >= 0)
        return left.end;
    const double margin = std::max((right.left - left.right) * 0.15, 0.0);
    if (!isFigureField(right.field))
        return right.left - margin;
    if (isFigureField(left.field))
        return left.right + margin;
    return (left.right + right.left) / 2.0;
}

double regionLeftOf(const QList<StatementColumn>& columns, int i)
{
    return i == 0 ? -1e300 : boundaryAfter(columns, i - 1);
}

double regionRightOf(const QList<StatementColumn>& columns, int i)
{
    return i + 1 == int(columns.size()) ? 1e300 : boundaryAfter(columns, i);
}

// The rows under a header show where its columns really part: between the middles of two headers, the
// widest stretch that none of the rows' cells cover. A line or so that runs across (a total whose label a
// scan put on a line of its own) does not hide the parting all the other rows leave; where too many run
// across, the rule above stands.
void fitColumns(QList<StatementColumn>& columns, const QList<StatementLine>& lines, int from, int to)
{
    QList<QList<QPair<double, double>>> lineSpans;
    // the rows of the header's page: lines with two figures or more that are no subtotal
    for (int i = from; i < to && i < from + 200; ++i) {
        const StatementLine& line = lines.at(i);
        if (from > 0 && line.page != lines.at(from - 1).page)
            break;
        if (std::count_if(line.words.cbegin(), line.words.cend(),
                          [](const StatementWord& word) { return isFigureWord(word.text); }) < 2 ||
            isSumLabel(line.text()))
            continue;
        QList<QPair<double, double>> spans;
        for (const QList<StatementWord>& cell : StatementWords::cellWordsOf(line))
            spans << qMakePair(cell.first().box.left(), cell.last().box.right());
        lineSpans << spans;
    }
    if (lineSpans.isEmpty())
        return;
    const int crossing = int(lineSpans.size()) / 6;
    for (int c = 0; c + 1 < columns.size(); ++c) {
        // the parting lies between the middles of the two headers
        const double low = (columns.at(c).left + columns.at(c).right) / 2.0;
        const double high = (columns.at(c + 1).left + columns.at(c + 1).right) / 2.0;
        if (high - low <= 2)
            continue;
        QList<double> edges{low, high};
        for (const auto& spans : lineSpans)
            for (const auto& span : spans) {
                if (span.first > low && span.first < high)
                    edges << span.first;
                if (span.second > low && span.second < high)
                    edges << span.second;
            }
        std::sort(edges.begin(), edges.end());
        // how many lines cover each piece between two edges
        QList<int> covered;
        for (int e = 0; e + 1 < edges.size(); ++e) {
            const double middle = (edges.at(e) + edges.at(e + 1)) / 2.0;
            int count = 0;
            for (const auto& spans : lineSpans)
                if (std::any_of(spans.cbegin(), spans.cend(), [middle](const QPair<double, double>& span) {
                        return span.first < middle && span.second > middle;
                    }))
                    ++count;
            covered << count;
        }
        // the widest run of pieces no more lines cover than allowed
        auto widest = [&](int allowed, double* start) {
            double best = 0;
            for (int e = 0; e < covered.size();) {
                if (covered.at(e) > allowed) {
                    ++e;
                    continue;
                }
                int f = e;
                while (f < covered.size() && covered.at(f) <= allowed)
                    ++f;
                if (edges.at(f) - edges.at(e) > best) {
                    best = edges.at(f) - edges.at(e);
                    *start = edges.at(e);
                }
                e = f;
            }
            return best;
        };
        double start = 0;
        double length = widest(0, &start);
        if (crossing > 0) {
            double across = 0;
            const double wider = widest(crossing, &across);
            if (wider >= 3 && wider >= 2 * length) {
                start = across;
                length = wider;
            }
        }
        if (length > 0)
            columns[c].end = start + length / 2.0;
    }
}

// Which column a stretch of the line belongs to: the one whose region it overlaps most.
int columnOf(const QList<StatementColumn>& columns, double left, double right)
{
    int best = -1;
    double bestOverlap = -1e300;
    for (int i = 0; i < columns.size(); ++i) {
        const double o = overlap(left, right, regionLeftOf(columns, i), regionRightOf(columns, i));
        if (o > bestOverlap) {
            best = i;
            bestOverlap = o;
        }
    }
    return best;
}

// The cells of a body line in the table's columns; a column holding two cells joins them.
QHash<StatementField, QString> cellsInColumns(const StatementLine& line,
                                              const QList<StatementColumn>& columns, QString* otherText)
{
    QHash<StatementField, QString> byField;
    QStringList other;
    auto put = [&](int column, const QString& text) {
        const StatementField field = column < 0 ? StatementField::None : columns.at(column).field;
        if (field == StatementField::None) {
            other << text;
            return;
        }
        QString& target = byField[field];
        target = target.isEmpty() ? text : target + QLatin1Char(' ') + text;
    };
    for (QList<StatementWord> words : StatementWords::cellWordsOf(line)) {
        // a currency sign printed apart from its figure says nothing a column needs
        words.removeIf([](const StatementWord& word) { return word.text == QLatin1String("$"); });
        if (words.isEmpty())
            continue;
        const double left = words.first().box.left();
        const double right = words.last().box.right();
        const int column = columnOf(columns, left, right);
        bool whole = true;
        if (words.size() > 1 && column >= 0) {
            // a cell that lies mostly in one column is that column's; one that straddles two (two cells
            // printed too close) is split word by word
            const double width = std::max(right - left, 1e-6);
            whole =
                overlap(left, right, regionLeftOf(columns, column), regionRightOf(columns, column)) / width >=
                0.7;
        }
        if (whole) {
            QStringList parts;
            for (const StatementWord& word : words)
                parts << word.text;
            put(column, parts.join(QLatin1Char(' ')));
        } else {
            for (const StatementWord& word : words)
                put(columnOf(columns, word.box.left(), word.box.right()), word.text);
        }
    }
    if (otherText)
        *otherText = other.join(QLatin1Char(' '));
    return byField;
}

bool lineHasFigures(const QHash<StatementField, QString>& cells)
{
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        if (!isFigureField(it.key()))
            continue;
        bool ok = false;
        figureOf(it.value(), &ok);
        if (ok)
            return true;
    }
    return false;
}

QString amountWordsRemoved(const QString& text)
{
    static const QRegularExpression figure(QStringLiteral("[-($]*\\d[\\d,.]*[-)]?(?:\\s*(?:CR|DR)\\b)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString label = text;
    label.remove(figure);
    // and a scan's stray marks ("Subtotal RFR _-_")
    QStringList words = label.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.removeIf([](const QString& word) {
        return std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    });
    return words.join(QLatin1Char(' '));
}

// The figure a sum line states, and which field it is, from its cells in the table's columns.
bool sumOfCells(const QHash<StatementField, QString>& cells, const QString& lineText, StatementSum* sum)
{
    for (const StatementField field :
         {StatementField::Net, StatementField::Amount, StatementField::Discount, StatementField::Gallons}) {
        bool ok = false;
        const double value = figureOf(cells.value(field), &ok);
        if (ok) {
            sum->field = field;
            sum->stated = field == StatementField::Discount ? std::fabs(value) : value;
            return true;
        }
    }
    // a figure outside the figure columns: the last amount of the line
    static const QRegularExpression amount(
        QStringLiteral("[-($]*(?:\\d{1,3}(?:,\\d{3})+|\\d+)\\.\\d{2}[-)]?(?:\\s*(?:CR|DR)\\b)?"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = amount.globalMatch(lineText);
    QString last;
    while (it.hasNext())
        last = it.next().captured(0);
    bool ok = false;
    const double value = SettlementParser::carrierAmount(last, &ok);
    if (!ok)
        return false;
    sum->field = StatementField::Net;
    sum->stated = value;
    return true;
}

void addSumLine(StatementReading& reading, const QString& label, const StatementSum& found)
{
    StatementSum sum = found;
    sum.label = label;
    sum.kind = sumKind(label);
    static const QRegularExpression subtotal(QStringLiteral("\\bsub\\s*-?\\s*total|\\bpage\\s+total"),
                                             QRegularExpression::CaseInsensitiveOption);
    addStatedSum(reading, sum, subtotal.match(label).hasMatch());
}

struct PendingRow
{
    QHash<StatementField, QString> cells;
    QStringList lineTexts;
    int page = 0;
    double lastTop = 0; // of the row's last line
    // a scanned line whose product OCR lost or could not read (no word there, or only unsure ones)
    bool productUnread = false;
};

bool sameHeader(const QList<StatementColumn>& a, const QList<StatementColumn>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).field != b.at(i).field)
            return false;
    return true;
}

// A purchase of gallons at a pump's price whose product the scan lost: shown for a look rather than left
// out unseen. Reads the row again as diesel and notes why.
void readAsFuel(const PendingRow& row, bool hasProduct, ReviewRow& read, StatementFigureTexts& figures)
{
    QHash<StatementField, QString> cells = row.cells;
    bool hasGallons = false;
    bool hasPrice = false;
    const double gallons = std::fabs(figureOf(cells.value(StatementField::Gallons), &hasGallons));
    const double price = std::fabs(figureOf(cells.value(StatementField::Price), &hasPrice));
    // a price that lost its point ("4190") still tells a pump's price by its one placement
    bool pumpPrice = price >= 0.75 && price <= 12.0;
    for (double scale = 10; !pumpPrice && hasPrice && price >= 12.0 && scale <= 1e4; scale *= 10)
        pumpPrice = price / scale >= 0.75 && price / scale <= 12.0 && price / scale * 10 > 12.0;
    if (!(hasGallons && hasPrice && gallons > 0 && pumpPrice))
        return;
    const QString unread = cells.value(StatementField::Product).simplified();
    cells.insert(StatementField::Product, QStringLiteral("diesel"));
    read = rowFromCells(cells, row.lineTexts.join(QLatin1Char(' ')), hasProduct, &figures);
    figures.productNote =
        unread.isEmpty() ? QStringLiteral("The scan lost the product; the row was taken for truck fuel.")
                         : QStringLiteral("The scan could not read the product \"%1\"; the row was taken "
                                          "for truck fuel.")
                               .arg(unread);
}

// A row of figures, and whether OCR was unsure of every word in its product column.
PendingRow pendingRowOf(const StatementLine& line, const QList<StatementColumn>& columns,
                        const QHash<StatementField, QString>& cells, const QString& text)
{
    PendingRow row;
    row.cells = cells;
    const int productColumn =
        int(std::find_if(columns.cbegin(), columns.cend(),
                         [](const StatementColumn& c) { return c.field == StatementField::Product; }) -
            columns.cbegin());
    if (productColumn < columns.size() &&
        std::any_of(line.words.cbegin(), line.words.cend(),
                    [](const StatementWord& word) { return word.confidence < 100; })) {
        double sure = -1;
        for (const StatementWord& word : line.words)
            if (columnOf(columns, word.box.left(), word.box.right()) == productColumn)
                sure = std::max(sure, word.confidence);
        row.productUnread = sure < 60;
    }
    row.lineTexts << text;
    row.page = line.page;
    row.lastTop = line.box.top();
    return row;
}

// The table being read: its columns, the rows not yet kept, and the trucks the kept rows name.
struct BodyReader
{
    StatementReading reading;
    QList<StatementColumn> columns;
    bool hasProduct = false;
    double pitch = 0;
    QList<PendingRow> pending;
    QSet<QString> trucks;
    bool rowWithoutTruck = false;

    // rows and sums in the order they stand, so each subtotal knows the rows above it
    void flush()
    {
        for (const PendingRow& row : pending)
            keepRow(row);
        pending.clear();
    }

    void keepRow(const PendingRow& row)
    {
        StatementFigureTexts figures;
        ReviewRow read = rowFromCells(row.cells, row.lineTexts.join(QLatin1Char(' ')), hasProduct, &figures);
        if (read.description.isEmpty() && row.productUnread)
            readAsFuel(row, hasProduct, read, figures);
        if (read.description.isEmpty()) {
            if (read.amount != 0.0 || read.cost != 0.0) {
                reading.leftOut << read;
            }
            return;
        }
        read.page = row.page + 1;
        static const QRegularExpression truckValue(QStringLiteral("\\b[A-Z]*-?\\d[\\w-]*\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QString truck = truckValue.match(row.cells.value(StatementField::Truck)).captured(0);
        if (truck.isEmpty())
            rowWithoutTruck = true;
        else
            trucks.insert(truck);
        reading.rows << read;
        reading.figures << figures;
        if (reading.firstPage == 0)
            reading.firstPage = read.page;
        reading.lastPage = read.page;
    }

    // a header line: a repeated header continues the table; another table's header starts reading its
    // columns, fitted to the body lines up to the next header
    void readHeader(const QList<StatementLine>& lines, const QList<QList<StatementColumn>>& headers, int i)
    {
        if (!columns.isEmpty() && !sameHeader(columns, headers.at(i)))
            flush();
        columns = headers.at(i);
        int next = i + 1;
        while (next < lines.size() && headers.at(next).isEmpty())
            ++next;
        fitColumns(columns, lines, i + 1, int(next));
        hasProduct = std::any_of(columns.cbegin(), columns.cend(),
                                 [](const StatementColumn& c) { return c.field == StatementField::Product; });
    }

    void addSum(const QHash<StatementField, QString>& cells, const QString& text)
    {
        StatementSum sum;
        if (sumOfCells(cells, text, &sum)) {
            flush();
            addSumLine(reading, amountWordsRemoved(text), sum);
        }
    }

    // a line without figures right under a row is the rest of its wrapped cells
    void wrapIntoLastRow(const StatementLine& line, const QHash<StatementField, QString>& cells,
                         const QString& otherText, const QString& text)
    {
        if (pending.isEmpty())
            return;
        PendingRow& last = pending.last();
        // only text columns wrap: a page number under the dates is no part of the row
        const bool textOnly = std::all_of(cells.keyBegin(), cells.keyEnd(), [](StatementField field) {
            return field == StatementField::Location || field == StatementField::Product;
        });
        if (textOnly && !otherText.isEmpty())
            return; // words outside the columns: a note, not a wrapped cell
        if (textOnly && !cells.isEmpty() && last.page == line.page &&
            line.box.top() - last.lastTop < pitch * 1.4) {
            for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
                QString& target = last.cells[it.key()];
                target = target.isEmpty() ? it.value() : target + QLatin1Char(' ') + it.value();
            }
            last.lineTexts << text;
            last.lastTop = line.box.top();
        }
    }

    // a line of the table's body: a sum, a row of figures, or the wrapped rest of the row above
    void readBodyLine(const StatementLine& line)
    {
        const QString text = line.text();
        QString otherText;
        const QHash<StatementField, QString> cells = cellsInColumns(line, columns, &otherText);
        const bool figures = lineHasFigures(cells);
        if (isSumLabel(text) && (figures || hasDigit(text)))
            addSum(cells, text);
        else if (figures)
            pending << pendingRowOf(line, columns, cells, text);
        else
            wrapIntoLastRow(line, cells, otherText, text);
    }
};

// Reads the body lines under the header lines (headers[i] is empty for a line that is no header).
StatementReading readBody(const QList<StatementLine>& lines, const QList<QList<StatementColumn>>& headers)
{
    BodyReader reader;
    int firstHeader = -1;
    QSet<int> pagesWithHeader;
    for (int i = 0; i < lines.size(); ++i) {
        if (headers.at(i).isEmpty())
            continue;
        if (firstHeader < 0)
            firstHeader = i;
        pagesWithHeader.insert(lines.at(i).page);
    }
    if (firstHeader < 0)
        return reader.reading;
    reader.reading.headerText = lines.at(firstHeader).text();
    reader.pitch = StatementWords::linePitch(lines);

    bool seenHeaderOnPage = false;
    int page = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const StatementLine& line = lines.at(i);
        if (line.page != page) {
            page = line.page;
            seenHeaderOnPage = false;
        }
        if (!headers.at(i).isEmpty()) {
            reader.readHeader(lines, headers, i);
            seenHeaderOnPage = true;
        } else if (reader.columns.isEmpty() || (pagesWithHeader.contains(page) && !seenHeaderOnPage)) {
            // above the table (the page's own header): only a fuel total stated there counts
            const QString text = line.text();
            if (isSumLabel(text) && !productKind(text).isEmpty())
                reader.addSum({}, text);
        } else {
            reader.readBodyLine(line);
        }
    }
    reader.flush();
    if (reader.trucks.size() == 1 && !reader.rowWithoutTruck)
        reader.reading.truck = *reader.trucks.cbegin();
    return std::move(reader.reading);
}

// A taught header line as a scan may read it: the same words in the same order, a letter or so slipped.
bool sameHeaderWords(const QString& read, const QString& taught)
{
    const QStringList a = read.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList b = taught.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (b.isEmpty() || a.size() != b.size())
        return false;
    int same = 0;
    for (int i = 0; i < a.size(); ++i)
        same += StatementWords::sameHeaderWord(a.at(i), b.at(i)) ? 1 : 0;
    return same == b.size() || (b.size() >= 4 && same * 4 >= b.size() * 3);
}

// Two header lines as one: each word of the lower line joined to the words above it.
StatementLine stackedLine(const StatementLine& upper, const StatementLine& lower)
{
    QList<StatementWord> words = upper.words;
    QList<bool> used(words.size(), false);
    QList<StatementWord> stacked;
    for (const StatementWord& below : lower.words) {
        StatementWord word = below;
        QStringList above;
        QRectF box = below.box;
        for (int j = 0; j < words.size(); ++j) {
            const StatementWord& candidate = words.at(j);
            if (used.at(j) || overlap(candidate.box.left(), candidate.box.right(), below.box.left(),
                                      below.box.right()) <= 0)
                continue;
            used[j] = true;
            above << candidate.text;
            box = box.united(candidate.box);
        }
        if (!above.isEmpty()) {
            word.text = above.join(QLatin1Char(' ')) + QLatin1Char(' ') + below.text;
            // the joined word keeps one line's height, so the gaps between columns keep their meaning
            word.box = QRectF(box.left(), below.box.top(), box.width(), below.box.height());
        }
        stacked << word;
    }
    for (int j = 0; j < words.size(); ++j)
        if (!used.at(j)) {
            StatementWord word = words.at(j);
            word.box = QRectF(word.box.left(), lower.words.first().box.top(), word.box.width(),
                              lower.words.first().box.height());
            stacked << word;
        }
    std::sort(stacked.begin(), stacked.end(),
              [](const StatementWord& a, const StatementWord& b) { return a.box.left() < b.box.left(); });
    StatementLine line = lower;
    line.words = stacked;
    line.box = upper.box.united(lower.box);
    return line;
}

} // namespace

QString productKind(const QString& text)
{
    return FuelKinds::itemType(FuelKinds::kindOf(text));
}

QString sumKind(const QString& label)
{
    // "Total Fuel" and "Fuel Total" sum every row; "ULSD Total", "Subtotal Reefer" one kind
    static const QRegularExpression bareFuel(
        QStringLiteral("(?<!truck |tractor |reefer |trk |refrigerated )\\bfuel\\b"));
    QString lower = label.toLower();
    lower.remove(bareFuel);
    return productKind(lower);
}

bool isSumLabel(const QString& text)
{
    static const QRegularExpression total(QStringLiteral("\\b(?:sub\\s*-?\\s*)?totals?\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return total.match(text).hasMatch();
}

void addStatedSum(StatementReading& reading, const StatementSum& sum, bool subtotal)
{
    // a subtotal sums the rows since the one before it of the same kind; a total all rows read
    int first = 0;
    int leftFirst = 0;
    const bool partial = subtotal || !sum.kind.isEmpty();
    if (partial) {
        for (int i = int(reading.sums.size()) - 1; i >= 0; --i) {
            const StatementSum& before = reading.sums.at(i);
            if (before.kind == sum.kind && before.field == sum.field && reading.sumEnd.at(i) >= 0) {
                first = reading.sumEnd.at(i);
                leftFirst = reading.sumLeftEnd.at(i);
                break;
            }
        }
    }
    const int end = int(reading.rows.size());
    if (!partial || first >= end)
        reading.addSum(sum, 0, -1); // a total, or a sum stated before its rows (totals first)
    else
        reading.addSum(sum, first, end, leftFirst, int(reading.leftOut.size()));
}

QString tripOnLine(const QString& line, int* start)
{
    static const QRegularExpression trip(QStringLiteral("(?<![\\w.,$/:-])(\\d{5,9})(?![\\w/:]|[.,]\\d)"));
    static const QRegularExpression stateBefore(QStringLiteral("\\b[A-Za-z]{2},?\\s+$"));
    QRegularExpressionMatchIterator it = trip.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int at = int(match.capturedStart(1));
        if (match.capturedLength(1) == 5 && stateBefore.match(line.left(at)).hasMatch())
            continue;
        if (start)
            *start = at;
        return match.captured(1);
    }
    if (start)
        *start = -1;
    return QString();
}

double figureOf(const QString& text, bool* ok)
{
    static const QRegularExpression unit(
        QStringLiteral("\\s*(?:/\\s*gal(?:lon)?|gallons?|gals?|ppg|usd)\\.?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // a minus standing apart after the figure is a speck of the scan, not a sign ("379.40 -")
    static const QRegularExpression looseMinus(QStringLiteral("\\s+[-\\x{2013}]$"));
    // a speck read as a point, colon or slash after a figure that has its decimals ("509.07.", "38.20/")
    static const QRegularExpression speckAfter(QStringLiteral("(\\.\\d+)[.,:;/'\\x{2019}]+$"));
    QString cleaned = text.trimmed();
    cleaned.remove(unit);
    cleaned.remove(looseMinus);
    cleaned.replace(speckAfter, QStringLiteral("\\1"));
    QString joined = cleaned;
    joined.remove(QLatin1Char(' '));
    // a figure whole with its cents and another digit apart ("34.24 9") is no figure split by OCR
    static const QRegularExpression wholeThenDigit(QStringLiteral("^[-($]*\\d[\\d,]*\\.\\d{2,}[-)]?\\s+\\d"));
    if (wholeThenDigit.match(cleaned).hasMatch())
        joined = cleaned;
    bool whole = false;
    const double value = SettlementParser::carrierAmount(joined, &whole);
    if (whole || cleaned.isEmpty()) {
        if (ok)
            *ok = whole;
        return value;
    }
    // OCR's slips inside a figure: "3.,00", a dash run before a bracket ("--(3.00)")
    static const QRegularExpression doubledPoint(QStringLiteral("(\\d)[.,]{2}(\\d)"));
    static const QRegularExpression dashesBeforeBracket(QStringLiteral("^[-~=\\x{2013}\\x{2014}]+(?=[($])"));
    QString mended = joined;
    mended.replace(doubledPoint, QStringLiteral("\\1.\\2"));
    mended.remove(dashesBeforeBracket);
    if (mended != joined) {
        bool read = false;
        const double slipped = SettlementParser::carrierAmount(mended, &read);
        if (read) {
            if (ok)
                *ok = true;
            return slipped;
        }
    }
    // OCR's stray letters beside the figure ("14.00- oe"): the one word of the cell that is a figure
    const QStringList words = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int found = -1;
    double figure = 0;
    for (int i = 0; i < words.size(); ++i) {
        QString word = words.at(i);
        word.remove(unit);
        bool one = false;
        const double read = SettlementParser::carrierAmount(word, &one);
        if (!one)
            continue;
        if (found >= 0) {
            found = -2; // two figures: no telling which
            break;
        }
        found = i;
        figure = read;
        // "14.23 CR" keeps its credit
        if (i + 1 < words.size() && words.at(i + 1).compare(QLatin1String("CR"), Qt::CaseInsensitive) == 0)
            figure = -std::fabs(figure);
    }
    if (ok)
        *ok = found >= 0;
    return found >= 0 ? figure : 0.0;
}

QString dateOfCell(const QString& text)
{
    const QString whole = SettlementParser::canonicalDate(text);
    if (!whole.isEmpty())
        return whole;
    // the date among OCR's stray marks ("12/14/2026...", "a 12/14/26")
    static const QRegularExpression edges(QStringLiteral("^[^\\w]+|[^\\w]+$"));
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i)
        for (int n = std::min(3, int(words.size()) - i); n >= 1; --n) {
            QString candidate = words.mid(i, n).join(QLatin1Char(' '));
            candidate.remove(edges);
            const QString date = SettlementParser::canonicalDate(candidate);
            if (!date.isEmpty())
                return date;
        }
    return QString();
}

QList<StatementColumn> headerColumns(const StatementLine& line)
{
    QList<StatementColumn> columns;
    const QList<StatementWord>& words = line.words;
    if (words.size() < 3)
        return columns;
    int matchedWords = 0;
    const double height = StatementWords::letterHeight(line);
    for (int k = 0; k < words.size();) {
        if (isFigureWord(words.at(k).text))
            return {}; // a line with figures is a row or a total
        int taken = 0;
        StatementField field = StatementField::None;
        for (int length = std::min(3, int(words.size()) - k); length >= 1 && taken == 0; --length) {
            QStringList parts;
            for (int j = k; j < k + length; ++j)
                parts << words.at(j).text;
            // the words of one name stand close together
            bool close = true;
            for (int j = k + 1; j < k + length && close; ++j)
                close = words.at(j).box.left() - words.at(j - 1).box.right() <= height * 1.3;
            if (!close)
                continue;
            field = StatementWords::fieldOfHeader(parts.join(QLatin1Char(' ')));
            if (field != StatementField::None)
                taken = length;
        }
        StatementColumn column;
        column.field = field;
        if (taken == 0)
            taken = 1;
        else
            matchedWords += taken;
        QStringList parts;
        for (int j = k; j < k + taken; ++j)
            parts << words.at(j).text;
        column.header = parts.join(QLatin1Char(' '));
        column.left = words.at(k).box.left();
        column.right = words.at(k + taken - 1).box.right();
        // an unknown word close after another unknown word is the same column ("Ref No")
        if (field == StatementField::None && !columns.isEmpty() &&
            columns.last().field == StatementField::None &&
            column.left - columns.last().right <= height * 0.8) {
            columns.last().header += QLatin1Char(' ') + column.header;
            columns.last().right = column.right;
        } else {
            columns << column;
        }
        k += taken;
    }
    // two amount columns without a net column: the right one is what was charged ("Cost ... Total")
    int amounts = 0;
    bool hasNet = false;
    for (const StatementColumn& column : columns) {
        amounts += column.field == StatementField::Amount ? 1 : 0;
        hasNet = hasNet || column.field == StatementField::Net;
    }
    if (amounts >= 2 && !hasNet)
        for (int i = int(columns.size()) - 1; i >= 0; --i)
            if (columns.at(i).field == StatementField::Amount) {
                columns[i].field = StatementField::Net;
                break;
            }
    QSet<StatementField> fields;
    for (const StatementColumn& column : columns)
        if (column.field != StatementField::None)
            fields.insert(column.field);
    const bool hasFigure = fields.contains(StatementField::Gallons) ||
                           fields.contains(StatementField::Amount) || fields.contains(StatementField::Net);
    if (fields.size() < 3 || !hasFigure || matchedWords * 3 < int(words.size()) * 2)
        return {};
    return columns;
}

StatementReading read(const QList<StatementLine>& lines)
{
    QList<QList<StatementColumn>> headers;
    headers.reserve(lines.size());
    for (const StatementLine& line : lines)
        headers << headerColumns(line);
    // a header printed on two lines ("Tran" over "Date", "Net" over "Amount")
    const double pitch = StatementWords::linePitch(lines);
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const StatementLine& upper = lines.at(i);
        const StatementLine& lower = lines.at(i + 1);
        if (upper.page != lower.page || lower.box.top() - upper.box.top() > pitch * 1.4 ||
            std::any_of(lower.words.cbegin(), lower.words.cend(),
                        [](const StatementWord& word) { return isFigureWord(word.text); }))
            continue;
        const QList<StatementColumn> columns = headerColumns(stackedLine(upper, lower));
        auto named = [](const QList<StatementColumn>& header) {
            return std::count_if(header.cbegin(), header.cend(),
                                 [](const StatementColumn& c) { return c.field != StatementField::None; });
        };
        if (!columns.isEmpty() && named(columns) > std::max(named(headers.at(i)), named(headers.at(i + 1)))) {
            headers[i] = columns;
            headers[i + 1] = columns;
        }
    }
    StatementReading reading = readBody(lines, headers);
    sumRows(reading);
    return reading;
}

StatementReading readWithLayout(const QList<StatementLine>& lines, const StatementLayout& layout)
{
    QStringList wanted;
    for (const QString& cell : layout.headerCells)
        wanted << StatementWords::normalizedHeader(cell);
    QList<QList<StatementColumn>> headers;
    headers.reserve(lines.size());
    for (const StatementLine& line : lines) {
        QList<StatementColumn> columns;
        const QList<Cell> cells = cellsWithPlaces(line);
        // the taught header: its cells in order (OCR may split or join a cell, so compare the whole line)
        QStringList read;
        for (const Cell& cell : cells)
            read << StatementWords::normalizedHeader(cell.text);
        if (sameHeaderWords(read.join(QLatin1Char(' ')), wanted.join(QLatin1Char(' ')))) {
            if (cells.size() == layout.headerCells.size()) {
                for (int i = 0; i < cells.size(); ++i)
                    columns << StatementColumn{layout.cellFields.value(i, StatementField::None),
                                               cells.at(i).text, cells.at(i).left, cells.at(i).right};
            } else {
                // the words of each taught cell, found in turn on the line
                int w = 0;
                for (int i = 0; i < layout.headerCells.size() && w < line.words.size(); ++i) {
                    const int count = int(wanted.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
                    const int last = std::min(w + std::max(count, 1), int(line.words.size())) - 1;
                    columns << StatementColumn{layout.cellFields.value(i, StatementField::None),
                                               layout.headerCells.at(i), line.words.at(w).box.left(),
                                               line.words.at(last).box.right()};
                    w = last + 1;
                }
            }
        }
        headers << columns;
    }
    StatementReading reading = readBody(lines, headers);
    sumRows(reading);
    return reading;
}

ReviewRow rowFromCells(const QHash<StatementField, QString>& cells, const QString& sourceLine,
                       bool hasProductCell, StatementFigureTexts* figures)
{
    ReviewRow row;
    row.enabled = true;
    row.dataset = QStringLiteral("Deduction Fuel");
    row.route = QStringLiteral("fuel_detail");
    row.source_line = sourceLine.simplified();

    const QString product = cells.value(StatementField::Product).simplified();
    QString kind = productKind(product);
    if (kind.isEmpty() && (!hasProductCell || product.isEmpty()))
        kind = productKind(sourceLine);

    StatementFigureTexts texts;
    texts.gallons = cells.value(StatementField::Gallons).simplified();
    texts.price = cells.value(StatementField::Price).simplified();
    texts.cost = cells.value(StatementField::Amount).simplified();
    texts.discount = cells.value(StatementField::Discount).simplified();
    texts.net = cells.value(StatementField::Net).simplified();
    bool hasGallons = false;
    bool hasPrice = false;
    bool hasCost = false;
    bool hasDiscount = false;
    bool hasNet = false;
    const double gallons = figureOf(texts.gallons, &hasGallons);
    const double price = figureOf(texts.price, &hasPrice);
    const double cost = figureOf(texts.cost, &hasCost);
    const double discount = figureOf(texts.discount, &hasDiscount);
    const double net = figureOf(texts.net, &hasNet);
    if (!hasCost && !hasNet)
        return ReviewRow(); // no money: no purchase
    if (kind.isEmpty() && !hasProductCell && hasGallons && gallons > 0)
        kind = QStringLiteral("Truck Fuel"); // a fuel table without a product column
    row.description = kind;
    row.gallons = hasGallons ? std::fabs(gallons) : 0.0;
    row.price = hasPrice ? std::fabs(price) : 0.0;
    // a discount is money off, however the statement signs it
    row.discount = hasDiscount ? roundCents(std::fabs(discount)) : 0.0;
    row.cost = hasCost ? cost : roundCents(net + row.discount);
    row.amount = hasNet ? net : roundCents(cost - row.discount);

    const QString tripCell = cells.value(StatementField::Trip).simplified();
    static const QRegularExpression tripDigits(QStringLiteral("\\d[\\w-]*"));
    const QRegularExpressionMatch tripMatch = tripDigits.match(tripCell);
    if (tripMatch.hasMatch()) {
        row.trip_no = tripMatch.captured(0);
    } else {
        // today's rule on the words that are no figures
        QStringList words;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (!isFigureField(it.key()) && it.key() != StatementField::Date)
                words << it.value();
        row.trip_no = tripOnLine(words.join(QLatin1Char(' ')));
    }
    const QString date = cells.value(StatementField::Date).simplified();
    const QString canonical = dateOfCell(date);
    row.date = canonical.isEmpty() ? date : canonical;
    row.location = cells.value(StatementField::Location).simplified();
    if (kind.isEmpty()) {
        row.description = product.isEmpty() ? row.source_line : product;
        ReviewRow other;
        other.description.clear();
        other.source_line = row.description;
        other.cost = row.cost;
        other.amount = row.amount;
        other.discount = row.discount;
        other.gallons = row.gallons;
        return other;
    }
    if (figures)
        *figures = texts;
    return row;
}

void sumRows(StatementReading& reading)
{
    for (int s = 0; s < reading.sums.size(); ++s) {
        StatementSum& sum = reading.sums[s];
        const int first = reading.sumFirst.at(s);
        const int end = reading.sumEnd.at(s) < 0 ? int(reading.rows.size()) : reading.sumEnd.at(s);
        double total = 0;
        for (int r = first; r < end && r < reading.rows.size(); ++r) {
            const ReviewRow& row = reading.rows.at(r);
            if (!sum.kind.isEmpty() && row.description != sum.kind)
                continue;
            switch (sum.field) {
            case StatementField::Amount:
                total += row.cost;
                break;
            case StatementField::Discount:
                total += row.discount;
                break;
            case StatementField::Gallons:
                total += row.gallons;
                break;
            default:
                total += row.amount;
                break;
            }
        }
        // a total of the whole table also counts the rows of other products it covers
        const int leftEnd =
            reading.sumLeftEnd.value(s, -1) < 0 ? int(reading.leftOut.size()) : reading.sumLeftEnd.at(s);
        // ... but a fuel total ("Total Fuel") sums fuel only
        static const QRegularExpression namesFuel(QStringLiteral("\\bfuel\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const bool countsOthers = sum.kind.isEmpty() && !namesFuel.match(sum.label).hasMatch();
        for (int o = reading.sumLeftFirst.value(s, 0); countsOthers && o < leftEnd; ++o) {
            const ReviewRow& row = reading.leftOut.at(o);
            total += sum.field == StatementField::Amount     ? row.cost
                     : sum.field == StatementField::Discount ? row.discount
                     : sum.field == StatementField::Gallons  ? row.gallons
                                                             : row.amount;
        }
        sum.read = sum.field == StatementField::Gallons ? roundTo(total, 3) : roundCents(total);
    }
}

} // namespace StatementTableReader
