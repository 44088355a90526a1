/*
 * Gathers what a page currently shows into a PrintableReport::Content, then previews it or writes
 * it as a PDF. Collecting and output are separate steps joined only by that Content, so both
 * outputs work from the same title, tables and chart. The collecting functions must return true
 * before their content is used.
 */
#include "app/PagePrinting.h"

#include "reports/ReportsPage.h"
#include "settlements/ViewPayweekPage.h"
#include "totals/PayTotalsPage.h"
#include "widgets/UserPrompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>

namespace PagePrinting {
namespace {

// The time is taken when the content is gathered, so a preview left open prints that time and not
// the time of printing.
QString printedLine()
{
    return QStringLiteral("Quillmere Trip Organizer - printed ") +
           QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm"));
}

// A page without this table simply gets no section for it.
void addTable(PrintableReport::Content& content, const QTableView* table, const QString& title)
{
    if (table)
        content.tables << PrintableReport::Table{title, table->model()};
}

QImage chartImage(ReportsPage* reports)
{
    // painted again in paper's colours: a dark screen theme stays off the page
    return reports ? reports->paperChart() : QImage();
}

} // namespace

// On false only why is written; content keeps what it held before.
bool payweekContent(ViewPayweekPage& page, PrintableReport::Content& content, QString& why)
{
    const QString payweek = page.currentPayweekText().trimmed();
    const QTextEdit* summary = page.summaryView();
    if (payweek.isEmpty() || !summary || summary->toPlainText().trimmed().isEmpty()) {
        why = QStringLiteral("Open trips.db and choose a payweek on View Payweek first.");
        return false;
    }
    // Starts from an empty Content, since tables are appended and a reused one would print its old
    // tables again.
    content = PrintableReport::Content();
    content.title = QStringLiteral("Payweek ") + payweek;
    content.subtitle = printedLine();
    content.summary = summary->toPlainText();
    addTable(content, page.tripsTable(), QStringLiteral("Trips in Selected Payweek"));
    addTable(content, page.itemsTable(), QStringLiteral("Non-Trip Settlement Items"));
    return true;
}

// A core table with no rows counts as nothing loaded. reports may be null, in which case the
// totals are printed without a chart.
bool totalsContent(PayTotalsPage& totals, ReportsPage* reports, PrintableReport::Content& content,
                   QString& why)
{
    const QTableView* core = totals.coreTable();
    if (!core || !core->model() || core->model()->rowCount() == 0) {
        why = QStringLiteral("Open trips.db and choose a year on Totals first.");
        return false;
    }
    content = PrintableReport::Content();
    const QLabel* title = totals.titleLabel();
    const QLabel* scope = totals.scopeLabel();
    content.title =
        title && !title->text().trimmed().isEmpty() ? title->text() : QStringLiteral("Pay Totals");
    // A scope label reading "2024" gives "2024 - Quillmere Trip Organizer - printed ..."; without
    // the label only the printed line remains.
    content.subtitle = (scope ? scope->text() + QStringLiteral(" - ") : QString()) + printedLine();
    content.tables << PrintableReport::Table{QStringLiteral("Pay Totals"), core->model()};
    addTable(content, totals.nonTripTable(), QStringLiteral("Non-Trip Settlement Items"));
    addTable(content, totals.fuelTable(), QStringLiteral("Fuel and DEF"));
    content.chart = chartImage(reports);
    if (!content.chart.isNull() && reports) {
        QStringList parts;
        // The chart's heading is built from the selections that are set on the Reports page: two
        // combos showing "Fuel" and "2024" give "Report: Fuel - 2024". Blank ones are skipped so
        // that no empty dashes appear.
        for (QComboBox* combo : reports->findChildren<QComboBox*>())
            if (!combo->currentText().trimmed().isEmpty())
                parts << combo->currentText().trimmed();
        content.chartTitle = QStringLiteral("Report: ") + parts.join(QStringLiteral(" - "));
    }
    return true;
}

// Returns while the preview is still open, so the printer and the dialog live on the heap and the
// content is captured by value; the caller's copy may be gone when painting happens.
void showPrintPreview(QWidget* parent, const PrintableReport::Content& content)
{
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(content.title);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    auto* preview = new QPrintPreviewDialog(printer, parent);
    preview->setObjectName(QStringLiteral("printPreviewDialog"));
    preview->setWindowTitle(QStringLiteral("Print Preview - ") + content.title);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog does not own a printer passed to it. Deleting it on destroyed, after the dialog's
    // own destructor has run, keeps it valid for as long as the dialog can use it.
    QObject::connect(preview, &QObject::destroyed, preview, [printer] { delete printer; });
    // Emitted whenever the pages must be produced again, for example after a change of paper or
    // orientation, so the document is laid out afresh for the target each time.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [content](QPrinter* target) {
        QTextDocument doc;
        PrintableReport::fillDocument(doc, content);
        doc.print(target);
    });
    preview->resize(900, 700);
    preview->open();
}

bool savePdf(QWidget* parent, const PrintableReport::Content& content, const QString& suggestedName,
             QString* writtenPath)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString path = UserPrompts::saveFileName(parent, QStringLiteral("Save as PDF..."),
                                             QDir(folder).filePath(suggestedName),
                                             QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
    if (path.trimmed().isEmpty())
        return false;
    // "Payweek 12" becomes "Payweek 12.pdf", while a name that already has a suffix, such as
    // "week.txt", is left alone.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    if (!PrintableReport::writePdf(content, path, error)) {
        UserPrompts::critical(parent, QStringLiteral("Save as PDF Failed"), error);
        return false;
    }
    // Set only after a successful write, and includes any suffix added above.
    if (writtenPath)
        *writtenPath = path;
    return true;
}

} // namespace PagePrinting
