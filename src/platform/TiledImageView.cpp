#include "platform/TiledImageView.h"

#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/PaintedArea.h"
#include "platform/ProgramFiles.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTiles, "museum.platform.tiles", QtWarningMsg)

namespace platform {

namespace {

// Raw 32-bit pixels as QImage::Format_RGB32 holds them (0xffRRGGBB words in
// the machine's order), row after row, `size` of them: mapped from the file,
// there is nothing to decode and no fresh memory to fill, which on the main
// thread as a floor first shows costs more than reading the file. Null for a
// file of another length.
QImage mapRawTile(const QString& path, const QSize& size)
{
    if (size.isEmpty())
        return {};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    struct stat status {};
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &status) == 0 && size_t(status.st_size) == bytes)
        mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return {};
    struct Mapping {
        void* address;
        size_t bytes;
    };
    return QImage(
        static_cast<const uchar*>(mapped), size.width(), size.height(), qsizetype(size.width()) * 4,
        QImage::Format_RGB32,
        [](void* info) {
            auto* mapping = static_cast<Mapping*>(info);
            ::munmap(mapping->address, mapping->bytes);
            delete mapping;
        },
        new Mapping{mapped, bytes});
}

// Opaque tiles stay as they are, the fastest to copy. A tile over the size
// limit gives its declared size in `tooLarge`, for the one warning the main
// thread gives.
QImage decodeTile(const QString& path, QSize* tooLarge)
{
    *tooLarge = QSize();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readPicture(&file, path, {PictureReading::Format::OpaqueOrPremultiplied, {}, true}, tooLarge);
}

// The one warning for a tile that cannot be had.
void warnOfTile(const QString& path, const QSize& tooLarge)
{
    if (tooLarge.isValid())
        warnPictureTooLarge(path, tooLarge);
    else
        qCWarning(lcTiles) << "tile" << path << "could not be read";
}

// Draws a tile into `place` (device pixels with `onDevice`, else the
// painter's coordinates). A tile whose pixels match the device's one to one
// is a plain copy, as long as it reaches the next tile; anything else is
// scaled smoothly.
void drawTile(QPainter& painter, const QRectF& place, const QImage& tile, bool onDevice, Qt::Edges outer)
{
    if (onDevice) {
        const QRect device = place.toAlignedRect();
        if (std::abs(device.width() - tile.width()) <= 1 && std::abs(device.height() - tile.height()) <= 1 &&
            (outer.testFlag(Qt::RightEdge) || device.left() + tile.width() >= place.right()) &&
            (outer.testFlag(Qt::BottomEdge) || device.top() + tile.height() >= place.bottom())) {
            painter.drawImage(device.topLeft(), tile);
            return;
        }
    }
    painter.drawImage(place, tile);
}

} // namespace

// An edge between two tiles goes down to a whole pixel: drawn at a fraction
// of one, each tile would cover that pixel partly (smooth and antialiased)
// and the background would show through the two as a faint line. Both tiles
// take the same edge down alike, so they meet exactly; down, as a plain copy
// is placed. Each edge is mapped on its own, yet the two tiles still reach it
// by sums of their own (one from its origin, the other from its origin plus
// its width) that can differ by a rounding: on a whole pixel, one went down
// to the pixel below and the other did not, and the background showed through
// a column a pixel wide. An edge within a millionth of a pixel of a whole one
// is therefore on it.
QRectF tileOnPixels(const QTransform& world, const QRectF& target, Qt::Edges outer)
{
    constexpr double kOnAPixel = 1e-6;
    const QPointF topLeft = world.map(target.topLeft());
    const QPointF bottomRight = world.map(target.bottomRight());
    auto edge = [&](Qt::Edge which, double at) { return outer.testFlag(which) ? at : std::floor(at + kOnAPixel); };
    const double left = edge(Qt::LeftEdge, topLeft.x()), top = edge(Qt::TopEdge, topLeft.y());
    return QRectF(left, top, edge(Qt::RightEdge, bottomRight.x()) - left,
                  edge(Qt::BottomEdge, bottomRight.y()) - top);
}

// ---- TiledImage ----

QString TiledImage::tilesDir()
{
    const QByteArray env = qgetenv("MUSEUM_TILES_DIR");
    return env.isEmpty() ? programFiles::tilesDir() : QString::fromLocal8Bit(env);
}

namespace {

// Pictures are shared by name for the life of the process: the map asks for
// the same five floors again and again.
QHash<QString, std::shared_ptr<TiledImage>>& namedPictures()
{
    static QHash<QString, std::shared_ptr<TiledImage>> named;
    return named;
}

} // namespace

