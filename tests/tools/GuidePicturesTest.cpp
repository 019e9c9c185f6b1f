#include "GuidePictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// What tells a committed picture from its entry's drawing: the sizes, or the
// pixels that differ and the box around them.
std::string difference(const QImage& committed, const QImage& drawn)
{
    if (committed.size() != drawn.size()) {
        return "the file is " + std::to_string(committed.width()) + " x " + std::to_string(committed.height()) +
               " pixels, the entry draws " + std::to_string(drawn.width()) + " x " + std::to_string(drawn.height());
    }
    const QImage a = committed.convertToFormat(QImage::Format_ARGB32);
    const QImage b = drawn.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (count == 0)
        return std::string();
    return std::to_string(count) + " of " + std::to_string(a.width() * a.height()) + " pixels differ, within (" +
           std::to_string(box.x()) + ", " + std::to_string(box.y()) + ") " + std::to_string(box.width()) + " x " +
           std::to_string(box.height());
}

// Text in a picture is drawn with the machine's fonts: regenerating on a
// machine that lacks one would commit its fallback.
constexpr const char* kCause =
    ". A different font on this machine is a likely cause when the picture has text (FontPackagesTest says which); "
    "otherwise the entry changed: run scripts/pictures.sh on a machine where FontPackagesTest passes";

} // namespace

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
        EXPECT_EQ(committed.size(), drawn.size())
            << (committed.size() == drawn.size() ? std::string() : difference(committed, drawn)) << kCause;
        if (picture.opaque || committed.size() != drawn.size()) {
            // JPEG is lossy: the sizes must match, the pixels only roughly.
            continue;
        }
        const bool same =
            committed.convertToFormat(QImage::Format_ARGB32) == drawn.convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(same) << "out of date: " << (same ? std::string() : difference(committed, drawn)) << kCause;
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
