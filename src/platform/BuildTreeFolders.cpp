// The build tree's folders (ProgramFiles.h says why they are apart). This
// file is compiled on its own, never in a batch with others: the member of
// the library that holds it must hold nothing else.
#include "platform/ProgramFiles.h"

namespace platform::programFiles {

BuildTreeFolders buildTreeFolders()
{
    return {QStringLiteral(MUSEUM_RESOURCES_DIR), QStringLiteral(MUSEUM_TILES_DIR),
            QStringLiteral(MUSEUM_WEBENGINE_MODULE)};
}

} // namespace platform::programFiles
