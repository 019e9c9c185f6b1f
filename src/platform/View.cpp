#include "platform/View.h"

#include "platform/GestureRecognizer.h"
#include "platform/RasterBands.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <set>

namespace platform {

QRectF LayerState::frame() const
{
    const QRectF local(-bounds.width() / 2, -bounds.height() / 2, bounds.width(), bounds.height());
    return (transform.mapRect(local)).translated(center);
}

namespace {

// Views that a transform animation scales or turns now: while there are
// none, no view looks for one among its ancestors.
int zoomingViews = 0;

// The rectangle lies on whole device pixels.
bool coversWholePixels(const QTransform& world, const QRectF& rect)
{
    if (world.type() > QTransform::TxScale)
        return false;
    const QRectF device = world.mapRect(rect);
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    return whole(device.left()) && whole(device.top()) && whole(device.right()) && whole(device.bottom());
}

// A small rectangle filled scaled (a picture through a brush) is filled in
// bands of whole device lines (RasterBands.h), without a clip: each pixel is
// covered once, as by one fill.
using rasterbands::kLinesPerBand;

void fillInBands(QPainter& painter, const QRectF& rect, const QBrush& brush)
{
    const QTransform device = painter.deviceTransform();
    const QRectF shown = device.mapRect(rect);
    if (device.type() > QTransform::TxScale || device.m22() <= 0 || shown.height() <= kLinesPerBand ||
        shown.width() * shown.height() > rasterbands::kSmallArea) {
        painter.fillRect(rect, brush);
        return;
    }
    const QTransform back = device.inverted();
    double top = rect.top();
    for (int line = int(std::floor(shown.top())) + kLinesPerBand;; line += kLinesPerBand) {
        const bool last = line >= shown.bottom();
        // A hair below the line, so that the engine's fixed point, which
        // truncates, puts the edge on the line and not a 65536th above it.
        const double bottom = last ? rect.bottom() : back.map(QPointF(shown.left(), line + 1e-6)).y();
        painter.fillRect(QRectF(QPointF(rect.left(), top), QPointF(rect.right(), bottom)), brush);
        if (last) {
            return;
        }
        top = bottom;
    }
}

} // namespace

namespace detail {

// The graphics item of a view: it paints the view's layer (shadow,
// background, content, own drawing, border) from the presentation values;
// the view sets its transform and opacity.
class LayerItem : public QGraphicsItem {
public:
    explicit LayerItem(View* view) : view_(view)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }
    QRectF boundingRect() const override { return rect_; }
    QPainterPath shape() const override
    {
        QPainterPath path;
        const QRectF b = view_->presentation_.bounds;
        if (view_->cornerRadius_ > 0) {
            const double radius = view_->shownCornerRadius(b);
            path.addRoundedRect(b, radius, radius);
        } else {
            path.addRect(b);
        }
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // The scene leaves out items outside the exposed region, not those
        // its clipping ancestors cut away (a zooming row's text beside its
        // card): they would lay out and rasterize everything to show nothing.
        // (Only where the clip's bounds map back exactly: no rotation.)
        if (painter->hasClipping() && painter->worldTransform().type() <= QTransform::TxScale &&
            !painter->clipBoundingRect().intersects(rect_))
            return;
        if (!view_->paintFromPicture(*painter)) {
            view_->paintLayer(*painter);
        }
    }
    void shapeChanged() { prepareGeometryChange(); }
    void setRect(const QRectF& r)
    {
        if (r != rect_) {
            prepareGeometryChange();
            rect_ = r;
        }
    }

private:
    View* view_;
    QRectF rect_;
};

// The border of a view, drawn over its subviews' items.
class BorderItem : public QGraphicsItem {
public:
    BorderItem(View* view, QGraphicsItem* parent)
        : QGraphicsItem(parent)
        , view_(view)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setZValue(1e9 - 1); // under the scroll indicators only
    }
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (view_->bordersOverSubviews()) {
            view_->paintBorder(*painter);
        }
    }
    void setRect(const QRectF& r)
    {
        if (r != rect_) {
            prepareGeometryChange();
            rect_ = r;
        }
        update();
    }

private:
    View* view_;
    QRectF rect_;
};

// A picture of the old and the new content of a view while a transition runs,
// shown in place of the view.
class TransitionItem : public QGraphicsItem {
public:
    QRectF boundingRect() const override
    {
        if (transition.type == TransitionType::FlipFromLeft || transition.type == TransitionType::FlipFromRight) {
            // The turning picture leans out of the view in perspective.
            const double dx = bounds.width() / 4, dy = bounds.height() / 4;
            return bounds.adjusted(-dx, -dy, dx, dy);
        }
        return bounds;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
    void setBounds(const QRectF& b)
    {
        if (b != bounds) {
            prepareGeometryChange();
            bounds = b;
        }
    }

    View* view = nullptr;
    Transition transition;
    QRectF bounds;
    // The old content as it was shown: only the part that was on screen,
    // which is all that can show while it leaves. The new content is drawn
    // live from the view.
    QImage oldPicture;
    QRectF oldRect;
    double progress = 0;
};

// What a view's layer showed when it was last drawn in a zoom.
struct LayerPicturePart {
    QImage image;
    QRectF rect; // where it goes, in the view's bounds space
};

struct LayerPicture {
    bool made = false;
    // One picture for each part of the layer that shows: faded, they blend
    // one by one, as the parts drawn one by one do.
    std::vector<LayerPicturePart> parts;
    double scaleX = 0, scaleY = 0; // device pixels per point it was made at
    int drawsSinceMade = 0;
    int churn = 0;       // pictures dropped before they were drawn twice
    bool givenUp = false; // until the zoom ends: the layer changes as often as it shows
};

struct TransitionRun {
    Transition transition;
    double start = 0;
    std::unique_ptr<TransitionItem> item;
    Clock::Id endEvent = 0;
};

struct AnimationGroup {
    std::function<void(bool)> completion;
    bool finished = true;
    bool done = false;
    Clock::Id event = 0;
    std::vector<std::pair<View*, int>> members;
};

// The running property and keyed animations: one frame handler on the clock
// drives every animating view that is on screen (on a visible window, not
// hidden, not transparent). The clock's frame timer runs only while there is
// one, so a turning spinner or a pulse on a hidden view costs nothing; its
// values follow the clock again as soon as it shows or they are read.
class Animator {
public:
    struct Context {
        double duration = 0;
        double delay = 0;
        AnimationOptions options;
        bool spring = false;
        double damping = 1, velocity = 0;
        bool disabled = false;
        std::shared_ptr<AnimationGroup> group;
    };

    static Animator& shared()
    {
        static Animator* a = new Animator();
        return *a;
    }

    const Context* current() const
    {
        if (stack_.empty() || !enabled_) {
            return nullptr;
        }
        const Context& c = stack_.back();
        return (c.disabled || c.duration <= 0) ? nullptr : &c;
    }
    bool insideBlock() const { return !stack_.empty(); }
    void push(Context c) { stack_.push_back(std::move(c)); }
    void pop() { stack_.pop_back(); }
    bool enabled_ = true;

    // One animation block: the changes made in `changes` animate as `ctx`
    // says, and `completion` runs once all of them have finished.
    void runBlock(Context ctx, const std::function<void()>& changes, std::function<void(bool)> completion)
    {
        auto group = std::make_shared<AnimationGroup>();
        group->completion = std::move(completion);
        ctx.group = group;
        push(ctx);
        if (changes) {
            changes();
        }
        pop();
        if (group->members.empty() || ctx.duration <= 0 || !enabled_) {
            // Nothing to wait for: the completion runs on the next clock pass.
            group->done = true;
            if (group->completion) {
                auto done = group->completion;
                performAfterDelay(ctx.duration > 0 ? 0.0 : ctx.delay, [done] { done(true); });
            }
            return;
        }
        const double end = Clock::shared().now() + ctx.delay + ctx.duration;
        group->event = Clock::shared().schedule(end, [group] { View::finishGroup(group); });
    }

    void watch(View* v)
    {
        animating_.insert(v);
        resume();
    }
    void forget(View* v)
    {
        animating_.erase(v);
        driven_.erase(v);
        layoutPending_.erase(v);
        if (animating_.empty()) {
            pause();
        }
    }
    // A view was shown, hidden, made transparent or moved: views that waited
    // may show again. While frames run, the next frame finds them itself.
    void visibilityChanged()
    {
        if (!animating_.empty() && (!frameHandler_ || registeredVirtual_ != Clock::shared().isVirtual())) {
            resume();
        }
    }
    // A view's start and stop calls are the program's own code, and one may
    // drop the last hold on the view it runs for (a stop call that removes
    // its view), while the code that stepped the view still reads it. Such a
    // view stays until the step is over: the end of the frame, tick or block
    // end that stepped it, or the next clock pass when the view's own code
    // did (a value set or read). A view that is not shared has an owner of
    // its own, which no call of it can drop.
    void holdThroughStep(View* v)
    {
        std::shared_ptr<View> held = v->weak_from_this().lock();
        if (!held) {
            return;
        }
        if (steps_ > 0) {
            heldThroughStep_.push_back(std::move(held));
        } else {
            performAfterDelay(0, [held = std::move(held)] {});
        }
    }
    // Frames, ticks and block ends come from the clock, with no view's code
    // below them: what they held can go at their end.
    class Step {
    public:
        explicit Step(Animator& a) : a_(a) { ++a_.steps_; }
        ~Step()
        {
            if (--a_.steps_ == 0) {
                const auto released = std::move(a_.heldThroughStep_);
                a_.heldThroughStep_.clear();
            }
        }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        Animator& a_;
    };

