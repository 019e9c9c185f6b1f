/*
 * Plays one museum film on a page pushed onto the navigation stack. Loading the view calls play,
 * which downloads the film through the cache with a progress HUD and, on success, passes the
 * opened cached file to playCachedFile. playCachedFile checks that the path names a film kind,
 * creates the player and its notification observers once, then adds the control bar with this page
 * as its delegate. When the player is ready, a one-second repeating timer feeds the remaining time
 * to the bar; pausing parks the timer at the distant future, and resuming sets it to now.
 * releasePlayer tears down the player, its observers and the timer, and dropPlayer also removes
 * the bar.
 */
#include "exhibits/MoviePlayer.h"

#include "app/CustomNavigationController.h"
#include "app/PublicMethod.h"

#include "platform/NavigationController.h"
#include "platform/ProgressHUD.h"
#include "service/DataDownloadCache.h"
#include "service/DataManager.h"
#include "service/QVDataManager.h"

#include <QStringList>

#include <cmath>

namespace {

// The film player, in points (the content area's coordinates).
struct MoviePlayerStyle {
    QRectF content{0, 110, 1024, 658};
    QColor contentBackground{28, 28, 28};
    // The film is centred across the width (205 + 614 + 205 = 1024); enlarged, it fills the whole
    // 1024 by 658 content area.
    QRectF film{205, 94, 614, 421};
    QRectF filmEnlarged{0, 0, 1024, 658};
    // A cached file plays only when its path says it is a film.
    QStringList filmKinds{QStringLiteral("m4v"), QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("3gp")};
    QString refused = QStringLiteral("视频格式不正确，无法播放");
    double tick = 1.0;    // seconds
    double resize = 0.25; // seconds
};

const MoviePlayerStyle& moviePlayerStyle()
{
    static const MoviePlayerStyle s;
    return s;
}

} // namespace

MoviePlayer::MoviePlayer(QString nibName, QString moviePath, QString movieName)
    : platform::ViewController(std::move(nibName))
    , moviePath_(std::move(moviePath))
    , movieName_(std::move(movieName))
{}

MoviePlayer::~MoviePlayer()
{
    // Removes both player observers, which were registered with this page as their token.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (mytimer_)
        mytimer_->invalidate();
    stopDownload();
}

void MoviePlayer::viewDidLoad()
{
    contentView_ = std::make_shared<platform::View>(moviePlayerStyle().content);
    contentView_->setBackgroundColor(moviePlayerStyle().contentBackground);
    view()->addSubview(contentView_);
    play();
}

void MoviePlayer::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void MoviePlayer::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void MoviePlayer::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void MoviePlayer::stopDownload()
{
    if (!request_)
        return;
    // A download given up on shows no message.
    request_->setShowError(false);
    request_->cancel();
}

void MoviePlayer::play()
{
    // A download still running (one a host's pause did not reach) must not
    // start the film later on its own.
    if (request_ && request_->isExecuting())
        stopDownload();
    const std::weak_ptr<MoviePlayer> weak = sharedAs<MoviePlayer>();
    // The callback holds the page weakly. A failed download, or one that finishes after the page
    // is gone, does nothing here.
    request_ = QVDataManager::requestWithURL(
        QUrl(DataManager::getMovieURLWithPath(moviePath_)), [weak](const DataRequestPtr& request, bool ok) {
            auto self = weak.lock();
            if (!self || !ok)
                return;
            const auto cache = request->downloadCache();
            // When there is no cache or it yields no file, a null file reaches playCachedFile and
            // is refused as not a film.
            self->playCachedFile(cache ? cache->openCachedResponseDataForURL(request->url()) : nullptr);
        });
    request_->setHudSuperView(view());
    request_->hud()->setMode(platform::ProgressHUD::AnnularDeterminate);
    request_->setCache(true);
    request_->startAsynchronous();
}

void MoviePlayer::playCachedFile(std::shared_ptr<platform::HeldFile> file)
{
    const MoviePlayerStyle& st = moviePlayerStyle();
    // This is a case-sensitive substring test: a path containing mp4 anywhere passes, while one
    // ending in .MP4 fails.
    const bool film = file && std::any_of(st.filmKinds.begin(), st.filmKinds.end(), [&](const QString& kind) {
                          return file->openedAt().contains(kind, Qt::CaseSensitive);
                      });
    if (!film) {
        PublicMethod::HUDOnlyLabelForView(contentView_, st.refused);
        return;
    }
    if (!player_) {
        // The player reads the file the cache opened, through its
        // descriptor: the museum's film, whatever is laid at the cache's
        // names since.
        player_ = std::make_unique<platform::MoviePlayerController>(std::move(file));
        player_->view()->setFrame(st.film);
        // Under the bar, should the bar have outlived an earlier player.
        if (movieContr_)
            contentView_->insertSubviewBelow(player_->view(), movieContr_.get());
        else
            contentView_->addSubview(player_->view());
        auto& centre = platform::NotificationCenter::defaultCenter();
        const std::weak_ptr<MoviePlayer> weak = sharedAs<MoviePlayer>();
        // Notifications are matched against this player's address, and player_ must still be that
        // player, so events from a dropped player are ignored.
        const platform::MoviePlayerController* from = player_.get();
        centre.addObserver(
            platform::MoviePlayerController::readyForDisplayDidChangeNotification(),
            [weak, from](const platform::Notification& n) {
                auto self = weak.lock();
                if (self && n.object == from && self->player_.get() == from)
                    self->readyForDisplayChanged();
            },
            this);
        centre.addObserver(
            platform::MoviePlayerController::playbackDidFinishNotification(),
            [weak, from](const platform::Notification& n) {
                auto self = weak.lock();
                if (self && n.object == from && self->player_.get() == from)
                    self->playbackDidFinish(n);
            },
            this);
    }
    player_->play();
    // The bar is made once and survives releasePlayer; only dropPlayer removes it.
    if (!movieContr_) {
        movieContr_ = std::make_shared<MovieControlView>(movieName_);
        movieContr_->setDelegate(std::weak_ptr<MovieControlViewDelegate>(sharedAs<MoviePlayer>()));
        contentView_->addSubview(movieContr_);
    }
    // Shows the pause picture and, through the delegate, tells this page to play, which also
    // restarts the clock if one exists.
    movieContr_->play();
}

