/*
 * Exercises the remote picture loader end to end against a local TestHttpServer. It covers the
 * shared loader's queue of connections, its cache of decoded pictures, the image views that hand
 * it addresses, and how refused or oversized pictures fail. Each test starts from the shared
 * loader with an empty cache and no connections. TearDown restores the time-out, releases held
 * replies, cancels what is left and closes idle transfers. Plain targets receive results through
 * Recorder's static functions, which get the target back as a void pointer. Many tests hold a
 * reply to inspect the queue mid-flight, then release it and wait with queueDrained.
 */
#include "../service/TestHttpServer.h"

#include "ConsoleCapture.h"
#include "MuseumServer.h"
#include "PictureBombs.h"
#include "RemoteImageLoaderTestApi.h"
#include "StandardErrorCapture.h"
#include "TestSupport.h"

#include "app/ActivityIndicatorView.h"
#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "platform/Application.h"
#include "platform/Image.h"
#include "service/DataManager.h"
#include "service/DataRequest.h"
#include "service/Transfer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include "service/Transfer.h"
#include <QNetworkReply>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Encodes a solid-colour image as PNG in memory. The fixture's red picture is 8 x 6 and its blue
// one 10 x 4, so they differ in both colour and size and a wrong picture cannot compare equal by
// accident.
QByteArray pngBytes(const QColor& color, int width = 8, int height = 6)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A target that records what the loader tells it.
struct Recorder {
    // Each result keeps its address, so tests can tell which of several loads served a target.
    std::vector<std::pair<platform::Image, QUrl>> images;
    std::vector<std::pair<RemoteImageError, QUrl>> errors;

    // The loader hands back the target it was given. Casting it back to Recorder holds only
    // because every load in this file that uses these functions passes a Recorder.
    static void success(void* target, const platform::Image& image, const QUrl& url)
    {
        static_cast<Recorder*>(target)->images.push_back({image, url});
    }
    static void failure(void* target, const RemoteImageError& error, const QUrl& url)
    {
        static_cast<Recorder*>(target)->errors.push_back({error, url});
    }
};

class RemoteImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture uses the process-wide loader, so state left by earlier tests is cleared
        // here. A connection still queued fails the ASSERT and stops the test.
        loader = QVRemoteImageLoader::sharedLoader();
        loader->cache()->removeAllObjects();
        ASSERT_TRUE(loader->connections().empty());
        // What an earlier test left to decode has been decoded (or skipped)
        // and given its part of the budget back.
        ASSERT_TRUE(testsupport::waitFor([] { return platform::pictureDecodingPool().waitForDone(0); }));
        red = pngBytes(Qt::red);
        blue = pngBytes(Qt::blue, 10, 4);
        // Neither fixture reply is held, so both pictures are served as soon as they are requested
        // unless a test registers the path again with hold set.
        serve("/a.png", red);
        serve("/b.png", blue);
    }

    void TearDown() override
    {
        // Restored first, because the time-out test lowers it to 0.3 s and that value would
        // otherwise carry into later tests.
        RemoteImageLoaderTestApi::setLoadingTimeout(*loader, 60.0);
        // Lets held requests finish before the remaining loads are cancelled.
        server.release();
        // The list is read afresh on each turn. Cancelling the front connection's address removes
        // that load, so the loop ends once every address is cancelled.
        while (!loader->connections().empty()) {
            loader->cancelLoadingURL(loader->connections().front()->URL());
        }
        loader->cache()->removeAllObjects();
        // Leaves no open transfer from this test's server for the next test.
        Transfer::closeIdleConnections();
    }

    // Registers the reply for a path. With hold set, the server keeps the request until release().
    // Any status other than 200 is sent as text/html instead of image/png.
    void serve(const QByteArray& path, const QByteArray& body, bool hold = false, int status = 200)
    {
        TestHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.hold = hold;
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(status == 200 ? "image/png" : "text/html")));
        server.setReply(path, reply);
    }

    // True once the loader has no connections within waitFor's limit. It says nothing about
    // whether the loads succeeded.
    bool queueDrained()
    {
        return testsupport::waitFor([&] { return loader->connections().empty(); });
    }

    // Every view is 100 x 80, which puts the spinner's centre at (50, 40) before any resize.
    template <class V> std::shared_ptr<V> makeView()
    {
        return std::make_shared<V>(QRectF(0, 0, 100, 80));
    }

    TestHttpServer server;
    std::shared_ptr<RemoteImageLoader> loader;
    QByteArray red, blue;
};

TEST_F(RemoteImageTest, OneSharedLoaderWithItsSettings)
{
    // Both class names reach one loader, which uses the default cache, two concurrent loads and a
    // 60 s time-out.
    EXPECT_EQ(RemoteImageLoader::sharedLoader(), QVRemoteImageLoader::sharedLoader());
    EXPECT_EQ(loader->cache(), RemoteImageLoader::defaultCache());
    EXPECT_EQ(loader->concurrentLoads(), 2u);
    EXPECT_DOUBLE_EQ(loader->loadingTimeout(), 60.0);

    // A QVRemoteImageView starts with no spinner, spinner style 2, a 0.4 s cross-fade and
    // firstUseCache true. A plain RemoteImageView shows its spinner while it has no picture.
    QVRemoteImageView qv(QRectF(0, 0, 10, 10));
    EXPECT_FALSE(qv.showActivityIndicator());
    EXPECT_EQ(qv.activityIndicatorStyle(), 2);
    EXPECT_DOUBLE_EQ(qv.crossfadeDuration(), 0.4);
    EXPECT_TRUE(qv.firstUseCache());
    RemoteImageView plain(QRectF(0, 0, 10, 10));
    EXPECT_TRUE(plain.showActivityIndicator()); // no picture yet
}

