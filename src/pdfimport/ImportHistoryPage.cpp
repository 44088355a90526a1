#include "pdfimport/ImportHistoryPage.h"

ImportHistoryPage::ImportHistoryPage(QWidget* parent) : QWidget(parent) {}