void MoviePlayer::readyForDisplayChanged()
{
    // The notification also fires when readiness changes in other ways; only a ready player with a
    // bar sets up the clock.
    if (!player_->isReadyForDisplay() || !movieContr_)
        return;
    movieContr_->setMovieDuration(player_->playableDuration());
    // Each time the player becomes ready, it starts from the beginning.
    player_->setCurrentPlaybackTime(0);
    // One clock at a time.
    if (mytimer_)
        mytimer_->invalidate();
    const std::weak_ptr<MoviePlayer> weak = sharedAs<MoviePlayer>();
    // Repeats every second. A 120-second film at 30 seconds in shows 90 seconds left.
    mytimer_ = platform::Timer::scheduled(moviePlayerStyle().tick, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->tick();
    });
}

void MoviePlayer::tick()
{
    if (player_ && movieContr_)
        movieContr_->showCurrentTime(player_->playableDuration() - player_->currentPlaybackTime());
}

void MoviePlayer::playbackDidFinish(const platform::Notification& notification)
{
    // Only the error reason is handled separately; any other reason counts as reaching the end.
    const int reason = notification.userInfo.value(platform::MoviePlayerController::finishReasonKey()).toInt();
    if (reason == platform::MoviePlayerController::PlaybackError) {
        // A file that is no film after all: as refused, and a later play
        // tries again from the start.
        PublicMethod::HUDOnlyLabelForView(contentView_, moviePlayerStyle().refused);
        dropPlayer();
        return;
    }
    if (mytimer_)
        mytimer_->setFireDate(platform::Clock::distantFuture());
    if (!movieContr_)
        return;
    movieContr_->finish();
    player_->setCurrentPlaybackTime(0);
    // The whole length is left (the player's own position follows the seek
    // only a moment later).
    movieContr_->showCurrentTime(player_->playableDuration());
}

void MoviePlayer::releasePlayer()
{
    // Observers are removed before the player goes, since each one is tied to that player.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (player_) {
        player_->stop();
        player_->view()->removeFromSuperview();
        player_.reset();
    }
    if (mytimer_) {
        mytimer_->invalidate();
        mytimer_.reset();
    }
}

void MoviePlayer::dropPlayer()
{
    releasePlayer();
    if (movieContr_) {
        movieContr_->removeFromSuperview();
        movieContr_.reset();
    }
}

void MoviePlayer::videoNeedPause(bool pause)
{
    if (pause) {
        if (player_)
            player_->pause();
        if (mytimer_)
            mytimer_->setFireDate(platform::Clock::distantFuture());
        return;
    }
    if (player_)
        player_->play();
    if (mytimer_)
        mytimer_->setFireDate(platform::Clock::shared().now());
}

void MoviePlayer::videoNeedResizeToBig(bool big, platform::Button& button)
{
    const MoviePlayerStyle& st = moviePlayerStyle();
    // The completion holds the button weakly and re-enables it once the film has moved.
    const std::weak_ptr<platform::View> weakButton = button.sharedView();
    platform::View::animate(
        st.resize,
        [&] {
            if (player_)
                player_->view()->setFrame(big ? st.filmEnlarged : st.film);
        },
        [weakButton](bool) {
            if (auto b = weakButton.lock())
                std::static_pointer_cast<platform::Button>(b)->setEnabled(true);
        });
    // The host, if it listens, is told the new size at the same time.
    if (onFullScreen_)
        onFullScreen_(big);
}

void MoviePlayer::pause()
{
    // A host's pause also stops any running download, so the film cannot start later on its own.
    stopDownload();
    if (movieContr_)
        movieContr_->pause();
    if (player_)
        player_->pause();
    if (mytimer_)
        mytimer_->setFireDate(platform::Clock::distantFuture());
}

void MoviePlayer::viewDidDisappear(bool animated)
{
    (void)animated;
    // Leaving the page frees the player, clock and observers, keeps the bar, and forgets the
    // download.
    releasePlayer();
    stopDownload();
    request_.reset();
}
