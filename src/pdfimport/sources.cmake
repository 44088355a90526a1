# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    pdfimport/PdfTextExtractor.h pdfimport/PdfTextExtractor.cpp
    pdfimport/SettlementParser.h pdfimport/SettlementParser.cpp
    pdfimport/ImportRepository.h pdfimport/ImportRepository.cpp
    pdfimport/ImportHistoryRepository.h pdfimport/ImportHistoryRepository.cpp
)
list(APPEND QM_UI_SOURCES
    pdfimport/ExtractionProgress.h pdfimport/ExtractionProgress.cpp
    pdfimport/ImportPdfPage.h pdfimport/ImportPdfPage.cpp
    pdfimport/ImportHistoryPage.h pdfimport/ImportHistoryPage.cpp
)