namespace {

QString folderNamed(const QString& name)
{
    QString stem = name.section(QLatin1Char('/'), -1);
    stem = stem.left(stem.indexOf(QLatin1Char('.')) < 0 ? stem.size() : stem.indexOf(QLatin1Char('.')));
    stem.remove(QStringLiteral("@2x"));
    return QDir(TiledImage::tilesDir()).filePath(stem);
}

} // namespace

std::shared_ptr<TiledImage> TiledImage::named(const QString& name)
{
    auto& named = namedPictures();
    static QSet<QString> warned;
    const QString folder = folderNamed(name);
    if (auto it = named.constFind(folder); it != named.constEnd())
        return *it;
    auto image = fromFolder(folder);
    if (!image) {
        if (!warned.contains(folder)) {
            warned.insert(folder);
            qCWarning(lcTiles) << "no tiled picture" << name << "in" << tilesDir();
        }
        return nullptr;
    }
    named.insert(folder, image);
    return image;
}

void TiledImage::preload(const QStringList& names)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    for (const QString& name : names) {
        const QString folder = folderNamed(name);
        if (namedPictures().contains(folder))
            continue;
        TileCache::shared().start([folder, app] {
            auto image = fromFolder(folder);
            if (!image)
                return; // named() reports it when it is asked for
            QMetaObject::invokeMethod(
                app, [folder, image] { namedPictures().insert(folder, image); }, Qt::QueuedConnection);
        });
    }
}

std::shared_ptr<TiledImage> TiledImage::fromFolder(const QString& folder)
{
    QFile info(QDir(folder).filePath(QStringLiteral("info.json")));
    if (!info.open(QIODevice::ReadOnly))
        return nullptr;
    const QJsonObject o = QJsonDocument::fromJson(info.readAll()).object();
    std::shared_ptr<TiledImage> image(new TiledImage);
    image->folder_ = folder;
    image->size_ = QSizeF(o.value(QStringLiteral("width")).toDouble(), o.value(QStringLiteral("height")).toDouble());
    image->tileSize_ = o.value(QStringLiteral("tileSize")).toInt();
    for (const QJsonValue& level : o.value(QStringLiteral("levels")).toArray())
        image->levels_.push_back(level.toDouble());
    image->coarsestSuffix_ = o.value(QStringLiteral("coarsestFormat")).toString(QStringLiteral("png"));
    if (image->size_.isEmpty() || image->tileSize_ <= 0 || image->levels_.empty())
        return nullptr;
    const int coarsest = image->levelCount() - 1;
    const QSize grid = image->gridSize(coarsest);
    for (int row = 0; row < grid.height(); ++row) {
        for (int column = 0; column < grid.width(); ++column) {
            const QString path = image->tilePath(coarsest, row, column);
            QSize tooLarge;
            QImage tile = image->coarsestSuffix_ == QLatin1String("rgb32")
                              ? mapRawTile(path, image->tilePixels(coarsest, row, column))
                              : decodeTile(path, &tooLarge);
            if (tile.isNull())
                warnOfTile(path, tooLarge);
            image->overview_.push_back(tile);
        }
    }
    return image;
}

int TiledImage::levelFor(double pixelsPerPoint) const
{
    // A little under the level's scale still counts: a zoom of 0.4999 should
    // not take the four times larger level.
    for (int level = levelCount() - 1; level > 0; --level)
        if (levels_[size_t(level)] >= pixelsPerPoint * 0.98)
            return level;
    return 0;
}

namespace {
QSize levelPixels(const QSizeF& size, double scale)
{
    return QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
}
} // namespace

QSize TiledImage::gridSize(int level) const
{
    const QSize pixels = levelPixels(size_, levelScale(level));
    return QSize((pixels.width() + tileSize_ - 1) / tileSize_, (pixels.height() + tileSize_ - 1) / tileSize_);
}

QSize TiledImage::tilePixels(int level, int row, int column) const
{
    const QSize pixels = levelPixels(size_, levelScale(level));
    return QSize(std::min(tileSize_, pixels.width() - column * tileSize_),
                 std::min(tileSize_, pixels.height() - row * tileSize_));
}

QString TiledImage::tilePath(int level, int row, int column) const
{
    const QString suffix = level == levelCount() - 1 ? coarsestSuffix_ : QStringLiteral("png");
    // In one pass: a keeper's folder may hold a "%1" of its own.
    return QStringLiteral("%1/%2/%3_%4.%5")
        .arg(folder_, QString::number(level), QString::number(row), QString::number(column), suffix);
}

QImage TiledImage::overviewTile(int row, int column) const
{
    const QSize grid = gridSize(levelCount() - 1);
    const int index = row * grid.width() + column;
    return index >= 0 && index < int(overview_.size()) ? overview_[size_t(index)] : QImage();
}

// ---- TileCache ----

size_t qHash(const TileKey& key, size_t seed) { return qHashMulti(seed, key.folder, key.level, key.row, key.column); }

