// The film player against the demo museum in-process: films really download
// and play (in wall time, so the tests wait on what the player reports); the
// player's own clock runs on virtual time.
#include "../service/DemoMuseumFixture.h"

#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "exhibits/MoviePlayer.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHUD.h"
#include "service/DataDownloadCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include <unistd.h>

namespace {

const QString kFilm = QStringLiteral("upload/video/specimen-1.mp4");
const QString kFilmPath = QStringLiteral("museum/upload/video/specimen-1.mp4");
const QString kCapitalFilm = QStringLiteral("upload/video/specimen-15.MP4");
const QString kRefused = QStringLiteral("视频格式不正确，无法播放");
const QString kFilmKinds[] = {QStringLiteral("m4v"), QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("3gp")};

// Real playback takes its three seconds. The media framework starts its
// decoder threads first, which on a loaded machine (load 40 and more) has
// taken over 15 s; a passing wait ends as soon as the film is ready, so the
// limit only bounds a real failure.
constexpr int kPlayWait = 90000;

class MoviePlayerTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        // A random temporary name could hold "mov" or "mp4" and make every
        // file pass as a film: the cache lives in a folder of known name.
        cacheDir = QDir(QDir::tempPath()).filePath(
            QStringLiteral("guide-film-cache-%1").arg(QCoreApplication::applicationPid()));
        for (const QString& kind : kFilmKinds)
            ASSERT_FALSE(cacheDir.contains(kind)) << cacheDir.toStdString();
        useCacheFolder(cacheDir);
    }

    void TearDown() override
    {
        for (const auto& p : players)
            p->viewDidDisappear(false);
        players.clear();
        auto cache = DataDownloadCache::sharedCache();
        cache->setStoragePath(originalCache);
        for (const QString& dir : madeFolders)
            QDir(dir).removeRecursively();
        DemoMuseumTest::TearDown();
    }

    void useCacheFolder(const QString& dir)
    {
        auto cache = DataDownloadCache::sharedCache();
        if (originalCache.isNull())
            originalCache = cache->storagePath();
        QDir(dir).removeRecursively();
        cache->setStoragePath(dir);
        madeFolders.push_back(dir);
    }

    // A player shown alone in the window; loading its view starts the film.
    std::shared_ptr<MoviePlayer> show(const QString& path = kFilm, const QString& name = QStringLiteral("霸王龙"))
    {
        auto player = std::make_shared<MoviePlayer>(QStringLiteral("MoviePlayer"), path, name);
        window->addSubview(player->view());
        players.push_back(player);
        return player;
    }

    // Waits until the film shows and the player's clock runs.
    static bool ready(const MoviePlayer& player)
    {
        return testsupport::waitFor([&] { return player.mytimer() != nullptr; }, kPlayWait);
    }

    // The text messages showing on the view (the key window when null).
    std::vector<QString> shownMessages(const platform::View* view = nullptr) const
    {
        return testsupport::overlayTexts(view ? view : window.get(), true);
    }

    static QString timeText(const MoviePlayer& player) { return player.movieContr()->timeLabel()->text(); }
    static float progress(const MoviePlayer& player) { return player.movieContr()->progressSlider()->value(); }

    QString cacheDir;
    QString originalCache;
    std::vector<QString> madeFolders;
    std::vector<std::shared_ptr<MoviePlayer>> players;
};

} // namespace

