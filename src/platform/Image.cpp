#include "platform/Image.h"

#include "platform/FreshPages.h"
#include "platform/ImageBudget.h"
#include "platform/ImageChecks.h"
#include "platform/CacheShrink.h"
#include "platform/PaintedArea.h"
#include "platform/ProgramFiles.h"
#include "platform/RasterBands.h"
#include "platform/StoredPng.h"
#include "platform/Window.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>

Q_LOGGING_CATEGORY(lcImage, "museum.platform.image", QtWarningMsg)

namespace platform {

namespace {

// A bound on the decoded pictures kept: more than the pictures of any one
// screen of the menu (the study sheets' cards, 12 MB, are the most) and the
// map's icons, well under what the screens visited in a day would add up to.
constexpr qint64 kNamedCacheBytes = 16ll * 1024 * 1024;

// A picture of more than a quarter of the bound (a learning game's page or
// background, 6-22 MB at two pixels a point) is not kept in the cache: it is
// shared while a screen holds it and goes with the last holder. Kept, the last
// game's pages (40 MB) would have pushed every small picture out and stayed
// after the game closed.
constexpr qint64 kLargestKeptBytes = kNamedCacheBytes / 4;

// The bytes of the decoded pixels (four a pixel), also before they are.
qint64 costOf(const Image& image)
{
    const QSizeF points = image.size();
    return std::max<qint64>(1, qint64(std::round(points.width() * image.scale())) *
                                   qint64(std::round(points.height() * image.scale())) * 4);
}

struct NamedCache {
    QMutex mutex;
    QCache<QString, Image> images{kNamedCacheBytes}; // key: folder + '\n' + name; cost: bytes
    // The large pictures, while something holds them.
    QHash<QString, std::weak_ptr<const void>> held;
    QSet<QString> warned;
    // The bound shared with the neighbour (Image::shareCacheBound), 0 for none.
    qint64 sharedBytes = 0;
    std::function<qint64()> neighbourCost;
    std::function<void(qint64)> shrinkNeighbour;
};

NamedCache& namedCache()
{
    static NamedCache cache;
    return cache;
}

bool hasDoubleScaleMark(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName().endsWith(QLatin1String("@2x"));
}

// A PNG (every picture the guide brings) is read by Qt's own reader at once.
// Left to guess, the reader first loads every image format plugin to ask it,
// a few milliseconds of the launch that shows only PNGs.
void nameTheFormat(QImageReader& reader, QIODevice* device)
{
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (device && device->peek(kPngSignature.size()) == kPngSignature) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
}

// A file inside `folder` for `relative`, or nothing when the name would leave
// the folder (a name can come from a server-given address).
QString fileInside(const QString& folder, const QString& relative)
{
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
    if (!path.startsWith(root + QLatin1Char('/')))
        return {};
    return QFileInfo(path).isFile() ? path : QString();
}

// A picture stretched over many lines of the screen (a backdrop stretched
// from a small picture over the whole screen) is resampled pixel by pixel at
// every frame, and Qt hands every such fill of more than a few dozen lines to
// worker threads and waits for them. Its stretched rendering is kept instead
// (drawn with the same transform, so it is the same pixels) and copied, from
// the second time the same stretch is drawn: a stretch drawn once (the
// launch's first frame) would pay for a screen-sized picture and its copy
// and gain nothing.
class StretchedPictures {
public:
    static constexpr double kLeastLines = 96; // where Qt starts splitting a fill
    static constexpr size_t kKept = 4;
    static constexpr size_t kSeen = 16;

    // The picture stretched over `device` (whole pixels), drawn with the same
    // transform as on the device so that it is sampled the same way; null the
    // first time this stretch is asked for.
    QImage rendering(const QImage& picture, const QRectF& device, const QTransform& world, QPainter::RenderHints hints)
    {
        QMutexLocker lock(&mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->picture == picture.cacheKey() && it->device == device && it->hints == hints) {
                kept_.splice(kept_.begin(), kept_, it);
                return it->rendering;
            }
        }
        const Entry asked{picture.cacheKey(), device, hints, QImage()};
        const auto same = [&](const Entry& entry) {
            return entry.picture == asked.picture && entry.device == asked.device && entry.hints == asked.hints;
        };
        if (std::none_of(seen_.begin(), seen_.end(), same)) {
            seen_.push_front(asked);
            if (seen_.size() > kSeen)
                seen_.pop_back();
            return {};
        }
        QImage rendering(int(std::round(device.width())), int(std::round(device.height())),
                         QImage::Format_ARGB32_Premultiplied);
        rendering.fill(Qt::transparent);
        QPainter painter(&rendering);
        painter.setRenderHints(hints);
        painter.translate(-device.topLeft());
        painter.setWorldTransform(world, true);
        painter.drawImage(world.inverted().mapRect(device), picture);
        painter.end();
        kept_.push_front(Entry{picture.cacheKey(), device, hints, rendering});
        if (kept_.size() > kKept)
            kept_.pop_back();
        return rendering;
    }

