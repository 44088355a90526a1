# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    pdfimport/ImportRepository.h pdfimport/ImportRepository.cpp
    pdfimport/ImportHistoryRepository.h pdfimport/ImportHistoryRepository.cpp
)
list(APPEND QM_UI_SOURCES
    pdfimport/ImportPdfPage.h pdfimport/ImportPdfPage.cpp
    pdfimport/ImportHistoryPage.h pdfimport/ImportHistoryPage.cpp
)
