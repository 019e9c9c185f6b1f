#include "../service/DemoMuseumFixture.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "app/WebViewController.h"
#include "service/TransferWatchdog.h"

#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <QTcpServer>
#include <QWidget>

#include <gtest/gtest.h>

// The web screen on the root navigation in a visible window, against the
// demo museum.
class WebViewControllerTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        // The browser engine starting beside a loaded machine's other work
        // has taken longer than the default time-out, which would give the
        // page up before it answered; the time-out's own test sets its own.
        platform::UserDefaults::standardUserDefaults().setObject(
            300, QString::fromLatin1(transferwatchdog::kRequestTimeoutKey));
        window->makeKeyAndVisible();
        root = std::make_shared<platform::ViewController>();
        navigation = std::make_shared<CustomNavigationController>(root);
        window->setRootViewController(navigation);
        platform::Application::shared().setOpenURLHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        platform::Application::shared().setOpenURLHandler(nullptr);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(transferwatchdog::kRequestTimeoutKey));
        window->setRootViewController(nullptr);
        navigation.reset();
        root.reset();
        DemoMuseumTest::TearDown();
    }

    std::shared_ptr<WebViewController> load(const QString& address)
    {
        auto screen = std::make_shared<WebViewController>();
        screen->setUrlString(address);
        navigation->pushViewController(screen, false);
        clock.advance(0.5);
        return screen;
    }

    // Lets time pass until the condition holds; a page loads by the wall clock.
    bool settleUntil(const std::function<bool()>& condition)
    {
        return testsupport::waitAdvancing(clock, condition);
    }
    static bool spinning(const WebViewController& screen) { return screen.hud() && screen.hud()->isShowing(); }
    // The quiet line in place of a page that could not be had, drawn.
    bool showsTheFailureLine(const WebViewController& screen)
    {
        const auto line = screen.failureLabel();
        return line && !line->isHidden() && line->superview() && screen.myWebView()->isHidden() &&
               line->text() == QStringLiteral("无法打开网页，请稍后再试") &&
               !testsupport::isUniform(
                   window->snapshot().copy(line->convertRect(line->bounds(), nullptr).toAlignedRect()));
    }

    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<CustomNavigationController> navigation;
    std::vector<QUrl> opened;
};

TEST_F(WebViewControllerTest, LoadsTheTrimmedEscapedPageInsideTheGuide)
{
    auto screen = load(QStringLiteral("  \n ") + museum.baseUrl() + QStringLiteral("wiki/展品 介绍?id=7\r\n"));
    EXPECT_EQ(screen->urlString(), museum.baseUrl() + QStringLiteral("wiki/展品 介绍?id=7"));
    const QByteArray escaped = (museum.baseUrl() + "wiki/%E5%B1%95%E5%93%81%20%E4%BB%8B%E7%BB%8D?id=7").toUtf8();
    EXPECT_EQ(screen->loadedURL().toEncoded(), escaped);
    auto page = screen->myWebView();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(spinning(*screen));
    ASSERT_TRUE(settleUntil([&] {
        return !page->isLoading() && !spinning(*screen) && page->isPageLive() &&
               testsupport::showsPageContent(*window, *page);
    }));
    EXPECT_EQ(page->url().toEncoded(), escaped);
    EXPECT_EQ(seen(QStringLiteral("wiki/展品 介绍")).query.value(QStringLiteral("id")), QStringLiteral("7"));
    // The page lies below the top bar; the spinner is gone from it.
    EXPECT_EQ(page->frame(), QRectF(0, 110, 1024, 658));
    EXPECT_EQ(screen->hud()->superview(), nullptr);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("WebViewController.png")));
}

// Pushed over the map, the page shows whole below the bar: the area's icon,
// which hangs from the bar over the map, is not cut out of it.
TEST_F(WebViewControllerTest, ThePageShowsWholeBelowTheBarWhereTheAreaIconHangsOverTheMap)
{
    navigation->setAreaName(QStringLiteral("未来之路"));
    navigation->setAreaIcon(platform::Image::named(QStringLiteral("未来之路.png")));
    const auto icon = navigation->areaIconView();
    ASSERT_TRUE(icon);
    const QRectF hanging = icon->convertRect(icon->bounds(), nullptr);
    auto screen = std::make_shared<WebViewController>();
    screen->setUrlString(museum.baseUrl() + QStringLiteral("wiki/未来之路"));
    navigation->pushViewController(screen, true);
    auto page = screen->myWebView();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] {
        return !page->isLoading() && !spinning(*screen) && page->isPageLive() &&
               testsupport::showsPageContent(*window, *page);
    }));
    ASSERT_TRUE(page->convertRect(page->bounds(), nullptr).intersects(hanging));
    EXPECT_EQ(icon->presentation().alpha, 0.0);
    // Nothing of the scene lies over the live page.
    ASSERT_NE(page->pageWidget(), nullptr);
    EXPECT_TRUE(settleUntil([&] { return page->pageWidget()->mask().isEmpty(); }));
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("WebViewController-area.png")));
}

