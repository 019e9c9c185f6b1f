#include "platform/WebPageEngine.h"
#include "platform/WebURL.h"
#include "platform/webengine/RendererWatch.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcWebEngine, "museum.platform.web", QtWarningMsg)

// A page taken back to its address more often than this since the guide last
// asked for a page (one that sends itself to about:blank as it loads) is
// stopped where it is instead.
constexpr int kMostRestores = 2;
// How often a page's renderer is looked for (its number), milliseconds.
constexpr int kRendererCheckMs = 200;
// The most the engine's HTTP cache keeps, in the guide's memory (pages keep
// nothing on disk).
constexpr int kHttpCacheBytes = 8 << 20;

// A page that stays where the guide put it: its main frame shows only what
// the host the guide asked it of serves (a redirect elsewhere, a page's
// script or link sending it elsewhere, is refused before the other host is
// asked anything), it navigates only to web addresses (no files, no other
// programs through their schemes), opens no windows, dialogs or file
// choosers. What the page itself loads (pictures, styles, scripts, frames)
// may come from any web host: an encyclopaedia's pictures have hosts of
// their own.
class GuardedPage : public QWebEnginePage {
public:
    explicit GuardedPage(QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent)
    {
        // A child: it outlives the page's own teardown.
        setUrlRequestInterceptor(new Interceptor(this));
    }

    // The address the guide asks for next: its host is the page's from now on.
    void name(const QUrl& url)
    {
        named_ = url;
        lastRefused_.clear();
    }
    QUrl named() const { return named_; }
    // Told of each navigation of the main frame refused.
    std::function<void(const QUrl& url)> refused;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        (void)type;
        if (platform::isWebScheme(url.scheme()))
            return !isMainFrame || staysOnHost(url);
        // Frames inside a page may be blank or inline documents.
        const QString scheme = url.scheme().toLower();
        return !isMainFrame && (scheme == QLatin1String("about") || scheme == QLatin1String("data"));
    }
    QWebEnginePage* createWindow(WebWindowType type) override
    {
        (void)type;
        return nullptr;
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    // The guard is asked before a redirect is followed, and the request for
    // the main frame passes the page's interceptor before it is sent: both
    // hold the main frame to the named host, so that no request for it goes
    // elsewhere whichever the engine asks first.
    class Interceptor : public QWebEngineUrlRequestInterceptor {
    public:
        explicit Interceptor(GuardedPage* page)
            : QWebEngineUrlRequestInterceptor(page)
            , page_(page)
        {}
        void interceptRequest(QWebEngineUrlRequestInfo& info) override
        {
            if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                !page_->staysOnHost(info.requestUrl()))
                info.block(true);
        }

    private:
        GuardedPage* page_;
    };

    // Whether the main frame may go to `url`; one console line for an
    // address refused (not again while it is the last one refused).
    bool staysOnHost(const QUrl& url)
    {
        if (platform::isOnHostOf(named_, url))
            return true;
        if (url != lastRefused_) {
            lastRefused_ = url;
            qCWarning(lcWebEngine).noquote()
                << QStringLiteral("the page asked of %1 went on to %2: refused, a page shows only from the host it "
                                  "was asked of")
                       .arg(platform::bareWebAddress(named_), platform::bareWebAddress(url));
        }
        if (refused)
            refused(url);
        return false;
    }

    QUrl named_;
    QUrl lastRefused_;
};

// Pages keep nothing on disk. Made once and never deleted: pages may still
// be torn down while the application ends.
QWebEngineProfile* profile()
{
    static QWebEngineProfile* shared = [] {
        // Pages compose in software, into the widget's own image. Composed
        // through OpenGL, a page's widget made Qt destroy and make again the
        // raster window it was added to: the whole screen went black for a
        // second at the first page. (An OpenGL window from the start avoided
        // that but doubled the CPU of the launch and of the map's frames with
        // a software OpenGL driver.) Read as the engine starts.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        auto* made = new QWebEngineProfile();
        // The off-the-record cache keeps the pages' bodies in the guide's own
        // memory, up to 2 % of the machine's (at most 50 MB); twelve
        // articles of 4 MB added 48 MB to the guide. At 8 MB it keeps
        // bodies of up to 1 MB (an eighth), an article and its pictures.
        made->setHttpCacheMaximumSize(kHttpCacheBytes);
        QWebEngineSettings* settings = made->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        // A page that cannot be had shows nothing, not the browser's message.
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        return made;
    }();
    return shared;
}

