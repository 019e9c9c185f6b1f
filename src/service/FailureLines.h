#pragma once

#include <QLoggingCategory>
#include <QString>

// The rule of the console's failure lines, one for every line the requests
// and their transfers say of a failure of the network or the server (a
// request that failed, an answer refused, a redirect refused, a body cut at
// its bound, an answer that could not be read): a failure said again within
// kSaidAgainAfter seconds of its line is not said again. A request asked
// every few seconds of a broken server (the map's bookings, a floor's
// points asked by two screens at once) is then a line a minute, not a line
// a try. Pictures keep a rule of their own, stricter: one line for an
// address in the run (platform::warnPictureOnce).
//
// The time is the platform clock's (virtual in tests, so that the minute is
// passed exactly); a clock set back counts as one past the minute. Main
// thread only.
namespace failurelines {

inline constexpr double kSaidAgainAfter = 60.0;

// Says `line`, a warning of `category`, unless the same line of the same
// category was said within kSaidAgainAfter. `ofTheMoment` is the part of
// the line in the network layer's own words: its figures change from one
// try to the next ("after 10 ms", "with 90 bytes remaining") while the
// failure stays the same, and they are set aside in telling one failure
// from another. The rest of the line (the address, an HTTP status) counts
// as it is.
void sayOnceAMinute(QMessageLogger::CategoryFunction category, const QString& line,
                    const QString& ofTheMoment = QString());

// Forgets which failures were said (tests).
void forget();

} // namespace failurelines
