#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/ImageBudget.h"

#include "PictureBombs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <optional>

using platform::Image;

namespace {

QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Points Image::named at a folder of its own for one test.
class ImageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = qgetenv("MUSEUM_RESOURCES_DIR");
        qputenv("MUSEUM_RESOURCES_DIR", dir_.path().toUtf8());
        QDir(dir_.path()).mkpath("images");
        Image::clearCache();
    }
    void TearDown() override
    {
        if (previous_.isEmpty())
            qunsetenv("MUSEUM_RESOURCES_DIR");
        else
            qputenv("MUSEUM_RESOURCES_DIR", previous_);
        Image::clearCache();
    }
    void write(const QString& name, const QImage& image) { ASSERT_TRUE(image.save(dir_.filePath(name))); }

    QTemporaryDir dir_;
    QByteArray previous_;
};

} // namespace

TEST_F(ImageFolder, DoubleScalePictureIsPreferredAndMeasuresHalfItsPixels)
{
    write("logo.png", solid(10, 10, Qt::red));
    write("logo@2x.png", solid(120, 60, Qt::blue));
    write("images/btBg.png", solid(42, 51, Qt::green));
    write("L2-01@2x.png", solid(200, 100, Qt::gray));

    const Image logo = Image::named("logo.png");
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.scale(), 2.0);
    EXPECT_EQ(logo.size(), QSizeF(60, 30));
    EXPECT_EQ(logo.qimage().size(), QSize(120, 60));
    EXPECT_EQ(Image::named("logo"), logo); // ".png" assumed

    const Image plain = Image::named("btBg.png");
    EXPECT_EQ(plain.scale(), 1.0);
    EXPECT_EQ(plain.size(), QSizeF(42, 51));

    // A name that says "@2x" is read as it is.
    const Image floor = Image::named("L2-01@2x.png");
    EXPECT_EQ(floor.size(), QSizeF(100, 50));

    // Named pictures are cached: a changed file is not read again.
    write("logo@2x.png", solid(8, 8, Qt::blue));
    EXPECT_EQ(Image::named("logo.png").size(), QSizeF(60, 30));
}

TEST_F(ImageFolder, MissingOrUnreadablePicturesAreNullImages)
{
    QFile bad(dir_.filePath("broken.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();

    for (const char* name : {"nothing.png", "broken.png", "", "../outside.png"}) {
        SCOPED_TRACE(name);
        const Image image = Image::named(name);
        EXPECT_TRUE(image.isNull());
        EXPECT_EQ(image.size(), QSizeF(0, 0));
    }
    EXPECT_TRUE(Image::imageWithData("garbage").isNull());
    EXPECT_TRUE(Image::imageWithContentsOfFile(dir_.filePath("none.png")).isNull());

    // A null image draws nothing and compares equal to another null image.
    QImage canvas = solid(4, 4, Qt::white);
    QPainter painter(&canvas);
    Image().draw(painter, QRectF(0, 0, 4, 4));
    EXPECT_EQ(canvas.pixel(1, 1), QColor(Qt::white).rgb());
    EXPECT_EQ(Image(), Image::named("nothing.png"));
}

TEST(Image, DecodesDataAndFilesWithTheirScale)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    solid(30, 20, Qt::red).save(&buffer, "PNG");

    const Image one = Image::imageWithData(png);
    EXPECT_EQ(one.size(), QSizeF(30, 20));
    const Image two = Image::imageWithData(png, 2.0);
    EXPECT_EQ(two.size(), QSizeF(15, 10));

    QTemporaryDir dir;
    solid(30, 20, Qt::red).save(dir.filePath("pic@2x.jpg"));
    EXPECT_EQ(Image::imageWithContentsOfFile(dir.filePath("pic@2x.jpg")).size(), QSizeF(15, 10));
}

// Every kind of PNG decodes to premultiplied pixels of its own colours, and
// a picture whose pixels are cut short is no picture, though its header
// tells a size.
TEST(Image, DecodesEveryKindOfPngPremultipliedAndACutOneToNothing)
{
    QImage translucent(40, 30, QImage::Format_ARGB32);
    translucent.fill(QColor(200, 40, 10, 128));
    translucent.setPixelColor(5, 7, QColor(0, 0, 255, 0));
    QImage opaque(40, 30, QImage::Format_RGB32);
    opaque.fill(QColor(10, 200, 40));
    QImage palette = opaque.convertToFormat(QImage::Format_Indexed8);
    QImage gray(40, 30, QImage::Format_Grayscale8);
    gray.fill(QColor(90, 90, 90));
    const QImage big(opaque.scaled(300, 200)); // beyond malloc's own mapping threshold

    for (const QImage& source : {translucent, opaque, palette, gray, big}) {
        SCOPED_TRACE(int(source.format()));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, "PNG"));

        const QImage decoded = Image::imageWithData(png).qimage();
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(decoded, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));

        EXPECT_TRUE(Image::imageWithData(png.left(png.size() / 2)).isNull());
    }
}