TEST_F(MoviePlayerTest, DownloadsOnceWithTheRingAndPlaysToTheEndAndAgain)
{
    auto player = show();
    ASSERT_TRUE(player->request());
    EXPECT_EQ(player->request()->hud()->mode(), platform::ProgressHUD::AnnularDeterminate);
    EXPECT_EQ(player->request()->hudSuperView(), player->view());
    EXPECT_TRUE(player->request()->cache());
    EXPECT_FALSE(player->mytimer()); // no clock until the film shows

    ASSERT_TRUE(ready(*player));
    EXPECT_EQ(countSeen(kFilmPath), 1);
    EXPECT_DOUBLE_EQ(player->movieContr()->movieDuration(), 3.0);
    EXPECT_EQ(player->player()->view()->frame(), QRectF(205, 94, 614, 421));
    EXPECT_EQ(player->player()->view()->superview(), player->contentView().get());
    EXPECT_EQ(player->contentView()->subviews().back(), player->movieContr()); // the bar above the film
    EXPECT_EQ(timeText(*player), QStringLiteral("00'00\""));
    EXPECT_EQ(progress(*player), 0.0f);

    clock.advance(1.0); // a tick: the time left, and the bar moves
    EXPECT_TRUE(timeText(*player) == QStringLiteral("00'03\"") || timeText(*player) == QStringLiteral("00'02\""))
        << timeText(*player).toStdString();

    ASSERT_TRUE(testsupport::waitFor([&] { return player->movieContr()->pauseBtn()->isSelected(); }, kPlayWait));
    EXPECT_EQ(timeText(*player), QStringLiteral("00'03\""));
    EXPECT_EQ(progress(*player), 0.0f);
    EXPECT_EQ(player->movieContr()->pauseBtn()->currentImage(), platform::Image::named(QStringLiteral("video_play.png")));
    EXPECT_EQ(player->mytimer()->fireDate(), platform::Clock::distantFuture());

    // Play again: from the start, and the clock ticks at once.
    testsupport::tap(*player->movieContr()->pauseBtn());
    EXPECT_FALSE(player->movieContr()->pauseBtn()->isSelected());
    EXPECT_LE(player->mytimer()->fireDate(), platform::Clock::shared().now());
    ASSERT_TRUE(testsupport::waitFor([&] { return player->player()->currentPlaybackTime() > 0.3; }, kPlayWait));
    EXPECT_LT(player->player()->currentPlaybackTime(), 2.5);
    clock.advance(0.01);
    // The film plays in real time: on a loaded machine it may run out
    // between the look above and the tick, and then shows its end again.
    if (!player->movieContr()->pauseBtn()->isSelected()) {
        EXPECT_GT(progress(*player), 0.0f);
        EXPECT_LT(progress(*player), 0.9f);
    }
    EXPECT_EQ(countSeen(kFilmPath), 1);
}

TEST_F(MoviePlayerTest, ASecondPlayAndAPlayAfterARestartComeFromTheCache)
{
    auto player = show();
    ASSERT_TRUE(ready(*player));
    const auto* first = player->player().get();
    const auto bar = player->movieContr();
    const size_t children = player->contentView()->subviews().size();

    player->play();
    ASSERT_TRUE(testsupport::waitFor([&] { return player->request()->isFinished(); }));
    EXPECT_EQ(player->player().get(), first);
    EXPECT_EQ(player->movieContr(), bar);
    EXPECT_EQ(player->contentView()->subviews().size(), children);

    // The page goes; later a new one finds the film in the same cache folder.
    player->viewDidDisappear(false);
    DataDownloadCache::sharedCache()->setStoragePath(cacheDir);
    auto again = show();
    ASSERT_TRUE(ready(*again));
    EXPECT_EQ(countSeen(kFilmPath), 1);
}

