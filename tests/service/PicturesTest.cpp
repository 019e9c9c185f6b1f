// Picture addresses, picture loads and uploads.
#include "DemoMuseumFixture.h"
#include "ServiceTestSupport.h"

#include "ConsoleCapture.h"
#include "MuseumServer.h"
#include "PictureBombs.h"
#include "model/PostItem.h"
#include "platform/ShareService.h"
#include "service/DataDownloadCache.h"

#include "service/Transfer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>

#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

QByteArray encoded(QColor colour, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A one-pixel GIF.
QByteArray gifBytes()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                      35);
}

// Keeps the outside pictures' decoding thread busy until released, so that
// a test sees what happens while a picture waits to be decoded.
class DecodingHeld {
public:
    DecodingHeld()
    {
        platform::pictureDecodingPool().start([state = state_] {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->changed.wait(lock, [&] { return state->released; });
        });
    }
    ~DecodingHeld() { release(); }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            state_->released = true;
        }
        state_->changed.notify_all();
    }
    // Releases the thread and delivers what it handed to the main thread.
    static void finish(DecodingHeld& held)
    {
        held.release();
        platform::pictureDecodingPool().waitForDone();
        QCoreApplication::sendPostedEvents();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class PicturesTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        DataManager::shareDataManager().setServerAddress(server.url(QStringLiteral("/")).toString());
    }

    void serve(const QByteArray& path, const QByteArray& body, int status = 200)
    {
        TestHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        server.setReply(path, reply);
    }
};

TEST_F(PicturesTest, Addresses)
{
    const QString base = server.url(QStringLiteral("/")).toString();
    EXPECT_TRUE(DataManager::getImageURLWithPath(QString()).isNull());
    EXPECT_EQ(DataManager::getImageURLWithPath(QStringLiteral("a/b.jpg")), base + QStringLiteral("museum/a/b.jpg"));
    EXPECT_EQ(DataManager::getMovieURLWithPath(QStringLiteral("film/1.mp4")), base + QStringLiteral("museum/film/1.mp4"));
}

TEST_F(PicturesTest, OnePictureDecodesOrFails)
{
    serve("/museum/a/b.png", encoded(Qt::red, 7, 5, "PNG"));
    serve("/museum/a/text.png", "not a picture");
    struct Result {
        int calls = 0;
        platform::Image picture;
        bool ok = false;
    };
    const auto load = [](const QString& path, Result& result) {
        DataRequestPtr request = DataManager::loadPicWithPath(path, [&result](platform::Image picture, bool ok) {
            ++result.calls;
            result.picture = picture;
            result.ok = ok;
        });
        EXPECT_TRUE(request->cache());
        EXPECT_EQ(request->hud()->mode(), platform::ProgressHUD::Indeterminate);
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return result.calls > 0; }));
    };

    Result good;
    load(QStringLiteral("a/b.png"), good);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.picture.qimage().size(), QSize(7, 5));

    Result bad;
    load(QStringLiteral("a/text.png"), bad);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.picture.isNull());

    Result missing;
    load(QStringLiteral("a/none.png"), missing);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.calls, 1);
}

