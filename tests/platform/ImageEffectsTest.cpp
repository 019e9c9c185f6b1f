#include "platform/ImageEffects.h"

#include <QColor>
#include <QPainter>

#include <gtest/gtest.h>

using platform::ImageEffects;

TEST(ImageEffects, BlurSpreadsAnEdgeAndKeepsSizeAndFlatAreas)
{
    // Left half black, right half white.
    QImage image(40, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, 20, 10, Qt::black);

    const QImage blurred = ImageEffects::gaussianBlur(image, 3.0);
    ASSERT_EQ(blurred.size(), image.size());
    // Far from the edge: unchanged (edges are extended, not darkened).
    EXPECT_EQ(blurred.pixelColor(0, 5), QColor(Qt::black));
    EXPECT_EQ(blurred.pixelColor(39, 0), QColor(Qt::white));
    // At the edge: grey, about half way, darker on the black side.
    const int left = blurred.pixelColor(19, 5).red();
    const int right = blurred.pixelColor(20, 5).red();
    EXPECT_GT(left, 60);
    EXPECT_LT(left, 128);
    EXPECT_GT(right, 128);
    EXPECT_LT(right, 200);
    // Symmetric around the edge.
    EXPECT_NEAR(left + right, 255, 2);
}

TEST(ImageEffects, ZeroRadiusOrNullPictureGivesACopy)
{
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(QColor(1, 2, 3));
    EXPECT_EQ(ImageEffects::gaussianBlur(image, 0), image);
    EXPECT_TRUE(ImageEffects::gaussianBlur(QImage(), 20).isNull());
}
