#include "ExhibitsTestSupport.h"

#include "exhibits/RemoteMoviePlayer.h"

class RemoteMoviePlayerTest : public ExhibitScreenTest {
protected:
    std::shared_ptr<RemoteMoviePlayer> page(const QString& urlPath)
    {
        auto video = std::make_shared<RemoteVideoItem>();
        video->setUrlPath(urlPath);
        return show(std::make_shared<RemoteMoviePlayer>(QStringLiteral("RemoteMoviePlayer"), video));
    }
};

TEST_F(RemoteMoviePlayerTest, HandsTheDemoMuseumsVideoPageToTheBrowser)
{
    auto point = std::make_shared<InfoItem>();
    point->setSid(model::Value(46));
    point->setType(InfoItem::RemoteVideoType);
    const auto [video, ok] =
        run<RemoteVideoItemPtr>([&](auto cb) { return DataManager::loadRemoteVideoWithInfo(point, cb); });
    ASSERT_TRUE(ok && video);

    auto screen = show(std::make_shared<RemoteMoviePlayer>(QStringLiteral("RemoteMoviePlayer"), video));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(video->urlPath()));
    EXPECT_TRUE(opened.front().path().endsWith(QStringLiteral("/museum/pages/video/46.html")));
    clock.advance(platform::ProgressHUD::kFadeDuration + 0.1);
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(screen->webView().get()).empty());
    snapshot(QStringLiteral("RemoteMoviePlayer.png"));
    tapBack();
    EXPECT_EQ(top(), root.get());
}

TEST_F(RemoteMoviePlayerTest, OnlyWebAddressesLeaveAndTheSpinnerHidesSilently)
{
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "", "museum/pages/video/1.html"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        auto screen = page(QString::fromUtf8(address));
        EXPECT_TRUE(screen->loadedURL().isEmpty());
        clock.advance(platform::ProgressHUD::kFadeDuration + 0.1);
        EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(screen->webView().get()).empty());
        EXPECT_TRUE(overlayTexts().empty());
        pop();
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(RemoteMoviePlayerTest, OneSpinnerPerLoadStartAllHiddenAtTheEnd)
{
    auto screen = page(QStringLiteral("http://example.org/video.html"));
    clock.advance(platform::ProgressHUD::kFadeDuration + 0.1);
    const auto shown = [&] {
        int n = 0;
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(screen->webView().get()))
            n += hud->isShowing() ? 1 : 0;
        return n;
    };
    for (int start = 0; start < 3; ++start)
        screen->webViewDidStartLoad();
    EXPECT_EQ(shown(), 3);
    screen->webViewDidFailLoad();
    EXPECT_EQ(shown(), 0);
    clock.advance(platform::ProgressHUD::kFadeDuration + 0.1);
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(screen->webView().get()).empty());
}

TEST_F(RemoteMoviePlayerTest, TapsOnThePageAreaDoNothing)
{
    auto screen = page(QStringLiteral("http://example.org/video.html"));
    clock.advance(1.0);
    const QPointF middle = screen->webView()->convertPoint(screen->webView()->bounds().center(), nullptr);
    EXPECT_EQ(window->hitTest(middle), screen->view().get());
    testsupport::tapAt(*window, middle);
    clock.advance(1.0);
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(opened.size(), 1u);
}
