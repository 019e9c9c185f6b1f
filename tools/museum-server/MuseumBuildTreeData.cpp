// The sources' data folder (MuseumServer.h says why it is apart). Compiled on
// its own, never in a batch: the library's member that holds it must hold
// nothing else.
#include "MuseumServer.h"

namespace museumserver {

QString buildTreeDataDir() { return QStringLiteral(MUSEUM_SERVER_DATA_DIR); }

} // namespace museumserver
