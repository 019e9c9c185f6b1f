#include "platform/GifDecoder.h"
#include "platform/Image.h"
#include "platform/ImageChecks.h"
#include "platform/ImageEffects.h"
#include "platform/KeyedArchiver.h"
#include "platform/TiledImageView.h"

#include "ConsoleCapture.h"
#include "PictureBombs.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// What the bombs declare: 280 million pixels, 1.1 GB as the guide holds a
// picture.
const QSize kHuge(20000, 14000);

QByteArray pngOf(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tiled picture of one level, two tiles wide, whose first tile holds
// `firstTile`; the only level is the overview, read as the picture opens.
QString writeTiles(const QString& folder, const QByteArray& firstTile)
{
    QDir().mkpath(folder + QStringLiteral("/0"));
    const QJsonObject info{{"width", 512}, {"height", 256}, {"tileSize", 256}, {"levels", QJsonArray{1}}};
    testsupport::writeFile(folder + QStringLiteral("/info.json"), QJsonDocument(info).toJson());
    testsupport::writeFile(folder + QStringLiteral("/0/0_0.png"), firstTile);
    testsupport::writeFile(folder + QStringLiteral("/0/0_1.png"), pngOf(QSize(256, 256), Qt::red));
    return folder + QStringLiteral("/0/0_0.png");
}

// Every way the guide turns bytes or files into pixels, each answering
// whether it gave a picture.
struct Path {
    const char* name;
    std::function<bool(const QByteArray& bytes, const QString& folder)> read;
};

std::vector<Path> decodePaths()
{
    return {
        {"picture data (remote pictures, uploads)",
         [](const QByteArray& bytes, const QString&) { return !Image::imageWithData(bytes).isNull(); }},
        {"a picture file",
         [](const QByteArray& bytes, const QString& folder) {
             // A name of escapes, which its line gives as it is.
             const QString path = folder + QStringLiteral("/picture%2F%1");
             testsupport::writeFile(path, bytes);
             return !Image::imageWithContentsOfFile(path).qimage().isNull();
         }},
        {"a named picture, asked for twice",
         [](const QByteArray& bytes, const QString& folder) {
             QDir().mkpath(folder + QStringLiteral("/images"));
             testsupport::writeFile(folder + QStringLiteral("/images/named@2x.png"), bytes);
             const QByteArray previous = qgetenv("MUSEUM_RESOURCES_DIR");
             qputenv("MUSEUM_RESOURCES_DIR", folder.toUtf8());
             Image::clearCache();
             const bool first = !Image::named(QStringLiteral("named")).qimage().isNull();
             const bool second = !Image::named(QStringLiteral("named")).qimage().isNull();
             qputenv("MUSEUM_RESOURCES_DIR", previous);
             Image::clearCache();
             return first && second;
         }},
        {"the overview of a tiled picture",
         [](const QByteArray& bytes, const QString& folder) {
             writeTiles(folder + QStringLiteral("/overview"), bytes);
             const auto tiles = TiledImage::fromFolder(folder + QStringLiteral("/overview"));
             return tiles && !tiles->overviewTile(0, 0).isNull();
         }},
        {"a map tile decoded on the tile threads",
         [](const QByteArray& bytes, const QString& folder) {
             const QString path = writeTiles(folder + QStringLiteral("/tiles"), bytes);
             TileCache& cache = TileCache::shared();
             const TileKey key{folder + QStringLiteral("/tiles"), 0, 0, 0};
             cache.request(key, path);
             cache.waitForDecoding();
             testsupport::waitFor([&] { return !cache.isPending(key); });
             return cache.contains(key);
         }},
        {"an archived picture",
         [](const QByteArray& bytes, const QString&) {
             QImage tiny(2, 2, QImage::Format_ARGB32);
             tiny.fill(Qt::blue);
             const QCborValue archived = ArchiveValue::fromImage(tiny).cbor();
             return !ArchiveValue::fromCbor(QCborValue(archived.tag(), QCborValue(bytes))).toImage().isNull();
         }},
    };
}

} // namespace

