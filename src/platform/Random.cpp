/*
 * Hands out random 32-bit numbers from a replaceable source kept in a function-local static,
 * falling back to Qt's global generator while that source is empty.
 */
#include "platform/Random.h"

#include <QRandomGenerator>

namespace platform {

namespace {
std::function<quint32()>& source()
{
    static std::function<quint32()> s;
    return s;
}
} // namespace

quint32 random32()
{
    if (const auto& s = source()) {
        return s();
    }
    return QRandomGenerator::global()->generate();
}

void setRandomSource(std::function<quint32()> s) { source() = std::move(s); }

} // namespace platform
