/*
 * Shows a still picture, or plays a list of pictures as a frame animation, placed in the view's
 * bounds by a content mode. contentModeRect turns the picture's size into a rectangle in the
 * bounds, and draw places whatever currentImage picks there: the animation's frame, else the
 * highlighted picture, else the image. Animation time is read from the shared Clock against
 * animationStart_. frameDidPass, run between beginFrames and endFrames, redraws only when the
 * frame index changes, and stops the animation after its last pass.
 */
#include "platform/ImageView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

QRectF contentModeRect(ContentMode mode, const QSizeF& contentSize, const QRectF& b)
{
    const double w = contentSize.width();
    const double h = contentSize.height();
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A zero or negative content size cannot be scaled, so the content simply fills the
        // bounds.
        if (w <= 0 || h <= 0)
            return b;
        const double sx = b.width() / w;
        const double sy = b.height() / h;
        // Content 200x100 in bounds 100x100 gives sx 0.5 and sy 1: fit takes 0.5 for a centred
        // 100x50, while fill takes 1 for a centred 200x100 that overflows left and right.
        const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return rectWithCenter(b.center(), QSizeF(w * s, h * s));
    }
    case ContentMode::Center:
        return rectWithCenter(b.center(), contentSize);
    case ContentMode::Top:
        return QRectF(b.center().x() - w / 2, b.top(), w, h);
    case ContentMode::Bottom:
        return QRectF(b.center().x() - w / 2, b.bottom() - h, w, h);
    case ContentMode::Left:
        return QRectF(b.left(), b.center().y() - h / 2, w, h);
    case ContentMode::Right:
        return QRectF(b.right() - w, b.center().y() - h / 2, w, h);
    case ContentMode::TopLeft:
        return QRectF(b.left(), b.top(), w, h);
    case ContentMode::TopRight:
        return QRectF(b.right() - w, b.top(), w, h);
    case ContentMode::BottomLeft:
        return QRectF(b.left(), b.bottom() - h, w, h);
    case ContentMode::BottomRight:
        return QRectF(b.right() - w, b.bottom() - h, w, h);
    }
    // Reached only for a value outside the enumerators.
    return b;
}

ImageView::ImageView(const QRectF& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    // Not opaque because aspect fit and the unscaled modes can leave parts of the bounds
    // unpainted.
    setOpaque(false);
}

ImageView::ImageView(const Image& image)
    : ImageView(QRectF(QPointF(0, 0), image.size()))
{
    image_ = image;
}

ImageView::~ImageView() = default;

void ImageView::setImage(const Image& image)
{
    // Called while the old image is still set.
    contentWillChange();
    image_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const Image& image)
{
    highlightedImage_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    // Setting the same state again causes no redraw.
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode)
{
    contentMode_ = mode;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(const std::vector<Image>& images)
{
    animationImages_ = images;
    // Emptying the list ends any running animation.
    if (animationImages_.empty())
        stopAnimating();
    setNeedsDisplay();
}

void ImageView::setAnimationDuration(double seconds) { animationDuration_ = std::max(0.0, seconds); }

void ImageView::setAnimationRepeatCount(int count) { animationRepeatCount_ = std::max(0, count); }

double ImageView::passDuration() const
{
    // With no duration set, 12 pictures give 12 / 30 = 0.4 s per pass.
    return animationDuration_ > 0 ? animationDuration_ : double(animationImages_.size()) / 30.0;
}

void ImageView::startAnimating()
{
    if (animationImages_.empty())
        return;
    animating_ = true;
    animationStart_ = Clock::shared().now();
    shownIndex_ = 0;
    // The index is reset to 0 before frames begin, so the first frameDidPass compares against the
    // first picture.
    beginFrames();
    setNeedsDisplay();
}

void ImageView::stopAnimating()
{
    const bool was = animating_;
    animating_ = false;
    shownIndex_ = -1;
    // endFrames runs even when nothing was animating; only a real stop causes a redraw.
    endFrames();
    if (was)
        setNeedsDisplay();
}

bool ImageView::isAnimating() const
{
    if (!animating_ || animationImages_.empty())
        return false;
    if (animationRepeatCount_ == 0)
        return true;
    // With a pass of 0.4 s and a repeat count of 2, this stays true for 0.8 s after the start.
    return Clock::shared().now() - animationStart_ < passDuration() * animationRepeatCount_;
}

int ImageView::currentAnimationIndex() const
{
    if (!isAnimating())
        return -1;
    const double pass = passDuration();
    const int count = int(animationImages_.size());
    if (pass <= 0)
        return 0;
    const double elapsed = std::max(0.0, Clock::shared().now() - animationStart_);
    // With 4 pictures, a 1 s pass and 2.3 s elapsed, phase is 0.3, giving index floor(1.2) = 1.
    const double phase = std::fmod(elapsed, pass) / pass;
    // A small tolerance keeps exact frame boundaries from landing a frame
    // early through rounding.
    return std::clamp(int(std::floor(phase * count + 1e-9)), 0, count - 1);
}

Image ImageView::currentImage() const
{
    const int index = currentAnimationIndex();
    if (index >= 0)
        return animationImages_[size_t(index)];
    if (highlighted_ && !highlightedImage_.isNull())
        return highlightedImage_;
    return image_;
}

// shownIndex_ holds the last drawn frame, so the view is redrawn once per frame change rather than
// on every tick.
void ImageView::frameDidPass(double)
{
    if (!isAnimating()) {
        // The last pass is over: back to the still picture.
        stopAnimating();
        return;
    }
    const int index = currentAnimationIndex();
    if (index != shownIndex_) {
        shownIndex_ = index;
        setNeedsDisplay();
    }
}

QSizeF ImageView::sizeThatFits(const QSizeF&) const
{
    // The offered size is ignored.
    if (!image_.isNull())
        return image_.size();
    if (!animationImages_.empty())
        return animationImages_.front().size();
    return {0, 0};
}

void ImageView::draw(QPainter& painter, const QRectF& rect)
{
    const Image shown = currentImage();
    if (shown.isNull())
        return;
    // Placed in the bounds as shown, which follow a frame animation.
    shown.draw(painter, contentModeRect(contentMode_, shown.size(), rect));
}

} // namespace platform