// A stored picture damaged on the disk without its length changing was
// taken for the server's as long as it was kept: no picture, no request and
// no line. It is dropped with one line and the server asked again, and the
// server's picture is shown and kept in its place.
TEST_F(PicturesTest, AStoredPictureThatNoLongerDecodesIsAskedForAgain)
{
    const QByteArray png = encoded(Qt::red, 40, 30, "PNG");
    serve("/museum/kept.png", png);
    const QUrl url = server.url(QStringLiteral("/museum/kept.png"));
    const auto load = [&] {
        std::optional<std::pair<platform::Image, bool>> result;
        DataRequestPtr request = DataManager::loadPicWithPath(
            QStringLiteral("kept.png"), [&](platform::Image picture, bool ok) { result.emplace(picture, ok); });
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return result.has_value(); }));
        return result.value_or(std::pair<platform::Image, bool>());
    };
    QRandomGenerator random(7);
    const auto noise = [&](qsizetype length) {
        QByteArray bytes(length, '\0');
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        return bytes;
    };
    QByteArray flipped = png;
    flipped[flipped.indexOf("IDAT") + 10] = char(flipped[flipped.indexOf("IDAT") + 10] ^ 0x5a);
    const struct {
        const char* name;
        QByteArray stored;
    } rows[] = {
        {"zeroed", QByteArray(png.size(), '\0')},
        {"random bytes", noise(png.size())},
        {"a byte of its pixels changed", flipped},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QVDataManager::clearCache();
        const int asked = server.count("GET", "/museum/kept.png");
        ASSERT_TRUE(load().second);
        const QString stored = DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(url);
        ASSERT_FALSE(stored.isEmpty());
        ASSERT_EQ(row.stored.size(), png.size());
        ASSERT_TRUE(testsupport::writeFile(stored, row.stored));

        testsupport::ConsoleCapture console;
        const auto [picture, ok] = load();
        EXPECT_TRUE(ok);
        EXPECT_EQ(picture.qimage().size(), QSize(40, 30));
        EXPECT_EQ(picture.qimage().pixelColor(20, 15), QColor(Qt::red));
        EXPECT_EQ(server.count("GET", "/museum/kept.png"), asked + 2);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(console.lines()[0].category, QStringLiteral("museum.request.cache"));
        EXPECT_TRUE(console.lines()[0].text.contains(url.toString())) << console.lines()[0].text.toStdString();

        // The server's picture is what is kept now.
        EXPECT_TRUE(load().second);
        EXPECT_EQ(server.count("GET", "/museum/kept.png"), asked + 2);
    }
}

TEST_F(PicturesTest, ListKeepsOrderSkipsNonPicturesAndKeepsGifBytes)
{
    serve("/museum/p/1.png", encoded(Qt::red, 3, 2, "PNG"));
    serve("/museum/p/2.GIF", gifBytes());
    serve("/museum/p/3.jpg", "<html>no</html>");
    serve("/museum/p/4.jpg", encoded(Qt::blue, 4, 4, "JPEG"));
    int calls = 0;
    QList<DataManager::LoadedPicture> pictures;
    bool ok = false;
    DataQueuePtr queue = DataManager::loadPicsWithPaths(
        {QStringLiteral("p/1.png"), QStringLiteral("p/2.GIF"), QStringLiteral("p/3.jpg"), QStringLiteral("p/4.jpg")},
        [&](QList<DataManager::LoadedPicture> list, bool done) {
            ++calls;
            pictures = list;
            ok = done;
        });
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->hud()->mode(), platform::ProgressHUD::AnnularDeterminate);
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    EXPECT_TRUE(ok);
    ASSERT_EQ(pictures.size(), 3);
    ASSERT_TRUE(std::holds_alternative<platform::Image>(pictures[0]));
    EXPECT_EQ(std::get<platform::Image>(pictures[0]).qimage().size(), QSize(3, 2));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(pictures[1]));
    EXPECT_EQ(std::get<QByteArray>(pictures[1]), gifBytes());
    ASSERT_TRUE(std::holds_alternative<platform::Image>(pictures[2]));
    EXPECT_EQ(std::get<platform::Image>(pictures[2]).qimage().size(), QSize(4, 4));
}

