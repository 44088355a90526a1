# Files of this layer: core only (no widgets).
list(APPEND QM_CORE_SOURCES
    common/Money.h common/Money.cpp
    common/PayweekDate.h common/PayweekDate.cpp
    common/AppSettings.h common/AppSettings.cpp
    common/RecordTableModel.h
    common/TableRoles.h
    common/SortMarks.h
    common/StoredNumber.h common/StoredNumber.cpp
    common/FuelKinds.h common/FuelKinds.cpp
    common/CsvWriter.h common/CsvWriter.cpp
    common/CsvReader.h common/CsvReader.cpp
    common/TextLimits.h
    common/ThemeColors.h common/ThemeColors.cpp
    common/WindowPlacement.h common/WindowPlacement.cpp
    common/PrintableReport.h common/PrintableReport.cpp
)
