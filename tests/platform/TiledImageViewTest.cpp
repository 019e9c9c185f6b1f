#include "platform/Application.h"
#include "platform/TiledImageView.h"
#include "platform/Window.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each level in a colour of its own, so a picture of the view tells which
// level it shows.
const QColor kLevelColours[] = {Qt::red, Qt::green, Qt::blue};

// A 1024 x 512 picture in tiles of 256: levels 1, 0.5 and 0.25, each in its
// level's colour or all in `colour`. The coarsest level may be written in
// another format, as info.json says.
std::shared_ptr<TiledImage> writePicture(const QString& folder, const QString& corruptTile = {},
                                         const QString& coarsestFormat = {}, const QColor& colour = {})
{
    const QSize size(1024, 512);
    const int tile = 256;
    QJsonArray levels;
    for (int level = 0; level < 3; ++level) {
        const double scale = 1.0 / (1 << level);
        levels.append(scale);
        QDir().mkpath(folder + QLatin1Char('/') + QString::number(level));
        const int width = int(size.width() * scale), height = int(size.height() * scale);
        for (int row = 0; row * tile < height; ++row) {
            for (int column = 0; column * tile < width; ++column) {
                const QString suffix = level == 2 && !coarsestFormat.isEmpty() ? coarsestFormat : QStringLiteral("png");
                const QString path = QStringLiteral("%1/%2/%3_%4.%5")
                                         .arg(folder, QString::number(level), QString::number(row),
                                              QString::number(column), suffix);
                if (path.endsWith(corruptTile) && !corruptTile.isEmpty()) {
                    QFile garbage(path);
                    garbage.open(QIODevice::WriteOnly);
                    garbage.write("not a picture");
                    continue;
                }
                QImage image(std::min(tile, width - column * tile), std::min(tile, height - row * tile),
                             QImage::Format_RGB32);
                image.fill(colour.isValid() ? colour : kLevelColours[level]);
                if (suffix == QLatin1String("rgb32")) {
                    QFile raw(path);
                    raw.open(QIODevice::WriteOnly);
                    raw.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
                } else {
                    image.save(path);
                }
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
    for (const QString& format : {QStringLiteral("ppm"), QStringLiteral("rgb32")}) {
        SCOPED_TRACE(format.toStdString());
        QTemporaryDir dir;
        const auto image = writePicture(dir.filePath("floor"), {}, format);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->tilePath(2, 0, 0).endsWith(QStringLiteral("/2/0_0.") + format));
        EXPECT_TRUE(image->tilePath(1, 0, 0).endsWith(QLatin1String("/1/0_0.png")));
        const QImage overview = image->overviewTile(0, 0);
        ASSERT_FALSE(overview.isNull());
        EXPECT_EQ(overview.size(), QSize(256, 128));
        EXPECT_EQ(overview.pixelColor(10, 10), kLevelColours[2]);
        EXPECT_EQ(overview.pixelColor(255, 127), kLevelColours[2]);
    }
}

// A keeper's folder is any name: one holding "%1" or "%2" (a percent-escaped
// path) still leads to its own tiles.
TEST(TiledImageTest, AFolderWhoseNameHoldsPercentSequencesLeadsToItsTiles)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("floor%1%2F%5"));
    const auto image = writePicture(folder, {}, QStringLiteral("ppm"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->tilePath(1, 0, 0), folder + QStringLiteral("/1/0_0.png"));
    EXPECT_EQ(image->tilePath(2, 0, 0), folder + QStringLiteral("/2/0_0.ppm"));
    EXPECT_FALSE(image->overviewTile(0, 0).isNull());
}

// Raw pixels are only taken at the tile's own size: a file cut short or too
// long (another tile size, a half-written file) shows no tile rather than
// pixels out of place.
TEST(TiledImageTest, RawPixelsOfAnotherLengthAreNoTile)
{
    for (const int change : {-4, 4, -256 * 128 * 4}) {
        SCOPED_TRACE(change);
        QTemporaryDir dir;
        ASSERT_NE(writePicture(dir.filePath("floor"), {}, QStringLiteral("rgb32")), nullptr);
        QFile raw(dir.filePath("floor/2/0_0.rgb32"));
        ASSERT_TRUE(raw.resize(raw.size() + change));
        const auto image = TiledImage::fromFolder(dir.filePath("floor"));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->overviewTile(0, 0).isNull());
    }
}

