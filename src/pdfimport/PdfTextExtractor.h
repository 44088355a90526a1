#pragma once

#include <QString>
#include <QStringList>

// Turns a settlement PDF into text with pdftotext, falling back to OCR (pdftoppm + tesseract).
struct PdfExtractionResult
{
    bool ok = false;
    QString errorText;
    QString text;
    QStringList pages;
    QStringList log;
};

namespace PdfTextExtractor {

PdfExtractionResult extract(const QString& pdfPath);

} // namespace PdfTextExtractor