// The player took the cached film by its path: with the store swapped for a
// link to a folder holding another film of the same name, it played that
// film. Now it is given the film the cache opened, through the store it
// checked, and reads it through that descriptor: the museum's film plays,
// from the cache, whatever is laid at the store's path.
TEST_F(MoviePlayerTest, AStoreSwappedForALinkPlaysOnlyTheMuseumsFilm)
{
    auto player = show();
    ASSERT_TRUE(ready(*player));
    auto cache = DataDownloadCache::sharedCache();
    const QString stored = cache->pathToCachedResponseDataForURL(player->request()->url());
    ASSERT_FALSE(stored.isEmpty());
    player->viewDidDisappear(false);

    const QString store = QFileInfo(stored).path();
    const QString theirs = cacheDir + QStringLiteral("-theirs");
    madeFolders.push_back(theirs);
    madeFolders.push_back(store + QStringLiteral(".moved"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    const QByteArray someones = "someone's film, named as the museum's";
    {
        QFile file(QDir(theirs).filePath(QFileInfo(stored).fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(someones);
    }
    ASSERT_TRUE(QDir().rename(store, store + QStringLiteral(".moved")));
    ASSERT_TRUE(QFile::link(theirs, store));

    auto again = show();
    ASSERT_TRUE(ready(*again));
    EXPECT_EQ(countSeen(kFilmPath), 1);
    EXPECT_TRUE(again->player()->contentURL().isEmpty()); // no path given
    ASSERT_TRUE(again->player()->film());
    QFile museums(store + QStringLiteral(".moved/") + QFileInfo(stored).fileName());
    ASSERT_TRUE(museums.open(QIODevice::ReadOnly));
    const QByteArray expected = museums.readAll();
    QByteArray read(expected.size() + 1, '\0');
    EXPECT_EQ(::pread(again->player()->film()->fd(), read.data(), read.size(), 0), expected.size());
    EXPECT_EQ(read.left(expected.size()), expected);
    EXPECT_TRUE(shownMessages(again->contentView().get()).empty());
}

TEST_F(MoviePlayerTest, PauseDuringTheDownloadStopsItSilentlyAndPlayFetchesAgain)
{
    auto delay = museumserver::Fault::delay(1500);
    delay.times = 1;
    museum.setFault(kFilmPath, delay);
    auto player = show();
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kFilmPath) == 1; }));
    player->pause();
    EXPECT_TRUE(player->request()->isCancelled());
    settleCalls();
    clock.advance(0.1);
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_TRUE(shownMessages(player->contentView().get()).empty());
    EXPECT_FALSE(player->player());

    player->play();
    ASSERT_TRUE(ready(*player));
    EXPECT_EQ(countSeen(kFilmPath), 2);
    EXPECT_FALSE(player->movieContr()->pauseBtn()->isSelected());
}

TEST_F(MoviePlayerTest, PlayDropsADownloadStillRunningSilently)
{
    auto delay = museumserver::Fault::delay(1000);
    delay.times = 1;
    museum.setFault(kFilmPath, delay);
    auto player = show();
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kFilmPath) == 1; }));
    const DataRequestPtr first = player->request();
    player->play();
    EXPECT_TRUE(first->isCancelled());
    ASSERT_TRUE(ready(*player));
    EXPECT_EQ(countSeen(kFilmPath), 2);
    settleCalls();
    clock.advance(0.1);
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(player->contentView()->subviews().size(), 2u); // one film, one bar
}

