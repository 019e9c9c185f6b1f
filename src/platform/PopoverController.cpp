#include "platform/PopoverController.h"

#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform {

// ---- background ----

PopoverBackgroundView::PopoverBackgroundView(const QRectF& frame)
    : View(frame)
{
    setOpaque(false);
}

PopoverBackgroundView::~PopoverBackgroundView() = default;

void PopoverBackgroundView::setArrowOffset(double offset)
{
    arrowOffset_ = offset;
    setNeedsDisplay();
}

void PopoverBackgroundView::setArrowDirection(PopoverArrowDirection direction)
{
    arrowDirection_ = direction;
    setNeedsDisplay();
}

void PopoverBackgroundView::draw(QPainter& painter, const QRectF& rect)
{
    View::draw(painter, rect);
    const double a = arrowHeight();
    const double base = arrowBase();
    QRectF body = bounds();
    const QPointF c = body.center();
    QPolygonF arrow;
    switch (arrowDirection()) {
    case PopoverArrowDirection::Up:
        body.setTop(body.top() + a);
        arrow << QPointF(c.x() + arrowOffset() - base / 2, body.top()) << QPointF(c.x() + arrowOffset(), body.top() - a)
              << QPointF(c.x() + arrowOffset() + base / 2, body.top());
        break;
    case PopoverArrowDirection::Down:
        body.setBottom(body.bottom() - a);
        arrow << QPointF(c.x() + arrowOffset() - base / 2, body.bottom())
              << QPointF(c.x() + arrowOffset(), body.bottom() + a)
              << QPointF(c.x() + arrowOffset() + base / 2, body.bottom());
        break;
    case PopoverArrowDirection::Left:
        body.setLeft(body.left() + a);
        arrow << QPointF(body.left(), c.y() + arrowOffset() - base / 2) << QPointF(body.left() - a, c.y() + arrowOffset())
              << QPointF(body.left(), c.y() + arrowOffset() + base / 2);
        break;
    case PopoverArrowDirection::Right:
        body.setRight(body.right() - a);
        arrow << QPointF(body.right(), c.y() + arrowOffset() - base / 2)
              << QPointF(body.right() + a, c.y() + arrowOffset())
              << QPointF(body.right(), c.y() + arrowOffset() + base / 2);
        break;
    default:
        break;
    }
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);
    if (a > 0 && !arrow.isEmpty()) {
        QPainterPath tip;
        tip.addPolygon(arrow);
        tip.closeSubpath();
        path = path.united(tip);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(40, 40, 40, 235));
    painter.restore();
}

// ---- the layer that catches taps outside ----

class PopoverController::Overlay : public View {
public:
    Overlay(const QRectF& frame, PopoverController* owner)
        : View(frame)
        , owner_(owner)
    {
        setOpaque(false);
    }

    View* hitTest(const QPointF& point) override
    {
        View* hit = View::hitTest(point);
        if (hit == this && owner_ && owner_->isPassthrough(convertPoint(point, nullptr))) {
            return nullptr;
        }
        return hit;
    }

    void touchesBegan(const TouchList& touches) override
    {
        for (auto& t : touches) {
            if (t->view() == this && owner_) {
                owner_->tappedOutside();
                return;
            }
        }
    }
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}

    PopoverController* owner_;
};

namespace {

// The panel swallows touches that its content does not take, so that they
// never count as taps outside.
class PanelView : public View {
public:
    using View::View;
    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}
};

} // namespace

// ---- controller ----

PopoverController::PopoverController(std::shared_ptr<ViewController> contentViewController)
    : content_(std::move(contentViewController))
{
}

PopoverController::~PopoverController()
{
    if (auto* o = dynamic_cast<Overlay*>(overlay_.get())) {
        o->owner_ = nullptr;
        overlay_->removeFromSuperview();
    }
}

