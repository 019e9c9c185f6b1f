#include "platform/webengine/RendererWatch.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace webengine {

namespace {

struct Watched {
    int holders = 0;
    // The process itself, whatever its number becomes: a renderer that has
    // ended and whose number another process took is never signalled.
    // (pidfd_open and pidfd_send_signal are called through syscall(): Debian
    // 12's C library declares them without C linkage for C++.)
    int pidfd = -1;
    // A kernel without process descriptors: signalled by number.
    bool byNumber = false;
    bool ended = false;
};

// Resident memory of `pid` in MB (0 when it cannot be read: gone).
double residentMB(qint64 pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/statm", static_cast<long long>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long long size = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return 0;
    static const double pageMB = double(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
    return double(resident) * pageMB;
}

class Watch {
public:
    static Watch& shared()
    {
        // Never destroyed, and its thread never joined: pages may still be
        // torn down while the application ends.
        static Watch* watch = new Watch;
        return *watch;
    }

    void watch(qint64 pid)
    {
        std::lock_guard lock(mutex_);
        Watched& watched = watched_[pid];
        if (watched.holders++ == 0) {
            watched.pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
            watched.byNumber = watched.pidfd < 0 && errno == ENOSYS;
        }
        if (!running_) {
            running_ = true;
            std::thread([this] { run(); }).detach();
        }
        wake_.notify_one();
    }

    void forget(qint64 pid)
    {
        std::lock_guard lock(mutex_);
        const auto it = watched_.find(pid);
        if (it == watched_.end() || --it->second.holders > 0)
            return;
        if (it->second.pidfd >= 0)
            ::close(it->second.pidfd);
        watched_.erase(it);
        endings_.erase(pid);
    }

    double endingOf(qint64 pid)
    {
        std::lock_guard lock(mutex_);
        const auto it = endings_.find(pid);
        return it == endings_.end() ? 0 : it->second;
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !watched_.empty(); });
            for (auto& [pid, watched] : watched_) {
                if (watched.ended)
                    continue;
                const double mb = residentMB(pid);
                if (mb <= RendererWatch::kLimitMB)
                    continue;
                // Told before the signal, so that the page finds it whenever
                // the engine reports the end.
                watched.ended = true;
                endings_[pid] = mb;
                if (watched.pidfd >= 0)
                    ::syscall(SYS_pidfd_send_signal, watched.pidfd, SIGKILL, nullptr, 0);
                else if (watched.byNumber)
                    ::kill(pid_t(pid), SIGKILL);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(RendererWatch::kPollMs));
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<qint64, Watched> watched_;
    std::map<qint64, double> endings_;
    bool running_ = false;
};

} // namespace

void RendererWatch::watch(qint64 pid)
{
    if (pid > 0)
        Watch::shared().watch(pid);
}

void RendererWatch::forget(qint64 pid)
{
    if (pid > 0)
        Watch::shared().forget(pid);
}

double RendererWatch::endingOf(qint64 pid) { return Watch::shared().endingOf(pid); }

} // namespace webengine
