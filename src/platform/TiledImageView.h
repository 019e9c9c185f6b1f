#pragma once

#include "platform/View.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class QThreadPool;
class QTransform;

namespace platform {

// A picture too large to decode whole (a floor plan: 4096 x 3726 pixels take
// a third of a second and 61 MB), kept on disk as pre-scaled levels cut in
// square tiles:
//
//   <folder>/info.json   {"width": 4096, "height": 3726, "tileSize": 256,
//                         "levels": [1, 0.5, 0.25, 0.125]}
//   <folder>/<level index>/<row>_<column>.png
//
// Level 0 has one pixel per point; each further level half as many. The
// coarsest level is small and decoded at once, so there is always something
// to show; the others are decoded on demand by the shared TileCache. The
// tiles are PNG files; info.json's "coarsestFormat" may name another format
// for the coarsest level, which is read on the main thread as the floor first
// shows: "rgb32" (raw pixels as QImage::Format_RGB32 holds them, row after
// row, mapped from the file: what the build writes, as decoding a PNG or PPM
// and filling fresh memory with it cost the launch many times the mapping)
// or any format Qt reads, such as "ppm".
class TiledImage {
public:
    // The tiled picture of that name in the tiles folder: "L2-01@2x.png" is
    // the folder "L2-01". Null (with one warning) when there is none.
    static std::shared_ptr<TiledImage> named(const QString& name);
    // The folder that named() reads: MUSEUM_TILES_DIR from the environment,
    // else the installed one or the build's own.
    static QString tilesDir();
    static std::shared_ptr<TiledImage> fromFolder(const QString& folder);
    // Reads the pictures of these names on a worker thread, so that asking
    // for them later is immediate.
    static void preload(const QStringList& names);

    QString folder() const { return folder_; }
    // In points (pixels of level 0).
    QSizeF size() const { return size_; }
    int tileSize() const { return tileSize_; }
    int levelCount() const { return int(levels_.size()); }
    double levelScale(int level) const { return levels_[size_t(level)]; }
    // The coarsest level that still has at least `pixelsPerPoint` pixels per
    // point (level 0 when none has).
    int levelFor(double pixelsPerPoint) const;
    // Columns and rows of tiles of a level.
    QSize gridSize(int level) const;
    QString tilePath(int level, int row, int column) const;
    // A tile's pixels: a tile of the last row or column may be smaller.
    QSize tilePixels(int level, int row, int column) const;
    // A decoded tile of the coarsest level (kept with the picture).
    QImage overviewTile(int row, int column) const;

private:
    TiledImage() = default;
    QString folder_;
    QSizeF size_;
    int tileSize_ = 256;
    std::vector<double> levels_;
    QString coarsestSuffix_ = QStringLiteral("png");
    std::vector<QImage> overview_; // row-major
};

// One tile of one picture.
struct TileKey {
    QString folder;
    int level = 0, row = 0, column = 0;
    bool operator==(const TileKey&) const = default;
};
size_t qHash(const TileKey& key, size_t seed = 0);

// The decoded tiles of every tiled picture: decoded on worker threads (the
// newest request first), handed back on the main thread, kept up to a cost in
// bytes (the least recently drawn go first) and dropped on every memory
// warning. A tile that cannot be read is logged once and never asked again.
// Decoding asked for before a shown window's first frame starts after that
// frame, which covers the tiles with the overview.
class TileCache : public QObject {
    Q_OBJECT
public:
    static TileCache& shared();
    // 96 tiles of 256 x 256: the floor in view and both neighbours at the
    // zoom in use (at most 20 tiles each on the kiosk's 1024 x 768 pixels,
    // whatever the zoom) and the way panned since.
    static constexpr qint64 kDefaultCostLimit = 24ll * 1024 * 1024;

    TileCache();
    ~TileCache() override;

    // The decoded tile, or a null image; a hit counts as a use.
    QImage tile(const TileKey& key);
    bool contains(const TileKey& key) const { return tiles_.contains(key); }
    bool hasFailed(const TileKey& key) const { return failed_.contains(key); }
    bool isPending(const TileKey& key) const { return pending_.contains(key); }
    // Queues the decoding of a tile that is neither here, on its way nor failed.
    void request(const TileKey& key, const QString& path);

    qint64 cost() const { return cost_; }
    qint64 costLimit() const { return costLimit_; }
    void setCostLimit(qint64 bytes);
    int count() const { return int(tiles_.size()); }
    void clear();
    // Waits for the decodings asked for (tests and benchmarks).
    void waitForDecoding();
    // Runs `job` on the decoding threads.
    void start(std::function<void()> job);

signals:
    // A tile of the picture in `folder` arrived (or failed).
    void tileReady(const QString& folder);

private:
    void insert(const TileKey& key, const QImage& image);
    void trim();
    void startAfterFirstFrame(std::function<void()> job, int priority);
    void startHeld();

    struct Entry {
        QImage image;
        std::list<TileKey>::iterator use;
    };
    QHash<TileKey, Entry> tiles_;
    std::list<TileKey> uses_; // most recent first
    QSet<TileKey> pending_;
    QSet<TileKey> failed_;
    qint64 cost_ = 0;
    qint64 costLimit_ = kDefaultCostLimit;
    int priority_ = 0;
    std::vector<std::pair<std::function<void()>, int>> held_; // until the first frame
    std::unique_ptr<QThreadPool> pool_;
};

// A view that shows a tiled picture stretched over its bounds (like an image
// view whose picture is as large as its bounds). It draws only the tiles on
// screen, from the level that suits its scale on screen; tiles still being
// decoded show the coarsest level meanwhile.
class TiledImageView : public View {
public:
    explicit TiledImageView(const QRectF& frame = {});
    ~TiledImageView() override;

    std::shared_ptr<TiledImage> image() const { return image_; }
    // A transition that should start from the old picture is added before
    // the change (keeping the old picture costs a rendering of the view).
    void setImage(std::shared_ptr<TiledImage> image);

    // Asks for the tiles the view shows now that are not on hand; true when
    // none is missing (failed tiles count as on hand).
    bool loadVisibleTiles();
    // The level the view would draw at its scale on screen now.
    int currentLevel() const;

    void draw(QPainter& painter, const QRectF& rect) override;

private:
    struct Visible {
        QRectF rect; // in bounds
        double pixelsPerPoint = 1;
    };
    Visible visibleNow() const;
    // Calls `fn(key, tileRect, outer)` for every tile of `level` that meets
    // `rect`; `outer` names the tile's edges that are the picture's.
    template <class Fn> void forEachTile(int level, const QRectF& rect, Fn&& fn) const;

    std::shared_ptr<TiledImage> image_;
    QMetaObject::Connection ready_;
};

// Where a tile meant for `target` (in a painter's coordinates) lands in device
// pixels under `world`, which only scales and moves: neighbouring tiles meet
// on a whole pixel, while the picture's own edges (`outer`) stay where they fall.
QRectF tileOnPixels(const QTransform& world, const QRectF& target, Qt::Edges outer);

} // namespace platform
