# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    totals/ChartPoint.h
    totals/FuelAnalytics.h totals/FuelAnalytics.cpp
    totals/PayTotalsRepository.h totals/PayTotalsRepository.cpp
)
list(APPEND QM_UI_SOURCES
    totals/SharedLineChartWidget.h totals/SharedLineChartWidget.cpp
    totals/BreakdownDialog.h totals/BreakdownDialog.cpp
    totals/PayTotalsPage.h totals/PayTotalsPage.cpp
)
