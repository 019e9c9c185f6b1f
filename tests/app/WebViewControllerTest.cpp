#include "TestSupport.h"

#include "app/WebViewController.h"

#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

class WebViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::shared().setOpenURLHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { platform::Application::shared().setOpenURLHandler(nullptr); }

    std::shared_ptr<WebViewController> load(const QString& address)
    {
        auto screen = std::make_shared<WebViewController>();
        screen->setUrlString(address);
        screen->view();
        return screen;
    }

    testsupport::VirtualClock clock;
    std::vector<QUrl> opened;
};

TEST_F(WebViewControllerTest, OpensTheTrimmedEscapedPageInTheSystemBrowser)
{
    auto screen = load(QStringLiteral("  \n https://www.example.org/展品 介绍?id=7\r\n"));
    EXPECT_EQ(screen->urlString(), QStringLiteral("https://www.example.org/展品 介绍?id=7"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().toEncoded(),
              QByteArray("https://www.example.org/%E5%B1%95%E5%93%81%20%E4%BB%8B%E7%BB%8D?id=7"));
    EXPECT_EQ(screen->loadedURL(), opened.front());
}

TEST_F(WebViewControllerTest, OnlyWebAddressesLeaveTheGuide)
{
    const char* refused[] = {"", "   ", "file:///etc/passwd", "javascript:alert(1)", "tel:10086", "www.example.org",
                             "http://", "ftp://example.org/a"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        auto screen = load(QString::fromUtf8(address));
        EXPECT_TRUE(screen->loadedURL().isEmpty());
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(WebViewController::webURL(QStringLiteral("HTTP://example.org")).isEmpty());
}

TEST_F(WebViewControllerTest, PageAreaFillsTheScreenAndTheSpinnerStopsOnceLoaded)
{
    for (const char* address : {"http://example.org/", "not a page"}) {
        SCOPED_TRACE(address);
        auto screen = load(QString::fromUtf8(address));
        ASSERT_NE(screen->myWebView(), nullptr);
        EXPECT_EQ(screen->myWebView()->frame(), screen->view()->bounds());
        ASSERT_NE(screen->hud(), nullptr);
        EXPECT_FALSE(screen->hud()->isShowing());
        clock.advance(platform::ProgressHUD::kFadeDuration + 0.1);
        EXPECT_EQ(screen->hud()->superview(), nullptr);
    }
}

TEST_F(WebViewControllerTest, MenuButtonGoesBack)
{
    platform::Window window;
    window.makeKeyAndVisible();
    auto root = std::make_shared<platform::ViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(root);
    window.setRootViewController(navigation);
    auto screen = std::make_shared<WebViewController>();
    screen->setUrlString(QStringLiteral("http://example.org/"));
    navigation->pushViewController(screen, false);
    ASSERT_EQ(navigation->topViewController().get(), screen.get());
    screen->onMenuBt();
    clock.advance(1.0);
    EXPECT_EQ(navigation->topViewController().get(), root.get());
}
