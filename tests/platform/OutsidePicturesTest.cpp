// Pictures from outside: decoded at the size shown, held within one budget,
// refused when out of proportion or damaged, with one warning and nothing
// from the decoders' libraries.
#include "platform/GifDecoder.h"
#include "platform/Image.h"
#include "platform/ImageBudget.h"
#include "platform/ImageChecks.h"

#include "ConsoleCapture.h"
#include "PictureBombs.h"
#include "StandardErrorCapture.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <limits>
#include <functional>
#include <vector>

using namespace platform;

namespace {

QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage gradient(int width, int height, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 7 % 256, y * 5 % 256, (x + y) % 256, 200));
    return image;
}

// A PNG put together chunk by chunk: its header (8-bit RGBA unless told),
// the image data as given (rows with their filter bytes, deflated) and the
// end.
struct PngParts {
    quint32 width = 4;
    quint32 height = 3;
    char depth = 8;
    char colourType = 6;
    char interlace = 0;

    QByteArray header() const
    {
        const char rest[] = {depth, colourType, 0, 0, interlace};
        return testsupport::bombs::bigEndian32(width) + testsupport::bombs::bigEndian32(height) +
               QByteArray(rest, sizeof rest);
    }
    // Every row of the picture (of each pass when interlaced), filter 0.
    QByteArray rows() const
    {
        const qint64 bitsPerPixel = (colourType == 6 ? 4 : colourType == 2 ? 3 : 1) * depth;
        const auto rowsOf = [&](qint64 w, qint64 h) { return w && h ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0; };
        if (!interlace)
            return QByteArray(rowsOf(width, height), '\0');
        static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        qint64 total = 0;
        for (const auto& p : passes) {
            const qint64 w = width > quint32(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
            const qint64 h = height > quint32(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
            total += rowsOf(w, h);
        }
        return QByteArray(total, '\0');
    }
    static QByteArray deflated(const QByteArray& raw) { return qCompress(raw).mid(4); }
    QByteArray file(const QByteArray& imageData) const
    {
        using testsupport::bombs::pngChunk;
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header()) + pngChunk("IDAT", imageData) +
               pngChunk("IEND", {});
    }
    QByteArray file() const { return file(deflated(rows())); }
};

QByteArray withByteFlipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x5a);
    return bytes;
}

QByteArray jpegOf(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A whole PNG of `size` whose rows are all zeros, deflated as it goes (the
// rows of a large one are more than a test wants to hold), not interlaced or
// interlaced (Adam7's seven passes).
QByteArray wholePngOfZeros(const QSize& size, char colourType, char interlace)
{
    PngParts parts;
    parts.width = quint32(size.width());
    parts.height = quint32(size.height());
    parts.colourType = colourType;
    parts.interlace = interlace;
    const qint64 bitsPerPixel = (colourType == 6 ? 4 : colourType == 2 ? 3 : 1) * 8;
    const auto rowsOf = [&](qint64 across, qint64 down) {
        return across > 0 && down > 0 ? down * (1 + (across * bitsPerPixel + 7) / 8) : 0;
    };
    qint64 raw = rowsOf(size.width(), size.height());
    if (interlace) {
        static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        raw = 0;
        for (const auto& p : passes)
            raw += rowsOf((size.width() - p[0] + p[2] - 1) / p[2], (size.height() - p[1] + p[3] - 1) / p[3]);
    }
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const qint64 piece = std::min<qint64>(raw, zeros.size());
        raw -= piece;
        flush = raw == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(piece);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return parts.file(out);
}

// A progressive JPEG whose frame header was changed to declare `size`.
QByteArray progressiveJpegDeclaring(const QSize& size)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    QByteArray bytes = jpegOf(small, true);
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc2", 2));
    if (frame < 0)
        return {};
    qToBigEndian(quint16(size.height()), bytes.data() + frame + 5);
    qToBigEndian(quint16(size.width()), bytes.data() + frame + 7);
    return bytes;
}

// An icon whose one entry (which says 256 x 256) holds `picture`.
QByteArray iconHolding(const QByteArray& picture)
{
    QByteArray entry("\0\0\0\0\x01\0\x20\0", 8);
    QByteArray length(4, '\0'), offset(4, '\0');
    qToLittleEndian(quint32(picture.size()), length.data());
    qToLittleEndian(quint32(6 + 16), offset.data());
    return QByteArray("\0\0\x01\0\x01\0", 6) + entry + length + offset + picture;
}

// Restores the budget's limit, and checks that the test gave back all it
// held.
class BudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        budget.resetPeak();
        heldBefore = budget.held();
    }
    void TearDown() override
    {
        budget.setLimit(kOutsidePicturesBudget);
        EXPECT_EQ(budget.held(), heldBefore);
    }
    PictureBudget& budget = PictureBudget::shared();
    qint64 heldBefore = 0;
};

} // namespace