class Engine : public platform::detail::WebPageEngine {
public:
    Engine(QWidget* parent, Callbacks callbacks)
        : view_(new QWebEngineView(parent))
        , page_(new GuardedPage(profile(), view_))
        , callbacks_(std::move(callbacks))
    {
        view_->setPage(page_);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->hide();
        // A navigation refused once the page had loaded leaves the page as
        // it stands: the start and failure the engine tells of it are not
        // the page's.
        // Refused as it loads, the load fails: the refusal's line was its
        // word.
        page_->refused = [this](const QUrl& url) {
            ignored_ = loading_ ? QUrl() : url;
            if (loading_)
                failureTold_ = true;
        };
        QObject::connect(page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
            if (!ignored_.isEmpty() && info.url() == ignored_) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                    ignored_.clear();
                return;
            }
            // The end of a load whose renderer ended was told with that end.
            if (!endedLoad_.isEmpty() && info.url() == endedLoad_ &&
                info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain) {
                endedLoad_.clear();
                return;
            }
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                sayFailure(info);
            applyInteraction();
            loading_ = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
            if (loading_) {
                loadingURL_ = info.url();
                stopped_ = false;
                watchRenderer(page_->renderProcessPid());
            }
            checkRendererWhileWanted();
            if (loading_) {
                if (callbacks_.started)
                    callbacks_.started();
            } else if (callbacks_.finished) {
                callbacks_.finished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
            }
        });
        // The engine does not ask the guard before it shows an about: address
        // in the main frame (a page setting its location to about:blank, a
        // link to about:version): such a page is taken back to the last web
        // address it showed, as the guard stops a file: or javascript: one.
        QObject::connect(view_, &QWebEngineView::urlChanged, view_, [this](const QUrl& url) {
            if (platform::isWebScheme(url.scheme()))
                shown_ = url;
            else if (!url.isEmpty())
                QMetaObject::invokeMethod(
                    view_, [this] { restore(); }, Qt::QueuedConnection);
        });
        QObject::connect(page_, &QWebEnginePage::renderProcessPidChanged, view_,
                         [this](qint64 pid) { watchRenderer(pid); });
        // Nor does the engine always tell: a renderer still starting as the
        // load starts has no number yet, and none is told when it has. So
        // the page is asked again now and then while it is shown or loads
        // (checkRendererWhileWanted). The timer goes with the view.
        rendererCheck_ = new QTimer(view_);
        rendererCheck_->setObjectName(QLatin1String(platform::detail::kRendererCheckName));
        rendererCheck_->setInterval(kRendererCheckMs);
        QObject::connect(rendererCheck_, &QTimer::timeout, view_, [this] { watchRenderer(page_->renderProcessPid()); });
        // The helper process that lays a page out and runs its scripts ends
        // with the page; one that ends otherwise (it crashed, or the watch
        // ended it past its bound) took what the page showed with it.
        QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, view_,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                             rendererEnded(status, code);
                         });
    }
    ~Engine() override
    {
        webengine::RendererWatch::forget(rendererPid_);
        delete view_.data();
    }

    QWidget* widget() const override { return view_.data(); }
    void load(const QUrl& url) override
    {
        if (view_ && platform::isWebScheme(url.scheme())) {
            restores_ = 0;
            ignored_.clear();
            failureTold_ = false;
            page_->name(url);
            view_->load(url);
            stopped_ = false;
            checkRendererWhileWanted();
        }
    }
    void stop() override
    {
        if (view_)
            view_->stop();
        stopped_ = true;
        // Stopped by the guide (the page left, or given up on), the load is
        // no failure of the page's.
        failureTold_ = true;
        checkRendererWhileWanted();
    }
    QUrl url() const override { return view_ ? view_->url() : QUrl(); }
    double zoomFactor() const override { return view_ ? view_->zoomFactor() : 1.0; }
    void setZoomFactor(double factor) override
    {
        if (view_)
            view_->setZoomFactor(factor);
    }
    void setInteractive(bool interactive) override
    {
        interactive_ = interactive;
        applyInteraction();
    }
    void setPageShown(bool shown) override
    {
        pageShown_ = shown;
        checkRendererWhileWanted();
    }
    void readContentWidth(std::function<void(double, double, double)> done) override
    {
        if (!view_) {
            done(0, 0, 0);
            return;
        }
        // The page area's own width (clientWidth) leaves out a vertical scroll
        // bar, which a long page has and which keeps its size at any zoom. The
        // zoom the page is shown at is the page's pixel ratio over the
        // screen's (the zoom set last may not have reached the page yet).
        const double zoomSet = view_->zoomFactor();
        const double screenRatio = view_->devicePixelRatioF();
        view_->page()->runJavaScript(
            QStringLiteral("[Math.max(document.documentElement.scrollWidth,"
                           " document.body ? document.body.scrollWidth : 0),"
                           " document.documentElement.clientWidth, window.innerWidth, window.devicePixelRatio]"),
            [done = std::move(done), zoomSet, screenRatio](const QVariant& answer) {
                const QVariantList widths = answer.toList();
                if (widths.size() != 4) {
                    done(0, 0, 0);
                    return;
                }
                const double ratio = widths.at(3).toDouble();
                const double zoom = ratio > 0 && screenRatio > 0 ? ratio / screenRatio : zoomSet;
                done(widths.at(0).toDouble(), widths.at(1).toDouble() * zoom, widths.at(2).toDouble() * zoom);
            });
    }
    void keepFromScrollingSideways() override
    {
        // The page area is the root element's overflow: hidden, the page
        // shows no horizontal scroll bar, and neither Shift + wheel nor a
        // sideways drag moves it.
        if (view_)
            view_->page()->runJavaScript(
                QStringLiteral("document.documentElement.style.setProperty('overflow-x', 'hidden', 'important')"));
    }
    QPointF scrollPosition() const override { return view_ ? view_->page()->scrollPosition() : QPointF(); }
    QSizeF contentsSize() const override { return view_ ? view_->page()->contentsSize() : QSizeF(); }
    QImage grab() override
    {
        if (!view_)
            return {};
        // The view's own grab paints the last picture its Qt Quick widget
        // rendered, which may be several browser frames old (offscreen it is
        // not rendered again at all); the widget's scene rendered now takes
        // the browser's latest frame.
        if (auto* quick = view_->findChild<QQuickWidget*>()) {
            QImage fresh = quick->quickWindow()->grabWindow();
            if (!fresh.isNull())
                return fresh;
        }
        return view_->grab().toImage();
    }

