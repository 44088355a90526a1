# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    data/DatabaseLocator.h data/DatabaseLocator.cpp
    data/DatabaseSchema.h data/DatabaseSchema.cpp
    data/DatabaseFileTransfer.h data/DatabaseFileTransfer.cpp
    data/SqlHelpers.h data/SqlHelpers.cpp
    data/TransactionScope.h data/TransactionScope.cpp
    data/DatabaseSession.h data/DatabaseSession.cpp
    data/DataFolder.h data/DataFolder.cpp
    data/DatabaseBackups.h data/DatabaseBackups.cpp
    data/DatabaseChecks.h data/DatabaseChecks.cpp
    data/SchemaAudit.h data/SchemaAudit.cpp
    data/DatabaseFileLock.h data/DatabaseFileLock.cpp
    data/RowRevision.h data/RowRevision.cpp
    data/SqlDialect.h data/SqlDialect.cpp
    data/PostgresSchema.h data/PostgresSchema.cpp
    data/ServerConnection.h data/ServerConnection.cpp
    data/ChangeNotices.h data/ChangeNotices.cpp
    data/ServerAccess.h data/ServerAccess.cpp
    data/StartSummaryRepository.h data/StartSummaryRepository.cpp
    data/OfficeTransfer.h data/OfficeTransfer.cpp
    data/ServerBackups.h data/ServerBackups.cpp
    data/StoreLocation.h data/StoreLocation.cpp
)
list(APPEND QM_UI_SOURCES
)
