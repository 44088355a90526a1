# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
)
list(APPEND QM_UI_SOURCES
    locations/LocationsPage.h locations/LocationsPage.cpp
)
