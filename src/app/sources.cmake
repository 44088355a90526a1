# Files of this subsystem: core (no widgets) and ui.
list(APPEND QM_CORE_SOURCES
    app/OfficeFigures.h app/OfficeFigures.cpp
)
list(APPEND QM_UI_SOURCES
    app/QuillmereDesk.h app/QuillmereDesk.cpp
    app/StartScreen.h app/StartScreen.cpp
    app/DailyBackup.h app/DailyBackup.cpp
    app/LazyPages.h app/LazyPages.cpp
    app/FirstPaintProbe.h
    app/AfterFirstFrame.h
    app/SettingsPage.h app/SettingsPage.cpp
    app/AboutDialog.h app/AboutDialog.cpp
    app/RestoreBackupDialog.h app/RestoreBackupDialog.cpp
    app/PagePrinting.h app/PagePrinting.cpp
    app/OpenElsewhere.h app/OpenElsewhere.cpp
    app/DataFolderBar.h app/DataFolderBar.cpp
    app/RecentFilesMenu.h app/RecentFilesMenu.cpp
    app/OfficeTransferDialog.h app/OfficeTransferDialog.cpp
    app/PasswordStore.h app/PasswordStore.cpp
    app/OfficeConnectDialog.h app/OfficeConnectDialog.cpp
    app/OfficeDatabase.h app/OfficeDatabase.cpp
    app/ConnectionWatch.h app/ConnectionWatch.cpp
)
set(QM_UI_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/resources/QuillmereDesk.qrc)
# the licence the About dialog shows, beside the program
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/app/EULA.txt ${CMAKE_CURRENT_BINARY_DIR}/EULA.txt COPYONLY)
