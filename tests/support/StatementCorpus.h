#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Settlement statements of carriers the program has never seen, drawn by code: each layout is one function
// that holds the statement's figures and draws them, so the truth and the page cannot disagree. A layout
// is written as a text PDF and, through the real pdftoppm, as image-only scans (rotated, specked, grayed,
// blurred) that only OCR can read.
namespace StatementCorpus {

// One fuel or DEF purchase the statement holds, as the review must propose it.
struct TruthRow
{
    QString trip;
    QString kind; // "Truck Fuel", "Reefer Fuel" or "Def"
    double gallons = 0.0;
    double cost = 0.0;     // before the discount
    double discount = 0.0; // positive
    double net = 0.0;      // what the statement charged
    // the row's figures exactly as the page prints them ("112.40", "14.23-", "$438.25")
    QStringList printed;
};

struct Truth
{
    QString layout;
    QString payweek; // MM/dd/yyyy
    QString truck;
    QList<TruthRow> rows;
    // the payweek and the truck as the page prints them ("Dec 18, 2026", "4406")
    QStringList printed;
    int pages = 0;

    QByteArray toJson() const;
    static Truth fromJson(const QByteArray& json, QString* errorText = nullptr);
};

// The layouts, one name each ("ruled-grid", "receipt-records", ...).
QStringList layoutNames();
// What sets the layout apart, in one line, for the corpus table.
QString layoutSummary(const QString& layout);

// Draws the layout into a text PDF and returns its truth; the truth's layout is empty on failure.
Truth writeTextPdf(const QString& layout, const QString& pdfPath, QString* errorText = nullptr);

struct ScanStyle
{
    int dpi = 300;
    double rotation = 0.0; // degrees, clockwise
    int specksPerPage = 0;
    int grayCast = 0;   // how far the paper is darkened from white, 0..255
    int blurPasses = 0; // 3x3 smoothing passes
    quint32 seed = 1;
};
// The scan of a layout at a resolution: a little askew (each resolution the other way), specked, gray
// and soft, the same every time.
ScanStyle scanStyle(const QString& layout, int dpi);

// Renders a PDF's pages with pdftoppm at the style's resolution, spoils them as a scanner and a copier
// would, and wraps the images into an image-only PDF of the same page size.
bool writeScanPdf(const QString& pdftoppm, const QString& textPdf, const QString& scanPdf,
                  const ScanStyle& style, QString* errorText = nullptr);

} // namespace StatementCorpus