TEST(OutsidePictures, TheShownSizeHasAtMostTheScreensPixelsInProportion)
{
    struct Row {
        QSize declared;
        QSize shown;
    };
    const Row rows[] = {
        {{640, 480}, {640, 480}},
        {{2048, 1536}, {2048, 1536}}, // the screen itself
        {{4000, 3000}, {2048, 1536}},
        {{8192, 4096}, {2508, 1254}},
        {{1000, 40000}, {280, 11217}}, // as tall as a picture may be
        {{1, 1}, {1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(row.declared.width()).arg(row.declared.height()).toStdString());
        const QSize shown = shownSize(row.declared);
        EXPECT_EQ(shown, row.shown);
        EXPECT_LE(qint64(shown.width()) * shown.height(), kShownPixels);
    }
}

// A picture out of proportion is refused before a pixel is decoded, with the
// guide's one warning: the 1 x 30 000 000 PNG that libpng refuses with a line
// of its own, and the 1 x 999 999 one that decoded as a stripe.
TEST(OutsidePictures, APictureOutOfProportionIsNoPictureWithOneWarning)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        const char* declares;
    };
    PngParts stripe;
    stripe.width = 1;
    stripe.height = 999999;
    const Row rows[] = {
        {"a PNG of 1 x 30 000 000", testsupport::pngDeclaring(QSize(1, 30000000)), "1 x 30000000"},
        {"a whole PNG of 1 x 999 999", stripe.file(), "1 x 999999"},
        {"a JPEG of 41 x 1", testsupport::jpegDeclaring(QSize(41 * 64, 64)), "2624 x 64"},
        {"a GIF of 1 x 50", testsupport::gifDeclaring(QSize(1, 50)), "1 x 50"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        testsupport::PeakMemory memory;
        EXPECT_TRUE(Image::imageWithData(row.bytes).isNull());
        EXPECT_LT(memory.grownMB(), 16);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(console.lines()[0].category, QStringLiteral("museum.platform.image"));
        EXPECT_TRUE(console.lines()[0].text.contains(QLatin1String(row.declares)) &&
                    console.lines()[0].text.contains(QLatin1String("out of proportion")))
            << console.lines()[0].text.toStdString();
        EXPECT_EQ(standardError.text(), QByteArray());
    }
    testsupport::ConsoleCapture console;
    EXPECT_TRUE(GifDecoder::decode(testsupport::gifDeclaring(QSize(50, 1), 2)).isEmpty());
    EXPECT_EQ(console.lines().size(), 1u);
}

