#include "platform/WebView.h"

#include "platform/ProgramFiles.h"
#include "platform/WebPageEngine.h"
#include "platform/WebURL.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

#include <unistd.h>

QT_BEGIN_NAMESPACE
// Qt's own hooks for the context that every OpenGL context of the
// application shares with, which the browser engine renders through.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

Q_LOGGING_CATEGORY(lcWeb, "museum.platform.web", QtWarningMsg)

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;
// Below this the page counts as faded and its picture shows instead.
constexpr double kOpaque = 0.99;

std::set<platform::WebView*>& pages()
{
    static std::set<platform::WebView*> all;
    return all;
}

QOpenGLContext* s_shareContext = nullptr;

void dropShareContext()
{
    if (qt_gl_global_share_context() == s_shareContext)
        qt_gl_set_global_share_context(nullptr);
    delete s_shareContext;
    s_shareContext = nullptr;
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
    // The browser's sandbox refuses to run as root; the README says so.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("force_s3tc_enable"))
        qputenv("force_s3tc_enable", "true");
}
Q_CONSTRUCTOR_FUNCTION(prepareEngineEnvironment)

// The engine wants a context to share before it is loaded. Qt makes one
// at start-up when asked to (Qt::AA_ShareOpenGLContexts), which costs every
// start of the guide; made here, only a guide that shows a page pays.
void prepareEngine()
{
    if (qt_gl_global_share_context())
        return;
    s_shareContext = new QOpenGLContext;
    s_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    // With no OpenGL (offscreen) the context stays invalid and the engine
    // draws in software.
    s_shareContext->create();
    qt_gl_set_global_share_context(s_shareContext);
    qAddPostRoutine(dropShareContext);
}

platform::detail::MakeWebPageEngine engineMaker()
{
    static const platform::detail::MakeWebPageEngine make = []() -> platform::detail::MakeWebPageEngine {
        prepareEngine();
        QLibrary module(platform::programFiles::webEngineModule());
        if (!module.load()) {
            qCWarning(lcWeb) << "no browser engine:" << module.errorString();
            return nullptr;
        }
        // Never unloaded: the engine lives as long as the application.
        return reinterpret_cast<platform::detail::MakeWebPageEngine>(
            module.resolve(platform::detail::kMakeWebPageEngine));
    }();
    return make;
}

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
// resizing, and the load's time-out.
class WebPageTracker : public QObject {
public:
    explicit WebPageTracker(WebView* view) : view_(view)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { view_->timedOut(); });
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

    QTimer timer_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            view_->place();
        return QObject::eventFilter(watched, event);
    }

private:
    WebView* view_;
    QMetaObject::Connection changed_;
    QPointer<QWidget> viewport_;
};

} // namespace detail

WebView::WebView(const QRectF& frame) : View(frame), tracker_(std::make_unique<detail::WebPageTracker>(this))
{
    setBackgroundColor(Qt::white);
    pages().insert(this);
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
    loading_ = true;
    ++loadNumber_;
    if (timeout_ > 0)
        tracker_->timer_.start(int(timeout_ * 1000));
    startPendingLoad();
    return true;
}

void WebView::startPendingLoad()
{
    // The page is made on the window, already of its size, so that it is
    // laid out at its width from the start.
    if (pendingURL_.isEmpty() || !window() || !makeEngine())
        return;
    place();
    engine_->load(std::exchange(pendingURL_, QUrl()));
}

void WebView::stopLoading()
{
    if (engine_)
        engine_->stop();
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
        tracker_->timer_.start(int(timeout_ * 1000));
    loading_ = true;
    fitted_ = false;
    // Every page starts at its own size: the fit is measured there, and a
    // view no longer fitting shows its next page unzoomed.
    if (engine_)
        engine_->setZoomFactor(1.0);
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

void WebView::timedOut()
{
    if (!loading_)
        return;
    qCDebug(lcWeb) << "gave up on" << url();
    pageFinished(false);
    stopLoading();
}

void WebView::fitPage()
{
    QWidget* widget = pageWidget();
    if (!widget)
        return;
    fittedWidth_ = widget->width();
    const std::weak_ptr<View> weak = weak_from_this();
    const int load = loadNumber_;
    engine_->readContentWidth([weak, load](double width) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || !self->engine_ || self->loadNumber_ != load || width <= 0 || !self->engine_->widget())
            return;
        // Rounded down: the browser keeps the zoom as a level and turns it
        // back into a factor, and the least overflow brings the page's
        // horizontal scroll bar back.
        const double zoom = std::floor(self->engine_->widget()->width() / width * 1000) / 1000;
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
        return;
    }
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
    const QRect geometry = pixelRect(toPixels.mapRect(area));
    // Views drawn over a part of the page (a top bar's badge hanging over it)
    // are cut out of the widget, so that they show and the rest of the page
    // stays live; a page covered whole (by its own spinner) shows its picture.
    QRegion shown;
    if (isAtRest(area)) {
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
