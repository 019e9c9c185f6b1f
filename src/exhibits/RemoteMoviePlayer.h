#pragma once

#include "app/Help.h"
#include "model/InfoItem.h"

#include "platform/View.h"
#include "platform/ViewController.h"

#include <QString>
#include <QUrl>

#include <memory>

// The page of a video point: the video is published as a web page, which the
// map's tap opens here. With no embedded browser the page's address goes to
// the system browser (web addresses only) while a spinner covers the empty,
// untouchable page area. The back arrow returns to the map.
class RemoteMoviePlayer : public platform::ViewController, public NavigationBarConfiguring {
public:
    RemoteMoviePlayer(QString nibName, RemoteVideoItemPtr remoteVideoItem);

    RemoteVideoItemPtr remoteVideoItem() const { return remoteVideoItem_; }
    // The page area; it takes no touches.
    std::shared_ptr<platform::View> webView() const { return webView_; }
    // The address handed over (empty when the page could not leave the guide).
    QUrl loadedURL() const { return loadedURL_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    void onMenuBt();

    // Every start of a load adds a spinner; the end of a load, or its failure,
    // hides all of them.
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void webViewDidFailLoad();

private:
    RemoteVideoItemPtr remoteVideoItem_;
    QUrl loadedURL_;
    std::shared_ptr<platform::View> webView_;
};