TEST_F(MoviePlayerTest, RefusedBrokenOrLostFilmsShowTheirMessageAndLeaveNoPlayer)
{
    struct Case {
        const char* name;
        QString film;
        std::optional<museumserver::Fault> fault;
        QString onFilmArea; // the message there, or none
        QString onWindow;
    };
    const Case cases[] = {
        {"a capital extension", kCapitalFilm, std::nullopt, kRefused, {}},
        {"bytes that are no film", kFilm, museumserver::Fault::malformed(), kRefused, {}},
        {"a dropped connection", kFilm, museumserver::Fault::drop(), {}, QVDataManager::networkErrorText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useCacheFolder(cacheDir); // empty again
        if (c.fault)
            museum.setFault(QStringLiteral("museum/") + c.film, *c.fault);
        auto player = show(c.film);
        auto shown = [&] {
            return !shownMessages(player->contentView().get()).empty() || !shownMessages().empty();
        };
        ASSERT_TRUE(testsupport::waitFor(shown, kPlayWait));
        settleCalls();
        const auto expected = [](const QString& text) {
            return text.isEmpty() ? std::vector<QString>{} : std::vector<QString>{text};
        };
        EXPECT_EQ(shownMessages(player->contentView().get()), expected(c.onFilmArea));
        EXPECT_EQ(shownMessages(), expected(c.onWindow));
        EXPECT_FALSE(player->player());
        EXPECT_FALSE(player->movieContr());
        EXPECT_FALSE(player->mytimer());
        museum.clearFaults();
        player->viewDidDisappear(false);
        player->view()->removeFromSuperview();
        clock.advance(3.0); // the messages go
    }
}

TEST_F(MoviePlayerTest, ACacheFolderWhoseNameSaysMovAcceptsAnyFile)
{
    useCacheFolder(QDir(QDir::tempPath()).filePath(
        QStringLiteral("guide-movies-%1").arg(QCoreApplication::applicationPid())));
    auto player = show(kCapitalFilm, QStringLiteral("黄河象"));
    ASSERT_TRUE(ready(*player));
    EXPECT_TRUE(shownMessages(player->contentView().get()).empty());
    EXPECT_EQ(player->movieContr()->titleLabel()->text(), QStringLiteral("黄河象"));
}

TEST_F(MoviePlayerTest, EnlargingMovesFilmAndBarAndLocksTheButtonUntilTheFilmIsThere)
{
    std::vector<bool> fullScreen;
    auto player = show();
    player->setOnFullScreen([&](bool big) { fullScreen.push_back(big); });
    ASSERT_TRUE(ready(*player));
    auto bar = player->movieContr();
    auto resize = bar->resizeBtn();

    testsupport::tap(*resize);
    EXPECT_EQ(fullScreen, std::vector<bool>{true});
    EXPECT_EQ(player->player()->view()->frame(), QRectF(0, 0, 1024, 658));
    EXPECT_TRUE(resize->isSelected());
    EXPECT_FALSE(resize->isEnabled());
    struct Place {
        std::shared_ptr<platform::View> view;
        QRectF enlarged;
    };
    const Place places[] = {{bar->timeLabel(), {0, 25, 100, 40}},  {bar->progressSlider(), {153, 42, 523, 6}},
                            {bar->pauseBtn(), {700, 25, 40, 40}},  {bar->volumeView(), {750, 25, 175, 40}},
                            {resize, {935, 25, 40, 40}}};
    for (const Place& p : places)
        EXPECT_EQ(p.view->frame(), p.enlarged);
    // The title keeps its place and gives way to the film while it is large.
    EXPECT_EQ(bar->titleLabel()->frame(), QRectF(0, 60, 1024, 35));
    EXPECT_EQ(bar->titleLabel()->alpha(), 0.0);

    clock.advance(0.1);
    testsupport::tap(*resize); // still moving: not taken
    EXPECT_EQ(fullScreen, std::vector<bool>{true});
    clock.advance(0.2);
    EXPECT_TRUE(resize->isEnabled());
    EXPECT_EQ(player->player()->view()->presentationFrame(), QRectF(0, 0, 1024, 658));

    clock.advance(0.3); // the button's own place settles too
    testsupport::tap(*resize);
    EXPECT_EQ(fullScreen, (std::vector<bool>{true, false}));
    EXPECT_EQ(player->player()->view()->frame(), QRectF(205, 94, 614, 421));
    EXPECT_EQ(bar->pauseBtn()->frame(), QRectF(559, 0, 40, 40));
    EXPECT_EQ(bar->titleLabel()->alpha(), 1.0);
    EXPECT_FALSE(resize->isSelected());
}

TEST_F(MoviePlayerTest, TheVolumeSliderSetsTheApplicationsVolume)
{
    platform::MoviePlayerController::setApplicationVolume(1.0f);
    auto player = show();
    ASSERT_TRUE(ready(*player));
    auto slider = player->movieContr()->volumeSlider();
    EXPECT_EQ(slider->value(), 1.0f);
    const QPointF thumb = slider->convertPoint(slider->thumbRect().center(), nullptr);
    const double travel = slider->trackRectForBounds(slider->bounds()).width() - slider->thumbRect().width();
    testsupport::drag(*window, {thumb, thumb - QPointF(travel / 2, 0)});
    EXPECT_NEAR(platform::MoviePlayerController::applicationVolume(), 0.5f, 1e-4);
    EXPECT_NEAR(player->player()->volume(), 0.5f, 1e-4);
    platform::MoviePlayerController::setApplicationVolume(1.0f);
}

TEST_F(MoviePlayerTest, PushedItHasABackArrowEmbeddedItHasNone)
{
    auto root = std::make_shared<platform::ViewController>();
    auto navigation = std::make_shared<CustomNavigationController>(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto pushed = std::make_shared<MoviePlayer>(QStringLiteral("MoviePlayer"), kFilm, QStringLiteral("霸王龙"));
    players.push_back(pushed);
    navigation->pushViewController(pushed, false);
    ASSERT_TRUE(navigation->barButton());
    EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::Back);
    clock.advance(1.0);
    testsupport::tap(*navigation->barButton());
    clock.advance(1.0);
    EXPECT_EQ(navigation->topViewController(), root);

    auto embedded = show(); // a view only: no navigation reaches it
    const auto before = navigation->barButton();
    embedded->viewWillAppear(false);
    EXPECT_EQ(navigation->barButton(), before);
    window->setRootViewController(nullptr);
}

TEST_F(MoviePlayerTest, TheTeardownReleasesThePlayerAndStopsTheClock)
{
    auto player = show();
    ASSERT_TRUE(ready(*player));
    std::weak_ptr<platform::View> film = player->player()->view();
    clock.advance(1.0);
    const QString shown = timeText(*player);

    player->viewDidDisappear(false);
    EXPECT_FALSE(player->player());
    EXPECT_FALSE(player->mytimer());
    EXPECT_FALSE(player->request());
    EXPECT_TRUE(film.expired());
    clock.advance(3.0);
    EXPECT_EQ(timeText(*player), shown); // no tick followed
}

TEST_F(MoviePlayerTest, ShowCurrentTimeWritesMinutesAndSecondsLeft)
{
    MovieControlView bar(QStringLiteral("霸王龙"));
    bar.setMovieDuration(300);
    struct Case {
        double remaining;
        const char* text;
        float progress;
    };
    const Case cases[] = {
        {125.7, "02'05\"", float(1.0 - 125.7 / 300)},
        {std::nan(""), "00'00\"", 0.0f}, // unknown: as no time left, and the bar at its start
        {300, "05'00\"", 0.0f},
        {59.99, "00'59\"", float(1.0 - 59.99 / 300)},
        {0, "00'00\"", 1.0f},
        {-0.4, "00'00\"", 1.0f}, // a little past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bar.showCurrentTime(c.remaining);
        EXPECT_EQ(bar.timeLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_FLOAT_EQ(bar.progressSlider()->value(), std::isnan(c.remaining) ? 0.0f : c.progress);
    }
    bar.setMovieDuration(std::nan(""));
    bar.showCurrentTime(10);
    EXPECT_EQ(bar.progressSlider()->value(), 0.0f);
}

TEST_F(MoviePlayerTest, SnapshotOfTheFilmUnderItsBar)
{
    auto player = show();
    ASSERT_TRUE(ready(*player));
    ASSERT_TRUE(testsupport::waitFor([&] { return player->player()->currentPlaybackTime() > 1.0; }, kPlayWait));
    clock.advance(1.0); // a tick shows the time left
    player->pause();
    clock.advance(0.3);
    EXPECT_GT(progress(*player), 0.0f);
    ASSERT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("MoviePlayer-specimen-1.png")));
    const QImage shot = window->snapshot();
    EXPECT_FALSE(testsupport::isUniform(shot));
    // The film's middle (content area at y 110) shows a picture, not the area's backdrop.
    const QColor middle(shot.pixel(512, 110 + 94 + 210));
    EXPECT_NE(middle, QColor(28, 28, 28));
    EXPECT_NE(middle, QColor(Qt::black));
    EXPECT_EQ(player->movieContr()->titleLabel()->text(), QStringLiteral("霸王龙"));
}
