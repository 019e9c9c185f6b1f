#include "platform/WebView.h"

#include "platform/Clock.h"
#include "platform/ProgramFiles.h"
#include "platform/WebPageEngine.h"
#include "platform/WebURL.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcWeb, "museum.platform.web", QtWarningMsg)

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;
// A fit measured before the browser had the widget's width is measured again
// this often, this many times at most.
constexpr int kFitRetryMs = 50;
constexpr int kMostFitRetries = 40;
// Below this the page counts as faded and its picture shows instead.
constexpr double kOpaque = 0.99;

std::set<platform::WebView*>& pages()
{
    static std::set<platform::WebView*> all;
    return all;
}

// What the engine reads from the environment is put there before main, while
// the program has no other thread: adding a variable makes the C library move
// its table of the environment, and a thread reading the environment at that
// moment (encoding a picture, starting its fonts) follows the freed table and
// crashes, as the demo museum's threads in a test program did at its first
// page now and then. The engine sets force_s3tc_enable as it starts: set
// already, it is only replaced then, which leaves the table where it is. What
// the environment sets already is kept.
void prepareEngineEnvironment()
{
    // The browser's own switches, before any the environment gives (which
    // win): its log lines below fatal are off (a transient GPU channel
    // message at the first page; a page's renderer that ends abnormally is
    // reported by the guide itself), and the sandbox, which refuses to run
    // as root, is off for root (the README says so). The switch rather than
    // QTWEBENGINE_DISABLE_SANDBOX: with the variable, the engine announces
    // on the console that the user disabled it.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QByteArray ours;
    if (!flags.contains("--log-level"))
        ours += "--log-level=3 ";
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
        !flags.contains("--no-sandbox"))
        ours += "--no-sandbox ";
    if (!ours.isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (ours + flags).trimmed());
    if (!qEnvironmentVariableIsSet("force_s3tc_enable"))
        qputenv("force_s3tc_enable", "true");
    // The guide draws nothing through OpenGL: its windows are raster and its
    // pages compose in software. Yet Qt loads the OpenGL driver of the
    // display as soon as anyone asks what OpenGL can do (the engine asks
    // whether OpenGL may run on threads as it starts; a film's frames are
    // converted through OpenGL where it exists), and on a kiosk without a GPU
    // that is Mesa's software driver: libLLVM and swrast, some 50 MB of the
    // guide's memory for nothing. Without a GL integration, X windows stay
    // raster, the engine composes as before and films convert on the CPU.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("QT_QPA_OFFSCREEN_NO_GLX"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
}
Q_CONSTRUCTOR_FUNCTION(prepareEngineEnvironment)

std::atomic<QtMessageHandler> s_previousHandler = nullptr;

// With no OpenGL the engine says so twice as it loads and starts, to the
// console, although it needs none here: once that it was not given an OpenGL
// context to share (which only composing through OpenGL would use), once that
// it found no OpenGL to render with. Those two lines go; every other message
// goes on as before.
void quietEngineWithoutOpenGL(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin.")) ||
         message.startsWith(QLatin1String("No suitable graphics backend found"))))
        return;
    if (const QtMessageHandler previous = s_previousHandler.load())
        previous(type, context, message);
}

QLoggingCategory::CategoryFilter s_previousFilter = nullptr;

// The engine describes its OpenGL set-up under "qt.webenginecontext" at info
// level as it starts; the console is for warnings. QT_LOGGING_RULES naming the
// category still decides.
void quietEngineCategories(QLoggingCategory* category)
{
    if (s_previousFilter)
        s_previousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0 &&
        !qgetenv("QT_LOGGING_RULES").contains("qt.webenginecontext")) {
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtDebugMsg, false);
    }
}

struct EngineModule {
    platform::detail::MakeWebPageEngine make = nullptr;
    platform::detail::StartWebEngine start = nullptr;
};

