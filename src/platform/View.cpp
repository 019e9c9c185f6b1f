#include "platform/View.h"

#include "platform/GestureRecognizer.h"
#include "platform/ViewController.h"
#include "platform/ViewInternals.h"
#include "platform/Window.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace platform {

QRectF LayerState::frame() const
{
    const QRectF local(-bounds.width() / 2, -bounds.height() / 2, bounds.width(), bounds.height());
    return (transform.mapRect(local)).translated(center);
}

namespace {

// The rectangle lies on whole device pixels.
bool coversWholePixels(const QTransform& world, const QRectF& rect)
{
    if (world.type() > QTransform::TxScale)
        return false;
    const QRectF device = world.mapRect(rect);
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    return whole(device.left()) && whole(device.top()) && whole(device.right()) && whole(device.bottom());
}

} // namespace

namespace detail {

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

} // namespace detail

using detail::Animator;
using detail::forEachInSubtree;

namespace {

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
    if (drawingOutsetsSync_) {
        Clock::shared().cancel(drawingOutsetsSync_);
    }
    if (zooms_) {
        detail::zoomEnded();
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
    auto it =
        std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& r) { return r.get() == recognizer; });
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
    // In a zoom (a transition's new content in a zooming row), from the
    // layer's pictures, as the scene draws it: drawn live, its text and its
    // scaled pictures were most of such a frame.
    if (!paintFromPicture(painter)) {
        paintLayer(painter);
    }
    // The clip is set once something is drawn under it: a rounded one is
    // rasterized anew at each setting, for nothing when no subview shows
    // (a picture's spinner, stopped).
    bool clipped = !clipsToBounds_;
    const auto clipToBounds = [&] {
        if (clipped) {
            return;
        }
        clipped = true;
        QPainterPath clip;
        const double radius = shownCornerRadius(presentation_.bounds);
        if (radius > 0) {
            clip.addRoundedRect(presentation_.bounds, radius, radius);
        } else {
            clip.addRect(presentation_.bounds);
        }
        painter.setClipPath(clip, Qt::IntersectClip);
    };
    // Bringing a child to the clock's time may run its stop call, which may
    // take it or a sibling out of this list.
    const std::vector<std::shared_ptr<View>> children = subviews_;
    for (const auto& child : children) {
        child->refreshPresentation();
        if (child->hidden_ || child->presentation_.alpha <= 0) {
            continue;
        }
        clipToBounds();
        painter.save();
        painter.setTransform(child->itemTransform(child->presentation_), true);
        painter.setOpacity(painter.opacity() * child->presentation_.alpha);
        child->renderInContext(painter);
        painter.restore();
    }
    if (bordersOverSubviews() && borderWidth_ > 0) {
        clipToBounds();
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

void View::applyPresentationToItem()
{
    const QTransform shown = itemTransform(presentation_);
    if (shown != item_->transform()) {
        // Drawing that reached out of the view, learnt as it was painted,
        // counts where it was painted.
        if (drawingOutsetsSync_) {
            applyDrawingOutsets();
        }
        repaintOldPlace();
        item_->setTransform(shown);
    }
    item_->setOpacity(transition_ ? 0.0 : presentation_.alpha);
    item_->setVisible(!hidden_);
    syncItemGeometry();
    item_->update();
    if (maskedView_) {
        maskedView_->setNeedsDisplay();
    }
}

namespace {

// Where an item is shown now, from the items' own transforms: asking the
// item for its scene transform would bring the scene's record of where it was
// painted up to date, and the scene repaints an item's old place from that.
QTransform shownInScene(const QGraphicsItem& shown)
{
    QTransform toScene;
    for (const QGraphicsItem* item = &shown; item; item = item->parentItem()) {
        toScene = toScene * item->transform();
    }
    return toScene;
}

} // namespace

void View::repaintOldPlace()
{
    // The scene repaints where a moved item was itself. Where its children
    // were it repaints only when it tracks painted places, which it gives up
    // once anything follows its changes (a web page on the window): then
    // names hanging below a flying button would stay behind along its path.
    if (subviews_.empty() || clipsToBounds_ || hidden_ || !item_->scene()) {
        return;
    }
    Window* w = window();
    if (!w || !w->sceneReportsChanges()) {
        return;
    }
    QRectF reach;
    const auto addReach = [&reach](const auto& self, const View& view, const QTransform& toMover) -> void {
        for (const auto& s : view.subviews_) {
            if (s->hidden_) {
                continue;
            }
            const QTransform t = s->item_->transform() * toMover;
            reach |= t.mapRect(s->item_->boundingRect());
            if (!s->clipsToBounds_) {
                self(self, *s, t);
            }
        }
    };
    addReach(addReach, *this, QTransform());
    if (reach.isEmpty() || item_->boundingRect().contains(reach)) {
        return;
    }
    item_->scene()->update(shownInScene(*item_).mapRect(reach));
}

void View::setDrawingOutsets(const QMarginsF& outsets)
{
    if (outsets == drawingOutsets_) {
        return;
    }
    drawingOutsets_ = outsets;
    // Set while painting, when the item must not change its geometry.
    if (drawingOutsetsSync_ && Clock::shared().isScheduled(drawingOutsetsSync_)) {
        return;
    }
    drawingOutsetsSync_ = performAfterDelay(0, [this] { applyDrawingOutsets(); });
}

void View::applyDrawingOutsets()
{
    if (drawingOutsetsSync_) {
        Clock::shared().cancel(drawingOutsetsSync_);
        drawingOutsetsSync_ = 0;
    }
    syncItemGeometry();
    // What was painted out of the old rectangle is repainted where it lies
    // now: the scene would repaint the item's new rectangle where the item
    // is when it gets to it, which may be elsewhere by then.
    if (QGraphicsScene* scene = item_->scene()) {
        scene->update(shownInScene(*item_).mapRect(item_->boundingRect()));
    }
}

void View::syncItemGeometry()
{
    // A view draws its content in its bounds, the size it is going to,
    // while an animation of its size shows it at a size in between: the
    // item reaches over both, or a picture drawn at the end size would stay
    // behind where a larger repaint had let it land.
    QRectF r = presentation_.bounds.united(bounds_).marginsAdded(drawingOutsets_);
    if (shadowOpacity_ > 0 && !clipsToBounds_) {
        const double g = shadowRadius_ + 1;
        r = r.united(presentation_.bounds.translated(shadowOffset_).adjusted(-g, -g, g, g));
    }
    item_->setRect(r);
    if (borderItem_) {
        borderItem_->setRect(presentation_.bounds);
    }
}

// ---- touches ----

View* Touch::view() const { return view_.lock().get(); }

Window* Touch::window() const { return window_; }

QPointF Touch::locationInView(const View* v) const
{
    return v ? v->convertPointFromView(location_, nullptr) : location_;
}

} // namespace platform
