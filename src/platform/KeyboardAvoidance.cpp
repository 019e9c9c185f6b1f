#include "platform/KeyboardAvoidance.h"

#include "platform/Button.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/View.h"

#include <vector>

namespace platform::detail {

namespace {

// A place tried for a view other than its own: a scroll view's offset, or a
// view's transform.
struct Override {
    const View* view = nullptr;
    bool scroll = false;
    QPointF offset;
    QTransform transform;
};
using Trial = std::vector<Override>;

// Popovers hanging from views in popovers are followed this deep at most.
constexpr int kMostPopoverHops = 4;
// Each try brings the input by what it still lacks; a popover pushed against
// the screen's edge may lag behind its anchor, and gives up after these.
constexpr int kMostTries = 6;
constexpr double kTolerance = 0.01;

const Override* overrideFor(const View& v, const Trial& trial)
{
    for (const Override& o : trial) {
        if (o.view == &v) {
            return &o;
        }
    }
    return nullptr;
}

QPointF restingOrigin(const View& v, const Trial& trial)
{
    if (const Override* o = overrideFor(v, trial); o && o->scroll) {
        return o->offset;
    }
    if (const auto* scroll = dynamic_cast<const ScrollView*>(&v)) {
        return scroll->targetContentOffset();
    }
    return v.bounds().topLeft();
}

QTransform restingTransform(const View& v, const Trial& trial)
{
    if (const Override* o = overrideFor(v, trial); o && !o->scroll) {
        return o->transform;
    }
    return v.transform();
}

// As View::transformToSuperview, with the resting (or tried) bounds origin
// and transform.
QTransform restingTransformToSuperview(const View& v, const Trial& trial)
{
    const QRectF b(restingOrigin(v, trial), v.bounds().size());
    return QTransform::fromTranslate(-b.center().x(), -b.center().y()) * restingTransform(v, trial) *
           QTransform::fromTranslate(v.center().x(), v.center().y());
}

// The shown popover whose panel is `v`, with the view it hangs from.
std::pair<PopoverController*, std::shared_ptr<View>> hangingPanel(const View& v)
{
    PopoverController* popover = PopoverController::showingPanel(v);
    auto anchor = popover ? popover->anchorView() : nullptr;
    if (!anchor || !anchor->window()) {
        return {nullptr, nullptr};
    }
    return {popover, anchor};
}

// Where `rect` of `view` (its bounds space) comes to rest, in window points.
QRectF restingRect(const View& view, QRectF rect, const Trial& trial, int hops = 0)
{
    for (const View* v = &view; v->superview(); v = v->superview()) {
        if (auto [popover, anchor] = hangingPanel(*v); popover && hops < kMostPopoverHops) {
            const QRectF outlined = popover->anchorRect().translated(restingOrigin(*anchor, trial));
            const QRectF panel = popover->panelFrameBeside(restingRect(*anchor, outlined, trial, hops + 1));
            rect.translate(panel.topLeft() - v->bounds().topLeft());
            continue;
        }
        rect = restingTransformToSuperview(*v, trial).mapRect(rect);
    }
    return rect;
}

// A view whose move takes the input along: a scroll view that may scroll it,
// or the window's subview that holds it, to be lifted.
struct Carrier {
    View* view = nullptr;
    bool scroll = false;
};

bool canScrollAlong(const ScrollView& scroll)
{
    return scroll.isScrollEnabled() && !scroll.isPagingEnabled() && !scroll.isDragging() && !scroll.isZooming();
}

// The carriers of `input`, nearest first; a popover's input is carried with
// the view the popover hangs from.
std::vector<Carrier> carriers(View& input)
{
    std::vector<Carrier> found;
    int hops = 0;
    for (View* v = &input; v && v->superview();) {
        if (auto [popover, anchor] = hangingPanel(*v); popover && hops < kMostPopoverHops) {
            ++hops;
            v = anchor.get(); // owned by its window's tree
            continue;
        }
        if (auto* scroll = dynamic_cast<ScrollView*>(v); scroll && v != &input && canScrollAlong(*scroll)) {
            found.push_back({v, true});
        }
        if (!v->superview()->superview()) {
            found.push_back({v, false});
            break;
        }
        v = v->superview();
    }
    return found;
}

// A part of what must be seen: a rectangle of a view (its bounds space).
struct Part {
    const View* view = nullptr;
    QRectF rect;
};
// What must be seen above the keyboard, as one rectangle in the window.
using Subject = std::vector<Part>;

QRectF restingArea(const Subject& subject, const Trial& trial)
{
    QRectF area;
    for (const Part& part : subject) {
        area = area.united(restingRect(*part.view, part.rect, trial));
    }
    return area;
}

// Points between an input and a button that stands beside it, at most.
constexpr double kBesideGap = 24;

// The shown buttons of `branch`, not looking into scroll views (a list's
// rows are no part of a form) nor into controls.
void collectButtons(const View& branch, std::vector<const Button*>& found)
{
    if (branch.isHidden() || branch.alpha() <= kTolerance || !branch.isUserInteractionEnabled()) {
        return;
    }
    if (const auto* button = dynamic_cast<const Button*>(&branch)) {
        found.push_back(button);
        return;
    }
    if (dynamic_cast<const ScrollView*>(&branch) || dynamic_cast<const Control*>(&branch)) {
        return;
    }
    for (const auto& sub : branch.subviews()) {
        collectButtons(*sub, found);
    }
}

// The button that acts on what is typed into `input`. Its form is the
// nearest view around the input (within the popover or the screen that holds
// it) with a shown button beside the input's own branch. A button standing
// right beside the input (a search field's) is its own, and nothing further
// is sought; otherwise the form's nearest button under the input, below it
// and across part of its width (the form's submit button under its fields).
const View* actionButton(const View& input)
{
    const QRectF field = restingRect(input, input.bounds(), {});
    const View* branch = &input;
    for (const View* form = input.superview(); form && form->superview(); form = form->superview()) {
        std::vector<const Button*> buttons;
        for (const auto& sub : form->subviews()) {
            if (sub.get() != branch) {
                collectButtons(*sub, buttons);
            }
        }
        if (!buttons.empty()) {
            const View* under = nullptr;
            double underTop = 0;
            for (const Button* button : buttons) {
                const QRectF at = restingRect(*button, button->bounds(), {});
                const bool level = at.top() < field.bottom() && at.bottom() > field.top();
                const double gap = std::max(at.left() - field.right(), field.left() - at.right());
                if (level && gap >= 0 && gap <= kBesideGap) {
                    return button;
                }
                const bool below = at.top() >= field.bottom() - kTolerance;
                const bool across = at.left() < field.right() && at.right() > field.left();
                if (below && across && (!under || at.top() < underTop)) {
                    under = button;
                    underTop = at.top();
                }
            }
            return under;
        }
        if (PopoverController::showingPanel(*form)) {
            break;
        }
        branch = form;
    }
    return nullptr;
}

// What must be seen, most first: the popover that holds the input when it
// fits in `room`; the input with the button that acts on it when both fit;
// the input (its top part when it is taller than `room`).
std::vector<Subject> subjects(const View& input, double room)
{
    std::vector<Subject> found;
    for (const View* v = &input; v; v = v->superview()) {
        if (PopoverController::showingPanel(*v)) {
            if (v->bounds().height() <= room) {
                found.push_back({{v, v->bounds()}});
            }
            break;
        }
    }
    if (const View* button = actionButton(input)) {
        const Subject both{{&input, input.bounds()}, {button, button->bounds()}};
        if (restingArea(both, {}).height() <= room) {
            found.push_back(both);
        }
    }
    QRectF rect = input.bounds();
    rect.setHeight(std::min(rect.height(), room));
    found.push_back({{&input, rect}});
    return found;
}

bool samePlace(const QPointF& a, const QPointF& b) { return (a - b).manhattanLength() < kTolerance; }

void animateTransform(View& view, const QTransform& transform, double duration)
{
    AnimationOptions options;
    options.curve = AnimationCurve::EaseInOut;
    options.beginFromCurrentState = true;
    options.allowUserInteraction = true;
    View::animate(duration, 0, options, [&view, transform] { view.setTransform(transform); });
}

// How far a carrier of `input` moves to bring `subject` above `limit` (window
// points), with `before` the places of the views moved before: the nearest
// carrier that can, keeping the subject inside the window and a scroll
// within its content and inside its own frame.
struct Lift {
    Carrier carrier;
    double lift = 0;
};
std::optional<Lift> leastLift(View& input, const Subject& subject, double limit, const Trial& before)
{
    for (const Carrier& carrier : carriers(input)) {
        const QPointF baseOffset = restingOrigin(*carrier.view, before);
        const QTransform baseTransform = restingTransform(*carrier.view, before);
        auto tried = [&](double lift) {
            Trial trial = before;
            std::erase_if(trial, [&](const Override& o) { return o.view == carrier.view; });
            if (carrier.scroll) {
                trial.push_back({carrier.view, true, baseOffset + QPointF(0, lift), {}});
            } else {
                trial.push_back({carrier.view, false, {}, baseTransform * QTransform::fromTranslate(0, -lift)});
            }
            return trial;
        };
        double lift = 0;
        QRectF at;
        bool clear = false;
        for (int i = 0; i < kMostTries && !clear; ++i) {
            at = restingArea(subject, tried(lift));
            const double under = at.bottom() - limit;
            clear = under <= kTolerance;
            if (!clear) {
                lift += under;
            }
        }
        if (!clear || at.top() < -kTolerance) {
            continue;
        }
        if (carrier.scroll) {
            const auto& scroll = static_cast<const ScrollView&>(*carrier.view);
            const QPointF offset = baseOffset + QPointF(0, lift);
            const QRectF frame = restingRect(*carrier.view, QRectF(offset, scroll.bounds().size()), tried(lift));
            if (offset.y() > std::max(scroll.maximumContentOffset().y(), baseOffset.y()) + kTolerance ||
                at.top() < frame.top() - kTolerance) {
                continue;
            }
        }
        return Lift{carrier, lift};
    }
    return std::nullopt;
}

} // namespace

bool KeyboardAvoidance::stillOurs() const
{
    auto view = move_ ? move_->view.lock() : nullptr;
    if (!view) {
        return false;
    }
    if (move_->scroll) {
        return samePlace(static_cast<ScrollView*>(view.get())->targetContentOffset(), move_->setOffset);
    }
    return view->transform() == move_->setTransform;
}

void KeyboardAvoidance::keepClear(View& input, double keyboardTop, double duration, bool mayLower)
{
    const double limit = keyboardTop - kClearance;
    if (!stillOurs()) {
        move_.reset();
    }
    // Worked out as though the move made before were not.
    Trial before;
    if (move_) {
        before.push_back({move_->view.lock().get(), move_->scroll, move_->baseOffset, move_->baseTransform});
    }
    for (const Subject& subject : subjects(input, limit)) {
        if (!mayLower && restingArea(subject, {}).bottom() <= limit + kTolerance) {
            return;
        }
        if (restingArea(subject, before).bottom() <= limit + kTolerance) {
            restore(duration);
            return;
        }
        const std::optional<Lift> found = leastLift(input, subject, limit, before);
        if (!found) {
            continue;
        }
        const Carrier& carrier = found->carrier;
        if (move_ && (move_->view.lock().get() != carrier.view || move_->scroll != carrier.scroll)) {
            restore(duration);
        }
        Move move;
        move.view = carrier.view->sharedView();
        move.scroll = carrier.scroll;
        if (carrier.scroll) {
            auto& scroll = static_cast<ScrollView&>(*carrier.view);
            move.baseOffset = restingOrigin(*carrier.view, before);
            move.setOffset = move.baseOffset + QPointF(0, found->lift);
            if (!samePlace(scroll.targetContentOffset(), move.setOffset)) {
                scroll.setContentOffset(move.setOffset, true);
            }
        } else {
            move.baseTransform = restingTransform(*carrier.view, before);
            move.setTransform = move.baseTransform * QTransform::fromTranslate(0, -found->lift);
            animateTransform(*carrier.view, move.setTransform, duration);
        }
        move_ = move;
        return;
    }
}

void KeyboardAvoidance::restore(double duration)
{
    if (!stillOurs()) {
        move_.reset();
        return;
    }
    const Move move = *move_;
    move_.reset();
    auto view = move.view.lock();
    if (move.scroll) {
        static_cast<ScrollView&>(*view).setContentOffset(move.baseOffset, true);
    } else {
        animateTransform(*view, move.baseTransform, duration);
    }
}

} // namespace platform::detail
