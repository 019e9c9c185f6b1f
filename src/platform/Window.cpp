#include "platform/Window.h"

#include "platform/GestureRecognizer.h"
#include "platform/ViewController.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTouchEvent>

#include <algorithm>

namespace platform {

namespace {
Window* s_keyWindow = nullptr;
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 10.0;

bool isTerminal(GestureState s)
{
    return s == GestureState::Ended || s == GestureState::Failed || s == GestureState::Cancelled;
}
} // namespace

// Shows the scene scaled to the real window and turns mouse and touch input
// into the window's touches. Qt still gets the events afterwards so that
// embedded editors work.
class Window::GraphicsView : public QGraphicsView {
public:
    GraphicsView(Window* window, QGraphicsScene* scene) : QGraphicsView(scene), window_(window)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(Qt::black);
        setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
        resize(int(kWidth), int(kHeight));
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QGraphicsView::resizeEvent(e);
        // As large as the window allows, keeping the aspect, without the
        // margin fitInView leaves: a 1024 x 768 window shows the points one to
        // one, sharp and on the fast drawing paths.
        const QSize size = viewport()->size();
        const double scale = std::min(size.width() / kWidth, size.height() / kHeight);
        if (scale > 0) {
            setTransform(QTransform::fromScale(scale, scale));
            centerOn(kWidth / 2, kHeight / 2);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && !touchActive_) {
            mouseDown_ = true;
            window_->sendTouch(TouchPhase::Began, mapToScene(e->position().toPoint()));
        }
        QGraphicsView::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // Qt makes the second of two quick presses a double click in place of
        // a press; for the window it is one more finger down (it counts taps
        // itself), so a key or a button pressed twice in a row acts twice.
        if (e->button() == Qt::LeftButton && !touchActive_) {
            mouseDown_ = true;
            window_->sendTouch(TouchPhase::Began, mapToScene(e->position().toPoint()));
        }
        QGraphicsView::mouseDoubleClickEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (mouseDown_) {
            window_->sendTouch(TouchPhase::Moved, mapToScene(e->position().toPoint()));
        }
        QGraphicsView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && mouseDown_) {
            mouseDown_ = false;
            window_->sendTouch(TouchPhase::Ended, mapToScene(e->position().toPoint()));
        }
        QGraphicsView::mouseReleaseEvent(e);
    }
    bool viewportEvent(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* te = static_cast<QTouchEvent*>(e);
            std::vector<QPointF> points;
            bool pressed = false;
            for (const auto& p : te->points()) {
                points.push_back(mapToScene(p.position().toPoint()));
                pressed = pressed || p.state() == QEventPoint::Pressed;
            }
            if (e->type() == QEvent::TouchCancel) {
                window_->sendTouches(TouchPhase::Cancelled, points);
                touchActive_ = false;
            } else if (e->type() == QEvent::TouchEnd) {
                window_->sendTouches(TouchPhase::Ended, points);
                touchActive_ = false;
            } else {
                if (pressed) {
                    window_->sendTouches(TouchPhase::Began, points);
                }
                window_->sendTouches(TouchPhase::Moved, points);
                touchActive_ = true;
            }
            e->accept();
            return true;
        }
        default:
            return QGraphicsView::viewportEvent(e);
        }
    }

private:
    Window* window_;
    bool mouseDown_ = false;
    bool touchActive_ = false;
};

Window::Window(const QRectF& frame) : View(frame)
{
    scene_ = std::make_unique<QGraphicsScene>(QRectF(0, 0, frame.width(), frame.height()));
    // Views move all the time (scrolling moves every item of the content):
    // keeping a spatial index of the items up to date costs more than it saves.
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene_->addItem(layerItem());
    view_ = std::make_unique<GraphicsView>(this, scene_.get());
}

Window::~Window()
{
    if (s_keyWindow == this) {
        s_keyWindow = nullptr;
    }
    if (root_ && root_->viewIfLoaded()) {
        root_->viewIfLoaded()->removeFromSuperview();
    }
    view_.reset();
    scene_->removeItem(layerItem());
}

