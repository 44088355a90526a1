# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    locations/LocationsRepository.h locations/LocationsRepository.cpp
)
list(APPEND QM_UI_SOURCES
    locations/LocationsPage.h locations/LocationsPage.cpp
)