// A batch's pictures come through the download cache as one picture does.
// A stored picture damaged on the disk without its length changing (zeroed)
// was left out of the page, with no request and one line at most, for as
// long as it was kept: it is dropped with one line and its server asked
// again, whether the cache answered the whole batch (inside go) or a part
// of it, and the page shows every picture. The server's picture is what is
// kept then.
TEST_F(PicturesTest, AStoredPictureOfABatchThatNoLongerDecodesIsAskedForAgain)
{
    const QByteArray pictures[] = {encoded(Qt::red, 3, 2, "PNG"), encoded(Qt::blue, 40, 30, "PNG"),
                                   encoded(Qt::green, 5, 1, "PNG")};
    const QStringList paths{QStringLiteral("b/1.png"), QStringLiteral("b/2.png"), QStringLiteral("b/3.png")};
    for (int i = 0; i < 3; ++i) {
        serve(("/museum/" + paths[i]).toLatin1(), pictures[i]);
    }
    const auto urlOf = [&](int i) { return server.url(QStringLiteral("/museum/") + paths[i]); };
    const auto asked = [&](int i) { return server.count("GET", ("/museum/" + paths[i]).toLatin1()); };
    struct Outcome {
        QList<DataManager::LoadedPicture> pictures;
        bool ok = false;
        bool fromTheDisk = false;
    };
    const auto load = [&] {
        std::optional<Outcome> outcome;
        DataQueuePtr queue;
        queue = DataManager::loadPicsWithPaths(paths, [&](QList<DataManager::LoadedPicture> list, bool ok) {
            outcome = Outcome{list, ok, queue->useCache()};
        });
        queue->setCache(true);
        queue->go();
        EXPECT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(Outcome());
    };
    const struct {
        const char* name;
        bool othersStored; // else the third is asked for too: the batch runs
    } rows[] = {
        {"the download cache answers the whole batch", true},
        {"the download cache answers a part of it", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QVDataManager::clearCache();
        ASSERT_EQ(load().pictures.size(), 3);
        const QString stored = DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(urlOf(1));
        ASSERT_FALSE(stored.isEmpty());
        ASSERT_TRUE(testsupport::writeFile(stored, QByteArray(pictures[1].size(), '\0')));
        if (!row.othersStored) {
            DataDownloadCache::sharedCache()->removeCachedDataForURL(urlOf(2));
        }
        const int before[] = {asked(0), asked(1), asked(2)};

        testsupport::ConsoleCapture console;
        const Outcome again = load();
        EXPECT_TRUE(again.ok);
        EXPECT_FALSE(again.fromTheDisk);
        ASSERT_EQ(again.pictures.size(), 3);
        const QSize sizes[] = {{3, 2}, {40, 30}, {5, 1}};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::holds_alternative<platform::Image>(again.pictures[i]));
            EXPECT_EQ(std::get<platform::Image>(again.pictures[i]).qimage().size(), sizes[i]);
        }
        EXPECT_EQ(std::get<platform::Image>(again.pictures[1]).qimage().pixelColor(20, 15), QColor(Qt::blue));
        EXPECT_EQ(asked(0), before[0]);
        EXPECT_EQ(asked(1), before[1] + 1);
        EXPECT_EQ(asked(2), before[2] + (row.othersStored ? 0 : 1));
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, QStringLiteral("museum.request.cache"));
        EXPECT_TRUE(lines[0].text.contains(urlOf(1).toString())) << lines[0].text.toStdString();

        // The server's picture is kept: the disk answers the whole batch.
        const Outcome kept = load();
        EXPECT_EQ(kept.pictures.size(), 3);
        EXPECT_TRUE(kept.fromTheDisk);
        EXPECT_EQ(asked(1), before[1] + 1);
    }
}

// A picture of the server's that does not decode is left out of the batch
// with one line for its address, and is not kept to be taken for a picture
// next time: the next batch asks for it again. The batch's other pictures
// are kept and shown.
TEST_F(PicturesTest, AServersPictureOfABatchThatDoesNotDecodeIsNotKept)
{
    const QByteArray png = encoded(Qt::red, 40, 30, "PNG");
    QByteArray damaged = png;
    damaged[damaged.indexOf("IDAT") + 10] = char(damaged[damaged.indexOf("IDAT") + 10] ^ 0x5a);
    serve("/museum/s/good.png", encoded(Qt::blue, 4, 4, "PNG"));
    serve("/museum/s/damaged.png", damaged);
    const QStringList paths{QStringLiteral("s/good.png"), QStringLiteral("s/damaged.png")};
    const QUrl bad = server.url(QStringLiteral("/museum/s/damaged.png"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first" : "again");
        testsupport::ConsoleCapture console;
        std::optional<std::pair<QList<DataManager::LoadedPicture>, bool>> outcome;
        DataQueuePtr queue = DataManager::loadPicsWithPaths(
            paths, [&](QList<DataManager::LoadedPicture> list, bool ok) { outcome.emplace(list, ok); });
        queue->setCache(true);
        queue->go();
        ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }));
        EXPECT_TRUE(outcome->second);
        ASSERT_EQ(outcome->first.size(), 1);
        EXPECT_EQ(std::get<platform::Image>(outcome->first[0]).qimage().size(), QSize(4, 4));
        EXPECT_TRUE(DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(bad).isEmpty());
        EXPECT_FALSE(DataDownloadCache::sharedCache()
                         ->pathToCachedResponseDataForURL(server.url(QStringLiteral("/museum/s/good.png")))
                         .isEmpty());
        EXPECT_EQ(server.count("GET", "/museum/s/damaged.png"), round + 1);
        EXPECT_EQ(server.count("GET", "/museum/s/good.png"), 1);
        // Once for the address in the run.
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), round == 0 ? 1u : 0u);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].category, QStringLiteral("museum.platform.image"));
            EXPECT_TRUE(lines[0].text.contains(bad.toString())) << lines[0].text.toStdString();
        }
    }
}