    // A waiting view's finite animation begins or ends: its start and stop
    // calls come on time though it gets no frames.
    void tick(View* v)
    {
        const Step step(*this);
        const double now = Clock::shared().now();
        if (animating_.count(v) && v->presentedAt_ != now) {
            v->updatePresentation(now);
            dropFinished();
        }
    }
    // Brings every waiting view to the clock's time (a picture of a window
    // that is not shown).
    void catchUp()
    {
        const double now = Clock::shared().now();
        std::vector<View*> views(animating_.begin(), animating_.end());
        for (View* v : views) {
            if (animating_.count(v) && v->presentedAt_ != now) {
                v->runFrame(now);
            }
        }
        dropFinished();
    }
    // Animating, but off screen: what it shows is worked out when asked.
    bool isWaiting(View* v) const { return animating_.count(v) && !driven_.count(v); }
    void onFrame(double now)
    {
        const Step step(*this);
        std::vector<View*> views(animating_.begin(), animating_.end());
        driven_.clear();
        bool shown = false;
        for (View* v : views) {
            if (animating_.count(v) && v->isShownForAnimation()) {
                shown = true;
                driven_.insert(v);
                v->runFrame(now);
            }
        }
        dropFinished();
        if (!shown) {
            // Unless a stop call just started something on screen.
            pause();
            resume();
        }
    }

    std::set<View*> layoutPending_;
    Clock::Id layoutEvent_ = 0;
    double layoutEventAt_ = 0;

private:
    // Frames run only while one of the animating views is on screen; the
    // others wait and catch up with the clock when shown again or read.
    void resume()
    {
        const bool modeChanged = registeredVirtual_ != Clock::shared().isVirtual();
        if (frameHandler_ && !modeChanged) {
            return;
        }
        std::vector<View*> shown;
        for (View* v : animating_) {
            if (v->isShownForAnimation()) {
                shown.push_back(v);
            }
        }
        if (shown.empty()) {
            pause();
            return;
        }
        registeredVirtual_ = Clock::shared().isVirtual();
        // Registered afresh so that the clock runs frames in the mode it
        // is in now (a handler left from virtual time gets no real frames).
        if (frameHandler_) {
            Clock::shared().removeFrameHandler(frameHandler_);
        }
        frameHandler_ = Clock::shared().addFrameHandler([this](double now) { onFrame(now); });
        // What shows again is at its time before the next picture is painted.
        const double now = Clock::shared().now();
        driven_.insert(shown.begin(), shown.end());
        for (View* v : shown) {
            if (animating_.count(v) && v->presentedAt_ != now) {
                v->runFrame(now);
            }
        }
    }
    void pause()
    {
        driven_.clear();
        if (frameHandler_) {
            Clock::shared().removeFrameHandler(frameHandler_);
            frameHandler_ = 0;
        }
    }
    void dropFinished()
    {
        for (auto it = animating_.begin(); it != animating_.end();) {
            if (!(*it)->needsFrames()) {
                driven_.erase(*it);
                it = animating_.erase(it);
            } else {
                ++it;
            }
        }
        if (animating_.empty()) {
            pause();
        }
    }

    std::vector<Context> stack_;
    int steps_ = 0;
    std::vector<std::shared_ptr<View>> heldThroughStep_;
    std::set<View*> animating_;
    std::set<View*> driven_; // those the last frame drove
    Clock::Id frameHandler_ = 0;
    bool registeredVirtual_ = false;
};

void TransitionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double p = transition.timing.valueAt(progress);
    const QRectF r = bounds;
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
    auto drawOld = [&](const QPointF& offset, double opacity) {
        if (oldPicture.isNull() || opacity <= 0) {
            return;
        }
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        painter->drawImage(oldRect.translated(offset), oldPicture);
        painter->restore();
    };
    auto drawNew = [&](const QPointF& offset, double opacity) {
        if (opacity <= 0) {
            return;
        }
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        painter->translate(offset);
        view->renderInContext(*painter);
        painter->restore();
    };
    switch (transition.type) {
    case TransitionType::Fade:
        drawOld({}, 1 - p);
        drawNew({}, p);
        break;
    case TransitionType::Push: {
        QPointF in; // where the new picture starts
        switch (transition.direction) {
        case TransitionDirection::FromRight:
            in = QPointF(r.width(), 0);
            break;
        case TransitionDirection::FromLeft:
            in = QPointF(-r.width(), 0);
            break;
        case TransitionDirection::FromTop:
            in = QPointF(0, -r.height());
            break;
        case TransitionDirection::FromBottom:
            in = QPointF(0, r.height());
            break;
        }
        drawOld(-in * p, 1);
        drawNew(in * (1 - p), 1);
        break;
    }
    case TransitionType::FlipFromLeft:
    case TransitionType::FlipFromRight: {
        painter->setClipping(false);
        const double sign = transition.type == TransitionType::FlipFromLeft ? 1.0 : -1.0;
        const double angle = 180.0 * p;
        const bool firstHalf = angle < 90.0;
        QTransform t;
        t.translate(r.center().x(), r.center().y());
        t.rotate(sign * (firstHalf ? angle : angle - 180.0), Qt::YAxis);
        t.translate(-r.center().x(), -r.center().y());
        painter->setTransform(t, true);
        if (firstHalf) {
            drawOld({}, 1);
        } else {
            drawNew({}, 1);
        }
        break;
    }
    }
    painter->restore();
}

} // namespace detail

using detail::Animator;
using detail::LayerPicture;
using detail::LayerPicturePart;

namespace {

template <class Fn> void forEachInSubtree(View* v, const Fn& fn)
{
    fn(v);
    for (const auto& s : v->subviews()) {
        forEachInSubtree(s.get(), fn);
    }
}

// The index among `parent`'s subviews that puts `view` right below
// (`offset` 0) or right above (`offset` 1) `sibling`, counted once `view`
// has left its own place there; -1 when `sibling` is not a subview.
int indexBeside(const View& parent, const std::shared_ptr<View>& view, const View* sibling, int offset)
{
    const auto& subviews = parent.subviews();
    auto it = std::find_if(subviews.begin(), subviews.end(), [&](const auto& s) { return s.get() == sibling; });
    if (it == subviews.end()) {
        return -1;
    }
    int index = int(it - subviews.begin()) + offset;
    if (view && view->superview() == &parent) {
        auto cur = std::find(subviews.begin(), subviews.end(), view);
        if (cur - subviews.begin() < index) {
            --index;
        }
    }
    return index;
}

// Who follows which view as it moves (a popover its anchor).
struct MoveWatch {
    int id = 0;
    std::weak_ptr<View> view;
    std::function<void()> moved;
};
std::vector<MoveWatch> moveWatches;
int lastMoveWatch = 0;
// A watcher that moves what another one watches (a popover hanging from a
// view in a popover) tells it in turn, this deep at most.
int moveTellingDepth = 0;
constexpr int kMostMoveTellingDepth = 4;

} // namespace

// ---------------------------------------------------------------------------

View::View(const QRectF& frame)
{
    item_ = std::make_unique<detail::LayerItem>(this);
    bounds_ = QRectF(0, 0, frame.width(), frame.height());
    center_ = frame.center();
    presentation_ = LayerState{center_, bounds_, transform_, alpha_, backgroundColor_};
    applyPresentationToItem();
}

View::~View()
{
    if (zooms_) {
        --zoomingViews;
    }
    dropPendingOld();
    if (mask_ && mask_->maskedView_ == this) {
        mask_->maskedView_ = nullptr;
    }
    if (maskedView_ && maskedView_->mask_.get() == this) {
        maskedView_ = nullptr;
    }
    Animator::shared().forget(this);
    for (auto& [p, anim] : propertyAnimations_) {
        auto& m = anim.group->members;
        m.erase(std::remove_if(m.begin(), m.end(), [this](const auto& e) { return e.first == this; }), m.end());
    }
    if (transition_ && transition_->endEvent) {
        Clock::shared().cancel(transition_->endEvent);
    }
    transition_.reset();
    for (auto& r : recognizers_) {
        r->view_ = nullptr;
    }
    // Subviews that live on elsewhere keep their items; only ours goes.
    for (auto& s : subviews_) {
        s->superview_ = nullptr;
        s->item_->setParentItem(nullptr);
        if (auto* scene = s->item_->scene()) {
            scene->removeItem(s->item_.get());
        }
        if (s->transition_ && s->transition_->item) {
            s->transition_->item->setParentItem(nullptr);
            if (auto* scene = s->transition_->item->scene()) {
                scene->removeItem(s->transition_->item.get());
            }
        }
    }
    item_.reset();
}