    // Every pixel fully opaque (remembered per picture).
    bool isOpaque(const QImage& picture)
    {
        QMutexLocker lock(&mutex_);
        auto it = opaque_.constFind(picture.cacheKey());
        if (it != opaque_.constEnd())
            return *it;
        bool opaque = true;
        if (picture.hasAlphaChannel()) {
            // A premultiplied pixel keeps its alpha as it is: read in place,
            // not from a copy of the whole picture (125 MB for the largest
            // the picture library gives).
            const bool asIs =
                picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied;
            const QImage pixels = asIs ? picture : picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; opaque && y < pixels.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
                for (int x = 0; opaque && x < pixels.width(); ++x)
                    opaque = qAlpha(line[x]) == 255;
            }
        }
        if (opaque_.size() > 256)
            opaque_.clear();
        opaque_.insert(picture.cacheKey(), opaque);
        return opaque;
    }

private:
    struct Entry {
        qint64 picture;
        QRectF device;
        QPainter::RenderHints hints;
        QImage rendering;
    };
    QMutex mutex_;
    std::list<Entry> kept_;
    std::list<Entry> seen_; // stretches drawn once, without their rendering
    QHash<qint64, bool> opaque_;
};

StretchedPictures& stretchedPictures()
{
    static StretchedPictures pictures;
    return pictures;
}

// Draws a stretched picture from its kept rendering when that is the same
// drawing; false when it is drawn the plain way.
bool drawKeptStretch(QPainter& painter, const QRectF& rect, const QImage& picture)
{
    const QTransform world = painter.worldTransform();
    if (world.type() > QTransform::TxScale || world.m11() <= 0 || world.m22() <= 0 || painter.opacity() < 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QRectF device = world.mapRect(rect);
    if (device.height() < StretchedPictures::kLeastLines || device.size() == QSizeF(picture.size()))
        return false;
    // Only where the copy is the very same pixels: Qt steps through the
    // picture from the first pixel it paints (a picture cut by the edge or a
    // clip would be sampled from another start, a hair apart), and blending a
    // partly transparent pixel twice may round differently.
    const QPaintDevice* target = painter.device();
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!target || !QRectF(0, 0, target->width(), target->height()).contains(device) ||
        (painter.hasClipping() && !world.mapRect(painter.clipBoundingRect()).contains(device)) ||
        !whole(device.left()) || !whole(device.top()) || !whole(device.right()) || !whole(device.bottom()) ||
        !stretchedPictures().isOpaque(picture))
        return false;
    const QRectF pixels(std::round(device.left()), std::round(device.top()), std::round(device.width()),
                        std::round(device.height()));
    const QImage rendering = stretchedPictures().rendering(picture, pixels, world, painter.renderHints());
    if (rendering.isNull())
        return false;
    painter.save();
    painter.resetTransform();
    painter.drawImage(pixels.topLeft(), rendering);
    painter.restore();
    return true;
}

} // namespace

