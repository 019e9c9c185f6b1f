#pragma once

#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/View.h"

#include <QString>

#include <array>
#include <vector>

namespace platform {

// A whole number shown on a row of split-flap digit cards, as station boards
// show times. Each card is a picture of the set it is made with
// ("<set>_<digit>.png", one per digit 0 to 9) stretched over an equal share
// of the view's width. A new value flips the cards that change: forward (the
// upper half falls down) or, when the value goes down and reverse flipping is
// allowed, backward (the lower half rises). Used by the stopwatch of the
// treasure hunt and by the booking countdowns.
class FlipNumberView : public View {
public:
    FlipNumberView(int digitCount, QString imageBundleName, const QRectF& frame = {});

    int digitCount() const { return int(digits_.size()); }
    QString imageBundleName() const { return imageBundleName_; }
    static QString digitImageName(const QString& imageBundleName, int digit);

    // Allowed unless switched off; when off, every change flips forward.
    bool reverseFlippingAllowed() const { return reverseFlippingAllowed_; }
    void setReverseFlippingAllowed(bool allowed) { reverseFlippingAllowed_ = allowed; }

    // The number shown: what was set, modulo 10 to the digit count; below 0
    // shows 0.
    qint64 value() const { return value_; }
    qint64 maximumValue() const;
    void setValue(qint64 value, bool animated = false);

    enum class FlipDirection { None, Forward, Backward };
    // The flip under way, None when the cards stand still.
    FlipDirection flipDirection() const;
    // A flip shows kFlipSteps pictures over kFlipDuration, the first as the
    // value is set and the others on a shared beat: a flap falls in a few
    // pictures as a split-flap board's does, and a row of counters flipping
    // every second wakes the program a few times a second rather than at
    // every frame.
    static constexpr double kFlipDuration = 0.25;
    static constexpr int kFlipSteps = 5;
    ~FlipNumberView() override;

    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QRectF cardRect(int index) const;
    void drawCard(QPainter& painter, int index, double progress) const;
    // How far the flip under way has come (0 to 1) at its last step, or -1
    // without one.
    double flipProgress() const;
    void scheduleFlipStep(int step);
    // Repaints the cards that the flip under way turns, and only them.
    void displayFlippingCards();
    void endFlip();

    QString imageBundleName_;
    std::array<Image, 10> pictures_;
    std::array<Image, 10> shadows_;
    std::vector<int> digits_;     // most significant first
    std::vector<int> fromDigits_; // what the flip under way started from
    qint64 value_ = 0;
    bool reverseFlippingAllowed_ = true;
    FlipDirection direction_ = FlipDirection::None;
    double flipStart_ = 0;
    int flipStep_ = 0; // the pictures of the flip shown so far
    Clock::Id flipEvent_ = 0;
};

} // namespace platform
