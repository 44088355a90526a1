# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    reports/ReportsRepository.h reports/ReportsRepository.cpp
    reports/ReportChart.h reports/ReportChart.cpp
)
list(APPEND QM_UI_SOURCES
    reports/ReportsPage.h reports/ReportsPage.cpp
)