QGraphicsItem* View::layerItem() const { return item_.get(); }

// ---- geometry ----

QRectF View::frame() const { return LayerState{center_, bounds_, transform_, alpha_, {}}.frame(); }

void View::setFrame(const QRectF& frame)
{
    // Only the size and the centre follow; a transform stays as it is.
    setCenter(frame.center());
    setBounds(QRectF(bounds_.topLeft(), frame.size()));
}

void View::setBounds(const QRectF& bounds)
{
    const QVariant old = modelValue(Property::Bounds);
    const bool sizeChanged = bounds.size() != bounds_.size();
    bounds_ = bounds;
    propertyWillChange(Property::Bounds, old);
    if (sizeChanged) {
        setNeedsLayout();
        setNeedsDisplay();
    }
    geometryDidChange();
}

void View::setCenter(const QPointF& center)
{
    const QVariant old = modelValue(Property::Center);
    center_ = center;
    propertyWillChange(Property::Center, old);
    geometryDidChange();
}

void View::setTransform(const QTransform& transform)
{
    const QVariant old = modelValue(Property::Transform);
    transform_ = transform;
    propertyWillChange(Property::Transform, old);
    geometryDidChange();
}

int View::watchMoves(const std::shared_ptr<View>& view, std::function<void()> moved)
{
    if (!view || !moved) {
        return 0;
    }
    moveWatches.push_back({++lastMoveWatch, view, std::move(moved)});
    return lastMoveWatch;
}

void View::stopWatchingMoves(int watch)
{
    std::erase_if(moveWatches, [watch](const MoveWatch& w) { return w.id == watch || w.view.expired(); });
}

void View::geometryDidChange()
{
    // Nearly always nobody watches: one test per change.
    if (moveWatches.empty() || moveTellingDepth >= kMostMoveTellingDepth) {
        return;
    }
    // Gathered first: a watcher may start or end watches.
    std::vector<std::function<void()>> due;
    for (const MoveWatch& w : moveWatches) {
        if (auto watched = w.view.lock(); watched && watched->isDescendantOfView(this)) {
            due.push_back(w.moved);
        }
    }
    ++moveTellingDepth;
    for (const auto& moved : due) {
        moved();
    }
    --moveTellingDepth;
}

void View::setAlpha(double alpha)
{
    const QVariant old = modelValue(Property::Alpha);
    const bool wasShown = alpha_ > 0;
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    propertyWillChange(Property::Alpha, old);
    if (!wasShown && alpha_ > 0) {
        Animator::shared().visibilityChanged();
    }
}

void View::setBackgroundColor(const QColor& color)
{
    const QVariant old = modelValue(Property::BackgroundColor);
    backgroundColor_ = color;
    propertyWillChange(Property::BackgroundColor, old);
}

double View::shownCornerRadius(const QRectF& rect) const
{
    // Never more than half the shorter side: a wide view with a large radius
    // becomes a pill with half-circle ends, not an ellipse.
    return std::min(cornerRadius_, std::min(rect.width(), rect.height()) / 2);
}

void View::setBackgroundPattern(const Image& tile)
{
    backgroundPattern_ = tile;
    setNeedsDisplay();
}

void View::setHidden(bool hidden)
{
    const bool shows = hidden_ && !hidden;
    hidden_ = hidden;
    item_->setVisible(!hidden_);
    if (shows) {
        Animator::shared().visibilityChanged();
    }
}

void View::setClipsToBounds(bool clips)
{
    clipsToBounds_ = clips;
    item_->setFlag(QGraphicsItem::ItemClipsChildrenToShape, clips);
    syncItemGeometry();
    setNeedsDisplay();
}

void View::setCornerRadius(double r)
{
    cornerRadius_ = std::max(0.0, r);
    item_->shapeChanged();
    setNeedsDisplay();
}

void View::setBorderWidth(double w)
{
    borderWidth_ = std::max(0.0, w);
    syncBorderItem();
    setNeedsDisplay();
}

void View::setBorderColor(const QColor& c)
{
    borderColor_ = c;
    syncBorderItem();
    setNeedsDisplay();
}

void View::syncBorderItem()
{
    if (!borderItem_) {
        if (borderWidth_ <= 0 || !borderColor_.isValid()) {
            return;
        }
        borderItem_ = new detail::BorderItem(this, item_.get()); // owned by the layer's item
    }
    borderItem_->setRect(presentation_.bounds);
}

void View::setShadowColor(const QColor& c)
{
    shadowColor_ = c;
    setNeedsDisplay();
}

void View::setShadowOffset(const QPointF& o)
{
    shadowOffset_ = o;
    syncItemGeometry();
    setNeedsDisplay();
}

void View::setShadowRadius(double r)
{
    shadowRadius_ = std::max(0.0, r);
    syncItemGeometry();
    setNeedsDisplay();
}

void View::setShadowOpacity(double o)
{
    shadowOpacity_ = std::clamp(o, 0.0, 1.0);
    syncItemGeometry();
    setNeedsDisplay();
}

void View::setContents(const QImage& image)
{
    contentWillChange();
    contents_ = image;
    setNeedsDisplay();
}

void View::setMaskView(std::shared_ptr<View> mask)
{
    if (mask_ && mask_->maskedView_ == this) {
        mask_->maskedView_ = nullptr;
    }
    mask_ = std::move(mask);
    if (mask_) {
        mask_->maskedView_ = this;
        Animator::shared().visibilityChanged();
    }
    setNeedsDisplay();
}

// ---- hierarchy ----

Window* View::window() const
{
    const View* v = this;
    while (v->superview_) {
        v = v->superview_;
    }
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::addSubview(const std::shared_ptr<View>& view) { attachSubview(view, int(subviews_.size())); }

void View::insertSubview(const std::shared_ptr<View>& view, int index) { attachSubview(view, index); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling)
{
    const int index = indexBeside(*this, view, sibling, 0);
    if (index < 0) {
        addSubview(view);
        return;
    }
    attachSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling)
{
    const int index = indexBeside(*this, view, sibling, 1);
    if (index < 0) {
        addSubview(view);
        return;
    }
    attachSubview(view, index);
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
    if (it == subviews_.end()) {
        return;
    }
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    restack();
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
    if (it == subviews_.end()) {
        return;
    }
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    restack();
}

void View::exchangeSubviews(int a, int b)
{
    const int n = int(subviews_.size());
    if (a < 0 || b < 0 || a >= n || b >= n) {
        return;
    }
    std::swap(subviews_[size_t(a)], subviews_[size_t(b)]);
    restack();
}

void View::attachSubview(const std::shared_ptr<View>& view, int index)
{
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        return;
    }
    auto keep = view;
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        subviews_.erase(it);
        index = std::clamp(index, 0, int(subviews_.size()));
        subviews_.insert(subviews_.begin() + index, view);
        restack();
        return;
    }
    Window* oldWindow = view->window();
    Window* newWindow = window();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) {
        forEachInSubtree(view.get(), [&](View* v) { v->willMoveToWindow(newWindow); });
    }
    if (View* old = view->superview_) {
        old->willRemoveSubview(view.get());
        if (oldWindow && oldWindow != newWindow) {
            oldWindow->viewWillLeave(view.get());
        }
        auto it = std::find(old->subviews_.begin(), old->subviews_.end(), view);
        if (it != old->subviews_.end()) {
            old->subviews_.erase(it);
        }
        old->restack();
    }
    index = std::clamp(index, 0, int(subviews_.size()));
    subviews_.insert(subviews_.begin() + index, view);
    view->superview_ = this;
    view->item_->setParentItem(item_.get());
    if (view->transition_ && view->transition_->item) {
        view->transition_->item->setParentItem(item_.get());
    }
    restack();
    didAddSubview(view.get());
    view->didMoveToSuperview();
    if (oldWindow != newWindow) {
        notifyWindowChange(view.get(), newWindow);
        if (newWindow) {
            Animator::shared().visibilityChanged();
        }
    }
    view->setNeedsLayout();
}

void View::removeFromSuperview()
{
    View* sv = superview_;
    if (!sv) {
        return;
    }
    auto it = std::find_if(sv->subviews_.begin(), sv->subviews_.end(), [&](const auto& s) { return s.get() == this; });
    std::shared_ptr<View> keep = it != sv->subviews_.end() ? *it : nullptr;
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) {
        forEachInSubtree(this, [&](View* v) { v->willMoveToWindow(nullptr); });
    }
    sv->willRemoveSubview(this);
    if (oldWindow) {
        oldWindow->viewWillLeave(this);
    }
    it = std::find_if(sv->subviews_.begin(), sv->subviews_.end(), [&](const auto& s) { return s.get() == this; });
    if (it != sv->subviews_.end()) {
        sv->subviews_.erase(it);
    }
    superview_ = nullptr;
    item_->setParentItem(nullptr);
    if (auto* scene = item_->scene()) {
        scene->removeItem(item_.get());
    }
    if (transition_ && transition_->item) {
        transition_->item->setParentItem(nullptr);
        if (auto* scene = transition_->item->scene()) {
            scene->removeItem(transition_->item.get());
        }
    }
    sv->restack();
    didMoveToSuperview();
    if (oldWindow) {
        notifyWindowChange(this, nullptr);
    }
}

