#pragma once

#include "app/Help.h"

#include "platform/Label.h"
#include "platform/ProgressHUD.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"

#include <QString>
#include <QUrl>

#include <memory>

// A web page inside the guide, below the top bar, with a back arrow. A
// spinner shows until the page has loaded; a page that cannot be loaded
// (no server, no answer in time, no web address) gives way to one quiet line
// saying so in the page area, not to an empty white page.
class WebViewController : public platform::ViewController,
                          public NavigationBarConfiguring,
                          public platform::WebViewDelegate {
public:
    explicit WebViewController(QString nibName = QStringLiteral("WebViewController"));

    // Set before the screen is shown.
    QString urlString() const { return urlString_; }
    void setUrlString(const QString& urlString) { urlString_ = urlString; }

    std::shared_ptr<platform::WebView> myWebView() const { return myWebView_; }
    std::shared_ptr<platform::ProgressHUD> hud() const { return hud_; }
    // The line shown in place of a page that could not be loaded.
    std::shared_ptr<platform::Label> failureLabel() const { return failureLabel_; }
    // The address the page was asked for (empty when none could be made).
    QUrl loadedURL() const { return loadedURL_; }

    // The address as the screen loads it: trimmed, with UTF-8 percent
    // escapes; empty unless it is an http or https address with a host.
    static QUrl webURL(const QString& urlString);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void configNavigationBar() override;
    void onMenuBt();
    // platform::WebViewDelegate
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoad(platform::WebView& webView) override;

private:
    void showFailure(bool failed);

    QString urlString_;
    QUrl loadedURL_;
    std::shared_ptr<platform::WebView> myWebView_;
    std::shared_ptr<platform::ProgressHUD> hud_;
    std::shared_ptr<platform::Label> failureLabel_;
};