// A small picture drawn scaled is drawn in bands: an icon of 38 lines (the
// map's icons at zoom 0.75) would already go to the threads.
void rasterbands::drawInBands(QPainter& painter, const QRectF& rect, const std::function<void()>& draw)
{
    const QTransform world = painter.worldTransform();
    const QRectF device = world.mapRect(rect);
    const int top = int(std::floor(device.top()));
    const int bottom = int(std::ceil(device.bottom()));
    if (world.type() > QTransform::TxScale || bottom - top <= kLinesPerBand ||
        device.width() * device.height() > rasterbands::kSmallArea || !painter.testRenderHint(QPainter::Antialiasing)) {
        draw();
        return;
    }
    // A clip on whole device lines cuts the work, not the picture: each line
    // is drawn as one drawing on this thread draws it.
    const QRect across(int(std::floor(device.left())) - 1, top, int(std::ceil(device.width())) + 3, 0);
    // Bands the paint under way cannot change would draw nothing.
    const QRectF painted = world.mapRect(paintedPart(painter, rect));
    for (int line = top; line < bottom; line += kLinesPerBand) {
        if (painted.isEmpty() || line + kLinesPerBand <= painted.top() || line >= painted.bottom())
            continue;
        painter.save();
        painter.resetTransform();
        painter.setClipRect(QRect(across.left(), line, across.width(), std::min(kLinesPerBand, bottom - line)),
                            Qt::IntersectClip);
        painter.setWorldTransform(world);
        draw();
        painter.restore();
    }
}

QString pictureTooLargeText(const QString& origin, const QSize& pixels)
{
    return QStringLiteral("%1 declares %2 x %3 pixels, more than the %4 MB a picture may take: not read")
        .arg(origin, QString::number(pixels.width()), QString::number(pixels.height()),
             QString::number(kPictureByteLimit >> 20));
}

void warnPictureTooLarge(const QString& origin, const QSize& pixels)
{
    qCWarning(lcImage).noquote() << pictureTooLargeText(origin, pixels);
}

QString pictureOutOfProportionText(const QString& origin, const QSize& pixels)
{
    return QStringLiteral("%1 declares %2 x %3 pixels, sides out of proportion: not read")
        .arg(origin, QString::number(pixels.width()), QString::number(pixels.height()));
}

void warnPictureOutOfProportion(const QString& origin, const QSize& pixels)
{
    qCWarning(lcImage).noquote() << pictureOutOfProportionText(origin, pixels);
}

QString noRoomForPictureText(const QString& origin)
{
    const PictureBudget& budget = PictureBudget::shared();
    return QStringLiteral("%1 finds no room among the outside pictures held (%2 of %3 MB): not read")
        .arg(origin, QString::number(budget.held() >> 20), QString::number(budget.limit() >> 20));
}

void warnNoRoomForPicture(const QString& origin) { qCWarning(lcImage).noquote() << noRoomForPictureText(origin); }

namespace {

QString noRoomToDecodeText(const QString& origin, qint64 decoding)
{
    const PictureBudget& budget = PictureBudget::shared();
    return QStringLiteral("%1 needs %2 MB while it is decoded and finds no room for that among the outside "
                          "pictures held (%3 of %4 MB): not read")
        .arg(origin, QString::number((decoding >> 20) + ((decoding & ((1 << 20) - 1)) != 0)),
             QString::number(budget.held() >> 20), QString::number(budget.limit() >> 20));
}

struct PicturesWarnedAbout {
    QMutex mutex;
    QSet<QString> addresses;
};

PicturesWarnedAbout& picturesWarnedAbout()
{
    static auto* const warned = new PicturesWarnedAbout; // pictures are decoded until the very end
    return *warned;
}

} // namespace

bool firstWordOnPicture(const QString& address)
{
    PicturesWarnedAbout& warned = picturesWarnedAbout();
    QMutexLocker lock(&warned.mutex);
    if (warned.addresses.contains(address))
        return false;
    warned.addresses.insert(address);
    return true;
}

void warnPictureOnce(const QString& address, const QString& why)
{
    if (why.isEmpty() || !firstWordOnPicture(address))
        return;
    qCWarning(lcImage).noquote() << QStringLiteral("the picture at %1: %2").arg(address, why);
}

void forgetPicturesWarnedAbout()
{
    PicturesWarnedAbout& warned = picturesWarnedAbout();
    QMutexLocker lock(&warned.mutex);
    warned.addresses.clear();
}

bool pictureHasSaneShape(const QSize& pixels)
{
    if (pixels.isEmpty())
        return false;
    const qint64 shorter = std::min(pixels.width(), pixels.height());
    const qint64 longer = std::max(pixels.width(), pixels.height());
    return longer <= shorter * kMostSidesRatio;
}

