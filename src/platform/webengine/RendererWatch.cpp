#include "platform/webengine/RendererWatch.h"

#include "platform/WebURL.h"

#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace webengine {

namespace {

Q_LOGGING_CATEGORY(lcRendererWatch, "museum.platform.web", QtWarningMsg)

struct Watched {
    int holders = 0;
    // The process itself, whatever its number becomes: a renderer that has
    // ended and whose number another process took is never signalled.
    // (pidfd_open and pidfd_send_signal are called through syscall(): Debian
    // 12's C library declares them without C linkage for C++.)
    int pidfd = -1;
    // Without a descriptor: signalled by number, once its start time (since
    // boot) is still the one it had when first watched.
    bool byNumber = false;
    unsigned long long startTime = 0;
    bool ended = false;
};

int openProcess(qint64 pid) { return int(::syscall(SYS_pidfd_open, pid_t(pid), 0)); }

std::atomic<RendererWatch::OpenProcess> s_openProcess = &openProcess;

// Reads /proc/<pid>/<name> into `text`, NUL-terminated; false when it
// cannot, errno saying why (ENOENT: no such process).
bool readProcessFile(qint64 pid, const char* name, char* text, size_t size)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/%s", static_cast<long long>(pid), name);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, text, size - 1);
    const int readError = errno;
    ::close(fd);
    if (got <= 0) {
        errno = got < 0 ? readError : ENOENT;
        return false;
    }
    text[got] = '\0';
    return true;
}

// When `pid` started, in clock ticks since boot (the 22nd field of its
// /proc stat): with its number, what tells a process from another one that
// took the number later. 0 when it cannot be read, errno saying why (ENOENT:
// no such process).
unsigned long long startTimeOf(qint64 pid)
{
    char text[1024];
    if (!readProcessFile(pid, "stat", text, sizeof text))
        return 0;
    // The command's name, in parentheses, may hold spaces and parentheses:
    // the fields are counted from its last ")", which ends field 2, each
    // after a space.
    const char* field = std::strrchr(text, ')');
    for (int number = 3; field && number <= 22; ++number)
        field = std::strchr(field + 1, ' ');
    char* end = nullptr;
    const unsigned long long start = field ? std::strtoull(field + 1, &end, 10) : 0;
    if (start == 0 || end == field + 1) {
        errno = EINVAL;
        return 0;
    }
    return start;
}

// Resident memory of `pid` in MB (0 when it cannot be read: gone).
double residentMB(qint64 pid)
{
    char text[128];
    long long size = 0, resident = 0;
    if (!readProcessFile(pid, "statm", text, sizeof text) || std::sscanf(text, "%lld %lld", &size, &resident) != 2)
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

    void watch(qint64 pid, const QUrl& page)
    {
        QString unheld;
        {
            std::lock_guard lock(mutex_);
            Watched& watched = watched_[pid];
            if (watched.holders++ == 0)
                unheld = hold(pid, watched);
            if (!running_) {
                running_ = true;
                std::thread([this] { run(); }).detach();
            }
            wake_.notify_one();
        }
        if (!unheld.isEmpty())
            qCWarning(lcRendererWatch).noquote()
                << QStringLiteral("the renderer of the page at %1 %2").arg(platform::bareWebAddress(page), unheld);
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
    // Holds `pid` by a process descriptor, or else by its number and start
    // time; what the console is to be told of it (empty: nothing).
    static QString hold(qint64 pid, Watched& watched)
    {
        watched.pidfd = s_openProcess.load()(pid);
        if (watched.pidfd >= 0)
            return {};
        const int refusal = errno;
        // Gone already: nothing to bound, and its end is the engine's to tell.
        if (refusal == ESRCH)
            return {};
        watched.startTime = startTimeOf(pid);
        const int unread = errno;
        watched.byNumber = watched.startTime > 0;
        const QString why = QStringLiteral("pidfd_open: %1").arg(QString::fromLocal8Bit(std::strerror(refusal)));
        if (watched.byNumber)
            // A kernel without process descriptors is no news.
            return refusal == ENOSYS ? QString() : QStringLiteral("cannot be held (%1): watched by its number").arg(why);
        if (unread == ENOENT)
            return {};
        return QStringLiteral("cannot be held (%1) nor told by its start time (%2): its memory is not bounded")
            .arg(why, QString::fromLocal8Bit(std::strerror(unread)));
    }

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
                bool sent = false;
                if (watched.pidfd >= 0)
                    sent = ::syscall(SYS_pidfd_send_signal, watched.pidfd, SIGKILL, nullptr, 0) == 0;
                else if (watched.byNumber && startTimeOf(pid) == watched.startTime)
                    sent = ::kill(pid_t(pid), SIGKILL) == 0;
                // The number is another process's now (or nothing could be
                // sent): the renderer was not ended here.
                if (!sent)
                    endings_.erase(pid);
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

void RendererWatch::watch(qint64 pid, const QUrl& page)
{
    if (pid > 0)
        Watch::shared().watch(pid, page);
}

void RendererWatch::forget(qint64 pid)
{
    if (pid > 0)
        Watch::shared().forget(pid);
}

double RendererWatch::endingOf(qint64 pid) { return Watch::shared().endingOf(pid); }

void RendererWatch::setProcessOpener(OpenProcess open) { s_openProcess = open ? open : &openProcess; }

} // namespace webengine
