#include "platform/Application.h"
#include "platform/TiledImageView.h"
#include "platform/Window.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each level in a colour of its own, so a picture of the view tells which
// level it shows.
const QColor kLevelColours[] = {Qt::red, Qt::green, Qt::blue};

// A 1024 x 512 picture in tiles of 256: levels 1, 0.5 and 0.25.
// The coarsest level may be written in another format, as info.json says.
std::shared_ptr<TiledImage> writePicture(const QString& folder, const QString& corruptTile = {},
                                         const QString& coarsestFormat = {})
{
    const QSize size(1024, 512);
    const int tile = 256;
    QJsonArray levels;
    for (int level = 0; level < 3; ++level) {
        const double scale = 1.0 / (1 << level);
        levels.append(scale);
        QDir().mkpath(QStringLiteral("%1/%2").arg(folder).arg(level));
        const int width = int(size.width() * scale), height = int(size.height() * scale);
        for (int row = 0; row * tile < height; ++row) {
            for (int column = 0; column * tile < width; ++column) {
                const QString suffix = level == 2 && !coarsestFormat.isEmpty() ? coarsestFormat : QStringLiteral("png");
                const QString path =
                    QStringLiteral("%1/%2/%3_%4.%5").arg(folder).arg(level).arg(row).arg(column).arg(suffix);
                if (path.endsWith(corruptTile) && !corruptTile.isEmpty()) {
                    QFile garbage(path);
                    garbage.open(QIODevice::WriteOnly);
                    garbage.write("not a picture");
                    continue;
                }
                QImage image(std::min(tile, width - column * tile), std::min(tile, height - row * tile),
                             QImage::Format_RGB32);
                image.fill(kLevelColours[level]);
                image.save(path);
            }
        }
    }
    QJsonObject description{{"width", size.width()}, {"height", size.height()}, {"tileSize", tile}, {"levels", levels}};
    if (!coarsestFormat.isEmpty())
        description.insert("coarsestFormat", coarsestFormat);
    QFile info(folder + QStringLiteral("/info.json"));
    info.open(QIODevice::WriteOnly);
    info.write(QJsonDocument(description).toJson());
    info.close();
    return TiledImage::fromFolder(folder);
}

class TiledImageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TileCache::shared().clear();
        image = writePicture(dir.filePath("floor"));
        ASSERT_NE(image, nullptr);
        view->setImage(image);
        window->setBackgroundColor(Qt::white);
        window->addSubview(view);
    }
    void TearDown() override
    {
        TileCache::shared().waitForDecoding();
        QCoreApplication::processEvents();
        TileCache::shared().setCostLimit(TileCache::kDefaultCostLimit);
        TileCache::shared().clear();
    }
    QColor shown(const QPointF& at)
    {
        return QColor(window->snapshot().pixel(at.toPoint()));
    }
    bool loaded()
    {
        return testsupport::waitFor([&] { return view->loadVisibleTiles(); });
    }

    testsupport::VirtualClock clock;
    QTemporaryDir dir;
    std::shared_ptr<TiledImage> image;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<TiledImageView> view = std::make_shared<TiledImageView>(QRectF(0, 0, 1024, 512));
};

} // namespace

TEST_F(TiledImageViewTest, ShowsTheCoarsestLevelUntilTheLevelOfItsScaleIsDecoded)
{
    struct Row {
        double scale;
        int level;
    };
    for (const Row& row : {Row{1.0, 0}, Row{0.5, 1}, Row{0.25, 2}, Row{0.3, 1}}) {
        SCOPED_TRACE(row.scale);
        TileCache::shared().clear();
        view->setTransform(QTransform::fromScale(row.scale, row.scale));
        view->setCenter(QPointF(512 * row.scale, 256 * row.scale));
        EXPECT_EQ(view->currentLevel(), row.level);
        const QPointF middle(100 * row.scale, 100 * row.scale);
        EXPECT_EQ(shown(middle), kLevelColours[2]) << "at first";
        ASSERT_TRUE(loaded());
        EXPECT_EQ(shown(middle), kLevelColours[row.level]);
    }
}

