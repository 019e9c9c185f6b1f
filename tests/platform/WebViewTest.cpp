#include "../service/ScriptedServer.h"
#include "../service/TestHttpServer.h"
#include "BrowserProcesses.h"
#include "ConsoleCapture.h"
#include "EndlessPageServer.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "platform/WebPageEngine.h"
#include "platform/WebURL.h"
#include "platform/WebView.h"
#include "platform/Window.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QColor>
#include <QFile>
#include <QTcpServer>
#include <QGraphicsView>
#include <QPlatformSurfaceEvent>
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

int rendererCount() { return testsupport::browserProcesses().renderers; }

// The warnings and errors of the web pages' category.
std::vector<std::string> webLines(const testsupport::ConsoleCapture& console)
{
    return console.warnings(QStringLiteral("museum.platform.web"));
}

// Counts the surfaces a window destroys.
class SurfaceEvents : public QObject {
public:
    int destroyed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            ++destroyed;
        return QObject::eventFilter(watched, event);
    }
};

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
        if (!webView)
            return;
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

// A page cannot leave for an about: address, which the browser shows without
// asking where a page may go: a link, a script setting its location, a
// script replacing it. The page is back in place, and a plain link still
// leads on.
TEST_F(WebViewTest, AnAboutAddressLeavesThePageInPlace)
{
    const struct {
        const char* name;
        QByteArray body;
        QColor colour;
    } leaving[] = {
        {"link to about:blank", "<a href=\"about:blank\" style=\"display:block;height:600px\">away</a>", "#d8e8f8"},
        {"location = about:blank", "<div onclick=\"location = 'about:blank'\" style=\"height:600px\">away</div>",
         "#f8d8e8"},
        {"location.replace(about:version)",
         "<div onclick=\"location.replace('about:version')\" style=\"height:600px\">away</div>", "#e8f8d8"},
    };
    // Each page has a colour of its own, so that it is clicked once the
    // browser shows it rather than the page before, which looks alike: the
    // browser drops input aimed at a page it has not shown yet.
    const QPointF at(100, 300);
    const auto shows = [&](const QColor& colour) {
        const QPointF inWindow = webView->convertPoint(webView->pageRect().topLeft() + at, nullptr);
        return window->snapshot().pixelColor(inWindow.toPoint()) == colour;
    };
    int number = 0;
    for (const auto& [name, body, colour] : leaving) {
        SCOPED_TRACE(name);
        const QByteArray path = "/leave-" + QByteArray::number(++number) + ".html";
        server.setReply(path, html("<body style=\"margin:0;background:" + colour.name().toLatin1() + "\"><h1>Stays</h1>" +
                                   body + "</body>"));
        ASSERT_TRUE(webView->loadRequest(server.url(QString::fromLatin1(path))));
        ASSERT_TRUE(loaded(QString::fromLatin1(path)));
        ASSERT_TRUE(settleUntil([&] { return shows(colour); }));
        const int started = loads.started;
        click(at);
        // The page went, and came back.
        EXPECT_TRUE(settleUntil([&] { return loads.started > started; }));
        EXPECT_TRUE(loaded(QString::fromLatin1(path))) << webView->url().toString().toStdString();
        EXPECT_TRUE(settleUntil([&] { return webView->url() == server.url(QString::fromLatin1(path)) && shows(colour); }));
    }
    EXPECT_EQ(loads.failed, 0);
}

