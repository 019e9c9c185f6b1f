#include "platform/Window.h"

#include "platform/Application.h"
#include "platform/FreshPages.h"
#include "platform/GestureRecognizer.h"
#include "platform/ViewController.h"
#include "platform/WheelEvent.h"

#include <QAbstractScrollArea>
#include <QBackingStore>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QThread>
#include <QThreadPool>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

// Off by default; "museum.platform.startup.info=true" reports the first frame
// with the CPU time spent to it (the map's benchmark reads it).
Q_LOGGING_CATEGORY(lcStartup, "museum.platform.startup", QtWarningMsg)

namespace platform {

namespace {
Window* s_keyWindow = nullptr;

std::vector<std::function<void(const Window&)>>& beforeSnapshotHooks()
{
    static std::vector<std::function<void(const Window&)>> hooks;
    return hooks;
}

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 10.0;
// A wheel notch moves the content by this many points a line.
constexpr double kWheelLine = 20.0;
// Four notches double or halve the zoom.
const double kWheelZoomPerNotch = std::pow(2.0, 0.25);
// A Control + wheel zoom ends (and snaps, as a pinch that lifts) once the
// wheel has rested this long.
constexpr double kWheelZoomRest = 0.25;

// Qt's raster engine hands every fill of more than 96 spans (a picture or a
// fill taller than 96 rows, an antialiased marker, text drawn translucent or
// under a rounded clip) to the global thread pool, split over as many threads
// as it has, and waits for them. The guide's fills are small: waking those
// threads cost more than the fills (following the walker, a third of the CPU
// went to waking them and putting them back to sleep; the slowest frames of
// the screens' openings spent most of their time there). One thread keeps the
// hand-off to a single wake-up. Work of our own goes to pools of its own, so
// the global one stays free for painting.
void limitPaintingThreads()
{
    static const bool limited = [] {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        return true;
    }();
    (void)limited;
}

// Pictures are decoded on pool threads (tiles, remote pictures, blurs) and
// freed on the main thread. With glibc's arena per thread, each decoding
// thread kept a heap of its own with its own holes, which no other thread's
// pictures could fill: after the floors and the screens, about a tenth of the
// resident memory was such holes. Two arenas: the main thread's and one that
// the pool threads share (a thread finding it busy may take the main one
// for a while; with two, waits stay rare). glibc fixes its bound when a
// second thread first allocates, so this is set as the program loads,
// before any thread starts.
const bool heapArenasShared = mallopt(M_ARENA_MAX, 2) == 1;

// A block of 128 KB or more (a tile, a decoded picture, a page's buffer) is
// mapped on its own and handed back to the system when freed. glibc starts
// there too but raises the bound to the largest mapped block freed so far,
// after which pictures came from the arenas: freed, they stayed resident as
// holes that smaller allocations seldom filled (some 40 MB after a long visit
// of every screen, page and floor). Setting the bound keeps it where it is.
const bool picturesMappedAlone = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

bool isTerminal(GestureState s)
{
    return s == GestureState::Ended || s == GestureState::Failed || s == GestureState::Cancelled;
}

// The window whose first frame is still to come, and the work waiting for it.
struct FirstFrame {
    const void* awaited = nullptr;
    bool launching = false;
    std::vector<std::function<void()>> work;
};

FirstFrame& firstFrame()
{
    static FirstFrame pending;
    return pending;
}

// Hands the waiting work to the event loop: it runs once the paint that
// ends the wait is done.
void releaseFirstFrameWork()
{
    for (auto& work : std::exchange(firstFrame().work, {}))
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

void firstFrameDone(const void* window)
{
    FirstFrame& pending = firstFrame();
    if (pending.awaited != window)
        return;
    pending.awaited = nullptr;
    if (!pending.launching)
        releaseFirstFrameWork();
}

// Tells the application once that the window is on screen, then goes.
class ExposureWatcher : public QObject {
public:
    explicit ExposureWatcher(QWindow* window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            // After the window has handled its exposure: the delegate's
            // activation then finds the first frame drawn.
            QMetaObject::invokeMethod(
                qApp, [] { Application::shared().windowDidExpose(); }, Qt::QueuedConnection);
        }
        return false;
    }
};
} // namespace

// Shows the scene scaled to the real window and turns mouse and touch input
// into the window's touches. Qt still gets the events afterwards so that
// embedded editors work.
class Window::GraphicsView : public QGraphicsView {
public:
    GraphicsView(Window* window, QGraphicsScene* scene)
        : QGraphicsView(scene)
        , window_(window)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(Qt::black);
        setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        // Only what changed is painted again: a gliding marker or a turning
        // spinner repaints its own few points, not the whole screen.
        setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
        // Every frame paints all it exposes (drawBackground below), so the
        // viewport is not filled with its palette first.
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
        resize(int(kWidth), int(kHeight));
    }
    bool hasPainted() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        supplyBackingStore();
        QGraphicsView::paintEvent(e);
        if (!painted_) {
            painted_ = true;
            qCInfo(lcStartup, "first frame: main thread CPU %.3f ms, process CPU %.3f ms",
                   cpuMs(CLOCK_THREAD_CPUTIME_ID), cpuMs(CLOCK_PROCESS_CPUTIME_ID));
            firstFrameDone(window_);
        }
    }
    void drawBackground(QPainter* painter, const QRectF& rect) override
    {
        // Under an opaque window only the margins beside it (a screen of
        // another aspect) show the black; filling the whole screen with it
        // at every frame would only be painted over. The margins reach one
        // point into the window, whose edge may cover a device pixel partly.
        if (!window_->coversScene()) {
            QGraphicsView::drawBackground(painter, rect);
            return;
        }
        const QRect exposed = rect.toAlignedRect();
        const QRegion margins =
            QRegion(exposed).subtracted(QRegion(sceneRect().toAlignedRect().adjusted(1, 1, -1, -1)));
        for (const QRect& margin : margins)
            painter->fillRect(margin, backgroundBrush());
    }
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
    void wheelEvent(QWheelEvent* e) override
    {
        if (editorTakesWheel(e->position().toPoint())) {
            QGraphicsView::wheelEvent(e);
            return;
        }
        const double scale = transform().m11() > 0 ? transform().m11() : 1.0;
        window_->sendWheel(mapToScene(e->position().toPoint()), e->angleDelta(), QPointF(e->pixelDelta()) / scale,
                           e->modifiers());
        e->accept();
    }
    bool viewportEvent(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::NativeGesture: {
            auto* g = static_cast<QNativeGestureEvent*>(e);
            const QPointF at = mapToScene(g->position().toPoint());
            switch (g->gestureType()) {
            case Qt::BeginNativeGesture:
                window_->sendTrackpadGesture(TrackpadGesture::Began, at);
                break;
            case Qt::ZoomNativeGesture:
                window_->sendTrackpadGesture(TrackpadGesture::Zoomed, at, g->value());
                break;
            case Qt::EndNativeGesture:
                window_->sendTrackpadGesture(TrackpadGesture::Ended, at);
                break;
            default:
                break;
            }
            e->accept();
            return true;
        }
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
    // A text editor with more lines than it shows scrolls its own text.
    bool editorTakesWheel(const QPoint& at) const
    {
        for (QGraphicsItem* item = itemAt(at); item; item = item->parentItem()) {
            if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item)) {
                auto* area = qobject_cast<QAbstractScrollArea*>(proxy->widget());
                return area && area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum();
            }
        }
        return false;
    }

    // The window's pixels are drawn into first after the backing store is
    // made (the first frame, a resize): its pages are asked for at once.
    void supplyBackingStore()
    {
        QBackingStore* store = viewport()->backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image)
            return;
        const auto* pixels = static_cast<const QImage*>(device);
        if (pixels->constBits() == suppliedPixels_ && pixels->sizeInBytes() == suppliedBytes_)
            return;
        suppliedPixels_ = pixels->constBits();
        suppliedBytes_ = pixels->sizeInBytes();
        supplyPagesForWriting(suppliedPixels_, suppliedBytes_);
    }

    Window* window_;
    bool painted_ = false;
    const uchar* suppliedPixels_ = nullptr;
    qsizetype suppliedBytes_ = 0;
    bool mouseDown_ = false;
    bool touchActive_ = false;
};

