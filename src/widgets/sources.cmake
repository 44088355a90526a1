# What every page shares: the prompts seam, page construction, table scaling, page callbacks.
list(APPEND QM_UI_SOURCES
    widgets/UserPrompts.h widgets/UserPrompts.cpp
    widgets/TableScaling.h widgets/TableScaling.cpp
    widgets/FittedTableView.h widgets/FittedTableView.cpp
    widgets/PageLayout.h widgets/PageLayout.cpp
    widgets/FigureLabel.h widgets/FigureLabel.cpp
    widgets/InfoIcon.h widgets/InfoIcon.cpp
    widgets/PageConnection.h widgets/PageConnection.cpp
    widgets/TableExport.h widgets/TableExport.cpp
    widgets/PageActions.h widgets/PageActions.cpp
    widgets/BackupGuard.h widgets/BackupGuard.cpp
    widgets/SchemaGuard.h widgets/SchemaGuard.cpp
    widgets/UnsavedChanges.h widgets/UnsavedChanges.cpp
)
