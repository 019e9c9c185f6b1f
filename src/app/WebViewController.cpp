#include "app/WebViewController.h"

#include "app/CustomNavigationController.h"

#include "platform/Application.h"
#include "platform/NavigationController.h"

WebViewController::WebViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{
}

QUrl WebViewController::webURL(const QString& urlString)
{
    // QUrl's tolerant parsing adds the UTF-8 percent escapes the address lacks.
    const QUrl url(urlString.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Only web pages leave the guide: any other scheme would start whatever
    // program the desktop has for it.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

void WebViewController::viewDidLoad()
{
    auto root = view();
    myWebView_ = std::make_shared<platform::View>(root->bounds());
    myWebView_->setBackgroundColor(Qt::white);
    root->addSubview(myWebView_);
    hud_ = platform::ProgressHUD::showHUDAddedTo(root, false);
    hud_->setRemoveFromSuperViewOnHide(true);

    urlString_ = urlString_.trimmed();
    webViewDidStartLoad();
    loadedURL_ = webURL(urlString_);
    if (!loadedURL_.isEmpty())
        platform::Application::shared().openURL(loadedURL_);
    // A page that cannot be opened leaves the empty page area, nothing more.
    webViewDidFinishLoad();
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

void WebViewController::webViewDidFinishLoad()
{
    if (hud_)
        hud_->hide(true);
}