// A long article with tables and pictures wider than the view is fitted
// beside its vertical scroll bar: nothing lies beyond the right edge, no
// horizontal scroll bar shows at the bottom, and neither Shift + wheel nor a
// sideways wheel moves the page, while the wheel still scrolls it down.
TEST_F(WebViewTest, ALongPageWithAWideTableFitsAndNeverScrollsSideways)
{
    QByteArray body = "<body style=\"margin:0;font-size:24px\">";
    for (int section = 0; section < 6; ++section)
        body += "<h2>Section</h2><table border=\"1\" style=\"width:1800px\"><tr><td>wide</td></tr></table>"
                "<p>" + QByteArray("Fossils and strata. ").repeated(40) + "</p>"
                "<div style=\"width:1500px;height:100px;background:#9ab\"></div>";
    // A white end, taller than the page area at any zoom: scrolled to it, the
    // page area shows nothing of the page but a scroll bar.
    body += "<div style=\"height:3000px\"></div></body>";
    server.setReply("/long.html", html(body));
    webView->setScalesPageToFit(true);
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/long.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/long.html")));
    const auto fits = [&] {
        const QSizeF content = webView->contentSize();
        return !content.isEmpty() && content.width() <= webView->pageRect().width() + 0.5;
    };
    ASSERT_TRUE(settleUntil(fits)) << webView->zoomFactor() << " " << webView->contentSize().width();
    EXPECT_LT(webView->zoomFactor(), 0.6);

    QGraphicsView* graphics = window->graphicsView();
    const QPointF middle = webView->convertPoint(webView->pageRect().center(), nullptr);
    const QPointF pixel = graphics->viewport()->mapTo(graphics->window(), graphics->mapFromScene(middle));
    QWindow* native = graphics->window()->windowHandle();
    ASSERT_NE(native, nullptr);
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(pixel, native->mapToGlobal(pixel), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(native, &event);
    };
    for (int turn = 0; turn < 3; ++turn) {
        wheel(QPoint(0, -360), Qt::ShiftModifier);
        wheel(QPoint(-360, 0), Qt::NoModifier);
    }
    wheel(QPoint(0, -360), Qt::NoModifier);
    EXPECT_TRUE(settleUntil([&] { return webView->scrollPosition().y() > 0; }));
    EXPECT_EQ(webView->scrollPosition().x(), 0);

    // At the white end, the bottom band of the page area (left of the
    // vertical scroll bar) is all one colour: no horizontal scroll bar.
    const auto atTheEnd = [&] {
        return webView->scrollPosition().y() + webView->pageRect().height() >= webView->contentSize().height() - 2;
    };
    for (int turn = 0; turn < 40 && !atTheEnd(); ++turn) {
        const double before = webView->scrollPosition().y();
        wheel(QPoint(0, -2400), Qt::NoModifier);
        ASSERT_TRUE(settleUntil([&] { return atTheEnd() || webView->scrollPosition().y() > before; }));
    }
    const auto atTheEndWithNoSidewaysBar = [&] {
        if (!fits() || !atTheEnd())
            return false;
        const QImage shot = window->snapshot().copy(webView->convertRect(webView->pageRect(), nullptr).toAlignedRect());
        return testsupport::isUniform(shot.copy(0, shot.height() - 24, shot.width() - 24, 24));
    };
    EXPECT_TRUE(settleUntil(atTheEndWithNoSidewaysBar))
        << webView->scrollPosition().y() << " " << webView->zoomFactor() << " " << webView->contentSize().height();
    EXPECT_EQ(webView->scrollPosition().x(), 0);
}

// The renderer process of a page ends once no page is left, and the next
// page starts one again.
TEST_F(WebViewTest, TheRendererEndsWithTheLastPageAndANewPageStartsOneAgain)
{
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    EXPECT_GE(rendererCount(), 1);

    webView->setDelegate(nullptr);
    webView->removeFromSuperview();
    webView.reset();
    EXPECT_TRUE(settleUntil([] { return rendererCount() == 0; })) << rendererCount();

    webView = std::make_shared<WebView>(QRectF(0, 100, 1024, 600));
    webView->setDelegate(&loads);
    window->addSubview(webView);
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    EXPECT_GE(rendererCount(), 1);
}