TEST_F(WebViewControllerTest, OnlyWebAddressesLoad)
{
    const char* refused[] = {"", "   ", "file:///etc/passwd", "javascript:alert(1)", "tel:10086", "www.example.org",
                             "http://", "ftp://example.org/a"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        auto screen = load(QString::fromUtf8(address));
        EXPECT_TRUE(screen->loadedURL().isEmpty());
        EXPECT_EQ(screen->myWebView()->pageWidget(), nullptr);
        EXPECT_FALSE(spinning(*screen));
        EXPECT_TRUE(showsTheFailureLine(*screen));
        navigation->popViewControllerAnimated(false);
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(WebViewController::webURL(QStringLiteral("HTTP://example.org")).isEmpty());
}

// A page that cannot be had, refused at once or never answering, ends its
// spinner and shows one quiet line in the page area: no message overlay,
// and no empty white page.
TEST_F(WebViewControllerTest, APageThatFailsOrNeverAnswersEndsTheSpinnerWithOneLine)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/page.html").arg(closed.serverPort());
    closed.close();
    museum.setFault(QStringLiteral("wiki/*"), museumserver::Fault::delay(60000));
    const struct {
        QString address;
        int timeout; // seconds of the setting "RequestTimeout"; 0 keeps the fixture's
    } pages[] = {{unreachable, 0}, {museum.baseUrl() + QStringLiteral("wiki/silent"), 1}};

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const auto& [address, timeout] : pages) {
        SCOPED_TRACE(address.toStdString());
        if (timeout > 0)
            defaults.setObject(timeout, QString::fromLatin1(transferwatchdog::kRequestTimeoutKey));
        auto screen = load(address);
        EXPECT_FALSE(screen->loadedURL().isEmpty());
        EXPECT_TRUE(spinning(*screen));
        ASSERT_TRUE(settleUntil([&] { return !screen->myWebView()->isLoading() && !spinning(*screen); }));
        clock.advance(1.0);
        EXPECT_EQ(screen->hud()->superview(), nullptr);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(overlaysShowing(window.get()), 0);
        EXPECT_TRUE(showsTheFailureLine(*screen));
        if (timeout == 0) {
            EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("WebViewController-unreachable.png")));
        }
        navigation->popViewControllerAnimated(false);
    }
}

// The museum's own page, where the web-site button leads, shows as the page
// it is (its coloured header), not as the text of a reply.
TEST_F(WebViewControllerTest, TheMuseumsOwnPageShowsAsAPage)
{
    auto screen = load(museum.baseUrl() + QStringLiteral("museum/pages/index.html"));
    auto page = screen->myWebView();
    ASSERT_TRUE(settleUntil([&] {
        return !page->isLoading() && !spinning(*screen) && page->isPageLive() &&
               testsupport::showsPageContent(*window, *page);
    }));
    EXPECT_TRUE(screen->failureLabel()->isHidden());
    EXPECT_FALSE(page->isHidden());
    // The header's colour just below the top bar, at the page's left.
    const QColor header = window->snapshot().pixelColor(page->convertPoint(QPointF(8, 8), nullptr).toPoint());
    EXPECT_NEAR(header.red(), 201, 6);
    EXPECT_NEAR(header.green(), 85, 6);
    EXPECT_NEAR(header.blue(), 56, 6);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("WebViewController-museum.png")));
}

TEST_F(WebViewControllerTest, MenuButtonGoesBack)
{
    auto screen = load(QStringLiteral("file:///nothing"));
    ASSERT_EQ(navigation->topViewController().get(), screen.get());
    screen->onMenuBt();
    clock.advance(1.0);
    EXPECT_EQ(navigation->topViewController().get(), root.get());
}
