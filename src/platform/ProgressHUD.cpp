/*
 * Implements the progress overlay. The static helpers find overlays among a view's direct
 * subviews, each setter stores its value and asks for a redraw, and draw() paints the panel at
 * panelRect() from the current mode, progress and texts. show() and hide() fade the alpha, and
 * each bumps generation_, so a fade's completion calls done() only if no later show or hide came
 * first. done() removes the overlay when asked to and then runs the completion block. A delayed
 * hide is a clock callback whose id is kept, so that show, hide or another delayed hide cancels
 * it.
 */
#include "platform/ProgressHUD.h"

#include "platform/Font.h"
#include "platform/TextLayout.h"
#include "platform/Window.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// kHudMargin is the panel's inner margin; twice it on each side of the overlay bounds the width of
// the text (area width minus 4 × 20).
constexpr double kHudMargin = 20.0;
constexpr double kHudPadding = 4.0;
constexpr double kIndicatorSize = 37.0;
constexpr double kBarWidth = 120.0;
constexpr double kBarHeight = 10.0;
constexpr double kHudCornerRadius = 10.0;

const Font& labelFont()
{
    static const Font font = Font::boldSystemFontOfSize(16);
    return font;
}

const Font& detailsFont()
{
    static const Font font = Font::boldSystemFontOfSize(12);
    return font;
}

// Modes 0 to 3 draw an indicator; CustomView and Text draw none.
bool showsIndicator(int mode) { return mode >= ProgressHUD::Indeterminate && mode <= ProgressHUD::AnnularDeterminate; }

} // namespace

ProgressHUD::ProgressHUD(const QRectF& frame)
    : View(frame)
{
    setOpaque(false);
    setBackgroundColor(QColor());
    // The overlay starts fully transparent and stays so until show() raises the alpha.
    setAlpha(0);
}

std::shared_ptr<ProgressHUD> ProgressHUD::create(const View* view)
{
    // The view's bounds become the frame, so once added as its subview the overlay covers what the
    // view shows.
    const QRectF frame = view ? view->bounds() : QRectF(0, 0, Window::kWidth, Window::kHeight);
    return std::make_shared<ProgressHUD>(frame);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<View>& view, bool animated)
{
    // A null view makes nothing and returns null.
    if (!view) {
        return nullptr;
    }
    auto hud = create(view.get());
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::allHUDsForView(const View* view)
{
    std::vector<std::shared_ptr<ProgressHUD>> huds;
    if (!view) {
        return huds;
    }
    for (const auto& subview : view->subviews()) {
        // Only ProgressHUD subviews are kept, in the subviews' order, so the last one is the
        // front-most.
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(subview)) {
            huds.push_back(hud);
        }
    }
    return huds;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const View* view)
{
    auto huds = allHUDsForView(view);
    return huds.empty() ? nullptr : huds.back();
}