// The picture is decoded on the pictures' own thread while the request still
// runs, and handed over on the main thread; a request cancelled meanwhile
// reports its cancellation at once and no picture later. Both the network's
// answer (the first round) and the download cache's go this way.
TEST_F(PicturesTest, OnePictureIsDecodedOffTheMainThreadAndACancelDeliversNothing)
{
    serve("/museum/a/b.png", encoded(Qt::red, 7, 5, "PNG"));
    for (const bool cancel : {true, false, true, false}) {
        SCOPED_TRACE(cancel ? "cancelled while decoding" : "delivered");
        int calls = 0;
        platform::Image picture;
        bool ok = false;
        QThread* thread = nullptr;
        DecodingHeld held;
        DataRequestPtr request =
            DataManager::loadPicWithPath(QStringLiteral("a/b.png"), [&](platform::Image arrived, bool done) {
                ++calls;
                picture = arrived;
                ok = done;
                thread = QThread::currentThread();
            });
        request->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return request->complete(); }));
        // The answer is in; its picture waits for the decoding thread.
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(request->isExecuting());
        if (cancel) {
            request->cancel();
            EXPECT_EQ(calls, 1);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(messages().empty());
            DecodingHeld::finish(held);
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(picture.isNull());
            continue;
        }
        held.release();
        ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        EXPECT_TRUE(ok);
        EXPECT_EQ(picture.qimage().size(), QSize(7, 5));
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
        EXPECT_TRUE(request->isFinished());
        EXPECT_EQ(calls, 1);
    }
}

// A batch's pictures are decoded in one go off the main thread, in their
// order, also for a batch the download cache answers inside go (from the
// second round). Cancelled while its pictures are decoded, the batch reports
// one failure and nothing more.
TEST_F(PicturesTest, AListIsDecodedOffTheMainThreadInOrderAndACancelDeliversNothing)
{
    serve("/museum/p/1.png", encoded(Qt::red, 3, 2, "PNG"));
    serve("/museum/p/2.jpg", encoded(Qt::blue, 4, 4, "JPEG"));
    serve("/museum/p/3.png", encoded(Qt::green, 5, 1, "PNG"));
    const QStringList paths{QStringLiteral("p/1.png"), QStringLiteral("p/2.jpg"), QStringLiteral("p/3.png")};
    for (const bool cancel : {true, false, true, false}) {
        SCOPED_TRACE(cancel ? "cancelled while decoding" : "delivered");
        std::vector<bool> outcomes;
        QList<DataManager::LoadedPicture> pictures;
        DecodingHeld held;
        DataQueuePtr queue =
            DataManager::loadPicsWithPaths(paths, [&](QList<DataManager::LoadedPicture> list, bool done) {
                outcomes.push_back(done);
                pictures = list;
            });
        queue->setCache(true);
        queue->go();
        // Every answer is in (from the network in a while, from the cache
        // inside go); the pictures wait for the decoding thread.
        ASSERT_TRUE(testsupport::waitFor([&] {
            return queue->useCache() || std::all_of(queue->requests().begin(), queue->requests().end(),
                                                    [](const DataRequestPtr& request) { return request->complete(); });
        }));
        EXPECT_TRUE(outcomes.empty());
        EXPECT_TRUE(queue->isRunning());
        if (cancel) {
            queue->cancelAllOperations();
            EXPECT_EQ(outcomes, std::vector<bool>{false});
            EXPECT_TRUE(messages().empty());
            DecodingHeld::finish(held);
            EXPECT_EQ(outcomes, std::vector<bool>{false});
            EXPECT_TRUE(pictures.isEmpty());
            continue;
        }
        held.release();
        ASSERT_TRUE(testsupport::waitFor([&] { return !outcomes.empty(); }));
        EXPECT_EQ(outcomes, std::vector<bool>{true});
        ASSERT_EQ(pictures.size(), 3);
        const QSize sizes[] = {{3, 2}, {4, 4}, {5, 1}};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::holds_alternative<platform::Image>(pictures[i]));
            EXPECT_EQ(std::get<platform::Image>(pictures[i]).qimage().size(), sizes[i]);
        }
        EXPECT_FALSE(queue->isRunning());
    }
}

