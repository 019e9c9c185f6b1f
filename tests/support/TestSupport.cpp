#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <vector>

namespace testsupport {

VirtualClock::VirtualClock(double start) { platform::Clock::shared().setVirtual(true, start); }

VirtualClock::~VirtualClock() { platform::Clock::shared().setVirtual(false); }

void VirtualClock::advance(double seconds) { platform::Clock::shared().advance(seconds); }

double VirtualClock::now() const { return platform::Clock::shared().now(); }

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!condition()) {
            QCoreApplication::sendPostedEvents();
            QThread::yieldCurrentThread();
        }
    }
    return true;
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
