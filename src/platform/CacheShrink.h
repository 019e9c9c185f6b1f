#pragma once

#include <QtGlobal>

#include <algorithm>

namespace platform {

// Lets a QCache keep its least recently used objects up to `bytes` of cost
// only, its own bound staying as it was: QCache trims to a lower bound at
// once, oldest first, and has no other way to do it.
template <class Cache> void shrinkCacheTo(Cache& cache, qint64 bytes)
{
    if (cache.totalCost() <= bytes)
        return;
    const qint64 limit = cache.maxCost();
    cache.setMaxCost(std::max<qint64>(0, bytes));
    cache.setMaxCost(limit);
}

} // namespace platform