namespace {

// The window's scene, which can tell whether anything follows its changes.
class WindowScene : public QGraphicsScene {
public:
    using QGraphicsScene::QGraphicsScene;
    bool reportsChanges() const { return isSignalConnected(QMetaMethod::fromSignal(&QGraphicsScene::changed)); }
};

} // namespace

Window::Window(const QRectF& frame)
    : View(frame)
{
    limitPaintingThreads();
    (void)heapArenasShared;
    (void)picturesMappedAlone;
    scene_ = std::make_unique<WindowScene>(QRectF(0, 0, frame.width(), frame.height()));
    // Views move all the time (scrolling moves every item of the content):
    // keeping a spatial index of the items up to date costs more than it saves.
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene_->addItem(layerItem());
    view_ = std::make_unique<GraphicsView>(this, scene_.get());
}

bool Window::sceneReportsChanges() const { return static_cast<const WindowScene*>(scene_.get())->reportsChanges(); }

bool Window::coversScene() const
{
    const LayerState& shown = presentation_;
    return !hidden_ && !mask_ && !transition_ && cornerRadius_ <= 0 && shown.alpha >= 1.0 &&
           shown.backgroundColor.isValid() && shown.backgroundColor.alpha() == 255 && shown.transform.isIdentity() &&
           shown.frame() == scene_->sceneRect();
}

