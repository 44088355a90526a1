# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    settlements/SettlementCategories.h settlements/SettlementCategories.cpp
    settlements/PayweekOrder.h settlements/PayweekOrder.cpp
    settlements/SettlementRepository.h settlements/SettlementRepository.cpp
    settlements/PayweekRepository.h settlements/PayweekRepository.cpp
)
list(APPEND QM_UI_SOURCES
    settlements/SettlementTables.h settlements/SettlementTables.cpp
    settlements/EditSettlementPage.h settlements/EditSettlementPage.cpp
    settlements/ViewPayweekPage.h settlements/ViewPayweekPage.cpp
)
