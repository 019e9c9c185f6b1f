#pragma once

#include <QtGlobal>

#include <functional>

namespace platform {

// Uniformly random unsigned 32-bit numbers, the system's by default. Tests
// put in a source of their own so that what depends on chance (delays,
// sizes) can be foreseen.
quint32 random32();

// Replaces the source; an empty function brings the system's back.
void setRandomSource(std::function<quint32()> source);

} // namespace platform