TEST_F(PicturesTest, EmptyListFailsAtOnce)
{
    int calls = 0;
    bool ok = true;
    EXPECT_FALSE(DataManager::loadPicsWithPaths({}, [&](QList<DataManager::LoadedPicture> list, bool done) {
        ++calls;
        ok = done;
        EXPECT_TRUE(list.isEmpty());
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
}

TEST_F(PicturesTest, SizesOfTheFirstPictureOfEachPost)
{
    serve("/museum/w/1.png", encoded(Qt::red, 30, 20, "PNG"));
    serve("/museum/w/2.jpg", encoded(Qt::blue, 11, 17, "JPEG"));
    const auto post = [](QStringList paths) {
        auto item = std::make_shared<PostItem>();
        item->setPicPaths(paths);
        return item;
    };
    int calls = 0;
    QList<QVariantMap> entries;
    bool ok = false;
    DataManager::loadPicsWithPosts({post({QStringLiteral("w/1.png"), QStringLiteral("w/ignored.png")}), post({}),
                                    post({QStringLiteral("w/2.jpg")}), nullptr},
                                   [&](QList<QVariantMap> list, bool done) {
                                       ++calls;
                                       entries = list;
                                       ok = done;
                                   });
    ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    EXPECT_TRUE(ok);
    ASSERT_EQ(entries.size(), 2);
    QMap<QString, QSizeF> byUrl;
    for (const QVariantMap& entry : entries) {
        byUrl.insert(entry.value("imageUrl").toString(), entry.value("imageSize").toSizeF());
    }
    EXPECT_EQ(byUrl.value("/museum/w/1.png"), QSizeF(30, 20));
    EXPECT_EQ(byUrl.value("/museum/w/2.jpg"), QSizeF(11, 17));
    EXPECT_EQ(calls, 1);
}

TEST_F(PicturesTest, PostsWithoutPicturesAnswerAtOnce)
{
    int calls = 0;
    DataManager::loadPicsWithPosts({std::make_shared<PostItem>()}, [&](QList<QVariantMap> list, bool ok) {
        ++calls;
        EXPECT_TRUE(list.isEmpty());
        EXPECT_TRUE(ok);
    });
    EXPECT_EQ(calls, 1);
}

// Nothing to upload: no request at all.
TEST_F(PicturesTest, EmptyUploadBatchSucceedsWithNoPaths)
{
    int calls = 0;
    bool ok = false;
    DataManager::postPics({}, [&](QStringList p, bool done) {
        ++calls;
        ok = done;
        EXPECT_TRUE(p.isEmpty());
    })->go();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(server.total(), 0);
}

class ShareTest : public PicturesTest {
protected:
    void SetUp() override
    {
        PicturesTest::SetUp();
        platform::ShareService::shared().resetForTesting();
        anchor = std::make_shared<platform::View>(QRectF(100, 100, 40, 40));
        window->addSubview(anchor);
    }
    void TearDown() override
    {
        platform::ShareService::shared().resetForTesting();
        PicturesTest::TearDown();
    }
    std::vector<QString> labels() const
    {
        std::vector<QString> texts;
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(window.get())) {
            if (hud->mode() == platform::ProgressHUD::Text && hud->isShowing()) {
                texts.push_back(hud->labelText());
            }
        }
        return texts;
    }
    std::shared_ptr<platform::View> anchor;
};

TEST_F(ShareTest, SharesTitleTextAndPictureAddress)
{
    auto& service = platform::ShareService::shared();
    service.registerApp(QStringLiteral("app"));
    service.connectSinaWeibo(QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("http://example.org/"));
    DataManager::shareWithTitle(QStringLiteral("化石"), QStringLiteral("看到了恐龙"), QStringLiteral("a/b.jpg"), anchor);
    ASSERT_TRUE(service.isShareViewVisible());
    service.chooseService(platform::ShareType::SinaWeibo);
    ASSERT_EQ(service.records().size(), 1u);
    const platform::ShareContent& sent = service.records()[0].content;
    EXPECT_EQ(sent.title, QStringLiteral("化石"));
    EXPECT_EQ(sent.content, QStringLiteral("看到了恐龙"));
    EXPECT_EQ(sent.imageUrl, DataManager::getImageURLWithPath(QStringLiteral("a/b.jpg")));
    EXPECT_TRUE(sent.url.isEmpty());
    EXPECT_EQ(sent.mediaType, 2);
    const auto shown = labels();
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("发表成功")), shown.end());
    clock.advance(2.5);
    EXPECT_TRUE(labels().empty());
}