void View::notifyWindowChange(View* root, Window* newWindow)
{
    // Controllers hear of it after every view has settled.
    std::vector<std::shared_ptr<ViewController>> controllers;
    forEachInSubtree(root, [&](View* v) {
        v->didMoveToWindow();
        if (v->controller_) {
            if (auto c = v->controller_->weak_from_this().lock()) {
                controllers.push_back(c);
            }
        }
    });
    for (auto& c : controllers) {
        c->viewDidMoveToWindow(newWindow);
    }
}

void View::restack()
{
    for (size_t i = 0; i < subviews_.size(); ++i) {
        subviews_[i]->item_->setZValue(double(2 * i));
        if (subviews_[i]->transition_ && subviews_[i]->transition_->item) {
            subviews_[i]->transition_->item->setZValue(double(2 * i + 1));
        }
    }
}

bool View::isDescendantOfView(const View* view) const
{
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag)
{
    if (tag_ == tag) {
        return sharedView();
    }
    for (const auto& s : subviews_) {
        if (s->tag_ == tag) {
            return s;
        }
        if (auto found = s->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

// ---- coordinates ----

QTransform View::itemTransform(const LayerState& s) const
{
    const QRectF& b = s.bounds;
    return QTransform::fromTranslate(-(b.x() + b.width() / 2), -(b.y() + b.height() / 2)) * s.transform *
           QTransform::fromTranslate(s.center.x(), s.center.y());
}

QTransform View::transformToSuperview() const
{
    return itemTransform(LayerState{center_, bounds_, transform_, alpha_, {}});
}

namespace {
QTransform toRoot(const View* v)
{
    QTransform t;
    for (; v && v->superview(); v = v->superview()) {
        t = t * v->transformToSuperview();
    }
    return t;
}
} // namespace

QPointF View::convertPoint(const QPointF& point, const View* toView) const
{
    const QPointF root = toRoot(this).map(point);
    return toView ? toRoot(toView).inverted().map(root) : root;
}

QPointF View::convertPointFromView(const QPointF& point, const View* fromView) const
{
    const QPointF root = fromView ? toRoot(fromView).map(point) : point;
    return toRoot(this).inverted().map(root);
}

QRectF View::convertRect(const QRectF& rect, const View* toView) const
{
    QTransform t = toRoot(this);
    if (toView) {
        t = t * toRoot(toView).inverted();
    }
    return t.mapRect(rect);
}

QRectF View::convertRectFromView(const QRectF& rect, const View* fromView) const
{
    QTransform t = fromView ? toRoot(fromView) : QTransform();
    t = t * toRoot(this).inverted();
    return t.mapRect(rect);
}

// ---- hit testing and touches ----

bool View::isInteractionBlockedByAnimation() const
{
    for (const auto& [p, anim] : propertyAnimations_) {
        if (!anim.allowUserInteraction) {
            return true;
        }
    }
    return false;
}

View* View::hitTest(const QPointF& point)
{
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_ || isInteractionBlockedByAnimation()) {
        return nullptr;
    }
    if (!pointInside(point)) {
        return nullptr;
    }
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* child = it->get();
        bool invertible = false;
        const QTransform inv = child->transformToSuperview().inverted(&invertible);
        if (!invertible) {
            continue;
        }
        if (View* hit = child->hitTest(inv.map(point))) {
            return hit;
        }
    }
    return this;
}

bool View::pointInside(const QPointF& point) const
{
    const QRectF& b = bounds_;
    return point.x() >= b.left() && point.x() < b.right() && point.y() >= b.top() && point.y() < b.bottom();
}

void View::touchesBegan(const TouchList& touches)
{
    if (superview_) {
        superview_->touchesBegan(touches);
    }
}

void View::touchesMoved(const TouchList& touches)
{
    if (superview_) {
        superview_->touchesMoved(touches);
    }
}

void View::touchesEnded(const TouchList& touches)
{
    if (superview_) {
        superview_->touchesEnded(touches);
    }
}

void View::touchesCancelled(const TouchList& touches)
{
    if (superview_) {
        superview_->touchesCancelled(touches);
    }
}

void View::wheelMoved(WheelEvent& event)
{
    if (superview_) {
        superview_->wheelMoved(event);
    }
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    if (!recognizer || recognizer->view_ == this) {
        return;
    }
    if (recognizer->view_) {
        recognizer->view_->removeGestureRecognizer(recognizer.get());
    }
    recognizer->view_ = this;
    recognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) {
        return;
    }
    auto keep = *it;
    recognizers_.erase(it);
    keep->view_ = nullptr;
    keep->reset();
}

bool View::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    (void)recognizer;
    return true;
}

bool View::becomeFirstResponder()
{
    Window* w = window();
    if (!canBecomeFirstResponder() || !w) {
        return false;
    }
    if (w->firstResponder_ == this) {
        return true;
    }
    if (w->firstResponder_ && !w->firstResponder_->resignFirstResponder()) {
        return false;
    }
    w->firstResponder_ = this;
    return true;
}

bool View::resignFirstResponder()
{
    Window* w = window();
    if (w && w->firstResponder_ == this) {
        w->firstResponder_ = nullptr;
    }
    return true;
}

bool View::isFirstResponder() const
{
    Window* w = window();
    return w && w->firstResponder_ == this;
}

bool View::endEditing(bool force)
{
    Window* w = window();
    if (!w || !w->firstResponder_ || !w->firstResponder_->isDescendantOfView(this)) {
        return true;
    }
    const bool resigned = w->firstResponder_->resignFirstResponder();
    if (!resigned && force) {
        w->firstResponder_ = nullptr;
    }
    return resigned || force;
}

// ---- layout and drawing ----

void View::setNeedsLayout()
{
    needsLayout_ = true;
    scheduleLayoutPass();
}

void View::scheduleLayoutPass()
{
    Animator& a = Animator::shared();
    a.layoutPending_.insert(this);
    // One pass for all; a pass left from another timeline (the clock was
    // switched between real and virtual time) is made again for now.
    Clock& clock = Clock::shared();
    if (a.layoutEvent_ && clock.isScheduled(a.layoutEvent_) && a.layoutEventAt_ <= clock.now()) {
        return;
    }
    if (a.layoutEvent_) {
        clock.cancel(a.layoutEvent_);
    }
    a.layoutEventAt_ = clock.now();
    a.layoutEvent_ = performAfterDelay(0, [] { View::runLayoutPass(); });
}

void View::runLayoutPass()
{
    Animator& a = Animator::shared();
    if (a.layoutEvent_) {
        Clock::shared().cancel(a.layoutEvent_);
        a.layoutEvent_ = 0;
    }
    // Outer views first: their layout may size the inner ones.
    for (int round = 0; round < 8 && !a.layoutPending_.empty(); ++round) {
        std::vector<View*> views(a.layoutPending_.begin(), a.layoutPending_.end());
        a.layoutPending_.clear();
        auto depth = [](const View* v) {
            int d = 0;
            for (; v->superview_; v = v->superview_) {
                ++d;
            }
            return d;
        };
        std::stable_sort(views.begin(), views.end(), [&](View* x, View* y) { return depth(x) < depth(y); });
        for (View* v : views) {
            v->layoutIfNeeded();
        }
    }
}

void View::layoutIfNeeded()
{
    if (needsLayout_) {
        needsLayout_ = false;
        Animator::shared().layoutPending_.erase(this);
        layoutSubviews();
    }
    const auto children = subviews_;
    for (const auto& s : children) {
        s->layoutIfNeeded();
    }
}

void View::setNeedsDisplay()
{
    pictureIsStale();
    item_->update();
    if (borderItem_) {
        borderItem_->update();
    }
    if (maskedView_) {
        maskedView_->setNeedsDisplay();
    }
}

void View::setNeedsDisplayInRect(const QRectF& rect)
{
    pictureIsStale();
    item_->update(rect);
    if (maskedView_) {
        maskedView_->setNeedsDisplay();
    }
}

void View::draw(QPainter& painter, const QRectF& rect)
{
    (void)painter;
    (void)rect;
}

QSizeF View::sizeThatFits(const QSizeF& size) const
{
    (void)size;
    return bounds_.size();
}

void View::sizeToFit()
{
    const QSizeF size = sizeThatFits(bounds_.size());
    const QRectF f = frame();
    setFrame(QRectF(f.topLeft(), size));
}

