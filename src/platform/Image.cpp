#include "platform/Image.h"

#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcImage, "museum.platform.image")

#ifndef MUSEUM_RESOURCES_DIR
#define MUSEUM_RESOURCES_DIR "resources"
#endif

namespace platform {

namespace {

// A bound on the decoded pictures kept: more than every picture of a screen
// and the map's icons, well under what the screens visited in a day would
// add up to.
constexpr qint64 kNamedCacheBytes = 48ll * 1024 * 1024;

qint64 costOf(const Image& image)
{
    return std::max<qint64>(1, image.qimage().sizeInBytes());
}

struct NamedCache {
    QMutex mutex;
    QCache<QString, Image> images{kNamedCacheBytes}; // key: folder + '\n' + name; cost: bytes
    QSet<QString> warned;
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

QImage readPicture(QIODevice* device)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // One pixel format for everything keeps drawing and comparison simple.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

} // namespace

QString Image::resourcesDir()
{
    const QByteArray env = qgetenv("MUSEUM_RESOURCES_DIR");
    return env.isEmpty() ? QStringLiteral(MUSEUM_RESOURCES_DIR) : QString::fromLocal8Bit(env);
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
    if (!name.isEmpty()) {
        for (const QString& candidate : candidates) {
            for (const QString& sub : {QString(), QStringLiteral("images/")}) {
                const QString path = fileInside(folder, sub + candidate);
                if (path.isEmpty())
                    continue;
                image = imageWithContentsOfFile(path);
                if (!image.isNull())
                    break;
            }
            if (!image.isNull())
                break;
        }
    }

    QMutexLocker lock(&cache.mutex);
    if (image.isNull()) {
        if (!cache.warned.contains(key)) {
            cache.warned.insert(key);
            qCWarning(lcImage) << "no picture named" << name << "in" << folder;
        }
        return image;
    }
    cache.images.insert(key, new Image(image), costOf(image));
    return image;
}

Image Image::imageWithData(const QByteArray& data, double scale)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return fromQImage(readPicture(&buffer), scale);
}

Image Image::imageWithContentsOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Image image = fromQImage(readPicture(&file), hasDoubleScaleMark(path) ? 2.0 : 1.0);
    if (!image.isNull()) {
        auto data = std::make_shared<Data>(*image.data_);
        data->path = QFileInfo(path).absoluteFilePath();
        image.data_ = std::move(data);
    }
    return image;
}

Image Image::fromQImage(const QImage& pixels, double scale)
{
    Image image;
    if (pixels.isNull())
        return image;
    auto data = std::make_shared<Data>();
    data->pixels = pixels.format() == QImage::Format_ARGB32_Premultiplied
        ? pixels
        : pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    data->scale = scale > 0 ? scale : 1.0;
    image.data_ = std::move(data);
    return image;
}

QSizeF Image::size() const
{
    if (isNull())
        return {0, 0};
    return QSizeF(data_->pixels.width() / data_->scale, data_->pixels.height() / data_->scale);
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
    const QImage& px = data_->pixels;
    if (!resizable_) {
        painter.drawImage(rect, px);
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
            painter.drawImage(dst, px, src);
        }
    }
    painter.restore();
}

bool Image::operator==(const Image& other) const
{
    if (isNull() || other.isNull())
        return isNull() == other.isNull();
    return (data_ == other.data_ || (data_->scale == other.data_->scale && data_->pixels == other.data_->pixels))
        && resizable_ == other.resizable_ && capInsets_ == other.capInsets_;
}

} // namespace platform