namespace {

QImage picturesFormat(QImage image, PictureReading::Format format)
{
    switch (format) {
    case PictureReading::Format::AsRead:
        return image;
    case PictureReading::Format::OpaqueOrPremultiplied:
        if (image.format() == QImage::Format_RGB32)
            return image; // copied as it is, the fastest to draw
        break;
    case PictureReading::Format::Premultiplied:
        break;
    }
    // One pixel format for everything keeps drawing and comparison simple;
    // the picture is converted where it lies, with no second copy.
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Enough of a PNG for its header and, in a file tools/guide-pictures wrote,
// its first block.
constexpr qint64 kStoredPngHead = 96;

QString damagedText(const QString& origin, const QString& damage)
{
    return QStringLiteral("%1 is damaged (%2): not read").arg(origin, damage);
}

// Decodings that work in more than one picture's worth (a photograph read
// smaller whose decoder holds the coefficients of its whole picture) take
// turns: the library reads on two threads, and two at once would take up
// to four times what one picture may.
QMutex& largeDecodings()
{
    static auto* const turns = new QMutex; // decodings run until the very end
    return *turns;
}

// The bytes of `device` from where it stands: a buffer's own (picture data,
// megabytes from the server, not copied again), else read.
QByteArray remainingBytes(QIODevice* device)
{
    if (auto* buffer = qobject_cast<QBuffer*>(device); buffer && buffer->pos() == 0) {
        const QByteArray bytes = buffer->data();
        buffer->seek(bytes.size());
        return bytes;
    }
    return device->readAll();
}

} // namespace

QImage readPicture(QIODevice* device, const QString& origin, const PictureReading& how, QSize* tooLarge,
                   QString* damage)
{
    quietPictureDecoders();
    if (tooLarge)
        *tooLarge = QSize();
    if (damage)
        damage->clear();
    const auto refuse = [&](const QSize& pixels) {
        if (tooLarge)
            *tooLarge = pixels;
        if (!how.quiet)
            warnPictureTooLarge(origin, pixels);
        return QImage();
    };
    bool checkFirst = how.source == PictureReading::Source::Outside;
    if (how.source == PictureReading::Source::Installed && how.scaledSize.isEmpty() && !device->isSequential()) {
        const QSize stored = storedPngSize(device->peek(kStoredPngHead));
        if (!stored.isEmpty() && pictureFitsInMemory(stored)) {
            const qint64 start = device->pos();
            QImage pixels = readStoredPng(device->readAll());
            if (!pixels.isNull()) {
                // Qt's own conversions, straight to the format asked for: the
                // pixels Qt's reader and picturesFormat would have made.
                const bool opaque = pixels.format() == QImage::Format_RGB888;
                QImage::Format format = QImage::Format_ARGB32_Premultiplied;
                if (how.format == PictureReading::Format::AsRead)
                    format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32;
                else if (how.format == PictureReading::Format::OpaqueOrPremultiplied && opaque)
                    format = QImage::Format_RGB32;
                return std::move(pixels).convertToFormat(format);
            }
            device->seek(start);
            // Not a stored picture after all, or not a whole one: its rows
            // may be missing, and Qt's reader would make the picture first.
            checkFirst = true;
        }
    }
    // An outside picture is read whole and checked (ImageChecks.h) before
    // its decoder sees it; the decoder reads what the check gives.
    QByteArray checkedBytes;
    QBuffer checkedBuffer(&checkedBytes);
    int reduction = 1; // each side divided by it as it is decoded
    std::unique_lock<QMutex> turn;
    if (checkFirst) {
        const auto damaged = [&](const QString& why) {
            if (damage)
                *damage = why;
            if (!how.quiet)
                qCWarning(lcImage).noquote() << damagedText(origin, why);
            return QImage();
        };
        if (!device->isSequential() && device->size() - device->pos() > kPictureByteLimit)
            return damaged(
                QStringLiteral("its file holds more than the %1 MB a picture may take").arg(kPictureByteLimit >> 20));
        const QByteArray whole = remainingBytes(device);
        const QSize declared = declaredPictureSize(whole);
        if (!declared.isEmpty()) {
            reduction = pictureReduction(whole, declared, how.largeJpeg == PictureReading::LargeJpeg::Reduced);
            if (reduction == 0)
                return refuse(declared);
            const QSize reduced = reducedPictureSize(declared, reduction);
            if (qint64(reduced.width()) * reduced.height() * 4 + pictureDecodingCost(whole, declared).always >
                kPictureByteLimit)
                turn = std::unique_lock<QMutex>(largeDecodings());
        }
        CheckedPicture checked = checkPicture(whole);
        if (!checked.damage.isEmpty())
            return damaged(checked.damage);
        checkedBytes = std::move(checked.bytes);
        checkedBuffer.open(QIODevice::ReadOnly);
        device = &checkedBuffer;
    }
    QImageReader reader(device);
    nameTheFormat(reader, device);
    if (reduction > 1) {
        // Only libjpeg reads it smaller as it decodes.
        reader.setFormat("jpeg");
        reader.setAutoDetectImageFormat(false);
    }
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    const QSize reduced = reducedPictureSize(declared, reduction);
    if (!declared.isEmpty() && !pictureFitsInMemory(reduced))
        return refuse(declared);
    QImage image;
    if (reduction > 1 && how.scaledSize.isEmpty()) {
        // Whole pixels of the smaller picture, each of reduction x reduction
        // of the picture's: Qt's reader then has libjpeg decode at that
        // fraction and nothing more (a size that is not a whole fraction is
        // decoded larger and scaled after, into a second picture). Sizes are
        // those of the file, before its orientation turns it.
        reader.setClipRect(QRect(QPoint(0, 0), reduced * reduction));
        reader.setScaledSize(reduced);
    } else if (reduction > 1) {
        // No larger than that: libjpeg decodes at the fraction that gives
        // at least the size asked (a thumbnail: an eighth), then Qt scales.
        reader.setScaledSize(how.scaledSize.boundedTo(reduced));
    } else if (how.scaledSize.isEmpty()) {
        // Decoded into pixels whose pages are there already (the reader
        // fills a picture of its size and format as it is), rather than page
        // by page.
        const QImage::Format format = reader.imageFormat();
        if (!declared.isEmpty() && format != QImage::Format_Invalid) {
            image = QImage(declared, format);
            supplyPagesForWriting(image.constBits(), image.sizeInBytes());
        }
    } else if (!declared.isEmpty()) {
        reader.setScaledSize(how.scaledSize);
    }
    if (!reader.read(&image))
        return QImage();
    // A reader that cannot tell the size first allocates within Qt's own
    // limit; what it gives is held to ours as well.
    if (!pictureFitsInMemory(image.size()))
        return refuse(image.size());
    return picturesFormat(std::move(image), how.format);
}

QString Image::resourcesDir()
{
    const QByteArray env = qgetenv("MUSEUM_RESOURCES_DIR");
    return env.isEmpty() ? programFiles::resourcesDir() : QString::fromLocal8Bit(env);
}

void Image::setCacheLimit(qint64 bytes)
{
    NamedCache& cache = namedCache();
    QMutexLocker lock(&cache.mutex);
    cache.images.setMaxCost(bytes);
}

qint64 Image::cacheLimit()
{
    NamedCache& cache = namedCache();
    QMutexLocker lock(&cache.mutex);
    return cache.images.maxCost();
}

qint64 Image::cacheCost()
{
    NamedCache& cache = namedCache();
    QMutexLocker lock(&cache.mutex);
    return cache.images.totalCost();
}

void Image::shrinkCache(qint64 bytes)
{
    NamedCache& cache = namedCache();
    QMutexLocker lock(&cache.mutex);
    shrinkCacheTo(cache.images, bytes);
}

void Image::shareCacheBound(qint64 bytes, std::function<qint64()> neighbourCost,
                            std::function<void(qint64)> shrinkNeighbour)
{
    NamedCache& cache = namedCache();
    QMutexLocker lock(&cache.mutex);
    cache.sharedBytes = bytes > 0 && neighbourCost && shrinkNeighbour ? bytes : 0;
    cache.neighbourCost = cache.sharedBytes ? std::move(neighbourCost) : nullptr;
    cache.shrinkNeighbour = cache.sharedBytes ? std::move(shrinkNeighbour) : nullptr;
}

void Image::purgeCache()
{
    NamedCache& cache = namedCache();
    QMutexLocker lock(&cache.mutex);
    cache.images.clear();
}

void Image::clearCache()
{
    NamedCache& cache = namedCache();
    QMutexLocker lock(&cache.mutex);
    cache.images.clear();
    cache.held.clear();
    cache.warned.clear();
}

Image Image::named(const QString& name)
{
    const QString folder = resourcesDir();
    const QString key = folder + QLatin1Char('\n') + name;
    NamedCache& cache = namedCache();
    {
        QMutexLocker lock(&cache.mutex);
        if (const Image* cached = cache.images.object(key))
            return *cached;
        if (auto held = cache.held.value(key).lock()) {
            Image shared;
            shared.data_ = std::static_pointer_cast<const Data>(held);
            return shared;
        }
    }

    QString file = name;
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1String(".png");
    QStringList candidates;
    if (hasDoubleScaleMark(file)) {
        candidates << file;
    } else {
        const QFileInfo info(file);
        const QString dir = info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/');
        candidates << dir + info.completeBaseName() + QLatin1String("@2x.") + info.suffix() << file;
    }

    Image image;
    QString tooLargePath; // a file found but refused for its size
    QSize tooLargeSize;
    if (!name.isEmpty()) {
        for (const QString& candidate : candidates) {
            for (const QString& sub : {QString(), QStringLiteral("images/")}) {
                const QString path = fileInside(folder, sub + candidate);
                if (path.isEmpty())
                    continue;
                QSize tooLarge;
                image = readFile(path, true, &tooLarge, true);
                if (tooLarge.isValid() && tooLargePath.isEmpty()) {
                    tooLargePath = path;
                    tooLargeSize = tooLarge;
                }
                if (!image.isNull())
                    break;
            }
            if (!image.isNull())
                break;
        }
    }

    QMutexLocker lock(&cache.mutex);
    if (image.isNull()) {
        // Once for a name, however often a screen asks for it.
        if (!cache.warned.contains(key)) {
            cache.warned.insert(key);
            if (!tooLargePath.isEmpty()) {
                warnPictureTooLarge(tooLargePath, tooLargeSize);
            } else {
                qCWarning(lcImage) << "no picture named" << name << "in" << folder;
            }
        }
        return image;
    }
    if (const qint64 cost = costOf(image); cost > kLargestKeptBytes) {
        cache.held.removeIf([](const auto& entry) { return entry.value().expired(); });
        cache.held.insert(key, image.data_);
    } else {
        cache.images.insert(key, new Image(image), cost);
    }
    const bool sharing = cache.sharedBytes != 0;
    lock.unlock();
    // The neighbour is the main thread's: it makes room there.
    if (sharing && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            NamedCache& named = namedCache();
            QMutexLocker shared(&named.mutex);
            if (!named.sharedBytes || named.neighbourCost() + named.images.totalCost() <= named.sharedBytes)
                return;
            const auto shrink = named.shrinkNeighbour;
            const qint64 left = named.sharedBytes - named.images.totalCost();
            shared.unlock();
            shrink(left);
        });
    }
    // Named, a picture is drawn soon: most often a frame or two later, as a
    // screen's rows fade or zoom in. Its pixels are decoded on the pictures
    // thread meanwhile; drawn before that thread comes to it, it is decoded
    // there and then, once. Decoded at the first drawing, the pictures of
    // the route cards took a fifth of their first opening's slowest frames.
    // A picture named on another thread is that thread's to decode.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        Window::afterFirstFrame([data = image.data_] { pictureDecodingPool().start([data] { data->decoded(); }); });
    return image;
}