TEST_F(RemoteImageTest, FirstDownloadOfAUrlServesEveryViewWaitingForIt)
{
    serve("/a.png", red, true);
    auto first = makeView<QVRemoteImageView>();
    auto second = makeView<QVRemoteImageView>();
    first->setImageURL(server.url("/a.png"));
    second->setImageURL(server.url("/a.png"));
    // The two views' loads of one held address each get a connection, and both reach the server.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 2; }));
    ASSERT_EQ(loader->connections().size(), 2u);
    EXPECT_TRUE(loader->connections()[0]->isLoading());
    EXPECT_TRUE(loader->connections()[1]->isLoading());
    // The view keeps the address while the load is under way; it is cleared once the picture is
    // served.
    EXPECT_EQ(first->imageURL(), server.url("/a.png"));

    server.release();
    ASSERT_TRUE(queueDrained());
    EXPECT_EQ(first->image(), platform::Image::imageWithData(red));
    EXPECT_EQ(second->image(), platform::Image::imageWithData(red));
    // Once released, both views get the red picture and it is cached under its address.
    EXPECT_FALSE(loader->cache()->objectForKey(server.url("/a.png")).isNull());
    EXPECT_TRUE(first->imageURL().isEmpty());
}

TEST_F(RemoteImageTest, ReusedViewShowsItsNewPictureAndDropsTheOldLoad)
{
    serve("/a.png", red, true);
    auto cell = makeView<QVRemoteImageView>();
    cell->setImageURL(server.url("/a.png"));
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));

    // The screens' pattern: cancel the view's loads, then give it the new address.
    loader->cancelLoadingImagesForTarget(cell.get());
    // The cancelled load stays in the queue, marked cancelled, and its network connection is
    // dropped at once.
    ASSERT_EQ(loader->connections().size(), 1u);
    EXPECT_TRUE(loader->connections()[0]->isCancelled());
    EXPECT_EQ(loader->connections()[0]->connection(), nullptr);
    cell->setImageURL(server.url("/b.png"));

    // The new address still loads and shows blue.
    ASSERT_TRUE(queueDrained());
    EXPECT_EQ(cell->image(), platform::Image::imageWithData(blue));
    server.release();
    // A fixed 50 ms wait (the predicate never holds) gives the old, released reply a chance to
    // arrive. The blue picture must survive it.
    testsupport::waitFor([] { return false; }, 50);
    EXPECT_EQ(cell->image(), platform::Image::imageWithData(blue));
}

TEST_F(RemoteImageTest, LoadsAskedForOneAfterAnotherAllStartAtOnce)
{
    // One target each: a served load drops the older loads of its own target
    // and action.
    std::vector<std::shared_ptr<Recorder>> recorders;
    // Ten loads, each with its own Recorder, are all marked loading at once rather than limited to
    // two.
    for (int i = 0; i < 10; ++i) {
        const QByteArray path = "/p" + QByteArray::number(i) + ".png";
        serve(path, red, true);
        recorders.push_back(std::make_shared<Recorder>());
        loader->loadImageWithURL(server.url(QString::fromLatin1(path)), recorders.back(), &Recorder::success,
                                 &Recorder::failure);
    }
    ASSERT_EQ(loader->connections().size(), 10u);
    for (const auto& c : loader->connections()) {
        EXPECT_TRUE(c->isLoading());
    }
    // The network layer opens a few connections per host at once; the rest
    // wait there, not in the queue.
    EXPECT_TRUE(testsupport::waitFor([&] {
        // Releases on every poll, because requests that reach the server after an earlier release
        // are held too and need another release.
        server.release();
        return loader->connections().empty();
    }));
    for (const auto& r : recorders) {
        EXPECT_EQ(r->images.size(), 1u);
        EXPECT_TRUE(r->errors.empty());
    }
    // Each address was served once and cached under its own key, making ten entries.
    EXPECT_EQ(loader->cache()->count(), 10);
}

TEST_F(RemoteImageTest, ServedLoadDropsOlderLoadsOfItsTargetAndAction)
{
    serve("/a.png", red, true);
    auto recorder = std::make_shared<Recorder>();
    // The same target and action ask for a and then b. a is held, b is served, and serving b drops
    // the older load of a, so the recorder gets only b's picture.
    loader->loadImageWithURL(server.url("/a.png"), recorder, &Recorder::success, &Recorder::failure);
    loader->loadImageWithURL(server.url("/b.png"), recorder, &Recorder::success, &Recorder::failure);
    ASSERT_TRUE(queueDrained());
    ASSERT_EQ(recorder->images.size(), 1u);
    EXPECT_EQ(recorder->images[0].second, server.url("/b.png"));
}

// Four held loads are cancelled and each is given an empty picture, which puts it back to waiting
// rather than finishing it.
TEST_F(RemoteImageTest, OnePassStartsAtMostTwoWaitingDownloadsButAnyCachedOne)
{
    for (const char* path : {"/w1.png", "/w2.png", "/w3.png", "/w4.png"}) {
        serve(path, red, true);
        loader->loadImageWithURL(server.url(QString::fromLatin1(path)));
    }
    ASSERT_EQ(loader->connections().size(), 4u);
    // Cancelled completions return every load to waiting.
    for (const auto& c : loader->connections()) {
        c->cancel();
        c->cacheImage(platform::Image());
        ASSERT_FALSE(c->isLoading());
        ASSERT_FALSE(c->isCancelled());
    }
    const auto queue = loader->connections();
    loader->cache()->setObject(platform::Image::imageWithData(blue), queue[3]->URL());
    // One pass starts queue[0] and queue[1], the two-load limit, and leaves queue[2] waiting. It
    // still starts queue[3], whose address is already cached. A second pass then starts queue[2].
    loader->updateQueue();
    EXPECT_TRUE(queue[0]->isLoading());
    EXPECT_TRUE(queue[1]->isLoading());
    EXPECT_FALSE(queue[2]->isLoading());
    EXPECT_TRUE(queue[3]->isLoading()); // in the cache: started without counting
    loader->updateQueue();
    EXPECT_TRUE(queue[2]->isLoading());
}

