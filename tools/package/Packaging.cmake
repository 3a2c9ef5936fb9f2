# What a Debian package of Zavik holds beyond the programs, desktop entry and
# icons (installed where they are built): the manual pages, the AppStream
# metadata, the copyright and the changelog; and how CPack makes the .deb
# (`./zavik.sh package`).
include(GNUInstallDirs)
set(package_dir ${CMAKE_CURRENT_LIST_DIR})

# Manual pages, compressed as Debian installs them.
set(man_pages zavik zavik-points zavik-picture)
set(man_outputs)
foreach(page IN LISTS man_pages)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 > ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 VERBATIM)
  list(APPEND man_outputs ${out})
endforeach()
set(changelog_out ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${changelog_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND gzip -9nc ${package_dir}/changelog > ${changelog_out}
  DEPENDS ${package_dir}/changelog VERBATIM)
add_custom_target(zavik-package-files ALL DEPENDS ${man_outputs} ${changelog_out})

install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/zavik.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME nl.zavik.Zavik.metainfo.xml)
install(FILES ${package_dir}/copyright ${changelog_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zavik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zavik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zavik <zavik@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "register coordinates on a picture")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zavik (“Coördinaten registreren”) shows a picture and registers the points
clicked on it, in the picture's own pixels, as “x,y” lines and as Object
Pascal lines that fill an array of TPoint, for code that builds polygon
regions. It opens BMP, JPEG, PNG, GIF, TIFF and WebP pictures, edits the
points, finds outlines and exports them as C, Qt, SVG, HTML, CSS, JSON or
Pascal. zavik-points and zavik-picture do the same from scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not tell dpkg-shlibdeps: Qt's platform and picture
# plugins, its Dutch texts, and the fonts the windows are set in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
