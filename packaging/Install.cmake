# cmake --install puts the program where a Linux desktop looks for it; cpack makes a .deb of the same tree.
include(GNUInstallDirs)

set(QM_PACKAGE_NAME quillmere-trip-organizer)
# the two libraries are the program's own, kept out of the shared library folder
set(QM_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${QM_PACKAGE_NAME})

# relative run paths: the installed tree runs from wherever it is unpacked
set_target_properties(QuillmereDesk quillmere-dbinit PROPERTIES INSTALL_RPATH "$ORIGIN/../${QM_PRIVATE_LIBDIR}")
set_target_properties(quillmere_core quillmere_ui PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS QuillmereDesk quillmere-dbinit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quillmere_core quillmere_ui LIBRARY DESTINATION ${QM_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(FILES ${PROJECT_SOURCE_DIR}/src/app/EULA.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/${QM_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${QM_PACKAGE_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${QM_PACKAGE_NAME}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${QM_PACKAGE_NAME}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QM_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QM_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnwick LLC")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trips, weekly settlements and pay totals for a truck driver")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnwick LLC")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# the Qt libraries come from the binaries themselves; the plugins and tools they load or run do not
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, poppler-utils, tesseract-ocr, tesseract-ocr-eng")
set(CPACK_STRIP_FILES ON)
include(CPack)