// The page's renderer is looked for by a timer of the main thread while the
// page is shown, or loads (a page hidden as it loads still grows): not while
// its view is hidden or out of the window once it has loaded, nor once it was
// stopped. Shown again, it is looked for again.
TEST_F(WebViewTest, TheRendererIsLookedForOnlyWhileThePageIsShownOrLoads)
{
    TestHttpServer::Reply held = html("<body><h1>Page</h1></body>");
    held.hold = true;
    server.setReply("/page.html", held);
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(settleUntil([&] { return webView->pageWidget() && server.held() == 1; }));
    const QPointer<QTimer> check =
        webView->pageWidget()->findChild<QTimer*>(QLatin1String(platform::detail::kRendererCheckName));
    ASSERT_NE(check, nullptr);
    const auto looking = [&](bool on) { return settleUntil([&] { return check && check->isActive() == on; }); };

    webView->setHidden(true);
    ASSERT_TRUE(settleUntil([&] { return !webView->isPageLive(); }));
    EXPECT_TRUE(check->isActive());
    server.release();
    ASSERT_TRUE(settleUntil([&] { return !webView->isLoading() && loads.finished == 1; }));
    EXPECT_TRUE(looking(false));

    webView->setHidden(false);
    EXPECT_TRUE(looking(true));
    webView->removeFromSuperview();
    EXPECT_TRUE(looking(false));
    window->addSubview(webView);
    EXPECT_TRUE(looking(true));
    webView->stopLoading();
    EXPECT_TRUE(looking(false));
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

// A page that cannot be loaded is one line with its address, bare of its
// query, and the engine's reason: the visitor sees nothing (or the blank of a
// body whose framing broke), and a keeper could not tell it from a sound
// page. A page given up on past its time-out is one line too; a load the
// guide stops itself is none.
TEST_F(WebViewTest, APageThatCannotBeLoadedIsOneLine)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/wiki/refused?key=secret").arg(closed.serverPort()));
    closed.close();
    testsupport::ScriptedServer broken([](const std::string& request) {
        if (request.find(" /wiki/closed") != std::string::npos)
            return testsupport::ScriptedServer::Script();
        if (request.find(" /wiki/later") != std::string::npos) {
            const QByteArray first = page("<body><h1>Article</h1>");
            return testsupport::ScriptedServer::Script(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n" +
                QByteArray::number(first.size(), 16) + "\r\n" + first + "\r\nzz\r\n<p>more</p>\r\n0\r\n\r\n");
        }
        return testsupport::ScriptedServer::Script("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                                   "Transfer-Encoding: chunked\r\n\r\nzz\r\n" +
                                                   page("<body><h1>Article</h1></body>") + "\r\n0\r\n\r\n");
    });
    ASSERT_NE(broken.port(), 0);
    const auto at = [&](const char* path) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2?key=secret").arg(broken.port()).arg(QLatin1String(path)));
    };
    const struct {
        const char* name;
        QUrl address;
        const char* reason; // the engine's
    } pages[] = {
        {"a refused connection", refused, "ERR_CONNECTION_REFUSED"},
        {"a connection closed with no answer", at("/wiki/closed"), "ERR_EMPTY_RESPONSE"},
        {"a chunk size that is no number", at("/wiki/broken"), "ERR_INVALID_CHUNKED_ENCODING"},
        {"a chunk size that is no number after the first chunk", at("/wiki/later"), "ERR_INVALID_CHUNKED_ENCODING"},
        // Its "%2F" is no place of the line's own to fill.
        {"an address of escapes", at("/wiki/broken%2F%25a"), "ERR_INVALID_CHUNKED_ENCODING"},
    };
    for (const auto& [name, address, reason] : pages) {
        SCOPED_TRACE(name);
        testsupport::ConsoleCapture console;
        loads = {};
        ASSERT_TRUE(webView->loadRequest(address));
        ASSERT_TRUE(settleUntil([&] { return !webView->isLoading() && loads.failed + loads.finished > 0; }));
        EXPECT_EQ(loads.failed, 1);
        EXPECT_THAT(webLines(console),
                    ::testing::ElementsAre(::testing::AllOf(
                        ::testing::HasSubstr("the page at " + platform::bareWebAddress(address).toStdString() +
                                             " could not be loaded: "),
                        ::testing::HasSubstr(reason), ::testing::Not(::testing::HasSubstr("secret")))));
    }

    // Given up on past its time-out: its line, and none for the stop.
    server.setReply("/after.html", html("<body><h1>After</h1></body>"));
    server.setReply("/held%2Fa.html", [] {
        TestHttpServer::Reply reply = html("<body><h1>Held</h1></body>");
        reply.hold = true;
        return reply;
    }());
    {
        testsupport::ConsoleCapture console;
        loads = {};
        webView->setTimeoutInterval(0.5);
        ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/held%2Fa.html"))));
        ASSERT_TRUE(settleUntil([&] { return loads.failed == 1; }));
        webView->setTimeoutInterval(0);
        server.release();
        ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/after.html"))));
        EXPECT_TRUE(settleUntil([&] { return !webView->isLoading(); }));
        EXPECT_THAT(webLines(console),
                    ::testing::ElementsAre(::testing::HasSubstr(
                        "the page at " + platform::bareWebAddress(server.url(QStringLiteral("/held%2Fa.html"))).toStdString() +
                        " did not load within 0.5 s")));
    }
    // Stopped by the guide (the page left): nothing.
    {
        testsupport::ConsoleCapture console;
        loads = {};
        ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/held%2Fa.html"))));
        ASSERT_TRUE(settleUntil([&] { return server.held() == 1; }));
        webView->stopLoading();
        EXPECT_TRUE(settleUntil([&] { return !webView->isLoading() && loads.failed == 1; }));
        server.release();
        ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/after.html"))));
        EXPECT_TRUE(loaded(QStringLiteral("/after.html")));
        EXPECT_THAT(webLines(console), ::testing::IsEmpty());
    }
}

