# Where `cmake --install` puts the guide under its prefix, and how the
# programs find their files there: each looks relative to its own folder
# first, so an installed tree works wherever it lands (/usr, /opt/..., a copy),
# and falls back on the build and source trees' folders for development.
#   bin/museum-guide
#   lib/museum-guide/      the browser module, the demo museum and the walker
#   share/museum-guide/    resources/, tiles/ and demo-museum/ (its data)
set(MUSEUM_INSTALL_BINDIR bin)
set(MUSEUM_INSTALL_LIBDIR lib/museum-guide)
set(MUSEUM_INSTALL_DATADIR share/museum-guide)

# The path from the folder `from` (under the prefix) to `to`, as the programs
# compiled with it look it up beside themselves.
function(museum_install_relative out from to)
  file(RELATIVE_PATH _relative "/prefix/${from}" "/prefix/${to}")
  set(${out} "${_relative}" PARENT_SCOPE)
endfunction()