// What a damaged picture could make its decoder write (libpng's errors go
// straight to standard error) is not written: the picture is refused with
// one warning of the guide's.
TEST(OutsidePictures, ADamagedPictureIsRefusedWithOneWarningAndNoLibraryLines)
{
    const PngParts parts;
    const QByteArray png = encoded(gradient(64, 48), "PNG");
    const qsizetype idat = png.indexOf("IDAT");
    const QByteArray jpeg = jpegOf(gradient(64, 48).convertToFormat(QImage::Format_RGB32));
    struct Row {
        const char* name;
        QByteArray bytes;
        const char* why;
    };
    PngParts palette = parts;
    palette.colourType = 3;
    const Row rows[] = {
        {"a PNG cut in its image data", png.left(idat + 40), "ends early"},
        {"a PNG without its end", png.left(png.size() - 12), "ends early"},
        {"a PNG with a byte of its image data changed", withByteFlipped(png, idat + 20), "IDAT chunk fails"},
        {"a PNG with a byte of its header changed", withByteFlipped(png, 28), "IHDR chunk fails"},
        {"a PNG whose image data does not inflate", parts.file(QByteArray("\x78\x9c\xff\xff\xff\xff", 6)),
         "does not inflate"},
        {"a PNG with too little image data", parts.file(PngParts::deflated(parts.rows().left(10))),
         "image data ends early"},
        {"a PNG with a row of no known filter",
         parts.file(PngParts::deflated(QByteArray(1, '\x09') + parts.rows().mid(1))), "no known filter"},
        {"a PNG of a palette without one", palette.file(), "no palette"},
        {"a PNG whose first chunk is no header",
         QByteArray("\x89PNG\r\n\x1a\n", 8) + testsupport::bombs::pngChunk("IDAT", PngParts::deflated("x")),
         "does not begin with its header"},
        {"a PNG with a chunk of no known kind", parts.file().insert(33, testsupport::bombs::pngChunk("QUUX", "data")),
         "no known kind"},
        {"a PNG with a chunk whose name is no name",
         parts.file().insert(33, testsupport::bombs::pngChunk(QByteArray("ab\x01d", 4), "data")), "no name"},
        {"a JPEG cut in half", jpeg.left(jpeg.size() / 2), "before its end marker"},
        {"a JPEG cut in its tables", jpeg.left(30), "before its end marker"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(pictureDamage(row.bytes).contains(QLatin1String(row.why)))
            << pictureDamage(row.bytes).toStdString();
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        EXPECT_TRUE(Image::imageWithData(row.bytes).isNull());
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(console.lines()[0].type, QtWarningMsg);
        EXPECT_EQ(console.lines()[0].category, QStringLiteral("museum.platform.image"));
        EXPECT_EQ(standardError.text(), QByteArray());
    }
}

// The check passes every whole picture a decoder reads, however it was
// written; damage libpng passes over and damage libjpeg mends inside a
// JPEG's compressed data leave a picture, and no line.
TEST(OutsidePictures, WholePicturesOfEveryKindPassTheCheckQuietly)
{
    PngParts interlaced;
    interlaced.width = 13;
    interlaced.height = 11;
    interlaced.interlace = 1;
    PngParts oneWide = interlaced;
    oneWide.width = 1;
    oneWide.height = 1;
    PngParts sixteenBit;
    sixteenBit.depth = 16;
    sixteenBit.colourType = 2;
    PngParts twoBitGrey;
    twoBitGrey.depth = 2;
    twoBitGrey.colourType = 0;
    twoBitGrey.width = 7;
    const QByteArray png = encoded(gradient(64, 48), "PNG");
    const QByteArray jpeg = jpegOf(gradient(64, 48).convertToFormat(QImage::Format_RGB32));
    QByteArray garbled = jpeg;
    const qsizetype scan = jpeg.indexOf(QByteArray("\xff\xda", 2));
    for (qsizetype i = scan + 20; i < scan + 40; ++i)
        garbled[i] = char(0x13);
    QByteArray badAncillary = png;
    badAncillary.insert(33, testsupport::bombs::pngChunk("tEXt", QByteArray("Comment\0hi", 10)));
    badAncillary[33 + 10] = 'X';
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"an RGBA PNG", png},
        {"an RGB PNG", encoded(gradient(30, 20, QImage::Format_RGB32), "PNG")},
        {"a palette PNG", encoded(gradient(30, 20).convertToFormat(QImage::Format_Indexed8), "PNG")},
        {"a grey PNG", encoded(gradient(30, 20).convertToFormat(QImage::Format_Grayscale8), "PNG")},
        {"an interlaced PNG", interlaced.file()},
        {"an interlaced PNG of one pixel", oneWide.file()},
        {"a PNG of 16 bits a channel", sixteenBit.file()},
        {"a PNG of 2-bit grey rows", twoBitGrey.file()},
        {"a PNG with bytes after its end", png + "trailing"},
        {"a PNG with an ancillary chunk that fails its check", badAncillary},
        {"a JPEG", jpeg},
        {"a progressive JPEG", jpegOf(gradient(64, 48).convertToFormat(QImage::Format_RGB32), true)},
        {"a JPEG with more after its end", jpeg + QByteArray(300, '\x42')},
        {"a JPEG damaged inside its compressed data", garbled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pictureDamage(row.bytes), QString());
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        EXPECT_FALSE(Image::imageWithData(row.bytes).isNull());
        for (const auto& line : console.lines())
            ADD_FAILURE() << line.category.toStdString() << ": " << line.text.toStdString();
        EXPECT_EQ(standardError.text(), QByteArray());
    }
}

