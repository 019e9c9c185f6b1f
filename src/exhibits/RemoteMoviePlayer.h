#pragma once

#include "app/Help.h"
#include "model/InfoItem.h"

#include "platform/ViewController.h"
#include "platform/WebView.h"

#include <QString>
#include <QUrl>

#include <memory>

// The page of a video point: the video is published as a web page, which the
// map's tap opens here, scaled to the screen's width and for watching only
// (the page takes no touches). The back arrow returns to the map.
class RemoteMoviePlayer : public platform::ViewController,
                          public NavigationBarConfiguring,
                          public platform::WebViewDelegate {
public:
    RemoteMoviePlayer(QString nibName, RemoteVideoItemPtr remoteVideoItem);

    RemoteVideoItemPtr remoteVideoItem() const { return remoteVideoItem_; }
    // The page; it takes no touches.
    std::shared_ptr<platform::WebView> webView() const { return webView_; }
    // The address loaded (empty when it was no web address).
    QUrl loadedURL() const { return loadedURL_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    void onMenuBt();

    // platform::WebViewDelegate: every start of a load adds a spinner; the end
    // of a load, or its failure, hides all of them.
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoad(platform::WebView& webView) override;

private:
    RemoteVideoItemPtr remoteVideoItem_;
    QUrl loadedURL_;
    std::shared_ptr<platform::WebView> webView_;
};