private:
    // Watches the page's renderer, the one it has now.
    void watchRenderer(qint64 pid)
    {
        if (pid <= 0 || pid == rendererPid_)
            return;
        webengine::RendererWatch::forget(rendererPid_);
        rendererPid_ = pid;
        webengine::RendererWatch::watch(pid, page_->named());
    }

    // The renderer is looked for while the page is shown, and while it
    // loads shown or not (a page hidden as it loads grows all the same);
    // not once it was stopped until it loads again. A page shown again is
    // asked at once.
    void checkRendererWhileWanted()
    {
        if (!view_ || !rendererCheck_)
            return;
        const bool wanted = !stopped_ && (pageShown_ || loading_);
        if (wanted == rendererCheck_->isActive())
            return;
        if (wanted) {
            watchRenderer(page_->renderProcessPid());
            rendererCheck_->start();
        } else {
            rendererCheck_->stop();
        }
    }

    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int code)
    {
        if (status == QWebEnginePage::NormalTerminationStatus)
            return;
        const QString address = platform::bareWebAddress(view_ ? view_->url() : QUrl());
        if (const double mb = webengine::RendererWatch::endingOf(rendererPid_); mb > 0)
            qCWarning(lcWebEngine).noquote()
                << QStringLiteral("the page at %1 took its renderer past %2 MB (%3 MB): "
                                  "ended")
                       .arg(address, QString::number(webengine::RendererWatch::kLimitMB), QString::number(qRound(mb)));
        else
            qCWarning(lcWebEngine) << "a page's renderer ended:" << status << "exit code" << code << "at" << address;
        // The engine still tells the end of the load under way, as a
        // failure of no error, at times once the next load has started.
        if (loading_)
            endedLoad_ = loadingURL_;
        failureTold_ = true;
        loading_ = false;
        ignored_.clear();
        checkRendererWhileWanted();
        if (callbacks_.ended)
            callbacks_.ended();
    }

    // One line for a load that failed, with the page's address bare of its
    // query and the engine's reason: the page shows nothing (or the blank
    // of a body whose framing broke), and a keeper could not tell it from a
    // sound one. Once for the load the guide asked for, and not for one it
    // stopped itself or whose failure was told (a navigation refused, a
    // renderer ended).
    void sayFailure(const QWebEngineLoadingInfo& info)
    {
        if (std::exchange(failureTold_, true))
            return;
        const QUrl address = platform::isWebScheme(info.url().scheme()) ? info.url() : page_->named();
        qCWarning(lcWebEngine).noquote()
            << QStringLiteral("the page at %1 could not be loaded: %2 (%3, code %4)")
                   .arg(platform::bareWebAddress(address), info.errorString(),
                        QLatin1String(
                            QMetaEnum::fromType<QWebEngineLoadingInfo::ErrorDomain>().valueToKey(info.errorDomain())),
                        QString::number(info.errorCode()));
    }

    void restore()
    {
        // A page that never showed a web address has nothing to go back to
        // (and its first load is on its way).
        if (!view_ || shown_.isEmpty() || platform::isWebScheme(view_->url().scheme()))
            return;
        view_->stop();
        if (++restores_ > kMostRestores) {
            qCDebug(lcWebEngine) << "stopped a page that keeps leaving for" << view_->url();
            return;
        }
        qCDebug(lcWebEngine) << "took a page back from" << view_->url() << "to" << shown_;
        view_->load(shown_);
    }

    // The page's input widget comes and goes with the page, so the rule is
    // applied again at every load.
    void applyInteraction()
    {
        if (!view_)
            return;
        QList<QWidget*> widgets = view_->findChildren<QWidget*>();
        widgets.append(view_.data());
        for (QWidget* widget : widgets) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, !interactive_);
            widget->setFocusPolicy(interactive_ ? Qt::StrongFocus : Qt::NoFocus);
            if (!interactive_ && widget->hasFocus())
                widget->clearFocus();
        }
    }

    QPointer<QWebEngineView> view_;
    // The view's own page (deleted with it).
    GuardedPage* page_;
    Callbacks callbacks_;
    // Between the engine's start of a load and its end, and the load's
    // address.
    bool loading_ = false;
    QUrl loadingURL_;
    // The load under way when the renderer ended, whose end is still to come.
    QUrl endedLoad_;
    // A navigation refused after the page had loaded, whose start and end
    // the engine still tells.
    QUrl ignored_;
    // The failure of the load the guide asked for last was said, told
    // otherwise, or is none (the guide stopped it).
    bool failureTold_ = false;
    qint64 rendererPid_ = 0;
    QPointer<QTimer> rendererCheck_;
    // Whether the page is shown (WebView says), and whether it was stopped
    // since the guide last asked for a page and it last started a load.
    bool pageShown_ = false;
    bool stopped_ = true;
    bool interactive_ = true;
    // The last web address the page showed, and how often it was taken back
    // there since the guide last asked for a page.
    QUrl shown_;
    int restores_ = 0;
};

} // namespace

extern "C" Q_DECL_EXPORT void museumStartWebEngine()
{
    profile();
    // The first page widget loads and starts Qt Quick's scene graph, a few
    // hundred milliseconds more: one is made here, shown nowhere, and dropped.
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(64, 64);
    auto* view = new QWebEngineView(&host);
    view->setPage(new GuardedPage(profile(), view));
    view->resize(64, 64);
    host.show();
}

extern "C" Q_DECL_EXPORT platform::detail::WebPageEngine*
museumMakeWebPageEngine(QWidget* parent, platform::detail::WebPageEngine::Callbacks callbacks)
{
    return new Engine(parent, std::move(callbacks));
}
