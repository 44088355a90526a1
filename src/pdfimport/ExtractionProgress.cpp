/*
 * Runs the PDF text extraction while a window-modal dialog shows its steps and offers Cancel. The
 * extractor reports through an observer whose callbacks refer to the local dialog, so they are
 * valid only during this call.
 */
#include "pdfimport/ExtractionProgress.h"

#include <QProgressDialog>

PdfExtractionResult extractWithProgress(QWidget* parent, const QString& pdfPath)
{
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("extractionProgressDialog"));
    dialog.setWindowTitle(QStringLiteral("Reading Settlement PDF"));
    dialog.setLabelText(QStringLiteral("Starting PDF text extraction..."));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // a quick text PDF finishes before the dialog would only flash up
    dialog.setMinimumDuration(400);
    dialog.setRange(0, 0);
    dialog.setValue(0);

    ExtractionObserver observer;
    observer.progress = [&dialog](const QString& step, int page, int pageCount) {
        dialog.setLabelText(step);
        if (pageCount > 0) {
            dialog.setRange(0, pageCount);
            // Page 3 of 10 shows 2, the pages already finished. In a modal dialog setValue also
            // handles waiting events, which lets a click on Cancel through.
            dialog.setValue(page - 1);
        } else {
            dialog.setRange(0, 0);
            dialog.setValue(0);
        }
    };
    observer.cancelRequested = [&dialog] { return dialog.wasCanceled(); };

    PdfExtractionResult result = PdfTextExtractor::extract(pdfPath, &observer);
    dialog.reset();
    dialog.hide();
    return result;
}