// However many pictures of the largest allowed size arrive (a JPEG of a few
// hundred bytes declaring 8192 x 4096, 128 MB as the guide holds a picture),
// those held take no more than the budget: the first at the screen's size,
// the next smaller in turn, then none, each refusal with one warning. They
// keep their size in points.
TEST_F(BudgetTest, ManyPicturesOfTheLargestSizeStayWithinTheBudget)
{
    const QByteArray bomb = testsupport::jpegDeclaring(QSize(8192, 4096));
    ASSERT_FALSE(bomb.isEmpty());
    testsupport::PeakMemory memory;
    testsupport::ConsoleCapture console;
    std::vector<Image> held;
    int refused = 0;
    for (int i = 0; i < 16; ++i) {
        const Image picture = Image::imageWithData(bomb);
        if (picture.isNull()) {
            ++refused;
            continue;
        }
        EXPECT_LE(qint64(picture.qimage().width()) * picture.qimage().height(), kShownPixels);
        // Within a pixel of the smaller picture.
        EXPECT_NEAR(picture.size().width(), 8192, 8192 * 0.01);
        EXPECT_NEAR(picture.size().height(), 4096, 4096 * 0.01);
        if (!held.empty()) {
            EXPECT_LE(picture.qimage().width(), held.back().qimage().width());
        }
        held.push_back(picture);
    }
    qint64 pixelBytes = 0;
    for (const Image& picture : held)
        pixelBytes += picture.qimage().sizeInBytes();
    EXPECT_LE(pixelBytes, budget.limit());
    EXPECT_EQ(budget.held() - heldBefore, pixelBytes);
    EXPECT_LE(budget.peak(), budget.limit());
    EXPECT_EQ(held.front().qimage().size(), shownSize(QSize(8192, 4096)));
    EXPECT_GT(refused, 0);
    EXPECT_EQ(int(console.of(QStringLiteral("museum.platform.image")).size()), refused);
    // What the process took: the pictures held and one decoding's working
    // memory (libjpeg's scaled decoding and the final scaling).
    EXPECT_LT(memory.grownMB(), double(budget.limit() >> 20) + 48);
}