TileCache& TileCache::shared()
{
    static TileCache* cache = new TileCache; // lives as long as the process
    return *cache;
}

TileCache::TileCache()
    : pool_(std::make_unique<QThreadPool>())
{
    pool_->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    NotificationCenter::defaultCenter().addObserver(
        Application::didReceiveMemoryWarningNotification(), [this](const Notification&) { clear(); }, this);
}

TileCache::~TileCache()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    pool_->clear();
    pool_->waitForDone();
}

QImage TileCache::tile(const TileKey& key)
{
    auto it = tiles_.find(key);
    if (it == tiles_.end())
        return {};
    uses_.splice(uses_.begin(), uses_, it->use);
    return it->image;
}

void TileCache::request(const TileKey& key, const QString& path)
{
    if (tiles_.contains(key) || pending_.contains(key) || failed_.contains(key))
        return;
    pending_.insert(key);
    QPointer<TileCache> self(this);
    // The newest request first: what is on screen now matters more than what
    // was on screen a moment ago.
    priority_ = std::min(priority_ + 1, 1 << 30);
    auto decode = [self, key, path] {
        QSize tooLarge;
        const QImage image = decodeTile(path, &tooLarge);
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, path, image, tooLarge] {
                if (!self)
                    return;
                self->pending_.remove(key);
                if (image.isNull()) {
                    self->failed_.insert(key);
                    warnOfTile(path, tooLarge);
                } else {
                    self->insert(key, image);
                }
                emit self->tileReady(key.folder);
            },
            Qt::QueuedConnection);
    };
    startAfterFirstFrame(std::move(decode), priority_);
}

// The first frame shows the overview where tiles are missing, and is painted
// before decoded tiles could reach it: decoding waits until it is painted, so
// that the launch's paint has the machine (and the process's memory map) to
// itself instead of sharing it with threads starting up.
void TileCache::startAfterFirstFrame(std::function<void()> job, int priority)
{
    held_.emplace_back(std::move(job), priority);
    if (held_.size() > 1)
        return; // already waiting
    QPointer<TileCache> self(this);
    Window::afterFirstFrame([self] {
        if (self)
            self->startHeld();
    });
}

void TileCache::startHeld()
{
    for (auto& [job, priority] : std::exchange(held_, {}))
        pool_->start(std::move(job), priority);
}

void TileCache::insert(const TileKey& key, const QImage& image)
{
    if (auto it = tiles_.find(key); it != tiles_.end()) {
        cost_ -= it->image.sizeInBytes();
        uses_.erase(it->use);
        tiles_.erase(it);
    }
    uses_.push_front(key);
    tiles_.insert(key, Entry{image, uses_.begin()});
    cost_ += image.sizeInBytes();
    trim();
}

void TileCache::trim()
{
    while (cost_ > costLimit_ && !uses_.empty()) {
        const TileKey oldest = uses_.back();
        uses_.pop_back();
        auto it = tiles_.find(oldest);
        cost_ -= it->image.sizeInBytes();
        tiles_.erase(it);
    }
}

void TileCache::setCostLimit(qint64 bytes)
{
    costLimit_ = bytes;
    trim();
}

void TileCache::clear()
{
    tiles_.clear();
    uses_.clear();
    cost_ = 0;
}

void TileCache::waitForDecoding()
{
    startHeld();
    pool_->waitForDone();
}

void TileCache::start(std::function<void()> job) { startAfterFirstFrame(std::move(job), 0); }

// ---- TiledImageView ----

TiledImageView::TiledImageView(const QRectF& frame)
    : View(frame)
{}

TiledImageView::~TiledImageView() { QObject::disconnect(ready_); }

void TiledImageView::setImage(std::shared_ptr<TiledImage> image)
{
    if (image == image_)
        return;
    image_ = std::move(image);
    QObject::disconnect(ready_);
    if (image_) {
        const QString folder = image_->folder();
        ready_ = QObject::connect(&TileCache::shared(), &TileCache::tileReady, &TileCache::shared(),
                                  [this, folder](const QString& ready) {
                                      if (ready == folder)
                                          setNeedsDisplay();
                                  });
    }
    setNeedsDisplay();
}

TiledImageView::Visible TiledImageView::visibleNow() const
{
    Visible visible;
    visible.rect = bounds();
    if (const Window* w = window()) {
        visible.rect = visible.rect.intersected(convertRectFromView(w->bounds(), nullptr));
        const QRectF inWindow = convertRect(bounds(), nullptr);
        if (bounds().width() > 0)
            visible.pixelsPerPoint = inWindow.width() / bounds().width();
    }
    return visible;
}

