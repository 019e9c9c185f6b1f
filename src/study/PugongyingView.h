#pragma once

#include "model/LearnBookItem.h"

#include "platform/View.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Button;
class ImageView;
class Label;
class Timer;
} // namespace platform

// The themed card of one study sheet: a tall top picture and a square button
// under it, both chosen by the theme word in the sheet's name, with the score
// and the time used. Type 0 is the carousel's card, which opens the sheet
// when tapped; type 1 is the score card of the quiz and of the ranking page,
// which shows its own score and time and, in the quiz, counts whole seconds
// while a question is open.
class PugongyingView : public platform::View {
public:
    PugongyingView(const QRectF& frame, qint64 type);
    PugongyingView(const QRectF& frame, qint64 type, qint64 initialScore, qint64 initialTime);
    ~PugongyingView() override;

    qint64 type() const { return type_; }
    LearnBookItemPtr item() const { return item_; }
    // Shows the sheet: its pictures, and its score and time (a type-1 card
    // its own score and time).
    void setItem(const LearnBookItemPtr& item);

    // Called with the sheet when a type-0 card is tapped.
    void setWillShowQuestion(std::function<void(LearnBookItemPtr)> f) { willShowQuestion_ = std::move(f); }

    void plusScore(qint64 points);
    // Stops the clock and takes the seconds off the time shown.
    void minusTime(qint64 seconds);
    // Type 1 only. A period from start to stop counts its whole ticks, and
    // one second when it is stopped before its first tick.
    void startCountTime();
    void stopCountTime();
    bool isCounting() const { return timer_ != nullptr; }
    qint64 currentTime() const { return currentTime_; }

    // A sway of the top picture about its bottom centre; no host starts it.
    void blowFlower();
    void pauseBlowFlower();
    void resumeBlowFlower();
    // Hooks the carousel calls when scrolling ends and begins; nothing to do.
    void startShine() {}
    void stopShine() {}

    // The theme (1 to 10) of a sheet's name, 0 for none.
    static int themeNumber(const QString& name);
    // Seconds as "hh:mm:ss", the hours not capped.
    static QString timeText(qint64 seconds);

    const std::shared_ptr<platform::ImageView>& topImageView() const { return topImageView_; }
    const std::shared_ptr<platform::Button>& bottomButton() const { return bottomButton_; }
    const std::shared_ptr<platform::Label>& scoreLabel() const { return scoreLabel_; }
    const std::shared_ptr<platform::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<platform::Label>& promptLabel() const { return promptLabel_; } // type 0 only
    const std::shared_ptr<platform::Label>& captionLabel() const { return captionLabel_; }

    void onShowDetail();

private:
    void buildViews();
    void showScore(qint64 score);
    void setTime();

    qint64 type_ = 0;
    LearnBookItemPtr item_;
    std::function<void(LearnBookItemPtr)> willShowQuestion_;
    qint64 currentScore_ = 0;
    qint64 currentTime_ = 0;
    bool noTickYet_ = false;
    std::shared_ptr<platform::Timer> timer_;
    double swayStart_ = 0;
    double swayPausedAt_ = -1; // seconds into the sway when paused

    std::shared_ptr<platform::ImageView> topImageView_;
    std::shared_ptr<platform::Button> bottomButton_;
    std::shared_ptr<platform::Label> scoreLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Label> promptLabel_;
    std::shared_ptr<platform::Label> captionLabel_;
};