TEST_F(BudgetTest, RoomIsSetAsideShrunkAndGivenBack)
{
    budget.setLimit(heldBefore + kOutsidePicturesBudget);
    const QSize large(8192, 4096);
    const qint64 screen = qint64(shownSize(large).width()) * shownSize(large).height() * 4;

    const PictureRoom small = budget.reserve(QSize(100, 80));
    EXPECT_EQ(small.size(), QSize(100, 80));
    EXPECT_FALSE(small.isScaled());
    std::vector<PictureRoom> rooms{budget.reserve(large), budget.reserve(large)};
    for (const PictureRoom& room : rooms)
        EXPECT_EQ(room.bytes(), screen);
    // 48 MB less two screens and the small one: about 24 MB left, half of it
    // for the next picture, a little less than a screen.
    const qint64 left = budget.limit() - budget.held();
    const PictureRoom squeezed = budget.reserve(large);
    ASSERT_FALSE(squeezed.isNull());
    EXPECT_LE(squeezed.bytes(), left / 2);
    EXPECT_GT(squeezed.bytes(), left / 2 - left / 50);
    EXPECT_NEAR(double(squeezed.size().width()) / squeezed.size().height(), 2.0, 0.01);
    EXPECT_DOUBLE_EQ(squeezed.density(), double(squeezed.size().width()) / large.width());

    // Each next picture half the one before, until half of what is left
    // holds no thumbnail.
    std::vector<PictureRoom> smaller;
    while (PictureRoom room = budget.reserve(large)) {
        EXPECT_LT(room.bytes(), (smaller.empty() ? squeezed : smaller.back()).bytes());
        smaller.push_back(room);
    }
    EXPECT_GE(smaller.size(), 5u);
    EXPECT_LT(budget.limit() - budget.held(), 2 * kLeastPictureBytes);
    EXPECT_LE(budget.held(), budget.limit());

    // What a room does not use is given back; a dropped room gives back all.
    const qint64 before = budget.held();
    rooms[0].settle(screen / 2);
    EXPECT_EQ(budget.held(), before - screen / 2);
    rooms.clear();
    smaller.clear();
    EXPECT_EQ(budget.held(), heldBefore + small.bytes() + squeezed.bytes());
}

TEST_F(BudgetTest, HoldersLetPicturesGoOnTheMainThreadOnly)
{
    budget.setLimit(heldBefore + kOutsidePicturesBudget);
    const QSize large(8192, 4096);
    // Three at the screen's size leave a quarter of the budget.
    std::vector<PictureRoom> kept{budget.reserve(large), budget.reserve(large), budget.reserve(large)};
    for (const PictureRoom& room : kept)
        EXPECT_EQ(room.size(), shownSize(large));
    int asked = 0;
    struct Holder {
        explicit Holder(std::function<bool()> letOneGo) { PictureBudget::shared().addHolder(this, letOneGo); }
        ~Holder() { PictureBudget::shared().removeHolder(this); }
    } holder([&] {
        ++asked;
        if (kept.empty())
            return false;
        kept.erase(kept.begin());
        return true;
    });

    // Off the main thread nobody is asked: the picture comes smaller.
    PictureRoom fromThread;
    QThread* thread = QThread::create([&] { fromThread = budget.reserve(large); });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_EQ(asked, 0);
    ASSERT_FALSE(fromThread.isNull());
    EXPECT_LT(fromThread.bytes(), kept.front().bytes());
    fromThread = PictureRoom();

    // On the main thread the holder lets go of as many as it takes.
    const PictureRoom whole = budget.reserve(large);
    EXPECT_EQ(whole.size(), shownSize(large));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(kept.size(), 2u);
}

// An animation's frames are decoded at the screen's size at most, and at
// most in half of what is left of the budget together, counted for as long
// as they live.
TEST_F(BudgetTest, AnAnimationsFramesAreShownSizeAndCountedTogether)
{
    const GifFrames gif = GifDecoder::decode(testsupport::gifDeclaring(QSize(3000, 2000), 3));
    ASSERT_EQ(gif.frames.size(), 3);
    EXPECT_LE(qint64(gif.room.size().width()) * gif.room.size().height(), kShownPixels);
    EXPECT_LE(3 * gif.room.size().width() * gif.room.size().height() * 4, (budget.limit() - heldBefore) / 2);
    qint64 bytes = 0;
    for (const QImage& frame : gif.frames) {
        EXPECT_EQ(frame.size(), gif.room.size());
        bytes += frame.sizeInBytes();
    }
    EXPECT_EQ(budget.held() - heldBefore, bytes);
    const Image first = Image::fromQImage(gif.frames[0], gif.room.density(), gif.room);
    EXPECT_NEAR(first.size().width(), 3000, 2);
}