template <class Fn> void TiledImageView::forEachTile(int level, const QRectF& rect, Fn&& fn) const
{
    const QRectF b = bounds();
    const double sx = b.width() / image_->size().width();
    const double sy = b.height() / image_->size().height();
    // The rectangle in the picture's points.
    const QRectF wanted((rect.left() - b.left()) / sx, (rect.top() - b.top()) / sy, rect.width() / sx,
                        rect.height() / sy);
    const double side = image_->tileSize() / image_->levelScale(level);
    const QSize grid = image_->gridSize(level);
    const int firstColumn = std::max(0, int(std::floor(wanted.left() / side)));
    const int lastColumn = std::min(grid.width() - 1, int(std::ceil(wanted.right() / side)) - 1);
    const int firstRow = std::max(0, int(std::floor(wanted.top() / side)));
    const int lastRow = std::min(grid.height() - 1, int(std::ceil(wanted.bottom() / side)) - 1);
    // Every edge from its own index, so that two tiles see the edge they share
    // as the same number.
    const QSizeF size = image_->size();
    auto x = [&](int column) { return b.left() + std::min(column * side, size.width()) * sx; };
    auto y = [&](int row) { return b.top() + std::min(row * side, size.height()) * sy; };
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            Qt::Edges outer;
            outer.setFlag(Qt::LeftEdge, column == 0);
            outer.setFlag(Qt::RightEdge, column == grid.width() - 1);
            outer.setFlag(Qt::TopEdge, row == 0);
            outer.setFlag(Qt::BottomEdge, row == grid.height() - 1);
            fn(TileKey{image_->folder(), level, row, column},
               QRectF(QPointF(x(column), y(row)), QPointF(x(column + 1), y(row + 1))), outer);
        }
    }
}

int TiledImageView::currentLevel() const
{
    if (!image_)
        return 0;
    const double sx = bounds().width() / image_->size().width();
    return image_->levelFor(visibleNow().pixelsPerPoint * sx);
}

bool TiledImageView::loadVisibleTiles()
{
    if (!image_)
        return true;
    const Visible visible = visibleNow();
    const int level = currentLevel();
    if (level == image_->levelCount() - 1 || visible.rect.isEmpty())
        return true;
    bool complete = true;
    TileCache& cache = TileCache::shared();
    forEachTile(level, visible.rect, [&](const TileKey& key, const QRectF&, Qt::Edges) {
        if (cache.contains(key) || cache.hasFailed(key))
            return;
        complete = false;
        cache.request(key, image_->tilePath(key.level, key.row, key.column));
    });
    return complete;
}

void TiledImageView::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    if (!image_)
        return;
    const QRectF visible = paintedPart(painter, visibleNow().rect);
    if (visible.isEmpty())
        return;
    // To the device's own pixels: a screen scaled by Qt (QT_SCALE_FACTOR)
    // has more of them than the painter's logical ones, and tiles placed on
    // whole logical pixels met between device pixels, a faint seam.
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QTransform world = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    const double pixelsPerPoint = std::sqrt(std::abs(world.determinant()));
    const double sx = bounds().width() / image_->size().width();
    const int coarsest = image_->levelCount() - 1;
    const int level = image_->levelFor(pixelsPerPoint * sx);
    // Tiles are placed in device pixels unless the painter turns or flips.
    const bool onDevice = world.type() <= QTransform::TxScale && world.m11() > 0 && world.m22() > 0;
    auto place = [&](const QRectF& target, Qt::Edges outer) {
        return onDevice ? tileOnPixels(world, target, outer) : target;
    };

    painter.save();
    if (onDevice)
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    TileCache& cache = TileCache::shared();
    forEachTile(level, visible, [&](const TileKey& key, const QRectF& target, Qt::Edges outer) {
        const QRectF placed = place(target, outer);
        if (level == coarsest) {
            drawTile(painter, placed, image_->overviewTile(key.row, key.column), onDevice, outer);
            return;
        }
        if (cache.hasFailed(key))
            return; // stays empty; it was logged once
        const QImage tile = cache.tile(key);
        if (!tile.isNull()) {
            drawTile(painter, placed, tile, onDevice, outer);
            return;
        }
        cache.request(key, image_->tilePath(key.level, key.row, key.column));
        // Meanwhile the same part of the coarsest level.
        forEachTile(coarsest, target, [&](const TileKey& overview, const QRectF& overviewTarget, Qt::Edges edges) {
            const QImage picture = image_->overviewTile(overview.row, overview.column);
            if (picture.isNull())
                return;
            const QRectF whole = place(overviewTarget, edges);
            const QRectF part = whole.intersected(placed);
            const QRectF source((part.left() - whole.left()) / whole.width() * picture.width(),
                                (part.top() - whole.top()) / whole.height() * picture.height(),
                                part.width() / whole.width() * picture.width(),
                                part.height() / whole.height() * picture.height());
            painter.drawImage(part, picture, source);
        });
    });
    painter.restore();
}

} // namespace platform
