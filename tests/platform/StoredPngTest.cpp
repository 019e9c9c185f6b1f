#include "platform/Image.h"
#include "platform/StoredPng.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>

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

QImage readByGuide(const QByteArray& bytes, platform::PictureReading::Format format)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    platform::PictureReading how;
    how.format = format;
    how.quiet = true;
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

// A PNG stored as the pictures tool stores it is copied in directly; any
// other (compressed, filtered, interlaced, with chunks of colour or text, cut
// short) goes to Qt's reader. Either way the guide's picture is Qt's own.
TEST(StoredPng, StoredPicturesAreReadDirectlyAndAnyOtherAsQtReadsIt)
{
    struct Case {
        const char* name;
        Writing writing;
        bool direct;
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
        {"cut short in its pixels", {.cutAt = 200}, false},
        {"cut short in its last chunk", {.cutAt = 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = writePng(c.writing);
        EXPECT_EQ(!platform::readStoredPng(bytes).isNull(), c.direct);
        for (const auto format :
             {platform::PictureReading::Format::Premultiplied, platform::PictureReading::Format::OpaqueOrPremultiplied,
              platform::PictureReading::Format::AsRead}) {
            expectSamePicture(readByGuide(bytes, format), readByQt(bytes, format));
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
