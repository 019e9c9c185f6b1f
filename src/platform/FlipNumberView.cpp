#include "platform/FlipNumberView.h"

#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/PaintedArea.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// The picture in black, its alpha kept: drawn over the picture with some
// opacity it darkens the card and nothing around it.
Image shadowOf(const Image& picture)
{
    QImage dark = picture.qimage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (dark.isNull()) {
        return {};
    }
    QPainter painter(&dark);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(dark.rect(), Qt::black);
    painter.end();
    return Image::fromQImage(dark, picture.scale());
}

// One half of a card's picture, folded about the card's middle line to
// `scaleY` of its height (1 flat, 0 edge-on) and darkened by `shade`.
void drawHalf(QPainter& painter, const Image& picture, const Image& shadow, const QRectF& card, bool upper,
              double scaleY, double shade)
{
    if (scaleY <= 0.001) {
        return;
    }
    const double middle = card.center().y();
    const QRectF half(card.left(), upper ? card.top() : middle, card.width(), card.height() / 2);
    painter.save();
    QTransform fold;
    fold.translate(0, middle);
    fold.scale(1, scaleY);
    fold.translate(0, -middle);
    painter.setTransform(fold, true);
    painter.setClipRect(half, Qt::IntersectClip);
    picture.draw(painter, card);
    if (shade > 0) {
        painter.setOpacity(painter.opacity() * std::min(1.0, shade));
        shadow.draw(painter, card);
    }
    painter.restore();
}

} // namespace

FlipNumberView::FlipNumberView(int digitCount, QString imageBundleName, const QRectF& frame)
    : View(frame)
    , imageBundleName_(std::move(imageBundleName))
    , digits_(std::size_t(std::clamp(digitCount, 1, 18)), 0)
{
    for (int digit = 0; digit < 10; ++digit) {
        pictures_[std::size_t(digit)] = Image::named(digitImageName(imageBundleName_, digit));
        shadows_[std::size_t(digit)] = shadowOf(pictures_[std::size_t(digit)]);
    }
}

QString FlipNumberView::digitImageName(const QString& imageBundleName, int digit)
{
    return QStringLiteral("%1_%2.png").arg(imageBundleName).arg(digit);
}

qint64 FlipNumberView::maximumValue() const
{
    qint64 limit = 1;
    for (std::size_t i = 0; i < digits_.size(); ++i) {
        limit *= 10;
    }
    return limit - 1;
}

void FlipNumberView::setValue(qint64 value, bool animated)
{
    const qint64 shown = std::max<qint64>(0, value) % (maximumValue() + 1);
    std::vector<int> next(digits_.size());
    qint64 rest = shown;
    for (auto it = next.rbegin(); it != next.rend(); ++it) {
        *it = int(rest % 10);
        rest /= 10;
    }
    const qint64 previous = value_;
    value_ = shown;
    if (!animated) {
        // Whatever flips stops; the cards show the value at once.
        const bool flipping = flipProgress() >= 0;
        endFlip();
        if (next != digits_ || flipping) {
            digits_ = std::move(next);
            setNeedsDisplay();
        }
        return;
    }
    if (next == digits_) {
        return; // the same cards: nothing to turn or to draw again
    }
    // A flip cut short by the next one leaves the cards to it: what it
    // turned shows at once.
    if (flipProgress() >= 0) {
        setNeedsDisplay();
    }
    Clock::shared().cancel(flipEvent_);
    direction_ = shown < previous && reverseFlippingAllowed_ ? FlipDirection::Backward : FlipDirection::Forward;
    fromDigits_ = std::move(digits_);
    digits_ = std::move(next);
    flipStart_ = Clock::shared().now();
    // The first picture at once: the flap has hardly moved in it, and a
    // counter set every second then wakes the program only for the beats that
    // follow, not once more to begin its flip.
    flipStep_ = 1;
    displayFlippingCards();
    scheduleFlipStep(2);
}

FlipNumberView::~FlipNumberView() { Clock::shared().cancel(flipEvent_); }

FlipNumberView::FlipDirection FlipNumberView::flipDirection() const
{
    return flipProgress() >= 0 ? direction_ : FlipDirection::None;
}

double FlipNumberView::flipProgress() const
{
    if (direction_ == FlipDirection::None) {
        return -1;
    }
    return TimingFunction::easeIn().valueAt(double(flipStep_) / kFlipSteps);
}

void FlipNumberView::scheduleFlipStep(int step)
{
    // The steps fall on a beat the counters share, on whole milliseconds as
    // the clock reads: counters set within one beat wake the program together.
    // Step n shows from the n-th beat after the start (the first one, shown
    // at the start, until the second beat).
    const qint64 beat = qRound64(1000 * kFlipDuration / kFlipSteps);
    const qint64 first = (qint64(std::floor(flipStart_ * 1000)) / beat + 1) * beat;
    const double at = double(first + beat * (step - 1)) / 1000.0;
    flipEvent_ = Clock::shared().schedule(at, [this, step] {
        flipEvent_ = 0;
        flipStep_ = step;
        displayFlippingCards();
        if (step < kFlipSteps) {
            scheduleFlipStep(step + 1);
        } else {
            endFlip();
        }
    });
}

void FlipNumberView::displayFlippingCards()
{
    for (std::size_t i = 0; i < digits_.size() && i < fromDigits_.size(); ++i) {
        if (fromDigits_[i] != digits_[i]) {
            setNeedsDisplayInRect(cardRect(int(i)));
        }
    }
}

void FlipNumberView::endFlip()
{
    Clock::shared().cancel(flipEvent_);
    flipEvent_ = 0;
    direction_ = FlipDirection::None;
    fromDigits_.clear();
}

QRectF FlipNumberView::cardRect(int index) const
{
    const QRectF b = bounds();
    const double width = b.width() / double(digits_.size());
    return {b.left() + index * width, b.top(), width, b.height()};
}

void FlipNumberView::draw(QPainter& painter, const QRectF& rect)
{
    const QRectF painted = paintedPart(painter, rect);
    const double progress = flipProgress();
    for (int i = 0; i < digitCount(); ++i) {
        // A flip repaints its turning card alone.
        if (cardRect(i).intersects(painted)) {
            drawCard(painter, i, progress);
        }
    }
}

void FlipNumberView::drawCard(QPainter& painter, int index, double progress) const
{
    const QRectF card = cardRect(index);
    const std::size_t i = std::size_t(index);
    if (progress < 0 || fromDigits_.size() != digits_.size() || fromDigits_[i] == digits_[i]) {
        pictures_[std::size_t(digits_[i])].draw(painter, card);
        return;
    }
    const auto to = std::size_t(digits_[i]);
    const auto from = std::size_t(fromDigits_[i]);
    // The moving flap stands edge-on at the half: before it the old half
    // folds towards the middle, after it the new half unfolds from there.
    const double fold = std::cos(std::numbers::pi * std::clamp(progress, 0.0, 1.0));
    const double shade = 0.35 * (1.0 - std::abs(fold));
    const bool forward = direction_ != FlipDirection::Backward;
    // Behind the flap: the new half it uncovers and the old half it will cover.
    auto half = [&](std::size_t digit, bool upper, double scaleY, double darken) {
        drawHalf(painter, pictures_[digit], shadows_[digit], card, upper, scaleY, darken);
    };
    half(forward ? to : from, true, 1.0, 0.0);
    half(forward ? from : to, false, 1.0, 0.0);
    if (fold > 0) {
        half(from, forward, fold, shade);
    } else {
        half(to, !forward, -fold, shade);
    }
}

} // namespace platform
