/*
 * Tests the remote movie screen: it loads only web addresses, shows its video page with progress
 * spinners that all go away, draws the picture, and lets no click or focus into the page, unlike a
 * general web screen given the same address. The fixture's helpers build the screen from a bare
 * address or a loaded record, look for any coloured pixel in the page's part of a window snapshot,
 * and click through Qt's native event routing. InputCounter watches the page widget and its
 * descendants as event filter, counting input without consuming it, so a test can compare the two
 * kinds of screen.
 */
#include "ExhibitsTestSupport.h"

#include "exhibits/RemoteMoviePlayer.h"

#include "app/WebViewController.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

// Counts the input events that reach a widget or any widget inside it.
class InputCounter : public QObject {
public:
    // Only the page and the widgets inside it at construction are watched; children added later
    // get no filter.
    explicit InputCounter(QWidget* page)
    {
        QList<QWidget*> widgets = page->findChildren<QWidget*>();
        widgets.append(page);
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    // Count so far; the test reads it straight after a synchronous click, so no event loop run is
    // needed.
    int events = 0;

protected:
    // Counts presses, releases, touch starts, key presses and focus gains, then defers to the base
    // class, which lets every event through to the page unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::TouchBegin:
        case QEvent::KeyPress:
        case QEvent::FocusIn:
            ++events;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class RemoteMoviePlayerTest : public ExhibitScreenTest {
protected:
    // Builds the player from an item holding only the URL path, so tests can feed any address,
    // valid or not, without loading a record.
    std::shared_ptr<RemoteMoviePlayer> page(const QString& urlPath)
    {
        auto video = std::make_shared<RemoteVideoItem>();
        video->setUrlPath(urlPath);
        return show(std::make_shared<RemoteMoviePlayer>(QStringLiteral("RemoteMoviePlayer"), video));
    }

    // Loads the remote video record for a point id through the data manager's callback; a failed
    // load is only recorded as a test failure, and the possibly null result is still returned, so
    // callers assert before use.
    RemoteVideoItemPtr video(qint64 pointId)
    {
        auto point = std::make_shared<InfoItem>();
        point->setSid(model::Value(pointId));
        point->setType(InfoItem::RemoteVideoType);
        const auto [loaded, ok] =
            run<RemoteVideoItemPtr>([&](auto cb) { return DataManager::loadRemoteVideoWithInfo(point, cb); });
        EXPECT_TRUE(ok && loaded);
        return loaded;
    }

    // The video page's picture is drawn: the only colour on a page of black
    // text on white (the browser draws it a moment after the page's text).
    bool pictureDrawn(const platform::WebView& webView)
    {
        // Crops the window snapshot to the page's rectangle in window coordinates and forces
        // 32-bit RGB, so each scan line can be read as QRgb values.
        const QImage shot = window->snapshot()
                                .copy(webView.convertRect(webView.pageRect(), nullptr).toAlignedRect())
                                .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x) {
                // Any pixel with differing channels counts as colour: (128,128,128) is grey and
                // skipped, (200,30,30) returns true at once.
                if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                    return true;
            }
        }
        return false;
    }

    // A real click at the middle of the page, through Qt's own routing to
    // the widget under the pointer.
    void click(const platform::WebView& webView)
    {
        QGraphicsView* graphics = window->graphicsView();
        const QPointF middle = webView.convertPoint(webView.pageRect().center(), nullptr);
        // The scene point is mapped into the view, then from the viewport into the top-level
        // window, whose coordinates QTest needs for a click on a native QWindow.
        const QPoint at = graphics->viewport()->mapTo(graphics->window(), graphics->mapFromScene(middle));
        QWindow* native = graphics->window()->windowHandle();
        ASSERT_NE(native, nullptr);
        QTest::mouseClick(native, Qt::LeftButton, {}, at);
    }
};

