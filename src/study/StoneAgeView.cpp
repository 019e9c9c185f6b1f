/*
 * Runs the stone-tools matching game. The constructor lays out ten tagged pictures; after a
 * one-second delay showHelp plays the demonstration and only then turns touches on. One finger is
 * followed at a time. touchesBegan records it and the picture under it; touchesMoved enlarges the
 * other-row picture it crosses and updates the live line. touchesEnded and touchesCancelled both
 * go to finishDrag, which shrinks everything, stores the pair if isRightPair accepts it and clears
 * the drag state, and draw paints every stored pair plus the live line in red.
 */
#include "study/StoneAgeView.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// The stone tools, in points.
struct StoneAgeViewStyle {
    QSizeF picture{125, 125};
    // Column c's top and bottom centres.
    std::array<QPointF, 5> tops{{{177, 227}, {346, 189}, {515, 173}, {684, 189}, {854, 227}}};
    std::array<QPointF, 5> bottoms{{{177, 431}, {346, 469}, {515, 485}, {684, 469}, {854, 431}}};
    int firstBottomTag = 6;
    // Right pairs by tag: top tag, bottom tag.
    std::array<std::pair<int, int>, 5> rightPairs{{{1, 9}, {2, 10}, {3, 6}, {4, 7}, {5, 8}}};
    QColor line{255, 0, 0};
    double lineWidth = 2;
    double enlarged = 1.2;
    // Help: a bar from top 1 down to bottom 1 and a hand beside it.
    QColor dim = QColor::fromRgbF(0, 0, 0, 0.5);
    double helpBarWidth = 2;
    double helpDrop = 204;
    QSizeF hand{50, 50};
    // Seconds.
    double helpDelay = 1.0;
    double helpDraw = 1.5;
    double helpFade = 0.25;
    double zoom = 0.25;
};

const StoneAgeViewStyle& stoneAgeViewStyle()
{
    static const StoneAgeViewStyle s;
    return s;
}

} // namespace

StoneAgeView::StoneAgeView(const QRectF& frame)
    : platform::View(frame)
{
    const StoneAgeViewStyle& st = stoneAgeViewStyle();
    // Untouchable until the help ends.
    setUserInteractionEnabled(false);
    setBackgroundPattern(platform::Image::named(QStringLiteral("stone_back.jpg")));
    // Column c gets top tag c and bottom tag c + 5, centred on entry c-1 of tops and bottoms;
    // column 1 thus sits at (177, 227) over (177, 431).
    for (int c = 1; c <= 5; ++c) {
        auto top = std::make_shared<platform::ImageView>(QRectF(QPointF(0, 0), st.picture));
        top->setImage(platform::Image::named(QStringLiteral("stone_top%1.png").arg(c)));
        top->setTag(c);
        auto bottom = std::make_shared<platform::ImageView>(QRectF(QPointF(0, 0), st.picture));
        bottom->setImage(platform::Image::named(QStringLiteral("stone_bottom%1.png").arg(c)));
        bottom->setTag(c + 5);
        addSubview(top);
        addSubview(bottom);
        top->setCenter(st.tops.at(size_t(c - 1)));
        bottom->setCenter(st.bottoms.at(size_t(c - 1)));
        images_.push_back(top);
        images_.push_back(bottom);
    }
    // The delayed call captures this, so the destructor cancels it while it is pending; help_ is
    // zeroed when it fires so a spent id is never cancelled.
    help_ = platform::performAfterDelay(st.helpDelay, [this] {
        help_ = 0;
        showHelp();
    });
}

StoneAgeView::~StoneAgeView()
{
    if (help_)
        platform::Clock::shared().cancel(help_);
}

void StoneAgeView::showHelp()
{
    const StoneAgeViewStyle& st = stoneAgeViewStyle();
    auto dim = std::make_shared<platform::View>(bounds());
    dim->setBackgroundColor(st.dim);
    addSubview(dim);

    const QPointF from = st.tops.front();
    auto bar = std::make_shared<platform::View>(QRectF(from.x() - st.helpBarWidth / 2, from.y(), st.helpBarWidth, 0));
    bar->setBackgroundColor(st.line);
    addSubview(bar);

    auto hand = std::make_shared<platform::ImageView>(QRectF(from, st.hand));
    hand->setImage(platform::Image::named(QStringLiteral("bear_hand.png")));
    addSubview(hand);

    const std::weak_ptr<StoneAgeView> weak = std::static_pointer_cast<StoneAgeView>(sharedView());
    // Over 1.5 s the bar grows to 204 points and the hand slides down by the same amount, from y
    // 227 to 431, bottom 1's centre, so the demonstration ends where a real link would.
    platform::View::animate(
        st.helpDraw,
        [&] {
            QRectF grown = bar->frame();
            grown.setHeight(st.helpDrop);
            bar->setFrame(grown);
            hand->setTransform(QTransform::fromTranslate(0, st.helpDrop));
        },
        [weak, dim, bar, hand](bool) {
            // The help views stay in the game, invisible.
            platform::View::animate(
                stoneAgeViewStyle().helpFade,
                [&] {
                    dim->setAlpha(0);
                    bar->setAlpha(0);
                    hand->setAlpha(0);
                },
                [weak](bool) {
                    // Touches come on only after the 0.25 s fade, and only if the view still
                    // exists.
                    if (auto self = weak.lock())
                        self->setUserInteractionEnabled(true);
                });
        });
}

