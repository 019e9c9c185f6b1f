// The watch on the pages' renderers where it cannot hold a renderer by a
// process descriptor, tried on child processes of the test's own.
#include "ConsoleCapture.h"
#include "TestSupport.h"

#include "platform/webengine/RendererWatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using webengine::RendererWatch;

namespace {

// A child process holding `mb` of resident memory until it is ended (or the
// test's process ends).
class Child {
public:
    explicit Child(qint64 mb)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (mb > 0) {
                const size_t bytes = size_t(mb) << 20;
                void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (block != MAP_FAILED)
                    std::memset(block, 1, bytes);
            }
            for (;;)
                ::pause();
        }
    }
    ~Child() { end(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    qint64 pid() const { return pid_; }
    // Whether it has ended, and by which signal (0: none yet).
    int endedBy()
    {
        if (status_ < 0 && pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        return status_ < 0 ? 0 : status_;
    }
    void end()
    {
        if (pid_ <= 0 || status_ >= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

int s_refusal = 0;
int refuseToOpen(qint64)
{
    errno = s_refusal;
    return -1;
}

// Makes pidfd_open fail with `error` for the life of the object.
class RefusedDescriptors {
public:
    explicit RefusedDescriptors(int error)
    {
        s_refusal = error;
        RendererWatch::setProcessOpener(&refuseToOpen);
    }
    ~RefusedDescriptors() { RendererWatch::setProcessOpener(nullptr); }
};

std::vector<std::string> warnings(const testsupport::ConsoleCapture& console)
{
    return console.warnings(QStringLiteral("museum.platform.web"));
}

const QUrl kPage(QStringLiteral("http://museum.example/wiki/Article?token=secret"));

} // namespace

// A renderer that cannot be held by a descriptor is one line, naming the page
// bare of its query, and is watched by its number: past the bound it is
// ended all the same. A kernel without descriptors is no news.
TEST(RendererWatchTest, ARendererThatCannotBeHeldIsOneLineAndWatchedByItsNumber)
{
    const struct {
        const char* name;
        int error;
        bool said;
    } cases[] = {{"EPERM", EPERM, true}, {"EMFILE", EMFILE, true}, {"ENOSYS", ENOSYS, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Child child(0);
        testsupport::ConsoleCapture console;
        {
            RefusedDescriptors refused(c.error);
            RendererWatch::watch(child.pid(), kPage);
            RendererWatch::watch(child.pid(), kPage); // a second page on the same renderer
        }
        if (c.said) {
            EXPECT_THAT(warnings(console),
                        ::testing::ElementsAre(::testing::AllOf(
                            ::testing::HasSubstr("the renderer of the page at http://museum.example/wiki/Article "),
                            ::testing::HasSubstr(std::strerror(c.error)), ::testing::HasSubstr("watched by its number"))));
        } else {
            EXPECT_THAT(warnings(console), ::testing::IsEmpty());
        }
        EXPECT_THAT(warnings(console), ::testing::Each(::testing::Not(::testing::HasSubstr("secret"))));
        RendererWatch::forget(child.pid());
        RendererWatch::forget(child.pid());
        EXPECT_EQ(child.endedBy(), 0);
    }

    // Past the bound.
    Child large(qint64(RendererWatch::kLimitMB) + 24);
    testsupport::ConsoleCapture console;
    {
        RefusedDescriptors refused(EPERM);
        RendererWatch::watch(large.pid(), kPage);
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return large.endedBy() != 0; }, 60000));
    EXPECT_EQ(large.endedBy(), SIGKILL);
    EXPECT_GT(RendererWatch::endingOf(large.pid()), RendererWatch::kLimitMB);
    EXPECT_EQ(warnings(console).size(), 1u);
    RendererWatch::forget(large.pid());
}

// A renderer already gone has nothing to bound: no line (the engine tells its
// end), whether the kernel or the watch's reading of it says so.
TEST(RendererWatchTest, ARendererAlreadyGoneIsNoLine)
{
    Child gone(0);
    const qint64 pid = gone.pid();
    gone.end();
    testsupport::ConsoleCapture console;
    RendererWatch::watch(pid, kPage);
    RendererWatch::forget(pid);
    {
        RefusedDescriptors refused(EPERM);
        RendererWatch::watch(pid, kPage);
    }
    RendererWatch::forget(pid);
    EXPECT_THAT(warnings(console), ::testing::IsEmpty());
}