TEST_F(ShareTest, FailureWithoutServicesAndNoPicture)
{
    DataManager::shareWithTitle(QStringLiteral("t"), QStringLiteral("c"), QString(), anchor);
    EXPECT_EQ(labels(), std::vector<QString>{QStringLiteral("发布失败, 请稍后再试")});
}

class UploadTest : public DemoMuseumTest {
protected:
    static platform::PictureToSend picture(QColor colour)
    {
        QImage image(9, 9, QImage::Format_RGB32);
        image.fill(colour);
        return testsupport::toSend(platform::Image::fromQImage(image));
    }
};

// A picture whose JPEG at full quality would pass what an upload may take
// is made smaller as it is made to be sent, at the same proportions, and
// the JPEG of that goes out within the bound, is stored as it was made and
// is shown back at its size: the guide fetches it as it fetches any picture
// of the server's. Made, it holds no more than the smaller picture and two
// JPEGs within the bound. One of which no JPEG within its bound could be
// made (here a bound below any JPEG's headers), or whose JPEG passes the
// upload's bound (made with a looser one), is refused before any body is
// made: nothing goes out, and the upload fails with its own message and
// one line naming the bound, not with the network error of a request that
// was never made. Of a post's pictures none goes out, also those before it.
// One that the museum refuses (its file lost on the way in) shows the
// museum's own message, alone; in a post the upload fails with its own
// message and gives the paths of the post's other pictures, each stored.
TEST_F(UploadTest, APicturePastTheBoundIsSentSmallerWithinWhatTheGuideReads)
{
    struct Way {
        const char* label;
        std::function<void(const platform::PictureToSend&, std::function<void(QStringList, bool)>)> post;
        int others; // pictures posted with it
        QString refused; // the message where the museum refuses one
    };
    const Way ways[] = {
        {"OnePicture",
         [](const platform::PictureToSend& sent, std::function<void(QStringList, bool)> done) {
             DataManager::postPic(sent, [done](QString path, bool ok) {
                 done(path.isNull() ? QStringList() : QStringList{path}, ok);
             })->startAsynchronous();
         },
         0, QStringLiteral("没有收到图片")},
        {"APostsPictures",
         [](const platform::PictureToSend& sent, std::function<void(QStringList, bool)> done) {
             DataManager::postPics({picture(Qt::red), sent, picture(Qt::blue)}, done)->go();
         },
         2, QStringLiteral("图片上传失败")},
    };
    const qint64 bound = DataManager::uploadLimit();
    enum class Outcome { Sent, RefusedByTheGuide, RefusedByTheMuseum };
    struct Case {
        const char* label;
        platform::Image picture;
        qint64 madeWithin; // the bound it is made with
        Outcome outcome;
    };
    const Case cases[] = {
        // 30 MB as it is, past a request's body too.
        {"ASquarePastTheBound", testsupport::noisePicture(4000), bound, Outcome::Sent},
        // 8.9 MB as it is.
        {"WiderThanHighJustPastTheBound", testsupport::noisePicture(QSize(3000, 1500)), bound, Outcome::Sent},
        {"NoJpegWithinItsBound", testsupport::noisePicture(300), 100, Outcome::RefusedByTheGuide},
        {"MadeWithALooserBound", testsupport::noisePicture(2400), 4 * bound, Outcome::RefusedByTheGuide},
        {"RefusedByTheMuseum", testsupport::noisePicture(300), bound, Outcome::RefusedByTheMuseum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QSize pixels = c.picture.qimage().size();
        testsupport::PeakMemory memory;
        const platform::PictureToSend made = platform::PictureToSend::make(c.picture, {QSize(), c.madeWithin});
        EXPECT_EQ(made.pixels, pixels);
        EXPECT_EQ(made.passedBound, c.madeWithin < 1000);
        if (c.outcome == Outcome::Sent) {
            // The smaller pictures' pixels at three bytes each (those tried
            // come within some 10% of the one sent on a side), and the
            // JPEG kept and the one being made.
            const QSize sent = made.sentPixels;
            EXPECT_LT(memory.grownMB(), 1.25 * 3 * sent.width() * sent.height() / (1 << 20) + 2 * 8 + 8);
            EXPECT_LE(made.jpeg.size(), bound);
            EXPECT_LT(sent.width(), pixels.width());
            EXPECT_NEAR(sent.height(), double(sent.width()) * pixels.height() / pixels.width(), 1.0);
            EXPECT_EQ(QImage::fromData(made.jpeg).size(), sent);
        }
        for (const Way& way : ways) {
            SCOPED_TRACE(way.label);
            museum.clearRequests();
            if (c.outcome == Outcome::RefusedByTheMuseum) {
                museumserver::Fault lost = museumserver::Fault::noFiles();
                lost.times = 1; // one of a post's pictures
                museum.setFault(QStringLiteral("museum/api/museum/addImg/community"), lost);
            }
            const int storedBefore = int(QDir(museum.uploadDir()).entryList(QDir::Files).size());
            testsupport::ConsoleCapture console;
            Calls calls;
            QStringList paths;
            way.post(made, [&](QStringList got, bool ok) {
                paths = got;
                calls.oks.push_back(ok);
            });
            EXPECT_EQ(calls.count(), 0); // never before its start has returned
            ASSERT_TRUE(calls.waitFor());
            settleCalls();
            EXPECT_EQ(calls.oks, std::vector<bool>{c.outcome == Outcome::Sent});
            const auto storedAt = [&](const QString& path) {
                QFile stored(QDir(museum.uploadDir()).filePath(path.mid(QStringLiteral("upload/visitor/").size())));
                return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
            };
            if (c.outcome != Outcome::RefusedByTheGuide) {
                const auto requests = museum.requests();
                EXPECT_EQ(int(requests.size()), way.others + 1);
                for (const auto& request : requests) {
                    EXPECT_EQ(request.method, QStringLiteral("POST"));
                    EXPECT_EQ(request.path, QStringLiteral("museum/api/museum/addImg/community"));
                    EXPECT_EQ(request.files, QStringList{QStringLiteral("imgfile")});
                }
            }
            switch (c.outcome) {
            case Outcome::Sent: {
                EXPECT_TRUE(messages().empty());
                EXPECT_TRUE(console.warnings().empty());
                ASSERT_FALSE(paths.isEmpty());
                const QString path = paths[paths.size() > 1 ? 1 : 0];
                EXPECT_TRUE(storedAt(path) == made.jpeg) << path.toStdString();
                std::optional<std::pair<platform::Image, bool>> back;
                DataManager::loadPicWithPath(path, [&](platform::Image shown, bool ok) {
                    back = std::make_pair(shown, ok);
                })->startAsynchronous();
                ASSERT_TRUE(testsupport::waitFor([&] { return back.has_value(); }));
                EXPECT_TRUE(back->second);
                // Its size in points, whatever pixels it was decoded at.
                EXPECT_NEAR(back->first.size().width(), made.sentPixels.width(), 0.5);
                EXPECT_NEAR(back->first.size().height(), made.sentPixels.height(), 0.5);
                break;
            }
            case Outcome::RefusedByTheGuide: {
                EXPECT_TRUE(paths.isEmpty());
                EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("图片上传失败")});
                const auto warnings = console.warnings();
                ASSERT_EQ(warnings.size(), 1u);
                const QString line = QStringLiteral("/addImg/community a picture of %1 x %2 pixels was not uploaded: "
                                                    "no JPEG of it is within the bound of 8 MB of a picture the "
                                                    "guide downloads")
                                         .arg(QString::number(pixels.width()), QString::number(pixels.height()));
                EXPECT_THAT(warnings[0], ::testing::EndsWith(line.toStdString()));
                EXPECT_TRUE(museum.requests().empty());
                break;
            }
            case Outcome::RefusedByTheMuseum: {
                // Every picture went out; the one refused is not stored, and
                // the others' paths are given, each a picture of the post.
                EXPECT_EQ(messages(), std::vector<QString>{way.refused});
                EXPECT_EQ(paths.size(), way.others);
                EXPECT_EQ(int(QSet<QString>(paths.begin(), paths.end()).size()), way.others);
                for (const QString& path : paths) {
                    const QByteArray stored = storedAt(path);
                    EXPECT_TRUE(stored == picture(Qt::red).jpeg || stored == picture(Qt::blue).jpeg ||
                                stored == made.jpeg)
                        << path.toStdString();
                }
                EXPECT_EQ(int(QDir(museum.uploadDir()).entryList(QDir::Files).size()), storedBefore + way.others);
                break;
            }
            }
            museum.clearFaults();
            settle();
            // The same refusal within a minute is not said again.
            clock.advance(DataRequest::kFailureSaidAgainAfter);
        }
    }
}

