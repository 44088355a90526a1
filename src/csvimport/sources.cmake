# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    csvimport/CsvImportFields.h csvimport/CsvImportFields.cpp
    csvimport/CsvImportRepository.h csvimport/CsvImportRepository.cpp
    csvimport/CsvExport.h csvimport/CsvExport.cpp
    csvimport/CsvImportGridModel.h csvimport/CsvImportGridModel.cpp
)
list(APPEND QM_UI_SOURCES
    csvimport/CsvImportPage.h csvimport/CsvImportPage.cpp
)
