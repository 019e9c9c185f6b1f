#include "GuidePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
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
// entry and `bash scripts/pictures.sh`, never through the file. The guide's
// pictures lie in resources/images, the demo museum's in its data's media.
TEST(GuidePicturesTest, CommittedPicturesMatchTheirEntries)
{
    const struct {
        const char* name;
        const std::vector<guidepictures::Picture>& pictures;
        QDir folder;
    } sets[] = {
        {"the guide's", guidepictures::pictures(), QDir(QStringLiteral(GUIDE_IMAGES_DIR))},
        {"the demo museum's", guidepictures::museumPictures(), QDir(QStringLiteral(GUIDE_MUSEUM_MEDIA_DIR))},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.name);
        ASSERT_FALSE(set.pictures.empty());
        for (const auto& picture : set.pictures) {
            SCOPED_TRACE(picture.name.toStdString());
            const QString path = set.folder.filePath(guidepictures::fileName(picture));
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
}

// Every specimen of the demo museum names its three study pictures (the
// question, the answer, more to learn), each committed in the data's media:
// drawn by an entry here, or an animated picture made apart.
TEST(GuidePicturesTest, EverySpecimenOfTheDemoMuseumHasItsThreeStudyPictures)
{
    QFile data(QStringLiteral(MUSEUM_SOURCE_DIR "/tools/museum-server/data/exhibits.json"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QJsonArray specimens = QJsonDocument::fromJson(data.readAll()).object().value("specimens").toArray();
    ASSERT_FALSE(specimens.isEmpty());
    const QDir media(QStringLiteral(GUIDE_MUSEUM_MEDIA_DIR));
    for (const QJsonValue& value : specimens) {
        const QJsonObject specimen = value.toObject();
        SCOPED_TRACE(specimen.value("specimenName").toString().toStdString());
        const QJsonArray pictures = specimen.value("studyPics").toArray();
        EXPECT_EQ(pictures.size(), 3);
        for (const QJsonValue& picture : pictures) {
            const QString path = picture.toString();
            SCOPED_TRACE(path.toStdString());
            ASSERT_TRUE(path.startsWith(QLatin1String("upload/")));
            const QString name = path.mid(7);
            EXPECT_TRUE(QFileInfo(media.filePath(name)).isFile());
            if (!name.endsWith(QLatin1String(".gif"))) {
                const auto& drawn = guidepictures::museumPictures();
                EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const auto& p) { return p.name == name; }));
            }
        }
    }
}

// A line of text wider than its place is cut at both ends ("鱼" lost at the
// start of a line): every picture's texts fit where they are drawn.
TEST(GuidePicturesTest, NoPictureCutsItsText)
{
    guidepictures::takeCutTexts();
    for (const auto& picture : guidepictures::pictures()) {
        SCOPED_TRACE(picture.name.toStdString());
        guidepictures::render(picture);
        EXPECT_EQ(guidepictures::takeCutTexts().join(QLatin1Char('|')).toStdString(), "");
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

// The pictures the launch reads are written with rows neither filtered nor
// compressed, and still hold exactly their drawing, with or without alpha.
TEST(GuidePicturesTest, LaunchPicturesAreWrittenUncompressed)
{
    for (const char* name : {"mapBg.png", "logo.png", "zoomInBt.png"}) {
        SCOPED_TRACE(name);
        const guidepictures::Picture* picture = guidepictures::find(QString::fromLatin1(name));
        ASSERT_NE(picture, nullptr);
        const QByteArray png = guidepictures::encode(*picture);

        const qsizetype idat = png.indexOf("IDAT");
        ASSERT_GT(idat, 0);
        // After the two bytes of the zlib header, the first block's type: stored.
        EXPECT_EQ((quint8(png.at(idat + 4 + 2)) >> 1) & 3, 0);
        const QImage drawn = guidepictures::render(*picture);
        const int channels = drawn.hasAlphaChannel() ? 4 : 3;
        EXPECT_EQ(quint8(png.at(25)), drawn.hasAlphaChannel() ? 6 : 2); // the header's colour type
        // A stored block's data starts 5 bytes in: the first row's filter byte.
        EXPECT_EQ(png.at(idat + 4 + 2 + 5), '\0');
        EXPECT_GE(png.size(), qsizetype(drawn.width()) * drawn.height() * channels);

        const QImage read = QImage::fromData(png, "PNG");
        ASSERT_EQ(read.size(), drawn.size());
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), drawn.convertToFormat(QImage::Format_ARGB32));
    }
}
