#include "exhibits/RemoteMoviePlayer.h"

#include "app/CustomNavigationController.h"
#include "app/WebViewController.h"

#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHUD.h"

namespace {

// The page area fills the screen below the root navigation's top bar.
struct Style {
    QRectF webView{0, 110, 1024, 658};
    QColor page = Qt::white;
    QColor background{236, 236, 236};
};

const Style& style()
{
    static const Style s;
    return s;
}

} // namespace

RemoteMoviePlayer::RemoteMoviePlayer(QString nibName, RemoteVideoItemPtr remoteVideoItem)
    : platform::ViewController(std::move(nibName))
    , remoteVideoItem_(std::move(remoteVideoItem))
{
}

void RemoteMoviePlayer::viewDidLoad()
{
    const Style& s = style();
    auto root = view();
    root->setBackgroundColor(s.background);
    webView_ = std::make_shared<platform::View>(s.webView);
    webView_->setBackgroundColor(s.page);
    // The page is for watching only.
    webView_->setUserInteractionEnabled(false);
    root->addSubview(webView_);

    webViewDidStartLoad();
    loadedURL_ = WebViewController::webURL(remoteVideoItem_ ? remoteVideoItem_->urlPath() : QString());
    // Any other address ("file:", "javascript:") opens nothing, and its
    // spinner hides without a message.
    if (!loadedURL_.isEmpty())
        platform::Application::shared().openURL(loadedURL_);
    webViewDidFinishLoad();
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

void RemoteMoviePlayer::webViewDidStartLoad()
{
    auto hud = platform::ProgressHUD::showHUDAddedTo(webView_, true);
    hud->setRemoveFromSuperViewOnHide(true);
}

void RemoteMoviePlayer::webViewDidFinishLoad()
{
    platform::ProgressHUD::hideAllHUDsForView(webView_.get(), true);
}

void RemoteMoviePlayer::webViewDidFailLoad()
{
    platform::ProgressHUD::hideAllHUDsForView(webView_.get(), true);
}
