# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    trips/TripFigures.h trips/TripFigures.cpp
)
list(APPEND QM_UI_SOURCES
    trips/TripsPage.h trips/TripsPage.cpp
)
