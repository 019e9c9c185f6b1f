// Turns four of the platform's tuning knobs off from outside, to measure
// what each buys on another machine without building the guide again
// (docs/performance-knobs.md). Preloaded into a benchmark or the guide:
//   LD_PRELOAD=build/bench/libknobs_off.so KNOB_OFF=pages,arenas,mapped,pool build/bench/map_bench launch
// names the knobs to turn off:
//   pages   the pages asked for before a fill (madvise MADV_POPULATE_WRITE
//           fails, as on a kernel before 5.14)
//   arenas  the bound of two heap arenas (mallopt M_ARENA_MAX is ignored)
//   mapped  the fixed bound of blocks mapped alone (mallopt M_MMAP_THRESHOLD
//           is ignored: glibc's moving bound)
//   pool    the global thread pool's one thread (its size is left to Qt)
// Each call is passed on unchanged unless its knob is named.
#include <QThreadPool>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>

namespace {

bool turnedOff(const char* knob)
{
    const char* names = std::getenv("KNOB_OFF");
    return names && std::strstr(names, knob);
}

template <class Function> Function next(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" int madvise(void* address, size_t length, int advice)
{
    static const auto real = next<int (*)(void*, size_t, int)>("madvise");
#ifdef MADV_POPULATE_WRITE
    if (advice == MADV_POPULATE_WRITE && turnedOff("pages")) {
        errno = EINVAL;
        return -1;
    }
#endif
    return real(address, length, advice);
}

extern "C" int mallopt(int parameter, int value)
{
    static const auto real = next<int (*)(int, int)>("mallopt");
    if (parameter == M_ARENA_MAX && turnedOff("arenas"))
        return 1;
    if (parameter == M_MMAP_THRESHOLD && turnedOff("mapped"))
        return 1;
    return real(parameter, value);
}

void QThreadPool::setMaxThreadCount(int threads)
{
    static const auto real = next<void (*)(QThreadPool*, int)>("_ZN11QThreadPool17setMaxThreadCountEi");
    if (this == QThreadPool::globalInstance() && turnedOff("pool"))
        return;
    real(this, threads);
}