TEST(Image, ResizableImageKeepsItsCapsWhenStretched)
{
    // A 30 x 30 picture: 10-point red frame around a blue middle.
    QImage px = solid(30, 30, Qt::red);
    QPainter(&px).fillRect(10, 10, 10, 10, Qt::blue);
    const Image image = Image::fromQImage(px).resizableImageWithCapInsets(QMarginsF(10, 10, 10, 10));
    EXPECT_TRUE(image.isResizable());

    QImage canvas = solid(100, 60, Qt::white);
    {
        QPainter painter(&canvas);
        image.draw(painter, QRectF(0, 0, 100, 60));
    }
    EXPECT_EQ(QColor(canvas.pixel(5, 30)), QColor(Qt::red));  // left cap stays 10 wide
    EXPECT_EQ(QColor(canvas.pixel(12, 30)), QColor(Qt::blue)); // middle starts at 10
    EXPECT_EQ(QColor(canvas.pixel(87, 30)), QColor(Qt::blue));
    EXPECT_EQ(QColor(canvas.pixel(94, 30)), QColor(Qt::red)); // right cap 10 wide
    EXPECT_EQ(QColor(canvas.pixel(50, 5)), QColor(Qt::red));

    // At half a pixel the pieces still meet without a light seam between them.
    const Image plain = Image::fromQImage(solid(30, 30, Qt::blue)).resizableImageWithCapInsets(QMarginsF(10, 10, 10, 10));
    QImage shifted = solid(100, 60, Qt::white);
    {
        QPainter painter(&shifted);
        painter.setRenderHint(QPainter::Antialiasing);
        plain.draw(painter, QRectF(0.5, 0.5, 90.3, 50));
    }
    for (int x = 2; x < 89; ++x)
        ASSERT_EQ(QColor(shifted.pixel(x, 30)), QColor(Qt::blue)) << x;

    const Image old = Image::fromQImage(px).stretchableImageWithLeftCapWidth(10, 12);
    EXPECT_EQ(old.capInsets(), QMarginsF(10, 12, 19, 17));
}

// An opaque picture stretched over many lines is drawn from its kept
// rendering where that gives Qt's own pixels: the same picture as Qt's
// stretched drawing, scaled up and down, again and again.
TEST(Image, StretchedOverManyLinesDrawsTheSamePixelsAsQt)
{
    QImage source(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor(x * 4, y * 5, (x * y) % 256));
    const Image picture = Image::fromQImage(source, 2.0);
    // Whole on the device, at whole and fractional places, and cut by its edge.
    const QRectF targets[] = {QRectF(0, 0, 1024, 768), QRectF(12, 20, 300, 200), QRectF(10.5, 20.25, 300, 200),
                              QRectF(-4, 8, 40, 128)};
    const double scales[] = {1.0, 0.75};
    for (const QRectF& target : targets) {
        for (double scale : scales) {
            const auto drawn = [&](bool qt) {
                QImage device(1100, 800, QImage::Format_ARGB32_Premultiplied);
                device.fill(Qt::white);
                QPainter painter(&device);
                painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
                painter.scale(scale, scale);
                if (qt)
                    painter.drawImage(target, picture.qimage());
                else
                    picture.draw(painter, target);
                return device;
            };
            const QImage expected = drawn(true);
            // Drawn plainly the first time, kept the second, copied after that.
            EXPECT_EQ(drawn(false), expected) << "first, " << target.x() << " at " << scale;
            EXPECT_EQ(drawn(false), expected) << "second, " << target.x() << " at " << scale;
            EXPECT_EQ(drawn(false), expected) << "kept, " << target.x() << " at " << scale;
        }
    }
}