namespace {

QString dataOrigin(const QByteArray& data) { return QStringLiteral("a picture of %1 bytes").arg(data.size()); }

} // namespace

PictureRoom Image::roomForData(const QByteArray& data)
{
    quietPictureDecoders();
    const QSize declared = declaredPictureSize(data);
    const QString origin = dataOrigin(data);
    // No picture, or one that cannot tell its size before it is decoded:
    // nothing could be set aside for it. A picture whose header is damaged
    // is told as such.
    if (declared.isEmpty()) {
        const QString damage = pictureDamage(data);
        return damage.isEmpty() ? PictureRoom() : PictureRoom::refused(damagedText(origin, damage));
    }
    if (!pictureFitsInMemory(declared))
        return PictureRoom::refused(pictureTooLargeText(origin, declared));
    if (!pictureHasSaneShape(declared))
        return PictureRoom::refused(pictureOutOfProportionText(origin, declared));
    // A decoder that cannot read the picture at the size shown decodes it
    // whole first: that must fit as well.
    const DecodingCost cost = pictureDecodingCost(data, declared);
    PictureRoom room = PictureBudget::shared().reserve(declared, 1, cost);
    if (room)
        return room;
    const qint64 working = cost.working(shownSize(declared) != declared);
    return PictureRoom::refused(working > 0 ? noRoomToDecodeText(origin, working) : noRoomForPictureText(origin));
}

