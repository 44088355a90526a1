#include "pdfimport/ImportPdfPage.h"

ImportPdfPage::ImportPdfPage(QWidget* parent) : QWidget(parent) {}
