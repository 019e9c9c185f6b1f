#include "platform/WebPageEngine.h"
#include "platform/WebURL.h"

#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A page that stays where the guide put it: it navigates only to web
// addresses (no files, no other programs through their schemes), opens no
// windows, dialogs or file choosers.
class GuardedPage : public QWebEnginePage {
public:
    explicit GuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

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
    Engine(QWidget* parent, Callbacks callbacks) : view_(new QWebEngineView(parent)), callbacks_(std::move(callbacks))
    {
        view_->setPage(new GuardedPage(profile(), view_));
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
    }
    ~Engine() override { delete view_.data(); }

    QWidget* widget() const override { return view_.data(); }
    void load(const QUrl& url) override
    {
        if (view_ && platform::isWebScheme(url.scheme()))
            view_->load(url);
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
    void readContentWidth(std::function<void(double)> done) override
    {
        if (!view_) {
            done(0);
            return;
        }
        view_->page()->runJavaScript(
            QStringLiteral("Math.max(document.documentElement.scrollWidth,"
                           " document.body ? document.body.scrollWidth : 0)"),
            [done = std::move(done)](const QVariant& width) { done(width.toDouble()); });
    }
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
};

} // namespace

extern "C" Q_DECL_EXPORT platform::detail::WebPageEngine*
museumMakeWebPageEngine(QWidget* parent, platform::detail::WebPageEngine::Callbacks callbacks)
{
    return new Engine(parent, std::move(callbacks));
}
