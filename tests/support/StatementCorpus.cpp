/*
 * Draws sample fuel and settlement statements as PDF pages and records, while drawing, the figures
 * a reader of those pages ought to find. writeTextPdf looks a layout up by name, hands its drawing
 * function a Sheet and a Truth, and checks the gathered rows before returning them. Each layout
 * builds Purchase values, prints them, and passes the printed strings to addRow. writeScanPdf
 * takes such a PDF, has it rendered to images, and spoils each page by the numbers scanStyle
 * derives from layout and resolution; its output holds pictures and no text. Truth can also be
 * written as JSON and read back.
 */
#include "support/StatementCorpus.h"

#include "common/Money.h"
#include "statements/PdfTextExtractor.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace StatementCorpus {

namespace {

// The kind is the name the truth uses, and sumsOf compares it whole. The pages never print it: the
// truck kind appears there as ULSD, Diesel, TRK FUEL or DSL, so whoever reads a page has to map
// the product to the kind.
const QString kTruck = QStringLiteral("Truck Fuel");
const QString kReefer = QStringLiteral("Reefer Fuel");
const QString kDef = QStringLiteral("Def");

// 1234.5 -> "1,234.50"
QString grouped(double value)
{
    // Works on the absolute value so that the sign isn't counted as a digit; with it, -123.45
    // would come out as -,123.45. Commas go in from the right, so an insertion never shifts a
    // place still to be visited: 1234567.80 becomes 1234,567.80 at index 4 and 1,234,567.80 at
    // index 1. The loop stops at i = 0, which keeps 250.00 from getting a comma in front.
    QString text = formatFixed(std::abs(value), 2);
    for (qsizetype i = text.indexOf(QLatin1Char('.')) - 3; i > 0; i -= 3)
        text.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + text : text;
}

// How a statement writes a discount or credit.
enum class Credit { TrailingMinus, Parentheses, CrSuffix, MinusDollar, LeadingMinus };

// Expects a positive amount, since each style brings its own mark: 14.23 gives 14.23-, (14.23),
// 14.23 CR, -$14.23 or -14.23. The layouts call it for discounts above zero and decide themselves
// how a missing one looks: blank, 0.00, $0.00 or .00.
QString credit(double amount, Credit style)
{
    const QString figure = grouped(amount);
    switch (style) {
    case Credit::TrailingMinus:
        return figure + QLatin1Char('-');
    case Credit::Parentheses:
        return QLatin1Char('(') + figure + QLatin1Char(')');
    case Credit::CrSuffix:
        return figure + QStringLiteral(" CR");
    case Credit::MinusDollar:
        return QStringLiteral("-$") + figure;
    case Credit::LeadingMinus:
        return QLatin1Char('-') + figure;
    }
    return figure;
}

// A line of the statement's purchases; one with no kind is no fuel (oil, a scale ticket, a toll).
struct Purchase
{
    // fuel() and other() fill these members by position in a brace initialiser, so a member that
    // is added or moved here has to be matched in both.
    QString date;
    QString trip;
    QString location;
    QString product;
    QString kind;
    // Holds the quantity when the purchase is no fuel: 2 for the oil, 0 where there is nothing to
    // count, as with a cash advance.
    double gallons = 0.0;
    double price = 0.0;
    double cost = 0.0;
    double discount = 0.0;
    // Rounded again because the difference of two cent amounts can carry binary noise: 438.25 less
    // 14.23 has to compare and print as 424.02.
    double net() const { return roundCents(cost - discount); }
    bool isFuel() const { return !kind.isEmpty(); }
};

// The cost isn't passed in but worked out from gallons and price, so a layout's rows agree with
// their own arithmetic: 112.40 gallons at 3.899 are 438.2476, kept as 438.25. The discount is an
// amount for the whole purchase, not per gallon.
Purchase fuel(const QString& date, const QString& trip, const QString& location, const QString& product,
              const QString& kind, double gallons, double price, double discount)
{
    Purchase p{date, trip, location, product, kind, gallons, price, 0.0, discount};
    p.cost = roundCents(gallons * price);
    return p;
}

// Leaves the kind empty, which is what makes isFuel() false and keeps the purchase out of the
// truth. The cost is given as it stands and not derived. Mind the order: cost comes before
// quantity and price here, but after them in Purchase.
Purchase other(const QString& date, const QString& trip, const QString& location, const QString& product,
               double cost, double quantity = 0.0, double price = 0.0)
{
    return Purchase{date, trip, location, product, QString(), quantity, price, cost, 0.0};
}

struct Sums
{
    double gallons = 0.0;
    double cost = 0.0;
    double discount = 0.0;
    double net = 0.0;
};

// The sums of the fuel purchases of one kind (all kinds when empty), as the statement prints them.
Sums sumsOf(const QList<Purchase>& purchases, const QString& kind = QString(), bool withOthers = false)
{
    Sums sums;
    for (const Purchase& p : purchases) {
        // With no arguments beyond the list, every fuel purchase counts and the others are
        // skipped. withOthers lets those in as well, for totals that run over the whole table.
        // Naming a kind shuts them out again even then, because their empty kind can't match it.
        if ((!p.isFuel() && !withOthers) || (!kind.isEmpty() && p.kind != kind))
            continue;
        // An oil quantity or a count of scale tickets must not end up in a gallons total, so only
        // fuel adds to it, whatever withOthers says.
        if (p.isFuel())
            sums.gallons += p.gallons;
        sums.cost += p.cost;
        sums.discount += p.discount;
        sums.net += p.net();
    }
    // Each purchase is already in whole cents; rounding the sums only removes the noise that
    // adding doubles leaves behind. It also keeps net equal to cost less discount to the cent.
    // Gallons stay unrounded, as they are formatted when printed.
    sums.cost = roundCents(sums.cost);
    sums.discount = roundCents(sums.discount);
    sums.net = roundCents(sums.net);
    return sums;
}

// A page being drawn in points from the top left; the truth gathers as the rows are drawn.
class Sheet
{
public:
    // Sets the writer up completely before the painter begins on it, because begin() opens the
    // first page with the size, margins and resolution in force at that moment. At a resolution of
    // 72 one drawing unit is one point, and with zero margins the origin is the corner of the
    // paper, so the layouts can give positions straight in points.
    Sheet(const QString& path, const QSizeF& points) : m_writer(path), m_size(points)
    {
        m_writer.setResolution(72);
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        m_writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        m_writer.setCreator(QStringLiteral("Back office statement printer"));
        // A path that can't be written shows here. The constructor can't return it, so
        // writeTextPdf asks ok() before it lets a layout draw.
        m_ok = m_painter.begin(&m_writer);
        m_pages = 1;
    }
    bool ok() const { return m_ok; }
    QSizeF size() const { return m_size; }
    int pages() const { return m_pages; }
    void newPage()
    {
        // A layout has to come through here for each further page, since this count is what ends
        // up in Truth::pages.
        m_writer.newPage();
        ++m_pages;
    }
    void font(const QString& family, double points, bool bold = false)
    {
        QFont f(family);
        f.setPointSizeF(points);
        f.setBold(bold);
        // At 72 units to the inch, hinting may round glyph widths to whole units, which would
        // space small type unevenly and put right-aligned figures off their edge.
        f.setHintingPreference(QFont::PreferNoHinting);
        m_painter.setFont(f);
    }
    // y is the baseline of the text, not its top, which is why the layouts place rules and shading
    // some points above or below the same y.
    void text(double x, double y, const QString& s) { m_painter.drawText(QPointF(x, y), s); }
    void textRight(double right, double y, const QString& s)
    {
        // Measures with the font set at this moment, so font() must be called before the text is
        // placed; a change from regular to bold alters the width. The last character then ends at
        // the given right edge.
        m_painter.drawText(QPointF(right - QFontMetricsF(m_painter.font()).horizontalAdvance(s), y), s);
    }
    void textCentre(double centre, double y, const QString& s)
    {
        m_painter.drawText(QPointF(centre - QFontMetricsF(m_painter.font()).horizontalAdvance(s) / 2, y), s);
    }
    void line(double x1, double y1, double x2, double y2, double width = 0.6, int gray = 0)
    {
        // The pen stays as set here, and QPainter draws text with the pen's colour. Text that
        // follows a gray rule is therefore gray as well, until another line() or box() changes the
        // pen; font() doesn't reset it.
        m_painter.setPen(QPen(QColor(gray, gray, gray), width));
        m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void box(const QRectF& r, double width = 0.6)
    {
        m_painter.setPen(QPen(Qt::black, width));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(r);
    }
    // Fills without touching pen or brush, but covers what is already there, so shading has to be
    // drawn before the text that stands on it.
    void shade(const QRectF& r, int gray) { m_painter.fillRect(r, QColor(gray, gray, gray)); }
    // end() stands first so that it is called whatever m_ok says; the other way round, a failed
    // begin would skip it. It also completes the file, so the PDF is not ready to be read before
    // this has returned true.
    bool finish() { return m_painter.end() && m_ok; }

private:
    // Declared before the painter on purpose: members are destroyed in reverse order, and a
    // painter must be gone before the device it paints on.
    QPdfWriter m_writer;
    QPainter m_painter;
    QSizeF m_size;
    bool m_ok = false;
    int m_pages = 0;
};

// US Letter in points, 8.5 by 11 inches at 72 points to the inch.
const QSizeF kLetter(612, 792);
const QSizeF kLetterLandscape(792, 612);

// Adds one expected row to the truth, in the order the rows are drawn. Layouts may pass every
// purchase, because those that are no fuel are dropped here. The numbers come from the purchase,
// while printedFigures are the strings as they stand on the page, with their signs, commas and
// suffixes.
void addRow(Truth& truth, const Purchase& p, const QStringList& printedFigures)
{
    if (!p.isFuel())
        return;
    TruthRow row;
    row.trip = p.trip;
    row.kind = p.kind;
    row.gallons = p.gallons;
    row.cost = p.cost;
    row.discount = p.discount;
    row.net = p.net();
    for (const QString& figure : printedFigures) {
        // A layout that leaves a zero discount blank passes an empty string for it. It is left
        // out, so that printed lists only text that can be found on the page.
        if (!figure.trimmed().isEmpty())
            row.printed << figure;
    }
    truth.rows << row;
}

// A table column: its header, its extent and whether its cells stand to the right.
struct Column
{
    // Extents are in points from the left of the page. drawCells keeps the padding inside them, so
    // neighbouring columns may share an edge.
    QString header;
    double left = 0;
    double right = 0;
    bool alignRight = false;
};

// Draws one table row with its baseline at y, in the current font. Cells go to the columns by
// position, so an empty string is needed to skip one. The loop ends with the shorter list, which
// means that a cell beyond the last column would silently not be printed. Nothing is clipped or
// wrapped: a long text runs on into the next column.
void drawCells(Sheet& sheet, const QList<Column>& columns, double y, const QStringList& cells,
               double padding = 3)
{
    for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i) {
        if (columns.at(i).alignRight)
            sheet.textRight(columns.at(i).right - padding, y, cells.at(i));
        else
            sheet.text(columns.at(i).left + padding, y, cells.at(i));
    }
}

QStringList headersOf(const QList<Column>& columns)
{
    QStringList headers;
    for (const Column& column : columns)
        headers << column.header;
    return headers;
}

// text keeps clear of a grid's rules, as a printer's form does
constexpr double kGridPadding = 5;

// A fully ruled grid, totals last, trailing minus, a written-out settlement date, ZIPs after the state,
// other deductions in a table of their own.
void ruledGrid(Sheet& s, Truth& truth)
{
    // The payweek is kept as MM/DD/YYYY in every layout, whatever the page shows. The page's own
    // spelling, here Dec 18, 2026, goes into printed, so a reader is tested on turning the one
    // into the other.
    truth.payweek = QStringLiteral("12/18/2026");
    truth.truck = QStringLiteral("4406");
    truth.printed << QStringLiteral("Dec 18, 2026") << truth.truck;
    const QList<Purchase> purchases{
        fuel("12/14/2026", "2612041", "Gary, IN 46406", "ULSD", kTruck, 112.40, 3.899, 14.23),
        fuel("12/14/2026", "2612041", "Gary, IN 46406", "DEF", kDef, 9.60, 4.290, 0),
        fuel("12/15/2026", "2612041", "Joliet, IL 60436", "Reefer", kReefer, 38.20, 4.050, 3.82),
        fuel("12/16/2026", "2612055", "Effingham, IL 62401", "ULSD", kTruck, 148.75, 3.759, 18.59),
        fuel("12/17/2026", "2612055", "Mt Vernon, IL 62864", "DEF", kDef, 11.25, 4.190, 0),
        fuel("12/17/2026", "2612055", "Mt Vernon, IL 62864", "ULSD", kTruck, 96.30, 3.819, 9.63)};

    s.font("DejaVu Sans", 15, true);
    s.text(36, 60, "RIDGEWAY HAULERS INC.");
    s.font("DejaVu Sans", 8.5);
    s.text(36, 76, "1450 Industrial Pkwy, Hammond, IN 46320");
    s.text(36, 90, "Owner Operator Settlement");
    s.text(380, 62, "Settlement Date: Dec 18, 2026");
    s.text(380, 76, "Truck: 4406");
    s.text(380, 90, "Driver: M. Castellanos");

    const QList<Column> columns{
        {"Date", 36, 94},           {"Trip #", 94, 146},          {"Location", 146, 262},
        {"Product", 262, 318},      {"Gallons", 318, 368, true},  {"PPG", 368, 410, true},
        {"Amount", 410, 464, true}, {"Discount", 464, 522, true}, {"Net", 522, 576, true}};
    s.font("DejaVu Sans", 9, true);
    s.text(36, 128, "Fuel Purchases");
    const double rowHeight = 17;
    double top = 138;
    // One line for the header and one for the total besides the purchases. Six purchases give 8
    // lines and 9 rules, from y 138 to 138 + 8 * 17 = 274. Rules 1 and 7, under the header and
    // over the total, are the thicker ones.
    const int lines = int(purchases.size()) + 2;
    for (int i = 0; i <= lines; ++i)
        s.line(36, top + i * rowHeight, 576, top + i * rowHeight, i == 1 || i == lines - 1 ? 1.0 : 0.5, 90);
    // Each column begins where the one before it ends, so drawing all left edges plus the closing
    // edge at 576 rules the full grid.
    for (const Column& column : columns)
        s.line(column.left, top, column.left, top + lines * rowHeight, 0.5, 90);
    s.line(576, top, 576, top + lines * rowHeight, 0.5, 90);
    // Inset by a little over half a point so that the outer rules stay visible, and drawn ahead of
    // the header text, which it would otherwise hide.
    s.shade(QRectF(36.6, top + 0.6, 539, rowHeight - 1.2), 225);
    s.font("DejaVu Sans", 8.5, true);
    drawCells(s, columns, top + 12, headersOf(columns), kGridPadding);
    s.font("DejaVu Sans", 8.5);
    // The first baseline lies 12 points into the second line of the grid. Adding rowHeight per
    // purchase then keeps each text between its rules, down to the total at 269.
    double y = top + rowHeight + 12;
    for (const Purchase& p : purchases) {
        const QStringList cells{p.date,
                                p.trip,
                                p.location,
                                p.product,
                                formatFixed(p.gallons, 2),
                                formatFixed(p.price, 3),
                                grouped(p.cost),
                                p.discount > 0 ? credit(p.discount, Credit::TrailingMinus) : "0.00",
                                grouped(p.net())};
        drawCells(s, columns, y, cells, kGridPadding);
        // The indexes follow the columns: 4 is the gallons, 6 the amount, 7 the discount, 8 the
        // net. The price at 5 isn't recorded. A discount of 0.00 is printed here and so counts
        // among the printed figures. Reordering the columns means changing these numbers too.
        addRow(truth, p, {p.trip, cells.at(4), cells.at(6), cells.at(7), cells.at(8)});
        y += rowHeight;
    }
    // Adds up to 416.50 gallons, 1,608.20 gross, 46.27- discount and 1,561.93 net. The line looks
    // much like a purchase but never reaches addRow, so a reader that takes it for one finds a row
    // too many.
    const Sums all = sumsOf(purchases);
    s.font("DejaVu Sans", 8.5, true);
    drawCells(s, columns, y,
              {"Fuel Total", "", "", "", formatFixed(all.gallons, 2), "", grouped(all.cost),
               credit(all.discount, Credit::TrailingMinus), grouped(all.net)},
              kGridPadding);

    // Kept apart from the fuel list, so they enter neither the fuel total nor the truth. Two of
    // them carry the trip number of a fuel purchase too, and their dates fall in the same days.
    const QList<Purchase> others{other("12/15/2026", "2612041", "", "Cash Advance", 250.00),
                                 other("12/16/2026", "2612055", "", "Scale Ticket", 12.50),
                                 other("12/16/2026", "2612041", "", "Tolls - Indiana Toll Road", 31.80)};
    const QList<Column> otherColumns{
        {"Date", 36, 110}, {"Description", 110, 300}, {"Trip #", 300, 380}, {"Amount", 380, 460, true}};
    s.text(36, 330, "Other Deductions");
    top = 340;
    const int otherLines = int(others.size()) + 2;
    for (int i = 0; i <= otherLines; ++i)
        s.line(36, top + i * rowHeight, 460, top + i * rowHeight, 0.5, 90);
    for (const Column& column : otherColumns)
        s.line(column.left, top, column.left, top + otherLines * rowHeight, 0.5, 90);
    s.line(460, top, 460, top + otherLines * rowHeight, 0.5, 90);
    drawCells(s, otherColumns, top + 12, headersOf(otherColumns), kGridPadding);
    s.font("DejaVu Sans", 8.5);
    y = top + rowHeight + 12;
    for (const Purchase& p : others) {
        drawCells(s, otherColumns, y, {p.date, p.product, p.trip, grouped(p.cost)}, kGridPadding);
        y += rowHeight;
    }
    // Needs withOthers, since none of these is fuel and the sum would be 0.00 without it. The
    // result is 250.00 + 12.50 + 31.80 = 294.30.
    drawCells(s, otherColumns, y, {"Total Other Deductions", "", "", grouped(sumsOf(others, {}, true).cost)},
              kGridPadding);
    s.text(36, 740, "Questions about this settlement? Call driver services at (219) 555-0143.");
}

// Three pages without a single rule, the page header and the table header repeated on each page, a
// subtotal per product, earnings before and deductions after the fuel.
void multiPageSubtotals(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("12/11/2026");
    truth.truck = QStringLiteral("3390");
    truth.printed << truth.payweek << truth.truck;
    // One list per product, because the statement groups its rows that way and prints a subtotal
    // after each group. The truth therefore runs product by product and not by date.
    const QList<Purchase> ulsd{
        fuel("12/06/2026", "2612101", "Joliet IL 60436", "ULSD", kTruck, 121.30, 3.879, 14.56),
        fuel("12/06/2026", "2612101", "Lafayette IN 47905", "ULSD", kTruck, 88.10, 3.799, 10.57),
        fuel("12/07/2026", "2612102", "Columbus OH 43228", "ULSD", kTruck, 134.00, 3.919, 16.08),
        fuel("12/08/2026", "2612102", "Wheeling WV 26003", "ULSD", kTruck, 77.45, 4.059, 9.29),
        fuel("12/08/2026", "2612103", "Carlisle PA 17013", "ULSD", kTruck, 141.80, 4.119, 17.02),
        fuel("12/09/2026", "2612103", "Harrisburg PA 17111", "ULSD", kTruck, 59.90, 4.099, 7.19),
        fuel("12/10/2026", "2612104", "Breezewood PA 15533", "ULSD", kTruck, 102.65, 3.989, 12.32)};
    const QList<Purchase> reefer{
        fuel("12/07/2026", "2612102", "Columbus OH 43228", "REEF", kReefer, 41.20, 3.919, 4.94),
        fuel("12/09/2026", "2612103", "Harrisburg PA 17111", "REEF", kReefer, 36.75, 4.099, 4.41)};
    const QList<Purchase> def{
        fuel("12/06/2026", "2612101", "Joliet IL 60436", "DEF", kDef, 12.40, 3.990, 0),
        fuel("12/08/2026", "2612103", "Carlisle PA 17013", "DEF", kDef, 8.85, 4.290, 0),
        fuel("12/10/2026", "2612104", "Breezewood PA 15533", "DEF", kDef, 10.10, 4.190, 0)};
    const QList<Column> columns{
        {"Tran Date", 40, 98},     {"Load", 98, 146},        {"Site", 146, 262},
        {"Item", 262, 310},        {"Qty", 310, 360, true},  {"PPU", 360, 404, true},
        {"Gross", 404, 460, true}, {"Disc", 460, 512, true}, {"Net Amt", 512, 572, true}};
    double y = 0;
    // Starts a page and sets y back to 118, so it must run before anything else is placed on that
    // page. Page 1 is already open when the layout begins, hence the test. The page count in the
    // heading is fixed text and has to match the three calls below.
    auto pageHeader = [&](int page) {
        if (page > 1)
            s.newPage();
        s.font("DejaVu Sans", 13, true);
        s.text(40, 56, "LAKESHORE FREIGHT SYSTEMS");
        s.font("DejaVu Sans", 9);
        s.text(40, 72, "Driver Settlement Statement");
        s.text(40, 86, "Unit #: 3390");
        s.text(200, 86, "Week Ending: 12/11/2026");
        s.textRight(572, 56, QStringLiteral("Page %1 of 3").arg(page));
        y = 118;
    };
    // Goes back to the regular face after the bold header, because the rows that follow draw in
    // whatever font is set.
    auto tableHeader = [&] {
        s.font("DejaVu Sans", 9, true);
        drawCells(s, columns, y, headersOf(columns));
        s.font("DejaVu Sans", 9);
        y += 18;
    };
    auto purchaseRow = [&](const Purchase& p) {
        const QStringList cells{p.date,
                                p.trip,
                                p.location,
                                p.product,
                                formatFixed(p.gallons, 2),
                                formatFixed(p.price, 3),
                                grouped(p.cost),
                                p.discount > 0 ? credit(p.discount, Credit::TrailingMinus) : QString(),
                                grouped(p.net())};
        drawCells(s, columns, y, cells);
        // DEF rows have no discount and leave that cell blank; addRow drops the empty string, so
        // such a row lists four printed figures and not five.
        addRow(truth, p, {p.trip, cells.at(4), cells.at(6), cells.at(7), cells.at(8)});
        y += 15;
    };
    // Drawn through the same columns as a purchase, with the label in the date column and the load
    // left blank. An empty load and a label in place of a date are what tell it from a real row.
    auto sumRow = [&](const QString& label, const Sums& sums) {
        s.font("DejaVu Sans", 9, true);
        drawCells(s, columns, y,
                  {label, "", "", "", formatFixed(sums.gallons, 2), "", grouped(sums.cost),
                   sums.discount > 0 ? credit(sums.discount, Credit::TrailingMinus) : QString(),
                   grouped(sums.net)});
        s.font("DejaVu Sans", 9);
        y += 22;
    };

    pageHeader(1);
    s.font("DejaVu Sans", 10, true);
    s.text(40, y, "EARNINGS");
    s.font("DejaVu Sans", 9);
    y += 16;
    const QList<QStringList> earnings{{"Linehaul", "2612101", "1,850.00"},
                                      {"Fuel Surcharge", "2612101", "412.30"},
                                      {"Linehaul", "2612103", "1,420.00"},
                                      {"Detention", "2612103", "75.00"}};
    for (const QStringList& line : earnings) {
        // 43 and 569 are the outer column edges, 40 and 572, moved in by the default padding of
        // drawCells, so these lines align with the table below them although they don't go through
        // it.
        s.text(43, y, line.at(0));
        s.text(200, y, line.at(1));
        s.textRight(569, y, line.at(2));
        y += 15;
    }
    y += 12;
    s.font("DejaVu Sans", 10, true);
    s.text(40, y, "FUEL PURCHASES");
    y += 18;
    tableHeader();
    // The truck fuel is split on purpose: four rows here and three on the next page, so its
    // subtotal only comes out right for a reader that carries the group across the page break.
    for (int i = 0; i < 4; ++i)
        purchaseRow(ulsd.at(i));

    pageHeader(2);
    tableHeader();
    for (int i = 4; i < ulsd.size(); ++i)
        purchaseRow(ulsd.at(i));
    // Covers the rows of both pages, 725.20 gallons in all, and not just the three printed above
    // it.
    sumRow("Subtotal ULSD", sumsOf(ulsd));
    for (const Purchase& p : reefer)
        purchaseRow(p);
    sumRow("Subtotal REEF", sumsOf(reefer));

    pageHeader(3);
    tableHeader();
    for (const Purchase& p : def)
        purchaseRow(p);
    sumRow("Subtotal DEF", sumsOf(def));
    // Added up afresh from all the purchases, not from the three subtotals: 725.20 + 77.95 + 31.35
    // = 834.50 gallons.
    sumRow("Total Fuel", sumsOf(ulsd + reefer + def));
    y += 10;
    s.font("DejaVu Sans", 10, true);
    s.text(40, y, "DEDUCTIONS");
    s.font("DejaVu Sans", 9);
    y += 16;
    const QList<QStringList> deductions{{"Cash Advance", "2612102", "300.00"},
                                        {"Toll - IL Tollway", "2612104", "18.40"},
                                        {"Occupational Accident Ins", "", "42.15"}};
    for (const QStringList& line : deductions) {
        s.text(43, y, line.at(0));
        s.text(200, y, line.at(1));
        s.textRight(569, y, line.at(2));
        y += 15;
    }
}

// A narrow receipt: one field per line in blocks, a discount line only where there is one, an advance and
// an oil purchase as blocks of their own, the totals last.
void receiptRecords(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("12/18/2026");
    truth.truck = QStringLiteral("5127");
    truth.printed << QStringLiteral("18-Dec-2026") << truth.truck;
    // The advance and the oil stand between the fuel purchases, so their blocks can only be told
    // apart by what they contain. The list order is the printing order.
    const QList<Purchase> purchases{
        fuel("12/14/2026", "2612201", "Toledo, OH 43612", "ULSD", kTruck, 112.40, 3.899, 11.24),
        fuel("12/14/2026", "2612201", "Toledo, OH 43612", "DEF", kDef, 7.80, 4.390, 0),
        other("12/15/2026", "2612201", "", "Cash Advance", 150.00),
        fuel("12/15/2026", "2612202", "Erie, PA 16509", "Reefer", kReefer, 29.60, 4.159, 2.96),
        fuel("12/16/2026", "2612202", "Buffalo, NY 14206", "ULSD", kTruck, 87.25, 4.209, 8.73),
        other("12/16/2026", "2612202", "Buffalo, NY 14206", "Oil 15W-40", 25.98, 2, 12.99),
        fuel("12/17/2026", "2612203", "Syracuse, NY 13209", "ULSD", kTruck, 131.05, 4.179, 13.11)};
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    s.font(mono, 9, true);
    s.textCentre(126, 40, "NORTHBEND CARRIERS LLC");
    s.font(mono, 8.5);
    s.textCentre(126, 53, "FUEL & DEF STATEMENT");
    double y = 74;
    const double step = 11.5;
    // Label and value are drawn as two separate pieces of text on one baseline, the value at a
    // fixed x of 108, and y moves on one step. Every line of the receipt passes through here or
    // through rule(), which is what keeps the spacing even.
    auto field = [&](const QString& label, const QString& value) {
        s.text(14, y, label + QLatin1Char(':'));
        s.text(108, y, value);
        y += step;
    };
    auto rule = [&] {
        s.text(14, y, QString(34, QLatin1Char('-')));
        y += step;
    };
    field("Unit #", "5127");
    field("Statement Date", "18-Dec-2026");
    field("Driver", "R. Nakamura");
    rule();
    for (const Purchase& p : purchases) {
        field("Trip", p.trip);
        field("Date", p.date);
        // The advance has no place, so its block is a line shorter. Blocks vary in length, and
        // only the dashed rule shows where one ends.
        if (!p.location.isEmpty())
            field("Location", p.location);
        field("Product", p.product);
        if (p.isFuel()) {
            field("Gallons", formatFixed(p.gallons, 2));
            field("Price", formatFixed(p.price, 3));
        } else if (p.gallons > 0) {
            // The oil is labelled Quantity and printed as a whole number with a two-digit price, 2
            // at 12.99, so that it doesn't pass for gallons. The advance has quantity 0 and gets
            // neither line.
            field("Quantity", formatFixed(p.gallons, 0));
            field("Price", formatFixed(p.price, 2));
        }
        field("Amount", grouped(p.cost));
        if (p.discount > 0)
            field("Discount", credit(p.discount, Credit::TrailingMinus));
        field("Net", grouped(p.net()));
        // Formats the values a second time instead of keeping the printed strings. The formats
        // here must stay the same as in the field() calls above, or the truth would list text that
        // isn't on the receipt.
        addRow(truth, p,
               {p.trip, formatFixed(p.gallons, 2), grouped(p.cost),
                p.discount > 0 ? credit(p.discount, Credit::TrailingMinus) : QString(), grouped(p.net())});
        rule();
    }
    // Fuel only: the 150.00 advance and the 25.98 of oil appear above but are not in Total Amount,
    // and the gallons come to 368.10 without the 2 of the oil. With the seven blocks the last line
    // falls at y 913.5 of the 1080 points the page is high, so a few more lines would still fit.
    const Sums all = sumsOf(purchases);
    field("Total Gallons", formatFixed(all.gallons, 2));
    field("Total Amount", grouped(all.cost));
    field("Total Discount", credit(all.discount, Credit::TrailingMinus));
    field("Total Net", grouped(all.net));
    y += step;
    s.textCentre(126, y, "THANK YOU FOR DRIVING WITH US");
}

// The summary box comes first, the purchases after it; discounts in parentheses, an ISO date, the truck as
// "Tractor 4471", one rule under the header.
void totalsFirst(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("12/04/2026");
    truth.truck = QStringLiteral("4471");
    truth.printed << QStringLiteral("2026-12-04") << truth.truck;
    // The rows carry month and day only. The year can be had from the settlement date in the
    // heading and nowhere else on the page.
    const QList<Purchase> purchases{
        fuel("11/29", "2611877", "Salina, KS 67401", "Diesel", kTruck, 118.60, 3.559, 11.86),
        fuel("11/30", "2611877", "Hays, KS 67601", "Reefer", kReefer, 33.40, 3.599, 3.34),
        fuel("11/30", "2611877", "Hays, KS 67601", "DEF", kDef, 6.75, 3.990, 0),
        fuel("12/01", "2611902", "Limon, CO 80828", "Diesel", kTruck, 97.15, 3.689, 9.72),
        fuel("12/02", "2611902", "Denver, CO 80216", "Diesel", kTruck, 64.00, 3.749, 6.40),
        fuel("12/02", "2611902", "Denver, CO 80216", "Reefer", kReefer, 27.90, 3.749, 2.79)};
    const QString serif = QStringLiteral("DejaVu Serif");
    s.font(serif, 14, true);
    s.text(40, 56, "PRAIRIE LINE TRANSPORT");
    s.font(serif, 9);
    s.text(40, 72, "Settlement for week ending 2026-12-04");
    s.text(40, 86, "Tractor 4471");
    s.text(160, 86, "Driver: A. Lindqvist");

    // Summed before a single row is drawn, as the box at the top needs the results: 1,272.17
    // gross, (34.11) savings, 1,238.06 net and 347.80 gallons. A reader meets these figures ahead
    // of the header that would explain them.
    const Sums all = sumsOf(purchases);
    s.box(QRectF(40, 104, 300, 84), 1.0);
    s.font(serif, 9, true);
    s.text(48, 120, "SETTLEMENT SUMMARY");
    s.font(serif, 9);
    const QList<QStringList> summary{{"Gross Fuel Cost", grouped(all.cost)},
                                     {"Fuel Savings", credit(all.discount, Credit::Parentheses)},
                                     {"Net Fuel Charged", grouped(all.net)},
                                     {"Gallons Purchased", formatFixed(all.gallons, 2)}};
    double y = 136;
    for (const QStringList& line : summary) {
        s.text(48, y, line.at(0));
        s.textRight(332, y, line.at(1));
        y += 14;
    }

    const QList<Column> columns{
        {"Trip", 40, 92},         {"Date", 92, 130},           {"City, State", 130, 250},
        {"Fuel Type", 250, 306},  {"Gals", 306, 352, true},    {"Price", 352, 396, true},
        {"Cost", 396, 452, true}, {"Savings", 452, 510, true}, {"Net Cost", 510, 572, true}};
    y = 222;
    s.font(serif, 9, true);
    drawCells(s, columns, y, headersOf(columns));
    s.line(40, y + 5, 572, y + 5, 0.8);
    s.font(serif, 9);
    y += 19;
    for (const Purchase& p : purchases) {
        // Trip comes before date here, unlike in the grid layouts above. The indexes passed to
        // addRow are unaffected, since only the first two cells change places and the trip is
        // taken from the purchase.
        const QStringList cells{p.trip,
                                p.date,
                                p.location,
                                p.product,
                                formatFixed(p.gallons, 2),
                                formatFixed(p.price, 3),
                                grouped(p.cost),
                                p.discount > 0 ? credit(p.discount, Credit::Parentheses) : QString(),
                                grouped(p.net())};
        drawCells(s, columns, y, cells);
        addRow(truth, p, {p.trip, cells.at(4), cells.at(6), cells.at(7), cells.at(8)});
        y += 15;
    }
    y += 20;
    s.font(serif, 9, true);
    s.text(40, y, "Other Items");
    s.font(serif, 9);
    y += 15;
    // Written at the x positions of the trip, date and place columns, so these two lines look like
    // table rows without gallons. They are plain text and not Purchase values, and so are missing
    // from the summary and the truth alike.
    s.text(43, y, "2611902");
    s.text(95, y, "12/02");
    s.text(133, y, "Scale Ticket - Denver, CO 80216");
    s.textRight(569, y, "13.00");
    y += 15;
    s.text(43, y, "2611877");
    s.text(95, y, "11/29");
    s.text(133, y, "Trailer Wash");
    s.textRight(569, y, "45.00");
}

// Rules under the header and over the total only, credits written "14.23 CR", the month written out, the
// truck in a boxed header block, a scale ticket among the fuel.
void creditSuffix(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("11/27/2026");
    truth.truck = QStringLiteral("6012");
    truth.printed << QStringLiteral("November 27, 2026") << truth.truck;
    // There is no place on this statement, so the location is left empty and has no column. This
    // is the one layout in which the DEF purchases carry a discount as well.
    const QList<Purchase> purchases{
        fuel("11/22/2026", "8841207", "", "TRK FUEL", kTruck, 125.70, 3.649, 14.23),
        fuel("11/22/2026", "8841207", "", "DEF BULK", kDef, 9.20, 3.890, 0.46),
        other("11/23/2026", "8841207", "", "SCALE TICKET", 13.50, 1, 13.50),
        fuel("11/23/2026", "8841215", "", "RFR FUEL", kReefer, 44.10, 3.699, 4.41),
        fuel("11/24/2026", "8841215", "", "TRK FUEL", kTruck, 150.25, 3.579, 16.53),
        fuel("11/25/2026", "8841229", "", "TRK FUEL", kTruck, 83.60, 3.629, 9.20),
        fuel("11/25/2026", "8841229", "", "DEF BULK", kDef, 11.40, 3.890, 0.57)};
    const QString condensed = QStringLiteral("DejaVu Sans Condensed");
    s.font(condensed, 16, true);
    s.text(40, 58, "Summit Ridge Logistics");
    s.font(condensed, 9);
    s.text(40, 74, "PO Box 2280, Billings, MT 59103");
    s.text(40, 88, "Independent Contractor Pay Statement");
    s.box(QRectF(390, 40, 182, 56), 0.8);
    s.text(398, 56, "Contractor: D. Whitehorse");
    s.text(398, 70, "Unit 6012");
    s.text(398, 84, "Pay Date: November 27, 2026");

    const QList<Column> columns{{"Order", 40, 96},
                                {"Trans Date", 96, 160},
                                {"Description", 160, 250},
                                {"Quantity", 250, 310, true},
                                {"Unit Price", 310, 370, true},
                                {"Total", 370, 430, true},
                                {"Rebate", 430, 496, true},
                                {"Net Amount", 496, 572, true}};
    double y = 134;
    s.font(condensed, 9.5, true);
    drawCells(s, columns, y, headersOf(columns));
    s.line(40, y + 5, 572, y + 5, 1.0);
    s.font(condensed, 9.5);
    y += 20;
    for (const Purchase& p : purchases) {
        // Without a location column the figures move one place to the left, hence 3, 5, 6 and 7
        // for addRow. The scale ticket prints its quantity as 1, with no decimals, next to gallons
        // such as 125.70.
        const QStringList cells{p.trip,
                                p.date,
                                p.product,
                                formatFixed(p.gallons, p.isFuel() ? 2 : 0),
                                formatFixed(p.price, 3),
                                grouped(p.cost),
                                p.discount > 0 ? credit(p.discount, Credit::CrSuffix) : QString(),
                                grouped(p.net())};
        drawCells(s, columns, y, cells);
        addRow(truth, p, {p.trip, cells.at(3), cells.at(5), cells.at(6), cells.at(7)});
        y += 16;
    }
    // The ticket stands in the table, so this total includes it: 1,556.57 in all, of which 13.50
    // is no fuel. The fuel rows of the truth therefore add up to 1,543.07 and not to the printed
    // total. The quantity cell is left blank in the total row.
    const Sums all = sumsOf(purchases, {}, true);
    // After the loop y is already the baseline of the next row; 9 points up puts the rule between
    // the last purchase and the total.
    s.line(370, y - 9, 572, y - 9, 1.0);
    y += 4;
    s.font(condensed, 9.5, true);
    drawCells(s, columns, y,
              {"Total", "", "", "", "", grouped(all.cost), credit(all.discount, Credit::CrSuffix),
               grouped(all.net)});
    s.font(condensed, 8);
    s.text(40, 720, "Rebates are credited at the pump network's posted rate. Amounts in US dollars.");
}

// Earnings first (with a fuel surcharge that is no purchase), then a shaded purchase table whose truck
// stands in a column of its own; dollar signs, "-$" credits, no price column, a two-digit year.
void truckColumn(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("12/24/2026");
    truth.truck = QStringLiteral("7734");
    truth.printed << QStringLiteral("12/24/26") << truth.truck;
    // The price is needed to work out the cost, though this statement never prints it.
    const QList<Purchase> purchases{
        fuel("12/19", "2612507", "Savannah, GA 31408", "DSL", kTruck, 104.30, 3.459, 10.43),
        fuel("12/19", "2612507", "Savannah, GA 31408", "DEF", kDef, 8.40, 3.790, 0),
        fuel("12/20", "2612507", "Florence, SC 29501", "REEFER", kReefer, 31.65, 3.519, 3.17),
        fuel("12/21", "2612519", "Petersburg, VA 23805", "DSL", kTruck, 139.90, 3.589, 13.99),
        fuel("12/22", "2612519", "Carlisle, PA 17015", "DSL", kTruck, 71.40, 3.899, 7.14),
        fuel("12/22", "2612519", "Carlisle, PA 17015", "REEFER", kReefer, 22.80, 3.899, 2.28)};
    s.font("DejaVu Sans", 14, true);
    s.text(40, 56, "HARBOR POINT TRUCKING CO.");
    s.font("DejaVu Sans", 9);
    s.text(40, 72, "Contractor Settlement - Period Ending 12/24/26");
    s.text(40, 86, "Payee: S. Abernathy");

    s.font("DejaVu Sans", 10, true);
    s.text(40, 116, "Earnings");
    const QList<Column> earn{
        {"Date", 40, 96}, {"Trip", 96, 160}, {"Description", 160, 400}, {"Amount", 400, 572, true}};
    s.font("DejaVu Sans", 8.5, true);
    drawCells(s, earn, 132, headersOf(earn));
    s.font("DejaVu Sans", 8.5);
    // These lines share dates and trip numbers with the fuel purchases, and one even has fuel in
    // its name. They are income, drawn as plain text, and never reach the truth.
    const QList<QStringList> earnings{
        {"12/19", "2612507", "Linehaul Savannah GA - Harrisburg PA", "$1,980.00"},
        {"12/19", "2612507", "Fuel Surcharge", "$436.20"},
        {"12/22", "2612519", "Linehaul Harrisburg PA - Columbus OH", "$1,115.00"},
        {"12/22", "2612519", "Stop Pay", "$50.00"}};
    double y = 147;
    for (const QStringList& line : earnings) {
        drawCells(s, earn, y, line);
        y += 14;
    }
    y += 24;
    s.font("DejaVu Sans", 10, true);
    s.text(40, y, "Fuel Purchases");
    y += 18;
    const QList<Column> columns{{"Date", 40, 80},           {"Trip", 80, 132},
                                {"Truck", 132, 170},        {"Location", 170, 292},
                                {"Product", 292, 346},      {"Gallons", 346, 396, true},
                                {"Amount", 396, 456, true}, {"Discount", 456, 514, true},
                                {"Net", 514, 572, true}};
    s.font("DejaVu Sans", 8.5, true);
    drawCells(s, columns, y, headersOf(columns));
    s.font("DejaVu Sans", 8.5);
    y += 17;
    for (qsizetype i = 0; i < purchases.size(); ++i) {
        const Purchase& p = purchases.at(i);
        // Every second row gets a light band from 11 points above the baseline to 4 below it. It
        // is filled before the cells so that their text stays on top.
        if (i % 2 == 0)
            s.shade(QRectF(40, y - 11, 532, 15), 240);
        // The truck number appears only in this column, not in the heading, and is written out as
        // text, so it has to be kept the same as truth.truck. The column pushes the gallons to
        // index 5, and with no price column the amount follows at 6. A missing discount prints as
        // $0.00 and is recorded that way.
        const QStringList cells{p.date,
                                p.trip,
                                "7734",
                                p.location,
                                p.product,
                                formatFixed(p.gallons, 2),
                                QStringLiteral("$") + grouped(p.cost),
                                p.discount > 0 ? credit(p.discount, Credit::MinusDollar)
                                               : QStringLiteral("$0.00"),
                                QStringLiteral("$") + grouped(p.net())};
        drawCells(s, columns, y, cells);
        addRow(truth, p, {p.trip, cells.at(5), cells.at(6), cells.at(7), cells.at(8)});
        y += 15;
    }
    const Sums all = sumsOf(purchases);
    y += 4;
    s.font("DejaVu Sans", 8.5, true);
    drawCells(s, columns, y,
              {"Fuel Total", "", "", "", "", formatFixed(all.gallons, 2),
               QStringLiteral("$") + grouped(all.cost), credit(all.discount, Credit::MinusDollar),
               QStringLiteral("$") + grouped(all.net)});
}

// Two pages of boxed purchase records, one field per line with the value standing at the box's right
// edge, the page header repeated; a toll as a record of its own; totals as labelled lines.
void boxedRecords(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("01/01/2027");
    truth.truck = QStringLiteral("8250");
    truth.printed << truth.payweek << truth.truck;
    // The purchases are from the last days of December while the settlement date is in January, so
    // the year of the one doesn't hold for the other.
    const QList<Purchase> purchases{
        fuel("12/27/2026", "2612401", "Omaha, NE 68110", "Diesel", kTruck, 120.50, 3.659, 12.05),
        fuel("12/27/2026", "2612401", "Omaha, NE 68110", "DEF", kDef, 10.30, 3.950, 0),
        fuel("12/28/2026", "2612401", "Lincoln, NE 68524", "Reefer", kReefer, 35.80, 3.629, 3.58),
        other("12/28/2026", "2612403", "", "Tolls", 22.75),
        fuel("12/29/2026", "2612403", "North Platte, NE 69101", "Diesel", kTruck, 142.20, 3.599, 14.22),
        fuel("12/30/2026", "2612403", "Cheyenne, WY 82007", "Diesel", kTruck, 66.45, 3.719, 6.65),
        fuel("12/30/2026", "2612403", "Cheyenne, WY 82007", "DEF", kDef, 7.60, 4.050, 0)};
    auto pageHeader = [&](int page) {
        if (page > 1)
            s.newPage();
        s.font("DejaVu Sans", 13, true);
        s.text(50, 54, "CEDAR VALLEY EXPRESS");
        s.font("DejaVu Sans", 9);
        s.textRight(560, 54, QStringLiteral("Page %1 of 2").arg(page));
        s.text(50, 70, "Unit #: 8250");
        s.text(170, 70, "Settlement Date: 01/01/2027");
        s.font("DejaVu Sans", 10, true);
        s.text(50, 96, page == 1 ? "Fuel Purchase Detail" : "Fuel Purchase Detail (continued)");
    };
    double y = 0;
    auto record = [&](const Purchase& p) {
        // The fields are collected first because the height of the box depends on how many there
        // are, and the box is drawn before its contents. A fuel purchase has 9 fields and is 12 *
        // 9 + 10 = 118 points high; the toll has 5 and is 70.
        QList<QStringList> fields{{"Load", p.trip}, {"Tran Date", p.date}};
        if (!p.location.isEmpty())
            fields << QStringList{"Site", p.location};
        fields << QStringList{p.isFuel() ? "Fuel Type" : "Description", p.product};
        if (p.isFuel())
            fields << QStringList{"Gals", formatFixed(p.gallons, 2)}
                   << QStringList{"Unit Price", formatFixed(p.price, 3)};
        fields << QStringList{"Gross", grouped(p.cost)};
        if (p.isFuel())
            fields << QStringList{"Disc", p.discount > 0 ? credit(p.discount, Credit::Parentheses) : "0.00"};
        fields << QStringList{"Net Amount", grouped(p.net())};
        const double height = 12.0 * fields.size() + 10;
        // Labels start 8 points inside the left edge and values end 8 points inside the right one
        // at 310. The wide gap between the two is part of what this layout tests.
        s.box(QRectF(50, y, 260, height), 0.8);
        double line = y + 15;
        for (const QStringList& f : fields) {
            s.font("DejaVu Sans", 9, true);
            s.text(58, line, f.at(0) + QLatin1Char(':'));
            s.font("DejaVu Sans", 9);
            s.textRight(302, line, f.at(1));
            line += 12;
        }
        if (p.isFuel())
            addRow(truth, p,
                   {p.trip, formatFixed(p.gallons, 2), grouped(p.cost),
                    p.discount > 0 ? credit(p.discount, Credit::Parentheses) : "0.00", grouped(p.net())});
        y += height + 12;
    };
    pageHeader(1);
    y = 108;
    // Four records go on the first page and the rest on the second. y has to be set back after
    // each pageHeader(), which in this layout doesn't do it itself.
    for (int i = 0; i < 4; ++i)
        record(purchases.at(i));
    pageHeader(2);
    y = 108;
    for (int i = 4; i < purchases.size(); ++i)
        record(purchases.at(i));
    // Leaves out the 22.75 of tolls although they have a box like the others; the gallons come to
    // 382.85.
    const Sums all = sumsOf(purchases);
    y += 8;
    s.font("DejaVu Sans", 9, true);
    const QList<QStringList> totals{{"Total Gals", formatFixed(all.gallons, 2)},
                                    {"Total Gross", grouped(all.cost)},
                                    {"Total Disc", credit(all.discount, Credit::Parentheses)},
                                    {"Total Net Amount", grouped(all.net)}};
    for (const QStringList& line : totals) {
        s.text(58, y, line.at(0) + QLatin1Char(':'));
        s.textRight(302, y, line.at(1));
        y += 13;
    }
}

// A landscape printout on greenbar paper in a typewriter face, all capitals, thousands separators, a
// leading minus, oil, a scale ticket and an advance among the purchases, a grand total over all of them.
void greenbar(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("12/11/2026");
    truth.truck = QStringLiteral("2291");
    truth.printed << truth.payweek << truth.truck;
    // The first diesel purchase is large on purpose: 301.50 gallons at 3.879 cost 1,169.52, so a
    // thousands separator turns up inside the table. Dates have two-digit years, while the heading
    // writes the year in full.
    const QList<Purchase> purchases{
        fuel("12/07/26", "5530118", "DULUTH MN 55811", "DIESEL", kTruck, 301.50, 3.879, 30.15),
        other("12/07/26", "5530118", "DULUTH MN 55811", "OIL 15W40", 25.98, 2, 12.99),
        fuel("12/07/26", "5530118", "DULUTH MN 55811", "DEF FLUID", kDef, 14.20, 4.090, 0),
        fuel("12/08/26", "5530124", "EAU CLAIRE WI 54703", "DIESEL", kTruck, 96.75, 3.819, 9.68),
        fuel("12/08/26", "5530124", "EAU CLAIRE WI 54703", "REEFER", kReefer, 40.35, 3.819, 4.04),
        other("12/09/26", "5530124", "ROCKFORD IL 61109", "SCALE TICKET", 13.00, 1, 13.00),
        other("12/09/26", "5530124", "", "CASH ADVANCE", 200.00),
        fuel("12/09/26", "5530131", "ROCKFORD IL 61109", "DIESEL", kTruck, 118.05, 3.749, 11.81),
        fuel("12/10/26", "5530131", "GARY IN 46406", "DEF FLUID", kDef, 9.45, 4.190, 0)};
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    s.font(mono, 11, true);
    s.text(40, 48, "IRON RANGE HAULAGE");
    s.font(mono, 8.5);
    s.text(40, 62, "DRIVER PURCHASE REGISTER");
    s.text(300, 48, "TRACTOR: 2291");
    s.text(300, 62, "PAY PERIOD ENDING 12/11/2026");
    s.text(600, 48, "RUN 12/11/2026 04:12");
    const QList<Column> columns{
        {"TRANS DATE", 40, 112},   {"ORDER", 112, 172},      {"LOCATION", 172, 320},
        {"DESCRIPTION", 320, 426}, {"QTY", 426, 490, true},  {"PRICE", 490, 546, true},
        {"GROSS", 546, 622, true}, {"DISC", 622, 680, true}, {"NET", 680, 752, true}};
    double y = 96;
    s.font(mono, 8.5, true);
    drawCells(s, columns, y, headersOf(columns));
    s.font(mono, 8.5);
    y += 18;
    for (qsizetype i = 0; i < purchases.size(); ++i) {
        const Purchase& p = purchases.at(i);
        if (i % 2 == 0)
            s.shade(QRectF(36, y - 10.5, 720, 14), 226);
        // Quantity and price are blank where they are zero, as for the advance. Fuel is printed to
        // three decimals, 301.500, and counted goods as whole numbers, so the printed text differs
        // from the two decimals of the other layouts while the value in the truth is the same.
        const bool quantity = p.gallons > 0;
        const QStringList cells{p.date,
                                p.trip,
                                p.location,
                                p.product,
                                quantity ? formatFixed(p.gallons, p.isFuel() ? 3 : 0) : QString(),
                                p.price > 0 ? formatFixed(p.price, 3) : QString(),
                                grouped(p.cost),
                                p.discount > 0 ? credit(p.discount, Credit::LeadingMinus)
                                               : QStringLiteral(".00"),
                                grouped(p.net())};
        drawCells(s, columns, y, cells);
        // The .00 of a missing discount is on the page but is kept out of the printed figures,
        // unlike the 0.00 of other layouts.
        addRow(truth, p,
               {p.trip, cells.at(4), cells.at(6), p.discount > 0 ? cells.at(7) : QString(), cells.at(8)});
        y += 14;
    }
    // The grand total of 2,472.34 includes 238.98 for the oil, the scale ticket and the advance.
    // No gallons are given for it, so that cell stays blank.
    const Sums all = sumsOf(purchases, {}, true);
    y += 8;
    s.font(mono, 8.5, true);
    drawCells(s, columns, y,
              {"TOTAL PURCHASES", "", "", "", "", "", grouped(all.cost),
               credit(all.discount, Credit::LeadingMinus), grouped(all.net)});
    s.font(mono, 8.5);
    s.text(40, 560, "*** END OF REGISTER ***");
}

// A ledger: every charge written "DR" and every credit "CR", city, state and ZIP in columns of their own,
// the trip number after the place, a two-line heading block; a lumper fee among the fuel.
void ledger(Sheet& s, Truth& truth)
{
    truth.payweek = QStringLiteral("12/31/2026");
    truth.truck = QStringLiteral("5518");
    truth.printed << truth.payweek << truth.truck;
    // City, state and ZIP are kept apart from the purchase because each has a column here. The
    // purchase's own location stays empty and is not used.
    struct Place
    {
        QString city;
        QString state;
        QString zip;
    };
    const QList<QPair<Purchase, Place>> purchases{
        {fuel("12/26/2026", "2612901", "", "DIESEL", kTruck, 109.80, 3.529, 10.98),
         {"Amarillo", "TX", "79118"}},
        {fuel("12/26/2026", "2612901", "", "DEF", kDef, 6.90, 3.890, 0), {"Amarillo", "TX", "79118"}},
        {other("12/27/2026", "2612901", "", "LUMPER", 120.00), {"Oklahoma City", "OK", "73129"}},
        {fuel("12/27/2026", "2612907", "", "REEFER", kReefer, 30.45, 3.479, 3.05),
         {"Oklahoma City", "OK", "73129"}},
        {fuel("12/28/2026", "2612907", "", "DIESEL", kTruck, 127.35, 3.459, 12.74), {"Tulsa", "OK", "74116"}},
        {fuel("12/29/2026", "2612907", "", "DIESEL", kTruck, 88.20, 3.619, 8.82), {"Joplin", "MO", "64804"}}};
    s.font("DejaVu Sans", 13, true);
    s.text(40, 54, "BLUE MESA FREIGHT");
    s.font("DejaVu Sans", 8.5);
    s.text(40, 68, "Owner Operator Ledger");
    s.text(330, 54, "Truck No. 5518");
    s.text(330, 68, "Statement Date: 12/31/2026");
    s.text(330, 82, "Contractor: L. Oyelaran");
    const QList<Column> columns{{"Trans Date", 36, 88},
                                {"City", 88, 166},
                                {"ST", 166, 184},
                                {"Zip", 184, 218},
                                {"Trip #", 218, 266},
                                {"Description", 266, 326},
                                {"Units", 326, 362, true},
                                {"Unit Price", 362, 408, true},
                                {"Amount", 408, 460, true},
                                {"Discount", 460, 512, true},
                                {"Net Amount", 512, 576, true}};
    double y = 114;
    s.font("DejaVu Sans", 8, true);
    drawCells(s, columns, y, headersOf(columns));
    s.line(36, y + 5, 576, y + 5, 0.8);
    s.font("DejaVu Sans", 8);
    y += 18;
    // Marks a charge: 387.48 becomes 387.48 DR. The return type is spelled out so that the result
    // is a QString even where + on strings yields a builder expression that refers to its
    // operands.
    auto dr = [](double value) -> QString { return grouped(value) + QStringLiteral(" DR"); };
    for (const auto& [p, place] : purchases) {
        // With the place spread over three columns, gallons are at 6, cost at 8, discount at 9 and
        // net at 10. The DR and CR suffixes are part of the recorded strings.
        const QStringList cells{p.date,
                                place.city,
                                place.state,
                                place.zip,
                                p.trip,
                                p.product,
                                p.isFuel() ? formatFixed(p.gallons, 2) : QString(),
                                p.isFuel() ? formatFixed(p.price, 3) : QString(),
                                dr(p.cost),
                                p.discount > 0 ? credit(p.discount, Credit::CrSuffix) : QString(),
                                dr(p.net())};
        // The padding is 2 here because the columns are tight: ST is only 18 points wide.
        drawCells(s, columns, y, cells, 2);
        addRow(truth, p, {p.trip, cells.at(6), cells.at(8), cells.at(9), cells.at(10)});
        y += 15;
    }
    // sumsOf takes plain purchases, so they are first taken out of the pairs. The 120.00 lumper
    // fee is counted in, which makes the total 1,399.96 DR.
    QList<Purchase> all;
    for (const auto& entry : purchases)
        all << entry.first;
    const Sums sums = sumsOf(all, {}, true);
    s.line(408, y - 9, 576, y - 9, 0.8);
    y += 4;
    s.font("DejaVu Sans", 8, true);
    drawCells(s, columns, y,
              {"Totals", "", "", "", "", "", "", "", dr(sums.cost), credit(sums.discount, Credit::CrSuffix),
               dr(sums.net)},
              2);
}

struct LayoutEntry
{
    // What the corpus knows of one layout: the name it is asked for by, a line describing it, the
    // paper size in points and the function that draws it. The function also fills in the truth;
    // page count and layout name are added by writeTextPdf.
    QString name;
    QString summary;
    QSizeF page;
    std::function<void(Sheet&, Truth&)> draw;
};

const QList<LayoutEntry>& layouts()
{
    // Built on the first call and never changed, so pointers into it stay good until the program
    // ends; entryFor relies on that. The order matters as well, since scanStyle derives angle,
    // cast and seed from the position. A new layout belongs at the end, or those after it get
    // different scans.
    static const QList<LayoutEntry> entries{
        {"ruled-grid", "ruled grid, trailing minus, Dec 18, 2026, other deductions apart", kLetter,
         ruledGrid},
        {"three-pages", "3 pages, no rules, repeated header, subtotal per product", kLetter,
         multiPageSubtotals},
        {"receipt-records", "narrow receipt, one field per line, advance and oil blocks", QSizeF(252, 1080),
         receiptRecords},
        {"totals-first", "summary box first, parentheses, 2026-12-04, Tractor", kLetter, totalsFirst},
        {"credit-suffix", "CR credits, written month, boxed header, scale ticket in table", kLetter,
         creditSuffix},
        {"truck-column", "earnings first, truck column, -$ credits, shaded rows", kLetter, truckColumn},
        {"boxed-records", "2 pages of boxed records, values at the right edge", kLetter, boxedRecords},
        {"greenbar", "landscape greenbar, monospace capitals, oil and advance mixed in", kLetterLandscape,
         greenbar},
        {"ledger", "DR and CR suffixes, city, state and ZIP in columns, trip after the place", kLetter,
         ledger}};
    return entries;
}

const LayoutEntry* entryFor(const QString& name)
{
    // The name has to match exactly, capitals included. A null result means there is no such
    // layout, and both callers test for it.
    for (const LayoutEntry& entry : layouts()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// The truth of a statement must hold on its own before anything is compared with it.
QString inconsistency(const Truth& truth)
{
    // Returns the first thing found wrong, or an empty string when the truth holds. Without this
    // test a layout that forgot its addRow calls would produce a truth that any reader finding
    // nothing would satisfy.
    if (truth.rows.isEmpty())
        return QStringLiteral("The layout has no fuel rows.");
    for (const TruthRow& row : truth.rows) {
        // Compared in whole cents, as doubles would fail on noise far below a cent: 43825 - 1423 =
        // 42402 for 438.25, 14.23 and 424.02.
        if (qRound64(row.cost * 100) - qRound64(row.discount * 100) != qRound64(row.net * 100))
            return QStringLiteral("Trip %1 %2: cost - discount is not net.").arg(row.trip, row.kind);
        if (row.trip.isEmpty() || row.gallons <= 0)
            return QStringLiteral("A row has no trip or no gallons.");
    }
    return QString();
}

// Changes the page in place, in a fixed order: turn, blur, darken, then specks. The specks come
// last so that they stay sharp and keep their own shade. The caller passes the same generator for
// page after page, which gives each page a different set of specks.
void spoil(QImage& page, const ScanStyle& style, QRandomGenerator& random)
{
    // rotated about the centre onto paper of the cast's gray
    const int paper = 255 - style.grayCast;
    QImage turned(page.size(), QImage::Format_RGB32);
    // A new QImage has undefined contents, and turning the page leaves its corners uncovered, so
    // the whole image is filled first. The white goes through the same darkening as the page later
    // on, so no seam shows between them.
    turned.fill(QColor(255, 255, 255));
    {
        // The block ends this painter before the image is converted. The transformations apply to
        // the page from the last to the first: its centre is moved to the origin, turned there,
        // and moved back. The size is kept, so corners that swing outside are cut off.
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(page.width() / 2.0, page.height() / 2.0);
        painter.rotate(style.rotation);
        painter.translate(-page.width() / 2.0, -page.height() / 2.0);
        painter.drawImage(0, 0, page);
    }
    // One byte per pixel from here on, which the loops below count on when they read a scan line
    // as uchar.
    QImage gray = turned.convertToFormat(QImage::Format_Grayscale8);
    // a soft copier: [1 2 1] smoothing in both directions
    for (int pass = 0; pass < style.blurPasses; ++pass) {
        // Each pass reads from a copy. Working in the image itself would mix pixels already
        // smoothed into their neighbours. The outermost row and column on each side have no full
        // set of neighbours and are left as they are.
        QImage source = gray.copy();
        const int w = gray.width();
        for (int y = 1; y < gray.height() - 1; ++y) {
            const uchar* above = source.constScanLine(y - 1);
            const uchar* here = source.constScanLine(y);
            const uchar* below = source.constScanLine(y + 1);
            uchar* out = gray.scanLine(y);
            for (int x = 1; x < w - 1; ++x) {
                // The nine weights add up to 16, so an even area keeps its value. A single black
                // pixel on white becomes 191, its direct neighbours 223 and the diagonal ones 239.
                const int sum = above[x - 1] + 2 * above[x] + above[x + 1] + 2 * here[x - 1] + 4 * here[x] +
                                2 * here[x + 1] + below[x - 1] + 2 * below[x] + below[x + 1];
                out[x] = uchar(sum / 16);
            }
        }
    }
    // the gray cast darkens the paper and leaves the ink
    for (int y = 0; y < gray.height(); ++y) {
        // Scales instead of subtracting: with a cast of 10, white 255 becomes 245 and black stays
        // 0, so the contrast shrinks from the light end only.
        uchar* line = gray.scanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            line[x] = uchar(line[x] * paper / 255);
    }
    // dust and toner specks, a pixel or two across at this resolution
    const double radius = std::max(1.0, style.dpi / 150.0);
    QPainter painter(&gray);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < style.specksPerPage; ++i) {
        // Shades run from 40 to 119, dark enough to be taken for ink. The radius is varied below
        // by a factor from 0.6 up to 1.6, which at 300 dpi means 1.2 to 3.2 pixels.
        const int shade = 40 + int(random.bounded(80));
        painter.setBrush(QColor(shade, shade, shade));
        const double r = radius * (0.6 + random.bounded(1.0));
        painter.drawEllipse(QPointF(random.bounded(gray.width()), random.bounded(gray.height())), r, r);
    }
    // Ended before the image is handed over, while the painter still has a valid image to finish
    // on.
    painter.end();
    page = gray;
}

} // namespace

// Writes amounts as numbers and the printed strings as they are. The keys have to match those in
// fromJson, which would read a renamed one as empty or zero without complaint.
QByteArray Truth::toJson() const
{
    QJsonArray rowArray;
    for (const TruthRow& row : rows) {
        rowArray.append(QJsonObject{{"trip", row.trip},
                                    {"kind", row.kind},
                                    {"gallons", row.gallons},
                                    {"cost", row.cost},
                                    {"discount", row.discount},
                                    {"net", row.net},
                                    {"printed", QJsonArray::fromStringList(row.printed)}});
    }
    const QJsonObject object{{"layout", layout},
                             {"payweek", payweek},
                             {"truck", truck},
                             {"pages", pages},
                             {"printed", QJsonArray::fromStringList(printed)},
                             {"rows", rowArray}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Truth Truth::fromJson(const QByteArray& json, QString* errorText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    Truth truth;
    // Text that doesn't parse to an object gives an empty Truth. errorText may be null, and it is
    // left alone on success, so a caller shouldn't take old text in it for a new failure.
    if (!document.isObject()) {
        if (errorText)
            *errorText = error.errorString();
        return truth;
    }
    auto strings = [](const QJsonValue& value) {
        QStringList list;
        for (const QJsonValue& item : value.toArray())
            list << item.toString();
        return list;
    };
    const QJsonObject object = document.object();
    // Missing keys or values of another type turn into empty strings and zeros. The rows aren't
    // checked here; inconsistency() only runs when a statement is drawn.
    truth.layout = object.value("layout").toString();
    truth.payweek = object.value("payweek").toString();
    truth.truck = object.value("truck").toString();
    truth.pages = object.value("pages").toInt();
    truth.printed = strings(object.value("printed"));
    for (const QJsonValue& value : object.value("rows").toArray()) {
        const QJsonObject r = value.toObject();
        TruthRow row;
        row.trip = r.value("trip").toString();
        row.kind = r.value("kind").toString();
        row.gallons = r.value("gallons").toDouble();
        row.cost = r.value("cost").toDouble();
        row.discount = r.value("discount").toDouble();
        row.net = r.value("net").toDouble();
        row.printed = strings(r.value("printed"));
        truth.rows << row;
    }
    return truth;
}

QStringList layoutNames()
{
    QStringList names;
    for (const LayoutEntry& entry : layouts())
        names << entry.name;
    return names;
}

QString layoutSummary(const QString& layout)
{
    // An unknown name gives an empty string, not an error.
    const LayoutEntry* entry = entryFor(layout);
    return entry ? entry->summary : QString();
}

Truth writeTextPdf(const QString& layout, const QString& pdfPath, QString* errorText)
{
    // Each failure returns an empty Truth, without layout or rows, and puts the reason in
    // errorText if the caller gave one.
    auto fail = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        return Truth();
    };
    // Looked up before the Sheet exists, because creating that begins writing at pdfPath; a
    // mistyped name leaves no file behind.
    const LayoutEntry* entry = entryFor(layout);
    if (!entry)
        return fail(QStringLiteral("There is no layout named %1.").arg(layout));
    Truth truth;
    truth.layout = layout;
    Sheet sheet(pdfPath, entry->page);
    if (!sheet.ok())
        return fail(QStringLiteral("Could not write %1.").arg(pdfPath));
    entry->draw(sheet, truth);
    // Taken from the sheet and not from the layout, so the number is that of the pages really
    // begun.
    truth.pages = sheet.pages();
    if (!sheet.finish())
        return fail(QStringLiteral("Could not finish %1.").arg(pdfPath));
    // Checked after the PDF is finished, so the file can be there although the call reports a
    // failure. Go by the result and not by the file.
    const QString wrong = inconsistency(truth);
    if (!wrong.isEmpty())
        return fail(wrong);
    return truth;
}

ScanStyle scanStyle(const QString& layout, int dpi)
{
    static const double angles[] = {0.6, -0.9, 1.2, -0.5, 1.5, -1.3, 0.8, -1.1, 1.0};
    // indexOf gives -1 for an unknown layout, which is raised to 0, so such a name gets the style
    // of the first layout.
    const int index = std::max(0, int(layoutNames().indexOf(layout)));
    ScanStyle style;
    style.dpi = dpi;
    const double angle = angles[index % std::size(angles)];
    // At 300 dpi and above the page leans the other way, so two scans of one layout differ in more
    // than resolution. For receipt-records, index 2, at 300 dpi this gives a rotation of -1.2
    // degrees, 160 specks and a cast of 20.
    style.rotation = dpi >= 300 ? -angle : angle;
    style.specksPerPage = dpi >= 300 ? 160 : 110;
    style.grayCast = 10 + 5 * (index % 3);
    style.blurPasses = 1;
    // Fixed by layout and resolution, so a scan can be made again from the same numbers. The first
    // layout gets 1200 at 200 dpi and 1300 at 300; below 1000 dpi no two layouts share a seed.
    style.seed = quint32(1000 * (index + 1) + dpi);
    return style;
}

bool writeScanPdf(const QString& pdftoppm, const QString& textPdf, const QString& scanPdf,
                  const ScanStyle& style, QString* errorText)
{
    auto fail = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        return false;
    };
    // Made next to the scan, so the folder of scanPdf must exist already. The rendered pages go in
    // here, and QTemporaryDir removes them with the folder on every way out of the function.
    QTemporaryDir work(QDir(QFileInfo(scanPdf).absolutePath()).filePath(QStringLiteral(".render-XXXXXX")));
    if (!work.isValid())
        return fail(QStringLiteral("Could not make a folder to render %1 in.").arg(textPdf));
    QProcess render;
    // The last argument is a prefix, to which pdftoppm adds the page number and an extension for
    // each page it writes.
    render.start(pdftoppm, {QStringLiteral("-r"), QString::number(style.dpi), QStringLiteral("-gray"),
                            textPdf, QDir(work.path()).filePath(QStringLiteral("page"))});
    // waitForFinished is also false when the program couldn't be started or takes longer than two
    // minutes for the whole document. The exit status is tested before the code, which means
    // nothing after a crash.
    if (!render.waitForFinished(120000) || render.exitStatus() != QProcess::NormalExit ||
        render.exitCode() != 0)
        return fail(QStringLiteral("pdftoppm could not render %1: %2")
                        .arg(textPdf, QString::fromLocal8Bit(render.readAllStandardError()).trimmed()));
    // The images are put into the scan in the order of this list, so it has to be the order of the
    // pages.
    const QStringList images = PdfTextExtractor::collectPageImages(work.path());
    if (images.isEmpty())
        return fail(QStringLiteral("pdftoppm rendered no page of %1.").arg(textPdf));

    // Created once for the document; seeding it inside the loop would put the same specks on pages
    // of the same size.
    QRandomGenerator random(style.seed);
    QPdfWriter writer(scanPdf);
    writer.setResolution(style.dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Office copier scan to PDF"));
    // Declared after the writer, so that on an early return it is destroyed first and doesn't
    // outlive its device.
    QPainter painter;
    for (qsizetype i = 0; i < images.size(); ++i) {
        QImage page(images.at(i));
        if (page.isNull())
            return fail(QStringLiteral("Could not read the rendered page %1.").arg(images.at(i)));
        spoil(page, style, random);
        // Turns pixels back into points so that the scan has the paper size of the original: 1700
        // by 2200 pixels at 200 dpi are 612 by 792 points.
        const QSizeF points(page.width() * 72.0 / style.dpi, page.height() * 72.0 / style.dpi);
        // Set before begin() or newPage(), as a page takes the size in force when it is opened.
        // begin() waits for the first image for that reason, which also means nothing is painted
        // if that image can't be read.
        writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        if (i == 0) {
            if (!painter.begin(&writer))
                return fail(QStringLiteral("Could not write %1.").arg(scanPdf));
        } else {
            writer.newPage();
        }
        // Stretched to the whole page, so a pixel lost in rounding the page size leaves no white
        // edge.
        painter.drawImage(QRectF(0, 0, writer.width(), writer.height()), page);
    }
    if (!painter.end())
        return fail(QStringLiteral("Could not finish %1.").arg(scanPdf));
    return true;
}

} // namespace StatementCorpus