// A page whose renderer grows without end, an article sent as endless
// paragraphs or a script that fills memory once its page has loaded, has its
// renderer ended past the bound, with one line, and fails; the browser's
// processes stay far below what they reached (several GB), and the next page
// loads in a renderer of its own.
TEST_F(WebViewTest, APageWhoseMemoryGrowsWithoutEndHasItsRendererEndedAndFails)
{
    testsupport::EndlessPageServer endless;
    server.setReply("/filling.html",
                    html("<body><h1>Filling</h1><script>var kept = [];"
                         "window.onload = function () { setInterval(function () {"
                         " kept.push(new Array(1 << 20).fill(kept.length)); }, 10); };</script></body>"));
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    const struct {
        const char* name;
        QUrl address;
        int finished; // the load finished before the page grew
    } pages[] = {{"an endless article", endless.url(QStringLiteral("/wiki/article")), 0},
                 {"a script filling memory", server.url(QStringLiteral("/filling.html")), 1}};
    for (const auto& [name, address, finished] : pages) {
        SCOPED_TRACE(name);
        testsupport::ConsoleCapture console;
        loads = {};
        double mostMB = 0;
        ASSERT_TRUE(webView->loadRequest(address));
        // The renderer grows by tens of MB a second, slower on a loaded machine.
        EXPECT_TRUE(testsupport::waitAdvancing(
            clock,
            [&] {
                mostMB = std::max(mostMB, testsupport::browserProcesses().residentMB);
                return loads.failed == 1;
            },
            180000))
            << mostMB;
        EXPECT_FALSE(webView->isLoading());
        EXPECT_EQ(loads.finished, finished);
        EXPECT_LT(mostMB, 700);
        EXPECT_THAT(webLines(console), ::testing::ElementsAre(::testing::HasSubstr("took its renderer past 448 MB")));
        EXPECT_THAT(webLines(console), ::testing::Each(::testing::HasSubstr(address.path().toStdString())));
        // The stream stopped with the renderer.
        EXPECT_TRUE(settleUntil([&] { return endless.clients() == 0; }));

        ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
        EXPECT_TRUE(loaded(QStringLiteral("/page.html")));
        EXPECT_EQ(loads.failed, 1);
        EXPECT_EQ(webLines(console).size(), 1u);
    }
}

