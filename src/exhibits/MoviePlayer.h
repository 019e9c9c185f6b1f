#pragma once

#include "exhibits/MovieControlView.h"

#include "app/Help.h"

#include "platform/Clock.h"
#include "platform/HeldFolder.h"
#include "platform/MoviePlayerController.h"
#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"
#include "service/DataRequest.h"

#include <functional>
#include <memory>

// The film of a specimen: fetched whole into the permanent download cache
// (a ring overlay shows the download), then played from the cached file in a
// fixed frame under its own control bar. The look-and-study page embeds the
// player's view (a full screen whose content area lies under the top bar),
// plays and pauses it as the visitor switches between looking and studying,
// learns through onFullScreen when the film is enlarged or shrunk, and
// forwards its own disappearance to viewDidDisappear, which stops the film,
// its clock and any download.
class MoviePlayer : public platform::ViewController, public MovieControlViewDelegate, public NavigationBarConfiguring {
public:
    MoviePlayer(QString nibName, QString moviePath, QString movieName);
    ~MoviePlayer() override;

    QString moviePath() const { return moviePath_; }
    QString movieName() const { return movieName_; }
    // Told true when the film is enlarged and false when it shrinks.
    void setOnFullScreen(std::function<void(bool)> callback) { onFullScreen_ = std::move(callback); }

    // Fetches the film (from the cache when it is there) and plays it.
    void play();
    // Stops the download silently and pauses the film and its clock.
    void pause();

    // The area under the top bar that holds the film and the bar.
    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::unique_ptr<platform::MoviePlayerController>& player() const { return player_; }
    const std::shared_ptr<MovieControlView>& movieContr() const { return movieContr_; }
    const std::shared_ptr<platform::Timer>& mytimer() const { return mytimer_; }
    const DataRequestPtr& request() const { return request_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The teardown: the film, the player, the clock and the download go.
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring: a back arrow, only when pushed.
    void configNavigationBar() override;
    void onMenuBt();

    // MovieControlViewDelegate
    void videoNeedPause(bool pause) override;
    void videoNeedResizeToBig(bool big, platform::Button& button) override;

private:
    void stopDownload();
    void playCachedFile(std::shared_ptr<platform::HeldFile> file);
    void readyForDisplayChanged();
    void playbackDidFinish(const platform::Notification& notification);
    void tick();
    // The player, its observers and its clock go; the bar stays.
    void releasePlayer();
    // The same, and the bar goes too.
    void dropPlayer();

    QString moviePath_;
    QString movieName_;
    std::function<void(bool)> onFullScreen_;
    std::shared_ptr<platform::View> contentView_;
    std::unique_ptr<platform::MoviePlayerController> player_;
    std::shared_ptr<MovieControlView> movieContr_;
    std::shared_ptr<platform::Timer> mytimer_;
    DataRequestPtr request_;
};
