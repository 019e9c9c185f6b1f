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

// At any ratio, across and down, the weights of what each new pixel covers
// add up to one: a plain colour stays that colour exactly, and a ramp is
// averaged as its exact mean over each new pixel's part (within rounding).
// Ratios from one to several hundred, whole and uneven, among them those
// past 94 where weights had gone below zero (a line of 2824 pixels shrunk
// to 30 came out in another colour).
TEST(ShrunkPictureTest, AtAnyRatioAPlainColourStaysAndARampAveragesRight)
{
    struct Ratio {
        int from;
        int to;
    };
    const Ratio ratios[] = {{1, 1},     {2, 1},       {3, 2},       {7, 3},       {100, 7},    {255, 2},
                            {2824, 30}, {28237, 300}, {40000, 300}, {9500, 100},  {601, 2},    {500, 1},
                            {65000, 100}, {4097, 1}};
    const QRgb plain = qRgb(100, 37, 201);
    // The ramp's red at pixel j of n, and its exact mean over the part of
    // new pixel i of m.
    const auto ramp = [](int j, int n) { return n > 1 ? 255.0 * j / (n - 1) : 0.0; };
    const auto exactMean = [&](int i, int m, int n) {
        double sum = 0;
        for (int j = int(qint64(i) * n / m); j < n && qint64(j) * m < qint64(i + 1) * n; ++j) {
            const qint64 covered = std::min(qint64(i + 1) * n, qint64(j + 1) * m) - std::max(qint64(i) * n, qint64(j) * m);
            sum += double(covered) * std::round(ramp(j, n));
        }
        return sum / double(n);
    };
    for (const bool across : {true, false}) {
        for (const Ratio& r : ratios) {
            SCOPED_TRACE(testing::Message() << (across ? "across " : "down ") << r.from << " to " << r.to);
            const auto sized = [&](int length) { return across ? QSize(length, 2) : QSize(2, length); };
            const auto at = [&](const QImage& image, int i) { return across ? image.pixel(i, 1) : image.pixel(1, i); };
            QImage picture(sized(r.from), QImage::Format_RGB32);
            picture.fill(plain);
            for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
                const QImage shrunk = shrunkPicture(picture, sized(r.to), format);
                ASSERT_EQ(shrunk.size(), sized(r.to));
                int wrong = 0;
                for (int i = 0; i < r.to; ++i)
                    wrong += at(shrunk, i) != plain;
                EXPECT_EQ(wrong, 0) << QColor(at(shrunk, 0)).name().toStdString();
            }
            for (int j = 0; j < r.from; ++j) {
                const int red = int(std::round(ramp(j, r.from)));
                picture.setPixel(across ? j : 0, across ? 0 : j, qRgb(red, 0, 255 - red));
                picture.setPixel(across ? j : 1, across ? 1 : j, qRgb(red, 0, 255 - red));
            }
            const QImage shrunk = shrunkPicture(picture, sized(r.to), QImage::Format_RGB888);
            double worst = 0;
            for (int i = 0; i < r.to; ++i) {
                const QRgb pixel = at(shrunk, i);
                const double mean = exactMean(i, r.to, r.from);
                worst = std::max({worst, std::abs(qRed(pixel) - mean), std::abs(qBlue(pixel) - (255 - mean))});
            }
            EXPECT_LE(worst, 1.0);
        }
    }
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