// The main frame shows only what the host it was asked of serves: a redirect
// to another host or port, and a script or refresh sending the page there as
// it loads or after, are refused before the other host is asked anything,
// with one line each. Refused as it loads, the load fails and shows nothing;
// after, the page stays as it was, its load told once. A redirect on the
// host itself is followed, and the page's pictures may come from anywhere.
TEST_F(WebViewTest, APageShowsOnlyFromTheHostItWasAskedOf)
{
    TestHttpServer other;
    other.setReply("/elsewhere.html", html("<body><h1>Elsewhere</h1></body>"));
    const QByteArray otherHost = "http://localhost:" + QByteArray::number(other.url(QString()).port());
    const QByteArray otherPort = "http://127.0.0.1:" + QByteArray::number(other.url(QString()).port());
    const auto redirect = [](const QByteArray& to) {
        TestHttpServer::Reply reply;
        reply.status = 302;
        reply.headers = {{"Location", to}};
        return reply;
    };
    const QByteArray shown = "<body><h1>Article</h1>";
    const struct {
        const char* name;
        TestHttpServer::Reply reply;
        QByteArray target;
        bool afterLoad;
    } leaving[] = {
        {"a redirect to another host", redirect(otherHost + "/elsewhere.html?key=secret"), otherHost, false},
        {"a redirect to another port", redirect(otherPort + "/elsewhere.html?key=secret"), otherPort, false},
        {"a script as the page loads",
         html(shown + "<script>location = '" + otherHost + "/elsewhere.html?key=secret'</script></body>"), otherHost,
         false},
        {"a refresh after the page loaded",
         html("<head><meta http-equiv=\"refresh\" content=\"1;url=" + otherHost + "/elsewhere.html\"></head>" + shown +
              "</body>"),
         otherHost, true},
        {"a script after the page loaded",
         html(shown + "<script>window.onload = function () { setTimeout(function () { location = '" + otherHost +
              "/elsewhere.html'; }, 200); };</script></body>"),
         otherHost, true},
    };
    int number = 0;
    for (const auto& [name, reply, target, afterLoad] : leaving) {
        SCOPED_TRACE(name);
        testsupport::ConsoleCapture console;
        loads = {};
        const QByteArray path = "/article-" + QByteArray::number(++number) + ".html";
        server.setReply(path, reply);
        ASSERT_TRUE(webView->loadRequest(server.url(QString::fromLatin1(path))));
        ASSERT_TRUE(settleUntil([&] { return !webLines(console).empty() && !webView->isLoading(); }));
        EXPECT_THAT(webLines(console),
                    ::testing::ElementsAre(::testing::AllOf(
                        ::testing::HasSubstr("asked of " + server.url(QString::fromLatin1(path)).toString().toStdString() +
                                             " went on to " + target.toStdString() + "/elsewhere.html:"),
                        ::testing::HasSubstr("refused"), ::testing::Not(::testing::HasSubstr("secret")))));
        if (afterLoad) {
            EXPECT_EQ(loads.finished, 1);
            EXPECT_EQ(loads.failed, 0);
            EXPECT_EQ(webView->url(), server.url(QString::fromLatin1(path)));
            EXPECT_TRUE(testsupport::showsPageContent(*window, *webView));
        } else {
            EXPECT_EQ(loads.finished, 0);
            EXPECT_EQ(loads.failed, 1);
        }
        // A page of the host itself loads as ever, and the other host never
        // heard of any of it.
        server.setReply("/after.html", html("<body><h1>After</h1></body>"));
        ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/after.html"))));
        EXPECT_TRUE(loaded(QStringLiteral("/after.html")));
        EXPECT_EQ(other.total(), 0);
        EXPECT_EQ(webLines(console).size(), 1u);
    }

    // On its own host a redirect is followed; a picture comes from the other.
    testsupport::ConsoleCapture console;
    loads = {};
    TestHttpServer::Reply picture;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage dot(40, 40, QImage::Format_RGB32);
    dot.fill(Qt::darkGreen);
    dot.save(&buffer, "PNG");
    picture.body = png;
    picture.headers = {{"Content-Type", "image/png"}};
    other.setReply("/picture.png", picture);
    server.setReply("/moved.html", redirect(server.url(QStringLiteral("/article.html")).toEncoded()));
    server.setReply("/article.html", html(shown + "<img src=\"" + otherHost + "/picture.png\"></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/moved.html"))));
    EXPECT_TRUE(loaded(QStringLiteral("/article.html")));
    EXPECT_EQ(other.count("GET", "/picture.png"), 1);
    EXPECT_EQ(loads.failed, 0);
    EXPECT_THAT(webLines(console), ::testing::IsEmpty());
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

