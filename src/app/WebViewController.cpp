#include "app/WebViewController.h"

#include "app/CustomNavigationController.h"
#include "service/TransferWatchdog.h"

#include "platform/NavigationController.h"
#include "platform/WebURL.h"

namespace {

// The page fills the screen below the root navigation's top bar.
struct WebViewControllerStyle {
    QRectF myWebView{0, 110, 1024, 658};
};

const WebViewControllerStyle& webViewControllerStyle()
{
    static const WebViewControllerStyle s;
    return s;
}

} // namespace

WebViewController::WebViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

QUrl WebViewController::webURL(const QString& urlString)
{
    // QUrl's tolerant parsing adds the UTF-8 percent escapes the address lacks.
    const QUrl url(urlString.trimmed(), QUrl::TolerantMode);
    // Only web pages: a file or a script address loads nothing.
    return platform::isWebURL(url) ? url : QUrl();
}

void WebViewController::viewDidLoad()
{
    auto root = view();
    myWebView_ = std::make_shared<platform::WebView>(webViewControllerStyle().myWebView);
    myWebView_->setDelegate(std::static_pointer_cast<WebViewController>(shared_from_this()));
    myWebView_->setTimeoutInterval(transferwatchdog::requestTimeout());
    root->addSubview(myWebView_);
    hud_ = platform::ProgressHUD::showHUDAddedTo(myWebView_, false);
    hud_->setRemoveFromSuperViewOnHide(true);

    urlString_ = urlString_.trimmed();
    loadedURL_ = webURL(urlString_);
    // A page that cannot be asked for leaves the empty page area.
    if (loadedURL_.isEmpty() || !myWebView_->loadRequest(loadedURL_))
        hud_->hide(true);
}

void WebViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void WebViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void WebViewController::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void WebViewController::webViewDidFinishLoad(platform::WebView& webView)
{
    (void)webView;
    hud_->hide(true);
}

void WebViewController::webViewDidFailLoad(platform::WebView& webView)
{
    // No message: the page area stays as far as it got.
    (void)webView;
    hud_->hide(true);
}
