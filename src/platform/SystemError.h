#pragma once

#include <QString>

namespace platform {

// The system's own words for an errno value ("No space left on device"), in
// the console's locale: what a line says of a call that failed.
QString systemError(int error);

} // namespace platform