bool ProgressHUD::hideHUDForView(const View* view, bool animated)
{
    auto hud = HUDForView(view);
    if (!hud) {
        return false;
    }
    // Removal is forced here, whatever removeFromSuperViewOnHide was set to.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

int ProgressHUD::hideAllHUDsForView(const View* view, bool animated)
{
    auto huds = allHUDsForView(view);
    for (const auto& hud : huds) {
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hide(animated);
    }
    return int(huds.size());
}

void ProgressHUD::setMode(int mode)
{
    mode_ = mode;
    setNeedsDisplay();
}

void ProgressHUD::setProgress(float progress)
{
    // Out-of-range values are clamped (1.5 becomes 1). Only modes 1 to 3 draw progress, so only
    // they redraw.
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    if (mode_ >= Determinate && mode_ <= AnnularDeterminate) {
        setNeedsDisplay();
    }
}

void ProgressHUD::setLabelText(const QString& text)
{
    labelText_ = text;
    setNeedsDisplay();
}

void ProgressHUD::setDetailsText(const QString& text)
{
    detailsText_ = text;
    setNeedsDisplay();
}

void ProgressHUD::setYOffset(double offset)
{
    yOffset_ = offset;
    setNeedsDisplay();
}

void ProgressHUD::show(bool animated)
{
    // A hide scheduled by hide(animated, delay) is cancelled, or it would close the overlay just
    // shown.
    if (delayedHide_) {
        Clock::shared().cancel(delayedHide_);
        delayedHide_ = 0;
    }
    showing_ = true;
    // The new generation makes a hide fade still running stale, so its completion does not remove
    // the overlay again after this show.
    ++generation_;
    if (superview()) {
        // The overlay is refitted in case the superview's size changed since it was made.
        setFrame(superview()->bounds());
    }
    setNeedsDisplay();
    if (animated) {
        // The alpha is set to 0 without animation first, so the fade-in always starts from
        // transparent, even when a fade-out was halfway.
        View::performWithoutAnimation([this] { setAlpha(0); });
        View::animate(kFadeDuration, [this] { setAlpha(1); });
    } else {
        View::performWithoutAnimation([this] { setAlpha(1); });
    }
}

void ProgressHUD::hide(bool animated)
{
    if (delayedHide_) {
        Clock::shared().cancel(delayedHide_);
        delayedHide_ = 0;
    }
    showing_ = false;
    const quint64 generation = ++generation_;
    // An overlay already at alpha 0 has nothing to fade, so done() runs at once.
    if (animated && alpha() > 0) {
        // The completion holds only a weak pointer; if the overlay is destroyed before the fade
        // ends, nothing runs.
        std::weak_ptr<View> weak = weak_from_this();
        View::animate(
            kFadeDuration, [this] { setAlpha(0); },
            [weak, generation](bool) {
                auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
                // For example, this hide takes generation 4; a show before the fade ends makes it
                // 5, so the completion sees 5 ≠ 4 and skips done().
                if (self && self->generation_ == generation) {
                    self->done();
                }
            });
    } else {
        View::performWithoutAnimation([this] { setAlpha(0); });
        done();
    }
}

void ProgressHUD::hide(bool animated, double delay)
{
    if (delayedHide_) {
        Clock::shared().cancel(delayedHide_);
    }
    std::weak_ptr<View> weak = weak_from_this();
    delayedHide_ = performAfterDelay(delay, [weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) {
            // The id is cleared before hide() runs, so hide() does not try to cancel the timer
            // that is now firing.
            self->delayedHide_ = 0;
            self->hide(animated);
        }
    });
}

void ProgressHUD::done()
{
    // Holding a shared reference keeps the overlay alive after removeFromSuperview drops the
    // superview's reference, while the completion still runs.
    auto keep = sharedView();
    if (removeOnHide_) {
        removeFromSuperview();
    }
    if (completion_) {
        // A copy runs, so the block may replace completion_ without destroying the function being
        // called.
        auto completion = completion_;
        completion();
    }
}

// The panel is worked out from the bounds at drawing time, so a layout only needs a redraw.
void ProgressHUD::layoutSubviews() { setNeedsDisplay(); }

QSizeF ProgressHUD::textSize(const QString& text, bool details, double width) const
{
    if (text.isEmpty()) {
        return {0, 0};
    }
    // The label stays on one line; the details wrap within the width.
    const TextMeasurement measured =
        measureText(text, details ? detailsFont() : labelFont(), QSizeF(width, kUnboundedTextExtent), details ? 0 : 1,
                    details ? LineBreakMode::WordWrap : LineBreakMode::TruncateTail);
    // Sizes are rounded up to whole points, and the width is never more than the width given.
    return {std::min(std::ceil(measured.size.width()), width), std::ceil(measured.size.height())};
}

QRectF ProgressHUD::panelRect() const
{
    const QRectF area = bounds();
    // For example, bounds 320 wide leave 240 for text.
    const double maxText = std::max(0.0, area.width() - 4 * kHudMargin);
    double width = 0;
    double height = 0;
    // Example: Indeterminate with a 100×20 label gives width max(37, 100) = 100 and height 37 + 4
    // + 20 = 61, then 140×101 with margins; squaring keeps width max(140, 101) = 140.
    if (showsIndicator(mode_)) {
        const double indicatorWidth = mode_ == DeterminateHorizontalBar ? kBarWidth : kIndicatorSize;
        const double indicatorHeight = mode_ == DeterminateHorizontalBar ? kBarHeight : kIndicatorSize;
        width = indicatorWidth;
        height = indicatorHeight;
    }
    const QSizeF label = textSize(labelText_, false, maxText);
    const QSizeF details = textSize(detailsText_, true, maxText);
    for (const QSizeF& size : {label, details}) {
        if (size.height() > 0) {
            width = std::max(width, size.width());
            // Padding goes only between parts, never before the first one.
            height += (height > 0 ? kHudPadding : 0) + size.height();
        }
    }
    width += 2 * kHudMargin;
    height += 2 * kHudMargin;
    if (mode_ != Text) {
        // A spinner panel is at least square.
        width = std::max(width, height);
    }
    // The panel is centred on the overlay, moved down by yOffset_ (or up when it is negative).
    const QPointF middle(area.center().x(), area.center().y() + yOffset_);
    return QRectF(middle.x() - width / 2, middle.y() - height / 2, width, height);
}

