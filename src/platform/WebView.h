#pragma once

#include "platform/ScrollView.h"
#include "platform/View.h"

#include <QImage>
#include <QUrl>

#include <memory>
#include <vector>

class QWidget;

namespace platform {

class WebView;
class Window;

namespace detail {
class WebPageEngine;
class WebPageTracker;
} // namespace detail

// Told of the loads of a web view's page. A page that loads in several steps
// starts several times. A page that had loaded fails all the same when what
// it showed is gone (its renderer ended).
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
    virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
    virtual void webViewDidFailLoad(WebView& webView) { (void)webView; }
};

// A web page in a view. The page is a browser widget on the window's
// graphics view, laid over the view's place and following its frame,
// visibility and window, since the browser cannot paint into the scene.
// Nothing of the scene can be drawn over a widget: where views drawn above
// the page lie over a part of it (a top bar's badge), that part is cut out
// of the widget and they show there; whenever the view is not at rest and
// plainly in sight (scaled, fading, hidden, or covered whole, as by its own
// spinner) the widget moves out of sight and the view paints the page's last
// picture in the scene instead. The window's snapshot takes a fresh picture
// of every page in sight.
//
// A page shows only from the host it was asked of: its main frame going
// anywhere else (a redirect, a script, a link) is refused before the other
// host is asked, with one console line; what the page loads (pictures,
// frames) may come from anywhere. Its renderer process is ended once its
// memory passes a bound, with one console line, and the page fails. A load
// that fails otherwise (the engine's failure, or the time-out) is one console
// line too, once; one the program stops is none.
//
// The browser engine is loaded with the first page, or ahead of it when the
// program asks: a guide that shows no page starts no web process. A page is
// made a moment after it is asked for, once the window has shown the frame
// that asked (and, at the engine's first start, that frame's animations):
// its start is told to the delegate at once.
class WebView : public View {
public:
    explicit WebView(const QRectF& frame = {});
    ~WebView() override;

    // Starts the browser engine ahead of the first page, once `seconds`
    // have passed after the first frame of the launch's window and the guide
    // is idle (no input for a moment, no animation for up to ten seconds
    // more): the engine's start holds the main thread for a second or more,
    // which a first page would otherwise pay after its tap.
    static void startEngineWhenIdle(double seconds);
    static bool isEngineStarted();

    void setDelegate(WebViewDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<WebViewDelegate>& delegate) { delegate_.set(delegate); }

    // Loads a web page; any address but http or https loads nothing and
    // returns false. A view out of any window loads once it is in one.
    bool loadRequest(const QUrl& url);
    void stopLoading();
    bool isLoading() const { return loading_; }
    // The page's address (empty before the first load).
    QUrl url() const;

    // After each load the page is zoomed so that its width fills the view.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    double zoomFactor() const;
    // The size of the page's content in the browser's last frame, in the
    // view's points: at least the page's rectangle, wider when the page
    // scrolls sideways (empty before the first frame). The browser takes a
    // moment after a zoom to show the page at it.
    QSizeF contentSize() const;
    // How far the page is scrolled, in the widget's pixels (as contentSize).
    QPointF scrollPosition() const;

    // A load that has not ended after this many seconds (wall time, as the
    // bytes come) is stopped and fails; 0 waits for ever.
    double timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(double seconds) { timeout_ = seconds; }

    // The page keeps clear of the view's edges by these insets: what a host
    // lays over the view there (a row of tabs) cannot lie over the live page,
    // so the page ends above it.
    EdgeInsets pageInsets() const { return pageInsets_; }
    void setPageInsets(const EdgeInsets& insets);
    // The page's rectangle in the view's bounds.
    QRectF pageRect() const;

    // Whether the page takes touches, clicks and keys follows the view's
    // user interaction and its ancestors'.

    // The browser widget (null before the first load in a window), and
    // whether it shows now rather than the page's picture.
    QWidget* pageWidget() const;
    bool isPageLive() const { return live_; }

    // View
    void draw(QPainter& painter, const QRectF& rect) override;
    void willMoveToWindow(Window* newWindow) override;
    void didMoveToWindow() override;

private:
    friend class detail::WebPageTracker;

    // Takes fresh pictures of the live pages of `window`, for a snapshot.
    static void refreshPictures(const Window& window);

    bool makeEngine();
    void startPendingLoad();
    void makePageAndLoad();
    void pageStarted();
    void pageFinished(bool ok);
    void pageEnded();
    void fitPage();
    void timedOut();
    // Lays the widget over the view, or sets it aside for the picture.
    void place();
    // Whether the view is shown plainly: on a visible window, not hidden,
    // faded, scaled or turned.
    bool isAtRest(const QRectF& area) const;
    // The parts of `area` (window points) that views above this one or its
    // own subviews draw over.
    std::vector<QRectF> covers(const QRectF& area) const;
    bool isEffectivelyInteractive() const;
    void takePicture();

    DelegateRef<WebViewDelegate> delegate_;
    std::unique_ptr<detail::WebPageEngine> engine_;
    std::unique_ptr<detail::WebPageTracker> tracker_;
    bool loading_ = false;
    // The start of the load was told before the page was made.
    bool announced_ = false;
    bool scalesPageToFit_ = false;
    double timeout_ = 0;
    int loadNumber_ = 0;
    int interactive_ = -1; // as last told to the engine
    // Asked for before the view was in a window.
    QUrl pendingURL_;
    // The page asked for last.
    QUrl askedURL_;
    // The last load is to be fitted, and the widget's width it was fitted to.
    bool fitted_ = false;
    int fittedWidth_ = 0;
    int fitRetries_ = 0;
    EdgeInsets pageInsets_;
    bool live_ = false;
    QImage picture_;
};

} // namespace platform
