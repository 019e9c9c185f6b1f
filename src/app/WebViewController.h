#pragma once

#include "app/Help.h"

#include "platform/ProgressHUD.h"
#include "platform/ViewController.h"

#include <QString>
#include <QUrl>

#include <memory>

// A web page. This system has no embedded browser: the screen hands the
// page's address to the system browser (web addresses only) and shows an
// empty page area with a waiting spinner until the hand-over is done.
class WebViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    explicit WebViewController(QString nibName = QStringLiteral("WebViewController"));

    // Set before the screen is shown.
    QString urlString() const { return urlString_; }
    void setUrlString(const QString& urlString) { urlString_ = urlString; }

    std::shared_ptr<platform::View> myWebView() const { return myWebView_; }
    std::shared_ptr<platform::ProgressHUD> hud() const { return hud_; }
    // The address the page was asked for (empty when none could be made).
    QUrl loadedURL() const { return loadedURL_; }

    // The address as the screen loads it: trimmed, with UTF-8 percent
    // escapes; empty unless it is an http or https address with a host.
    static QUrl webURL(const QString& urlString);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void configNavigationBar() override;
    void onMenuBt();
    void webViewDidStartLoad() {}
    void webViewDidFinishLoad();

private:
    QString urlString_;
    QUrl loadedURL_;
    std::shared_ptr<platform::View> myWebView_;
    std::shared_ptr<platform::ProgressHUD> hud_;
};
