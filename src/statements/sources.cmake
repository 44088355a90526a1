# Reading settlement statements: text extraction with OCR fallback and the parser (core), the
# extraction progress dialog (ui).
list(APPEND QM_CORE_SOURCES
    statements/PdfTextExtractor.h statements/PdfTextExtractor.cpp
    statements/SettlementParser.h statements/SettlementParser.cpp
    statements/StatementWords.h statements/StatementWords.cpp statements/StatementLayouts.cpp
    statements/StatementTableReader.h statements/StatementTableReader.cpp
    statements/StatementRecordReader.h statements/StatementRecordReader.cpp
)
list(APPEND QM_UI_SOURCES
    statements/ExtractionProgress.h statements/ExtractionProgress.cpp
)
