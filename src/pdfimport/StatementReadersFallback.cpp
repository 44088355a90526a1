// Stand-ins for the statement readers until the table, record and taught-layout readers land: the
// word lines and cells, taught layouts kept in the settings, and a statement read through the line
// reader or a taught layout. The real readers replace this file.
#include "statements/PdfTextExtractor.h"
#include "statements/SettlementParser.h"
#include "statements/StatementWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>
#include <cmath>

// The two sums agree when they differ by less than half a cent, so rounding in the doubles cannot
// break a match: 10.10 against 10.1000001 matches, 10.10 against 10.11 does not.
bool StatementSum::matches() const
{
    return std::abs(stated - read) < 0.005;
}

// Joins the words in list order, which reads left to right because linesOf has sorted them;
// parseWithLayout keeps this text as the row's source_line.
QString StatementLine::text() const
{
    QStringList texts;
    for (const StatementWord& word : words)
        texts << word.text;
    return texts.join(QLatin1Char(' '));
}

namespace StatementWords {

// Works page by page: sorts the words by vertical centre, gathers them into lines, then sorts each
// line by left edge. The result runs from the first page to the last and from top to bottom, and
// both cellsOf and parseWithLayout depend on that order.
QList<StatementLine> linesOf(const QList<StatementPage>& pages)
{
    QList<StatementLine> lines;
    for (int p = 0; p < pages.size(); ++p) {
        QList<StatementWord> words = pages.at(p).words;
        std::sort(words.begin(), words.end(), [](const StatementWord& a, const StatementWord& b) {
            return a.box.center().y() < b.box.center().y();
        });
        QList<StatementLine> pageLines;
        for (const StatementWord& word : words) {
            if (!pageLines.isEmpty()) {
                StatementLine& last = pageLines.last();
                const double middle = word.box.center().y();
                // Comparing with the last line is enough because the words arrive sorted by
                // centre. The box grows with each word taken: a line from 100 to 110 that takes a
                // word reaching 114 then accepts centres up to 114.
                if (middle >= last.box.top() && middle <= last.box.bottom()) {
                    last.words << word;
                    last.box = last.box.united(word.box);
                    continue;
                }
            }
            StatementLine line;
            // Counted from zero here; parseWithLayout adds one for the review row.
            line.page = p;
            line.box = word.box;
            line.words << word;
            pageLines << line;
        }
        for (StatementLine& line : pageLines)
            std::sort(
                line.words.begin(), line.words.end(),
                [](const StatementWord& a, const StatementWord& b) { return a.box.left() < b.box.left(); });
        lines << pageLines;
    }
    return lines;
}

QStringList cellsOf(const StatementLine& line)
{
    QStringList cells;
    double lastRight = 0;
    for (int i = 0; i < line.words.size(); ++i) {
        const StatementWord& word = line.words.at(i);
        // a gap wider than most of the line's height starts a new cell: word spaces are narrower
        if (i == 0 || word.box.left() - lastRight > line.box.height() * 0.8)
            cells << word.text;
        else
            cells.last() += QLatin1Char(' ') + word.text;
        lastRight = word.box.right();
    }
    return cells;
}

// Compares the whole cell after collapsing spaces, lowering case and dropping full stops, so
// "Trans.  Date" is found as "trans date". Because the match is on the full text, "net amount"
// gives Net and is not caught by "amount". An unlisted heading gives None.
StatementField fieldOfHeader(const QString& cellText)
{
    const QString t = cellText.simplified().toLower().remove(QLatin1Char('.'));
    const auto in = [&t](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&t](const char* w) { return t == QLatin1String(w); });
    };
    if (in({"date", "tran date", "trans date"}))
        return StatementField::Date;
    if (in({"location", "site", "city, state", "city state"}))
        return StatementField::Location;
    if (in({"product", "item", "description", "fuel type"}))
        return StatementField::Product;
    if (in({"gallons", "gals", "qty", "quantity", "units"}))
        return StatementField::Gallons;
    if (in({"ppg", "price", "unit price", "ppu"}))
        return StatementField::Price;
    if (in({"amount", "gross", "cost", "total"}))
        return StatementField::Amount;
    if (in({"discount", "disc", "savings", "rebate"}))
        return StatementField::Discount;
    if (in({"net", "net amount", "net cost"}))
        return StatementField::Net;
    if (in({"trip", "trip #", "load", "order"}))
        return StatementField::Trip;
    if (in({"truck", "unit", "tractor"}))
        return StatementField::Truck;
    return StatementField::None;
}

QString fieldName(StatementField field)
{
    switch (field) {
    case StatementField::None:
        return QStringLiteral("(not read)");
    case StatementField::Date:
        return QStringLiteral("Date");
    case StatementField::Location:
        return QStringLiteral("Location");
    case StatementField::Product:
        return QStringLiteral("Product");
    case StatementField::Gallons:
        return QStringLiteral("Gallons");
    case StatementField::Price:
        return QStringLiteral("Price per Gallon");
    case StatementField::Amount:
        return QStringLiteral("Amount");
    case StatementField::Discount:
        return QStringLiteral("Discount");
    case StatementField::Net:
        return QStringLiteral("Net");
    case StatementField::Trip:
        return QStringLiteral("Trip #");
    case StatementField::Truck:
        return QStringLiteral("Truck");
    }
    // Reached for a number outside the enumerators, which load can produce because it casts stored
    // integers unchecked.
    return QString();
}

} // namespace StatementWords

