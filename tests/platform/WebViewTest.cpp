#include "../service/TestHttpServer.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "platform/WebView.h"
#include "platform/Window.h"

#include <QApplication>
#include <QTcpServer>
#include <QGraphicsView>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

using platform::WebView;

namespace {

class LoadRecorder : public platform::WebViewDelegate {
public:
    void webViewDidStartLoad(WebView&) override { ++started; }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoad(WebView&) override { ++failed; }
    int started = 0;
    int finished = 0;
    int failed = 0;
};

QByteArray page(const QByteArray& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>" + body + "</html>";
}

std::set<std::string> environmentNames()
{
    std::set<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        names.emplace(text.substr(0, text.find('=')));
    }
    return names;
}

TestHttpServer::Reply html(const QByteArray& body)
{
    TestHttpServer::Reply reply;
    reply.body = page(body);
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return reply;
}

} // namespace

// A web view on a visible window, loading pages of a small loopback server.
class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->makeKeyAndVisible();
        webView->setDelegate(&loads);
        window->addSubview(webView);
    }
    void TearDown() override
    {
        webView->stopLoading();
        webView->setDelegate(nullptr);
        webView->removeFromSuperview();
    }

    // A page loads and draws by the wall clock.
    bool settleUntil(const std::function<bool()>& condition)
    {
        return testsupport::waitAdvancing(clock, condition);
    }
    bool loaded(const QString& path)
    {
        return settleUntil([&] {
            return !webView->isLoading() && webView->url() == server.url(path) &&
                   testsupport::showsPageContent(*window, *webView);
        });
    }
    // A real click at a point of the page, through Qt's own routing to the
    // widget under the pointer.
    void click(const QPointF& inPage)
    {
        QGraphicsView* graphics = window->graphicsView();
        const QPointF at = webView->convertPoint(webView->pageRect().topLeft() + inPage, nullptr);
        const QPoint pixel = graphics->viewport()->mapTo(graphics->window(), graphics->mapFromScene(at));
        QWindow* native = graphics->window()->windowHandle();
        ASSERT_NE(native, nullptr);
        QTest::mouseClick(native, Qt::LeftButton, {}, pixel);
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<WebView> webView = std::make_shared<WebView>(QRectF(0, 100, 1024, 600));
    LoadRecorder loads;
    TestHttpServer server;
};

