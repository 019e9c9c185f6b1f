#include "GuidePictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// Text in a picture is drawn with the machine's fonts: regenerating on a
// machine that lacks one would commit its fallback.
constexpr const char* kCause =
    ". A different font on this machine is a likely cause when the picture has text (FontPackagesTest says which); "
    "otherwise the entry changed: run scripts/pictures.sh on a machine where FontPackagesTest passes";

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const guidepictures::Picture& entry(const char* name)
{
    const guidepictures::Picture* picture = guidepictures::find(QString::fromLatin1(name));
    if (!picture)
        throw std::runtime_error(std::string("no entry ") + name);
    return *picture;
}

// The entry with its drawing replaced.
guidepictures::Picture redrawn(const guidepictures::Picture& picture, guidepictures::Drawing draw)
{
    guidepictures::Picture copy = picture;
    copy.draw = std::move(draw);
    return copy;
}

// A file as the generator would write it for `picture` had it drawn `image`.
QByteArray written(const guidepictures::Picture& picture, const QImage& image)
{
    if (!picture.name.endsWith(QLatin1String(".jpg")))
        return guidepictures::png(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The first pixel drawn translucent (0 < alpha < 255) with some red in it.
QPoint translucentPixel(const QImage& premultiplied)
{
    for (int y = 0; y < premultiplied.height(); ++y)
        for (int x = 0; x < premultiplied.width(); ++x) {
            const QRgb pixel = premultiplied.pixel(x, y);
            if (qAlpha(pixel) > 0 && qAlpha(pixel) < 255 && qRed(pixel) > 0)
                return {x, y};
        }
    return {-1, -1};
}

// The colour most pixels are drawn in, among the opaque ones.
QRgb commonestOpaqueColour(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The picture with one colour changed by `levels` of one channel (its bits
// from `shift` up: 0 for blue, 16 for red), up where it can go up.
QImage recoloured(QImage image, QRgb colour, int shift, int levels)
{
    const int value = int((colour >> shift) & 0xff);
    const int changed = value + levels <= 255 ? value + levels : value - levels;
    const QRgb replacement = (colour & ~(0xffu << shift)) | (QRgb(changed) << shift);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                image.setPixel(x, y, replacement);
    return image;
}

} // namespace

// Every committed picture is what its entry draws: a change goes through the
// entry and `bash scripts/pictures.sh`, never through the file. The guide's
// pictures lie in resources/images, the demo museum's in its data's media.
// The file is also the very bytes the generator writes, so that the script
// rewrites nothing unchanged, whatever machine it runs on.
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
            const QByteArray bytes = readFile(path);
            const QImage committed = QImage::fromData(bytes);
            ASSERT_FALSE(committed.isNull()) << "missing " << path.toStdString() << ": run scripts/pictures.sh";
            if (bytes == guidepictures::encode(picture))
                continue;
            const QString difference = guidepictures::fileDifference(picture, committed);
            EXPECT_EQ(difference.toStdString(), "") << "out of date" << kCause;
            if (difference.isEmpty()) {
                ADD_FAILURE() << path.toStdString()
                              << " holds the drawing, in other bytes than the generator writes (a PNG's depend on "
                                 "zlib's version besides the drawing): run scripts/pictures.sh";
            }
        }
    }
}