namespace StatementLayouts {
namespace {
const QString kKey = QStringLiteral("statements/taughtLayouts");
// the program's own settings file, also where no application name is set (tests, utilities)
QSettings settingsStore()
{
    return QSettings(QStringLiteral("Tarnwick LLC"), QStringLiteral("Quillmere Trip Organizer"));
}
} // namespace

// Missing or unreadable JSON yields an empty array and so an empty list, with no error reported; a
// key missing from one entry leaves that part of the layout empty.
QList<StatementLayout> load()
{
    QList<StatementLayout> layouts;
    const QJsonArray array = QJsonDocument::fromJson(settingsStore().value(kKey).toByteArray()).array();
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        StatementLayout layout;
        layout.name = o.value(QStringLiteral("name")).toString();
        for (const QJsonValue& v : o.value(QStringLiteral("markers")).toArray())
            layout.markerWords << v.toString();
        for (const QJsonValue& v : o.value(QStringLiteral("cells")).toArray())
            layout.headerCells << v.toString();
        // Fields are kept as the enum's integer values, so renumbering StatementField would change
        // the meaning of layouts already saved.
        for (const QJsonValue& v : o.value(QStringLiteral("fields")).toArray())
            layout.cellFields << StatementField(v.toInt());
        layout.taughtAt = o.value(QStringLiteral("taughtAt")).toString();
        layouts << layout;
    }
    return layouts;
}