Window* Window::keyWindow() { return s_keyWindow; }

bool Window::isKeyWindow() const { return s_keyWindow == this; }

void Window::makeKeyWindow() { s_keyWindow = this; }

void Window::makeKeyAndVisible()
{
    makeKeyWindow();
    show();
}

void Window::show()
{
    const bool wasVisible = visible_;
    visible_ = true;
    view_->show();
    if (!wasVisible && root_ && root_->viewIfLoaded() && root_->viewIfLoaded()->window() == this) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

QGraphicsView* Window::graphicsView() const { return view_.get(); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == root_) {
        return;
    }
    auto old = root_;
    root_ = std::move(controller);
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->window() == this) {
        old->viewIfLoaded()->removeFromSuperview();
    }
    if (root_) {
        auto v = root_->view();
        v->setFrame(bounds());
        addSubview(v);
    }
}

QImage Window::snapshot(double scale)
{
    View::runLayoutPass();
    const QRectF b = bounds();
    QImage image(int(b.width() * scale), int(b.height() * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    scene_->render(&painter, QRectF(0, 0, image.width(), image.height()), QRectF(0, 0, b.width(), b.height()));
    painter.end();
    return image;
}

void Window::beginIgnoringInteractionEvents() { ++ignoreDepth_; }

void Window::endIgnoringInteractionEvents() { ignoreDepth_ = std::max(0, ignoreDepth_ - 1); }

void Window::viewWillLeave(View* view)
{
    if (firstResponder_ && firstResponder_->isDescendantOfView(view)) {
        firstResponder_ = nullptr;
    }
}

void Window::sendTouches(TouchPhase phase, const std::vector<QPointF>& points)
{
    auto keep = sharedView();
    const double now = Clock::shared().now();
    if (phase == TouchPhase::Began) {
        const bool newSequence = touches_.empty();
        if (newSequence) {
            sequenceIgnored_ = isIgnoringInteractionEvents();
            viewTouchesCancelled_ = false;
        }
        TouchList began;
        for (size_t i = 0; i < points.size(); ++i) {
            const int id = int(i);
            if (touches_.count(id)) {
                continue;
            }
            auto t = std::make_shared<Touch>();
            t->id_ = id;
            t->phase_ = TouchPhase::Began;
            t->timestamp_ = now;
            t->location_ = t->previous_ = points[i];
            t->window_ = this;
            touches_[id] = t;
            began.push_back(t);
        }
        if (sequenceIgnored_ || began.empty()) {
            return;
        }
        if (newSequence) {
            const QPointF at = began.front()->location_;
            View* hit = hitTest(convertPointFromView(at, nullptr));
            touchedView_ = hit ? hit->weak_from_this() : std::weak_ptr<View>();
            // Nearest view's recognisers first.
            activeRecognizers_.clear();
            for (View* v = hit; v; v = v->superview()) {
                for (const auto& r : v->gestureRecognizers()) {
                    if (r->isEnabled()) {
                        activeRecognizers_.push_back(r);
                    }
                }
            }
            const bool repeat = lastTapTime_ >= 0 && now - lastTapTime_ <= kMultiTapInterval &&
                                pointDistance(at, lastTapPoint_) <= kMultiTapDistance;
            sequenceTapCount_ = repeat ? lastTapCount_ + 1 : 1;
        }
        for (auto& t : began) {
            t->view_ = touchedView_;
            t->tapCount_ = sequenceTapCount_;
        }
        deliver(TouchPhase::Began, began);
        return;
    }

    TouchList changed;
    for (size_t i = 0; i < points.size(); ++i) {
        auto it = touches_.find(int(i));
        if (it == touches_.end()) {
            continue;
        }
        auto& t = it->second;
        t->previous_ = t->location_;
        t->location_ = points[i];
        t->phase_ = phase;
        t->timestamp_ = now;
        changed.push_back(t);
    }
    if (points.empty() && (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)) {
        for (auto& [id, t] : touches_) {
            t->phase_ = phase;
            t->timestamp_ = now;
            changed.push_back(t);
        }
    }
    if (changed.empty()) {
        return;
    }
    if (!sequenceIgnored_) {
        deliver(phase, changed);
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (const auto& t : changed) {
            touches_.erase(t->id_);
        }
        if (touches_.empty()) {
            if (phase == TouchPhase::Ended && !sequenceIgnored_) {
                lastTapPoint_ = changed.front()->location_;
                lastTapTime_ = now;
                lastTapCount_ = sequenceTapCount_;
            }
            endSequenceIfDone();
        }
    }
}

void Window::deliver(TouchPhase phase, const TouchList& touches)
{
    const auto recognizers = activeRecognizers_;
    for (const auto& r : recognizers) {
        if (!r->view() || !r->isEnabled()) {
            continue;
        }
        const bool live = r->state() == GestureState::Possible || r->isContinuousActive();
        if (!live) {
            continue;
        }
        TouchList mine;
        if (phase == TouchPhase::Began) {
            auto d = r->delegate();
            for (const auto& t : touches) {
                if (!d || d->gestureRecognizerShouldReceiveTouch(*r, *t)) {
                    mine.push_back(t);
                }
            }
        } else {
            for (const auto& t : touches) {
                if (std::find(r->touches_.begin(), r->touches_.end(), t) != r->touches_.end()) {
                    mine.push_back(t);
                }
            }
        }
        if (mine.empty()) {
            continue;
        }
        switch (phase) {
        case TouchPhase::Began:
            r->touchesBegan(mine);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            r->touchesMoved(mine);
            break;
        case TouchPhase::Ended:
            r->touchesEnded(mine);
            break;
        case TouchPhase::Cancelled:
            r->touchesCancelled(mine);
            break;
        }
    }
    if (viewTouchesCancelled_) {
        return;
    }
    auto v = touchedView_.lock();
    if (!v) {
        return;
    }
    switch (phase) {
    case TouchPhase::Began:
        v->touchesBegan(touches);
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        v->touchesMoved(touches);
        break;
    case TouchPhase::Ended:
        v->touchesEnded(touches);
        break;
    case TouchPhase::Cancelled:
        v->touchesCancelled(touches);
        break;
    }
}

void Window::recognizerDidChangeState(GestureRecognizer& recognizer, bool started)
{
    if (started) {
        auto mine = recognizer.delegate();
        const auto others = activeRecognizers_;
        for (const auto& other : others) {
            if (other.get() == &recognizer) {
                continue;
            }
            const bool possible = other->state() == GestureState::Possible;
            if (!possible && !other->isContinuousActive()) {
                continue;
            }
            auto theirs = other->delegate();
            const bool together = (mine && mine->gestureRecognizerShouldRecognizeSimultaneously(recognizer, *other)) ||
                                  (theirs && theirs->gestureRecognizerShouldRecognizeSimultaneously(*other, recognizer));
            if (together) {
                continue;
            }
            // One that waits on this one is settled by the dependency rule.
            if (possible && other->waitingForDependency_) {
                continue;
            }
            other->setState(possible ? GestureState::Failed : GestureState::Cancelled);
        }
        if (recognizer.cancelsTouchesInView() && !viewTouchesCancelled_ && !touches_.empty()) {
            viewTouchesCancelled_ = true;
            if (auto v = touchedView_.lock()) {
                TouchList all;
                for (auto& [id, t] : touches_) {
                    all.push_back(t);
                }
                v->touchesCancelled(all);
            }
        }
    }
    if (isTerminal(recognizer.state()) && touches_.empty()) {
        recognizer.reset();
    }
}

void Window::endSequenceIfDone()
{
    const auto recognizers = activeRecognizers_;
    for (const auto& r : recognizers) {
        if (r->isContinuousActive()) {
            r->setState(GestureState::Cancelled);
        }
        if (isTerminal(r->state())) {
            r->reset();
        }
    }
}

} // namespace platform
