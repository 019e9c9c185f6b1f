#include "platform/FlipNumberView.h"

#include "platform/Animation.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

const QString kFlipKey = QStringLiteral("flip");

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

    if (!animated || next == digits_) {
        if (!animated) {
            removeAnimation(kFlipKey);
            direction_ = FlipDirection::None;
            fromDigits_.clear();
        }
    } else {
        const FlipDirection direction =
            shown < value_ && reverseFlippingAllowed_ ? FlipDirection::Backward : FlipDirection::Forward;
        BasicAnimation flip(kFlipKey);
        flip.setFromValue(0.0);
        flip.setToValue(1.0);
        flip.setDuration(kFlipDuration);
        flip.setTimingFunction(TimingFunction::easeIn());
        // A flip cut short by the next one leaves the cards to it.
        flip.setOnStop([this](bool finished) {
            if (finished) {
                direction_ = FlipDirection::None;
                fromDigits_.clear();
                setNeedsDisplay();
            }
        });
        std::vector<int> from = digits_;
        addAnimation(kFlipKey, flip);
        fromDigits_ = std::move(from);
        direction_ = direction;
    }
    digits_ = std::move(next);
    value_ = shown;
    setNeedsDisplay();
}

QRectF FlipNumberView::cardRect(int index) const
{
    const QRectF b = bounds();
    const double width = b.width() / double(digits_.size());
    return {b.left() + index * width, b.top(), width, b.height()};
}

void FlipNumberView::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    const QVariant progress = animatedValue(kFlipKey);
    for (int i = 0; i < digitCount(); ++i) {
        drawCard(painter, i, progress.isValid() ? progress.toDouble() : -1.0);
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