// Whether a large premultiplied picture is opaque, which a stretched
// drawing asks first, is read from its own pixels: a copy of it had taken
// 125 MB for the largest picture the library gives. A translucent one is
// still told apart and drawn as Qt draws it.
TEST(Image, ALargePictureDrawnStretchedIsNotCopied)
{
    for (const int alpha : {255, 128}) {
        SCOPED_TRACE(alpha);
        QImage source(3000, 3000, QImage::Format_ARGB32_Premultiplied);
        source.fill(QColor(40, 120, 200, alpha));
        const Image picture = Image::fromQImage(source);
        QImage device(700, 700, QImage::Format_ARGB32_Premultiplied);
        QImage expected(700, 700, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.setRenderHints(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(0, 0, 600, 600), source);
        }
        testsupport::PeakMemory memory;
        for (int i = 0; i < 3; ++i) {
            device.fill(Qt::white);
            QPainter painter(&device);
            painter.setRenderHints(QPainter::SmoothPixmapTransform);
            picture.draw(painter, QRectF(0, 0, 600, 600));
        }
        EXPECT_LT(memory.grownMB(), 16); // the picture is 34 MB
        EXPECT_EQ(device, expected);
    }
}

TEST_F(ImageFolder, NamedPicturesStayWithinTheirCostAndGoOnAMemoryWarning)
{
    // 100 x 100 pixels: 40000 bytes each.
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("p%1.png").arg(i), solid(100, 100, QColor(i * 40, 0, 0)));
    const qint64 limit = Image::cacheLimit();
    Image::setCacheLimit(3 * 40000);
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE(Image::named(QStringLiteral("p%1").arg(i)).isNull());
    EXPECT_EQ(Image::cacheCost(), 3 * 40000);
    // The least recently used went first; one read again comes from its file.
    EXPECT_EQ(Image::named("p0").qimage().pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_LE(Image::cacheCost(), 3 * 40000);

    Image::setCacheLimit(limit);
    platform::Application::shared().didReceiveMemoryWarning();
    EXPECT_EQ(Image::cacheCost(), 0);
    EXPECT_FALSE(Image::named("p1").isNull());
}

// A picture of more than a quarter of the bound (a game's page) is not kept:
// the screens that hold it share one copy, and once the last lets it go it is
// read anew, the small pictures kept all along.
TEST_F(ImageFolder, ALargeNamedPictureIsSharedWhileHeldAndNotKept)
{
    write("page.png", solid(1100, 1000, Qt::blue)); // 4.4 MB decoded
    write("icon.png", solid(10, 10, Qt::red));
    ASSERT_FALSE(Image::named("icon").isNull());
    const qint64 small = Image::cacheCost();
    std::optional<Image> shown = Image::named("page");
    ASSERT_FALSE(shown->isNull());
    const qint64 pixels = shown->qimage().cacheKey();
    EXPECT_EQ(Image::named("page").qimage().cacheKey(), pixels);
    EXPECT_EQ(Image::cacheCost(), small);

    platform::pictureDecodingPool().waitForDone(); // its decoding ahead holds it too
    shown.reset();
    const Image again = Image::named("page");
    EXPECT_NE(again.qimage().cacheKey(), pixels);
    EXPECT_EQ(again.qimage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(Image::cacheCost(), small);
    platform::pictureDecodingPool().waitForDone();
}

// A PNG is read by Qt's own reader without loading any image format plugin
// (a cost of the launch, which shows only PNGs), whatever its name says;
// other pictures still find their plugin. In a process of its own (the
// suite's): the plugins stay loaded once any test reads another picture.
TEST(ImageFormatPlugins, APngLoadsNoneAndOtherPicturesStillRead)
{
    const auto pluginsLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
    };
    if (pluginsLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded the plugins";
    // Written without Qt's writer, which loads the plugins itself: 30 x 20 red.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAB4AAAAUCAIAAAAVyRqTAAAAH0lEQVR42mP4z8BAI8QwavSo0aNGjxo9avSo0UPRaABUlVXHjXgxuAAAAABJRU5ErkJggg==");
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("pic.png"), QStringLiteral("png-named.jpg")}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    for (const QString& name : {QStringLiteral("pic.png"), QStringLiteral("png-named.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        const Image image = Image::imageWithContentsOfFile(dir.filePath(name));
        EXPECT_EQ(image.size(), QSizeF(30, 20));
        EXPECT_EQ(image.qimage().pixelColor(3, 3), QColor(Qt::red));
    }
    EXPECT_FALSE(pluginsLoaded());

    ASSERT_TRUE(solid(30, 20, Qt::red).save(dir.filePath("jpeg-named.png"), "JPEG"));
    const Image jpeg = Image::imageWithContentsOfFile(dir.filePath("jpeg-named.png"));
    EXPECT_EQ(jpeg.size(), QSizeF(30, 20));
    EXPECT_FALSE(jpeg.qimage().isNull());
}
