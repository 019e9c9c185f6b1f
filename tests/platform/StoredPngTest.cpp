#include "platform/Image.h"
#include "platform/KeyedArchiver.h"
#include "platform/PictureLibrary.h"
#include "platform/StoredPng.h"
#include "platform/TiledImageView.h"

#include "ConsoleCapture.h"
#include "PictureBombs.h"
#include "StandardErrorCapture.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCborValue>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

quint32 crc32Of(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ uchar(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

quint32 adler32Of(const QByteArray& bytes)
{
    quint32 a = 1, b = 0;
    for (const char byte : bytes) {
        a = (a + uchar(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void appendNumber(QByteArray& to, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        to.append(char(value >> shift & 0xff));
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& body)
{
    appendNumber(png, quint32(body.size()));
    const QByteArray typed = QByteArray(type) + body;
    png += typed;
    appendNumber(png, crc32Of(typed));
}

// How a test PNG is written: its pixels stored as the pictures tool stores
// them, unless a case changes one thing.
struct Writing {
    bool alpha = true;
    int blockBytes = 65535;        // stored blocks of at most this many bytes
    int idatBytes = 1 << 30;       // IDAT chunks of at most this many bytes
    int filteredRow = -1;          // this row's filter byte is 1 (its bytes unfiltered all the same)
    const char* extraChunk = nullptr;
    int cutAt = 0;                 // the file cut to this many bytes from its end
    bool compressed = false;       // written by Qt instead
    int interlace = 0;
};

// A picture with every kind of pixel: opaque, clear, half-clear colours.
QImage pattern(bool alpha)
{
    QImage image(37, 23, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, alpha ? (x * 13 + y * 5) % 256 : 255));
    return image;
}

QByteArray writePng(const Writing& w)
{
    const QImage image = pattern(w.alpha);
    if (w.compressed) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    QByteArray raw;
    for (int y = 0; y < image.height(); ++y) {
        raw.append(char(y == w.filteredRow ? 1 : 0));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            raw.append(char(qRed(pixel))).append(char(qGreen(pixel))).append(char(qBlue(pixel)));
            if (w.alpha)
                raw.append(char(qAlpha(pixel)));
        }
    }
    QByteArray stream("\x78\x01", 2);
    for (qsizetype at = 0; at < raw.size(); at += w.blockBytes) {
        const qsizetype length = std::min<qsizetype>(w.blockBytes, raw.size() - at);
        stream.append(char(at + length >= raw.size() ? 1 : 0));
        stream.append(char(length & 0xff)).append(char(length >> 8));
        stream.append(char(~length & 0xff)).append(char(~length >> 8 & 0xff));
        stream.append(raw.mid(at, length));
    }
    appendNumber(stream, adler32Of(raw));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendNumber(header, quint32(image.width()));
    appendNumber(header, quint32(image.height()));
    header.append(char(8)).append(char(w.alpha ? 6 : 2)).append(char(0)).append(char(0)).append(char(w.interlace));
    appendChunk(png, "IHDR", header);
    QByteArray density;
    appendNumber(density, 5906);
    appendNumber(density, 5906);
    density.append(char(1));
    appendChunk(png, "pHYs", density);
    if (w.extraChunk)
        appendChunk(png, w.extraChunk, QByteArray(w.extraChunk == QByteArray("gAMA") ? 4 : 6, '\x01'));
    for (qsizetype at = 0; at < stream.size(); at += w.idatBytes)
        appendChunk(png, "IDAT", stream.mid(at, w.idatBytes));
    appendChunk(png, "IEND", {});
    return w.cutAt > 0 ? png.left(png.size() - w.cutAt) : png;
}

// What Qt's own reader makes of the bytes, in the format readPicture gives.
QImage readByQt(const QByteArray& bytes, platform::PictureReading::Format format)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image;
    if (!reader.read(&image))
        return {};
    if (format == platform::PictureReading::Format::AsRead ||
        (format == platform::PictureReading::Format::OpaqueOrPremultiplied && image.format() == QImage::Format_RGB32))
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readByGuide(const QByteArray& bytes, platform::PictureReading::Format format,
                   platform::PictureReading::Source source = platform::PictureReading::Source::Installed)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    platform::PictureReading how;
    how.format = format;
    how.quiet = true;
    how.source = source;
    return platform::readPicture(&buffer, QStringLiteral("test"), how);
}

void expectSamePicture(const QImage& guide, const QImage& qt)
{
    ASSERT_EQ(guide.isNull(), qt.isNull());
    EXPECT_EQ(guide.format(), qt.format());
    EXPECT_TRUE(guide == qt);
    EXPECT_EQ(guide.dotsPerMeterX(), qt.dotsPerMeterX());
    EXPECT_EQ(guide.dotsPerMeterY(), qt.dotsPerMeterY());
    EXPECT_TRUE(guide.colorSpace() == qt.colorSpace());
}

} // namespace

// A PNG stored as the pictures tool stores it is copied in directly from
// the guide's own files; any other (compressed, filtered, interlaced, with
// chunks of colour or text), and any from outside, goes to Qt's reader.
// Either way the guide's picture is Qt's own. One cut short is damaged, and
// refused from anywhere: from the guide's own files too once the copy
// cannot take it (its rows may be missing).
TEST(StoredPng, StoredPicturesAreReadDirectlyAndAnyOtherAsQtReadsIt)
{
    struct Case {
        const char* name;
        Writing writing;
        bool direct;
        bool whole = true;
    };
    const std::vector<Case> cases = {
        {"RGBA in one block", {}, true},
        {"RGB in one block", {.alpha = false}, true},
        {"rows across blocks and IDAT chunks", {.blockBytes = 100, .idatBytes = 333}, true},
        {"compressed", {.compressed = true}, false},
        {"a filtered row", {.filteredRow = 5}, false},
        {"interlaced", {.interlace = 1}, false},
        {"a colour chunk", {.extraChunk = "gAMA"}, false},
        {"a text chunk", {.extraChunk = "tEXt"}, false},
        {"cut short in its pixels", {.cutAt = 200}, false, false},
        {"cut short in its last chunk", {.cutAt = 4}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = writePng(c.writing);
        EXPECT_EQ(!platform::readStoredPng(bytes).isNull(), c.direct);
        for (const auto format :
             {platform::PictureReading::Format::Premultiplied, platform::PictureReading::Format::OpaqueOrPremultiplied,
              platform::PictureReading::Format::AsRead}) {
            const QImage qt = c.whole ? readByQt(bytes, format) : QImage();
            expectSamePicture(readByGuide(bytes, format), qt);
            expectSamePicture(readByGuide(bytes, format, platform::PictureReading::Source::Outside), qt);
        }
    }
}

// The pictures of the launch's first frame, as committed, are all read
// directly, each as Qt reads it.
TEST(StoredPng, TheLaunchsPicturesAreReadDirectly)
{
    const QDir images(QDir(platform::Image::resourcesDir()).filePath(QStringLiteral("images")));
    for (const char* name :
         {"cameraToolItem", "craftToolItem", "floorToolItem", "gameToolItem", "locateToolItem", "logo", "mapBg",
          "notifiyToolItem", "pathToolItem", "scaleBarBg", "scaleBarProgress", "scaleProgressMask", "storyToolItem",
          "videoToolItem", "zoomInBt", "zoomOutBt"}) {
        SCOPED_TRACE(name);
        QFile file(images.filePath(QString::fromLatin1(name) + QStringLiteral("@2x.png")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(platform::storedPngSize(bytes.left(96)).isEmpty());
        EXPECT_FALSE(platform::readStoredPng(bytes).isNull());
        expectSamePicture(readByGuide(bytes, platform::PictureReading::Format::Premultiplied),
                          readByQt(bytes, platform::PictureReading::Format::Premultiplied));
    }
}

namespace {

// A file of 69 bytes that says it is a stored PNG of 5792 x 5792 (128 MB of
// pixels) and holds five bytes of its first row.
QByteArray rowlessStoredPng()
{
    QByteArray header;
    appendNumber(header, 5792);
    appendNumber(header, 5792);
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", QByteArray("\x78\x01\x00\xff\xff\x00\x00", 7) + QByteArray(5, '\0'));
    appendChunk(png, "IEND", {});
    return png;
}

QImage readFrom(const QByteArray& bytes, platform::PictureReading::Source source)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    platform::PictureReading how;
    how.quiet = true;
    how.source = source;
    return platform::readPicture(&buffer, QStringLiteral("test"), how);
}

// `bytes` as the guide's own picture "named", from a resources folder of
// the test's.
QImage readAsNamed(const QByteArray& bytes, const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/images"));
    testsupport::writeFile(folder + QStringLiteral("/images/named@2x.png"), bytes);
    const QByteArray previous = qgetenv("MUSEUM_RESOURCES_DIR");
    qputenv("MUSEUM_RESOURCES_DIR", folder.toUtf8());
    platform::Image::clearCache();
    const QImage pixels = platform::Image::named(QStringLiteral("named")).qimage();
    qputenv("MUSEUM_RESOURCES_DIR", previous);
    platform::Image::clearCache();
    platform::pictureDecodingPool().waitForDone();
    return pixels;
}

} // namespace

// The stored blocks must hold every row before the picture is made: from the
// guide's own files or from anywhere else, the file of 69 bytes is no
// picture, and nothing of its 128 MB is made.
TEST(StoredPng, AStoredPngWithoutItsRowsIsRefusedBeforeItsPictureIsMade)
{
    const QByteArray bytes = rowlessStoredPng();
    ASSERT_EQ(bytes.size(), 69);
    ASSERT_EQ(platform::storedPngSize(bytes), QSize(5792, 5792));
    QTemporaryDir folder;
    const std::vector<std::pair<const char*, std::function<QImage()>>> readings = {
        {"copied in", [&] { return platform::readStoredPng(bytes); }},
        {"read as the guide's own", [&] { return readFrom(bytes, platform::PictureReading::Source::Installed); }},
        {"read as an outside picture", [&] { return readFrom(bytes, platform::PictureReading::Source::Outside); }},
        {"named from the resources", [&] { return readAsNamed(bytes, folder.path()); }},
    };
    for (const auto& [name, read] : readings) {
        SCOPED_TRACE(name);
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        testsupport::PeakMemory memory;
        EXPECT_TRUE(read().isNull());
        EXPECT_LT(memory.grownMB(), 16);
        EXPECT_LE(console.lines().size(), 1u);
        EXPECT_EQ(standardError.text(), QByteArray());
    }
}

// The copy reads no checksum, so it is for the guide's own files only: a
// stored PNG whose image data fails its check, which Qt's reader refuses, is
// no picture from the visitor's library, an archive, a floor tile or the
// server, and no library writes about it; from the guide's resources it
// still shows.
TEST(StoredPng, AStoredPngWithABrokenChecksumShowsOnlyFromTheGuidesOwnFiles)
{
    QByteArray bytes = writePng({});
    const qsizetype end = bytes.indexOf("IEND") - 4;
    bytes[end - 1] = char(bytes[end - 1] ^ 0x5a); // the last byte of the IDAT chunk's check
    ASSERT_FALSE(platform::readStoredPng(bytes).isNull());
    const QImage drawn = pattern(true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QTemporaryDir folder;
    struct Source {
        const char* name;
        std::function<QImage()> read;
        bool shown;
    };
    const std::vector<Source> sources = {
        {"the guide's resources", [&] { return readAsNamed(bytes, folder.path()); }, true},
        {"the server", [&] { return platform::Image::imageWithData(bytes).qimage(); }, false},
        {"a picture file",
         [&] {
             testsupport::writeFile(folder.filePath(QStringLiteral("file.png")), bytes);
             return platform::Image::imageWithContentsOfFile(folder.filePath(QStringLiteral("file.png"))).qimage();
         },
         false},
        {"an archive",
         [&] {
             const QCborValue archived = platform::ArchiveValue::fromImage(drawn).cbor();
             return platform::ArchiveValue::fromCbor(QCborValue(archived.tag(), QCborValue(bytes))).toImage();
         },
         false},
        {"a floor tile",
         [&] {
             const QString tiles = folder.filePath(QStringLiteral("tiles"));
             QDir().mkpath(tiles + QStringLiteral("/0"));
             const QJsonObject info{{"width", 37}, {"height", 23}, {"tileSize", 256}, {"levels", QJsonArray{1}}};
             testsupport::writeFile(tiles + QStringLiteral("/info.json"), QJsonDocument(info).toJson());
             testsupport::writeFile(tiles + QStringLiteral("/0/0_0.png"), bytes);
             const auto tiled = platform::TiledImage::fromFolder(tiles);
             return tiled ? tiled->overviewTile(0, 0) : QImage();
         },
         false},
        {"the visitor's library",
         [&] {
             const QString pictures = folder.filePath(QStringLiteral("pictures"));
             QDir().mkpath(pictures);
             testsupport::writeFile(pictures + QStringLiteral("/photo.png"), bytes);
             const auto library = platform::PictureLibrary::open(pictures, 248);
             EXPECT_TRUE(testsupport::waitFor([&] { return library->isListed(); }));
             library->requestThumbnail(0);
             EXPECT_TRUE(
                 testsupport::waitFor([&] { return library->isRefused(0) || !library->thumbnailAt(0).isNull(); }));
             EXPECT_EQ(library->refusalAt(0), platform::PictureLibrary::Refusal::NotAPicture);
             const QImage thumbnail = library->thumbnailAt(0).qimage();
             platform::PictureLibrary::waitForPool();
             return thumbnail;
         },
         false},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        const QImage pixels = source.read();
        EXPECT_EQ(!pixels.isNull(), source.shown);
        if (source.shown) {
            EXPECT_EQ(pixels, drawn);
        }
        EXPECT_LE(console.lines().size(), 1u);
        EXPECT_EQ(standardError.text(), QByteArray());
    }
}