// w2 is sent back to waiting, then w3 is added. The new load goes ahead of waiting w2 but behind
// w1, which is still loading, giving the order w1, w3, w2.
TEST_F(RemoteImageTest, NewLoadGoesAheadOfWaitingLoads)
{
    serve("/w1.png", red, true);
    serve("/w2.png", red, true);
    loader->loadImageWithURL(server.url("/w1.png"));
    loader->loadImageWithURL(server.url("/w2.png"));
    loader->connections()[1]->cancel();
    loader->connections()[1]->cacheImage(platform::Image()); // w2 waits again
    serve("/w3.png", red, true);
    loader->loadImageWithURL(server.url("/w3.png"));
    ASSERT_EQ(loader->connections().size(), 3u);
    EXPECT_EQ(loader->connections()[0]->URL(), server.url("/w1.png"));
    EXPECT_EQ(loader->connections()[1]->URL(), server.url("/w3.png"));
    EXPECT_EQ(loader->connections()[2]->URL(), server.url("/w2.png"));
}

TEST_F(RemoteImageTest, CachedPictureShowsAtOnceWithoutFadeOrRequest)
{
    // With the picture already cached, setting the address shows it at once. No transition runs,
    // no connection is queued and the server receives nothing.
    const platform::Image picture = platform::Image::imageWithData(red);
    loader->cache()->setObject(picture, server.url("/a.png"));
    auto view = makeView<QVRemoteImageView>();
    view->setImageURL(server.url("/a.png"));
    EXPECT_EQ(view->image(), picture);
    EXPECT_FALSE(view->isTransitionRunning());
    EXPECT_TRUE(view->firstUseCache());
    EXPECT_TRUE(loader->connections().empty());
    EXPECT_EQ(server.total(), 0);
}

TEST_F(RemoteImageTest, CachedPictureIsNotReplacedByAnOlderLoadOfTheView)
{
    // cell's load of a is cancelled, and cell then takes b straight from the cache. When a's held
    // reply arrives it serves other, but it must not replace cell's blue picture with red.
    serve("/a.png", red, true);
    auto cell = makeView<QVRemoteImageView>();
    auto other = makeView<QVRemoteImageView>();
    cell->setImageURL(server.url("/a.png"));
    loader->cancelLoadingImagesForTarget(cell.get());
    loader->cache()->setObject(platform::Image::imageWithData(blue), server.url("/b.png"));
    cell->setImageURL(server.url("/b.png"));
    other->setImageURL(server.url("/a.png"));
    ASSERT_TRUE(testsupport::waitFor([&] {
        server.release();
        return loader->connections().empty();
    }));
    EXPECT_EQ(other->image(), platform::Image::imageWithData(red));
    EXPECT_EQ(cell->image(), platform::Image::imageWithData(blue));
}

TEST_F(RemoteImageTest, OnlyTheFirstDownloadedPictureFadesIn)
{
    // A downloaded picture cross-fades for 0.4 s: the fade is still running at 0.39 s and done at
    // 0.41 s. After that first download firstUseCache is false, and imageFromCache swaps the
    // picture without a fade.
    testsupport::VirtualClock clock;
    auto view = makeView<QVRemoteImageView>();
    view->setImageURL(server.url("/a.png"));
    ASSERT_TRUE(queueDrained());
    EXPECT_EQ(view->image(), platform::Image::imageWithData(red));
    EXPECT_TRUE(view->isTransitionRunning());
    EXPECT_FALSE(view->firstUseCache());
    clock.advance(0.39);
    EXPECT_TRUE(view->isTransitionRunning());
    clock.advance(0.02);
    EXPECT_FALSE(view->isTransitionRunning());
    view->imageFromCache(platform::Image::imageWithData(blue));
    EXPECT_FALSE(view->isTransitionRunning());
    EXPECT_EQ(view->image(), platform::Image::imageWithData(blue));
}

// The memory warning reaches the loader's cache through the application and empties it. The same
// address then needs a new connection, so the server counts two GETs.
TEST_F(RemoteImageTest, MemoryWarningEmptiesTheCacheSoTheNextUseDownloadsAgain)
{
    auto view = makeView<QVRemoteImageView>();
    view->setImageURL(server.url("/a.png"));
    ASSERT_TRUE(queueDrained());
    EXPECT_EQ(loader->cache()->count(), 1);

    platform::Application::shared().didReceiveMemoryWarning();
    EXPECT_EQ(loader->cache()->count(), 0);
    view->setImageURL(server.url("/a.png"));
    EXPECT_EQ(loader->connections().size(), 1u);
    ASSERT_TRUE(queueDrained());
    EXPECT_EQ(server.count("GET", "/a.png"), 2);
}

// Each 50 x 50 picture costs 50 × 50 × 4 = 10000 bytes, so a 30000 limit holds three. Reading p0
// leaves p1 least recently used, so adding p3 evicts p1 and the total stays at 30000.
TEST(RemoteImageCacheTest, KeepsDecodedPicturesWithinItsCostLeastRecentlyUsedFirst)
{
    RemoteImageCache cache;
    EXPECT_EQ(cache.totalCostLimit(), RemoteImageCache::kDefaultCostLimit);
    QImage pixels(50, 50, QImage::Format_ARGB32_Premultiplied); // 10000 bytes
    pixels.fill(Qt::red);
    const platform::Image picture = platform::Image::fromQImage(pixels);
    cache.setTotalCostLimit(30000);
    const auto url = [](int i) { return QUrl(QStringLiteral("http://museum/p%1.png").arg(i)); };
    for (int i = 0; i < 3; ++i)
        cache.setObject(picture, url(i));
    EXPECT_FALSE(cache.objectForKey(url(0)).isNull()); // a use: p1 is now the oldest
    cache.setObject(picture, url(3));
    EXPECT_EQ(cache.totalCost(), 30000);
    EXPECT_TRUE(cache.objectForKey(url(1)).isNull());
    for (int i : {0, 2, 3})
        EXPECT_FALSE(cache.objectForKey(url(i)).isNull()) << i;
}