const EngineModule& engineModule()
{
    static const EngineModule module = [] {
        EngineModule found;
        s_previousHandler = qInstallMessageHandler(quietEngineWithoutOpenGL);
        s_previousFilter = QLoggingCategory::installFilter(quietEngineCategories);
        QLibrary library(platform::programFiles::webEngineModule());
        if (!library.load()) {
            qCWarning(lcWeb) << "no browser engine:" << library.errorString();
            return found;
        }
        // Never unloaded: the engine lives as long as the application.
        found.make = reinterpret_cast<platform::detail::MakeWebPageEngine>(
            library.resolve(platform::detail::kMakeWebPageEngine));
        found.start =
            reinterpret_cast<platform::detail::StartWebEngine>(library.resolve(platform::detail::kStartWebEngine));
        if (!found.make || !found.start)
            found = {};
        return found;
    }();
    return module;
}

platform::detail::MakeWebPageEngine engineMaker() { return engineModule().make; }

bool s_engineStarted = false;

// Starts the browser's own side: loading the module, then its threads and
// helper processes, a second or more of the main thread.
bool startEngine()
{
    if (s_engineStarted)
        return true;
    if (!engineModule().start)
        return false;
    QElapsedTimer took;
    took.start();
    engineModule().start();
    s_engineStarted = true;
    qCDebug(lcWeb) << "the browser engine started in" << took.elapsed() << "ms";
    return true;
}