void PopoverController::setContentViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    (void)animated;
    if (visible_ && content_ && content_->isViewLoaded()) {
        content_->beginAppearanceTransition(false, false);
        content_->view()->removeFromSuperview();
        content_->endAppearanceTransition();
    }
    content_ = std::move(controller);
    if (visible_ && content_) {
        content_->beginAppearanceTransition(true, false);
        container_->addSubview(content_->view());
        layoutPanel();
        content_->endAppearanceTransition();
    }
}

void PopoverController::setPopoverContentSize(const QSizeF& size, bool animated)
{
    contentSize_ = size;
    if (visible_) {
        if (animated) {
            View::animate(kFadeDuration, [this] { layoutPanel(); });
        } else {
            layoutPanel();
        }
    }
}

QRectF PopoverController::popoverFrame() const { return container_ ? container_->frame() : QRectF(); }

bool PopoverController::isPassthrough(const QPointF& windowPoint) const
{
    for (const auto& weak : passthrough_) {
        auto v = weak.lock();
        if (v && v->window() && v->convertRect(v->bounds(), nullptr).contains(windowPoint)) {
            return true;
        }
    }
    return false;
}

void PopoverController::presentPopoverFromRect(const QRectF& rect, View* view, PopoverArrowDirections directions,
                                               bool animated)
{
    Window* window = view ? view->window() : nullptr;
    if (!window) {
        window = Window::keyWindow();
    }
    if (!window || !content_) {
        qWarning() << "PopoverController: nothing to present or no window to present in";
        return;
    }
    anchor_ = view && view->window() ? view->convertRect(rect, nullptr) : rect;
    permitted_ = directions;

    if (!visible_) {
        self_ = shared_from_this();
        visible_ = true;
        overlay_ = std::make_shared<Overlay>(window->bounds(), this);
        container_ = std::make_shared<PanelView>();
        background_ = backgroundFactory_ ? backgroundFactory_() : nullptr;
        if (!background_) {
            background_ = std::make_shared<PopoverBackgroundView>();
        }
        container_->addSubview(background_);
        overlay_->addSubview(container_);
        content_->beginAppearanceTransition(true, animated);
        container_->addSubview(content_->view());
        layoutPanel();
        window->addSubview(overlay_);
        if (animated) {
            View::performWithoutAnimation([this] { container_->setAlpha(0.0); });
            std::weak_ptr<PopoverController> weak = self_;
            View::animate(kFadeDuration, [this] { container_->setAlpha(1.0); },
                          [weak](bool) {
                              if (auto self = weak.lock(); self && self->visible_ && self->content_) {
                                  self->content_->endAppearanceTransition();
                              }
                          });
        } else {
            content_->endAppearanceTransition();
        }
    } else {
        layoutPanel();
    }
}

