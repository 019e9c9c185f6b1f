// Linked into the programs that are installed (cmake/Packaging.cmake): they
// find their files beside themselves only, and know no build tree. The
// linker takes this definition and leaves out the platform library's
// (BuildTreeFolders.cpp), with the build machine's paths in it.
#include "platform/ProgramFiles.h"

namespace platform::programFiles {

BuildTreeFolders buildTreeFolders() { return {}; }

} // namespace platform::programFiles
