#include "app/WebViewController.h"

#include "app/CustomNavigationController.h"
#include "service/TransferWatchdog.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"
#include "platform/WebURL.h"

namespace {

// The page fills the screen below the root navigation's top bar.
struct WebViewControllerStyle {
    QRectF myWebView{0, 110, 1024, 658};
    QString unreachable = QStringLiteral("无法打开网页，请稍后再试");
    platform::Font unreachableFont = platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 18);
    QColor unreachableColour{153, 153, 153};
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
    const WebViewControllerStyle& s = webViewControllerStyle();
    auto root = view();
    failureLabel_ = std::make_shared<platform::Label>(s.myWebView);
    failureLabel_->setText(s.unreachable);
    failureLabel_->setFont(s.unreachableFont);
    failureLabel_->setTextColor(s.unreachableColour);
    failureLabel_->setTextAlignment(platform::TextAlignment::Center);
    failureLabel_->setHidden(true);
    root->addSubview(failureLabel_);
    myWebView_ = std::make_shared<platform::WebView>(s.myWebView);
    myWebView_->setDelegate(std::static_pointer_cast<WebViewController>(shared_from_this()));
    myWebView_->setTimeoutInterval(transferwatchdog::requestTimeout());
    root->addSubview(myWebView_);
    hud_ = platform::ProgressHUD::showHUDAddedTo(myWebView_, false);
    hud_->setRemoveFromSuperViewOnHide(true);

    urlString_ = urlString_.trimmed();
    loadedURL_ = webURL(urlString_);
    if (loadedURL_.isEmpty() || !myWebView_->loadRequest(loadedURL_)) {
        hud_->hide(true);
        showFailure(true);
    }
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
    showFailure(false);
}

void WebViewController::webViewDidFailLoad(platform::WebView& webView)
{
    (void)webView;
    hud_->hide(true);
    showFailure(true);
}

// The line lies under the page: the page steps aside for it (a page the
// browser could not load would be an empty white area) and comes back with
// a load that finishes.
void WebViewController::showFailure(bool failed)
{
    failureLabel_->setHidden(!failed);
    myWebView_->setHidden(failed);
}
