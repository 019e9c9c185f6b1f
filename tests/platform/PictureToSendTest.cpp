// What is sent of a picture: its JPEG at full quality within a bound, made
// smaller where the picture's own would pass it, and the averaging that
// makes it smaller.
#include "platform/PictureToSend.h"

#include "PictureFixtures.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace platform;

namespace {

QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return bytes;
}

// The mean of each channel (blue, green, red, alpha as they lie in a
// 32-bit pixel; red, green, blue of an RGB888 one).
std::vector<double> means(const QImage& image)
{
    const int channels = image.format() == QImage::Format_RGB888 ? 3 : 4;
    std::vector<double> sum(size_t(channels), 0.0);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width() * channels; ++x)
            sum[size_t(x % channels)] += row[x];
    }
    for (double& s : sum)
        s /= double(image.width()) * image.height();
    return sum;
}

// Each pixel of the smaller picture is the mean of what it covers of the
// picture, in part where it covers part of a pixel; in RGB888 it keeps the
// colours as they are (no alpha), in the picture's own format its alpha
// too; it is never larger than the picture.
TEST(ShrunkPictureTest, EachPixelIsTheMeanOfWhatItCovers)
{
    const QRgb translucent = qRgba(60, 30, 10, 128); // premultiplied
    QImage plain(37, 23, QImage::Format_ARGB32_Premultiplied);
    plain.fill(translucent);
    QImage halves(4, 2, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    // Three greys into two: the middle one is half in each.
    QImage greys(3, 1, QImage::Format_RGB32);
    for (int x = 0; x < 3; ++x)
        greys.setPixel(x, 0, qRgb(90 * x, 90 * x, 90 * x));

    struct Row {
        const char* name;
        QImage picture;
        QSize to;
        QImage::Format format;
        QSize size;
        std::function<QRgb(int x, int y)> expected;
    };
    const Row rows[] = {
        {"a plain colour, its own format", plain, QSize(10, 7), plain.format(), QSize(10, 7),
         [&](int, int) { return translucent; }},
        {"a plain colour without alpha", plain, QSize(10, 7), QImage::Format_RGB888, QSize(10, 7),
         [](int, int) { return qRgb(60, 30, 10); }},
        {"halves", halves, QSize(2, 1), QImage::Format_RGB888, QSize(2, 1),
         [](int x, int) { return x == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); }},
        {"parts of pixels", greys, QSize(2, 1), QImage::Format_RGB32, QSize(2, 1),
         [](int x, int) { return x == 0 ? qRgb(30, 30, 30) : qRgb(150, 150, 150); }},
        {"asked larger", halves, QSize(8, 8), QImage::Format_RGB32, QSize(4, 2),
         [&](int x, int y) { return halves.pixel(x, y); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage shrunk = shrunkPicture(row.picture, row.to, row.format);
        ASSERT_EQ(shrunk.size(), row.size);
        EXPECT_EQ(shrunk.format(), row.format);
        for (int y = 0; y < shrunk.height(); ++y) {
            for (int x = 0; x < shrunk.width(); ++x) {
                EXPECT_EQ(QColor::fromRgba(shrunk.pixel(x, y)), QColor::fromRgba(row.expected(x, y))) << x << ", " << y;
            }
        }
    }

    // Over noise at an uneven ratio the means stay: every pixel of the
    // picture counts once in all.
    const QImage picture = testsupport::noiseImage(QSize(301, 203));
    const std::vector<double> before = means(picture);
    const std::vector<double> after = means(shrunkPicture(picture, QSize(97, 61), picture.format()));
    for (size_t c = 0; c < before.size(); ++c)
        EXPECT_NEAR(after[c], before[c], 0.5) << c;
}

// A picture whose JPEG at full quality would pass the bound is sent at the
// largest size whose JPEG fits, in its proportions, found in a few JPEGs:
// the JPEG of the picture 3% larger on a side passes the bound. One within
// the bound is sent as its own JPEG, made once.
TEST(BoundedJpegTest, APicturePastTheBoundIsTheLargestThatFits)
{
    struct Row {
        const char* name;
        QImage picture;
    };
    const Row rows[] = {
        {"noise", testsupport::noiseImage(QSize(600, 400))},
        {"a photograph", testsupport::grainyPhotograph(QSize(720, 720), 4)},
    };
    for (const Row& row : rows) {
        const QSize whole = row.picture.size();
        const QByteArray own = jpegOf(row.picture);
        for (const double part : {1.0, 0.9, 0.5, 0.1}) {
            SCOPED_TRACE(std::string(row.name) + " within " + std::to_string(part) + " of its JPEG");
            const qint64 bound = qint64(double(own.size()) * part);
            const BoundedJpeg made = boundedJpeg(row.picture, bound);
            if (part == 1.0) {
                EXPECT_TRUE(made.jpeg == own);
                EXPECT_EQ(made.pixels, whole);
                EXPECT_EQ(made.encodings, 1);
                continue;
            }
            ASSERT_FALSE(made.jpeg.isEmpty());
            EXPECT_LE(made.jpeg.size(), bound);
            EXPECT_LE(made.encodings, 6);
            const QImage sent = QImage::fromData(made.jpeg);
            EXPECT_EQ(sent.size(), made.pixels);
            EXPECT_LT(made.pixels.width(), whole.width());
            EXPECT_NEAR(made.pixels.height(), double(made.pixels.width()) * whole.height() / whole.width(), 1.0);
            const QSize larger = (QSizeF(made.pixels) * 1.03).toSize();
            if (larger.width() < whole.width()) {
                const QImage next = shrunkPicture(row.picture, larger, QImage::Format_RGB888);
                EXPECT_GT(jpegOf(next).size(), bound) << larger.width() << " x " << larger.height();
            }
        }
    }
}

// Where no JPEG of the picture fits, not even of a pixel (a bound below a
// JPEG's headers), there is none, after a bounded number of tries; a
// picture wider than a JPEG may be is sent at a JPEG's widest.
TEST(BoundedJpegTest, WhatNoJpegCanHoldAsItIs)
{
    const BoundedJpeg none = boundedJpeg(testsupport::noiseImage(QSize(400, 300)), 100);
    EXPECT_TRUE(none.jpeg.isEmpty());
    EXPECT_FALSE(none.pixels.isValid());
    EXPECT_LE(none.encodings, 1 + 2 + 3 + 9);

    QImage wide(70000, 2, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    const BoundedJpeg narrower = boundedJpeg(wide, qint64(8) << 20);
    ASSERT_FALSE(narrower.jpeg.isEmpty());
    EXPECT_EQ(narrower.pixels, QSize(65500, 2));
    EXPECT_EQ(QImage::fromData(narrower.jpeg).size(), narrower.pixels);
}

} // namespace
