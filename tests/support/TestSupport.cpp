/*
 * Implements the helpers that drive the shared platform clock, wait on Qt's event loop and wind
 * down work a test left running. VirtualClock forwards every call to platform::Clock::shared(), so
 * any two instances act on one clock. waitAdvancing and waitForRepliesToEnd build on waitFor by
 * folding a clock step or a flush of posted events into the condition. Fresh-state steps collect
 * in a function-local static vector that is built on first use, so headers can register steps
 * during static initialisation in any order.
 */
#include "TestSupport.h"
#include "EndOfTest.h"

#include "platform/ProgressHUD.h"
#include "service/Transfer.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testsupport {

VirtualClock::VirtualClock(double start) { platform::Clock::shared().setVirtual(true, start); }

VirtualClock::~VirtualClock() { platform::Clock::shared().setVirtual(false); }

void VirtualClock::advance(double seconds) { platform::Clock::shared().advance(seconds); }

double VirtualClock::now() const { return platform::Clock::shared().now(); }

quint64 VirtualClock::framesOver(double seconds)
{
    platform::Clock& clock = platform::Clock::shared();
    const quint64 before = clock.framePasses();
    // Sixty steps per second, rounded: framesOver(0.5) advances 30 times by 1/60. A span under
    // 1/120 s, or a negative one, takes no step and returns 0.
    for (long step = std::lround(seconds * 60); step > 0; --step)
        clock.advance(1.0 / 60);
    return clock.framePasses() - before;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            // Checked once more after the deadline, so a condition that came true during the last
            // round still counts.
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Only while still false are posted events flushed and the thread yielded, giving other
        // threads a turn before the next look.
        if (!condition()) {
            QCoreApplication::sendPostedEvents();
            QThread::yieldCurrentThread();
        }
    }
    return true;
}

void endOutstandingWork()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    // A failure's hooks may post more (or start a follow-up request): a few
    // rounds end those too.
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        if (Transfer::runningCount() == 0)
            break;
        Transfer::cancelAll();
    }
    QCoreApplication::sendPostedEvents();
    if (platform::Window* key = platform::Window::keyWindow()) {
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(key))
            hud->removeFromSuperview();
    }
}

bool waitAdvancing(VirtualClock& clock, const std::function<bool()>& condition, int timeoutMs)
{
    return waitFor(
        [&] {
            // Virtual time moves 0.05 s per look, so how far it gets depends on how often the
            // condition is checked, not on wall time.
            clock.advance(0.05);
            return condition();
        },
        timeoutMs);
}

bool waitForRepliesToEnd(int timeoutMs)
{
    return waitFor(
        [] {
            QCoreApplication::sendPostedEvents();
            return Transfer::runningCount() == 0;
        },
        timeoutMs);
}

QString storageDir() { return qEnvironmentVariable("MUSEUM_STORAGE_DIR"); }

namespace {

std::vector<std::function<void()>>& freshStateSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

} // namespace

bool addFreshStateStep(std::function<void()> step)
{
    freshStateSteps().push_back(std::move(step));
    return true;
}

void runFreshStateSteps()
{
    for (const auto& step : freshStateSteps()) {
        step();
    }
}

} // namespace testsupport