// The named and the remote pictures share one bound besides their own: a
// screen that fills one lets the other's least recently used go until both
// fit, and no more.
TEST(SharedPictureBound, FillingOneCacheLetsTheOthersOldestGo)
{
    // Named pictures are read from a temporary folder set through MUSEUM_RESOURCES_DIR. The old
    // value is saved so the end of the test can restore or unset it.
    QTemporaryDir dir;
    const QByteArray resources = qgetenv("MUSEUM_RESOURCES_DIR");
    qputenv("MUSEUM_RESOURCES_DIR", dir.path().toUtf8());
    // Both caches start empty, so the costs below count only this test's pictures.
    platform::Image::clearCache();
    const RemoteImageCachePtr remote = RemoteImageLoader::defaultCache();
    remote->removeAllObjects();
    QImage pixels(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    const qint64 picture = pixels.sizeInBytes(); // 4 MB, named or remote
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pixels.save(dir.filePath(QStringLiteral("n%1.png").arg(i))));
    for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(platform::Image::named(QStringLiteral("n%1").arg(i)).isNull());
    // All four named pictures are kept before any remote one arrives.
    ASSERT_EQ(platform::Image::cacheCost(), 4 * picture);

    const auto url = [](int i) { return QUrl(QStringLiteral("http://museum/r%1.png").arg(i)); };
    for (int i = 0; i < 3; ++i)
        remote->setObject(platform::Image::fromQImage(pixels), url(i));
    // The third remote picture brings the total to seven pictures, so the oldest named one goes.
    // Six of these pictures fit within the shared bound and seven do not.
    EXPECT_EQ(remote->totalCost(), 3 * picture);
    EXPECT_EQ(platform::Image::cacheCost(), 3 * picture); // n0 went
    EXPECT_LE(remote->totalCost() + platform::Image::cacheCost(), RemoteImageCache::kSharedWithNamedBytes);

    // Reading n0 back makes seven again. This time the remote cache lets its least recently used
    // picture, r0, go.
    ASSERT_FALSE(platform::Image::named("n0").isNull()); // read again from its file
    EXPECT_EQ(platform::Image::cacheCost(), 4 * picture);
    EXPECT_EQ(remote->totalCost(), 2 * picture);
    EXPECT_TRUE(remote->objectForKey(url(0)).isNull());
    for (int i : {1, 2})
        EXPECT_FALSE(remote->objectForKey(url(i)).isNull()) << i;

    // Both caches are emptied before the variable is restored, so later tests see no pictures from
    // the temporary folder.
    remote->removeAllObjects();
    platform::Image::clearCache();
    qputenv("MUSEUM_RESOURCES_DIR", resources);
    // An empty saved value is treated as unset, so the variable is removed rather than left empty.
    if (resources.isEmpty())
        qunsetenv("MUSEUM_RESOURCES_DIR");
}

TEST_F(RemoteImageTest, BytesThatAreNoPictureFailWithInvalidImageData)
{
    // A 500 reply with an HTML body fails as invalid image data, with code 0 in the loader's own
    // domain. The view and the recorder load the same address; the view keeps the picture it had,
    // and nothing is cached.
    serve("/broken.png", "<html>error</html>", false, 500);
    auto view = makeView<QVRemoteImageView>();
    const platform::Image before = platform::Image::imageWithData(blue);
    view->setImage(before);
    view->setImageURL(server.url("/broken.png"));
    auto recorder = std::make_shared<Recorder>();
    loader->loadImageWithURL(server.url("/broken.png"), recorder, &Recorder::success, &Recorder::failure);
    ASSERT_TRUE(queueDrained());
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].first.localizedDescription, QStringLiteral("Invalid image data"));
    EXPECT_EQ(recorder->errors[0].first.domain, RemoteImageLoader::errorDomain());
    EXPECT_EQ(recorder->errors[0].first.code, 0);
    EXPECT_EQ(recorder->errors[0].second, server.url("/broken.png"));
    EXPECT_TRUE(recorder->images.empty());
    EXPECT_EQ(view->image(), before);
    EXPECT_EQ(loader->cache()->count(), 0);
}

TEST_F(RemoteImageTest, APictureDeclaringAHugeSizeIsNoPictureAndTakesNoMemory)
{
    // A small PNG whose header declares 20000 x 14000 is refused before decoding. At 4 bytes a
    // pixel a full decode would need 20000 × 14000 × 4 = 1,120,000,000 bytes, while memory here
    // must grow by less than 64 MB.
    serve("/huge.png", testsupport::pngDeclaring(QSize(20000, 14000)));
    auto view = makeView<QVRemoteImageView>();
    const platform::Image before = platform::Image::imageWithData(blue);
    view->setImage(before);
    testsupport::ConsoleCapture console;
    testsupport::PeakMemory memory;
    view->setImageURL(server.url("/huge.png"));
    auto recorder = std::make_shared<Recorder>();
    loader->loadImageWithURL(server.url("/huge.png"), recorder, &Recorder::success, &Recorder::failure);
    ASSERT_TRUE(queueDrained());
    EXPECT_LT(memory.grownMB(), 64);
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].first.localizedDescription, QStringLiteral("Invalid image data"));
    EXPECT_TRUE(recorder->images.empty());
    EXPECT_EQ(view->image(), before);
    EXPECT_EQ(loader->cache()->count(), 0);
    // One warning for the one download both loads shared.
    const auto warnings = console.of(QStringLiteral("museum.platform.image"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].text.contains(QStringLiteral("20000 x 14000")));
}