Image Image::imageWithData(const QByteArray& data, double scale)
{
    return imageWithData(data, roomForData(data), scale);
}

Image Image::imageWithData(const QByteArray& data, const PictureRoom& room, double scale)
{
    QString refusal;
    const Image picture = imageWithData(data, room, scale, &refusal);
    if (!refusal.isEmpty())
        qCWarning(lcImage).noquote() << refusal;
    return picture;
}

Image Image::imageWithData(const QByteArray& data, const PictureRoom& room, double scale, QString* refusal)
{
    QString ignored;
    QString& why = refusal ? *refusal : ignored;
    why.clear();
    const QString origin = dataOrigin(data);
    if (room.isNull()) {
        // No room was refused: the bytes told no picture's size (an error
        // page, an empty body), and nothing was set aside for them.
        why = !room.refusal().isEmpty() ? room.refusal() : origin + QStringLiteral(" is no picture: not read");
        return {};
    }
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    PictureReading how;
    how.scaledSize = room.isScaled() ? room.size() : QSize();
    how.quiet = true;
    QString damage;
    const QImage pixels = readPicture(&buffer, origin, how, nullptr, &damage);
    if (pixels.isNull()) {
        why = damage.isEmpty() ? QStringLiteral("%1 could not be decoded: not read").arg(origin)
                               : damagedText(origin, damage);
        return {};
    }
    room.settle(pixels.sizeInBytes());
    // Fewer pixels for the same points.
    return fromQImage(pixels, scale * room.density(), room);
}

