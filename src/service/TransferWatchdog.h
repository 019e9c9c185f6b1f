#pragma once

#include <functional>
#include <memory>

// The inactivity time-out of every network transfer of the guide. A server
// that accepts the connection and then sends nothing would otherwise hold a
// request, its overlay (which takes every touch on the key window) and any
// batch or picture probe waiting for ever. A transfer that keeps moving bytes
// (a long upload, a film) runs as long as it needs.
//
// It runs on real time (a monotonic clock), not on platform::Clock: bytes
// arrive by the wall clock, and a test's virtual time, which its waits move
// on faster than real time, must not end transfers still on their way.
//
// Quiet time is counted by the event loop, in steps of a quarter of the
// time-out. A step that comes late, because the process was not scheduled (a
// loaded machine) or its main thread was busy, counts as one step and a half
// at most: bytes that arrived meanwhile may still wait in the event queue
// behind the timer, and the sender may have stood still with us. A time-out
// about to fire first lets the events already queued be handled, so a byte
// delivered just before it keeps the transfer alive. So a transfer is cut
// only after the full time-out of quiet while the program itself ran.
namespace transferwatchdog {

// The user-defaults key of the time-out in seconds, and its value when the
// setting is missing or not a positive number.
inline constexpr const char* kRequestTimeoutKey = "RequestTimeout";
inline constexpr double kDefaultRequestTimeout = 20.0;
// The time-outs a keeper may set. Below a second a request to a real server
// fails before it is answered; past ten minutes a screen's overlay holds
// every tap for as long, and an answer's deadline (three time-outs) for half
// an hour.
inline constexpr double kShortestRequestTimeout = 1.0;
inline constexpr double kLongestRequestTimeout = 600.0;

// The time-out in seconds, read from the settings now. A positive setting
// outside the range gives the range's nearest end, one that is no positive
// number (0, -5, text) the default; either is one console line of
// "museum.settings" naming the setting and its value, the first time that
// value is read.
double requestTimeout();
// Tests of the transfers' own timing run time-outs far shorter than a
// keeper may set: while allowed, a positive time-out under the range is
// taken as it is.
void allowShortTimeoutsForTesting(bool allow);

// Watches one exchange from its construction: calls `stalled` once, from the
// event loop, when moved() has not been called for `seconds`. The watch may
// be destroyed in `stalled`; once destroyed or stopped it calls nothing.
class Watch {
public:
    Watch(double seconds, std::function<void()> stalled);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // A byte moved, either way (headers, body, upload).
    void moved();
    // Calls `past` once, from the event loop, `seconds` from now, whatever
    // moved meanwhile (a download that trickles without end).
    void setDeadline(double seconds, std::function<void()> past);
    void stop();

private:
    class Private;
    Private* d;
};

} // namespace transferwatchdog