TEST_F(TiledImageViewTest, OnlyTheTilesOnScreenAreDecoded)
{
    view->setFrame(QRectF(-600, 0, 1024, 512)); // the left part is off the window
    ASSERT_TRUE(loaded());
    EXPECT_EQ(TileCache::shared().count(), 4); // the right two columns of two rows
    EXPECT_FALSE(TileCache::shared().contains(TileKey{image->folder(), 0, 0, 0}));
}

TEST_F(TiledImageViewTest, TheCacheKeepsItsBoundAndEmptiesOnAMemoryWarning)
{
    const qint64 tileBytes = 256 * 256 * 4;
    TileCache::shared().setCostLimit(3 * tileBytes);
    EXPECT_FALSE(view->loadVisibleTiles()); // all eight tiles of the picture
    TileCache::shared().waitForDecoding();
    QCoreApplication::processEvents();
    EXPECT_EQ(TileCache::shared().count(), 3);
    EXPECT_LE(TileCache::shared().cost(), 3 * tileBytes);
    Application::shared().didReceiveMemoryWarning();
    EXPECT_EQ(TileCache::shared().count(), 0);
    EXPECT_EQ(TileCache::shared().cost(), 0);
}

TEST_F(TiledImageViewTest, ACorruptTileStaysEmptyAndIsReportedOnce)
{
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& m) {
        if (QByteArray(context.category) == "museum.platform.tiles")
            warnings << m;
    });
    auto broken = writePicture(dir.filePath("broken"), QStringLiteral("/0/0_1.png"));
    view->setImage(broken);
    ASSERT_TRUE(loaded());
    const QImage first = window->snapshot();
    EXPECT_TRUE(loaded());
    window->snapshot();
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(TileCache::shared().hasFailed(TileKey{broken->folder(), 0, 0, 1}));
    EXPECT_EQ(QColor(first.pixel(300, 100)), QColor(Qt::white)) << "the window shows through";
    EXPECT_EQ(QColor(first.pixel(100, 100)), kLevelColours[0]);
}

TEST_F(TiledImageViewTest, AMissingPictureIsNoneAndDrawsNothing)
{
    EXPECT_EQ(TiledImage::fromFolder(dir.filePath("nothing")), nullptr);
    view->setImage(nullptr);
    EXPECT_TRUE(view->loadVisibleTiles());
    EXPECT_EQ(shown(QPointF(100, 100)), QColor(Qt::white));
}

TEST(TiledImageTest, TheCoarsestLevelIsReadInTheFormatThatInfoNames)
{
    QTemporaryDir dir;
    const auto image = writePicture(dir.filePath("floor"), {}, QStringLiteral("ppm"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->tilePath(2, 0, 0).endsWith(QLatin1String("/2/0_0.ppm")));
    EXPECT_TRUE(image->tilePath(1, 0, 0).endsWith(QLatin1String("/1/0_0.png")));
    const QImage overview = image->overviewTile(0, 0);
    ASSERT_FALSE(overview.isNull());
    EXPECT_EQ(overview.size(), QSize(256, 128));
    EXPECT_EQ(overview.pixelColor(10, 10), kLevelColours[2]);
}

// Work that a first frame does not show waits for a shown window's first
// paint, and runs at once when no window waits for one.
TEST(FirstFrameTest, WorkWaitsForTheFirstPaintOfAShownWindow)
{
    bool ran = false;
    Window::afterFirstFrame([&] { ran = true; });
    EXPECT_TRUE(ran);

    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    auto window = std::make_shared<Window>();
    window->setBackgroundColor(Qt::white);
    window->graphicsView()->viewport()->installEventFilter(&count);
    window->makeKeyAndVisible();
    ran = false;
    int paintsWhenRun = -1;
    Window::afterFirstFrame([&] {
        ran = true;
        paintsWhenRun = count.paints;
    });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(testsupport::waitFor([&] { return ran; }));
    EXPECT_GE(paintsWhenRun, 1);
    window->graphicsView()->viewport()->removeEventFilter(&count);

    ran = false;
    Window::afterFirstFrame([&] { ran = true; }); // painted already
    EXPECT_TRUE(ran);
}
