#pragma once

#include <functional>

class QNetworkReply;

// The inactivity time-out of every network transfer of the guide. A server
// that accepts the connection and then sends nothing would otherwise hold a
// request, its overlay (which takes every touch on the key window) and any
// batch or picture probe waiting for ever. A transfer that keeps moving bytes
// (a long upload, a film) runs as long as it needs.
//
// It runs on real time, not on platform::Clock: bytes arrive by the wall
// clock, and a test's virtual time must not end transfers that are moving.
namespace transferwatchdog {

// The user-defaults key of the time-out in seconds, and its value when the
// setting is missing or not a positive number.
inline constexpr const char* kRequestTimeoutKey = "RequestTimeout";
inline constexpr double kDefaultRequestTimeout = 20.0;

// The time-out in seconds, read from the settings now.
double requestTimeout();

// Calls `stalled` once when `reply` has moved no bytes (headers, body or
// upload) for requestTimeout() seconds. The watch ends with the reply.
void watch(QNetworkReply* reply, std::function<void()> stalled);

} // namespace transferwatchdog
