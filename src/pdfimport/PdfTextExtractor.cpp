#include "pdfimport/PdfTextExtractor.h"

namespace PdfTextExtractor {

// Placeholder until the extraction is built.
PdfExtractionResult extract(const QString&)
{
    PdfExtractionResult result;
    result.errorText = QStringLiteral("PDF text extraction is not available yet.");
    result.log << result.errorText;
    return result;
}

} // namespace PdfTextExtractor