std::shared_ptr<platform::ImageView> StoneAgeView::imageViewContainsThePoint(const QPointF& point) const
{
    for (const auto& image : images_) {
        if (image->frame().contains(point))
            return image;
    }
    return nullptr;
}

bool StoneAgeView::isRightPair(int tag1, int tag2)
{
    // For example (3, 6) and (6, 3) both match, (1, 6) does not, and two tops or two bottoms never
    // do.
    const auto& pairs = stoneAgeViewStyle().rightPairs;
    return std::any_of(pairs.begin(), pairs.end(), [&](const std::pair<int, int>& p) {
        return (p.first == tag1 && p.second == tag2) || (p.first == tag2 && p.second == tag1);
    });
}

void StoneAgeView::scale(const std::shared_ptr<platform::ImageView>& image, double factor)
{
    platform::View::animate(stoneAgeViewStyle().zoom,
                            [&] { image->setTransform(QTransform::fromScale(factor, factor)); });
}

const platform::Touch* StoneAgeView::trackedTouch(const platform::TouchList& touches) const
{
    auto it =
        std::find_if(touches.begin(), touches.end(), [this](const auto& t) { return t->identifier() == finger_; });
    return it == touches.end() ? nullptr : it->get();
}

void StoneAgeView::touchesBegan(const platform::TouchList& touches)
{
    // A new touch while a finger is followed is ignored. The first touch is adopted even off the
    // pictures; such a drag then owns the finger until it ends, but it draws and links nothing.
    if (finger_ >= 0 || touches.empty())
        return;
    finger_ = touches.front()->identifier();
    auto image = imageViewContainsThePoint(touches.front()->locationInView(this));
    if (!image)
        return;
    beginImageView_ = image;
    twoUsedPoints_ = {image->center()};
    scale(image, stoneAgeViewStyle().enlarged);
}

void StoneAgeView::touchesMoved(const platform::TouchList& touches)
{
    const platform::Touch* touch = trackedTouch(touches);
    if (!touch)
        return;
    const StoneAgeViewStyle& st = stoneAgeViewStyle();
    const QPointF p = touch->locationInView(this);
    auto image = imageViewContainsThePoint(p);
    // Every picture except the start one, compared by tag, is shrunk on each move. The picture
    // under the finger is then enlarged again only if it lies in the other row, so a picture from
    // the start's own row never becomes lastImageView_.
    for (const auto& other : images_) {
        if (!beginImageView_ || other->tag() != beginImageView_->tag())
            scale(other, 1.0);
    }
    if (image) {
        // With no start picture the drag counts as one from the top row.
        const bool fromTop = !beginImageView_ || beginImageView_->tag() < st.firstBottomTag;
        const bool toTop = image->tag() < st.firstBottomTag;
        if (fromTop != toTop) {
            // Kept after the finger leaves the picture; finishDrag judges the pair by it.
            lastImageView_ = image;
            scale(image, st.enlarged);
        }
    }
    if (!beginImageView_)
        return;
    // Holds at most two points, the start centre and the newest finger position: [centre, p1]
    // becomes [centre, p2].
    if (twoUsedPoints_.size() == 2)
        twoUsedPoints_.pop_back();
    twoUsedPoints_.push_back(p);
    setNeedsDisplay();
}

void StoneAgeView::touchesEnded(const platform::TouchList& touches)
{
    if (trackedTouch(touches))
        finishDrag(true);
}

void StoneAgeView::touchesCancelled(const platform::TouchList& touches)
{
    if (trackedTouch(touches))
        finishDrag(false);
}

void StoneAgeView::finishDrag(bool link)
{
    // Cleared first so the next touch can start a new drag.
    finger_ = -1;
    for (const auto& image : images_)
        scale(image, 1.0);
    // The pair is judged by the last picture of the other row the finger
    // crossed, not by the one under it when it lifts.
    if (link && beginImageView_ && lastImageView_ && isRightPair(beginImageView_->tag(), lastImageView_->tag()))
        paths_.emplace_back(beginImageView_->center(), lastImageView_->center());
    twoUsedPoints_.clear();
    beginImageView_.reset();
    lastImageView_.reset();
    setNeedsDisplay();
}

void StoneAgeView::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    const StoneAgeViewStyle& st = stoneAgeViewStyle();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(st.line, st.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    for (const auto& [from, to] : paths_)
        painter.drawLine(from, to);
    // The live line is drawn after the stored ones, from the start centre to the finger.
    if (!twoUsedPoints_.empty())
        painter.drawLine(twoUsedPoints_.front(), twoUsedPoints_.back());
    painter.restore();
}
