#pragma once

#include "app/Help.h"
#include "model/InfoItem.h"
#include "platform/ViewController.h"

#include <QString>

// The page of a remote video. The map pushes it for a tapped video point; it
// returns to the map by itself.
//
// Stand-in until the page itself is built: it keeps the video record and
// shows a titled page with the back arrow.
class RemoteMoviePlayer : public platform::ViewController, public NavigationBarConfiguring {
public:
    RemoteMoviePlayer(QString nibName, RemoteVideoItemPtr remoteVideoItem);

    RemoteVideoItemPtr remoteVideoItem() const { return remoteVideoItem_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

private:
    RemoteVideoItemPtr remoteVideoItem_;
};
