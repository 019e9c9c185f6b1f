# What `cmake --install` puts under its prefix (the layout is
# cmake/InstallLayout.cmake's), and the Debian package made of it: `cpack` in
# the build folder writes museum-guide_<version>-<revision>_<arch>.deb
# (scripts/package.sh). The guide and the demo museum are installed as their
# copies that know no build tree (museum_installed_program).
install(TARGETS museum-guide-installed RUNTIME DESTINATION ${MUSEUM_INSTALL_BINDIR})
install(TARGETS museum_webengine LIBRARY DESTINATION ${MUSEUM_INSTALL_LIBDIR})
# The demo museum and its walker, to try a kiosk with no museum at hand.
install(TARGETS museum-server-installed positioning-walker RUNTIME DESTINATION ${MUSEUM_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${MUSEUM_INSTALL_DATADIR}/resources)
install(DIRECTORY ${PROJECT_BINARY_DIR}/tiles/ DESTINATION ${MUSEUM_INSTALL_DATADIR}/tiles
        PATTERN .stamp EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/museum-server/data/ DESTINATION ${MUSEUM_INSTALL_DATADIR}/demo-museum)

# What a Debian system expects beside the programs: the desktop entry, and
# the copyright and the Debian changelog (compressed, with no time stamp in
# it, as Debian's policy asks) in the package's documentation folder.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/museum-guide.desktop DESTINATION share/applications)
set(_doc share/doc/museum-guide)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${_doc})
set(_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(museum-changelog ALL DEPENDS ${_changelog})
add_dependencies(museum-guide-installed museum-changelog)
install(FILES ${_changelog} DESTINATION ${_doc})

# A manual page for each program, written at build time from its --help
# (cmake/ManualPage.cmake) and compressed like the changelog; and the
# application icon the desktop entry names, drawn by the picture generator.
set(_manuals)
# The sections after the options (FILES, ENVIRONMENT...) are
# packaging/man/<name>.sections where there is one.
function(museum_manual_page target name summary)
  cmake_parse_arguments(ARG "" "NOTES" "SEE_ALSO" ${ARGN})
  set(_page ${PROJECT_BINARY_DIR}/packaging/man/${name}.1)
  set(_sections ${PROJECT_SOURCE_DIR}/packaging/man/${name}.sections)
  if(NOT EXISTS ${_sections})
    set(_sections "")
  endif()
  add_custom_command(OUTPUT ${_page}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${name} -DSECTION=1
            "-DSUMMARY=${summary}" "-DNOTES=${ARG_NOTES}" "-DSEE_ALSO=${ARG_SEE_ALSO}" "-DSECTIONS=${_sections}"
            -DCHANGELOG=${PROJECT_SOURCE_DIR}/packaging/changelog -DOUTPUT=${_page}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake
    COMMAND gzip -9 -n -f ${_page}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake ${PROJECT_SOURCE_DIR}/packaging/changelog
            ${_sections}
    COMMENT "Writing the manual page of ${name}"
    VERBATIM)
  set(_manuals ${_manuals} ${_page}.gz PARENT_SCOPE)
endfunction()
museum_manual_page(museum-guide-installed museum-guide "visitor guide of a natural-history museum"
  NOTES "Its settings, stored pages and downloads, and the demo museum: /usr/share/doc/museum-guide/README."
  SEE_ALSO museum-server positioning-walker)
museum_manual_page(museum-server-installed museum-server "demo museum server for the visitor guide"
  NOTES "Installed as /usr/lib/museum-guide/museum-server, it serves the data in /usr/share/museum-guide/demo-museum."
  SEE_ALSO museum-guide positioning-walker)
museum_manual_page(positioning-walker positioning-walker "positioning datagrams for the visitor guide"
  NOTES "Installed as /usr/lib/museum-guide/positioning-walker. The guide takes the datagrams on UDP port 61111."
  SEE_ALSO museum-guide museum-server)
add_custom_target(museum-package-files ALL DEPENDS ${_manuals})
add_dependencies(museum-package-files guide-icons museum-changelog)
install(FILES ${_manuals} DESTINATION share/man/man1)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/ DESTINATION share/icons/hicolor PATTERN .stamp EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README DESTINATION ${_doc})

# The keeper's settings file, every setting commented out with its default:
# etc/museum-guide/settings.conf under the prefix, but /etc/museum-guide for
# the prefix /usr (cmake/InstallLayout.cmake; the guide looks for it by the
# same rule, platform::programFiles::settingsFileBeside). The prefix is the
# one given to the install, not the configured one: `cmake --install --prefix
# <folder>` keeps it under the folder, and CPack installs with the prefix
# /usr into a DESTDIR, so the package holds /etc/museum-guide/settings.conf,
# a conffile (packaging/conffiles): an upgrade keeps what the keeper changed.
# A component of its own: `cmake --install <build> --component settings`
# lays down this file alone.
install(CODE "
  set(_museum_conf \"\${CMAKE_INSTALL_PREFIX}/${MUSEUM_INSTALL_CONFDIR}\")
  if(CMAKE_INSTALL_PREFIX MATCHES \"/usr/?$\")
    get_filename_component(_museum_conf \"\${CMAKE_INSTALL_PREFIX}/../${MUSEUM_INSTALL_CONFDIR}\" ABSOLUTE)
  endif()
  file(INSTALL DESTINATION \"\${_museum_conf}\" TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/packaging/settings.conf\")
" COMPONENT settings)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)

# The package's Depends are the packages that scripts/packages.txt marks
# "run": one list says what scripts install and what the guide needs.
set(_package_list ${PROJECT_SOURCE_DIR}/scripts/packages.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_package_list})
file(STRINGS ${_package_list} _run_lines REGEX "^[ \t]*[^ \t#]+[ \t]+#[ \t]*run([ \t:]|$)")
set(_run_packages)
foreach(_line IN LISTS _run_lines)
  string(REGEX REPLACE "^[ \t]*([^ \t#]+).*" "\\1" _package "${_line}")
  list(APPEND _run_packages ${_package})
endforeach()
if(NOT _run_packages)
  message(FATAL_ERROR "scripts/packages.txt marks no package \"# run\"")
endif()
list(JOIN _run_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME museum-guide)
# The top entry of packaging/changelog gives both (see CMakeLists.txt).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MUSEUM_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visitor guide of a natural-history museum, for a kiosk or tablet")
set(CPACK_PACKAGE_DESCRIPTION "The visitor guide of a natural-history museum: the indoor map with the
visitor's live position, routes, bookings, study sheets, games and the
community, fed by the museum's server and the building's positioning
datagrams. A demo museum server and a positioning walker come with it, in
/usr/lib/museum-guide.")
set(CPACK_PACKAGE_CONTACT "Museum guide maintainers <guide@museum.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps debug information (RelWithDebInfo); a kiosk has no use for it.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
