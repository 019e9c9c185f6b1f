#include "platform/StorageThread.h"

#include "platform/LastingPool.h"

#include <QThreadPool>

#include <atomic>
#include <deque>
#include <mutex>

namespace platform {

namespace {

std::atomic<bool> storageClosing{false};

QThreadPool& storagePool()
{
    static QThreadPool* const pool = makeLastingPool(QStringLiteral("storage"), 1, &storageClosing);
    return *pool;
}

// What runFirst was handed, in order. Never destroyed, as the pool.
std::mutex& firstWorkLock()
{
    static auto* const lock = new std::mutex;
    return *lock;
}

std::deque<std::function<void()>>& firstWork()
{
    static auto* const queue = new std::deque<std::function<void()>>;
    return *queue;
}

// On the storage thread alone (its one thread): whoever takes an item runs
// it, so each runs once, in order.
void runFirstWork()
{
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard<std::mutex> hold(firstWorkLock());
            if (firstWork().empty()) {
                return;
            }
            work = std::move(firstWork().front());
            firstWork().pop_front();
        }
        work();
    }
}

} // namespace

void StorageThread::run(std::function<void()> work) { storagePool().start(std::move(work)); }

void StorageThread::runFirst(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> hold(firstWorkLock());
        firstWork().push_back(std::move(work));
    }
    // Ahead of what waits in the pool's queue; the work under way takes it
    // at its next file.
    storagePool().start(runFirstWork, 1);
}

bool StorageThread::keepGoing()
{
    runFirstWork();
    return !storageClosing;
}

void StorageThread::waitForWork() { storagePool().waitForDone(); }

bool StorageThread::closing() { return storageClosing; }

} // namespace platform
