/*
 * Replaces getaddrinfo for the whole test program. A lookup of kHost blocks in hold() until a
 * later release, then fails with EAI_NONAME. Every other name is passed on to the next
 * getaddrinfo, found through dlsym. One shared Lookups record, guarded by its mutex and condition
 * variable, counts the waiting lookups and the releases. held, waitUntilHeld and releaseAll read
 * or change that record. A Backstop runs a thread that calls releaseAll if the Backstop is not
 * destroyed within its timeout.
 */
#include "HangingLookup.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

namespace hanginglookup {

namespace {

struct Lookups {
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    // Counts the releases: a lookup waits for the next one after it began.
    unsigned long releases = 0;
};

Lookups& lookups()
{
    // Never destroyed: a lookup's thread may outlive the test program's
    // statics.
    static Lookups* all = new Lookups;
    return *all;
}

int hold()
{
    Lookups& all = lookups();
    std::unique_lock lock(all.mutex);
    ++all.held;
    all.changed.notify_all();
    // The lookup records the release count at entry and waits for it to change. If releases is 2
    // when it starts, it leaves on the third release, so a release made before it began never lets
    // it through.
    const unsigned long generation = all.releases;
    all.changed.wait(lock, [&] { return all.releases != generation; });
    --all.held;
    all.changed.notify_all();
    return EAI_NONAME;
}

} // namespace

int held()
{
    std::lock_guard lock(lookups().mutex);
    return lookups().held;
}

bool waitUntilHeld(int count, int timeoutMs)
{
    Lookups& all = lookups();
    std::unique_lock lock(all.mutex);
    return all.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return all.held >= count; });
}

bool releaseAll(int timeoutMs)
{
    Lookups& all = lookups();
    std::unique_lock lock(all.mutex);
    ++all.releases;
    all.changed.notify_all();
    // Returns false if some lookup has not left hold() within the timeout.
    return all.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return all.held == 0; });
}

struct Backstop::Private {
    std::mutex mutex;
    std::condition_variable over;
    bool ending = false;
    bool fired = false;
    std::thread thread;
};

Backstop::Backstop(int timeoutMs)
    : d(new Private)
{
    // The thread waits for the destructor to set ending. If the timeout passes first, it marks
    // fired and releases the lookups. It unlocks before releaseAll because that call can wait up
    // to its own timeout, and the destructor and fired() would otherwise block on d->mutex
    // meanwhile.
    d->thread = std::thread([this, timeoutMs] {
        std::unique_lock lock(d->mutex);
        if (!d->over.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return d->ending; })) {
            d->fired = true;
            lock.unlock();
            releaseAll();
        }
    });
}

Backstop::~Backstop()
{
    {
        std::lock_guard lock(d->mutex);
        d->ending = true;
    }
    d->over.notify_all();
    // The thread uses d, so it must be joined before d is deleted.
    d->thread.join();
    delete d;
}

bool Backstop::fired() const
{
    std::lock_guard lock(d->mutex);
    return d->fired;
}

} // namespace hanginglookup

// Found before the C library's by every library of the program, libcurl's
// resolver thread among them.
extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const struct addrinfo* __restrict hints, struct addrinfo** __restrict result) __THROW
{
    if (node && std::strcmp(node, hanginglookup::kHost) == 0) {
        return hanginglookup::hold();
    }
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // RTLD_NEXT finds the next getaddrinfo after this one in lookup order. The static local
    // resolves it only once.
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, result);
}