Window::~Window()
{
    Clock::shared().removeFrameHandler(wheelFrame_);
    Clock::shared().cancel(wheelZoomEnd_);
    if (s_keyWindow == this) {
        s_keyWindow = nullptr;
    }
    firstFrameDone(this);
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
    if (!wasVisible) {
        if (!view_->hasPainted() && !firstFrame().awaited)
            firstFrame().awaited = this;
        shownViewsMayHaveChanged();
        // A kiosk runs without a window manager that would hand the new
        // window the focus: ask for it, and report the exposure, which counts
        // as the launch's activation where the focus never comes.
        view_->activateWindow();
        if (QWindow* handle = view_->windowHandle()) {
            new ExposureWatcher(handle);
        }
    }
    if (!wasVisible && root_ && root_->viewIfLoaded() && root_->viewIfLoaded()->window() == this) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

QGraphicsView* Window::graphicsView() const { return view_.get(); }

void Window::afterFirstFrame(std::function<void()> work)
{
    if (!work)
        return;
    // The queue is the main thread's: work from another thread runs at once.
    if (qApp && QThread::currentThread() == qApp->thread() && (firstFrame().awaited || firstFrame().launching))
        firstFrame().work.push_back(std::move(work));
    else
        work();
}

void Window::launchWillBegin() { firstFrame().launching = true; }

void Window::launchDidEnd()
{
    FirstFrame& pending = firstFrame();
    pending.launching = false;
    if (!pending.awaited && qApp)
        releaseFirstFrameWork();
}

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

void Window::addBeforeSnapshot(std::function<void(const Window&)> hook)
{
    beforeSnapshotHooks().push_back(std::move(hook));
}

QImage Window::snapshot(double scale)
{
    View::runLayoutPass();
    // A window not shown yet paints its animations where their time says.
    View::catchUpAnimations();
    for (const auto& hook : beforeSnapshotHooks())
        hook(*this);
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
            const bool together =
                (mine && mine->gestureRecognizerShouldRecognizeSimultaneously(recognizer, *other)) ||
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

// ---- wheel and trackpad ----

void Window::sendWheel(const QPointF& point, const QPoint& angle, const QPointF& pixels,
                       Qt::KeyboardModifiers modifiers)
{
    // A screen in a transition takes no wheel, as it takes no touch.
    if (isIgnoringInteractionEvents()) {
        return;
    }
    QPointF notches(angle.x() / 120.0, angle.y() / 120.0);
    if (modifiers & Qt::ControlModifier) {
        const double turn = notches.y() != 0 ? notches.y() : notches.x();
        if (turn != 0) {
            queueWheelZoom(point, std::pow(kWheelZoomPerNotch, turn), modifiers);
            if (!trackpadGesture_) {
                Clock::shared().cancel(wheelZoomEnd_);
                wheelZoomEnd_ = performAfterDelay(kWheelZoomRest, [this] {
                    wheelZoomEnd_ = 0;
                    endWheelZoom();
                });
            }
        }
        return;
    }
    const double line = kWheelLine * std::max(1, QGuiApplication::styleHints()->wheelScrollLines());
    QPointF distance = pixels.isNull() ? notches * line : pixels;
    if ((modifiers & Qt::ShiftModifier) && notches.x() == 0 && distance.x() == 0) {
        notches = QPointF(notches.y(), 0);
        distance = QPointF(distance.y(), 0);
    }
    if (distance.isNull() && notches.isNull()) {
        return;
    }
    if (!wheel_.empty && wheel_.zoom) {
        flushWheel();
    }
    // The wheel turned away from the visitor shows what lies above: the
    // offset goes down.
    wheel_.empty = false;
    wheel_.point = point;
    wheel_.modifiers = modifiers;
    wheel_.distance -= distance;
    wheel_.notches -= notches;
    if (wheelFrame_ == 0) {
        wheelFrame_ = Clock::shared().addFrameHandler([this](double) { flushWheel(); });
    }
}

void Window::sendTrackpadGesture(TrackpadGesture gesture, const QPointF& point, double scaleDelta)
{
    switch (gesture) {
    case TrackpadGesture::Began:
        trackpadGesture_ = true;
        Clock::shared().cancel(wheelZoomEnd_);
        wheelZoomEnd_ = 0;
        break;
    case TrackpadGesture::Zoomed:
        if (!isIgnoringInteractionEvents() && scaleDelta > -1) {
            queueWheelZoom(point, 1.0 + scaleDelta, Qt::NoModifier);
        }
        break;
    case TrackpadGesture::Ended:
        trackpadGesture_ = false;
        endWheelZoom();
        break;
    }
}

void Window::queueWheelZoom(const QPointF& point, double factor, Qt::KeyboardModifiers modifiers)
{
    if (!wheel_.empty && !wheel_.zoom) {
        flushWheel();
    }
    wheel_.empty = false;
    wheel_.zoom = true;
    wheel_.point = point;
    wheel_.modifiers = modifiers;
    wheel_.factor *= factor;
    if (wheelFrame_ == 0) {
        wheelFrame_ = Clock::shared().addFrameHandler([this](double) { flushWheel(); });
    }
}

void Window::flushWheel()
{
    Clock::shared().removeFrameHandler(wheelFrame_);
    wheelFrame_ = 0;
    const WheelBatch batch = wheel_;
    wheel_ = WheelBatch();
    if (batch.empty || isIgnoringInteractionEvents()) {
        return;
    }
    auto keep = sharedView();
    routingWheel_ = true;
    View* hit = hitTest(convertPointFromView(batch.point, nullptr));
    routingWheel_ = false;
    // Taking the wheel calls delegates, which may take views away.
    const auto holdHit = hit ? hit->sharedView() : nullptr;
    if (batch.zoom) {
        auto current = wheelZoomTarget_.lock();
        WheelEvent event = WheelEvent::zoom(batch.point, batch.factor, batch.modifiers);
        // The pointer left the view it zoomed: that zoom ends there, before
        // another view begins one.
        auto leave = [this, &current] {
            wheelZoomTarget_.reset();
            WheelEvent end = WheelEvent::zoomEnded();
            std::exchange(current, nullptr)->wheelMoved(end);
        };
        event.setOnTake([this, &current, leave](View& taker) {
            if (current && current.get() != &taker) {
                leave();
            }
            wheelZoomTarget_ = taker.weak_from_this();
        });
        if (hit) {
            hit->wheelMoved(event);
        }
        if (!event.taker() && current) {
            leave();
        }
        return;
    }
    // One direction at a time, each from the view under the pointer up to
    // the nearest view that moves that way: a sideways turn over a list in a
    // paging strip turns the strip's page.
    for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
        const bool vertical = o == Qt::Vertical;
        const double distance = vertical ? batch.distance.y() : batch.distance.x();
        const double notches = vertical ? batch.notches.y() : batch.notches.x();
        if (distance == 0 && notches == 0) {
            continue;
        }
        WheelEvent event = WheelEvent::scroll(batch.point, o, distance, notches, batch.modifiers);
        if (hit) {
            hit->wheelMoved(event);
        }
    }
}

void Window::endWheelZoom()
{
    if (!wheel_.empty && wheel_.zoom) {
        flushWheel();
    }
    Clock::shared().cancel(wheelZoomEnd_);
    wheelZoomEnd_ = 0;
    auto target = wheelZoomTarget_.lock();
    wheelZoomTarget_.reset();
    if (target) {
        WheelEvent end = WheelEvent::zoomEnded();
        target->wheelMoved(end);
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