void PopoverController::layoutPanel()
{
    if (!container_ || !background_ || !overlay_) {
        return;
    }
    const QRectF screen = overlay_->bounds();
    const double a = background_->arrowHeight();
    const EdgeInsets in = background_->contentViewInsets();
    const double w = contentSize_.width();
    const double h = contentSize_.height();
    const double vw = w + in.left + in.right;        // panel with arrow above/below
    const double vh = h + in.top + in.bottom + a;
    const double hw = w + in.left + in.right + a;    // panel with arrow left/right
    const double hh = h + in.top + in.bottom;
    const double m = kScreenMargin;

    struct Choice {
        PopoverArrowDirection dir;
        double room;   // space left over on that side (negative: does not fit)
    };
    std::vector<Choice> choices;
    if (permitted_ & PopoverArrowDirection::Up) {
        choices.push_back({PopoverArrowDirection::Up, screen.bottom() - m - anchor_.bottom() - vh});
    }
    if (permitted_ & PopoverArrowDirection::Down) {
        choices.push_back({PopoverArrowDirection::Down, anchor_.top() - m - vh - screen.top()});
    }
    if (permitted_ & PopoverArrowDirection::Left) {
        choices.push_back({PopoverArrowDirection::Left, screen.right() - m - anchor_.right() - hw});
    }
    if (permitted_ & PopoverArrowDirection::Right) {
        choices.push_back({PopoverArrowDirection::Right, anchor_.left() - m - hw - screen.left()});
    }
    if (choices.empty()) {
        choices.push_back({PopoverArrowDirection::Up, 0});
    }
    Choice pick = choices.front();
    bool fits = false;
    for (auto& c : choices) {
        if (c.room >= 0) {
            pick = c;
            fits = true;
            break;
        }
    }
    if (!fits) {
        pick = *std::max_element(choices.begin(), choices.end(),
                                 [](const Choice& x, const Choice& y) { return x.room < y.room; });
    }
    direction_ = pick.dir;

    auto clampX = [&](double x, double width) {
        return std::clamp(x, screen.left() + m, std::max(screen.left() + m, screen.right() - m - width));
    };
    auto clampY = [&](double y, double height) {
        return std::clamp(y, screen.top() + m, std::max(screen.top() + m, screen.bottom() - m - height));
    };
    QRectF panel;
    QRectF contentFrame;
    const QPointF ac = anchor_.center();
    switch (direction_) {
    case PopoverArrowDirection::Down:
        panel = QRectF(clampX(ac.x() - vw / 2, vw), anchor_.top() - vh, vw, vh);
        contentFrame = QRectF(in.left, in.top, w, h);
        break;
    case PopoverArrowDirection::Left:
        panel = QRectF(anchor_.right(), clampY(ac.y() - hh / 2, hh), hw, hh);
        contentFrame = QRectF(a + in.left, in.top, w, h);
        break;
    case PopoverArrowDirection::Right:
        panel = QRectF(anchor_.left() - hw, clampY(ac.y() - hh / 2, hh), hw, hh);
        contentFrame = QRectF(in.left, in.top, w, h);
        break;
    default:
        panel = QRectF(clampX(ac.x() - vw / 2, vw), anchor_.bottom(), vw, vh);
        contentFrame = QRectF(in.left, a + in.top, w, h);
        break;
    }
    container_->setFrame(panel);
    background_->setFrame(QRectF(0, 0, panel.width(), panel.height()));
    background_->setArrowDirection(direction_);
    const bool vertical = direction_ == PopoverArrowDirection::Up || direction_ == PopoverArrowDirection::Down;
    background_->setArrowOffset(vertical ? ac.x() - panel.center().x() : ac.y() - panel.center().y());
    if (content_) {
        content_->view()->setFrame(contentFrame);
    }
}

void PopoverController::tappedOutside()
{
    if (!visible_) {
        return;
    }
    auto keep = shared_from_this();
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        if (!d->popoverControllerShouldDismissPopover(*this)) {
            return;
        }
    }
    std::weak_ptr<PopoverController> weak = keep;
    tearDown(true, [weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (auto* d = self->delegate()) {
            auto hold = self->delegate_.lock();
            d->popoverControllerDidDismissPopover(*self);
        }
    });
}

void PopoverController::dismissPopoverAnimated(bool animated)
{
    if (!visible_) {
        return;
    }
    tearDown(animated, {});
}

void PopoverController::tearDown(bool animated, std::function<void()> done)
{
    auto keep = self_;
    visible_ = false;
    self_.reset();
    auto overlay = overlay_;
    auto content = content_;
    if (content) {
        content->beginAppearanceTransition(false, animated);
    }
    // No more taps reach a closing popover.
    overlay->setUserInteractionEnabled(false);
    auto finish = [keep, overlay, content, done = std::move(done)] {
        if (content && content->isViewLoaded() && content->view()->superview() == keep->container_.get()) {
            content->view()->removeFromSuperview();
        }
        overlay->removeFromSuperview();
        if (content) {
            content->endAppearanceTransition();
        }
        if (keep->overlay_ == overlay && !keep->visible_) {
            keep->overlay_.reset();
            keep->container_.reset();
            keep->background_.reset();
        }
        if (done) {
            done();
        }
    };
    if (animated) {
        auto container = container_;
        View::animate(kFadeDuration, [container] { container->setAlpha(0.0); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

} // namespace platform