// A folder that names PPM for its coarsest level reads every kind of PPM as
// Qt's reader does, and a damaged one as no tile.
TEST(TiledImageTest, APpmOverviewReadsAsTheGeneralReaderReadsIt)
{
    QImage gradient(256, 210, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x, y, (x * 7 + y * 3) & 0xff));
    QByteArray saved;
    {
        QBuffer buffer(&saved);
        buffer.open(QIODevice::WriteOnly);
        gradient.save(&buffer, "PPM");
    }
    const qsizetype body = saved.size() - qsizetype(256) * 210 * 3;
    QByteArray commented = saved;
    commented.replace(0, body, "P6\n# floor plan\n256   210\n255\n");
    QByteArray wide = "P6 2 1 65535\n";
    wide.append(QByteArray(12, char(0x80)));
    const struct {
        const char* name;
        QByteArray file;
        bool readable;
    } rows[] = {
        {"as the build writes it", saved, true},
        {"with a comment and spaces in the header", commented, true},
        {"in text", QByteArray("P3\n2 1\n255\n255 0 0  0 0 255\n"), true},
        {"of 16-bit samples", wide, true},
        {"cut short", saved.left(saved.size() - 100), false},
        {"without a size", QByteArray("P6\n255\n"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("0"));
        QFile tile(dir.filePath("0/0_0.ppm"));
        ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
        tile.write(row.file);
        tile.close();
        QFile info(dir.filePath("info.json"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(R"({"width": 256, "height": 210, "tileSize": 256, "levels": [1], "coarsestFormat": "ppm"})");
        info.close();
        const auto image = TiledImage::fromFolder(dir.path());
        ASSERT_NE(image, nullptr);
        const QImage overview = image->overviewTile(0, 0);
        const QImage general(tile.fileName());
        EXPECT_EQ(!overview.isNull(), row.readable);
        EXPECT_EQ(overview.isNull(), general.isNull());
        if (!general.isNull()) {
            EXPECT_EQ(overview, general.convertToFormat(overview.format()));
        }
    }
}

struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Work that a first frame does not show waits for a shown window's first
// paint, and runs at once when no window waits for one.
TEST(FirstFrameTest, WorkWaitsForTheFirstPaintOfAShownWindow)
{
    bool ran = false;
    Window::afterFirstFrame([&] { ran = true; });
    EXPECT_TRUE(ran);

    PaintCount count;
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

// Work handed over during the launch waits for the first paint of the window
// the launch shows, or for the launch's end when it shows none.
TEST(FirstFrameTest, WorkOfTheLaunchWaitsForItsFirstFrame)
{
    bool ran = false;
    Window::launchWillBegin();
    Window::afterFirstFrame([&] { ran = true; });
    EXPECT_FALSE(ran);
    Window::launchDidEnd();
    ASSERT_TRUE(testsupport::waitFor([&] { return ran; }));

    ran = false;
    PaintCount count;
    int paintsWhenRun = -1;
    Window::launchWillBegin();
    Window::afterFirstFrame([&] {
        ran = true;
        paintsWhenRun = count.paints;
    });
    auto window = std::make_shared<Window>();
    window->graphicsView()->viewport()->installEventFilter(&count);
    window->makeKeyAndVisible();
    Window::launchDidEnd();
    EXPECT_FALSE(ran);
    ASSERT_TRUE(testsupport::waitFor([&] { return ran; }));
    EXPECT_GE(paintsWhenRun, 1);
    window->graphicsView()->viewport()->removeEventFilter(&count);
}

TEST_F(TiledImageViewTest, NeighbouringTilesMeetWithoutASeamAtAnyScale)
{
    // Tiles of one colour all over: any other pixel between two of them is a
    // seam.
    const QColor grey(90, 120, 150);
    view->setImage(writePicture(dir.filePath("grey"), {}, {}, grey));
    struct Row {
        double windowScale, zoom;
        QPointF offset;
        // Scaled by the device's pixel ratio, as Qt scales a screen itself
        // (QT_SCALE_FACTOR), rather than by the painter.
        bool byDevice = false;
    };
    // A kiosk screen of 1280 x 1024 scales the window by 1.25; the zooms
    // take each level, and in between; offsets put the picture between pixels.
    const Row rows[] = {
        {1.25, 1.0, {0, 0}},     {1.25, 0.75, {0, 0}},    {1.25, 0.5, {0.3, 0.6}}, {1.25, 0.25, {0, 0}},
        {1.875, 0.75, {0, 0}},   {1.4, 0.3, {0.5, 0.5}},  {0.9, 1.0, {0.2, 0.7}},  {1.0, 0.75, {0.5, 0.25}},
        {4.0 / 3, 1.0, {0.1, 0}}, {1.0, 1.0, {0.5, 0.5}},
        // Tiles a fraction of a pixel larger or smaller than their pixels.
        {1.0, 0.502, {0.3, 0.6}}, {1.25, 0.3985, {0.7, 0.2}},
        // A 1920 x 1080 screen that Qt scales by 1080 / 768.
        {1.40625, 1.0, {5, 7}, true}, {1.40625, 0.75, {3.3, 9.6}, true}, {1.25, 0.5, {1.5, 2.5}, true},
    };
    const auto shotOf = [&](const Row& row) {
        if (!row.byDevice)
            return window->snapshot(row.windowScale);
        const QRectF b = window->bounds();
        QImage image((b.size() * row.windowScale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(row.windowScale);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        window->graphicsView()->scene()->render(&painter, b, b);
        painter.end();
        image.setDevicePixelRatio(1);
        return image;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("window x%1%5, zoom %2, offset %3,%4")
                         .arg(row.windowScale)
                         .arg(row.zoom)
                         .arg(row.offset.x())
                         .arg(row.offset.y())
                         .arg(row.byDevice ? QStringLiteral(" by the device") : QString())
                         .toStdString());
        view->setTransform(QTransform::fromScale(row.zoom, row.zoom));
        view->setCenter(QPointF(512, 256) * row.zoom + row.offset);
        ASSERT_TRUE(loaded());
        // Once with the tiles of the window's level, once with the coarsest
        // in their place while those are decoded.
        for (const bool decoded : {false, true}) {
            SCOPED_TRACE(decoded ? "decoded" : "while decoding");
            if (decoded) {
                shotOf(row); // asks for them
                TileCache::shared().waitForDecoding();
                QCoreApplication::processEvents();
            } else {
                TileCache::shared().clear();
            }
            const QImage shot = shotOf(row);
            // The picture in device pixels, less the pixel its own edges may
            // share with the white around it.
            const QRectF onScreen = view->convertRect(view->bounds(), nullptr);
            const QRect inside = QRectF(onScreen.topLeft() * row.windowScale, onScreen.size() * row.windowScale)
                                     .toAlignedRect()
                                     .adjusted(1, 1, -1, -1)
                                     .intersected(shot.rect());
            int seams = 0;
            QPoint first;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    if (QColor(shot.pixel(x, y)) != grey && seams++ == 0)
                        first = QPoint(x, y);
                }
            }
            EXPECT_EQ(seams, 0) << "first at " << first.x() << "," << first.y() << ": "
                                << QColor(shot.pixel(first)).name().toStdString();
        }
    }
}

TEST(TilePlacementTest, NeighbouringTilesShareTheirEdgeWhereItFallsOnAWholePixel)
{
    // Where the edge two tiles share falls on a whole pixel, each tile's side
    // of it comes out of sums of its own (an origin, an origin plus a width);
    // a rounding apart, one went down to the pixel below and the other did
    // not, and the background showed through a column a pixel wide across the
    // floor plan. Tiles as the view lays them out: each edge from its index.
    const double levels[] = {1, 0.75, 0.5, 0.25, 0.125};
    int edges = 0;
    for (const double level : levels) {
        const double side = 256 / level;
        for (double zoom = 0.2; zoom < 1.6; zoom += 0.0173) {
            for (int column = 1; column < 12; ++column) {
                const auto x = [&](int c) { return c * side; };
                // The shared edge moved onto a whole pixel, as far as the sums allow.
                const double dx = std::ceil(zoom * x(column)) - zoom * x(column) + 17;
                const QTransform world(zoom, 0, 0, zoom, dx, dx);
                const QRectF before(QPointF(x(column - 1), x(column - 1)), QPointF(x(column), x(column)));
                const QRectF after(QPointF(x(column), x(column)), QPointF(x(column + 1), x(column + 1)));
                const QRectF a = tileOnPixels(world, before, {});
                const QRectF b = tileOnPixels(world, after, {});
                ++edges;
                ASSERT_EQ(a.right(), b.left()) << "level " << level << ", zoom " << zoom << ", column " << column;
                ASSERT_EQ(a.bottom(), b.top()) << "level " << level << ", zoom " << zoom << ", row " << column;
                EXPECT_EQ(a.right(), std::floor(a.right()));
            }
        }
    }
    EXPECT_GT(edges, 1000);
}