namespace {
// Replaces the whole stored array, so callers must pass the full list and not just the layout that
// changed.
bool store(const QList<StatementLayout>& layouts)
{
    QJsonArray array;
    for (const StatementLayout& layout : layouts) {
        QJsonArray fields;
        for (StatementField f : layout.cellFields)
            fields << int(f);
        array << QJsonObject{{QStringLiteral("name"), layout.name},
                             {QStringLiteral("markers"), QJsonArray::fromStringList(layout.markerWords)},
                             {QStringLiteral("cells"), QJsonArray::fromStringList(layout.headerCells)},
                             {QStringLiteral("fields"), fields},
                             {QStringLiteral("taughtAt"), layout.taughtAt}};
    }
    // Organisation and application name must stay the same as in settingsStore, or load would read
    // a different store from the one written here.
    QSettings settings(QStringLiteral("Tarnwick LLC"), QStringLiteral("Quillmere Trip Organizer"));
    settings.setValue(kKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    // Writes at once, so that the status checked next covers this write and not just the change
    // held in memory.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
} // namespace

// The name is the key: a layout with the same name is replaced and moves to the end of the list,
// which matters when findFor has to settle a tie.
bool save(const StatementLayout& layout)
{
    QList<StatementLayout> layouts = load();
    layouts.removeIf([&layout](const StatementLayout& l) { return l.name == layout.name; });
    layouts << layout;
    return store(layouts);
}

// Returns false for an unknown name, without writing anything, and also when the write fails.
bool forget(const QString& name)
{
    QList<StatementLayout> layouts = load();
    if (layouts.removeIf([&name](const StatementLayout& l) { return l.name == name; }) == 0)
        return false;
    return store(layouts);
}

// Gives the index of the best matching layout, or -1. Every marker must equal a whole word
// somewhere on the pages; the page words are lowered but the markers are not, so markers have to
// be single words in lower case.
int findFor(const QList<StatementLayout>& layouts, const QList<StatementPage>& pages)
{
    QSet<QString> words;
    for (const StatementPage& page : pages)
        for (const StatementWord& word : page.words)
            words.insert(word.text.toLower());
    int best = -1;
    for (int i = 0; i < layouts.size(); ++i) {
        const StatementLayout& layout = layouts.at(i);
        // all_of is true for an empty list, so a layout without markers would otherwise fit any
        // statement.
        if (layout.markerWords.isEmpty())
            continue;
        if (!std::all_of(layout.markerWords.cbegin(), layout.markerWords.cend(),
                         [&words](const QString& w) { return words.contains(w); }))
            continue;
        // The layout with the most markers wins, being the more specific: of two matches with 2
        // and 4 markers, the second is taken. On equal counts the earlier one stays.
        if (best < 0 || layout.markerWords.size() > layouts.at(best).markerWords.size())
            best = i;
    }
    return best;
}

} // namespace StatementLayouts

namespace SettlementParser {

// Lets the line reader fill the result first, then replaces its rows with rows read by column.
// When no line equals the taught header, the result comes back without rows, though with the words
// and the layout's name set.
SettlementParseResult parseWithLayout(const QString& pdfPath, const PdfExtractionResult& extraction,
                                      const StatementLayout& layout)
{
    SettlementParseResult result =
        parseFuelDefOnly(pdfPath, extraction.text, extraction.pages, extraction.unsureWords);
    // The line reader's rows would otherwise stand beside the same purchases read by column.
    result.rows.clear();
    result.nextRowId = 1;
    result.words = extraction.words;
    result.readerUsed = layout.name;
    const QList<StatementLine> lines = StatementWords::linesOf(extraction.words);
    int header = -1;
    for (int i = 0; i < lines.size() && header < 0; ++i)
        if (StatementWords::cellsOf(lines.at(i)) == layout.headerCells)
            header = i;
    if (header < 0)
        return result;
    // each column spans from its header cell's left edge to the next one's
    const StatementLine& head = lines.at(header);
    // Uses the same gap rule as cellsOf, so there is one edge per header cell and the index of an
    // edge is also the index into cellFields.
    QList<double> lefts;
    double lastRight = 0;
    for (int i = 0; i < head.words.size(); ++i) {
        if (i == 0 || head.words.at(i).box.left() - lastRight > head.box.height() * 0.8)
            lefts << head.words.at(i).box.left();
        lastRight = head.words.at(i).box.right();
    }
    for (int i = header + 1; i < lines.size(); ++i) {
        const StatementLine& line = lines.at(i);
        // A header repeated further down, for instance on the next page, is not data.
        if (StatementWords::cellsOf(line) == layout.headerCells)
            continue;
        QMap<StatementField, QString> cells;
        for (const StatementWord& word : line.words) {
            // Takes the last column whose edge, less a tolerance of 2, is not right of the word's
            // centre. With edges 50, 120 and 200, a centre of 119 falls in the second column, 40
            // in the first and 900 in the third.
            int column = 0;
            while (column + 1 < lefts.size() && word.box.center().x() >= lefts.at(column + 1) - 2)
                ++column;
            // A column beyond the end of cellFields counts as None, and text gathered under None
            // is never read below.
            const StatementField field = layout.cellFields.value(column, StatementField::None);
            cells[field] = QString(cells.value(field) + QLatin1Char(' ') + word.text).trimmed();
        }
        bool ok = false;
        // Drops thousands commas and dollar signs and reads accounting negatives: "1,234.50-"
        // gives -1234.5 and "($12.00)" gives -12. Empty text sets good to false and gives 0.
        const auto number = [](const QString& text, bool* good) {
            QString t = QString(text).remove(QLatin1Char(',')).remove(QLatin1Char('$')).trimmed();
            const bool negative = t.endsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('('));
            t.remove(QLatin1Char('-')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
            const double v = t.toDouble(good);
            return negative ? -v : v;
        };
        // Amount stands in when the line has no Net cell. A line without a readable figure or
        // without trip text, such as a subtotal, is passed over.
        const double net = number(cells.value(StatementField::Net, cells.value(StatementField::Amount)), &ok);
        if (!ok || cells.value(StatementField::Trip).isEmpty())
            continue;
        ReviewRow row;
        row.dataset = QStringLiteral("Deduction Fuel");
        row.route = QStringLiteral("fuel_detail");
        row.trip_no = cells.value(StatementField::Trip);
        const QString product = cells.value(StatementField::Product).toLower();
        row.description = product.contains(QLatin1String("def"))    ? QStringLiteral("Def")
                          : product.contains(QLatin1String("reef")) ? QStringLiteral("Reefer Fuel")
                                                                    : QStringLiteral("Truck Fuel");
        bool good = false;
        const double cost = number(cells.value(StatementField::Amount), &good);
        // The cost before discount comes from Amount; if that does not read as a number, the net
        // figure is used so the cost is not left at 0.
        row.cost = good ? cost : net;
        // Statements may print a discount as a negative, so its sign is dropped; an absent
        // discount becomes 0.
        row.discount = std::abs(number(cells.value(StatementField::Discount), &good));
        row.amount = net;
        row.gallons = number(cells.value(StatementField::Gallons), &good);
        row.date = cells.value(StatementField::Date);
        row.location = cells.value(StatementField::Location);
        row.page = line.page + 1;
        row.source_line = line.text();
        result.addRow(row);
    }
    return result;
}

// A matching taught layout takes precedence over the line reader, and its result is returned even
// when it holds no rows. readerUsed tells which way was taken: the layout's name or "lines".
SettlementParseResult parseStatement(const QString& pdfPath, const PdfExtractionResult& extraction,
                                     const QList<StatementLayout>& taught)
{
    const int layout = StatementLayouts::findFor(taught, extraction.words);
    if (layout >= 0) {
        return parseWithLayout(pdfPath, extraction, taught.at(layout));
    }
    SettlementParseResult result =
        parseFuelDefOnly(pdfPath, extraction.text, extraction.pages, extraction.unsureWords);
    result.readerUsed = QStringLiteral("lines");
    result.words = extraction.words;
    return result;
}

} // namespace SettlementParser