// A picture its decoder cannot read at the size shown is decoded whole and
// scaled after: that decoding must fit half of what is left of the budget
// before it starts. Pictures of a few bytes declaring the largest allowed
// size, of every kind read that way, are refused with one warning: nothing
// is counted, nobody is asked to let pictures go, and the process's memory
// does not grow. Before, each took 130 to 270 MB to give its picture.
TEST_F(BudgetTest, APictureDecodedWholeMustFitItsShareBeforeItIsDecoded)
{
    const QSize largest(8192, 4096);
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"a GIF", testsupport::gifDeclaring(largest)},
        {"a BMP", testsupport::bmpDeclaring(largest)},
        {"an interlaced PNG", wholePngOfZeros(QSize(4096, 4096), 6, 1)},
        {"a grey PNG", wholePngOfZeros(largest, 0, 0)},
        {"an icon holding a PNG", iconHolding(wholePngOfZeros(QSize(4096, 4096), 6, 0))},
        {"a progressive JPEG", progressiveJpegDeclaring(largest)},
        {"an XBM", QByteArray("#define x_width 8192\n#define x_height 4096\nstatic char x_bits[] = {\n0x00 };\n")},
        {"a PBM", QByteArray("P4\n8192 4096\n") + QByteArray(8192 / 8 * 4096, '\0')},
    };
    int asked = 0;
    struct Holder {
        explicit Holder(std::function<bool()> letOneGo) { PictureBudget::shared().addHolder(this, letOneGo); }
        ~Holder() { PictureBudget::shared().removeHolder(this); }
    } holder([&] {
        ++asked;
        return false;
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.isEmpty());
        budget.resetPeak();
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        testsupport::PeakMemory memory;
        EXPECT_TRUE(Image::imageWithData(row.bytes).isNull());
        EXPECT_LT(memory.grownMB(), 16);
        EXPECT_EQ(budget.peak(), heldBefore);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(console.lines()[0].category, QStringLiteral("museum.platform.image"));
        EXPECT_TRUE(console.lines()[0].text.contains(QLatin1String("while it is decoded")))
            << console.lines()[0].text.toStdString();
        EXPECT_EQ(standardError.text(), QByteArray());
    }
    EXPECT_EQ(asked, 0);

    // An animation's frames the same way.
    testsupport::ConsoleCapture console;
    testsupport::PeakMemory memory;
    EXPECT_TRUE(GifDecoder::decode(testsupport::gifDeclaring(largest, 2)).isEmpty());
    EXPECT_LT(memory.grownMB(), 16);
    EXPECT_EQ(budget.peak(), heldBefore);
    EXPECT_EQ(console.lines().size(), 1u);
}

// One that fits is decoded whole, counted with its whole decoding while it
// decodes, and keeps only its picture at the size shown once it has it.
TEST_F(BudgetTest, APictureDecodedWholeWithinItsShareKeepsOnlyItsShownSize)
{
    const QSize declared(2400, 2000); // 18 MB whole, more pixels than the screen
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"a GIF", testsupport::gifDeclaring(declared)},
        {"an interlaced PNG", wholePngOfZeros(declared, 2, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        budget.resetPeak();
        const Image picture = Image::imageWithData(row.bytes);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.qimage().size(), shownSize(declared));
        EXPECT_NEAR(picture.size().width(), declared.width(), 2);
        EXPECT_EQ(budget.held() - heldBefore, picture.qimage().sizeInBytes());
        EXPECT_GE(budget.peak() - heldBefore, picture.qimage().sizeInBytes() + qint64(declared.width()) * declared.height() * 4);
    }
}

