#pragma once

#include "platform/Clock.h"
#include "platform/FlipNumberView.h"
#include "platform/View.h"

#include <QString>

#include <memory>

// How long the visitor has been hunting, as hours, minutes and seconds on
// three two-digit flip displays. The start time lives in the user defaults
// ("StopwatchStartDate"), so the time goes on while no stopwatch is shown and
// across restarts: a stopwatch made while one is stored runs at once. The
// treasure-hunt screen owns the one stopwatch and decides when it starts and
// stops.
class StopwatchView : public platform::View {
public:
    StopwatchView(const QRectF& frame, const QString& imageBundleName);
    ~StopwatchView() override;

    // Keeps a stored start time (else takes now and stores it) and ticks
    // every second from now on, showing the right time at once.
    void start();
    // Forgets the start time; the digits keep what they show.
    void stop();
    // Shows the time elapsed since the start.
    void updateTime();

    bool isRunning() const { return timer_ != nullptr; }
    const std::shared_ptr<platform::FlipNumberView>& hourView() const { return hourView_; }
    const std::shared_ptr<platform::FlipNumberView>& minuteView() const { return minuteView_; }
    const std::shared_ptr<platform::FlipNumberView>& secondView() const { return secondView_; }

    static constexpr const char* kStartDateKey = "StopwatchStartDate";

private:
    std::shared_ptr<platform::FlipNumberView> hourView_;
    std::shared_ptr<platform::FlipNumberView> minuteView_;
    std::shared_ptr<platform::FlipNumberView> secondView_;
    double startTime_ = 0;
    std::shared_ptr<platform::Timer> timer_;
};
