#pragma once

#include "model/Value.h"

#include "platform/Label.h"
#include "platform/View.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

// The small square badge of one question in the quiz's row: the points
// scored on the question and the minutes and seconds spent on it. It counts
// whole seconds while the visitor works on the question, marks itself as the
// row's selected badge, and tells its owner when it is tapped.
class ScoreView : public platform::View {
public:
    // The score shows as given (0 without one); the time shows the given
    // seconds (0 for no number) and the clock does not run yet.
    ScoreView(const QRectF& frame, const model::Value& score, const QString& time);
    ~ScoreView() override;

    // Seconds shown while the clock is in use.
    qint64 count() const { return count_; }
    bool isCounting() const { return timer_ != nullptr; }
    void setDidTap(std::function<void(ScoreView&)> f) { didTap_ = std::move(f); }

    // From 0; callers start only a stopped badge.
    void startCountTime();
    // Stops and discards the count: score 0, time 00:00.
    void stopCountTime();
    // Stops and keeps the count, at least one second: the time of an answer.
    qint64 countWithStopCountTime();
    // One tick.
    void setTime();
    // The only selected badge among its siblings.
    void setSelected();
    bool isSelected() const { return selected_; }
    // Shows a recorded score; nothing for none.
    void reSetScore(const model::Value& score);
    // Shows a recorded time without touching the count; nothing for an empty text.
    void reSetTime(const QString& time);

    const std::shared_ptr<platform::Label>& scoreLabel() const { return scoreLabel_; }
    const std::shared_ptr<platform::Label>& timeLabel() const { return timeLabel_; }

    // Seconds as "mm:ss", the minutes not capped.
    static QString timeText(qint64 seconds);

private:
    void showScore(qint64 score);
    void showTime(qint64 seconds);
    void stopClock();
    void setSelectedLook(bool selected);

    qint64 count_ = 0;
    bool selected_ = false;
    std::function<void(ScoreView&)> didTap_;
    std::shared_ptr<platform::Timer> timer_;
    std::shared_ptr<platform::Label> scoreLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
};