// The comparison tells a file from its entry by any change of the drawing,
// down to one level of one translucent pixel; the files the writer makes of
// the drawing itself match.
TEST(GuidePicturesTest, AChangedDrawingNoLongerMatchesItsEntry)
{
    using guidepictures::Picture;
    const struct {
        const char* change;
        const char* name;
        std::function<QByteArray(const Picture&)> file;
        bool matches;
    } cases[] = {
        {"none (with alpha)", "zoomInBt.png", [](const Picture& p) { return guidepictures::encode(p); }, true},
        {"none (opaque, stored uncompressed)", "mapBg.png", [](const Picture& p) { return guidepictures::encode(p); },
         true},
        {"none (JPEG)", "bear_back1.jpg", [](const Picture& p) { return guidepictures::encode(p); }, true},
        {"a shape half a point to the right", "zoomInBt.png",
         [](const Picture& p) {
             return guidepictures::encode(redrawn(p, [draw = p.draw](QPainter& painter, QSizeF size) {
                 painter.translate(0.5, 0);
                 draw(painter, size);
             }));
         },
         false},
        {"a full stop added beside a text", "order_btn.png",
         [](const Picture& p) {
             return guidepictures::encode(redrawn(p, [draw = p.draw](QPainter& painter, QSizeF size) {
                 draw(painter, size);
                 guidepictures::centredText(painter, QRectF(0, 0, 20, size.height()), QStringLiteral("."), 17,
                                            Qt::white);
             }));
         },
         false},
        {"one colour one level off in blue", "order_btn.png",
         [](const Picture& p) {
             const QImage image = guidepictures::render(p);
             return written(p, recoloured(image, commonestOpaqueColour(image), 0, 1));
         },
         false},
        {"one translucent pixel one level less red", "zoomInBt.png",
         [](const Picture& p) {
             QImage image = guidepictures::render(p);
             const QPoint at = translucentPixel(image);
             image.setPixel(at, image.pixel(at) - 0x10000);
             return written(p, image);
         },
         false},
        {"one translucent pixel one level more transparent", "zoomInBt.png",
         [](const Picture& p) {
             QImage image = guidepictures::render(p);
             const QPoint at = translucentPixel(image);
             const QRgb pixel = image.pixel(at);
             const int alpha = qAlpha(pixel) - 1;
             image.setPixel(at, qRgba(std::min(qRed(pixel), alpha), std::min(qGreen(pixel), alpha),
                                      std::min(qBlue(pixel), alpha), alpha));
             return written(p, image);
         },
         false},
        {"two pictures swapped", "zoomInBt.png", [](const Picture&) { return guidepictures::encode(entry("zoomOutBt.png")); },
         false},
        {"two pictures swapped (JPEG)", "bear_back1.jpg",
         [](const Picture&) { return guidepictures::encode(entry("bear_back2.jpg")); }, false},
        {"one colour two levels off in red (JPEG)", "bear_back1.jpg",
         [](const Picture& p) {
             const QImage image = guidepictures::render(p);
             return written(p, recoloured(image, commonestOpaqueColour(image), 16, 2));
         },
         false},
    };
    ASSERT_NE(translucentPixel(guidepictures::render(entry("zoomInBt.png"))), QPoint(-1, -1));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " in " + c.name);
        const Picture& picture = entry(c.name);
        const QImage read = QImage::fromData(c.file(picture));
        ASSERT_FALSE(read.isNull());
        const QString difference = guidepictures::fileDifference(picture, read);
        EXPECT_EQ(difference.isEmpty(), c.matches) << difference.toStdString();
    }
    guidepictures::takeCutTexts();
}

// A translucent pixel is written with its colour divided by its alpha,
// rounded to nearest, whatever the processor; read back and multiplied again
// it is the drawn pixel, so a file compares exactly with its drawing. Every
// colour level at every alpha, compressed and stored.
TEST(GuidePicturesTest, TranslucentPixelsAreWrittenToNearestAndReadBackAsDrawn)
{
    QImage drawn(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int level = 0; level < 256; ++level) {
            const int c = std::min(level, alpha);
            drawn.setPixel(level, alpha, qRgba(c, alpha - c, c / 2, alpha));
        }
    const QImage straight = guidepictures::straightAlpha(drawn);
    ASSERT_EQ(straight.format(), QImage::Format_ARGB32);
    int wrong = 0;
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int level = 0; level < 256; ++level) {
            const QRgb in = drawn.pixel(level, alpha);
            const QRgb out = straight.pixel(level, alpha);
            const auto nearest = [alpha](int c) { return alpha ? int(std::floor(c * 255.0 / alpha + 0.5)) : 0; };
            if (qAlpha(out) != alpha || qRed(out) != nearest(qRed(in)) || qGreen(out) != nearest(qGreen(in)) ||
                qBlue(out) != nearest(qBlue(in)))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(straight.pixel(1, 2), qRgba(128, 128, 0, 2)); // 127.5 rounds up

    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        const QImage read = QImage::fromData(guidepictures::png(drawn, compressed), "PNG");
        ASSERT_EQ(read.size(), drawn.size());
        EXPECT_TRUE(guidepictures::premultipliedAlpha(read) == drawn);
        EXPECT_EQ(guidepictures::difference(read, drawn).toStdString(), "");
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
        EXPECT_EQ(guidepictures::difference(read, drawn).toStdString(), "");
    }
}
