# cmake --install puts the program where a Linux desktop looks for it; cpack makes a .deb of the same tree.
include(GNUInstallDirs)

set(QM_PACKAGE_NAME quillmere-trip-organizer)
# the lower-case command the menu starts: a link to QuillmereDesk
set(QM_COMMAND quillmere-trip-organizer)
set(QM_MAINTAINER "Tarnwick LLC <packages@tarnwick.com>")
set(QM_HOMEPAGE "https://www.tarnwick.com/quillmere/")
# the reverse-DNS id comes from the program's own header, so the menu entry, the software-centre data
# and the icons carry the name the program gives its windows
file(STRINGS ${PROJECT_SOURCE_DIR}/src/common/AppIdentity.h.in QM_APP_ID_LINE REGEX "define QUILLMERE_APP_ID ")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" QM_APP_ID "${QM_APP_ID_LINE}")
if(NOT QM_APP_ID MATCHES "^[a-z]+\\.[A-Za-z0-9.]+$")
    message(FATAL_ERROR "no QUILLMERE_APP_ID in src/common/AppIdentity.h.in")
endif()

# The two libraries are the program's own, kept in a folder of their own that the run paths name. A
# folder below the multiarch one, not below lib/ itself, so cpack adds no ldconfig call to the package:
# the dynamic linker's cache has nothing to learn about them.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(QM_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/${QM_PACKAGE_NAME})
else()
    set(QM_PRIVATE_LIBDIR lib/${QM_PACKAGE_NAME})
endif()

# relative run paths: the installed tree runs from wherever it is unpacked
set_target_properties(QuillmereDesk quillmere-dbinit PROPERTIES INSTALL_RPATH "$ORIGIN/../${QM_PRIVATE_LIBDIR}")
set_target_properties(quillmere_core quillmere_ui PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS QuillmereDesk quillmere-dbinit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quillmere_core quillmere_ui LIBRARY DESTINATION ${QM_PRIVATE_LIBDIR} NAMELINK_SKIP
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/src/app/EULA.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/${QM_PACKAGE_NAME})

set(QM_GENERATED ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QM_GENERATED}/man)
file(CREATE_LINK QuillmereDesk ${QM_GENERATED}/${QM_COMMAND} SYMBOLIC)
install(FILES ${QM_GENERATED}/${QM_COMMAND} DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${PROJECT_SOURCE_DIR}/packaging/app.desktop.in ${QM_GENERATED}/${QM_APP_ID}.desktop @ONLY)
install(FILES ${QM_GENERATED}/${QM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.metainfo.xml.in ${QM_GENERATED}/${QM_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${QM_GENERATED}/${QM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${QM_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/app.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QM_APP_ID}.svg)

# The copyright file in Debian's machine-readable form: the EULA is the program's licence, written
# into the file from src/app/EULA.txt so the two never differ.
file(READ ${PROJECT_SOURCE_DIR}/src/app/EULA.txt QM_EULA)
string(STRIP "${QM_EULA}" QM_EULA)
string(REPLACE "\n" "\n " QM_EULA " ${QM_EULA}")
string(REGEX REPLACE "\n +\n" "\n .\n" QM_EULA "${QM_EULA}")
string(REGEX REPLACE "\n +\n" "\n .\n" QM_EULA "${QM_EULA}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${QM_GENERATED}/copyright @ONLY)
set(QM_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${QM_PACKAGE_NAME})
install(FILES ${QM_GENERATED}/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QM_DOCDIR})

# The changelog and the manual pages as Debian keeps them: compressed with gzip -9n (no name, no time
# stamp), so the same sources always give the same package.
find_program(QM_GZIP gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/packaging/man/QuillmereDesk.1.in ${QM_GENERATED}/man/QuillmereDesk.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/man/quillmere-dbinit.1.in ${QM_GENERATED}/man/quillmere-dbinit.1
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${QM_GENERATED}/changelog.Debian COPYONLY)
set(QM_COMPRESSED)
foreach(file man/QuillmereDesk.1 man/quillmere-dbinit.1 changelog.Debian)
    add_custom_command(OUTPUT ${QM_GENERATED}/${file}.gz
                       COMMAND ${QM_GZIP} -9nkf ${QM_GENERATED}/${file}
                       DEPENDS ${QM_GENERATED}/${file}
                       COMMENT "Compressing ${file}" VERBATIM)
    list(APPEND QM_COMPRESSED ${QM_GENERATED}/${file}.gz)
endforeach()
add_custom_target(quillmere_package_files ALL DEPENDS ${QM_COMPRESSED})
file(CREATE_LINK QuillmereDesk.1.gz ${QM_GENERATED}/man/${QM_COMMAND}.1.gz SYMBOLIC)
install(FILES ${QM_GENERATED}/man/QuillmereDesk.1.gz ${QM_GENERATED}/man/quillmere-dbinit.1.gz
              ${QM_GENERATED}/man/${QM_COMMAND}.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QM_GENERATED}/changelog.Debian.gz DESTINATION ${QM_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${QM_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QM_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnwick LLC")
set(CPACK_PACKAGE_CONTACT ${QM_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QM_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trips, weekly settlements and pay totals for a truck driver")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# the package's first revision of the program's version; packaging/changelog's newest entry names it
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QM_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# the Qt libraries come from the binaries themselves; the plugins and tools they load or run do not
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, poppler-utils, tesseract-ocr, tesseract-ocr-eng")
# the office database's backups and restores run Debian's pg_dump and pg_restore
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql-client-15")
set(CPACK_STRIP_FILES ON)
include(CPack)