// Refused for its shape or damaged: one warning for the download its loads
// shared, and nothing from the decoders' libraries.
TEST_F(RemoteImageTest, ARefusedPictureGivesOneWarningAndNoLibraryLines)
{
    // The second row is a 64 x 48 PNG cut 20 bytes short, standing for a damaged file. The first
    // row declares 1 x 999999, a shape refused as out of proportion.
    const QByteArray png = pngBytes(Qt::red, 64, 48);
    struct Row {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    const Row rows[] = {
        {"out of proportion", testsupport::pngDeclaring(QSize(1, 999999)), "out of proportion"},
        {"cut short", png.left(png.size() - 20), "damaged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own path from its index in the array, so the second row never meets a
        // reply or cache entry from the first.
        const QByteArray path = QByteArray("/refused-") + QByteArray::number(&row - rows) + ".png";
        serve(path, row.bytes);
        // Both captures are made per row, so the single console line and the empty standard error
        // belong to that row alone.
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        auto view = makeView<QVRemoteImageView>();
        view->setImageURL(server.url(QString::fromLatin1(path)));
        auto recorder = std::make_shared<Recorder>();
        loader->loadImageWithURL(server.url(QString::fromLatin1(path)), recorder, &Recorder::success,
                                 &Recorder::failure);
        ASSERT_TRUE(queueDrained());
        EXPECT_TRUE(view->image().isNull());
        ASSERT_EQ(recorder->errors.size(), 1u);
        EXPECT_EQ(recorder->errors[0].first.localizedDescription, QStringLiteral("Invalid image data"));
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_TRUE(console.lines()[0].text.contains(QLatin1String(row.says))) << console.lines()[0].text.toStdString();
        EXPECT_EQ(standardError.text(), QByteArray());
    }
}

// A bad picture is downloaded again by every view that shows it (failures
// are not kept) and by the server's own picture loads: one line for its
// address however often that is, naming the address, and none of Qt's.
TEST_F(RemoteImageTest, ABadPictureIsOneLineForItsAddressHoweverOftenItIsShown)
{
    const QString previous = DataManager::shareDataManager().serverAddress();
    // DataManager's picture paths are pointed at the test server here, and the previous address is
    // put back at the end.
    DataManager::shareDataManager().setServerAddress(server.url("/").toString());
    const QByteArray paths[] = {"museum/wide.gif", "museum/wide.bmp", "museum/cut.png"};
    serve("/museum/wide.gif", testsupport::gifDeclaring(QSize(8192, 4096)));
    serve("/museum/wide.bmp", testsupport::bmpDeclaring(QSize(8192, 4096)));
    serve("/museum/cut.png", red.left(red.size() - 20));
    testsupport::ConsoleCapture console;
    testsupport::StandardErrorCapture standardError;
    for (const QByteArray& path : paths) {
        // path.mid(7) drops the leading "museum/" before the path reaches DataManager. The request
        // counts and console lines below show that the built address includes it again.
        const QUrl url(DataManager::getImageURLWithPath(QString::fromLatin1(path.mid(7))));
        for (int screen = 0; screen < 3; ++screen) {
            auto view = makeView<QVRemoteImageView>();
            view->setImageURL(url);
            // Each view waits for the queue to drain before the next starts, so the three
            // downloads happen one after another.
            ASSERT_TRUE(queueDrained());
            EXPECT_TRUE(view->image().isNull());
        }
        // Two more loads through DataManager also fail with a null picture and ok false, giving 3
        // + 2 = 5 GETs of the path.
        for (int load = 0; load < 2; ++load) {
            bool called = false;
            DataRequestPtr request = DataManager::loadPicWithPath(QString::fromLatin1(path.mid(7)),
                                                                  [&](platform::Image picture, bool ok) {
                                                                      called = true;
                                                                      EXPECT_TRUE(picture.isNull());
                                                                      EXPECT_FALSE(ok);
                                                                  });
            request->startAsynchronous();
            ASSERT_TRUE(testsupport::waitFor([&] { return called; }));
        }
        // Asked for every time: nothing of it was kept.
        EXPECT_EQ(server.count("GET", "/" + path), 5) << path.constData();
    }
    const auto lines = console.lines();
    // There is one console line per path, in the order the paths were tried, however many times
    // each was fetched.
    ASSERT_EQ(lines.size(), std::size(paths));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].category, QStringLiteral("museum.platform.image"));
        EXPECT_TRUE(lines[i].text.contains(server.url("/" + QString::fromLatin1(paths[i])).toString()))
            << lines[i].text.toStdString();
    }
    EXPECT_EQ(standardError.text(), QByteArray());
    DataManager::shareDataManager().setServerAddress(previous);
}

// The screens may ask for any number of pictures of the largest allowed size
// (a JPEG of a few hundred bytes declaring 8192 x 4096): the pictures the
// views and the cache hold stay within the outside pictures' budget, and
// those beyond it fail as no picture.
TEST_F(RemoteImageTest, ManyPicturesOfTheLargestSizeStayWithinTheBudget)
{
    platform::PictureBudget& budget = platform::PictureBudget::shared();
    // The budget may already hold other pictures, so the checks below compare growth from this
    // starting point.
    const qint64 before = budget.held();
    budget.resetPeak();
    // A tiny JPEG declaring 8192 x 4096 would take 8192 × 4096 × 4 = 134,217,728 bytes at full
    // size. Each shown picture must be reduced to at most kShownPixels pixels.
    const QByteArray bomb = testsupport::jpegDeclaring(QSize(8192, 4096));
    testsupport::ConsoleCapture console;
    std::vector<std::shared_ptr<QVRemoteImageView>> views;
    for (int i = 0; i < 16; ++i) {
        const QByteArray path = "/large" + QByteArray::number(i) + ".jpg";
        serve(path, bomb);
        views.push_back(makeView<QVRemoteImageView>());
        views.back()->setImageURL(server.url(QString::fromLatin1(path)));
    }
    ASSERT_TRUE(queueDrained());
    QSet<qint64> counted;
    qint64 bytes = 0;
    int shown = 0;
    for (const auto& view : views) {
        const QImage pixels = view->image().qimage();
        if (pixels.isNull())
            continue;
        ++shown;
        EXPECT_LE(qint64(pixels.width()) * pixels.height(), platform::kShownPixels);
        // Views showing one decoded picture share its cacheKey, so each buffer's bytes are counted
        // once.
        if (!counted.contains(pixels.cacheKey())) {
            counted.insert(pixels.cacheKey());
            bytes += pixels.sizeInBytes();
        }
    }
    // Between 5 and 15 of the 16 pictures are shown. Each of the rest fails and leaves one
    // warning.
    EXPECT_GE(shown, 5);
    EXPECT_LT(shown, 16);
    EXPECT_LE(bytes, budget.limit());
    // What the budget holds beyond its start equals exactly the bytes of the distinct shown
    // pictures.
    EXPECT_EQ(budget.held() - before, bytes);
    EXPECT_LE(budget.peak(), budget.limit());
    EXPECT_EQ(int(console.of(QStringLiteral("museum.platform.image")).size()), 16 - shown);
    // Dropping the views and the cache must give all of it back.
    views.clear();
    loader->cache()->removeAllObjects();
    EXPECT_EQ(budget.held(), before);
}

