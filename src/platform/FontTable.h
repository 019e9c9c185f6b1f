#pragma once

#include <QStringList>

namespace platform {

// Every design name the font table maps (see Font): the faces a machine must
// have installed for the screens to measure and draw as designed.
QStringList fontTableNames();

} // namespace platform
