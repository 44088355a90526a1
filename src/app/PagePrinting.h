#pragma once

#include "common/PrintableReport.h"

class PayTotalsPage;
class ReportsPage;
class ViewPayweekPage;
class QWidget;

// What the print and PDF actions put on paper: the View Payweek summary with its two tables, or
// the Pay Totals tables with the Reports page's current chart.
namespace PagePrinting {

// False when the page has nothing loaded yet; why then says what to do.
bool payweekContent(ViewPayweekPage& page, PrintableReport::Content& content, QString& why);
bool totalsContent(PayTotalsPage& totals, ReportsPage* reports, PrintableReport::Content& content,
                   QString& why);

// A print preview with the system's printers; it does not block the window.
void showPrintPreview(QWidget* parent, const PrintableReport::Content& content);
// Asks for a file name and writes the PDF; false when cancelled or failed (a failure is shown).
bool savePdf(QWidget* parent, const PrintableReport::Content& content, const QString& suggestedName,
             QString* writtenPath = nullptr);

} // namespace PagePrinting
