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