Image Image::imageWithContentsOfFile(const QString& path) { return readFile(path, false, nullptr, false); }

Image Image::readFile(const QString& path, bool quiet, QSize* tooLarge, bool installed)
{
    if (tooLarge)
        *tooLarge = QSize();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const double scale = hasDoubleScaleMark(path) ? 2.0 : 1.0;
    // The header tells the size; the pixels wait until they are wanted.
    QImageReader header(&file);
    nameTheFormat(header, &file);
    header.setAutoTransform(true);
    QSize size = header.canRead() ? header.size() : QSize();
    if (!size.isEmpty() && !pictureFitsInMemory(size)) {
        if (tooLarge)
            *tooLarge = size;
        if (!quiet)
            warnPictureTooLarge(path, size);
        return {};
    }
    if (header.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    auto data = std::make_shared<Data>();
    data->scale = scale;
    data->path = QFileInfo(path).absoluteFilePath();
    data->source = installed ? PictureReading::Source::Installed : PictureReading::Source::Outside;
    if (size.isEmpty()) { // a reader that cannot tell the size first
        file.seek(0);
        data->pixels = readPicture(
            &file, path, PictureReading{PictureReading::Format::Premultiplied, {}, quiet, data->source}, tooLarge);
        std::call_once(data->decoding, [] {});
        size = data->pixels.size();
    }
    data->pixelSize = size;
    Image image;
    if (!size.isEmpty())
        image.data_ = std::move(data);
    return image;
}

const QImage& Image::Data::decoded() const
{
    std::call_once(decoding, [this] {
        QFile file(path);
        QString damage;
        if (file.open(QIODevice::ReadOnly))
            pixels = readPicture(&file, path, PictureReading{PictureReading::Format::Premultiplied, {}, true, source},
                                 nullptr, &damage);
        if (pixels.size() != pixelSize) {
            if (!damage.isEmpty())
                qCWarning(lcImage).noquote() << damagedText(path, damage);
            else
                qCWarning(lcImage) << "the picture" << path << "could not be read";
            pixels = QImage();
        }
    });
    return pixels;
}

Image Image::fromQImage(const QImage& pixels, double scale) { return fromQImage(pixels, scale, PictureRoom()); }

Image Image::fromQImage(const QImage& pixels, double scale, const PictureRoom& room)
{
    Image image;
    if (pixels.isNull())
        return image;
    auto data = std::make_shared<Data>();
    data->pixels = pixels.format() == QImage::Format_ARGB32_Premultiplied
                       ? pixels
                       : pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::call_once(data->decoding, [] {});
    data->pixelSize = data->pixels.size();
    data->scale = scale > 0 ? scale : 1.0;
    data->counted = room.token();
    image.data_ = std::move(data);
    return image;
}

QSizeF Image::size() const
{
    if (isNull())
        return {0, 0};
    return QSizeF(data_->pixelSize.width() / data_->scale, data_->pixelSize.height() / data_->scale);
}

Image Image::resizableImageWithCapInsets(const QMarginsF& capInsets) const
{
    Image copy = *this;
    copy.resizable_ = true;
    copy.capInsets_ = capInsets;
    return copy;
}

Image Image::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const
{
    const QSizeF s = size();
    const double right = leftCapWidth > 0 ? std::max(0.0, s.width() - leftCapWidth - 1) : 0.0;
    const double bottom = topCapHeight > 0 ? std::max(0.0, s.height() - topCapHeight - 1) : 0.0;
    return resizableImageWithCapInsets(QMarginsF(leftCapWidth, topCapHeight, right, bottom));
}

void Image::draw(QPainter& painter, const QRectF& rect) const
{
    if (isNull() || rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage& px = data_->decoded();
    if (px.isNull()) {
        painter.restore();
        return;
    }
    if (!resizable_) {
        if (!drawKeptStretch(painter, rect, px))
            rasterbands::drawInBands(painter, rect, [&] { painter.drawImage(rect, px); });
        painter.restore();
        return;
    }

    // Nine pieces: corners keep their size, edges stretch along one axis and
    // the middle along both. Caps larger than the target shrink in proportion.
    const double sc = data_->scale;
    const QSizeF sz = size();
    double l = capInsets_.left(), r = capInsets_.right(), t = capInsets_.top(), b = capInsets_.bottom();
    l = std::clamp(l, 0.0, sz.width());
    r = std::clamp(r, 0.0, sz.width() - l);
    t = std::clamp(t, 0.0, sz.height());
    b = std::clamp(b, 0.0, sz.height() - t);
    double tl = l, tr = r, tt = t, tb = b;
    if (tl + tr > rect.width() && tl + tr > 0) {
        const double k = rect.width() / (tl + tr);
        tl *= k;
        tr *= k;
    }
    if (tt + tb > rect.height() && tt + tb > 0) {
        const double k = rect.height() / (tt + tb);
        tt *= k;
        tb *= k;
    }
    const double sx[4] = {0, l * sc, (sz.width() - r) * sc, sz.width() * sc};
    const double sy[4] = {0, t * sc, (sz.height() - b) * sc, sz.height() * sc};
    // Pieces that meet inside a device pixel each cover it partly and leave a
    // light seam: the inner edges fall on whole device pixels.
    const QTransform device = painter.deviceTransform();
    const bool aligned = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
    const auto snapX = [&](double x) {
        return aligned ? (std::round(x * device.m11() + device.dx()) - device.dx()) / device.m11() : x;
    };
    const auto snapY = [&](double y) {
        return aligned ? (std::round(y * device.m22() + device.dy()) - device.dy()) / device.m22() : y;
    };
    const double dx[4] = {rect.left(), snapX(rect.left() + tl), snapX(rect.right() - tr), rect.right()};
    const double dy[4] = {rect.top(), snapY(rect.top() + tt), snapY(rect.bottom() - tb), rect.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF src(QPointF(sx[col], sy[row]), QPointF(sx[col + 1], sy[row + 1]));
            const QRectF dst(QPointF(dx[col], dy[row]), QPointF(dx[col + 1], dy[row + 1]));
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                continue;
            rasterbands::drawInBands(painter, dst, [&] { painter.drawImage(dst, px, src); });
        }
    }
    painter.restore();
}

bool Image::operator==(const Image& other) const
{
    if (isNull() || other.isNull())
        return isNull() == other.isNull();
    return (data_ == other.data_ ||
            (data_->scale == other.data_->scale && data_->decoded() == other.data_->decoded())) &&
           resizable_ == other.resizable_ && capInsets_ == other.capInsets_;
}

} // namespace platform
