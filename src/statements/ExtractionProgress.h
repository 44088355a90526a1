#pragma once

#include "statements/PdfTextExtractor.h"

class QWidget;

// Runs the extraction while the window shows which step and page it is on and offers Cancel.
PdfExtractionResult extractWithProgress(QWidget* parent, const QString& pdfPath);
