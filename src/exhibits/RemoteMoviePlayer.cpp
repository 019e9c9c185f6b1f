#include "exhibits/RemoteMoviePlayer.h"

#include "app/CustomNavigationController.h"
#include "service/TransferWatchdog.h"

#include "platform/NavigationController.h"
#include "platform/ProgressHUD.h"

namespace {

// The page area fills the screen below the root navigation's top bar.
struct RemoteMoviePlayerStyle {
    QRectF webView{0, 110, 1024, 658};
    QColor background{236, 236, 236};
};

const RemoteMoviePlayerStyle& remoteMoviePlayerStyle()
{
    static const RemoteMoviePlayerStyle s;
    return s;
}

} // namespace

RemoteMoviePlayer::RemoteMoviePlayer(QString nibName, RemoteVideoItemPtr remoteVideoItem)
    : platform::ViewController(std::move(nibName))
    , remoteVideoItem_(std::move(remoteVideoItem))
{}

void RemoteMoviePlayer::viewDidLoad()
{
    const RemoteMoviePlayerStyle& s = remoteMoviePlayerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);
    webView_ = std::make_shared<platform::WebView>(s.webView);
    webView_->setScalesPageToFit(true);
    // The page is for watching only.
    webView_->setUserInteractionEnabled(false);
    webView_->setDelegate(sharedAs<RemoteMoviePlayer>());
    webView_->setTimeoutInterval(transferwatchdog::requestTimeout());
    root->addSubview(webView_);

    // The page's address as the record holds it; any but a web address
    // ("file:", "javascript:") loads nothing.
    const QUrl address(remoteVideoItem_ ? remoteVideoItem_->urlPath() : QString());
    if (webView_->loadRequest(address))
        loadedURL_ = address;
}

void RemoteMoviePlayer::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void RemoteMoviePlayer::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void RemoteMoviePlayer::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void RemoteMoviePlayer::webViewDidStartLoad(platform::WebView& webView)
{
    (void)webView;
    auto hud = platform::ProgressHUD::showHUDAddedTo(webView_, true);
    hud->setRemoveFromSuperViewOnHide(true);
}

void RemoteMoviePlayer::webViewDidFinishLoad(platform::WebView& webView)
{
    (void)webView;
    platform::ProgressHUD::hideAllHUDsForView(webView_.get(), true);
}

void RemoteMoviePlayer::webViewDidFailLoad(platform::WebView& webView)
{
    // No message: the page stays as far as it got.
    (void)webView;
    platform::ProgressHUD::hideAllHUDsForView(webView_.get(), true);
}