TEST_F(WebViewTest, OnlyWebAddressesLoad)
{
    const char* refused[] = {"javascript:alert(1)",       "JavaScript:document.body.innerHTML='x'",
                             "file:///etc/hostname",      "FILE:///etc/passwd",
                             "about:blank",               "data:text/html,<p>page</p>",
                             "ftp://127.0.0.1/page.html", "mailto:guide@example.org",
                             "http://",                   "page.html"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(webView->loadRequest(QUrl(QString::fromUtf8(address))));
        EXPECT_FALSE(webView->isLoading());
        // Nothing of the browser is made for an address that loads nothing.
        EXPECT_EQ(webView->pageWidget(), nullptr);
    }
    EXPECT_EQ(loads.started + loads.finished + loads.failed, 0);

    // Nor does such an address replace a page that has loaded.
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    const int started = loads.started;
    for (const char* address : {"javascript:document.body.innerHTML=''", "file:///etc/hostname"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(webView->loadRequest(QUrl(QString::fromUtf8(address))));
        EXPECT_FALSE(webView->isLoading());
    }
    clock.advance(0.5);
    EXPECT_EQ(loads.started, started);
    EXPECT_EQ(webView->url(), server.url(QStringLiteral("/page.html")));
    EXPECT_TRUE(testsupport::showsPageContent(*window, *webView));
}

// The page's links and scripts: a new window opens nowhere, a file address
// is not followed, while a plain link still leads on inside the view (which
// shows the clicks arrived, in order).
TEST_F(WebViewTest, APageOpensNoWindowAndLeavesOnlyForWebAddresses)
{
    server.setReply("/links.html",
                    html("<body style=\"margin:0\" onload=\"window.open('/scripted.html')\">"
                         "<a href=\"/popup.html\" target=\"_blank\" style=\"display:block;height:150px\">new</a>"
                         "<a href=\"file:///etc/hostname\" style=\"display:block;height:150px\">file</a>"
                         "<a href=\"/next.html\" style=\"display:block;height:150px\">next</a></body>"));
    for (const char* path : {"/popup.html", "/scripted.html", "/next.html"})
        server.setReply(path, html("<body><h1>Elsewhere</h1></body>"));
    const int windows = int(QApplication::topLevelWidgets().size());
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/links.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/links.html")));

    click({100, 75});
    click({100, 225});
    click({100, 375});
    ASSERT_TRUE(loaded(QStringLiteral("/next.html")));
    for (const char* path : {"/popup.html", "/scripted.html"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(server.count("GET", path), 0);
    }
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    EXPECT_EQ(loads.failed, 0);
}

TEST_F(WebViewTest, AWidePageIsZoomedOutToTheViewsWidthAndANarrowOneKeepsItsSize)
{
    server.setReply("/wide.html", html("<body style=\"width:2000px;font-size:40px\"><h1>Wide</h1></body>"));
    server.setReply("/narrow.html", html("<body style=\"width:600px;font-size:40px\"><h1>Narrow</h1></body>"));
    webView->setScalesPageToFit(true);
    const struct {
        const char* path;
        double zoom;
    } pages[] = {{"/wide.html", 1024.0 / 2016}, {"/narrow.html", 1.0}};
    for (const auto& [path, zoom] : pages) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(webView->loadRequest(server.url(QString::fromLatin1(path))));
        ASSERT_TRUE(loaded(QString::fromLatin1(path)));
        EXPECT_TRUE(settleUntil([&] { return testsupport::showsPageAtItsWidth(*window, *webView); }))
            << webView->zoomFactor() << " " << webView->contentSize().width();
        EXPECT_NEAR(webView->zoomFactor(), zoom, 0.002);
    }

    // A view of another width fits the page again.
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/wide.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/wide.html")));
    ASSERT_TRUE(settleUntil([&] { return testsupport::showsPageAtItsWidth(*window, *webView); }));
    webView->setFrame(QRectF(0, 100, 512, 600));
    EXPECT_TRUE(settleUntil([&] {
        return std::abs(webView->zoomFactor() - 512.0 / 2016) < 0.002 &&
               testsupport::showsPageAtItsWidth(*window, *webView);
    })) << webView->zoomFactor();

    // Unasked, the page keeps its size and scrolls sideways.
    webView->setScalesPageToFit(false);
    webView->setFrame(QRectF(0, 100, 1024, 600));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/wide.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/wide.html")));
    EXPECT_TRUE(settleUntil([&] { return webView->contentSize().width() > 2000; }))
        << webView->contentSize().width();
    EXPECT_DOUBLE_EQ(webView->zoomFactor(), 1.0);
}

// A page that cannot be had fails and shows nothing: no message of the
// browser's own (which, when it is shown, is mostly there by the time the
// failure is told).
TEST_F(WebViewTest, AnAddressThatCannotBeReachedFailsAndShowsNothing)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1/page.html").arg(closed.serverPort()));
    closed.close();
    ASSERT_TRUE(webView->loadRequest(unreachable));
    ASSERT_TRUE(settleUntil([&] { return !webView->isLoading() && loads.failed == 1; }));
    EXPECT_EQ(loads.finished, 0);
    EXPECT_TRUE(webView->isPageLive());
    EXPECT_TRUE(webView->contentSize().isEmpty()) << webView->contentSize().width();
    EXPECT_FALSE(testsupport::showsPageContent(*window, *webView));
}

// A view drawn over a part of the page (a badge hanging from a top bar) is
// cut out of the live page; one over all of it leaves the page's picture.
TEST_F(WebViewTest, APagePartlyCoveredStaysLiveAroundWhatLiesOverIt)
{
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    QWidget* widget = webView->pageWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->mask().isEmpty());

    auto badge = std::make_shared<platform::View>(QRectF(480, 80, 64, 64));
    badge->setBackgroundColor(Qt::darkCyan);
    window->addSubview(badge);
    // The widget follows the scene once it has drawn the change.
    ASSERT_TRUE(settleUntil([&] { return !widget->mask().isEmpty(); }));
    EXPECT_TRUE(webView->isPageLive());
    const QPoint underBadge = widget->mapFrom(window->graphicsView()->viewport(),
                                              window->graphicsView()->mapFromScene(QPointF(512, 120)));
    EXPECT_FALSE(widget->mask().contains(underBadge));
    EXPECT_TRUE(widget->mask().contains(QPoint(100, 100)));

    badge->setFrame(QRectF(0, 0, 1024, 768));
    EXPECT_TRUE(settleUntil([&] { return !webView->isPageLive(); }));

    badge->removeFromSuperview();
    EXPECT_TRUE(settleUntil([&] { return webView->isPageLive() && widget->mask().isEmpty(); }));
}

// The browser's first start, in a process of its own (the suite's).
class WebViewStartTest : public WebViewTest {};

// A variable added to the environment while other threads run moves the C
// library's table of it under any of them reading it (decoding a picture, as
// the guide does on pool threads), which then crashes: the engine's start
// adds none.
TEST_F(WebViewStartTest, TheBrowsersStartAddsNothingToTheEnvironment)
{
    if (void* engine = ::dlopen("libQt6WebEngineCore.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
        ::dlclose(engine);
        GTEST_SKIP() << "the browser has started earlier in this process";
    }
    const auto before = environmentNames();
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    const auto after = environmentNames();
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_THAT(added, ::testing::IsEmpty());
}