bool ProgressHUD::isEmpty() const { return mode_ == Text && labelText_.isEmpty() && detailsText_.isEmpty(); }

View* ProgressHUD::hitTest(const QPointF& point)
{
    // The overlay keeps touches off what it covers while it waits or tells;
    // the wheel only moves what lies under it, which starts nothing, so it
    // goes through at once rather than when the overlay has gone.
    if (isEmpty() || (window() && window()->isRoutingWheel())) {
        // Returning null lets the touch reach the views beneath the overlay.
        return nullptr;
    }
    return View::hitTest(point);
}

void ProgressHUD::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    if (isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF panel = panelRect();
    QPainterPath path;
    path.addRoundedRect(panel, kHudCornerRadius, kHudCornerRadius);
    // A black fill with alpha 204 of 255, about 80% opaque.
    painter.fillPath(path, QColor(0, 0, 0, 204));

    // y walks down the panel from the top margin; each part drawn adds its height.
    double y = panel.top() + kHudMargin;
    const QColor white(255, 255, 255);
    if (showsIndicator(mode_)) {
        if (mode_ == DeterminateHorizontalBar) {
            const QRectF bar(panel.center().x() - kBarWidth / 2, y, kBarWidth, kBarHeight);
            painter.setPen(QPen(white, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(bar, kBarHeight / 2, kBarHeight / 2);
            // The fill sits 2 points inside the outline and its width follows progress: at 0.5 the
            // 116-point inner bar fills 58.
            QRectF filled = bar.adjusted(2, 2, -2, -2);
            filled.setWidth(filled.width() * double(progress_));
            painter.setPen(Qt::NoPen);
            painter.setBrush(white);
            painter.drawRoundedRect(filled, filled.height() / 2, filled.height() / 2);
            y += kBarHeight;
        } else {
            const QRectF box(panel.center().x() - kIndicatorSize / 2, y, kIndicatorSize, kIndicatorSize);
            if (mode_ == Indeterminate) {
                // Twelve spokes fading round the circle.
                for (int i = 0; i < 12; ++i) {
                    painter.save();
                    painter.translate(box.center());
                    // The 12 spokes stand 30° apart, their alpha rising from 0.25 at the first to
                    // 1 at the last.
                    painter.rotate(i * 30.0);
                    QColor spoke = white;
                    spoke.setAlphaF(0.25 + 0.75 * (i / 11.0));
                    painter.setPen(QPen(spoke, 3, Qt::SolidLine, Qt::RoundCap));
                    painter.drawLine(QPointF(0, -kIndicatorSize / 4), QPointF(0, -kIndicatorSize / 2 + 2));
                    painter.restore();
                }
            } else if (mode_ == Determinate) {
                painter.setPen(QPen(white, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(box.adjusted(1, 1, -1, -1));
                painter.setPen(Qt::NoPen);
                painter.setBrush(white);
                // Qt angles are in sixteenths of a degree; the pie starts at 12 o'clock, and a
                // negative span runs clockwise, so progress 0.25 gives −1440, a quarter.
                painter.drawPie(box.adjusted(4, 4, -4, -4), 90 * 16, -int(360 * 16 * double(progress_)));
            } else {
                const QRectF ring = box.adjusted(3, 3, -3, -3);
                painter.setBrush(Qt::NoBrush);
                // A faint full ring (alpha 26) is drawn as the track, then the bright arc over it.
                painter.setPen(QPen(QColor(255, 255, 255, 26), 4));
                painter.drawEllipse(ring);
                painter.setPen(QPen(white, 4, Qt::SolidLine, Qt::RoundCap));
                painter.drawArc(ring, 90 * 16, -int(360 * 16 * double(progress_)));
            }
            y += kIndicatorSize;
        }
    }
    // This is the same text width as in panelRect(), so the text fits the panel it sized.
    const double maxText = std::max(0.0, bounds().width() - 4 * kHudMargin);
    auto drawText = [&](const QString& text, bool details) {
        if (text.isEmpty()) {
            return;
        }
        const QSizeF size = textSize(text, details, maxText);
        // Padding comes only when something is already above (the indicator or the label), as in
        // panelRect().
        if (y > panel.top() + kHudMargin) {
            y += kHudPadding;
        }
        painter.setFont((details ? detailsFont() : labelFont()).qfont());
        painter.setPen(white);
        const QRectF box(panel.center().x() - size.width() / 2, y, size.width(), size.height());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | (details ? Qt::TextWordWrap : 0), text);
        y += size.height();
    };
    drawText(labelText_, false);
    drawText(detailsText_, true);
    painter.restore();
}

} // namespace platform
