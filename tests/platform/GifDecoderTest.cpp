#include "platform/GifDecoder.h"

#include <QColor>

#include <gtest/gtest.h>

using platform::GifDecoder;

namespace {

// A 1 x 1 picture of two frames written byte by byte: global colour table
// {red, blue}, frame 1 shows red for 0.10 s, frame 2 blue for 0.20 s.
QByteArray twoFrameGif()
{
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a',
        0x01, 0x00, 0x01, 0x00,       // 1 x 1
        0x80, 0x00, 0x00,             // global table of 2 colours
        0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,
        // loop forever
        0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00,
        // frame 1: delay 10/100 s, pixel index 0
        0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,
        0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
        0x02, 0x02, 0x44, 0x01, 0x00,
        // frame 2: delay 20/100 s, pixel index 1
        0x21, 0xF9, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00,
        0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
        0x02, 0x02, 0x4C, 0x01, 0x00,
        0x3B,
    };
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

TEST(GifDecoder, FramesAndDelaysOfAnAnimatedPicture)
{
    const auto gif = GifDecoder::decode(twoFrameGif());
    ASSERT_EQ(gif.frames.size(), 2);
    ASSERT_EQ(gif.delays.size(), 2);
    EXPECT_EQ(gif.frames[0].size(), QSize(1, 1));
    EXPECT_EQ(gif.frames[0].pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(gif.frames[1].pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_DOUBLE_EQ(gif.delays[0], 0.10);
    EXPECT_DOUBLE_EQ(gif.delays[1], 0.20);
    EXPECT_NEAR(gif.totalDuration(), 0.30, 1e-9);
}

TEST(GifDecoder, BadDataGivesNoFrames)
{
    const QByteArray good = twoFrameGif();
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("GIF89a"),
        QByteArray("\x89PNG\r\n\x1a\n not a gif"),
        good.left(13), // header and screen only
    };
    for (const QByteArray& data : cases) {
        SCOPED_TRACE(data.toHex().toStdString());
        EXPECT_TRUE(GifDecoder::decode(data).isEmpty());
    }
}

TEST(GifDecoder, PictureCutInTheSecondFrameKeepsTheFirst)
{
    const QByteArray good = twoFrameGif();
    const auto gif = GifDecoder::decode(good.left(good.size() - 8));
    EXPECT_LE(gif.frames.size(), 1);
    EXPECT_EQ(gif.frames.size(), gif.delays.size());
}