TEST_F(RemoteMoviePlayerTest, ShowsTheDemoMuseumsVideoPageForWatchingOnly)
{
    const auto record = video(46);
    ASSERT_NE(record, nullptr);
    auto screen = show(std::make_shared<RemoteMoviePlayer>(QStringLiteral("RemoteMoviePlayer"), record));
    auto webView = screen->webView();
    EXPECT_EQ(screen->loadedURL(), QUrl(record->urlPath()));
    // Waiting first for a spinner to appear proves the load showed one before the next checks
    // require it gone.
    ASSERT_TRUE(settleUntil([&] { return !platform::ProgressHUD::allHUDsForView(webView.get()).empty(); }));
    ASSERT_TRUE(pageShown(*webView));
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(webView.get()).empty());
    EXPECT_EQ(seen(QStringLiteral("museum/pages/video/46.html")).method, QStringLiteral("GET"));
    EXPECT_TRUE(opened.empty());
    // The picture lands after the text, so this polls rather than checks once.
    EXPECT_TRUE(settleUntil([&] { return pictureDrawn(*webView); }));
    snapshot(QStringLiteral("RemoteMoviePlayer.png"));

    tapBack();
    EXPECT_EQ(top(), root.get());
    EXPECT_FALSE(webView->isPageLive());
}

// Only the interactive page gets the click and the focus: the video page's
// widget is passed over, and the window's own touch dispatch finds nothing
// on it either.
TEST_F(RemoteMoviePlayerTest, TheVideoPageTakesNoClickWhereAWebScreenDoes)
{
    const auto record = video(46);
    ASSERT_NE(record, nullptr);
    // The same record is shown once by the player and once by a plain web screen, so the same
    // click and counter show the difference.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "video page" : "web screen");
        std::shared_ptr<platform::ViewController> screen;
        std::shared_ptr<platform::WebView> webView;
        if (readOnly) {
            auto player = page(record->urlPath());
            webView = player->webView();
            screen = player;
        } else {
            auto web = std::make_shared<WebViewController>();
            web->setUrlString(record->urlPath());
            show(web);
            webView = web->myWebView();
            screen = web;
        }
        ASSERT_TRUE(pageShown(*webView));
        ASSERT_NE(webView->pageWidget(), nullptr);
        // Made after the page is shown, so the page's widgets already exist to be watched.
        InputCounter counter(webView->pageWidget());
        click(*webView);
        if (readOnly) {
            // The click went through Qt's routing synchronously: nothing of
            // the page saw it, and no key can reach a page that holds no focus.
            EXPECT_EQ(counter.events, 0);
            QWidget* focus = QApplication::focusWidget();
            EXPECT_FALSE(focus && (focus == webView->pageWidget() || webView->pageWidget()->isAncestorOf(focus)));
            // The window's own hit test at the middle lands on the screen's view, not on anything
            // inside the page.
            const QPointF middle = webView->convertPoint(webView->bounds().center(), nullptr);
            EXPECT_EQ(window->hitTest(middle), screen->view().get());
        } else {
            EXPECT_GT(counter.events, 0);
        }
        EXPECT_EQ(top(), screen.get());
        // Popping leaves the root on top for the next pass.
        pop();
    }
}

TEST_F(RemoteMoviePlayerTest, OnlyWebAddressesLoadAndNothingShowsForTheRest)
{
    // None is a web address: a file URL, a script URL, an empty string and a relative path must
    // each load nothing.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "", "museum/pages/video/1.html"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        auto screen = page(QString::fromUtf8(address));
        EXPECT_TRUE(screen->loadedURL().isEmpty());
        EXPECT_EQ(screen->webView()->pageWidget(), nullptr);
        // Past the fade, any spinner shown briefly must be gone and no overlay text left.
        clock.advance(platform::ProgressHUD::kFadeDuration + 0.1);
        EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(screen->webView().get()).empty());
        EXPECT_TRUE(overlayTexts().empty());
        pop();
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(RemoteMoviePlayerTest, OneSpinnerPerLoadStartAllHiddenAtTheEnd)
{
    auto screen = page(QStringLiteral("file:///no/page.html"));
    auto webView = screen->webView();
    // Counts only spinners still showing, not ones fading out.
    const auto shown = [&] {
        int n = 0;
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(webView.get()))
            n += hud->isShowing() ? 1 : 0;
        return n;
    };
    // Three starts give three spinners; one failure hides all three at once, and they are removed
    // after the fade.
    for (int start = 0; start < 3; ++start)
        screen->webViewDidStartLoad(*webView);
    EXPECT_EQ(shown(), 3);
    screen->webViewDidFailLoad(*webView);
    EXPECT_EQ(shown(), 0);
    clock.advance(platform::ProgressHUD::kFadeDuration + 0.1);
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(webView.get()).empty());
}