// The limit counts four bytes a pixel without overflow; an outside picture
// also needs sides in proportion (at most 40 : 1).
TEST(PictureLimit, TheLimitCountsFourBytesAPixelWithoutOverflowAndTheShapeTheSides)
{
    struct Row {
        QSize size;
        bool fits;
        bool sane;
    };
    const Row rows[] = {
        {{2400, 2400}, true, true}, // the largest of the guide's own pictures
        {{8192, 4096}, true, true}, // exactly 128 MB
        {{8193, 4096}, false, true},
        {{1, 33554433}, false, false}, // a line one pixel too long
        {{65535, 65535}, false, true},
        {{2147483647, 2147483647}, false, true},
        {{0, 100}, false, false},
        {{-1, -1}, false, false},
        {{40, 1}, true, true},
        {{1, 40}, true, true},
        {{41, 1}, true, false},
        {{1, 41}, true, false},
        {{12000, 300}, true, true},
        {{1, 999999}, true, false},
        {{1, 30000000}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(row.size.width()).arg(row.size.height()).toStdString());
        EXPECT_EQ(pictureFitsInMemory(row.size), row.fits);
        EXPECT_EQ(pictureHasSaneShape(row.size), row.sane);
    }
}

// How far a picture is divided on each side as the library reads it: a
// JPEG past the limit at the first of a half, a quarter and an eighth that
// fits, counted at the size libjpeg makes (rounded up); where its decoder
// holds the coefficients of the whole picture (progressive: a half and a
// quarter of them again for the colours of 4:2:0), those and its pixels
// within twice the limit. Any other kind of picture, and every picture
// where only its own size is read, fits as it is or not at all.
TEST(PictureLimit, AJpegPastTheLimitIsReadAtTheFirstFractionThatFits)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        QSize size;
        int reduction;
    };
    const auto jpeg = [](int width, int height) { return testsupport::jpegDeclaring(QSize(width, height)); };
    const auto progressive = [](int width, int height) { return testsupport::jpegDeclaring(QSize(width, height), true); };
    const Row rows[] = {
        {"the largest square as it is", jpeg(5792, 5792), {5792, 5792}, 1},
        {"exactly the limit", jpeg(8192, 4096), {8192, 4096}, 1},
        {"a column past it", jpeg(8193, 4096), {8193, 4096}, 2},
        {"a phone's 48 million", jpeg(8000, 6000), {8000, 6000}, 2},
        {"a camera's 50 million", jpeg(8160, 6120), {8160, 6120}, 2},
        {"108 million", jpeg(12000, 9000), {12000, 9000}, 2},
        {"144 million, past the limit at a half", jpeg(12000, 12000), {12000, 12000}, 4},
        {"200 million", jpeg(16320, 12240), {16320, 12240}, 4},
        {"an eighth just fits", jpeg(46336, 46336), {46336, 46336}, 8},
        {"an eighth rounded up passes", jpeg(46337, 46337), {46337, 46337}, 0},
        {"the largest libjpeg reads", jpeg(65500, 65500), {65500, 65500}, 0},
        {"progressive, its coefficients beside it", progressive(5792, 5792), {5792, 5792}, 1},
        {"progressive 48 million at a half", progressive(8000, 6000), {8000, 6000}, 2},
        {"progressive, its coefficients past any", progressive(16320, 12240), {16320, 12240}, 0},
        {"a PNG within the limit", testsupport::pngDeclaring(QSize(5792, 5792)), {5792, 5792}, 1},
        {"a PNG past it", testsupport::pngDeclaring(QSize(8000, 6000)), {8000, 6000}, 0},
        {"a GIF past it", testsupport::gifDeclaring(QSize(65535, 65535)), {65535, 65535}, 0},
        {"no size", jpeg(8000, 6000), {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.isEmpty());
        if (!row.size.isEmpty()) {
            ASSERT_EQ(declaredPictureSize(row.bytes), row.size);
        }
        EXPECT_EQ(pictureReduction(row.bytes, row.size, true), row.reduction);
        EXPECT_EQ(pictureReduction(row.bytes, row.size, false), row.reduction == 1 ? 1 : 0);
        if (row.reduction > 0) {
            const QSize reduced = reducedPictureSize(row.size, row.reduction);
            EXPECT_EQ(reduced, QSize(row.size.width() / row.reduction, row.size.height() / row.reduction));
            EXPECT_TRUE(pictureFitsInMemory(reduced));
        }
    }
}

