#pragma once

// What the files of a view share (View.cpp, ViewAnimation.cpp,
// ViewZoomPictures.cpp): its layer's graphics item, the pictures of a zoom,
// the state of its transitions and animation blocks, and the animator. Only
// those files include it.

#include "platform/View.h"

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace platform::detail {

// The graphics item of a view: it paints the view's layer (shadow,
// background, content, own drawing, border) from the presentation values;
// the view sets its transform and opacity.
class LayerItem : public QGraphicsItem {
public:
    explicit LayerItem(View* view)
        : view_(view)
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

// Views that a transform animation scales or turns now: while there are
// none, no view looks for one among its ancestors.
extern int zoomingViews;
// One view fewer zooms (it stopped or is gone).
void zoomEnded();

template <class Fn> void forEachInSubtree(View* v, const Fn& fn)
{
    fn(v);
    for (const auto& s : v->subviews()) {
        forEachInSubtree(s.get(), fn);
    }
}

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
    int churn = 0;        // pictures dropped before they were drawn twice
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
        if (stack_.empty()) {
            return nullptr;
        }
        const Context& c = stack_.back();
        return (c.disabled || c.duration <= 0) ? nullptr : &c;
    }
    void push(Context c) { stack_.push_back(std::move(c)); }
    void pop() { stack_.pop_back(); }

    // One animation block: the changes made in `changes` animate as `ctx`
    // says, and `completion` runs once all of them have finished.
    void runBlock(Context ctx, const std::function<void()>& changes, std::function<void(bool)> completion);

    void watch(View* v);
    void forget(View* v);
    // A view was shown, hidden, made transparent or moved: views that waited
    // may show again. While frames run, the next frame finds them itself.
    void visibilityChanged();
    // A view's start and stop calls are the program's own code, and one may
    // drop the last hold on the view it runs for (a stop call that removes
    // its view), while the code that stepped the view still reads it. Such a
    // view stays until the step is over: the end of the frame, tick or block
    // end that stepped it, or the next clock pass when the view's own code
    // did (a value set or read). A view that is not shared has an owner of
    // its own, which no call of it can drop.
    void holdThroughStep(View* v);
    // Frames, ticks and block ends come from the clock, with no view's code
    // below them: what they held can go at their end.
    class Step {
    public:
        explicit Step(Animator& a)
            : a_(a)
        {
            ++a_.steps_;
        }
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
    void tick(View* v);
    // Brings every waiting view to the clock's time (a picture of a window
    // that is not shown).
    void catchUp();
    // Animating, but off screen: what it shows is worked out when asked.
    bool isWaiting(View* v) const { return animating_.count(v) && !driven_.count(v); }
    void onFrame(double now);

    std::set<View*> layoutPending_;
    Clock::Id layoutEvent_ = 0;
    double layoutEventAt_ = 0;

private:
    // Frames run only while one of the animating views is on screen; the
    // others wait and catch up with the clock when shown again or read.
    void resume();
    void pause();
    void dropFinished();

    std::vector<Context> stack_;
    int steps_ = 0;
    std::vector<std::shared_ptr<View>> heldThroughStep_;
    std::set<View*> animating_;
    std::set<View*> driven_; // those the last frame drove
    Clock::Id frameHandler_ = 0;
    bool registeredVirtual_ = false;
};

} // namespace platform::detail
