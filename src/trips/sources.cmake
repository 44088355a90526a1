# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    trips/TripFigures.h trips/TripFigures.cpp
    trips/FuelCostItems.h trips/FuelCostItems.cpp
    trips/TripsRepository.h trips/TripsRepository.cpp
    trips/TripWrites.h trips/TripWrites.cpp
    trips/StoredTripFigures.h trips/StoredTripFigures.cpp
    trips/TripListModel.h trips/TripListModel.cpp
    trips/TripEditor.h trips/TripEditor.cpp
)
list(APPEND QM_UI_SOURCES
    trips/TripEditorTable.h trips/TripEditorTable.cpp
    trips/EditableHistoryComboDelegate.h trips/EditableHistoryComboDelegate.cpp
    trips/StopsEditor.h trips/StopsEditor.cpp
    trips/ItemsEditor.h trips/ItemsEditor.cpp
    trips/FuelEditor.h trips/FuelEditor.cpp
    trips/TripFuelScan.h trips/TripFuelScan.cpp
    trips/TripsPage.h trips/TripsPage.cpp
)