// The browser's first start, in a process of its own (each suite's).
class WebViewStartTest : public WebViewTest {};
class WebViewFirstPageTest : public WebViewTest {};
class WebViewSoftwareTest : public WebViewTest {};

bool browserLoaded()
{
    void* engine = ::dlopen("libQt6WebEngineCore.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (engine)
        ::dlclose(engine);
    return engine != nullptr;
}

// The first page's widget joins the window as it is: the window's surface is
// neither destroyed nor made again (which shows the whole screen black for a
// moment). Only a platform with OpenGL windows can fail it: run the suite
// with QT_QPA_PLATFORM=xcb on a display to try it there.
TEST_F(WebViewFirstPageTest, TheFirstPageKeepsTheWindowsSurface)
{
    if (browserLoaded())
        GTEST_SKIP() << "the browser has started earlier in this process";
    QWindow* native = window->graphicsView()->window()->windowHandle();
    ASSERT_NE(native, nullptr);
    const WId id = native->winId();
    SurfaceEvents surface;
    native->installEventFilter(&surface);
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    EXPECT_EQ(window->graphicsView()->window()->windowHandle(), native);
    EXPECT_EQ(native->winId(), id);
    EXPECT_EQ(surface.destroyed, 0);
    native->removeEventFilter(&surface);
}

// The OpenGL drivers this process has mapped.
std::vector<std::string> mappedOpenGLDrivers()
{
    std::vector<std::string> drivers;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {"/proc/self/maps cannot be read"};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray file = line.mid(std::max<qsizetype>(0, line.indexOf('/')));
        for (const char* driver : {"libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM"}) {
            if (file.contains(driver) && std::find(drivers.begin(), drivers.end(), file.toStdString()) == drivers.end())
                drivers.push_back(file.toStdString());
        }
    }
    return drivers;
}

// Pages compose in software, and so does everything else of the guide: the
// engine's start loads no OpenGL driver (on a kiosk without a GPU, Mesa's
// software one and libLLVM, some 50 MB) and says nothing on the console of
// the OpenGL it goes without. Only a platform with OpenGL can load one: run
// the suite with QT_QPA_PLATFORM=xcb on a display to try it there.
TEST_F(WebViewSoftwareTest, TheFirstPageLoadsNoOpenGLAndSaysNothingOfIt)
{
    if (browserLoaded())
        GTEST_SKIP() << "the browser has started earlier in this process";
    testsupport::ConsoleCapture console;
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    EXPECT_THAT(mappedOpenGLDrivers(), ::testing::IsEmpty());
    EXPECT_THAT(console.warnings(), ::testing::IsEmpty());
}

// A variable added to the environment while other threads run moves the C
// library's table of it under any of them reading it (decoding a picture, as
// the guide does on pool threads), which then crashes: the engine's start
// adds none.
TEST_F(WebViewStartTest, TheBrowsersStartAddsNothingToTheEnvironment)
{
    if (browserLoaded())
        GTEST_SKIP() << "the browser has started earlier in this process";
    const auto before = environmentNames();
    server.setReply("/page.html", html("<body><h1>Page</h1></body>"));
    ASSERT_TRUE(webView->loadRequest(server.url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(loaded(QStringLiteral("/page.html")));
    const auto after = environmentNames();
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_THAT(added, ::testing::IsEmpty());
}