namespace {

// A PNG's image data, its IDAT chunks joined.
QByteArray imageDataOf(const QByteArray& png)
{
    QByteArray data;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// What libpng inflates reading a PNG: its whole image data, to the stream's
// end when it has one.
struct Inflated {
    qint64 bytes = 0;
    bool ended = false;
};

Inflated inflatedWhole(const QByteArray& stream)
{
    Inflated out;
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    char buffer[1 << 16];
    int result = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.bytes += qint64(sizeof buffer - z.avail_out);
    } while (result == Z_OK);
    out.ended = result == Z_STREAM_END;
    inflateEnd(&z);
    return out;
}

QByteArray inflatedRows(const QByteArray& png) { return qUncompress(QByteArray(4, '\0') + imageDataOf(png)); }

// `raw` deflated; with `ended` false, flushed but never ended (no final
// block, no check).
QByteArray deflatedStream(const QByteArray& raw, bool ended = true)
{
    if (ended)
        return PngParts::deflated(raw);
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    z.avail_in = uInt(raw.size());
    QByteArray out;
    char buffer[1 << 16];
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, Z_SYNC_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
    deflateEnd(&z);
    return out;
}

// `png` with its image data replaced by `stream` in as many IDAT chunks as
// `chunks`, its other chunks kept.
QByteArray withImageData(const QByteArray& png, const QByteArray& stream, int chunks = 1)
{
    QByteArray out = png.left(8);
    bool written = false;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) != "IDAT") {
            out += png.mid(at, 12 + length);
        } else if (!written) {
            const qsizetype piece = (stream.size() + chunks - 1) / chunks;
            for (qsizetype from = 0; from < stream.size(); from += piece)
                out += testsupport::bombs::pngChunk("IDAT", stream.mid(from, piece));
            written = true;
        }
        at += 12 + length;
    }
    return out;
}

} // namespace

