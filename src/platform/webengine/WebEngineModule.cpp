#include "platform/WebPageEngine.h"
#include "platform/WebURL.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcWebEngine, "museum.platform.web", QtWarningMsg)

// A page taken back to its address more often than this since the guide last
// asked for a page (one that sends itself to about:blank as it loads) is
// stopped where it is instead.
constexpr int kMostRestores = 2;

// A page that stays where the guide put it: it navigates only to web
// addresses (no files, no other programs through their schemes), opens no
// windows, dialogs or file choosers.
class GuardedPage : public QWebEnginePage {
public:
    explicit GuardedPage(QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent)
    {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        (void)type;
        if (platform::isWebScheme(url.scheme()))
            return true;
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
        , callbacks_(std::move(callbacks))
    {
        auto* page = new GuardedPage(profile(), view_);
        view_->setPage(page);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->hide();
        QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] {
            applyInteraction();
            if (callbacks_.started)
                callbacks_.started();
        });
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
            applyInteraction();
            if (callbacks_.finished)
                callbacks_.finished(ok);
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
        // The helper process that lays a page out and runs its scripts ends
        // with the page; one that ends otherwise is a real fault.
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view_,
                         [](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                             if (status != QWebEnginePage::NormalTerminationStatus)
                                 qCWarning(lcWebEngine) << "a page's renderer ended:" << status << "exit code" << code;
                         });
    }
    ~Engine() override { delete view_.data(); }

    QWidget* widget() const override { return view_.data(); }
    void load(const QUrl& url) override
    {
        if (view_ && platform::isWebScheme(url.scheme())) {
            restores_ = 0;
            view_->load(url);
        }
    }
    void stop() override
    {
        if (view_)
            view_->stop();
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
    Callbacks callbacks_;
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
