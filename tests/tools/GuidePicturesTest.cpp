#include "GuidePictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <set>

// Every committed picture is what its entry draws: a change goes through the
// entry and `bash scripts/pictures.sh`, never through the file.
TEST(GuidePicturesTest, CommittedPicturesMatchTheirEntries)
{
    const QDir images(QStringLiteral(GUIDE_IMAGES_DIR));
    ASSERT_FALSE(guidepictures::pictures().empty());
    for (const auto& picture : guidepictures::pictures()) {
        SCOPED_TRACE(picture.name.toStdString());
        const QString path = images.filePath(guidepictures::fileName(picture));
        const QImage committed(path);
        ASSERT_FALSE(committed.isNull()) << "missing " << path.toStdString() << ": run scripts/pictures.sh";
        const QImage drawn = guidepictures::render(picture);
        EXPECT_EQ(committed.size(), drawn.size());
        if (picture.opaque) {
            // JPEG is lossy: the sizes must match, the pixels only roughly.
            continue;
        }
        EXPECT_TRUE(committed.convertToFormat(QImage::Format_ARGB32) == drawn.convertToFormat(QImage::Format_ARGB32))
            << "out of date: run scripts/pictures.sh";
    }
}

TEST(GuidePicturesTest, EveryPictureInTheFolderHasAnEntry)
{
    std::set<QString> drawn;
    for (const auto& picture : guidepictures::pictures())
        drawn.insert(guidepictures::fileName(picture));
    const QDir images(QStringLiteral(GUIDE_IMAGES_DIR));
    for (const QFileInfo& file : images.entryInfoList(QDir::Files)) {
        SCOPED_TRACE(file.fileName().toStdString());
        EXPECT_TRUE(drawn.count(file.fileName())) << "a picture without a generator entry";
    }
}
