#include "pdfimport/ExtractionProgress.h"

// Placeholder until the progress window is built: runs the extraction as it is.
PdfExtractionResult extractWithProgress(QWidget*, const QString& pdfPath)
{
    return PdfTextExtractor::extract(pdfPath);
}