TEST(PictureLimit, ADeclaredSizeOverTheLimitIsNoPictureOnEveryPathWithOneWarningAndNoMemory)
{
    struct Bomb {
        const char* name;
        QByteArray bytes;
    };
    const Bomb bombs[] = {
        {"a PNG header", testsupport::pngDeclaring(kHuge)},
        {"a JPEG header", testsupport::jpegDeclaring(kHuge)},
    };
    for (const Bomb& bomb : bombs) {
        ASSERT_FALSE(bomb.bytes.isEmpty()) << bomb.name;
        for (const Path& path : decodePaths()) {
            SCOPED_TRACE(std::string(bomb.name) + " read as " + path.name);
            QTemporaryDir folder;
            testsupport::ConsoleCapture console;
            testsupport::PeakMemory memory;
            EXPECT_FALSE(path.read(bomb.bytes, folder.path()));
            EXPECT_LT(memory.grownMB(), 64);
            ASSERT_EQ(console.lines().size(), 1u);
            EXPECT_EQ(console.lines()[0].type, QtWarningMsg);
            EXPECT_EQ(console.lines()[0].category, QStringLiteral("museum.platform.image"));
            EXPECT_TRUE(console.lines()[0].text.contains(QStringLiteral("20000 x 14000")))
                << console.lines()[0].text.toStdString();
        }
    }
}

TEST(PictureLimit, AnOrdinaryPictureIsStillReadOnEveryPath)
{
    for (const QByteArray& bytes : {pngOf(QSize(300, 200), Qt::green), testsupport::jpegDeclaring(QSize(16, 16))}) {
        for (const Path& path : decodePaths()) {
            SCOPED_TRACE(path.name);
            QTemporaryDir folder;
            testsupport::ConsoleCapture console;
            EXPECT_TRUE(path.read(bytes, folder.path()));
            EXPECT_TRUE(console.lines().empty()) << console.lines()[0].text.toStdString();
        }
    }
}

TEST(PictureLimit, AGifIsRefusedForItsSizeOrForFramesThatTogetherExceedTheLimit)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        int frames;
    };
    const Row rows[] = {
        {"a huge screen", testsupport::gifDeclaring(kHuge), 0},
        {"many large frames", testsupport::gifDeclaring(QSize(2000, 2000), 12), 0}, // 192 MB
        {"a few large frames", testsupport::gifDeclaring(QSize(2000, 2000), 3), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::ConsoleCapture console;
        testsupport::PeakMemory memory;
        const GifFrames gif = GifDecoder::decode(row.bytes);
        EXPECT_EQ(gif.frames.size(), row.frames);
        EXPECT_EQ(console.lines().size(), row.frames ? 0u : 1u);
        if (!row.frames) {
            EXPECT_LT(memory.grownMB(), 64);
        }
    }
}

TEST(PictureLimit, ABlurKeepsItsWorkingMemoryWithinWhatAPictureMayTake)
{
    // Its float planes alone would take 384 MB for this picture.
    QImage picture(4000, 3000, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 120, 200));
    testsupport::PeakMemory memory;
    const QImage blurred = ImageEffects::gaussianBlur(picture, 2);
    EXPECT_LT(memory.grownMB(), 128 + 48 + 48); // the planes' share, the result and a smaller copy
    ASSERT_EQ(blurred.size(), picture.size());
    for (const QPoint& at : {QPoint(0, 0), QPoint(2000, 1500), QPoint(3999, 2999)})
        EXPECT_EQ(blurred.pixelColor(at), QColor(40, 120, 200));
}
