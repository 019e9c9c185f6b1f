/*
 * Draws the pictures that feature files register, encodes them so the same drawing always gives
 * the same bytes, and compares committed files with their drawings. Each GUIDE_PICTURES block
 * builds a static Registrar whose fill function calls add, addOpaque, addMuseumPicture or
 * addTiled, which push onto function-local static lists. pictures() sorts its list by name on
 * demand, and find searches it. render paints an entry at its scale; encode turns that into a PNG
 * through the PNG writer in this file (a filter chosen per row, then zlib) or into a JPEG through
 * Qt. fileDifference puts a read file and a drawing in the same premultiplied form with the
 * per-pixel conversions here, while writeTiles paints a large picture once and writes its scaled
 * levels as tiles plus info.json.
 */
#include "GuidePictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace guidepictures {

namespace {

// Built on first use, so a Registrar running during static initialisation in another translation
// unit still finds the list constructed.
std::vector<Picture>& registry()
{
    static std::vector<Picture> list;
    return list;
}

// Cleared by add and set by pictures(), so sorting happens once after the last registration, not
// on every call.
bool& sorted()
{
    static bool done = false;
    return done;
}

// A separate list for museumPictures, kept apart from the guide's entries and written with scale
// 1.
std::vector<Picture>& museumRegistry()
{
    static std::vector<Picture> list;
    return list;
}

// Compares the suffix case-insensitively: "a.JPG" and "b.jpeg" count as JPEG, "c.png" does not.
bool isJpeg(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// The pictures the map's first frame shows, decoded as the guide launches.
// Inflating and unfiltering their compressed rows took the launch about
// 5 ms; written uncompressed they are read at the speed of a copy, for
// about 1 MB more on disk.
bool readAtLaunch(const QString& name)
{
    static const QStringList names{
        QStringLiteral("cameraToolItem.png"),   QStringLiteral("craftToolItem.png"),
        QStringLiteral("floorToolItem.png"),    QStringLiteral("gameToolItem.png"),
        QStringLiteral("locateToolItem.png"),   QStringLiteral("logo.png"),
        QStringLiteral("mapBg.png"),            QStringLiteral("notifiyToolItem.png"),
        QStringLiteral("pathToolItem.png"),     QStringLiteral("scaleBarBg.png"),
        QStringLiteral("scaleBarProgress.png"), QStringLiteral("scaleProgressMask.png"),
        QStringLiteral("storyToolItem.png"),    QStringLiteral("videoToolItem.png"),
        QStringLiteral("zoomInBt.png"),         QStringLiteral("zoomOutBt.png"),
    };
    // Matches the whole name exactly, so a name with a folder or a different case is compressed as
    // usual.
    return names.contains(name);
}

// Writes the most significant byte first, as PNG requires: 0x00000190 (400) becomes 00 00 01 90.
void appendBigEndian(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

// A PNG chunk is its data length, then type and data, then a CRC-32 taken over the type and data
// only, not the length.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    appendBigEndian(png, quint32(data.size()));
    QByteArray typed(type, 4);
    typed += data;
    png += typed;
    appendBigEndian(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// The filters of a PNG row (`bpp` bytes a pixel), each predicting a byte
// from the one to its left (a), above (b) and above left (c).
quint8 paeth(int a, int b, int c)
{
    // Picks whichever neighbour is nearest to a + b - c, preferring a, then b, on ties: a=10,
    // b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so c (15) is returned.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return quint8(a);
    return quint8(pb <= pc ? b : c);
}

// Type 0 (or any unknown type) predicts 0 and copies the row; on the first row `above` is all
// zeros, and for the first pixel a and c are taken as 0.
void filterRow(int type, const quint8* row, const quint8* above, qsizetype length, int bpp, quint8* out)
{
    for (qsizetype i = 0; i < length; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = above[i];
        const int c = i >= bpp ? above[i - bpp] : 0;
        int predicted = 0;
        switch (type) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: break;
        }
        // The subtraction wraps modulo 256, as PNG decoders expect: 5 - 10 stores 251.
        out[i] = quint8(row[i] - predicted);
    }
}

// The bytes of a filtered row read as signed values, added up as distances
// from zero: the smaller, the better the row deflates.
quint64 filteredWeight(const quint8* bytes, qsizetype length)
{
    quint64 sum = 0;
    for (qsizetype i = 0; i < length; ++i)
        sum += quint64(std::abs(int(qint8(bytes[i]))));
    return sum;
}

// Raw 32-bit pixels as QImage::Format_RGB32 holds them, row after row, for
// the guide to map from the file as they are.
bool writeRawPixels(const QImage& tile, const QString& path)
{
    // Format_RGB32 holds each pixel as 0xffRRGGBB in native byte order, so a reader must use the
    // same byte order.
    const QImage pixels = tile.convertToFormat(QImage::Format_RGB32);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The file has no header and no row padding: exactly width x 4 bytes per row, so the reader
    // takes width and height from info.json.
    const qsizetype row = qsizetype(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y) {
        if (file.write(reinterpret_cast<const char*>(pixels.constScanLine(y)), row) != row)
            return false;
    }
    return true;
}

// Kept apart from registry() because tiled pictures are drawn at one pixel per point and never go
// through encode.
std::vector<TiledPicture>& tiledRegistry()
{
    static std::vector<TiledPicture> list;
    return list;
}

struct FaceEntry {
    Face face;
    const char* family;
    bool bold;
};
// In the order of Face. The digits of the flip cards and stopwatches are
// condensed so that two fit a narrow card.
constexpr FaceEntry kFaces[] = {
    {Face::Cjk, "WenQuanYi Micro Hei", false},
    {Face::CjkBold, "WenQuanYi Micro Hei", true},
    {Face::Sans, "DejaVu Sans", false},
    {Face::SansBold, "DejaVu Sans", true},
    {Face::SansCondensedBold, "DejaVu Sans Condensed", true},
};

} // namespace

// Returns any other format untouched, so only premultiplied input pays for the per-pixel loop.
QImage straightAlpha(const QImage& premultiplied)
{
    if (premultiplied.format() != QImage::Format_ARGB32_Premultiplied)
        return premultiplied;
    QImage straight(premultiplied.size(), QImage::Format_ARGB32);
    straight.setDotsPerMeterX(premultiplied.dotsPerMeterX());
    straight.setDotsPerMeterY(premultiplied.dotsPerMeterY());
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            const QRgb pixel = in[x];
            const uint alpha = uint(qAlpha(pixel));
            // Opaque pixels need no division, and a fully transparent one becomes 0 so that its
            // colour, which cannot be recovered, is the same everywhere.
            if (alpha == 255 || alpha == 0) {
                out[x] = alpha ? pixel : 0;
                continue;
            }
            // Divides with rounding to nearest and clamps to 255: c=64, alpha=128 gives (16320 +
            // 64) / 128 = 128.
            const auto divide = [alpha](int c) { return int(std::min(255u, (uint(c) * 255 + alpha / 2) / alpha)); };
            out[x] = qRgba(divide(qRed(pixel)), divide(qGreen(pixel)), divide(qBlue(pixel)), int(alpha));
        }
    }
    return straight;
}