void View::paintLayer(QPainter& painter)
{
    if (!mask_) {
        paintOwnLayer(painter);
        return;
    }
    // Masked: the layer is painted off screen, then only what the mask
    // covers (by its alpha) is kept. Subviews are not masked.
    const QRectF r = presentation_.bounds;
    if (r.isEmpty()) {
        return;
    }
    const double scale = std::clamp(std::sqrt(std::abs(painter.worldTransform().determinant())), 0.25, 4.0);
    QImage layer(std::max(1, int(std::ceil(r.width() * scale))), std::max(1, int(std::ceil(r.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHints(painter.renderHints());
    p.scale(scale, scale);
    p.translate(-r.topLeft());
    paintOwnLayer(p);
    p.end();
    QImage coverage(layer.size(), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    if (!mask_->hidden_) {
        QPainter m(&coverage);
        m.setRenderHints(painter.renderHints());
        m.scale(scale, scale);
        m.translate(-r.topLeft());
        m.setTransform(mask_->itemTransform(mask_->presentation_), true);
        m.setOpacity(mask_->presentation_.alpha);
        mask_->renderInContext(m);
    }
    QPainter keep(&layer);
    keep.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    keep.drawImage(0, 0, coverage);
    keep.end();
    painter.drawImage(r, layer);
}

void View::paintOwnLayer(QPainter& painter, int parts)
{
    const LayerState& s = presentation_;
    const QRectF r = s.bounds;
    const double radius = shownCornerRadius(r);
    const bool rounded = radius > 0;
    // Made only when needed: most views (pictures, labels, containers) have
    // no background, no clipping and no shadow, and there are many of them.
    const auto shape = [&] {
        QPainterPath path;
        if (rounded) {
            path.addRoundedRect(r, radius, radius);
        } else {
            path.addRect(r);
        }
        return path;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool hasBackground = s.backgroundColor.isValid() && s.backgroundColor.alpha() > 0;
    const bool hasFill = hasBackground || !contents_.isNull() || !backgroundPattern_.isNull();
    if ((parts & kBackground) && shadowOpacity_ > 0 && !clipsToBounds_ && hasFill && shadowColor_.isValid()) {
        // A soft shadow from a few widening, faint copies of the shape.
        const int steps = std::max(1, int(std::ceil(shadowRadius_)));
        QColor c = shadowColor_;
        const double total = shadowOpacity_ * shadowColor_.alphaF();
        for (int i = steps; i >= 1; --i) {
            const double grow = shadowRadius_ * double(i) / steps;
            QPainterPath p;
            const QRectF sr = r.translated(shadowOffset_).adjusted(-grow, -grow, grow, grow);
            p.addRoundedRect(sr, radius + grow, radius + grow);
            c.setAlphaF(float(std::min(1.0, total / steps * 1.5)));
            painter.fillPath(p, c);
        }
        if (shadowRadius_ <= 0) {
            c.setAlphaF(float(total));
            painter.fillPath(shape().translated(shadowOffset_), c);
        }
    }
    if ((parts & kBackground) && hasBackground) {
        if (rounded) {
            painter.fillPath(shape(), s.backgroundColor);
        } else if (coversWholePixels(painter.worldTransform(), r)) {
            // Antialiasing changes no pixel of a rectangle on whole pixels,
            // but it sends the fill through the rasterizer, whose fills of 96
            // lines or more Qt splits over its thread pool: a plain fill is a
            // copy of the colour.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(r, s.backgroundColor);
            painter.setRenderHint(QPainter::Antialiasing, true);
        } else {
            painter.fillRect(r, s.backgroundColor);
        }
    }
    if ((parts & kPattern) && !backgroundPattern_.isNull()) {
        // The tile is scaled here by the picture's scale, so its pixel ratio
        // (set on pictures read from "@2x" files) must not scale it again.
        QImage tile = backgroundPattern_.qimage();
        tile.setDevicePixelRatio(1.0);
        QBrush tiles(tile);
        QTransform tileSpace = QTransform::fromTranslate(r.left(), r.top());
        tileSpace.scale(1.0 / backgroundPattern_.scale(), 1.0 / backgroundPattern_.scale());
        tiles.setTransform(tileSpace);
        painter.fillPath(shape(), tiles);
    }
    if (clipsToBounds_) {
        painter.save();
        if (rounded) {
            painter.setClipPath(shape(), Qt::IntersectClip);
        } else {
            painter.setClipRect(r, Qt::IntersectClip);
        }
    }
    if ((parts & kContents) && !contents_.isNull()) {
        painter.drawImage(r, contents_);
    }
    if (parts & kDrawing) {
        draw(painter, r);
    }
    if (clipsToBounds_) {
        painter.restore();
    }
    if ((parts & kDrawing) && !bordersOverSubviews()) {
        paintBorder(painter);
    }
    painter.restore();
}

void View::paintBorder(QPainter& painter)
{
    if (borderWidth_ <= 0 || !borderColor_.isValid()) {
        return;
    }
    const QRectF r = presentation_.bounds;
    const double h = borderWidth_ / 2;
    QPainterPath border;
    const QRectF br = r.adjusted(h, h, -h, -h);
    const double radius = shownCornerRadius(r);
    if (radius > 0) {
        border.addRoundedRect(br, std::max(0.0, radius - h), std::max(0.0, radius - h));
    } else {
        border.addRect(br);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();
}

void View::renderInContext(QPainter& painter)
{
    if (hidden_) {
        return;
    }
    refreshPresentation();
    painter.save();
    paintLayer(painter);
    if (clipsToBounds_) {
        QPainterPath clip;
        const double radius = shownCornerRadius(presentation_.bounds);
        if (radius > 0) {
            clip.addRoundedRect(presentation_.bounds, radius, radius);
        } else {
            clip.addRect(presentation_.bounds);
        }
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    // Bringing a child to the clock's time may run its stop call, which may
    // take it or a sibling out of this list.
    const std::vector<std::shared_ptr<View>> children = subviews_;
    for (const auto& child : children) {
        child->refreshPresentation();
        if (child->hidden_ || child->presentation_.alpha <= 0) {
            continue;
        }
        painter.save();
        painter.setTransform(child->itemTransform(child->presentation_), true);
        painter.setOpacity(painter.opacity() * child->presentation_.alpha);
        child->renderInContext(painter);
        painter.restore();
    }
    if (bordersOverSubviews()) {
        paintBorder(painter);
    }
    painter.restore();
}

QImage View::snapshotImage(double scale) { return renderRect(presentation().bounds, scale); }

QImage View::renderRect(const QRectF& rect, double scale)
{
    const QSize px(std::max(1, int(std::ceil(rect.width() * scale))),
                   std::max(1, int(std::ceil(rect.height() * scale))));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.translate(-rect.topLeft());
    renderInContext(painter);
    painter.end();
    return image;
}

// ---- presentation ----

QVariant View::modelValue(Property p) const
{
    switch (p) {
    case Property::Center:
        return center_;
    case Property::Bounds:
        return bounds_;
    case Property::Transform:
        return QVariant::fromValue(transform_);
    case Property::Alpha:
        return alpha_;
    case Property::BackgroundColor:
        return backgroundColor_;
    }
    return {};
}

QVariant View::shownValue(Property p) const
{
    refreshPresentation();
    switch (p) {
    case Property::Center:
        return presentation_.center;
    case Property::Bounds:
        return presentation_.bounds;
    case Property::Transform:
        return QVariant::fromValue(presentation_.transform);
    case Property::Alpha:
        return presentation_.alpha;
    case Property::BackgroundColor:
        return presentation_.backgroundColor;
    }
    return {};
}

void View::propertyWillChange(Property p, const QVariant& oldValue)
{
    const Animator::Context* ctx = Animator::shared().current();
    if (!ctx) {
        cancelPropertyAnimation(p);
        updatePresentation(Clock::shared().now());
        return;
    }
    PropertyAnimation anim;
    auto existing = propertyAnimations_.find(p);
    if (existing != propertyAnimations_.end() && existing->second.group == ctx->group) {
        // Set again in the same block: one animation to the latest value.
        existing->second.to = modelValue(p);
        updatePresentation(Clock::shared().now());
        return;
    }
    anim.from = (ctx->options.beginFromCurrentState && existing != propertyAnimations_.end()) ? shownValue(p)
                                                                                               : oldValue;
    cancelPropertyAnimation(p);
    anim.to = modelValue(p);
    const double now = Clock::shared().now();
    anim.start = now + ctx->delay;
    anim.duration = ctx->duration;
    anim.timing = timingFunctionForCurve(ctx->options.curve);
    anim.spring = ctx->spring;
    anim.damping = ctx->damping;
    anim.velocity = ctx->velocity;
    anim.allowUserInteraction = ctx->options.allowUserInteraction;
    anim.group = ctx->group;
    ctx->group->members.emplace_back(this, int(p));
    propertyAnimations_[p] = std::move(anim);
    Animator::shared().watch(this);
    updatePresentation(now);
}

void View::cancelPropertyAnimation(Property p)
{
    auto it = propertyAnimations_.find(p);
    if (it == propertyAnimations_.end()) {
        return;
    }
    auto group = it->second.group;
    propertyAnimations_.erase(it);
    auto& m = group->members;
    m.erase(std::remove(m.begin(), m.end(), std::make_pair(this, int(p))), m.end());
    group->finished = false;
    if (m.empty() && !group->done) {
        // Everything of the block was replaced: it is over, unfinished.
        group->done = true;
        Clock::shared().cancel(group->event);
        group->event = 0;
        if (group->completion) {
            performAfterDelay(0, [group] { group->completion(false); });
        }
    }
}

void View::finishGroup(const std::shared_ptr<detail::AnimationGroup>& group)
{
    if (group->done) {
        return;
    }
    group->done = true;
    Animator& animator = Animator::shared();
    const Animator::Step step(animator);
    const double now = Clock::shared().now();
    const auto members = group->members;
    group->members.clear();
    // A member's stop call may remove another member before its turn.
    for (const auto& member : members) {
        animator.holdThroughStep(member.first);
    }
    for (const auto& [view, prop] : members) {
        auto it = view->propertyAnimations_.find(Property(prop));
        if (it != view->propertyAnimations_.end() && it->second.group == group) {
            view->propertyAnimations_.erase(it);
        }
        view->updatePresentation(now);
    }
    if (group->completion) {
        group->completion(group->finished);
    }
}

namespace {
void applyKeyPath(LayerState& s, const QString& key, const QVariant& v, std::map<QString, QVariant>& custom)
{
    if (key == "opacity") {
        s.alpha = v.toDouble();
    } else if (key == "position") {
        s.center = v.toPointF();
    } else if (key == "bounds") {
        s.bounds = v.toRectF();
    } else if (key == "transform") {
        s.transform = v.value<QTransform>();
    } else if (key == "transform.scale") {
        s.transform = makeScale(v.toDouble(), v.toDouble()) * s.transform;
    } else if (key == "transform.scale.x") {
        s.transform = makeScale(v.toDouble(), 1) * s.transform;
    } else if (key == "transform.scale.y") {
        s.transform = makeScale(1, v.toDouble()) * s.transform;
    } else if (key == "transform.rotation" || key == "transform.rotation.z") {
        s.transform = makeRotation(v.toDouble()) * s.transform;
    } else if (key == "transform.translation.x") {
        s.transform = s.transform * makeTranslation(v.toDouble(), 0);
    } else if (key == "transform.translation.y") {
        s.transform = s.transform * makeTranslation(0, v.toDouble());
    } else if (key == "backgroundColor") {
        s.backgroundColor = v.value<QColor>();
    } else {
        custom[key] = v;
    }
}

// The value a key path has when nothing animates it.
QVariant restingValue(const LayerState& s, const QString& key, const std::map<QString, QVariant>& custom)
{
    if (key == "opacity") {
        return s.alpha;
    }
    if (key == "position") {
        return s.center;
    }
    if (key == "bounds") {
        return s.bounds;
    }
    if (key == "transform") {
        return QVariant::fromValue(s.transform);
    }
    if (key == "transform.scale" || key == "transform.scale.x" || key == "transform.scale.y") {
        return 1.0;
    }
    if (key.startsWith("transform.")) {
        return 0.0;
    }
    if (key == "backgroundColor") {
        return s.backgroundColor;
    }
    auto it = custom.find(key);
    return it != custom.end() ? it->second : QVariant();
}
} // namespace

void View::updatePresentation(double now)
{
    presentedAt_ = now;
    LayerState s{center_, bounds_, transform_, alpha_, backgroundColor_};
    for (const auto& [p, a] : propertyAnimations_) {
        const double elapsed = now - a.start;
        double t = a.duration > 0 ? std::clamp(elapsed / a.duration, 0.0, 1.0) : 1.0;
        if (elapsed < 0) {
            t = 0;
        }
        const double progress = a.spring ? springValueAt(t, a.damping, a.velocity) : a.timing.valueAt(t);
        const QVariant v = interpolateValues(a.from, a.to, progress);
        switch (p) {
        case Property::Center:
            s.center = v.toPointF();
            break;
        case Property::Bounds:
            s.bounds = v.toRectF();
            break;
        case Property::Transform:
            s.transform = v.value<QTransform>();
            break;
        case Property::Alpha:
            s.alpha = v.toDouble();
            break;
        case Property::BackgroundColor:
            s.backgroundColor = v.value<QColor>();
            break;
        }
    }
    std::map<QString, QVariant> custom;
    std::vector<std::function<void()>> calls;
    for (auto& k : keyedAnimations_) {
        const BasicAnimation& a = k.animation;
        const double local = now - k.begin;
        const FillMode fill = a.fillMode();
        // A group's members each move their own key path by the group's progress.
        auto applyAt = [&](double progress) {
            const std::vector<BasicAnimation>* members = a.groupMembers();
            if (!members) {
                const QVariant to = a.toValue().isValid() ? a.toValue() : restingValue(s, a.keyPath(), custom);
                applyKeyPath(s, a.keyPath(), a.valueAt(progress, k.from, to), custom);
                return;
            }
            for (size_t i = 0; i < members->size() && i < k.memberFrom.size(); ++i) {
                const BasicAnimation& m = (*members)[i];
                const QVariant to = m.toValue().isValid() ? m.toValue() : restingValue(s, m.keyPath(), custom);
                applyKeyPath(s, m.keyPath(), m.valueAt(m.timingFunction().valueAt(progress), k.memberFrom[i], to),
                             custom);
            }
        };
        if (local < 0) {
            if (fill == FillMode::Backwards || fill == FillMode::Both) {
                applyAt(a.progressAt(0));
            }
            continue;
        }
        if (!k.started) {
            k.started = true;
            if (a.onStart()) {
                calls.push_back(a.onStart());
            }
        }
        if (local >= a.activeDuration()) {
            if (!k.done) {
                k.done = true;
                if (a.onStop()) {
                    auto stop = a.onStop();
                    calls.push_back([stop] { stop(true); });
                }
            }
            if (fill == FillMode::Forwards || fill == FillMode::Both) {
                applyAt(a.progressAt(local));
            }
            continue;
        }
        applyAt(a.progressAt(local));
    }
    keyedAnimations_.erase(std::remove_if(keyedAnimations_.begin(), keyedAnimations_.end(),
                                          [](const KeyedAnimation& k) {
                                              return k.done && k.animation.isRemovedOnCompletion();
                                          }),
                           keyedAnimations_.end());
    std::vector<QString> changedCustom;
    for (const auto& [key, v] : custom) {
        auto it = customAnimatedValues_.find(key);
        if (it == customAnimatedValues_.end() || it->second != v) {
            changedCustom.push_back(key);
        }
    }
    for (const auto& [key, v] : customAnimatedValues_) {
        if (!custom.count(key)) {
            changedCustom.push_back(key);
        }
    }
    customAnimatedValues_ = std::move(custom);
    if (s.bounds != presentation_.bounds || s.backgroundColor != presentation_.backgroundColor) {
        pictureIsStale();
    }
    presentation_ = s;
    syncZoom();
    if (transition_) {
        auto& tr = *transition_;
        const double d = tr.transition.duration > 0 ? tr.transition.duration : 0.25;
        tr.item->progress = std::clamp((now - tr.start) / d, 0.0, 1.0);
        tr.item->setBounds(s.bounds);
        tr.item->setTransform(itemTransform(s));
        tr.item->setOpacity(s.alpha);
        tr.item->update();
    }
    applyPresentationToItem();
    for (const QString& key : changedCustom) {
        animatedValueChanged(key);
    }
    if (!calls.empty()) {
        Animator::shared().holdThroughStep(this);
    }
    for (auto& c : calls) {
        c();
    }
}

void View::applyPresentationToItem()
{
    item_->setTransform(itemTransform(presentation_));
    item_->setOpacity(transition_ ? 0.0 : presentation_.alpha);
    item_->setVisible(!hidden_);
    syncItemGeometry();
    item_->update();
    if (maskedView_) {
        maskedView_->setNeedsDisplay();
    }
}

void View::syncItemGeometry()
{
    QRectF r = presentation_.bounds;
    if (shadowOpacity_ > 0 && !clipsToBounds_) {
        const double g = shadowRadius_ + 1;
        r = r.united(presentation_.bounds.translated(shadowOffset_).adjusted(-g, -g, g, g));
    }
    item_->setRect(r);
    if (borderItem_) {
        borderItem_->setRect(presentation_.bounds);
    }
}

// ---- pictures in a zoom ----
//
// A view that a transform animation scales or turns is drawn at a new scale
// at every frame: the text in it rasterized again for each scale, and drawn
// faded, a fill of spans for every glyph (Qt blits glyphs straight only at
// full opacity) that Qt's raster engine hands to its thread pool from 96
// spans on; its pictures scaled and its rounded clips made again. While it
// lasts, the view and every view in it draw their own layer (background,
// content, drawing) from a picture of it made at the scale it shows at, a
// faded picture a frame. The picture is made again when the scale leaves its
// range or the layer changes, and dropped when the animation ends: at rest
// every layer is drawn as always. Each view keeps its own item and a picture
// of each part of its layer (faded, parts drawn one by one blend one by one),
// so the subviews, their opacity and their clips are composed as always.

namespace {
// A picture serves from the scale it was made at down to this factor
// smaller; a larger scale makes it again.
constexpr double kPictureRange = 1.25;
// Layers that cover more of the screen are drawn as always: a large view
// draws only what is exposed of it (a map), its picture would hold all.
constexpr double kMaxPictureShare = 0.25;
// Around the bounds, for drawing that reaches out of them (text taller than
// its label): the picture keeps only the part that was painted.
constexpr double kPictureMargin = 8; // points
constexpr int kPictureEdge = 1;      // pixels

bool scalesOrTurns(const QVariant& transform) { return transform.value<QTransform>().type() > QTransform::TxTranslate; }

// The smallest rectangle holding the pixels that are not fully transparent.
QRect paintedRect(const QImage& image)
{
    // Premultiplied: a fully transparent pixel is all zero.
    const int width = image.width();
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = 0;
        while (first < width && line[first] == 0) {
            ++first;
        }
        if (first == width) {
            continue;
        }
        int last = width - 1;
        while (line[last] == 0) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) {
            top = y;
        }
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

void View::syncZoom()
{
    const auto t = propertyAnimations_.find(Property::Transform);
    const bool zooms = t != propertyAnimations_.end() && (scalesOrTurns(t->second.from) || scalesOrTurns(t->second.to));
    if (zooms == zooms_) {
        return;
    }
    zooms_ = zooms;
    zoomingViews += zooms ? 1 : -1;
    if (!zooms) {
        forEachInSubtree(this, [](View* v) { v->picture_.reset(); });
    }
}

bool View::isInZoom() const
{
    if (zoomingViews == 0) {
        return false;
    }
    for (const View* v = this; v; v = v->superview_) {
        if (v->zooms_) {
            return true;
        }
    }
    return false;
}

void View::pictureIsStale()
{
    if (!picture_ || !picture_->made) {
        return;
    }
    LayerPicture& p = *picture_;
    if (p.drawsSinceMade < 2 && ++p.churn >= 3) {
        p.givenUp = true;
    }
    p.made = false;
    p.parts.clear();
}

bool View::paintFromPicture(QPainter& painter)
{
    // A shadow's faint copies overlap, and a mask is applied to the whole
    // layer: faded, neither blends part by part.
    if (!isInZoom() || shadowOpacity_ > 0 || mask_) {
        picture_.reset();
        return false;
    }
    const QTransform device = painter.deviceTransform();
    const double sx = std::hypot(device.m11(), device.m12());
    const double sy = std::hypot(device.m21(), device.m22());
    // Scaled to nothing (a zoom that starts or ends at scale 0): nothing
    // shows, and a picture at that scale would have no pixel to paint into.
    if (!(sx > 0) || !(sy > 0)) {
        return true;
    }
    const QRectF rect = item_->boundingRect();
    const QPaintDevice* target = painter.device();
    const double screen = target ? double(target->width()) * target->height() * target->devicePixelRatio() *
                                       target->devicePixelRatio()
                                 : 0;
    if (rect.width() * sx * rect.height() * sy > kMaxPictureShare * screen) {
        picture_.reset();
        return false;
    }
    if (!picture_) {
        picture_ = std::make_unique<LayerPicture>();
    }
    LayerPicture& p = *picture_;
    if (p.givenUp) {
        return false;
    }
    const auto serves = [](double made, double now) { return now <= made * 1.001 && now * kPictureRange >= made; };
    if (!p.made || !serves(p.scaleX, sx) || !serves(p.scaleY, sy)) {
        makePicture(p, painter, sx, sy);
    }
    ++p.drawsSinceMade;
    for (const LayerPicturePart& part : p.parts) {
        drawPicture(painter, part);
    }
    return true;
}

void View::drawPicture(QPainter& painter, const LayerPicturePart& p)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Through a brush: each band of the fill samples the whole picture, as
    // one drawing would.
    QBrush picture(p.image);
    picture.setTransform(QTransform::fromScale(p.rect.width() / p.image.width(), p.rect.height() / p.image.height()) *
                         QTransform::fromTranslate(p.rect.left(), p.rect.top()));
    fillInBands(painter, p.rect, picture);
    painter.restore();
}

void View::makePicture(LayerPicture& p, const QPainter& painter, double scaleX, double scaleY)
{
    p.made = true;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.drawsSinceMade = 0;
    p.parts.clear();
    const QRectF area = item_->boundingRect().adjusted(-kPictureMargin, -kPictureMargin, kPictureMargin, kPictureMargin);
    const QSize size(int(std::ceil(area.width() * scaleX)), int(std::ceil(area.height() * scaleY)));
    const bool hasBackground = presentation_.backgroundColor.isValid() && presentation_.backgroundColor.alpha() > 0;
    const int present = (hasBackground ? kBackground : 0) | (backgroundPattern_.isNull() ? 0 : kPattern) |
                        (contents_.isNull() ? 0 : kContents) | kDrawing;
    for (const int part : {int(kBackground), int(kPattern), int(kContents), int(kDrawing)}) {
        if (!(present & part)) {
            continue;
        }
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter on(&canvas);
        on.setRenderHints(painter.renderHints());
        on.scale(scaleX, scaleY);
        on.translate(-area.topLeft());
        paintOwnLayer(on, part);
        on.end();
        QRect painted = paintedRect(canvas);
        if (painted.isNull()) {
            continue;
        }
        // With a transparent edge: a brush repeats the picture, and smoothing
        // at one side would take in the other.
        painted = painted.adjusted(-kPictureEdge, -kPictureEdge, kPictureEdge, kPictureEdge) & canvas.rect();
        p.parts.push_back({canvas.copy(painted),
                           QRectF(area.left() + painted.left() / scaleX, area.top() + painted.top() / scaleY,
                                  painted.width() / scaleX, painted.height() / scaleY)});
    }
}

void View::animatedValueChanged(const QString& keyPath)
{
    (void)keyPath;
    setNeedsDisplay();
}

QVariant View::animatedValue(const QString& keyPath) const
{
    refreshPresentation();
    auto it = customAnimatedValues_.find(keyPath);
    return it != customAnimatedValues_.end() ? it->second : QVariant();
}

bool View::needsFrames() const
{
    if (!propertyAnimations_.empty() || transition_ || ownFrames_) {
        return true;
    }
    // Finished animations that stay (removedOnCompletion off) need no frames.
    return std::any_of(keyedAnimations_.begin(), keyedAnimations_.end(),
                       [](const KeyedAnimation& k) { return !k.done; });
}

LayerState View::presentation() const
{
    refreshPresentation();
    return presentation_;
}

void View::refreshPresentation() const
{
    // Views off screen get no frames: what they show is worked out when asked.
    // Those on screen are as of the last frame, which is what shows.
    if (!Animator::shared().isWaiting(const_cast<View*>(this))) {
        return;
    }
    const double now = Clock::shared().now();
    if (presentedAt_ != now) {
        const_cast<View*>(this)->updatePresentation(now);
    }
}

bool View::isShownForAnimation() const
{
    for (const View* v = this;; v = v->superview_) {
        if (v->hidden_) {
            return false;
        }
        if (v->alpha_ <= 0 && v->presentation_.alpha <= 0 && !v->animatesAlpha()) {
            return false;
        }
        if (v->maskedView_) {
            // A mask is no part of the tree: it shows where its view does.
            return v->maskedView_->isShownForAnimation();
        }
        if (!v->superview_) {
            const auto* window = dynamic_cast<const Window*>(v);
            return window && window->isVisible();
        }
    }
}

bool View::animatesAlpha() const
{
    if (propertyAnimations_.count(Property::Alpha)) {
        return true;
    }
    const auto drivesOpacity = [](const BasicAnimation& a) { return a.keyPath() == QLatin1String("opacity"); };
    return std::any_of(keyedAnimations_.begin(), keyedAnimations_.end(), [&](const KeyedAnimation& k) {
        if (k.done) {
            return false;
        }
        const std::vector<BasicAnimation>* members = k.animation.groupMembers();
        return members ? std::any_of(members->begin(), members->end(), drivesOpacity) : drivesOpacity(k.animation);
    });
}

void View::runFrame(double now)
{
    if (!propertyAnimations_.empty() || transition_ || !keyedAnimations_.empty()) {
        updatePresentation(now);
    }
    if (ownFrames_) {
        frameDidPass(now);
    }
}

void View::beginFrames()
{
    if (!ownFrames_) {
        ownFrames_ = true;
        Animator::shared().watch(this);
    }
}

void View::endFrames() { ownFrames_ = false; }

void View::shownViewsMayHaveChanged() { Animator::shared().visibilityChanged(); }

void View::catchUpAnimations() { Animator::shared().catchUp(); }

bool View::hasRunningAnimations() const
{
    return !propertyAnimations_.empty() || !keyedAnimations_.empty() || transition_ != nullptr;
}

// ---- animation blocks ----

void View::animate(double duration, double delay, const AnimationOptions& options,
                   const std::function<void()>& changes, std::function<void(bool)> completion)
{
    Animator::Context ctx;
    ctx.duration = duration;
    ctx.delay = std::max(0.0, delay);
    ctx.options = options;
    Animator::shared().runBlock(std::move(ctx), changes, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    animate(duration, 0, AnimationOptions{}, changes, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                             const AnimationOptions& options, const std::function<void()>& changes,
                             std::function<void(bool)> completion)
{
    Animator::Context ctx;
    ctx.duration = duration;
    ctx.delay = std::max(0.0, delay);
    ctx.options = options;
    ctx.spring = true;
    ctx.damping = damping;
    ctx.velocity = initialVelocity;
    Animator::shared().runBlock(std::move(ctx), changes, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes)
{
    Animator& animator = Animator::shared();
    Animator::Context ctx;
    ctx.disabled = true;
    animator.push(ctx);
    if (changes) {
        changes();
    }
    animator.pop();
}

bool View::areAnimationsEnabled() { return Animator::shared().enabled_; }

void View::setAnimationsEnabled(bool enabled) { Animator::shared().enabled_ = enabled; }

// ---- transitions ----

void View::transition(const std::shared_ptr<View>& view, const Transition& transition,
                      const std::function<void()>& changes)
{
    if (!view) {
        if (changes) {
            changes();
        }
        return;
    }
    view->addTransition(transition);
    performWithoutAnimation(changes);
    view->layoutIfNeeded();
}

void View::addTransition(const Transition& transition)
{
    refreshPresentation();
    const double now = Clock::shared().now();
    if (transition_) {
        // The running one gives way to the new one, unfinished.
        auto previous = std::move(transition_);
        Clock::shared().cancel(previous->endEvent);
        if (previous->transition.completion) {
            auto done = previous->transition.completion;
            performAfterDelay(0, [done] { done(false); });
        }
    }
    // The content as it was before this pass's changes when a subclass kept
    // it, else as it is now.
    QImage old;
    QRectF visible;
    if (hasPendingOld_) {
        old = std::move(pendingOld_);
        visible = pendingOldRect_;
        dropPendingOld();
    } else {
        captureVisible(old, visible);
    }
    auto run = std::make_unique<detail::TransitionRun>();
    run->transition = transition;
    run->start = now;
    run->item = std::make_unique<detail::TransitionItem>();
    run->item->view = this;
    run->item->transition = transition;
    run->item->bounds = presentation_.bounds;
    run->item->oldPicture = old;
    run->item->oldRect = visible;
    run->item->setAcceptedMouseButtons(Qt::NoButton);
    run->item->setTransform(itemTransform(presentation_));
    run->item->setOpacity(presentation_.alpha);
    if (superview_) {
        run->item->setParentItem(superview_->item_.get());
    } else if (auto* scene = item_->scene()) {
        scene->addItem(run->item.get());
    }
    const double d = transition.duration > 0 ? transition.duration : 0.25;
    detail::TransitionRun* raw = run.get();
    run->endEvent = Clock::shared().schedule(now + d, [this, raw] {
        if (transition_.get() != raw) {
            return;
        }
        auto finished = std::move(transition_);
        applyPresentationToItem();
        if (finished->transition.completion) {
            finished->transition.completion(true);
        }
    });
    transition_ = std::move(run);
    if (superview_) {
        superview_->restack();
    }
    Animator::shared().watch(this);
    applyPresentationToItem();
}

const Transition* View::runningTransition() const { return transition_ ? &transition_->transition : nullptr; }

void View::captureVisible(QImage& picture, QRectF& rect)
{
    // Only what is on screen of the old content can show while it leaves: the
    // part inside the window, or inside the top of its tree while it is out
    // of one (a screen under the one pushed over it, shown again by a pop).
    const View* top = this;
    while (top->superview_) {
        top = top->superview_;
    }
    rect = presentation_.bounds.intersected(convertRectFromView(top->bounds_, top == this ? nullptr : top));
    picture = QImage();
    if (rect.isEmpty()) {
        return;
    }
    // As many pixels as the screen shows of it (sharp on a high-density
    // screen, no more for a view shown scaled down, like a zoomed out map),
    // when that stays small enough.
    double device = 1.0;
    const Window* w = window();
    if (!w) {
        w = Window::keyWindow();
    }
    if (w && w->graphicsView()) {
        const QGraphicsView* view = w->graphicsView();
        device = std::clamp(view->transform().m11() * view->devicePixelRatioF(), 1.0, 2.0);
    }
    const QRectF shown = convertRect(rect, top == this ? nullptr : top);
    double scale = device * std::sqrt(std::max(0.0, shown.width() * shown.height() / (rect.width() * rect.height())));
    constexpr double kLargest = 2048.0 * 1536.0;
    if (rect.width() * rect.height() * scale * scale > kLargest) {
        scale = std::min(scale, 1.0);
    }
    picture = renderRect(rect, scale);
}

void View::contentWillChange()
{
    if (hasPendingOld_) {
        return; // the first change of the pass keeps what was shown before it
    }
    Window* w = window();
    if (!w || !w->isVisible() || hidden_) {
        return;
    }
    captureVisible(pendingOld_, pendingOldRect_);
    hasPendingOld_ = true;
    pendingOldClear_ = performAfterDelay(0, [this] {
        pendingOldClear_ = 0;
        dropPendingOld();
    });
}

void View::dropPendingOld()
{
    hasPendingOld_ = false;
    pendingOld_ = QImage();
    if (pendingOldClear_) {
        Clock::shared().cancel(pendingOldClear_);
        pendingOldClear_ = 0;
    }
}

// ---- keyed animations ----

void View::addAnimation(const QString& key, const BasicAnimation& animation)
{
    removeAnimation(key);
    KeyedAnimation k;
    k.key = key;
    k.animation = animation;
    const double now = Clock::shared().now();
    k.begin = animation.beginTime() > 0 ? animation.beginTime() : now;
    const LayerState shown = presentation();
    k.from = animation.fromValue().isValid() ? animation.fromValue()
                                              : restingValue(shown, animation.keyPath(), customAnimatedValues_);
    if (const std::vector<BasicAnimation>* members = animation.groupMembers()) {
        for (const BasicAnimation& m : *members) {
            k.memberFrom.push_back(m.fromValue().isValid() ? m.fromValue()
                                                          : restingValue(shown, m.keyPath(), customAnimatedValues_));
        }
    }
    const double begin = k.begin;
    const double end = k.begin + animation.activeDuration();
    keyedAnimations_.push_back(std::move(k));
    // The clock stops at the begin and the end so that the start and stop
    // calls come on time, also for a view off screen that gets no frames.
    if (begin > now) {
        performAfterDelay(begin - now, [this] { Animator::shared().tick(this); });
    }
    if (std::isfinite(end)) {
        performAfterDelay(end - now, [this] { Animator::shared().tick(this); });
    }
    Animator::shared().watch(this);
    updatePresentation(now);
}

void View::stopKeyed(KeyedAnimation& k, bool finished)
{
    if (!k.done) {
        k.done = true;
        if (k.animation.onStop()) {
            auto stop = k.animation.onStop();
            performAfterDelay(0, [stop, finished] { stop(finished); });
        }
    }
}

void View::removeAnimation(const QString& key)
{
    auto it = std::find_if(keyedAnimations_.begin(), keyedAnimations_.end(),
                           [&](const KeyedAnimation& k) { return k.key == key; });
    if (it == keyedAnimations_.end()) {
        return;
    }
    stopKeyed(*it, false);
    keyedAnimations_.erase(it);
    updatePresentation(Clock::shared().now());
}

void View::removeAllAnimations()
{
    for (auto& k : keyedAnimations_) {
        stopKeyed(k, false);
    }
    keyedAnimations_.clear();
    for (auto p : {Property::Center, Property::Bounds, Property::Transform, Property::Alpha,
                   Property::BackgroundColor}) {
        cancelPropertyAnimation(p);
    }
    updatePresentation(Clock::shared().now());
}

const BasicAnimation* View::animationForKey(const QString& key) const
{
    for (const auto& k : keyedAnimations_) {
        if (k.key == key) {
            return &k.animation;
        }
    }
    return nullptr;
}

std::vector<QString> View::animationKeys() const
{
    std::vector<QString> keys;
    for (const auto& k : keyedAnimations_) {
        keys.push_back(k.key);
    }
    return keys;
}

// ---- touches ----

View* Touch::view() const { return view_.lock().get(); }

Window* Touch::window() const { return window_; }

QPointF Touch::locationInView(const View* v) const
{
    return v ? v->convertPointFromView(location_, nullptr) : location_;
}

QPointF Touch::previousLocationInView(const View* v) const
{
    return v ? v->convertPointFromView(previous_, nullptr) : previous_;
}

} // namespace platform
