/*
 * Registers thread pools that are never deleted and waits for them when the application object
 * goes. The first pool made installs a post routine, which sets each given closing flag and then
 * waits for every pool, the last made first.
 */
#include "platform/LastingPool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mutex>
#include <vector>

namespace platform {

namespace {

struct LastingPool {
    QThreadPool* pool;
    std::atomic<bool>* closing;
};

std::mutex& lastingPoolsLock()
{
    // Never freed, so the lock outlives static destruction at exit.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

std::vector<LastingPool>& lastingPools()
{
    static auto* const pools = new std::vector<LastingPool>;
    return *pools;
}

// Every pool's long work is told first, so that the pools end together
// rather than one after the other.
void waitForLastingPools()
{
    std::vector<LastingPool> pools;
    {
        const std::lock_guard<std::mutex> hold(lastingPoolsLock());
        // Copied under the lock, so the waits below run without holding it.
        pools = lastingPools();
    }
    for (const LastingPool& lasting : pools) {
        if (lasting.closing) {
            *lasting.closing = true;
        }
    }
    for (auto it = pools.rbegin(); it != pools.rend(); ++it) {
        it->pool->waitForDone();
    }
}

} // namespace

QThreadPool* makeLastingPool(const QString& name, int threads, std::atomic<bool>* closing)
{
    auto* pool = new QThreadPool;
    pool->setObjectName(name);
    pool->setMaxThreadCount(threads);
    const std::lock_guard<std::mutex> hold(lastingPoolsLock());
    // Only the first registration adds the routine, so it runs once however many pools exist.
    if (lastingPools().empty()) {
        qAddPostRoutine(waitForLastingPools);
    }
    lastingPools().push_back({pool, closing});
    return pool;
}

} // namespace platform