// A PNG whose image data goes on past the rows its header declares (a few
// megabytes that inflate to gigabytes behind a header of 100 x 100 took
// libpng 20 s after the last row) or stops without the stream's end
// (libpng's error, and no picture) shows the rows declared: its decoder is
// given those rows alone, and inflates no more than them. A little past the
// rows, as libpng passes over in a blink, the bytes are given as they are.
TEST(OutsidePictures, APngThatRunsOnPastItsRowsIsDecodedFromItsRowsAlone)
{
    const QByteArray rgba = encoded(gradient(64, 48), "PNG");
    const QByteArray palette = encoded(gradient(30, 20).convertToFormat(QImage::Format_Indexed8), "PNG");
    PngParts interlaced;
    interlaced.width = 13;
    interlaced.height = 11;
    interlaced.interlace = 1;
    const QByteArray adam7 = interlaced.file();
    const QByteArray plenty(8 << 20, '\0'); // 8 MB of rows past the picture's, 8 KB deflated
    struct Row {
        const char* name;
        QByteArray whole; // the picture as it should be
        QByteArray lying;
        bool givenAsItIs;
    };
    const Row rows[] = {
        {"RGBA rows and 8 MB more", rgba, withImageData(rgba, deflatedStream(inflatedRows(rgba) + plenty)), false},
        {"palette rows and 8 MB more", palette, withImageData(palette, deflatedStream(inflatedRows(palette) + plenty)),
         false},
        {"interlaced rows and 8 MB more", adam7, withImageData(adam7, deflatedStream(inflatedRows(adam7) + plenty)),
         false},
        {"rows whose stream has no end", rgba, withImageData(rgba, deflatedStream(inflatedRows(rgba), false)), false},
        {"rows and a few bytes more", rgba,
         withImageData(rgba, deflatedStream(inflatedRows(rgba) + QByteArray(1000, '\0'))), true},
        {"rows and the stream's end across three chunks", rgba, withImageData(rgba, imageDataOf(rgba), 3), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray wholeRows = inflatedRows(row.whole);
        ASSERT_FALSE(wholeRows.isEmpty());
        const CheckedPicture checked = checkPicture(row.lying);
        EXPECT_EQ(checked.damage, QString());
        EXPECT_EQ(pictureDamage(row.lying), QString());
        // What the decoder inflates: the rows, to the stream's end.
        const Inflated decoded = inflatedWhole(imageDataOf(checked.bytes));
        EXPECT_TRUE(decoded.ended);
        if (row.givenAsItIs) {
            EXPECT_EQ(checked.bytes, row.lying);
        } else {
            EXPECT_EQ(decoded.bytes, wholeRows.size());
            EXPECT_EQ(inflatedRows(checked.bytes), wholeRows);
        }
        testsupport::ConsoleCapture console;
        testsupport::StandardErrorCapture standardError;
        const Image picture = Image::imageWithData(row.lying);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.qimage(), QImage::fromData(row.whole).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        for (const auto& line : console.lines())
            ADD_FAILURE() << line.category.toStdString() << ": " << line.text.toStdString();
        EXPECT_EQ(standardError.text(), QByteArray());
    }
    // An icon's reader hands the PNG it holds to libpng as it is.
    const QByteArray icon = iconHolding(rows[0].lying);
    EXPECT_TRUE(pictureDamage(icon).contains(QLatin1String("does not end with its rows")))
        << pictureDamage(icon).toStdString();
    testsupport::ConsoleCapture console;
    EXPECT_TRUE(Image::imageWithData(icon).isNull());
    EXPECT_EQ(console.lines().size(), 1u);
}

// What a picture's decoding works in is counted without overflow for any
// header: sides of up to 2^31 - 1 pixels at up to 16 bytes a pixel are more
// than a qint64 holds, and count as the most it holds, which no budget fits.
TEST_F(BudgetTest, TheDecodingCostOfAnyHeaderIsCountedWithoutOverflow)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr quint32 side = 0x7fffffff;
    const auto png = [](quint32 width, quint32 height, char depth, char colourType, char interlace = 0) {
        PngParts parts;
        parts.width = width;
        parts.height = height;
        parts.depth = depth;
        parts.colourType = colourType;
        parts.interlace = interlace;
        return parts.file(QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    };
    struct Row {
        const char* name;
        QByteArray bytes;
        qint64 whenScaled;
    };
    const Row rows[] = {
        {"a PNG of 16-bit RGBA at the largest sides", png(side, side, 16, 6), most},
        {"a PNG of 16-bit RGB at the largest sides", png(side, side, 16, 2), most},
        {"a grey PNG at the largest sides", png(side, side, 8, 0), most},
        {"an interlaced PNG at the largest sides", png(side, side, 8, 6, 1), most},
        {"an icon holding a PNG at the largest sides", iconHolding(png(side, side, 16, 6)), most},
        {"a PNG of 16-bit RGBA, one side the largest", png(side, 1, 16, 6), qint64(side) * 16},
        {"a PNG of 16-bit RGBA of 65535 x 65535", png(65535, 65535, 16, 6), qint64(65535) * 65535 * 16},
        {"a GIF of 65535 x 65535", testsupport::gifDeclaring(QSize(65535, 65535)), qint64(65535) * 65535 * 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QSize declared = declaredPictureSize(row.bytes);
        ASSERT_FALSE(declared.isEmpty());
        const DecodingCost cost = pictureDecodingCost(row.bytes, declared);
        EXPECT_EQ(cost.whenScaled, row.whenScaled);
        EXPECT_EQ(cost.working(true), row.whenScaled);
        EXPECT_FALSE(budget.reserve(QSize(640, 480), 1, {0, cost.whenScaled}).isNull()); // not scaled: not counted
        EXPECT_TRUE(budget.reserve(QSize(4000, 3000), 1, cost).isNull());
    }
    EXPECT_EQ((DecodingCost{most, most}.working(true)), most);
    EXPECT_EQ((DecodingCost{most, most}.working(false)), most);
    EXPECT_EQ((DecodingCost{most - 1, 1}.working(true)), most);
    EXPECT_EQ((DecodingCost{3, 4}.working(true)), 7);
    EXPECT_EQ((DecodingCost{3, 4}.working(false)), 3);
    EXPECT_TRUE(budget.reserve(QSize(640, 480), 1, {most, most}).isNull());
    EXPECT_TRUE(budget.reserve(QSize(4000, 3000), 1, {most - 1, most - 1}).isNull());
    // A progressive JPEG's coefficients, at the most sides libjpeg reads.
    const QByteArray jpeg = progressiveJpegDeclaring(QSize(65500, 65500));
    const DecodingCost coefficients = pictureDecodingCost(jpeg, declaredPictureSize(jpeg));
    EXPECT_GE(coefficients.always, qint64(65500) * 65500 * 2);
    EXPECT_LT(coefficients.always, most / 2);
}