// A picture under the bound reaches the server as the JPEG it was, byte
// for byte, alone or in a post.
TEST_F(UploadTest, APictureArrivesAsItsJpeg)
{
    const platform::Image noise = testsupport::noisePicture(300);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.qimage().save(&buffer, "JPEG", 100));
    const platform::PictureToSend made = testsupport::toSend(noise);
    struct Case {
        const char* label;
        std::function<void(std::function<void(QStringList)>)> post;
    };
    const Case cases[] = {
        {"OnePicture",
         [&](std::function<void(QStringList)> done) {
             DataManager::postPic(made, [done](QString path, bool ok) {
                 EXPECT_TRUE(ok);
                 done({path});
             })->startAsynchronous();
         }},
        {"APostsPictures",
         [&](std::function<void(QStringList)> done) {
             DataManager::postPics({made, made}, [done](QStringList paths, bool ok) {
                 EXPECT_TRUE(ok);
                 done(paths);
             })->go();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<QStringList> paths;
        c.post([&](QStringList got) { paths = got; });
        ASSERT_TRUE(testsupport::waitFor([&] { return paths.has_value(); }));
        ASSERT_FALSE(paths->isEmpty());
        for (const QString& path : *paths) {
            ASSERT_TRUE(path.startsWith(QStringLiteral("upload/visitor/"))) << path.toStdString();
            QFile stored(QDir(museum.uploadDir()).filePath(path.mid(QStringLiteral("upload/visitor/").size())));
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << stored.fileName().toStdString();
            EXPECT_TRUE(stored.readAll() == jpeg);
        }
    }
}

} // namespace
