// Linked into the installed demo museum (cmake/Packaging.cmake): it finds its
// data beside itself only. The linker takes this definition and leaves out
// the library's (MuseumBuildTreeData.cpp), with the sources' path in it.
#include "MuseumServer.h"

namespace museumserver {

QString buildTreeDataDir() { return {}; }

} // namespace museumserver