QImage premultipliedAlpha(const QImage& read)
{
    if (read.format() == QImage::Format_ARGB32_Premultiplied)
        return read;
    // An opaque image is compared and drawn as RGB32, the form render gives opaque entries.
    if (!read.hasAlphaChannel())
        return read.convertToFormat(QImage::Format_RGB32);
    // Between straight forms Qt only moves bytes: no rounding to differ.
    const QImage straight = read.convertToFormat(QImage::Format_ARGB32);
    QImage premultiplied(straight.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < straight.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(premultiplied.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb pixel = in[x];
            const int alpha = qAlpha(pixel);
            // c * alpha / 255 to nearest; it never lies halfway.
            const auto multiply = [alpha](int c) { return (c * alpha + 127) / 255; };
            out[x] = qRgba(multiply(qRed(pixel)), multiply(qGreen(pixel)), multiply(qBlue(pixel)), alpha);
        }
    }
    return premultiplied;
}

QByteArray png(const QImage& drawn, bool compressed)
{
    const bool alpha = drawn.hasAlphaChannel();
    // Premultiplied input goes through straightAlpha for its fixed rounding; other formats with
    // alpha are converted by Qt, which only moves bytes.
    const QImage pixels = !alpha ? drawn.convertToFormat(QImage::Format_RGB32)
                          : drawn.format() == QImage::Format_ARGB32_Premultiplied
                              ? straightAlpha(drawn)
                              : drawn.convertToFormat(QImage::Format_ARGB32);
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(pixels.width()) * bpp;
    QByteArray rows;
    // Each row is one filter-type byte followed by its pixel bytes.
    rows.reserve((rowBytes + 1) * pixels.height());
    const auto length = static_cast<size_t>(rowBytes);
    // `above` starts as zeros, the row above the first one as PNG defines it.
    std::vector<quint8> row(length), above(length, 0), filtered(length), best(length);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            quint8* out = row.data() + qsizetype(x) * bpp;
            out[0] = quint8(qRed(line[x]));
            out[1] = quint8(qGreen(line[x]));
            out[2] = quint8(qBlue(line[x]));
            if (alpha)
                out[3] = quint8(qAlpha(line[x]));
        }
        int bestType = 0;
        if (compressed) {
            quint64 bestWeight = ~quint64(0);
            // Tries all five filters; the strict < keeps the lower type on ties, so the choice
            // depends only on the pixels.
            for (int type = 0; type < 5; ++type) {
                filterRow(type, row.data(), above.data(), rowBytes, bpp, filtered.data());
                const quint64 weight = filteredWeight(filtered.data(), rowBytes);
                if (weight < bestWeight) {
                    bestWeight = weight;
                    bestType = type;
                    // Swapping keeps the winner in `best` and hands its old buffer to `filtered`,
                    // which the next trial overwrites.
                    best.swap(filtered);
                }
            }
        } else {
            // Uncompressed rows stay unfiltered (type 0), so a reader can copy them straight out
            // of the stored deflate blocks.
            best = row;
        }
        rows.append(char(bestType));
        rows.append(reinterpret_cast<const char*>(best.data()), rowBytes);
        // The current row becomes the prediction source for the next one; `row` is fully
        // overwritten before it is read again.
        above.swap(row);
    }
    // compressBound gives a size that can always hold the output, even for Z_NO_COMPRESSION, which
    // grows the data.
    QByteArray deflated(int(compressBound(uLong(rows.size()))), Qt::Uninitialized);
    uLongf deflatedSize = uLongf(deflated.size());
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize,
                  reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()),
                  compressed ? Z_BEST_COMPRESSION : Z_NO_COMPRESSION) != Z_OK)
        return {};
    deflated.resize(qsizetype(deflatedSize));

    // The eight-byte PNG signature.
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(pixels.width()));
    appendBigEndian(header, quint32(pixels.height()));
    header.append(char(8));              // bits a channel
    header.append(char(alpha ? 6 : 2));  // RGBA or RGB
    header.append(QByteArray(3, '\0')); // deflate, filters per row, not interlaced
    appendChunk(file, "IHDR", header);
    QByteArray resolution;
    // Keeps the drawing's resolution, so a read-back image holds the same dots-per-metre as the
    // drawn one.
    appendBigEndian(resolution, quint32(drawn.dotsPerMeterX()));
    appendBigEndian(resolution, quint32(drawn.dotsPerMeterY()));
    resolution.append(char(1)); // per metre
    appendChunk(file, "pHYs", resolution);
    appendChunk(file, "IDAT", deflated);
    // IEND takes no data, only its length, type and CRC.
    appendChunk(file, "IEND", {});
    return file;
}