// Starts the engine once the guide has been idle a moment: no input, and no
// animation unless one runs for long (a pulsing marker).
class EngineWarmUp : public QObject {
public:
    static void schedule(double seconds)
    {
        static EngineWarmUp* warmUp = new EngineWarmUp(QCoreApplication::instance());
        warmUp->waiting_.invalidate();
        warmUp->poll_.start(std::max(0, int(seconds * 1000)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            sinceInput_.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A visitor who tapped a point taps its bubble a second or two later:
    // a start then would hold that tap for the whole start.
    static constexpr int kQuietMs = 4000;
    static constexpr int kLongestAnimationMs = 10000;
    static constexpr int kPollMs = 250;
    static constexpr int kInputSettleMs = 50;

    explicit EngineWarmUp(QObject* parent)
        : QObject(parent)
    {
        poll_.setSingleShot(true);
        connect(&poll_, &QTimer::timeout, this, [this] { check(); });
        QCoreApplication::instance()->installEventFilter(this);
        sinceInput_.start();
    }

    void check()
    {
        if (s_engineStarted)
            return;
        if (!waiting_.isValid())
            waiting_.start();
        const bool quiet = sinceInput_.elapsed() >= kQuietMs;
        const bool still = !platform::Clock::shared().hasFrameHandlers() || waiting_.elapsed() >= kLongestAnimationMs;
        if (!quiet || !still) {
            poll_.start(kPollMs);
            return;
        }
        // The module's loading and the engine's start are two turns of the
        // event loop: input that came meanwhile goes first. The start waits
        // a moment rather than a bare turn: a tap that arrived during the
        // loading may still be queued by the display's connection, behind a
        // zero timer, and it would then wait for the whole start.
        if (!engineModule().start)
            return;
        QTimer::singleShot(kInputSettleMs, this, [this] {
            if (sinceInput_.elapsed() < kPollMs)
                poll_.start(kPollMs);
            else
                startEngine();
        });
    }

    QTimer poll_;
    QElapsedTimer sinceInput_;
    QElapsedTimer waiting_;
};

// Whether a view draws anything of its own over what lies below: a plain
// view with no background, picture or border only holds others.
bool drawsItself(const platform::View& view)
{
    if (typeid(view) != typeid(platform::View))
        return true;
    return (view.backgroundColor().isValid() && view.backgroundColor().alpha() > 0) ||
           !view.backgroundPattern().isNull() || !view.contents().isNull() || view.borderWidth() > 0 ||
           view.shadowOpacity() > 0;
}

// Adds the parts of `area` (window points) that `view` or its subviews draw
// over.
void addCovers(const platform::View& view, const QRectF& area, std::vector<QRectF>& covers)
{
    if (view.isHidden() || view.presentation().alpha < 0.01)
        return;
    const QRectF met = view.convertRect(view.bounds(), nullptr).intersected(area);
    if (!met.isEmpty() && drawsItself(view)) {
        covers.push_back(met);
        // What it holds draws inside it.
        if (view.clipsToBounds())
            return;
    }
    if (met.isEmpty() && view.clipsToBounds())
        return;
    for (const auto& sub : view.subviews())
        addCovers(*sub, area, covers);
}

QRect pixelRect(const QRectF& r)
{
    const int left = int(std::lround(r.left()));
    const int top = int(std::lround(r.top()));
    return QRect(left, top, int(std::lround(r.right())) - left, int(std::lround(r.bottom())) - top);
}

} // namespace

namespace platform {
namespace detail {

// Follows what moves the page: every change of the scene, the window's
// resizing, and the load's time-out; and makes the page once the window has
// shown the frame that asked for it.
class WebPageTracker : public QObject {
public:
    explicit WebPageTracker(WebView* view)
        : view_(view)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { view_->timedOut(); });
        frameWait_.setSingleShot(true);
        connect(&frameWait_, &QTimer::timeout, this, [this] { proceed(); });
    }

    void watch(Window* window)
    {
        disconnect(changed_);
        if (viewport_)
            viewport_->removeEventFilter(this);
        viewport_ = nullptr;
        if (!window)
            return;
        changed_ = connect(window->scene(), &QGraphicsScene::changed, this, [this] { view_->place(); });
        viewport_ = window->graphicsView()->viewport();
        viewport_->installEventFilter(this);
    }

    // Making a page takes a few hundred milliseconds of the main thread, the
    // browser's first start a second or more: what asked for the page (a
    // panel coming in) shows its first frame before, and the first start
    // waits for its animations too (a second at most).
    void makePageAfterNextFrame()
    {
        if (waiting_)
            return;
        waiting_ = true;
        since_.start();
        if (viewport_)
            viewport_->update(QRect(0, 0, 1, 1));
        // A window that does not paint (hidden) makes the page all the same.
        frameWait_.start(kFrameWaitMs);
    }
    void cancel()
    {
        waiting_ = false;
        painted_ = false;
        frameWait_.stop();
    }

    QTimer timer_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            view_->place();
        // Posted from the paint: it runs once the frame is on the screen.
        if (event->type() == QEvent::Paint && waiting_ && !painted_) {
            painted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { proceed(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kFrameWaitMs = 100;
    static constexpr int kAnimationWaitMs = 1000;
    static constexpr int kPollMs = 50;

    void proceed()
    {
        if (!waiting_)
            return;
        if (!s_engineStarted && Clock::shared().hasFrameHandlers() && since_.elapsed() < kAnimationWaitMs) {
            frameWait_.start(kPollMs);
            return;
        }
        waiting_ = false;
        painted_ = false;
        frameWait_.stop();
        view_->makePageAndLoad();
    }

    WebView* view_;
    QMetaObject::Connection changed_;
    QPointer<QWidget> viewport_;
    QTimer frameWait_;
    QElapsedTimer since_;
    bool waiting_ = false;
    bool painted_ = false;
};

} // namespace detail

void WebView::startEngineWhenIdle(double seconds)
{
    Window::afterFirstFrame([seconds] { EngineWarmUp::schedule(seconds); });
}

bool WebView::isEngineStarted() { return s_engineStarted; }

WebView::WebView(const QRectF& frame)
    : View(frame)
    , tracker_(std::make_unique<detail::WebPageTracker>(this))
{
    setBackgroundColor(Qt::white);
    pages().insert(this);
    // Pages are widgets over the scene: a snapshot shows their pictures.
    static const bool hooked = [] {
        Window::addBeforeSnapshot(&WebView::refreshPictures);
        return true;
    }();
    (void)hooked;
}

WebView::~WebView()
{
    pages().erase(this);
    tracker_->watch(nullptr);
    engine_.reset();
}

bool WebView::makeEngine()
{
    if (engine_ && engine_->widget())
        return true;
    engine_.reset();
    Window* w = window();
    const auto make = engineMaker();
    if (!make || !w)
        return false;
    detail::WebPageEngine::Callbacks callbacks;
    // The engine calls back from the event loop only, while the view lives.
    callbacks.started = [this] { pageStarted(); };
    callbacks.finished = [this](bool ok) { pageFinished(ok); };
    callbacks.ended = [this] { pageEnded(); };
    engine_.reset(make(w->graphicsView()->viewport(), std::move(callbacks)));
    interactive_ = -1;
    fittedWidth_ = 0;
    return engine_ != nullptr;
}

bool WebView::loadRequest(const QUrl& url)
{
    if (!platform::isWebURL(url) || !engineMaker())
        return false;
    pendingURL_ = url;
    askedURL_ = url;
    loading_ = true;
    ++loadNumber_;
    if (timeout_ > 0)
        tracker_->timer_.start(timerInterval(timeout_));
    if (!engine_ || !engine_->widget()) {
        // The page is made a moment later (below): its start is told now, so
        // that a spinner shows with the first frame of what asked for it.
        announced_ = true;
        auto keep = sharedView();
        if (auto* delegate = delegate_.get())
            delegate->webViewDidStartLoad(*this);
    }
    startPendingLoad();
    return true;
}

void WebView::startPendingLoad()
{
    if (pendingURL_.isEmpty() || !window())
        return;
    if (!engine_ || !engine_->widget()) {
        tracker_->makePageAfterNextFrame();
        return;
    }
    place();
    engine_->load(std::exchange(pendingURL_, QUrl()));
}

void WebView::makePageAndLoad()
{
    if (pendingURL_.isEmpty() || !window())
        return;
    // The page is made on the window, already of its size, so that it is
    // laid out at its width from the start.
    if (!startEngine() || !makeEngine()) {
        pendingURL_.clear();
        pageFinished(false);
        return;
    }
    startPendingLoad();
}

void WebView::stopLoading()
{
    if (engine_)
        engine_->stop();
    // A page not made yet is not made; its load fails as a stopped one does.
    if (!pendingURL_.isEmpty()) {
        pendingURL_.clear();
        tracker_->cancel();
        pageFinished(false);
    }
}

QUrl WebView::url() const { return engine_ ? engine_->url() : pendingURL_; }

double WebView::zoomFactor() const { return engine_ ? engine_->zoomFactor() : 1.0; }

QSizeF WebView::contentSize() const
{
    const QWidget* widget = pageWidget();
    if (!widget || widget->width() <= 0)
        return {};
    // The widget is the page's rectangle in the window's pixels.
    return engine_->contentsSize() * (pageRect().width() / widget->width());
}

QWidget* WebView::pageWidget() const { return engine_ ? engine_->widget() : nullptr; }

QPointF WebView::scrollPosition() const { return engine_ ? engine_->scrollPosition() : QPointF(); }

void WebView::setPageInsets(const EdgeInsets& insets)
{
    pageInsets_ = insets;
    setNeedsDisplay();
    place();
}

QRectF WebView::pageRect() const
{
    const QRectF b = bounds();
    return b.adjusted(pageInsets_.left, pageInsets_.top, -pageInsets_.right, -pageInsets_.bottom);
}

void WebView::pageStarted()
{
    if (!loading_ && timeout_ > 0)
        tracker_->timer_.start(timerInterval(timeout_));
    loading_ = true;
    fitted_ = false;
    fitRetries_ = 0;
    // Every page starts at its own size: the fit is measured there, and a
    // view no longer fitting shows its next page unzoomed.
    if (engine_)
        engine_->setZoomFactor(1.0);
    // The start of the load asked for before the page was made was told then.
    if (std::exchange(announced_, false))
        return;
    auto keep = sharedView();
    if (auto* delegate = delegate_.get())
        delegate->webViewDidStartLoad(*this);
}

void WebView::pageFinished(bool ok)
{
    // A load given up on has been reported already.
    if (!loading_)
        return;
    loading_ = false;
    announced_ = false;
    tracker_->timer_.stop();
    fitted_ = ok && scalesPageToFit_;
    if (fitted_)
        fitPage();
    auto keep = sharedView();
    if (auto* delegate = delegate_.get()) {
        if (ok)
            delegate->webViewDidFinishLoad(*this);
        else
            delegate->webViewDidFailLoad(*this);
    }
}

void WebView::pageEnded()
{
    // A page whose renderer is gone fails, whether its load had ended or
    // not: what it showed is gone.
    if (loading_) {
        pageFinished(false);
        return;
    }
    auto keep = sharedView();
    if (auto* delegate = delegate_.get())
        delegate->webViewDidFailLoad(*this);
}

void WebView::timedOut()
{
    if (!loading_)
        return;
    // The page shows nothing, as one the engine failed: one line, as the
    // engine's failures have (the stop that follows is not one).
    qCWarning(lcWeb).noquote() << QStringLiteral("the page at %1 did not load within %2 s: given up on")
                                      .arg(platform::bareWebAddress(askedURL_), QString::number(timeout_));
    pageFinished(false);
    stopLoading();
}

void WebView::fitPage()
{
    QWidget* widget = pageWidget();
    if (!widget)
        return;
    fittedWidth_ = widget->width();
    // However long or wide the page, it never scrolls sideways once fitted
    // (content that grows wider later, a picture without a size, is cut).
    engine_->keepFromScrollingSideways();
    const std::weak_ptr<View> weak = weak_from_this();
    const int load = loadNumber_;
    engine_->readContentWidth([weak, load](double width, double room, double laidOutIn) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || !self->engine_ || self->loadNumber_ != load || width <= 0 || room <= 0 || !self->engine_->widget())
            return;
        const QWidget* widget = self->engine_->widget();
        qCDebug(lcWeb) << "fit: content" << width << "room" << room << "laid out in" << laidOutIn << "widget"
                       << widget->width();
        // Measured before the browser had the widget's present width: a fit
        // at that width would hold at this one (a page that lays itself out
        // to the width fits at any smaller zoom). Measured again a moment
        // later, for a while.
        if (std::abs(laidOutIn - widget->width()) > 1 && self->fitRetries_ < kMostFitRetries) {
            ++self->fitRetries_;
            QTimer::singleShot(kFitRetryMs, self->tracker_.get(), [weak, load] {
                auto again = std::static_pointer_cast<WebView>(weak.lock());
                if (again && again->loadNumber_ == load && again->fitted_ && !again->loading_)
                    again->fitPage();
            });
            return;
        }
        self->fitRetries_ = 0;
        // The room beside the page's vertical scroll bar, which a long page
        // has at any zoom. Rounded down: the browser keeps the zoom as a
        // level and turns it back into a factor, and the least overflow
        // would cut the page's right edge.
        room = std::min(room, double(widget->width()));
        const double zoom = std::floor(room / width * 1000) / 1000;
        self->engine_->setZoomFactor(std::clamp(zoom, kMinZoom, kMaxZoom));
    });
}

bool WebView::isEffectivelyInteractive() const
{
    Window* w = window();
    if (w && w->isIgnoringInteractionEvents())
        return false;
    for (const View* v = this; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled())
            return false;
    }
    return true;
}

std::vector<QRectF> WebView::covers(const QRectF& area) const
{
    std::vector<QRectF> found;
    for (const auto& sub : subviews())
        addCovers(*sub, area, found);
    for (const View* v = this; v->superview(); v = v->superview()) {
        const auto& siblings = v->superview()->subviews();
        auto it = std::find_if(siblings.begin(), siblings.end(), [v](const auto& s) { return s.get() == v; });
        for (++it; it < siblings.end(); ++it)
            addCovers(**it, area, found);
    }
    return found;
}

bool WebView::isAtRest(const QRectF& area) const
{
    Window* w = window();
    const QGraphicsItem* item = layerItem();
    if (!w || !w->isVisible() || area.isEmpty() || !item->isVisible() || item->effectiveOpacity() < kOpaque)
        return false;
    // A scaled or turned page cannot be shown by a widget.
    return item->sceneTransform().type() <= QTransform::TxTranslate;
}

void WebView::takePicture()
{
    QWidget* widget = pageWidget();
    if (!widget || !widget->isVisible())
        return;
    picture_ = engine_->grab();
    setNeedsDisplay();
}

void WebView::place()
{
    if (!engine_)
        return;
    QWidget* widget = engine_->widget();
    if (!widget) {
        // Deleted with the window it was shown on.
        engine_.reset();
        live_ = false;
        return;
    }
    Window* w = window();
    if (!w) {
        widget->hide();
        live_ = false;
        engine_->setPageShown(false);
        return;
    }
    engine_->setPageShown(w->isVisible() && layerItem()->isVisible());
    QGraphicsView* graphics = w->graphicsView();
    if (widget->parentWidget() != graphics->viewport()) {
        widget->setParent(graphics->viewport());
        live_ = false;
    }
    const int interactive = isEffectivelyInteractive() ? 1 : 0;
    if (interactive != interactive_) {
        interactive_ = interactive;
        engine_->setInteractive(interactive);
    }
    const QRectF area = layerItem()->sceneTransform().mapRect(pageRect());
    const QTransform toPixels = graphics->viewportTransform();
    const bool atRest = isAtRest(area);
    QRect geometry = pixelRect(toPixels.mapRect(area));
    // Out of sight the page keeps the size it shows at, not the one a scale
    // gives it for a moment (a panel swelling in from a third): the browser
    // lays it out, and a fit measures it, at the width it will be seen at.
    if (!atRest)
        geometry.setSize(pixelRect(toPixels.mapRect(QRectF(QPointF(), pageRect().size()))).size());
    // Views drawn over a part of the page (a top bar's badge hanging over it)
    // are cut out of the widget, so that they show and the rest of the page
    // stays live; a page covered whole (by its own spinner) shows its picture.
    QRegion shown;
    if (atRest) {
        shown = geometry;
        for (const QRectF& cover : covers(area))
            shown -= pixelRect(toPixels.mapRect(cover));
    }
    const bool live = !shown.isEmpty();
    if (live_ && !live)
        takePicture();
    live_ = live;
    // Out of sight the page stays shown, of its size, just left of the
    // window's edge: it keeps its layout and its picture can be taken.
    const QRect target = live ? geometry : geometry.translated(-geometry.right() - 1, 0);
    if (widget->geometry() != target)
        widget->setGeometry(target);
    const QRegion mask = live && shown != QRegion(geometry) ? shown.translated(-geometry.topLeft()) : QRegion();
    if (widget->mask() != mask) {
        if (mask.isEmpty())
            widget->clearMask();
        else
            widget->setMask(mask);
    }
    if (!widget->isVisible())
        widget->show();
    // A page fitted to another width is fitted again.
    if (fitted_ && !loading_ && widget->width() != fittedWidth_)
        fitPage();
}

void WebView::refreshPictures(const Window& window)
{
    for (WebView* page : pages()) {
        if (page->live_ && page->window() == &window)
            page->takePicture();
    }
}

void WebView::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    if (!picture_.isNull())
        painter.drawImage(pageRect(), picture_);
}

void WebView::willMoveToWindow(Window* newWindow)
{
    if (newWindow == window())
        return;
    tracker_->watch(nullptr);
    if (QWidget* widget = pageWidget()) {
        if (live_)
            takePicture();
        widget->hide();
        engine_->setPageShown(false);
    }
    live_ = false;
}

void WebView::didMoveToWindow()
{
    tracker_->watch(window());
    startPendingLoad();
    place();
}

} // namespace platform