// A picture takes at most half of what is left of the budget. Pictures only
// the cache still holds (their views have gone) make room for a new one,
// which then comes at its full size: the cache lets its least recently used
// go, and keeps those still shown.
TEST_F(RemoteImageTest, PicturesOnlyTheCacheHoldsMakeRoomForNewOnes)
{
    platform::PictureBudget& budget = platform::PictureBudget::shared();
    const qint64 before = budget.held();
    // Three pictures at the screen's size: the third finds room only once
    // the first, which no view shows any more, is let go. The cache's own
    // bound holds all three, so that only the budget lets one go.
    budget.setLimit(before + (qint64(36) << 20));
    loader->cache()->setTotalCostLimit(qint64(36) << 20);
    const QByteArray bomb = testsupport::jpegDeclaring(QSize(8192, 4096));
    // Every picture must arrive at shownSize of its declared size, not at a further reduced size.
    const QSize full = platform::shownSize(QSize(8192, 4096));
    const auto show = [&](const QByteArray& path) {
        serve(path, bomb);
        auto view = makeView<QVRemoteImageView>();
        view->setImageURL(server.url(QString::fromLatin1(path)));
        EXPECT_TRUE(queueDrained());
        EXPECT_EQ(view->image().qimage().size(), full) << path.constData();
        return view;
    };
    // The returned view is dropped at once, so only the cache holds "gone".
    show("/gone.jpg");
    const auto shown = show("/shown.jpg");
    EXPECT_EQ(loader->cache()->count(), 2);
    const auto fresh = show("/fresh.jpg");
    // "gone", held by no view, was let go to make room; "shown" is still in a view and stays.
    EXPECT_TRUE(loader->cache()->objectForKey(server.url("/gone.jpg")).isNull());
    EXPECT_FALSE(loader->cache()->objectForKey(server.url("/shown.jpg")).isNull());
    EXPECT_FALSE(loader->cache()->objectForKey(server.url("/fresh.jpg")).isNull());
    // Restores the shared limits for later tests. The failures above are EXPECTs, so this line
    // still runs after them.
    budget.setLimit(platform::kOutsidePicturesBudget);
    loader->cache()->setTotalCostLimit(RemoteImageCache::kDefaultCostLimit);
}

TEST_F(RemoteImageTest, NetworkFailureRemovesEveryLoadOfTheUrl)
{
    TestHttpServer::Reply drop;
    drop.drop = true;
    // The server drops the connection for this path without replying.
    server.setReply("/gone.png", drop);
    auto recorder = std::make_shared<Recorder>();
    loader->loadImageWithURL(server.url("/gone.png"), recorder, &Recorder::success, &Recorder::failure);
    loader->loadImageWithURL(server.url("/gone.png"), recorder, &Recorder::success, &Recorder::failure);
    ASSERT_TRUE(queueDrained());
    // A dropped connection fails both loads of the address, each with its own error, and serves no
    // picture.
    EXPECT_EQ(recorder->errors.size(), 2u);
    EXPECT_TRUE(recorder->images.empty());
}

TEST_F(RemoteImageTest, ADownloadCutShortDoesNotFailThePicturesWaitingBesideIt)
{
    // Every connection the network layer opens to one server is busy: five
    // held pictures and one whose body is cut. The last picture waits for a
    // connection and must not share the cut one's failure.
    std::vector<std::shared_ptr<Recorder>> held;
    // Five held pictures keep five connections busy. The cut reply takes the last of the
    // connections the comment above speaks of.
    for (int i = 0; i < 5; ++i) {
        const QByteArray path = "/held" + QByteArray::number(i) + ".png";
        serve(path, red, true);
        held.push_back(std::make_shared<Recorder>());
        loader->loadImageWithURL(server.url(QString::fromLatin1(path)), held.back(), &Recorder::success,
                                 &Recorder::failure);
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 5; }));
    TestHttpServer::Reply cut;
    cut.body = red;
    cut.truncate = true;
    server.setReply("/cut.png", cut);
    auto cutRecorder = std::make_shared<Recorder>();
    auto late = std::make_shared<Recorder>();
    loader->loadImageWithURL(server.url("/cut.png"), cutRecorder, &Recorder::success, &Recorder::failure);
    loader->loadImageWithURL(server.url("/b.png"), late, &Recorder::success, &Recorder::failure);
    // Waits until both the cut load and the late one have ended, each with either a picture or an
    // error.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return !(cutRecorder->errors.empty() && cutRecorder->images.empty()) &&
               !(late->errors.empty() && late->images.empty());
    }));
    EXPECT_TRUE(late->errors.empty());
    ASSERT_EQ(late->images.size(), 1u);
    EXPECT_EQ(late->images.front().first, platform::Image::imageWithData(blue));
    // An answer that had begun is never asked for again.
    EXPECT_EQ(server.count("GET", "/cut.png"), 1);
    // b was fetched exactly once: the late load neither failed with the cut one nor needed a
    // retry.
    EXPECT_EQ(server.count("GET", "/b.png"), 1);
    // Held replies are released only now, and the queue must then empty.
    server.release();
    ASSERT_TRUE(queueDrained());
}