QString difference(const QImage& read, const QImage& drawn)
{
    if (read.size() != drawn.size()) {
        // Sizes are checked first, because the pixel loop below assumes both images have the same
        // dimensions.
        return QStringLiteral("the file is %1 x %2 pixels, the entry draws %3 x %4")
            .arg(read.width())
            .arg(read.height())
            .arg(drawn.width())
            .arg(drawn.height());
    }
    const QImage a = premultipliedAlpha(read);
    const QImage b = premultipliedAlpha(drawn);
    // An opaque picture read as one with alpha (or the other way) still
    // holds 255 in every alpha it has.
    const QRgb mask = a.hasAlphaChannel() && b.hasAlphaChannel() ? 0xffffffffu : 0x00ffffffu;
    qint64 count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if ((lineA[x] & mask) != (lineB[x] & mask)) {
                ++count;
                // Uniting 1x1 rectangles grows the bounding box: differences at (2, 3) and (5, 1)
                // give (2, 1) 4 x 3.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (count == 0)
        return {};
    return QStringLiteral("%1 of %2 pixels differ, within (%3, %4) %5 x %6")
        .arg(count)
        .arg(qint64(a.width()) * a.height())
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

QString fileDifference(const Picture& picture, const QImage& read)
{
    if (!isJpeg(picture.name))
        return difference(read, render(picture));
    // A JPEG is compared with the drawing after it has been encoded and decoded again, not with
    // the raw drawing, since JPEG loses detail.
    return difference(read, QImage::fromData(encode(picture), "JPEG"));
}

QFont font(Face face, qreal pixelSize)
{
    // Indexes kFaces by the enum's value, so the table has to stay in the order of Face.
    const FaceEntry& entry = kFaces[int(face)];
    QFont font(QString::fromLatin1(entry.family));
    // Rounds to whole pixels and never below 1: 0.4 gives 1, 12.6 gives 13.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(entry.bold);
    return font;
}

std::vector<QFont> faces()
{
    std::vector<QFont> all;
    for (const FaceEntry& entry : kFaces)
        all.push_back(font(entry.face, 20));
    return all;
}

const std::vector<TiledPicture>& tiledPictures() { return tiledRegistry(); }

void addTiled(const QString& name, QSize pixels, Drawing draw)
{
    // A name registered twice throws std::logic_error during static initialisation, which stops
    // the program before main.
    for (const TiledPicture& p : tiledRegistry())
        if (p.name == name)
            throw std::logic_error("tiled picture registered twice: " + name.toStdString());
    tiledRegistry().push_back(TiledPicture{name, pixels, std::move(draw)});
}

QString tiledFolderName(const TiledPicture& picture)
{
    return QFileInfo(picture.name).completeBaseName().remove(QStringLiteral("@2x"));
}

bool writeTiles(const TiledPicture& picture, const QString& dir, int tileSize, const std::vector<double>& scales)
{
    // Tiled pictures are opaque: drawn on white in RGB32 at one pixel per point.
    QImage full(picture.pixels, QImage::Format_RGB32);
    full.fill(Qt::white);
    {
        QPainter painter(&full);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        picture.draw(painter, QSizeF(picture.pixels));
    }
    // Every level and info.json go under <dir>/<folder name>.
    const QDir root(QDir(dir).filePath(tiledFolderName(picture)));
    QJsonArray levels;
    for (size_t index = 0; index < scales.size(); ++index) {
        const double scale = scales[index];
        // Rounds up so edge pixels are kept: 4096 x 3726 at 0.125 gives 512 x 466.
        const QSize size(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale)));
        const QImage level =
            index == 0 ? full : full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        levels.append(scale);
        const QString folder = root.filePath(QString::number(index));
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "guide-pictures: cannot make %s\n", qPrintable(folder));
            return false;
        }
        // Edge tiles are cut smaller: a level 466 high with 256-pixel tiles gets row 0 at 256 and
        // row 1 at 210.
        for (int row = 0; row * tileSize < level.height(); ++row) {
            for (int column = 0; column * tileSize < level.width(); ++column) {
                const QImage tile = level.copy(column * tileSize, row * tileSize,
                                               std::min(tileSize, level.width() - column * tileSize),
                                               std::min(tileSize, level.height() - row * tileSize));
                // Only the last scale, the overview, is written as raw pixels; the other levels
                // are PNGs saved by Qt, not by png().
                const bool coarsest = index + 1 == scales.size();
                const QString path =
                    QStringLiteral("%1/%2_%3.%4").arg(folder).arg(row).arg(column).arg(coarsest ? "rgb32" : "png");
                if (!(coarsest ? writeRawPixels(tile, path) : tile.save(path, "PNG"))) {
                    std::fprintf(stderr, "guide-pictures: cannot write %s\n", qPrintable(path));
                    // Returns at the first failure, leaving the files already written in place and
                    // no info.json.
                    return false;
                }
            }
        }
    }
    QJsonObject info;
    info.insert(QStringLiteral("width"), picture.pixels.width());
    info.insert(QStringLiteral("height"), picture.pixels.height());
    info.insert(QStringLiteral("tileSize"), tileSize);
    // The scales in level order, so level n is folder "n".
    info.insert(QStringLiteral("levels"), levels);
    // The overview is read as the floor first shows, on the main thread:
    // raw pixels are mapped from the file, with nothing to decode.
    info.insert(QStringLiteral("coarsestFormat"), QStringLiteral("rgb32"));
    QFile file(root.filePath(QStringLiteral("info.json")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(info).toJson()) < 0) {
        std::fprintf(stderr, "guide-pictures: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

Registrar::Registrar(void (*fill)())
{
    // Each static Registrar runs its feature's fill function during static initialisation, before
    // main reads the registries.
    fill();
}

void add(const QString& name, QSizeF points, Drawing draw)
{
    for (const Picture& p : registry())
        if (p.name == name)
            throw std::logic_error("picture registered twice: " + name.toStdString());
    // Picture is filled in declaration order: JPEG entries become opaque, and scale stays 2.
    registry().push_back(Picture{name, points, std::move(draw), isJpeg(name)});
    // Marks the list unsorted, since push_back puts the new entry at the end.
    sorted() = false;
}

void addOpaque(const QString& name, QSizeF points, Drawing draw)
{
    add(name, points, std::move(draw));
    // back() is the entry just pushed, because add throws instead of returning when the name is
    // taken.
    registry().back().opaque = true;
}

const std::vector<Picture>& pictures()
{
    if (!sorted()) {
        // Names are unique (add throws on duplicates), so std::sort, though not stable, gives one
        // order.
        std::sort(registry().begin(), registry().end(),
                  [](const Picture& a, const Picture& b) { return a.name < b.name; });
        sorted() = true;
    }
    return registry();
}

void addMuseumPicture(const QString& path, QSizeF pixels, Drawing draw)
{
    for (const Picture& p : museumRegistry())
        if (p.name == path)
            throw std::logic_error("museum picture registered twice: " + path.toStdString());
    // The fifth initialiser sets scale to 1, so render draws museum pictures one pixel per point
    // and fileName keeps the path.
    museumRegistry().push_back(Picture{path, pixels, std::move(draw), isJpeg(path), 1});
}

const std::vector<Picture>& museumPictures()
{
    // Sorts on every call; the list is small and only read after registration.
    std::sort(museumRegistry().begin(), museumRegistry().end(),
              [](const Picture& a, const Picture& b) { return a.name < b.name; });
    return museumRegistry();
}

const Picture* find(const QString& name)
{
    // Goes through pictures(), so the returned pointer is into the sorted vector and stays valid
    // only until another add.
    for (const Picture& p : pictures())
        if (p.name == name)
            return &p;
    return nullptr;
}

QImage render(const Picture& picture)
{
    // toSize rounds to the nearest pixel: {40, 40} points at scale 2 give 80 x 80.
    const QSize pixels = (picture.points * picture.scale).toSize();
    QImage image(pixels, picture.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // Opaque entries start white and others start transparent, matching the two formats that
    // premultipliedAlpha gives for files read back.
    image.fill(picture.opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the painter scaled, the drawing works in points and gets scale times the pixels.
    painter.scale(picture.scale, picture.scale);
    picture.draw(painter, picture.points);
    // Ends painting before the image is copied out, so every pending stroke is in the returned
    // pixels.
    painter.end();
    return image;
}

QString fileName(const Picture& picture)
{
    if (picture.scale == 1)
        return picture.name;
    const QFileInfo info(picture.name);
    const QString base = info.completeBaseName();
    return base + QLatin1String("@2x.") + info.suffix();
}

QByteArray encode(const Picture& picture)
{
    const QImage image = render(picture);
    if (!isJpeg(picture.name))
        return png(image, !readAtLaunch(picture.name));
    // Opaque: Qt hands libjpeg the RGB32 pixels' bytes as they are.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 90.
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QPainterPath pinShape(QSizeF s, qreal margin, qreal tipHalfWidth, QPointF* centre, qreal* radius)
{
    // The disc's radius leaves `margin` at each side: a 40-wide pin with margin 2 has r = 18.
    const qreal r = s.width() / 2 - margin;
    // Placing the centre r + margin down makes the disc touch the top margin: (20, 20) for the pin
    // above.
    const QPointF c(s.width() / 2, r + margin);
    QPainterPath shape;
    shape.addEllipse(c, r, r);
    QPainterPath tip;
    // The point leaves the disc 0.8 r below the centre, inside the circle, so the union has no
    // gap.
    tip.moveTo(c.x() - r * tipHalfWidth, c.y() + r * 0.8);
    // Ends one pixel above the bottom edge, so the tip's antialiased pixels stay inside the image.
    tip.lineTo(c.x(), s.height() - 1);
    tip.lineTo(c.x() + r * tipHalfWidth, c.y() + r * 0.8);
    tip.closeSubpath();
    if (centre)
        *centre = c;
    if (radius)
        *radius = r;
    return shape.united(tip);
}

void roundedBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& line, qreal lineWidth)
{
    // save and restore keep the caller's pen and brush.
    p.save();
    p.setBrush(fill);
    // A zero width or fully transparent outline draws no pen at all, so the fill's edge is not
    // widened.
    if (lineWidth > 0 && line.alpha() > 0)
        p.setPen(QPen(line, lineWidth));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

namespace {

QStringList& cutTexts()
{
    // Collects across every picture drawn in the process, until takeCutTexts empties it.
    static QStringList texts;
    return texts;
}

} // namespace

void centredText(QPainter& p, const QRectF& r, const QString& text, qreal pointSize, const QColor& colour, bool bold)
{
    p.save();
    // Picks the CJK face; `pointSize` goes to font() as a pixel size.
    p.setFont(font(bold ? Face::CjkBold : Face::Cjk, pointSize));
    p.setPen(colour);
    QRectF needed;
    // `needed` receives the rectangle the text would take, which may be wider than `r`.
    p.drawText(r, Qt::AlignCenter, text, &needed);
    // The painter cuts a line wider than the rectangle at both ends.
    if (needed.width() > r.width() + 0.5)
        cutTexts() << text;
    p.restore();
}

// std::exchange hands over the collected texts and leaves the list empty for the next batch.
QStringList takeCutTexts() { return std::exchange(cutTexts(), {}); }

} // namespace guidepictures
