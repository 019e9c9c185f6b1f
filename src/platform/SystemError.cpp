/*
 * Turns an errno value into strerror's text, decoded as local 8-bit.
 */
#include "platform/SystemError.h"

#include <cstring>

namespace platform {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace platform