// A download gives up after the loader's time-out of quiet, counted on real
// time as every transfer's (service/TransferWatchdog.h): the virtual clock
// running far ahead does not end a picture on its way.
TEST_F(RemoteImageTest, DownloadTimesOutAfterItsIdleTimeOnRealTime)
{
    testsupport::VirtualClock clock;
    serve("/slow.png", red, true);
    auto recorder = std::make_shared<Recorder>();
    loader->loadImageWithURL(server.url("/slow.png"), recorder, &Recorder::success, &Recorder::failure);
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));
    ASSERT_EQ(loader->connections().size(), 1u);
    // The held load has a live network connection carrying the loader's 60 s time-out.
    ASSERT_TRUE(loader->connections()[0]->connection());
    EXPECT_DOUBLE_EQ(loader->connections()[0]->connection()->timeout(), 60.0);
    // The virtual clock goes 600 s ahead, ten times the time-out, yet the load must neither fail
    // nor leave the queue.
    clock.advance(600);
    // 50 ms of real time in which a time-out, had the virtual clock started one, would be
    // delivered.
    testsupport::waitFor([] { return false; }, 50); // an end, if any, has its chance
    EXPECT_TRUE(recorder->errors.empty());
    EXPECT_EQ(loader->connections().size(), 1u);
    loader->cancelLoadingURL(server.url("/slow.png"));

    const double timeout = 0.3;
    // With a 0.3 s time-out the held reply must fail no sooner than 300 ms of real time, as a
    // QNetworkReply timeout with its own message, and leave the queue.
    RemoteImageLoaderTestApi::setLoadingTimeout(*loader, timeout);
    QElapsedTimer elapsed;
    elapsed.start();
    loader->loadImageWithURL(server.url("/slow.png"), recorder, &Recorder::success, &Recorder::failure);
    ASSERT_TRUE(testsupport::waitFor([&] { return !recorder->errors.empty(); }));
    EXPECT_GE(elapsed.elapsed(), qint64(timeout * 1000));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].first.code, int(QNetworkReply::TimeoutError));
    EXPECT_EQ(recorder->errors[0].first.localizedDescription, QStringLiteral("The request timed out"));
    EXPECT_TRUE(loader->connections().empty());
}

TEST_F(RemoteImageTest, SpinnerTurnsWhileWaitingAndStopsOnArrival)
{
    serve("/a.png", red, true);
    // A plain RemoteImageView turns its style-2 spinner while it waits, centred at (50, 40) in the
    // 100 x 80 view. After a resize to 60 x 30 the spinner is recentred at (30, 15).
    auto view = makeView<RemoteImageView>();
    view->setImageURL(server.url("/a.png"));
    auto spinner = view->activityView();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->superview(), view.get());
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_EQ(spinner->activityIndicatorViewStyle(), 2);
    EXPECT_EQ(spinner->center(), QPointF(50, 40));
    view->setFrame(QRectF(0, 0, 60, 30));
    view->layoutIfNeeded();
    EXPECT_EQ(spinner->center(), QPointF(30, 15));

    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));
    server.release();
    ASSERT_TRUE(queueDrained());
    // When the picture arrives, the spinner stops and hides.
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(view->image(), platform::Image::imageWithData(red));

    // Style 0 removes the spinner from the view altogether.
    view->setActivityIndicatorStyle(0);
    EXPECT_FALSE(view->activityView());
    EXPECT_EQ(spinner->superview(), nullptr);
}

TEST_F(RemoteImageTest, NoUrlCompletesAtOnceWithNoPicture)
{
    auto view = makeView<RemoteImageView>();
    // An empty address queues no connection, shows no spinner and leaves the view without a
    // picture.
    view->setImageURL(QUrl());
    EXPECT_FALSE(view->activityView());
    EXPECT_TRUE(loader->connections().empty());
    EXPECT_TRUE(view->image().isNull());
}

TEST_F(RemoteImageTest, OrdinaryImageViewOnlyFillsTheCache)
{
    serve("/a.png", red, true);
    auto view = std::make_shared<platform::ImageView>(QRectF(0, 0, 10, 10));
    // The free functions setImageURL and imageURL work on a plain ImageView. The download fills
    // the cache and clears the stored address, but the view's own picture stays empty.
    setImageURL(view, server.url("/a.png"));
    EXPECT_EQ(imageURL(view.get()), server.url("/a.png"));
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));
    server.release();
    ASSERT_TRUE(queueDrained());
    EXPECT_TRUE(view->image().isNull());
    EXPECT_FALSE(loader->cache()->objectForKey(server.url("/a.png")).isNull());
    EXPECT_TRUE(imageURL(view.get()).isEmpty());
}

TEST_F(RemoteImageTest, CacheHitOfTheLoaderAnswersOnTheMainQueue)
{
    loader->cache()->setObject(platform::Image::imageWithData(red), server.url("/a.png"));
    auto recorder = std::make_shared<Recorder>();
    // This load passes no failure function. Even a cache hit answers later on the main queue,
    // never inside the call, and needs no connection.
    loader->loadImageWithURL(server.url("/a.png"), recorder, &Recorder::success);
    EXPECT_TRUE(recorder->images.empty()); // not before the caller returns
    ASSERT_TRUE(testsupport::waitFor([&] { return recorder->images.size() == 1; }));
    EXPECT_EQ(recorder->images[0].second, server.url("/a.png"));
    EXPECT_TRUE(loader->connections().empty());
}

