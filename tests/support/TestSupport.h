#pragma once

#include "platform/Clock.h"

#include <QString>

#include <functional>

namespace testsupport {

// Puts the platform clock in virtual time for the life of the object and
// restores real time afterwards. Pending events of earlier tests are dropped.
class VirtualClock {
public:
    // 2026-03-01 10:00:00 UTC unless told otherwise.
    explicit VirtualClock(double start = 1772359200.0);
    ~VirtualClock();
    void advance(double seconds);
    double now() const;
    // Lets `seconds` go by in steps of a 60th of a second, as the real frame
    // timer would wake, and returns how many frame passes ran meanwhile.
    quint64 framesOver(double seconds);
};

// Processes Qt events until `condition` holds or `timeoutMs` of real time
// passed; returns whether it holds. For waiting on sockets and replies. The
// default is generous: a loaded machine (parallel tests, builds) can take
// seconds for a download and a decode, and a passing wait never waits it out.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

// Waits for what needs both clocks: wall time (a browser page loads by it) and
// virtual time (the animations around it), which moves on a little at each look.
bool waitAdvancing(VirtualClock& clock, const std::function<bool()>& condition, int timeoutMs = 60000);

// Waits until no network reply of the application is running, follow-ups
// started from the answers' hooks included: what the guide sent has then
// reached the museum and been answered.
bool waitForRepliesToEnd(int timeoutMs = 20000);

// The folder that holds this test's files (defaults, archives, caches).
QString storageDir();

// The tests of a suite share a process; before each test the shared main
// drops what the platform layer shares, and runs these steps for what the
// layers above it share. Returns true, to initialise the variable of a header
// that registers a step.
bool addFreshStateStep(std::function<void()> step);
void runFreshStateSteps();

} // namespace testsupport
