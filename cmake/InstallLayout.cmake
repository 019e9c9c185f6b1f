# Where `cmake --install` puts the guide under its prefix, and how the
# programs find their files there: each looks relative to its own folder
# first, so an installed tree works wherever it lands (/usr, /opt/..., a copy),
# and falls back on the build and source trees' folders for development.
#   bin/museum-guide
#   lib/museum-guide/      the browser module, the demo museum and the walker
#   share/museum-guide/    resources/, tiles/ and demo-museum/ (its data)
#   etc/museum-guide/      the keeper's settings.conf; for the prefix /usr (the
#                          package's, or any ending in /usr) the prefix's
#                          sibling etc/ instead: /etc/museum-guide, as Debian
#                          and GNU's layout have it
set(MUSEUM_INSTALL_BINDIR bin)
set(MUSEUM_INSTALL_LIBDIR lib/museum-guide)
set(MUSEUM_INSTALL_DATADIR share/museum-guide)
set(MUSEUM_INSTALL_CONFDIR etc/museum-guide)

# The path from the folder `from` (under the prefix) to `to`, as the programs
# compiled with it look it up beside themselves.
function(museum_install_relative out from to)
  file(RELATIVE_PATH _relative "/prefix/${from}" "/prefix/${to}")
  set(${out} "${_relative}" PARENT_SCOPE)
endfunction()

# The programs a build tree runs fall back on the build and source trees'
# folders; the copies that are installed must not even know them. The copy of
# `name` made here, `<name>-installed`, is built from the same sources,
# definitions and libraries into installed/<name>, with the files given as
# SOURCES added: each defines what the build tree's folders are (none) in
# place of the library's member that knows them, which the linker then leaves
# out. That costs a second link of the program, and nothing of its libraries
# is compiled twice. Called once the program is complete: what is added to it
# afterwards the copy does not get.
function(museum_installed_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  set(_copy ${name}-installed)
  get_target_property(_sources ${name} SOURCES)
  add_executable(${_copy} ${_sources} ${ARG_SOURCES})
  foreach(_property LINK_LIBRARIES COMPILE_DEFINITIONS MANUALLY_ADDED_DEPENDENCIES)
    get_target_property(_value ${name} ${_property})
    if(NOT _value)
      continue()
    endif()
    if(_property STREQUAL "LINK_LIBRARIES")
      target_link_libraries(${_copy} PRIVATE ${_value})
    elseif(_property STREQUAL "COMPILE_DEFINITIONS")
      target_compile_definitions(${_copy} PRIVATE ${_value})
    else()
      add_dependencies(${_copy} ${_value})
    endif()
  endforeach()
  set_target_properties(${_copy} PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/installed)
endfunction()