TEST_F(RemoteImageTest, CancelOperationsRemoveOrKeepLoads)
{
    serve("/a.png", red, true);
    serve("/b.png", blue, true);
    auto r1 = std::make_shared<Recorder>();
    auto r2 = std::make_shared<Recorder>();
    loader->loadImageWithURL(server.url("/a.png"), r1, &Recorder::success);
    loader->loadImageWithURL(server.url("/b.png"), r1, &Recorder::success);
    loader->loadImageWithURL(server.url("/a.png"), r2, &Recorder::success);
    // r1 asked for a and then b, and r2 asked for a. URLForTarget gives r1's newest address, b,
    // whether or not its action is named, and nothing for a null action.
    EXPECT_EQ(loader->URLForTarget(r1.get()), server.url("/b.png"));
    EXPECT_EQ(loader->URLForTarget(r1.get(), &Recorder::success), server.url("/b.png"));
    EXPECT_TRUE(loader->URLForTarget(r1.get(), nullptr).isEmpty());

    // Cancelling a for r1 alone removes that load. Cancelling for r2 only marks r2's load
    // cancelled. Cancelling a for every target removes it, which leaves b.
    loader->cancelLoadingURL(server.url("/a.png"), r1.get());
    EXPECT_EQ(loader->connections().size(), 2u);
    loader->cancelLoadingImagesForTarget(r2.get());
    EXPECT_EQ(loader->connections().size(), 2u); // kept, cancelled
    loader->cancelLoadingURL(server.url("/a.png"));
    ASSERT_EQ(loader->connections().size(), 1u);
    EXPECT_EQ(loader->connections()[0]->URL(), server.url("/b.png"));
}

TEST_F(RemoteImageTest, PictureOfTheDemoMuseum)
{
    museumserver::MuseumServer museum;
    ASSERT_TRUE(museum.start()) << museum.error().toStdString();
    const QString previous = DataManager::shareDataManager().serverAddress();
    // DataManager is pointed at the demo museum here, and its address is restored at the end.
    DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    auto view = makeView<QVRemoteImageView>();
    loader->cancelLoadingImagesForTarget(view.get());
    view->setImageURL(QUrl(DataManager::getImageURLWithPath(QStringLiteral("upload/community/group-1.jpg"))));
    EXPECT_TRUE(queueDrained());
    EXPECT_FALSE(view->image().isNull());
    // A downloaded picture leaves firstUseCache false.
    EXPECT_TRUE(view->firstUseCache() == false);
    DataManager::shareDataManager().setServerAddress(previous);
    Transfer::closeIdleConnections();
    museum.stop();
}

// The image views of a screen that went away while their pictures were on
// the way: cancelled, they are freed at once, and whatever the server then
// does, none is served and the next pass clears the queue.
TEST_F(RemoteImageTest, CancelledLoadsLetTheirViewsGo)
{
    museumserver::MuseumServer museum;
    ASSERT_TRUE(museum.start()) << museum.error().toStdString();
    const QString previous = DataManager::shareDataManager().serverAddress();
    DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    const QString path = QStringLiteral("upload/community/group-1.jpg");
    const QUrl faulty(DataManager::getImageURLWithPath(path));
    const QUrl healthy(DataManager::getImageURLWithPath(QStringLiteral("upload/community/group-2.jpg")));
    struct Row {
        const char* name;
        museumserver::Fault fault;
    };
    // Each fault is set on the faulty picture's path: a 400 ms delay, a dropped connection and a
    // malformed reply.
    const Row rows[] = {{"delay", museumserver::Fault::delay(400)},
                        {"drop", museumserver::Fault::drop()},
                        {"malformed", museumserver::Fault::malformed()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.setFault(QStringLiteral("museum/") + path, row.fault);
        museum.clearRequests();
        // Weak pointers let the test see that nothing else keeps the views once the block below
        // ends.
        std::vector<std::weak_ptr<QVRemoteImageView>> views;
        {
            std::vector<std::shared_ptr<QVRemoteImageView>> screen;
            for (int i = 0; i < 50; ++i) {
                screen.push_back(makeView<QVRemoteImageView>());
                screen.back()->setImageURL(faulty);
                views.push_back(screen.back());
            }
            // Cancelling waits until at least one request has reached the museum, so the loads are
            // in flight.
            ASSERT_TRUE(testsupport::waitFor([&] { return !museum.requests().empty(); }));
            for (const auto& view : screen)
                loader->cancelLoadingImagesForTarget(view.get());
        }
        // Cancelled loads must not keep their views alive.
        for (const auto& view : views)
            EXPECT_TRUE(view.expired());

        // With the fault cleared, a load of another picture must still drain the queue. Nothing
        // from the faulty address may be cached.
        museum.clearFault(QStringLiteral("museum/") + path);
        auto next = makeView<QVRemoteImageView>();
        next->setImageURL(healthy);
        ASSERT_TRUE(queueDrained());
        EXPECT_FALSE(next->image().isNull());
        EXPECT_TRUE(loader->cache()->objectForKey(faulty).isNull());
        loader->cache()->removeAllObjects();
    }
    DataManager::shareDataManager().setServerAddress(previous);
    Transfer::closeIdleConnections();
    museum.stop();
}

} // namespace

namespace {

TEST_F(RemoteImageTest, PictureOfTheResourcesFolderComesFromThereNotTheCache)
{
    // A local file under the resources folder is queued already marked in-cache. It is served with
    // the same picture that Image::named gives for that path, is not added to the remote cache and
    // sends the server nothing.
    const QUrl url = QUrl::fromLocalFile(platform::Image::resourcesDir() + "/images/order_arrow.png");
    auto recorder = std::make_shared<Recorder>();
    loader->loadImageWithURL(url, recorder, &Recorder::success, &Recorder::failure);
    ASSERT_EQ(loader->connections().size(), 1u);
    EXPECT_TRUE(loader->connections()[0]->isInCache());
    ASSERT_TRUE(queueDrained());
    ASSERT_EQ(recorder->images.size(), 1u);
    EXPECT_EQ(recorder->images[0].first, platform::Image::named("images/order_arrow.png"));
    EXPECT_EQ(loader->cache()->count(), 0);
    EXPECT_EQ(server.total(), 0);
}

} // namespace
