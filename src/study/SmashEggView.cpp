/*
 * Runs the smash-egg game: a background picture, three full-size pictures of hatched young stacked
 * on it at alpha 0, and the hammer on top. A tap goes through smashEgg, which finds the egg and
 * starts a chain in animationForEggIndex, where each step's completion starts the next. The last
 * step, in showChickForEggIndex, fades in that egg's young and turns touches back on. Every
 * completion holds a weak pointer, so a chain stops once the view is freed. The one delayed call,
 * kept in reveal_, is cancelled by the destructor.
 */
#include "study/SmashEggView.h"

#include <cmath>

namespace {

struct Egg {
    QRectF tapBox; // taps strictly inside count
    QRectF strikeFrame;
};

// The smash-egg game, in points.
struct SmashEggViewStyle {
    QRectF hammerRest{824, 0, 200, 86};
    Egg eggs[3] = {
        {QRectF(QPointF(180, 200), QPointF(360, 420)), QRectF(240, 65, 300, 128)},
        {QRectF(QPointF(440, 256), QPointF(590, 420)), QRectF(480, 145, 300, 128)},
        {QRectF(QPointF(670, 280), QPointF(835, 420)), QRectF(720, 170, 300, 128)},
    };
    double swingAngle = M_PI / 4;
    // Seconds.
    double swing = 0.5;
    double swingBack = 0.25;
    double hammerReturn = 0.5;
    double revealDelay = 1.0; // after the crack appears
    double reveal = 0.25;
};

const SmashEggViewStyle& smashEggViewStyle()
{
    static const SmashEggViewStyle s;
    return s;
}

int eggOf(int eggIndex) { return (eggIndex == 0 || eggIndex == 1) ? eggIndex : 2; }

} // namespace

SmashEggView::SmashEggView(const QRectF& frame)
    : platform::View(frame)
{
    const SmashEggViewStyle& st = smashEggViewStyle();
    auto background = std::make_shared<platform::ImageView>(bounds());
    background->setImage(platform::Image::named(QStringLiteral("egg_back.jpg")));
    addSubview(background);

    // Vector index c-1 holds the picture numbered c, so egg indices 0 to 2 map straight onto it.
    for (int i = 1; i <= 3; ++i) {
        auto chick = std::make_shared<platform::ImageView>(background->frame());
        chick->setImage(platform::Image::named(QStringLiteral("egg_chick%1.jpg").arg(i)));
        chick->setAlpha(0);
        addSubview(chick);
        chickImageViews_.push_back(chick);
    }

    hammerImageView_ = std::make_shared<platform::ImageView>(st.hammerRest);
    hammerImageView_->setImage(platform::Image::named(QStringLiteral("egg_hammer.png")));
    addSubview(hammerImageView_);

    // The recogniser lives and dies with the game.
    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [this](platform::GestureRecognizer& recognizer) { smashEgg(recognizer); }));
}

SmashEggView::~SmashEggView()
{
    if (reveal_)
        platform::Clock::shared().cancel(reveal_);
}

const std::shared_ptr<platform::ImageView>& SmashEggView::chickImageView(int eggIndex) const
{
    return chickImageViews_.at(size_t(eggOf(eggIndex)));
}

int SmashEggView::eggIndexAtPoint(const QPointF& point)
{
    for (int i = 0; i < 3; ++i) {
        const QRectF box = smashEggViewStyle().eggs[i].tapBox;
        // Edges are excluded: egg 0's box spans x 180 to 360, so a tap at x 180 misses and one at
        // x 181 hits. The three boxes do not overlap, so at most one egg matches.
        if (point.x() > box.left() && point.x() < box.right() && point.y() > box.top() && point.y() < box.bottom())
            return i;
    }
    return -1;
}

void SmashEggView::smashEgg(platform::GestureRecognizer& recognizer)
{
    const int egg = eggIndexAtPoint(recognizer.locationInView(this));
    // An egg whose young is already visible is ignored; because the reveal hides every other
    // picture, only one egg is blocked at a time.
    if (egg < 0 || chickImageView(egg)->alpha() != 0)
        return;
    // Touches stay off for the whole chain so a second tap cannot start another swing;
    // showChickForEggIndex turns them back on at its very end.
    setUserInteractionEnabled(false);
    animationForEggIndex(egg);
}

void SmashEggView::animationForEggIndex(int eggIndex)
{
    const SmashEggViewStyle& st = smashEggViewStyle();
    const QRectF strike = st.eggs[eggOf(eggIndex)].strikeFrame;
    const std::weak_ptr<SmashEggView> weak = sharedAs<SmashEggView>();
    // First step: over 0.5 s the hammer moves from its rest frame to the egg's strike frame and
    // tilts by a quarter pi. Its completion removes the tilt over 0.25 s, then adds the crack,
    // sends the hammer back to rest over 0.5 s and schedules the reveal one second later.
    platform::View::animate(
        st.swing,
        [&] {
            hammerImageView_->setFrame(strike);
            hammerImageView_->setTransform(QTransform().rotateRadians(st.swingAngle));
        },
        [weak, eggIndex](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            platform::View::animate(
                smashEggViewStyle().swingBack, [&] { self->hammerImageView_->setTransform(QTransform()); },
                [weak, eggIndex](bool) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    // Touches stay off until the reveal removes the crack, so there is at most one
                    // crack at a time.
                    self->line_ = std::make_shared<BreakLine>(eggIndex);
                    self->addSubview(self->line_);
                    platform::View::animate(smashEggViewStyle().hammerReturn,
                                            [&] { self->hammerImageView_->setFrame(smashEggViewStyle().hammerRest); });
                    self->reveal_ =
                        platform::performAfterDelay(smashEggViewStyle().revealDelay, weak, [weak, eggIndex] {
                            if (auto self = weak.lock()) {
                                // Zeroed before the reveal so the destructor does not cancel an id
                                // that has already fired.
                                self->reveal_ = 0;
                                self->showChickForEggIndex(eggIndex);
                            }
                        });
                });
        });
}

void SmashEggView::showChickForEggIndex(int eggIndex)
{
    const int shown = eggOf(eggIndex);
    const std::weak_ptr<SmashEggView> weak = sharedAs<SmashEggView>();
    platform::View::animate(
        smashEggViewStyle().reveal,
        [&] {
            // The young fades in while the crack fades out; only after this fade do the other
            // pictures drop to alpha 0.
            chickImageViews_[size_t(shown)]->setAlpha(1);
            if (line_)
                line_->setAlpha(0);
        },
        [weak, shown](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            for (int i = 0; i < 3; ++i) {
                if (i != shown)
                    self->chickImageViews_[size_t(i)]->setAlpha(0);
            }
            // The crack is taken out of the view and released, not just left hidden.
            if (self->line_) {
                self->line_->removeFromSuperview();
                self->line_.reset();
            }
            self->setUserInteractionEnabled(true);
        });
}
